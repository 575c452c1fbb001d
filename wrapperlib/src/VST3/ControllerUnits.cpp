// The controller's parameter groups (the host's units and the NKS pages) and
// its answers about units.

#include "VST3/BaseController.h"

#include "Params/InstrumentParamDescArray.h"

using namespace Steinberg;

namespace Quilvane::WrapperLib
{
std::vector<ParameterGroup> BaseController::GetParameterGroups()
{
    const ParameterDescriptors* set = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(
        static_cast<std::uint32_t>(SlotOf(0).mInstrumentIndex));
    if (set == nullptr)
        return {};
    return WrapperLib::GetParameterGroups(*set, static_cast<std::size_t>(mVstParameters.getParameterCount()));
}

tresult PLUGIN_API BaseController::getUnitByBus(Vst::MediaType type, Vst::BusDirection dir, int32 busIndex,
                                                int32 channel, Vst::UnitID& unitId)
{
    // Units 1 to 16 are the program units of the MIDI input's channels.
    if (type != Vst::kEvent || dir != Vst::kInput || busIndex != 0 || channel < 0 || channel > 15)
        return kResultFalse;
    unitId = channel + 1;
    return kResultOk;
}

void BaseController::ClearUnitsAndProgramLists()
{
    while (!units.empty())
        units.pop_back();
    while (!programLists.empty())
        programLists.pop_back();
    programIndexMap.clear();
}
} // namespace Quilvane::WrapperLib
