#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

// A JSON object that keeps its members in insertion order when written.
// QJsonObject sorts its keys; files and snapshots here are written with their
// members in a fixed, documented order.
class OrderedJsonObject {
public:
    OrderedJsonObject& insert(const QString& key, const QJsonValue& value);
    OrderedJsonObject& insert(const QString& key, const OrderedJsonObject& object);
    // A number written with a fraction even when it is whole (45.0, never 45), so
    // that a reader can tell it from an integer field.
    OrderedJsonObject& insertDecimal(const QString& key, double value);

    bool contains(const QString& key) const;
    QJsonValue value(const QString& key) const;
    const QList<QPair<QString, QJsonValue>>& members() const { return m_members; }

    // Compact JSON text, members in insertion order.
    QByteArray toJson() const;

private:
    QList<QPair<QString, QJsonValue>> m_members;
    QList<QPair<QString, OrderedJsonObject>> m_objects; // nested ordered objects, by member name
    QList<QString> m_decimals;                          // members written by insertDecimal
};
