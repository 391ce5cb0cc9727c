#include "core/png_stream.h"

#include <QtEndian>

#include <zlib.h>

#include <array>
#include <utility>

namespace {
constexpr qsizetype kChunkBytes = 1024 * 1024;
constexpr unsigned char kFilterSub = 1;
// Strips packed at once at most: enough to keep the processor busy, little memory held.
constexpr std::size_t kMaxWorking = 3;

void appendBigEndian(QByteArray& out, quint32 value) {
    std::array<char, 4> bytes{};
    qToBigEndian(value, bytes.data());
    out.append(bytes.data(), 4);
}

void writeChunk(QByteArray& file, const char* type, QByteArrayView data) {
    appendBigEndian(file, static_cast<quint32>(data.size()));
    const qsizetype start = file.size();
    file.append(type, 4);
    file.append(data);
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(file.constData() + start),
                            static_cast<uInt>(file.size() - start));
    appendBigEndian(file, static_cast<quint32>(crc));
}

// The rows filtered with "Sub": each starts with the filter's number, then every byte less the byte
// of the pixel to its left.
QByteArray filteredRows(const QImage& rows, int bytesPerPixel) {
    const qsizetype rowBytes = qsizetype(rows.width()) * bytesPerPixel;
    QByteArray filtered(rows.height() * (rowBytes + 1), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(filtered.data());
    for (int y = 0; y < rows.height(); ++y) {
        const uchar* raw = rows.constScanLine(y);
        *out++ = kFilterSub;
        for (qsizetype i = 0; i < bytesPerPixel; ++i) {
            *out++ = raw[i];
        }
        for (qsizetype i = bytesPerPixel; i < rowBytes; ++i) {
            *out++ = static_cast<unsigned char>(raw[i] - raw[i - bytesPerPixel]);
        }
    }
    return filtered;
}

// The rows filtered and packed as raw deflate data, flushed to a byte boundary so that the next
// strip's data can follow.
PngStream::Packed pack(const QImage& rows, int bytesPerPixel) {
    const QByteArray filtered = filteredRows(rows, bytesPerPixel);
    PngStream::Packed packed;
    z_stream zip{};
    if (deflateInit2(&zip, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) {
        return packed;
    }
    packed.data.resize(static_cast<qsizetype>(deflateBound(&zip, static_cast<uLong>(filtered.size()))) + 16);
    zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(filtered.constData()));
    zip.avail_in = static_cast<uInt>(filtered.size());
    zip.next_out = reinterpret_cast<Bytef*>(packed.data.data());
    zip.avail_out = static_cast<uInt>(packed.data.size());
    const int result = deflate(&zip, Z_SYNC_FLUSH);
    packed.ok = result == Z_OK && zip.avail_in == 0;
    packed.data.resize(packed.data.size() - zip.avail_out);
    deflateEnd(&zip);
    packed.adler =
        adler32(1L, reinterpret_cast<const Bytef*>(filtered.constData()), static_cast<uInt>(filtered.size()));
    packed.length = filtered.size();
    return packed;
}
} // namespace

PngStream::PngStream(int width, int height, bool alpha)
    : m_width(width)
    , m_height(height)
    , m_alpha(alpha) {
    m_failed = width <= 0 || height <= 0;
}

PngStream::~PngStream() {
    for (std::future<Packed>& working : m_working) {
        working.wait();
    }
}

bool PngStream::collectOldest() {
    Packed packed = m_working.front().get();
    m_working.pop_front();
    if (!packed.ok) {
        m_failed = true;
    }
    m_packed.append(std::move(packed));
    return !m_failed;
}

bool PngStream::addRows(const QImage& strip) {
    if (m_failed || strip.width() != m_width || m_rowsAdded + strip.height() > m_height) {
        m_failed = true;
        return false;
    }
    const QImage rows = strip.convertToFormat(m_alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    m_rowsAdded += rows.height();
    while (m_working.size() >= kMaxWorking) {
        if (!collectOldest()) {
            return false;
        }
    }
    m_working.push_back(std::async(std::launch::async, pack, rows, m_alpha ? 4 : 3));
    return true;
}

QByteArray PngStream::finish() {
    while (!m_working.empty()) {
        collectOldest();
    }
    if (m_failed || m_rowsAdded != m_height) {
        return {};
    }
    m_failed = true; // finished: no more rows
    // One zlib stream: header, every strip's data, an empty final block, the sum of it all.
    QByteArray stream("\x78\x01", 2);
    uLong adler = 1;
    for (const Packed& packed : std::as_const(m_packed)) {
        stream.append(packed.data);
        adler = adler32_combine(adler, packed.adler, static_cast<z_off_t>(packed.length));
    }
    stream.append("\x03\x00", 2); // a final, empty fixed-Huffman block
    appendBigEndian(stream, static_cast<quint32>(adler));
    m_packed.clear();

    QByteArray file("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(header, static_cast<quint32>(m_width));
    appendBigEndian(header, static_cast<quint32>(m_height));
    header.append(char(8));               // bits per channel
    header.append(char(m_alpha ? 6 : 2)); // RGBA or RGB
    header.append(3, char(0));            // deflate, adaptive filtering, no interlace
    writeChunk(file, "IHDR", header);
    for (qsizetype at = 0; at < stream.size(); at += kChunkBytes) {
        writeChunk(file, "IDAT",
                   QByteArrayView(stream).sliced(at, std::min(kChunkBytes, stream.size() - at)));
    }
    writeChunk(file, "IEND", {});
    return file;
}
