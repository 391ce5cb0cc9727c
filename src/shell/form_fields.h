#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// The pieces forms are made of: a caption, a text field, and the caption above its field.
namespace FormFields {
QLabel* caption(QWidget* parent);
QLineEdit* lineEdit(const QString& objectName, QWidget* parent);
// A caption above its field, as one block of the form; the caption is the field's buddy.
QWidget* block(QLabel* label, QWidget* input, QWidget* parent);
} // namespace FormFields
