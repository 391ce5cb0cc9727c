#include "grid_locator/ui/grid_input_dialog.h"

#include "geo/maidenhead_grid_formatter.h"
#include "i18n/globallables.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

GridInputDialog::GridInputDialog(QWidget* parent)
    : ThemedDialog(parent, true) {
    setObjectName(QStringLiteral("gridInputDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(makeLabel(labels::tr(LabelKey::mapDialogEnterGridTitle), 18, QFont::Bold, this));
    auto* fieldLabel = makeLabel(labels::tr(LabelKey::mapGridFieldLabel), 13, QFont::Normal, this);
    layout->addWidget(fieldLabel);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("gridInputField"));
    m_field->setPlaceholderText(labels::tr(LabelKey::mapGridFieldHint));
    m_field->setValidator(new MaidenheadGridFormatter(m_field));
    // Locators and coordinates read left to right in every language.
    m_field->setLayoutDirection(Qt::LeftToRight);
    m_field->setMinimumWidth(260);
    fieldLabel->setBuddy(m_field);
    layout->addWidget(m_field);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(labels::tr(LabelKey::btnCancel), this);
    cancel->setObjectName(QStringLiteral("gridInputCancel"));
    auto* go = makeButton(labels::tr(LabelKey::btnGo), this);
    go->setObjectName(QStringLiteral("gridInputGo"));
    go->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(go);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    const auto submit = [this] {
        const QString text = m_field->text();
        accept();
        Q_EMIT submitted(text);
    };
    connect(go, &QPushButton::clicked, this, submit);
    connect(m_field, &QLineEdit::returnPressed, this, submit);
    m_field->setFocus();
}
