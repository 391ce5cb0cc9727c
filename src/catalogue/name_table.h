#pragma once

// A constant table keyed by satellite name, normalised once when the table is built so that every
// lookup costs one normalisation of the asked name and one hash probe.

#include "catalogue/satellite_defaults.h"

#include <QHash>
#include <QString>

#include <initializer_list>
#include <optional>
#include <utility>

template <typename T>
class NameTable {
public:
    NameTable() = default;
    NameTable(std::initializer_list<std::pair<const char*, T>> rows) {
        m_rows.reserve(static_cast<qsizetype>(rows.size()));
        for (const auto& [name, value] : rows) {
            insert(QString::fromUtf8(name), value);
        }
    }

    void insert(const QString& name, const T& value) {
        m_rows.insert(SatelliteData::normaliseName(name), value);
    }

    std::optional<T> value(const QString& name) const {
        const auto it = m_rows.constFind(SatelliteData::normaliseName(name));
        if (it == m_rows.constEnd()) {
            return std::nullopt;
        }
        return *it;
    }

    bool contains(const QString& name) const { return m_rows.contains(SatelliteData::normaliseName(name)); }

private:
    QHash<QString, T> m_rows;
};
