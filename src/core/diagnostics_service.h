#pragma once

#include "core/process_wide.h"
#include "platform/endpoints.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class Clock;
class UrlLauncher;

// One uncaught error as recorded. Texts are stored already sanitised, so a
// report can never carry a key or a private path.
struct DiagEvent {
    QDateTime timestamp; // local time of recording
    QString source;      // "qt", "platform" or "zone"
    QString message;     // at most 200 characters
    QString stack;       // at most 600 characters, "" when unknown

    QString formatPlain() const;
};

// Keeps the last uncaught errors in memory and, at most once in a while, asks
// the shell to offer the user an e-mail report of them.
class DiagnosticsService : public QObject, public ProcessWide<DiagnosticsService> {
    Q_OBJECT
public:
    static constexpr int kMaxEvents = 50;
    static constexpr int kMaxMessageChars = 200;
    static constexpr int kMaxStackChars = 600;
    static constexpr qint64 kAnyMessageQuietMs = 30'000;
    static constexpr qint64 kSameMessageQuietMs = 5 * 60'000;

    DiagnosticsService(const Clock& clock, UrlLauncher& launcher, Endpoints endpoints,
                       QObject* parent = nullptr);

    // Records into instance() when there is one, else prints the error.
    static void recordUncaught(const QString& error, const QString& stack, const QString& source);

    // Never throws. The message, when due, is requested after the current event.
    void recordError(const QString& error, const QString& stack, const QString& source);

    QString formatBufferForEmail() const;
    // The mailto: link of the report.
    QUrl reportMailLink() const;
    // The message's EMAIL action: opens the report in the mail program; failures are ignored.
    void emailReport();

    const QList<DiagEvent>& events() const { return m_events; }

    static QString appVersion() { return QStringLiteral("4.3.0+43"); }
    // The version without its build number, as peers and files are told it ("4.3.0").
    static QString appVersionNumber() { return appVersion().section(QLatin1Char('+'), 0, 0); }

Q_SIGNALS:
    // Raised when the user should be told; the shell shows the warning with its action.
    void messageRequested();

private:
    const Clock& m_clock;
    UrlLauncher& m_launcher;
    Endpoints m_endpoints;
    QList<DiagEvent> m_events;
    std::optional<QString> m_lastSignature;
    std::optional<QDateTime> m_lastShownAt;
};
