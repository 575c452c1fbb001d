#pragma once
// Stand-in for `Quilvane::engine::ChordGenerator`: a module named
// "ChordGenerator" without audio channels and with 27 parameters.

#include "standins/StandInModule.h"

namespace Quilvane
{
namespace Processor
{
/** Stand-in chord generator; it passes no notes on. */
class StandInChordGenerator : public StandInModule
{
public:
    static constexpr std::uint32_t kParameterCount = 27;

    StandInChordGenerator();
};
} // namespace Processor
} // namespace Quilvane
