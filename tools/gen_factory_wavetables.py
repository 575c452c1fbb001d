#!/usr/bin/python3
"""Writes the factory wavetable banks: 32-bit float mono WAV files of frames
of 2048 samples, computed here (numpy) by additive synthesis, so that every
frame is band-limited and the files are the same on every run.

    gen_factory_wavetables.py OUTPUT_FOLDER

OUTPUT_FOLDER/<bank>/ receives the bank's files:

- Basic: "Basic Shapes.wav", the oscillator's built-in table (sine,
  triangle, falling ramp, square) sample for sample, the default wavetable,
  so that the empty choice and this entry sound alike; "Shape Morph.wav",
  32 frames crossfading through the four shapes.
- Pulse: pulse-width sweeps from a square to a narrow pulse.
- Harmonic: harmonic sweeps adding partials one after another.
- Formant: vowel-like sweeps, a saw spectrum shaped by two formants moving
  through the vowels a, e, i, o, u.
"""

import os
import struct
import sys

import numpy as np

SIZE = 2048
RATE = 44100
PHASE = np.arange(SIZE) / SIZE


def write_wav(path, frames):
    """The frames (a list of arrays of SIZE floats) as one IEEE float WAV."""
    data = np.concatenate(frames).astype("<f4").tobytes()
    fmt = struct.pack("<HHIIHHH", 3, 1, RATE, RATE * 4, 4, 32, 0)
    fact = struct.pack("<I", len(data) // 4)
    body = (b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<I", len(fact)) + fact +
            b"data" + struct.pack("<I", len(data)) + data)
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def built_in_table():
    """The four frames of the oscillator's built-in table, as the engine makes them."""
    i = np.arange(SIZE)
    u = i / SIZE
    sine = np.sin(2.0 * np.pi * u)
    triangle = np.where(u < 0.25, 4.0 * u, np.where(u < 0.75, 2.0 - 4.0 * u, 4.0 * u - 4.0))
    ramp = 1.0 - (2.0 * (i // 2) + 1.0) / 1024.0
    square = np.where(i < 1024, 1.0, np.where(i == 1024, 0.0, -1.0))
    return [f.astype(np.float32) for f in (sine, triangle, ramp, square)]


def additive(amplitudes):
    """One frame from the amplitudes of harmonics 1, 2, ... (sine phase)."""
    frame = np.zeros(SIZE)
    for k, a in enumerate(amplitudes, start=1):
        if a != 0.0:
            frame += a * np.sin(2.0 * np.pi * k * PHASE)
    return frame


def normalised(frames, peak=0.95):
    top = max(float(np.max(np.abs(f))) for f in frames) or 1.0
    return [(f * (peak / top)).astype(np.float32) for f in frames]


HARMONICS = 128


def saw_amplitudes():
    return [1.0 / k for k in range(1, HARMONICS + 1)]


def pulse_amplitudes(width):
    # A pulse of duty `width`: harmonic k has amplitude sin(pi k w) / k.
    return [np.sin(np.pi * k * width) / k for k in range(1, HARMONICS + 1)]


def shape_morph(count=32):
    shapes = built_in_table()
    frames = []
    for n in range(count):
        x = n / (count - 1) * 3.0
        a = min(int(x), 2)
        t = x - a
        frames.append((1.0 - t) * shapes[a] + t * shapes[a + 1])
    return normalised(frames, 1.0)


def pulse_sweep(count, narrowest):
    return normalised([additive(pulse_amplitudes(0.5 + (narrowest - 0.5) * n / (count - 1))) for n in range(count)])


def harmonic_sweep(count, odd_only):
    frames = []
    for n in range(count):
        top = 1 + n
        amplitudes = [(1.0 / k if k <= top and (not odd_only or k % 2 == 1) else 0.0)
                      for k in range(1, HARMONICS + 1)]
        frames.append(additive(amplitudes))
    return normalised(frames)


# Formant centres (Hz) of the vowels a, e, i, o, u.
VOWELS = [(800, 1150), (400, 1600), (270, 2300), (450, 800), (325, 700)]


def formant_sweep(count, note_hz, width_hz):
    frames = []
    for n in range(count):
        x = n / (count - 1) * (len(VOWELS) - 1)
        a = min(int(x), len(VOWELS) - 2)
        t = x - a
        f1 = VOWELS[a][0] + t * (VOWELS[a + 1][0] - VOWELS[a][0])
        f2 = VOWELS[a][1] + t * (VOWELS[a + 1][1] - VOWELS[a][1])
        amplitudes = []
        for k in range(1, HARMONICS + 1):
            f = k * note_hz
            gain = np.exp(-((f - f1) / width_hz) ** 2) + 0.6 * np.exp(-((f - f2) / (1.3 * width_hz)) ** 2)
            amplitudes.append(gain / k ** 0.3)
        frames.append(additive(amplitudes))
    return normalised(frames)


def main():
    out = sys.argv[1]
    banks = {
        "Basic": {"Basic Shapes.wav": built_in_table(), "Shape Morph.wav": shape_morph()},
        "Pulse": {"Pulse Width.wav": pulse_sweep(64, 0.03), "Pulse Half.wav": pulse_sweep(16, 0.25)},
        "Harmonic": {"Harmonic Sweep.wav": harmonic_sweep(64, False), "Odd Harmonics.wav": harmonic_sweep(32, True)},
        "Formant": {"Vowels Low.wav": formant_sweep(64, 110.0, 120.0),
                    "Vowels High.wav": formant_sweep(32, 220.0, 160.0)},
    }
    for bank, files in banks.items():
        folder = os.path.join(out, bank)
        os.makedirs(folder, exist_ok=True)
        for name, frames in files.items():
            write_wav(os.path.join(folder, name), frames)


if __name__ == "__main__":
    main()
