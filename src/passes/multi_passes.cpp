#include "passes/multi_passes.h"

#include "passes/pass_reader.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace passes {

QList<PassRecord> keepForSatellite(const QList<PassRecord>& answer, const QString& satellite,
                                   const QDateTime& start, const QDateTime& end, double minPassAngle) {
    QList<PassRecord> kept;
    for (PassRecord pass : passesInside(answer, start, end)) {
        pass.insert(QStringLiteral("satellite_name"), satellite);
        const std::optional<double> elevation = maxElevation(pass);
        if (minPassAngle > 0 && elevation && *elevation < minPassAngle) {
            continue;
        }
        kept.append(pass);
    }
    return kept;
}

void sortByAos(QList<PassRecord>& list) {
    // Each AOS read once, not at every comparison.
    QList<std::pair<std::optional<QDateTime>, PassRecord>> keyed;
    keyed.reserve(list.size());
    for (const PassRecord& pass : std::as_const(list)) {
        const std::optional<QDateTime> start = aos(pass);
        keyed.append({start ? std::optional<QDateTime>(start->toUTC()) : std::nullopt, pass});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (!a.first || !b.first) {
            return a.first.has_value() && !b.first.has_value();
        }
        return *a.first < *b.first;
    });
    list.clear();
    for (auto& [start, pass] : keyed) {
        list.append(std::move(pass));
    }
}

NamedFailures namedFailures(const QStringList& failed) {
    if (failed.size() <= 3) {
        return {failed, 0};
    }
    return {failed.mid(0, 3), static_cast<int>(failed.size() - 3)};
}

int uniqueSatellites(const QList<PassRecord>& list) {
    QSet<QString> names;
    for (const PassRecord& pass : list) {
        const QString name = satelliteName(pass);
        if (!name.isEmpty()) {
            names.insert(name);
        }
    }
    return static_cast<int>(names.size());
}

QString mostActive(const QList<PassRecord>& list) {
    QHash<QString, int> counts;
    QHash<QString, qsizetype> firstAt;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString name = satelliteName(list.at(i));
        ++counts[name];
        if (!firstAt.contains(name)) {
            firstAt.insert(name, i);
        }
    }
    QString best;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const bool more = best.isNull() || it.value() > counts.value(best);
        const bool laterTie = !best.isNull() && it.value() == counts.value(best) &&
                              firstAt.value(it.key()) > firstAt.value(best);
        if (more || laterTie) {
            best = it.key();
        }
    }
    return best.isNull() ? QString() : best;
}

} // namespace passes
