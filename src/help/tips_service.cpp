#include "help/tips_service.h"

#include "core/preference_keys.h"
#include "platform/clock.h"
#include "platform/preferences_store.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>
#include <QRandomGenerator>

namespace {
QString textFor(const QList<QPair<QString, QString>>& texts, const QString& lang) {
    for (const auto& entry : texts) {
        if (entry.first == lang) {
            return entry.second;
        }
    }
    for (const auto& entry : texts) {
        if (entry.first == QLatin1String("en")) {
            return entry.second;
        }
    }
    return texts.isEmpty() ? QString() : texts.first().second;
}

// A plain string is English; an object maps codes to texts (null is "");
// anything else is an empty English text.
QList<QPair<QString, QString>> readTexts(const QJsonValue& value) {
    if (value.isString()) {
        return {{QStringLiteral("en"), value.toString()}};
    }
    if (!value.isObject()) {
        return {{QStringLiteral("en"), QString()}};
    }
    QList<QPair<QString, QString>> texts;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        texts.append({it.key(), it.value().isNull() ? QString() : it.value().toVariant().toString()});
    }
    return texts;
}

QList<int> readShownIds(const PreferencesStore& store) {
    const QJsonDocument doc =
        QJsonDocument::fromJson(store.stringOr(prefkeys::tipsShownIds, QStringLiteral("[]")).toUtf8());
    QList<int> ids;
    if (!doc.isArray()) {
        return ids;
    }
    for (const QJsonValue& value : doc.array()) {
        if (value.toVariant().typeId() != QMetaType::LongLong) {
            return {}; // an unreadable list counts as empty
        }
        ids.append(value.toInt());
    }
    return ids;
}
} // namespace

QString AppTip::titleFor(const QString& lang) const {
    return textFor(title, lang);
}

QString AppTip::bodyFor(const QString& lang) const {
    return textFor(body, lang);
}

void TipsEnabledNotifier::setValue(bool on) {
    if (on == m_value) {
        return;
    }
    m_value = on;
    Q_EMIT changed(on);
}

TipsService::TipsService(PreferencesProvider& provider, const Clock& clock, QString tipsFile, Picker picker)
    : m_provider(provider)
    , m_clock(clock)
    , m_tipsFile(std::move(tipsFile))
    , m_picker(std::move(picker)) {
    if (!m_picker) {
        m_picker = [](int count) { return static_cast<int>(QRandomGenerator::global()->bounded(count)); };
    }
}

TipsEnabledNotifier& TipsService::enabledNotifier() {
    static TipsEnabledNotifier notifier;
    return notifier;
}

std::optional<QList<AppTip>> TipsService::parseTips(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return std::nullopt;
    }
    const QJsonValue list = doc.object().value(QLatin1String("tips"));
    if (!list.isArray()) {
        return std::nullopt;
    }
    QList<AppTip> tips;
    for (const QJsonValue& element : list.toArray()) {
        if (!element.isObject()) {
            return std::nullopt;
        }
        const QJsonObject o = element.toObject();
        const QJsonValue id = o.value(QLatin1String("id"));
        const QJsonValue category = o.value(QLatin1String("category"));
        if (id.toVariant().typeId() != QMetaType::LongLong || id.toDouble() != id.toInt() ||
            (!category.isUndefined() && !category.isString())) {
            return std::nullopt;
        }
        tips.append(AppTip{id.toInt(), readTexts(o.value(QLatin1String("title"))),
                           readTexts(o.value(QLatin1String("body")))});
    }
    return tips;
}

const QList<AppTip>& TipsService::tips() {
    if (m_tips.isEmpty()) {
        QFile file(m_tipsFile);
        if (file.open(QIODevice::ReadOnly)) {
            m_tips = parseTips(file.readAll()).value_or(QList<AppTip>());
        }
    }
    return m_tips;
}

QCoro::Task<bool> TipsService::shouldShowTip() {
    if (tips().isEmpty()) {
        co_return false;
    }
    PreferencesStore* store = co_await m_provider.obtain();
    if (!store->boolOr(prefkeys::tipsEnabled, true)) {
        co_return false;
    }
    const qint64 now = m_clock.nowMs();
    if (now - store->intOr(prefkeys::tipsLastShownMs, 0) < kMinGapMs) {
        co_return false;
    }
    co_return now - store->intOr(prefkeys::tipsWeekStartMs, 0) >= kWeekMs ||
        store->intOr(prefkeys::tipsShownThisWeekCount, 0) < kPerWeek;
}

QCoro::Task<std::optional<AppTip>> TipsService::getNextTip() {
    if (tips().isEmpty()) {
        co_return std::nullopt;
    }
    PreferencesStore* store = co_await m_provider.obtain();
    const QList<int> shown = readShownIds(*store);
    QList<int> candidates;
    for (const AppTip& tip : m_tips) {
        if (!shown.contains(tip.id)) {
            candidates.append(tip.id);
        }
    }
    if (candidates.isEmpty()) {
        for (const AppTip& tip : m_tips) {
            candidates.append(tip.id);
        }
    }
    const int chosen = candidates.at(m_picker(static_cast<int>(candidates.size())));
    for (const AppTip& tip : m_tips) {
        if (tip.id == chosen) {
            co_return tip;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<void> TipsService::markTipShown(int id) {
    PreferencesStore* store = co_await m_provider.obtain();
    const qint64 now = m_clock.nowMs();
    store->setInt(prefkeys::tipsLastShownMs, now);
    qint64 count = store->intOr(prefkeys::tipsShownThisWeekCount, 0);
    if (now - store->intOr(prefkeys::tipsWeekStartMs, 0) < kWeekMs) {
        ++count;
    } else {
        store->setInt(prefkeys::tipsWeekStartMs, now);
        count = 1;
    }
    store->setInt(prefkeys::tipsShownThisWeekCount, count);
    QList<int> shown = readShownIds(*store);
    if (!shown.contains(id)) {
        shown.append(id);
    }
    if (shown.size() >= tips().size()) {
        shown.clear(); // every tip has been shown: a new cycle begins
    }
    QJsonArray array;
    for (int shownId : shown) {
        array.append(shownId);
    }
    store->setString(prefkeys::tipsShownIds,
                     QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

QCoro::Task<bool> TipsService::isTipsEnabled() {
    PreferencesStore* store = co_await m_provider.obtain();
    const bool on = store->boolOr(prefkeys::tipsEnabled, true);
    enabledNotifier().setValue(on);
    co_return on;
}

QCoro::Task<void> TipsService::enableTips() {
    PreferencesStore* store = co_await m_provider.obtain();
    store->setBool(prefkeys::tipsEnabled, true);
    for (const QLatin1String key : {prefkeys::tipsLastShownMs, prefkeys::tipsShownThisWeekCount,
                                    prefkeys::tipsWeekStartMs, prefkeys::tipsShownIds}) {
        store->remove(key);
    }
    enabledNotifier().setValue(true);
}

QCoro::Task<void> TipsService::disableTips() {
    PreferencesStore* store = co_await m_provider.obtain();
    store->setBool(prefkeys::tipsEnabled, false);
    enabledNotifier().setValue(false);
}
