#!/usr/bin/env python3
"""zchart-touchstone's markers against scikit-rf's linear interpolation, on
the Touchstone files that scikit-rf ships, through the real programs.

usage: marker_scikit_rf_test.py ZCHART_TOUCHSTONE ZCHART ZCHART_SVG

For every .sNp file below the skrf package that both read, markers at the
first and last frequency (start, stop), at a frequency of the file, halfway
between two and a third of the way between the first two must give, in
the marker file, the impedance into port 1 (Zref*(1 + S11)/(1 - S11) of
skrf's Network.interpolate, which takes S and the references linearly in
their real and imaginary parts) and the reflection coefficient against the
chart's Z0 to a relative 1e-9, and VSWR and return loss with them. One
file then goes through zchart and zchart-svg --markers, whose symbols must
stand at those reflection coefficients. Exits 77 (skipped) without scikit-rf.
"""
import cmath
import math
import os
import re
import subprocess
import sys
import tempfile
import warnings

RELATIVE_TOLERANCE = 1e-9
TOUCHSTONE_NAME = re.compile(r"\.s(\d+)p$", re.IGNORECASE)
SKIPPED = 77


def read_marker_file(path):
    """Z0 and {(marker, trace): {column: text}} of a marker file."""
    with open(path) as text:
        lines = text.read().splitlines()
    first = re.fullmatch(r"# zchart markers against Z0 = (\S+) ohm", lines[0])
    assert first, "first line %r" % lines[0]
    columns = lines[1].split()
    rows = {}
    for line in lines[2:]:
        values = line.split()
        assert len(values) == len(columns), "row %r" % line
        row = dict(zip(columns, values))
        rows[row["marker"], row["trace"]] = row
    return float(first.group(1)), columns, rows


def relative(value, expected):
    if value == expected:
        return 0.0
    return abs(value - expected) / abs(expected)


def expected_readout(skrf, network, hertz, chart_z0):
    """Z, G, VSWR and RL at `hertz`: the file's own values at one of its
    frequencies (where skrf's interpolation may differ by a rounding, which
    a near open circuit magnifies), skrf's interpolation between them."""
    if hertz in list(network.f):
        index = list(network.f).index(hertz)
        s, reference = complex(network.s[index, 0, 0]), complex(network.z0[index, 0])
    else:
        interpolated = network.interpolate(skrf.Frequency.from_f([hertz], unit="hz"), kind="linear")
        s, reference = complex(interpolated.s[0, 0, 0]), complex(interpolated.z0[0, 0])
    if s == 1:  # an open circuit
        return complex(math.inf, math.inf), 1, math.inf, 0.0
    impedance = reference * (1 + s) / (1 - s)
    reflection = s if reference == chart_z0 else (impedance - chart_z0) / (impedance + chart_z0)
    magnitude = abs(reflection)
    vswr = (1 + magnitude) / (1 - magnitude) if magnitude < 1 else math.inf
    return impedance, reflection, vswr, -20 * math.log10(magnitude) if magnitude > 0 else math.inf


def marker_frequencies(f):
    """(argument, hertz) for each marker."""
    middle = len(f) // 2
    return [("start", f[0]), ("stop", f[-1]), ("%rHz" % f[middle], f[middle]),
            ("%rHz" % ((f[middle - 1] + f[middle]) / 2), (f[middle - 1] + f[middle]) / 2),
            ("%rHz" % (f[0] + (f[1] - f[0]) / 3), f[0] + (f[1] - f[0]) / 3)]


def compare_file(skrf, binary, path, folder):
    """The worst relative difference, or None and why the file is left out,
    or raises on a disagreement."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            network = skrf.Network(path)
        except Exception as error:  # skrf cannot read it: nothing to compare
            return None, "skrf: %s" % type(error).__name__
    # Without the noise parameters, which skrf would interpolate too, over
    # their own narrower sweep.
    network = skrf.Network(frequency=network.frequency, s=network.s, z0=network.z0)
    f = [float(value) for value in network.f]
    if len(f) < 3:
        return None, "fewer than three frequencies"
    markers = marker_frequencies(f)
    marker_file = os.path.join(folder, "m.txt")
    options = []
    plain = subprocess.run([binary, path], capture_output=True)
    if plain.returncode != 0 and b"give one with --z0" in plain.stderr:
        # A waveguide port below cutoff: its reference is no Z0.
        options = ["--z0", "50"]
        plain = subprocess.run([binary, *options, path], capture_output=True)
    if plain.returncode != 0:
        return None, "refused without markers too"
    result = subprocess.run([binary, *options, "--marker", ",".join(argument for argument, _ in markers),
                             "--markers", marker_file, path], capture_output=True)
    assert result.returncode == 0, "%s: exit %d: %s" % (path, result.returncode, result.stderr.decode())
    assert result.stdout == plain.stdout, "%s: the data file changed with markers" % path
    chart_z0, _, rows = read_marker_file(marker_file)
    worst = 0.0
    for number, (argument, hertz) in enumerate(markers, start=1):
        (key,) = [key for key in rows if key[0] == "M%d" % number]
        row = rows[key]
        impedance, reflection, vswr, loss = expected_readout(skrf, network, hertz, chart_z0)
        assert float(row["frequency/Hz"]) == hertz, "%s M%d at %s" % (path, number, row["frequency/Hz"])
        got_impedance = complex(float(row["R/ohm"]), float(row["X/ohm"]))
        got_reflection = complex(float(row["re(G)"]), float(row["im(G)"]))
        # VSWR and return loss follow |G|, whose relative difference they
        # magnify near |G| = 1 (a pure reactance) and near 0: each is held to
        # what a relative 1e-9 of |G| gives it.
        magnitude = abs(reflection)
        errors = {"R + jX": relative(got_impedance, impedance),
                  "G": relative(got_reflection, reflection),
                  "|G|": relative(float(row["|G|"]), magnitude)}
        if math.isfinite(vswr) and 0 < magnitude < 1:
            errors["VSWR"] = relative(float(row["VSWR"]), vswr) * (1 - magnitude ** 2) / (2 * magnitude)
        if math.isfinite(loss) and magnitude > 0:
            errors["RL"] = abs(float(row["RL/dB"]) - loss) / (20 / math.log(10))
        for name, error in errors.items():
            assert error <= RELATIVE_TOLERANCE, "%s M%d (%s) %s: relative difference %.3g" % (
                path, number, argument, name, error)
        worst = max(worst, *errors.values())
    return worst, None


def check_the_picture(zchart_touchstone, zchart, zchart_svg, skrf, path, folder):
    """The whole chain, touchstone to picture: each marker symbol's tip at 100 G."""
    markers = os.path.join(folder, "ant.txt")
    plot = os.path.join(folder, "ant.plt")
    svg = os.path.join(folder, "ant.svg")
    network = skrf.Network(path)
    f = [float(value) for value in network.f]
    chosen = [f[1], (f[2] + f[3]) / 2, f[-2]]
    command = ("%s --marker %s --markers %s '%s' | %s /dev/stdin %s && %s --markers %s --vswr 2 --admittance "
               "--cursor %s %s") % (zchart_touchstone, ",".join("%rHz" % x for x in chosen), markers, path,
                                    zchart, plot, zchart_svg, markers, plot, svg)
    subprocess.run(["/bin/sh", "-c", command], check=True, stdout=subprocess.DEVNULL)
    chart_z0, _, rows = read_marker_file(markers)
    with open(svg, encoding="utf-8") as text:
        picture = text.read()
    tips = re.findall(r'<g class="marker" fill="#[0-9a-f]{6}"><title>(M\d) [^<]*</title><path d="M([-\d.]+) ([-\d.]+)l',
                      picture)
    assert len(tips) == 3, "three marker symbols, found %d" % len(tips)
    for name, x, y in tips:
        number = int(name[1:])
        _, reflection, _, _ = expected_readout(skrf, network, chosen[number - 1], chart_z0)
        # SVG numbers are rounded to 0.001 plot units, y downward.
        assert abs(float(x) - 100 * reflection.real) <= 0.0005 + 1e-9, (name, x, reflection)
        assert abs(float(y) + 100 * reflection.imag) <= 0.0005 + 1e-9, (name, y, reflection)


def main():
    zchart_touchstone, zchart, zchart_svg = sys.argv[1:4]
    try:
        import skrf
    except ImportError:
        print("scikit-rf is not installed: skipped")
        return SKIPPED
    package = os.path.dirname(skrf.__file__)
    paths = sorted(os.path.join(root, name) for root, _, names in os.walk(package)
                   for name in names if TOUCHSTONE_NAME.search(name))
    compared = []
    with tempfile.TemporaryDirectory() as folder:
        for path in paths:
            worst, why = compare_file(skrf, zchart_touchstone, path, folder)
            if worst is None:
                print("left out %s: %s" % (os.path.relpath(path, package), why))
            else:
                compared.append((worst, os.path.relpath(path, package)))
        check_the_picture(zchart_touchstone, zchart, zchart_svg, skrf,
                          os.path.join(package, "data", "ring slot measured.s1p"), folder)
    assert len(compared) >= 40, "only %d files compared" % len(compared)
    worst, name = max(compared)
    print("%d files agree with scikit-rf's interpolation; the largest relative difference is %.3g, in %s"
          % (len(compared), worst, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
