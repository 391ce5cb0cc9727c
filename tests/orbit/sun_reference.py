"""Reference values for the Sun and the Earth's shadow from independent libraries.

Reads one JSON request on standard input and writes the answers as JSON on standard output. The
Sun comes from PyEphem (VSOP87, arc-second precision); the satellites from Skyfield's own SGP4,
with Skyfield's precession, nutation and sidereal time. Exit status 3 when a library is missing,
so the test can skip.
"""

import json
import math
import sys
from datetime import datetime, timezone

try:
    import ephem
    import numpy as np
    from skyfield.api import EarthSatellite, load
except ImportError as missing:
    print(f"missing: {missing}", file=sys.stderr)
    sys.exit(3)

TS = load.timescale()
AU_KM = 149597870.7
EARTH_KM = 6378.137
SUN_KM = 695700.0
STRETCH = 1.0 / (1.0 - 1.0 / 298.257223563)


def ephem_date(unix):
    return ephem.Date(datetime.fromtimestamp(unix, timezone.utc).replace(tzinfo=None))


def sky_time(unix):
    # Through a calendar date: counting seconds from 1970 in Skyfield would add the leap seconds.
    return TS.from_datetime(datetime.fromtimestamp(unix, timezone.utc))


def sun_case(case):
    t = case["t"]
    date = ephem_date(t)
    sun = ephem.Sun()
    sun.compute(date, epoch=date)  # apparent, true equator and equinox of date
    greenwich = ephem.Observer()
    greenwich.date = date
    gast = math.degrees(float(greenwich.sidereal_time()))  # with UT1 taken as UTC, as the program does
    ra = math.degrees(float(sun.g_ra)) - gast
    dec = float(sun.g_dec)
    fixed = [math.cos(dec) * math.cos(math.radians(ra)), math.cos(dec) * math.sin(math.radians(ra)),
             math.sin(dec)]
    site = ephem.Observer()
    site.lat = str(case["lat"])
    site.lon = str(case["lon"])
    site.elevation = case["h"]
    site.pressure = 0  # no refraction
    site.date = date
    sun.compute(site)
    return {"fixed": fixed, "az": math.degrees(float(sun.az)), "el": math.degrees(float(sun.alt))}


def sun_of_date(unix, matrix):
    """The Sun's astrometric position (light time allowed for) in km, true equator of date."""
    sun = ephem.Sun()
    sun.compute(ephem_date(unix))
    ra, dec, r = float(sun.a_ra), float(sun.a_dec), sun.earth_distance * AU_KM
    icrs = np.array([r * math.cos(dec) * math.cos(ra), r * math.cos(dec) * math.sin(ra), r * math.sin(dec)])
    return matrix @ icrs


def margins(sat, sun):
    r = np.array([sat[0], sat[1], sat[2] * STRETCH])
    s = np.array([sun[0], sun[1], sun[2] * STRETCH])
    d = s - r
    rn, dn = np.linalg.norm(r), np.linalg.norm(d)
    earth = math.asin(EARTH_KM / rn)
    disc = math.asin(SUN_KM / dn)
    apart = math.acos(max(-1.0, min(1.0, float(-(r @ d) / (rn * dn)))))
    return apart - (earth + disc), apart - (earth - disc)


class Shadow:
    def __init__(self, case):
        self.sat = EarthSatellite(case["tle1"], case["tle2"], ts=TS)

    def margin(self, unix, umbra):
        t = sky_time(unix)
        matrix = t.M
        sat = matrix @ self.sat.at(t).position.km
        return margins(sat, sun_of_date(unix, matrix))[1 if umbra else 0]

    def edge(self, a, b, umbra):
        fa = self.margin(a, umbra)
        while b - a > 0.01:
            m = 0.5 * (a + b)
            fm = self.margin(m, umbra)
            if (fm < 0) == (fa < 0):
                a, fa = m, fm
            else:
                b = m
        return 0.5 * (a + b)

    def spans(self, start, end, umbra, step=2.0):
        times = list(np.arange(start, end, step)) + [end]
        values = [self.margin(t, umbra) for t in times]
        out = []
        inside = values[0] < 0
        current = {"start": start, "start_cut": True} if inside else None
        for (t0, f0), (t1, f1) in zip(zip(times, values), zip(times[1:], values[1:])):
            if (f1 < 0) != inside:
                e = self.edge(t0, t1, umbra)
                if inside:
                    current.update(end=e, end_cut=False)
                    out.append(current)
                    current = None
                else:
                    current = {"start": e, "start_cut": False}
                inside = not inside
        if inside:
            current.update(end=end, end_cut=True)
            out.append(current)
        return out


def shadow_case(case):
    shadow = Shadow(case)
    out = []
    for stay in shadow.spans(case["from"], case["to"], False):
        entry = {"enter": stay["start"], "leave": stay["end"], "entered_before": stay["start_cut"],
                 "left_after": stay["end_cut"]}
        umbra = shadow.spans(stay["start"], stay["end"], True, step=1.0)
        if umbra:
            entry["umbra_enter"] = umbra[0]["start"]
            entry["umbra_leave"] = umbra[-1]["end"]
        out.append(entry)
    return out


def terminator_case(case):
    """The latitude nearest the equator on the meridian where the Sun's centre is at the elevation."""
    date = ephem_date(case["t"])
    sun = ephem.Sun()
    site = ephem.Observer()
    site.lon = str(case["lon"])
    site.pressure = 0
    site.date = date

    def alt(lat):
        site.lat = str(lat)
        sun.compute(site)
        return math.degrees(float(sun.alt)) - case["elevation"]

    lats = [x / 10.0 for x in range(-899, 900, 5)]
    values = [alt(x) for x in lats]
    best = None
    for (a, fa), (b, fb) in zip(zip(lats, values), zip(lats[1:], values[1:])):
        if (fa < 0) != (fb < 0):
            while b - a > 1e-5:
                m = 0.5 * (a + b)
                if (alt(m) < 0) == (fa < 0):
                    a = m
                else:
                    b = m
            root = 0.5 * (a + b)
            if best is None or abs(root) < abs(best):
                best = root
    return best


def main():
    request = json.load(sys.stdin)
    answer = {
        "sun": [sun_case(c) for c in request.get("sun", [])],
        "shadow": [shadow_case(c) for c in request.get("shadow", [])],
        "terminator": [terminator_case(c) for c in request.get("terminator", [])],
    }
    json.dump(answer, sys.stdout)


if __name__ == "__main__":
    main()
