#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// A key-value store of typed settings. Every set is persisted at once; a set
// that could not be persisted throws StoreError. A get answers std::nullopt
// when the key is absent or its value cannot be read as the asked type.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    virtual bool contains(const QString& key) const = 0;
    virtual std::optional<QString> getString(const QString& key) const = 0;
    virtual std::optional<bool> getBool(const QString& key) const = 0;
    virtual std::optional<qint64> getInt(const QString& key) const = 0;
    virtual std::optional<double> getDouble(const QString& key) const = 0;
    virtual std::optional<QStringList> getStringList(const QString& key) const = 0;

    virtual void setString(const QString& key, const QString& value) = 0;
    virtual void setBool(const QString& key, bool value) = 0;
    virtual void setInt(const QString& key, qint64 value) = 0;
    virtual void setDouble(const QString& key, double value) = 0;
    virtual void setStringList(const QString& key, const QStringList& value) = 0;
    virtual void remove(const QString& key) = 0;

    // Convenience reads with a default for an absent key.
    QString stringOr(const QString& key, const QString& fallback) const {
        return getString(key).value_or(fallback);
    }
    bool boolOr(const QString& key, bool fallback) const { return getBool(key).value_or(fallback); }
    qint64 intOr(const QString& key, qint64 fallback) const { return getInt(key).value_or(fallback); }
    double doubleOr(const QString& key, double fallback) const { return getDouble(key).value_or(fallback); }
};

// Hands out the one preferences store of the process. Opening may be slow or
// fail on some platforms, so it is awaited; a failure throws StoreError.
class PreferencesProvider {
public:
    virtual ~PreferencesProvider() = default;
    virtual QCoro::Task<PreferencesStore*> obtain() = 0;
};
