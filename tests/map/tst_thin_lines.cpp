// The map's hand-drawn thin lines against the true coverage of a line one pixel wide, and against
// Qt's own smooth line of the same width.

#include "map/ui/thin_lines.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <numbers>

namespace {
constexpr int kSide = 240;
constexpr int kFine = 16; // samples per pixel side of the reference

// A fan of segments in every direction from off-centre points, with fractional ends, inside the
// picture and a few crossing its edges.
QList<QLineF> scene() {
    QList<QLineF> lines;
    for (int i = 0; i < 36; ++i) {
        const double angle = i * 5.3 * std::numbers::pi / 180.0;
        const QPointF centre(120.37 + (i % 3) * 0.29, 118.61 + (i % 4) * 0.17);
        lines.append({centre + 30.0 * QPointF(std::cos(angle), std::sin(angle)),
                      centre + 110.0 * QPointF(std::cos(angle), std::sin(angle))});
    }
    // An outline of short pieces around the middle, as a footprint is drawn.
    for (int i = 0; i < 90; ++i) {
        const auto at = [](int k) {
            const double a = k * 4.0 * std::numbers::pi / 180.0;
            return QPointF(120.2 + 19.7 * std::cos(a), 119.9 + 19.7 * std::sin(a));
        };
        lines.append({at(i), at(i + 1)});
    }
    lines.append({{-20.3, 30.4}, {260.1, 41.9}});
    lines.append({{200.6, -15.2}, {231.3, 260.7}});
    return lines;
}

QImage blank(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

QImage drawnByHand() {
    QImage image = blank(kSide);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    ThinLines thin(painter);
    for (const QLineF& line : scene()) {
        thin.add(QPolygonF{line.p1(), line.p2()}, Qt::black, false);
    }
    thin.finish(painter);
    return image;
}

QImage drawnByQt() {
    QImage image = blank(kSide);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.0, Qt::SolidLine, Qt::FlatCap));
    for (const QLineF& line : scene()) {
        painter.drawLine(line);
    }
    return image;
}

// The exact coverage to a 256th: the band one pixel wide around each segment, sampled 16 × 16 times
// in every pixel. Crossings of two lines count once, as on a screen.
QImage reference() {
    QImage fine = blank(kSide * kFine);
    {
        QPainter painter(&fine);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.scale(kFine, kFine);
        painter.setPen(QPen(Qt::black, 1.0, Qt::SolidLine, Qt::FlatCap));
        for (const QLineF& line : scene()) {
            painter.drawLine(line);
        }
    }
    QImage image = blank(kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            int sum = 0;
            for (int fy = 0; fy < kFine; ++fy) {
                const QRgb* row = reinterpret_cast<const QRgb*>(fine.constScanLine(y * kFine + fy));
                for (int fx = 0; fx < kFine; ++fx) {
                    sum += qGray(row[x * kFine + fx]);
                }
            }
            const int grey = (sum + kFine * kFine / 2) / (kFine * kFine);
            image.setPixel(x, y, qRgb(grey, grey, grey));
        }
    }
    return image;
}

struct Difference {
    int over = 0;    // pixels off by more than the limit
    int worst = 0;   // the largest difference, in 255ths
    double mean = 0; // over the pixels either picture drew on
};

Difference compare(const QImage& a, const QImage& b, int limit) {
    Difference d;
    int drawn = 0;
    long total = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const int ga = qGray(a.pixel(x, y));
            const int gb = qGray(b.pixel(x, y));
            if (ga == 255 && gb == 255) {
                continue;
            }
            ++drawn;
            const int diff = std::abs(ga - gb);
            total += diff;
            d.worst = std::max(d.worst, diff);
            d.over += diff > limit ? 1 : 0;
        }
    }
    d.mean = drawn == 0 ? 0.0 : double(total) / drawn;
    return d;
}
} // namespace

class TestThinLines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Neither is the true coverage: both give a column of a slanted line one pixel's worth, where
    // the band one pixel wide covers more, so both are lighter than the truth at 45°. The lines
    // drawn here must be as close to the truth as Qt's, and close to Qt's everywhere, ends and the
    // joints of an outline included.
    void matchQtsSmoothLines() {
        const QImage truth = reference();
        const QImage hand = drawnByHand();
        const QImage qt = drawnByQt();
        const Difference handToTruth = compare(hand, truth, 24);
        const Difference qtToTruth = compare(qt, truth, 24);
        const Difference handToQt = compare(hand, qt, 12);
        const QString figures =
            QStringLiteral("to the truth: %1 (mean %2), Qt's %3 (mean %4); to Qt's: %5, %6 pixels over 12")
                .arg(handToTruth.worst)
                .arg(handToTruth.mean, 0, 'f', 2)
                .arg(qtToTruth.worst)
                .arg(qtToTruth.mean, 0, 'f', 2)
                .arg(handToQt.worst)
                .arg(handToQt.over);
        QVERIFY2(handToQt.worst <= 12, qPrintable(figures));
        QVERIFY2(handToTruth.mean <= qtToTruth.mean + 0.5, qPrintable(figures));
        QVERIFY2(handToTruth.worst <= qtToTruth.worst + 8, qPrintable(figures));
        QVERIFY2(handToTruth.over <= qtToTruth.over + qtToTruth.over / 20, qPrintable(figures));
    }
};

QTEST_MAIN(TestThinLines)
#include "tst_thin_lines.moc"
