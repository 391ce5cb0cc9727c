#pragma once

#include "shell/themed_dialog.h"

class QLineEdit;

// Asks for a locator or "latitude,longitude" to jump to. Go or Enter hands the text on; Cancel or
// Escape closes without doing anything.
class GridInputDialog : public ThemedDialog {
    Q_OBJECT
public:
    explicit GridInputDialog(QWidget* parent);

    QLineEdit* field() const { return m_field; }

Q_SIGNALS:
    void submitted(const QString& text);

private:
    QLineEdit* m_field = nullptr;
};
