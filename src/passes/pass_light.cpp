#include "passes/pass_reader.h"

#include "passes/pass_fields.h"

#include "i18n/date_forms.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace passes {

using namespace detail;

std::optional<PassLight> passLight(const PassRecord& pass) {
    const auto lightOf = [&pass](const char* key) -> std::optional<Light> {
        const QString text = pass.value(QLatin1String(key)).toString();
        if (text == QLatin1String("sunlit")) {
            return Light::sunlit;
        }
        if (text == QLatin1String("penumbra")) {
            return Light::penumbra;
        }
        if (text == QLatin1String("umbra")) {
            return Light::umbra;
        }
        return std::nullopt;
    };
    const auto atAos = lightOf("light_aos");
    const auto atMax = lightOf("light_max");
    const auto atLos = lightOf("light_los");
    if (!atAos || !atMax || !atLos) {
        return std::nullopt;
    }
    const auto utc = [](const QVariant& value) {
        const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        return time.isValid() ? time.toUTC() : QDateTime();
    };
    PassLight light{*atAos, *atMax, *atLos, {}, false, {}, {}};
    for (const QVariant& entry : pass.value(QStringLiteral("shadow")).toList()) {
        const QVariantMap stay = entry.toMap();
        ShadowStay read{utc(stay.value(QStringLiteral("enter"))), utc(stay.value(QStringLiteral("leave"))),
                        stay.value(QStringLiteral("entered_before")).toBool(),
                        stay.value(QStringLiteral("left_after")).toBool()};
        if (read.enter.isValid() && read.leave.isValid()) {
            light.shadow.append(read);
        }
    }
    light.visibleStart = utc(pass.value(QStringLiteral("visible_start")));
    light.visibleEnd = utc(pass.value(QStringLiteral("visible_end")));
    light.visible = pass.value(QStringLiteral("visible")).toBool() && light.visibleStart.isValid() &&
                    light.visibleEnd.isValid();
    return light;
}

QList<SkyPoint> skyPath(const PassRecord& pass, const std::optional<PassLight>& light) {
    struct Timed {
        qint64 ms;
        SkyPoint point;
    };
    QList<Timed> track;
    for (const QVariant& entry : pass.value(QStringLiteral("track")).toList()) {
        const QVariantList sample = entry.toList();
        if (sample.size() < 3) {
            continue;
        }
        bool azOk = false;
        bool elOk = false;
        const double az = sample.at(0).toDouble(&azOk);
        const double el = sample.at(1).toDouble(&elOk);
        const QDateTime at = QDateTime::fromString(sample.at(2).toString(), Qt::ISODateWithMs);
        if (azOk && elOk && std::isfinite(az) && std::isfinite(el) && at.isValid()) {
            track.append(Timed{at.toMSecsSinceEpoch(), SkyPoint{az, el, false}});
        }
    }
    const auto shadowedAt = [&light](qint64 ms) {
        if (!light) {
            return false;
        }
        return std::any_of(light->shadow.cbegin(), light->shadow.cend(), [ms](const ShadowStay& stay) {
            return ms >= stay.enter.toMSecsSinceEpoch() && ms < stay.leave.toMSecsSinceEpoch();
        });
    };
    QList<qint64> edges;
    if (light) {
        for (const ShadowStay& stay : light->shadow) {
            edges << stay.enter.toMSecsSinceEpoch() << stay.leave.toMSecsSinceEpoch();
        }
    }
    QList<SkyPoint> path;
    for (qsizetype i = 0; i < track.size(); ++i) {
        if (i > 0) {
            const Timed& a = track.at(i - 1);
            const Timed& b = track.at(i);
            for (const qint64 edge : edges) {
                if (edge > a.ms && edge < b.ms) {
                    const double f = double(edge - a.ms) / double(b.ms - a.ms);
                    // The azimuth the short way round, across north too.
                    const double turn = std::remainder(b.point.azimuthDeg - a.point.azimuthDeg, 360.0);
                    const double az = std::fmod(a.point.azimuthDeg + f * turn + 360.0, 360.0);
                    const double el =
                        a.point.elevationDeg + f * (b.point.elevationDeg - a.point.elevationDeg);
                    // The edge belongs to both pieces: once as the end of one, once as the start of the next.
                    path.append(SkyPoint{az, el, shadowedAt(edge - 1)});
                    path.append(SkyPoint{az, el, shadowedAt(edge)});
                }
            }
        }
        SkyPoint point = track.at(i).point;
        point.shadowed = shadowedAt(track.at(i).ms);
        path.append(point);
    }
    return path;
}

namespace {
QString shadowEdgesText(const std::optional<PassLight>& light, bool exit) {
    if (!light) {
        return QStringLiteral("N/A");
    }
    if (light->shadow.isEmpty()) {
        return QStringLiteral("None");
    }
    QStringList edges;
    for (const ShadowStay& stay : light->shadow) {
        if (exit) {
            edges << (stay.leftAfter ? QStringLiteral("LOS")
                                     : stay.leave.toString(QStringLiteral("HH:mm:ss")));
        } else {
            edges << (stay.enteredBefore ? QStringLiteral("AOS")
                                         : stay.enter.toString(QStringLiteral("HH:mm:ss")));
        }
    }
    return edges.join(QStringLiteral("; "));
}
} // namespace

QString shadowEntryText(const std::optional<PassLight>& light) {
    return shadowEdgesText(light, false);
}

QString shadowExitText(const std::optional<PassLight>& light) {
    return shadowEdgesText(light, true);
}

} // namespace passes
