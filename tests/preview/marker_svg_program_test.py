#!/usr/bin/env python3
"""zchart-svg --markers and the overlays through the built program: the same
picture whichever way it is written, within --max-output with its markers,
and clear refusals of marker files and values it cannot take.

usage: marker_svg_program_test.py ZCHART ZCHART_SVG ZCHART_TOUCHSTONE EXAMPLES_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from png_rows import read_png  # noqa: E402

PEN_COLOURS = {2: (0xA5, 0x35, 0), 3: (0, 0xA4, 0x6E), 4: (0x07, 0x67, 0xC2), 5: (0x4D, 0x99, 0xC3),
               6: (0xA9, 0x7C, 0x92), 7: (0xBE, 0x86, 0), 8: (0x84, 0x97, 0x44)}


def run(arguments, folder, stdin=None):
    result = subprocess.run(arguments, cwd=folder, capture_output=True, stdin=stdin)
    return result.returncode, result.stdout, result.stderr.decode()


def main():
    zchart, zchart_svg, zchart_touchstone, examples = sys.argv[1:5]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        def path(name):
            return os.path.join(folder, name)

        with open(path("rlc.dat"), "wb") as data:
            subprocess.run([zchart_touchstone, "--marker", "20MHz,100MHz,start,stop", "--markers", path("m.txt"),
                            os.path.join(examples, "rlc_sweep.s1p")], stdout=data, check=True)
        subprocess.run([zchart, path("rlc.dat"), path("rlc.plt")], check=True, stdout=subprocess.DEVNULL)
        options = ["--markers", "m.txt", "--vswr", "2,3", "--q", "0.5,1", "--admittance", "--cursor"]

        # A regular file patched, a pipe after two readings: the same bytes.
        status, _, errors = run([zchart_svg, *options, "rlc.plt", "patched.svg"], folder)
        status_piped, piped, _ = run(["/bin/sh", "-c", 'exec "$0" "$@" | cat', zchart_svg, *options, "rlc.plt", "-"],
                                     folder)
        patched = open(path("patched.svg"), "rb").read()
        if status or status_piped or patched != piped:
            failures.append("the patched and the two-pass pictures differ (%d, %d): %s" % (status, status_piped, errors))
        # The table lengthens the picture downward, no wider than the chart:
        # only the margins, 2 % of the drawing's longer side, grow; when the
        # drawing grows by d, the picture grows by 1.04 d in height and 0.04 d
        # in width.
        plain = run([zchart_svg, "rlc.plt", "-"], folder)[1].decode()
        box = lambda svg: [float(v) for v in re.search(r'viewBox="([^"]+)"', svg).group(1).split()]
        marked, unmarked = box(patched.decode()), box(plain)
        taller = marked[3] - unmarked[3]
        if not taller > 10 or abs(marked[2] - unmarked[2] - 0.04 / 1.04 * taller) > 0.003:
            failures.append("viewBox %s for %s" % (marked, unmarked))

        # Within --max-output the drawing stops short, the markers still come.
        for limit in (20000, 40000):
            status, _, errors = run([zchart_svg, "--max-output", str(limit), *options, "rlc.plt", "small.svg"], folder)
            small = open(path("small.svg"), "rb").read()
            if status != 255 or len(small) > limit or small.count(b'<g class="marker"') != 4 or b"</script>" not in small:
                failures.append("--max-output %d: exit %d, %d bytes, %d markers: %s" % (
                    limit, status, len(small), small.count(b'<g class="marker"'), errors))
        status, _, errors = run([zchart_svg, "--max-output", "8192", *options, "rlc.plt", "small.svg"], folder)
        if status != 2 or "--max-output 8192 leaves no room for the markers and overlays" not in errors:
            failures.append("--max-output 8192 with markers: exit %d: %s" % (status, errors))

        with open(path("bad.txt"), "w") as bad:
            bad.write(open(path("m.txt")).read().replace("M2 ", "M9 ", 1))
        with open(path("data.txt"), "w") as data:
            data.write(open(path("rlc.dat")).read())
        for arguments, message, wanted in (
                (["--markers", "missing.txt"], "zchart-svg: cannot open the marker file missing.txt", 1),
                (["--markers", "bad.txt"], 'zchart-svg: bad.txt:4: expected a marker M1 to M8, found "M9"', 1),
                (["--markers", "data.txt"], "zchart-svg: data.txt:1: expected \"# zchart markers against Z0 = Z0 ohm\"", 1),
                (["--markers", "/dev/zero"], "zchart-svg: the marker file is larger than 64 KiB /dev/zero", 1),
                (["--vswr", "1"], "--vswr takes up to eight ratios above 1, separated by commas, not 1", 2),
                (["--q", "1,,2"], "--q takes up to eight numbers above 0, separated by commas, not 1,,2", 2),
                (["--q", "1,2,3,4,5,6,7,8,9"], "--q takes up to eight numbers above 0", 2),
                (["--z0", "50,75"], "--z0 takes a number of ohms above 0, not 50,75", 2),
                (["--z0", "-50"], "--z0 takes a number of ohms above 0, not -50", 2)):
            if os.path.exists(path("out.svg")):
                os.remove(path("out.svg"))
            status, _, errors = run([zchart_svg, *arguments, "rlc.plt", "out.svg"], folder)
            if status != wanted or message not in errors:
                failures.append("%s: exit %d: %r" % (" ".join(arguments), status, errors))
            elif os.path.exists(path("out.svg")):
                failures.append("%s: an SVG file was written" % " ".join(arguments))
        if shutil.which("rsvg-convert"):
            check_slides_and_reports(folder, failures)
        else:
            print("rsvg-convert is not installed: the PNG and PDF recipe is not checked")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


def check_slides_and_reports(folder, failures):
    """The README's recipe: rsvg-convert's PNG shows each marker's triangle
    in its pen's colour, and its PDF is one."""
    svg = os.path.join(folder, "patched.svg")
    text = open(svg).read()
    width, height = (int(v) for v in re.search(r'width="(\d+)" height="(\d+)"', text).groups())
    min_x, min_y, view_width, view_height = (float(v) for v in re.search(r'viewBox="([^"]+)"', text).group(1).split())
    png, pdf = os.path.join(folder, "slide.png"), os.path.join(folder, "report.pdf")
    subprocess.run(["rsvg-convert", "-w", str(2 * width), "-o", png, svg], check=True)
    subprocess.run(["rsvg-convert", "-f", "pdf", "-o", pdf, svg], check=True)
    png_width, png_height, channels, rows = read_png(png)
    scale = png_width / view_width
    with open(os.path.join(folder, "m.txt")) as markers:
        lines = markers.read().splitlines()
    columns = lines[1].split()
    for row in (dict(zip(columns, line.split())) for line in lines[2:]):
        # Just above the tip, inside the triangle, on top of the marks.
        x, y = 100 * float(row["re(G)"]), 100 * float(row["im(G)"]) + 2
        px, py = int((x - min_x) * scale), int((-y - min_y) * scale)
        got = tuple(rows[py][px * channels:px * channels + 3])
        if max(abs(a - b) for a, b in zip(got, PEN_COLOURS[int(row["pen"])])) > 30:
            failures.append("rsvg-convert: %s is %s, not pen %s" % (row["marker"], got, row["pen"]))
    if png_height < 2 * height - 2 or not open(pdf, "rb").read(5) == b"%PDF-":
        failures.append("rsvg-convert: a %dx%d PNG, a PDF starting %r" % (png_width, png_height,
                                                                          open(pdf, "rb").read(5)))


if __name__ == "__main__":
    sys.exit(main())
