#pragma once
// The cubic soft clipper of the layer's distortion slot: drive, a shaper run
// at twice the sample rate with antiderivative anti-aliasing, dry/wet, output
// gain and an optional drive-dependent level compensation.

#include "distortion/DistortionTools.h"
#include "framework/AlignedAllocator.h"
#include "framework/Smoothers.h"
#include "framework/UnitModule.h"

#include <cstdint>

namespace Quilvane::dsp
{
/** Inputs: 0 left, 1 right, 2 modulation of Wet, 3 modulation of Drive.
    Outputs: left, right. Drive and OutGain are read in decibels, Wet as a
    0..1 fraction; Overload is written by the module once per channel block.
    Audio thread only after Prepare. */
class Waveshaper : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kDrive = 0,
        kOutGain,
        kWet,
        kOverload,
        kStereo,
        kAutoComp,
        kParamCount
    };

    Waveshaper();

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** The static curve: 1.5 x - 0.5 x^3 inside [-1, 1], sign(x) beyond. */
    static float Curve(float x);
    /** The curve's antiderivative. */
    static float CurveIntegral(float x);
    /** The anti-aliased curve for a new value against the previous one. */
    static float Shape(float value, float previous);
    /** The automatic compensation gain for a linear drive gain. */
    static float CompensationGain(float driveGain);

    std::uint32_t GetChannelCount() const { return mChannels; }
    float GetEnvelope() const { return mEnvelope; }

private:
    void ClearState();

    std::uint32_t mChannels = 1;
    float mEnvB0 = 0.0f;
    float mEnvB1 = 0.0f;
    float mEnvA1 = 0.0f;
    float mEnvelope = 0.0f;
    float mEnvState = 0.0f;
    distortion::OversampledChannel mChannel[2];

    SmootherInterpLPF mDriveSmoother;
    SmootherInterpLPF mOutSmoother;
    SmootherInterpLPF mWetSmoother;

    AlignedFloatVector mWork;
    float* mOutGainRow = nullptr;
    float* mDriveRow = nullptr;
    float* mWetRow = nullptr;
    float* mCompRow = nullptr;
    std::uint32_t mBlockSize = 0;
    bool mAutoComp = false;
};
} // namespace Quilvane::dsp
