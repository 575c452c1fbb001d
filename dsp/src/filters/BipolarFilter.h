#pragma once
// A one-knob tone filter: a bipolar `Position` closes a 12 dB low-pass below
// the centre and opens a 12 dB high-pass above it, with a shared `Q`.

#include "framework/UnitModule.h"

#include <emmintrin.h>

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** The sample player's per-voice tone filter: a state-variable low-pass
    followed by a state-variable high-pass. Inputs: 0/1 audio, 2 `Position`
    modulation. */
class BipolarFilter : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kPosition = 0,
        kQ,
        kStereo
    };

    explicit BipolarFilter(std::string moduleName);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    /** The low-pass cutoff of a position (22000 Hz at and above the centre). */
    static float LowPassCutoff(float position);
    /** The high-pass cutoff of a position (20 Hz at and below the centre). */
    static float HighPassCutoff(float position);
    /** tan(x) by a Pade approximation. */
    static float TanPade(float x);

    float LowCutoff() const { return mLowCutoff; }
    float HighCutoff() const { return mHighCutoff; }
    /** Whether the filter stands aside: at the centre (low-pass at 22000 Hz,
        high-pass at 20 Hz) with no resonant peak (`Q` at most 1/sqrt 2), it
        passes its input through unchanged instead of filtering it. */
    bool Neutral() const { return mNeutral; }

private:
    /** One section's coefficients: g, k + g and h = 1 / (1 + g (k + g)). */
    struct Section
    {
        float g = 0.0f;
        float kg = 0.0f;
        float h = 1.0f;
    };

    void ComputeSection(Section& section, float cutoff, float k) const;
    void ClearStates();
    /** The states a filter standing aside takes up again from: the low-pass
        integrators at the input's last value (its steady state for that
        level), the high-pass ones at rest, so that the output runs on from
        the input without a step. */
    void ResumeStates();

    float mLowCutoff = 22000.0f;
    float mHighCutoff = 20.0f;
    float mPiOverRate = 3.1415927f / 48000.0f;
    bool mStereo = false;
    bool mWasModulated = false;
    bool mNeutral = true;
    /** The filter stood aside in the last audio pass. */
    bool mAside = false;
    float mLastLeft = 0.0f, mLastRight = 0.0f;
    Section mLow;
    Section mHigh;
    // One-channel states.
    float mLowS1 = 0.0f, mLowS2 = 0.0f, mHighS1 = 0.0f, mHighS2 = 0.0f;
    // Two-channel states, lanes 0 and 1.
    __m128 mLowS1x4 = _mm_setzero_ps(), mLowS2x4 = _mm_setzero_ps();
    __m128 mHighS1x4 = _mm_setzero_ps(), mHighS2x4 = _mm_setzero_ps();
};
} // namespace Quilvane::dsp
