#pragma once

#include <QByteArray>

// Map tiles that look like a plain map: sea, and land filled from the world's outlines (read once
// from tests/fixtures/land), in a light and a dark look. Empty when the outlines cannot be read.
// Needs a QGuiApplication (the tiles are drawn with QPainter).
namespace landtiles {
QByteArray png(int z, int x, int y, bool dark);
} // namespace landtiles
