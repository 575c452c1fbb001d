#pragma once
// A notch-type voice filter made of phaser stages: 2 to 12 first-order
// all-passes with feedback, summed with their own input.

#include "effects/EffectTools.h"
#include "framework/AlignedAllocator.h"
#include "framework/UnitModule.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** Inputs: 0 left, 1 right (stereo only), 2 Freq modulation, 3 Feedback
    modulation. Outputs: left; right in stereo only. Audio thread only
    after Prepare. */
class PhaserFilter : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kFreq = 0,
        kFeedback,
        kNPoles,
        kStereo,
        kParamCount
    };

    static constexpr std::uint32_t kMaxStages = 12;

    explicit PhaserFilter(std::string moduleName = "PhaserFilter");

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    float GetCoefficient() const { return mCoefficient; }

private:
    void SetFrequency(float hz);
    void ClearLanes();

    float mTwoFs = 96000.0f;
    float mCoefficient = 0.0f;
    std::uint32_t mStages = 2;
    bool mStereo = false;
    bool mFreqModulated = false;
    /** Lanes 0 left, 1 right: previous stage input and stage outputs. */
    float mPrevInput[2] = {};
    float mStageOut[2][kMaxStages] = {};
    SmootherInterpLPF mFeedbackSmoother;
    SmootherLPF mFreqSmoother{0.005};
    AlignedFloatVector mWork;
    std::uint32_t mRowSize = 0;
};
} // namespace Quilvane::dsp
