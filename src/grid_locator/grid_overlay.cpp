#include "grid_locator/grid_overlay.h"

#include "geo/grid_converter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Finest first; the first row whose minimum the zoom reaches is used.
const GridLevel kLevels[] = {
    {11.0, 1.0 / 240.0, 1.0 / 120.0, 8, 0.8, 0x999C27B0, 0xFF7B1FA2, 8, 30, 0.25},
    {8.0, 1.0 / 24.0, 1.0 / 12.0, 6, 1.0, 0x994CAF50, 0xFF388E3C, 10, 45, 0.4},
    {5.0, 1.0, 2.0, 4, 1.5, 0xB32196F3, 0xFF1976D2, 12, 64, 0.6},
    {3.0, 10.0, 20.0, 2, 2.0, 0xCCF44336, 0xFFD32F2F, 14, 36, 0.8},
    {2.0, 30.0, 60.0, 2, 2.5, 0xCCF44336, 0xFFD32F2F, 16, 25, 1.0},
    {-std::numeric_limits<double>::infinity(), 60.0, 120.0, 2, 3.0, 0x99F44336, 0xFFD32F2F, 18, 16, 1.0},
};

// A view runs past +-180 only by whole worlds; clamping absurd ones keeps every line index an exact
// integer (a million degrees at 240 lines a degree is far inside 2^53).
constexpr double kMaxViewDegrees = 1.0e6;

constexpr double kMeridianLatLimit = 85.0;

// The fields' level: the coarsest whose edges are drawn over a finer one.
constexpr double kFieldLevelZoom = 3.0;

// Positions along one axis as whole multiples of its step. Steps under a degree are 1/n of a
// degree and are computed as k / n: 1/120 has no exact binary form, and k * (1/120.0) can land a
// hair past +-180 and lose the edge line.
class Axis {
public:
    explicit Axis(double step)
        : m_step(step)
        , m_perDegree(step < 1.0 ? std::round(1.0 / step) : 0.0) {}
    double step() const { return m_step; }
    double at(double k) const { return m_perDegree > 0.0 ? k / m_perDegree : k * m_step; }
    double index(double degrees) const {
        return m_perDegree > 0.0 ? degrees * m_perDegree : degrees / m_step;
    }

private:
    double m_step;
    double m_perDegree;
};

// First i in [0, n) at which a condition that switches from false to true holds; n when never.
template <typename Condition>
qint64 firstWhere(qint64 n, Condition holds) {
    qint64 lo = 0;
    qint64 hi = std::max<qint64>(n, 0);
    while (lo < hi) {
        const qint64 mid = lo + (hi - lo) / 2;
        if (holds(mid)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

// The rows (or columns) of the label walk that can hold a label: the line lies on the globe and
// the cell centre inside both the view and the globe. Those conditions each hold on one unbroken
// run of indices, so the walk can start and stop at the run's ends instead of stepping over
// thousands of empty rows; indices still count from the first line of the view.
struct Run {
    qint64 begin;
    qint64 end;
};
Run labelRun(const Axis& axis, double firstK, qint64 count, double viewMin, double viewMax, double globe) {
    const double half = axis.step() / 2.0;
    const qint64 begin = firstWhere(count, [&](qint64 i) {
        const double line = axis.at(firstK + static_cast<double>(i));
        return line >= -globe && line + half >= viewMin;
    });
    const qint64 end = firstWhere(count, [&](qint64 i) {
        const double line = axis.at(firstK + static_cast<double>(i));
        return !(line <= globe && line + half <= viewMax && line + half <= globe);
    });
    return {begin, std::max(begin, end)};
}

qint64 roundUpToMultiple(qint64 value, qint64 factor) {
    return (value + factor - 1) / factor * factor;
}

// The meridians and parallels of `level` inside the view: only those on the globe are visited,
// whatever the width of the view.
void appendLines(QList<GridLine>& lines, const GridLevel& level, double north, double south, double east,
                 double west) {
    const Axis lat(level.latStep);
    const Axis lon(level.lonStep);
    const double meridianFrom = std::max(std::floor(lon.index(west)), std::ceil(lon.index(-180.0)));
    const double meridianTo = std::min(std::ceil(lon.index(east)), std::floor(lon.index(180.0)));
    const double parallelFrom = std::max(std::floor(lat.index(south)), std::ceil(lat.index(-90.0)));
    const double parallelTo = std::min(std::ceil(lat.index(north)), std::floor(lat.index(90.0)));
    lines.reserve(lines.size() + static_cast<qsizetype>(std::max(0.0, meridianTo - meridianFrom + 1.0) +
                                                        std::max(0.0, parallelTo - parallelFrom + 1.0)));
    const double meridianSouth = std::max(south, -kMeridianLatLimit);
    const double meridianNorth = std::min(north, kMeridianLatLimit);
    for (double k = meridianFrom; k <= meridianTo; ++k) {
        const double x = lon.at(k);
        lines.append(GridLine{{meridianSouth, x}, {meridianNorth, x}});
    }
    const double parallelWest = std::max(west, -180.0);
    const double parallelEast = std::min(east, 180.0);
    for (double k = parallelFrom; k <= parallelTo; ++k) {
        const double y = lat.at(k);
        lines.append(GridLine{{y, parallelWest}, {y, parallelEast}});
    }
}

} // namespace

const GridLevel& gridLevelForZoom(double zoom) {
    for (const GridLevel& level : kLevels) {
        if (zoom >= level.minZoom) {
            return level;
        }
    }
    return kLevels[std::size(kLevels) - 1];
}

GridOverlay generateGridLines(const GeoBounds& bounds, double zoom) {
    GridOverlay out;
    if (!std::isfinite(bounds.north) || !std::isfinite(bounds.south) || !std::isfinite(bounds.east) ||
        !std::isfinite(bounds.west) || !std::isfinite(zoom)) {
        return out;
    }
    const GridLevel& level = gridLevelForZoom(zoom);
    out.level = &level;
    const auto view = [](double v) { return std::clamp(v, -kMaxViewDegrees, kMaxViewDegrees); };
    const double north = view(bounds.north);
    const double south = view(bounds.south);
    const double east = view(bounds.east);
    const double west = view(bounds.west);

    const Axis lat(level.latStep);
    const Axis lon(level.lonStep);
    const double firstLonK = std::floor(lon.index(west));
    const double lastLonK = std::ceil(lon.index(east));
    const double firstLatK = std::floor(lat.index(south));
    const double lastLatK = std::ceil(lat.index(north));

    appendLines(out.lines, level, north, south, east, west);
    // Each level up from this one to the fields adds its edges, a pixel heavier per level.
    double width = level.lineWidth;
    for (const GridLevel& coarser : kLevels) {
        if (coarser.precision < level.precision && coarser.minZoom >= kFieldLevelZoom) {
            width += 1.0;
            GridEdges edges{&coarser, width, {}};
            appendLines(edges.lines, coarser, north, south, east, west);
            out.coarser.append(std::move(edges)); // drawn in this order: the coarsest on top
        }
    }

    // Thinning: a checkerboard at skip 2, every skip-th row and column from 3 up.
    const double cells = (lastLonK - firstLonK) * (lastLatK - firstLatK);
    qint64 skip = 1;
    if (cells * level.densityFactor > level.labelLimit) {
        skip = std::clamp<qint64>(static_cast<qint64>(std::ceil(cells / level.labelLimit)), 1, 10);
    }

    const auto rowCount = static_cast<qint64>(std::max(0.0, lastLatK - firstLatK));
    const auto columnCount = static_cast<qint64>(std::max(0.0, lastLonK - firstLonK));
    const Run rows = labelRun(lat, firstLatK, rowCount, south, north, 90.0);
    const Run columns = labelRun(lon, firstLonK, columnCount, west, east, 180.0);
    const qsizetype limit = level.labelLimit;
    out.labels.reserve(limit);
    const qint64 columnStep = skip;
    qint64 r = skip >= 3 ? roundUpToMultiple(rows.begin, skip) : rows.begin;
    while (r < rows.end && out.labels.size() < limit) {
        const double centreLat = lat.at(firstLatK + static_cast<double>(r)) + lat.step() / 2.0;
        qint64 c = columns.begin;
        if (skip == 2 && (r + c) % 2 != 0) {
            ++c;
        } else if (skip >= 3) {
            c = roundUpToMultiple(c, skip);
        }
        for (; c < columns.end && out.labels.size() < limit; c += columnStep) {
            const GeoPoint centre{centreLat, lon.at(firstLonK + static_cast<double>(c)) + lon.step() / 2.0};
            QString text = GridConverter::latLngToMaidenhead(centre, level.precision);
            if (text == QLatin1String("INVALID") || text == QLatin1String("ERROR")) {
                continue;
            }
            out.labels.append(GridLabel{centre, std::move(text)});
        }
        r += skip >= 3 ? skip : 1;
    }
    return out;
}

int centreLocatorPrecision(double zoom) {
    if (zoom >= 12.0) {
        return 8;
    }
    if (zoom >= 8.5) {
        return 6;
    }
    if (zoom >= 4.5) {
        return 4;
    }
    return 2;
}

double zoomForJumpDistance(double distanceKm) {
    struct Step {
        double above;
        double zoom;
    };
    static constexpr Step kSteps[] = {
        {15000, 1.5}, {12000, 2.0}, {8000, 2.5}, {6000, 3.0}, {4000, 3.5}, {3000, 4.0},
        {2000, 4.5},  {1500, 5.0},  {1000, 5.5}, {800, 6.0},  {600, 6.5},  {400, 7.0},
        {200, 7.5},   {100, 8.0},   {50, 9.0},   {25, 10.0},
    };
    for (const Step& step : kSteps) {
        if (distanceKm > step.above) {
            return step.zoom;
        }
    }
    return 11.0;
}
