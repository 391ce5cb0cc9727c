#include "shell/card_text.h"

#include "shell/app_style.h"

#include <QLabel>
#include <QVBoxLayout>

namespace CardText {

QLabel* label(const QString& value, double size, int weight, QWidget* parent, const QString& name) {
    auto* text = new QLabel(value, parent);
    text->setTextFormat(Qt::PlainText);
    AppStyle::setTextRole(text, size, weight);
    if (!name.isEmpty()) {
        text->setObjectName(name);
    }
    return text;
}

QWidget* captioned(const QString& caption, const QString& value, const QStringList& lines,
                   const QString& name, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(label(caption, 11, QFont::DemiBold, box));
    column->addWidget(label(value, 13, QFont::Bold, box, name + QStringLiteral("Value")));
    for (int i = 0; i < lines.size(); ++i) {
        column->addWidget(
            label(lines[i], 11, QFont::Normal, box, i == 0 ? name + QStringLiteral("Second") : QString()));
    }
    column->addStretch();
    return box;
}

} // namespace CardText
