#pragma once

#include <QString>

// Whether Kestrova starts with the user's desktop session. On Linux that is a
// freedesktop autostart entry (`<config>/autostart/kestrova.desktop`); on Windows
// the per-user Run key. The program then starts in the tray (`kTrayArgument`).
class Autostart {
public:
    static constexpr QLatin1String kTrayArgument{"--tray"};
    // The program's desktop id: the name of its installed menu entry, icon and AppStream data.
    static constexpr QLatin1String kDesktopId{"app.kestrova.Kestrova"};

    // `program` is the executable to start; `configDir` the user's configuration folder
    // ($XDG_CONFIG_HOME or ~/.config), used on Linux only.
    Autostart(QString program, QString configDir);
    // This executable and this user's folders.
    static Autostart forThisUser();

    bool isEnabled() const;
    // Writes or removes the entry; false with a short reason in `error` when that failed.
    bool setEnabled(bool enabled, QString* error = nullptr);

    // Where the Linux entry lives.
    QString entryPath() const;
    // The text of the Linux entry that starts `program` in the tray.
    static QString desktopEntry(const QString& program);
    // `argument` as one argument of an Exec line: quoted, with the characters the
    // desktop-entry rules reserve escaped, and % doubled so it is no field code.
    static QString execArgument(const QString& argument);
    // The command the Windows Run key holds.
    static QString runCommand(const QString& program);

private:
    QString m_program;
    QString m_configDir;
};
