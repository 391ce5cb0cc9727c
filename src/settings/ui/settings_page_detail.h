#pragma once

// Small pieces the files of the settings screen share.

#include "i18n/label_key.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>

class QFrame;
class QWidget;
class SettingsManager;

namespace settings_page_detail {
inline constexpr double kFontScaleMin = 0.85;
inline constexpr double kFontScaleStep = 0.05;
inline constexpr int kFontScaleSteps = 11;
inline constexpr int kSaveMargin = 16;

int fontScaleStep(double scale);
double fontScaleOf(int step);
// "<caption>: <sanitised error>"
QString errorText(LabelKey key, const std::exception& error);
QCoro::Task<void> writeFontScale(SettingsManager& settings, double scale);
// Everything that reads the stored settings picks them up again.
void notifyStoredSettingsChanged();
QFrame* divider(QWidget* parent);
} // namespace settings_page_detail
