#pragma once
// A slot of the master effects bus around one effect variant: output gain,
// insert or send routing, send level and the slot's dry/wet amount, which it
// hands to the variant's "WetInternal" every block (and on to the effects'
// wet parameters that do not hold it).

#include "framework/AlignedAllocator.h"
#include "framework/ModuleContainer.h"
#include "framework/Smoothers.h"
#include "master/MasterVariants.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::Processor
{
/** Inputs: 0 left, 1 right, 2 output-gain modulation, 3 send-level
    modulation, 4 and 5 unread, 6 on the variant's inputs 2 on. Outputs: left,
    right. Parameters: the variant's, then "OutputGain", "RoutingMode",
    "SendLevel", "Wet". */
template <class Variant>
class MasterFXWrapper : public dsp::ModuleContainer<Variant>
{
    using Container = dsp::ModuleContainer<Variant>;

public:
    enum Own : std::uint32_t
    {
        kOutputGain = 0,
        kRoutingMode,
        kSendLevel,
        kWet,
    };
    static constexpr std::uint32_t kInputCount = Variant::kInputCount + 4;

    explicit MasterFXWrapper(std::string moduleName);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const dsp::ProcessContext& context) override;
    bool AudioPass(const dsp::ProcessContext& context) override;

    Variant& GetVariant() { return this->template Child<0>(); }
    /** The flat index of an own parameter. */
    std::uint32_t OwnIndex(Own own) const { return this->GetChildParameterCount() + own; }
    bool IsSendMode() const { return mSendMode; }
    /** Bypassed and its bypass crossfade finished: the variant's bypass
        output is the slot's output. */
    bool IsSettledBypass();

    /** For a block whose inputs 0 and 1 hold +0 throughout: when it would
        repeat the slot's last block (see NoteBlock), does what that block
        does besides writing its silence (the slot wet handed on, the flags
        cleared), writes the silence and answers true; else changes nothing
        that a run of the block would not and answers false. */
    bool TryRepeatRest(const dsp::ProcessContext& context);
    /** After the slot ran a block (`ran`: RunModule agreed) on inputs 0 and
        1 of +0 throughout (`silentInputs`): notes whether the block left
        the slot where such blocks change nothing and write silence. */
    void NoteBlock(const dsp::ProcessContext& context, bool ran, bool silentInputs);

private:
    float* Plane(std::uint32_t k) { return mSlotBuffers.data() + std::size_t(k) * mRowSize; }
    /** The linear gain of "SendLevel" (modulated when a context is given). */
    float SendGain(const dsp::ProcessContext* context);
    /** The output gain rests at exactly 1: it leaves every sample as it is. */
    bool IsUnityGain() const;

    dsp::AlignedFloatVector mSlotBuffers;
    std::uint32_t mRowSize = 0;
    dsp::SmootherLPF mOutputGainFade{0.01};
    dsp::SmootherInterpLPF mSendGainFade;
    std::uint32_t mMaxBlock = 1;
    bool mSendMode = false;
    std::vector<float*> mSlotInputs;
    /** The frames of the last block when it left the slot resting, else 0. */
    std::uint32_t mRestFrames = 0;
};

using MasterDelaySlot = MasterFXWrapper<MasterDelay>;
using MasterReverbSlot = MasterFXWrapper<MasterReverb>;
} // namespace Quilvane::Processor

extern template class ::Quilvane::dsp::ModuleContainer<::Quilvane::Processor::MasterDelay>;
extern template class ::Quilvane::dsp::ModuleContainer<::Quilvane::Processor::MasterReverb>;
extern template class ::Quilvane::Processor::MasterFXWrapper<::Quilvane::Processor::MasterDelay>;
extern template class ::Quilvane::Processor::MasterFXWrapper<::Quilvane::Processor::MasterReverb>;
