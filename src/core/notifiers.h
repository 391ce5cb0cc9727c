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

// Grid-hunting settings or the QSO log changed: the worked-grids overlay reloads.
class GridHuntersNotifier final : public ChangeNotifier {
public:
    static GridHuntersNotifier& instance() {
        static GridHuntersNotifier notifier;
        return notifier;
    }
    void notifySettingsChanged() { notify(); }
};

#undef KESTROVA_NOTIFIER
