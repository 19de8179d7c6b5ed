#!/usr/bin/env python3
"""Checks zchart_bench_generate_touchstone's files: scikit-rf reads them as
the two-port data the benchmark says they are (one frequency a line, 1 MHz
apart; nine numbers a line, each part of S within 0.7 and of at most nine
significant digits), and a seed gives the same file each time.

Usage: generated_touchstone_test.py GENERATOR   (exits 77 without scikit-rf)
"""
import decimal
import os
import subprocess
import sys
import tempfile

FREQUENCIES = 5000


def generate(folder, name, seed):
    path = os.path.join(folder, name)
    subprocess.run([GENERATOR, "--frequencies", str(FREQUENCIES), "--seed", str(seed), path], check=True)
    return path


def main():
    try:
        import skrf
    except ImportError:
        print("scikit-rf is not installed")
        return 77
    with tempfile.TemporaryDirectory() as folder:
        first = generate(folder, "a.s2p", 7)
        again = generate(folder, "b.s2p", 7)
        other = generate(folder, "c.s2p", 8)
        with open(first, "rb") as a, open(again, "rb") as b, open(other, "rb") as c:
            data = a.read()
            assert data == b.read(), "one seed gave two files"
            assert data != c.read(), "two seeds gave one file"
        lines = [line for line in data.decode("ascii").split("\n") if line and line[0] not in "!#"]
        assert len(lines) == FREQUENCIES, len(lines)
        for line in lines:
            words = line.split(" ")
            assert len(words) == 9, line
            for word in words[1:]:
                digits = decimal.Decimal(word).as_tuple().digits
                assert len(digits) <= 9 and abs(decimal.Decimal(word)) < decimal.Decimal("0.7"), word
        network = skrf.Network(first)
        assert network.s.shape == (FREQUENCIES, 2, 2), network.s.shape
        assert abs(network.f[0] - 1e6) < 1e-3 and abs(network.f[-1] - FREQUENCIES * 1e6) < 1e-3
        parts = [float(word) for word in lines[-1].split(" ")[1:]]
        last = network.s[-1]
        # The file lists S11, S21, S12, S22.
        for (row, column), index in (((0, 0), 0), ((1, 0), 2), ((0, 1), 4), ((1, 1), 6)):
            assert last[row, column] == complex(parts[index], parts[index + 1]), (row, column)
    print("generated Touchstone files are as described")
    return 0


if __name__ == "__main__":
    GENERATOR = sys.argv[1]
    sys.exit(main())
