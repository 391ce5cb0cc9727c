#!/usr/bin/env python3
"""Range rate of a satellite seen from a station, by Skyfield, as an independent reference.

Reads one JSON object on standard input:
  {"line1": ..., "line2": ..., "lat": deg, "lon": deg, "alt_m": m, "times": [unix seconds, ...]}
and prints one range rate per time, km/s (positive while receding), one a line.

UT1 is taken equal to UTC (a constant delta T of 69.184 s, right for 2017-2025), as the engine
under test does; the comparison is then about the orbit, the frames and the geometry.
Exits with 77 when Skyfield is not installed.
"""
import json
import sys

try:
    from skyfield.api import EarthSatellite, load, wgs84
except ImportError:
    sys.exit(77)

from datetime import datetime, timezone


def main():
    job = json.load(sys.stdin)
    ts = load.timescale(delta_t=69.184)
    sat = EarthSatellite(job["line1"], job["line2"], ts=ts)
    station = wgs84.latlon(job["lat"], job["lon"], elevation_m=job.get("alt_m", 0))
    for unix in job["times"]:
        # The day from the calendar and the second of the day apart: a Julian date in one float
        # resolves only 40 us, and near the closest approach the range rate changes by 0.1 m/s
        # in a millisecond.
        days = unix // 86400
        day = datetime.fromtimestamp(days * 86400, tz=timezone.utc)
        t = ts.utc(day.year, day.month, day.day, 0, 0, unix - days * 86400)
        rel = (sat - station).at(t)
        r = rel.position.km
        v = rel.velocity.km_per_s
        dist = (r[0] ** 2 + r[1] ** 2 + r[2] ** 2) ** 0.5
        print(repr((r[0] * v[0] + r[1] * v[1] + r[2] * v[2]) / dist))


main()
