#pragma once
// Stand-in for `Quilvane::Processor::SinglePartEngine`, one engine part of a
// layer: a container named by the processor ("Synth1", "MultiSample2", ...)
// of the part's sound engine, the per-voice amplifiers ("Volume",
// "VeloModAmount", "Velocity") and one own parameter, the part bypass
// "BypassInternal". A synth part has 341 parameters (engine 0-336,
// amplifiers 337-339, bypass 340), a sample part 54 (engine 0-49,
// amplifiers 50-52, bypass 53).

#include "processor/VoiceFinishedTest.h"
#include "synth/ILayerPart.h"
#include "standins/StandInMultiSampleEngine.h"
#include "standins/StandInSynthEngine.h"

#include <algorithm>
#include <utility>

namespace Quilvane
{
namespace Processor
{
/** Stand-in engine part over the sound engine TEngine. */
template <class TEngine>
class StandInSinglePartEngine : public StandInContainer<TEngine, StandInVoiceCloner>, public ILayerPart
{
    using Container = StandInContainer<TEngine, StandInVoiceCloner>;

public:
    /** Bypassed and how far its fade has come: (fade at its target, the
        fade's gain), or, when not bypassed, (false, the bypass value). */
    using BypassState = std::pair<bool, float>;

    explicit StandInSinglePartEngine(std::string moduleName);

    TEngine& GetEngine() { return this->template Child<0>(); }
    StandInVoiceCloner& GetAmplifiers() { return this->template Child<1>(); }

    /** Installed by the processor after construction. */
    void SetVoiceFinishedTest(const VoiceFinishedTest& test) { mVoiceFinished = test; }
    /** True when the voice no longer sounds in this part. */
    bool IsVoiceFinished(std::uint32_t voice) const { return mVoiceFinished(voice); }

    /** A matrix destination's current position, by destination type 0 to 7. */
    float GetDestinationValue(std::uint32_t type) { return GetEngine().GetDestinationValue(type, GetAmplifiers()); }

    /** The bypass switch read as a plain value (bypassed above 0.5). The
        stand-in has no bypass fade: it is always at its target, silent. */
    BypassState GetBypassState();

    // What a layer asks of its part: the stand-in renders silence.
    bool ProcessVoices(const dsp::ProcessContext& context, const VoiceIndexList& voices) override
    {
        for (const std::uint32_t voice : voices)
            RenderOneVoice(context, voice);
        return true;
    }
    void StartVoice(std::uint32_t, std::uint8_t, std::uint8_t, bool) override {}
    bool HasVoiceEnded(std::uint32_t voice) override { return IsVoiceFinished(voice); }
    void ReleaseVoice(std::uint32_t) override {}
    void EndVoice(std::uint32_t) override {}
    bool IsStereo() override { return false; }
    void SetLayerTuning(float) override {}
    bool PrepareVoices(const dsp::ProcessContext&, const VoiceIndexList&) override { return true; }
    bool RenderOneVoice(const dsp::ProcessContext& context, std::uint32_t voice) override
    {
        for (std::uint32_t channel = 2 * voice; channel < 2 * voice + 2; ++channel)
            if (float* out = context.Output(channel))
                std::fill(out, out + context.frameCount, 0.0f);
        return true;
    }
    bool ClearChangedFlags() override { return true; }
    bool IsFullyBypassed() override { return GetBypassState().first; }

private:
    VoiceFinishedTest mVoiceFinished;
};

using StandInSynthEngines = StandInSinglePartEngine<StandInSynthEngine>;
using StandInMultiSampleEngines = StandInSinglePartEngine<StandInMultiSampleEngine>;
} // namespace Processor
} // namespace Quilvane

QUILVANE_EXTERN_STANDIN_CONTAINER(::Quilvane::Processor::StandInSynthEngine, ::Quilvane::Processor::StandInVoiceCloner);
QUILVANE_EXTERN_STANDIN_CONTAINER(::Quilvane::Processor::StandInMultiSampleEngine,
                                  ::Quilvane::Processor::StandInVoiceCloner);
extern template class ::Quilvane::Processor::StandInSinglePartEngine<::Quilvane::Processor::StandInSynthEngine>;
extern template class ::Quilvane::Processor::StandInSinglePartEngine<::Quilvane::Processor::StandInMultiSampleEngine>;
