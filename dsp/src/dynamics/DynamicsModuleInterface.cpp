#include "dynamics/DynamicsModuleInterface.h"

#include "CLog.h"

#include <utility>

namespace Quilvane::dsp
{
namespace
{
std::vector<ModuleParam> WithOwnFirst(std::vector<ModuleParam>&& derived)
{
    std::vector<ModuleParam> all;
    all.reserve(derived.size() + 1);
    all.push_back(ModuleParam::InitContinuous("ConfOnlyComputeGain"));
    for (ModuleParam& p : derived)
        all.push_back(std::move(p));
    return all;
}
} // namespace

template <class G, class L>
DynamicsModuleInterface<G, L>::DynamicsModuleInterface(std::string moduleName, std::uint32_t inputCount,
                                                       std::uint32_t outputCount,
                                                       std::vector<ModuleParam>&& derivedParameters)
    : UnitModule(std::move(moduleName), inputCount, outputCount, WithOwnFirst(std::move(derivedParameters)))
{
}

template <class G, class L>
void DynamicsModuleInterface<G, L>::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mGainSmoother.Clear();
    mLevelSmoother.Clear();
    PrepareDynamics(maxFrames, sampleRate);
}

template <class G, class L>
void DynamicsModuleInterface<G, L>::ResetImpl(bool)
{
    mGainSmoother.Clear();
    mLevelSmoother.Clear();
    ResetDynamics();
}

template <class G, class L>
bool DynamicsModuleInterface<G, L>::ControlPass(const ProcessContext& context)
{
    ControlDynamics(context);
    if (changed[kConfOnlyComputeGain])
        mOnlyComputeGain = params[kConfOnlyComputeGain].GetNormalized() > 0.5f;
    for (const Link& link : mLinks)
    {
        if (!changed[link.index])
            continue;
        const float value = GetParameterValue(link.index);
        if (link.gainOp != nullptr)
            (mGainSmoother.*link.gainOp)(value, *link.rate);
        else
            (mLevelSmoother.*link.levelOp)(value, *link.rate);
    }
    return true;
}

template <class G, class L>
bool DynamicsModuleInterface<G, L>::AudioPass(const ProcessContext& context)
{
    ProcessDynamics(context);
    if (!mOnlyComputeGain)
        for (std::uint32_t c = 0; c < mOutputChannels; ++c)
        {
            const float* in = context.Input(c);
            float* out = context.Output(c);
            if (in == nullptr || out == nullptr)
                continue;
            for (std::uint32_t i = 0; i < context.frameCount; ++i)
                out[i] *= in[i];
        }
    AfterProcess();
    return true;
}

template <class G, class L>
void DynamicsModuleInterface<G, L>::GetParameterName(std::uint32_t index, std::string& out)
{
    if (index >= params.size())
    {
        CLog::LogParts("audio_engine", CLog::kError, "ModuleContainer::GetParameterName: paramId ", index,
                       " out of bounds. ", "Accessing ", index + 1, " additional parameters but only ", params.size(),
                       " ModuleParam are initialized");
        return;
    }
    UnitModule::GetParameterName(index, out);
}

template <class G, class L>
void DynamicsModuleInterface<G, L>::ConnectParameter(std::uint32_t index, Operation<G> op, const float* rate)
{
    mLinks.push_back({index, op, nullptr, rate});
}

template <class G, class L>
void DynamicsModuleInterface<G, L>::ConnectParameter(std::uint32_t index, Operation<L> op, const float* rate, int)
{
    mLinks.push_back({index, nullptr, op, rate});
}

template class DynamicsModuleInterface<DynamicsTools::SmootherAR, DynamicsTools::SmootherAR>;
} // namespace Quilvane::dsp
