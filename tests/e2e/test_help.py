"""Help: the user manual opens in the desktop's PDF viewer, and a support request reaches the
e-mail program as a mailto: address."""

import time
from pathlib import Path
from urllib.parse import parse_qs, unquote, urlsplit

from conftest import RETURNING_USER, only_satellites
from harness import a11y

SUPPORT = "support@example.org"  # the stand-ins' support address


def returning_user():
    return dict(RETURNING_USER, **only_satellites("ISS"))


def wait_opened(user, count=1, timeout=5):
    end = time.time() + timeout
    while len(user.program.opened()) < count and time.time() < end:
        time.sleep(0.1)
    return user.program.opened()


def test_user_manual_opens_as_a_pdf(kestrova):
    user = kestrova(returning_user())
    user.go("About")
    user.press(role_name="push button", name_is="User Manual")
    user.press(role_name="push button", name_is="Open in System Viewer")
    opened = wait_opened(user)
    assert len(opened) == 1, opened
    url = urlsplit(opened[0])
    assert url.scheme == "file", opened
    manual = Path(unquote(url.path))
    assert manual.suffix == ".pdf", opened
    # The viewer gets a whole PDF to show, not a name of a file that is not there.
    assert manual.read_bytes()[:5] == b"%PDF-", manual
    assert manual.stat().st_size > 10_000, manual.stat().st_size


def test_support_request_reaches_the_mail_program(kestrova):
    user = kestrova(returning_user())
    user.go("About")
    user.press(role_name="push button", name_is="Support")
    user.wait_text("Callsign: QX9ZZZ")

    # Nothing to send yet: the page says what is missing and opens nothing.
    user.press(role_name="push button", name_is="Send")
    user.wait_text("Please enter your support request")
    assert user.program.opened() == []

    request = "Passes vanish after midnight & the list stays empty?"
    user.click(role_name="text", name_has="describe your ISSUE")
    user.type(request)
    user.press(role_name="push button", name_is="Send")
    opened = wait_opened(user)
    assert len(opened) == 1, opened
    assert opened[0].startswith("mailto:"), opened
    url = urlsplit(opened[0])
    assert url.path == SUPPORT, opened
    fields = parse_qs(url.query)
    assert fields["subject"][0], opened
    body = fields["body"][0]
    # The request arrives whole (its & and ? included), with who sent it.
    assert request in body, body
    assert "QX9ZZZ" in body and "qx9zzz@example.org" in body, body
    a11y.gone(user.app, role_name="push button", name_is="Send", timeout=10)
