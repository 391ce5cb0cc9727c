#!/usr/bin/env python3
"""Writes the program's title font: a bold sans face renamed to the family
"RozFontStyleMaster", so that every title style can ask for it by that name."""
import sys

from fontTools.ttLib import TTFont

FAMILY = "RozFontStyleMaster"


def main(source: str, target: str) -> None:
    font = TTFont(source)
    names = {
        1: FAMILY,
        2: "Bold",
        3: FAMILY + "-Bold",
        4: FAMILY + " Bold",
        6: FAMILY + "-Bold",
        16: FAMILY,
        17: "Bold",
    }
    table = font["name"]
    for record in list(table.names):
        if record.nameID in names:
            table.setName(names[record.nameID], record.nameID, record.platformID,
                          record.platEncID, record.langID)
    font.save(target)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
