#pragma once

// The Maidenhead grid drawn over the map: which lines and labels a view gets, by zoom.

#include "geo/geo_point.h"
#include "map/geo_bounds.h"

#include <QList>
#include <QRgb>
#include <QString>

// How the grid looks at one range of zoom. Steps are in degrees; widths and sizes in logical
// pixels; colours are ARGB.
struct GridLevel {
    double minZoom;
    double latStep;
    double lonStep;
    int precision; // locator characters of a label
    double lineWidth;
    QRgb lineColour;
    QRgb labelColour;
    int labelSize;        // point size of a label's text
    int labelLimit;       // at most this many labels in a view
    double densityFactor; // how much of the view's cells may be labelled before thinning
};

// The level used at `zoom` (the finest level whose minimum zoom it reaches).
const GridLevel& gridLevelForZoom(double zoom);

struct GridLine {
    GeoPoint from;
    GeoPoint to;
};

struct GridLabel {
    GeoPoint centre; // centre of the labelled cell
    QString text;    // its locator at the level's precision
};

// The edges of a coarser level drawn over the finer one, so that fields and squares still stand
// out among subsquare lines: heavier the coarser they are.
struct GridEdges {
    const GridLevel* level = nullptr; // whose colour they take
    double lineWidth = 0;             // logical pixels
    QList<GridLine> lines;
};

struct GridOverlay {
    const GridLevel* level = nullptr; // null when empty
    QList<GridLine> lines;
    QList<GridLabel> labels;
    // From the next coarser level up to the fields; empty while the fields (or a coarser frame)
    // are the level. A line here also lies in `lines`: these are drawn over them.
    QList<GridEdges> coarser;
};

// The lines and labels for a view: straight two-point lines clipped to the view (and to +-85 degrees
// of latitude for the meridians), labels thinned so a view never holds more than its level allows,
// and the edges of the coarser levels. Empty when a bound or the zoom is not a finite number.
GridOverlay generateGridLines(const GeoBounds& bounds, double zoom);

// Characters of the locator shown for the camera centre at `zoom` (2, 4, 6 or 8).
int centreLocatorPrecision(double zoom);

// The zoom at which the view jumps to show two points about `distanceKm` apart (already scaled by
// the caller's margin): 1.5 for the widest distances up to 11 for the nearest.
double zoomForJumpDistance(double distanceKm);
