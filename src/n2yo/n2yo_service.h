#pragma once

#include "core/http_helpers.h"
#include "geo/geo_point.h"
#include "orbit/element_set_service.h"
#include "passes/pass_record.h"
#include "platform/endpoints.h"

#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <stdexcept>

class ApiHitCounter;
class SettingsManager;

// A failed pass request; what() is one of the texts mapErrorMessage knows.
class N2YOError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The passes of one answer, and how many of its entries could not be read (left out).
struct RadioPasses {
    QList<PassRecord> passes;
    int unreadable = 0;
};

// One point of a positions answer: where the satellite stood at one second.
struct PositionSample {
    double latitudeDeg = 0;
    double longitudeDeg = 0; // [-180, 180] as N2YO gives it
    double altitudeKm = 0;   // above the ellipsoid
    qint64 unixSeconds = 0;  // UTC
};

// How a positions request ended.
struct PositionsAnswer {
    bool sent = false;                       // false: no key is stored, nothing was asked
    HttpFailure failure = HttpFailure::none; // no answer arrived: see HttpFailure
    int status = 0;                          // the HTTP status of an answer
    QList<PositionSample> samples;           // in the answer's order; unreadable entries left out
};

// The one client of N2YO's REST API. Each service has one method (radio passes, positions, element
// sets); every request goes through one place that reads the operator's key, names this program in
// its User-Agent, counts the request against the daily budget and keeps the key to its own server
// (redirects elsewhere are not followed). The key travels in the path, escaped:
//   GET {n2yoApiBase}/rest/v1/satellite/radiopasses/{id}/{lat}/{lon}/{alt m}/{days}/{min el}/&apiKey={key}
//   GET {n2yoApiBase}/rest/v1/satellite/positions/{id}/{lat}/{lon}/0/{seconds}/&apiKey={key}
//   GET {n2yoApiBase}/rest/v1/satellite/tle/{id}&apiKey={key}
//       {"info":{"satid":25544,"satname":"SPACE STATION",...},"tle":"1 25544U ...\r\n2 25544 ..."}
class N2YOService : public QObject, public orbit::ElementSetService {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTimeout{30000};
    // A pass answer is a few kilobytes; anything near this is not one.
    static constexpr qint64 kMaxBodyBytes = 2 * 1024 * 1024;
    // 300 samples of about 250 bytes each; anything far beyond that is no positions answer.
    static constexpr qint64 kMaxPositionsBytes = 1024 * 1024;
    // One element-set answer is a few hundred bytes.
    static constexpr qint64 kMaxElementSetBytes = 64 * 1024;

    // `counter` may be null: then requests go uncounted (as in tools and tests).
    N2YOService(SettingsManager& settings, ApiHitCounter* counter, Endpoints endpoints,
                QObject* parent = nullptr);

    // The operator's key as stored; empty when there is none or the store cannot be read.
    QCoro::Task<QString> apiKey();
    // Whether the operator has stored a key (nothing is asked of N2YO).
    QCoro::Task<bool> hasApiKey() override;

    // Passes over (latitude, longitude) in degrees for `days` days (≤ 10 at N2YO),
    // with a minimum elevation in degrees. Throws N2YOError.
    // `altitudeMetres`: the observer's height above sea level, sent in whole metres.
    // `context` is the asking screen: the budget's warning shows only while it exists.
    QCoro::Task<RadioPasses> fetchRadioPasses(int days, double latitude, double longitude, int minElevation,
                                              QString satelliteName, double altitudeMetres = 0,
                                              QObject* context = nullptr);

    // `seconds` one-second positions of a satellite from now on, seen from `observer` (degrees).
    QCoro::Task<PositionsAnswer> fetchPositions(int noradId, GeoPoint observer, int seconds,
                                                std::chrono::milliseconds timeout,
                                                QObject* context = nullptr);

    // The current element set of one satellite, checked to be the one asked for.
    QCoro::Task<orbit::ElementSetAnswer> elementSetOf(int noradId, QObject* context,
                                                      std::chrono::milliseconds timeout) override;

    // The request paths after the base address, key included.
    static QString radioPassesPath(int noradId, double latitude, double longitude, int days, int minElevation,
                                   const QString& apiKey, double altitudeMetres = 0);
    static QString positionsPath(int noradId, GeoPoint observer, int seconds, const QString& apiKey);
    static QString elementSetPath(int noradId, const QString& apiKey);
    // Shortest text that reads back to the same double, with at least one decimal ("25.0").
    static QString coordinateText(double value);

    // One short user text, in the chosen language, for any failure of a pass request.
    static QString mapErrorMessage(const QString& errorText);
    static QString mapErrorMessage(const std::exception& error);

    // One pass object of the answer as a PassRecord; none when its times cannot be read.
    std::optional<PassRecord> toPassRecord(const QJsonObject& pass, const QString& satelliteName) const;

    // How long a pass request may wait.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

private:
    // One GET of `path` (which ends in the key), counted first. None when this service went away
    // meanwhile.
    QCoro::Task<std::optional<HttpResult>> get(QString path, std::chrono::milliseconds timeout, qint64 cap,
                                               QObject* context);

    SettingsManager& m_settings;
    QPointer<ApiHitCounter> m_counter;
    Endpoints m_endpoints;
    QNetworkAccessManager m_network;
    std::chrono::milliseconds m_timeout = kTimeout;
};
