#include "standins/StandInSinglePartEngine.h"

#include <tuple>

namespace Quilvane
{
namespace Processor
{
template <class TEngine>
StandInSinglePartEngine<TEngine>::StandInSinglePartEngine(std::string moduleName)
    : Container(std::move(moduleName), TEngine::kPartInputCount, 32, std::make_tuple(),
                // Per voice: the engine's stereo signal, the amplitude and the
                // volume modulation in, stereo out.
                std::make_tuple(std::string(), std::string(), 4u, 2u,
                                std::vector<std::string>{"Volume", "VeloModAmount", "Velocity"}))
{
    this->AddOwnParameter(dsp::ModuleParam::InitStepped("BypassInternal", 2, 0.0f, 1.0f));
}

template <class TEngine>
typename StandInSinglePartEngine<TEngine>::BypassState StandInSinglePartEngine<TEngine>::GetBypassState()
{
    const float bypass = this->GetOwnParam(0).GetValue();
    if (bypass > 0.5f)
        return {true, 0.0f};
    return {false, bypass};
}
} // namespace Processor
} // namespace Quilvane

QUILVANE_INSTANTIATE_STANDIN_CONTAINER(::Quilvane::Processor::StandInSynthEngine,
                                       ::Quilvane::Processor::StandInVoiceCloner);
QUILVANE_INSTANTIATE_STANDIN_CONTAINER(::Quilvane::Processor::StandInMultiSampleEngine,
                                       ::Quilvane::Processor::StandInVoiceCloner);
template class ::Quilvane::Processor::StandInSinglePartEngine<::Quilvane::Processor::StandInSynthEngine>;
template class ::Quilvane::Processor::StandInSinglePartEngine<::Quilvane::Processor::StandInMultiSampleEngine>;
