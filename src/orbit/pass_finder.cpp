#include "orbit/pass_finder.h"

#include "core/iso_time.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orbit {

namespace {
constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kRootTolerance = 0.05;        // s, AOS and LOS
constexpr double kPeakTolerance = 0.02;        // s, time of the highest elevation
constexpr double kGolden = 0.6180339887498949; // (√5 - 1) / 2

struct Sample {
    double t = 0;
    double el = 0;
    double gamma = 0; // central angle to the observer, rad
};

// The search in one place: the satellite, the site and what the step needs.
class Search {
public:
    Search(const SatelliteModel& satellite, const ObserverSite& site, const PassSearchOptions& options)
        : m_satellite(satellite)
        , m_site(site)
        , m_minEl(options.minElevationDeg)
        , m_trackStep(options.trackStepSeconds) {
        const Sgp4& model = satellite.model();
        const double n = model.meanMotion(); // rad/min
        const double e = std::min(model.eccentricity(), 0.99);
        m_period = 2.0 * std::numbers::pi / n * 60.0;
        // Fine enough that a pass barely touching the minimum still shows as a rise in the samples.
        m_fine = std::clamp(m_period / 160.0, 5.0, 600.0);
        // The fastest the angle between the satellite and the observer (seen from the Earth's
        // centre) can close: the satellite's angular rate at perigee plus the Earth's turn,
        // with room for drag, the short-period terms and the lunar-solar ones.
        const double perigeeRate = n / 60.0 * (1.0 + e) * (1.0 + e) / std::pow(1.0 - e * e, 1.5);
        m_gammaRate = 1.08 * perigeeRate + kEarthRotation;
        const double semiMajorKm = std::pow(wgs72::xke() / n, 2.0 / 3.0) * wgs72::radiusKm;
        const double apogeeKm = 1.05 * semiMajorKm * (1.0 + e);
        const double observerKm = std::sqrt(site.earthFixed()[0] * site.earthFixed()[0] +
                                            site.earthFixed()[1] * site.earthFixed()[1] +
                                            site.earthFixed()[2] * site.earthFixed()[2]);
        const double cosEl = std::cos(m_minEl * kDeg);
        const double ratio = std::min(1.0, observerKm * cosEl / apogeeKm);
        const double visible = std::acos(ratio) - m_minEl * kDeg;
        // A belt around the visibility circle that takes a fine step to cross, plus a degree for
        // the difference between geodetic and geocentric vertical. Samples are a fine step apart
        // wherever the angle is within a fine step of the belt, so the three samples around any
        // peak that reaches the circle (two fine steps) are all a fine step apart.
        m_near = visible + m_fine * m_gammaRate + 1.0 * kDeg;
    }

    double fine() const { return m_fine; }
    double period() const { return m_period; }
    bool failed() const { return m_error != Sgp4Error::none; }
    Sgp4Error error() const { return m_error; }
    double errorTime() const { return m_errorTime; }

    bool sample(double t, Sample& out) {
        Vec3 p;
        if (!m_satellite.earthFixedPosition(t, p)) {
            if (!failed()) {
                // The first failing instant of the model itself, to a second: the sample that met it
                // depends on the scan's steps, and so on where the observer stands.
                // A decaying orbit can dip below the surface at one perigee and come back at the
                // next apogee, so the first failure is looked for from the first instant sampled.
                double good = m_firstGood;
                double bad = t;
                if (m_anyGood && good < bad) {
                    constexpr double kDipStep = 5.0;
                    for (double u = good + kDipStep; u < bad; u += kDipStep) {
                        if (!m_satellite.earthFixedPosition(u, p)) {
                            bad = u;
                            break;
                        }
                        good = u;
                    }
                    while (bad - good > 1.0) {
                        const double middle = 0.5 * (good + bad);
                        (m_satellite.earthFixedPosition(middle, p) ? good : bad) = middle;
                    }
                    bad = std::ceil(bad);
                    if (m_satellite.earthFixedPosition(bad, p)) {
                        bad += 1.0; // the whole second after the last good instant
                    }
                }
                TemeState state;
                m_error = m_satellite.teme(bad, state);
                m_errorTime = bad;
            }
            return false;
        }
        if (!m_anyGood || t < m_firstGood) {
            m_firstGood = t;
        }
        m_anyGood = true;
        out.t = t;
        out.el = m_site.elevationDeg(p);
        out.gamma = m_site.centralAngle(p);
        return true;
    }

    // The next time worth looking at: far from view the satellite cannot be seen sooner.
    double stepFrom(const Sample& s) const { return std::max(m_fine, (s.gamma - m_near) / m_gammaRate); }

    double elevation(double t) {
        Vec3 p;
        if (!m_satellite.earthFixedPosition(t, p)) {
            Sample ignored;
            sample(t, ignored); // records the error
            return -90.0;
        }
        return m_site.elevationDeg(p);
    }

    // The crossing of the minimum between `below` (elevation elBelow < minimum) and `above`
    // (elAbove ≥ minimum), in either order of time: regula falsi with the Illinois correction,
    // each estimate followed by a probe a little past it, so the bracket usually closes to the
    // tolerance in four or five evaluations instead of a bisection's nine.
    double crossing(double below, double elBelow, double above, double elAbove) {
        double fb = elBelow - m_minEl;
        double fa = elAbove - m_minEl;
        int lastSide = 0;
        for (int i = 0; i < 60 && std::fabs(above - below) > kRootTolerance && !failed(); ++i) {
            const double width = above - below;
            double c = below + width * (-fb) / (fa - fb);
            // Stay clear of the ends, where a flat side would creep along.
            const double margin = 0.1 * kRootTolerance * (width > 0 ? 1.0 : -1.0);
            const double fraction = (c - below) / width;
            if (!(fraction >= 0.0 && fraction <= 1.0)) {
                c = below + 0.5 * width; // equal values at both ends
            } else if (std::fabs(c - below) < std::fabs(margin)) {
                c = below + margin;
            } else if (std::fabs(above - c) < std::fabs(margin)) {
                c = above - margin;
            }
            const double fc = elevation(c) - m_minEl;
            if (fc >= 0.0) {
                above = c;
                fa = fc;
                if (lastSide == 1) {
                    fb *= 0.5;
                }
                lastSide = 1;
            } else {
                below = c;
                fb = fc;
                if (lastSide == -1) {
                    fa *= 0.5;
                }
                lastSide = -1;
            }
            // Probe just past the estimate towards the other end: when the root lies between,
            // the bracket is closed.
            const double span = above - below;
            if (std::fabs(span) > kRootTolerance) {
                const double step = 0.45 * kRootTolerance * (span > 0 ? 1.0 : -1.0);
                const double probe = fc >= 0.0 ? above - step : below + step;
                const double fp = elevation(probe) - m_minEl;
                if (fp >= 0.0) {
                    above = probe;
                    fa = fp;
                } else {
                    below = probe;
                    fb = fp;
                }
            }
        }
        return 0.5 * (below + above);
    }

    // The highest elevation in [a, b] by Brent's method (parabolic steps where the curve is
    // smooth, golden-section steps where it is not, as at a pass right overhead).
    Sample peak(double a, double b) {
        constexpr double cgold = 1.0 - kGolden;
        const double origin = a;
        double lo = 0.0;
        double hi = b - a;
        const double tol1 = 0.5 * kPeakTolerance;
        const double tol2 = 2.0 * tol1;
        double x = lo + cgold * (hi - lo);
        double w = x, v = x;
        double fx = -elevation(origin + x);
        double fw = fx, fv = fx;
        double d = 0.0, e = 0.0;
        for (int i = 0; i < 100 && !failed(); ++i) {
            const double xm = 0.5 * (lo + hi);
            if (std::fabs(x - xm) <= tol2 - 0.5 * (hi - lo)) {
                break;
            }
            bool golden = true;
            if (std::fabs(e) > tol1) {
                const double r = (x - w) * (fx - fv);
                double q = (x - v) * (fx - fw);
                double p = (x - v) * q - (x - w) * r;
                q = 2.0 * (q - r);
                if (q > 0.0) {
                    p = -p;
                }
                q = std::fabs(q);
                const double previous = e;
                e = d;
                if (std::fabs(p) < std::fabs(0.5 * q * previous) && p > q * (lo - x) && p < q * (hi - x)) {
                    d = p / q;
                    const double u = x + d;
                    if (u - lo < tol2 || hi - u < tol2) {
                        d = xm >= x ? tol1 : -tol1;
                    }
                    golden = false;
                }
            }
            if (golden) {
                e = x >= xm ? lo - x : hi - x;
                d = cgold * e;
            }
            const double u = std::fabs(d) >= tol1 ? x + d : x + (d >= 0 ? tol1 : -tol1);
            const double fu = -elevation(origin + u);
            if (fu <= fx) {
                if (u >= x) {
                    lo = x;
                } else {
                    hi = x;
                }
                v = w;
                fv = fw;
                w = x;
                fw = fx;
                x = u;
                fx = fu;
            } else {
                if (u < x) {
                    lo = u;
                } else {
                    hi = u;
                }
                if (fu <= fw || w == x) {
                    v = w;
                    fv = fw;
                    w = u;
                    fw = fu;
                } else if (fu <= fv || v == x || v == w) {
                    v = u;
                    fv = fu;
                }
            }
        }
        Sample s;
        s.t = origin + x;
        s.el = -fx;
        return s;
    }

    PassPoint point(double t) {
        PassPoint p{t, 0, 0};
        if (const auto look = m_satellite.lookFrom(m_site, t)) {
            p.azimuthDeg = look->azimuthDeg;
            p.elevationDeg = look->elevationDeg;
        }
        return p;
    }

    SatellitePass makePass(double aos, double los, const Sample& top) {
        SatellitePass pass;
        pass.aos = aos;
        pass.los = los;
        pass.maxTime = top.t;
        const PassPoint rise = point(aos);
        const PassPoint set = point(los);
        const PassPoint high = point(top.t);
        pass.aosAzimuthDeg = rise.azimuthDeg;
        pass.losAzimuthDeg = set.azimuthDeg;
        pass.maxAzimuthDeg = high.azimuthDeg;
        pass.maxElevationDeg = high.elevationDeg;
        if (m_trackStep > 0) {
            pass.track.append(rise);
            for (double t = aos + m_trackStep; t < los; t += m_trackStep) {
                pass.track.append(point(t));
            }
            pass.track.append(set);
        }
        return pass;
    }

    double minEl() const { return m_minEl; }

private:
    const SatelliteModel& m_satellite;
    const ObserverSite& m_site;
    double m_minEl;
    double m_trackStep;
    double m_period = 0;
    double m_fine = 0;
    double m_gammaRate = 0;
    double m_near = 0;
    Sgp4Error m_error = Sgp4Error::none;
    double m_errorTime = 0;
    double m_firstGood = 0; // the earliest instant the model answered
    bool m_anyGood = false;
};
} // namespace

PassSearch findPasses(const SatelliteModel& satellite, const ObserverSite& site, double start, double end,
                      const PassSearchOptions& options) {
    PassSearch result;
    if (satellite.initError() != Sgp4Error::none) {
        result.error = satellite.initError();
        result.errorTime = start;
        return result;
    }
    Search search(satellite, site, options);
    const double m = options.minElevationDeg;
    const double fine = search.fine();
    // How far before the window a pass in progress, or after it a pass not yet over, is followed.
    const double reach = std::max(search.period(), 3600.0);
    double maxSeen = -90.0;

    auto finish = [&]() {
        result.error = search.error();
        result.errorTime = search.errorTime();
        if (result.passes.isEmpty() && !search.failed() && maxSeen < m) {
            result.visibility = Visibility::neverVisible;
        } else {
            result.visibility = Visibility::passes;
        }
        return result;
    };

    Sample prev;
    if (!search.sample(start, prev)) {
        return finish();
    }
    maxSeen = prev.el;
    bool inPass = false;
    double aos = 0;
    bool aosBefore = false;
    // The highest sample of the pass being followed and the samples either side of it.
    Sample best;
    double bestBefore = 0;
    bool bestNeedsAfter = false;
    double bestAfter = 0;

    if (prev.el >= m) {
        // Risen before the window: find the real rise, one fine step at a time backwards.
        inPass = true;
        aosBefore = true;
        best = prev;
        bestBefore = prev.t - fine;
        bestNeedsAfter = true;
        Sample back = prev;
        Sample later = prev;
        bool found = false;
        while (back.t > start - reach) {
            later = back;
            if (!search.sample(back.t - fine, back)) {
                return finish();
            }
            if (back.el > best.el) {
                best = back;
                bestBefore = back.t - fine;
                bestAfter = later.t;
                bestNeedsAfter = false;
            }
            if (back.el < m) {
                found = true;
                break;
            }
        }
        if (!found) {
            aos = start - reach; // up for longer than we follow
        } else {
            aos = search.crossing(back.t, back.el, later.t, later.el);
        }
    }

    Sample before = prev; // the sample before `prev`, for peaks between samples
    bool beforeValid = false;
    const double stop = end + fine;
    while (true) {
        const double limit = inPass ? end + reach : stop;
        if (prev.t >= limit) {
            break;
        }
        const double step = inPass ? fine : search.stepFrom(prev);
        Sample cur;
        if (!search.sample(std::min(prev.t + step, limit), cur)) {
            return finish();
        }
        maxSeen = std::max(maxSeen, cur.el);
        if (inPass && bestNeedsAfter) {
            bestAfter = cur.t;
            bestNeedsAfter = false;
        }
        if (!inPass && cur.el >= m) {
            inPass = true;
            aosBefore = false;
            aos = search.crossing(prev.t, prev.el, cur.t, cur.el);
            best = cur;
            bestBefore = prev.t;
            bestNeedsAfter = true;
        } else if (inPass && cur.el > best.el) {
            best = cur;
            bestBefore = prev.t;
            bestNeedsAfter = true;
        } else if (inPass && cur.el < m) {
            const double los = search.crossing(cur.t, cur.el, prev.t, prev.el);
            // Searched within the pass only: the sample before the rise can lie a long step back
            // (far from the epoch, with heavy drag, the orbit is faster than the step allows for),
            // and a hump there is no part of this pass.
            Sample top =
                search.peak(std::max(bestBefore, aos), std::min(bestNeedsAfter ? cur.t : bestAfter, los));
            if (top.el < best.el) {
                top = best;
            }
            if (search.failed()) {
                return finish();
            }
            SatellitePass pass = search.makePass(aos, los, top);
            pass.inProgressAtStart = aosBefore;
            result.passes.append(pass);
            inPass = false;
        } else if (!inPass && beforeValid && before.el < prev.el && prev.el >= cur.el &&
                   prev.t - before.t <= fine * 1.001 && cur.t - prev.t <= fine * 1.001 && prev.el > m - 5.0 &&
                   prev.t <= end + fine) {
            // A peak between samples that all stay under the minimum: a pass may just touch it.
            const Sample top = search.peak(before.t, cur.t);
            maxSeen = std::max(maxSeen, top.el);
            if (top.el >= m && !search.failed()) {
                const double rise = search.crossing(before.t, before.el, top.t, top.el);
                const double set = search.crossing(cur.t, cur.el, top.t, top.el);
                if (rise <= end && set >= start) {
                    SatellitePass pass = search.makePass(rise, set, top);
                    pass.inProgressAtStart = rise < start;
                    result.passes.append(pass);
                }
            }
        }
        if (search.failed()) {
            return finish();
        }
        before = prev;
        beforeValid = true;
        prev = cur;
        if (!inPass && prev.t >= stop) {
            break;
        }
    }

    if (inPass) {
        if (aosBefore) {
            // Never set within the window nor within the reach after it, and rose before it.
            result.visibility = Visibility::alwaysVisible;
            result.passes.clear();
            return result;
        }
        // Still up at the reach after the window: report it as far as it was followed.
        const Sample top = best;
        result.passes.append(search.makePass(aos, prev.t, top));
    }
    // Passes rising after the window (found while following the last one) are not part of it.
    result.passes.erase(std::remove_if(result.passes.begin(), result.passes.end(),
                                       [&](const SatellitePass& p) { return p.aos > end || p.los < start; }),
                        result.passes.end());
    return finish();
}

namespace {
QString isoOf(double t) {
    return isoUtcMillis(QDateTime::fromMSecsSinceEpoch(qint64(std::llround(t * 1000.0)), Qt::UTC));
}
} // namespace

const char* illuminationName(Illumination light) {
    switch (light) {
    case Illumination::sunlit:
        return "sunlit";
    case Illumination::penumbra:
        return "penumbra";
    case Illumination::umbra:
        return "umbra";
    }
    return "sunlit";
}

void addPassLight(PassRecord& record, const PassLight& light) {
    record.insert(QStringLiteral("light_aos"), QString::fromLatin1(illuminationName(light.atAos)));
    record.insert(QStringLiteral("light_max"), QString::fromLatin1(illuminationName(light.atMax)));
    record.insert(QStringLiteral("light_los"), QString::fromLatin1(illuminationName(light.atLos)));
    QVariantList shadow;
    for (const ShadowInterval& stay : light.shadow) {
        QVariantMap entry{{QStringLiteral("enter"), isoOf(stay.enter)},
                          {QStringLiteral("leave"), isoOf(stay.leave)}};
        if (stay.enteredBefore) {
            entry.insert(QStringLiteral("entered_before"), true);
        }
        if (stay.leftAfter) {
            entry.insert(QStringLiteral("left_after"), true);
        }
        if (stay.hasUmbra) {
            entry.insert(QStringLiteral("umbra_enter"), isoOf(stay.umbraEnter));
            entry.insert(QStringLiteral("umbra_leave"), isoOf(stay.umbraLeave));
        }
        shadow.append(entry);
    }
    record.insert(QStringLiteral("shadow"), shadow);
    record.insert(QStringLiteral("visible"), light.visible);
    if (light.visible) {
        record.insert(QStringLiteral("visible_start"), isoOf(light.visibleFrom));
        record.insert(QStringLiteral("visible_end"), isoOf(light.visibleTo));
    }
}

PassRecord toPassRecord(const SatellitePass& pass, const QString& satelliteName, const ElementSet& elements) {
    const auto iso = isoOf;
    const auto setAll = [](PassRecord& record, std::initializer_list<const char*> keys,
                           const QVariant& value) {
        for (const char* key : keys) {
            record.insert(QString::fromLatin1(key), value);
        }
    };
    const PassPoint rise =
        pass.track.isEmpty() ? PassPoint{pass.aos, pass.aosAzimuthDeg, 0.0} : pass.track.first();
    const PassPoint set =
        pass.track.isEmpty() ? PassPoint{pass.los, pass.losAzimuthDeg, 0.0} : pass.track.last();
    PassRecord record;
    setAll(record, {"satellite", "satellite_name"}, satelliteName);
    setAll(record, {"start", "start_time", "aos_time", "aos", "time"}, iso(pass.aos));
    setAll(record, {"end", "end_time", "los_time", "los"}, iso(pass.los));
    setAll(record, {"duration", "pass_duration", "length"},
           QVariantMap{{QStringLiteral("days"), 0},
                       {QStringLiteral("seconds"), qint64(std::trunc(pass.los - pass.aos))},
                       {QStringLiteral("microseconds"), 0}});
    setAll(record, {"max_elevation", "elevation", "max_el", "peak_elevation"}, pass.maxElevationDeg);
    record.insert(QStringLiteral("pass"),
                  QVariantMap{{QStringLiteral("az_el_time"),
                               QVariantList{QVariantList{pass.aosAzimuthDeg, rise.elevationDeg},
                                            QVariantList{pass.maxAzimuthDeg, pass.maxElevationDeg},
                                            QVariantList{pass.losAzimuthDeg, set.elevationDeg}}}});
    record.insert(QStringLiteral("source"), QStringLiteral("local"));
    record.insert(QStringLiteral("element_age_days"), (pass.aos - elements.epochUnixSeconds()) / 86400.0);
    record.insert(QStringLiteral("max_time"), iso(pass.maxTime));
    QVariantList track;
    track.reserve(pass.track.size());
    for (const PassPoint& p : pass.track) {
        track.append(QVariant(QVariantList{p.azimuthDeg, p.elevationDeg, iso(p.time)}));
    }
    record.insert(QStringLiteral("track"), track);
    return record;
}

} // namespace orbit
