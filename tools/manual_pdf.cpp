// Turns the user manual's Markdown source into a PDF, in the light or the dark look:
//   kestrova_manual_pdf <manual.md> <folder the image paths start from> <out.pdf> light|dark
// Pictures that are not there (or empty) are left out, so the manual also builds without screenshots.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace {
// One set of colours for the whole manual: page is painted behind each sheet, while text and
// heading are merged into the document's character formats.
struct Look {
    QColor page, text, heading;
};

// Leaves out the pictures whose files are missing or hold no picture.
QString withExistingImages(const QString& markdown, const QDir& base) {
    // Group 1 is everything between the parentheses. The optional newline belongs to the match, so
    // a dropped picture takes its line end with it.
    static const QRegularExpression image(QStringLiteral("!\\[[^\\]]*\\]\\(([^)]+)\\)\\n?"));
    QString out;
    qsizetype last = 0;
    for (auto it = image.globalMatch(markdown); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += markdown.mid(last, match.capturedStart() - last);
        if (QImageReader(base.filePath(match.captured(1))).canRead()) {
            out += match.captured(0);
        }
        last = match.capturedEnd();
    }
    return out + markdown.mid(last);
}
} // namespace

int main(int argc, char** argv) {
    // Qt reads these variables while the application object is built, so they must be set before
    // it. Values already set by the caller win, and "offscreen" lets the tool run without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR") && QDir(QStringLiteral("/usr/share/fonts")).exists()) {
        qputenv("QT_QPA_FONTDIR", "/usr/share/fonts");
    }
    QGuiApplication app(argc, argv);
    // Qt has removed the options it knows itself by now, so five entries means the program name
    // and four arguments.
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 5 || (args[4] != QLatin1String("light") && args[4] != QLatin1String("dark"))) {
        std::fprintf(stderr, "usage: kestrova_manual_pdf <manual.md> <image folder> <out.pdf> light|dark\n");
        return 2;
    }
    QFile source(args[1]);
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    const QDir base(args[2]);
    const bool dark = args[4] == QLatin1String("dark");
    const Look look = dark ? Look{QColor(0x0A192F), QColor(0xE6EEF5), QColor(0x60C8FF)}
                           : Look{QColor(Qt::white), QColor(0x08162C), QColor(0x005AA0)};

    QPdfWriter pdf(args[3]);
    pdf.setTitle(QStringLiteral("Kestrova User Manual"));
    pdf.setCreator(QStringLiteral("Kestrova"));
    pdf.setResolution(72); // one document unit is one point
    // With zero layout margins the painter's origin is the sheet's corner and the background
    // reaches the edges; the blank border comes from the document margin instead.
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    const QSizeF page = pdf.pageLayout().fullRectPoints().size();
    constexpr qreal kMargin = 56;

    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Noto Sans"), 11));
    // The trailing slash makes relative names resolve inside the folder rather than beside it.
    doc.setBaseUrl(QUrl::fromLocalFile(base.absolutePath() + QLatin1Char('/')));
    doc.setMarkdown(withExistingImages(QString::fromUtf8(source.readAll()), base));
    doc.setPageSize(page);
    doc.setDocumentMargin(kMargin);
    // Colours: body text, headings in the accent colour.
    QTextCursor all(&doc);
    all.select(QTextCursor::Document);
    QTextCharFormat body;
    body.setForeground(look.text);
    // Merging changes only the foreground, so bold, sizes and picture formats survive. It must
    // precede the loop, or it would overwrite the heading colour.
    all.mergeCharFormat(body);
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextCursor marker(block); // list bullets and numbers take the block's format
        marker.mergeBlockCharFormat(body);
        if (block.blockFormat().headingLevel() > 0) {
            QTextCursor heading(block);
            heading.select(QTextCursor::BlockUnderCursor);
            QTextCharFormat accent;
            accent.setForeground(look.heading);
            heading.mergeCharFormat(accent);
        }
        // Pictures take the width of the text at most.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat()) {
                continue;
            }
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            const QSize natural = QImageReader(base.filePath(image.name())).size();
            // A4 is 595 points wide, which leaves 483 for text: a 1200x800 picture becomes
            // 483x322, while one 200 wide keeps its size.
            const qreal width = std::min<qreal>(natural.width(), page.width() - 2 * kMargin);
            // An unreadable size is invalid, so this also guards the division; such a picture
            // keeps its format.
            if (natural.isValid() && natural.width() > 0) {
                image.setWidth(width);
                image.setHeight(width * natural.height() / natural.width());
                QTextCursor cursor(&doc);
                cursor.setPosition(fragment.position());
                cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                cursor.setCharFormat(image);
            }
        }
    }

    QPainter painter(&pdf);
    // Counted after all formatting, since picture sizes change where pages break.
    const int pages = doc.pageCount();
    for (int i = 0; i < pages; ++i) {
        // The writer already starts on its first page.
        if (i > 0) {
            pdf.newPage();
        }
        painter.fillRect(QRectF(QPointF(0, 0), page), look.page);
        painter.save();
        // The laid-out document is one tall column: for i = 1 it moves up by 842 points and the
        // strip from 842 to 1684 is drawn. The background is filled before this shift, in sheet
        // coordinates.
        painter.translate(0, -i * page.height());
        doc.drawContents(&painter, QRectF(0, i * page.height(), page.width(), page.height()));
        // Undoes the shift, which would otherwise add up from page to page.
        painter.restore();
    }
    painter.end();
    std::printf("%s: %d pages\n", qPrintable(args[3]), pages);
    return pages > 0 ? 0 : 1;
}
