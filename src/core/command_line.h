#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The program's command line. parse() needs no application object, so --help and --version
// can be answered before the window system is reached (they then work without a display).
class CommandLine {
public:
    // One documented option or environment variable.
    struct Entry {
        QString name;
        QString description;
    };

    // `arguments` starts with the program's own name, as QCoreApplication::arguments() does.
    static CommandLine parse(const QStringList& arguments);
    // The arguments of main() before Qt has taken its own options (-platform, -style, ...) away.
    static QStringList rawArguments(int argc, char** argv);

    // --tray: start in the system tray without showing the window.
    bool startInTray() const { return m_tray; }
    // --help or --version: the program prints its answer and ends with status 0.
    bool onlyAnswers() const { return m_exitCode == 0; }
    // An unknown option or an argument the program does not take: it says so and ends with status 2.
    bool refused() const { return m_exitCode == 2; }
    // The exit status when the program ends without starting; none when it starts.
    std::optional<int> exitCode() const { return m_exitCode; }
    // What goes to standard output (the answer) or standard error (the refusal).
    const QString& output() const { return m_output; }
    const QString& error() const { return m_error; }
    // Prints output() and error() where the user started the program, and gives the exit status.
    int finish() const;

    // "Kestrova 4.3.0+43" and the Qt version, one per line.
    static QString versionText();
    static QString helpText();
    // The options and the KESTROVA_* variables the program reads, as --help and the man page list them.
    static QList<Entry> options();
    static QList<Entry> environment();

private:
    bool m_tray = false;
    std::optional<int> m_exitCode;
    QString m_output;
    QString m_error;
};
