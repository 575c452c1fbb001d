#pragma once
// The text a musician reads for a parameter's value, the same in the editor's
// value labels and in the host's automation lanes: frequencies in Hz or kHz,
// times in ms or s, pitches in semitones and cents, a pan's side and amount,
// a phase in whole degrees, a key by its note name, a signed amount with its
// sign, the low-pass-to-high-pass morph by the side it leans to.
// A value of one of these kinds carries its unit in its text (the unit can
// change with the value), so the host's units field stays empty for it.

#include <string>
#include <string_view>

namespace Quilvane::WrapperLib
{
/** How a continuous value reads, chosen by its unit (and, for a pan, its name
    and its range centred on 0). */
enum class MusicalKind
{
    kPlain,     ///< a number; the unit stays the host's units field
    kFrequency, ///< "440 Hz", "1.25 kHz", "20.0 kHz"
    kSeconds,   ///< a time given in seconds: "250 ms", "1.20 s"
    kMillis,    ///< a time given in milliseconds, read the same way
    kSemitones, ///< "0 st", "+7 st", "-12 st", "+7.25 st"
    kCents,     ///< "0 ct", "+5 ct", "-3.5 ct"
    kPan,       ///< "C", "L 50", "R 100"
    kPercent,   ///< "35", "5.5", "0": whole from 10 up; the "%" stays the units field
    kDecibels,  ///< "-8.0", "0.0": one decimal; the "dB" stays the units field
    kDegrees,   ///< "0°", "90°", "360°": whole degrees
    kNote,      ///< a MIDI key by its name, key 60 "C3": "C-2" .. "G8"
    kSigned,    ///< an amount either way of 0: "+20", "-5.0", "0"
    kLowHigh,   ///< a 0..1 morph from low pass through notch to high pass: "LP 40 %", "Notch", "HP 100 %"
    kVowel,     ///< a 0..4 morph through the vowels A, E, I, O, U: "A", "A-E 30 %", "U"
    kCycles,    ///< a share of a modulator's cycle: "0 cycles", "0.25 cycles", "1 cycle", "2.50 cycles"
};

/** Whether the kind's text carries its unit (the host's units field is then empty). */
bool TextCarriesUnit(MusicalKind kind);

/** The kind of a value with `unit` ("Hz", "s", "ms", "s-ms", "ms-s", "st",
    "ct", "%", "dB", "deg", "key", "+/-", "LP-HP", "vowel", "cycles"); a unit of "%" with a
    range from -m to +m reads as a pan when the parameter's name ends in "Pan". */
MusicalKind MusicalKindOf(std::string_view unit, std::string_view name, double minimum, double maximum);

/** The value's text in its kind, its unit included where the kind carries
    it (none for kPlain). */
std::string MusicalText(MusicalKind kind, double value);

/** The value a typed text means in its kind, `number` being the first number
    read from it: "1.25 kHz" is 1250 Hz, "250 ms" a quarter second, "L 50"
    -50 and "C" 0 (a pan's "C" has no number: `found` false, the text alone
    decides; a note's name "C#3" is key 61, a bare number the key itself; a
    morph's "Notch" 0.5, "LP 40" 0.3, "HP 30" 0.65, a bare number its per
    cent of the way from low pass to high pass; a vowel's letter its place,
    "A-E 30" 0.3, a bare number the place itself).
    False when nothing can be read. */
bool MusicalValueOf(MusicalKind kind, std::string_view text, bool found, double number, double& value);

/** The number with three significant digits (no fewer than 0 decimals):
    "0.0100", "1.25", "20.0", "440", "1000"; 0 as "0". */
std::string ThreeSignificant(double value);
} // namespace Quilvane::WrapperLib
