#pragma once

// The APRS layer's widgets on the map: the SSID filter chips, the station card and the bulletins
// panel.

#include "aprs/aprs_layer_model.h"
#include "aprs/ui/aprs_layer_controller.h"
#include "geo/geo_point.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class Clock;
class Paths;
class QDialog;
class QGridLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class ShareSheet;

class AprsSsidFilterChips : public QWidget {
    Q_OBJECT
public:
    explicit AprsSsidFilterChips(QWidget* parent = nullptr);
    void setFilter(AprsSsidFilter filter);
    AprsSsidFilter filter() const { return m_filter; }
    QToolButton* chip(AprsSsidFilter filter) const;
    void retranslate();
    void applyTheme();

Q_SIGNALS:
    void chosen(AprsSsidFilter filter);

private:
    QList<QToolButton*> m_chips; // in the order of AprsSsidFilter
    AprsSsidFilter m_filter = AprsSsidFilter::all;
};

struct AprsCardServices {
    ShareSheet* shareSheet = nullptr; // no share button when null
    Paths* paths = nullptr;
    const Clock* clock = nullptr;
};

// The card of one station at the bottom of the map. Ages move on every second; what came over the
// air is shown as plain text, cut to a readable length.
class AprsTapPopup : public QFrame {
    Q_OBJECT
public:
    AprsTapPopup(AprsCardServices services, QWidget* parent = nullptr);

    // The card's texts for a station; `home` gives the distance and bearing rows.
    void setContent(const AprsCardContent& content, const std::optional<GeoPoint>& home);
    const AprsCardContent& content() const { return m_content; }
    // The rows as shown, caption and value ("Heard", "5 min ago"); for tests and the share image.
    QList<std::pair<QString, QString>> rows() const;
    bool exporting() const { return m_exporting; }
    void applyTheme();
    // The share button: the card as a PNG through the share sheet.
    QCoro::Task<void> share();

Q_SIGNALS:
    void closeRequested();

private:
    struct Row {
        QString caption;
        QString value;
        std::optional<QColor> colour;
        bool section = false; // a caption on its own line with the values below it
    };
    QList<Row> buildRows() const;
    void showRows(const QList<Row>& rows);
    void refreshHeader();
    QDateTime nowUtc() const;

    AprsCardServices m_services;
    AprsCardContent m_content;
    std::optional<GeoPoint> m_home;
    bool m_exporting = false;
    QLabel* m_icon = nullptr;
    QLabel* m_callsign = nullptr;
    QLabel* m_type = nullptr;
    QToolButton* m_share = nullptr;
    QToolButton* m_close = nullptr;
    QGridLayout* m_grid = nullptr;
    QList<Row> m_shownRows;
    QList<std::pair<QLabel*, QLabel*>> m_rowLabels;
    QLabel* m_footer = nullptr;
};

namespace AprsBulletinsPanel {
bool anyAvailable(const QList<const AprsStation*>& stations);
// Opens the panel over `parent`; nothing opens when there is no bulletin.
QDialog* show(QWidget* parent, const QList<const AprsStation*>& stations, const QDateTime& now);
} // namespace AprsBulletinsPanel
