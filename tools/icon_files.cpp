// Writes the program's icon for installing: PNGs of the hicolor theme, its scalable SVG, and the
// Windows icon file.
//   kestrova_icon_files <out folder> <icon name>
// makes <out>/hicolor/<n>x<n>/apps/<icon name>.png, <out>/hicolor/scalable/apps/<icon name>.svg
// and <out>/kestrova.ico.

#include "shell/app_icon.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QSaveFile>
#include <QtEndian>

#include <cstdio>

namespace {
QByteArray png(int size) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    AppIcon::image(size).save(&buffer, "PNG");
    return bytes;
}

// An .ico file whose images are PNGs (read by Windows since Vista).
QByteArray ico(const QList<int>& sizes) {
    const auto u16 = [](QByteArray& out, quint16 value) {
        value = qToLittleEndian(value);
        out.append(reinterpret_cast<const char*>(&value), 2);
    };
    const auto u32 = [](QByteArray& out, quint32 value) {
        value = qToLittleEndian(value);
        out.append(reinterpret_cast<const char*>(&value), 4);
    };
    QByteArray header;
    u16(header, 0); // reserved
    u16(header, 1); // an icon, not a cursor
    u16(header, quint16(sizes.size()));
    QByteArray images;
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (const int size : sizes) {
        const QByteArray image = png(size);
        header.append(char(size >= 256 ? 0 : size)); // 0 stands for 256
        header.append(char(size >= 256 ? 0 : size));
        header.append(char(0)); // no palette
        header.append(char(0));
        u16(header, 1);  // colour planes
        u16(header, 32); // bits per pixel
        u32(header, quint32(image.size()));
        u32(header, offset);
        offset += quint32(image.size());
        images += image;
    }
    return header + images;
}

bool write(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: kestrova_icon_files <out folder> <icon name>\n");
        return 2;
    }
    if (AppIcon::glyph().isEmpty()) {
        std::fprintf(stderr, "kestrova_icon_files: the icon font has no settings_input_antenna glyph\n");
        return 1;
    }
    const QString out = args[1];
    const QString name = args[2];
    bool ok = true;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        ok = ok &&
             write(QStringLiteral("%1/hicolor/%2x%2/apps/%3.png").arg(out).arg(size).arg(name), png(size));
    }
    ok = ok &&
         write(QStringLiteral("%1/hicolor/scalable/apps/%2.svg").arg(out, name), AppIcon::svg().toUtf8());
    ok = ok && write(out + QStringLiteral("/kestrova.ico"), ico({16, 24, 32, 48, 64, 256}));
    if (!ok) {
        std::fprintf(stderr, "kestrova_icon_files: could not write into %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
