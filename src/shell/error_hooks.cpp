#include "shell/error_hooks.h"

#include "core/diagnostics_service.h"

namespace {
QtMessageHandler g_previousHandler = nullptr;
bool g_inHandler = false;

void toolkitMessageHook(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Warnings are Qt's routine chatter; critical and fatal reports are real errors.
    if ((type == QtCriticalMsg || type == QtFatalMsg) && !g_inHandler) {
        g_inHandler = true;
        const QString where = context.function != nullptr ? QString::fromUtf8(context.function) : QString();
        DiagnosticsService::recordUncaught(message, where, QStringLiteral("qt"));
        g_inHandler = false;
    }
    if (g_previousHandler != nullptr) {
        g_previousHandler(type, context, message);
    }
}
} // namespace

void installToolkitErrorHook() {
    const QtMessageHandler previous = qInstallMessageHandler(toolkitMessageHook);
    if (previous != toolkitMessageHook) {
        g_previousHandler = previous;
    }
}

bool KestrovaApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        DiagnosticsService::recordUncaught(QString::fromUtf8(error.what()), QString(),
                                           QStringLiteral("platform"));
    } catch (...) {
        DiagnosticsService::recordUncaught(QStringLiteral("Unknown error"), QString(),
                                           QStringLiteral("platform"));
    }
    return false;
}
