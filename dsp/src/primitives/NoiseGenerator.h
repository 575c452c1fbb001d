#pragma once
// Noise of six colours from one xorshift white-noise source: violet, white,
// pink, brown, integrated pink, and a morph through brown, pink, white and
// violet.

#include "framework/AlignedAllocator.h"
#include "framework/UnitModule.h"

#include <array>
#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** One output of noise, clamped to [-1, 1]. Parameters "NoiseType"
    (stepped 0..5, see Type) and "NoiseColor" (0..1, the morph's colour);
    input 0, when present, offsets the morph's colour. Audio thread only. */
class NoiseGenerator : public UnitModule
{
public:
    enum Param : std::uint32_t
    {
        kNoiseType = 0,
        kNoiseColor,
        kNumParams
    };

    enum Type : std::int32_t
    {
        Violet = 0,
        White = 1,
        Pink = 2,
        Brown = 3,
        PinkIntegrated = 4,
        Morph = 5
    };

    /** The most one-pole filters the pink bank holds: 8, reached at
        176.4 kHz, enough for rates up to about 700 kHz. */
    static constexpr std::uint32_t kMaxPinkFilters = 8;

    /** Every coefficient and gain that depends on the sample rate. */
    struct Coefficients
    {
        /** Boost of the pink bank in dB. */
        float boostDb = 0.0f;
        std::uint32_t pinkFilterCount = 0;
        std::array<float, kMaxPinkFilters> pinkCoefficient{};
        std::array<float, kMaxPinkFilters> pinkGain{};
        float pinkOutputGain = 0.0f;
        float integrationGain = 0.0f;
        float secondIntegrationGain = 0.0f;
        float violetGain = 0.0f;
        /** The 20 Hz high-pass after the integrator. */
        float highPassB0 = 0.0f;
        float highPassA1 = 0.0f;
        /** The 20 kHz low-pass after the first difference. */
        float lowPassB0 = 0.0f;
        float lowPassB1 = 0.0f;
        float lowPassB2 = 0.0f;
        float lowPassA1 = 0.0f;
        float lowPassA2 = 0.0f;
    };

    /** A seed of 0 takes the low 32 bits of the system clock's count. */
    explicit NoiseGenerator(std::uint32_t seed, std::string moduleName = "NoiseGenerator");

    /** Coefficients for the rate, the pink bank rebuilt, the morph's
        scratch buffer sized to maxFrames. */
    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    /** Zeroes every filter state; the random sequence goes on. */
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    bool AudioPass(const ProcessContext& context) override;

    const Coefficients& GetCoefficients() const { return mCoeffs; }
    /** The type selected by the last control pass (White before the first). */
    std::int32_t CurrentType() const { return mType; }
    /** The xorshift state: the next white value follows from it. */
    std::uint32_t RandomState() const { return mRandom; }
    /** Takes the state a generator built with `seed` would start from (0:
        the system clock's count). */
    void Reseed(std::uint32_t seed);

private:
    /** Writes white noise into `out`. */
    void WriteWhite(float* out, std::uint32_t frames);
    void PinkInPlace(float* x, std::uint32_t frames);
    void BrownInPlace(float* x, std::uint32_t frames);
    void VioletInPlace(float* x, std::uint32_t frames);
    /** The morph at colour c over a chunk that fits the scratch buffer. */
    void MorphChunk(float* out, std::uint32_t frames, float colour);

    Coefficients mCoeffs;
    std::int32_t mType = White;
    float mColour = 0.0f;
    std::uint32_t mRandom;
    std::array<float, kMaxPinkFilters> mPinkState{};
    float mSum = 0.0f;
    float mPreviousWhite = 0.0f;
    float mHighPassState = 0.0f;
    float mLowPassS1 = 0.0f;
    float mLowPassS2 = 0.0f;
    AlignedFloatVector mScratch;
};
} // namespace Quilvane::dsp
