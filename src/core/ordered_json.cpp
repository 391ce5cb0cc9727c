/*
 * Writes the text of a JSON object member by member and leaves only the encoding of single values
 * to QJsonDocument. One list fixes the order of the members; nested objects and the marks for
 * decimal numbers lie beside it and are matched to it by key when toJson() runs. Both other insert
 * methods pass through the plain insert(), so position and marks are settled in one place.
 */
#include "core/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
QByteArray encodeValue(const QJsonValue& value) {
    // QJsonDocument writes arrays and objects; a scalar is written as the only element of an array.
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Cuts off the array's brackets: the text a becomes ["a"], five bytes, and the middle three
    // are kept.
    return text.mid(1, text.size() - 2);
}

QByteArray encodeDecimal(double value) {
    QByteArray text = encodeValue(QJsonValue(value));
    // QJsonDocument writes 45.0 as "45"; "null" (not finite) and exponents stay as they are.
    if (!text.contains('.') && !text.contains('e') && !text.contains('E') && text != "null") {
        text += ".0";
    }
    return text;
}
} // namespace

OrderedJsonObject& OrderedJsonObject::insertDecimal(const QString& key, double value) {
    // Must come before the mark is set, because insert() removes the key's decimal mark.
    insert(key, QJsonValue(value));
    if (!m_decimals.contains(key)) {
        m_decimals.append(key);
    }
    return *this;
}

OrderedJsonObject& OrderedJsonObject::insert(const QString& key, const QJsonValue& value) {
    // A key that held a decimal and now gets a plain value is written plainly again.
    m_decimals.removeAll(key);
    for (auto& member : m_members) {
        if (member.first == key) {
            // A repeated key gets the new value but keeps its first position.
            member.second = value;
            return *this;
        }
    }
    m_members.append({key, value});
    return *this;
}

OrderedJsonObject& OrderedJsonObject::insert(const QString& key, const OrderedJsonObject& object) {
    // Keep a placeholder in the member list so the order is kept, and the object beside it.
    insert(key, QJsonValue(QJsonValue::Undefined));
    for (auto& entry : m_objects) {
        if (entry.first == key) {
            entry.second = object;
            return *this;
        }
    }
    m_objects.append({key, object});
    return *this;
}

bool OrderedJsonObject::contains(const QString& key) const {
    for (const auto& member : m_members) {
        if (member.first == key) {
            return true;
        }
    }
    return false;
}

// A nested object reads as undefined here, just like a missing key; contains() tells the two
// apart.
QJsonValue OrderedJsonObject::value(const QString& key) const {
    for (const auto& member : m_members) {
        if (member.first == key) {
            return member.second;
        }
    }
    return QJsonValue(QJsonValue::Undefined);
}

QByteArray OrderedJsonObject::toJson() const {
    QByteArray out = "{";
    bool first = true;
    for (const auto& member : m_members) {
        if (!first) {
            out += ',';
        }
        first = false;
        out += encodeValue(QJsonValue(member.first));
        out += ':';
        // The placeholder sends the lookup to m_objects. An object whose key was later given a
        // plain value stays in that list but is not written.
        if (member.second.isUndefined()) {
            for (const auto& entry : m_objects) {
                if (entry.first == member.first) {
                    out += entry.second.toJson();
                }
            }
        } else if (m_decimals.contains(member.first)) {
            out += encodeDecimal(member.second.toDouble());
        } else {
            out += encodeValue(member.second);
        }
    }
    out += '}';
    return out;
}
