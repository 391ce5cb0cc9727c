#pragma once

#include "platform/preferences_store.h"

#include <QSettings>

#include <memory>

// Preferences in an INI file at an explicit path, readable by its owner only
// (it holds the user's API keys). Every set is synced and checked.
class IniPreferencesStore final : public PreferencesStore {
public:
    // Throws StoreError when the file cannot be created or read. A damaged file is copied
    // aside first (keptAside()) and the store starts from its well-formed lines.
    explicit IniPreferencesStore(const QString& filePath);
    // Where a damaged settings file was kept when this store opened; empty when it was sound.
    QString keptAside() const { return m_keptAside; }

    bool contains(const QString& key) const override;
    std::optional<QString> getString(const QString& key) const override;
    std::optional<bool> getBool(const QString& key) const override;
    std::optional<qint64> getInt(const QString& key) const override;
    std::optional<double> getDouble(const QString& key) const override;
    std::optional<QStringList> getStringList(const QString& key) const override;

    void setString(const QString& key, const QString& value) override;
    void setBool(const QString& key, bool value) override;
    void setInt(const QString& key, qint64 value) override;
    void setDouble(const QString& key, double value) override;
    void setStringList(const QString& key, const QStringList& value) override;
    void remove(const QString& key) override;

    QString filePath() const { return m_settings->fileName(); }

private:
    void write(const QString& key, const QVariant& value);
    void commit(const QString& what);

    std::unique_ptr<QSettings> m_settings;
    QString m_keptAside;
};

class IniPreferencesProvider final : public PreferencesProvider {
public:
    explicit IniPreferencesProvider(QString filePath);
    QCoro::Task<PreferencesStore*> obtain() override;
    // Where a damaged settings file was kept when the store opened; empty otherwise.
    QString keptAside() const { return m_store ? m_store->keptAside() : QString(); }

private:
    QString m_filePath;
    std::unique_ptr<IniPreferencesStore> m_store;
};
