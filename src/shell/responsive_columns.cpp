#include "shell/responsive_columns.h"

#include <QBoxLayout>
#include <QResizeEvent>

ResponsiveColumns::ResponsiveColumns(QWidget* parent, int columnMaxWidth, int twoColumnsFrom)
    : QWidget(parent)
    , m_columnMaxWidth(columnMaxWidth)
    , m_twoColumnsFrom(twoColumnsFrom) {
    setObjectName(QStringLiteral("responsiveColumns"));
    m_row = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_firstHost = new QWidget(this);
    m_firstHost->setObjectName(QStringLiteral("firstColumn"));
    m_secondHost = new QWidget(this);
    m_secondHost->setObjectName(QStringLiteral("secondColumn"));
    for (QWidget* host : {m_firstHost, m_secondHost}) {
        host->setMaximumWidth(m_columnMaxWidth);
        host->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    m_first = new QVBoxLayout(m_firstHost);
    m_second = new QVBoxLayout(m_secondHost);
    for (QVBoxLayout* column : {m_first, m_second}) {
        column->setContentsMargins(0, 0, 0, 0);
        column->addStretch(1);
    }
    // Equal stretches on both sides centre the columns in a wide window.
    m_row->addStretch(1);
    m_row->addWidget(m_firstHost, 100, Qt::AlignTop);
    m_row->addWidget(m_secondHost, 100, Qt::AlignTop);
    m_row->addStretch(1);
    m_secondHost->hide();
}

void ResponsiveColumns::addSection(QWidget* section, Column column) {
    m_sections.append({section, column});
    arrange(m_sideBySide);
}

void ResponsiveColumns::setContentsMargins(int left, int top, int right, int bottom) {
    m_row->setContentsMargins(left, top, right, bottom);
}

void ResponsiveColumns::setSpacing(int spacing) {
    m_row->setSpacing(spacing);
    m_first->setSpacing(spacing);
    m_second->setSpacing(spacing);
}

void ResponsiveColumns::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= m_twoColumnsFrom;
    if (wide != m_sideBySide) {
        arrange(wide);
    }
}

void ResponsiveColumns::arrange(bool sideBySide) {
    m_sideBySide = sideBySide;
    // Take every section out and put it back in order: in one column all of
    // them, in two columns each in its own.
    for (const Section& section : m_sections) {
        m_first->removeWidget(section.widget);
        m_second->removeWidget(section.widget);
    }
    int firstAt = 0;
    int secondAt = 0;
    for (const Section& section : m_sections) {
        if (sideBySide && section.column == Column::second) {
            section.widget->setParent(m_secondHost);
            m_second->insertWidget(secondAt++, section.widget);
        } else {
            section.widget->setParent(m_firstHost);
            m_first->insertWidget(firstAt++, section.widget);
        }
        section.widget->show();
    }
    m_secondHost->setVisible(sideBySide);
}
