#pragma once
// The master effects bus: the two layers' outputs summed, passed through the
// delay slot and then the reverb slot, and faded against the plain sum by
// "FX_Enable". Switched off and settled, it outputs the plain sum and leaves
// both slots idle.

#include "framework/AlignedAllocator.h"
#include "framework/ModuleContainer.h"
#include "framework/Smoothers.h"
#include "master/MasterFXWrapper.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace Quilvane::Processor
{
/** 46 inputs (layer outputs 0-3, then the master destinations' modulation,
    as the processor binds them), 2 outputs. Parameters: the delay slot's
    (0-85), the reverb slot's (86-169), "FX_Enable" (170). */
class MasterFXBus : public dsp::ModuleContainer<MasterDelaySlot, MasterReverbSlot>
{
    using Container = dsp::ModuleContainer<MasterDelaySlot, MasterReverbSlot>;

public:
    static constexpr std::uint32_t kInputCount = 46;
    static constexpr std::uint32_t kDelayDestinations = 9;
    static constexpr std::uint32_t kReverbDestinations = 5;

    explicit MasterFXBus(std::string moduleName = "MasterFX");

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const dsp::ProcessContext& context) override;
    bool AudioPass(const dsp::ProcessContext& context) override;
    /** As the container's, and the next block runs in full. */
    bool SetParameter(std::uint32_t index, float position) override;
    /** As the container's, and the next block runs in full. */
    bool SetParameterValue(std::uint32_t index, float value) override;

    /** The normalised position of the parameter behind master-delay
        modulation destination k (0 for k above 8). */
    float GetDelayModDestPosition(std::uint32_t k);
    /** The same for master-reverb destination k (0 for k above 4). */
    float GetReverbModDestPosition(std::uint32_t k);

    /** Whether the next blocks' inputs 0 to 3 hold +0 throughout (their
        writer knows it, and says so before each block): a resting delay slot
        then repeats its silence without running. */
    void SetLayersSilent(bool silent) { mLayersSilent = silent; }
    /** Whether the last audio pass wrote +0 throughout both outputs (silent
        layers, both slots repeating their silence); cleared by the call. */
    bool TakeSilentOutput() { return std::exchange(mSilentOutput, false); }
    /** True when the last audio pass, of `frames` at `tempo`, wrote +0
        throughout both outputs in a way a further block alike repeats
        (switched off and settled, or on with both slots repeating their
        rest and the fade settled): such a block, with silent layers, no
        modulation input live and nothing set, reset or prepared since,
        leaves the outputs' +0 as it is and moves only the plate's
        modulation phases on (RepeatQuietPhases). */
    bool RestsQuietly(std::uint32_t frames, float tempo) const;
    /** What that block runs: the plate's modulation phases move on; over
        `count` such blocks in a row at once, to the bit as block by block. */
    void RepeatQuietPhases(const dsp::ProcessContext& context, std::uint32_t count = 1);

    MasterDelaySlot& GetDelaySlot() { return Child<0>(); }
    MasterReverbSlot& GetReverbSlot() { return Child<1>(); }
    const dsp::SmootherLPF& GetEnableFade() const { return mEnableFade; }

private:
    float* Plane(dsp::AlignedFloatVector& buffer, std::uint32_t channel)
    {
        return buffer.data() + std::size_t(channel) * mRowSize;
    }
    /** The slot's send level while it sends, else its variant's dry/wet. */
    template <class Slot>
    float MixPosition(Slot& slot);
    /** For a block after one in which both slots repeated their rest: when
        this one is alike (silent layers, the same frames and tempo, no
        modulation live, the fade settled) and nothing reached the bus
        since, does what the full pass would (the plate's modulation moves
        on, both outputs +0) and answers true; else changes nothing. */
    bool TryRepeatQuietBlock(const dsp::ProcessContext& context, bool layersSilent);

    std::uint32_t mRowSize = 0;
    dsp::AlignedFloatVector mDrySum;
    dsp::AlignedFloatVector mDelayOut;
    dsp::AlignedFloatVector mEnableRamp;
    dsp::SmootherLPF mEnableFade{0.01};
    bool mEnabled = true;
    bool mResetSlotsPending = false;
    bool mLayersSilent = false;
    bool mSilentOutput = false;
    /** The dry rows hold +0 in their first mDryRowsSilentFrames frames. */
    bool mDryRowsSilent = false;
    std::uint32_t mDryRowsSilentFrames = 0;
    /** The frames of the last block when both slots repeated their rest in
        it with the fade settled and nothing has been set, reset or prepared
        since; else 0. */
    std::uint32_t mQuietFrames = 0;
    float mQuietTempo = 0.0f;
    std::array<float*, MasterDelaySlot::kInputCount> mDelayInputs{};
    std::array<float*, 2> mDelayOutputs{};
    std::array<float*, MasterReverbSlot::kInputCount> mReverbInputs{};
};
} // namespace Quilvane::Processor

extern template class ::Quilvane::dsp::ModuleContainer<::Quilvane::Processor::MasterDelaySlot,
                                                       ::Quilvane::Processor::MasterReverbSlot>;
