#include "shell/navigator.h"

#include "shell/app_snackbar.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QStackedLayout>

AppWindow::AppWindow(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("appWindow"));
    setWindowTitle(QStringLiteral("Kestrova"));
    // Below this the bars and a form column no longer fit; screens scroll inside it.
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    AppSnackBar::enableFor(this);
    // Escape and Alt+Left go back from a pushed page, as a desktop user expects.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Back)}) {
        auto* back = new QShortcut(key, this);
        connect(back, &QShortcut::activated, this, &AppWindow::pop);
        m_back.append(back);
    }
    // Also when a pushed page goes by itself.
    connect(m_stack, &QStackedLayout::widgetRemoved, this, [this] { updateBack(); });
    updateBack();
}

void AppWindow::updateBack() {
    for (QShortcut* back : std::as_const(m_back)) {
        back->setEnabled(m_stack->count() > 1);
    }
}

void AppWindow::setRoot(QWidget* root) {
    if (m_stack->count() > 0) {
        QWidget* old = m_stack->widget(0);
        m_stack->removeWidget(old);
        old->deleteLater();
    }
    m_stack->insertWidget(0, root);
    m_stack->setCurrentIndex(m_stack->count() - 1);
    updateBack();
}

void AppWindow::push(QWidget* page) {
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    page->setFocus();
    updateBack();
}

void AppWindow::pop() {
    if (m_stack->count() <= 1) {
        return;
    }
    QWidget* page = m_stack->widget(m_stack->count() - 1);
    m_stack->removeWidget(page);
    page->deleteLater();
    m_stack->setCurrentIndex(m_stack->count() - 1);
    updateBack();
}

int AppWindow::depth() const {
    return m_stack->count();
}

QWidget* AppWindow::top() const {
    return m_stack->currentWidget();
}

AppWindow* AppWindow::of(const QWidget* widget) {
    return widget == nullptr ? nullptr : qobject_cast<AppWindow*>(widget->window());
}

void AppWindow::closeEvent(QCloseEvent* event) {
    Q_EMIT closing();
    event->accept();
}
