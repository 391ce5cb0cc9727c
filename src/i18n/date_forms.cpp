#include "i18n/date_forms.h"

#include "core/global_data.h"

#include <QLocale>
#include <QStringList>

namespace dates {

namespace {
QString codeOr(const QString& languageCode) {
    return languageCode.isEmpty() ? GlobalData::languageCode : languageCode;
}

// The order of day, month and year in the language's short date, and the separator between them.
struct Form {
    QString order; // "dmy", "mdy" or "ymd"
    QChar separator = QLatin1Char('/');
};

Form formOf(const QString& languageCode) {
    const QString pattern = QLocale(codeOr(languageCode)).dateFormat(QLocale::ShortFormat);
    Form form;
    form.order.clear();
    bool separatorSeen = false;
    for (const QChar c : pattern) {
        const QChar field = c == QLatin1Char('d')   ? QLatin1Char('d')
                            : c == QLatin1Char('M') ? QLatin1Char('m')
                            : c == QLatin1Char('y') ? QLatin1Char('y')
                                                    : QChar();
        if (!field.isNull()) {
            if (!form.order.contains(field)) {
                form.order += field;
            }
        } else if (!separatorSeen &&
                   (c == QLatin1Char('/') || c == QLatin1Char('.') || c == QLatin1Char('-'))) {
            // Marks around the separators (a right-to-left mark in Arabic) are left out.
            form.separator = c;
            separatorSeen = true;
        }
    }
    if (form.order.size() != 3) {
        form.order = QStringLiteral("dmy");
    }
    return form;
}

QString patternOf(const Form& form, bool withYear) {
    QStringList parts;
    for (const QChar field : form.order) {
        if (field == QLatin1Char('d')) {
            parts.append(QStringLiteral("dd"));
        } else if (field == QLatin1Char('m')) {
            parts.append(QStringLiteral("MM"));
        } else if (withYear) {
            parts.append(QStringLiteral("yyyy"));
        }
    }
    return parts.join(form.separator);
}
} // namespace

QString shortPattern(const QString& languageCode) {
    return patternOf(formOf(languageCode), true);
}

QString dayMonthPattern(const QString& languageCode) {
    return patternOf(formOf(languageCode), false);
}

QString shown(const QDate& date, const QString& languageCode) {
    return QLocale::c().toString(date, shortPattern(languageCode));
}

std::optional<QDate> read(const QString& text, const QString& languageCode) {
    const Form form = formOf(languageCode);
    const QStringList parts = text.trimmed().split(form.separator);
    if (parts.size() != 3) {
        return std::nullopt;
    }
    int day = 0;
    int month = 0;
    int year = 0;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int value = parts.at(i).trimmed().toInt(&ok);
        if (!ok) {
            return std::nullopt;
        }
        const QChar field = form.order.at(i);
        (field == QLatin1Char('d') ? day : field == QLatin1Char('m') ? month : year) = value;
    }
    const QDate date(year, month, day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

} // namespace dates
