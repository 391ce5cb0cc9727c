#include "shell/form_fields.h"

#include "shell/app_style.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace FormFields {

QLabel* caption(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    AppStyle::setTextRole(label, 13, QFont::DemiBold);
    return label;
}

QLineEdit* lineEdit(const QString& objectName, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setClearButtonEnabled(true);
    AppStyle::setTextRole(edit, 14);
    return edit;
}

QWidget* block(QLabel* label, QWidget* input, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    label->setBuddy(input);
    column->addWidget(label);
    column->addWidget(input);
    return box;
}

} // namespace FormFields
