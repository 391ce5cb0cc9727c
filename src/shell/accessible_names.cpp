#include "shell/accessible_names.h"

#include "i18n/globallables.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QToolButton>

namespace {
// An icon button inside a line edit: Qt's clear button, read in the current language, or a
// button the program added as an action, read by that action's text or tip.
class FieldButtonAccessible final : public QAccessibleWidget {
public:
    explicit FieldButtonAccessible(QWidget* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name) {
            return QAccessibleWidget::text(kind);
        }
        const auto* tool = qobject_cast<const QToolButton*>(widget());
        const QAction* action = tool != nullptr ? tool->defaultAction() : nullptr;
        if (action == nullptr || action->objectName() == QLatin1String("_q_qlineeditclearaction")) {
            return labels::tr(LabelKey::a11yClearField);
        }
        QString shown = action->text().isEmpty() ? action->toolTip() : action->text();
        return shown.remove(QLatin1Char('&'));
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& action) override {
        if (action == pressAction()) {
            if (auto* button = qobject_cast<QAbstractButton*>(widget())) {
                button->click();
            }
        }
    }
};

// A check box or a plain checkable button whose assistive "toggle" clicks it, as the mouse and
// the space bar do. Qt's own only flips the state, so handlers of the click (which is what a
// user's choice means here) never heard a screen reader's choice.
class ClickingButtonAccessible final : public QAccessibleWidget {
public:
    explicit ClickingButtonAccessible(QAbstractButton* button)
        : QAccessibleWidget(button, button->isCheckable() ? QAccessible::CheckBox : QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override {
        QString shown = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && shown.isEmpty()) {
            shown = button()->text();
            shown.remove(QLatin1Char('&'));
        }
        return shown;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (button()->isCheckable()) {
            state.checkable = true;
            state.checked = button()->isChecked();
        }
        state.pressed = button()->isDown();
        return state;
    }

    QStringList actionNames() const override {
        if (!widget()->isEnabled()) {
            return {};
        }
        return {button()->isCheckable() ? toggleAction() : pressAction()};
    }

    void doAction(const QString& action) override {
        if (widget()->isEnabled() && (action == toggleAction() || action == pressAction())) {
            button()->click();
        }
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    if (className == QLatin1String("QLineEditIconButton")) {
        return new FieldButtonAccessible(static_cast<QWidget*>(object));
    }
    // Push and tool buttons keep Qt's own (their class names are met first on the way up).
    if (className == QLatin1String("QCheckBox") || className == QLatin1String("QAbstractButton")) {
        if (auto* button = qobject_cast<QAbstractButton*>(object)) {
            return new ClickingButtonAccessible(button);
        }
    }
    return nullptr;
}
} // namespace

namespace AccessibleNames {
void install() {
    QAccessible::installFactory(factory);
}
} // namespace AccessibleNames
