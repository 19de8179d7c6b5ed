#!/usr/bin/env python3
"""zchart-touchstone --marker through the built program: each rule on small
files whose values are worked out by hand below.

usage: marker_program_test.py ZCHART_TOUCHSTONE
"""
import math
import os
import subprocess
import sys
import tempfile

# S11 at 1, 2 and 3 GHz: 0, 0.5 and 0.5 + j0.5 against 50 ohm.
RISING = "# GHz S RI R 50\n1 0 0\n2 0.5 0\n3 0.5 0.5\n"
# 0.5 at 0 degrees, then at 180: halfway the straight line passes through 0
# (to the rounding of cos 180 degrees), where magnitude and angle taken
# apart would give 0.5 at 90 degrees, 30 + j40 ohm.
TURNING = "# GHz S MA R 50\n1 0.5 0\n2 0.5 180\n"
# -0.9 + (-0.3 - -0.9) is not -0.3 in doubles: the value at 2 GHz must be
# the file's, not the end of a line to it.
UNEVEN = "# GHz S RI R 50\n1 -0.9 0.1\n2 -0.3 0.2\n3 0.1 0.1\n"
# Another trace for the chart of several: 0.2 everywhere.
FLAT = "# MHz S RI R 50\n500 0.2 0\n4000 0.2 0\n"

TABLE_COLUMNS = ["marker", "trace", "pen", "frequency/Hz", "R/ohm", "X/ohm", "|G|", "angle/deg", "VSWR",
                 "RL/dB", "Ls/H", "Cs/F", "re(G)", "im(G)"]


def run(binary, folder, *arguments):
    result = subprocess.run([binary, *arguments], cwd=folder, capture_output=True)
    return result.returncode, result.stdout, result.stderr.decode()


def marker_rows(path):
    with open(path) as text:
        lines = text.read().splitlines()
    assert lines[0] == "# zchart markers against Z0 = 50 ohm", lines[0]
    assert lines[1].split() == TABLE_COLUMNS, lines[1]
    return [dict(zip(TABLE_COLUMNS, line.split())) for line in lines[2:]]


def close(value, expected):
    return math.isclose(float(value), expected, rel_tol=1e-15, abs_tol=1e-12)


# (name, files, markers, [(trace, pen, Hz, R, X, re G, im G)]); L or C follow
# from X. One trace takes the pen of its band at the marker: rising.s1p's
# default bands are 1-1.67, 1.67-2.33 and 2.33-3 GHz in pens 2, 3 and 4,
# turning.s1p's 1-1.5 and 1.5-2 GHz in pens 2 and 3.
VALUES = [
    ("between two frequencies, linear in the real part", ["rising.s1p"], "1.5GHz",
     [("rising:S11", 2, 1.5e9, 250 / 3, 0, 0.25, 0)]),
    ("between two frequencies, linear in both parts", ["rising.s1p"], "2.5GHz",
     [("rising:S11", 4, 2.5e9, 110, 80, 0.5, 0.25)]),
    ("at a file frequency, its value exactly", ["uneven.s1p"], "2000MHz",
     # 50 (0.7 + j0.2)/(1.3 - j0.2) = 50 (0.87 + j0.4)/1.73
     [("uneven:S11", 3, 2e9, 50 * 0.87 / 1.73, 50 * 0.4 / 1.73, -0.3, 0.2)]),
    ("start and stop, the first and last frequency", ["rising.s1p"], "stop,START",
     [("rising:S11", 4, 3e9, 50, 100, 0.5, 0.5), ("rising:S11", 2, 1e9, 50, 0, 0, 0)]),
    ("real and imaginary parts, not magnitude and angle", ["turning.s1p"], "1.5GHz",
     [("turning:S11", 3, 1.5e9, 50, 0, 0, 0)]),
    ("every trace of several, marker by marker", ["rising.s1p", "flat.s1p"], "1.5GHz,stop",
     [("rising:S11", 2, 1.5e9, 250 / 3, 0, 0.25, 0), ("flat:S11", 3, 1.5e9, 75, 0, 0.2, 0),
      ("rising:S11", 2, 3e9, 50, 100, 0.5, 0.5), ("flat:S11", 3, 4e9, 75, 0, 0.2, 0)]),
]

# (name, arguments, exit status, words of the message): 1 for a marker the
# input has no value for, 2 for the command line; nothing else changes.
REFUSALS = [
    ("a marker above the sweep", ["--marker", "1.5GHz,3.5GHz", "rising.s1p"], 1,
     "rising.s1p: marker M2 at 3.5 GHz is outside the sweep, 1 GHz to 3 GHz"),
    ("a marker below one trace's sweep", ["--marker", "0.7GHz", "flat.s1p", "rising.s1p"], 1,
     "rising.s1p: marker M1 at 700 MHz is outside the sweep, 1 GHz to 3 GHz"),
    ("nine markers", ["--marker", "1,2,3,4,5,6,7,8,9GHz", "rising.s1p"], 2, "expected at most 8 markers, found 9"),
    ("a word that is no frequency", ["--marker=2.4GHz,middle", "rising.s1p"], 2,
     "--marker: expected a frequency such as 2.4GHz, or start or stop, found \"middle\""),
    ("a marker file without markers", ["--markers", "m.txt", "rising.s1p"], 2, "--markers needs --marker"),
    ("the marker file on standard output", ["--marker", "2GHz", "--markers", "-", "rising.s1p"], 2,
     "--markers needs the name of a file"),
    ("the marker file over the input", ["--marker", "2GHz", "--markers", "rising.s1p", "rising.s1p"], 2,
     "rising.s1p is the input file: not overwritten"),
]


def check_values(binary, folder):
    for name, files, markers, expected in VALUES:
        status, data, errors = run(binary, folder, "--marker", markers, "--markers", "m.txt", *files)
        assert status == 0, "%s: exit %d: %s" % (name, status, errors)
        plain_status, plain, _ = run(binary, folder, *files)
        assert plain_status == 0 and data == plain, "%s: the data file changes with markers" % name
        rows = marker_rows(os.path.join(folder, "m.txt"))
        assert len(rows) == len(expected), "%s: %d rows" % (name, len(rows))
        for number, (row, (trace, pen, hertz, r, x, gr, gi)) in enumerate(zip(rows, expected)):
            magnitude = math.hypot(gr, gi)
            omega = 2 * math.pi * hertz
            wanted = {"trace": trace, "pen": str(pen), "frequency/Hz": hertz, "R/ohm": r, "X/ohm": x,
                      "re(G)": gr, "im(G)": gi, "|G|": magnitude, "VSWR": (1 + magnitude) / (1 - magnitude)}
            if magnitude > 0 or row["|G|"] == "0":
                wanted["RL/dB"] = -20 * math.log10(magnitude) if magnitude else math.inf
            if x != 0 or row["X/ohm"] == "0":
                wanted.update({"Ls/H": x / omega if x > 0 else "-", "Cs/F": -1 / (omega * x) if x < 0 else "-"})
            for column, value in wanted.items():
                got = row[column]
                if isinstance(value, str):
                    good = got == value
                elif column in ("re(G)", "im(G)") and value != 0:
                    good = float(got) == value  # the file's own coefficient, to the last bit
                else:
                    good = close(got, value)
                assert good, "%s: row %d %s is %s, not %r" % (name, number + 1, column, got, value)
        # Without --markers the same table goes to standard error, to be read.
        status, _, errors = run(binary, folder, "--marker", markers, *files)
        lines = errors.splitlines()
        assert status == 0 and lines[0] == "markers against Z0 = 50 ohm", (name, errors)
        assert lines[1].split() == ["marker", "trace", "frequency", "R/ohm", "X/ohm", "|G|", "angle/deg", "VSWR",
                                    "RL/dB", "series"], (name, lines[1])
        assert [line.split()[0] for line in lines[2:]] == [row["marker"] for row in rows], (name, errors)


def check_refusals(binary, folder):
    for name, arguments, wanted, message in REFUSALS:
        marker_file = os.path.join(folder, "m.txt")
        if os.path.exists(marker_file):
            os.remove(marker_file)
        status, data, errors = run(binary, folder, *arguments)
        assert status == wanted, "%s: exit %d" % (name, status)
        assert message in errors, "%s: %r" % (name, errors)
        assert not os.path.exists(marker_file), "%s: a marker file was written" % name
        # A sweep that refuses a marker is still written, as without it.
        if "outside the sweep" in message:
            files = [argument for argument in arguments if argument.endswith(".s1p")]
            assert data == run(binary, folder, *files)[1], "%s: the data file changed" % name


def main():
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        for name, text in (("rising.s1p", RISING), ("turning.s1p", TURNING), ("uneven.s1p", UNEVEN),
                           ("flat.s1p", FLAT)):
            with open(os.path.join(folder, name), "w") as out:
                out.write(text)
        check_values(binary, folder)
        check_refusals(binary, folder)
    print("markers: %d readings and %d refusals as worked out" % (len(VALUES), len(REFUSALS)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
