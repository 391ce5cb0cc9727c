#include "qso/qsl_card.h"

#include "core/settings_manager.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace {

// File systems allow about 255 bytes per name; callsigns and dates from imported logs are not
// bounded, so each part is cut well below that.
constexpr qsizetype kMaxNameCallsign = 100;
constexpr qsizetype kMaxNameDateDigits = 20;

std::optional<QString> presentOrNone(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QString cardDate(const QString& qsoDate) {
    if (qsoDate.size() != 8) {
        return qsoDate;
    }
    return qsoDate.left(4) + QLatin1Char('-') + qsoDate.mid(4, 2) + QLatin1Char('-') + qsoDate.mid(6, 2);
}

QString cardTime(const QString& timeOn) {
    QString digits = timeOn;
    digits.remove(QLatin1Char(':'));
    if (digits.size() < 4) {
        return timeOn;
    }
    return digits.left(2) + QLatin1Char(':') + digits.mid(2, 2);
}

struct CardTheme {
    QRgb top, bottom, accent, text, label, muted;
};
constexpr CardTheme kDarkTheme{0xFF0A192F, 0xFF142640, 0xFF60C8FF, 0xFFF0F8FF, 0xFFB4C8DC, 0xFF8CAAC8};
constexpr CardTheme kLightTheme{0xFFC4F1ED, 0xFFF0FAFF, 0xFF005AA0, 0xFF08162C, 0xFF3C506E, 0xFF506E96};

// Geometry in pixels. A text's box is as tall as its pixel size (line height 1).
constexpr int kW = kQslCardWidth;
constexpr int kH = kQslCardHeight;
constexpr int kOuterFrameInset = 20;
constexpr int kInnerFrameInset = 30;
constexpr int kDotInset = 50;
constexpr qreal kDotRadius = 6;
constexpr int kHeaderTop = 70;
constexpr int kHeaderSize = 44;
constexpr int kHeaderToAddressee = 36;
constexpr int kToSize = 48;
constexpr int kCallsignSize = 110;
constexpr int kToGap = 26;
constexpr int kAddresseeToDetails = 40;
constexpr int kLabelSize = 32;
constexpr int kValueSize = 44;
constexpr int kValueGap = 14;
constexpr int kValueRaise = 4;
constexpr int kLinePitch = 66;
constexpr int kDetailLines = 5;
constexpr int kThanksGap = 24;
constexpr int kThanksSize = 56;
constexpr int kFooterSize = 28;
constexpr int kFooterGap = 50;
constexpr int kColumnX[2] = {90, 90 + (kW - 160) / 2};
constexpr int kColumnWidth = (kW - 160) / 2;
// Room kept inside the inner frame: wide enough for the header to clear the corner dots.
constexpr int kFitMargin = 40;
constexpr int kCentredRoom = kW - 2 * (kInnerFrameInset + kFitMargin);
// Between a value and the next column (or the frame).
constexpr int kColumnGap = 20;
// A text that does not fit even this small is cut short instead; smaller would not be legible.
constexpr int kMinTextSize = 10;

// Sizes, measures and draws the card's texts, always left to right.
class CardText {
public:
    struct Fitted {
        QString text;
        int size;
        qreal width;
    };

    explicit CardText(QPainter& painter)
        : m_painter(painter) {}

    qreal width(const QString& text, int size) const { return metrics(size).horizontalAdvance(text); }

    // `text` at the largest size up to `size` at which it is at most `room` wide; at the smallest
    // size a text still too wide is cut short with an ellipsis.
    Fitted fit(const QString& text, int size, qreal room) const {
        const qreal full = width(text, size);
        if (full <= room) {
            return {text, size, full};
        }
        // Advances grow almost in proportion to the size; hinting makes up the rest.
        int fitted = std::clamp(static_cast<int>(size * room / full), kMinTextSize, size - 1);
        while (fitted < size - 1 && width(text, fitted + 1) <= room) {
            ++fitted;
        }
        while (fitted > kMinTextSize && width(text, fitted) > room) {
            --fitted;
        }
        const qreal fittedWidth = width(text, fitted);
        if (fittedWidth <= room) {
            return {text, fitted, fittedWidth};
        }
        const QString cut = metrics(fitted).elidedText(text, Qt::ElideRight, room);
        return {cut, fitted, width(cut, fitted)};
    }

    // Draws `text` with the top of its box at `top`.
    void draw(const QString& text, int size, QRgb colour, qreal x, qreal top) {
        const QFont font = qslCardFont(size);
        const QFontMetricsF m(font, m_painter.device());
        // Line height 1 shares the box between ascent and descent as the font does.
        const qreal baseline = top + size * m.ascent() / (m.ascent() + m.descent());
        m_painter.setFont(font);
        m_painter.setPen(QColor::fromRgba(colour));
        m_painter.drawText(QPointF(x, baseline), text);
    }

    // A fitted text placed in the box of its full size, centred in it vertically.
    void draw(const Fitted& text, int fullSize, QRgb colour, qreal x, qreal top) {
        draw(text.text, text.size, colour, x, top + (fullSize - text.size) / 2.0);
    }

private:
    QFontMetricsF metrics(int size) const { return QFontMetricsF(qslCardFont(size), m_painter.device()); }

    QPainter& m_painter;
};

void paintBackground(QPainter& painter, const CardTheme& theme) {
    QLinearGradient gradient(0, 0, 0, kH);
    gradient.setColorAt(0, QColor::fromRgba(theme.top));
    gradient.setColorAt(1, QColor::fromRgba(theme.bottom));
    painter.fillRect(QRect(0, 0, kW, kH), gradient);

    const QColor accent = QColor::fromRgba(theme.accent);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(accent, 4));
    painter.drawRect(
        QRectF(kOuterFrameInset, kOuterFrameInset, kW - 2 * kOuterFrameInset, kH - 2 * kOuterFrameInset));
    painter.setPen(QPen(accent, 1));
    painter.drawRect(
        QRectF(kInnerFrameInset, kInnerFrameInset, kW - 2 * kInnerFrameInset, kH - 2 * kInnerFrameInset));
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    for (const QPointF centre :
         {QPointF(kDotInset, kDotInset), QPointF(kW - kDotInset, kDotInset),
          QPointF(kDotInset, kH - kDotInset), QPointF(kW - kDotInset, kH - kDotInset)}) {
        painter.drawEllipse(centre, kDotRadius, kDotRadius);
    }
}

} // namespace

QString QslSpec::filename() const {
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9]+"));
    QString callsign = workedCallsign;
    callsign.replace(unsafe, QStringLiteral("_"));
    QString digits;
    for (const QChar c : date) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.append(c);
        }
    }
    return QStringLiteral("kestrova_qsl_") + callsign.left(kMaxNameCallsign) + QLatin1Char('_') +
           digits.left(kMaxNameDateDigits) + QStringLiteral(".png");
}

QslSpec qslSpecFromKestrova(const QsoRecord& record, const QString& ownCallsign, const QString& ownGrid) {
    QslSpec content;
    content.workedCallsign = record.callsign().toUpper();
    content.ownCallsign = ownCallsign.toUpper();
    content.ownGrid = ownGrid;
    content.date = cardDate(record.qsoDate());
    content.time = cardTime(record.timeOn());
    content.satellite = presentOrNone(record.satellite());
    content.mode = presentOrNone(record.mode());
    content.band = presentOrNone(record.txBand());
    if (!record.txFreq().isEmpty()) {
        content.frequency = record.txFreq() + QStringLiteral(" MHz");
    }
    content.downlinkBand = presentOrNone(record.rxBand());
    if (!record.rxFreq().isEmpty()) {
        content.downlinkFrequency = record.rxFreq() + QStringLiteral(" MHz");
    }
    content.satMode = presentOrNone(record.satMode());
    content.rst = presentOrNone(record.rstSent());
    return content;
}

QCoro::Task<QslSpec> qslSpecFromKestrova(QsoRecord record, SettingsManager& settings) {
    const QString ownCallsign = co_await settings.getDefaultCallsign();
    const QString ownGrid = co_await settings.getDefaultGridLocation();
    co_return qslSpecFromKestrova(record, ownCallsign, ownGrid);
}

QFont qslCardFont(int pixelSize) {
    QFont font; // the application font; Qt takes missing characters from other fonts
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Black);
    return font;
}

QImage renderQslCard(const QslSpec& content, bool dark) {
    const CardTheme& theme = dark ? kDarkTheme : kLightTheme;
    QImage image(kW, kH, QImage::Format_RGB32);
    image.setDevicePixelRatio(1.0);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Callsigns and grids read left to right, also when the application runs right to left.
    painter.setLayoutDirection(Qt::LeftToRight);
    paintBackground(painter, theme);

    CardText text(painter);
    const auto centredX = [](qreal width) { return (kW - width) / 2; };

    const auto header = text.fit(QStringLiteral("DE: ") + content.ownCallsign +
                                     QStringLiteral("   \u00B7   Grid: ") + content.ownGrid,
                                 kHeaderSize, kCentredRoom);
    text.draw(header, kHeaderSize, theme.accent, centredX(header.width), kHeaderTop);

    const int addresseeTop = kHeaderTop + kHeaderSize + kHeaderToAddressee;
    const QString to = QStringLiteral("TO:");
    const qreal toWidth = text.width(to, kToSize);
    const auto callsign = text.fit(content.workedCallsign, kCallsignSize, kCentredRoom - toWidth - kToGap);
    const qreal toX = centredX(toWidth + kToGap + callsign.width);
    text.draw(to, kToSize, theme.label, toX, addresseeTop + (kCallsignSize - kToSize) / 2.0);
    text.draw(callsign, kCallsignSize, theme.text, toX + toWidth + kToGap, addresseeTop);

    const int detailsTop = addresseeTop + kCallsignSize + kAddresseeToDetails;
    // An empty or absent value is written as a dash, so every line keeps its label and value.
    const auto shown = [](const QString& value) {
        return value.isEmpty() ? QStringLiteral("\u2014") : value;
    };
    const auto shownOptional = [&shown](const std::optional<QString>& value) {
        return shown(value.value_or(QString()));
    };
    const QString cells[kDetailLines][2][2] = {
        {{QStringLiteral("DATE:"), shown(content.date)},
         {QStringLiteral("TIME:"),
          content.time.isEmpty() ? shown(content.time) : content.time + QStringLiteral(" UTC")}},
        {{QStringLiteral("SAT:"), shownOptional(content.satellite)},
         {QStringLiteral("SAT MODE:"), shownOptional(content.satMode)}},
        {{QStringLiteral("MODE:"), shownOptional(content.mode)},
         {QStringLiteral("RST:"), shownOptional(content.rst)}},
        {{QStringLiteral("BAND:"), shownOptional(content.band)},
         {QStringLiteral("FREQ:"), shownOptional(content.frequency)}},
        {{QStringLiteral("RX BAND:"), shownOptional(content.downlinkBand)},
         {QStringLiteral("RX FREQ:"), shownOptional(content.downlinkFrequency)}},
    };
    for (int line = 0; line < kDetailLines; ++line) {
        const int top = detailsTop + line * kLinePitch;
        for (int column = 0; column < 2; ++column) {
            const QString& label = cells[line][column][0];
            const int x = kColumnX[column];
            text.draw(label, kLabelSize, theme.label, x, top);
            const qreal valueX = x + text.width(label, kLabelSize) + kValueGap;
            const auto value =
                text.fit(cells[line][column][1], kValueSize, x + kColumnWidth - kColumnGap - valueX);
            text.draw(value, kValueSize, theme.text, valueX, top - kValueRaise);
        }
    }

    const int thanksTop = detailsTop + kDetailLines * kLinePitch + kThanksGap;
    const QString thanks = QStringLiteral("TNX QSO \u00B7 73");
    text.draw(thanks, kThanksSize, theme.accent, centredX(text.width(thanks, kThanksSize)), thanksTop);

    const QString footer = QStringLiteral("Generated by Kestrova");
    text.draw(footer, kFooterSize, theme.muted, centredX(text.width(footer, kFooterSize)),
              thanksTop + kThanksSize + kFooterGap);
    return image;
}
