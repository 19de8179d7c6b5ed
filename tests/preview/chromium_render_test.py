#!/usr/bin/env python3
"""Renders zchart-svg's pictures of zchart's examples in headless Chromium
and checks the pixels: white paper, the chart's frame in black where its
circles run, every mark in its pen's colour where its record puts it, no
pen colour where the chart is empty, each legend word in its pen's colour,
and the nested layout (a pipe into a pipe) rendering like the patched one.
Then each line drawn once against every stroke drawn (--every-stroke), up
to anti-aliasing: marks of several pens stacked at one place, the examples,
more lines than zchart-svg remembers, and a sweep of 20,000 frequencies.
With --million-frequencies, only a sweep of a million frequencies drawn
once against every stroke, which takes Chromium over a minute.

Each distinct colour of a screenshot is classified once, and the pixels
counted with numpy.

usage: chromium_render_test.py ZCHART ZCHART_SVG ZCHART_TOUCHSTONE EXAMPLES_DIR SWEEP_GENERATOR
                               [--million-frequencies]
Exits 77 (skipped) when Chromium or numpy (Debian's python3-numpy) is missing.
"""
import functools
import math
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

try:
    import numpy
except ImportError:
    numpy = None

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from browser import PEN_COLOURS, chromium_command  # noqa: E402
from png_rows import read_png  # noqa: E402

SKIPPED = 77
# zchart-svg's paper.
WHITE = (255, 255, 255)
# A pixel is of a colour when it is this close to it; anti-aliased edges,
# which blend a colour with white, are of none.
COLOUR_TOLERANCE = 60
# Plot units from a mark's centre that its outline and stroke can reach.
MARK_REACH_UNITS = 2.25
LEGEND_TOP = -106  # plot units: below it lie only the legend's squares and words
CHROMIUM_TIMEOUT_S = 120


def distance(a, b):
    return math.sqrt(sum((x - y) ** 2 for x, y in zip(a, b)))


def is_colour(pixel, colour):
    return distance(pixel, colour) <= COLOUR_TOLERANCE


def blend_distance(pixel, colour):
    """How far a pixel is from every blend of the colour with white, as
    anti-aliased edges come out."""
    direction = [c - w for c, w in zip(colour, WHITE)]
    offset = [p - w for p, w in zip(pixel, WHITE)]
    share = sum(o * d for o, d in zip(offset, direction)) / sum(d * d for d in direction)
    share = min(1, max(0, share))
    return distance(pixel, [w + share * d for w, d in zip(WHITE, direction)])


@functools.lru_cache(maxsize=None)
def pen_colour_of(pixel):
    """The pen colour a pixel is of: the one whose blends with white come
    nearest, by half at least, if the pixel is near that colour itself;
    None otherwise (a sky blue pixel may be blue's edge)."""
    nearest, second = sorted(set(PEN_COLOURS.values()), key=lambda colour: blend_distance(pixel, colour))[:2]
    if 2 * blend_distance(pixel, nearest) > blend_distance(pixel, second):
        return None
    return nearest if is_colour(pixel, nearest) else None


def is_ink(pixel, colour):
    """A pixel of the colour blended with the white paper, as thin strokes
    come out: near the line from white to the colour, a third of the way
    at least."""
    direction = [c - w for c, w in zip(colour, WHITE)]
    length = math.sqrt(sum(d * d for d in direction))
    offset = [p - w for p, w in zip(pixel, WHITE)]
    share = sum(o * d for o, d in zip(offset, direction)) / (length * length)
    closest = [w + share * d for w, d in zip(WHITE, direction)]
    return share >= 1 / 3 and distance(pixel, closest) <= COLOUR_TOLERANCE / 2


def read_rgb(path):
    """The pixels of an 8-bit RGB or RGBA PNG as an array of height rows of
    width (r, g, b); PIL when it is there (faster), zlib by hand otherwise."""
    try:
        from PIL import Image  # Debian's python3-pil
        return numpy.asarray(Image.open(path).convert("RGB"))
    except ImportError:
        pass
    width, height, channels, rows = read_png(path)
    assert channels in (3, 4), "expected an RGB(A) PNG"
    return numpy.frombuffer(b"".join(rows), dtype=numpy.uint8).reshape(height, width, channels)[:, :, :3]


def pixel_at(image, x, y):
    return tuple(int(value) for value in image[y, x])


def distances_between(pixels, others):
    """The distance of each pixel of an array from the one at its place in
    `others` (an array or one colour), as distance() gives it."""
    offsets = pixels.astype(numpy.float64) - numpy.asarray(others, dtype=numpy.float64)
    return numpy.sqrt((offsets * offsets).sum(axis=-1))


# What a pixel is classified as: nothing, the paper, or a pen colour.
OUTCOMES = [None, WHITE, *sorted(set(PEN_COLOURS.values()))]
OUTCOME_CODES = {outcome: code for code, outcome in enumerate(OUTCOMES)}


def classified(image, classify):
    """The code in OUTCOMES of classify(pixel) for every pixel; each distinct
    colour, of the few an anti-aliased picture has, is classified once."""
    red, green, blue = (image[:, :, channel].astype(numpy.uint32) for channel in range(3))
    colours, inverse = numpy.unique((red << 16) | (green << 8) | blue, return_inverse=True)
    codes = numpy.array([OUTCOME_CODES[classify((colour >> 16, (colour >> 8) & 0xFF, colour & 0xFF))]
                         for colour in colours.tolist()], dtype=numpy.int8)
    return codes[inverse].reshape(red.shape)


def screenshot(chromium, svg_path, png_path, width, height, folder):
    profile = tempfile.mkdtemp(prefix="profile-", dir=folder)
    command = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--hide-scrollbars", "--force-device-scale-factor=1",
               "--user-data-dir=" + profile, "--screenshot=" + png_path,
               "--window-size=%d,%d" % (width, height)]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    command.append("file://" + os.path.abspath(svg_path))
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=CHROMIUM_TIMEOUT_S)
    return read_rgb(png_path)


def records_of(plot_bytes):
    """(pen, centre x, centre y) of every mark, and (pen, word) of every
    legend entry with the corner of its square."""
    marks, legend = [], []
    for line in plot_bytes.split(b"\r\n"):
        match = re.fullmatch(rb"SP(-?\d+);PU(-?\d+),(-?\d+);ER2,2", line)
        if match:
            pen, x, y = map(int, match.groups())
            marks.append((pen, x + 1, y + 1))
        match = re.fullmatch(rb"PU(-?\d+),(-?\d+);SP(\d+);ER2,2;LB    (.*)\x03;", line)
        if match:
            x, y, pen = map(int, match.groups()[:3])
            legend.append((pen, match.group(4).decode("latin-1"), x, y))
    return marks, legend


def check_example(zchart, zchart_svg, chromium, data_file, folder):
    failures = []
    name = os.path.basename(data_file)
    plot = os.path.join(folder, "plot.plt")
    svg = os.path.join(folder, "plot.svg")
    nested_svg = os.path.join(folder, "nested.svg")
    subprocess.run([zchart, data_file, plot], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([zchart_svg, plot, svg], check=True)
    # A pipe into a pipe: the nested layout.
    with open(plot, "rb") as plot_in:
        nested = subprocess.run([zchart_svg, "/dev/stdin", "/dev/stdout"], stdin=plot_in,
                                stdout=subprocess.PIPE, check=True).stdout
    open(nested_svg, "wb").write(nested)

    root = ElementTree.parse(svg).getroot()
    width, height = int(root.get("width")), int(root.get("height"))
    min_x, min_y, view_width, view_height = map(float, root.get("viewBox").split())
    ElementTree.fromstring(nested)  # well-formed too

    def to_pixel(x, y):
        return ((x - min_x) * width / view_width, (-y - min_y) * height / view_height)

    image = screenshot(chromium, svg, os.path.join(folder, "plot.png"), width, height, folder)
    png_height, png_width = image.shape[:2]
    if (png_width, png_height) != (width, height):
        return [f"{name}: screenshot is {png_width}x{png_height}, not {width}x{height}"]

    def pixel(x, y):
        return pixel_at(image, x, y)

    def near(x, y, colour, reach):
        px, py = to_pixel(x, y)
        window = image[max(0, int(py) - reach):min(height, int(py) + reach + 1),
                       max(0, int(px) - reach):min(width, int(px) + reach + 1)]
        return bool((distances_between(window, colour) <= COLOUR_TOLERANCE).any())

    for corner in ((0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1)):
        if pixel(*corner) != WHITE:
            failures.append(f"{name}: paper at {corner} is {pixel(*corner)}, not white")

    # The frame: the outer circle, and the real axis left of the marks.
    for degrees in (100, 125, 150, 200, 235, 250, 290, 310):
        angle = math.radians(degrees)
        if not near(100 * math.cos(angle), 100 * math.sin(angle), PEN_COLOURS[1], 2):
            failures.append(f"{name}: no black on the outer circle at {degrees} degrees")
    for x in (-95, -80):
        if not near(x, 0, PEN_COLOURS[1], 2):
            failures.append(f"{name}: no black on the real axis at x = {x}")

    marks, legend = records_of(open(plot, "rb").read())
    if not marks:
        return failures + [f"{name}: no marks"]

    def colour_of(pen):
        return PEN_COLOURS.get(pen)

    # Marks that no later mark of another colour can cover.
    sample = []
    for i, (pen, x, y) in enumerate(marks):
        covered = any(colour_of(other) != colour_of(pen) and abs(ox - x) < 4 and abs(oy - y) < 4
                      for other, ox, oy in marks[i + 1:])
        if not covered and colour_of(pen):
            sample.append((pen, x, y))
    sample = sample[::max(1, len(sample) // 40)]
    for pen, x, y in sample:
        if not near(x, y, colour_of(pen), 4):
            failures.append(f"{name}: no colour {colour_of(pen)} at the mark of pen {pen} at ({x}, {y})")

    # Every pixel of a pen colour other than black above the legend belongs
    # to a mark of that colour.
    centres = {}
    for pen, x, y in marks:
        if colour_of(pen):
            centres.setdefault(colour_of(pen), []).append(to_pixel(x, y))
    legend_top_px = int(to_pixel(0, LEGEND_TOP)[1])
    reach_px = MARK_REACH_UNITS * width / view_width
    stray = 0
    colours = [c for c in set(PEN_COLOURS.values()) if c != PEN_COLOURS[1]]
    top = max(0, min(height, legend_top_px))
    codes = classified(image[:top], lambda value: None if value == WHITE else pen_colour_of(value))
    for colour in colours:
        of_colour = codes == OUTCOME_CODES[colour]
        if not of_colour.any():
            continue
        # Every pixel within reach of a mark of the colour.
        reached = numpy.zeros_like(of_colour)
        for cx, cy in set(centres.get(colour, ())):
            rows = numpy.arange(max(0, math.ceil(cy - reach_px)), min(top, math.floor(cy + reach_px) + 1))
            columns = numpy.arange(max(0, math.ceil(cx - reach_px)), min(width, math.floor(cx + reach_px) + 1))
            if rows.size and columns.size:
                reached[rows[0]:rows[-1] + 1, columns[0]:columns[-1] + 1] |= (
                    (columns[None, :] - cx) ** 2 + (rows[:, None] - cy) ** 2 <= reach_px ** 2)
        stray += int(numpy.count_nonzero(of_colour & ~reached))
    if stray:
        failures.append(f"{name}: {stray} pixels of pen colours away from every mark")

    # Each legend word, after four blank cells, in its pen's colour.
    for pen, word, x, y in legend:
        left, right = to_pixel(x + 12, y)[0], to_pixel(x + 12 + 3 * len(word), y)[0]
        top, bottom = to_pixel(x, y + 3)[1], to_pixel(x, y - 1)[1]
        inked = sum(1 for j in range(int(top), int(bottom) + 1) for i in range(int(left), int(right) + 1)
                    if is_ink(pixel(i, j), colour_of(pen)))
        if inked < 3:
            failures.append(f"{name}: legend word {word!r} of pen {pen} is not drawn in its colour")

    # The nested layout, shown in a window of the same size, is the same picture.
    nested_image = screenshot(chromium, nested_svg, os.path.join(folder, "nested.png"), width, height, folder)
    sampled = image[0:height:2, 0:width:2]
    differing = int(numpy.count_nonzero(distances_between(sampled, nested_image[0:height:2, 0:width:2])
                                        > COLOUR_TOLERANCE))
    if differing:
        failures.append(f"{name}: the nested layout differs in {differing} of the pixels sampled")

    print(f"{name}: {len(marks)} marks, {len(sample)} checked, {len(legend)} legend words, "
          f"{width}x{height} pixels")
    return failures


# Pen colours and white are all further apart than twice this.
SOLID_TOLERANCE = COLOUR_TOLERANCE / 2


@functools.lru_cache(maxsize=None)
def solid_of(pixel):
    """The pen colour or the white that a pixel wholly shows, or None for an
    edge that blends them (a sky blue pixel nearer to some blend of blue and
    white than to sky blue itself may be blue's edge)."""
    for colour in (WHITE, *PEN_COLOURS.values()):
        off = distance(pixel, colour)
        if off <= SOLID_TOLERANCE:
            if any(2 * blend_distance(pixel, other) < off for other in PEN_COLOURS.values() if other != colour):
                return None
            return colour
    return None


def check_drawn_once(zchart_svg, chromium, name, plot, folder):
    """The picture with each line drawn once against the one with every
    stroke: wherever both show a pen's colour or the paper whole, they show
    the same. Edges may differ: one painted a hundred times is darker than
    one painted once, and shows the colours painted under it."""
    once_svg = os.path.join(folder, "once.svg")
    every_svg = os.path.join(folder, "every.svg")
    subprocess.run([zchart_svg, plot, once_svg], check=True)
    subprocess.run([zchart_svg, "--every-stroke", plot, every_svg], check=True)
    root = ElementTree.parse(once_svg).getroot()
    width, height = int(root.get("width")), int(root.get("height"))
    once = screenshot(chromium, once_svg, os.path.join(folder, "once.png"), width, height, folder)
    every = screenshot(chromium, every_svg, os.path.join(folder, "every.png"), width, height, folder)
    solid_once, solid_every = classified(once, solid_of), classified(every, solid_of)
    differs = (once != every).any(axis=-1)
    # Pixels that both show whole, of which those of a pen colour in the
    # first count as coloured; where the pictures agree, that is every
    # pixel of a pen colour.
    whole = (solid_once != OUTCOME_CODES[None]) & (solid_every != OUTCOME_CODES[None])
    differing = int(numpy.count_nonzero(differs))
    compared = int(numpy.count_nonzero(differs & whole))
    coloured = int(numpy.count_nonzero(whole & (solid_once != OUTCOME_CODES[WHITE])))
    mismatched = differs & whole & (solid_once != solid_every)
    pairs, counts = numpy.unique(solid_once[mismatched].astype(numpy.int32) * len(OUTCOMES) + solid_every[mismatched],
                                 return_counts=True)
    mismatches = {(OUTCOMES[pair // len(OUTCOMES)], OUTCOMES[pair % len(OUTCOMES)]): int(count)
                  for pair, count in zip(pairs.tolist(), counts.tolist())}
    print(f"{name}: {os.path.getsize(once_svg)} bytes drawn once, {os.path.getsize(every_svg)} with every stroke; "
          f"{differing} of {width * height} pixels differ, {compared} of them whole in both; "
          f"{coloured} pixels wholly of a pen")
    failures = []
    if coloured == 0:
        failures.append(f"{name}: no pixel wholly of a pen")
    for (a, b), count in sorted(mismatches.items()):
        failures.append(f"{name}: {count} pixels are {a} drawn once but {b} with every stroke")
    return failures


def stacked_marks_plot():
    """Squares of 20 units: pens 2, 3 and 2 at one place; 3 and 2 at
    another; a square of pen 3 across one of pen 2 drawn again after it;
    and one the other way round (pen 3 last)."""
    lines = ["IN;SP1;PU0,0;PD200,0,200,60,0,60,0,0;PU;"]
    for pens, x in (((2, 3, 2), 10), ((3, 2), 60)):
        for pen in pens:
            lines.append(f"SP{pen};PU{x},20;ER20,20;")
    lines.append("SP2;PU110,20;ER20,20;SP3;PU120,30;ER20,20;SP2;PU110,20;ER20,20;")
    lines.append("SP3;PU160,20;ER20,20;SP2;PU165,25;ER20,20;SP3;PU160,20;ER20,20;")
    return "\r\n".join(lines).encode()


def crowded_plot():
    """More lines than zchart-svg remembers: 190 by 190 marks two units
    apart, so that neighbours share their sides, in turning pens; then all
    of them again the other way, in other pens, so that the last marks of
    the first pass are drawn again from the table and the first ones beyond
    its reach."""
    size = 190
    lines = ["IN;"]
    for i in range(size):
        for j in range(size):
            lines.append(f"SP{2 + (3 * i + j) % 7};PU{2 * i},{2 * j};ER2,2")
    for i in reversed(range(size)):
        for j in reversed(range(size)):
            lines.append(f"SP{2 + (i + 5 * j) % 7};PU{2 * i},{2 * j};ER2,2")
    return "\r\n".join(lines).encode()


def check_sweep_drawn_once(zchart, zchart_svg, zchart_touchstone, chromium, sweep_generator, frequencies, folder):
    """A sweep through zchart-touchstone and zchart: marks at a few hundred
    places, each drawn many times."""
    name = f"a sweep of {frequencies} frequencies"
    plot = os.path.join(folder, "sweep.plt")
    sweep = os.path.join(folder, "sweep.s1p")
    subprocess.run([sys.executable, sweep_generator, "--points", str(frequencies), sweep], check=True)
    touchstone = subprocess.Popen([zchart_touchstone, sweep], stdout=subprocess.PIPE)
    subprocess.run([zchart, "/dev/stdin", plot], stdin=touchstone.stdout, check=True, stdout=subprocess.DEVNULL)
    touchstone.stdout.close()
    if touchstone.wait() != 0:
        return [f"zchart-touchstone failed on {name}"]
    return check_drawn_once(zchart_svg, chromium, name, plot, folder)


def check_every_way_drawn_once(zchart, zchart_svg, zchart_touchstone, chromium, examples, sweep_generator, folder):
    failures = []
    plot = os.path.join(folder, "cases.plt")
    for name, make in (("stacked marks", stacked_marks_plot), ("crowded marks", crowded_plot)):
        open(plot, "wb").write(make())
        failures += check_drawn_once(zchart_svg, chromium, name, plot, folder)
    for name in sorted(os.listdir(examples)):
        if name.endswith(".dat"):
            subprocess.run([zchart, os.path.join(examples, name), plot], check=True, stdout=subprocess.DEVNULL)
            failures += check_drawn_once(zchart_svg, chromium, name, plot, folder)
    return failures + check_sweep_drawn_once(zchart, zchart_svg, zchart_touchstone, chromium, sweep_generator,
                                             20000, folder)


def main():
    zchart, zchart_svg, zchart_touchstone, examples, sweep_generator = sys.argv[1:6]
    million_frequencies = sys.argv[6:] == ["--million-frequencies"]
    chromium = chromium_command()
    if chromium is None:
        print("SKIPPED: Chromium is not on PATH (apt-get install chromium)")
        return SKIPPED
    if numpy is None:
        print("SKIPPED: numpy is missing (apt-get install python3-numpy)")
        return SKIPPED
    with tempfile.TemporaryDirectory() as folder:
        if million_frequencies:
            failures = check_sweep_drawn_once(zchart, zchart_svg, zchart_touchstone, chromium, sweep_generator,
                                              1000000, folder)
        else:
            failures = []
            for name in sorted(os.listdir(examples)):
                if name.endswith(".dat"):
                    failures += check_example(zchart, zchart_svg, chromium, os.path.join(examples, name), folder)
            failures += check_every_way_drawn_once(zchart, zchart_svg, zchart_touchstone, chromium, examples,
                                                   sweep_generator, folder)
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
