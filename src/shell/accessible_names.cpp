#include "shell/accessible_names.h"

#include "i18n/globallables.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>

namespace {
// The clear button inside a line edit: an icon without a name, read in the current language.
class ClearButtonAccessible final : public QAccessibleWidget {
public:
    explicit ClearButtonAccessible(QWidget* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return labels::tr(LabelKey::a11yClearField);
        }
        return QAccessibleWidget::text(kind);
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

QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (className == QLatin1String("QLineEditIconButton") && object != nullptr && object->isWidgetType()) {
        return new ClearButtonAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}
} // namespace

namespace AccessibleNames {
void install() {
    QAccessible::installFactory(factory);
}
} // namespace AccessibleNames
