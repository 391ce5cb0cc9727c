#include "fakes/fake_platform.h"

#include "platform/store_error.h"

#include <QDir>

#include <qcoro/qcorotimer.h>

std::optional<QString> FakePreferencesStore::getString(const QString& key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd() || it->typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return it->toString();
}

std::optional<bool> FakePreferencesStore::getBool(const QString& key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd() || it->typeId() != QMetaType::Bool) {
        return std::nullopt;
    }
    return it->toBool();
}

std::optional<qint64> FakePreferencesStore::getInt(const QString& key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd() ||
        (it->typeId() != QMetaType::LongLong && it->typeId() != QMetaType::Int)) {
        return std::nullopt;
    }
    return it->toLongLong();
}

std::optional<double> FakePreferencesStore::getDouble(const QString& key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd() || it->typeId() != QMetaType::Double) {
        return std::nullopt;
    }
    return it->toDouble();
}

std::optional<QStringList> FakePreferencesStore::getStringList(const QString& key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd() || it->typeId() != QMetaType::QStringList) {
        return std::nullopt;
    }
    return it->toStringList();
}

void FakePreferencesStore::remove(const QString& key) {
    if (m_failAll || m_failingKeys.contains(key)) {
        throw StoreError(QStringLiteral("fake store: cannot remove ") + key);
    }
    m_values.remove(key);
    m_writeLog.append(key);
}

void FakePreferencesStore::write(const QString& key, const QVariant& value) {
    if (m_failAll || m_failingKeys.contains(key)) {
        throw StoreError(QStringLiteral("fake store: cannot write ") + key);
    }
    m_values.insert(key, value);
    m_writeLog.append(key);
}

QCoro::Task<PreferencesStore*> FakePreferencesProvider::obtain() {
    ++attempts;
    if (delay.count() > 0) {
        co_await QCoro::sleepFor(delay);
    }
    if (failuresLeft > 0) {
        --failuresLeft;
        throw StoreError(QStringLiteral("fake store unavailable"));
    }
    co_return &store;
}

FakePaths::FakePaths() = default;

QString FakePaths::sub(const QString& name) const {
    const QString path = m_root.path() + QLatin1Char('/') + name;
    QDir().mkpath(path);
    return path;
}

QString FakePaths::documents() const {
    return sub(QStringLiteral("documents"));
}
QString FakePaths::temporary() const {
    return sub(QStringLiteral("tmp"));
}
QString FakePaths::cache() const {
    return sub(QStringLiteral("cache"));
}
QString FakePaths::downloads() const {
    return sub(QStringLiteral("downloads"));
}
QString FakePaths::pictures() const {
    return sub(QStringLiteral("pictures"));
}

FakePlatform::FakePlatform() {
    platform.preferences = &preferences;
    platform.paths = &paths;
    platform.clock = &clock;
    platform.urlLauncher = &urlLauncher;
    platform.endpoints = Endpoints::defaults();
}
