/*
 * Builds CSV text: row() passes each field to cell(), marked by its column index as outside text
 * or the program's own, and joins the results.
 */
#include "core/csv_writer.h"

namespace csv {
namespace {
bool isDropped(QChar c) {
    const char16_t u = c.unicode();
    if (u == u'\t' || u == u'\n' || u == u'\r') {
        return false;
    }
    return u < 0x20 || (u >= 0x7F && u < 0xA0);
}

bool startsFormula(QChar c) {
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}
} // namespace

QString cell(const QString& text, Source source) {
    QString value;
    value.reserve(text.size() + 1);
    for (const QChar c : text) {
        if (!isDropped(c)) {
            value.append(c);
        }
    }
    // Tested after the dropping, so an "=" behind a NUL is still caught, and before the quoting,
    // so the apostrophe lands inside the quotes: =A1,B1 becomes "'=A1,B1".
    if (source == Source::outside && !value.isEmpty() && startsFormula(value.front())) {
        value.prepend(u'\'');
    }
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\n') && !value.contains(u'\r')) {
        return value;
    }
    value.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + value + u'"';
}

QString row(const QStringList& fields, std::initializer_list<qsizetype> outside) {
    QStringList cells;
    cells.reserve(fields.size());
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // An index beyond the last field matches nothing.
        const bool fromOutside = std::find(outside.begin(), outside.end(), i) != outside.end();
        cells.append(cell(fields.at(i), fromOutside ? Source::outside : Source::ours));
    }
    return cells.join(u',');
}

} // namespace csv
