#include "platform/desktop_preferences.h"

#include "platform/store_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void prepareFile(const QString& path) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        throw StoreError(QStringLiteral("Cannot create the settings folder."));
    }
    QFile file(path);
    if (!file.exists()) {
        // Created empty with owner-only rights; later atomic rewrites keep them.
        if (!file.open(QIODevice::WriteOnly)) {
            throw StoreError(QStringLiteral("Cannot create the settings file: ") + file.errorString());
        }
        file.close();
    }
    file.setPermissions(kOwnerOnly);
}
} // namespace

IniPreferencesStore::IniPreferencesStore(const QString& filePath)
    : m_settings((prepareFile(filePath), filePath), QSettings::IniFormat) {
    if (m_settings.status() != QSettings::NoError) {
        throw StoreError(QStringLiteral("The settings file cannot be read."));
    }
}

bool IniPreferencesStore::contains(const QString& key) const {
    return m_settings.contains(key);
}

std::optional<QString> IniPreferencesStore::getString(const QString& key) const {
    if (!m_settings.contains(key)) {
        return std::nullopt;
    }
    const QVariant value = m_settings.value(key);
    if (value.typeId() == QMetaType::QStringList) {
        return std::nullopt;
    }
    return value.toString();
}

std::optional<bool> IniPreferencesStore::getBool(const QString& key) const {
    if (!m_settings.contains(key)) {
        return std::nullopt;
    }
    const QVariant value = m_settings.value(key);
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    const QString text = value.toString();
    if (text == QLatin1String("true")) {
        return true;
    }
    if (text == QLatin1String("false")) {
        return false;
    }
    return std::nullopt;
}

std::optional<qint64> IniPreferencesStore::getInt(const QString& key) const {
    if (!m_settings.contains(key)) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 number = m_settings.value(key).toString().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

std::optional<double> IniPreferencesStore::getDouble(const QString& key) const {
    if (!m_settings.contains(key)) {
        return std::nullopt;
    }
    bool ok = false;
    const double number = m_settings.value(key).toString().toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

std::optional<QStringList> IniPreferencesStore::getStringList(const QString& key) const {
    if (!m_settings.contains(key)) {
        return std::nullopt;
    }
    const QVariant value = m_settings.value(key);
    if (!value.isValid()) {
        return QStringList(); // an empty list is written as an invalid value
    }
    return value.toStringList();
}

void IniPreferencesStore::setString(const QString& key, const QString& value) {
    write(key, value);
}

void IniPreferencesStore::setBool(const QString& key, bool value) {
    write(key, value);
}

void IniPreferencesStore::setInt(const QString& key, qint64 value) {
    write(key, value);
}

void IniPreferencesStore::setDouble(const QString& key, double value) {
    write(key, value);
}

void IniPreferencesStore::setStringList(const QString& key, const QStringList& value) {
    write(key, value);
}

void IniPreferencesStore::remove(const QString& key) {
    m_settings.remove(key);
    commit(key);
}

void IniPreferencesStore::write(const QString& key, const QVariant& value) {
    m_settings.setValue(key, value);
    commit(key);
}

void IniPreferencesStore::commit(const QString& what) {
    m_settings.sync();
    if (m_settings.status() != QSettings::NoError) {
        throw StoreError(QStringLiteral("Could not save the setting ") + what + QLatin1Char('.'));
    }
}

IniPreferencesProvider::IniPreferencesProvider(QString filePath)
    : m_filePath(std::move(filePath)) {}

QCoro::Task<PreferencesStore*> IniPreferencesProvider::obtain() {
    if (!m_store) {
        m_store = std::make_unique<IniPreferencesStore>(m_filePath);
    }
    co_return m_store.get();
}
