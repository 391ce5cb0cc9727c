#pragma once

// Screenshots for looking at by eye, written only when KESTROVA_SHOTS names a folder.

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QTest>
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

// The looks screens are drawn in: light and dark, English and Arabic, text at 1.0 and 1.4.
inline void addLookRows() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("language");
    QTest::addColumn<double>("scale");
    for (const auto& [dark, language] :
         {std::pair{false, "en"}, std::pair{true, "en"}, std::pair{false, "ar"}, std::pair{true, "ar"}}) {
        for (const double scale : {1.0, 1.4}) {
            QTest::newRow(qPrintable(
                QStringLiteral("%1_%2_s%3").arg(dark ? "dark" : "light", language).arg(qRound(scale * 10))))
                << dark << QString::fromLatin1(language) << scale;
        }
    }
}

struct Look {
    bool dark;
    QString language;
    double scale;
};
// The look of the current row of addLookRows().
inline Look lookOfRow() {
    return {*static_cast<bool*>(QTest::qData("dark", qMetaTypeId<bool>())),
            *static_cast<QString*>(QTest::qData("language", qMetaTypeId<QString>())),
            *static_cast<double*>(QTest::qData("scale", qMetaTypeId<double>()))};
}

} // namespace shots
