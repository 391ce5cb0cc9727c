#pragma once

#include "platform/endpoints.h"
#include "settings/satellite_types.h"
#include "shell/settings_dialog.h"

#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QPair>

#include <qcoro/qcorotask.h>

class LegendChip;
class QCheckBox;
class QVBoxLayout;
class SettingsPage;
class UrlLauncher;

// An underlined link whose text wraps; a click, Enter or Space activates it.
class WrappingLink : public QLabel {
    Q_OBJECT
public:
    WrappingLink(const QString& text, const QColor& color, QWidget* parent);

Q_SIGNALS:
    void activated();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

namespace SettingsDialogs {
// The six information dialogs; each is shown at once and deletes itself when closed.
SettingsDialog* showGridFormat(QWidget* context);
SettingsDialog* showApiKey(QWidget* context, const Endpoints& endpoints);
SettingsDialog* showMinAngle(QWidget* context);
SettingsDialog* showAlertTiming(QWidget* context);
SettingsDialog* showTipsInfo(QWidget* context);
SettingsDialog* showAprs(QWidget* context, UrlLauncher* launcher, const Endpoints& endpoints);

// The reset confirmation: true only for "Reset"; any other way of closing it answers no.
QCoro::Task<bool> confirmReset(QWidget* context);
} // namespace SettingsDialogs

// "Easy view": a larger satellite picker working on a copy of the screen's
// selections; "Apply" hands the copy back, "Cancel" drops it.
class EasyViewDialog : public SettingsDialog {
    Q_OBJECT
public:
    explicit EasyViewDialog(SettingsPage* page);

    const QList<QPair<QString, bool>>& selections() const { return m_copy; }

private:
    void rebuildList();
    void refreshChips();
    void setAll(bool enabled);
    void restyleRow(QWidget* row, bool enabled);

    SettingsPage* m_page;
    QList<QPair<QString, bool>> m_copy;
    QList<LegendChip*> m_chips;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_rows = nullptr;
};
