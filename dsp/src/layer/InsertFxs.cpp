#include "layer/InsertFxs.h"

#include <algorithm>

template class ::Quilvane::dsp::ModuleContainer<::Quilvane::Processor::FXVariant, ::Quilvane::Processor::FXVariant>;

namespace Quilvane::Processor
{
InsertFxs::InsertFxs()
    : ModuleContainer(std::string(), 2 * kSlotInputs, 2, std::make_tuple(std::string("InsertFx1")),
                      std::make_tuple(std::string("InsertFx2")))
{
}

void InsertFxs::PrepareImpl(std::uint32_t maxFrames, float)
{
    const std::uint32_t rounded = (maxFrames + 3u) & ~3u;
    if (rounded == 0)
        dsp::AlignedFloatVector().swap(mBuffer);
    else
    {
        dsp::ResizeZeroed(mBuffer, 2 * static_cast<std::size_t>(rounded));
        mBuffer.shrink_to_fit();
    }
    mChannels[0] = mBuffer.empty() ? nullptr : mBuffer.data();
    mChannels[1] = mBuffer.empty() ? nullptr : mBuffer.data() + rounded;
}

void InsertFxs::ResetImpl(bool)
{
}

bool InsertFxs::ControlPass(const dsp::ProcessContext&)
{
    return true;
}

bool InsertFxs::IsTransparent(const dsp::ProcessContext& context)
{
    // The conditions under which RunModule runs this container and its
    // AudioPass runs both slots on their whole block.
    if (resetPending || IsAnyOwnChanged() || numInputs < context.inputCount || numOutputs < context.outputCount ||
        context.inputCount < 2 * kSlotInputs || context.outputCount < 2 || context.Input(0) == nullptr ||
        context.Input(1) == nullptr || context.Output(0) == nullptr || context.Output(1) == nullptr ||
        mBuffer.empty() || context.frameCount > mBuffer.size() / 2)
        return false;
    for (std::uint32_t slot = 0; slot < 2; ++slot)
    {
        FXVariant& variant = Slot(slot);
        if (variant.numInputs != kSlotInputs || variant.numOutputs < 2 || !variant.IsRestingEmpty())
            return false;
    }
    return true;
}

bool InsertFxs::AudioPass(const dsp::ProcessContext& context)
{
    if (context.inputCount < 2 * kSlotInputs || mBuffer.empty())
        return false;
    const std::uint32_t frames =
        std::min<std::uint32_t>(context.frameCount, static_cast<std::uint32_t>(mBuffer.size() / 2));
    const dsp::ProcessContext first = context.WithChannels(context.inputs, kSlotInputs, mChannels.data(), 2);
    if (!dsp::RunModule(Child<0>(), first))
    {
        // The second slot must not play a block the first one left behind.
        std::fill(mChannels[0], mChannels[0] + frames, 0.0f);
        std::fill(mChannels[1], mChannels[1] + frames, 0.0f);
    }
    mSecondInputs[0] = mChannels[0];
    mSecondInputs[1] = mChannels[1];
    std::copy(context.inputs + kSlotInputs + 2, context.inputs + 2 * kSlotInputs, mSecondInputs.begin() + 2);
    return dsp::RunModule(
        Child<1>(), context.WithChannels(mSecondInputs.data(), kSlotInputs, context.outputs, context.outputCount));
}
} // namespace Quilvane::Processor
