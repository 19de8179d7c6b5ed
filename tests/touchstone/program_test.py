#!/usr/bin/env python3
"""The built zchart-touchstone run as a shell runs it: signals and limits,
output identity, endless input, messages, and the rules of its charts.

usage: program_test.py ZCHART_TOUCHSTONE EXAMPLES_DIR ZCHART

Each case is a shell command run in a fresh folder, with $B the program,
$EX the examples folder and $Z zchart, and what its status, standard error and files
must then be. Signals start at their default dispositions, as from a shell.
"""
import os
import subprocess
import sys
import tempfile


def sweep_file(count, unit="MHz", start=1.0, step=1.0):
    lines = ["# %s S RI R 50" % unit]
    lines += ["%r 0.25 -0.5" % (start + step * i) for i in range(count)]
    return "\n".join(lines) + "\n"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def ends_with_whole_line(folder, name):
    data = read(os.path.join(folder, name))
    return len(data) > 0 and data.endswith(b"\n")


def absent(name):
    return lambda folder, _: "%s was written" % name if os.path.exists(os.path.join(folder, name)) else None


def same_files(first, second):
    def check(folder, _):
        paths = [os.path.join(folder, name) for name in (first, second)]
        if not all(os.path.exists(path) for path in paths):
            return "%s or %s was not written" % (first, second)
        return None if read(paths[0]) == read(paths[1]) else "%s is not %s" % (first, second)
    return check


def output_holds(*texts):
    def check(_, stdout):
        missing = [text for text in texts if text.encode() not in stdout]
        return "standard output lacks %r" % missing if missing else None
    return check


# (name, files to create, command, status, texts standard error must hold,
#  texts it must not hold, check(folder, stdout) -> problem or None)
SIGNALS_AND_LIMITS = [
    ("a file size limit is a write failure that keeps whole lines",
     {}, '(ulimit -f 8; "$B" -o lim.dat "$EX/rlc_sweep.s1p")', 255,
     ["zchart-touchstone: cannot write lim.dat in full"], [],
     lambda folder, _: None if ends_with_whole_line(folder, "lim.dat") else "lim.dat ends inside a line"),
    ("a reader that goes away is a write failure",
     {"big.s1p": sweep_file(200000)},
     '{ "$B" big.s1p; echo $? > status; } | head -c 10 > /dev/null; exit $(cat status)', 255,
     ["zchart-touchstone: cannot write standard output in full"], [], None),
]

OUTPUT_IDENTITY = [
    ("standard output appending to the input is refused",
     {"a.s1p": sweep_file(5)}, '"$B" a.s1p >> a.s1p', 2,
     ["zchart-touchstone: standard output is the input file: not overwritten"], [],
     lambda folder, _: None if read(os.path.join(folder, "a.s1p")) == sweep_file(5).encode() else "a.s1p changed"),
    ("standard output opened on the input for writing is refused",
     {"a.s1p": sweep_file(5)}, '"$B" --match 10 a.s1p 1<> a.s1p', 2,
     ["zchart-touchstone: standard output is the input file: not overwritten"], [],
     lambda folder, _: None if read(os.path.join(folder, "a.s1p")) == sweep_file(5).encode() else "a.s1p changed"),
    ("-o naming the input is refused",
     {"a.s1p": sweep_file(5)}, '"$B" -o a.s1p a.s1p', 2,
     ["zchart-touchstone: a.s1p is the input file: not overwritten"], [], None),
    ("-o naming the input is refused before the input is read",
     {"a.s1p": "1 0.5 0\n"}, '"$B" --match 10 -o a.s1p a.s1p', 2,
     ["zchart-touchstone: a.s1p is the input file: not overwritten"], ["expected the option line"], None),
]

ENDLESS_INPUT = [
    ("a token without end stops at the token limit",
     {}, 'timeout 20 "$B" --match 3 --ports 1 /dev/zero', 1,
     ['/dev/zero:1:1: expected the option line, found "\\x00\\x00'], [], None),
    ("a band edge infinite in hertz is refused",
     {"a.s1p": sweep_file(5)}, '"$B" --bands 1e308GHz a.s1p', 2,
     ['--bands: expected a frequency such as 2.4GHz, found "1e308GHz"'], [], None),
]

LONG = "9" * 100000
MESSAGES = [
    ("an impedance that overflows is named so",
     {"a.s1p": "# Hz S RI R 50\n1 1e308 0\n2 0.5 0\n"}, '"$B" a.s1p', 0,
     ["a.s1p: warning: 1 Hz left out: the impedance overflows"], ["no finite reflection"], None),
    ("a long bad value is cut",
     {}, '"$B" --port x%s a.s1p' % LONG, 2, ['--port: expected whole numbers from 1, separated by commas, found "x999'],
     [LONG[:200]], None),
    ("a long unknown option is cut",
     {}, '"$B" --x%s a.s1p' % LONG, 2, ['unknown option "--x999'], [LONG[:200]], None),
    ("a long path that cannot be opened is cut",
     {}, '"$B" --match 3 x%s' % LONG, 1, ['cannot open "x999'], [LONG[:200]], None),
    ("control bytes in a file name are escaped in every message",
     {"a\x1b]0;x\x07.s1p": "# MHz S RI R 50\n1 x 0\n"}, '"$B" a*.s1p; "$B" "$(printf "m\\033[2J.s1p")"', 1,
     ['"a\\x1B]0;x\\x07.s1p":2:3: expected a number, found "x"', 'cannot open "m\\x1B[2J.s1p"'], ["\x1b", "\x07"],
     None),
    ("a port count beyond any is named as such",
     {"a.s99999999999p": "# MHz S RI R 50\n1 0.5 0\n"}, '"$B" a.s99999999999p', 1,
     ["a.s99999999999p:2:1: expected at most 256 ports, as the file name's .sNp or --ports gives them"], [], None),
    ("--z0 beyond what zchart reads blames --z0",
     {"a.s1p": "# MHz S RI R 50\n1 0.5 0\n"}, '"$B" --z0 1e39 a.s1p', 2,
     ['zchart-touchstone: --z0: expected ohms from 1.2e-38 to 3.4e38, which zchart reads, found "1e39"'],
     ["a.s1p"], None),
    ("a long bad band edge is cut",
     {}, '"$B" --bands x%s a.s1p' % LONG, 2, ['--bands: expected a frequency'], [LONG[:200]], None),
]


def run_case(binary, examples, zchart, case):
    name, files, command, status, present, absent, check = case
    with tempfile.TemporaryDirectory() as folder:
        for file_name, text in files.items():
            with open(os.path.join(folder, file_name), "wb") as out:
                out.write(text if isinstance(text, bytes) else text.encode())
        result = subprocess.run(["/bin/sh", "-c", command], cwd=folder, capture_output=True,
                                env=dict(os.environ, B=binary, EX=examples, Z=zchart))
        errors = result.stderr.decode("utf-8", "replace")
        problems = []
        if result.returncode != status:
            problems.append("status %d, expected %d" % (result.returncode, status))
        problems += ["standard error lacks %r" % text for text in present if text not in errors]
        problems += ["standard error holds %r" % text[:60] for text in absent if text in errors]
        if check:
            problem = check(folder, result.stdout)
            if problem:
                problems.append(problem)
        if problems:
            return "%s: %s (standard error: %r)" % (name, "; ".join(problems), errors[:400])
    return None


def append_record(path):
    with open(path, "a") as out:
        out.write("%r 0.25 -0.5\n" % 1e9)


def edit_last_record(path):
    """The last record's 0.25 becomes 0.35: the count, the first and the
    last frequency stay as they were."""
    with open(path, "r+b") as out:
        out.seek(-len(b"0.25 -0.5\n"), os.SEEK_END)
        out.write(b"0.35")


def input_changed_between_readings(binary, change):
    """The input changes while the program, blocked on a full pipe, converts
    it: the change is reported as such, and not as an incomplete output."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "g.s1p")
        with open(path, "w") as out:
            out.write(sweep_file(100000))
        process = subprocess.Popen([binary, path], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        process.stdout.read(1)
        change(path)
        process.stdout.read()
        errors = process.stderr.read().decode()
        status = process.wait()
        if status != 1 or "g.s1p: the file changed between its two readings" not in errors \
                or "incomplete" in errors:
            return "input changed (%s): status %d, standard error %r" % (change.__name__, status, errors)
    return None


NO_SILENT_MISREADING = [
    ("a file without an option line is refused before anything is written",
     {"a.s1p": "1 0.5 0\n"}, '"$B" --match 3 -o out.dat a.s1p', 1,
     ['a.s1p:1:1: expected the option line, found "1"'], [], absent("out.dat")),
    ("a second option line is skipped with a warning",
     {"a.s1p": "# MHz S RI R 50\n1 0.5 0\n # Hz S MA\n2 0.5 0\n"}, '"$B" a.s1p', 0,
     ["a.s1p:3:2: warning: only the first option line counts: this one is skipped (1 in all)"], [],
     output_holds("\n150 0 2\n150 0 3\n")),
    ("data before the option line is refused",
     {"a.s1p": "! exported\n1 0.5 0\n# MHz S RI R 50\n"}, '"$B" -o out.dat a.s1p', 1,
     ['a.s1p:2:1: expected the option line, found "1"'], [], absent("out.dat")),
]

# A field of the option line given twice, and records that are not whole
# lines where version 1 makes each record a line.
ONE_OF_EACH = [
    ("a second frequency unit", "# MHz GHz S RI R 50\n", 'a.s1p:1:7: expected one frequency unit (the line gave MHz '
     'already), found "GHz"'),
    ("a second parameter type", "# S Z RI R 50\n", 'a.s1p:1:5: expected one parameter type (the line gave S already), '
     'found "Z"'),
    ("a second number format", "# MHz S RI ma R 50\n", 'a.s1p:1:12: expected one number format (the line gave RI '
     'already), found "ma"'),
    ("a second reference resistance", "# MHz S RI R 50 R 75\n", "a.s1p:1:17: expected one reference resistance (the "
     'line gave R 50 already), found "R"'),
    ("the same unit twice", "# MHz MHz\n", 'a.s1p:1:7: expected one frequency unit (the line gave MHz already), found '
     '"MHz"'),
]
NO_SILENT_MISREADING += [
    ("the option line refuses " + name, {"a.s1p": line + "1 0.5 0\n"}, '"$B" --match 3 -o out.dat a.s1p', 1,
     [message], [], absent("out.dat")) for name, line, message in ONE_OF_EACH
] + [
    ("a one-port file named .s2p is refused at its first line",
     {"a.s2p": "# MHz S RI R 50\n1 0.5 0\n2 0.5 0\n3 0.5 0\n"}, '"$B" -o out.dat a.s2p', 1,
     ["a.s2p:2:1: expected 9 numbers on the line, a 2-port record of a version 1 file, found 3"], [], absent("out.dat")),
    ("a one-port record over two lines is refused",
     {"a.s1p": "# MHz S RI R 50\n1 0.5\n0\n"}, '"$B" -o out.dat a.s1p', 1,
     ["a.s1p:2:1: expected 3 numbers on the line, a 1-port record of a version 1 file, found 2"], [], absent("out.dat")),
    ("a four-port record may take several lines",
     {"a.s4p": "# MHz S RI R 50\n1 0.5 0 0 0 0 0 0 0\n" + "0 0 0 0 0 0 0 0\n" * 3}, '"$B" a.s4p', 0, [], [],
     output_holds("\n150 0 ")),
]

ZCHART = [None]  # zchart, set from the command line


# Every point written is one that zchart places, as zchart reads it: the
# rest are left out with a warning, and zchart plots the whole file.
def zchart_plots(points):
    def check(folder, _):
        plot = subprocess.run([ZCHART[0], "a.dat", "a.plt"], cwd=folder, capture_output=True)
        expected = ("ZCHART " + "." * points + " Fine\n").encode()
        return None if plot.returncode == 0 and plot.stdout == expected else "zchart: %r" % plot.stdout
    return check


ZCHART_PLACES_EVERY_POINT = [
    ("a point zchart cannot place is left out, the ones after it kept",
     {"a.s1p": "# GHz S RI R 50\n1 0.5 0.1\n2 1 2e30\n3 0.2 0.3\n"}, '"$B" -o a.dat a.s1p', 0,
     ["a.s1p: warning: 2 GHz left out: zchart could not place it", "1 frequency left out in all"], [],
     zchart_plots(2)),
    ("an impedance beyond single precision is left out",
     {"a.s1p": "# GHz Z RI R 50\n1 0 4e38\n2 50 0\n"}, '"$B" -o a.dat a.s1p', 0,
     ["a.s1p: warning: 1 GHz left out: zchart could not place it"], [], zchart_plots(1)),
]

TWO_PORT = "# GHz S RI R 50\n"
REPEATED_FREQUENCY = [
    ("a repeated frequency is read as network data, with a warning",
     {"n.s2p": TWO_PORT + "1 0.5 0 0 0 0 0 0.5 0\n1.5 0.4 0 0 0 0 0 0.4 0\n1.5 0.3 0 0 0 0 0 0.3 0\n"
               "2 0.2 0 0 0 0 0 0.2 0\n1 1.5 0.5 0 50\n"}, '"$B" -o a.dat n.s2p', 0,
     ["n.s2p:4:1: warning: this frequency repeats the one before it: its record is read as more data at it "
      "(1 in all)"], [], zchart_plots(4)),
    ("noise data may start at the last frequency",
     {"n.s2p": TWO_PORT + "1 0.5 0 0 0 0 0 0.5 0\n2 0.2 0 0 0 0 0 0.2 0\n2 1.5 0.5 0 50\n"},
     '"$B" -o a.dat n.s2p', 0, [], ["warning"], zchart_plots(2)),
    ("in version 2 too",
     {"n.ts": "[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 1\n[Number of Frequencies] 3\n"
              "[Network Data]\n1 0.5 0\n1\n0.4 0\n2 0.3 0\n[End]\n"}, '"$B" -o a.dat n.ts', 0,
     ["n.ts:7:1: warning: this frequency repeats"], [], zchart_plots(3)),
    ("a falling frequency is still refused",
     {"a.s1p": "# GHz S RI R 50\n2 0.5 0\n1 0.5 0\n"}, '"$B" -o a.dat a.s1p', 1,
     ["a.s1p:3:1: expected a frequency above the previous one, 2, found 1"], [], absent("a.dat")),
]

def log_sweep_to_3ghz():
    """10 MHz to 3 GHz in equal ratios, its last frequency as scikit-rf's
    logspace writes it, with double rounding's noise."""
    lines = ["# MHz S RI R 50"]
    lines += ["%r 0.5 0" % (10 * 300 ** (i / 19)) for i in range(19)]
    return "\n".join(lines + ["3000.000000000001 0.5 0"]) + "\n"


# Each point's pen, colour and warning say what the chart shows: against
# the chart's Z0, at the chart's ends, beyond stated tolerances only.
THE_CHART_SAYS_WHAT_IS_TRUE = [
    ("--match takes the return loss against the chart's Z0",
     {"m.s1p": "# GHz S RI R 50\n1 0 0\n2 -0.3333333333333333 0\n"}, '"$B" --z0 25 --match 10 m.s1p', 0, [], [],
     lambda folder, stdout: None if record_pens(stdout) == [2, 3] else "pens %r" % record_pens(stdout)),
    ("an open circuit is drawn at the chart's right end, with one note",
     {"a.dat": "", "o.s1p": "# GHz S RI R 50\n1 1 0\n2 0.5 0\n3 1 0\n"}, '"$B" -o a.dat o.s1p', 0,
     ["o.s1p: note: S11 = 1, an open circuit, at 2 frequencies from 1 GHz: drawn at the chart's open-circuit "
      "point, as R = 3.40282347e+38 ohm"], ["left out", "warning"],
     lambda folder, stdout: zchart_plots(3)(folder, stdout) or (
         None if "SP2;PU99,-1;ER2,2" in open(os.path.join(folder, "a.plt")).read() else "no mark at (99, -1)")),
    ("|S11| above 1 by rounding noise is no warning",
     {"a.s1p": "# GHz S MA R 50\n1 1.0000000000006 10\n2 0.5 0\n"}, '"$B" a.s1p', 0, [], ["warning"], None),
    ("|S11| above 1 by more shows the excess",
     {"a.s1p": "# GHz S MA R 50\n1 1.0000234 10\n2 0.5 0\n"}, '"$B" a.s1p', 0,
     ["a.s1p: warning: |S11| = 1 + 2.34e-05 at 1 GHz (an active device or measurement noise); 1 point lies "
      "outside the chart's circle by more than 1e-09"], [], None),
    ("the legend's Z0 has six significant digits, the data file's all",
     {"a.s1p": "# GHz S RI R 526.440725797998\n1 0.5 0\n"}, '"$B" a.s1p', 0, [], [],
     output_holds("526.440725797998\n1 Z0=526.441ohm\n")),
    ("a reference within 1e-4 of the chart's Z0 is no warning",
     {"a.s1p": "# GHz S RI R 50\n1 0.5 0\n", "b.s1p": "# GHz S RI R 50.004\n1 0.5 0\n"},
     '"$B" a.s1p b.s1p', 0, [], ["warning"], None),
    ("one beyond it is, with the digits that differ",
     {"a.s1p": "# GHz S RI R 50\n1 0.5 0\n", "b.s1p": "# GHz S RI R 50.006\n1 0.5 0\n"},
     '"$B" a.s1p b.s1p', 0, ["b.s1p: warning: port 1's reference, 50.006 ohm, is not the chart's Z0 of 50 ohm"], [],
     None),
    ("port impedance comments that repeat R get no note",
     {"h.s1p": "# GHz S MA R 50\n1 0.5 0\n! Port Impedance 50 0\n2 0.5 0\n! Port Impedance 50 0\n"},
     '"$B" h.s1p', 0, [], ["note"], None),
    ("a band edge ignores rounding noise",
     {"log.s1p": log_sweep_to_3ghz()}, '"$B" log.s1p', 0, [], [], output_holds("\n8 1.33-3GHz\n")),
]

ENCODINGS = [
    ("a UTF-8 byte order mark is skipped",
     {"a.s1p": "\ufeff# MHz S RI R 50\n1 0.5 0\n"}, '"$B" a.s1p', 0, [], [], output_holds("\n150 0 ")),
    ("UTF-16 with its byte order mark is named",
     {"a.s1p": b"\xff\xfe" + "# MHz S RI R 50\n1 0.5 0\n".encode("utf-16-le")}, '"$B" -o out.dat a.s1p', 1,
     ["a.s1p:1:1: expected text in ASCII or UTF-8, found UTF-16: save the file as UTF-8 or ASCII"], [],
     absent("out.dat")),
    ("UTF-16 without one is named",
     {"a.s1p": "# MHz S RI R 50\n1 0.5 0\n".encode("utf-16-be")}, '"$B" -o out.dat a.s1p', 1,
     ["a.s1p:1:1: expected text in ASCII or UTF-8, found UTF-16"], [], absent("out.dat")),
]


def record_pens(stdout):
    lines = stdout.decode().splitlines()[9:]
    return [int(line.split()[2]) for line in lines]


def pens_are(pens):
    return lambda _, stdout: None if record_pens(stdout) == pens else "pens %r" % record_pens(stdout)


TWO_PORT = "# MHz S RI R 50\n1 0.5 0 0 0 0 0 -0.5 0\n2 0.5 0 0 0 0 0 -0.5 0\n"
ONE_PORT_75 = "# MHz S RI R 75\n1 0 0\n"
TRACES = [
    ("S11 and S22 of a 2-port", {"amp.s2p": TWO_PORT}, '"$B" --port 1,2 amp.s2p', 0, [], ["warning"],
     lambda folder, stdout: output_holds("1 Z0=50ohm\n2 amp:S11\n3 amp:S22\n4 -\n")(folder, stdout)
     or pens_are([2, 2, 3, 3])(folder, stdout)),
    ("traces in the order given, files then ports",
     {"a.s2p": TWO_PORT, "b.s2p": TWO_PORT}, '"$B" --port 2,1 a.s2p b.s2p', 0, [],
     [], output_holds("2 a:S22\n3 a:S11\n4 b:S22\n5 b:S11\n6 -\n")),
    ("a trace whose reference differs is warned about",
     {"a.s2p": TWO_PORT, "b.s1p": ONE_PORT_75}, '"$B" a.s2p b.s1p', 0,
     ["b.s1p: warning: port 1's reference, 75 ohm, is not the chart's Z0 of 50 ohm"], [],
     output_holds("50\n", "\n75 0 3\n")),
    ("a trace with no positive reference is placed against the chart's Z0, and said so",
     {"a.s2p": TWO_PORT, "b.s1p": "# MHz S RI R 50\n1 0 0\n! Port Impedance -5 10\n"}, '"$B" a.s2p b.s1p', 0,
     ["b.s1p: warning: port 1's impedance at the first frequency, -5+10j ohm, has no positive real part to be "
      "a reference: its impedances are written in ohms and placed against the chart's Z0 of 50 ohm"], ["nan"],
     output_holds("50\n", "\n-5 10 3\n")),
    ("--z0 sets the chart's Z0 for every trace",
     {"a.s2p": TWO_PORT, "b.s1p": ONE_PORT_75}, '"$B" --z0 75 a.s2p b.s1p', 0, [], ["warning"],
     output_holds("75\n1 Z0=75ohm\n")),
    ("more than seven traces are refused",
     {}, '"$B" --port 1,2,3,4 a.s4p b.s4p', 2, ["expected at most 7 traces (pens 2 to 8), found 8"], [], None),
    ("--bands with several traces is refused",
     {}, '"$B" --bands 1GHz a.s1p b.s1p', 2, ["--bands needs a single trace"], [], None),
    ("--match with several ports is refused",
     {}, '"$B" --match 10 --port 1,2 a.s2p', 2, ["--match needs a single trace"], [], None),
    ("a fault in the second file writes nothing",
     {"a.s2p": TWO_PORT, "b.s1p": "# RI\n1 0,5 0\n"}, '"$B" -o out.dat a.s2p b.s1p', 1,
     ['b.s1p:2:3: expected a number, found "0,5"'], ["warning"], absent("out.dat")),
    ("several traces need regular files",
     {"a.s2p": TWO_PORT}, 'cat a.s2p | "$B" --ports 2 - a.s2p', 1,
     ["standard input is not a regular file: a chart of several traces reads each file twice"], [], None),
]

CONVENIENT_INPUT = [
    ("- is standard input",
     {"a.s1p": "# MHz S RI R 50\n1 0.5 0\n"}, 'cat a.s1p | "$B" --ports 1 --match 10 -', 0, [], [],
     output_holds("\n150 0 2\n")),
    ("- names standard input in messages",
     {"a.s1p": "# MHz S RI R 50\n1 0.5 0\n"}, '"$B" --match 10 - < a.s1p', 1,
     ["standard input:2:1: expected a file name ending in .sNp, or --ports N"], [], None),
    ("- on a regular file is read twice, as the file is",
     {"a.s1p": sweep_file(5)}, '"$B" --ports 1 - < a.s1p > in.dat && "$B" a.s1p > file.dat', 0, [], [],
     same_files("in.dat", "file.dat")),
    ("- on a regular file is read twice for several traces",
     {"a.s1p": sweep_file(5)}, '"$B" --ports 1 - a.s1p < a.s1p', 0, [], [],
     lambda folder, stdout: output_holds("2 stdin:S11\n3 a:S11\n")(folder, stdout) or (
         None if stdout.count(b" 2\n") == 5 and stdout.count(b" 3\n") == 5 else "not five points in each pen")),
    ("- reads from where standard input stands, in each reading",
     {"a.s1p": "read by the shell\n" + sweep_file(5), "b.s1p": sweep_file(5)},
     '{ read -r line; "$B" --ports 1 - > in.dat; } < a.s1p && "$B" b.s1p > file.dat', 0, [], [],
     same_files("in.dat", "file.dat")),
    ("- with standard input closed at start cannot be opened",
     {}, '"$B" --ports 1 --match 10 - <&-', 1, ["zchart-touchstone: cannot open standard input"], [], None),
    ("- on a directory cannot be opened",
     {}, '"$B" --ports 1 --match 10 - < .', 1, ["zchart-touchstone: cannot open standard input"], [], None),
    ("CR alone ends lines",
     {"mac.s1p": "! old tool\r# MHz S RI R 50\r1 0.5 0\r2 0 0\r"}, '"$B" mac.s1p', 0, [], [],
     output_holds("\n150 0 2\n50 0 3\n")),
    ("1 frequency",
     {"a.s1p": "# MHz S RI R 50\n1 1 2e30\n2 0 0\n"}, '"$B" a.s1p', 0,
     ["a.s1p: warning: 1 frequency left out in all"], [], None),
    ("2 frequencies",
     {"a.s1p": "# MHz S RI R 50\n1 1 2e30\n2 1 2e30\n3 0 0\n"}, '"$B" a.s1p', 0,
     ["a.s1p: warning: 2 frequencies left out in all"], [], None),
    ("1 point outside the circle",
     {"a.s1p": "# MHz S RI R 50\n1 1.5 0\n2 0 0\n"}, '"$B" a.s1p', 0,
     ["1 point lies outside the chart's circle"], [], None),
]

HFSS_LIKE = ("! Data is not renormalized\n# GHz S MA R 50\n"
             "1 0.5 0\n! Gamma ! 0 1\n! Port Impedance376 0\n\n"
             "2 0.5 0\n! Gamma ! 0 1\n! Port Impedance 370 0\n")
PORT_IMPEDANCE = [
    ("port impedance comments are the references, with a note once",
     {"h.s1p": HFSS_LIKE}, '"$B" h.s1p', 0,
     ['h.s1p: note: its "! Port Impedance" comments give each frequency\'s port references'], [],
     lambda folder, stdout: output_holds("376\n1 Z0=376ohm\n", "\n1128 0 ", "\n1110 0 ")(folder, stdout)),
    ("the note comes once for a file of several traces",
     {"h.s2p": "# GHz S RI R 50\n1 0.5 0 0 0 0 0 0.5 0\n! Port Impedance 40 0 60 0\n"},
     '"$B" --port 1,2 h.s2p 2>&1 >/dev/null | grep -c note: >&2', 0, ["1\n"], ["2\n"], None),
    ("--ignore-port-impedance takes R",
     {"h.s1p": HFSS_LIKE}, '"$B" --ignore-port-impedance h.s1p', 0, [], ["note"],
     output_holds("50\n1 Z0=50ohm\n", "\n150 0 ")),
    ("a port impedance without positive real part asks for --z0",
     {"h.s1p": "# GHz S MA R 50\n1 0.5 0\n! Port Impedance 0 29.2\n"}, '"$B" -o out.dat h.s1p', 1,
     ["h.s1p: port 1's impedance at the first frequency, 0+29.2j ohm, has no positive real part to be "
      "the chart's Z0: give one with --z0"], [], absent("out.dat")),
]

TABLES = [
    ("signals and limits", SIGNALS_AND_LIMITS),
    ("output identity", OUTPUT_IDENTITY),
    ("endless input", ENDLESS_INPUT),
    ("messages", MESSAGES),
    ("no silent misreading", NO_SILENT_MISREADING),
    ("encodings", ENCODINGS),
    ("zchart places every point", ZCHART_PLACES_EVERY_POINT),
    ("the chart says what is true", THE_CHART_SAYS_WHAT_IS_TRUE),
    ("repeated frequency", REPEATED_FREQUENCY),
    ("traces", TRACES),
    ("convenient input", CONVENIENT_INPUT),
    ("port impedance comments", PORT_IMPEDANCE),
]


def main():
    binary, examples, zchart = (os.path.abspath(path) for path in sys.argv[1:4])
    ZCHART[0] = zchart
    failures = []
    for table, cases in TABLES:
        for case in cases:
            failure = run_case(binary, examples, zchart, case)
            if failure:
                failures.append("%s: %s" % (table, failure))
    changes = (append_record, edit_last_record)
    for change in changes:
        failure = input_changed_between_readings(binary, change)
        if failure:
            failures.append("messages: " + failure)
    for failure in failures:
        print("FAIL: " + failure)
    print("%d cases, %d failed" % (sum(len(cases) for _, cases in TABLES) + len(changes), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
