#include "shell/settings_dialog.h"

#include "i18n/globallables.h"
#include "shell/app_style.h"
#include "shell/icon_font.h"
#include "shell/theme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kCardWidth = 460;
} // namespace

namespace DialogParts {
QLabel* iconLabel(const QString& icon, const QColor& color, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(IconFont::pixmap(icon, size, color, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignTop);
    return label;
}

QLabel* textLabel(const QString& text, double size, int weight, QWidget* parent) {
    return ThemedDialog::makeLabel(text, size, weight, parent);
}

// One line of an information dialog: a small icon and its text.
QHBoxLayout* iconTextRow(const QString& icon, const QString& text, QWidget* parent) {
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    row->addWidget(iconLabel(icon, ThemeColors::infoIconColor(), 20, parent), 0, Qt::AlignTop);
    QLabel* label = textLabel(text, 14, QFont::Normal, parent);
    label->setObjectName(QStringLiteral("dialogRow"));
    row->addWidget(label, 1);
    return row;
}

// The program's filled button, in `color` when one is given.
QPushButton* filledButton(const QString& objectName, const QString& text, const QColor& color,
                          QWidget* parent) {
    QPushButton* button = ThemedDialog::makeButton(text, parent);
    button->setObjectName(objectName);
    if (color.isValid()) {
        button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                                             " border-radius: 8px; padding: 10px 18px; }"
                                             "QPushButton:hover { background: %2; }"
                                             "QPushButton:focus { border: 2px solid white; }")
                                  .arg(AppStyle::css(color), AppStyle::css(color.lighter(115))));
    }
    return button;
}

QPushButton* outlinedButton(const QString& objectName, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(36);
    AppStyle::setTextRole(button, 14, QFont::DemiBold);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                       " border-radius: 8px; padding: 6px 18px; }"
                       "QPushButton:focus { border: 2px solid %1; }")
            .arg(AppStyle::css(ThemedDialog::textColor()), AppStyle::css(ThemeColors::dialogBorderColor())));
    return button;
}
} // namespace DialogParts

using DialogParts::filledButton;
using DialogParts::iconLabel;
using DialogParts::iconTextRow;
using DialogParts::textLabel;

// ---------------------------------------------------------------------------

SettingsDialog::SettingsDialog(const QString& objectName, QWidget* context, bool dismissable)
    : ThemedDialog(context != nullptr ? context->window() : nullptr, dismissable) {
    setObjectName(objectName);
    setFixedWidth(cardWidth(kCardWidth));
    m_content = new QVBoxLayout(this);
    m_content->setContentsMargins(20, 18, 20, 16);
    m_content->setSpacing(10);
}

void SettingsDialog::showEvent(QShowEvent* event) {
    if (layout() != nullptr && layout()->hasHeightForWidth()) {
        resize(width(), qMin(layout()->totalHeightForWidth(width()), maximumHeight()));
    }
    ThemedDialog::showEvent(event);
}

void SettingsDialog::addTitle(const QString& icon, const QColor& iconColor, const QString& title) {
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    row->addWidget(iconLabel(icon, iconColor, 26, this));
    QLabel* text = textLabel(title, 18, QFont::Bold, this);
    text->setObjectName(QStringLiteral("dialogTitle"));
    row->addWidget(text, 1);
    m_content->addLayout(row);
}

void SettingsDialog::addRow(const QString& icon, const QString& text) {
    m_content->addLayout(iconTextRow(icon, text, this));
}

void SettingsDialog::addGotIt() {
    auto* row = new QHBoxLayout();
    row->addStretch();
    QPushButton* gotIt =
        filledButton(QStringLiteral("btnGotIt"), labels::tr(LabelKey::btnGotIt), QColor(), this);
    gotIt->setDefault(true);
    connect(gotIt, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(gotIt);
    m_content->addSpacing(4);
    m_content->addLayout(row);
    gotIt->setFocus();
}
