#include "platform/autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace {
#ifdef Q_OS_WIN
const QString kRunKey = QStringLiteral(R"(HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run)");
const QString kRunValue = QStringLiteral("Kestrova");
#endif
} // namespace

Autostart::Autostart(QString program, QString configDir)
    : m_program(std::move(program))
    , m_configDir(std::move(configDir)) {}

Autostart Autostart::forThisUser() {
    return Autostart(QCoreApplication::applicationFilePath(),
                     QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString Autostart::entryPath() const {
    return m_configDir + QStringLiteral("/autostart/kestrova.desktop");
}

QString Autostart::execArgument(const QString& argument) {
    // Inside double quotes a backslash escapes ", `, $ and itself; the Exec value is then a
    // string of the entry file, where every backslash is written twice.
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += QLatin1Char('\\');
        }
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString Autostart::desktopEntry(const QString& program) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Kestrova\n"
                          "Comment=Satellite pass alerts\n"
                          "Exec=%1 %2\n"
                          "Icon=%3\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(program), kTrayArgument, kDesktopId);
}

QString Autostart::runCommand(const QString& program) {
    return QLatin1Char('"') + QDir::toNativeSeparators(program) + QStringLiteral("\" ") + kTrayArgument;
}

bool Autostart::isEnabled() const {
#ifdef Q_OS_WIN
    return QSettings(kRunKey, QSettings::NativeFormat).contains(kRunValue);
#else
    return QFileInfo(entryPath()).isFile();
#endif
}

bool Autostart::setEnabled(bool enabled, QString* error) {
    const auto fail = [error](const QString& reason) {
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    };
#ifdef Q_OS_WIN
    QSettings run(kRunKey, QSettings::NativeFormat);
    if (enabled) {
        run.setValue(kRunValue, runCommand(m_program));
    } else {
        run.remove(kRunValue);
    }
    run.sync();
    if (run.status() != QSettings::NoError) {
        return fail(QStringLiteral("the Run key could not be written"));
    }
    return true;
#else
    const QString path = entryPath();
    if (!enabled) {
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            return fail(QFileInfo(path).absoluteFilePath() + QStringLiteral(" could not be removed"));
        }
        return true;
    }
    if (m_program.contains(QLatin1Char('\n')) || m_program.contains(QLatin1Char('\r'))) {
        return fail(QStringLiteral("the program's path cannot be written in an autostart entry"));
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return fail(QFileInfo(path).absolutePath() + QStringLiteral(" could not be made"));
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(desktopEntry(m_program).toUtf8()) < 0 ||
        !file.commit()) {
        return fail(file.errorString());
    }
    return true;
#endif
}
