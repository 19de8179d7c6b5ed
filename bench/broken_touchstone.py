#!/usr/bin/env python3
"""Breaks Touchstone files in many small ways and checks that two builds of
zchart-touchstone say the same of each: data file, messages and exit status,
with default bands, --bands, each port and, for files of several ports,
--port 1,2, alone, twice and after a sound file.

The files broken: the examples, a few of scikit-rf's, a generated two-port
file long enough to cross the reader's 64 KiB blocks, and small version 2
files written here. Each is broken at its first, middle and last data line
and at the line that crosses the first block end: a bad number in the
frequency, the first and the last place, a short or long line, comments,
CR, tabs, a frequency that goes back, Ctrl-Z, long words, exponents, a cut
last line, and so on.

usage: bench/broken_touchstone.py BUILD_DIR REFERENCE_BUILD [--keep DIR]
  --keep DIR writes the broken files into DIR (for companion_identity.sh)."""

import concurrent.futures
import os
import subprocess
import sys
import tempfile

SKRF = "/usr/lib/python3/dist-packages/skrf/data"
HERE = os.path.dirname(os.path.abspath(__file__))

NUMBERS = [
    "1.2.3", "abc", "1e", "-", "+.", ".", "0,5", "inf", "nan", "0x1p3", "1e+400", "-1e-400", "1.5E+02",
    "12e-3", "1e0001", "1e-22", "3e23", "1.2345678901234567890123", "12345678901234567", "9007199254740993",
    "+.5", "5.", "-0", "0" * 20 + "1.5", "0" * 300 + "1", "1" * 300, "9" * 320 + ".0", "1.5x", "-.", "--1",
    "1e+", "\xe9", "-1",
]

VERSION2 = {
    "v2_two_port_12_21.s2p": "[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 2\n[Two-Port Data Order] 12_21\n"
                             "[Number of Frequencies] 4\n[Network Data]\n"
                             "1 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n2 0.2 0.1 0.3 0.4 0.5 0.6 0.7 0.8\n"
                             "3 -0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n4 0.1 -0.2 0.3 0.4 0.5 0.6 0.7 0.8\n[End]\n",
    "v2_two_port_21_12.s2p": "[Version] 2.1\n# MHz S MA R 50\n[Number of Ports] 2\n[Two-Port Data Order] 21_12\n"
                             "[Number of Frequencies] 3\n[Network Data]\n"
                             "1 0.5 10 0.3 20\n 0.4 30 0.6 40\n2 0.5 11 0.3 20 0.4 30 0.6 40\n"
                             "3 0.5 12 0.3 20 0.4 30 0.6 40\n",
    "v2_three_port_lower.s3p": "[Version] 2.0\n# GHz Z RI R 50\n[Number of Ports] 3\n[Number of Frequencies] 3\n"
                               "[Matrix Format] Lower\n[Network Data]\n"
                               "1 40 1\n2 0 41 2\n3 0 4 0 42 3\n2 40 1 2 0 41 2 3 0 4 0 42 3\n"
                               "3 40 1\t2 0 41 2 3 0 4 0 42 3\n",
    "v2_port_impedance.s2p": "[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 2\n[Two-Port Data Order] 12_21\n"
                             "[Number of Frequencies] 3\n[Network Data]\n"
                             "1 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n! Port Impedance 50 0 75 0\n"
                             "2 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n! Port Impedance 50 0 75 0\n"
                             "3 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n! Port Impedance 50 0 75 0\n",
    "v1_four_port.s4p": "# GHz Y RI R 50\n" + "".join(
        f"{f} " + "\n ".join(" ".join(f"0.0{r}{c} 0.00{c}" for c in range(4)) for r in range(4)) + "\n"
        for f in range(1, 5)),
}


def is_data_line(line):
    words = line.split()
    return bool(words) and words[0][0] in "0123456789+-." and not line.lstrip().startswith("!")


def mutations(text, crossing):
    """Each broken form of `text`, named."""
    lines = text.split("\n")
    data = [i for i, line in enumerate(lines) if is_data_line(line)]
    if not data:
        return
    places = sorted({data[0], data[len(data) // 2], data[-1]} | ({crossing} if crossing in data else set()))
    middle = data[len(data) // 2]
    for k in places:
        words = lines[k].split()
        # Every bad number in the middle, a few elsewhere.
        numbers = NUMBERS if k == middle else NUMBERS[::5]

        def with_line(new, k=k):
            return "\n".join(lines[:k] + ([new] if new is not None else []) + lines[k + 1:])

        for field in sorted({0, 1, len(words) - 1}):
            for i, number in enumerate(numbers):
                changed = list(words)
                changed[field] = number
                yield f"l{k}f{field}n{i}", with_line(" ".join(changed))
        yield f"l{k}short", with_line(" ".join(words[:-1]))
        yield f"l{k}long", with_line(lines[k] + " 0.5")
        yield f"l{k}comment_mid", with_line(" ".join(words[:2]) + " ! note " + " ".join(words[2:]))
        yield f"l{k}comment_end", with_line(lines[k] + " ! note")
        yield f"l{k}comment_line", with_line("! note\n" + lines[k])
        yield f"l{k}blank_line", with_line("\n" + lines[k])
        yield f"l{k}tabs", with_line("\t".join(words))
        yield f"l{k}vt_ff", with_line("\v".join(words[:2]) + "\f" + " ".join(words[2:]))
        yield f"l{k}crlf", with_line(lines[k] + "\r")
        yield f"l{k}lone_cr", with_line(lines[k] + "\r" + lines[k + 1] if k + 1 < len(lines) else lines[k] + "\r")
        yield f"l{k}cr_mid", with_line(" ".join(words[:2]) + "\r" + " ".join(words[2:]))
        yield f"l{k}repeat", with_line(lines[k] + "\n" + lines[k])
        yield f"l{k}repeat_short", with_line(lines[k] + "\n" + " ".join(words[:-1]))
        if k + 1 < len(lines) and is_data_line(lines[k + 1]):
            yield f"l{k}back", "\n".join(lines[:k] + [lines[k + 1], lines[k]] + lines[k + 2:])
            yield f"l{k}joined", "\n".join(lines[:k] + [lines[k] + " " + lines[k + 1]] + lines[k + 2:])
        yield f"l{k}split", with_line(" ".join(words[:3]) + "\n" + " ".join(words[3:]))
        yield f"l{k}ctrl_z_mid", with_line(" ".join(words[:2]) + "\x1a " + " ".join(words[2:]))
        yield f"l{k}ctrl_z_end", with_line(lines[k] + "\x1a")
        yield f"l{k}nul", with_line(lines[k] + "\0")
        yield f"l{k}option", with_line("# GHz S RI R 50\n" + lines[k])
        yield f"l{k}keyword", with_line("[End]\n" + lines[k])
        yield f"l{k}unclosed", with_line(lines[k] + " [x")
        yield f"l{k}indented", with_line("   " + lines[k] + "   ")
        yield f"l{k}no_blank", with_line(words[0] + "," + " ".join(words[1:]))
        yield f"l{k}gone", with_line(None)
    stripped = text.rstrip("\n")
    yield "crlf", text.replace("\n", "\r\n")
    yield "lone_cr", text.replace("\n", "\r")
    yield "no_final_line_end", stripped
    yield "cut_mid_number", stripped[:-3]
    yield "cut_after_separator", stripped[:stripped.rfind(" ") + 1]
    yield "tabs", text.replace(" ", "\t")
    yield "ctrl_z_then_junk", text + "\x1ajunk 1 2 3\n"
    yield "half", text[: len(text) // 2]
    yield "bom", "\xef\xbb\xbf" + text


def bases(work, build):
    paths = [os.path.join(HERE, "..", "examples", name)
             for name in ("lc_lowpass.s2p", "patch_antenna.s1p", "rlc_sweep.s1p")]
    paths += [os.path.join(SKRF, name) for name in ("ntwk1.s2p", "tee.s3p", "ring slot.s2p", "short.s1p")]
    generated = os.path.join(work, "generated.s2p")
    subprocess.run([os.path.join(build, "bench", "zchart_bench_generate_touchstone"), "--frequencies", "1500",
                    "--seed", "7", generated], check=True)
    paths.append(generated)
    for name, text in VERSION2.items():
        path = os.path.join(work, name)
        with open(path, "w", encoding="latin-1", newline="") as out:
            out.write(text)
        paths.append(path)
    return [p for p in paths if os.path.exists(p)]


def crossing_line(text, offset=64 * 1024):
    return text[:offset].count("\n") if len(text) > offset else -1


GOOD_TWO_PORT = os.path.join(HERE, "..", "examples", "lc_lowpass.s2p")


def runs(path):
    """Each run of a broken file: options and input files."""
    ports = int(path.rsplit(".s", 1)[1][:-1])
    for port in range(1, ports + 1):
        yield ["--port", str(port)], [path]
        yield ["--port", str(port), "--bands", "1GHz,2GHz"], [path]
    if ports > 1:
        yield ["--port", "1,2"], [path]
        yield ["--port", "2,1"], [GOOD_TWO_PORT, path]
        yield ["--port", "1,2"], [path, path]


def outcome(build, options, paths, output):
    if os.path.exists(output):
        os.remove(output)
    done = subprocess.run([os.path.join(build, "touchstone", "zchart-touchstone")] + options + ["-o", output] + paths,
                          capture_output=True)
    data = open(output, "rb").read() if os.path.exists(output) else None
    return done.returncode, done.stdout, done.stderr.replace(output.encode(), b"OUTPUT"), data


def main():
    if len(sys.argv) not in (3, 5) or (len(sys.argv) == 5 and sys.argv[3] != "--keep"):
        sys.exit(__doc__)
    build, reference = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        keep = sys.argv[4] if len(sys.argv) == 5 else os.path.join(work, "broken")
        os.makedirs(keep, exist_ok=True)
        paths = []
        for base in bases(work, build):
            text = open(base, encoding="latin-1", newline="").read()
            stem, extension = os.path.splitext(os.path.basename(base))
            for name, broken in mutations(text, crossing_line(text)):
                path = os.path.join(keep, f"{stem.replace(' ', '_')}.{name}{extension}")
                with open(path, "w", encoding="latin-1", newline="") as out:
                    out.write(broken)
                paths.append(path)

        def compare(job):
            index, (options, inputs) = job
            outputs = [os.path.join(work, f"{index}.{side}.dat") for side in "ab"]
            same = outcome(build, options, inputs, outputs[0]) == outcome(reference, options, inputs, outputs[1])
            for output in outputs:
                if os.path.exists(output):
                    os.remove(output)
            return same, " ".join(options + inputs)

        jobs = [run for path in paths for run in runs(path)]
        differing = 0
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            for same, what in pool.map(compare, enumerate(jobs)):
                if not same:
                    differing += 1
                    print("differs:", what)
        print(f"{len(paths)} broken files, {len(jobs)} runs compared, {differing} differ")
        sys.exit(1 if differing else 0)


if __name__ == "__main__":
    main()
