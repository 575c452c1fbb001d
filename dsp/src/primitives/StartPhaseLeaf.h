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
    FindParam). SetValueUnlessHeld takes such a leaf. */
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

// Not inline: each leaf's source instantiates the form of its index, the
// others call it (the phase generator's 2, the modulation oscillator's 3).

template <std::uint32_t PhaseIndex>
bool StartPhaseLeaf<PhaseIndex>::SetParameter(std::uint32_t index, float position)
{
    const bool stored = UnitModule::SetParameter(index, position);
    if (index == PhaseIndex)
        mStartPhase = params[PhaseIndex].GetNormalized();
    return stored;
}

template <std::uint32_t PhaseIndex>
bool StartPhaseLeaf<PhaseIndex>::SetParameterValue(std::uint32_t index, float value)
{
    const bool stored = UnitModule::SetParameterValue(index, value);
    if (index == PhaseIndex)
        mStartPhase = params[PhaseIndex].GetNormalized();
    return stored;
}

template <std::uint32_t PhaseIndex>
float StartPhaseLeaf<PhaseIndex>::GetParameter(std::uint32_t index)
{
    return index == PhaseIndex ? mStartPhase : UnitModule::GetParameter(index);
}

extern template class StartPhaseLeaf<2>;
extern template class StartPhaseLeaf<3>;
} // namespace Quilvane::dsp
