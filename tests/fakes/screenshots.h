#pragma once

// Screenshots for looking at by eye, written only when KESTROVA_SHOTS names a folder.

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace shots {

inline QString folder() {
    return qEnvironmentVariable("KESTROVA_SHOTS");
}

// Writes what `draw` returns as <folder>/<name>.png, drawing only when a folder was asked for.
// True when it was written or nothing was asked.
template <typename Draw>
bool saveDrawn(const QString& name, Draw&& draw) {
    const QString target = folder();
    if (target.isEmpty()) {
        return true;
    }
    QDir().mkpath(target);
    return draw().save(target + QLatin1Char('/') + name + QStringLiteral(".png"));
}

inline bool save(QWidget* widget, const QString& name) {
    return saveDrawn(name, [widget] { return widget->grab(); });
}

} // namespace shots
