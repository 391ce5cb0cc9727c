"""Element sets dated to now, and pass predictions worked out from them with Skyfield.

The stand-ins of CelesTrak and N2YO serve the same sets, and the N2YO stand-in answers with passes
that an independent library computed from them, so the program's own engine can be compared with it.
"""

import math
import re
import time
from datetime import datetime, timezone
from pathlib import Path

from skyfield.api import EarthSatellite, load, wgs84

_TS = load.timescale()
ROOT = Path(__file__).resolve().parents[3]


# The centre of JN58td, the home grid of the journeys' returning user.
HOME = (48.145833, 11.625)


def catalogue():
    """(name, NORAD id) of every selectable satellite, in the program's order."""
    text = (ROOT / "src/catalogue/satellite_defaults.cpp").read_text(encoding="utf-8")
    block = text.split("kSelectable[] = {", 1)[1].split("};", 1)[0]
    return [(m.group(1), int(m.group(2))) for m in re.finditer(r'\{"([^"]+)",\s*(\d+)\}', block)]


def _checksum(line):
    total = sum(int(c) if c.isdigit() else (1 if c == "-" else 0) for c in line[:68])
    return line[:68] + str(total % 10)


def element_set(name, norad, epoch=None, inclination=51.64, raan=247.46, eccentricity=0.0006703,
                perigee=130.54, anomaly=325.03, mean_motion=15.4977):
    """Two-line elements of a plausible orbit with the given epoch (UTC datetime, default now)."""
    epoch = epoch or datetime.now(timezone.utc)
    start = datetime(epoch.year, 1, 1, tzinfo=timezone.utc)
    day = (epoch - start).total_seconds() / 86400.0 + 1.0
    l1 = "1 {:05d}U 98067A   {:02d}{:012.8f}  .00016717  00000-0  10270-3 0  999".format(
        norad, epoch.year % 100, day)
    l1 = _checksum(l1.ljust(68))
    l2 = "2 {:05d} {:8.4f} {:8.4f} {:07d} {:8.4f} {:8.4f} {:11.8f}{:5d}".format(
        norad, inclination, raan % 360, int(round(eccentricity * 1e7)), perigee, anomaly % 360,
        mean_motion, 1000)
    l2 = _checksum(l2.ljust(68))
    return (name, l1, l2)


def fleet(epoch=None, iss_aos_in_minutes=12):
    """Element sets for every catalogue satellite: low orbits spread over the sky, and an ISS that
    rises over the home grid soon."""
    sets = []
    for i, (name, norad) in enumerate(catalogue()):
        if norad == 25544:
            sets.append(with_pass_soon(name, norad, *HOME, iss_aos_in_minutes, epoch=epoch))
            continue
        sets.append(element_set(name, norad, epoch, inclination=51.6 + (i * 7) % 47,
                                raan=(i * 47) % 360, anomaly=(i * 83) % 360,
                                mean_motion=14.2 + (i % 9) * 0.15))
    return sets


def as_tle_text(sets):
    return "".join(f"{name}\r\n{l1}\r\n{l2}\r\n" for name, l1, l2 in sets)


def _refine(sat, place, lo, hi, rising):
    """Bisects the horizon crossing between two instants (Skyfield times) to 0.1 s."""
    a, b = lo.tt, hi.tt
    for _ in range(40):
        mid = (a + b) / 2
        alt = (sat - place).at(_TS.tt_jd(mid)).altaz()[0].degrees
        if (alt > 0) == rising:
            b = mid
        else:
            a = mid
        if (b - a) * 86400 < 0.1:
            break
    return _TS.tt_jd((a + b) / 2)


def radio_passes(l1, l2, lat, lon, alt_m, days, min_el, start=None):
    """Passes as N2YO's radiopasses answer lists them: horizon to horizon, kept by their peak."""
    sat = EarthSatellite(l1, l2, "", _TS)
    place = wgs84.latlon(lat, lon, elevation_m=alt_m)
    t0 = _TS.from_datetime(start or datetime.now(timezone.utc))
    t1 = _TS.tt_jd(t0.tt + days)
    times, events = sat.find_events(place, t0, t1, altitude_degrees=0.0)
    passes, rise = [], None
    for t, e in zip(times, events):
        if e == 0:
            rise = t
        elif e == 2 and rise is not None:
            step = 1.0 / 86400
            aos = _refine(sat, place, _TS.tt_jd(rise.tt - 30 * step), _TS.tt_jd(rise.tt + 30 * step), True)
            los = _refine(sat, place, _TS.tt_jd(t.tt - 30 * step), _TS.tt_jd(t.tt + 30 * step), False)
            best, best_t = -90.0, aos
            n = max(2, int((los.tt - aos.tt) * 86400 / 5))
            for k in range(n + 1):
                tk = _TS.tt_jd(aos.tt + (los.tt - aos.tt) * k / n)
                el = (sat - place).at(tk).altaz()[0].degrees
                if el > best:
                    best, best_t = el, tk
            if best >= min_el:
                def az(tt):
                    return round((sat - place).at(tt).altaz()[1].degrees, 2)
                passes.append({
                    "startAz": az(aos), "startAzCompass": _compass(az(aos)),
                    "startUTC": int(round(aos.utc_datetime().timestamp())),
                    "maxAz": az(best_t), "maxAzCompass": _compass(az(best_t)), "maxEl": round(best, 2),
                    "maxUTC": int(round(best_t.utc_datetime().timestamp())),
                    "endAz": az(los), "endAzCompass": _compass(az(los)),
                    "endUTC": int(round(los.utc_datetime().timestamp())),
                })
            rise = None
    return passes


def positions(l1, l2, lat, lon, alt_m, seconds):
    sat = EarthSatellite(l1, l2, "", _TS)
    place = wgs84.latlon(lat, lon, elevation_m=alt_m)
    now = int(time.time())
    count = max(1, int(seconds))
    start = datetime.fromtimestamp(now, timezone.utc)
    t = _TS.utc(start.year, start.month, start.day, start.hour, start.minute, [start.second + k for k in range(count)])
    sub = wgs84.subpoint(sat.at(t))
    alt, az, _ = (sat - place).at(t).altaz()
    return [{"satlatitude": round(float(sub.latitude.degrees[k]), 4),
             "satlongitude": round(float(sub.longitude.degrees[k]), 4),
             "sataltitude": round(float(sub.elevation.km[k]), 2), "azimuth": round(float(az.degrees[k]), 2),
             "elevation": round(float(alt.degrees[k]), 2), "ra": 0.0, "dec": 0.0,
             "timestamp": now + k, "eclipsed": False} for k in range(count)]


def _compass(az):
    points = ["N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE", "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"]
    return points[int(math.floor((az % 360) / 22.5 + 0.5)) % 16]


def with_pass_soon(name, norad, lat, lon, aos_in_minutes, min_peak=30.0, epoch=None, **orbit):
    """An element set whose satellite rises over the place about that many minutes from now.

    A good pass of the plain orbit is found, then the orbit is turned with the Earth and advanced
    along itself so that the same ground track comes that much earlier."""
    epoch = epoch or datetime.now(timezone.utc)
    base = dict(dict(inclination=51.64, raan=247.46, eccentricity=0.0006703, perigee=130.54,
                     anomaly=325.03, mean_motion=15.4977), **orbit)
    _, l1, l2 = element_set(name, norad, epoch, **base)
    passes = [p for p in radio_passes(l1, l2, lat, lon, 0, 2, min_peak, start=epoch)]
    target = epoch.timestamp() + aos_in_minutes * 60
    later = [p for p in passes if p["startUTC"] > target]
    if not later:
        raise ValueError("no pass of that orbit to move")
    dt_days = (later[0]["startUTC"] - target) / 86400.0
    base["anomaly"] = base["anomaly"] + base["mean_motion"] * 360.0 * dt_days
    base["raan"] = base["raan"] - 360.98564736629 * dt_days
    return element_set(name, norad, epoch, **base)
