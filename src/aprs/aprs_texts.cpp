#include "aprs/aprs_texts.h"

#include "core/file_names.h"
#include "core/global_data.h"
#include "i18n/globallables.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace AprsTexts {

namespace {

QString number(qint64 value) {
    return QString::number(value);
}

// C0 and C1 controls, DEL, and the bidi embeddings, overrides and isolates that would let a sender
// reorder the text around theirs.
bool isDropped(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString ageLabel(qint64 seconds) {
    if (seconds < 1) {
        return labels::tr(LabelKey::aprsAgeJustNow);
    }
    if (seconds < 60) {
        return labels::trArgs(LabelKey::aprsAgeSeconds, {{"n", number(seconds)}});
    }
    if (seconds < 3600) {
        const qint64 minutes = seconds / 60;
        const qint64 rest = seconds % 60;
        if (rest == 0) {
            return labels::trArgs(LabelKey::aprsAgeMinutes, {{"m", number(minutes)}});
        }
        return labels::trArgs(LabelKey::aprsAgeMinutesSeconds, {{"m", number(minutes)}, {"s", number(rest)}});
    }
    return labels::trArgs(LabelKey::aprsAgeHours,
                          {{"h", number(seconds / 3600)}, {"m", number((seconds % 3600) / 60)}});
}

QString shortAge(qint64 seconds) {
    if (seconds < 60) {
        return labels::trArgs(LabelKey::aprsShortSeconds, {{"n", number(std::max<qint64>(seconds, 0))}});
    }
    if (seconds >= 3600) {
        return labels::trArgs(LabelKey::aprsShortHours,
                              {{"n", number(std::llround(static_cast<double>(seconds) / 3600.0))}});
    }
    return labels::trArgs(LabelKey::aprsShortMinutes,
                          {{"n", number(std::llround(static_cast<double>(seconds) / 60.0))}});
}

QString distanceText(double km) {
    return number(std::llround(km)) + QStringLiteral(" km");
}

QString bearingText(double bearingDeg) {
    // 359.6° is shown as 0°, not 360°.
    const qint64 whole = ((std::llround(bearingDeg) % 360) + 360) % 360;
    return number(whole) + QStringLiteral("° ") + labels::compassPoint(bearingDeg);
}

QString movingText(std::optional<int> courseDeg, std::optional<int> speedKt, std::optional<int> altitudeFt) {
    QStringList parts;
    if (courseDeg) {
        parts.append(number(*courseDeg) + QStringLiteral("° ") + labels::compassPoint(*courseDeg));
    }
    if (speedKt) {
        const double knots = *speedKt;
        parts.append(number(*speedKt) + QStringLiteral(" kt (") + number(std::llround(1.15078 * knots)) +
                     QStringLiteral(" mph / ") + number(std::llround(1.852 * knots)) +
                     QStringLiteral(" km/h)"));
    }
    if (altitudeFt) {
        QString word = labels::tr(LabelKey::aprsCardAltitude);
        // After a right-to-left word the figure would be taken as part of it and read before it; a
        // left-to-right mark keeps "word figure ft" in order.
        if (labels::isRtlLang(GlobalData::languageCode)) {
            word += QChar(0x200E);
        }
        parts.append(word + u' ' + number(*altitudeFt) + QStringLiteral(" ft (") +
                     number(std::llround(0.3048 * *altitudeFt)) + QStringLiteral(" m)"));
    }
    return parts.join(QStringLiteral(" · "));
}

QString strangerText(const QString& text, int maxChars) {
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code == u'\r' || code == u'\n' || code == u'\t') {
            clean.append(u' ');
        } else if (!isDropped(code)) {
            clean.append(c);
        }
    }
    clean = clean.trimmed();
    if (maxChars <= 0) {
        return QString();
    }
    if (clean.size() <= maxChars) {
        return clean;
    }
    qsizetype keep = maxChars - 1; // room for the ellipsis
    if (keep > 0 && clean.at(keep - 1).isHighSurrogate()) {
        --keep; // never half a character
    }
    return clean.left(keep) + QChar(0x2026);
}

QString shareFileName(const QString& callsign, const QDateTime& nowUtc) {
    QString safe = callsign;
    for (QChar& c : safe) {
        const char16_t code = c.unicode();
        const bool allowed = (code >= u'A' && code <= u'Z') || (code >= u'a' && code <= u'z') ||
                             (code >= u'0' && code <= u'9') || code == u'_' || code == u'-';
        if (!allowed) {
            c = u'_';
        }
    }
    QString time = nowUtc.toUTC().toString(Qt::ISODateWithMs);
    time.replace(u':', u'-').replace(u'.', u'-');
    return fileNameWithin(QStringLiteral("kestrova_aprs_"), safe, u'_' + time + QStringLiteral(".png"));
}

QString stationType(const QString& name) {
    // The symbol table's names, found by their English text.
    static const std::array kTypes{
        LabelKey::aprsTypePolice,
        LabelKey::aprsTypeDigi,
        LabelKey::aprsTypePhone,
        LabelKey::aprsTypeDXCluster,
        LabelKey::aprsTypeHFGateway,
        LabelKey::aprsTypeSmallAircraft,
        LabelKey::aprsTypeCloudy,
        LabelKey::aprsTypeWheelchair,
        LabelKey::aprsTypeSnow,
        LabelKey::aprsTypeChurch,
        LabelKey::aprsTypeGirlScouts,
        LabelKey::aprsTypeHouseHF,
        LabelKey::aprsTypeXUnknown,
        LabelKey::aprsTypeGPSDot,
        LabelKey::aprsTypeNumberedCircle,
        LabelKey::aprsTypeFire,
        LabelKey::aprsTypeCampground,
        LabelKey::aprsTypeMotorcycle,
        LabelKey::aprsTypeTrain,
        LabelKey::aprsTypeCar,
        LabelKey::aprsTypeServer,
        LabelKey::aprsTypeHurricane,
        LabelKey::aprsTypeAidStation,
        LabelKey::aprsTypeBBS,
        LabelKey::aprsTypeCanoe,
        LabelKey::aprsTypeDrizzle,
        LabelKey::aprsTypeEyeball,
        LabelKey::aprsTypeTractor,
        LabelKey::aprsTypeGridSquare,
        LabelKey::aprsTypeHotel,
        LabelKey::aprsTypeTCPIP,
        LabelKey::aprsTypeJogger,
        LabelKey::aprsTypeSchool,
        LabelKey::aprsTypePCUser,
        LabelKey::aprsTypeMacAPRS,
        LabelKey::aprsTypeNTSStation,
        LabelKey::aprsTypeBalloon,
        LabelKey::aprsTypeCircleQuake,
        LabelKey::aprsTypeRV,
        LabelKey::aprsTypeSatellite,
        LabelKey::aprsTypeThunderstorm,
        LabelKey::aprsTypeBus,
        LabelKey::aprsTypeATV,
        LabelKey::aprsTypeWeatherSite,
        LabelKey::aprsTypeHelicopter,
        LabelKey::aprsTypeYacht,
        LabelKey::aprsTypeMarker,
        LabelKey::aprsTypeRunner,
        LabelKey::aprsTypeAmbiguous,
        LabelKey::aprsTypeMail,
        LabelKey::aprsTypeAircraft,
        LabelKey::aprsTypeWeatherStation,
        LabelKey::aprsTypeDishAntenna,
        LabelKey::aprsTypeAmbulance,
        LabelKey::aprsTypeBicycle,
        LabelKey::aprsTypeIncidentCmd,
        LabelKey::aprsTypeFireDept,
        LabelKey::aprsTypeHorse,
        LabelKey::aprsTypeFireTruck,
        LabelKey::aprsTypeGlider,
        LabelKey::aprsTypeHospital,
        LabelKey::aprsTypeIGate,
        LabelKey::aprsTypeJeep,
        LabelKey::aprsTypeTruck,
        LabelKey::aprsTypeLaptop,
        LabelKey::aprsTypeMicERepeater,
        LabelKey::aprsTypeNode,
        LabelKey::aprsTypeEOC,
        LabelKey::aprsTypeDog,
        LabelKey::aprsTypeQuake,
        LabelKey::aprsTypeRepeater,
        LabelKey::aprsTypeBoat,
        LabelKey::aprsTypeTruckStop,
        LabelKey::aprsTypeTruck18Wheel,
        LabelKey::aprsTypeVan,
        LabelKey::aprsTypeWater,
        LabelKey::aprsTypeXXfer,
        LabelKey::aprsTypeYagi,
        LabelKey::aprsTypeShelter,
        LabelKey::aprsTypeCustom,
        LabelKey::aprsTypeTNCStream,
    };
    static const QHash<QString, LabelKey> byName = [] {
        QHash<QString, LabelKey> map;
        for (const LabelKey key : kTypes) {
            map.insert(labels::tr(key, QStringLiteral("en")), key);
        }
        return map;
    }();
    const auto it = byName.constFind(name);
    return it != byName.cend() ? labels::tr(*it) : name;
}

} // namespace AprsTexts
