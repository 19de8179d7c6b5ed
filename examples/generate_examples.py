#!/usr/bin/env python3
"""Writes the generated zchart examples: python3 examples/generate_examples.py

Each example is a data file: the reference impedance, eight legend lines
(pen number and one word), then one line per impedance: real part,
imaginary part, pen. Adapt write_data_file() to plot your own data.
"""
import cmath
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def write_data_file(name, reference_impedance, legend, points):
    """legend: eight words (no blanks), one per pen 1..8.
    points: (impedance as complex, pen) pairs."""
    assert len(legend) == 8 and all(word and " " not in word for word in legend)
    lines = [f"{reference_impedance:g}"]
    lines += [f"{pen}     {word}" for pen, word in enumerate(legend, start=1)]
    lines += [f"{z.real:.6g}  {z.imag:.6g}  {pen}" for z, pen in points]
    with open(os.path.join(HERE, name), "w", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


def log_sweep(start_hz, stop_hz, count):
    ratio = (stop_hz / start_hz) ** (1 / (count - 1))
    return [start_hz * ratio**i for i in range(count)]


def rlc_resonator():
    """Series R-L-C: 25 ohm, 100 nH and the C that resonates at 100 MHz,
    swept 1 MHz to 1 GHz. Its impedance runs along the r = 0.5 circle,
    capacitive below resonance (pen 2), inductive above it (pen 4)."""
    resistance, inductance = 25.0, 100e-9
    resonance = 100e6
    capacitance = 1 / ((2 * math.pi * resonance) ** 2 * inductance)
    points = []
    for f in log_sweep(1e6, 1e9, 400):
        w = 2 * math.pi * f
        z = complex(resistance, w * inductance - 1 / (w * capacitance))
        points.append((z, 2 if f < resonance else 4))
    legend = ["-", "Capacitive", "-", "Inductive", "-", "-", "-", "-"]
    write_data_file("rlc_sweep.dat", 50, legend, points)


def mismatched_load_through_coax():
    """A 150 - j75 ohm load at the end of 0.5 m of thin, lossy 50 ohm coax (velocity
    factor 0.66, loss growing with the root of frequency), seen from the
    other end from 100 MHz to 1 GHz. The impedance circles the centre ever
    closer as the line's loss grows; each band has its pen."""
    z0, load, length, velocity = 50.0, complex(150, -75), 0.5, 0.66 * 299792458.0
    bands = [(100e6, 300e6, 2), (300e6, 600e6, 4), (600e6, 1000e6, 6)]
    points = []
    for start, stop, pen in bands:
        for f in log_sweep(start, stop, 160)[:-1]:
            attenuation = 0.15 * math.sqrt(f / 100e6)  # neper per metre
            gamma = complex(attenuation, 2 * math.pi * f / velocity)
            t = cmath.tanh(gamma * length)
            z = z0 * (load + z0 * t) / (z0 + load * t)
            points.append((z, pen))
    legend = ["-", "VHF", "-", "UHF-low", "-", "UHF-high", "-", "-"]
    write_data_file("coax_spiral.dat", z0, legend, points)


if __name__ == "__main__":
    rlc_resonator()
    mismatched_load_through_coax()
