#!/usr/bin/env python3
"""Checks zchart_bench_generate's files against the data file's rules, with
Python's own decimal reading as the reference.

Usage: generated_data_test.py GENERATOR
"""
import decimal
import re
import subprocess
import sys
import unittest

GENERATOR = None
POINTS = 20000
HEADER = ["50"] + [f"{pen} Pen{pen}" for pen in range(1, 9)]
PLAIN = re.compile(r"-?\d+(\.\d+)?")
EXPONENT = re.compile(r"-?\d(\.\d+)?[eE]-?\d+")


def generate(*options, seed=1, points=POINTS):
    return subprocess.run([GENERATOR, "--points", str(points), "--seed", str(seed), *options, "-"],
                          check=True, capture_output=True).stdout


def records(data, line_end=b"\n"):
    """The point records as (real, imaginary, pen) texts, after checking the header."""
    assert data.endswith(line_end)
    lines = data[:-len(line_end)].decode("ascii").split(line_end.decode("ascii"))
    if line_end == b"\n":
        assert not any("\r" in line for line in lines)
    assert lines[:9] == HEADER, lines[:9]
    return [tuple(line.split(" ")) for line in lines[9:]]


def significant_digits(text):
    mantissa = re.split("[eE]", text.lstrip("-"))[0].replace(".", "")
    return len(mantissa.lstrip("0"))


class GeneratedData(unittest.TestCase):
    def check_ranges(self, rows):
        self.assertEqual(len(rows), POINTS)
        for real, imaginary, pen in rows:
            self.assertTrue(0 <= decimal.Decimal(real) <= 500, real)
            self.assertTrue(-500 <= decimal.Decimal(imaginary) <= 500, imaginary)
            self.assertIn(pen, [str(n) for n in range(1, 9)])
        self.assertEqual({pen for _, _, pen in rows}, {str(n) for n in range(1, 9)})

    def test_plain_numbers_have_zero_to_three_decimals(self):
        rows = records(generate())
        self.check_ranges(rows)
        decimals = set()
        for real, imaginary, _ in rows:
            for text in (real, imaginary):
                self.assertRegex(text, PLAIN)
                decimals.add(len(text.partition(".")[2]))
        self.assertEqual(decimals, {0, 1, 2, 3})
        self.assertTrue(any(imaginary.startswith("-") for _, imaginary, _ in rows))

    def test_every_form_and_line_end_carries_the_same_values(self):
        plain = records(generate())
        for options, line_end in ((["--crlf"], b"\r\n"), (["--exponent"], b"\n"),
                                  (["--exponent", "--crlf"], b"\r\n")):
            with self.subTest(options=options):
                rows = records(generate(*options), line_end)
                for written, reference in zip(rows, plain):
                    self.assertEqual([decimal.Decimal(t) for t in written[:2]],
                                     [decimal.Decimal(t) for t in reference[:2]], written)
                    self.assertEqual(written[2], reference[2])
                if "--exponent" in options:
                    self.assertTrue(all(EXPONENT.fullmatch(t) for row in rows for t in row[:2]))

    def test_long_mantissas_have_25_significant_digits_in_either_form(self):
        long_plain = records(generate("--long-mantissa"))
        long_exponent = records(generate("--long-mantissa", "--exponent"))
        self.check_ranges(long_plain)
        for plain_row, exponent_row in zip(long_plain, long_exponent):
            for plain_text, exponent_text in zip(plain_row[:2], exponent_row[:2]):
                self.assertEqual(significant_digits(plain_text), 25, plain_text)
                self.assertRegex(plain_text, PLAIN)
                self.assertRegex(exponent_text, EXPONENT)
                self.assertEqual(decimal.Decimal(plain_text), decimal.Decimal(exponent_text))

    def test_a_seed_fixes_the_file(self):
        self.assertEqual(generate(seed=42), generate(seed=42))
        self.assertNotEqual(generate(seed=42), generate(seed=43))
        self.assertEqual(records(generate(points=0)), [])


if __name__ == "__main__":
    GENERATOR = sys.argv.pop(1)
    decimal.getcontext().prec = 60
    unittest.main()
