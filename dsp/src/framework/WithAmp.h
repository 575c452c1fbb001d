#pragma once
// Adds a modulatable output amplitude, "Amp", to a one-output source that
// produces one value per block.

#include "framework/ModuleContainer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>

namespace Quilvane::Processor
{
/** A container of one source M with one more input than M (the modulation
    of "Amp", after M's inputs), one output and one own parameter "Amp"
    (continuous, 0 to 1, starting at 0). Its audio pass runs M without the
    extra input and scales the first value of output 0 by "Amp". */
template <class M>
class WithAmp : public dsp::ModuleContainer<M>
{
    using Container = dsp::ModuleContainer<M>;

public:
    /** The source built in place from the arguments after the name. */
    template <class... SourceArgs>
    explicit WithAmp(std::string moduleName, SourceArgs&&... sourceArgs)
        : Container(std::move(moduleName), 0, 1, std::forward_as_tuple(std::forward<SourceArgs>(sourceArgs)...))
    {
        mAmpInput = Source().numInputs;
        this->numInputs = mAmpInput + 1;
        this->AddOwnParameter(dsp::ModuleParam::InitContinuous("Amp"));
    }

    M& Source() { return this->template Child<0>(); }

    void PrepareImpl(std::uint32_t, float) override {}
    void ResetImpl(bool) override {}
    bool ControlPass(const dsp::ProcessContext&) override { return true; }

    /** The source's block (it does not see the "Amp" input), then its first
        output value times "Amp" modulated by the last input. True. */
    bool AudioPass(const dsp::ProcessContext& context) override
    {
        dsp::RunModule(Source(), context.WithChannels(context.inputs, std::min(context.inputCount, mAmpInput),
                                                      context.outputs, context.outputCount));
        const float amp = this->GetOwnParam(0).GetModulatedValue(context, mAmpInput);
        float* out = context.Output(0);
        if (out != nullptr && context.frameCount > 0)
            out[0] *= amp;
        return true;
    }

    /** Hands the source and the context its block would see to `run`
        instead of the whole block, when the container has no reset or
        change of its own pending (its own part of the block is then empty
        but for the scaling of the first output value, left out: `run`
        stands for a block whose outputs nobody reads); `run` answers
        whether it stood for the source's block. False, with nothing run,
        otherwise. */
    template <class Run>
    bool RunSourceAlone(const dsp::ProcessContext& context, Run&& run)
    {
        if (this->resetPending || this->IsAnyOwnChanged())
            return false;
        return run(Source(), context.WithChannels(context.inputs, std::min(context.inputCount, mAmpInput),
                                                  context.outputs, context.outputCount));
    }

private:
    /** The input that modulates "Amp": the one after the source's inputs. */
    std::uint32_t mAmpInput = 0;
};
} // namespace Quilvane::Processor
