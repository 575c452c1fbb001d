#pragma once
// The oscillator engine of one synth voice: four alternative engines
// (virtual-analog, wavetable, sample/granular, harmonic) of which one plays,
// switched with an optional fade-out and fade-in, muted by a bypass with an
// optional crossfade; the user-facing "_Internal" parameters turned into
// engine parameters, the tuning shared by the four engines through
// parameter links, a mono engine's left channel copied to the right, -15 dB
// and a DC blocker at the end.

#include "framework/AlignedAllocator.h"
#include "framework/ModuleVariant.h"
#include "framework/OutputKiller.h"
#include "oscillators/HarmonicOsc.h"
#include "oscillators/SampleGranularOsc.h"
#include "oscillators/VA3Osc.h"
#include "oscillators/WavetableOsc.h"
#include "synth/DCBlockerN.h"
#include "synth/StepFade.h"

#include <cstdint>

#define QUILVANE_ENGINE_VARIANT_ALTERNATIVES                                                                           \
    ::Quilvane::Processor::OutputKiller<::Quilvane::dsp::VA3Osc>,                                                      \
        ::Quilvane::Processor::OutputKiller<::Quilvane::dsp::WTOsc>,                                                   \
        ::Quilvane::Processor::OutputKiller<::Quilvane::dsp::SampleGranularOsc>,                                       \
        ::Quilvane::Processor::OutputKiller<::Quilvane::dsp::HarmonicOsc>

extern template class ::Quilvane::dsp::ModuleContainer<::Quilvane::dsp::VA3Osc>;
extern template class ::Quilvane::dsp::ModuleContainer<::Quilvane::dsp::WTOsc>;
extern template class ::Quilvane::dsp::ModuleContainer<::Quilvane::dsp::SampleGranularOsc>;
extern template class ::Quilvane::dsp::ModuleContainer<::Quilvane::dsp::HarmonicOsc>;
extern template class ::Quilvane::Processor::OutputKiller<::Quilvane::dsp::VA3Osc>;
extern template class ::Quilvane::Processor::OutputKiller<::Quilvane::dsp::WTOsc>;
extern template class ::Quilvane::Processor::OutputKiller<::Quilvane::dsp::SampleGranularOsc>;
extern template class ::Quilvane::Processor::OutputKiller<::Quilvane::dsp::HarmonicOsc>;
extern template class ::Quilvane::dsp::ModuleContainer<QUILVANE_ENGINE_VARIANT_ALTERNATIVES>;
extern template class ::Quilvane::engine::ModuleVariant<0, 2, QUILVANE_ENGINE_VARIANT_ALTERNATIVES>;

namespace Quilvane::Processor
{
/** One voice's oscillator engine, module "Engine": 112 modulation inputs
    (virtual-analog 0-24, wavetable 25-45, sample/granular 46-79, harmonic
    80-111), 2 audio outputs, 335 parameters (the four engines at 0-48,
    49-89, 90-257 and 258-311, then the 23 own ones from 312). One thread at
    a time; nothing allocates after PrepareImpl. */
class EngineVariant : public engine::ModuleVariant<0, 2, QUILVANE_ENGINE_VARIANT_ALTERNATIVES>
{
    using Variant = engine::ModuleVariant<0, 2, QUILVANE_ENGINE_VARIANT_ALTERNATIVES>;

public:
    /** Alternative indices ("ModuleType"). */
    enum Alternative : std::uint32_t
    {
        kVirtualAnalog = 0,
        kWavetable = 1,
        kSampleGranular = 2,
        kHarmonic = 3
    };

    /** First variant position of each engine's parameters. */
    static constexpr std::uint32_t kVirtualAnalogFirst = 0;
    static constexpr std::uint32_t kWavetableFirst = 49;
    static constexpr std::uint32_t kSampleGranularFirst = 90;
    static constexpr std::uint32_t kHarmonicFirst = 258;
    /** The variant position of each engine's "IsStereo" report, by
        alternative (the harmonic engine is always stereo and has none). */
    static constexpr std::uint32_t kStereoReports[3] = {kVirtualAnalogFirst + 47, kWavetableFirst + 38,
                                                        kSampleGranularFirst + 141};
    static constexpr std::uint32_t kOwnFirst = 312;

    /** Own parameters (own index; position = kOwnFirst + index). */
    enum Own : std::uint32_t
    {
        kModuleType = 0,
        kBypass,
        kCopyOnBypass,
        kCrossfadeOnBypass,
        kFadeOnModuleChange,
        kModuleTypeInternal,
        kMasterTuneFactor,
        kCoarse,
        kLayerTuning,
        kCoarseInternal,
        kFine,
        kKeyTrack,
        kQuantize,
        kScale,
        kClusterWindowInternal,
        kClusterSelectInternal,
        kRootNoteFirst,
        kSizeModeInternal = kRootNoteFirst + 6,
        kOwnCount
    };

    /** The attenuation after the engine, -15 dB. */
    static constexpr float kOutputGain = 0.17782794f;

    EngineVariant();

    EngineVariant(const EngineVariant&) = delete;
    EngineVariant& operator=(const EngineVariant&) = delete;

    /** Only the alternative in effect and the variant itself restart. */
    void Reset(bool hard) override;
    /** Fades, buffers and the DC blocker sized and set for the rate. */
    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    /** Fades at rest, the selected alternative in effect, the DC blocker cleared. */
    void ResetImpl(bool hard) override;
    /** "_Internal" parameters into engine parameters, then the switching. True. */
    bool ControlPass(const dsp::ProcessContext& context) override;
    /** The alternative in effect (or the bypass), stereo copy, -15 dB, DC
        blocker, into outputs 0 and 1. False, with silence written, for a
        context with fewer than 112 inputs. */
    bool AudioPass(const dsp::ProcessContext& context) override;

    /** A parameter at a variant position gets a Linear mapping over
        [minimum, maximum] (position 0, value minimum), marked changed; an
        own one repeats this on its links. */
    void SetParamRange(std::uint32_t position, float minimum, float maximum);

    /** The alternative that renders now. */
    std::uint32_t GetCurrentAlternative() const { return mCurrentAlternative; }
    const StepFade& GetBypassFade() const { return mBypassGain; }
    const StepFade& GetFadeGain() const { return mFadeGain; }
    std::uint32_t GetMaxBlock() const { return mMaxBlock; }

    OutputKiller<dsp::VA3Osc>& VirtualAnalog() { return Child<0>(); }
    OutputKiller<dsp::WTOsc>& Wavetable() { return Child<1>(); }
    OutputKiller<dsp::SampleGranularOsc>& SampleGranular() { return Child<2>(); }
    OutputKiller<dsp::HarmonicOsc>& Harmonic() { return Child<3>(); }
    dsp::DCBlockerN<2>& GetDCBlocker() { return mDCBlocker; }

    /** The own record at an own index. */
    dsp::ModuleParam& OwnParam(Own own) { return GetOwnParam(own); }
    float OwnValue(Own own) { return GetOwnParam(own).GetValue(); }

    /** Restarts one alternative (0 to 3) without marking its parameters
        changed; nothing for another index. */
    void RestartAlternative(std::uint64_t index)
    {
        VisitAlternative(index, [](auto& alternative, auto) { alternative.Reset(false); });
    }

    /** "ModuleType" as an alternative index (kNone-like large value when invalid). */
    std::uint64_t SelectedType();
    /** The alternative in effect for a run: "ModuleType" at once, unless a
        fade of the change is asked for. */
    std::uint32_t ChooseInEffect();
    /** The alternative the output comes from: the one that rendered the
        last block (the one in effect then, which a change fade keeps until
        its fade-out ends; since a reset, the one in effect), or the one
        chosen since where it takes over at once. */
    std::uint32_t SoundingAlternative();

private:
    /** A valid "ModuleType" index that takes effect at once (no change fade). */
    bool TakesAtOnce(std::uint64_t type);
    void BuildOwnRecords();
    void BuildLinks();
    void ConfigureEngines();

    /** The variant's switching part of the control pass. */
    void SwitchControl();
    /** The rounded cluster values to the harmonic engine while it is in effect. */
    void SendClusterValues();
    /** The variant's audio: the engine in effect or the bypass, into `work`. */
    bool VariantAudio(const dsp::ProcessContext& work);
    /** Runs the alternative in effect into the work channels, then the type fade. */
    bool ProcessActiveEngine(const dsp::ProcessContext& work);
    /** Multiplies both work channels by the fade's next n gains. */
    void ApplyFade(StepFade& fade, float* ramp, std::uint32_t frames);
    void ScaleWork(float gain, std::uint32_t frames, std::uint32_t channels = 2);
    void ClearWork(std::uint32_t frames);

    StepFade mBypassGain;
    StepFade mFadeGain;
    std::uint32_t mCurrentAlternative = 0;
    std::uint32_t mSoundingAlternative = 0;
    std::uint32_t mMaxBlock = 0;
    /** Rounded-up block length: the ramp halves and the work channels. */
    std::uint32_t mPaddedBlock = 0;
    /** Bypass ramp, then fade ramp. */
    dsp::AlignedFloatVector mRampBuffer;
    dsp::DCBlockerN<2> mDCBlocker;
    /** The variant's output before the final stage: channel 0, then 1. */
    dsp::AlignedFloatVector mWorkBuffer;
    float* mWork[2] = {nullptr, nullptr};
};
} // namespace Quilvane::Processor
