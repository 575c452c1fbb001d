#pragma once
// Fits a three-output engine into a two-output slot: the third output goes
// to a private scratch buffer that nobody reads.

#include "framework/AlignedAllocator.h"
#include "framework/ModuleContainer.h"

#include <cstdint>
#include <tuple>
#include <utility>

namespace Quilvane::Processor
{
/** A container of one engine T that exposes T's parameters (same indices,
    same names: the killer's name is empty) and inputs, declares two outputs
    and runs T with a third output into scratch memory. It never mutes,
    stops or selects its engine. */
template <class T>
class OutputKiller : public dsp::ModuleContainer<T>
{
    using Container = dsp::ModuleContainer<T>;

public:
    /** The engine built in place from the arguments. */
    template <class... EngineArgs>
    explicit OutputKiller(EngineArgs&&... engineArgs)
        : Container("", 0, 2, std::forward_as_tuple(std::forward<EngineArgs>(engineArgs)...))
    {
        this->numInputs = Engine().numInputs;
    }

    OutputKiller(const OutputKiller&) = delete;
    OutputKiller& operator=(const OutputKiller&) = delete;

    T& Engine() { return this->template Child<0>(); }

    /** Sizes the scratch output for maxFrames (rounded up to a multiple of
        4), zeroed, releasing memory it no longer needs. */
    void PrepareImpl(std::uint32_t maxFrames, float) override
    {
        dsp::ResizeZeroed(mScratchOutput, dsp::RoundUpToFour(maxFrames));
        mScratchData = mScratchOutput.empty() ? nullptr : mScratchOutput.data();
    }

    void ResetImpl(bool) override {}

    /** True: the engine's control pass runs in AudioPass, with the context
        it renders with. */
    bool ControlPass(const dsp::ProcessContext&) override { return true; }

    /** Runs the engine on outputs 0, 1 and the scratch buffer. False, with
        the outputs untouched, when the engine did not run (or the block is
        longer than the prepared one). */
    bool AudioPass(const dsp::ProcessContext& context) override
    {
        if (context.frameCount > mScratchOutput.size())
            return false;
        float* outputs[3] = {context.Output(0), context.Output(1), mScratchData};
        return dsp::RunModule(Engine(), context.WithChannels(context.inputs, context.inputCount, outputs, 3));
    }

    /** The engine's third output. */
    dsp::AlignedFloatVector mScratchOutput;
    float* mScratchData = nullptr;
};
} // namespace Quilvane::Processor
