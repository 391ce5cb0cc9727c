#pragma once

#include <QString>

#include <stdexcept>

// Raised by a platform piece that could not do what was asked (a preferences
// store that cannot be opened or written, a folder that cannot be created).
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString& message)
        : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};
