#pragma once
// A stereo waveshaping distortion with sixteen transfer curves, drive and
// output gain in decibels, automatic level compensation per curve, optional
// 2x oversampling, optional antiderivative anti-aliasing and a feedback
// return and send for an outer loop.

#include "distortion/MultiDistCurves.h"
#include "distortion/Oversampler.h"
#include "framework/AlignedAllocator.h"
#include "framework/Smoothers.h"
#include "framework/UnitModule.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::dsp
{
/** Inputs: 0 left, 1 right, 2 modulation of Drive, 3 and 4 the feedback
    returns (missing returns count as silence). Outputs: 0 left, 1 right, 2
    and 3 the feedback sends (written with ConfFeedbackOn only). DistType
    indexes the owner's list of curve codes. Audio thread only after
    Prepare. */
class MultiDist : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kStereo = 0,
        kDistType,
        kDrive,
        kOutputGain,
        kAutoComp,
        kConfFeedbackOn,
        kConfGainStagingIn,
        kConfGainStagingOut,
        kConfAntiAl,
        kConfUpsamp,
        kParamCount
    };

    explicit MultiDist(std::string moduleName = "MultiDist");

    /** Installs the owner's curve codes (one per DistType step) and fills the
        reverse table; call before Prepare, then re-step DistType. */
    void SetCodeList(const std::vector<std::int32_t>& codes);
    const std::vector<std::int32_t>& GetCodeList() const { return mCodes; }
    /** The DistType step of a curve code, or -1. */
    std::int32_t StepOfCode(std::uint32_t code) const { return code < 16 ? mReverse[code] : -1; }

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    static float CurveSegment(float x0, float y0, float x1, float y1, float x, float c)
    {
        return multidist::CurveSegment(x0, y0, x1, y1, x, c);
    }
    static float AutoCompDb(std::uint32_t code, float driveDb) { return multidist::AutoCompDb(code, driveDb); }
    static double Antiderivative(float x, std::uint32_t code) { return multidist::Antiderivative(x, code); }

    std::uint32_t GetCurrentCode() const { return mCode; }
    std::uint32_t GetChannelCount() const { return mChannels; }
    /** Base-rate samples of delay that the oversampling adds. */
    std::int32_t GetOversamplingLatency() const { return mOversampler[0].GetLatency(); }

private:
    std::uint32_t CodeAt(float distTypeValue) const;
    void ShapeRow(std::uint32_t channel, std::uint32_t count);

    std::uint32_t mChannels = 1;
    std::uint32_t mCode = 1;
    bool mCompensate = true;
    bool mOversample = false;
    bool mAntiAlias = false;
    bool mFeedback = false;
    float mGainStagingIn = 0.0f;
    float mGainStagingOut = 0.0f;
    float mCompGain = 1.0f;

    std::vector<std::int32_t> mCodes;
    std::int32_t mReverse[16];

    Oversampler mOversampler[2];
    float mPrevX[2] = {0.0f, 0.0f};
    double mPrevF[2] = {0.0, 0.0};

    SmootherInterpLPF mDriveSmoother;
    SmootherInterpLPF mOutSmoother;

    AlignedFloatVector mRows;
    float* mDriveRow = nullptr;
    float* mDrivenRow = nullptr;
    float* mOutGainRow = nullptr;
    float* mCompRow = nullptr;
    AlignedFloatVector mWorkRow;
    std::uint32_t mMaxBlock = 0;
};
} // namespace Quilvane::dsp
