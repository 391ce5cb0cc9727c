#pragma once

// Small widgets of the settings screen: panels, legend chips, the floating
// "Save All" button, the Beaconweb key test button and the round and
// information buttons.

#include "settings/satellite_types.h"

#include <QAbstractButton>
#include <QFrame>
#include <QToolButton>

class QLabel;
class QTimer;
class QVariantAnimation;
class QVBoxLayout;

// A panel: a header bar with its title (and an optional action at its end) over a body.
class SettingsPanel : public QFrame {
    Q_OBJECT
public:
    SettingsPanel(const QString& objectName, QWidget* parent);

    QVBoxLayout* body() const { return m_body; }
    void setTitle(const QString& title);
    void setHeaderAction(QWidget* action);
    void applyTheme();

private:
    QWidget* m_header = nullptr;
    QLabel* m_title = nullptr;
    QVBoxLayout* m_body = nullptr;
};

// One chip of the satellite legend: a dot and the type's name in its colour.
class LegendChip : public QAbstractButton {
    Q_OBJECT
public:
    LegendChip(SatelliteType type, bool fmInTextColor, QWidget* parent);

    SatelliteType type() const { return m_type; }
    // The chip's word in the current language (the service abbreviations stay as they are).
    void retranslate();
    // `selected`: this chip is the filter; `dimmed`: another chip is.
    void setFilterState(bool selected, bool dimmed);
    bool isSelectedFilter() const { return m_selected; }
    bool isDimmed() const { return m_dimmed; }
    QColor chipColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SatelliteType m_type;
    bool m_fmInTextColor;
    bool m_selected = false;
    bool m_dimmed = false;
};

// A small filled dot in a type's colour (the extra services of a satellite).
class TypeDot : public QWidget {
    Q_OBJECT
public:
    TypeDot(SatelliteType type, QWidget* parent);
    SatelliteType type() const { return m_type; }
    QSize sizeHint() const override { return {8, 8}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SatelliteType m_type;
};

// The floating "Save All" pill: green while there are unsaved edits, blue
// otherwise, blending between the two looks over 250 ms.
class SaveAllButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 250;

    explicit SaveAllButton(QWidget* parent);

    void setChanged(bool changed);
    bool isChangedLook() const { return m_changed; }
    // 0 = blue look, 1 = green look; in between while animating.
    double lookProgress() const { return m_progress; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation* m_animation = nullptr;
    bool m_changed = false;
    double m_progress = 0.0;
};

// The Beaconweb key test button with its four looks.
class KeyTestButton : public QAbstractButton {
    Q_OBJECT
public:
    enum State { idle = 0, testing = 1, valid = 2, invalid = 3 };

    explicit KeyTestButton(QWidget* parent);
    void setState(State state);
    State state() const { return m_state; }
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    State m_state = idle;
    QTimer* m_spin = nullptr;
    int m_angle = 0;
};

namespace SettingsWidgets {
// A round "-" or "+" button.
QToolButton* roundButton(const QString& objectName, const QString& symbol, const QString& tip,
                         QWidget* parent);
// An information button that opens a dialog; its tooltip names the dialog.
QToolButton* infoButton(const QString& objectName, QWidget* parent);
// Re-colours a button made by the two functions above for the current theme.
void restyle(QToolButton* button);
// A label text for a button: "&" is shown as itself, not taken as a shortcut mark.
QString buttonText(const QString& text);
// The text colour of a check box or label, through its palette so the style keeps drawing the box.
void setTextColor(QWidget* widget, const QColor& color);
} // namespace SettingsWidgets
