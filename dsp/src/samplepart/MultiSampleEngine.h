#pragma once
// The sound engine of a layer's sample part: 16 SFZ voice players in a
// per-voice cloner ("Engine"), the SFZ instruments and their loader (through
// the SFZMaster base) and four tuning parameters of its own.

#include "samplepart/PlayedZone.h"
#include "framework/ModuleCloner.h"
#include "framework/ModuleContainer.h"
#include "samplepart/SFZMaster.h"
#include "samplepart/SFZVoicePlayer.h"
#include "synth/ILayerPart.h"
#include "synth/VCA.h"
#include "framework/VoiceFinishedTest.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace Quilvane
{
namespace Processor
{
using SFZVoicePlayerCloner = engine::ModuleCloner<SFZVoicePlayer, 16u, engine::ClonerMode::kPerVoice, 0u>;

/** The sample part's engine. Voice v uses inputs 9v to 9v + 8 and outputs 2v and 2v + 1. */
class MultiSampleEngine : public dsp::ModuleContainer<SFZVoicePlayerCloner>, public SFZMaster
{
public:
    /** Container positions of the engine's own parameters. */
    enum Position : std::uint32_t
    {
        kKeyboardOffset = 46,
        kCoarseInternal = 47,
        kTuningMode = 48,
        kLayerTuning = 49,
    };
    static constexpr std::uint32_t kVoices = 16;
    static constexpr std::uint32_t kInputCount = kVoices * SFZVoicePlayer::kInputCount;
    static constexpr std::uint32_t kOutputCount = kVoices * SFZVoicePlayer::kOutputCount;
    /** Its part keeps its voices' outputs in buffers of its own. */
    static constexpr bool kWritesEveryListedVoice = false;
    /** Where the layer's tuning goes. */
    static constexpr std::uint32_t kLayerTuningPosition = kLayerTuning;
    /** Semitones selected by "KeyboardOffset". */
    static constexpr float kOffsets[13] = {-24, -19, -17, -12, -7, -5, 0, 5, 7, 12, 17, 19, 24};

    explicit MultiSampleEngine(std::string moduleName);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const dsp::ProcessContext& context) override;
    bool AudioPass(const dsp::ProcessContext& context) override;

    /** Starts a voice: controllers 280-282, the master's start, then (unless legato) the player's reset and note. */
    void StartVoice(std::uint32_t voice, std::int32_t note, std::int32_t velocity, std::int32_t legato) override;
    void StopVoice(std::uint32_t voice) override;
    void FreeVoice(std::uint32_t voice) override;

    /** The key shift of tuning mode 1 (semitones), else 0. */
    float GetKeyboardOffset();

    SFZVoicePlayerCloner& GetPlayers() { return Child<0>(); }
    SFZVoicePlayer& GetPlayer(std::uint32_t voice) { return GetPlayers().Clone(voice); }

    /** Runs the listed voices' players (the part's single-threaded render). */
    void ProcessVoices(const dsp::ProcessContext& context, std::uint32_t voiceCount, const std::uint32_t* voices);

    // What the single-part engine asks of its engine (see SinglePartEngine).
    /** A one-call render: the engine's own step, then the listed voices' players. */
    bool ProcessPartBlock(const dsp::ProcessContext& context, const VoiceIndexList& voices);
    /** The part-wide work of a split render: the clock, the control passes. */
    void PreparePartBlock(const dsp::ProcessContext& context, const VoiceIndexList& voices);
    /** One voice player of a split render, under the render lock (players of one engine never run at once). */
    bool RenderPartVoice(const dsp::ProcessContext& context, std::uint32_t voice);
    void StartPartVoice(std::uint32_t voice, std::uint8_t note, std::uint8_t velocity, bool legato)
    {
        StartVoice(voice, note, velocity, legato ? 1 : 0);
    }
    void ReleasePartVoice(std::uint32_t voice) { StopVoice(voice); }
    void EndPartVoice(std::uint32_t voice) { FreeVoice(voice); }
    /** True while a loaded instrument still plays the voice (the voice has
        a player and one playable slot's player has not finished it). */
    bool IsVoicePlaying(std::uint32_t voice) const;
    /** Ended when the SFZ voice has finished on every playable slot, else the processor's test. */
    bool HasPartVoiceEnded(std::uint32_t voice, const VoiceFinishedTest& test);
    /** No voice has an entry: IsVoicePlaying, and so HasPartVoiceEnded,
        answers for every voice as for one without. */
    bool PlaysNoPartVoice() const { return HoldsNoVoice(); }
    /** A loaded instrument with stereo samples. */
    bool IsPartStereo();
    /** As the part: every voice plays the loaded instruments. */
    bool IsPartVoiceStereo(std::uint32_t) { return IsPartStereo(); }
    /** Ends a split render: the engine's and its players' cloner's flags cleared. */
    void ClearPartFlags();
    /** A matrix destination's current position by type: 0 "Coarse", 1 "Fine", 2 "LayerMix", 3 the
        amplifiers' volume, 4 "LayerTremoloRate", 5 "LayerTremoloDepth", 6 "MidSideMix", 7 the filter's
        "Position"; 0 for other types. */
    float PartDestinationValue(std::uint32_t type, VCACloner& amplifiers);

    /** A count of the notes started (not legato changes), which moves on with each (audio side). */
    std::uint32_t StartedNotes() const { return mStartedNotes; }
    /** The zone of the newest started note that played one (zeros before any). */
    const PlayedZoneRecord& LastPlayedZone() const { return mLastZone; }

    /** Held by the sample part while it renders one voice player in the split render. */
    std::atomic<std::uint8_t> mVoiceRenderLock{0};

private:
    /** The offset table entry selected by "KeyboardOffset". */
    float SelectedOffset();
    /** The listed voices' players, their tone filters two voices to a
        register. */
    void RunPlayers(const dsp::ProcessContext& context, std::uint32_t voiceCount, const std::uint32_t* voices);

    dsp::BipolarFilter::Pairs mTonePairs;
    std::uint32_t mStartedNotes = 0;
    PlayedZoneRecord mLastZone{};
};
} // namespace Processor
} // namespace Quilvane

extern template class ::Quilvane::engine::ModuleCloner<::Quilvane::Processor::SFZVoicePlayer, 16u,
                                                       ::Quilvane::engine::ClonerMode::kPerVoice, 0u>;
extern template class ::Quilvane::dsp::ModuleContainer<::Quilvane::Processor::SFZVoicePlayerCloner>;
