#pragma once

#include "amsat/amsat_models.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Maps AMSAT's row identifiers ("AO-91_[FM]", "RS40S_[SSTV]") onto the
// application's satellite names.
class AmsatResolver {
public:
    // `selectableSatellites`: the application's satellite names, in catalogue order.
    explicit AmsatResolver(const QStringList& selectableSatellites);

    std::optional<AmsatResolved> resolve(const QString& amsatId) const;

    // (designation, mode tag) of "DESIGNATION_[MODE]"; none for any other shape.
    static std::optional<std::pair<QString, QString>> splitAmsatId(const QString& amsatId);

private:
    QHash<QString, QString> m_exact;   // upper-cased trimmed name -> name
    QHash<QString, QString> m_alias;   // upper-cased text of the name's first parentheses -> name
    QHash<QString, QString> m_leading; // upper-cased text before those parentheses -> name
};
