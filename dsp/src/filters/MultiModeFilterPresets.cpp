#include "filters/MultiModeFilterPresets.h"

#include "filters/FilterMath.h"

#include <algorithm>
#include <tuple>

namespace Quilvane::dsp
{
template class ModuleContainer<MultiModeFilter>;

namespace
{
constexpr std::uint32_t kPresetLinearMapping = 1;
constexpr std::uint32_t kPresetExponentialMapping = 4;

ModuleParam Frequency(const char* name, float maximum)
{
    return ModuleParam::InitMapped(name, kPresetExponentialMapping, false, 20.0f, maximum, 6.0f, 0.5f);
}

ModuleParam Resonance()
{
    return ModuleParam::InitMapped("Q", kPresetExponentialMapping, false, 0.5f, 15.0f, 5.0f, 0.5f);
}

/** Sets the inner `Mode` to the list position of a mode id. */
void SelectInnerMode(MultiModeFilter& filter, std::uint32_t modeId)
{
    filter.SetParameterValue(MultiModeFilter::kMode, std::max(0.0f, filter.ReversePosition(modeId)));
}

/** Runs the inner filter for one block on the given input list. */
void RunInner(MultiModeFilter& filter, const ProcessContext& context, float** inputs, std::uint32_t inputCount)
{
    const ProcessContext inner = context.WithChannels(inputs, inputCount, context.outputs, context.outputCount);
    RunModule(filter, inner);
}
} // namespace

// ---------------------------------------------------------------------------
// Insert-effect filter

MultiModeFilterPresetChromalyFX::MultiModeFilterPresetChromalyFX(std::string moduleName)
    : ModuleContainer<MultiModeFilter>(std::move(moduleName), 5, 2, std::forward_as_tuple("MultiModeFilter"))
{
    AddOwnParameter(ModuleParam::InitMapped("Wet", kPresetLinearMapping, false, 0.0f, 1.0f, 1.0f, 0.5f));
    AddOwnParameter(ModuleParam::InitStepped("Mode", 5, 0.0f, 1.0f));
    AddOwnParameter(Frequency("Freq", 20000.0f));
    AddOwnParameter(Resonance());
    AddOwnParameter(ModuleParam::InitStepped("Slope", 3, 12.0f, 12.0f));
    AddOwnParameter(Frequency("CombFreq", 2000.0f));
    AddConnection(kFreq, MultiModeFilter::kFreq);
    AddConnection(kQ, MultiModeFilter::kQ);
    AddConnection(kCombFreq, MultiModeFilter::kCombFreq);

    MultiModeFilter& filter = Filter();
    filter.SetModeList({1, 2, 3, 5, 6, 7, 9, 10, 11, 19, 20});
    filter.SetParameter(MultiModeFilter::kStereo, 1.0f);
    filter.SetParameter(MultiModeFilter::kFMAmount, 0.0f);
}

void MultiModeFilterPresetChromalyFX::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    const std::uint32_t block = std::max<std::uint32_t>(1, maxFrames);
    ResizeZeroed(mWetRow, filtermath::RoundUp4(block));
    filtermath::PrepareInterpSmoother(mWetSmoother, 0.01f, sampleRate, block);
}

void MultiModeFilterPresetChromalyFX::ResetImpl(bool /*hard*/)
{
    mWetSmoother.Reset(GetOwnParam(kWet).GetValue());
}

bool MultiModeFilterPresetChromalyFX::ControlPass(const ProcessContext& context)
{
    mWetSmoother.SetTarget(GetOwnParam(kWet).GetModulatedValue(context, 2));
    mWetSmoother.Process(mWetRow.data(),
                         std::min<std::uint32_t>(context.frameCount, static_cast<std::uint32_t>(mWetRow.size())));

    if (IsOwnChanged(kMode) || IsOwnChanged(kSlope))
    {
        const auto slope = static_cast<std::int32_t>(GetOwnParam(kSlope).GetValue()) / 12;
        const auto mode = static_cast<std::int32_t>(GetOwnParam(kMode).GetValue());
        std::int32_t id = -1;
        if (slope >= 1 && slope <= 3 && mode >= 0 && mode <= 2)
            id = 4 * mode + slope;
        else if (mode == 3)
            id = 19;
        else if (mode == 4)
            id = 20;
        if (id >= 0)
            SelectInnerMode(Filter(), static_cast<std::uint32_t>(id));
    }
    return true;
}

bool MultiModeFilterPresetChromalyFX::AudioPass(const ProcessContext& context)
{
    float* inputs[5] = {context.Input(0), context.Input(1), nullptr, context.Input(3), context.Input(4)};
    RunInner(Filter(), context, inputs, 5);

    // Dry/wet over the whole groups of four samples; a shorter tail stays wet.
    const std::uint32_t whole =
        std::min<std::uint32_t>(context.frameCount / 4 * 4, static_cast<std::uint32_t>(mWetRow.size() / 4 * 4));
    const float* wet = mWetRow.data();
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        const float* in = context.Input(c);
        float* out = context.Output(c);
        if (in == nullptr || out == nullptr)
            continue;
        for (std::uint32_t i = 0; i < whole; i += 4)
        {
            const __m128 x = _mm_loadu_ps(in + i);
            const __m128 y = _mm_loadu_ps(out + i);
            _mm_storeu_ps(out + i, _mm_add_ps(x, _mm_mul_ps(_mm_sub_ps(y, x), _mm_loadu_ps(wet + i))));
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Per-voice filter

const std::array<std::uint32_t, 16> MultiModeFilterPresetChromalyFilter::kModeIds = {0, 1,  2,  3,  4,  5,  6,  7,
                                                                                     9, 10, 11, 15, 16, 17, 18, 8};

MultiModeFilterPresetChromalyFilter::MultiModeFilterPresetChromalyFilter(std::string moduleName)
    : ModuleContainer<MultiModeFilter>(std::move(moduleName), 7, 2, std::forward_as_tuple("MultiModeFilter"))
{
    AddOwnParameter(ModuleParam::InitStepped("Mode", 16, 0.0f, 1.0f));
    AddOwnParameter(Frequency("Freq", 20000.0f));
    AddOwnParameter(Resonance());
    AddOwnParameter(ModuleParam::InitMapped("GaindB", kPresetLinearMapping, false, -15.0f, 15.0f, 1.0f, 0.5f));
    AddOwnParameter(ModuleParam::InitMapped("Stereo", kPresetLinearMapping, false, 0.0f, 1.0f, 1.0f, 0.5f));
    AddOwnParameter(ModuleParam::InitMapped("FMAmount", kPresetLinearMapping, false, 0.0f, 1.0f, 1.0f, 0.5f));
    AddConnection(kFreq, MultiModeFilter::kFreq);
    AddConnection(kQ, MultiModeFilter::kQ);
    AddConnection(kGaindB, MultiModeFilter::kGain);
    AddConnection(kStereo, MultiModeFilter::kStereo);
    AddConnection(kFMAmount, MultiModeFilter::kFMAmount);

    Filter().SetModeList({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17, 18});
    SetParameterValue(OwnPosition(kGaindB), 0.0f);
    SetParameterValue(OwnPosition(kStereo), 0.0f);
    SetParameterValue(OwnPosition(kFMAmount), 0.0f);
}

void MultiModeFilterPresetChromalyFilter::PrepareImpl(std::uint32_t /*maxFrames*/, float /*sampleRate*/)
{
}

void MultiModeFilterPresetChromalyFilter::ResetImpl(bool /*hard*/)
{
}

bool MultiModeFilterPresetChromalyFilter::ControlPass(const ProcessContext& /*context*/)
{
    if (IsOwnChanged(kMode))
    {
        const auto mode = static_cast<std::int32_t>(GetOwnParam(kMode).GetValue());
        if (mode >= 0 && mode < static_cast<std::int32_t>(kModeIds.size()))
            SelectInnerMode(Filter(), kModeIds[static_cast<std::size_t>(mode)]);
    }
    return true;
}

bool MultiModeFilterPresetChromalyFilter::AudioPass(const ProcessContext& context)
{
    float* inputs[7] = {context.Input(0), context.Input(1), context.Input(5), context.Input(2),
                        context.Input(3), context.Input(6), context.Input(4)};
    RunInner(Filter(), context, inputs, 7);
    return true;
}
} // namespace Quilvane::dsp
