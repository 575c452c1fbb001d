#pragma once
// One part of a layer: a sound engine of 16 voices, each voice followed by
// its amplifier, and a part-wide bypass that fades over 10 ms. The processor
// starts, releases and ends voices through it and the layer renders them,
// both through ILayerPart, without knowing the engine.

#include "framework/AlignedAllocator.h"
#include "framework/ModuleContainer.h"
#include "framework/VoiceFinishedTest.h"
#include "synth/ILayerPart.h"
#include "synth/StepFade.h"
#include "synth/SynthEngine.h"
#include "synth/VCA.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace Quilvane::Processor
{
/** A part over the engine type TEngine. Parameters: the engine's, then the
    amplifiers' "Volume", "VeloModAmount", "Velocity", then "BypassInternal"
    (stepped, 0 or 1). Inputs: the engine's TEngine::kInputCount, then four
    per voice v (two unread, v's amplitude signal, v's volume modulation);
    outputs 2v and 2v + 1 per voice.

    The engine type provides (besides the module operations):
    - kInputCount, kLayerTuningPosition (static constants);
    - ProcessPartBlock(engine context, voices): its work of a one-call
      render, rendering the listed voices into the engine outputs;
    - PreparePartBlock(engine context, voices): its part-wide work of a split
      render; RenderPartVoice(engine context, voice): one voice of it (may
      run on several threads at once, one voice each);
    - StartPartVoice, ReleasePartVoice, EndPartVoice, HasPartVoiceEnded(voice,
      processor's test), IsPartStereo, ClearPartFlags (after a split render),
      PartDestinationValue(type, amplifiers).
    Everything runs on the audio thread or a render worker; nothing
    allocates after PrepareImpl. */
// The layer-part interface comes first: a synth part holds sixteen voices of
// four engines and is larger than a megabyte, and an interface placed after
// all of that would sit further from the object's start than the sanitizer's
// dynamic type check accepts (offset to top above 1 MiB).
template <class TEngine>
class SinglePartEngine : public ILayerPart, public dsp::ModuleContainer<TEngine, VCACloner>
{
    using Container = dsp::ModuleContainer<TEngine, VCACloner>;

public:
    static constexpr std::uint32_t kVoiceCount = 16;
    static constexpr std::uint32_t kEngineInputs = TEngine::kInputCount;
    static constexpr std::uint32_t kInputCount = kEngineInputs + 4 * kVoiceCount;
    static constexpr std::uint32_t kOutputCount = 2 * kVoiceCount;
    /** The bypass gain's full swing, in seconds. */
    static constexpr float kBypassFadeSeconds = 0.01f;

    /** (bypassed, the bypass gain now). */
    using BypassState = std::pair<bool, float>;

    explicit SinglePartEngine(std::string moduleName);

    SinglePartEngine(const SinglePartEngine&) = delete;
    SinglePartEngine& operator=(const SinglePartEngine&) = delete;

    /** Buffers sized for maxFrames; the bypass fade set for the rate. */
    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    /** The bypass gain jumps to its target (no fade). */
    void ResetImpl(bool hard) override;
    /** A changed bypass starts the fade. True. */
    bool ControlPass(const dsp::ProcessContext& context) override;
    /** Nothing: the part renders through ProcessVoices or the split render. True. */
    bool AudioPass(const dsp::ProcessContext& context) override;

    // ILayerPart.
    bool ProcessVoices(const dsp::ProcessContext& context, const VoiceIndexList& voices) override;
    void StartVoice(std::uint32_t voice, std::uint8_t note, std::uint8_t velocity, bool legato) override;
    bool HasVoiceEnded(std::uint32_t voice) final;
    void ReleaseVoice(std::uint32_t voice) override;
    void EndVoice(std::uint32_t voice) override;
    bool IsStereo() override;
    bool IsVoiceStereo(std::uint32_t voice) override;
    void SetLayerTuning(float semitones) override;
    bool PrepareVoices(const dsp::ProcessContext& context, const VoiceIndexList& voices) override;
    bool RenderOneVoice(const dsp::ProcessContext& context, std::uint32_t voice) override;
    bool ClearChangedFlags() override;
    bool IsFullyBypassed() final;
    /** The same two answers with no virtual call between them. */
    bool IsDoneWithVoice(std::uint32_t voice) override
    {
        return SinglePartEngine::IsFullyBypassed() || SinglePartEngine::HasVoiceEnded(voice);
    }
    bool PlaysNoVoice() override { return GetEngine().PlaysNoPartVoice(); }

    TEngine& GetEngine() { return this->template Child<0>(); }
    VCACloner& GetAmplifiers() { return this->template Child<1>(); }

    /** Installed by the processor after construction. */
    void SetVoiceFinishedTest(const VoiceFinishedTest& test) { mVoiceEndedTest = test; }
    /** The processor's test alone (the part's amplitude envelope). */
    bool IsVoiceFinished(std::uint32_t voice) const { return mVoiceEndedTest(voice); }

    /** "BypassInternal" read as on (above 0.5). */
    bool IsBypassed() { return this->GetOwnParam(0).GetValue() > 0.5f; }
    BypassState GetBypassState() { return {IsBypassed(), mBypassGain.Current()}; }
    const StepFade& GetBypassGain() const { return mBypassGain; }
    /** Where the amplifier wrote channel k (voice k / 2) when that voice
        last rendered: the part's own buffer, or, in a one-call render with
        the bypass gain settled at 1, the part output it was given (which
        then holds 0 + the amplified voice, until its owner writes it; valid
        while the caller's outputs live). */
    const float* GetAmplifierOutput(std::uint32_t channel) const { return mAmplified[channel]; }
    /** A matrix destination's current position, by destination type. */
    float GetDestinationValue(std::uint32_t type) { return GetEngine().PartDestinationValue(type, GetAmplifiers()); }

private:
    bool GainSettled() const { return !mBypassGain.Moving(); }
    /** Bypassed, and the gain at rest through the last rendered block. */
    bool RestsBypassed();
    /** The part's own block step (control pass, empty audio pass, flags). */
    void RunOwnStep(const dsp::ProcessContext& context);
    dsp::ProcessContext EngineContext(const dsp::ProcessContext& context);
    dsp::ProcessContext AmplifierContext(const dsp::ProcessContext& context);
    /** The amplitude and volume-modulation inputs into the amplifier table. */
    void CopyAmplifierInputs(const dsp::ProcessContext& context);
    /** The same for the listed voices alone (every other voice's amplifier
        stays unread until a block lists it). */
    void CopyAmplifierInputs(const dsp::ProcessContext& context, const VoiceIndexList& voices);
    /** Whole groups of four frames of the block, within the buffers. */
    std::uint32_t GainFrames(const dsp::ProcessContext& context) const;
    static void ZeroVoice(const dsp::ProcessContext& context, std::uint32_t voice);
    /** The amplifiers can write the listed voices straight into the part's
        outputs (both channels of each there, the block within the buffers). */
    bool AmplifiesInPlace(const dsp::ProcessContext& context, const VoiceIndexList& voices) const;
    /** Where the listed voices' amplifiers wrote this block: `where` holds
        two channels per voice. */
    void NoteAmplified(const VoiceIndexList& voices, float* const* where);
    /** Every amplifier's SetSumsIntoSilence, when it differs from the last. */
    void SetAmplifiersSumIntoSilence(bool on);

    StepFade mBypassGain{kBypassFadeSeconds};
    dsp::AlignedFloatVector mBufferPool;
    std::uint32_t mBlockLength = 0;
    std::array<float*, kOutputCount> mEngineOutputs{};
    std::array<float*, 4 * kVoiceCount> mAmplifierInputs{};
    std::array<float*, kOutputCount> mAmplifierOutputs{};
    /** Where each channel's amplifier last wrote (GetAmplifierOutput). */
    std::array<float*, kOutputCount> mAmplified{};
    float* mGainBuffer = nullptr;
    VoiceFinishedTest mVoiceEndedTest;
    std::uint8_t mSilent = 0;
    /** The last rendered block's bypass gain moved. */
    std::uint8_t mBlockFaded = 0;
    std::uint8_t mGainSettled = 0;
    /** What the amplifiers were last set to by SetAmplifiersSumIntoSilence. */
    std::uint8_t mAmplifiersSumIntoSilence = 0;
    float mGainValue = 0.0f;
    /** What the last handed layer tuning left in the engine's record. */
    dsp::ResentValue mTuningResent;
};

/** The synth part of a layer. */
class SynthEngines : public SinglePartEngine<SynthEngine>
{
public:
    using SinglePartEngine<SynthEngine>::SinglePartEngine;
};
} // namespace Quilvane::Processor

extern template class ::Quilvane::dsp::ModuleContainer<::Quilvane::Processor::SynthEngine,
                                                       ::Quilvane::Processor::VCACloner>;
extern template class ::Quilvane::Processor::SinglePartEngine<::Quilvane::Processor::SynthEngine>;
