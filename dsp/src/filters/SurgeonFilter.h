#pragma once
// A very steep voice filter: low-pass, high-pass, band-reject or band-pass,
// each slope ten identical second-order Butterworth sections (120 dB per
// octave), with faded mode changes.

#include "framework/AlignedAllocator.h"
#include "framework/Smoothers.h"
#include "framework/UnitModule.h"

#include <emmintrin.h>

#include <array>
#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** The steep per-voice filter. Inputs: 0/1 audio, 2 `Freq` modulation,
    3 modulation of the active width. Left and right run as lanes 0 and 1 of
    four-lane vectors. */
class SurgeonFilter : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kFreq = 0,
        kMode,
        kWidth,
        kWidthBP,
        kStereo
    };

    enum Mode : std::uint32_t
    {
        kLowPass = 0,
        kHighPass,
        kBandReject,
        kBandPass
    };

    static constexpr std::uint32_t kSections = 10;

    explicit SurgeonFilter(std::string moduleName);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    std::uint32_t CurrentMode() const { return mMode; }
    float LowPassCorner() const { return mLowCorner; }
    float HighPassCorner() const { return mHighCorner; }
    std::uint32_t FadeState() const { return mFadeState; }

private:
    /** One cascade's coefficients (four equal lanes) and section outputs. */
    struct Cascade
    {
        __m128 b0, b1, b2, a1, a2;
        __m128 y1[kSections];
        __m128 y2[kSections];
    };

    void TakeMode();
    void ComputeCorners();
    void SetCoefficients(Cascade& cascade, float corner, bool lowPass) const;
    /** Runs a cascade on x with input history h1, h2; answers its output. */
    static __m128 Run(Cascade& cascade, __m128 x, __m128 h1, __m128 h2);
    void ClearState();
    void CopyLeftToRight();
    float SelectedWidth(const ProcessContext* context);

    bool mStereo = false;
    float mSampleRate = 48000.0f;
    float mPiOverRate = 3.1415927f / 48000.0f;
    float mFreq = 20.0f;
    std::uint32_t mMode = kLowPass;
    bool mUseLowPass = true;
    bool mUseHighPass = false;
    bool mBandPass = false;
    std::uint32_t mWidthSelector = 0;
    float mWidth = 5.0f;
    float mRatio = 1.0f;
    bool mFreqInputWasActive = true;
    bool mWidthInputWasActive = true;
    float mClampLow = 20.0f;
    float mClampHigh = 20000.0f;
    float mLowCorner = 20.0f;
    float mHighCorner = 20.0f;

    Cascade mLow{};
    Cascade mHigh{};
    __m128 mX1 = _mm_setzero_ps();
    __m128 mX2 = _mm_setzero_ps();
    /** The low-pass output one and two samples back (band-pass mode). */
    __m128 mLowOut1 = _mm_setzero_ps();
    __m128 mLowOut2 = _mm_setzero_ps();

    std::uint32_t mFadeState = 0;
    /** A mode change came while a fade ran: looked at again once it ends. */
    bool mModePending = false;
    SmootherSRL mFade{0.1f};
    AlignedFloatVector mRamp;
};
} // namespace Quilvane::dsp
