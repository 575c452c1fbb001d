#pragma once
// The voice stage of a synth part: sixteen engine variants, one per voice,
// behind one parameter set, with the part-level "EnginePresetLoading" and
// "LayerTuning", the list of started voices (only they are rendered), the
// voices' note, velocity, round-robin counter and frequency, the part's
// stereo test and five engine-dependent display values.

#include "framework/ModuleCloner.h"
#include "framework/ModuleContainer.h"
#include "framework/VoiceFinishedTest.h"
#include "synth/EngineVariant.h"
#include "synth/ILayerPart.h"
#include "synth/VCA.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Quilvane::Processor
{
/** Sixteen engine variants, voice v on inputs 112v..112v+111 and outputs 2v, 2v+1. */
using EngineVariantCloner = engine::ModuleCloner<EngineVariant, 16, engine::ClonerMode::kPerVoice>;
} // namespace Quilvane::Processor

extern template class ::Quilvane::engine::ModuleCloner<::Quilvane::Processor::EngineVariant, 16,
                                                       ::Quilvane::engine::ClonerMode::kPerVoice>;
extern template class ::Quilvane::dsp::ModuleContainer<::Quilvane::Processor::EngineVariantCloner>;

namespace Quilvane::Processor
{
/** The synth engine: 1792 inputs, 32 outputs, 337 parameters (0-334 the
    engine variant's, 335 "EnginePresetLoading", 336 "LayerTuning"). Called
    from one thread at a time (the audio thread or a render worker); nothing
    allocates while rendering. */
class SynthEngine : public dsp::ModuleContainer<EngineVariantCloner>
{
public:
    static constexpr std::uint32_t kVoiceCount = 16;
    static constexpr std::uint32_t kVoiceInputs = 112;
    static constexpr std::uint32_t kInputCount = kVoiceCount * kVoiceInputs;
    static constexpr std::uint32_t kOutputCount = 2 * kVoiceCount;
    /** A part block writes every frame of each listed voice's two outputs
        (rendered, or zeroed where the voice has not started), and reads none. */
    static constexpr bool kWritesEveryListedVoice = true;
    /** Positions of the two own parameters. */
    static constexpr std::uint32_t kEnginePresetLoading = 335;
    static constexpr std::uint32_t kLayerTuningPosition = 336;

    explicit SynthEngine(std::string moduleName = "");

    /** Nothing: the voices size themselves. */
    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    /** The round-robin counter restarts (-1). */
    void ResetImpl(bool hard) override;
    /** A preset load forgets the started voices; the layer tuning reaches
        every voice. True. */
    bool ControlPass(const dsp::ProcessContext& context) override;
    /** Nothing: RenderVoices renders. True. */
    bool AudioPass(const dsp::ProcessContext& context) override;

    /** Note-on of voice v: restarts its engine unless legato, advances the
        round-robin counter and gives the sample engine note, velocity and
        counter. */
    void StartVoice(std::uint32_t voice, std::uint8_t note, std::uint8_t velocity, bool legato);
    /** The voice's frequency (clamped to 0.01..40000 Hz) into the "Freq" of
        all four engines, so that an engine chosen while the note sounds plays
        it at once. Nothing for a "ModuleType_Internal" above 4. */
    void SetVoiceFrequency(std::uint32_t voice, float hertz);
    /** The engine's own block step, then the render list: started voices are
        kept, the others' outputs are zeroed. */
    bool SelectVoices(const dsp::ProcessContext& context, const VoiceIndexList& voices);
    /** Renders the listed voices on their slices of a 1792-input, 32-output
        context; true only when every listed voice rendered. */
    bool RenderVoices(const dsp::ProcessContext& context, std::uint32_t count, const std::uint32_t* voices);
    /** Voice v of the split render on its slice. */
    bool RenderVoice(const dsp::ProcessContext& context, std::uint32_t voice);
    /** Some started voice sounds in stereo. */
    bool HasStereoVoice();
    /** The voice is started and sounds in stereo. */
    bool IsStartedVoiceStereo(std::uint32_t voice);
    /** Display value 0..4 of the engine voice 0 plays (0 for others). */
    float GetEngineMacroValue(std::uint32_t selector);
    /** Forgets a started voice (its first occurrence); the others keep their order. */
    void RemoveStartedVoice(std::uint32_t voice);

    EngineVariantCloner& GetVoices() { return Child<0>(); }
    EngineVariant& GetVoice(std::uint32_t voice) { return Child<0>().Clone(voice); }
    const std::vector<std::uint32_t>& GetStartedVoices() const { return mStartedVoices; }
    const std::vector<std::uint32_t>& GetRenderList() const { return mRenderList; }
    std::int32_t GetRoundRobinCounter() const { return mRoundRobinCounter; }
    /** The plain value at a variant position 0 to 311 of a voice's engines,
        written through `out`; nothing for other positions. */
    void GetEngineParameter(std::uint32_t voice, std::uint32_t position, float* out);

    // What the single-part engine asks of its engine (see SinglePartEngine).
    /** The block's engine work in a one-call render: SelectVoices, then the
        selected voices. */
    bool ProcessPartBlock(const dsp::ProcessContext& context, const VoiceIndexList& voices);
    /** The part-wide work of a split render: SelectVoices. */
    void PreparePartBlock(const dsp::ProcessContext& context, const VoiceIndexList& voices);
    /** One voice of a split render: a voice selected in this block renders,
        any other is zeroed (as in the one-call render). */
    bool RenderPartVoice(const dsp::ProcessContext& context, std::uint32_t voice);
    void StartPartVoice(std::uint32_t voice, std::uint8_t note, std::uint8_t velocity, bool legato)
    {
        StartVoice(voice, note, velocity, legato);
    }
    /** Nothing: a synth voice ends with its amplitude envelope. */
    void ReleasePartVoice(std::uint32_t) {}
    void EndPartVoice(std::uint32_t voice) { RemoveStartedVoice(voice); }
    /** The processor's envelope test. */
    bool HasPartVoiceEnded(std::uint32_t voice, const VoiceFinishedTest& test) { return test(voice); }
    /** Never known at once: each voice ends with its envelope. */
    bool PlaysNoPartVoice() const { return false; }
    bool IsPartStereo() { return HasStereoVoice(); }
    bool IsPartVoiceStereo(std::uint32_t voice) { return IsStartedVoiceStereo(voice); }
    /** Ends a split render: the engine's and its voices' cloner's flags cleared. */
    void ClearPartFlags();
    /** A matrix destination's current position by type: 0 "Coarse", 1
        "Fine", 2 to 6 the display values 0 to 4, 7 the amplifiers' volume;
        0 for other types. */
    float PartDestinationValue(std::uint32_t type, VCACloner& amplifiers);

private:
    bool IsStarted(std::uint32_t voice) const;
    /** A voice's engine sounds in stereo (started or not). */
    bool SoundsStereo(std::uint32_t voice);

    /** Per voice, the records HasStereoVoice reads (null before the first
        prepare). */
    struct StereoRecords
    {
        dsp::ModuleParam* vaUnison = nullptr;
        dsp::ModuleParam* wtUnison = nullptr;
        dsp::ModuleParam* sgStereo = nullptr;
        dsp::ModuleParam* vaStereo = nullptr;
        dsp::ModuleParam* wtStereo = nullptr;
    };
    std::array<StereoRecords, kVoiceCount> mStereoRecords{};

    std::vector<std::uint32_t> mStartedVoices;
    std::vector<std::uint32_t> mRenderList;
    std::int32_t mRoundRobinCounter = -1;
};
} // namespace Quilvane::Processor
