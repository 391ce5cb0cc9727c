#include "orbit/earth_shadow.h"

#include "orbit/sun.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace orbit {

namespace {
constexpr double kEarthRadiusKm = 6378.137;
// The polar axis stretched by this turns the WGS-84 ellipsoid into a sphere of the equatorial radius.
constexpr double kAxisStretch = 1.0 / (1.0 - 1.0 / 298.257223563);
constexpr double kEdgeTolerance = 0.1; // s
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A crossing of zero by `fn` between t0 (value f0) and t1 (f1 of the other sign): regula falsi
// with the Illinois correction, which on these nearly straight edges closes in a few evaluations.
template <typename F>
double zeroBetween(F& fn, double t0, double f0, double t1, double f1) {
    int side = 0;
    for (int i = 0; i < 60 && std::fabs(t1 - t0) > kEdgeTolerance; ++i) {
        double t = t0 - f0 * (t1 - t0) / (f1 - f0);
        if (!(std::isfinite(t) && t > std::min(t0, t1) && t < std::max(t0, t1))) {
            t = 0.5 * (t0 + t1);
        }
        const double f = fn(t);
        if (!std::isfinite(f)) {
            break;
        }
        if (std::fabs(f) < 1e-12) {
            return t;
        }
        if ((f < 0) == (f0 < 0)) {
            t0 = t;
            f0 = f;
            if (side == -1) {
                f1 *= 0.5;
            }
            side = -1;
        } else {
            t1 = t;
            f1 = f;
            if (side == 1) {
                f0 *= 0.5;
            }
            side = 1;
        }
    }
    return 0.5 * (t0 + t1);
}

// The lowest value of `fn` in [a, b] by golden-section search, to a tenth of a second.
template <typename F>
std::pair<double, double> lowestBetween(F& fn, double a, double b) {
    constexpr double g = 0.6180339887498949;
    double x1 = b - g * (b - a);
    double x2 = a + g * (b - a);
    double f1 = fn(x1);
    double f2 = fn(x2);
    while (b - a > kEdgeTolerance && std::isfinite(f1) && std::isfinite(f2)) {
        if (f1 < f2) {
            b = x2;
            x2 = x1;
            f2 = f1;
            x1 = b - g * (b - a);
            f1 = fn(x1);
        } else {
            a = x1;
            x1 = x2;
            f1 = f2;
            x2 = a + g * (b - a);
            f2 = fn(x2);
        }
    }
    return f1 < f2 ? std::pair{x1, f1} : std::pair{x2, f2};
}

struct Span {
    double start = 0;
    double end = 0;
    bool startCut = false;
    bool endCut = false;
};

// Where `fn` is below zero in [from, to], sampled every `step`: each sign change is closed in on,
// and a dip between samples that stay above zero is searched for its lowest point, so a short
// stay at the shadow's rim is not stepped over. NaN from `fn` (a failing model) ends the search.
template <typename F>
QList<Span> spansBelowZero(F fn, double from, double to, double step) {
    QList<Span> spans;
    double t0 = from;
    double f0 = fn(t0);
    if (!std::isfinite(f0)) {
        return spans;
    }
    bool inside = f0 < 0;
    Span current;
    if (inside) {
        current.start = from;
        current.startCut = true;
    }
    double tp = kNaN; // the sample before t0
    double fp = kNaN;
    while (t0 < to) {
        const double t1 = std::min(t0 + step, to);
        const double f1 = fn(t1);
        if (!std::isfinite(f1)) {
            break;
        }
        if ((f1 < 0) != inside) {
            const double edge = zeroBetween(fn, t0, f0, t1, f1);
            if (inside) {
                current.end = edge;
                spans.append(current);
                current = Span{};
            } else {
                current.start = edge;
            }
            inside = !inside;
        } else if (!inside && std::isfinite(fp) && fp > f0 && f1 > f0 && f0 < std::max(fp - f0, f1 - f0)) {
            // A low point near zero between samples: it may dip under.
            const auto [tLow, fLow] = lowestBetween(fn, tp, t1);
            if (std::isfinite(fLow) && fLow < 0) {
                Span dip;
                dip.start = zeroBetween(fn, tp, fp, tLow, fLow);
                dip.end = zeroBetween(fn, tLow, fLow, t1, f1);
                spans.append(dip);
            }
        }
        tp = t0;
        fp = f0;
        t0 = t1;
        f0 = f1;
    }
    if (inside) {
        current.end = t0;
        current.endCut = true;
        spans.append(current);
    }
    return spans;
}

double searchStep(const SatelliteModel& satellite) {
    const double n = satellite.model().meanMotion(); // rad/min
    const double period = n > 0 ? 2.0 * std::numbers::pi / n * 60.0 : 86400.0;
    return std::clamp(period / 200.0, 5.0, 120.0);
}

bool temePosition(const SatelliteModel& satellite, double t, Vec3& position) {
    TemeState state;
    if (satellite.teme(t, state) != Sgp4Error::none) {
        return false;
    }
    position = state.position;
    return true;
}
} // namespace

ShadowMargins shadowMargins(const Vec3& satellite, const Vec3& sun) {
    const Vec3 r{satellite[0], satellite[1], satellite[2] * kAxisStretch};
    const Vec3 s{sun[0], sun[1], sun[2] * kAxisStretch};
    const Vec3 d{s[0] - r[0], s[1] - r[1], s[2] - r[2]};
    const double rn = std::sqrt(dot(r, r));
    const double dn = std::sqrt(dot(d, d));
    ShadowMargins out;
    if (rn <= kEarthRadiusKm) {
        out.sunlit = out.lit = -1.0; // inside the Earth
        return out;
    }
    const double earth = std::asin(kEarthRadiusKm / rn);
    const double disc = std::asin(std::min(1.0, kSunRadiusKm / dn));
    const double apart = std::acos(std::clamp(-dot(r, d) / (rn * dn), -1.0, 1.0));
    out.sunlit = apart - (earth + disc);
    out.lit = apart - (earth - disc);
    return out;
}

Illumination illumination(const Vec3& satellite, const Vec3& sun) {
    const ShadowMargins m = shadowMargins(satellite, sun);
    if (m.sunlit >= 0) {
        return Illumination::sunlit;
    }
    return m.lit > 0 ? Illumination::penumbra : Illumination::umbra;
}

Illumination illuminationAt(const SatelliteModel& satellite, double unixSeconds) {
    Vec3 p;
    if (!temePosition(satellite, unixSeconds, p)) {
        return Illumination::sunlit;
    }
    return illumination(p, sunPosition(unixSeconds).teme);
}

QList<ShadowInterval> shadowIntervals(const SatelliteModel& satellite, double from, double to) {
    QList<ShadowInterval> out;
    if (satellite.initError() != Sgp4Error::none || !(to > from)) {
        return out;
    }
    const auto margin = [&satellite](double t, bool umbra) {
        Vec3 p;
        if (!temePosition(satellite, t, p)) {
            return kNaN;
        }
        const ShadowMargins m = shadowMargins(p, sunPosition(t).teme);
        return umbra ? m.lit : m.sunlit;
    };
    const double step = searchStep(satellite);
    for (const Span& shadow : spansBelowZero([&](double t) { return margin(t, false); }, from, to, step)) {
        ShadowInterval interval;
        interval.enter = shadow.start;
        interval.leave = shadow.end;
        interval.enteredBefore = shadow.startCut;
        interval.leftAfter = shadow.endCut;
        // The umbra lies inside the penumbra's stay, a few seconds in from either edge.
        const QList<Span> umbra =
            spansBelowZero([&](double t) { return margin(t, true); }, shadow.start, shadow.end,
                           std::min(step, (shadow.end - shadow.start) / 4.0 + 0.5));
        if (!umbra.isEmpty()) {
            interval.hasUmbra = true;
            interval.umbraEnter = umbra.first().start;
            interval.umbraLeave = umbra.last().end;
        }
        out.append(interval);
    }
    return out;
}

PassLight passLight(const SatelliteModel& satellite, const ObserverSite& site, double aos, double maxTime,
                    double los) {
    PassLight light;
    light.atAos = illuminationAt(satellite, aos);
    light.atMax = illuminationAt(satellite, maxTime);
    light.atLos = illuminationAt(satellite, los);
    light.shadow = shadowIntervals(satellite, aos, los);

    // Seen with the eye: the Sun low enough at the observer first, the cheapest test. Within half
    // an hour the Sun's elevation bends from the straight line between its ends by under 0.1°.
    const auto sunLow = [&site](double t) {
        return sunLookAngles(site, t).elevationDeg <= kVisibleSunElevationDeg;
    };
    if (los - aos < 1800.0 &&
        std::min(sunLookAngles(site, aos).elevationDeg, sunLookAngles(site, los).elevationDeg) >
            kVisibleSunElevationDeg + 0.1) {
        return light;
    }
    const auto inShadow = [&light](double t) {
        return std::any_of(light.shadow.cbegin(), light.shadow.cend(),
                           [t](const ShadowInterval& s) { return t >= s.enter && t < s.leave; });
    };
    const auto seen = [&](double t) {
        if (inShadow(t) || !sunLow(t)) {
            return false;
        }
        const auto look = satellite.lookFrom(site, t);
        return look && look->elevationDeg >= kVisibleMinElevationDeg;
    };
    // The edges of the first stretch, to a second.
    const auto edge = [&](double seenNot, double seenYes) {
        while (std::fabs(seenYes - seenNot) > 1.0) {
            const double middle = 0.5 * (seenNot + seenYes);
            (seen(middle) ? seenYes : seenNot) = middle;
        }
        return seenYes;
    };
    constexpr double kStep = 10.0;
    double previous = aos;
    bool previousSeen = seen(aos);
    if (previousSeen) {
        light.visible = true;
        light.visibleFrom = aos;
    }
    for (double t = aos + kStep;; t += kStep) {
        const double at = std::min(t, los);
        const bool now = seen(at);
        if (now && !light.visible) {
            light.visible = true;
            light.visibleFrom = edge(previous, at);
        } else if (!now && previousSeen) {
            light.visibleTo = edge(at, previous);
            return light;
        }
        previous = at;
        previousSeen = now;
        if (at >= los) {
            break;
        }
    }
    if (light.visible) {
        light.visibleTo = los;
    }
    return light;
}

} // namespace orbit
