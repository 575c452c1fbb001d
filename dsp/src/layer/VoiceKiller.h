#pragma once
// The last per-voice stage of a layer: a three-state gate that, when the
// voice manager steals the voice, fades it out linearly over 6 ms and then
// keeps it silent until the voice starts again.

#include "framework/AlignedAllocator.h"
#include "framework/ModuleCloner.h"
#include "framework/Smoothers.h"
#include "framework/UnitModule.h"

#include <cstdint>

namespace Quilvane::engine
{
/** Works in place on inputs/outputs 0 and 1 (the same buffers). "State":
    0 passes the signal untouched, 1 fades it out, 2 outputs silence.
    "Stereo" 0 leaves channel 1 alone. */
class VoiceKiller : public dsp::UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kState = 0,
        kStereo
    };
    enum State : std::uint32_t
    {
        kNormal = 0,
        kKilling = 1,
        kKilled = 2
    };

    /** Fade length in seconds. */
    static constexpr float kFadeTime = 0.006f;

    VoiceKiller();

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    /** Back to the normal state with the fade ready to start at 1. */
    void ResetImpl(bool hard) override;
    bool ControlPass(const dsp::ProcessContext& context) override;
    bool AudioPass(const dsp::ProcessContext& context) override;

    const dsp::SmootherSRL& GetFade() const { return mFade; }

private:
    dsp::SmootherSRL mFade;
    dsp::AlignedFloatVector mFadeBuffer;
    bool mStereo = true;
};

/** The layer's 16 voice killers, one per voice. */
using VoiceKillers = ModuleCloner<VoiceKiller, 16, ClonerMode::kPerVoice>;
} // namespace Quilvane::engine

extern template class ::Quilvane::engine::ModuleCloner<::Quilvane::engine::VoiceKiller, 16,
                                                       ::Quilvane::engine::ClonerMode::kPerVoice>;
