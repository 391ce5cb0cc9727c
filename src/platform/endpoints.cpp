#include "platform/endpoints.h"

#include "platform/endpoints_defaults.h"

#include <QProcessEnvironment>

Endpoints Endpoints::defaults() {
    Endpoints e;
    e.n2yoApiBase = QStringLiteral(KESTROVA_DEFAULT_N2YO_API_BASE);
    e.n2yoWebSite = QStringLiteral(KESTROVA_DEFAULT_N2YO_WEB_SITE);
    e.n2yoApiPage = QStringLiteral(KESTROVA_DEFAULT_N2YO_API_PAGE);
    e.amsatBase = QStringLiteral(KESTROVA_DEFAULT_AMSAT_BASE);
    e.aprsIsHost = QStringLiteral(KESTROVA_DEFAULT_APRS_IS_HOST);
    e.aprsIsPort = KESTROVA_DEFAULT_APRS_IS_PORT;
    e.beaconwebApiBase = QStringLiteral(KESTROVA_DEFAULT_BEACONWEB_API_BASE);
    e.beaconwebAccountPage = QStringLiteral(KESTROVA_DEFAULT_BEACONWEB_ACCOUNT_PAGE);
    e.tilesLight = QStringLiteral(KESTROVA_DEFAULT_TILES_LIGHT);
    e.tilesDark = QStringLiteral(KESTROVA_DEFAULT_TILES_DARK);
    e.supportEmail = QStringLiteral(KESTROVA_DEFAULT_SUPPORT_EMAIL);
    e.celestrakBase = QStringLiteral(KESTROVA_DEFAULT_CELESTRAK_BASE);
    return e;
}

Endpoints Endpoints::fromEnvironment() {
    Endpoints e = defaults();
    const auto env = QProcessEnvironment::systemEnvironment();
    const auto take = [&env](const char* name, QString& field) {
        const QString value = env.value(QString::fromLatin1(name)).trimmed();
        if (!value.isEmpty()) {
            field = value;
        }
    };
    take("KESTROVA_N2YO_API_BASE", e.n2yoApiBase);
    take("KESTROVA_N2YO_WEB_SITE", e.n2yoWebSite);
    take("KESTROVA_N2YO_API_PAGE", e.n2yoApiPage);
    take("KESTROVA_AMSAT_BASE", e.amsatBase);
    take("KESTROVA_APRS_IS_HOST", e.aprsIsHost);
    take("KESTROVA_BEACONWEB_API_BASE", e.beaconwebApiBase);
    take("KESTROVA_BEACONWEB_ACCOUNT_PAGE", e.beaconwebAccountPage);
    take("KESTROVA_TILES_LIGHT", e.tilesLight);
    take("KESTROVA_TILES_DARK", e.tilesDark);
    take("KESTROVA_SUPPORT_EMAIL", e.supportEmail);
    take("KESTROVA_CELESTRAK_BASE", e.celestrakBase);
    bool ok = false;
    const uint port = env.value(QStringLiteral("KESTROVA_APRS_IS_PORT")).toUInt(&ok);
    if (ok && port > 0 && port <= 65535) {
        e.aprsIsPort = static_cast<quint16>(port);
    }
    return e;
}

QString Endpoints::hostOf(const QString& url) {
    const QUrl parsed(url);
    return parsed.host().isEmpty() ? url : parsed.host();
}
