#pragma once
// The arpeggiator's built-in tables: clock rates, realign and randomize
// periods, repeat counts and the scales behind "PitchScale".

#include <array>
#include <cstdint>
#include <vector>

namespace Quilvane::engine::arptables
{
/** Clock rates of the tempo clock, in whole notes: 1/2 down to 1/64. */
const std::vector<float>& ClockRates();

/** "Realign" 0 to 5 in bars of 16 ticks: 0 (off), 0.5, 1, 2, 4, 8. */
extern const std::array<float, 6> kRealignBars;
/** "RandomizeRate" 0 to 8 in bars of 16 ticks: 0 (off), 1/16 ... 8. */
extern const std::array<float, 9> kRandomizeBars;
/** "RepeatCycles" 0 to 6: cycles played after a restart (0 = unlimited). */
extern const std::array<std::uint32_t, 7> kRepeatCycles;

/** A period in ticks from a table entry in bars (entry x 16, truncated);
    an index beyond the table gives 0 (off). */
std::uint32_t RealignPeriod(std::uint32_t index);
std::uint32_t RandomizePeriod(std::uint32_t index);
/** The cycle limit of a "RepeatCycles" index; an index beyond the table is
    unlimited. */
std::uint32_t CycleLimit(std::uint32_t index);

/** One "PitchScale" entry. */
struct ScaleEntry
{
    /** Bit k set: pitch class k above the root belongs to the scale. */
    std::uint16_t mask;
    /** Weights of pitch classes 0 to 11. */
    std::array<std::int32_t, 12> weights;
    /** The quantizer's degree distribution is rebuilt from the weights in
        the pass that selects the entry. */
    bool rebuildDistribution;
};

/** The user scale's entry: its mask comes from "UserScale". */
constexpr std::uint32_t kUserScale = 26;
constexpr std::uint32_t kScaleCount = 27;
/** The entry of a "PitchScale" value: 0 and anything outside 1 to 26 is the
    chromatic scale with every weight 6; 26 answers the user scale's mask and
    the given current weights. */
ScaleEntry ScaleFor(std::uint32_t index, std::uint16_t userMask, const std::array<std::int32_t, 12>& currentWeights);
} // namespace Quilvane::engine::arptables
