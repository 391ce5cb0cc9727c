"""The program's own label tables, read from its sources, to tell an untranslated name."""

import re
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
_ENTRY = re.compile(r'\{LabelKey::(\w+),\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\}')


_ESCAPE = re.compile(r'\\(u[0-9a-fA-F]{4}|U[0-9a-fA-F]{8}|.)')


def _unescape(literal):
    """The text of a C++ string literal's body (the tables write UTF-8, with a few escapes)."""
    def one(match):
        code = match.group(1)
        if code[0] in "uU" and len(code) > 1:
            return chr(int(code[1:], 16))
        return {"n": "\n", "t": "\t"}.get(code, code)
    return _ESCAPE.sub(one, literal)


def table(code):
    text = (ROOT / "src/i18n" / ("labels_%s.cpp" % code)).read_text(encoding="utf-8")
    out = {}
    for key, literal in _ENTRY.findall(text):
        parts = re.findall(r'"((?:[^"\\]|\\.)*)"', literal)
        out[key] = _unescape("".join(parts))
    return out


def english_only_texts(code):
    """English texts whose translation in that language differs: seeing one there is a fault."""
    english, other = table("en"), table(code)
    return {text for key, text in english.items() if other.get(key, text) != text and len(text) > 2}


ARABIC = re.compile(r"[\u0600-\u06FF]")


def say(code, english):
    """The text that language shows where English shows `english` (a whole label)."""
    english_table = table("en")
    for key, text in english_table.items():
        if text == english:
            return table(code).get(key, text)
    raise KeyError("no label reads %r in English" % english)
