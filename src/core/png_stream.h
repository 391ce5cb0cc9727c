#pragma once

// A PNG written a strip of rows at a time, so a picture far larger than the memory one wants to
// spend on it can be drawn and encoded piece by piece. Rows are filtered with "Sub" and each strip
// is packed with zlib's run-length strategy on a worker thread while the next one is drawn; the
// strips' packed data are joined into one zlib stream. Several times faster than a general-purpose
// PNG writer, for pictures of screens (flat colour, text) only slightly larger.

#include <QByteArray>
#include <QImage>
#include <QList>

#include <deque>
#include <future>

class PngStream {
public:
    // `alpha`: rows carry transparency (RGBA), otherwise RGB.
    PngStream(int width, int height, bool alpha);
    ~PngStream();
    PngStream(const PngStream&) = delete;
    PngStream& operator=(const PngStream&) = delete;

    // The next rows of the picture, top to bottom: an image as wide as the picture in any format
    // (converted as needed).
    bool addRows(const QImage& strip);
    // The whole file once every row has been added; empty when something went wrong.
    QByteArray finish();

    // One strip's rows packed on their own: raw deflate data ending on a byte boundary, with the
    // Adler-32 sum and length of what went in.
    struct Packed {
        QByteArray data;
        unsigned long adler = 1;
        qint64 length = 0;
        bool ok = false;
    };

private:
    bool collectOldest();

    int m_width;
    int m_height;
    bool m_alpha;
    int m_rowsAdded = 0;
    bool m_failed = false;
    std::deque<std::future<Packed>> m_working; // strips being packed, oldest first
    QList<Packed> m_packed;                    // strips packed, in order
};
