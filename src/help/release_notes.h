#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

// One entry of the release notes shipped with the program.
struct Release {
    QString version;
    std::optional<QString> build;
    QString date; // ISO 8601 date, or any text
    QString whatsNew;

    // "v4.3.0", with "  (build 43)" when the build is known.
    QString title() const;
    // The first non-blank line of the notes, cut to 80 characters with "…".
    QString headline() const;
    // "Mar 7, 2025" for an ISO date (English month abbreviations), otherwise the date as written.
    QString shownDate() const;
};

namespace releasenotes {
// The releases of `json` (an object whose "releases" is an array; elements that are not objects
// are skipped), in file order; or why the text could not be read.
std::variant<QList<Release>, QString> parse(const QByteArray& json);
} // namespace releasenotes
