#pragma once
// The chords over which the unison module can spread its stacked voices
// instead of detuning them, and the rule by which a stacked voice takes its
// pitch from a chord.

#include <cstdint>

namespace Quilvane::dsp
{
/** The number of chords (the "Chord" parameter's 12 steps). */
inline constexpr int kUnisonChordCount = 12;

/** The intervals of one chord, in semitones above the root, in the order in
    which stacked voices take them. */
struct UnisonChord
{
    const float* mIntervals;
    std::uint32_t mCount;
};

/** The chord index of a "Chord" parameter value: truncated toward zero and
    kept within 0..11. */
int UnisonChordIndex(float chordValue);

/** The intervals of a chord; an index outside 0..11 is brought into range. */
UnisonChord GetUnisonChord(int chordIndex);

/** Semitones above the root of stacked voice `voice` (0 = the root): with n
    intervals, voice v takes interval v mod n, (v div n) octaves higher. */
float UnisonChordSemitones(int chordIndex, std::uint32_t voice);

/** The frequency ratio of stacked voice `voice`: 2^(semitones / 12). */
float UnisonChordRatio(int chordIndex, std::uint32_t voice);
} // namespace Quilvane::dsp
