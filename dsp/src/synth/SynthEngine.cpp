#include "synth/SynthEngine.h"

#include "framework/PlainValues.h"

#include <algorithm>
#include <tuple>

template class ::Quilvane::engine::ModuleCloner<::Quilvane::Processor::EngineVariant, 16,
                                                ::Quilvane::engine::ClonerMode::kPerVoice>;
template class ::Quilvane::dsp::ModuleContainer<::Quilvane::Processor::EngineVariantCloner>;

namespace Quilvane::Processor
{
namespace
{
constexpr std::uint32_t kSynthLinear = 1;
constexpr std::uint32_t kVa = EngineVariant::kVirtualAnalogFirst;
constexpr std::uint32_t kWt = EngineVariant::kWavetableFirst;
constexpr std::uint32_t kSg = EngineVariant::kSampleGranularFirst;
constexpr std::uint32_t kHa = EngineVariant::kHarmonicFirst;
/** The variant's "LayerTuning", added to "Coarse" in every voice. */
constexpr std::uint32_t kVariantLayerTuning = EngineVariant::kOwnFirst + EngineVariant::kLayerTuning;
constexpr std::uint32_t kModuleTypeInternal = EngineVariant::kOwnFirst + EngineVariant::kModuleTypeInternal;

// Sample/granular engine positions in the variant.
constexpr std::uint32_t kSgRoundRobinCounter = kSg + 115;
constexpr std::uint32_t kSgMidiNote = kSg + 138;
constexpr std::uint32_t kSgVelocity = kSg + 139;
constexpr std::uint32_t kSgIsStereo = EngineVariant::kStereoReports[EngineVariant::kSampleGranular];
constexpr std::uint32_t kVaIsStereo = EngineVariant::kStereoReports[EngineVariant::kVirtualAnalog];
constexpr std::uint32_t kWtIsStereo = EngineVariant::kStereoReports[EngineVariant::kWavetable];
constexpr std::uint32_t kSgDensityType = kSg + 117;
constexpr std::uint32_t kSgSizeMode = kSg + 125;
/** The unison's "Voices" (its position 1) in the first two engines. */
constexpr std::uint32_t kUnisonVoices = 1;

/** The "Freq" of each of the four engines. */
constexpr std::uint32_t kFrequencyPosition[4] = {kVa + 8, kWt + 8, kSg + 24, kHa + 43};

/** Zeros a voice's two output channels over the block. */
void ZeroVoice(const dsp::ProcessContext& context, std::uint32_t voice)
{
    for (std::uint32_t channel = 2 * voice; channel < 2 * voice + 2; ++channel)
        if (float* out = context.Output(channel))
            std::fill(out, out + context.frameCount, 0.0f);
}

std::int32_t Truncated(float value)
{
    return static_cast<std::int32_t>(value);
}
} // namespace

SynthEngine::SynthEngine(std::string moduleName)
    : dsp::ModuleContainer<EngineVariantCloner>(std::move(moduleName), kInputCount, kOutputCount,
                                                std::make_tuple(std::string()))
{
    AddOwnParameter(dsp::ModuleParam::InitStepped("EnginePresetLoading", 2, 0.0f, 1.0f));
    AddOwnParameter(dsp::ModuleParam::InitMapped("LayerTuning", kSynthLinear, false, -24.0f, 24.0f, 1.0f, 0.5f));
    mStartedVoices.reserve(kVoiceCount);
    mRenderList.reserve(kVoiceCount);
}

void SynthEngine::PrepareImpl(std::uint32_t, float)
{
    // The voices' records are numbered by now (children prepare first).
    for (std::uint32_t voice = 0; voice < kVoiceCount; ++voice)
    {
        EngineVariant& variant = GetVoice(voice);
        mStereoRecords[voice] = {variant.FindParam(kVa + kUnisonVoices), variant.FindParam(kWt + kUnisonVoices),
                                 variant.FindParam(kSgIsStereo), variant.FindParam(kVaIsStereo),
                                 variant.FindParam(kWtIsStereo)};
    }
}

void SynthEngine::ResetImpl(bool)
{
    mRoundRobinCounter = -1;
}

bool SynthEngine::ControlPass(const dsp::ProcessContext&)
{
    // A preset load silences every voice until it starts again; not in the
    // first pass after a prepare or reset, which marks everything changed.
    if (IsOwnChanged(0) && GetOwnParam(0).GetValue() > 0.0f && !resetPending)
        mStartedVoices.clear();
    if (IsOwnChanged(1))
        GetVoices().SetParameterValue(kVariantLayerTuning, GetOwnParam(1).GetValue());
    return true;
}

bool SynthEngine::AudioPass(const dsp::ProcessContext&)
{
    return true;
}

bool SynthEngine::IsStarted(std::uint32_t voice) const
{
    return std::find(mStartedVoices.begin(), mStartedVoices.end(), voice) != mStartedVoices.end();
}

void SynthEngine::StartVoice(std::uint32_t voice, std::uint8_t note, std::uint8_t velocity, bool legato)
{
    if (voice >= kVoiceCount)
        return;
    EngineVariant& variant = GetVoice(voice);
    if (!legato)
    {
        variant.RestartAlternative(variant.ChooseInEffect());
        variant.ResetImpl(false);
        variant.resetPending = true;
        if (!IsStarted(voice))
            mStartedVoices.push_back(voice);
    }
    const auto slots = static_cast<std::int32_t>(variant.SampleGranular().Engine().LoadedSlots().size());
    mRoundRobinCounter = slots > 0 ? (mRoundRobinCounter + 1) % slots : 0;
    variant.SetParameterValue(kSgMidiNote, static_cast<float>(note));
    variant.SetParameterValue(kSgVelocity, static_cast<float>(velocity));
    variant.SetParameterValue(kSgRoundRobinCounter, static_cast<float>(mRoundRobinCounter));
}

void SynthEngine::SetVoiceFrequency(std::uint32_t voice, float hertz)
{
    if (voice >= kVoiceCount)
        return;
    EngineVariant& variant = GetVoice(voice);
    const std::int32_t type = Truncated(variant.GetParameterValue(kModuleTypeInternal));
    if (type < 0 || type > 4)
        return;
    // Also refuses NaN, which std::clamp would pass on.
    const float clamped = hertz >= 0.01f ? std::min(hertz, 40000.0f) : 0.01f;
    // Every engine gets it, not only the chosen one: the processor sends a
    // voice's frequency only when it changes, so an engine chosen while the
    // note sounds must already hold the note's frequency, as it holds every
    // other parameter.
    for (const std::uint32_t position : kFrequencyPosition)
        variant.SetParameterValue(position, clamped);
}

bool SynthEngine::SelectVoices(const dsp::ProcessContext& context, const VoiceIndexList& voices)
{
    if (ControlPass(context) && numInputs >= context.inputCount && numOutputs >= context.outputCount)
    {
        AudioPass(context);
        resetPending = false;
        ClearChanged(false);
    }
    mRenderList.clear();
    for (const std::uint32_t voice : voices)
    {
        if (IsStarted(voice))
        {
            mRenderList.push_back(voice);
            continue;
        }
        ZeroVoice(context, voice);
    }
    return true;
}

bool SynthEngine::RenderVoice(const dsp::ProcessContext& context, std::uint32_t voice)
{
    if (voice >= kVoiceCount || context.inputCount != kInputCount || context.outputCount != kOutputCount)
        return false;
    const dsp::ProcessContext slice =
        context.WithChannels(context.inputs + kVoiceInputs * voice, kVoiceInputs, context.outputs + 2 * voice, 2);
    return dsp::RunModule(GetVoice(voice), slice);
}

bool SynthEngine::RenderVoices(const dsp::ProcessContext& context, std::uint32_t count, const std::uint32_t* voices)
{
    EngineVariantCloner& cloner = GetVoices();
    bool result = cloner.ControlPass(context) && cloner.numInputs >= context.inputCount &&
                  cloner.numOutputs >= context.outputCount;
    if (result)
    {
        if (context.inputCount == kInputCount && context.outputCount == kOutputCount)
        {
            // Every listed voice renders, even after another one failed.
            for (std::uint32_t i = 0; i < count; ++i)
                result = RenderVoice(context, voices[i]) && result;
        }
        else
        {
            result = false;
        }
    }
    cloner.resetPending = false;
    cloner.ClearChanged(false);
    return result;
}

bool SynthEngine::SoundsStereo(std::uint32_t voice)
{
    EngineVariant& variant = GetVoice(voice);
    // The records found when prepared, else looked up by position. A record
    // is peeked, not refreshed: an engine stores its stereo report again
    // unless the record still holds that position as its newer side (see
    // `dsp::StoreWouldKeep`), so a refresh here would make it store the
    // same report again every block (a write and a newer position, with the
    // same bits).
    const StereoRecords& records = mStereoRecords[voice];
    const auto value = [&](const dsp::ModuleParam* record, std::uint32_t position) {
        return record != nullptr ? record->PeekValue() : variant.GetParameterValue(position);
    };
    // The engine the voice's output comes from, which during a change fade
    // is still the one chosen before (as the variant's output stage takes it).
    switch (variant.SoundingAlternative())
    {
    // The virtual-analog and wavetable engines: more than one unison voice
    // by the parameter, or a stereo render reported by the engine itself
    // (more voices through the unison's modulation inputs).
    case EngineVariant::kVirtualAnalog:
        return value(records.vaUnison, kVa + kUnisonVoices) > 1.0f || value(records.vaStereo, kVaIsStereo) > 0.0f;
    case EngineVariant::kWavetable:
        return value(records.wtUnison, kWt + kUnisonVoices) > 1.0f || value(records.wtStereo, kWtIsStereo) > 0.0f;
    case EngineVariant::kSampleGranular:
        return value(records.sgStereo, kSgIsStereo) > 0.0f;
    case EngineVariant::kHarmonic:
        return true;
    default:
        return false;
    }
}

bool SynthEngine::HasStereoVoice()
{
    bool stereo = false;
    for (const std::uint32_t voice : mStartedVoices)
        stereo = stereo || SoundsStereo(voice);
    return stereo;
}

bool SynthEngine::IsStartedVoiceStereo(std::uint32_t voice)
{
    return voice < kVoiceCount && IsStarted(voice) && SoundsStereo(voice);
}

float SynthEngine::GetEngineMacroValue(std::uint32_t selector)
{
    if (selector > 4)
        return 0.0f;
    EngineVariant& variant = GetVoice(0);
    std::uint32_t position = 0;
    switch (Truncated(variant.GetParameterValue(kModuleTypeInternal)))
    {
    case 0:
    {
        constexpr std::uint32_t kPositions[5] = {kVa + 2, kVa + 26, kVa + 27, kVa + 41, kVa + 14};
        position = kPositions[selector];
        break;
    }
    case 1:
    {
        constexpr std::uint32_t kPositions[5] = {kWt + 2, kWt + 13, kWt + 22, kWt + 29, kWt + 31};
        position = kPositions[selector];
        break;
    }
    case 2:
    case 4:
    {
        // Grain clock rate: synced or free; grain size by its mode.
        const bool synced = variant.GetParameterValue(kSgDensityType) != 0.0f;
        const std::int32_t sizeMode = Truncated(variant.GetParameterValue(kSgSizeMode));
        const std::uint32_t size = sizeMode == 0 ? kSg + 126 : (sizeMode == 4 ? kSg + 128 : kSg + 127);
        const std::uint32_t positions[5] = {kSg + 161, synced ? kSg + 8 + 3 : kSg + 8 + 2, size, kSg + 22, kSg + 136};
        position = positions[selector];
        break;
    }
    default:
    {
        constexpr std::uint32_t kPositions[5] = {kHa + 0, kHa + 14, kHa + 6, kHa + 8, kHa + 5};
        position = kPositions[selector];
        break;
    }
    }
    return variant.GetParameter(position);
}

void SynthEngine::RemoveStartedVoice(std::uint32_t voice)
{
    const auto at = std::find(mStartedVoices.begin(), mStartedVoices.end(), voice);
    if (at != mStartedVoices.end())
        mStartedVoices.erase(at);
}

bool SynthEngine::ProcessPartBlock(const dsp::ProcessContext& context, const VoiceIndexList& voices)
{
    SelectVoices(context, voices);
    return RenderVoices(context, static_cast<std::uint32_t>(mRenderList.size()), mRenderList.data());
}

void SynthEngine::PreparePartBlock(const dsp::ProcessContext& context, const VoiceIndexList& voices)
{
    SelectVoices(context, voices);
}

bool SynthEngine::RenderPartVoice(const dsp::ProcessContext& context, std::uint32_t voice)
{
    if (std::find(mRenderList.begin(), mRenderList.end(), voice) != mRenderList.end())
        return RenderVoice(context, voice);
    ZeroVoice(context, voice);
    return true;
}

void SynthEngine::ClearPartFlags()
{
    resetPending = false;
    ClearChanged(false);
    GetVoices().resetPending = false;
    GetVoices().ClearChanged(false);
}

float SynthEngine::PartDestinationValue(std::uint32_t type, VCACloner& amplifiers)
{
    switch (type)
    {
    case 0:
        return GetParameter(EngineVariant::kOwnFirst + EngineVariant::kCoarse);
    case 1:
        return GetParameter(EngineVariant::kOwnFirst + EngineVariant::kFine);
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        return GetEngineMacroValue(type - 2);
    case 7:
        return amplifiers.GetParameter(VCA::kVolume);
    default:
        return 0.0f;
    }
}

void SynthEngine::GetEngineParameter(std::uint32_t voice, std::uint32_t position, float* out)
{
    if (voice < kVoiceCount)
        dsp::ReadChildPlainValue(GetVoice(voice), position, out);
}
} // namespace Quilvane::Processor
