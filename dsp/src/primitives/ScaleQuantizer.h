#pragma once
// Snaps semitone offsets to the notes of a scale given as a 12-bit mask of
// pitch classes; also keeps the sorted degree list and cumulative degree
// weights that the arpeggiator reads.

#include <cstdint>

namespace Quilvane::dsp
{
/** A scale lookup, rebuilt by SetScale whenever the owner's scale changes.
    Plain data: owners keep it as a member and read it on the audio thread. */
struct ScaleQuantizer
{
    /** For each pitch class, the scale note it snaps to as an offset from the
        same octave's root; non-decreasing; 12 is the next octave's root. */
    std::uint32_t map[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    /** Scale notes in one octave (1 to 12). */
    std::uint32_t degreeCount = 1;
    /** The scale's pitch classes ascending, root first; 13 past degreeCount. */
    std::uint32_t degrees[12] = {0, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13};
    /** Cumulative degree weights (BuildDegreeWeights); entries beyond
        degreeCount are not written. */
    float weights[12] = {};
    /** The lowest degree (always 0). */
    float lowest = 0.0f;
    /** The highest degree. */
    float highest = 0.0f;

    /** Rebuilds the lookup from a mask (bit p = pitch class p). The root is
        always in the scale; a mask of 0 or above 4095 means the root only. */
    void SetScale(std::uint32_t mask);
    /** Fills the cumulative weights from degreeCount. */
    void BuildDegreeWeights();
    /** The scale note for an integer semitone offset from the root; negative
        offsets snap within their own octave. */
    std::int32_t Quantize(std::int32_t n) const
    {
        const std::int32_t octave = n >= 0 ? n / 12 : -((11 - n) / 12);
        const std::int32_t pitchClass = n - 12 * octave;
        return 12 * octave + static_cast<std::int32_t>(map[pitchClass]);
    }
};
} // namespace Quilvane::dsp
