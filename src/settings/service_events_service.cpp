#include "settings/service_events_service.h"

#include "core/notifiers.h"
#include "core/ordered_json.h"
#include "core/preference_keys.h"
#include "platform/clock.h"
#include "platform/preferences_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {
constexpr const char* kTypeNames[] = {"sstv", "ssdv", "digital", "weather"};

QString formatDate(const QDate& date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

// "DD-MM-YYYY": three decimal numbers separated by "-".
std::optional<QDate> parseDate(const QJsonValue& value) {
    if (!value.isString()) {
        return std::nullopt;
    }
    const QStringList parts = value.toString().split(QLatin1Char('-'));
    if (parts.size() != 3) {
        return std::nullopt;
    }
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok, 10);
        if (!ok) {
            return std::nullopt;
        }
    }
    const QDate date(numbers[2], numbers[1], numbers[0]);
    if (!date.isValid()) {
        return std::nullopt;
    }
    return date;
}

ServiceEventType typeFrom(const QJsonValue& value) {
    for (int i = 0; i < 4; ++i) {
        if (value.toString() == QLatin1String(kTypeNames[i])) {
            return static_cast<ServiceEventType>(i);
        }
    }
    return ServiceEventType::sstv;
}
} // namespace

QString ServiceEvent::formattedStart() const {
    return formatDate(startDate);
}

QString ServiceEvent::formattedEnd() const {
    return formatDate(endDate);
}

ServiceEventsService::ServiceEventsService(PreferencesProvider& provider, const Clock& clock)
    : m_provider(provider)
    , m_clock(clock) {}

std::optional<QList<ServiceEvent>> ServiceEventsService::parse(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        return std::nullopt;
    }
    QList<ServiceEvent> events;
    for (const QJsonValue& element : doc.array()) {
        if (!element.isObject()) {
            return std::nullopt;
        }
        const QJsonObject o = element.toObject();
        const auto start = parseDate(o.value(QLatin1String("startDate")));
        const auto end = parseDate(o.value(QLatin1String("endDate")));
        const QJsonValue satellite = o.value(QLatin1String("satellite"));
        const QJsonValue frequency = o.value(QLatin1String("frequency"));
        if (!start || !end || !satellite.isString() || !frequency.isDouble()) {
            return std::nullopt;
        }
        events.append(ServiceEvent{typeFrom(o.value(QLatin1String("type"))), satellite.toString(), *start,
                                   *end, frequency.toDouble()});
    }
    return events;
}

QString ServiceEventsService::serialise(const QList<ServiceEvent>& events) {
    QByteArray out = "[";
    for (int i = 0; i < events.size(); ++i) {
        const ServiceEvent& e = events[i];
        OrderedJsonObject o;
        o.insert(QStringLiteral("type"), QLatin1String(kTypeNames[static_cast<int>(e.type)]))
            .insert(QStringLiteral("satellite"), e.satellite)
            .insert(QStringLiteral("startDate"), e.formattedStart())
            .insert(QStringLiteral("endDate"), e.formattedEnd())
            .insertDecimal(QStringLiteral("frequency"), e.frequency);
        if (i > 0) {
            out += ',';
        }
        out += o.toJson();
    }
    out += ']';
    return QString::fromUtf8(out);
}

QCoro::Task<QList<ServiceEvent>> ServiceEventsService::loadEvents() {
    try {
        PreferencesStore* store = co_await m_provider.obtain();
        const auto text = store->getString(prefkeys::sstvEvents);
        if (!text) {
            co_return QList<ServiceEvent>();
        }
        co_return parse(*text).value_or(QList<ServiceEvent>());
    } catch (...) {
        co_return QList<ServiceEvent>();
    }
}

QCoro::Task<bool> ServiceEventsService::saveEvents(QList<ServiceEvent> events) {
    try {
        PreferencesStore* store = co_await m_provider.obtain();
        store->setString(prefkeys::sstvEvents, serialise(events));
        co_return true;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<void> ServiceEventsService::removeExpiredEvents() {
    try {
        const QList<ServiceEvent> events = co_await loadEvents();
        const QDate today = m_clock.nowLocal().date();
        QList<ServiceEvent> kept;
        for (const ServiceEvent& e : events) {
            if (e.endDate.isValid() && e.endDate >= today) {
                kept.append(e);
            }
        }
        if (kept.size() == events.size()) {
            co_return;
        }
        const bool saved = co_await saveEvents(kept);
        if (saved) {
            ServiceEventsNotifier::instance().notify();
        }
    } catch (...) {
        // Nothing is lost by leaving the list as it is until the next start.
    }
}
