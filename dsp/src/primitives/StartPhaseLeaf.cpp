#include "primitives/StartPhaseLeaf.h"

namespace Quilvane::dsp
{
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

template class StartPhaseLeaf<2>;
template class StartPhaseLeaf<3>;
} // namespace Quilvane::dsp
