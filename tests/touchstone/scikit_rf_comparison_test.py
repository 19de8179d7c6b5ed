#!/usr/bin/env python3
"""zchart-touchstone against scikit-rf's reading of the Touchstone files that
scikit-rf ships, and the shipped example through zchart itself.

usage: scikit_rf_comparison_test.py ZCHART_TOUCHSTONE ZCHART EXAMPLES_DIR

For every .sNp file below the skrf package that skrf reads, the impedance
into port 1 and into the last port, every other port terminated in its
reference, must match Zref*(1 + Snn)/(1 - Snn) from skrf's S parameters and
reference impedances (complex, per frequency, where the file's Port
Impedance comments give them) to a relative 1e-9. Each converted file is also fed to
zchart, which must accept it. Exits 77 (skipped) without scikit-rf.
"""
import math
import os
import re
import subprocess
import sys
import tempfile
import warnings

RELATIVE_TOLERANCE = 1e-9
LARGEST_SINGLE = 3.4028234663852886e38
TOUCHSTONE_NAME = re.compile(r"\.s(\d+)p$", re.IGNORECASE)

# Files that skrf reads and we refuse, with the reason and our message.
EXPECTED_REFUSALS = {
    "io/tests/simple_touchstone.s2p": (
        "its option line gives the complex reference R (50+50j), which skrf "
        "writes and reads but Touchstone does not define",
        ":2:14: expected a positive reference resistance after R"),
}

# Some simulator exports say "!Data is not renormalized" and give each
# frequency's port impedances in "! Port Impedance" comments, which skrf
# takes as the reference impedances, and so does zchart-touchstone: these
# files are compared with skrf's own complex references.
PORT_IMPEDANCE_COMMENT = re.compile(r"^\s*!\s*Port Impedance", re.IGNORECASE | re.MULTILINE)


def references_from_comments(path):
    with open(path, encoding="latin-1") as text:
        return bool(PORT_IMPEDANCE_COMMENT.search(text.read()))


def read_data_file(text):
    """(Z0, legend words, [(R, X, pen)]) of a zchart data file."""
    tokens = text.split()
    z0 = float(tokens[0])
    words = []
    for pen in range(1, 9):
        assert tokens[1 + 2 * (pen - 1)] == str(pen), "legend entry %d" % pen
        words.append(tokens[2 + 2 * (pen - 1)])
    values = tokens[17:]
    assert len(values) % 3 == 0, "records of three values"
    records = [(float(values[i]), float(values[i + 1]), int(values[i + 2]))
               for i in range(0, len(values), 3)]
    return z0, words, records


def check_data_file(z0, words, records):
    for word in words:
        assert 0 < len(word.encode()) <= 24, "legend word %r" % word
    for r, x, pen in records:
        assert math.isfinite(r) and math.isfinite(x) and 1 <= pen <= 8


def convert(binary, path, port, options=()):
    result = subprocess.run([binary, "--port", str(port), *options, path],
                            capture_output=True)
    return result.returncode, result.stdout.decode("ascii"), result.stderr.decode("utf-8", "replace")


def compare_port(binary, path, network, port, references):
    """The worst relative error at `port` (from 1), or a failure message.
    `references`: skrf's reference impedances at that port, one a frequency."""
    chart_z0 = references[0].real
    options = ()
    if not chart_z0 > 0:
        # A port impedance with no positive real part cannot be Z0.
        status, _, errors = convert(binary, path, port)
        if status != 1 or "give one with --z0" not in errors:
            return None, "Z0 %r accepted: exit %d: %s" % (references[0], status, errors.strip())
        chart_z0, options = 50.0, ("--z0", "50")
    status, output, errors = convert(binary, path, port, options)
    if status != 0:
        return None, "exit %d: %s" % (status, errors.strip())
    z0_written, words, records = read_data_file(output)
    check_data_file(z0_written, words, records)
    index = port - 1
    s = network.s[:, index, index]
    # An open circuit is drawn at the chart's right end, as the largest
    # single-precision resistance.
    expected = [complex(ref) * (1 + snn) / (1 - snn) if snn != 1 else complex(LARGEST_SINGLE, 0)
                for snn, ref in zip(s, references)]
    if len(expected) != len(records):
        return None, "%d records, skrf has %d plottable frequencies" % (len(records), len(expected))
    if not math.isclose(z0_written, chart_z0, rel_tol=1e-15):
        return None, "Z0 %r, skrf's reference %r" % (z0_written, references[0])
    worst = 0.0
    for (r, x, _), reference in zip(records, expected):
        error = abs(complex(r, x) - reference) / max(abs(reference), 1e-300)
        worst = max(worst, error)
    if worst > RELATIVE_TOLERANCE:
        return worst, "relative error %.3g" % worst
    return worst, None


def matrix_lines(matrix, pair):
    """Row by row, every element as two numbers written exactly."""
    return " ".join(pair(value) for row in matrix for value in row)


def ri(value):
    return "%r %r" % (value.real, value.imag)


def ma(value):
    return "%r %r" % (abs(value), math.degrees(math.atan2(value.imag, value.real)))


def synthesised_files(skrf_module, network):
    """Touchstone texts that we write from skrf's own Z and Y matrices and
    from its renormalisation to a different reference at each port, with the
    port impedances skrf's S parameters give for each: (name, text, [Z at
    port 1, Z at the last port] per frequency, reference per port)."""
    import numpy
    ports = network.nports
    try:
        if ports < 2 or not numpy.all(numpy.isfinite(network.z)) or not numpy.all(numpy.isfinite(network.y)):
            return []
    except numpy.linalg.LinAlgError:  # no Z or no Y matrix: nothing to write
        return []
    if not numpy.allclose(network.z0, network.z0[0, 0], rtol=0, atol=0) or network.z0[0, 0].imag != 0:
        return []
    reference = network.z0[0, 0].real
    def impedances(s, z0):
        picks = sorted({0, ports - 1})
        return [[z0[k, n] * (1 + s[k, n, n]) / (1 - s[k, n, n]) for n in picks]
                for k in range(len(network.f))]
    files = []
    # Version 1: Z and Y normalised to R; 2-port order N11 N21 N12 N22.
    def version1(matrices, scale, kind, pair):
        lines = ["# Hz %s %s R %r" % (kind, "RI" if pair is ri else "MA", reference)]
        for f, m in zip(network.f, matrices):
            m = m * scale
            if ports == 2:
                m = m.T
            lines.append("%r %s" % (f, matrix_lines(m, pair)))
        return "\n".join(lines) + "\n"
    # Where skrf's own Z or Y matrix does not take it back to its S (a thru
    # has no Z matrix, only rounding noise), no reading can: those
    # frequencies are left out of the comparison.
    def carried(back_to_s):
        return [bool(numpy.max(numpy.abs(a - b)) <= 1e-11) for a, b in zip(back_to_s, network.s)]
    uniform = [reference] * ports
    for kind, matrices, scale, pair, back in (
            ("Z", network.z, 1 / reference, ri, skrf_module.z2s(network.z, network.z0)),
            ("Y", network.y, reference, ma, skrf_module.y2s(network.y, network.z0))):
        expected = [row if ok else None
                    for row, ok in zip(impedances(network.s, network.z0), carried(back))]
        files.append(("%s.s%dp" % (kind.lower(), ports), version1(matrices, scale, kind, pair),
                      expected, uniform))
    # Version 2: a reference of its own at each port, S in DB and absolute Z.
    renormalised = network.copy()
    renormalised.renormalize([reference + 10 * n for n in range(ports)])
    header = ["[Version] 2.0", "# Hz %s %s", "[Number of Ports] %d" % ports]
    if ports == 2:
        header.append("[Two-Port Data Order] 12_21")
    header += ["[Number of Frequencies] %d" % len(network.f),
               "[Reference] " + " ".join("%r" % (reference + 10 * n) for n in range(ports)),
               "[Network Data]"]
    def db(value):
        return "%r %r" % (20 * math.log10(abs(value)) if value != 0 else -400.0,
                          math.degrees(math.atan2(value.imag, value.real)))
    for kind, matrices, pair, form in (("S", renormalised.s, db, "DB"), ("Z", renormalised.z, ri, "RI")):
        lines = "\n".join(header) % (kind, form) + "\n"
        for f, m in zip(network.f, matrices):
            lines += "%r %s\n" % (f, matrix_lines(m, pair))
        lines += "[End]\n"
        files.append(("v2_%s.ts" % kind, lines, impedances(renormalised.s, renormalised.z0),
                      [reference + 10 * n for n in range(ports)]))
    return files


def compare_synthesised(binary, workspace, name, text, ports, expected, references):
    """The worst difference of reflection coefficients at port 1 and the last
    port, or a failure message. These files pass through a matrix or decibel
    conversion on each side, so the impedance of a near short or open circuit
    (|1 ± Snn| near the rounding of S) cannot agree to 1e-9 relative in any
    reading: the coefficient against the port's reference is the quantity
    the chart shows and is well conditioned."""
    path = os.path.join(workspace, name)
    with open(path, "w") as out:
        out.write(text)
    worst = 0.0
    for column, port in enumerate(sorted({1, ports})):
        status, output, errors = convert(binary, path, port)
        if status != 0:
            return None, "port %d: exit %d: %s" % (port, status, errors.strip())
        _, _, records = read_data_file(output)
        if len(records) != len(expected):
            return None, "port %d: %d records for %d frequencies" % (port, len(records), len(expected))
        zref = references[port - 1]
        for (r, x, _), row in zip(records, expected):
            if row is None:
                continue
            ours, theirs = complex(r, x), complex(row[column])
            worst = max(worst, abs((ours - zref) / (ours + zref) - (theirs - zref) / (theirs + zref)))
    if worst > RELATIVE_TOLERANCE:
        return worst, "reflection coefficients differ by %.3g" % worst
    return worst, None


def pens_by_return_loss(network, port, chart_z0, threshold_db):
    """The pens of --match: 3 where the return loss against the chart's Z0,
    from skrf's impedance, reaches the threshold, else 2."""
    index = port - 1
    pens = []
    for snn, ref in zip(network.s[:, index, index], network.z0[:, index]):
        z = complex(ref) * (1 + snn) / (1 - snn)
        loss = -20 * math.log10(abs((z - chart_z0) / (z + chart_z0)))
        pens.append(3 if loss >= threshold_db else 2)
    return pens


def check_pens(network, port, chart_z0, threshold_db):
    def check(output, _):
        _, _, records = read_data_file(output)
        got = [pen for _, _, pen in records]
        expected = pens_by_return_loss(network, port, chart_z0, threshold_db)
        wrong = sum(a != b for a, b in zip(got, expected))
        return None if len(got) == len(expected) and wrong == 0 else "%d of %d pens wrong" % (wrong, len(got))
    return check


def all_open(output, _):
    _, _, records = read_data_file(output)
    return None if records and all((r, x) == (LARGEST_SINGLE, 0.0) for r, x, _ in records) else "not all open"


def legend_word(word):
    def check(output, _):
        return None if read_data_file(output)[1][0] == word else "legend %r" % read_data_file(output)[1][0]
    return check


# The files of what an RF engineer's day found, each run as then: (file,
# options, texts standard error must hold, texts it must not, check of the
# data file given skrf's network).
REAL_FILE_CASES = [
    ("data/ntwk1.s2p", ["--z0", "25", "--match", "10"], [], [],
     lambda network: check_pens(network, 1, 25.0, 10.0)),
    ("tests/hfss_oneport.s1p", ["--match", "14"], [], [],
     lambda network: check_pens(network, 1, network.z0[0, 0].real, 14.0)),
    ("io/tests/open.s1p", [], ["note: S11 = 1, an open circuit, at 401 frequencies"], ["left out"],
     lambda network: all_open),
    ("data/wr2p2,delayshort.s1p", [], [], ["warning"], None),
    ("tests/hfss_threeport_DB.s3p", ["--port", "1,2,3"], [], ["is not the chart's Z0"],
     lambda network: legend_word("Z0=526.441ohm")),
    ("data/ring slot measured.s1p", [], [], ["note"], None),
    ("tests/ntwk_noise.s2p", [], [":12:16: warning: this frequency repeats the one before it"], [], None),
]


def run_real_file_case(binary, package, skrf_module, case):
    name, options, present, absent, check = case
    path = os.path.join(package, name)
    network = skrf_module.Network(path)
    result = subprocess.run([binary, *options, path], capture_output=True)
    errors = result.stderr.decode("utf-8", "replace")
    problems = [] if result.returncode == 0 else ["exit %d" % result.returncode]
    problems += ["standard error lacks %r" % text for text in present if text not in errors]
    problems += ["standard error holds %r" % text for text in absent if text in errors]
    if check and result.returncode == 0:
        problem = check(network)(result.stdout.decode("ascii"), errors)
        if problem:
            problems.append(problem)
    return "%s %s: %s (%s)" % (name, " ".join(options), "; ".join(problems), errors[:300]) if problems else None


def band_edges_of_a_written_log_sweep(binary, skrf_module, workspace):
    """A 10 MHz to 3 GHz log sweep as skrf writes it: the last band ends at
    3 GHz whatever the rounding noise of its last frequency."""
    import numpy
    frequency = skrf_module.Frequency(10, 3000, 20, "MHz", sweep_type="log")
    network = skrf_module.Network(frequency=frequency, s=numpy.full((20, 1, 1), 0.5 + 0j), z0=50)
    network.write_touchstone(os.path.join(workspace, "log"))
    result = subprocess.run([binary, os.path.join(workspace, "log.s1p")], capture_output=True)
    words = read_data_file(result.stdout.decode("ascii"))[1] if result.returncode == 0 else []
    return None if words and words[-1].endswith("-3GHz") else "log sweep: legend %r" % words


def zchart_accepts(binary, zchart, path, workspace, options=()):
    """Runs `zchart-touchstone path | zchart /dev/stdin plot`; its statuses."""
    plot = os.path.join(workspace, "plot.plt")
    converter = subprocess.Popen([binary, *options, path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    plotter = subprocess.run([zchart, "/dev/stdin", plot], stdin=converter.stdout,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    converter.stdout.close()
    return converter.wait(), plotter.returncode


def main():
    binary, zchart, examples = sys.argv[1:4]
    try:
        warnings.simplefilter("ignore")
        import numpy
        # Debian's skrf 0.15 still names numpy.complex, which numpy 1.24 removed.
        for alias, builtin in (("complex", complex), ("float", float), ("int", int)):
            if alias not in numpy.__dict__:
                setattr(numpy, alias, builtin)
        import skrf
    except ImportError:
        print("SKIPPED: scikit-rf is not installed (Debian: apt-get install python3-scikit-rf)")
        return 77

    failures = []
    with tempfile.TemporaryDirectory() as workspace:
        example = os.path.join(examples, "rlc_sweep.s1p")
        statuses = zchart_accepts(binary, zchart, example, workspace)
        if statuses != (0, 0):
            failures.append("%s through zchart: statuses %s" % (example, statuses))

        package = os.path.dirname(skrf.__file__)
        files = sorted(os.path.join(folder, name)
                       for folder, _, names in os.walk(package)
                       for name in names if TOUCHSTONE_NAME.search(name))
        if not files:
            print("SKIPPED: no Touchstone files below %s" % package)
            return 77
        compared, unread, worst_overall = 0, [], 0.0
        comment_referenced = set()
        synthesised_count, worst_synthesised, uncarried = 0, 0.0, 0
        for path in files:
            name = os.path.relpath(path, package)
            try:
                network = skrf.Network(path)
            except Exception as error:  # skrf's own refusal: nothing to compare with
                unread.append("%s (%s)" % (name, type(error).__name__))
                continue
            compared += 1
            if name in EXPECTED_REFUSALS:
                message = EXPECTED_REFUSALS[name][1]
                status, _, errors = convert(binary, path, 1)
                if status != 1 or message not in errors:
                    failures.append("%s: expected refusal with %r, got status %d: %s"
                                    % (name, message, status, errors.strip()))
                continue
            ports = network.nports
            if references_from_comments(path):
                comment_referenced.add(name)
            for port in sorted({1, ports}):
                references = network.z0[:, port - 1]
                worst, problem = compare_port(binary, path, network, port, references)
                if worst is not None:
                    worst_overall = max(worst_overall, worst)
                if problem:
                    failures.append("%s port %d: %s" % (name, port, problem))
            options = () if network.z0[0, 0].real > 0 else ("--z0", "50")
            statuses = zchart_accepts(binary, zchart, path, workspace, options)
            if statuses != (0, 0):
                failures.append("%s through zchart: statuses %s" % (name, statuses))
            for synthesised, text, expected, zrefs in synthesised_files(skrf, network):
                worst, problem = compare_synthesised(binary, workspace, synthesised, text,
                                                     network.nports, expected, zrefs)
                synthesised_count += 1
                uncarried += sum(row is None for row in expected)
                if worst is not None:
                    worst_synthesised = max(worst_synthesised, worst)
                if problem:
                    failures.append("%s as %s: %s" % (name, synthesised, problem))

        for case in REAL_FILE_CASES:
            failure = run_real_file_case(binary, package, skrf, case)
            if failure:
                failures.append(failure)
        failure = band_edges_of_a_written_log_sweep(binary, skrf, workspace)
        if failure:
            failures.append(failure)

    print("%d Touchstone files, %d read by scikit-rf and compared, worst relative error %.3g"
          % (len(files), compared, worst_overall))
    print("%d Y, Z and version 2 files written from skrf's matrices, worst difference "
          "of reflection coefficients %.3g (%d frequencies left out where skrf's own Z or Y "
          "does not give back its S)" % (synthesised_count, worst_synthesised, uncarried))
    for name in unread:
        print("not read by scikit-rf: " + name)
    for name, (reason, _) in EXPECTED_REFUSALS.items():
        print("refused as expected: %s: %s" % (name, reason))
    print("%d files whose Port Impedance comments give the references, compared at port 1 and "
          "the last port against skrf's: %s" % (len(comment_referenced), ", ".join(sorted(comment_referenced))))
    if not comment_referenced:
        failures.append("no file with Port Impedance comments was compared")
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
