#include "passes/timeline_painter.h"

#include "passes/pass_reader.h"

// What the chart reads from a pass, its elevation classes and the names of its exported files.

namespace passes {

namespace timeline {

QString satelliteName(const PassRecord& pass) {
    // The name the pass was asked for first; the cards' reader otherwise (without "satellite_name"
    // it reads "satellite" exactly as this chart does).
    const QVariant named = pass.value(QStringLiteral("satellite_name"));
    if (named.isValid() && !named.isNull()) {
        return named.toString();
    }
    return passes::satelliteName(pass);
}

std::optional<QDateTime> start(const PassRecord& pass) {
    const auto time = passes::aos(pass);
    return time ? std::optional<QDateTime>(time->toLocalTime()) : std::nullopt;
}

std::optional<QDateTime> end(const PassRecord& pass) {
    const auto time = passes::los(pass);
    return time ? std::optional<QDateTime>(time->toLocalTime()) : std::nullopt;
}

std::optional<double> maxElevation(const PassRecord& pass) {
    // The same reading as the pass cards', so a pass has one quality wherever it is shown.
    return passes::maxElevation(pass);
}

const QList<ElevationClass>& elevationClasses() {
    static const QList<ElevationClass> classes{
        {LabelKey::qualityExcellent, 0xFFA5D6A7, 0xFF1B5E20},
        {LabelKey::qualityGood, 0xFF90CAF9, 0xFF0D47A1},
        {LabelKey::qualityFair, 0xFFFFCC80, 0xFFE65100},
        {LabelKey::qualityPoor, 0xFFEF9A9A, 0xFFB71C1C},
    };
    return classes;
}

QColor fillFor(std::optional<double> elevation) {
    if (!elevation) {
        return QColor::fromRgba(kUnknownFill);
    }
    const QList<ElevationClass>& classes = elevationClasses();
    const int index = *elevation >= 50 ? 0 : *elevation >= 30 ? 1 : *elevation >= 15 ? 2 : 3;
    return QColor::fromRgba(classes.at(index).fill);
}

} // namespace timeline

bool isTimelineExportFileName(const QString& fileName) {
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\'))) {
        return false;
    }
    return fileName.endsWith(QLatin1String(".png")) &&
           (fileName.startsWith(QLatin1String("kestrova_pass_timeline_")) ||
            fileName.contains(QLatin1String("Pass_Timeline_")));
}

LabelKey timelineExportFailure(const QString& error) {
    const QString text = error.toLower();
    if (text.contains(QLatin1String("render_context"))) {
        return LabelKey::timelineRenderFailed;
    }
    if (text.contains(QLatin1String("image_conversion"))) {
        return LabelKey::imageConversionFailed;
    }
    if (text.contains(QLatin1String("file_creation"))) {
        return LabelKey::imageFileSaveFailed;
    }
    if (text.contains(QLatin1String("permission"))) {
        return LabelKey::exportPermissionDenied;
    }
    if (text.contains(QLatin1String("space")) || text.contains(QLatin1String("storage"))) {
        return LabelKey::exportNoSpace;
    }
    return LabelKey::snackExportFailedRetry;
}

} // namespace passes
