/*
 * Turns the argument list into a CommandLine that either starts the program or carries a finished
 * answer. parse() sets no exit status for a start, 0 with the help or version text, and 2 with a
 * refusal. finish() prints whichever text is set and returns the status without ending the process
 * itself. table() lays out the help from the lists in options() and environment().
 */
#include "core/command_line.h"

#include "core/diagnostics_service.h"
#include "platform/autostart.h"

#include <QCommandLineParser>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>

#ifdef Q_OS_WIN
// Without its min and max macros, which would break std::max.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {
const QString kProgram = QStringLiteral("kestrova");
constexpr qsizetype kLineWidth = 79;

// `entries` as a two-column list: names indented by two, descriptions wrapped at the line width.
QString table(const QList<CommandLine::Entry>& entries) {
    qsizetype nameWidth = 0;
    for (const auto& entry : entries) {
        nameWidth = std::max(nameWidth, entry.name.size());
    }
    // The column where descriptions begin. The longest name in environment() has 31 characters, so
    // its descriptions start after 35 columns and have 44 left of the 79.
    const qsizetype indent = 2 + nameWidth + 2;
    QString out;
    for (const auto& entry : entries) {
        QString line = QStringLiteral("  ") + entry.name.leftJustified(nameWidth + 2);
        for (const QString& word : entry.description.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // A line no longer than indent holds no word yet, so its first word goes in without a
            // break or a space, even when it is too long for the column. The 1 counts the joining
            // space, so a line may be exactly 79 wide.
            if (line.size() > indent && line.size() + 1 + word.size() > kLineWidth) {
                out += line + QLatin1Char('\n');
                line = QString(indent, QLatin1Char(' '));
            } else if (line.size() > indent) {
                line += QLatin1Char(' ');
            }
            line += word;
        }
        out += line + QLatin1Char('\n');
    }
    return out;
}

} // namespace

CommandLine CommandLine::parse(const QStringList& arguments) {
    QCommandLineParser parser;
    // QCommandLineOption takes names without dashes, so the two leading characters are cut off.
    const QCommandLineOption tray(QString(Autostart::kTrayArgument).mid(2));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOptions({tray, help, version});

    CommandLine result;
    const auto refuse = [&result](const QString& why) {
        result.m_exitCode = 2;
        // One arg() call fills both places in a single pass, so a "%1" typed by the user inside
        // why stays as typed.
        result.m_error =
            QStringLiteral("%1: %2\nTry '%1 --help' for the options it takes.\n").arg(kProgram, why);
        return result;
    };
    // An unknown option is refused even next to --help. Single-dash words are read as bundled
    // short options: -hv sets both help and version, and a -platform that Qt has not yet removed
    // is refused.
    if (!parser.parse(arguments)) {
        return refuse(parser.errorText());
    }
    // Help wins over --version, and both win over a stray argument, which is looked at only after
    // them.
    if (parser.isSet(help)) {
        result.m_exitCode = 0;
        result.m_output = helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.m_exitCode = 0;
        result.m_output = versionText();
        return result;
    }
    if (const QStringList stray = parser.positionalArguments(); !stray.isEmpty()) {
        return refuse(QStringLiteral("it takes no arguments, but was given '%1'.").arg(stray.first()));
    }
    result.m_tray = parser.isSet(tray);
    return result;
}

QStringList CommandLine::rawArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        // argv[0] stays in the list because parse() skips the first entry as the program's name.
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

int CommandLine::finish() const {
#ifdef Q_OS_WIN
    // A windowed program has no console of its own: answer in the one it was started from, if any.
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        // Attaching does not redirect the C streams, so both are reopened on the console. When
        // attaching fails, they stay as they were.
        FILE* stream = nullptr;
        freopen_s(&stream, "CONOUT$", "w", stdout);
        freopen_s(&stream, "CONOUT$", "w", stderr);
    }
#endif
    if (!m_output.isEmpty()) {
        std::fputs(m_output.toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
    }
    if (!m_error.isEmpty()) {
        std::fputs(m_error.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    }
    // A command line that starts the program gives 0 as well, so only exitCode() tells it from an
    // answer.
    return m_exitCode.value_or(0);
}

QString CommandLine::versionText() {
    // qVersion() is the library loaded at run time, QT_VERSION_STR the headers compiled against;
    // the two can differ.
    return QStringLiteral("Kestrova %1\nQt %2 (built with Qt %3)\n")
        .arg(DiagnosticsService::appVersion(), QString::fromLatin1(qVersion()),
             QStringLiteral(QT_VERSION_STR));
}

QString CommandLine::helpText() {
    return QStringLiteral("Usage: %1 [options]\n\n"
                          "Kestrova: pass predictions, pass alerts, a live map, AMSAT status and a QSO log\n"
                          "for amateur-radio satellite operators.\n\n"
                          "Options:\n%2\n"
                          "Qt's own options (-platform, -style, -reverse, ...) are passed on to Qt.\n\n"
                          "Environment:\n%3")
        .arg(kProgram, table(options()), table(environment()));
}

// Help texts only: an option added here must also be registered in parse(), or it is refused.
QList<CommandLine::Entry> CommandLine::options() {
    return {
        {QString(Autostart::kTrayArgument),
         QStringLiteral("Start in the system tray without showing the window, as the autostart entry of "
                        "the desktop session does.")},
        {QStringLiteral("-h, --help"), QStringLiteral("Show this help and end.")},
        {QStringLiteral("-v, --version"), QStringLiteral("Show the versions of Kestrova and Qt and end.")},
    };
}

// Nothing is looked up here: the 256 is plain text and does not follow a change of the default.
QList<CommandLine::Entry> CommandLine::environment() {
    return {
        {QStringLiteral("KESTROVA_DATA_DIR"),
         QStringLiteral("Keep the preferences, the QSO log and the caches in this folder instead of the "
                        "user's data folder; the map tiles then go to its cache/ folder.")},
        {QStringLiteral("KESTROVA_TILE_CACHE_MB"),
         QStringLiteral("Size of the map tile cache on disk in MB (256 when not set).")},
        {QStringLiteral("KESTROVA_N2YO_API_BASE"), QStringLiteral("N2YO REST API (scheme and host).")},
        {QStringLiteral("KESTROVA_N2YO_WEB_SITE"), QStringLiteral("N2YO web site named in the help texts.")},
        {QStringLiteral("KESTROVA_N2YO_API_PAGE"), QStringLiteral("N2YO API page named in the help texts.")},
        {QStringLiteral("KESTROVA_AMSAT_BASE"), QStringLiteral("AMSAT web site (status page at /status/).")},
        {QStringLiteral("KESTROVA_APRS_IS_HOST"), QStringLiteral("APRS-IS server host.")},
        {QStringLiteral("KESTROVA_APRS_IS_PORT"), QStringLiteral("APRS-IS server port.")},
        {QStringLiteral("KESTROVA_BEACONWEB_API_BASE"),
         QStringLiteral("Beaconweb last-position API (scheme and host).")},
        {QStringLiteral("KESTROVA_BEACONWEB_ACCOUNT_PAGE"), QStringLiteral("Beaconweb account page.")},
        {QStringLiteral("KESTROVA_TILES_LIGHT"),
         QStringLiteral("Map tile address template of the light look, with {z}, {x} and {y}.")},
        {QStringLiteral("KESTROVA_TILES_DARK"),
         QStringLiteral("Map tile address template of the dark look, with {s}, {z}, {x} and {y}.")},
        {QStringLiteral("KESTROVA_SUPPORT_EMAIL"), QStringLiteral("Support mailbox.")},
        {QStringLiteral("KESTROVA_CELESTRAK_BASE"),
         QStringLiteral("CelesTrak, where the amateur element sets come from (scheme and host).")},
    };
}
