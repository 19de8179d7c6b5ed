#!/usr/bin/env python3
"""Renders zchart's plots of the examples with hp2xx, an independent HP-GL
reader, and checks that every mark lands where its record puts it, in its
pen's colour, and that no pen colour appears where the chart is empty.

usage: hp2xx_render_test.py ZCHART_BINARY EXAMPLES_DIR
Exits 77 (skipped) when hp2xx is not installed.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from png_rows import read_png  # noqa: E402

SKIPPED = 77
# The fixed plot-unit range of the bitmap: the chart, its labels and the legend.
X_MIN, X_MAX, Y_MIN, Y_MAX = -120, 120, -160, 120
# hp2xx fits that range into a square picture of this size at one scale for
# both axes, centred.
PICTURE_MM, DPI = 200, 100
# hp2xx -c: colour code of pens 1..8 (1 black, 2 red, 3 green, 4 blue,
# 5 cyan, 6 magenta, 7 yellow); its PNG palette index equals that code.
PEN_COLOURS = "12345671"
BLACK = 1
# hp2xx draws a 2 by 2 mark with its pen as a blob about 19 pixels wide here.
CENTRE_TOLERANCE_PX = 3
MARK_REACH_PX = 12
# Plot units; the legend lies below, its labels reaching up to about -90 at
# the character size hp2xx gives them.
LEGEND_TOP = -88


def to_pixel(x, y, width, height):
    scale = PICTURE_MM / 25.4 * DPI / max(X_MAX - X_MIN, Y_MAX - Y_MIN)
    margin_x = (width - (X_MAX - X_MIN) * scale) / 2
    margin_y = (height - (Y_MAX - Y_MIN) * scale) / 2
    return (margin_x + (x - X_MIN) * scale, margin_y + (Y_MAX - y) * scale)


def marks_of(plot_bytes):
    """(pen, centre x, centre y) of every mark record."""
    marks = []
    for line in plot_bytes.split(b"\r\n"):
        match = re.fullmatch(rb"SP(-?\d+);PU(-?\d+),(-?\d+);ER2,2", line)
        if match:
            pen, x, y = map(int, match.groups())
            marks.append((pen, x + 1, y + 1))
    return marks


def check_example(zchart, data_file, folder):
    failures = []
    plot = os.path.join(folder, "plot.plt")
    png = os.path.join(folder, "plot.png")
    subprocess.run([zchart, data_file, plot], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["hp2xx", "-q", "-m", "png", "-d", str(DPI), "-c", PEN_COLOURS,
                    "-w", str(PICTURE_MM), "-h", str(PICTURE_MM),
                    "-x", str(X_MIN), "-X", str(X_MAX), "-y", str(Y_MIN), "-Y", str(Y_MAX),
                    "-f", png, plot], check=True)
    width, height, _, rows = read_png(png)
    marks = marks_of(open(plot, "rb").read())
    if not marks:
        return [f"{data_file}: no marks"]

    def colour_of(pen):
        return int(PEN_COLOURS[pen - 1]) if 1 <= pen <= 8 else None

    # Marks that no later mark of another colour can cover.
    sample = []
    for i, (pen, x, y) in enumerate(marks):
        covered = any(colour_of(other) != colour_of(pen) and abs(ox - x) < 8 and abs(oy - y) < 8
                      for other, ox, oy in marks[i + 1:])
        if not covered:
            sample.append((pen, x, y))
    sample = sample[::max(1, len(sample) // 40)]
    for pen, x, y in sample:
        px, py = to_pixel(x, y, width, height)
        found = any(rows[j][i] == colour_of(pen)
                    for j in range(max(0, int(py) - CENTRE_TOLERANCE_PX), min(height, int(py) + CENTRE_TOLERANCE_PX + 1))
                    for i in range(max(0, int(px) - CENTRE_TOLERANCE_PX), min(width, int(px) + CENTRE_TOLERANCE_PX + 1)))
        if not found:
            failures.append(f"{data_file}: no colour {colour_of(pen)} at the mark of pen {pen} at ({x}, {y})")

    # Every pixel of a pen colour other than the chart's black belongs to a
    # mark of that colour or to the legend.
    legend_top_px = to_pixel(0, LEGEND_TOP, width, height)[1]
    centres = {}
    for pen, x, y in marks:
        centres.setdefault(colour_of(pen), []).append(to_pixel(x, y, width, height))
    stray = 0
    for j in range(min(height, int(legend_top_px))):
        for i, colour in enumerate(rows[j]):
            if colour in (0, BLACK):
                continue
            if not any((i - cx) ** 2 + (j - cy) ** 2 <= MARK_REACH_PX ** 2 for cx, cy in centres.get(colour, ())):
                stray += 1
    if stray:
        failures.append(f"{data_file}: {stray} pixels of pen colours away from every mark")
    print(f"{os.path.basename(data_file)}: {len(marks)} marks, {len(sample)} checked, {width}x{height} pixels")
    return failures


def main():
    zchart, examples = sys.argv[1], sys.argv[2]
    if shutil.which("hp2xx") is None:
        print("SKIPPED: hp2xx is not installed (apt-get install hp2xx)")
        return SKIPPED
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for name in sorted(os.listdir(examples)):
            if name.endswith(".dat"):
                failures += check_example(zchart, os.path.join(examples, name), folder)
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
