#pragma once

#include <QString>
#include <QUrl>

// Addresses of every outside service. The defaults are settings of the build;
// fromEnvironment() lets a local run or a test point them elsewhere.
struct Endpoints {
    QString n2yoApiBase;          // scheme + host of the N2YO REST API, no trailing slash
    QString n2yoWebSite;          // the N2YO web site shown to the user
    QString n2yoApiPage;          // the N2YO API documentation page
    QString amsatBase;            // scheme + host; the status page lives at "/status/"
    QString aprsIsHost;           // APRS-IS server (pool) host name
    quint16 aprsIsPort = 14580;   // APRS-IS user-filter port
    QString beaconwebApiBase;     // scheme + host of the Beaconweb API; the path is "/api/get"
    QString beaconwebAccountPage; // where a user gets a free Beaconweb key
    QString tilesLight;           // tile template with {z}/{x}/{y}
    QString tilesDark;            // tile template with {s} and {z}/{x}/{y}
    QString supportEmail;         // the support mailbox
    QString celestrakBase;        // scheme + host of CelesTrak; element sets at "/NORAD/elements/gp.php"

    // The compiled-in defaults.
    static Endpoints defaults();
    // The defaults, each replaced by its KESTROVA_* environment variable where that is set.
    static Endpoints fromEnvironment();

    // The host part of a web address, for texts that name a site ("www.n2yo.com").
    static QString hostOf(const QString& url);
};
