#pragma once

// The worked-grids overlay: every four-character square found in the QSO log, the callsigns and
// full locators logged in it, and the map objects drawn from them.

#include "core/process_wide.h"
#include "geo/geo_point.h"

#include <QHash>
#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class PreferencesStore;
class QsoRecord;

// A disc drawn at a worked square's centre.
struct WorkedGridMarker {
    QString square; // upper case, four characters
    GeoPoint centre;
    double diameter; // logical pixels
    QRgb colour;     // ARGB
    bool clicked;
};

// A worked square shaded on the map: its four corners, from the south-west one round.
struct WorkedSquareShade {
    QString square; // upper case, four characters
    QList<GeoPoint> outline;
    QRgb fill;          // ARGB
    QRgb border;        // ARGB
    double borderWidth; // logical pixels
};

// A line drawn on the map: one piece of a great-circle link or a circle outline.
struct MapPolyline {
    QList<GeoPoint> points;
    QRgb colour;  // ARGB
    double width; // logical pixels
};

struct MapCircle {
    QList<GeoPoint> outline;
    QRgb fill;          // ARGB
    QRgb border;        // ARGB
    double borderWidth; // logical pixels
};

class GridHuntersManager : public ProcessWide<GridHuntersManager> {
public:
    bool huntingEnabled() const { return m_huntingEnabled; }
    bool showWorkedGrids() const { return m_showWorkedGrids; }
    bool showCoverageCircles() const { return m_showCoverageCircles; }
    bool showGridLines() const { return m_showGridLines; }
    std::optional<GeoPoint> homePoint() const { return m_homePoint; }

    // Squares in first-seen order of the log (newest contact first, as the log is kept).
    const QStringList& workedGrids() const { return m_workedGrids; }

    // The four switches and the home location. A home text that does not parse keeps the previous
    // home point.
    void loadSettings(const PreferencesStore& store);
    // Rebuilds every table from the whole log (newest first). Nothing when hunting is off.
    void loadWorkedGrids(const QList<QsoRecord>& log);
    // Takes in one newly saved contact, which goes in front of the log: the tables end up exactly
    // as loadWorkedGrids would make them from the longer log.
    void addSavedQso(const QsoRecord& record);
    // Empties the tables and forgets the home point.
    void clear();

    // Centre of subsquare "mm" of a four-character square; none for other lengths or off-globe.
    static std::optional<GeoPoint> getGridCenter(const QString& square);
    // Each looks up the first four characters of the upper-cased text; empty or 0 when absent.
    QStringList getCallsignsForGrid(const QString& grid) const;
    QStringList getWorkedSquaresForGrid(const QString& grid) const;
    int getQsoCountForGrid(const QString& grid) const;

    // What the map draws while its grid overlay is on. `clickedGrid` is empty when none.
    QList<WorkedGridMarker> buildWorkedGridMarkers(bool overlayOn, const QString& clickedGrid,
                                                   double zoom) const;
    QList<MapPolyline> buildWorkedGridPolylines(const std::optional<GeoPoint>& from,
                                                const QString& clickedGrid) const;
    QList<MapCircle> buildCoverageCircles(bool overlayOn, double zoom) const;
    QList<WorkedSquareShade> buildWorkedSquareShades(bool overlayOn, const QString& clickedGrid) const;
    // The worked square (upper case) that `point` lies in while the worked grids are drawn; empty
    // when none.
    QString workedSquareAt(bool overlayOn, const GeoPoint& point) const;

    // The details box of a clicked square, as numbers for the screen to word.
    struct ClickedDetails {
        double bearingDeg;    // initial bearing from `from` to the square's centre, [0, 360)
        QString compassPoint; // "N", "NE", ... "NW"
        double furthestKm;    // greatest of the centre and every full locator logged there
        int qsoCount;
    };
    std::optional<ClickedDetails> clickedDetails(const QString& square, const GeoPoint& from) const;

private:
    // Each distinct text keeps the rank of its newest contact: its place in the log, smaller is
    // newer (saved contacts get ranks below zero). A list runs newest first with its ranks beside
    // it in ascending order, so an entry is found by binary search on the rank held in a hash
    // rather than by comparing texts.
    struct Square {
        std::optional<GeoPoint> centre;
        int rank = 0;
        QStringList callsigns;
        QList<int> callsignRanks;
        QStringList fullGrids;
        QList<int> fullGridRanks;
        int qsoCount = 0;
    };
    bool wantsMarkers(bool overlayOn) const;
    void clearTables();
    // Takes in one contact with its grid upper-cased and callsign trimmed; `inFront` when it is
    // newer than every contact so far, else older.
    void take(const QString& grid, const QString& callsign, int rank, bool inFront);

    bool m_huntingEnabled = false;
    bool m_showWorkedGrids = false;
    bool m_showCoverageCircles = false;
    bool m_showGridLines = false;
    std::optional<GeoPoint> m_homePoint;
    QStringList m_workedGrids;
    QList<int> m_workedGridRanks; // beside m_workedGrids
    // Squares are keyed by their four characters packed into one number, which hashes and compares
    // without touching string data; reading a large log is mostly these lookups.
    QHash<quint64, Square> m_squares;
    // One table for all squares rather than two small ones in each: tens of thousands of tiny hashes
    // cost more to build than the log takes to read. A full grid begins with its square, so it is a
    // key on its own.
    QHash<std::pair<quint64, QString>, int> m_callsignRanks;
    QHash<QString, int> m_fullGridRanks;
    int m_frontRank = 0; // rank of the newest contact taken in
};
