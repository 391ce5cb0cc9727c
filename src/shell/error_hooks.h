#pragma once

#include <QApplication>

// Routes Qt's own critical reports to the diagnostics log ("qt"), then on to
// the console as before. Call before the application object exists; calling
// again puts it back on top of a handler installed since.
void installToolkitErrorHook();

// The application object: an exception escaping an event handler is recorded
// ("platform") and the event counts as handled instead of ending the program.
class KestrovaApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};
