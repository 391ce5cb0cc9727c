#include "shell/text_formatters.h"

QString UpperCaseTextFormatter::format(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        // QChar::toUpper never changes the length (ß stays ß), unlike QString::toUpper.
        c = c.toUpper();
    }
    return out;
}

QValidator::State UpperCaseTextFormatter::validate(QString& input, int&) const {
    input = format(input);
    return Acceptable;
}

void UpperCaseTextFormatter::fixup(QString& input) const {
    input = format(input);
}
