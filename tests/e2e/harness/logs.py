"""Made-up but realistic QSO logs as this program stores them (qso_log.json): unique callsigns, a
few dozen satellites (named as the catalogue names them, as the form suggests), modes and grids, ten
years of contacts, some logged to the minute, some with reports and the satellite mode."""

import datetime
import json

SATELLITES = ["AO-91", "SO-50", "ISS", "RS-44", "AO-7", "FO-29", "IO-117", "PO-101", "TEVEL-1", "CAS-4A",
              "XW-2A", "JO-97", "AO-27", "LILACSAT-2 (CAS-3H)", "HO-113 (XW-3)"]
MODES = ["FM", "SSB", "CW", "FT4", "APRS"]
# Uplink and downlink (band, MHz) pairs whose bands agree with their frequencies.
RADIOS = [("2M", "145.850", "70CM", "436.795"), ("70CM", "435.640", "2M", "145.965"),
          ("2M", "145.950", "10M", "29.450")]


def _base36(n):
    digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    out = ""
    while True:
        n, r = divmod(n, 36)
        out = digits[r] + out
        if n == 0:
            return out


def contact(i):
    day = datetime.date(2016, 1, 1) + datetime.timedelta(days=(i * 7) % 3650)
    seconds = (i * 97) % 86400
    hhmm = "%02d:%02d" % (seconds // 3600, seconds // 60 % 60)
    stamp = datetime.datetime(day.year, day.month, day.day, 12) + datetime.timedelta(seconds=i % 40000)
    grid = "%s%s%d%d" % (chr(65 + i % 18), chr(65 + (i // 18) % 18), i % 10, (i // 10) % 10)
    if i % 4 == 0:
        grid += chr(97 + i % 24) + chr(97 + (i // 24) % 24)
    band, freq, rx_band, rx_freq = RADIOS[i % len(RADIOS)]
    record = {
        "callsign": "Q%dX%s" % (i % 10, _base36(i)), "sat_name": SATELLITES[i % 15],
        "qso_date": day.strftime("%Y%m%d"), "time_on": hhmm if i % 3 == 0 else hhmm + ":%02d" % (seconds % 60),
        "mode": MODES[i % 5], "gridsquare": grid, "band": band, "freq": freq, "rx_band": rx_band,
        "rx_freq": rx_freq, "my_callsign": "QX9ZZZ", "my_gridsquare": "JN58td",
    }
    if i % 2 == 0:
        record.update({"rst_sent": "59", "rst_rcvd": "5%d" % (i % 10), "sat_mode": "V/U"})
    record.update({"propagation_mode": "SAT", "timestamp": stamp.strftime("%Y-%m-%dT%H:%M:%S.000Z")})
    return record


def log(count):
    """`count` contacts, newest first, as the store keeps them."""
    records = [contact(i) for i in range(count)]
    records.sort(key=lambda r: (r["qso_date"], r["time_on"]), reverse=True)
    return records


def log_text(count):
    return json.dumps(log(count), separators=(",", ":"))
