#pragma once

// Finds numbers drawn apart from their units: in a right-to-left line a number and its unit
// that are not kept as one left-to-right run come out as "°250.0" or "MHz 145.880".

#include <QGlyphRun>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QTextLayout>
#include <QWidget>

namespace bidiorder {

// Where the glyph of the character at `index` starts, in the line as `label` draws it: in its
// font, right to left when its text starts right to left (as QLabel decides), wrapped at its width.
inline std::optional<qreal> glyphX(const QTextLayout& layout, int index) {
    const QList<QGlyphRun> runs = layout.glyphRuns(index, 1);
    if (runs.isEmpty() || runs.first().positions().isEmpty()) {
        return std::nullopt;
    }
    return runs.first().positions().first().x();
}

// "text: what is wrong" for every number whose unit ("°", "MHz", "km") the label draws before it.
inline QStringList misplacedUnits(const QLabel* label) {
    static const QRegularExpression quantity(QStringLiteral(
        R"((\d)[\x{200E}\x{200F}\x{2066}-\x{2069}]*(°|[\x{200E}\x{200F}\x{2066}-\x{2069}]* (MHz|kHz|km)\b))"));
    const QString text = label->text();
    QStringList found;
    if (!text.contains(quantity)) {
        return found;
    }
    QTextLayout layout(text, label->font());
    QTextOption option;
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->wordWrap() ? qMax(label->width(), 1) : 100000);
    }
    layout.endLayout();
    for (auto match = quantity.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        const int digit = static_cast<int>(m.capturedStart(1));
        const int unit = static_cast<int>(m.capturedStart(3) >= 0 ? m.capturedStart(3) : m.capturedStart(2));
        // Only where both stand on one line: a wrap may put the unit first on the next.
        if (layout.lineForTextPosition(digit).lineNumber() != layout.lineForTextPosition(unit).lineNumber()) {
            continue;
        }
        const auto digitX = glyphX(layout, digit);
        const auto unitX = glyphX(layout, unit);
        if (digitX && unitX && *unitX < *digitX) {
            found << QStringLiteral("%1: \"%2\" drawn before its number")
                         .arg(text, text.mid(unit, m.capturedLength(3) > 0 ? m.capturedLength(3) : 1));
        }
    }
    return found;
}

// The same for every label under `root`.
inline QStringList misplacedUnitsUnder(const QWidget* root) {
    QStringList found;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        found += misplacedUnits(label);
    }
    return found;
}

} // namespace bidiorder
