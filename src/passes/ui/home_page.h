#pragma once

// HomePage is the "One Sat" screen (the first destination): the passes of one satellite.

#include "passes/ui/pass_list_screen.h"

class QToolButton;

// "One Sat": the passes of one satellite over the operator's location in a window of 1 to 72
// hours, as a summary and one card per pass, with alerts, calendar files, details and exports.
class HomePage : public PassListScreen {
    Q_OBJECT
public:
    explicit HomePage(PassScreenServices services, QWidget* parent = nullptr);

    void setSatellite(const QString& name);
    QString satelliteText() const { return m_satelliteText; }

    // The Get Passes button.
    QCoro::Task<void> submitRequest() override;

protected:
    void addLeadingFields(QWidget* holder, FlowLayout* line) override;
    void retranslateOwn() override;
    void settingsLoaded(bool ok) override;
    QString fallbackSatellite() const override;
    QString buttonText() const override;
    QString loadingText() const override;
    QString summaryTitle() const override;
    QStringList summaryFacts() const override;
    ExportNames exportNames(const QDateTime& localNow) const override;

private:
    void rebuildPickerMenu();
    // Cancel and Esc while loading: the wait ends now and its late answer is dropped.
    void cancelRequest();

    QString m_satelliteText;
    int m_request = 0; // counts requests and cancels: an answer for an older one is dropped
    QToolButton* m_picker = nullptr;
};
