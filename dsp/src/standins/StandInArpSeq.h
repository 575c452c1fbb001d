#pragma once
// Stand-in for `Quilvane::engine::ArpSeq<16u>`, the arpeggiator: a container
// named "ArpSeq" whose one child, the unnamed tempo clock, holds the 14
// generator parameters (positions 0 to 13), followed by 326 own parameters
// (positions 14 to 339).

#include "standins/StandInModule.h"

namespace Quilvane
{
namespace Processor
{
/** Stand-in arpeggiator; it keeps its parameters and plays no notes. */
class StandInArpSeq : public StandInSingleLeafContainer
{
public:
    static constexpr std::uint32_t kClockParameterCount = 14;
    static constexpr std::uint32_t kOwnParameterCount = 326;

    StandInArpSeq();
};
} // namespace Processor
} // namespace Quilvane
