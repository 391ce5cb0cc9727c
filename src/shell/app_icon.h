#pragma once

#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QString>

// The program's icon: the Material "settings_input_antenna" glyph in white on a blue disc. The
// window uses it, and the build writes it out for the desktop's icon theme and the Windows
// executable, so every place shows the same picture.
namespace AppIcon {
// Coordinates of the drawing, in pixels of a square of this side.
inline constexpr int kDesignSize = 512;
// The glyph's outline in the design square; empty when the icon font lacks the glyph.
QPainterPath glyph();
// The icon drawn at `size` x `size` pixels (transparent around the disc).
QImage image(int size);
// The same drawing as an SVG document.
QString svg();
// Sizes 16 to 256 for windows and the task bar.
QIcon icon();
} // namespace AppIcon
