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
// with the Illinois correction, which on these nearly straight edges closes in a few evaluations;
// it stops as soon as the straight line through the newest value and the other side's puts the
// crossing within the tolerance of it.
template <typename F>
double zeroBetween(F& fn, double t0, double f0, double t1, double f1) {
    int side = 0;
    double true0 = f0; // the values at the ends, without the Illinois halving
    double true1 = f1;
    for (int i = 0; i < 60 && std::fabs(t1 - t0) > kEdgeTolerance; ++i) {
        double t = t0 - f0 * (t1 - t0) / (f1 - f0);
        if (!(std::isfinite(t) && t > std::min(t0, t1) && t < std::max(t0, t1))) {
            t = 0.5 * (t0 + t1);
        }
        const double f = fn(t);
        if (!std::isfinite(f)) {
            break;
        }
        const bool likeStart = (f < 0) == (f0 < 0);
        const double otherT = likeStart ? t1 : t0;
        const double otherF = likeStart ? true1 : true0;
        const double correction = f * (otherT - t) / (otherF - f);
        if (std::isfinite(correction) && std::fabs(correction) < 0.5 * kEdgeTolerance) {
            return t + correction;
        }
        if (likeStart) {
            t0 = t;
            f0 = true0 = f;
            if (side == -1) {
                f1 *= 0.5;
            }
            side = -1;
        } else {
            t1 = t;
            f1 = true1 = f;
            if (side == 1) {
                f0 *= 0.5;
            }
            side = 1;
        }
    }
    return 0.5 * (t0 + t1);
}

struct Span {
    double start = 0;
    double end = 0;
    bool startCut = false;
    bool endCut = false;
};

// Where `fn` is below zero in [from, to]. `fn` changes by at most `rate` a second, so from a value
// f it cannot cross zero sooner than |f| / rate later: the search steps that far (at least
// `minStep`), which is few steps where the satellite is far from the shadow's edge and never
// steps over a crossing, then closes in on each one. NaN from `fn` (a failing model) ends it.
template <typename F>
QList<Span> spansBelowZero(F fn, double from, double to, double rate, double minStep) {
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
    double tp = kNaN; // the sample before t0, for the straight line through the last two
    double fp = kNaN;
    while (t0 < to) {
        const double safe = std::max(minStep, std::fabs(f0) / rate);
        // Where the line through the last two samples crosses zero, a little past it, so that one
        // step brackets an edge that comes at a steady pace.
        double ahead = safe;
        if (std::isfinite(fp) && (fp < 0) == (f0 < 0)) {
            const double cross = f0 * (t0 - tp) / (fp - f0);
            if (std::isfinite(cross) && cross > safe) {
                ahead = 1.02 * cross + 0.5;
            }
        }
        double t1 = std::min(t0 + ahead, to);
        double f1 = fn(t1);
        if (!std::isfinite(f1)) {
            break;
        }
        // Stepped further than the rate allows, and no sign change: a dip in between could have
        // crossed zero and come back unless the step is short enough for both values. Then the
        // safe step instead.
        if ((f1 < 0) == inside && t1 - t0 > safe && t1 - t0 > (std::fabs(f0) + std::fabs(f1)) / rate) {
            t1 = std::min(t0 + safe, to);
            f1 = fn(t1);
            if (!std::isfinite(f1)) {
                break;
            }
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

// The fastest the shadow margins can change, rad/s: the angle between the Earth's centre and the
// Sun seen from the satellite turns at most at the satellite's angular rate at perigee, and the
// Earth's apparent radius changes with the height, most on an eccentric orbit; with room to spare.
double marginRate(const SatelliteModel& satellite) {
    const Sgp4& model = satellite.model();
    const double n = model.meanMotion() / 60.0; // rad/s
    const double e = std::clamp(model.eccentricity(), 0.0, 0.99);
    const double perigeeRate = n * (1.0 + e) * (1.0 + e) / std::pow(1.0 - e * e, 1.5);
    return 1.15 * perigeeRate * (1.0 + 2.0 * e) + 1e-6;
}

// The shortest step of the search: a stay in the shadow shorter than this may be missed.
constexpr double kMinStep = 2.0; // s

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
    // Within a few hours the Sun moves along a short arc (0.04° an hour): a straight line between
    // its places at the ends stands for it, well under a second on the shadow's edges.
    const bool shortSpan = to - from <= 6 * 3600.0;
    const Vec3 sunFrom = sunPosition(from).teme;
    const Vec3 sunTo = shortSpan ? sunPosition(to).teme : sunFrom;
    const auto sunAt = [&](double t) {
        if (!shortSpan) {
            return sunPosition(t).teme;
        }
        const double f = (t - from) / (to - from);
        return Vec3{sunFrom[0] + f * (sunTo[0] - sunFrom[0]), sunFrom[1] + f * (sunTo[1] - sunFrom[1]),
                    sunFrom[2] + f * (sunTo[2] - sunFrom[2])};
    };
    const auto margin = [&satellite, &sunAt](double t, bool umbra) {
        Vec3 p;
        if (!temePosition(satellite, t, p)) {
            return kNaN;
        }
        const ShadowMargins m = shadowMargins(p, sunAt(t));
        return umbra ? m.lit : m.sunlit;
    };
    const double rate = marginRate(satellite);
    for (const Span& shadow :
         spansBelowZero([&](double t) { return margin(t, false); }, from, to, rate, kMinStep)) {
        ShadowInterval interval;
        interval.enter = shadow.start;
        interval.leave = shadow.end;
        interval.enteredBefore = shadow.startCut;
        interval.leftAfter = shadow.endCut;
        // The umbra lies inside the penumbra's stay, a few seconds in from either edge.
        const QList<Span> umbra =
            spansBelowZero([&](double t) { return margin(t, true); }, shadow.start, shadow.end, rate, 0.5);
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
    // Low all the way, or in the shadow all the way: not seen. (For a pass known only by its rise
    // and set, the middle stands for the peak.)
    const auto peak = satellite.lookFrom(site, maxTime);
    if (!peak || peak->elevationDeg < kVisibleMinElevationDeg ||
        (light.shadow.size() == 1 && light.shadow.first().enteredBefore && light.shadow.first().leftAfter)) {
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
    // A stretch shorter than this may be missed.
    constexpr double kStep = 20.0;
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
