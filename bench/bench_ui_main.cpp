// The screen benchmarks' program: a widget application on the offscreen platform, with the
// project's fonts and theme, which can time the events it delivers.

#include "event_watch.h"
#include "run_benchmarks.h"
#include "shell/app_style.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>

namespace {
bool watching = false;
double longestMs = 0;

class WatchedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (!watching) {
            return QApplication::notify(receiver, event);
        }
        QElapsedTimer timer;
        timer.start();
        const bool handled = QApplication::notify(receiver, event);
        longestMs = std::max(longestMs, static_cast<double>(timer.nsecsElapsed()) / 1e6);
        return handled;
    }
};
} // namespace

namespace EventWatch {
void start() {
    longestMs = 0;
    watching = true;
}
double stop() {
    watching = false;
    return longestMs;
}
} // namespace EventWatch

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    WatchedApplication app(argc, argv);
    AppStyle::registerFonts();
    AppStyle::applyTheme();
    return runBenchmarks(argc, argv);
}
