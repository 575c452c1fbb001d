#include "tables/UnisonChords.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::dsp
{
namespace
{
// Constant data: nothing to build at load, nothing allocated.
constexpr float kRoot[] = {0};
constexpr float kFifth[] = {0, 7};
constexpr float kMinor[] = {0, 3, 7};
constexpr float kMinor7[] = {0, 10, 3, 7};
constexpr float kMinorAdd9[] = {0, 14, 3, 7};
constexpr float kMajor[] = {0, 4, 7};
constexpr float kDominant7[] = {0, 10, 4, 7};
constexpr float kMajor7[] = {0, 11, 4, 7};
constexpr float kMajorAdd9[] = {0, 14, 4, 7};
constexpr float kSixNine[] = {0, 14, 9, 4};
constexpr float kSus2[] = {0, 2, 7};
constexpr float kSus4[] = {0, 5, 7};

template <std::uint32_t Count>
constexpr UnisonChord Chord(const float (&intervals)[Count])
{
    return UnisonChord{intervals, Count};
}

constexpr UnisonChord kChords[kUnisonChordCount] = {
    Chord(kRoot),      Chord(kFifth),  Chord(kMinor),     Chord(kMinor7),  Chord(kMinorAdd9), Chord(kMajor),
    Chord(kDominant7), Chord(kMajor7), Chord(kMajorAdd9), Chord(kSixNine), Chord(kSus2),      Chord(kSus4),
};
} // namespace

int UnisonChordIndex(float chordValue)
{
    if (!(chordValue > 0.0f)) // also NaN
        return 0;
    if (chordValue >= static_cast<float>(kUnisonChordCount - 1))
        return kUnisonChordCount - 1;
    return static_cast<int>(chordValue);
}

UnisonChord GetUnisonChord(int chordIndex)
{
    return kChords[std::clamp(chordIndex, 0, kUnisonChordCount - 1)];
}

float UnisonChordSemitones(int chordIndex, std::uint32_t voice)
{
    const UnisonChord chord = GetUnisonChord(chordIndex);
    const std::uint32_t octave = voice / chord.mCount;
    return 12.0f * static_cast<float>(octave) + chord.mIntervals[voice % chord.mCount];
}

float UnisonChordRatio(int chordIndex, std::uint32_t voice)
{
    return static_cast<float>(std::exp2(static_cast<double>(UnisonChordSemitones(chordIndex, voice)) / 12.0));
}
} // namespace Quilvane::dsp
