"""The QSO list: imports through the file dialog, the ADIF export read by another reader, a large log
round trip, and the QSL card."""

import json
import time
from pathlib import Path

import pytest

from conftest import RETURNING_USER, only_satellites
from harness import a11y, adif, logs

FIXTURES = Path(__file__).resolve().parent / "fixtures"
MENU = "Import, export and clear"
# Entries of the list's menu, from the top (separators do not count).
IMPORT_JSON, IMPORT_ADIF, SHARE_ADIF, CLEAR_LIST = 1, 2, 6, 9


def stored(callsign, satellite, date, time_on, grid, mode, band, freq, rx_band, rx_freq, timestamp):
    """A contact as this program keeps it in its log."""
    return {"callsign": callsign, "sat_name": satellite, "qso_date": date, "time_on": time_on, "mode": mode,
            "gridsquare": grid, "band": band, "freq": freq, "rx_band": rx_band, "rx_freq": rx_freq,
            "my_callsign": "QX9ZZZ", "my_gridsquare": "JN58td", "propagation_mode": "SAT",
            "timestamp": timestamp}


# The second contact was written by an older version (older keys, a time without seconds), the
# fourth has no grid.
LOG = [
    stored("QX1ABC", "ISS", "20240315", "14:30:00", "JN48", "FM", "2M", "145.990", "70CM", "437.800",
           "2024-03-15T14:31:02.000Z"),
    {"callsign": "QX2AAA", "satellite": "SO-50", "qsoDate": "20240501", "timeOn": "12:03", "mode": "FM",
     "grid": "FN31pr", "txBand": "2M", "txFreq": "145.850", "rxBand": "70CM", "rxFreq": "436.795",
     "myCallsign": "QX9ZZZ", "myGrid": "JN58td", "timestamp": "2024-05-01T12:10:00.000Z"},
    stored("QX4CCC", "RS-44", "20231231", "23:59:59", "KP20le45", "SSB", "70CM", "435.640", "2M", "145.965",
           "2024-01-01T00:05:00.000Z"),
    stored("QX8GGG", "AO-7", "20240101", "00:00:00", "", "SSB", "2M", "145.950", "10M", "29.450",
           "2024-01-01T00:02:00.000Z"),
]


def start_with_log(kestrova, log):
    """The program started on a data folder that holds this log (as qso_log.json)."""
    return kestrova(dict(RETURNING_USER, **only_satellites("ISS")), data={"qso_log.json": json.dumps(log)})


def open_list(user, count):
    user.go("New QSO")
    user.press(role_name="push button", name_is="View LIST")
    user.find(role_name="label", name_is="QSO List (%d)" % count)


IMPORTS = [
    # The HF contact (no satellite) is left out; LoTW's name of the ISS and a callsign in small
    # letters come in as they are logged here.
    pytest.param([], IMPORT_ADIF, "other_logger.adi", "3 QSOs imported successfully (1 skipped)", {
        "QX2AAA": ("SO-50", "Grid: FN31pr", "Time: 12:03"),
        "QX3BBB": ("ISS", "Time: 18:15:30"),
        "QX4CCC": ("RS-44", "Date: 05/03/2024", "Grid: KP20le45")}, id="adif-of-another-logger"),
    # QX1ABC is in the log already.
    pytest.param(LOG[:1], IMPORT_JSON, "kestrova_export.json", "2 QSOs imported successfully (1 duplicate ignored)", {
        "QX6EEE": ("AO-91", "Time: 16:04:05", "Grid: JO62qm"),
        "QX7FFF": ("SO-50", "Date: 06/11/2024", "Grid: KN04")}, id="json-of-this-program"),
]


@pytest.mark.parametrize("log, entry, fixture, said, imported", IMPORTS)
def test_import_through_the_file_dialog(kestrova, log, entry, fixture, said, imported):
    user = start_with_log(kestrova, log)
    open_list(user, len(log))
    user.pick_from_menu(MENU, entry)
    user.find(role_name="dialog", name_has="to import", timeout=10)
    user.file_dialog(FIXTURES / fixture, accept="Open")
    user.wait_text(said)
    user.find(role_name="label", name_is="QSO List (%d)" % (len(log) + len(imported)))
    for callsign, parts in imported.items():
        shown = a11y.name(user.find(role_name="table cell", name_has=callsign + ","))
        assert all(part in shown for part in parts), (parts, shown)
    stored = json.loads((user.program.data / "qso_log.json").read_text(encoding="utf-8"))
    assert sorted(r["callsign"] for r in stored) == sorted([r["callsign"] for r in log] + list(imported))


def logged_value(record, key, older):
    return record.get(key, record.get(older, ""))


def test_adif_export_read_back_by_another_reader(kestrova):
    user = start_with_log(kestrova, LOG)
    open_list(user, len(LOG))
    user.pick_from_menu(MENU, SHARE_ADIF)
    user.find(role_name="dialog", name_has="ADIF")
    saved = user.save_shared_file(user.program.home / "Documents" / "log.adi")
    header, records = adif.read(saved.read_bytes())
    assert header.get("PROGRAMID") == "Kestrova", header
    assert len(records) == len(LOG), records
    by_call = {r["CALL"]: r for r in records}
    for contact in LOG:
        got = by_call[contact["callsign"]]
        time_on = logged_value(contact, "time_on", "timeOn").replace(":", "")
        expected = {
            "CALL": contact["callsign"],
            "QSO_DATE": logged_value(contact, "qso_date", "qsoDate"),
            "TIME_ON": time_on,  # a time logged to the minute is exported to the minute
            "GRIDSQUARE": logged_value(contact, "gridsquare", "grid"),
            "SAT_NAME": logged_value(contact, "sat_name", "satellite"),
        }
        shown = {key: got.get(key, "") for key in expected}
        assert shown == expected, got


def test_date_filter_calendar_button_is_named_for_what_it_does(kestrova):
    user = start_with_log(kestrova, LOG)
    open_list(user, len(LOG))
    for caption in ("From Date", "To Date"):
        field = user.find(role_name="text", name_is=caption)
        buttons = [a11y.name(b) for b in a11y.find_all(field, role_name="push button")]
        assert buttons == ["Choose a date"], (caption, buttons)


# What the ADIF export writes of each stored member (BAND and BAND_RX agree with the frequencies here).
ADIF_OF = {"callsign": "CALL", "qso_date": "QSO_DATE", "mode": "MODE", "gridsquare": "GRIDSQUARE",
           "band": "BAND", "freq": "FREQ", "rx_band": "BAND_RX", "rx_freq": "FREQ_RX",
           "my_callsign": "STATION_CALLSIGN", "my_gridsquare": "MY_GRIDSQUARE", "sat_name": "SAT_NAME",
           "rst_sent": "RST_SENT", "rst_rcvd": "RST_RCVD", "sat_mode": "SAT_MODE"}


def test_a_large_log_round_trips_through_adif(kestrova):
    count = 100_000
    log = logs.log(count)
    user = kestrova(dict(RETURNING_USER, **only_satellites("ISS")), data={"qso_log.json": json.dumps(log)})
    user.go("New QSO")
    user.press(role_name="push button", name_is="View LIST", timeout=60)
    user.find(role_name="label", name_is="QSO List (%d)" % count, timeout=120)

    user.pick_from_menu(MENU, SHARE_ADIF)
    user.find(role_name="dialog", name_has="ADIF", timeout=120)
    saved = user.save_shared_file(user.program.home / "Documents" / "log.adi")
    # Read by the suite's own reader, not the program's: every contact, every field as logged.
    _, records = adif.read(saved.read_bytes())
    assert len(records) == count, len(records)
    by_call = {r["CALL"]: r for r in records}
    for contact in log:
        got = by_call[contact["callsign"]]
        expected = {field: contact.get(key, "") for key, field in ADIF_OF.items()}
        expected["TIME_ON"] = contact["time_on"].replace(":", "")
        shown = {field: got.get(field, "") for field in expected}
        assert shown == expected, (contact, got)

    # The log emptied and the file imported again: the same contacts come back.
    user.pick_from_menu(MENU, CLEAR_LIST)
    user.press(role_name="push button", name_is="Clear All", timeout=30)
    user.find(role_name="label", name_is="QSO List (0)", timeout=60)
    user.pick_from_menu(MENU, IMPORT_ADIF)
    user.find(role_name="dialog", name_has="to import", timeout=10)
    user.file_dialog(saved, accept="Open")
    user.wait_text("%d QSOs imported successfully" % count, timeout=240)
    user.find(role_name="label", name_is="QSO List (%d)" % count, timeout=120)
    back = json.loads((user.program.data / "qso_log.json").read_text(encoding="utf-8"))
    assert len(back) == count

    def contact_of(record):  # everything but the time it was written to the log
        return {k: v for k, v in record.items() if k != "timestamp" and v != ""}

    imported = {r["callsign"]: contact_of(r) for r in back}
    for contact in log:
        assert imported.get(contact["callsign"]) == contact_of(contact), (contact, imported.get(contact["callsign"]))


def png_size(path):
    data = Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", data[:8]
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")


def test_qsl_card_is_previewed_then_shared_from_the_table(kestrova):
    user = start_with_log(kestrova, LOG)
    open_list(user, len(LOG))
    user.press(role_name="push button", name_is="Show as a table")
    cell = user.find(role_name="table cell", name_is="QX4CCC")
    a11y.click(user.display, cell)
    time.sleep(0.3)
    user.keys("Menu")  # the contact's actions, the QSL card first
    time.sleep(0.8)
    user.keys("Down", "Return")
    # The card is shown before it goes anywhere.
    preview = user.find(role_name="dialog", name_is="QSL card for QX4CCC", timeout=10)
    assert a11y.find(preview, role_name="push button", name_is="Print…")
    user.screenshot("qsl_preview")
    user.press(role_name="push button", name_is="Share…")
    saved = user.save_shared_file(user.program.home / "Documents" / "card.png")
    assert png_size(saved) == (1400, 900)  # a QSL card's 140 × 90 mm
