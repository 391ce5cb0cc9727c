#pragma once

// How the APRS layer draws on the map: station markers with their symbols, fading tracks, and the
// stations that heard the operator's beacons on RF with their bearing lines.

#include "aprs/aprs_layer_model.h"
#include "aprs/aprs_station.h"
#include "map/ui/map_layers.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace AprsColours {
inline const QColor kPurple{0x8E, 0x24, 0xAA};
inline const QColor kLightPurple{0xE1, 0xBE, 0xE7};
inline const QColor kHeardByLine{0xB3, 0x88, 0xFF};
inline const QColor kHeardBy{0x4A, 0x14, 0x8C};
} // namespace AprsColours

namespace AprsSymbols {
// The icon font's name for a symbol code ("-" → "home"); none draws the plain dot.
std::optional<QString> iconFor(const std::optional<QString>& symbolCode);
// Every code that has an icon, with the icon's name.
const QList<std::pair<QString, QString>>& table();
} // namespace AprsSymbols

// The station markers, drawn from small pictures made once per look (symbol, kind, size, selected)
// and laid down at the station's opacity, so thousands of stations cost little per frame.
class AprsStationLayer : public MapLayer {
public:
    struct Item {
        QPointF world; // projected at zoom 0
        QString callsign;
        std::optional<QString> icon;
        AprsPacketKind kind = AprsPacketKind::position;
        bool selected = false;
        int size = 10; // logical pixels
        double opacity = 1.0;
    };

    void setItems(QList<Item> items);
    // Each item takes the opacity `opacityOf` answers for it (a second of fading); only the items
    // whose opacity changed are drawn again.
    void setOpacities(const std::function<double(const Item&)>& opacityOf);
    const QList<Item>& items() const { return m_items; }
    // Called with the callsign of a clicked station.
    std::function<void(const QString&)> onClick;

    void prepare(const MapCamera& camera, const QFont& font, qreal ratio) override;
    void paint(QPainter& painter, const MapCamera& camera) const override;
    bool click(const QPointF& screen, const MapCamera& camera) override;
    QString toolTipAt(const QPointF& screen, const MapCamera& camera) const override;

private:
    const Item* itemAt(const QPointF& screen, const MapCamera& camera) const;
    // What a sprite looks like: made up for every station at every frame, so it is built of plain
    // values, not text.
    struct SpriteKey {
        QString icon;
        int kind = 0;
        bool selected = false;
        int size = 0;
        qreal ratio = 1.0;
        bool operator==(const SpriteKey&) const = default;
    };
    friend size_t qHash(const SpriteKey& key, size_t seed) {
        return qHashMulti(seed, key.icon, key.kind, key.selected, key.size, key.ratio);
    }
    static SpriteKey spriteKey(const Item& item, qreal ratio);
    // Whether the item's marker reaches into the view.
    static bool inView(const QPointF& at, const Item& item, const QRectF& view);

    QList<Item> m_items;
    QHash<SpriteKey, QImage> m_sprites;
    // Each item's sprite for the frame being drawn (null: outside the view), and the ratio it is for.
    QList<QImage> m_frame;
    qreal m_frameRatio = 0;
    double m_frameZoom = -1;
    GeoPoint m_frameCentre;
    QSizeF m_frameViewport;
};

namespace AprsMarkerBuilder {
// Marker size by zoom: 10 zoomed far out up to 20 at zoom 10 and closer.
int baseSize(double zoom);
QList<AprsStationLayer::Item> build(const QList<const AprsStation*>& stations, const QString& selected,
                                    double zoom, const QDateTime& now);
// A marker's opacity as its station ages (the selected one stays whole).
double opacity(const AprsStation& station, bool selected, const QDateTime& now);
// One marker centred in `box` at full opacity (the layer applies the station's opacity).
void paint(QPainter& painter, const QRectF& box, const std::optional<QString>& icon, AprsPacketKind kind,
           bool selected);
} // namespace AprsMarkerBuilder

// Each station's earlier fixes and current position as a line that fades from old to new. Tracks
// are projected once and kept while their station does not move; at a frame, pieces shorter than a
// pixel are joined and lines of the same look are drawn together.
class AprsTrackLayer : public MapLayer {
public:
    void build(const QList<const AprsStation*>& stations, const QString& selected);
    // Two-point lines over all tracks (pairs across the antimeridian are not drawn).
    int segmentCount() const { return m_segments; }
    // Opacity of segment k (0 = oldest) of n.
    static double segmentAlpha(int k, int n);

    void paint(QPainter& painter, const MapCamera& camera) const override;

private:
    struct Track {
        QDateTime lastHeard;
        qsizetype fixes = 0;
        QPolygonF world;       // zoom-0 points, oldest first
        QRectF bounds;         // of `world`
        QList<bool> joinsNext; // whether point i and i+1 make a segment
        int segments = 0;
        bool selected = false;
    };
    QHash<QString, Track> m_tracks;
    int m_segments = 0;
};

namespace AprsHeardByMarkerBuilder {
int size(double zoom, bool selected);
// The heard-by stations that heard one of `stations` (those the SSID filter shows).
QSet<QString> heardByOf(const QHash<QString, HeardByEntry>& heardBy,
                        const QList<const AprsStation*>& stations);
// Discs with their callsigns for the heard-by stations that heard one of `stations`; a click calls
// `onClick` with the callsign.
void build(MarkerLayer& layer, const QHash<QString, HeardByEntry>& heardBy,
           const QList<const AprsStation*>& stations, const QString& selected, double zoom,
           const std::function<void(const QString&)>& onClick);
// A line from each of `stations` to every heard-by station that heard it; the selected station's
// stand out.
void buildLines(PolylineLayer& layer, const QHash<QString, HeardByEntry>& heardBy,
                const QList<const AprsStation*>& stations, const QString& selected);
} // namespace AprsHeardByMarkerBuilder
