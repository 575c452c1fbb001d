#pragma once
// The wave folder of the layer's distortion slot: a sine or triangle fold,
// optionally at twice the sample rate and with antiderivative anti-aliasing
// of the triangle, with dry/wet, output gain, a drive-dependent level
// compensation and a feedback send and return for an outer loop.

#include "distortion/DistortionTools.h"
#include "framework/AlignedAllocator.h"
#include "framework/Smoothers.h"
#include "framework/UnitModule.h"

#include <cstdint>

namespace Quilvane::dsp
{
/** Inputs: 0 left, 1 right, 2 modulation of Wet, 3 modulation of Drive, 4
    and 5 the feedback returns. Outputs: 0 left, 1 right, 2 and 3 the
    feedback sends (the folded block before the mix, written only with
    feedback on). A missing feedback return counts as silence. Audio thread
    only after Prepare. */
class Wavefolder : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kType = 0,
        kWet,
        kDrive,
        kOutputGain,
        kOverload,
        kStereo,
        kUpsmp,
        kAntiAl,
        kAutoComp,
        kConfFeedbackOn,
        kConfGainStagingIn,
        kConfGainStagingOut,
        kParamCount
    };

    Wavefolder();

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** sin(pi/2 x). */
    static float SineFold(float x);
    /** The triangle wave of period 4 with slope 1 at 0. */
    static float TriangleFold(float x);
    /** The triangle's antiderivative (x clamped to +-998). */
    static double TriangleIntegral(double x);
    /** The anti-aliased triangle of a new value against the previous one. */
    static float TriangleFoldAA(float value, float previous);
    /** The compensation in decibels of a fold for a total drive in dB. */
    static float CompensationDb(bool sineFold, float driveDb);

    std::uint32_t GetChannelCount() const { return mChannels; }
    std::uint32_t GetHoldLength() const { return mHoldBlocks; }

private:
    float Fold(float x, float previous) const;
    void ClearChannels();

    bool mSineFold = true;
    bool mOversample = true;
    bool mAntiAlias = true;
    bool mOverload = false;
    bool mCompensate = false;
    bool mFeedback = false;
    std::uint32_t mChannels = 0;
    std::uint32_t mHoldBlocks = 0;
    std::uint32_t mHoldCounter = 0;
    distortion::OversampledChannel mChannel[2];

    SmootherInterpLPF mDriveSmoother;
    SmootherInterpLPF mWetSmoother;
    SmootherLPF mOutSmoother;

    AlignedFloatVector mWork;
    float* mDriveRow = nullptr;
    float* mWetRow = nullptr;
    float* mDrivePowRow = nullptr;
    float* mDriveInvPowRow = nullptr;
    float* mOutGainRow = nullptr;
    float* mCompRow = nullptr;
    float* mFoldRow = nullptr;
    std::uint32_t mBlockSize = 1;
    float mGainStagingIn = 0.0f;
    float mGainStagingOut = 0.0f;
    float mCompGain = 1.0f;
};
} // namespace Quilvane::dsp
