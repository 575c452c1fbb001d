#include "standins/StandInMasterFXBus.h"

#include <tuple>


namespace Quilvane
{
namespace Processor
{
namespace
{
/** An effect slot: its effect variant's parameters, then the slot's four. */
auto EffectSlot(const char* name, std::uint32_t inputs, std::uint32_t variantCount)
{
    return std::make_tuple(std::string(name), inputs, 2u,
                           StandInParameterNames(variantCount + 4, {{variantCount, "OutputGain"},
                                                                    {variantCount + 1, "RoutingMode"},
                                                                    {variantCount + 2, "SendLevel"},
                                                                    {variantCount + 3, "Wet"}}));
}
} // namespace

StandInMasterFXBus::StandInMasterFXBus()
    : StandInTwoLeafContainer("MasterFX", 46, 2, EffectSlot("Delay", 29, 82),
                                                           EffectSlot("Reverb", 17, 80))
{
    AddOwnParameter(dsp::ModuleParam::InitStepped("FX_Enable", 2, 0.0f, 1.0f));
}
} // namespace Processor
} // namespace Quilvane
