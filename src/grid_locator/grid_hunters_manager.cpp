#include "grid_locator/grid_hunters_manager.h"

#include "core/preference_keys.h"
#include "geo/coordinate_utils.h"
#include "geo/grid_converter.h"
#include "platform/preferences_store.h"
#include "qso/qso_record.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr QRgb kMarkerRed = 0xF44336;
constexpr QRgb kLinkTeal = 0x008080;
constexpr QRgb kLinkOrange = 0xFF9800;
constexpr QRgb kInnerRingGreen = 0x409743;
constexpr QRgb kOuterRingAmber = 0xFFBA3B;
constexpr double kInnerRingMetres = 6'000'000.0;
constexpr double kOuterRingMetres = 7'000'000.0;

QRgb withOpacity(QRgb rgb, double opacity) {
    return qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), qRound(opacity * 255.0));
}

quint64 packSquare(QStringView square) {
    quint64 code = 0;
    for (const QChar c : square.first(4)) {
        code = code << 16 | c.unicode();
    }
    return code;
}

// The key of the square a grid text lies in (its first four characters in upper case); none when
// the text is shorter.
std::optional<quint64> squareKey(const QString& grid) {
    if (grid.size() < 4) {
        return std::nullopt;
    }
    return packSquare(QStringView(grid).first(4).toString().toUpper());
}

double markerDiameter(double zoom) {
    if (zoom >= 10.0) {
        return 28.0;
    }
    if (zoom >= 8.0) {
        return 24.0;
    }
    if (zoom >= 6.0) {
        return 20.0;
    }
    if (zoom >= 4.0) {
        return 16.0;
    }
    if (zoom >= 2.0) {
        return 14.0;
    }
    return 12.0;
}

double ringBorderWidth(double zoom) {
    if (zoom < 3.0) {
        return 0.1;
    }
    return zoom < 5.0 ? 0.3 : 0.5;
}

// Takes `text` to the front of a newest-first list with ascending ranks beside it; `oldRank` is its
// rank when already listed.
void putInFront(QStringList& texts, QList<int>& ranks, const QString& text, std::optional<int> oldRank,
                int rank) {
    if (oldRank) {
        const auto pos = std::lower_bound(ranks.cbegin(), ranks.cend(), *oldRank) - ranks.cbegin();
        Q_ASSERT(pos < texts.size() && texts.at(pos) == text);
        texts.remove(pos);
        ranks.remove(pos);
    }
    texts.prepend(text);
    ranks.prepend(rank);
}

// Adds `key` with `rank` unless it is there already (one lookup either way); answers whether it was new.
template <typename Key>
bool insertIfNew(QHash<Key, int>& ranks, const Key& key, int rank) {
    const qsizetype before = ranks.size();
    int& slot = ranks[key];
    if (ranks.size() == before) {
        return false;
    }
    slot = rank;
    return true;
}

// Gives `key` the rank `rank` in one lookup; answers the rank it had, none when it is new.
template <typename Key>
std::optional<int> exchangeRank(QHash<Key, int>& ranks, const Key& key, int rank) {
    const qsizetype before = ranks.size();
    int& slot = ranks[key];
    if (ranks.size() != before) {
        slot = rank;
        return std::nullopt;
    }
    return std::exchange(slot, rank);
}

} // namespace

void GridHuntersManager::loadSettings(const PreferencesStore& store) {
    m_huntingEnabled = store.boolOr(prefkeys::gridHuntingEnabled, false);
    m_showWorkedGrids = store.boolOr(prefkeys::placeWorkedGrids, false);
    m_showCoverageCircles = store.boolOr(prefkeys::placeCoverageCircles, false);
    m_showGridLines = store.boolOr(prefkeys::placeGridLines, false);
    const QString home = store.stringOr(prefkeys::defaultGridLocation, QString());
    if (!home.isEmpty()) {
        if (const auto point = CoordinateUtils::parseGridOrCoordinates(home)) {
            m_homePoint = point;
        }
    }
}

void GridHuntersManager::clearTables() {
    m_workedGrids.clear();
    m_workedGridRanks.clear();
    m_squares.clear();
    m_callsignRanks.clear();
    m_fullGridRanks.clear();
    m_frontRank = 0;
}

void GridHuntersManager::clear() {
    clearTables();
    m_homePoint.reset();
}

void GridHuntersManager::take(const QString& grid, const QString& callsign, int rank, bool inFront) {
    if (grid.size() < 4) {
        return;
    }
    const quint64 key = packSquare(grid);
    auto it = m_squares.find(key);
    const bool newSquare = it == m_squares.end();
    if (newSquare) {
        it = m_squares.insert(key, Square{});
        it->centre = getGridCenter(grid.left(4));
        it->rank = rank;
    }
    Square& entry = *it;
    ++entry.qsoCount;
    if (!inFront) {
        // Reading the log from newest to oldest: only what is new is added, at the back.
        if (newSquare) {
            m_workedGrids.append(grid.left(4));
            m_workedGridRanks.append(rank);
        }
        if (!callsign.isEmpty() && insertIfNew(m_callsignRanks, std::pair(key, callsign), rank)) {
            entry.callsigns.append(callsign);
            entry.callsignRanks.append(rank);
        }
        if (insertIfNew<QString>(m_fullGridRanks, grid, rank)) {
            entry.fullGrids.append(grid);
            entry.fullGridRanks.append(rank);
        }
        return;
    }
    putInFront(m_workedGrids, m_workedGridRanks, grid.left(4),
               newSquare ? std::nullopt : std::optional(entry.rank), rank);
    entry.rank = rank;
    if (!callsign.isEmpty()) {
        putInFront(entry.callsigns, entry.callsignRanks, callsign,
                   exchangeRank(m_callsignRanks, std::pair(key, callsign), rank), rank);
    }
    putInFront(entry.fullGrids, entry.fullGridRanks, grid, exchangeRank<QString>(m_fullGridRanks, grid, rank),
               rank);
}

void GridHuntersManager::loadWorkedGrids(const QList<QsoRecord>& log) {
    clearTables();
    if (!m_huntingEnabled) {
        return;
    }
    m_callsignRanks.reserve(log.size());
    m_fullGridRanks.reserve(log.size());
    for (qsizetype i = 0; i < log.size(); ++i) {
        const QsoRecord& record = log.at(i);
        take(record.grid().toUpper(), record.callsign().trimmed(), static_cast<int>(i), false);
    }
}

void GridHuntersManager::addSavedQso(const QsoRecord& record) {
    if (!m_huntingEnabled) {
        clearTables();
        return;
    }
    // The log is newest first: the saved contact outranks every one already taken in.
    take(record.grid().toUpper(), record.callsign().trimmed(), --m_frontRank, true);
}

std::optional<GeoPoint> GridHuntersManager::getGridCenter(const QString& square) {
    if (square.size() != 4) {
        return std::nullopt;
    }
    return CoordinateUtils::maidenheadToLatLng(square + QLatin1String("mm"));
}

QStringList GridHuntersManager::getCallsignsForGrid(const QString& grid) const {
    const auto key = squareKey(grid);
    const auto it = key ? m_squares.constFind(*key) : m_squares.cend();
    return it == m_squares.cend() ? QStringList() : it->callsigns;
}

QStringList GridHuntersManager::getWorkedSquaresForGrid(const QString& grid) const {
    const auto key = squareKey(grid);
    const auto it = key ? m_squares.constFind(*key) : m_squares.cend();
    return it == m_squares.cend() ? QStringList() : it->fullGrids;
}

int GridHuntersManager::getQsoCountForGrid(const QString& grid) const {
    const auto key = squareKey(grid);
    const auto it = key ? m_squares.constFind(*key) : m_squares.cend();
    return it == m_squares.cend() ? 0 : it->qsoCount;
}

bool GridHuntersManager::wantsMarkers(bool overlayOn) const {
    return overlayOn && m_huntingEnabled && m_showWorkedGrids;
}

QList<WorkedGridMarker> GridHuntersManager::buildWorkedGridMarkers(bool overlayOn, const QString& clickedGrid,
                                                                   double zoom) const {
    QList<WorkedGridMarker> markers;
    if (!wantsMarkers(overlayOn)) {
        return markers;
    }
    const QString clicked = clickedGrid.toUpper();
    const double diameter = markerDiameter(zoom);
    markers.reserve(m_workedGrids.size());
    for (const QString& square : m_workedGrids) {
        const std::optional<GeoPoint>& centre = m_squares.constFind(packSquare(square))->centre;
        if (!centre) {
            continue;
        }
        const bool isClicked = square == clicked;
        markers.append({square, *centre, isClicked ? diameter + 4.0 : diameter,
                        withOpacity(kMarkerRed, isClicked ? 1.0 : 0.85), isClicked});
    }
    return markers;
}

QList<WorkedSquareShade> GridHuntersManager::buildWorkedSquareShades(bool overlayOn,
                                                                     const QString& clickedGrid) const {
    QList<WorkedSquareShade> shades;
    if (!wantsMarkers(overlayOn)) {
        return shades;
    }
    const QString clicked = clickedGrid.toUpper();
    shades.reserve(m_workedGrids.size());
    for (const QString& square : m_workedGrids) {
        const std::optional<GeoPoint>& centre = m_squares.constFind(packSquare(square))->centre;
        if (!centre) {
            continue;
        }
        // Squares are a degree of latitude by two of longitude, on whole (and even) degrees.
        const double south = std::floor(centre->latitude);
        const double west = 2.0 * std::floor(centre->longitude / 2.0);
        const bool isClicked = square == clicked;
        shades.append({square,
                       {{south, west}, {south + 1.0, west}, {south + 1.0, west + 2.0}, {south, west + 2.0}},
                       withOpacity(kMarkerRed, isClicked ? 0.46 : 0.38),
                       isClicked ? withOpacity(kLinkOrange, 1.0) : withOpacity(kMarkerRed, 0.85),
                       isClicked ? 2.5 : 1.5});
    }
    return shades;
}

QString GridHuntersManager::workedSquareAt(bool overlayOn, const GeoPoint& point) const {
    if (!wantsMarkers(overlayOn)) {
        return {};
    }
    const QString square = GridConverter::latLngToMaidenhead(point, 4);
    return square.size() == 4 && m_squares.contains(packSquare(square)) ? square : QString();
}

QList<MapPolyline> GridHuntersManager::buildWorkedGridPolylines(const std::optional<GeoPoint>& from,
                                                                const QString& clickedGrid) const {
    QList<MapPolyline> lines;
    if (!from || !m_huntingEnabled || !m_showWorkedGrids) {
        return lines;
    }
    const QString clicked = clickedGrid.toUpper();
    for (const QString& square : m_workedGrids) {
        const std::optional<GeoPoint>& centre = m_squares.constFind(packSquare(square))->centre;
        if (!centre) {
            continue;
        }
        const bool isClicked = square == clicked;
        const QRgb colour = isClicked ? withOpacity(kLinkOrange, 0.9) : withOpacity(kLinkTeal, 0.6);
        const double width = isClicked ? 2.5 : 1.5;
        const auto pieces =
            CoordinateUtils::greatCircleSegments(*from, *centre, CoordinateUtils::kMapGreatCircle);
        for (const QList<GeoPoint>& piece : pieces) {
            if (piece.size() >= 2) {
                lines.append({piece, colour, width});
            }
        }
    }
    return lines;
}

QList<MapCircle> GridHuntersManager::buildCoverageCircles(bool overlayOn, double zoom) const {
    if (!overlayOn || !m_huntingEnabled || !m_showCoverageCircles || !m_homePoint) {
        return {};
    }
    const double border = ringBorderWidth(zoom);
    return {
        {CoordinateUtils::generateGeodesicBoundary(*m_homePoint, kInnerRingMetres),
         withOpacity(kInnerRingGreen, 0.1), withOpacity(kInnerRingGreen, 0.5), border},
        {CoordinateUtils::generateGeodesicBoundary(*m_homePoint, kOuterRingMetres),
         withOpacity(kOuterRingAmber, 0.05), withOpacity(kOuterRingAmber, 0.4), border},
    };
}

std::optional<GridHuntersManager::ClickedDetails>
GridHuntersManager::clickedDetails(const QString& square, const GeoPoint& from) const {
    const QString key = square.left(4).toUpper();
    const auto centre = getGridCenter(key);
    if (!centre) {
        return std::nullopt;
    }
    static const char* const kCompassPoints[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    const double bearing = CoordinateUtils::calculateBearingWithDateLine(from, *centre);
    const int point = std::isfinite(bearing) ? static_cast<int>(std::floor((22.5 + bearing) / 45.0)) % 8 : 0;

    double furthest = CoordinateUtils::calculateDistanceWithDateLine(from, *centre);
    for (const QString& grid : getWorkedSquaresForGrid(key)) {
        if (const auto logged = CoordinateUtils::maidenheadToLatLng(grid)) {
            furthest = std::max(furthest, CoordinateUtils::calculateDistanceWithDateLine(from, *logged));
        }
    }
    return ClickedDetails{bearing, QString::fromLatin1(kCompassPoints[point]), furthest,
                          getQsoCountForGrid(key)};
}
