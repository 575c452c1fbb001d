#!/usr/bin/python3
"""Writes the factory sample banks: small banks of WAV files synthesised here
(numpy), each with one SFZ instrument over its files.

    gen_factory_samples.py OUTPUT_FOLDER

OUTPUT_FOLDER/<bank>/ receives the bank's WAV files (44.1 kHz, 16 bit, mono;
no blanks in their names, which the SFZ lines name) and "<bank>.sfz". Every sound is made from sines, noise and envelopes with a
fixed seed, so the files are the same on every run and owe nothing to any
other source.

- Keys: eight one-shots of a two-operator FM piano, a fifth apart from C2,
  mapped across the keyboard around their root keys.
- Drums: eight one-shots (kick, snare, hats, clap, toms, rim) on the General
  MIDI drum keys.
- Textures: six sustained loops (pads, drones, a noise wash, a pulse),
  looped continuously, each over a range of keys.
"""

import os
import sys
import wave

import numpy as np

RATE = 44100
SEED = 79


def note_hz(key):
    return 440.0 * 2.0 ** ((key - 69) / 12.0)


def seconds(length):
    return np.arange(int(length * RATE)) / RATE


def write_wav(path, signal):
    peak = float(np.max(np.abs(signal))) or 1.0
    data = np.round(signal / peak * 0.89 * 32767.0).astype("<i2")
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(data.tobytes())


def fade(signal, attack=0.002, release=0.01):
    """Short ramps at both ends, so no file starts or stops with a click."""
    n = len(signal)
    a = min(n, max(1, int(attack * RATE)))
    r = min(n, max(1, int(release * RATE)))
    signal = signal.copy()
    signal[:a] *= np.linspace(0.0, 1.0, a)
    signal[n - r:] *= np.linspace(1.0, 0.0, r)
    return signal


# ---------------------------------------------------------------- Keys

KEY_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]


def key_name(key):
    return "%s%d" % (KEY_NAMES[key % 12], key // 12 - 1)


def fm_piano(key):
    t = seconds(2.0)
    f = note_hz(key)
    index = 2.2 * np.exp(-t * 6.0) + 0.3
    modulator = np.sin(2 * np.pi * f * t)
    tone = np.sin(2 * np.pi * f * t + index * modulator)
    tone += 0.25 * np.sin(2 * np.pi * 2 * f * t) * np.exp(-t * 3.0)
    return fade(tone * np.exp(-t * (1.2 + key / 60.0)))


def keys_bank(folder):
    roots = [36, 43, 48, 55, 60, 67, 72, 79]
    regions = []
    for i, root in enumerate(roots):
        name = "Keys-%s.wav" % key_name(root)
        write_wav(os.path.join(folder, name), fm_piano(root))
        low = 0 if i == 0 else (roots[i - 1] + root) // 2 + 1
        high = 127 if i == len(roots) - 1 else (root + roots[i + 1]) // 2
        regions.append("<region> sample=%s lokey=%d hikey=%d pitch_keycenter=%d" % (name, low, high, root))
    return ["<group> ampeg_release=0.4"] + regions


# ---------------------------------------------------------------- Drums


def noise(length, rng):
    return rng.uniform(-1.0, 1.0, int(length * RATE))


def highpass(signal, amount):
    """A one-pole high-pass (amount near 1 keeps only the highs)."""
    out = np.empty_like(signal)
    previous_in = 0.0
    previous_out = 0.0
    for i, x in enumerate(signal):
        previous_out = amount * (previous_out + x - previous_in)
        previous_in = x
        out[i] = previous_out
    return out


def drums_bank(folder, rng):
    t = seconds(0.8)
    sounds = {}
    sweep = 45.0 + 110.0 * np.exp(-t * 30.0)
    sounds["Kick"] = np.sin(2 * np.pi * np.cumsum(sweep) / RATE) * np.exp(-t * 7.0)
    ts = seconds(0.4)
    sounds["Snare"] = (0.6 * noise(0.4, rng) * np.exp(-ts * 14.0) +
                       0.5 * np.sin(2 * np.pi * 185.0 * ts) * np.exp(-ts * 20.0))
    th = seconds(0.12)
    sounds["Closed Hat"] = highpass(noise(0.12, rng), 0.96) * np.exp(-th * 45.0)
    to = seconds(0.6)
    sounds["Open Hat"] = highpass(noise(0.6, rng), 0.96) * np.exp(-to * 6.0)
    tc = seconds(0.35)
    bursts = sum(np.where((tc >= d) & (tc < d + 0.012), 1.0, 0.0) for d in (0.0, 0.011, 0.022))
    sounds["Clap"] = noise(0.35, rng) * (bursts + 0.6 * np.exp(-np.maximum(tc - 0.03, 0) * 18.0) * (tc >= 0.03))
    tt = seconds(0.7)
    sounds["Low Tom"] = np.sin(2 * np.pi * np.cumsum(95.0 + 40.0 * np.exp(-tt * 12.0)) / RATE) * np.exp(-tt * 6.0)
    sounds["High Tom"] = np.sin(2 * np.pi * np.cumsum(160.0 + 60.0 * np.exp(-tt * 12.0)) / RATE) * np.exp(-tt * 7.0)
    tr = seconds(0.08)
    sounds["Rim"] = (np.sin(2 * np.pi * 1700.0 * tr) + 0.5 * noise(0.08, rng)) * np.exp(-tr * 60.0)
    keys = {"Kick": 36, "Rim": 37, "Snare": 38, "Clap": 39, "Closed Hat": 42, "Low Tom": 45, "Open Hat": 46,
            "High Tom": 50}
    regions = []
    for name in sorted(sounds):
        file = name.replace(" ", "-") + ".wav"
        write_wav(os.path.join(folder, file), fade(sounds[name], attack=0.0005))
        regions.append("<region> sample=%s key=%d" % (file, keys[name]))
    return ["<group> loop_mode=one_shot"] + regions


# ---------------------------------------------------------------- Textures


def loop_of(partials, length, rng=None, noise_level=0.0):
    """A loop of whole periods: each partial (hz, level) is rounded to a
    frequency that repeats exactly over the loop's length."""
    n = int(length * RATE)
    t = np.arange(n) / RATE
    signal = np.zeros(n)
    for hz, level in partials:
        cycles = max(1, round(hz * n / RATE))
        signal += level * np.sin(2 * np.pi * cycles * t * RATE / n)
    if rng is not None and noise_level > 0:
        spectrum = np.fft.rfft(rng.normal(0.0, 1.0, n))
        shape = np.exp(-np.arange(len(spectrum)) / (len(spectrum) * 0.03))
        signal += noise_level * np.fft.irfft(spectrum * shape, n) / 0.05
    return signal


def textures_bank(folder, rng):
    textures = [
        ("Air Pad", 48, 0, 52, [(130.81, 1.0), (196.0, 0.5), (261.63, 0.4), (329.63, 0.25), (523.25, 0.1)], 0.0),
        ("Glass Drone", 60, 53, 64, [(261.63, 1.0), (523.25, 0.6), (784.0, 0.4), (1568.0, 0.2)], 0.0),
        ("Low Hum", 36, 0, 0, [(65.41, 1.0), (130.81, 0.5), (196.0, 0.2)], 0.0),
        ("Noise Wash", 72, 65, 76, [(523.25, 0.2)], 1.0),
        ("Pulse Loop", 55, 0, 0, [(196.0 * k, 1.0 / k) for k in range(1, 16, 2)], 0.0),
        ("Shimmer", 84, 77, 127, [(1046.5, 1.0), (1318.5, 0.5), (1568.0, 0.5), (2093.0, 0.3)], 0.2),
    ]
    regions = []
    for name, root, low, high, partials, noise_level in textures:
        signal = loop_of(partials, 2.0, rng, noise_level)
        if name == "Pulse Loop":
            # Eight beats of a gated tone in the loop's two seconds.
            t = np.arange(len(signal)) / RATE
            signal *= 0.5 + 0.5 * np.sign(np.sin(2 * np.pi * 4.0 * t))
        file = name.replace(" ", "-") + ".wav"
        write_wav(os.path.join(folder, file), signal)
        frames = len(signal)
        range_text = "key=%d" % root if low == high == 0 else "lokey=%d hikey=%d" % (low, high)
        regions.append("<region> sample=%s %s pitch_keycenter=%d loop_start=0 loop_end=%d" %
                       (file, range_text, root, frames - 1))
    return ["<group> loop_mode=loop_continuous ampeg_attack=0.3 ampeg_release=1.2"] + regions


BANKS = [("Keys", keys_bank, False), ("Drums", drums_bank, True), ("Textures", textures_bank, True)]


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: gen_factory_samples.py OUTPUT_FOLDER")
    output = sys.argv[1]
    rng = np.random.default_rng(SEED)
    for bank, make, random in BANKS:
        folder = os.path.join(output, bank)
        os.makedirs(folder, exist_ok=True)
        lines = make(folder, rng) if random else make(folder)
        with open(os.path.join(folder, bank + ".sfz"), "w", encoding="utf-8") as sfz:
            sfz.write("// %s: factory samples, synthesised by tools/gen_factory_samples.py\n" % bank)
            sfz.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
