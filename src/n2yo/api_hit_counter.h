#pragma once

#include "core/process_wide.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

class Clock;
class SettingsManager;

// Counts the N2YO requests sent with the operator's key against the daily
// budget. Resets when a new UTC day starts or a key not used yet today comes
// into use; warns once at 80 % and once at 100 %. It only counts, it never
// blocks a request.
class ApiHitCounter : public QObject, public ProcessWide<ApiHitCounter> {
    Q_OBJECT
public:
    static constexpr int kDailyBudget = 1000;
    static constexpr int kWarnAt = 800;
    static constexpr int kWarningMs = 4000;

    ApiHitCounter(SettingsManager& settings, const Clock& clock, QObject* parent = nullptr);

    QCoro::Task<void> checkAndResetIfNeeded();
    // `context` is the asking screen: a warning is shown only while it still exists.
    QCoro::Task<void> incrementAndCheck(QObject* context);
    QCoro::Task<void> incrementByAndCheck(QObject* context, int n);
    QCoro::Task<int> getCurrentCount();
    QCoro::Task<double> getHitPercentage();

    // The fraction last published (0..1).
    double percentage() const { return m_percentage; }

    static QString warning80() { return QStringLiteral("⚠️ You've reached 80% of your N2YO API limit"); }
    static QString warning100() { return QStringLiteral("🚫 You've reached your daily N2YO API limit"); }

Q_SIGNALS:
    // Told each time the fraction is set.
    void percentageChanged(double fraction);
    // A warning for the screen `context`; the shell shows it as a warning message.
    void warningDue(QObject* context, const QString& text);

private:
    void setPercentage(double fraction);

    SettingsManager& m_settings;
    const Clock& m_clock;
    double m_percentage = 0.0;
    bool m_warned80 = false;
    bool m_warned100 = false;
};
