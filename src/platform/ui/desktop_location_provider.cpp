#include "platform/ui/desktop_location_provider.h"

#include <QGeoPositionInfoSource>

#include <qcoro/qcorosignal.h>

namespace {
// Wakes the waiting request when the source answers, whichever way.
class Answered : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void fired();
};

// How long one position may take before the request counts as failed.
constexpr int kTimeoutMs = 10000;
} // namespace

DesktopLocationProvider::DesktopLocationProvider() = default;
DesktopLocationProvider::~DesktopLocationProvider() = default;

QGeoPositionInfoSource* DesktopLocationProvider::source() const {
    // Created on first use: asking the service at start-up would delay the window.
    if (!m_triedSource) {
        m_triedSource = true;
        m_source.reset(QGeoPositionInfoSource::createDefaultSource(nullptr));
    }
    return m_source.get();
}

bool DesktopLocationProvider::serviceEnabled() const {
    return source() != nullptr;
}

LocationPermission DesktopLocationProvider::checkPermission() const {
    return m_accessRefused ? LocationPermission::deniedForever : LocationPermission::granted;
}

QCoro::Task<LocationPermission> DesktopLocationProvider::requestPermission() {
    co_return checkPermission();
}

QCoro::Task<std::optional<LocationFix>> DesktopLocationProvider::currentPosition() {
    QGeoPositionInfoSource* positions = source();
    if (positions == nullptr) {
        co_return std::nullopt;
    }
    std::optional<LocationFix> fix;
    Answered answered;
    QObject::connect(positions, &QGeoPositionInfoSource::positionUpdated, &answered,
                     [&fix, &answered](const QGeoPositionInfo& info) {
                         if (info.isValid()) {
                             const QGeoCoordinate c = info.coordinate();
                             LocationFix f;
                             f.latitude = c.latitude();
                             f.longitude = c.longitude();
                             if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)) {
                                 f.accuracyM = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
                             }
                             fix = f;
                         }
                         Q_EMIT answered.fired();
                     });
    QObject::connect(positions, &QGeoPositionInfoSource::errorOccurred, &answered,
                     [this, &answered](QGeoPositionInfoSource::Error error) {
                         if (error == QGeoPositionInfoSource::AccessError) {
                             m_accessRefused = true;
                         }
                         Q_EMIT answered.fired();
                     });
    positions->requestUpdate(kTimeoutMs);
    // The source answers with a position or an error (a timeout is one); the limit only covers a
    // source that never answers.
    co_await qCoro(&answered, &Answered::fired, std::chrono::milliseconds(kTimeoutMs + 2000));
    co_return fix;
}

#include "desktop_location_provider.moc"
