// The harmonic oscillator's per-partial gains (weighting, stereo spread,
// tilt, formants, selection and Shepard windows, odd/even balance, smoothing)
// and its layout effects (cluster and Shepard glissando), once per block.

#include "oscillators/HarmonicOsc.h"
#include "tables/HarmonicFormantShapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quilvane::dsp
{
namespace
{
constexpr float kSpectrumTwoPi = 6.2831853f;
constexpr float kSpectrumHalfPi = 1.5707963f;
/** 1024 / log10(512): indices of the formant axis per decade. */
constexpr float kFormantAxisScale = 377.96158f;

/** The high-pass edge of the formant filter, 128 entries from -59.5 dB to 0 dB. */
const float* HighPassEdge()
{
    static const std::array<float, 128> edge = [] {
        std::array<float, 128> e{};
        for (std::uint32_t j = 0; j < 128; ++j)
            e[j] = static_cast<float>(std::pow(10.0, -3.0 * double(127 - j) / 128.0));
        return e;
    }();
    return edge.data();
}

/** The edge at a fractional index (clamped to the table). */
float EdgeAt(float x, bool lowPass)
{
    const float* e = HighPassEdge();
    x = std::clamp(x, 0.0f, 127.0f);
    const auto i = std::min<std::uint32_t>(static_cast<std::uint32_t>(x), 126);
    const float f = x - float(i);
    // The low-pass edge is the high-pass edge read backwards.
    const float a = lowPass ? e[127 - i] : e[i];
    const float b = lowPass ? e[126 - i] : e[i + 1];
    return a + (b - a) * f;
}
} // namespace

void HarmonicOsc::ComputeStereoGains()
{
    float* sl = Row(kStereoL);
    float* sr = Row(kStereoR);
    const std::uint32_t n = mCount;
    if (mStereoMode == 0)
    {
        const float rightOdd = 2.0f * mStereoOdd;
        const float leftOdd = 2.0f - rightOdd;
        const float rightEven = 2.0f * mStereoEven;
        const float leftEven = 2.0f - rightEven;
        sl[0] = sr[0] = 1.0f;
        // Partial k is harmonic k + 1: odd k are the even harmonics.
        for (std::uint32_t k = 1; k < mOddCount && k + 1 < kPartials; k += 2)
        {
            sl[k] = leftEven;
            sr[k] = rightEven;
            sl[k + 1] = leftOdd;
            sr[k + 1] = rightOdd;
        }
        if (mEvenCount && n > 0)
        {
            sl[n - 1] = leftEven;
            sr[n - 1] = rightEven;
        }
        return;
    }
    if (mStereoMode == 1)
    {
        float* previous = Row(kRndPrevious);
        float* fresh = Row(kRndNew);
        float* drift = Row(kRndDrift);
        float* bound = Row(kRndBound);
        float* direction = Row(kRndDirection);
        const float* depth = Row(kRndDepth);
        if (mRndT > 1.0f)
        {
            std::memcpy(previous, fresh, sizeof(float) * kPartials);
            for (std::uint32_t k = 0; k < mLimit; ++k)
                fresh[k] = mStereoRandom.NextBipolar();
            mRndT = 0.0f;
        }
        const float q = mRndRate;
        for (std::uint32_t k = 0; k < n; ++k)
        {
            drift[k] += q * direction[k];
            if (std::fabs(bound[k] + drift[k]) > std::fabs(2.0f * bound[k]))
            {
                const float old = direction[k];
                direction[k] = -old;
                bound[k] = old * -2.3283064e-10f * float(mStereoRandom.Next());
            }
            const float m = ((fresh[k] - previous[k]) * mRndT + previous[k] + drift[k]) * 0.5f * depth[k];
            sl[k] = 1.0f + m;
            sr[k] = 1.0f - m;
        }
        mRndT += q;
        return;
    }
    float* phase = Row(kPerPhase);
    const float* depth = Row(kPerDepth);
    const float* sine = SineTable();
    for (std::uint32_t k = 0; k < n; ++k)
    {
        const float x = (mPeriodicStep + phase[k]) / 65536.0f;
        phase[k] = (x - std::floor(x)) * 65536.0f;
        const auto i = std::min<std::uint32_t>(static_cast<std::uint32_t>(phase[k]), 65535);
        const float f = phase[k] - float(i);
        const float s = sine[i] + (sine[i + 1] - sine[i]) * f;
        const float d = s * depth[k];
        sl[k] = 1.0f + d;
        sr[k] = 1.0f - d;
    }
}

void HarmonicOsc::ComputeTilt()
{
    float* t = Row(kTiltRow);
    const std::uint32_t n = mCount;
    const std::uint32_t i0 = std::min<std::uint32_t>(mTiltIndex, kPartials);
    const float logOffset = FastLog2(std::max(mTiltOffset, 1e-6f));
    if (mTiltExponent <= 0.0f)
    {
        const float s = 90.0f * (FastPow2(mTiltExponent * 3.321928f) - 1.0f);
        for (std::uint32_t k = i0; k < n; ++k)
            t[k] = 1.0f;
        for (std::uint32_t k = i0; k-- > 0;)
            t[k] = std::clamp(FastPow2(s * (logOffset - FastLog2(float(k + 1)))), 0.0f, 1.0f);
    }
    else
    {
        for (std::uint32_t k = 0; k < i0; ++k)
            t[k] = 1.0f;
        const float s = 25.0f * (FastPow2(mTiltExponent * 3.321928f) - 1.0f);
        for (std::uint32_t k = i0; k < n; ++k)
            t[k] = std::clamp(FastPow2(s * (logOffset - FastLog2(float(k + 1)))), 0.0f, 1.0f);
    }
}

void HarmonicOsc::ComputeFormantTargets()
{
    mGlideCounter = 0;
    float* a = Row(kTargetA);
    float* b = Row(kTargetB);
    for (std::uint32_t k = 0; k < mCount; ++k)
    {
        const float p = FastLog2(float(k + 1)) * 0.30103f * kFormantAxisScale + 1024.0f * (1.0f + mFormSection);
        const auto i = static_cast<std::uint32_t>(std::max(p, 0.0f));
        const float f = p - float(i);
        if (i >= 1 && i <= 1024)
        {
            a[k] = b[k] = mLowCut ? 0.0f : 1.0f;
            continue;
        }
        if (i >= 2047)
        {
            a[k] = b[k] = mHighCut ? 0.0f : 1.0f;
            continue;
        }
        float va = FormantShapeAt(mShapeA, i) + (FormantShapeAt(mShapeA, i + 1) - FormantShapeAt(mShapeA, i)) * f;
        float vb = FormantShapeAt(mShapeB, i) + (FormantShapeAt(mShapeB, i + 1) - FormantShapeAt(mShapeB, i)) * f;
        if (mLowCut && i >= 1025 && i <= 1150)
        {
            const float edge = EdgeAt(float(i - 1024) + f, false);
            va = std::min(va, edge);
            vb = std::min(vb, edge);
        }
        if (mHighCut && i >= 1921 && i <= 2046)
        {
            const float edge = EdgeAt(float(i - 1920) + f, true);
            va = std::min(va, edge);
            vb = std::min(vb, edge);
        }
        a[k] = va;
        b[k] = vb;
    }
    mFormantTargetsDirty = false;
}

void HarmonicOsc::GlideFormants()
{
    const float* a = Row(kTargetA);
    const float* b = Row(kTargetB);
    float* ca = Row(kCurrentA);
    float* cb = Row(kCurrentB);
    const std::uint32_t n = mCount;
    if (resetPending)
    {
        std::memcpy(ca, a, sizeof(float) * n);
        std::memcpy(cb, b, sizeof(float) * n);
    }
    else if (mGlideCounter < mGlideLength)
    {
        for (std::uint32_t k = 0; k < 12; ++k)
        {
            ca[k] += (a[k] - ca[k]) * mGlide[k];
            cb[k] += (b[k] - cb[k]) * mGlide[k];
        }
        for (std::uint32_t k = 12; k < n; ++k)
        {
            ca[k] = a[k];
            cb[k] = b[k];
        }
        ++mGlideCounter;
        mGliding = true;
    }
    else
        mGliding = false;
}

void HarmonicOsc::MixFormantGains()
{
    const std::uint32_t n = mCount;
    float* formant = Row(kFormant);
    if (mFormantMixDirty || mGliding)
    {
        const float* ca = Row(kCurrentA);
        const float* cb = Row(kCurrentB);
        for (std::uint32_t k = 0; k < n; ++k)
        {
            float v = (0.65f - mFormDepth) + (ca[k] + (cb[k] - ca[k]) * mFormAB) * mFormDepth;
            v += mFormExcess * v;
            formant[k] = std::clamp(v, -0.35f, 0.65f) + 0.35f;
        }
    }
}

void HarmonicOsc::ComputeBaseGains()
{
    const std::uint32_t n = mCount;
    const float* w = Fixed().weight.data();
    const float* formant = Row(kFormant);
    float* base = Row(kBase);
    if (mFormantMixDirty || mTiltDirty || mGliding || mEffectToggled)
    {
        const float* tilt = Row(kTiltRow);
        for (std::uint32_t k = 0; k < n; ++k)
            base[k] = formant[k] * tilt[k] * w[k];
        mTiltDirty = mFormantMixDirty = mEffectToggled = false;
        mGainsChanged = true;
    }
}

bool HarmonicOsc::ApplyEffectWindow()
{
    const float* w = Fixed().weight.data();
    const float* base = Row(kBase);
    float* effect = Row(kEffect);
    const bool selection = mSelection && mEnabled;
    const bool shepard = mShepard && mEnabled;
    if (selection || shepard)
    {
        bool& windowDirty = selection ? mSelWindowDirty : mShepWindowDirty;
        bool& gainDirty = selection ? mSelGainDirty : mShepGainDirty;
        const float lo = selection ? mSelLow : mShepLow;
        const float hi = selection ? mSelHigh : mShepHigh;
        const std::uint32_t first = selection ? mSelFirst : mShepFirst;
        const std::uint32_t end = selection ? mSelEnd : mShepEnd;
        const float gamma = selection ? mSelGain : mShepGain;
        float* v = Row(kWindow);
        const bool wasDirty = windowDirty;
        if (windowDirty)
        {
            const float width = std::max(hi - lo, 1e-6f);
            for (std::uint32_t i = first; i < end; ++i)
                v[i] =
                    0.5f + 0.5f * std::sin(kSpectrumTwoPi * FastLog2(1.0f + (float(i) - lo) / width) - kSpectrumHalfPi);
        }
        if (wasDirty || gainDirty || mGainsChanged)
        {
            std::memcpy(effect, base, sizeof(float) * kPartials);
            for (std::uint32_t i = first; i < end; ++i)
            {
                const float y = FastPow2(v[i] * gamma * 0.1660964f);
                const float g = std::clamp((y - 1.0f) * w[i] + base[i], 0.0f, 1.0f);
                effect[i] = gamma < 0.0f ? g : std::max(base[i], g);
            }
            windowDirty = false;
            gainDirty = false;
            mGainsChanged = true;
        }
    }
    else
        std::memcpy(effect, base, sizeof(float) * kPartials);
    return selection || shepard;
}

void HarmonicOsc::ComputeOddEven()
{
    const std::uint32_t n = mCount;
    float* oddEven = Row(kOddEvenRow);
    if (mOddEvenDirty)
    {
        const float x = mOddEvenPosition * 12.984255f;
        const float o = 1.0f / (1.0f + FastPow2(x - 7.790553f)) - 0.026597f;
        const float g = 1.0f / (1.0f + FastPow2(5.193702f - x)) - 0.026597f;
        oddEven[0] = std::max(o, g);
        for (std::uint32_t k = 1; k < mOddCount && k + 1 < kPartials; k += 2)
        {
            oddEven[k] = g;
            oddEven[k + 1] = o;
        }
        if (mEvenCount && n > 0)
            oddEven[n - 1] = g;
    }
}

void HarmonicOsc::MultiplyGains(bool windowed)
{
    const std::uint32_t n = mCount;
    const float* w = Fixed().weight.data();
    const float* effect = Row(kEffect);
    const float* oddEven = Row(kOddEvenRow);
    float* product = Row(kProduct);
    if (mOddEvenDirty || mGainsChanged || !windowed)
    {
        for (std::uint32_t k = 0; k < n; ++k)
            product[k] = oddEven[k] * effect[k] * w[k];
        mGainsChanged = false;
        mOddEvenDirty = false;
    }
}

void HarmonicOsc::ApplyStereoProduct()
{
    const std::uint32_t n = mCount;
    const float* product = Row(kProduct);
    float* left = Row(kProductL);
    float* right = Row(kProductR);
    if (mStereoActive)
    {
        const float* sl = Row(kStereoL);
        const float* sr = Row(kStereoR);
        for (std::uint32_t k = 0; k < n; ++k)
        {
            left[k] = product[k] * sl[k];
            right[k] = product[k] * sr[k];
        }
    }
    else
        std::memcpy(left, product, sizeof(float) * n);
}

void HarmonicOsc::ComputeEffectGains()
{
    MixFormantGains();
    ComputeBaseGains();
    const bool windowed = ApplyEffectWindow();
    ComputeOddEven();
    MultiplyGains(windowed);
    ApplyStereoProduct();
}

void HarmonicOsc::ApplyCluster()
{
    const float* inL = Row(kProductL);
    const float* inR = Row(kProductR);
    float* outL = Row(kClusterL);
    float* outR = Row(kClusterR);
    if (!(mCluster && mEnabled))
    {
        std::memcpy(outL, inL, sizeof(float) * kPartials);
        if (mStereoActive)
            std::memcpy(outR, inR, sizeof(float) * kPartials);
        return;
    }
    if (mClusterDirty)
    {
        const float size = std::max(mClusterSize, 1.0f);
        const float whole = std::floor(size);
        const float fraction = size - whole;
        mClusterDry = 1.0f - mClusterDW;
        mClusterLow = mClusterDW * (1.0f - fraction);
        mClusterHigh = mClusterDW * fraction;
        mClusterDirty = false;
    }
    const std::uint32_t n = mCount;
    const std::uint32_t start = std::min(mClusterStart, n);
    const std::uint32_t m = std::max(std::min(mClusterEnd, n), start);
    const auto s = static_cast<std::uint32_t>(std::max(std::floor(mClusterSize), 1.0f));
    float* position = Row(kPosition);
    const bool stereo = mStereoActive;
    for (std::uint32_t k = 0; k < start; ++k)
    {
        outL[k] = inL[k];
        if (stereo)
            outR[k] = inR[k];
        position[k] = float(k);
    }
    for (std::uint32_t a = 0; a < m - start; ++a)
    {
        const std::uint32_t k = start + a;
        const std::uint32_t j0 = start + a / s;
        const std::uint32_t j1 = start + a / (s + 1);
        outL[k] = mClusterDry * inL[k] + mClusterLow * inL[j0] + mClusterHigh * inL[j1];
        if (stereo)
            outR[k] = mClusterDry * inR[k] + mClusterLow * inR[j0] + mClusterHigh * inR[j1];
        position[k] = mClusterDry * float(k) + mClusterLow * float(j0) + mClusterHigh * float(j1);
    }
    if (mClusterEnd < n)
    {
        const auto c = static_cast<std::uint32_t>(std::ceil(float(m - start) / std::max(mClusterSize, 1.0f)));
        for (std::uint32_t k = mClusterEnd; k < n; ++k)
        {
            const std::uint32_t j = std::min(start + c + (k - m), kPartials - 1);
            outL[k] = mClusterDW * inL[j] + (1.0f - mClusterDW) * inL[k];
            if (stereo)
                outR[k] = mClusterDW * inR[j] + (1.0f - mClusterDW) * inR[k];
            position[k] = mClusterDW * float(j) + (1.0f - mClusterDW) * float(k);
        }
    }
}

void HarmonicOsc::ApplyShepard()
{
    const float* inL = Row(kClusterL);
    const float* inR = Row(kClusterR);
    float* outL = Row(kLayoutL);
    float* outR = Row(kLayoutR);
    const bool stereo = mStereoActive;
    if (!(mShepard && mEnabled) || mCount == 0)
    {
        std::memcpy(outL, inL, sizeof(float) * kPartials);
        if (stereo)
            std::memcpy(outR, inR, sizeof(float) * kPartials);
        return;
    }
    const std::uint32_t a = mShepFirst;
    const std::uint32_t b = mShepEnd;
    const float phi = mShepPhi;
    const float delta = phi - mPreviousPhi;
    if (delta < -0.5f)
    {
        mShepWrap = true;
        for (std::uint32_t k = b; k > a; --k)
            mPhases[k] = mPhases[k - 1];
    }
    else if (delta > 0.5f)
    {
        mShepWrap = true;
        // The last of the 512 partials has no neighbour above: it keeps its phase.
        for (std::uint32_t k = a; k <= b && k + 1 < kPartials; ++k)
            mPhases[k] = mPhases[k + 1];
    }
    mPreviousPhi = phi;

    float* position = Row(kPosition);
    const std::uint32_t n = mCount;
    for (std::uint32_t ch = 0; ch < (stereo ? 2u : 1u); ++ch)
    {
        const float* g = ch == 0 ? inL : inR;
        float* out = ch == 0 ? outL : outR;
        for (std::uint32_t k = 0; k < a && k < n; ++k)
            out[k] = g[k];
        out[a] = phi * g[a];
        for (std::uint32_t k = a + 1; k < b; ++k)
            out[k] = g[k - 1] + (g[k] - g[k - 1]) * phi;
        // Nothing lies below partial 0: a window of that partial alone fades it.
        out[b] = (1.0f - phi) * (b > 0 ? g[b - 1] : 0.0f);
        for (std::uint32_t k = b + 1; k < n; ++k)
            out[k] = g[k - 1];
    }
    for (std::uint32_t k = 0; k < a && k < n; ++k)
        position[k] = float(k);
    position[a] = a == 0 ? (0.5f * phi - 0.5f) / std::max(mRatio, 1.0f) : float(a) - 1.0f + phi;
    for (std::uint32_t k = a + 1; k < b; ++k)
        position[k] = float(k) - 1.0f + phi;
    position[b] = float(b) - 1.0f + phi;
    for (std::uint32_t k = b + 1; k < n; ++k)
        position[k] = float(k) - 1.0f;
}

void HarmonicOsc::SmoothGains()
{
    const std::uint32_t n = mCount;
    float* layoutL = Row(kLayoutL);
    float* layoutR = Row(kLayoutR);
    float* curL = Row(kCurL);
    float* curR = Row(kCurR);
    const bool stereo = mStereoActive;
    if (n > 0)
    {
        layoutL[n - 1] *= mLastFactor;
        if (stereo)
            layoutR[n - 1] *= mLastFactor;
    }
    if (resetPending || mShepWrap)
    {
        std::memcpy(curL, layoutL, sizeof(float) * n);
        if (stereo)
            std::memcpy(curR, layoutR, sizeof(float) * n);
        // The jump is needed only in the block whose layout moved.
        mShepWrap = false;
    }
    else
    {
        const float c = mGainCoefficient;
        for (std::uint32_t k = 0; k < n; ++k)
            curL[k] += (layoutL[k] - curL[k]) * c;
        if (stereo)
            for (std::uint32_t k = 0; k < n; ++k)
                curR[k] += (layoutR[k] - curR[k]) * c;
    }
    if (!stereo)
        std::memcpy(curR, curL, sizeof(float) * n);
    std::fill(curL + n, curL + kPartials, 0.0f);
    std::fill(curR + n, curR + kPartials, 0.0f);
}

void HarmonicOsc::ApplyClusterPhaseSpread()
{
    if (!(mCluster && mEnabled))
        return;
    const float* offsets = Fixed().clusterOffset.data();
    float* previous = Row(kClusterPrevious);
    for (std::uint32_t k = 1; k < mLimit; ++k)
    {
        const float fresh = offsets[k] * mPhaseSpread;
        AdvancePhase(mPhases[k], fresh - previous[k]);
        previous[k] = fresh;
    }
}
} // namespace Quilvane::dsp
