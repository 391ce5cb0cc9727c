#pragma once

#include "core/ordered_json.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// The text fields of one contact, as the operator entered them.
struct QsoFields {
    QString callsign;  // the other station
    QString satellite; // satellite name
    QString qsoDate;   // UTC date, YYYYMMDD
    QString timeOn;    // UTC time, "HH:MM" or "HH:MM:SS"
    QString mode;
    QString grid;   // the other station's Maidenhead locator
    QString txBand; // uplink band, e.g. "2M"
    QString txFreq; // uplink frequency text, MHz
    QString rxBand; // downlink band
    QString rxFreq; // downlink frequency text, MHz
    QString myCallsign;
    QString myGrid;
    // Optional details other loggers and LoTW read; older logs have none.
    QString rstSent; // report given, e.g. "59"
    QString rstRcvd; // report received
    QString satMode; // the satellite's mode, e.g. "V/U"

    bool operator==(const QsoFields&) const = default;
};

// The fields copyWith replaces; unset ones are kept.
struct QsoChanges {
    std::optional<QString> callsign = std::nullopt;
    std::optional<QString> satellite = std::nullopt;
    std::optional<QString> qsoDate = std::nullopt;
    std::optional<QString> timeOn = std::nullopt;
    std::optional<QString> mode = std::nullopt;
    std::optional<QString> grid = std::nullopt;
    std::optional<QString> txBand = std::nullopt;
    std::optional<QString> txFreq = std::nullopt;
    std::optional<QString> rxBand = std::nullopt;
    std::optional<QString> rxFreq = std::nullopt;
    std::optional<QString> myCallsign = std::nullopt;
    std::optional<QString> myGrid = std::nullopt;
    std::optional<QString> rstSent = std::nullopt;
    std::optional<QString> rstRcvd = std::nullopt;
    std::optional<QString> satMode = std::nullopt;
};

// One logged contact. Immutable: copyWith makes a changed copy.
class QsoRecord {
public:
    QsoRecord() = default;
    // `timestamp` is when the record was created; it is kept in UTC with millisecond precision.
    QsoRecord(QsoFields fields, const QDateTime& timestamp);
    QsoRecord(QsoFields fields, qint64 timestampMs)
        : m_fields(std::move(fields))
        , m_timestampMs(timestampMs) {}

    const QString& callsign() const { return m_fields.callsign; }
    const QString& satellite() const { return m_fields.satellite; }
    const QString& qsoDate() const { return m_fields.qsoDate; }
    const QString& timeOn() const { return m_fields.timeOn; }
    const QString& mode() const { return m_fields.mode; }
    const QString& grid() const { return m_fields.grid; }
    const QString& txBand() const { return m_fields.txBand; }
    const QString& txFreq() const { return m_fields.txFreq; }
    const QString& rxBand() const { return m_fields.rxBand; }
    const QString& rxFreq() const { return m_fields.rxFreq; }
    const QString& myCallsign() const { return m_fields.myCallsign; }
    const QString& myGrid() const { return m_fields.myGrid; }
    const QString& rstSent() const { return m_fields.rstSent; }
    const QString& rstRcvd() const { return m_fields.rstRcvd; }
    const QString& satMode() const { return m_fields.satMode; }
    const QsoFields& fields() const { return m_fields; }
    QDateTime timestamp() const; // UTC
    qint64 timestampMs() const { return m_timestampMs; }

    // Reads the current keys, falling back to the older ones. None when a
    // present field holds something other than text. A missing, empty or
    // unparsable timestamp becomes `nowUtc`.
    static std::optional<QsoRecord> fromJson(const QJsonObject& json, const QDateTime& nowUtc);
    // The stored form, members in the fixed file order.
    OrderedJsonObject toJson() const;
    // The stored form as compact UTF-8 JSON, appended to `out`; the date and
    // time members can be given other texts (the JSON export writes its own).
    void appendJson(QByteArray& out) const;
    void appendJson(QByteArray& out, const QString& qsoDateText, const QString& timeOnText) const;

    QsoRecord copyWith(const QsoChanges& changes) const;

    // The contact's date and time in UTC, or the timestamp when the date or
    // time cannot be read.
    QDateTime getQsoDateTime() const;
    // The contact's own date and time as milliseconds since the epoch (UTC); none when the stored
    // date or time cannot be read (a record of an older version, typed before entries were checked).
    std::optional<qint64> contactDateTimeMs() const;
    // The same instant as milliseconds since the epoch (the sort key of the log).
    qint64 qsoDateTimeMs() const;
    // An eight-character date in the chosen language's short form, otherwise the date as stored.
    QString getFormattedDate() const;
    // "HH:MM:SS" for a six-character time without colons, otherwise as stored.
    QString getFormattedTime() const;

    bool operator==(const QsoRecord&) const = default;

private:
    QsoFields m_fields;
    qint64 m_timestampMs = 0;
};

// Its members are all relocatable, so lists of records move them as bytes.
Q_DECLARE_TYPEINFO(QsoRecord, Q_RELOCATABLE_TYPE);

// One text field of the stored form: its key, the key older versions wrote
// (empty when none), where it lives in QsoFields, and whether the stored form
// leaves it out when empty (the details added later, so a log without them
// reads as it always did).
struct QsoFieldKey {
    QLatin1String key;
    QLatin1String olderKey;
    QString QsoFields::*member;
    bool optional = false;
};
inline constexpr int kQsoTextFieldCount = 15;
extern const QsoFieldKey kQsoFieldKeys[kQsoTextFieldCount];

namespace qsotime {
// ISO 8601 text of an instant in UTC with milliseconds: "2026-12-15T12:00:00.000Z".
QString isoUtc(qint64 msSinceEpoch);
void appendIsoUtc(QByteArray& out, qint64 msSinceEpoch);
// The calendar date and time of day of an instant, in UTC.
struct UtcParts {
    int year, month, day, hour, minute, second, millisecond;
};
UtcParts utcParts(qint64 msSinceEpoch);
// Parses ISO 8601 date-time text (with or without a zone; none means local
// time). None when it does not parse.
std::optional<qint64> parseIso(QStringView text);
} // namespace qsotime
