#pragma once
// One of the instrument's two layers: per voice its two parts' outputs
// through the pan mixer, the voice filter and the voice killer; then the
// sum of the voices through the two insert effect slots, the layer volume
// and the meters.

#include "framework/AlignedAllocator.h"
#include "framework/ModuleContainer.h"
#include "framework/Smoothers.h"
#include "layer/InsertFxs.h"
#include "layer/PanMixer.h"
#include "layer/VCF.h"
#include "layer/VoiceKiller.h"
#include "meters/DigitalPPMN.h"
#include "synth/ILayerPart.h"

#include <array>
#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
class PolyModulations;
}

#define QUILVANE_LAYER_CHILDREN                                                                                        \
    ::Quilvane::Processor::PanMixers, ::Quilvane::Processor::VoiceFilters, ::Quilvane::Processor::InsertFxs,           \
        ::Quilvane::engine::VoiceKillers, ::Quilvane::dsp::DigitalPPMN<1u>, ::Quilvane::dsp::DigitalPPMN<1u>

extern template class ::Quilvane::dsp::ModuleContainer<QUILVANE_LAYER_CHILDREN>;

namespace Quilvane::Processor
{
/** A layer. 20 inputs: 0-15 each voice's filter envelope, 16-19 the
    modulation of "Volume", "Part1Volume", "Part2Volume" and "Tuning". 2
    outputs. Parameter ids: pan mixers 0-4, voice filters 5-67, insert
    effects 68-943, voice killers 944-945, meters 946-947, own 948-955.
    The layer's own audio pass does nothing: the processor renders it with
    ProcessBlock, or with RenderModuleJob, RenderVoiceJob per voice and
    FinishParallelBlock on its render workers. */
class Layer : public dsp::ModuleContainer<QUILVANE_LAYER_CHILDREN>
{
public:
    static constexpr std::uint32_t kVoices = 16;
    static constexpr std::uint32_t kInputCount = 20;
    /** The gain with which each voice enters the mix (−6 dB). */
    static constexpr float kVoiceSumGain = 0.5011872f;

    /** Flat ids of the own parameters. */
    enum Id : std::uint32_t
    {
        kVolumeId = 948,
        kPart1VolumeId,
        kPart2VolumeId,
        kFilterOn1Id,
        kFilterOn2Id,
        kFxEnableId,
        kTuningId,
        kMorphModeId,
        kParameterCount
    };

    /** Layer index 0 is "LayerA", 1 "LayerB". */
    Layer(std::string moduleName, std::uint32_t layerIndex);

    std::uint32_t GetLayerIndex() const { return mLayerIndex; }

    /** The processor's modulation matrix, set before the first Prepare. */
    void SetModulations(dsp::PolyModulations* matrix) { mMatrix = matrix; }
    /** Attaches part 1 (slot 0) or part 2 (slot 1): its interface (null for
        none) and the input table its rendering receives. */
    void SetPart(std::uint32_t slot, ILayerPart* part, float** inputs, std::uint32_t inputCount);
    ILayerPart* GetPart(std::uint32_t slot) const { return mParts[slot].part; }

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    /** Volumes, routing, effect switch, tuning and morph law. True. */
    bool ControlPass(const dsp::ProcessContext& context) override;
    /** Nothing: see ProcessBlock. True. */
    bool AudioPass(const dsp::ProcessContext& context) override;

    /** The voices of `active` that either attached, unbypassed part still
        plays, into `out` (whose capacity is 16); answers their count. */
    std::uint32_t SelectVoices(const VoiceIndexList& active, std::uint32_t* out);
    /** The whole block on the calling thread. True. */
    bool ProcessBlock(const dsp::ProcessContext& context, const VoiceIndexList& voices);
    /** The block's first job: the layer's control pass and the parts'
        block-wide work. False when the layer does not run. */
    bool RenderModuleJob(const dsp::ProcessContext& context, const VoiceIndexList& voices);
    /** One voice of the block; the voices of a layer may run concurrently. */
    bool RenderVoiceJob(const dsp::ProcessContext& context, std::uint32_t voice);
    /** The block's last job: mix (and meter when asked), then the flags
        the per-voice jobs leave for the end of the block. */
    bool FinishParallelBlock(const dsp::ProcessContext& context, const VoiceIndexList& voices, bool meters);
    /** True when the block of `frames` just rendered left the layer resting:
        its outputs hold +0 throughout. */
    bool IsResting(std::uint32_t frames) const { return mRestFrames != 0 && mRestFrames == frames; }
    /** True when the last block of `frames` repeated the resting block and
        left both meters resting at 0: a further block alike, with nothing
        set, reset, prepared or bound since and no modulation input live,
        would only hand the parts their tuning again (ResendRestTuning) and
        write +0 over the +0 the outputs hold. */
    bool RestsStill(std::uint32_t frames) const { return mRestedStill && IsResting(frames); }
    /** What each control pass hands the parts, as a resting block hands it
        again: the tuning of the last control pass. */
    void ResendRestTuning();
    /** A voice starting afresh (from silence) on frame `frame` of the block: from now on the
        layer hears it that many frames late, so that its first rendered frame falls on that
        frame (at most the stride less one). Whatever it held of the voice's last life is
        dropped. */
    void StartVoiceAt(std::uint32_t voice, std::uint32_t frame);
    /** The frames voice v is heard late (0 for a voice started on a block's first frame). */
    std::uint32_t VoiceStartDelay(std::uint32_t voice) const { return voice < kVoices ? mStartDelay[voice] : 0; }
    /** The sum of the voices through the insert effects and the volume. */
    bool MixVoices(const dsp::ProcessContext& context, const VoiceIndexList& voices);
    /** The meters read the layer's outputs. */
    bool UpdateMeters(const dsp::ProcessContext& context);

    /** True when voice v's killer has silenced it or no part plays it. */
    bool IsVoiceFinished(std::uint32_t voice);
    /** The position behind per-voice destination 45 + 12·i + k (k 0 to 11). */
    float GetVoiceDestinationPosition(std::uint32_t k);
    /** The position behind mono destination 123 + 17·i + u (u 0 to 16). */
    float GetFxDestinationPosition(std::uint32_t u);

    PanMixers& GetPanMixers() { return Child<0>(); }
    VoiceFilters& GetVoiceFilters() { return Child<1>(); }
    InsertFxs& GetInsertFxs() { return Child<2>(); }
    engine::VoiceKillers& GetVoiceKillers() { return Child<3>(); }

    bool FilterOn(std::uint32_t part) const { return mFilterOn[part]; }
    bool EffectsOn() const { return mEffectsOn; }
    bool EffectsResetPending() const { return mEffectsResetPending; }
    std::int32_t GetMorphLaw() const { return mMorphLaw; }
    const dsp::SmootherLPF& GetVolumeSmoother() const { return mVolume; }
    const dsp::SmootherLPF& GetPartSmoother(std::uint32_t part) const { return mPartGain[part]; }
    const dsp::SmootherLPF& GetFadeSmoother() const { return mFade; }
    /** Samples per channel of the scratch planes and voice blocks. */
    std::uint32_t GetStride() const { return mStride; }
    /** Voice v's buffer of set 0 (A) to 3 (D), left (channel 0) or right. */
    float* VoiceBuffer(std::uint32_t set, std::uint32_t voice, std::uint32_t channel);
    /** The buffer voice v's channel was heard from in the last block (its
        chain's last stage; with one filter before or after the mixer, the
        filter's own buffer in a sequential block, written over by the mixer). */
    const float* HeardVoiceBuffer(std::uint32_t voice, std::uint32_t channel) const
    {
        return voice < kVoices && channel < 2 ? Heard()[2 * voice + channel] : nullptr;
    }

private:
    struct PartSlot
    {
        ILayerPart* part = nullptr;
        float** inputs = nullptr;
        std::uint32_t inputCount = 0;
    };
    enum Plane : std::uint32_t
    {
        kMixLeft = 0,
        kMixRight,
        kVolumePlane,
        kPart1Plane,
        kPart2Plane,
        kFadePlane,
        kLateLeft,
        kLateRight,
        kPlaneCount
    };

    /** What a part gain's plane holds from its last fill by a settled
        gain: `value` in its first `frames` frames (none after a ramp). */
    struct SettledPlane
    {
        float value = 0.0f;
        std::uint32_t frames = 0;
    };

    float* PlaneAt(std::uint32_t plane) { return mPlanes.data() + static_cast<std::size_t>(plane) * mStride; }
    /** The frames of voice v's channel not yet heard (its start delay's worth). */
    float* HeldBackFrames(std::uint32_t voice, std::uint32_t channel)
    {
        return mHeldBack.data() + (static_cast<std::size_t>(2) * voice + channel) * mStride;
    }
    /** Voice v's output of the block as heard, its start delay later (in the late planes). */
    void DelayVoice(std::uint32_t voice, std::uint32_t frames);
    /** Adds the held frames of the voices that ended (not in `voices`) to the mix, the first
        `frames` of them; answers whether it added any. */
    bool FlushEndedVoices(const VoiceIndexList& voices, std::uint32_t frames, float* mixLeft, float* mixRight,
                          bool summed);
    /** The part gain's plane for a block of `frames` frames. */
    void FillPartGains(std::uint32_t slot, std::uint32_t frames);
    float* VoiceDestination(std::uint32_t voice, std::uint32_t k) const;
    float* MonoDestination(std::uint32_t k) const;
    float PartGain(float value) const;
    void Route();
    void ApplyMorphLaw();
    void WireInserts();
    /** The start of a block's voice chain: stereo states and the part gain ramps. */
    void PrepareVoiceChain(const dsp::ProcessContext& context, const VoiceIndexList& voices);
    dsp::ProcessContext PartContext(const dsp::ProcessContext& context, std::uint32_t slot);
    /** A voice that has just rendered: its pan mixer takes each part's
        stereo state of this voice, and a filter before the mixer runs in
        stereo where the mixer is stereo (in sequential blocks and render
        jobs alike). `partsRendered`: every voice of the block has rendered
        and `PrepareVoiceChain` took the parts' states after them, so a part
        that is mono as a whole is mono in each voice without asking it. */
    void TakeVoiceStereo(std::uint32_t voice, std::uint32_t frames, bool partsRendered);
    /** A voice whose mixer has run, its filter after the mixer: the filter
        runs in stereo where this block's mix wrote a right side of its own
        (also the block in which a pan leaves the centre). */
    void TakeMixedStereo(std::uint32_t voice, std::uint32_t frames);
    /** With `hold` (a filter after the mixer, whose right output is heard),
        a filter told mono while it runs in stereo goes on in stereo (on
        equal inputs) until its two channels' states are equal (SEM, comb)
        or its last block wrote equal outputs (every type but the comb,
        whose lines may still hold an echo): a fold before would drop the
        right state in one sample, a step in the right channel. After
        `mFoldHoldLongest` it also folds once its outputs have stayed within
        `kFoldQuietLevel` of each other for `mFoldQuietLongest` (a long tail,
        a comb's echoes or a resonance, still sounds apart until then).
        The outputs are judged as the filter wrote them, before its volume:
        while the fold waits, a volume shut to silence has the filter compare
        them before it writes the silence. The fold comes no sooner than it
        would with the volume open, and in that same block while the volume
        stays shut (a ramp closing onto silence compares nothing and starts
        the count again). A volume that opens again later finds a right side
        within `kFoldQuietLevel` of the one a stereo run gives, raised by the
        volume after it. A filter whose sides never meet runs in stereo
        until the voice ends. Without `hold` (a filter before a mixer told
        mono, which reads no right input) it folds at once. */
    void SetFilterStereo(std::uint32_t voice, bool stereo, std::uint32_t frames, bool hold);
    /** After voice filter `voice` ran on `frames`: whether a held fold may
        follow (its outputs equal, or close for long enough). */
    void TakeFilterOutputs(std::uint32_t voice, std::uint32_t frames)
    {
        if (mFoldHeld[voice] != 0)
            CompareFilterOutputs(voice, frames);
    }
    /** `TakeFilterOutputs` while the fold is held. */
    void CompareFilterOutputs(std::uint32_t voice, std::uint32_t frames);
    void RunPanMixer(const dsp::ProcessContext& context, std::uint32_t voice);
    void RunVoiceFilter(const dsp::ProcessContext& context, std::uint32_t voice);
    /** The listed voices' filters for one block, their SEM recursions side
        by side. */
    void RunVoiceFilters(const dsp::ProcessContext& context, const VoiceIndexList& voices);
    void RunVoiceKiller(const dsp::ProcessContext& context, std::uint32_t voice);
    /** True when a block without voices would repeat the last resting one. */
    bool RepeatsRest(const dsp::ProcessContext& context);
    /** True when the block just rendered left the layer resting. */
    bool EndsAtRest(const dsp::ProcessContext& context);
    /** A repeat of the resting block: silence out, the parts' tuning
        handed on again, the meters run on that silence. */
    void RepeatRest(const dsp::ProcessContext& context);

    std::uint32_t mLayerIndex;
    dsp::PolyModulations* mMatrix = nullptr;
    std::array<PartSlot, 2> mParts{};

    std::array<bool, 2> mFilterOn{{true, true}};
    /** Per voice: frames its filter, told mono, has gone on in stereo, and
        whether its last block wrote equal outputs (before its volume)
        meanwhile. */
    std::array<std::uint32_t, kVoices> mFoldHeld{};
    std::array<bool, kVoices> mFoldWroteEqual{};
    /** Per voice, past the longest hold: the frames its outputs have
        stayed within `kFoldQuietLevel` of each other up to now (from 0 at
        each new hold and once both filters are switched off). */
    std::array<std::uint32_t, kVoices> mFoldQuiet{};
    /** The hold (1 s) after which outputs close enough fold: before it
        only equal states or outputs do, as they fold without any step. */
    std::uint32_t mFoldHoldLongest = 44100;
    /** How long the outputs stay close before such a fold: the comb's
        longest line (1/20 s), which the outputs have then passed through. */
    std::uint32_t mFoldQuietLongest = 2205;
    /** The largest difference of the filter's outputs before its volume
        (-120 dBFS) such a fold may drop; the volumes after it (the filter's,
        the layer's) raise it by as much as they raise the sound. */
    static constexpr float kFoldQuietLevel = 1e-6f;
    bool mEffectsOn = true;
    bool mEffectsResetPending = false;
    std::int32_t mMorphLaw = 2;
    std::array<float, 2> mLastPartStereo{};
    /** The voice filters' SEM recursions of a block, run side by side. */
    dsp::SemMultiModeFilter::SideBySide mSideBySide;

    dsp::SmootherLPF mVolume;
    std::array<dsp::SmootherLPF, 2> mPartGain;
    std::array<SettledPlane, 2> mPartPlanes{};
    dsp::SmootherLPF mFade;
    /** The frames of the last block when it left the layer resting, else 0. */
    std::uint32_t mRestFrames = 0;
    /** The tuning the last control pass handed to the parts. */
    float mRestTuning = 0.0f;
    /** The last MixVoices wrote +0 throughout. */
    bool mMixedSilence = false;
    /** The last block repeated the resting one, its meters left at 0. */
    bool mRestedStill = false;

    std::uint32_t mStride = 0;
    dsp::AlignedFloatVector mPlanes;
    /** Sets A, B, C, D; per voice left then right, 2 × stride floats. */
    dsp::AlignedFloatVector mVoiceBlocks;
    /** Per voice: how many frames late it is heard (its start's frame in its first block),
        and its last rendered frames not yet heard, left then right, 2 × stride floats. */
    std::array<std::uint32_t, kVoices> mStartDelay{};
    dsp::AlignedFloatVector mHeldBack;
    /** Per voice: held frames still to be heard, also once the voice has ended. */
    std::array<bool, kVoices> mHeldPending{};

    std::array<std::array<float*, 2 * kVoices>, 2> mPartOutputs{};
    std::array<float*, 8 * kVoices> mPanInputs{};
    std::array<float*, 2 * kVoices> mPanOutputs{};
    std::array<float*, VCF::kInputCount * kVoices> mFilterInputs{};
    std::array<float*, 2 * kVoices> mFilterOutputs{};
    std::array<float*, 2 * kVoices> mKillerChannels{};
    /** With one filter on: the mixer's outputs over its input from the
        filter (the filter's buffer), else the killer channels. */
    std::array<float*, 2 * kVoices> mInPlaceChannels{};
    /** The mixer can write over its filtered input (one filter on). */
    bool mMixesInPlace = false;
    /** The last block's voices were heard from the in-place channels, not
        the killer channels. */
    bool mHeardInPlace = false;
    /** Where the last block's voices were heard from. */
    const float* const* Heard() const { return mHeardInPlace ? mInPlaceChannels.data() : mKillerChannels.data(); }
    std::array<float*, 2 * InsertFxs::kSlotInputs> mInsertInputs{};
};
} // namespace Quilvane::Processor
