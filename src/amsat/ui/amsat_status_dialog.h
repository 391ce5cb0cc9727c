#pragma once

#include "amsat/amsat_models.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class AmsatStatusService;
class QLabel;
class QScrollArea;
class QToolButton;
class QWidget;
struct Platform;

// AMSAT activity of one satellite: two days of 2-hour windows per AMSAT row,
// the reports of a chosen window, freshness, source, refresh and share.
class AmsatStatusDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 360; // wider only when its content needs it
    AmsatStatusDialog(AmsatStatusService& service, const Platform& platform, QString satelliteName,
                      std::optional<QString> satelliteMode, QWidget* parent = nullptr);

    // Selects a window of the row `rowId`; none clears the selection.
    void selectWindow(const std::optional<AmsatDayCell>& window, const std::optional<QString>& rowId);
    // Renders the share card to a PNG in the temporary folder and offers it.
    QCoro::Task<void> share();
    bool isSharing() const { return m_sharing; }

private:
    void rebuild();
    void updateButtons();
    QWidget* buildContent();

    QPointer<AmsatStatusService> m_service;
    const Platform& m_platform;
    QString m_name;
    std::optional<QString> m_mode;
    bool m_sourceOpen = false;
    std::optional<AmsatDayCell> m_selected;
    std::optional<QString> m_selectedRowId;
    bool m_sharing = false;

    QToolButton* m_refresh = nullptr;
    QToolButton* m_share = nullptr;
    QWidget* m_refreshSpinner = nullptr;
    QWidget* m_shareSpinner = nullptr;
    QScrollArea* m_scroll = nullptr;
};
