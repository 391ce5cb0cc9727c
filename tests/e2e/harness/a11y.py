"""Finding and using the program's controls through the accessibility tree, as a screen reader
user would: by role and accessible name, never by object names or coordinates."""

import subprocess
import time

import pyatspi

DEFAULT_TIMEOUT = 15


class NotFound(AssertionError):
    pass


def _safe(fn, default=None):
    try:
        return fn()
    except Exception:  # the object may go away while we look at it
        return default


def role(node):
    return _safe(node.getRoleName, "")


# Direction marks the program puts around right-to-left and mixed texts; a reader skips them.
_BIDI = dict.fromkeys(map(ord, "\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069"))


def plain(text):
    return (text or "").translate(_BIDI)


def name(node):
    return plain(_safe(lambda: node.name, "") or "")


def description(node):
    return _safe(lambda: node.description, "") or ""


def states(node):
    return _safe(lambda: node.getState(), None)


def showing(node):
    st = states(node)
    return bool(st and st.contains(pyatspi.STATE_SHOWING) and st.contains(pyatspi.STATE_VISIBLE))


def children(node):
    return [c for c in (_safe(lambda: list(node), []) or []) if c is not None]


def walk(node, only_showing=True, depth=0):
    if depth > 60:
        return
    for child in children(node):
        if only_showing and not showing(child):
            continue
        yield child
        yield from walk(child, only_showing, depth + 1)


def application(app_name="Kestrova", timeout=30):
    def find():
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            if name(app) == app_name:
                return app
        return None
    end = time.time() + timeout
    while time.time() < end:
        app = find()
        if app is not None and children(app):
            return app
        time.sleep(0.2)
    raise NotFound("no application named %r on the accessibility bus" % app_name)


def text_of(node):
    """What a screen reader says for a node: its text if it has any, else its name."""
    t = _safe(lambda: node.queryText(), None)
    if t is not None:
        value = plain(_safe(lambda: t.getText(0, -1), ""))
        if value:
            return value
    return name(node)


def matches(node, role_name=None, name_is=None, name_has=None, text_has=None):
    if role_name and role(node) != role_name:
        return False
    if name_is is not None and name(node) != name_is:
        return False
    if name_has is not None and name_has.lower() not in name(node).lower():
        return False
    if text_has is not None and text_has.lower() not in text_of(node).lower():
        return False
    return True


def find_all(root, **criteria):
    return [n for n in walk(root) if matches(n, **criteria)]


def refresh(root):
    """Forgets what the client cached: new windows and renamed controls show up."""
    _safe(root.clear_cache)


def find(root, timeout=DEFAULT_TIMEOUT, **criteria):
    end = time.time() + timeout
    while True:
        refresh(root)
        found = find_all(root, **criteria)
        if found:
            return found[0]
        if time.time() > end:
            raise NotFound("nothing showing with %s" % criteria)
        time.sleep(0.2)


def gone(root, timeout=DEFAULT_TIMEOUT, **criteria):
    end = time.time() + timeout
    while refresh(root) or find_all(root, **criteria):
        if time.time() > end:
            raise AssertionError("still showing: %s" % criteria)
        time.sleep(0.2)


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("press", "click", "activate", "Press", "Toggle", "toggle", "SetFocus"):
            action.doAction(i)
            return
    action.doAction(0)


def focus(node):
    node.queryComponent().grabFocus()


def set_text(node, value):
    """Puts text into an edit field as typing would (the field's own validation still runs)."""
    node.queryEditableText().setTextContents(value)


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def keys(display, *names):
    """Sends key presses to the focused window, as the keyboard would (xdotool key syntax)."""
    subprocess.run(["xdotool", "key", "--delay", "40", *names], check=True, env={"DISPLAY": display})


def type_text(display, value):
    subprocess.run(["xdotool", "type", "--delay", "20", value], check=True, env={"DISPLAY": display})


def click_at(display, x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True, env={"DISPLAY": display})


def dump(root, only_showing=True):
    """The tree as indented lines: role, name, text, for a failing journey's report."""
    lines = []

    def visit(node, depth):
        if depth > 40:
            return
        extra = ""
        t = text_of(node)
        if t and t != name(node):
            extra = " text=%r" % t[:80]
        desc = description(node)
        if desc:
            extra += " desc=%r" % desc[:80]
        lines.append("  " * depth + "%s %r%s" % (role(node), name(node), extra))
        for child in children(node):
            if only_showing and not showing(child):
                continue
            visit(child, depth + 1)
    visit(root, 0)
    return "\n".join(lines)


def click(display, node):
    """A mouse click in the middle of a control."""
    x, y, w, h = extents(node)
    click_at(display, x + w // 2, y + h // 2)
