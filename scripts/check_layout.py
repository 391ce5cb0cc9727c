#!/usr/bin/env python3
"""Checks the layout rule of the source tree.

Files outside ui/ folders, src/shell/ and src/app/ build into kestrova_core: they
never include a QtWidgets header, nor a header from a ui/ folder or the shell.
Files under src/platform/ (its ui/ folder too) include nothing from the folders
above them: the shell, core or any feature.

usage: check_layout.py <QtWidgets include folder> <src folder>
Exits 1 and names every offending line when the rule is broken.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def widget_headers(widgets_dir: pathlib.Path) -> set:
    # Qt's forwarding headers (QLabel, QtWidgets, ...) and the lower-case ones (qlabel.h).
    return {p.name for p in widgets_dir.iterdir() if p.is_file()}


def is_ui_side(rel: pathlib.PurePosixPath) -> bool:
    parts = rel.parts
    return "ui" in parts[:-1] or parts[0] in ("shell", "app")


def check(src: pathlib.Path, widgets: set) -> list:
    problems = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".in") or not path.is_file():
            continue
        rel = pathlib.PurePosixPath(path.relative_to(src).as_posix())
        in_platform = rel.parts[0] == "platform"
        if is_ui_side(rel) and not in_platform:
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, name = m.groups()
            target = pathlib.PurePosixPath(name)
            why = None
            if in_platform and kind == '"' and len(target.parts) > 1 and target.parts[0] != "platform":
                why = "includes code from above the platform layer"
            elif is_ui_side(rel):
                pass
            elif kind == "<" and (target.parts[0] == "QtWidgets" or name in widgets):
                why = "includes a widget header"
            elif kind == '"' and len(target.parts) > 1 and is_ui_side(target):
                why = "includes screen code"
            if why:
                problems.append(f"src/{rel}:{number}: {why} ({name})")
    return problems


def main() -> int:
    if len(sys.argv) != 3:
        print("usage: check_layout.py <QtWidgets include folder> <src folder>", file=sys.stderr)
        return 2
    widgets_dir, src = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    widgets = widget_headers(widgets_dir)
    if not widgets:
        print(f"no QtWidgets headers found in {widgets_dir}", file=sys.stderr)
        return 2
    problems = check(src, widgets)
    for problem in problems:
        print(problem)
    if problems:
        print("Files outside ui/ folders build into kestrova_core: move widget code into its folder's ui/.")
        return 1
    print(f"layout: the core/UI boundary holds in {src}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
