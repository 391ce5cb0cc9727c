#pragma once

// A tile server for the map tests: every tile is a 256-pixel PNG of one flat colour that tells its
// z/x/y (and light or dark), or for pictures of the map a plain map of land and sea. It can answer the
// next requests with a server error (with a Retry-After), and counts the requests it saw at once.

#include "fakes/fake_http_server.h"
#include "fakes/land_tiles.h"
#include "map/tile_fetcher.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

class FakeTileServer : public FakeHttpServer {
public:
    FakeTileServer() {
        setHandler([this](const FakeHttpRequest& request) { return answerTile(request); });
    }

    // Templates for TileFetcher::Options.
    QString lightTemplate() const { return baseUrl() + QStringLiteral("/{z}/{x}/{y}.png"); }
    QString darkTemplate() const { return baseUrl() + QStringLiteral("/dark_all/{z}/{x}/{y}.png"); }
    // A fetcher's options with both templates pointing here (no disk cache).
    TileFetcher::Options fetcherOptions() const {
        TileFetcher::Options options;
        options.lightTemplate = lightTemplate();
        options.darkTemplate = darkTemplate();
        return options;
    }

    // The flat colour of a tile.
    static QColor colourOf(int z, int x, int y, bool dark) {
        const int hue = (z * 97 + x * 41 + y * 13) % 360;
        return QColor::fromHsv(hue, 120, dark ? 90 : 230);
    }

    static QByteArray tilePng(int z, int x, int y, bool dark) {
        QImage image(256, 256, QImage::Format_RGB32);
        image.fill(colourOf(z, x, y, dark));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // Tiles drawn as a plain map of land and sea, for pictures of the map (needs a GUI application).
    bool drawLand = false;
    int failNext = 0;      // answer this many tile requests with 503
    QByteArray retryAfter; // sent as Retry-After with those answers, when set
    QByteArray cacheControl = "max-age=3600";
    QList<std::pair<QByteArray, QByteArray>> extraHeaders; // sent with every tile

private:
    FakeHttpResponse answerTile(const FakeHttpRequest& request) {
        static const QRegularExpression pattern(QStringLiteral("^/(dark_all/)?(\\d+)/(\\d+)/(\\d+)\\.png$"));
        const auto match = pattern.match(QString::fromLatin1(request.path()));
        if (!match.hasMatch()) {
            return {404, "Not Found", {}, {}};
        }
        if (failNext > 0) {
            --failNext;
            FakeHttpResponse busy{503, "Service Unavailable", {}, "busy"};
            if (!retryAfter.isEmpty()) {
                busy.headers.append({"Retry-After", retryAfter});
            }
            return busy;
        }
        const bool dark = !match.captured(1).isEmpty();
        const int z = match.captured(2).toInt();
        const int x = match.captured(3).toInt();
        const int y = match.captured(4).toInt();
        FakeHttpResponse response;
        response.headers = {{"Content-Type", "image/png"}, {"Cache-Control", cacheControl}};
        response.headers.append(extraHeaders);
        response.body = drawLand ? landtiles::png(z, x, y, dark) : QByteArray();
        if (response.body.isEmpty()) {
            response.body = tilePng(z, x, y, dark);
        }
        return response;
    }
};
