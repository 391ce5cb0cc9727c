#pragma once

#include <QString>
#include <QStringList>

class QLabel;
class QWidget;

// The texts of the pass and alert cards.
namespace CardText {
// A plain-text label at `size` (following the text scale), named `name` when given.
QLabel* label(const QString& value, double size, int weight, QWidget* parent,
              const QString& name = QString());
// A caption over a value and smaller lines under it, as one column of a card's body, kept at the
// top of its row. The value is named `name` + "Value" and the first line `name` + "Second".
QWidget* captioned(const QString& caption, const QString& value, const QStringList& lines,
                   const QString& name, QWidget* parent);
} // namespace CardText
