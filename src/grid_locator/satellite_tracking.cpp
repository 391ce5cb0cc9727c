#include "grid_locator/satellite_tracking.h"

#include "geo/coordinate_utils.h"
#include "orbit/earth_shadow.h"
#include "orbit/sun.h"

#include <QByteArray>
#include <QColor>
#include <QRegularExpression>

#include <array>
#include <cmath>

namespace {

constexpr double kMaxAltitudeKm = 2000.0;
constexpr double kEarthGm = 398600.4418; // km³/s²
constexpr double kDegreesPerRadian = 57.29577951308232;

constexpr std::array<quint32, 15> kPalette{
    0xFFF44336, 0xFF2196F3, 0xFF4CAF50, 0xFF9C27B0, 0xFFFF9800, 0xFF009688, 0xFFE91E63, 0xFF3F51B5,
    0xFFFFC107, 0xFF00BCD4, 0xFFCDDC39, 0xFFFF5722, 0xFF03A9F4, 0xFF795548, 0xFF9E9E9E,
};

// qHash is seeded per process; a satellite should keep its colour from one run to the next.
quint32 fnv1a(const QByteArray& bytes) {
    quint32 hash = 2166136261u;
    for (const char c : bytes) {
        hash ^= static_cast<quint8>(c);
        hash *= 16777619u;
    }
    return hash;
}

struct ZoomStep {
    double above; // km
    double zoom;
};
constexpr std::array<ZoomStep, 13> kZoomSteps{{
    {15000, 1.5},
    {12000, 2},
    {8000, 2.5},
    {6000, 3},
    {4000, 3.5},
    {3000, 4},
    {2000, 4.5},
    {1500, 5},
    {1000, 5.5},
    {800, 6},
    {600, 6.5},
    {400, 7},
    {200, 7.5},
}};
constexpr double kNearestZoom = 8;

constexpr int kThinThreshold = 100;
constexpr int kThinStride = 10;

} // namespace

double tracking::usableAltitudeKm(double altitudeKm) {
    if (!std::isfinite(altitudeKm) || altitudeKm <= 0.0 || altitudeKm > kMaxAltitudeKm) {
        return kFallbackAltitudeKm;
    }
    return altitudeKm;
}

double tracking::positiveAltitudeKm(double altitudeKm) {
    return std::isfinite(altitudeKm) && altitudeKm > 0.0 ? altitudeKm : kFallbackAltitudeKm;
}

double tracking::footprintRadiusDeg(double altitudeKm) {
    const double r = CoordinateUtils::kEarthRadiusKm;
    const double altitude = positiveAltitudeKm(altitudeKm);
    if (altitude > kMaxAltitudeKm) {
        // Far out the horizon distance over the radius grows past a half turn (375 degrees for a
        // geostationary satellite): the angle to the horizon itself.
        return std::acos(r / (altitude + r)) * kDegreesPerRadian;
    }
    const double orbit = altitude + r;
    return std::sqrt(orbit * orbit - r * r) / r * kDegreesPerRadian;
}

double tracking::circularSpeedKmS(double altitudeKm) {
    return std::sqrt(kEarthGm / (positiveAltitudeKm(altitudeKm) + CoordinateUtils::kEarthRadiusKm));
}

QString tracking::shortName(const QString& name) {
    static const QRegularExpression inParentheses(QStringLiteral("\\(([^)]+)\\)"));
    const QRegularExpressionMatch match = inParentheses.match(name);
    return match.hasMatch() ? match.captured(1) : name;
}

quint32 tracking::satelliteColour(const QString& name) {
    return kPalette[fnv1a(name.toUtf8()) % kPalette.size()];
}

double tracking::initialTrackingZoom(double spanKm) {
    for (const ZoomStep& step : kZoomSteps) {
        if (spanKm > step.above) {
            return step.zoom;
        }
    }
    return kNearestZoom;
}

QList<QList<GeoPoint>> tracking::splitGroundTrack(const QList<GeoPoint>& track) {
    QList<QList<GeoPoint>> pieces;
    QList<GeoPoint> current;
    const auto finish = [&] {
        // A lone point between two crossings draws nothing.
        if (current.size() >= 2) {
            pieces.append(current);
        }
        current.clear();
    };
    for (const GeoPoint& point : track) {
        if (!current.isEmpty() && std::abs(point.longitude - current.constLast().longitude) > 180.0) {
            finish();
        }
        current.append(point);
    }
    finish();
    return pieces;
}

QList<GeoPoint> tracking::thinGroundTrack(const QList<GeoPoint>& track) {
    if (track.size() <= kThinThreshold) {
        return track;
    }
    QList<GeoPoint> thinned;
    thinned.reserve((track.size() + kThinStride - 1) / kThinStride);
    for (qsizetype i = 0; i < track.size(); i += kThinStride) {
        thinned.append(track.at(i));
    }
    return thinned;
}

bool tracking::inEarthShadow(const TrackedPosition& position) {
    if (!position.timestamp.isValid()) {
        return false;
    }
    const double t = static_cast<double>(position.timestamp.toMSecsSinceEpoch()) / 1000.0;
    const orbit::Vec3 satellite = orbit::geodeticToEarthFixed(
        {position.position.latitude, position.position.longitude, positiveAltitudeKm(position.altitudeKm)});
    return orbit::illumination(satellite, orbit::sunEarthFixed(t)) != orbit::Illumination::sunlit;
}

quint32 tracking::shadowedColour(quint32 colour) {
    return QColor::fromRgba(colour).darker(190).rgba();
}
