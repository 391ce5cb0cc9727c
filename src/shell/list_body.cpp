#include "shell/list_body.h"

#include "shell/message_panel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

ListBody::ListBody(QWidget* indicator, Qt::Alignment alignment, const QString& titleName,
                   const QString& hintName, double titleSize, QWidget* parent)
    : QStackedWidget(parent) {
    auto* loading = new QWidget(this);
    auto* loadingColumn = new QVBoxLayout(loading);
    indicator->setParent(loading);
    loadingColumn->addStretch();
    loadingColumn->addWidget(indicator, 0, alignment);
    loadingColumn->addStretch();
    addWidget(loading);
    m_message = new MessagePanel(titleName, hintName, titleSize, this);
    addWidget(m_message);
}

QToolButton* barMenuButton(const QString& objectName, const QString& menuName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setIconSize(QSize(24, 24));
    auto* menu = new QMenu(button);
    menu->setObjectName(menuName);
    button->setMenu(menu);
    return button;
}

QAction* addNamedAction(QMenu* menu, const QString& text, const char* name, const QObject* context,
                        std::function<void()> handler) {
    QAction* action = menu->addAction(text, context, std::move(handler));
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

void makeCardList(QAbstractItemView* view, const QString& viewClass) {
    view->setFrameShape(QFrame::NoFrame);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->viewport()->setAutoFillBackground(false);
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->setStyleSheet(QStringLiteral("%1 { background: transparent; }").arg(viewClass));
}
