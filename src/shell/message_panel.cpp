#include "shell/message_panel.h"

#include "shell/app_style.h"

#include <QLabel>
#include <QVBoxLayout>

MessagePanel::MessagePanel(const QString& titleName, const QString& hintName, double titleSize,
                           QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    m_title = AppStyle::wrappedLabel(QString(), titleSize, QFont::Bold, this);
    m_title->setObjectName(titleName);
    m_title->setAlignment(Qt::AlignCenter);
    m_hint = AppStyle::wrappedLabel(QString(), 13, QFont::Normal, this);
    m_hint->setObjectName(hintName);
    m_hint->setAlignment(Qt::AlignCenter);
    column->addStretch();
    column->addWidget(m_icon);
    column->addWidget(m_title);
    column->addWidget(m_hint);
    column->addStretch(2);
}
