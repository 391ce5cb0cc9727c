#pragma once

#include "passes/pass_record.h"
#include "platform/endpoints.h"

#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <stdexcept>

class Clock;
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

// Fetches radio-pass predictions for one satellite over one observer from the
// N2YO REST API with the operator's own key. One instance per screen.
class N2YOService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTimeout{30000};
    // A pass answer is a few kilobytes; anything near this is not one.
    static constexpr qint64 kMaxBodyBytes = 2 * 1024 * 1024;

    N2YOService(SettingsManager& settings, const Clock& clock, Endpoints endpoints,
                QObject* parent = nullptr);

    // Passes over (latitude, longitude) in degrees for `days` days (≤ 10 at N2YO),
    // with a minimum elevation in degrees. Throws N2YOError.
    // `altitudeMetres`: the observer's height above sea level, sent in whole metres.
    QCoro::Task<RadioPasses> fetchRadioPasses(int days, double latitude, double longitude, int minElevation,
                                              QString satelliteName, double altitudeMetres = 0);

    // Whether the operator has stored a key (nothing is asked of N2YO).
    QCoro::Task<bool> hasApiKey();

    // The request path after the base address, key included.
    static QString radioPassesPath(int noradId, double latitude, double longitude, int days, int minElevation,
                                   const QString& apiKey, double altitudeMetres = 0);
    // Shortest text that reads back to the same double, with at least one decimal ("25.0").
    static QString coordinateText(double value);

    // One short user text, in the chosen language, for any failure of a pass request.
    static QString mapErrorMessage(const QString& errorText);
    static QString mapErrorMessage(const std::exception& error);

    // One pass object of the answer as a PassRecord; none when its times cannot be read.
    std::optional<PassRecord> toPassRecord(const QJsonObject& pass, const QString& satelliteName) const;

    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

private:
    SettingsManager& m_settings;
    const Clock& m_clock;
    Endpoints m_endpoints;
    QNetworkAccessManager m_network;
    std::chrono::milliseconds m_timeout = kTimeout;
};
