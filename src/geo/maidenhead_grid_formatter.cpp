#include "geo/maidenhead_grid_formatter.h"

QString MaidenheadGridFormatter::format(const QString& text) {
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        // Pairs by position: field upper, square as is, subsquare lower, extended square as is,
        // extended subsquare upper.
        switch (i) {
        case 0:
        case 1:
        case 8:
        case 9:
            out[i] = out.at(i).toUpper();
            break;
        case 4:
        case 5:
            out[i] = out.at(i).toLower();
            break;
        default:
            break;
        }
    }
    return out;
}

QValidator::State MaidenheadGridFormatter::validate(QString& input, int& pos) const {
    const QString formatted = format(input);
    if (formatted != input) {
        input = formatted;
        pos = static_cast<int>(input.size());
    }
    return Acceptable;
}
