/*
 * Builds the HTML of a status page from string helpers: cells are joined into rows, and page()
 * puts the pop-up script, day headers, rows and selector together. A coloured cell and its pop-up
 * text are tied only by the id given to both tipCell() and tip(). Arguments are inserted as they
 * are, without escaping, so tests can pass in odd colours, ids and markup.
 */
#pragma once

// Small status pages written the way AMSAT's generator writes them, for the
// irregular cases the real sample does not show.

#include <QString>
#include <QStringList>

namespace testpages {

// Opens the table and leaves it open for the rows; page() closes it. Each header spans 12 columns,
// one for each cell of its day.
inline QString dayHeaders(const QStringList& days) {
    QString out = QStringLiteral("<table border=0 cellspacing=1 cellpadding=0><tr>\n"
                                 "<td width=50 align=\"right\"><b>Name</b></td>\n");
    bool black = true;
    for (const QString& day : days) {
        out +=
            QStringLiteral(
                "<td colspan=12 width=108 align=\"center\" bgcolor=\"%1\"><font color=\"%2\">%3</font></td>\n")
                .arg(black ? QStringLiteral("black") : QStringLiteral("white"),
                     black ? QStringLiteral("white") : QStringLiteral("black"), day);
        black = !black;
    }
    return out + QStringLiteral("</tr>");
}

inline QString greyCell() {
    return QStringLiteral("<td width=9 bgcolor=\"C0C0C0\"> </td>");
}

inline QString tipCell(const QString& colour, const QString& tipId,
                       const QString& count = QStringLiteral("1")) {
    // The arg() overload with several strings fills the markers in one pass, so a percent sign
    // inside an argument is not taken for a marker.
    return QStringLiteral(
               "<td width=9 bgcolor=\"%1\"><a href=javascript:void(0) style=\"text-decoration:none\" "
               "onMouseOver=docTips.show('%2') onMouseOut=docTips.hide()>%3</a></td>")
        .arg(colour, tipId, count);
}

// A row header with the link AMSAT adds when the satellite has a web site.
inline QString rowHeader(const QString& id, bool withLink = true) {
    if (!withLink) {
        return QStringLiteral("<tr> <td align=\"right\">%1</td>\n").arg(id);
    }
    return QStringLiteral(
               "<tr> <td align=\"right\"><a target=\"_new\" href=\"https://example.org/\">%1</a></td>\n")
        .arg(id);
}

// `cells`: leading cells as given, then grey cells up to `total`.
inline QString row(const QString& id, const QStringList& cells, int total = 72, bool withLink = true) {
    // The default of 72 is six days of 12 cells. With 15 cells given, 57 grey ones follow; given
    // cells beyond `total` are left out.
    QString out = rowHeader(id, withLink);
    for (int i = 0; i < total; ++i) {
        out += i < cells.size() ? cells[i] : greyCell();
    }
    return out + QStringLiteral("</tr>\n");
}

inline QString tip(const QString& id, const QString& html) {
    // The text stands between single quotes in the script, so `html` must not contain one.
    return QStringLiteral("tips.%1 = new Array( 5, 5, 120, '%2');\n").arg(id, html);
}

// `optionPairs` alternates value and label. A last value without a label is dropped, and the
// option with the empty value always comes first.
inline QString selector(const QStringList& optionPairs) {
    QString out =
        QStringLiteral("<select name=\"SatName\">\n  <option value=\"\">Select Satellite</option>\n");
    for (int i = 0; i + 1 < optionPairs.size(); i += 2) {
        out += QStringLiteral("        <option value=\"%1\">%2</option>\n")
                   .arg(optionPairs[i], optionPairs[i + 1]);
    }
    return out + QStringLiteral("</select>\n");
}

inline QString page(const QString& tips, const QStringList& days, const QString& rows,
                    const QString& select = QString()) {
    return QStringLiteral("<html><body><script language=\"JavaScript\"><!--\n") + tips +
           QStringLiteral("//--></script>\n") + dayHeaders(days) + rows +
           QStringLiteral("</table></center>\n<form>") + select + QStringLiteral("</form></body></html>");
}

} // namespace testpages
