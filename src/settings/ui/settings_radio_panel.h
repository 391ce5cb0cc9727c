#pragma once

#include "radio/radio_settings.h"
#include "settings/ui/settings_widgets.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Radio and rotator": where rigctld and rotctld listen, whether the live view drives each, how
// the radio takes its uplink, the update steps, the rotator's azimuth range and park position,
// and a Test button per daemon that says in one sentence what answered. Edits stay in the form
// until the settings screen saves them.
class RadioSettingsPanel : public SettingsPanel {
    Q_OBJECT
public:
    explicit RadioSettingsPanel(QWidget* parent);

    // Shows `settings`; what the form does not edit (per-satellite corrections) is kept as given.
    void load(const radio::RadioSettings& settings);
    const radio::RadioSettings& loaded() const { return m_loaded; }
    // The form's values over what was loaded; none while a field is invalid (each invalid field
    // then shows why, and the first takes the focus).
    std::optional<radio::RadioSettings> edited();
    void retranslate();

    // The Test buttons.
    QCoro::Task<void> testRig();
    QCoro::Task<void> testRotator();

Q_SIGNALS:
    // The user changed something.
    void changed();

private:
    struct Field {
        QLabel* caption = nullptr;
        QLineEdit* edit = nullptr;
        QLabel* error = nullptr;
    };
    Field addField(QLayout* into, const char* name);
    QWidget* daemonRow(Field& host, Field& port, QPushButton** test, QLabel** answer, const char* prefix);
    // The number in `field` when it lies in [min, max]; else none, and the field says so.
    std::optional<double> numberIn(Field& field, double min, double max, bool whole);
    bool hostIn(Field& field);
    void showError(Field& field, const QString& message);

    radio::RadioSettings m_loaded;
    QCheckBox* m_rigEnabled = nullptr;
    Field m_rigHost, m_rigPort, m_stepSsb, m_stepFm;
    QPushButton* m_rigTest = nullptr;
    QLabel* m_rigAnswer = nullptr;
    QLabel* m_vfoCaption = nullptr;
    QComboBox* m_vfo = nullptr;
    QCheckBox* m_rotatorEnabled = nullptr;
    Field m_rotatorHost, m_rotatorPort, m_parkAzimuth, m_parkElevation;
    QPushButton* m_rotatorTest = nullptr;
    QLabel* m_rotatorAnswer = nullptr;
    QLabel* m_rangeCaption = nullptr;
    QComboBox* m_range = nullptr;
};
