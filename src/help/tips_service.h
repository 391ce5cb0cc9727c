#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class Clock;
class PreferencesProvider;

// One hint of the tips file, with its texts per language code.
struct AppTip {
    int id = 0;
    QList<QPair<QString, QString>> title; // language code -> text
    QList<QPair<QString, QString>> body;

    // The text for `lang`, else English, else the first entry, else "".
    QString titleFor(const QString& lang) const;
    QString bodyFor(const QString& lang) const;
};

// The current tips switch, for the settings screen to follow.
class TipsEnabledNotifier : public QObject {
    Q_OBJECT
public:
    bool value() const { return m_value; }
    void setValue(bool on);
Q_SIGNALS:
    void changed(bool on);

private:
    bool m_value = true;
};

// Picks the tip of the week from the tips file and decides when one may be
// shown: never twice within three days, at most two in a week, and every tip
// once before any tip comes again. Times are UTC milliseconds of the clock.
class TipsService {
public:
    static constexpr qint64 kMinGapMs = 259'200'000; // three days
    static constexpr qint64 kWeekMs = 604'800'000;
    static constexpr int kPerWeek = 2;

    // Uniform pick in [0, count).
    using Picker = std::function<int(int count)>;

    TipsService(PreferencesProvider& provider, const Clock& clock,
                QString tipsFile = QStringLiteral(":/tips.json"), Picker picker = {});

    static TipsEnabledNotifier& enabledNotifier();

    // None when the text breaks the tips format anywhere.
    static std::optional<QList<AppTip>> parseTips(const QByteArray& json);

    QCoro::Task<bool> shouldShowTip();
    QCoro::Task<std::optional<AppTip>> getNextTip();
    QCoro::Task<void> markTipShown(int id);
    QCoro::Task<bool> isTipsEnabled();
    QCoro::Task<void> enableTips();
    QCoro::Task<void> disableTips();

    // The tips read so far (reading the file if not yet done).
    const QList<AppTip>& tips();

private:
    PreferencesProvider& m_provider;
    const Clock& m_clock;
    QString m_tipsFile;
    Picker m_picker;
    QList<AppTip> m_tips; // empty until a successful read
};
