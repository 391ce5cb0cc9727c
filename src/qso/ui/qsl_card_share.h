#pragma once

#include "qso/qsl_card.h"

#include <qcoro/qcorotask.h>

class Paths;
class QPrinter;
class ShareSheet;
class QWidget;

// Draws `content` as a PNG card in the current theme, writes it to the temporary folder and offers it
// through `sheet`, saying over `screen` how the share went. Without the operator's own callsign
// and grid it only asks for them. Once `screen` is gone nothing more is said. A card that cannot
// be encoded or written throws std::runtime_error, as does a failing share sheet, so the caller's
// task ends with it and the error is recorded.
QCoro::Task<void> shareQslCard(QWidget* screen, QslSpec content, ShareSheet& sheet, Paths& paths);

// Shows the card of `content` first, at its 140 × 90 mm proportions, with Print…, Share… and Close;
// Share… goes on as shareQslCard. Without the operator's own callsign and grid it only asks for
// them.
QCoro::Task<void> previewQslCard(QWidget* screen, QslSpec content, ShareSheet& sheet, Paths& paths);

// Sets `printer` to one 140 × 90 mm page without margins and draws `card` across it; false when
// the printer could not be started.
bool printQslCard(QPrinter& printer, const QImage& card);
