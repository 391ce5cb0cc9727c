#include "platform/desktop_preferences.h"

#include "platform/store_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr int kLeftOverLockMs = 1000;

// The settings file exists as a regular file (created empty, owner-only, when missing). A folder
// or anything else of that name is refused untouched: its rights are never changed.
void prepareFile(const QString& path) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        throw StoreError(QStringLiteral("Cannot create the settings folder."));
    }
    QFile file(path);
    if (!info.exists()) {
        // Created empty with owner-only rights; later atomic rewrites keep them.
        if (!file.open(QIODevice::WriteOnly)) {
            throw StoreError(QStringLiteral("Cannot create the settings file: ") + file.errorString());
        }
        file.close();
    } else if (!info.isFile()) {
        throw StoreError(QStringLiteral("The settings file is not a file."));
    }
    file.setPermissions(kOwnerOnly);
}

// Whether one line of the file is something this store writes: blank, a comment, a section
// header, or key=value whose quotes (with backslash escapes) close on the same line. An
// unclosed quote would swallow the keys after it.
bool isWellFormedLine(QStringView line) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) {
        return true;
    }
    if (line.startsWith(u'[')) {
        return line.endsWith(u']');
    }
    const qsizetype equals = line.indexOf(u'=');
    if (equals <= 0) {
        return false;
    }
    bool quoted = false;
    for (qsizetype i = equals + 1; i < line.size(); ++i) {
        if (line[i] == u'\\') {
            ++i;
        } else if (line[i] == u'"') {
            quoted = !quoted;
        }
    }
    return !quoted;
}

// The well-formed lines of `bytes`, and whether that was all of them.
std::pair<QByteArray, bool> wellFormedPart(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    bool whole = !utf8.hasError();
    QByteArray kept;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        if (isWellFormedLine(line) && !line.contains(QChar::ReplacementCharacter)) {
            kept += line.toUtf8() + '\n';
        } else {
            whole = false;
        }
    }
    return {kept, whole};
}
// QSettings guards its writes with "<file>.lock" and waits for a lock it cannot prove stale: one
// left empty by a kill during a save counts as stale only after 30 s, so the window would hang at
// its first save. Saves hold it for a moment only, so at start a lock older than a second is left
// over. A fresh one is waited for until it has aged that second, plus QLockFile's retry steps:
// with the wait exactly as long as the age, the last retry could fall just short of it and leave
// the lock in place.
void clearLeftOverLock(const QString& path) {
    const QString lockPath = path + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    // A lock that names no owner (left empty by a kill) can go at once; timing its age against a
    // one-second limit was a race on a busy machine.
    if (QFileInfo::exists(lockPath) && !lock.getLockInfo(nullptr, nullptr, nullptr)) {
        QFile::remove(lockPath);
        return;
    }
    lock.setStaleLockTime(kLeftOverLockMs);
    if (lock.tryLock(kLeftOverLockMs)) {
        lock.unlock();
    }
}
} // namespace

IniPreferencesStore::IniPreferencesStore(const QString& filePath) {
    prepareFile(filePath);
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw StoreError(QStringLiteral("The settings file cannot be read."));
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const auto [kept, whole] = wellFormedPart(bytes);
    if (!whole) {
        // A damaged file (cut off, overwritten, edited by hand) is kept aside as it is, and the
        // store starts from the lines it could read, so saves work again and nothing is lost.
        const QString aside = filePath + QStringLiteral(".unreadable-") +
                              QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QSaveFile rewritten(filePath);
        if (!QFile::copy(filePath, aside) || !rewritten.open(QIODevice::WriteOnly) ||
            rewritten.write(kept) != kept.size() || !rewritten.commit()) {
            throw StoreError(QStringLiteral("The settings file is damaged and could not be repaired."));
        }
        QFile::setPermissions(aside, kOwnerOnly);
        QFile::setPermissions(filePath, kOwnerOnly);
        m_keptAside = aside;
    }
    clearLeftOverLock(filePath);
    m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    m_settings->allKeys(); // reads the file now, so its status is known
    if (m_settings->status() != QSettings::NoError) {
        throw StoreError(QStringLiteral("The settings file cannot be read."));
    }
}

bool IniPreferencesStore::contains(const QString& key) const {
    return m_settings->contains(key);
}

std::optional<QString> IniPreferencesStore::getString(const QString& key) const {
    if (!m_settings->contains(key)) {
        return std::nullopt;
    }
    const QVariant value = m_settings->value(key);
    if (value.typeId() == QMetaType::QStringList) {
        return std::nullopt;
    }
    return value.toString();
}

std::optional<bool> IniPreferencesStore::getBool(const QString& key) const {
    if (!m_settings->contains(key)) {
        return std::nullopt;
    }
    const QVariant value = m_settings->value(key);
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
    if (!m_settings->contains(key)) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 number = m_settings->value(key).toString().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

std::optional<double> IniPreferencesStore::getDouble(const QString& key) const {
    if (!m_settings->contains(key)) {
        return std::nullopt;
    }
    bool ok = false;
    const double number = m_settings->value(key).toString().toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

std::optional<QStringList> IniPreferencesStore::getStringList(const QString& key) const {
    if (!m_settings->contains(key)) {
        return std::nullopt;
    }
    const QVariant value = m_settings->value(key);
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
    m_settings->remove(key);
    commit(key);
}

void IniPreferencesStore::write(const QString& key, const QVariant& value) {
    m_settings->setValue(key, value);
    commit(key);
}

void IniPreferencesStore::commit(const QString& what) {
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError) {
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
