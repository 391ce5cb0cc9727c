#pragma once

#include <QObject>

// A process-wide "something changed" signal without payload; a listener
// re-reads what it needs. Connect with a context object so the connection ends
// with the listener.
class ChangeNotifier : public QObject {
    Q_OBJECT
public:
    void notify() { Q_EMIT changed(); }
Q_SIGNALS:
    void changed();
};

#define KESTROVA_NOTIFIER(Name)                                                                              \
    class Name final : public ChangeNotifier {                                                               \
    public:                                                                                                  \
        static Name& instance() {                                                                            \
            static Name notifier;                                                                            \
            return notifier;                                                                                 \
        }                                                                                                    \
    };

// Theme, dark mode or text scale changed.
KESTROVA_NOTIFIER(ThemeNotifier)
// Enabled satellites, home grid or minimum angle changed.
KESTROVA_NOTIFIER(SatelliteSettingsNotifier)
// The home location changed.
KESTROVA_NOTIFIER(LocationSettingsNotifier)
// The APRS callsign changed: the feed restarts.
KESTROVA_NOTIFIER(AprsCallsignChangedNotifier)
// A scheduled notification was removed, cleared or expired.
KESTROVA_NOTIFIER(NotificationsChangedNotifier)
// Expired service events were removed.
KESTROVA_NOTIFIER(ServiceEventsNotifier)

// changed(): the grid-hunting settings changed. logChanged(): the QSO log changed (relayed from
// the QSO store, whose own signals say how).
class GridHuntersNotifier final : public ChangeNotifier {
    Q_OBJECT
public:
    static GridHuntersNotifier& instance() {
        static GridHuntersNotifier notifier;
        return notifier;
    }
    void notifySettingsChanged() { notify(); }
    void notifyLogChanged() { Q_EMIT logChanged(); }
Q_SIGNALS:
    void logChanged();
};

#undef KESTROVA_NOTIFIER
