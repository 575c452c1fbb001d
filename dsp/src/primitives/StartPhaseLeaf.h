#pragma once
// The stores of a leaf that keeps its start phase beside its records.

#include "framework/UnitModule.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** A leaf whose record `PhaseIndex` (its start phase) also reads as a member,
    so that an owner can give each voice a start phase of its own without a
    store into records the voices share (the leaf's SetStartPhase sets the
    member). The stores are UnitModule's; one of `PhaseIndex` then sets the
    member to the record's reading. GetParameter(PhaseIndex) answers the
    member. The records still hold the phase stored last: readers of the
    start phase take GetParameter, not the records (GetParameterValue,
    FindParam). SetValueUnlessHeld takes such a leaf. Built for the phase
    generator's (2) and the modulation oscillator's (3) indices. */
template <std::uint32_t PhaseIndex>
class StartPhaseLeaf : public UnitModule
{
public:
    /** The index whose store also gives the start phase. */
    static constexpr std::uint32_t kStartPhaseIndex = PhaseIndex;
    /** Names the class whose stores these are (SetValueUnlessHeld tells
        them from UnitModule's by it). */
    using StartPhaseStores = StartPhaseLeaf;

    using UnitModule::UnitModule;

    bool SetParameter(std::uint32_t index, float position) final;
    bool SetParameterValue(std::uint32_t index, float value) final;
    float GetParameter(std::uint32_t index) final;

protected:
    /** The start phase, as the record `PhaseIndex` reads after a store, or as
        the leaf's SetStartPhase gave it since. */
    float mStartPhase = 0.0f;
};

extern template class StartPhaseLeaf<2>;
extern template class StartPhaseLeaf<3>;
} // namespace Quilvane::dsp
