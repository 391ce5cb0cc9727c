#pragma once

// Test stand-ins for the platform pieces: a settable clock, an in-memory
// preferences store with injectable failures, folders in a temporary
// directory, and a launcher that records what it was asked to open.

#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "platform/url_launcher.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>
#include <QVariant>

#include <chrono>

class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC))
        : m_now(start.toUTC()) {}
    QDateTime nowUtc() const override { return m_now; }
    void set(const QDateTime& time) { m_now = time.toUTC(); }
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }
    void advanceSecs(qint64 s) { advanceMs(s * 1000); }

private:
    QDateTime m_now;
};

class FakePreferencesStore final : public PreferencesStore {
public:
    bool contains(const QString& key) const override { return m_values.contains(key); }
    std::optional<QString> getString(const QString& key) const override;
    std::optional<bool> getBool(const QString& key) const override;
    std::optional<qint64> getInt(const QString& key) const override;
    std::optional<double> getDouble(const QString& key) const override;
    std::optional<QStringList> getStringList(const QString& key) const override;

    void setString(const QString& key, const QString& value) override { write(key, value); }
    void setBool(const QString& key, bool value) override { write(key, value); }
    void setInt(const QString& key, qint64 value) override { write(key, value); }
    void setDouble(const QString& key, double value) override { write(key, value); }
    void setStringList(const QString& key, const QStringList& value) override { write(key, value); }
    void remove(const QString& key) override;

    // Test controls.
    QVariant raw(const QString& key) const { return m_values.value(key); }
    void putRaw(const QString& key, const QVariant& value) { m_values.insert(key, value); }
    void failWritesOf(const QString& key) { m_failingKeys.insert(key); }
    void failAllWrites(bool fail) { m_failAll = fail; }
    // Every successful write, in order, as "key".
    const QStringList& writeLog() const { return m_writeLog; }

private:
    void write(const QString& key, const QVariant& value);

    QHash<QString, QVariant> m_values;
    QSet<QString> m_failingKeys;
    bool m_failAll = false;
    QStringList m_writeLog;
};

class FakePreferencesProvider final : public PreferencesProvider {
public:
    QCoro::Task<PreferencesStore*> obtain() override;

    FakePreferencesStore store;
    int failuresLeft = 0;               // the next N attempts throw StoreError
    std::chrono::milliseconds delay{0}; // each attempt waits this long first
    int attempts = 0;
};

class FakePaths final : public Paths {
public:
    FakePaths();
    QString documents() const override;
    QString temporary() const override;
    QString cache() const override;
    QString downloads() const override;
    QString pictures() const override;

private:
    QString sub(const QString& name) const;
    QTemporaryDir m_root;
};

class FakeUrlLauncher final : public UrlLauncher {
public:
    bool canOpen(const QUrl&) const override { return openable; }
    bool open(const QUrl& url) override {
        opened.append(url);
        return openable;
    }
    bool openable = true;
    QList<QUrl> opened;
};

// All fakes together, wired into a Platform value.
struct FakePlatform {
    FakePlatform();
    FakeClock clock;
    FakePreferencesProvider preferences;
    FakePaths paths;
    FakeUrlLauncher urlLauncher;
    Platform platform;
};
