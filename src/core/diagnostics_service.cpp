/*
 * Keeps recent uncaught errors in memory and decides when the user should be told of them.
 * recordUncaught() hands an error to recordError(), which redacts, shortens and stores it, then
 * emits messageRequested() unless a quiet period is running. If the user agrees to report,
 * emailReport() formats the whole buffer at that moment and opens it as a mail link, so events
 * stored without a message are included too.
 */
#include "core/diagnostics_service.h"

#include "core/error_sanitizer.h"
#include "core/iso_time.h"
#include "core/mailto.h"
#include "platform/clock.h"
#include "platform/url_launcher.h"

#include <QTimer>
#include <QUrl>
#include <QtDebug>

namespace {
// Identifies an error by the first line of its stack that is not blank, or of its message when
// there is no stack. Two errors with different messages but the same first stack line therefore
// count as the same.
QString signatureOf(const QString& message, const QString& stack) {
    const QString& text = stack.isEmpty() ? message : stack;
    const auto lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) {
            return trimmed;
        }
    }
    return text;
}
} // namespace

QString DiagEvent::formatPlain() const {
    QString out = QLatin1Char('[') + isoUtcMillis(timestamp) + QStringLiteral(" UTC] [") + source +
                  QStringLiteral("] ") + message + QLatin1Char('\n');
    if (!stack.isEmpty()) {
        out += stack + QLatin1Char('\n');
    }
    return out;
}

// The clock and the launcher are held by reference and must outlive the service.
DiagnosticsService::DiagnosticsService(const Clock& clock, UrlLauncher& launcher, Endpoints endpoints,
                                       QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_launcher(launcher)
    , m_endpoints(std::move(endpoints)) {}

void DiagnosticsService::recordUncaught(const QString& error, const QString& stack, const QString& source) {
    if (hasInstance()) {
        instance().recordError(error, stack, source);
    } else {
        // The stack is left out here; the error text is redacted and cut by sanitiseError().
        qWarning("Uncaught error [%s]: %s", qPrintable(source), qPrintable(sanitiseError(error)));
    }
}

void DiagnosticsService::recordError(const QString& error, const QString& stack, const QString& source) {
    try {
        // Sanitise before storing: the report is meant to be e-mailed.
        DiagEvent event;
        event.timestamp = m_clock.nowLocal();
        event.source = source;
        // Redact first, then cut: a cut through the middle of a key could leave a piece that is no
        // longer recognised.
        event.message = redactSecrets(error).left(kMaxMessageChars);
        event.stack = redactSecrets(stack).left(kMaxStackChars);
        // Makes room before the append, so the list never exceeds 50: with 50 stored, the oldest
        // one goes and the new one takes its place.
        if (m_events.size() > kMaxEvents - 1) {
            m_events.erase(m_events.begin(), m_events.begin() + (m_events.size() - (kMaxEvents - 1)));
        }
        m_events.append(event);

        const QDateTime now = m_clock.nowUtc();
        const QString signature = signatureOf(event.message, event.stack);
        // After a message at 0 s, the same error at 60 s stays quiet because 60 is below 300 s,
        // while a different one at 60 s is past the 30 s limit and is shown.
        const bool sameRecently = m_lastSignature == signature && m_lastShownAt.has_value() &&
                                  m_lastShownAt->msecsTo(now) < kSameMessageQuietMs;
        const bool anyRecently =
            m_lastShownAt.has_value() && m_lastShownAt->msecsTo(now) < kAnyMessageQuietMs;
        m_lastSignature = signature;
        if (sameRecently || anyRecently) {
            return;
        }
        // Moved only when a message is requested, so suppressed errors do not prolong the quiet
        // period.
        m_lastShownAt = now;
        QTimer::singleShot(0, this, [this] { Q_EMIT messageRequested(); });
    } catch (...) {
        // Recording must never fail its caller.
    }
}

QString DiagnosticsService::formatBufferForEmail() const {
    if (m_events.isEmpty()) {
        return QStringLiteral("Diagnostic log is empty — no errors captured this session.");
    }
    QString out;
    out += QStringLiteral("Kestrova diagnostic log\n");
    out += QStringLiteral("App version: ") + appVersion() + QLatin1Char('\n');
    out += QStringLiteral("Captured events: ") + QString::number(m_events.size()) + QLatin1Char('\n');
    out += QStringLiteral("Generated: ") + isoUtcMillis(m_clock.nowUtc()) + QStringLiteral(" UTC\n");
    out += QStringLiteral("---\n");
    for (const DiagEvent& event : m_events) {
        // Again through the redaction: a key learnt after the event was recorded is taken out too.
        out += redactSecrets(event.formatPlain()) + QLatin1Char('\n');
    }
    return out;
}

QUrl DiagnosticsService::reportMailLink() const {
    const QString subject =
        QStringLiteral("Kestrova — diagnostic report (") + appVersion() + QLatin1Char(')');
    return mailtoLink(m_endpoints.supportEmail, subject, formatBufferForEmail());
}

void DiagnosticsService::emailReport() {
    try {
        const QUrl link = reportMailLink();
        // Without a program for the link, nothing happens and the buffer is kept.
        if (m_launcher.canOpen(link)) {
            m_launcher.open(link);
        }
    } catch (...) {
        // Nothing more can be done for the user here.
    }
}
