#!/usr/bin/env python3
"""The built zchart-touchstone run as a shell runs it: signals and limits,
output identity, endless input, messages, and the rules of its charts.

usage: program_test.py ZCHART_TOUCHSTONE EXAMPLES_DIR

Each case is a shell command run in a fresh folder, with $B the program
and $EX the examples folder, and what its status, standard error and files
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


# (name, files to create, command, status, texts standard error must hold,
#  texts it must not hold, check(folder, stdout) -> problem or None)
SIGNALS_AND_LIMITS = [
    ("a file size limit is a write failure that keeps whole lines",
     {}, '(ulimit -f 8; "$B" -o lim.dat "$EX/rlc_sweep.s1p")', 1,
     ["zchart-touchstone: cannot write lim.dat in full"], [],
     lambda folder, _: None if ends_with_whole_line(folder, "lim.dat") else "lim.dat ends inside a line"),
    ("a reader that goes away is a write failure",
     {"big.s1p": sweep_file(200000)},
     '{ "$B" big.s1p; echo $? > status; } | head -c 10 > /dev/null; exit $(cat status)', 1,
     ["zchart-touchstone: cannot write standard output in full"], [], None),
]

OUTPUT_IDENTITY = [
    ("standard output appending to the input is refused",
     {"a.s1p": sweep_file(5)}, '"$B" a.s1p >> a.s1p', 1,
     ["zchart-touchstone: standard output is the input file: not overwritten"], [],
     lambda folder, _: None if read(os.path.join(folder, "a.s1p")) == sweep_file(5).encode() else "a.s1p changed"),
    ("standard output opened on the input for writing is refused",
     {"a.s1p": sweep_file(5)}, '"$B" --match 10 a.s1p 1<> a.s1p', 1,
     ["zchart-touchstone: standard output is the input file: not overwritten"], [],
     lambda folder, _: None if read(os.path.join(folder, "a.s1p")) == sweep_file(5).encode() else "a.s1p changed"),
    ("-o naming the input is refused",
     {"a.s1p": sweep_file(5)}, '"$B" -o a.s1p a.s1p', 1,
     ["zchart-touchstone: a.s1p is the input file: not overwritten"], [], None),
]

ENDLESS_INPUT = [
    ("a token without end stops at the token limit",
     {}, 'timeout 20 "$B" --match 3 --ports 1 /dev/zero', 1,
     ['/dev/zero:1:1: expected the option line, found "\\x00\\x00'], [], None),
    ("a band edge infinite in hertz is refused",
     {"a.s1p": sweep_file(5)}, '"$B" --bands 1e308GHz a.s1p', 1,
     ['--bands: expected a frequency such as 2.4GHz, found "1e308GHz"'], [], None),
]

LONG = "9" * 100000
MESSAGES = [
    ("an impedance that overflows is named so",
     {"a.s1p": "# Hz S RI R 50\n1 1e308 0\n2 0.5 0\n"}, '"$B" a.s1p', 0,
     ["a.s1p: warning: 1 Hz left out: the impedance overflows"], ["no finite reflection"], None),
    ("a long bad value is cut",
     {}, '"$B" --port x%s a.s1p' % LONG, 1, ['--port: expected a whole number from 1, found "x999'],
     [LONG[:200]], None),
    ("a long unknown option is cut",
     {}, '"$B" --x%s a.s1p' % LONG, 1, ['unknown option "--x999'], [LONG[:200]], None),
    ("a long path that cannot be opened is cut",
     {}, '"$B" --match 3 x%s' % LONG, 1, ['cannot open "x999'], [LONG[:200]], None),
    ("a long bad band edge is cut",
     {}, '"$B" --bands x%s a.s1p' % LONG, 1, ['--bands: expected a frequency'], [LONG[:200]], None),
]


def run_case(binary, examples, case):
    name, files, command, status, present, absent, check = case
    with tempfile.TemporaryDirectory() as folder:
        for file_name, text in files.items():
            with open(os.path.join(folder, file_name), "w", newline="") as out:
                out.write(text)
        result = subprocess.run(["/bin/sh", "-c", command], cwd=folder, capture_output=True,
                                env=dict(os.environ, B=binary, EX=examples))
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


def input_changed_between_readings(binary):
    """The input grows while the program, blocked on a full pipe, converts
    it: the change is reported as such, and not as an incomplete output."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "g.s1p")
        with open(path, "w") as out:
            out.write(sweep_file(100000))
        process = subprocess.Popen([binary, path], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        process.stdout.read(1)
        with open(path, "a") as out:
            out.write("%r 0.25 -0.5\n" % 1e9)
        process.stdout.read()
        errors = process.stderr.read().decode()
        status = process.wait()
        if status != 1 or "g.s1p: the file changed between its two readings" not in errors \
                or "incomplete" in errors:
            return "input changed: status %d, standard error %r" % (status, errors)
    return None


def absent(name):
    return lambda folder, _: "%s was written" % name if os.path.exists(os.path.join(folder, name)) else None


NO_SILENT_MISREADING = [
    ("a file without an option line is refused before anything is written",
     {"a.s1p": "1 0.5 0\n"}, '"$B" --match 3 -o out.dat a.s1p', 1,
     ['a.s1p:1:1: expected the option line, found "1"'], [], absent("out.dat")),
    ("data before the option line is refused",
     {"a.s1p": "! exported\n1 0.5 0\n# MHz S RI R 50\n"}, '"$B" -o out.dat a.s1p', 1,
     ['a.s1p:2:1: expected the option line, found "1"'], [], absent("out.dat")),
]

TABLES = [
    ("signals and limits", SIGNALS_AND_LIMITS),
    ("output identity", OUTPUT_IDENTITY),
    ("endless input", ENDLESS_INPUT),
    ("messages", MESSAGES),
    ("no silent misreading", NO_SILENT_MISREADING),
]


def main():
    binary, examples = (os.path.abspath(path) for path in sys.argv[1:3])
    failures = []
    for table, cases in TABLES:
        for case in cases:
            failure = run_case(binary, examples, case)
            if failure:
                failures.append("%s: %s" % (table, failure))
    failure = input_changed_between_readings(binary)
    if failure:
        failures.append("messages: " + failure)
    for failure in failures:
        print("FAIL: " + failure)
    print("%d cases, %d failed" % (sum(len(cases) for _, cases in TABLES) + 1, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
