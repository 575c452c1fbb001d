#include "synth/EngineVariant.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

template class ::Quilvane::dsp::ModuleContainer<::Quilvane::dsp::VA3Osc>;
template class ::Quilvane::dsp::ModuleContainer<::Quilvane::dsp::WTOsc>;
template class ::Quilvane::dsp::ModuleContainer<::Quilvane::dsp::SampleGranularOsc>;
template class ::Quilvane::dsp::ModuleContainer<::Quilvane::dsp::HarmonicOsc>;
template class ::Quilvane::Processor::OutputKiller<::Quilvane::dsp::VA3Osc>;
template class ::Quilvane::Processor::OutputKiller<::Quilvane::dsp::WTOsc>;
template class ::Quilvane::Processor::OutputKiller<::Quilvane::dsp::SampleGranularOsc>;
template class ::Quilvane::Processor::OutputKiller<::Quilvane::dsp::HarmonicOsc>;
template class ::Quilvane::dsp::ModuleContainer<QUILVANE_ENGINE_VARIANT_ALTERNATIVES>;
template class ::Quilvane::engine::ModuleVariant<0, 2, QUILVANE_ENGINE_VARIANT_ALTERNATIVES>;

namespace Quilvane::Processor
{
namespace
{
constexpr std::uint32_t kVariantLinear = 1;
constexpr std::uint32_t kVariantExponential = 4;
constexpr std::uint32_t kHarmonicMapping = 12;
constexpr float kVariantBypassFadeSeconds = 0.05f;
constexpr float kVariantTypeFadeSeconds = 0.025f;

// Engine positions, as variant positions.
constexpr std::uint32_t kVariantVa = EngineVariant::kVirtualAnalogFirst;
constexpr std::uint32_t kVariantWt = EngineVariant::kWavetableFirst;
constexpr std::uint32_t kVariantSg = EngineVariant::kSampleGranularFirst;
constexpr std::uint32_t kVariantHa = EngineVariant::kHarmonicFirst;
constexpr std::uint32_t kUnisonDetune = 2;
constexpr std::uint32_t kSgGranularOn = kVariantSg + 116;
constexpr std::uint32_t kVariantSgSizeMode = kVariantSg + 125;
constexpr std::uint32_t kSgRootNoteBefore = kVariantSg + 41; // + slot 1..6
constexpr std::uint32_t kHaClusterSelect = kVariantHa + 16;
constexpr std::uint32_t kHaClusterWindow = kVariantHa + 17;

/** A parameter linked to the same parameter of all four engines. */
struct Link
{
    EngineVariant::Own own;
    std::uint32_t targets[4];
};
constexpr Link kLinks[] = {
    {EngineVariant::kMasterTuneFactor, {kVariantVa + 45, kVariantWt + 36, kVariantSg + 137, kVariantHa + 49}},
    {EngineVariant::kCoarseInternal, {kVariantVa + 9, kVariantWt + 9, kVariantSg + 25, kVariantHa + 44}},
    {EngineVariant::kFine, {kVariantVa + 12, kVariantWt + 12, kVariantSg + 28, kVariantHa + 45}},
    {EngineVariant::kKeyTrack, {kVariantVa + 46, kVariantWt + 37, kVariantSg + 164, kVariantHa + 48}},
    {EngineVariant::kScale, {kVariantVa + 11, kVariantWt + 11, kVariantSg + 27, kVariantHa + 47}},
};

/** One engine parameter's mapping as the variant configures it. */
struct EngineMapping
{
    std::uint32_t position;
    std::uint32_t type;
    float minimum;
    float maximum;
    float order;
};
constexpr EngineMapping kEngineMappings[] = {
    // Virtual-analog.
    {kVariantVa + 9, kVariantLinear, -24.0f, 24.0f, 1.0f},
    {kVariantVa + 29, kVariantLinear, -1.0f, 1.0f, 1.0f},
    {kVariantVa + 30, kVariantLinear, -1.0f, 1.0f, 1.0f},
    {kVariantVa + 22, kVariantLinear, 0.5f, 0.975f, 1.0f},
    {kVariantVa + 23, kVariantLinear, 0.5f, 0.975f, 1.0f},
    {kVariantVa + 24, kVariantLinear, 0.5f, 0.975f, 1.0f},
    {kVariantVa + 25, kVariantExponential, -70.0f, 0.0f, -1.5f},
    {kVariantVa + 26, kVariantExponential, -70.0f, 0.0f, -1.5f},
    {kVariantVa + 27, kVariantExponential, -70.0f, 0.0f, -1.5f},
    {kVariantVa + 16, kVariantLinear, -36.0f, 36.0f, 1.0f},
    {kVariantVa + 17, kVariantLinear, -36.0f, 36.0f, 1.0f},
    {kVariantVa + 18, kVariantLinear, -36.0f, 36.0f, 1.0f},
    {kVariantVa + 31, kVariantLinear, -3.5f, 3.5f, 1.0f},
    {kVariantVa + 32, kVariantLinear, -3.5f, 3.5f, 1.0f},
    {kVariantVa + 41, kVariantExponential, -70.0f, 0.0f, -1.5f},
    {kVariantVa + 14, kVariantExponential, 0.0f, 1.0f, 4.0f},
    {kVariantVa + 13, kVariantExponential, 0.0f, 1.0f, 4.0f},
    {kVariantVa + 44, kVariantExponential, 0.0f, 1.0f, 3.0f},
    {kVariantVa + kUnisonDetune, kVariantExponential, 0.0f, 100.0f, 4.39f},
    // Wavetable.
    {kVariantWt + 9, kVariantLinear, -24.0f, 24.0f, 1.0f},
    {kVariantWt + 34, kVariantExponential, -70.0f, 0.0f, -1.5f},
    {kVariantWt + 35, kVariantExponential, -70.0f, 0.0f, -1.5f},
    {kVariantWt + 21, kHarmonicMapping, 1.0f / 64.0f, 64.0f, 64.0f},
    {kVariantWt + 30, kVariantLinear, 0.0f, 6.0f, 1.0f},
    {kVariantWt + 22, kVariantExponential, 0.0f, 1.0f, 4.0f},
    {kVariantWt + kUnisonDetune, kVariantExponential, 0.0f, 100.0f, 4.39f},
    // Sample/granular.
    {kVariantSg + 25, kVariantLinear, -24.0f, 24.0f, 1.0f},
    {kVariantSg + 8 + 2, kVariantExponential, 0.05f, 250.0f, 6.0f},
    {kVariantSg + kUnisonDetune, kVariantExponential, 0.0f, 100.0f, 4.39f},
    {kVariantSg + 142, kVariantExponential, -70.0f, 0.0f, -1.5f},
    {kVariantSg + 143, kVariantExponential, -70.0f, 0.0f, -1.5f},
    // Harmonic.
    {kVariantHa + 44, kVariantLinear, -24.0f, 24.0f, 1.0f},
};

/** The equal-tempered frequency of a MIDI note (69 = 440 Hz), in single precision. */
float NoteFrequency(std::int32_t note)
{
    return static_cast<float>(440.0 * std::exp2((static_cast<double>(note) - 69.0) / 12.0));
}
} // namespace

EngineVariant::EngineVariant()
    : Variant("Engine"), mBypassGain(kVariantBypassFadeSeconds), mFadeGain(kVariantTypeFadeSeconds),
      mDCBlocker("DCBlocker", 2, 2)
{
    BuildOwnRecords();
    mFadeGain.Jump(1.0f);
    mDCBlocker.SetParameterValue(0, 2.0f);
    // The engines' output gain is taken by the blocker as it reads them.
    mDCBlocker.SetInputGain(kOutputGain);
    BuildLinks();
    ConfigureEngines();
}

void EngineVariant::BuildOwnRecords()
{
    using dsp::ModuleParam;
    const auto linear = [](const char* paramName, float minimum, float maximum) {
        return ModuleParam::InitMapped(paramName, kVariantLinear, false, minimum, maximum, 1.0f, 0.5f);
    };
    AddOwnParameter(ModuleParam::InitStepped("ModuleType_Internal", 5, 0.0f, 1.0f));
    AddOwnParameter(linear("Master Tune Factor", 0.0f, 2.0f));
    AddOwnParameter(linear("Coarse", -24.0f, 24.0f));
    AddOwnParameter(linear("LayerTuning", -24.0f, 24.0f));
    AddOwnParameter(linear("CoarseInternal", -24.0f, 24.0f));
    AddOwnParameter(linear("Fine", -1.0f, 1.0f));
    AddOwnParameter(linear("KeyTrack", 0.0f, 1.0f));
    AddOwnParameter(linear("Quantize", 0.0f, 1.0f));
    AddOwnParameter(linear("Scale", 0.0f, 1.0f));
    for (const char* paramName : {"HarmonicOsc_ClusterWindow_Internal", "HarmonicOsc_ClusterSelect_Internal"})
        AddOwnParameter(ModuleParam::InitMapped(paramName, kVariantExponential, false, 1.0f, 512.0f, 8.0f, 0.5f));
    for (int slot = 1; slot <= 6; ++slot)
        AddOwnParameter(ModuleParam::InitStepped("SampleGranularOsc_Slot" + std::to_string(slot) + "_RootNote_Internal",
                                                 128, 0.0f, 1.0f));
    AddOwnParameter(ModuleParam::InitStepped("SampleGranularOsc_SizeMode_Internal", 5, 0.0f, 1.0f));
}

void EngineVariant::BuildLinks()
{
    for (const Link& link : kLinks)
        for (const std::uint32_t target : link.targets)
            AddConnection(link.own, target);
    SetParamRange(kOwnFirst + kMasterTuneFactor, 0.0f, 2.0f);
    SetParameterValue(kOwnFirst + kMasterTuneFactor, 1.0f);
    SetParamRange(kOwnFirst + kFine, -1.0f, 1.0f);
    SetParameter(kOwnFirst + kScale, 1.0f);
}

void EngineVariant::ConfigureEngines()
{
    for (const EngineMapping& m : kEngineMappings)
        SetParamMapping(m.position, m.type, false, m.minimum, m.maximum, m.order, 0.5f);
    SetParameterValue(kVariantVa + 25, 0.0f);  // "Osc1Volume": 0 dB
    SetParameterValue(kVariantWt + 21, 1.0f);  // "FreqCoeff"
    SetParameterValue(kVariantWt + 25, 0.0f);  // "Phase"
    SetParameter(kVariantSg + 150, 1.0f);      // "FXOn"
    SetParameterValue(kVariantSg + 165, 1.0f); // "BehaviorOnNewSample"
    SetParameter(kVariantHa + 53, 1.0f);       // "EnableEffect"
}

void EngineVariant::SetParamRange(std::uint32_t position, float minimum, float maximum)
{
    SetParamMapping(position, kVariantLinear, false, minimum, maximum, 1.0f, 0.5f);
}

std::uint64_t EngineVariant::SelectedType()
{
    return engine::VariantSwitcher::TypeIndexOf(OwnValue(kModuleType));
}

bool EngineVariant::TakesAtOnce(std::uint64_t type)
{
    return type < kAlternativeCount && !engine::VariantSwitcher::IsOn(OwnValue(kFadeOnModuleChange));
}

std::uint32_t EngineVariant::ChooseInEffect()
{
    const std::uint64_t type = SelectedType();
    if (type != mCurrentAlternative && TakesAtOnce(type))
        mCurrentAlternative = static_cast<std::uint32_t>(type);
    return mCurrentAlternative;
}

std::uint32_t EngineVariant::SoundingAlternative()
{
    const std::uint64_t type = SelectedType();
    return TakesAtOnce(type) ? static_cast<std::uint32_t>(type) : mSoundingAlternative;
}

void EngineVariant::Reset(bool hard)
{
    const std::uint32_t inEffect = ChooseInEffect();
    VisitAlternative(inEffect, [&](auto& alternative, auto) { alternative.Reset(hard); });
    ResetImpl(hard);
    resetPending = true;
    if (hard)
        MarkOwnChanged();
}

void EngineVariant::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mBypassGain.Prepare(sampleRate);
    mBypassGain.Jump(0.0f);
    mFadeGain.Prepare(sampleRate);
    mFadeGain.Jump(1.0f);
    const std::uint64_t type = SelectedType();
    mCurrentAlternative = type < kAlternativeCount ? static_cast<std::uint32_t>(type) : 0;
    mSoundingAlternative = mCurrentAlternative;
    mMaxBlock = maxFrames;
    mPaddedBlock = static_cast<std::uint32_t>(dsp::RoundUpToFour(maxFrames));
    dsp::ResizeZeroed(mRampBuffer, 2 * static_cast<std::size_t>(mPaddedBlock));
    dsp::ResizeZeroed(mWorkBuffer, 2 * static_cast<std::size_t>(mPaddedBlock));
    mWork[0] = mWorkBuffer.empty() ? nullptr : mWorkBuffer.data();
    mWork[1] = mWorkBuffer.empty() ? nullptr : mWorkBuffer.data() + mPaddedBlock;
    mDCBlocker.PrepareImpl(maxFrames, sampleRate);
    mDCBlocker.ResetImpl(true);
    mDCBlocker.resetPending = true;
    mDCBlocker.ClearChanged(true);
}

void EngineVariant::ResetImpl(bool hard)
{
    const bool crossfade = engine::VariantSwitcher::IsOn(OwnValue(kCrossfadeOnBypass));
    mBypassGain.Jump(crossfade && OwnValue(kBypass) < 0.5f ? 1.0f : 0.0f);
    mFadeGain.Jump(1.0f);
    const std::uint64_t type = SelectedType();
    if (type < kAlternativeCount)
        mCurrentAlternative = static_cast<std::uint32_t>(type);
    mSoundingAlternative = mCurrentAlternative;
    mDCBlocker.ResetImpl(hard);
    mDCBlocker.resetPending = true;
    if (hard)
        mDCBlocker.ClearChanged(true);
}

bool EngineVariant::ControlPass(const dsp::ProcessContext&)
{
    // The switch, the tuning, the root notes and the size mode follow their
    // own parameters' changes alone: with none changed, only the harmonic
    // engine's cluster values are handed on, as in every block.
    if (!IsAnyOwnChanged())
    {
        SendClusterValues();
        return true;
    }
    if (IsOwnChanged(kModuleTypeInternal))
    {
        const auto t = static_cast<std::int32_t>(OwnValue(kModuleTypeInternal));
        SetParameterValue(kOwnFirst + kModuleType, t == 4 ? 2.0f : static_cast<float>(t));
        SetParameter(kSgGranularOn, t == 4 ? 0.0f : 1.0f);
    }
    if (IsOwnChanged(kCoarse) || IsOwnChanged(kLayerTuning))
        SetParameterValue(kOwnFirst + kCoarseInternal,
                          std::clamp(OwnValue(kCoarse) + OwnValue(kLayerTuning), -24.0f, 24.0f));

    SwitchControl();
    SendClusterValues();
    for (std::uint32_t slot = 1; slot <= 6; ++slot)
    {
        const auto own = static_cast<Own>(kRootNoteFirst + slot - 1);
        if (!IsOwnChanged(own))
            continue;
        const auto note = static_cast<std::int32_t>(OwnValue(own));
        SetParameterValue(kSgRootNoteBefore + slot, std::clamp(NoteFrequency(note), 0.01f, 40000.0f));
    }
    if (IsOwnChanged(kSizeModeInternal))
        SetParameterValue(kVariantSgSizeMode, OwnValue(kSizeModeInternal));
    return true;
}

void EngineVariant::SendClusterValues()
{
    if (ChooseInEffect() == kHarmonic)
    {
        SetParameterValue(kHaClusterWindow, std::floor(OwnValue(kClusterWindowInternal) + 0.5f));
        SetParameterValue(kHaClusterSelect, std::floor(OwnValue(kClusterSelectInternal) + 0.5f));
    }
}

void EngineVariant::SwitchControl()
{
    using engine::VariantSwitcher;
    const std::uint64_t type = SelectedType();
    const bool fadeOnChange = VariantSwitcher::IsOn(OwnValue(kFadeOnModuleChange));
    const bool typeChanged = IsOwnChanged(kModuleType);
    const float bypass = OwnValue(kBypass);
    const bool bypassChanged = IsOwnChanged(kBypass);
    const bool crossfade = VariantSwitcher::IsOn(OwnValue(kCrossfadeOnBypass));
    const bool crossfadeChanged = IsOwnChanged(kCrossfadeOnBypass);

    // Switching the change fade off completes a pending change at once.
    if (IsOwnChanged(kFadeOnModuleChange) && !fadeOnChange)
    {
        mFadeGain.Jump(1.0f);
        if (type < kAlternativeCount)
            mCurrentAlternative = static_cast<std::uint32_t>(type);
    }

    const bool bypassEntered = bypassChanged && bypass >= 0.5f;
    if (typeChanged || (bypassChanged && !bypassEntered))
    {
        const std::uint32_t previous = mCurrentAlternative;
        if (typeChanged && type != mCurrentAlternative && type < kAlternativeCount)
        {
            if (fadeOnChange)
            {
                mFadeGain.SetTarget(0.0f);
            }
            else
            {
                mCurrentAlternative = static_cast<std::uint32_t>(type);
                mFadeGain.SetTarget(1.0f);
            }
        }
        // A newly chosen engine, or the one coming back from the bypass,
        // restarts without marking its parameters changed; not in the first
        // pass after a reset, which already restarted it.
        if (!(resetPending && previous == type))
            VisitAlternative(type, [](auto& alternative, auto) { alternative.Reset(false); });
    }

    if (crossfade && crossfadeChanged && !bypassChanged)
        // Switched on while playing: the crossfade rests at full gain (or at 0
        // while bypassed), so that the next bypass fades instead of cutting.
        mBypassGain.Jump(bypass >= 0.5f ? 0.0f : 1.0f);
    else if (crossfade && bypassChanged)
        mBypassGain.SetTarget(VariantSwitcher::IsOn(bypass) ? 0.0f : 1.0f);
    else if (crossfadeChanged && !crossfade)
        mBypassGain.Jump(0.0f);
}

bool EngineVariant::AudioPass(const dsp::ProcessContext& context)
{
    const std::uint32_t frames = std::min(context.frameCount, mPaddedBlock);
    if (context.inputCount < numInputs || mWork[0] == nullptr)
    {
        for (std::uint32_t c = 0; c < 2; ++c)
            if (float* out = context.Output(c))
                std::fill(out, out + context.frameCount, 0.0f);
        return false;
    }
    // Built in place and its frame count stored only when it differs: the
    // engines' contexts copy this one's fields, which then read no store
    // of a part of them still in flight.
    dsp::ProcessContext blockWork = context.WithChannels(context.inputs, context.inputCount, mWork, 2);
    if (blockWork.frameCount != frames)
        blockWork.frameCount = frames;
    // The engine that renders the block decides its sides, also where a
    // completed fade-out brings in the next one during the block.
    const std::uint32_t inEffect = ChooseInEffect();
    VariantAudio(blockWork);
    mSoundingAlternative = inEffect;

    // A mono engine's left channel goes to both sides: the blocker reads it
    // for both, times the output gain.
    const bool mono = inEffect != kHarmonic && !(GetParameter(kStereoReports[inEffect]) > 0.0f);

    float* dcInputs[2] = {mWork[0], mono ? mWork[0] : mWork[1]};
    float* dcOutputs[2] = {context.Output(0), context.Output(1)};
    dsp::ProcessContext dc = context.WithChannels(dcInputs, 2, dcOutputs, 2);
    dc.frameCount = frames;
    dsp::RunModule(mDCBlocker, dc);
    return true;
}

bool EngineVariant::VariantAudio(const dsp::ProcessContext& work)
{
    const std::uint32_t frames = work.frameCount;
    const bool crossfade = engine::VariantSwitcher::IsOn(OwnValue(kCrossfadeOnBypass));
    bool result = true;
    if (crossfade && mBypassGain.Moving())
        result = ProcessActiveEngine(work);
    if (!(OwnValue(kBypass) > 0.5f) && !mBypassGain.Moving())
        return ProcessActiveEngine(work);
    if (mBypassGain.Moving())
    {
        ApplyFade(mBypassGain, mRampBuffer.data(), frames);
    }
    else if (mBypassGain.Current() == 0.0f)
    {
        ClearWork(frames);
    }
    else if (mBypassGain.Current() != 1.0f)
    {
        ScaleWork(mBypassGain.Current(), frames);
    }
    return result;
}

bool EngineVariant::ProcessActiveEngine(const dsp::ProcessContext& work)
{
    const std::uint32_t active = ChooseInEffect();
    bool result = false;
    const bool known = VisitAlternative(active, [&](auto& alternative, auto index) {
        const std::uint32_t k = decltype(index)::value;
        const dsp::ProcessContext slice =
            work.WithChannels(work.inputs + GetAlternativeInput(k, 0), GetAlternativeInputCount(k), mWork, 2);
        result = dsp::RunModule(alternative, slice);
    });
    if (!known)
        return false;
    // An engine that did not render leaves no old signal behind.
    if (!result)
        ClearWork(work.frameCount);

    if (engine::VariantSwitcher::IsOn(OwnValue(kFadeOnModuleChange)) && mFadeGain.Moving())
    {
        ApplyFade(mFadeGain, mRampBuffer.data() + mPaddedBlock, work.frameCount);
        // A completed fade-out brings in the selected engine, rising from
        // the next block on.
        if (!mFadeGain.Moving() && mFadeGain.Target() == 0.0f)
        {
            const std::uint64_t type = SelectedType();
            if (type < kAlternativeCount)
                mCurrentAlternative = static_cast<std::uint32_t>(type);
            mFadeGain.SetTarget(1.0f);
        }
    }
    return result;
}

void EngineVariant::ApplyFade(StepFade& fade, float* ramp, std::uint32_t frames)
{
    fade.Fill(ramp, frames);
    for (float* channel : mWork)
        for (std::uint32_t i = 0; i < frames; ++i)
            channel[i] *= ramp[i];
}

void EngineVariant::ScaleWork(float gain, std::uint32_t frames, std::uint32_t channels)
{
    for (std::uint32_t c = 0; c < channels && c < 2; ++c)
        for (std::uint32_t i = 0; i < frames; ++i)
            mWork[c][i] *= gain;
}

void EngineVariant::ClearWork(std::uint32_t frames)
{
    for (float* channel : mWork)
        std::fill(channel, channel + frames, 0.0f);
}
} // namespace Quilvane::Processor
