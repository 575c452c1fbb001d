#pragma once
// The per-voice module of the sample part: plays one synth voice on the two
// instrument slots of the SFZ master ("Layer1" is slot 0, "Layer2" slot 1),
// sends its parameters to the players as controllers, computes the voice's
// pitch offset, gives each layer a volume, an on/off gate and a crossfade
// gain, widens each layer and runs the mix through a bipolar filter.

#include "filters/BipolarFilter.h"
#include "framework/AlignedAllocator.h"
#include "framework/ModuleContainer.h"
#include "framework/Smoothers.h"
#include "primitives/StereoEnhancer.h"

#include <array>
#include <cstdint>

namespace Quilvane
{
namespace Processor
{
class SFZMaster;

/** One voice of the sample part. Inputs: 0 "Coarse", 1 "Fine", 2 "LayerMix",
    3 "FilterCutoff", 4 "FilterRes" modulation, 5 the enhancers' third input,
    6 the filter's third input, 7 "LayerTremoloRate", 8 "LayerTremoloDepth"
    modulation. Outputs: left, right. */
class SFZVoicePlayer : public dsp::ModuleContainer<dsp::StereoEnhancer, dsp::StereoEnhancer, dsp::BipolarFilter>
{
public:
    /** The queue the tone filter hands its two-channel blocks to (none: it
        runs them at once). */
    void ShareTonePairs(dsp::BipolarFilter::Pairs* queue) { Child<2>().QueueInto(queue); }
    /** Container positions of the parameters (children 0-6, own from 7). */
    enum Position : std::uint32_t
    {
        kLayer1MidSideMix = 0,
        kLayer2MidSideMix = 2,
        kFilterStereo = 6,
        kFreq = 7,
        kMidiNote,
        kCoarse,
        kFine,
        kSampleStartRandAmount,
        kFilterCutoff,
        kFilterRes,
        kDynamics,
        kAmpAttack,
        kAmpDecay,
        kAmpSustain,
        kAmpRelease,
        kFilterAttack,
        kFilterDecay,
        kFilterSustain,
        kFilterRelease,
        kEnvFilterAmount,
        kTremoloAmount,
        kTremoloRate,
        kEQ1Freq,
        kEQ2Freq,
        kEQ3Freq,
        kEQ1Gain,
        kEQ2Gain,
        kEQ3Gain,
        kPitchRandom,
        kFilterVelTrack,
        kReleaseSamplesOnOff,
        kLayer1Volume,
        kLayer2Volume,
        kLayer1Bypass,
        kLayer2Bypass,
        kNbActiveLayers,
        kLayerMix,
        kLayerMixOn,
        kLayerTremoloRate,
        kLayerTremoloDepth,
        kMidSideMix,
        kLayerTuning,
        kPositionCount
    };

    static constexpr std::uint32_t kInputCount = 9;
    static constexpr std::uint32_t kOutputCount = 2;

    SFZVoicePlayer();

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const dsp::ProcessContext& context) override;
    bool AudioPass(const dsp::ProcessContext& context) override;

    /** The plain value at a container position. */
    float Value(std::uint32_t position) { return GetParameterValue(position); }

    /** The voice's pitch offset in cents for the players (exposed for checks). */
    float ComputePitchCents(const dsp::ProcessContext& context);
    /** The crossfade gains of both layers for the current parameters and mix. */
    static std::array<float, 2> CrossfadeGains(float mix, float activeLayers, float mixOn);
    /** The cutoff controller value (0..1) of a frequency in hertz. */
    static float CutoffControllerValue(float hertz);
    /** log2 by the fast approximation the engine uses. */
    static float FastLog2(float x);

    /** Set by the engine: the synth voice (-1 until then), the master, the random state. */
    std::int32_t mVoiceIndex = -1;
    SFZMaster* mMaster = nullptr;
    std::uint32_t mRandomState = 0;
    float mRandom1 = 0.0f;
    float mRandom2 = 0.0f;

    /** One xorshift step of the state; the result in 0..1. */
    float DrawRandom();

private:
    /** Own index of a position. */
    static constexpr std::uint32_t Own(std::uint32_t position) { return position - 7; }
    bool Changed(std::uint32_t position) const { return IsOwnChanged(Own(position)); }
    /** Sends a controller value to both players of every loaded slot. */
    void SendController(int controller, float value);
    bool UpdateActivity(const dsp::ProcessContext& context, std::uint32_t input, std::size_t flag);
    void JumpLayerLevels(std::uint32_t layer);
    bool RenderLayer(const dsp::ProcessContext& context, std::uint32_t layer, std::uint32_t frames);
    bool RenderInto(const dsp::ProcessContext& context, std::uint32_t layer, std::uint32_t frames);

    dsp::AlignedFloatVector mWork;
    std::uint32_t mStride = 0;
    float* Buffer(std::uint32_t index) { return mWork.data() + static_cast<std::size_t>(index) * mStride; }

    std::array<dsp::SmootherLPF, 2> mVolume{dsp::SmootherLPF(0.01), dsp::SmootherLPF(0.01)};
    std::array<dsp::SmootherSRL, 2> mGate{dsp::SmootherSRL(0.01f), dsp::SmootherSRL(0.01f)};
    std::array<dsp::SmootherSRL, 2> mCrossfade{dsp::SmootherSRL(0.01f), dsp::SmootherSRL(0.01f)};
    /** Whether inputs 0, 1, 3, 4, 7, 8 carried modulation in the previous block. */
    std::array<bool, 6> mWasActive{};
};
} // namespace Processor
} // namespace Quilvane

extern template class ::Quilvane::dsp::ModuleContainer<::Quilvane::dsp::StereoEnhancer, ::Quilvane::dsp::StereoEnhancer,
                                                       ::Quilvane::dsp::BipolarFilter>;
