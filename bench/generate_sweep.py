#!/usr/bin/env python3
"""Writes a long Touchstone sweep of the RLC example's resonator, for timing
zchart-svg and the browsers that show its pictures.

usage: generate_sweep.py [--points N] S1PFILE   (default 1,000,000 points)

The resonator and the file's form are examples/generate_touchstone.py's:
25 ohm, 100 nH, resonant at 100 MHz, S11 in magnitude and angle against
50 ohm, frequencies in MHz, swept logarithmically from 1 MHz to 1 GHz.
"""
import argparse
import cmath
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples"))
from generate_touchstone import rlc_reflection  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--points", type=int, default=1000000)
    parser.add_argument("s1p")
    options = parser.parse_args()
    ratio = (1e9 / 1e6) ** (1 / (options.points - 1))
    with open(options.s1p, "w", newline="\n") as out:
        out.write("! Series RLC resonator: 25 ohm, 100 nH, resonant at 100 MHz\n# MHz S MA R 50\n")
        lines = []
        for i in range(options.points):
            f = 1e6 * ratio**i
            s = rlc_reflection(f)
            lines.append(f"{f / 1e6:.12g} {abs(s):.12g} {math.degrees(cmath.phase(s)):.12g}\n")
            if len(lines) == 65536:
                out.write("".join(lines))
                lines.clear()
        out.write("".join(lines))


if __name__ == "__main__":
    main()
