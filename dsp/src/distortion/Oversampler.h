#pragma once
// Converts blocks of audio between the engine's rate and an integer multiple
// of it and back, around non-linear stages (the multi distortion) and around
// the reduced-rate input of the convolution reverb.

#include "framework/AlignedAllocator.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Quilvane::dsp
{
/** The recursive filter of an oversampler: a gain and a cascade of sections
    (1 + b1 z^-1 + z^-2) / (1 + a1 z^-1 + a2 z^-2). */
struct OversamplerIIRConfig
{
    float gain = 0.0f;
    std::vector<float> numerators;
    std::vector<std::pair<float, float>> denominators;
    /** Base-rate samples that one trip up and back down delays by. */
    std::int32_t latency = 0;
    std::int32_t sectionCount = 0;

    /** The distortion filter for a factor (16th-order Chebyshev type II), or
        the pass-through configuration (no sections, gain 1) for a factor the
        table lacks. */
    static OversamplerIIRConfig ForFactor(std::uint32_t factor);
    /** The convolution input's filter for factor 2, 4, 6 or 8 (Chebyshev
        type I); the pass-through configuration for any other factor. */
    static OversamplerIIRConfig ReducedRate(std::uint32_t factor);
    /** No sections, gain 1: up-sampling holds each sample, down-sampling
        keeps every factor-th one. */
    static OversamplerIIRConfig PassThrough();
};

/** The polyphase FIR engine of an oversampler: one linear-phase kernel split
    into factor phases for interpolation, and the whole kernel for
    decimation. Blocks longer than the prepared maximum are processed in
    pieces. */
class OversamplerFIR
{
public:
    /** Sizes everything for a kernel, a factor and a longest block. */
    void Setup(const float* kernel, std::uint32_t taps, std::uint32_t factor, std::uint32_t maxBlock);
    void Upsample(const float* in, float* out, std::uint32_t n);
    void Downsample(const float* in, float* out, std::uint32_t n);
    void Reset();
    void FreeBuffers();

private:
    void UpsampleChunk(const float* in, float* out, std::uint32_t n);
    void DownsampleChunk(const float* in, float* out, std::uint32_t n);

    std::uint32_t mPhases = 1;
    std::uint32_t mMaxBlock = 1;
    /** Taps per phase, rounded up to a multiple of 4. */
    std::uint32_t mPhaseLength = 4;
    /** Per phase, mPhaseLength taps, oldest input first. */
    std::vector<AlignedFloatVector> mPhaseKernels;
    /** mPhaseLength - 1 earlier inputs, then the block. */
    AlignedFloatVector mUpHistory;
    float mGain = 1.0f;
    /** T4 taps, the kernel reversed after T4 - taps zeros. */
    AlignedFloatVector mReversedKernel;
    std::uint32_t mPaddedLength = 4;
    /** T4 - 1 earlier high-rate inputs, then the block. */
    AlignedFloatVector mDownHistory;
};

/** Up- and down-sampling of one channel, each direction with its own state.
    Kind 0 (IIR) is what the engine's users choose; kind 1 is a linear-phase
    FIR. Nothing allocates after construction. */
class Oversampler
{
public:
    enum Kind : std::int32_t
    {
        kIIR = 0,
        kFIR = 1
    };

    /** The built-in filter of a kind for a factor (clamped to 1..32); the
        block length matters to the FIR kind only. */
    Oversampler(std::uint32_t factor, std::int32_t kind, std::uint32_t maxBlock = 0);
    /** An IIR oversampler with a given filter. */
    Oversampler(std::uint32_t factor, const OversamplerIIRConfig& config);

    /** n base-rate samples in, n x factor out (the buffers must not overlap). */
    void Upsample(const float* in, float* out, std::uint32_t n);
    /** n x factor high-rate samples in, n out; out may be in. */
    void Downsample(const float* in, float* out, std::uint32_t n);
    /** Both directions forget their past. */
    void Reset();
    /** Releases the FIR engine's buffers. */
    void FreeBuffers();

    std::uint32_t GetFactor() const { return mFactor; }
    std::int32_t GetKind() const { return mKind; }
    /** Base-rate samples of delay of one trip up and back down. */
    std::int32_t GetLatency() const { return mLatency; }
    std::uint32_t GetSectionCount() const { return mSectionCount; }

private:
    struct SectionState
    {
        float s1 = 0.0f;
        float s2 = 0.0f;
    };

    void SetupIIR(const OversamplerIIRConfig& config);
    float RunSections(float x, std::vector<SectionState>& states) const;

    std::uint32_t mFactor = 1;
    std::int32_t mKind = kIIR;
    std::int32_t mLatency = 0;
    float mDownGain = 0.0f;
    float mUpGain = 0.0f;
    std::vector<float> mNumerators;
    std::vector<std::pair<float, float>> mDenominators;
    std::vector<SectionState> mUpStates;
    std::vector<SectionState> mDownStates;
    std::uint32_t mSectionCount = 0;
    OversamplerFIR mFir;
};
} // namespace Quilvane::dsp
