#!/usr/bin/env python3
"""Writes the files a Linux desktop and a Debian package want beside the program:

  <id>.desktop         the menu entry, with the names and comments of the ten languages
  <id>.metainfo.xml    AppStream data for software centres: summary, description, screenshots,
                       the releases of the shipped release notes, content rating
  changelog.gz         the Debian changelog, made from the same release notes
  kestrova.1.gz        the man page
  screenshots/         the pictures the screenshots of the metainfo name, ready to publish

usage: make_metadata.py --texts texts.json --release-notes release_notes.json --app-id ID
                        --version 4.3.0+43 --maintainer "Name <mail>" --homepage URL
                        --screenshot-base URL --shots DIR --man kestrova.1 --out DIR
"""
import argparse
import datetime
import email.utils
import gzip
import json
import pathlib
import shutil
import struct
import sys
import textwrap
from xml.sax.saxutils import escape, quoteattr

LANGUAGES = ["ar", "de", "es", "fr", "it", "ja", "pt", "ru", "zh_CN"]


def gzip_file(data: bytes, path: pathlib.Path) -> None:
    # Best compression and no time stamp or name inside, as Debian asks, so builds are repeatable.
    with open(path, "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9,
                                                mtime=0) as out:
        out.write(data)


def desktop_entry(texts: dict, app_id: str) -> str:
    lines = ["[Desktop Entry]", "Type=Application", f"Name={texts['name']}"]
    for key, field in (("GenericName", "generic_name"), ("Comment", "summary")):
        lines.append(f"{key}={texts[field]['en']}")
        lines += [f"{key}[{lang}]={texts[field][lang]}" for lang in LANGUAGES]
    lines += ["Exec=kestrova", f"Icon={app_id}", "Terminal=false", "StartupNotify=true",
              "Categories=HamRadio;Science;", f"Keywords={texts['keywords']}"]
    return "\n".join(lines) + "\n"


def release_paragraphs(notes: str):
    """The release notes as AppStream markup: paragraphs, and '•' lines as one list."""
    out, items = [], []
    for line in (l.strip() for l in notes.splitlines()):
        if line.startswith("•"):
            items.append(line.lstrip("• ").strip())
            continue
        if items:
            out.append("<ul>" + "".join(f"<li>{escape(i)}</li>" for i in items) + "</ul>")
            items = []
        if line:
            out.append(f"<p>{escape(line)}</p>")
    if items:
        out.append("<ul>" + "".join(f"<li>{escape(i)}</li>" for i in items) + "</ul>")
    return out


def png_size(path: pathlib.Path):
    head = path.read_bytes()[:24] if path.is_file() else b""
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def metainfo(texts: dict, releases: list, app_id: str, homepage: str, maintainer: str,
             screenshots: list) -> str:
    name, mail = email.utils.parseaddr(maintainer)
    x = ['<?xml version="1.0" encoding="UTF-8"?>',
         '<component type="desktop-application">',
         f"  <id>{app_id}</id>",
         "  <metadata_license>CC0-1.0</metadata_license>",
         # No licence has been chosen for the program yet (see the package's copyright file).
         "  <project_license>LicenseRef-proprietary</project_license>",
         f"  <name>{escape(texts['name'])}</name>",
         f"  <summary>{escape(texts['summary']['en'])}</summary>"]
    x += [f"  <summary xml:lang={quoteattr(lang)}>{escape(texts['summary'][lang])}</summary>"
          for lang in LANGUAGES]
    x.append(f"  <developer_name>{escape(name)}</developer_name>")
    x.append("  <description>")
    x += [f"    <p>{escape(p)}</p>" for p in texts["description"]]
    x.append("  </description>")
    x.append(f'  <launchable type="desktop-id">{app_id}.desktop</launchable>')
    x.append(f'  <url type="homepage">{escape(homepage)}</url>')
    x.append(f"  <update_contact>{escape(mail)}</update_contact>")
    x.append("  <screenshots>")
    for index, (caption, url, size) in enumerate(screenshots):
        kind = ' type="default"' if index == 0 else ""
        dims = f' width="{size[0]}" height="{size[1]}"' if size else ""
        x += [f"    <screenshot{kind}>", f"      <caption>{escape(caption)}</caption>",
              f'      <image type="source"{dims}>{escape(url)}</image>', "    </screenshot>"]
    x.append("  </screenshots>")
    x.append("  <releases>")
    for release in releases:
        x.append(f'    <release version={quoteattr(release["version"])} date={quoteattr(release["date"])}>')
        x.append("      <description>")
        x += ["        " + p for p in release_paragraphs(release.get("whatsNew", ""))]
        x.append("      </description>")
        x.append("    </release>")
    x.append("  </releases>")
    x += ["  <provides>", "    <binary>kestrova</binary>", "  </provides>",
          "  <recommends>", "    <control>pointing</control>", "    <control>keyboard</control>",
          "  </recommends>", "  <categories>", "    <category>HamRadio</category>",
          "    <category>Science</category>", "  </categories>",
          f"  <keywords>"] + [f"    <keyword>{escape(k)}</keyword>"
                              for k in texts["keywords"].split(";") if k] + ["  </keywords>"]
    # Passes and positions are asked of online services: the OARS "mild" level of sharing.
    x += ['  <content_rating type="oars-1.1">',
          '    <content_attribute id="social-info">mild</content_attribute>',
          "  </content_rating>", "</component>"]
    return "\n".join(x) + "\n"


def debian_changelog(releases: list, version: str, maintainer: str) -> str:
    entries = []
    for release in releases:
        # The newest release carries the package's full version; older ones their own.
        if not entries:
            full = version
        elif release.get("build") is not None:
            full = f"{release['version']}+{release['build']}"
        else:
            full = release["version"]
        date = datetime.datetime.strptime(release["date"], "%Y-%m-%d").replace(
            hour=12, tzinfo=datetime.timezone.utc)
        lines = [f"kestrova ({full}) unstable; urgency=medium", ""]
        for line in (l.strip() for l in release.get("whatsNew", "").splitlines()):
            if line:
                lines += textwrap.wrap(line.lstrip("• "), width=78, initial_indent="  * ",
                                       subsequent_indent="    ")
        lines += ["", f" -- {maintainer}  {email.utils.format_datetime(date)}"]
        entries.append("\n".join(lines) + "\n")
    return "\n".join(entries)


def main() -> int:
    parser = argparse.ArgumentParser()
    for option in ("texts", "release-notes", "app-id", "version", "maintainer", "homepage",
                   "screenshot-base", "shots", "man", "out"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()
    texts = json.loads(pathlib.Path(args.texts).read_text(encoding="utf-8"))
    releases = json.loads(pathlib.Path(args.release_notes).read_text(encoding="utf-8"))["releases"]
    if not releases or releases[0]["version"] != args.version.split("+")[0]:
        print(f"make_metadata.py: the newest release notes are not of {args.version}", file=sys.stderr)
        return 1
    out = pathlib.Path(args.out)
    (out / "screenshots").mkdir(parents=True, exist_ok=True)

    screenshots = []
    for shot in texts["screenshots"]:
        picture = pathlib.Path(args.shots) / f"{shot['name']}.png"
        size = png_size(picture)
        if size:
            shutil.copyfile(picture, out / "screenshots" / picture.name)
        screenshots.append((shot["caption"], f"{args.screenshot_base.rstrip('/')}/{picture.name}", size))

    (out / f"{args.app_id}.desktop").write_text(desktop_entry(texts, args.app_id), encoding="utf-8")
    (out / f"{args.app_id}.metainfo.xml").write_text(
        metainfo(texts, releases, args.app_id, args.homepage, args.maintainer, screenshots), encoding="utf-8")
    gzip_file(debian_changelog(releases, args.version, args.maintainer).encode("utf-8"), out / "changelog.gz")
    gzip_file(pathlib.Path(args.man).read_bytes(), out / "kestrova.1.gz")
    return 0


if __name__ == "__main__":
    sys.exit(main())
