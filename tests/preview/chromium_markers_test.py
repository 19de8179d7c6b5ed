#!/usr/bin/env python3
"""zchart-svg's markers, overlays and live cursor as headless Chromium shows
them, driven through the DevTools protocol over a pipe.

usage: chromium_markers_test.py ZCHART ZCHART_SVG ZCHART_TOUCHSTONE EXAMPLES_DIR

The RLC example with three markers, the VSWR 2 circle, the Q 1 arcs and the
admittance grid: each marker's triangle filled with its pen's colour with
its tip at the marker file's reflection coefficient, in the pixels and in
the browser's own layout; the overlays' light colours on their circles and
their labels; and the cursor's readout where the mouse stands, in ohms
from the legend's Z0=50ohm, from --z0, or normalised without either, also
in the nested layout of a pipe into a pipe. Exits 77 (skipped) without
Chromium.
"""
import base64
import json
import math
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from browser import PEN_COLOURS, chromium_command  # noqa: E402
from png_rows import read_png  # noqa: E402

SKIPPED = 77
ADMITTANCE_COLOUR = (0x9D, 0xB4, 0xD8)
VSWR_COLOUR = (0xD9, 0xA0, 0x66)
Q_COLOUR = (0xB4, 0x9B, 0xD0)
CHROMIUM_TIMEOUT_S = 120


class Browser:
    """One headless Chromium page, spoken to in JSON over descriptors 3 and 4."""

    def __init__(self, chromium, folder, width, height):
        commands_read, self._commands = os.pipe()
        self._replies, replies_write = os.pipe()
        # Above 4, so that placing them on 3 and 4 overwrites neither.
        child_read, child_write = os.dup(commands_read) + 10, os.dup(replies_write) + 10
        os.dup2(commands_read, child_read)
        os.dup2(replies_write, child_write)
        for descriptor in (commands_read, replies_write):
            os.close(descriptor)

        def place():
            os.dup2(child_read, 3)
            os.dup2(child_write, 4)

        command = [chromium, "--headless", "--disable-gpu", "--no-first-run", "--disable-sync",
                   "--disable-background-networking", "--disable-component-update", "--hide-scrollbars",
                   "--force-device-scale-factor=1", "--remote-debugging-pipe",
                   "--user-data-dir=" + tempfile.mkdtemp(prefix="profile-", dir=folder),
                   "--window-size=%d,%d" % (width, height)]
        if os.geteuid() == 0:
            command.append("--no-sandbox")
        # A session of its own, so that closing ends its helper processes
        # too, before anything removes the profile they write in.
        self._process = subprocess.Popen(command, pass_fds=(3, 4), preexec_fn=place, start_new_session=True,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(child_read)
        os.close(child_write)
        self._next_id = 0
        self._pending = b""
        self._events = []
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self._session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        self.call("Page.enable", session=True)
        self.call("Emulation.setDeviceMetricsOverride", session=True, width=width, height=height,
                  deviceScaleFactor=1, mobile=False)

    def _message(self):
        while b"\0" not in self._pending:
            chunk = os.read(self._replies, 1 << 16)
            if not chunk:
                raise RuntimeError("Chromium closed its pipe")
            self._pending += chunk
        text, self._pending = self._pending.split(b"\0", 1)
        return json.loads(text)

    def call(self, method, session=False, **params):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = self._session
        os.write(self._commands, json.dumps(message).encode() + b"\0")
        while True:
            reply = self._message()
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"]))
                return reply["result"]
            self._events.append(reply)

    def open(self, path):
        self._events.clear()
        self.call("Page.navigate", session=True, url="file://" + os.path.abspath(path))
        while not any(event.get("method") == "Page.loadEventFired" for event in self._events):
            self._events.append(self._message())

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", session=True, expression=expression, returnByValue=True)
        return result["result"].get("value")

    def move_mouse(self, x, y):
        self.call("Input.dispatchMouseEvent", session=True, type="mouseMoved", x=x, y=y)

    def screenshot(self, folder):
        data = base64.b64decode(self.call("Page.captureScreenshot", session=True, format="png")["data"])
        path = os.path.join(folder, "shot.png")
        with open(path, "wb") as out:
            out.write(data)
        width, height, channels, rows = read_png(path)
        return lambda x, y: tuple(rows[y][x * channels:x * channels + 3])

    def close(self):
        try:
            self.call("Browser.close")
            self._process.wait(timeout=CHROMIUM_TIMEOUT_S)
        except (RuntimeError, subprocess.TimeoutExpired):
            pass
        try:
            os.killpg(self._process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self._process.wait(timeout=CHROMIUM_TIMEOUT_S)
        self._wait_for_session_to_end()
        os.close(self._commands)
        os.close(self._replies)

    def _wait_for_session_to_end(self):
        """Until no process of Chromium's session is left."""
        deadline = time.monotonic() + CHROMIUM_TIMEOUT_S
        while time.monotonic() < deadline:
            try:
                os.killpg(self._process.pid, 0)
            except ProcessLookupError:
                return
            time.sleep(0.05)


def distance(a, b):
    return math.sqrt(sum((x - y) ** 2 for x, y in zip(a, b)))


class Picture:
    def __init__(self, path):
        root = ElementTree.parse(path).getroot()
        self.width, self.height = int(root.get("width")), int(root.get("height"))
        self.min_x, self.min_y, self.view_width, self.view_height = map(float, root.get("viewBox").split())

        # As the browser fits the viewBox: one scale, centred (xMidYMid meet).
        self.scale = min(self.width / self.view_width, self.height / self.view_height)
        self.left = (self.width - self.view_width * self.scale) / 2
        self.top = (self.height - self.view_height * self.scale) / 2

    def to_pixel(self, x, y):
        return (self.left + (x - self.min_x) * self.scale, self.top + (-y - self.min_y) * self.scale)

    def to_plot(self, px, py):
        return ((px - self.left) / self.scale + self.min_x, -((py - self.top) / self.scale + self.min_y))


def read_markers(path):
    with open(path) as text:
        lines = text.read().splitlines()
    columns = lines[1].split()
    return [dict(zip(columns, line.split())) for line in lines[2:]]


def near_colour(pixel, picture, x, y, colour, reach=2, tolerance=40):
    px, py = picture.to_pixel(x, y)
    return any(distance(pixel(i, j), colour) <= tolerance
               for j in range(int(py) - reach, int(py) + reach + 1)
               for i in range(int(px) - reach, int(px) + reach + 1))


def check_markers(browser, picture, pixel, markers, failures):
    boxes = browser.evaluate(
        "Array.from(document.querySelectorAll('g.marker')).map(g => {"
        " const r = g.querySelector('path').getBoundingClientRect();"
        " return [g.querySelector('title').textContent, g.getAttribute('fill'), r.left, r.right, r.bottom]; })")
    if len(boxes) != len(markers):
        failures.append("%d marker symbols, %d rows" % (len(boxes), len(markers)))
        return
    for row, (title, fill, left, right, bottom) in zip(markers, boxes):
        x, y = 100 * float(row["re(G)"]), 100 * float(row["im(G)"])
        tip_x, tip_y = picture.to_pixel(x, y)
        colour = PEN_COLOURS[int(row["pen"])]
        # The browser lays the triangle out with its tip at the marker.
        if abs((left + right) / 2 - tip_x) > 0.6 or abs(bottom - tip_y) > 0.6:
            failures.append("%s: triangle ends at (%.1f, %.1f), not at (%.1f, %.1f)" % (
                row["marker"], (left + right) / 2, bottom, tip_x, tip_y))
        if not title.startswith("%s %s at " % (row["marker"], row["trace"])):
            failures.append("%s: readout %r" % (row["marker"], title))
        if fill != "#%02x%02x%02x" % colour:
            failures.append("%s: fill %s" % (row["marker"], fill))
        # Filled in its pen's colour just above its tip, over the marks.
        inside = picture.to_pixel(x, y + 2)
        if distance(pixel(int(inside[0]), int(inside[1])), colour) > 30:
            failures.append("%s: %s inside the triangle, not %s" % (
                row["marker"], pixel(int(inside[0]), int(inside[1])), colour))


def check_overlays(browser, picture, pixel, failures):
    def circle_inked(centre_x, centre_y, radius, colour, degrees):
        hits = sum(1 for d in degrees
                   if near_colour(pixel, picture, centre_x + radius * math.cos(math.radians(d)),
                                  centre_y + radius * math.sin(math.radians(d)), colour))
        return hits, len(degrees)

    samples = range(5, 360, 20)
    for name, centre, radius, colour in (("VSWR 2", (0, 0), 100 / 3, VSWR_COLOUR),
                                         ("g = 1", (-50, 0), 50, ADMITTANCE_COLOUR)):
        hits, tried = circle_inked(*centre, radius, colour, samples)
        # Marks, the chart's own lines and labels cover some places.
        if hits < 0.7 * tried:
            failures.append("%s circle: its colour at %d of %d places" % (name, hits, tried))
    # The upper Q 1 arc: around (0, -100) through (0, 41.42).
    hits, tried = circle_inked(0, -100, 100 * math.sqrt(2), Q_COLOUR, range(60, 121, 5))
    if hits < 0.7 * tried:
        failures.append("Q 1 arc: its colour at %d of %d places" % (hits, tried))
    # Labels, as the browser reads the page, above their circle's top.
    labels = browser.evaluate("Array.from(document.querySelectorAll('g.overlays text')).map(t => {"
                              " const r = t.getBoundingClientRect(); return [t.textContent, r.left, r.right, r.bottom]; })")
    found = {text: (left, right, bottom) for text, left, right, bottom in labels}
    for text, (x, y) in (("VSWR 2", (0, 100 / 3)), ("Q 1", (50, -100 + math.sqrt(20000 - 2500)))):
        if text not in found:
            failures.append("no label %r" % text)
            continue
        left, right, bottom = found[text]
        px, py = picture.to_pixel(x, y)
        if not (left < px < right and py - 8 < bottom < py):
            failures.append("label %r at %s, not just above %s" % (text, found[text], (px, py)))
    # Under the marks: the overlays come before the plot's first stroke.
    if not browser.evaluate("document.querySelector('g.overlays').compareDocumentPosition("
                            "document.querySelector('path[stroke=\"#000000\"]:not(g.overlays *)')) == 4"):
        failures.append("the overlays are not under the chart's drawing")


def readout(browser):
    return browser.evaluate("[document.getElementById('zchart-cursor').getAttribute('visibility'),"
                            " Array.from(document.querySelectorAll('#zchart-cursor-text tspan')).map(t => t.textContent)]")


def expected_lines(picture, px, py, reference):
    x, y = picture.to_plot(px, py)
    g = complex(x / 100, y / 100)
    z = (1 + g) / (1 - g)
    return z * (reference or 1), abs(g), (1 + abs(g)) / (1 - abs(g)), -20 * math.log10(abs(g))


def check_cursor(browser, picture, reference, failures, label):
    """The readout at three places of the chart, and none outside it."""
    for x, y in ((100 / 3, 0), (-20, 35), (10, -60)):
        px, py = (round(v) for v in picture.to_pixel(x, y))
        browser.move_mouse(px, py)
        visibility, lines = readout(browser)
        impedance, magnitude, vswr, loss = expected_lines(picture, px, py, reference)
        if visibility != "visible" or len(lines) != 4:
            failures.append("%s: no readout at (%d, %d): %s %s" % (label, px, py, visibility, lines))
            continue
        unit = r" ohm" if reference else ""
        first = re.fullmatch(r"(Z|z) = (-?[\d.]+) ([-+]) j([\d.]+)" + unit, lines[0])
        if not first or first.group(1) != ("Z" if reference else "z"):
            failures.append("%s: readout %r" % (label, lines[0]))
            continue
        real = float(first.group(2))
        imaginary = float(first.group(4)) * (-1 if first.group(3) == "-" else 1)
        places = 0.01 if reference else 0.001
        if abs(real - impedance.real) > places or abs(imaginary - impedance.imag) > places:
            failures.append("%s: %r at (%d, %d), not %.4f%+.4fj" % (label, lines[0], px, py, impedance.real,
                                                                 impedance.imag))
        numbers = [float(re.search(r"= ([\d.]+)", line).group(1)) for line in lines[1:]]
        for got, wanted, step in zip(numbers, (magnitude, vswr, loss), (0.0001, 0.001, 0.01)):
            if abs(got - wanted) > step:
                failures.append("%s: %r, not %.5f" % (label, lines, wanted))
                break
    corner = picture.to_pixel(-99, 99)
    browser.move_mouse(round(corner[0]), round(corner[1]))
    if readout(browser)[0] != "hidden":
        failures.append("%s: a readout outside the chart" % label)


def main():
    zchart, zchart_svg, zchart_touchstone, examples = sys.argv[1:5]
    chromium = chromium_command()
    if not chromium:
        print("Chromium is not on PATH: skipped")
        return SKIPPED
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        def path(name):
            return os.path.join(folder, name)

        touchstone = os.path.join(examples, "rlc_sweep.s1p")
        with open(path("rlc.dat"), "wb") as data:
            subprocess.run([zchart_touchstone, "--marker", "20MHz,100MHz,400MHz", "--markers", path("m.txt"),
                            touchstone], stdout=data, check=True)
        subprocess.run([zchart, path("rlc.dat"), path("rlc.plt")], check=True, stdout=subprocess.DEVNULL)
        overlays = ["--vswr", "2", "--q", "1", "--admittance"]
        subprocess.run([zchart_svg, "--markers", path("m.txt"), *overlays, "--cursor", path("rlc.plt"),
                        path("rlc.svg")], check=True)
        with open(path("rlc.plt"), "rb") as plot:
            nested = subprocess.run([zchart_svg, "--markers", path("m.txt"), "--cursor", "-", "-"], stdin=plot,
                                    stdout=subprocess.PIPE, check=True).stdout
        with open(path("nested.svg"), "wb") as out:
            out.write(nested)
        subprocess.run([zchart, os.path.join(examples, "example.dat"), path("example.plt")], check=True,
                       stdout=subprocess.DEVNULL)
        for name, options in (("plain.svg", []), ("z0.svg", ["--z0", "75"])):
            subprocess.run([zchart_svg, "--cursor", *options, path("example.plt"), path(name)], check=True)

        picture = Picture(path("rlc.svg"))
        markers = read_markers(path("m.txt"))
        browser = Browser(chromium, folder, picture.width, picture.height)
        try:
            browser.open(path("rlc.svg"))
            pixel = browser.screenshot(folder)
            check_markers(browser, picture, pixel, markers, failures)
            check_overlays(browser, picture, pixel, failures)
            check_cursor(browser, picture, 50, failures, "rlc.svg, Z0=50ohm in the legend")
            # The nested layout fills the window as the picture would.
            browser.open(path("nested.svg"))
            check_cursor(browser, picture, 50, failures, "nested layout")
            example = Picture(path("plain.svg"))
            browser.call("Emulation.setDeviceMetricsOverride", session=True, width=example.width,
                         height=example.height, deviceScaleFactor=1, mobile=False)
            browser.open(path("plain.svg"))
            check_cursor(browser, example, None, failures, "example.svg, no Z0")
            browser.open(path("z0.svg"))
            check_cursor(browser, example, 75, failures, "example.svg --z0 75")
        finally:
            browser.close()
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print("markers: %d symbols, overlays and the cursor as Chromium shows them" % len(markers))
    return 0


if __name__ == "__main__":
    sys.exit(main())
