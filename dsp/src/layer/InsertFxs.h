#pragma once
// The two insert effect slots of a layer, run in series on its stereo mix.

#include "framework/AlignedAllocator.h"
#include "framework/ModuleContainer.h"
#include "layer/FXVariant.h"

#include <array>
#include <cstdint>

namespace Quilvane::Processor
{
/** "InsertFx1" then "InsertFx2". 170 inputs: 0-84 the first slot's (0/1
    the signal), 85/86 unused (the second slot gets the first one's output
    there), 87-169 the second slot's further inputs. 2 outputs, the second
    slot's. Parameter ids 0-437 the first slot's, 438-875 the second's. */
class InsertFxs : public dsp::ModuleContainer<FXVariant, FXVariant>
{
public:
    static constexpr std::uint32_t kSlotInputs = 85;

    InsertFxs();

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const dsp::ProcessContext& context) override;
    bool AudioPass(const dsp::ProcessContext& context) override;

    FXVariant& Slot(std::uint32_t slot) { return slot == 0 ? Child<0>() : Child<1>(); }

    /** A run on `context` would hand its signal inputs (0 and 1) to the
        outputs unchanged and change no state: both slots rest on no effect
        and would both run. The caller may then copy the signal instead. */
    bool IsTransparent(const dsp::ProcessContext& context);

private:
    /** The first slot's output, left then right, one block each. */
    dsp::AlignedFloatVector mBuffer;
    std::array<float*, 2> mChannels{};
    std::array<float*, kSlotInputs> mSecondInputs{};
};
} // namespace Quilvane::Processor

extern template class ::Quilvane::dsp::ModuleContainer<::Quilvane::Processor::FXVariant,
                                                       ::Quilvane::Processor::FXVariant>;
