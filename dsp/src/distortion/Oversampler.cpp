#include "distortion/Oversampler.h"

#include "tables/OversamplerTables.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cstring>

namespace Quilvane::dsp
{
namespace
{
constexpr std::uint32_t kMaxFactor = 32;

OversamplerIIRConfig FromEntry(const tables::OversamplerIirEntry& e)
{
    OversamplerIIRConfig c;
    c.gain = e.gain;
    c.latency = e.latency;
    c.sectionCount = static_cast<std::int32_t>(e.sectionCount);
    for (std::uint32_t k = 0; k < e.sectionCount; ++k)
    {
        c.numerators.push_back(e.sections[k].b1);
        c.denominators.emplace_back(e.sections[k].a1, e.sections[k].a2);
    }
    return c;
}

template <std::size_t N>
OversamplerIIRConfig Lookup(const tables::OversamplerIirEntry (&table)[N], std::uint32_t factor)
{
    for (const auto& e : table)
        if (e.factor == factor)
            return FromEntry(e);
    return OversamplerIIRConfig::PassThrough();
}

/** Sum of a[m] b[m] over m < n (n a multiple of 4; a aligned). */
inline float Dot(const float* a, const float* b, std::uint32_t n)
{
    __m128 acc = _mm_setzero_ps();
    for (std::uint32_t m = 0; m < n; m += 4)
        acc = _mm_add_ps(acc, _mm_mul_ps(_mm_load_ps(a + m), _mm_loadu_ps(b + m)));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, acc);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}
} // namespace

OversamplerIIRConfig OversamplerIIRConfig::ForFactor(std::uint32_t factor)
{
    return Lookup(tables::kOversamplerIirFilters, factor);
}

OversamplerIIRConfig OversamplerIIRConfig::ReducedRate(std::uint32_t factor)
{
    return Lookup(tables::kOversamplerReducedRateFilters, factor);
}

OversamplerIIRConfig OversamplerIIRConfig::PassThrough()
{
    OversamplerIIRConfig c;
    c.gain = 1.0f;
    return c;
}

// --- FIR --------------------------------------------------------------------

void OversamplerFIR::Setup(const float* kernel, std::uint32_t taps, std::uint32_t factor, std::uint32_t maxBlock)
{
    FreeBuffers();
    mPhases = std::max<std::uint32_t>(factor, 1);
    mMaxBlock = std::max<std::uint32_t>(maxBlock, 1);
    mGain = static_cast<float>(mPhases);

    // Phase j holds taps j, j + factor, j + 2 factor, ... newest input last.
    const std::uint32_t perPhase = (std::max<std::uint32_t>(taps, 1) + mPhases - 1) / mPhases;
    mPhaseLength = static_cast<std::uint32_t>(RoundUpToFour(perPhase));
    mPhaseKernels.assign(mPhases, AlignedFloatVector(mPhaseLength, 0.0f));
    for (std::uint32_t k = 0; k < taps; ++k)
    {
        const std::uint32_t phase = k % mPhases;
        const std::uint32_t p = k / mPhases;
        mPhaseKernels[phase][mPhaseLength - 1 - p] = kernel[k];
    }
    mUpHistory.assign(mPhaseLength - 1 + mMaxBlock, 0.0f);

    mPaddedLength = static_cast<std::uint32_t>(RoundUpToFour(std::max<std::uint32_t>(taps, 1)));
    mReversedKernel.assign(mPaddedLength, 0.0f);
    for (std::uint32_t k = 0; k < taps; ++k)
        mReversedKernel[mPaddedLength - 1 - k] = kernel[k];
    mDownHistory.assign(mPaddedLength - 1 + mMaxBlock * mPhases, 0.0f);
}

void OversamplerFIR::Upsample(const float* in, float* out, std::uint32_t n)
{
    for (std::uint32_t done = 0; done < n;)
    {
        const std::uint32_t count = std::min(mMaxBlock, n - done);
        UpsampleChunk(in + done, out + std::size_t(done) * mPhases, count);
        done += count;
    }
}

void OversamplerFIR::UpsampleChunk(const float* in, float* out, std::uint32_t n)
{
    if (mUpHistory.empty())
        return;
    const std::uint32_t keep = mPhaseLength - 1;
    std::memcpy(mUpHistory.data() + keep, in, n * sizeof(float));
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const float* window = mUpHistory.data() + i;
        for (std::uint32_t j = 0; j < mPhases; ++j)
            out[std::size_t(i) * mPhases + j] = Dot(mPhaseKernels[j].data(), window, mPhaseLength) * mGain;
    }
    std::memmove(mUpHistory.data(), mUpHistory.data() + n, keep * sizeof(float));
}

void OversamplerFIR::Downsample(const float* in, float* out, std::uint32_t n)
{
    for (std::uint32_t done = 0; done < n;)
    {
        const std::uint32_t count = std::min(mMaxBlock, n - done);
        DownsampleChunk(in + std::size_t(done) * mPhases, out + done, count);
        done += count;
    }
}

void OversamplerFIR::DownsampleChunk(const float* in, float* out, std::uint32_t n)
{
    if (mDownHistory.empty())
        return;
    const std::uint32_t keep = mPaddedLength - 1;
    const std::size_t highRate = std::size_t(n) * mPhases;
    std::memmove(mDownHistory.data() + keep, in, highRate * sizeof(float));
    for (std::uint32_t i = 0; i < n; ++i)
        out[i] = Dot(mReversedKernel.data(), mDownHistory.data() + std::size_t(i) * mPhases, mPaddedLength);
    std::memmove(mDownHistory.data(), mDownHistory.data() + highRate, keep * sizeof(float));
}

void OversamplerFIR::Reset()
{
    std::fill(mUpHistory.begin(), mUpHistory.end(), 0.0f);
    std::fill(mDownHistory.begin(), mDownHistory.end(), 0.0f);
}

void OversamplerFIR::FreeBuffers()
{
    mPhaseKernels = {};
    mUpHistory = {};
    mReversedKernel = {};
    mDownHistory = {};
}

// --- Oversampler -------------------------------------------------------------

Oversampler::Oversampler(std::uint32_t factor, std::int32_t kind, std::uint32_t maxBlock)
    : mFactor(std::clamp<std::uint32_t>(factor, 1, kMaxFactor)), mKind(kind)
{
    if (kind == kFIR)
    {
        static const float kOneTap = 1.0f;
        const float* kernel = &kOneTap;
        std::uint32_t taps = 1;
        for (const auto& e : tables::kOversamplerFirKernels)
            if (e.factor == mFactor)
            {
                kernel = e.kernel;
                taps = e.taps;
            }
        mFir.Setup(kernel, taps, mFactor, maxBlock);
        mLatency = static_cast<std::int32_t>((taps - 1) / mFactor);
    }
    else if (kind == kIIR)
        SetupIIR(OversamplerIIRConfig::ForFactor(mFactor));
}

Oversampler::Oversampler(std::uint32_t factor, const OversamplerIIRConfig& config)
    : mFactor(std::max<std::uint32_t>(factor, 1)), mKind(kIIR)
{
    SetupIIR(config);
}

void Oversampler::SetupIIR(const OversamplerIIRConfig& config)
{
    const std::uint32_t count = static_cast<std::uint32_t>(std::clamp<std::int32_t>(
        config.sectionCount, 0,
        static_cast<std::int32_t>(std::min(config.numerators.size(), config.denominators.size()))));
    mSectionCount = count;
    mDownGain = config.gain;
    mUpGain = static_cast<float>(mFactor) * config.gain;
    mLatency = config.latency;
    mNumerators.assign(config.numerators.begin(), config.numerators.begin() + count);
    mDenominators.assign(config.denominators.begin(), config.denominators.begin() + count);
    mUpStates.assign(count, SectionState());
    mDownStates.assign(count, SectionState());
}

float Oversampler::RunSections(float x, std::vector<SectionState>& states) const
{
    for (std::uint32_t k = 0; k < mSectionCount; ++k)
    {
        SectionState& s = states[k];
        const float y = s.s1 + x;
        s.s1 = mNumerators[k] * x + s.s2 - mDenominators[k].first * y;
        s.s2 = x - mDenominators[k].second * y;
        x = y;
    }
    return x;
}

void Oversampler::Upsample(const float* in, float* out, std::uint32_t n)
{
    if (mKind == kFIR)
    {
        mFir.Upsample(in, out, n);
        return;
    }
    if (mKind != kIIR)
        return;
    if (mSectionCount == 0)
    {
        // Without a filter the signal is held, so that it passes unchanged.
        for (std::uint32_t i = 0; i < n; ++i)
            std::fill_n(out + std::size_t(i) * mFactor, mFactor, in[i] * mDownGain);
        return;
    }
    for (std::uint32_t i = 0; i < n; ++i)
    {
        float* group = out + std::size_t(i) * mFactor;
        group[0] = RunSections(mUpGain * in[i], mUpStates);
        for (std::uint32_t j = 1; j < mFactor; ++j)
            group[j] = RunSections(0.0f, mUpStates);
    }
}

void Oversampler::Downsample(const float* in, float* out, std::uint32_t n)
{
    if (mKind == kFIR)
    {
        mFir.Downsample(in, out, n);
        return;
    }
    if (mKind != kIIR)
        return;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const float* group = in + std::size_t(i) * mFactor;
        if (mSectionCount == 0)
        {
            out[i] = mDownGain * group[0];
            continue;
        }
        // Every sample is filtered to keep the states right; the first of
        // each group is kept.
        const float first = RunSections(mDownGain * group[0], mDownStates);
        for (std::uint32_t j = 1; j < mFactor; ++j)
            RunSections(mDownGain * group[j], mDownStates);
        out[i] = first;
    }
}

void Oversampler::Reset()
{
    std::fill(mUpStates.begin(), mUpStates.end(), SectionState());
    std::fill(mDownStates.begin(), mDownStates.end(), SectionState());
    mFir.Reset();
}

void Oversampler::FreeBuffers()
{
    mFir.FreeBuffers();
}
} // namespace Quilvane::dsp
