// The audio pass of the sample/granular oscillator: its children, the
// modulation oscillators, the sample playback with its output chain and the
// grain engine.

#include "DspMath.h"
#include "oscillators/GrainWindows.h"
#include "oscillators/OscillatorSupport.h"
#include "oscillators/SampleGranularOsc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace Quilvane::dsp
{
namespace
{
constexpr float kRenderUntrackedFrequency = 261.62558f;
constexpr float kRenderHalfPi = 1.5707963f;
/** Frames by which the grains of unison voices 0 to 7 start apart. */
constexpr float kVoiceGrainOffsets[8] = {0.0f, 791.0f, 636.0f, 580.0f, 452.0f, 306.0f, 202.0f, 105.0f};

// Rows of the work arena.
constexpr std::uint32_t kRowGain = 0;
constexpr std::uint32_t kRowPan = 1;
constexpr std::uint32_t kRowMainVolume = 2;
constexpr std::uint32_t kRowModOscVolume = 3;
constexpr std::uint32_t kRowRing = 4;
constexpr std::uint32_t kRowDryWet = 5;
constexpr std::uint32_t kRowInharmonicity = 6;
/** Three rows per unison voice: the modulation oscillator's outputs. */
constexpr std::uint32_t kRowModOsc = 7;
constexpr std::uint32_t kRowWindow = 31;
/** Five banks, left then right row each. */
constexpr std::uint32_t kRowBanks = 33;
constexpr std::uint32_t kRowGrainLeft = 43;
constexpr std::uint32_t kRowGrainRight = 44;

/** A sample of a channel at a fractional frame, linearly interpolated; reads
    never leave the channel's frames (positions before the first or after
    the last frame read that frame). */
inline float ReadInterp(const float* data, std::uint32_t frames, double p)
{
    if (data == nullptr || frames == 0)
        return 0.0f;
    if (!(p > 0.0))
        return data[0];
    const double last = double(frames - 1);
    if (p >= last)
        return data[frames - 1];
    const auto i = static_cast<std::uint32_t>(p);
    const float f = static_cast<float>(p - double(i));
    return data[i] + (data[i + 1] - data[i]) * f;
}

/** dst += per-sample gain x grain gain x value x window on both channels over
    [first, stop), four samples at a time between the unaligned head and tail. */
void MixGrain(float grainLeft, float grainRight, const float* gainL, const float* gainR, const float* valuesL,
              const float* valuesR, const float* window, float* dstL, float* dstR, std::uint32_t first,
              std::uint32_t stop)
{
    const auto mixOne = [&](std::uint32_t k) {
        dstL[k] += gainL[k] * grainLeft * valuesL[k] * window[k];
        dstR[k] += window[k] * grainRight * valuesR[k] * gainR[k];
    };
    std::uint32_t i = first;
    for (; i < stop && (i & 3u) != 0; ++i)
        mixOne(i);
    const __m128 left = _mm_set1_ps(grainLeft);
    const __m128 right = _mm_set1_ps(grainRight);
    for (; i + 4 <= stop; i += 4)
    {
        const __m128 w = _mm_loadu_ps(window + i);
        const __m128 l =
            _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(gainL + i), left), _mm_loadu_ps(valuesL + i)), w);
        const __m128 r =
            _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(w, right), _mm_loadu_ps(valuesR + i)), _mm_loadu_ps(gainR + i));
        _mm_storeu_ps(dstL + i, _mm_add_ps(_mm_loadu_ps(dstL + i), l));
        _mm_storeu_ps(dstR + i, _mm_add_ps(_mm_loadu_ps(dstR + i), r));
    }
    for (; i < stop; ++i)
        mixOne(i);
}

/** The crossfade curve: a cubic quarter sine. */
inline float CubicSine(float x)
{
    x = std::clamp(x, -kRenderHalfPi, kRenderHalfPi);
    return 0.9549296f * x - 0.12900613f * x * x * x;
}
} // namespace

const float* SampleGranularOsc::ChannelData(const SmartSampleData& s, std::uint32_t channel) const
{
    if (channel == 1 && s.channels >= 2 && !s.right.empty())
        return s.right.data();
    return s.left.empty() ? nullptr : s.left.data();
}

float SampleGranularOsc::QuantizeSemitones(float s) const
{
    const auto n = static_cast<std::int32_t>(std::fabs(s));
    const std::int32_t r = n % 12;
    if (s >= 0.0f || n == 0)
        return float(n - r + mScaleTable[r]);
    return float(-12 * ((n - 1) / 12) - 12 + mScaleTable[(12 - r) % 12]);
}

std::uint32_t SampleGranularOsc::NextMinStd()
{
    // Park-Miller with multiplier 48271, by Schrage's method.
    const std::int32_t hi = static_cast<std::int32_t>(mMinStd / 44488u);
    const std::int32_t lo = static_cast<std::int32_t>(mMinStd % 44488u);
    std::int32_t t = 48271 * lo - 3399 * hi;
    if (t < 0)
        t += 2147483647;
    mMinStd = static_cast<std::uint32_t>(t);
    return mMinStd;
}

float SampleGranularOsc::ArrowDraw(std::int32_t arrow)
{
    const float u = Draw();
    if (arrow == 0)
        return -u;
    if (arrow == 1)
        return u;
    return 2.0f * u - 1.0f;
}

float SampleGranularOsc::GrainRate()
{
    GranularPhaseHelper& helper = Child<1>();
    const float r = helper.RateBuffer() != nullptr ? helper.RateBuffer()[0] : 25.0f;
    if (helper.IsSynced())
        return r > 0.0f ? helper.GetTempo() / (240.0f * r) : 1.0f;
    return r;
}

void SampleGranularOsc::ComputeLoopRegion(bool testPosition)
{
    const auto s = static_cast<std::uint32_t>(mCurrentSlot);
    const SmartSampleData& sample = *mSlots[s];
    const auto frames = static_cast<std::uint32_t>(sample.frames);
    const double last = frames > 0 ? double(frames - 1) : 0.0;
    std::int64_t loopStart = std::max<std::int64_t>(mTrimStart, std::int64_t(last * SlotValue(kSlotLoopStart, s)));
    std::int64_t loopEnd = std::min<std::int64_t>(mTrimStop, std::int64_t(last * SlotValue(kSlotLoopStop, s)));
    const std::int64_t minimum = mMinRegion;
    if (loopEnd < loopStart + minimum)
    {
        if (std::int64_t(mTrimStop) < loopStart + minimum)
        {
            loopEnd = mTrimStop;
            loopStart = std::max<std::int64_t>(0, std::int64_t(mTrimStop) - minimum);
        }
        else
            loopEnd = loopStart + minimum;
    }
    mLoopStart = static_cast<std::uint32_t>(loopStart);
    mLoopEnd = static_cast<std::uint32_t>(loopEnd);

    if (testPosition && SlotValue(kSlotLoopOn, s) > 0.5f)
    {
        const double p = mPos[0][0];
        if (mReverse ? p < mLoopStart : p > mLoopEnd)
            mLoopActive = false;
    }
    const std::int64_t span = loopEnd - loopStart;
    std::int64_t room = 0;
    if (mLoopType == 0)
        room = mReverse ? std::int64_t(mTrimStop) - loopEnd : loopStart - std::int64_t(mTrimStart);
    else
        room = std::min(std::int64_t(mTrimStop) - loopEnd, loopStart - std::int64_t(mTrimStart));
    const float limit = float(std::max<std::int64_t>(0, std::min(span, room)));
    mCrossFade = std::clamp(SlotValue(kSlotCrossFade, s) * float(span), 0.0f, limit);
}

void SampleGranularOsc::StartPlayback(const ProcessContext& context, Callback place, bool restartOnly)
{
    if (mCurrentSlot < 0)
    {
        if (!restartOnly)
            mChannels = 0;
        return;
    }
    const auto s = static_cast<std::uint32_t>(mCurrentSlot);
    const SmartSampleData& sample = *mSlots[s];
    if (!restartOnly)
    {
        mChannels = static_cast<std::uint32_t>(std::clamp(sample.channels, 0, 2));
        mReverse = SlotValue(kSlotReverse, s) > 0.5f;
        mLoopActive = SlotValue(kSlotLoopOn, s) > 0.5f;
        mLoopType = static_cast<std::int32_t>(SlotValue(kSlotLoopType, s));
    }
    const auto frames = static_cast<std::uint32_t>(sample.frames);
    mMinRegion = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(sample.sampleRate * 0.001f));
    const double usable = double(std::max<std::uint32_t>(frames, 2) - 2);
    std::int64_t trimStart = std::int64_t(usable * SlotValue(kSlotTrimStart, s));
    std::int64_t trimStop = std::int64_t(usable * SlotValue(kSlotTrimStop, s));
    const std::int64_t minimum = mMinRegion;
    if (trimStop < trimStart + minimum)
    {
        if (std::int64_t(frames) < trimStart + minimum)
        {
            trimStop = frames;
            trimStart = std::max<std::int64_t>(0, std::int64_t(frames) - minimum);
        }
        else
            trimStop = trimStart + minimum;
    }
    mTrimStart = static_cast<std::uint32_t>(trimStart);
    mTrimStop = static_cast<std::uint32_t>(trimStop);
    mStartPos = mReverse ? mTrimStop : mTrimStart;
    mEndPos = mReverse ? mTrimStart : mTrimStop;

    if (!mGranular)
        ComputeLoopRegion(false);
    (this->*place)(context);

    const std::uint32_t channels = std::min<std::uint32_t>(mChannels, 2);
    for (std::uint32_t k = 1; k < kMaxVoices; ++k)
    {
        const double shift = (1.0 + Draw()) * double(800 - 100 * k);
        for (std::uint32_t c = 0; c < channels; ++c)
            mPos[k][c] += mReverse ? -shift : shift;
    }
    if (!mGranular)
        ComputeLoopRegion(true);
    if (!restartOnly)
        mEndFade = std::clamp(mSampleRate * 0.01f, 0.0f, frames > 0 ? float(frames - 1) : 0.0f);
    if (restartOnly)
        return;
    for (std::uint32_t v = 0; v < kMaxVoices; ++v)
        for (std::uint32_t c = 0; c < 2; ++c)
        {
            mDirection[v][c] = 0;
            mCrossed[v][c] = false;
            mFinished[v][c] = false;
        }
}

void SampleGranularOsc::UpdatePlaybackIncrement(float coarse, float fine)
{
    const auto s = static_cast<std::uint32_t>(mCurrentSlot);
    const SmartSampleData& sample = *mSlots[s];
    mRootFrequency = SlotValue(kSlotRootNote, s);
    mPlaybackFrequency = mMasterTune * KeyFrequency() *
                         std::exp2((fine + coarse + SlotValue(kSlotFine, s) + SlotValue(kSlotTranspose, s)) / 12.0f);
    const float increment = mPlaybackFrequency * sample.sampleRate / (std::max(mRootFrequency, 0.01f) * mSampleRate);
    mIncrement = std::clamp(increment, 0.00390625f, 256.0f);
    if (mReverse)
        mIncrement = -mIncrement;
}

void SampleGranularOsc::NewVoicePositions(std::uint32_t voices, std::uint32_t added)
{
    for (std::uint32_t i = voices - std::min(added, voices); i < voices; ++i)
    {
        const double shift = (1.0 + double(Draw()) * mPhaseControl) * double(8 - i) * 100.0;
        for (std::uint32_t c = 0; c < std::min<std::uint32_t>(mChannels, 2); ++c)
            mPos[i][c] = std::clamp(mPos[0][c] + (mReverse ? -shift : shift), 0.0, double(mTrimStop));
    }
}

bool SampleGranularOsc::AudioPass(const ProcessContext& c)
{
    SetParameterValue(Position(kGateOut), 0.0f);
    if (mCurrentSlot < 0)
        return true;
    const std::uint32_t n = std::min(c.frameCount, mMaxFrames);
    float* outL = c.Output(0);
    float* outR = c.Output(1);
    if (n == 0 || outL == nullptr || outR == nullptr)
        return true;
    mTempo = c.tempo;
    mArenaWritten = true;
    const auto row = [this](std::uint32_t r) { return mArena.data() + std::size_t(r) * mRowLength; };

    // Tilt filter and the smoothed amounts.
    if (mFilterSmoother.mCurrent != mFilterSmoother.mTarget)
        UpdateFilterCoefficients(mFilterSmoother.Next());
    mGainSmoother.Process(row(kRowGain), n);
    mPanSmoother.Process(row(kRowPan), n);
    mRingSmoother.Process(row(kRowRing), n);
    mDryWetSmoother.Process(row(kRowDryWet), n);
    mInharmonicitySmoother.Process(row(kRowInharmonicity), n);

    // The grain clock, its rate offset by the density spread and input 8.
    mRateInput.sample = mDensityOffset + (c.IsInputLive(kRateIn) ? c.inputs[kRateIn][0] : 0.0f);
    float* rateInputs[1] = {mRateInput.Buffer()};
    RunModule(Child<1>(), c.WithChannels(rateInputs, 1, nullptr, 0));

    // Unison voices.
    std::uint32_t voices = 1;
    const float* ratios = mUnitRatios.data();
    const float* gainsL[kMaxVoices];
    const float* gainsR[kMaxVoices];
    bool unisonStereo = false;
    Unison& unison = Child<0>();
    if (mFxUnison)
    {
        const std::uint32_t count = ChannelsFrom(c, kUnisonIn, 5);
        RunModule(unison, c.WithChannels(count != 0 ? c.inputs + kUnisonIn : nullptr, count, nullptr, 0));
        voices = std::clamp<std::uint32_t>(unison.activeVoices, 1, kMaxVoices);
        ratios = unison.ratios.data();
        for (std::uint32_t v = 0; v < voices; ++v)
        {
            gainsL[v] = unison.leftGains[v];
            gainsR[v] = unison.rightGains[v];
        }
        unisonStereo = unison.stereoActive;
        if (unison.newVoices > 0)
            NewVoicePositions(voices, unison.newVoices);
    }
    else
    {
        SetParameter(Unison::kOn, 0.0f);
        gainsL[0] = mUnitGains.data();
        gainsR[0] = mUnitGains.data();
    }

    const auto slot = static_cast<std::uint32_t>(mCurrentSlot);
    const SmartSampleData& sample = *mSlots[slot];
    if (mFxCrusher && !mCrushPitchFollow)
    {
        const float d = OwnModulated(c, kBitCrushDecimate, kBitCrushDecimateIn);
        mCrushPeriod = d > 1.0f ? std::max(d * 2.2675737e-5f * sample.sampleRate, 1.0f) : 1.0f;
    }

    // Pitch.
    float coarse = OwnModulated(c, kCoarse, kCoarseIn);
    if (mQuantize && c.IsInputLive(kCoarseIn))
    {
        const float c0 = OwnValue(kCoarse);
        coarse = QuantizeSemitones(std::round(coarse - c0)) + c0;
    }
    const float fine = OwnModulated(c, kFine, kFineIn);
    const float key = KeyFrequency();
    const float pitch =
        mMasterTune * key *
        std::exp2((fine + coarse + SlotValue(kSlotFine, slot) + SlotValue(kSlotTranspose, slot)) / 12.0f);

    // Modulation oscillators, one per unison voice, or the cross-modulation input.
    if (!mCrossMod)
    {
        const bool fixed = mModOscTuningMode == 2 || mModOscTuningMode == 3;
        float base = pitch;
        if (mModOscTuningMode == 1)
            base = mMasterTune * key;
        else if (mModOscTuningMode == 2)
            base = mMasterTune * OwnModulated(c, kModOscFreq, kModOscIn0);
        else if (mModOscTuningMode == 3)
            base = pitch * ModOsc::Ratio(static_cast<std::int64_t>(OwnModulated(c, kModOscRatio, kModOscIn0)));
        float* in0 = fixed ? nullptr : c.Input(kModOscIn0);
        float* in1 = c.Input(kModOscIn1);
        for (std::uint32_t v = 0; v < voices; ++v)
        {
            mModOscInputs[v] = {in0, in1};
            float* outs[3] = {row(kRowModOsc + 3 * v), row(kRowModOsc + 3 * v + 1), row(kRowModOsc + 3 * v + 2)};
            mModOscs[v]->SetParameterValue(ModOsc::kFreq, std::clamp(ratios[v] * base, 0.01f, 40000.0f));
            RunModule(*mModOscs[v], c.WithChannels(mModOscInputs[v].data(), 2, outs, 3));
        }
    }
    else
    {
        const float* cross = c.Input(kCrossModIn);
        for (std::uint32_t v = 0; v < voices; ++v)
        {
            float* dst = row(kRowModOsc + 3 * v);
            if (cross != nullptr)
                std::memcpy(dst, cross, sizeof(float) * n);
            else
                std::fill_n(dst, n, 0.0f);
        }
    }
    if (float* modOut = c.Output(2))
        std::memcpy(modOut, row(kRowModOsc), sizeof(float) * n);

    // Volumes, silent once settled on their floor.
    mMainVolumeSmoother.SetTarget(DecibelsToGain(OwnModulated(c, kMainVolume, kMainVolumeIn)));
    mModOscVolumeSmoother.SetTarget(DecibelsToGain(OwnModulated(c, kModOscVolume, kModOscVolumeIn)));
    const auto fillVolume = [n](SmootherInterpLPF& s, float* out, float floor, bool forceSilent) {
        s.Process(out, n);
        const bool settledOnFloor = s.mCurrent == s.mTarget && std::fabs(s.mTarget - double(floor)) < 1e-9;
        if (forceSilent || settledOnFloor)
        {
            std::fill_n(out, n, 0.0f);
            return false;
        }
        return true;
    };
    fillVolume(mMainVolumeSmoother, row(kRowMainVolume), mMainVolumeFloor, false);
    const bool modOscAudible = fillVolume(mModOscVolumeSmoother, row(kRowModOscVolume), mModOscVolumeFloor, mCrossMod);

    if (mGranular)
        RenderGrains(c, ratios, gainsL, gainsR, unisonStereo, voices, coarse, fine);
    else
        RenderSamples(c, voices, gainsL, gainsR, ratios, unisonStereo, coarse, fine);

    // The modulation oscillators heard directly.
    if (modOscAudible)
    {
        const float* volume = row(kRowModOscVolume);
        for (std::uint32_t v = 0; v < voices; ++v)
        {
            const float* m = row(kRowModOsc + 3 * v);
            for (std::uint32_t i = 0; i < n; i += 4)
            {
                const __m128 vm = _mm_mul_ps(_mm_loadu_ps(volume + i), _mm_loadu_ps(m + i));
                _mm_storeu_ps(outL + i,
                              _mm_add_ps(_mm_loadu_ps(outL + i), _mm_mul_ps(vm, _mm_loadu_ps(gainsL[v] + i))));
                _mm_storeu_ps(outR + i,
                              _mm_add_ps(_mm_loadu_ps(outR + i), _mm_mul_ps(vm, _mm_loadu_ps(gainsR[v] + i))));
            }
        }
    }

    if (mFxRing)
    {
        const float* a = row(kRowRing);
        const float* r = row(kRowModOsc);
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 boost = _mm_set1_ps(0.41253754f);
        for (std::uint32_t i = 0; i < n; i += 4)
        {
            const __m128 va = _mm_loadu_ps(a + i);
            const __m128 factor = _mm_mul_ps(_mm_add_ps(one, _mm_mul_ps(boost, va)),
                                             _mm_add_ps(_mm_mul_ps(va, _mm_loadu_ps(r + i)), _mm_sub_ps(one, va)));
            _mm_storeu_ps(outL + i, _mm_mul_ps(_mm_loadu_ps(outL + i), factor));
            _mm_storeu_ps(outR + i, _mm_mul_ps(_mm_loadu_ps(outR + i), factor));
        }
        if (mDoubleCrossMod)
        {
            const __m128 hi = _mm_set1_ps(1.9952623f);
            const __m128 lo = _mm_set1_ps(-1.9952623f);
            for (std::uint32_t i = 0; i < n; i += 4)
            {
                _mm_storeu_ps(outL + i, _mm_max_ps(lo, _mm_min_ps(hi, _mm_loadu_ps(outL + i))));
                _mm_storeu_ps(outR + i, _mm_max_ps(lo, _mm_min_ps(hi, _mm_loadu_ps(outR + i))));
            }
        }
    }

    if (mGate)
    {
        mGateCounter += n;
        if (mGateCounter > mGateLength)
            mGate = false;
    }
    SetParameterValue(Position(kGateOut), mGate ? 1.0f : 0.0f);
    return true;
}

void SampleGranularOsc::RenderSamples(const ProcessContext& c, std::uint32_t voices, const float* const* gainsL,
                                      const float* const* gainsR, const float* ratios, bool unisonStereo, float coarse,
                                      float fine)
{
    const std::uint32_t n = std::min(c.frameCount, mMaxFrames);
    float* outL = c.Output(0);
    float* outR = c.Output(1);
    const auto row = [this](std::uint32_t r) { return mArena.data() + std::size_t(r) * mRowLength; };
    UpdatePlaybackIncrement(coarse, fine);
    std::fill_n(outL, n, 0.0f);
    std::fill_n(outR, n, 0.0f);

    const auto slot = static_cast<std::uint32_t>(mCurrentSlot);
    const SmartSampleData& sample = *mSlots[slot];
    const auto frames = static_cast<std::uint32_t>(std::min<std::uint64_t>(sample.frames, sample.left.size()));
    const std::uint32_t channels = std::min<std::uint32_t>(mChannels, 2);
    const bool monoSample = channels == 1;
    const double fmLimit = frames >= 2 ? double(frames - 2) : 0.0;
    const float fmScale = mFxFM ? 4000.0f * mFMAmount / std::max(mRootFrequency, 0.01f) : 0.0f;
    const double loopStart = mLoopStart;
    const double loopEnd = mLoopEnd;
    const float x = mCrossFade;
    const int reverseFlag = mReverse ? 1 : 0;

    for (std::uint32_t ch = 0; ch < channels; ++ch)
    {
        const float* data = ChannelData(sample, ch);
        for (std::uint32_t v = 0; v < voices; ++v)
        {
            double p = mPos[v][ch];
            const double step = double(ratios[v]) * double(mIncrement);
            const float* fm = mFxFM ? row(kRowModOsc + 3 * v) : nullptr;
            const float* gl = gainsL[v];
            const float* gr = gainsR[v];
            if (!mLoopActive)
            {
                if (mFinished[v][ch])
                    continue;
                for (std::uint32_t i = 0; i < n; ++i)
                {
                    float s = ReadInterp(data, frames, p);
                    const double dist = mReverse ? p - double(mTrimStart) : double(mTrimStop) - p;
                    if (mEndFade != 0.0f && dist >= 0.0 && double(mEndFade) - dist >= 0.0)
                        s *= static_cast<float>(dist / double(mEndFade));
                    if (monoSample)
                    {
                        outL[i] += gl[i] * s;
                        outR[i] += gr[i] * s;
                    }
                    else
                        (ch == 0 ? outL : outR)[i] += (ch == 0 ? gl : gr)[i] * s;
                    p += step;
                    const bool finished = mReverse ? p <= double(mTrimStart) : p >= double(mTrimStop);
                    if (fm != nullptr)
                        p = std::clamp(p + double(fm[i] * fmScale), 0.0, fmLimit);
                    if (finished)
                    {
                        mFinished[v][ch] = true;
                        break;
                    }
                }
            }
            else
            {
                std::int32_t& state = mDirection[v][ch];
                for (std::uint32_t i = 0; i < n; ++i)
                {
                    float s = ReadInterp(data, frames, p);
                    const bool up = state == reverseFlag;
                    const double dist = up ? loopEnd - p : p - loopStart;
                    if (x != 0.0f && dist > 0.0 && double(x) - dist > 0.0)
                    {
                        double p2;
                        if (mLoopType == 0)
                            p2 = mReverse ? loopEnd + dist : loopStart - dist;
                        else if (!mReverse)
                            p2 = state == 0 ? loopEnd + dist : loopStart - dist;
                        else
                            p2 = state == 0 ? loopStart - dist : loopEnd + 1.0 + dist;
                        const float s2 = ReadInterp(data, frames, p2);
                        const float theta1 = float((double(x) - dist) / double(x)) * kRenderHalfPi;
                        const float theta2 = float(dist / double(x)) * kRenderHalfPi;
                        s = s2 * CubicSine(theta1) + s * CubicSine(theta2);
                    }
                    if (monoSample)
                    {
                        outL[i] += gl[i] * s;
                        outR[i] += gr[i] * s;
                    }
                    else
                        (ch == 0 ? outL : outR)[i] += (ch == 0 ? gl : gr)[i] * s;
                    p += state == 1 ? -step : step;
                    if (up && p >= loopEnd)
                    {
                        p = mLoopType == 1 ? 2.0 * loopEnd - p : p - loopEnd + loopStart;
                        state = mLoopType != reverseFlag ? 1 : 0;
                        mCrossed[v][ch] = true;
                    }
                    else if (!up && p <= loopStart)
                    {
                        p = mLoopType == 1 ? 2.0 * loopStart - p : p - loopStart + loopEnd;
                        state = (mLoopType == 1 && mReverse) ? 1 : 0;
                        mCrossed[v][ch] = true;
                    }
                    if (fm != nullptr)
                        p = std::clamp(p + double(fm[i] * fmScale), 0.0, fmLimit);
                }
            }
            mPos[v][ch] = p;
        }
    }

    if (mLoopActive)
    {
        bool all = true;
        for (std::uint32_t ch = 0; ch < channels; ++ch)
            for (std::uint32_t v = 0; v < voices; ++v)
                all = all && mCrossed[v][ch];
        if (all)
        {
            ComputeLoopRegion(false);
            for (auto& crossed : mCrossed)
                crossed[0] = crossed[1] = false;
            if (mReleaseAtLoopEnd)
            {
                mLoopActive = false;
                mReleaseAtLoopEnd = false;
            }
        }
    }

    // Output chain.
    const bool stereo = mFxUnison ? !(!unisonStereo && channels == 1 && !c.IsInputLive(kUnisonIn)) : channels == 2;
    SetParameter(Position(kIsStereo), stereo ? 1.0f : 0.0f);
    mTilt.Process(outL, n, 0);
    if (stereo)
        mTilt.Process(outR, n, 1);
    if (mFxCrusher)
    {
        if (mCrushPitchFollow)
        {
            const float d = OwnModulated(c, kBitCrushDecimate, kBitCrushDecimateIn);
            mCrushPeriod = std::max(d * 0.0029662764f * sample.sampleRate / std::max(mPlaybackFrequency, 0.01f), 1.0f);
        }
        ApplyBitCrusher(outL, outR, stereo ? 2 : 1, 0, n, mCrushPeriod, 1.0f / mCrushPeriod, mCrush, mCrushState);
    }
    if (mFxResonator)
    {
        ResonatorBank& bank = Banks()[0][0];
        const float* inharmonicity = row(kRowInharmonicity);
        const float* dryWet = row(kRowDryWet);
        bank.Tune(mPlaybackFrequency * std::exp2(mResonatorCoarse / 12.0f), inharmonicity[0], mResonatorQ, mSampleRate);
        for (std::uint32_t ch = 0; ch < (stereo ? 2u : 1u); ++ch)
        {
            float* out = ch == 0 ? outL : outR;
            for (std::uint32_t i = 0; i < n; ++i)
            {
                const float wet = bank.Run(out[i], ch) / std::clamp(inharmonicity[i], 1.0f, 2.0f);
                out[i] += dryWet[i] * (wet - out[i]);
            }
        }
    }
    if (!stereo)
        std::memcpy(outR, outL, sizeof(float) * n);
    const bool panned = SlotValue(kSlotPan, slot) != 0.5f;
    SetParameter(Position(kIsStereo), (stereo || panned) ? 1.0f : 0.0f);

    const float* gain = row(kRowGain);
    const float* pan = row(kRowPan);
    const float* volume = row(kRowMainVolume);
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 one = _mm_set1_ps(1.0f);
    for (std::uint32_t i = 0; i < n; i += 4)
    {
        const __m128 g = _mm_mul_ps(two, _mm_mul_ps(_mm_loadu_ps(volume + i), _mm_loadu_ps(gain + i)));
        const __m128 pn = _mm_loadu_ps(pan + i);
        _mm_storeu_ps(outL + i, _mm_mul_ps(_mm_loadu_ps(outL + i), _mm_mul_ps(g, _mm_sub_ps(one, pn))));
        _mm_storeu_ps(outR + i, _mm_mul_ps(_mm_loadu_ps(outR + i), _mm_mul_ps(g, pn)));
    }
}

void SampleGranularOsc::SpawnGrains(const ProcessContext& c, std::uint32_t m, std::uint32_t voices, const float* ratios,
                                    float coarse, float fine)
{
    if (!mGate)
    {
        mGate = true;
        mGateCounter = 0;
    }
    const std::int32_t sampleMode = static_cast<std::int32_t>(OwnValue(kSampleMode));
    if (!(mRoundRobinPerKey && (sampleMode == 4 || sampleMode == 5)))
    {
        if (!mLoaded.empty())
            mRoundRobin = (mRoundRobin + 1) % static_cast<std::uint32_t>(mLoaded.size());
        ChooseSlot(c);
    }
    if (mCurrentSlot < 0)
        return;
    const auto slot = static_cast<std::uint32_t>(mCurrentSlot);
    const SmartSampleData& sample = *mSlots[slot];
    mReverse = SlotValue(kSlotReverse, slot) > 0.5f;
    StartPlayback(c, &SampleGranularOsc::ResetPositions, true);

    const double start = mStartPos;
    const double end = mEndPos;
    const double span = std::fabs(end - start);
    const double speed = mSpeed;
    double t = start + mScanOffset + (end - start) * double(OwnModulated(c, kStart, kStartIn));
    if (t == end)
        t = mReverse ? end + 1.0 : end - 1.0;
    else if (!mReverse)
    {
        if (t == start && speed < 0.0)
            t = end - 1.0;
        else
        {
            if (t > end)
                t -= span;
            if (t < start)
                t += span;
        }
    }
    else
    {
        if (t == start)
            t = speed <= 0.0 ? start - 1.0 : end + 1.0;
        else
        {
            if (t < end)
                t += span;
            if (t > start)
                t -= span;
        }
    }
    const double startFrame = std::trunc(t);

    UpdatePlaybackIncrement(coarse, fine);

    GranularPhaseHelper& helper = Child<1>();
    if (mDensityArrow == 0)
    {
        const float u = Draw();
        mDensityOffset = helper.GetParameterValue(IGenerator::kMidiSync) != 0.0f
                             ? (0.9f - 0.8f * u * u) * mRandomDensity
                             : (0.2f + 0.6f * u) * mRandomDensity;
    }
    else
        mDensityOffset = 0.0f;

    struct Draws
    {
        float pitchRatio;
        double startOffset;
        float sizeMs;
    };
    const auto drawShape = [&]() {
        Draws d{};
        const float r1 = Draw() * 100.0f;
        const float r2 = Draw() * 100.0f;
        const float x = mPitchArrow == 0 ? (r1 + r2) * 0.5f : (mPitchArrow == 1 ? -(r1 + r2) * 0.5f : r1 - r2);
        float semitones = mRandomPitch * 0.01f * std::clamp(37.0f * x, -3600.0f, 3600.0f);
        if (mQuantize)
            semitones = QuantizeSemitones(semitones);
        d.pitchRatio = std::exp2(semitones / 12.0f);
        d.startOffset = (end - start) * double(ArrowDraw(mStartArrow)) * double(mRandomStart);
        float size = mAbsoluteSizeMs;
        if (mSizeMode >= 1 && mSizeMode <= 3)
            size = mSyncedSizeSeconds * 1000.0f;
        else if (mSizeMode >= 4)
            size = mSizeRatio * 1000.0f / std::max(GrainRate(), 1e-3f);
        const float w = ArrowDraw(mSizeArrow);
        if (w > 0.0f)
            size += (2000.0f - size) * w * mRandomSize;
        else if (w < 0.0f)
            size += (size - 1.0f) * w * mRandomSize;
        d.sizeMs = size;
        return d;
    };
    const Draws left = drawShape();
    const std::uint32_t s1 = NextMinStd();
    const std::uint32_t s2 = NextMinStd();
    const double direction = ((double(s2) - 1.0) * 2147483646.0 + (double(s1) - 1.0)) * 2.1684043490099767e-19;
    const float u1 = Draw();
    const float u2 = Draw();
    const float attenuation = std::fabs(u1 - u2) * 7.9726276f * mRandomVolume;
    const float g = std::exp2(SlotValue(kSlotGain, slot) * kDecibelsToLog2 - attenuation);
    const float pan = SlotValue(kSlotPan, slot);
    const float panOffset = mRandomPan * 0.5f * (2.0f * Draw() - 1.0f);

    const auto envelope = std::clamp(static_cast<std::int32_t>(OwnValue(kEnvelope)), 0, 7);
    const float e = OwnModulated(c, kEnvelopeParam, kEnvelopeParamIn);
    const float mShape = 0.999f * e + 0.001f;
    float shapeA = mShape;
    float shapeB = 0.0f;
    switch (envelope)
    {
    case 0:
        shapeA = 0.998f * e + 0.001f;
        break;
    case 1:
        shapeA = mShape * 0.5f;
        break;
    case 2:
        shapeA = mShape * 0.5f;
        shapeB = mShape;
        break;
    case 3:
        shapeA = 16.0f / (mShape * mShape);
        break;
    case 4:
        shapeA = 0.9f * e + 0.1f;
        break;
    case 5:
    case 6:
        shapeB = 1.0f / (std::exp(10.0f * mShape) - 1.0f);
        break;
    default:
        shapeB = 1.0f / (std::exp(-10.0f * mShape) - 1.0f);
        break;
    }

    const bool pairs = mPanMode == 1;
    Draws right = left;
    if (pairs)
    {
        const Draws other = drawShape();
        right.pitchRatio = (other.pitchRatio - left.pitchRatio) * mWidth + left.pitchRatio;
        right.startOffset = (other.startOffset - left.startOffset) * double(mWidth) + left.startOffset;
        right.sizeMs = (other.sizeMs - left.sizeMs) * mWidth + left.sizeMs;
    }

    const double trimStart = mTrimStart;
    const double trimStop = mTrimStop;
    const auto frames = static_cast<std::uint32_t>(std::min<std::uint64_t>(sample.frames, sample.left.size()));
    const float* dataL = ChannelData(sample, 0);
    const float* dataR = ChannelData(sample, 1);
    const float resonatorCoarse = std::exp2(mResonatorCoarse / 12.0f);
    const float* inharmonicity = mArena.data() + std::size_t(kRowInharmonicity) * mRowLength;
    std::uint32_t pairBanks[2] = {0, 0};

    for (std::uint32_t k = 0; k < voices; ++k)
    {
        GrainPool& pool = *mPools[k];
        if (pool.Count() >= mCapacity)
            continue;
        for (std::uint32_t side = 0; side < (pairs ? 2u : 1u); ++side)
        {
            const Draws& d = side == 0 ? left : right;
            double n0 = std::clamp(startFrame + d.startOffset, trimStart, trimStop);
            const double offset = mReverse ? -kVoiceGrainOffsets[k] : kVoiceGrainOffsets[k];
            const double base = std::clamp(n0 + offset, trimStart, trimStop);
            const double remaining = mReverse ? base - end : end - base;
            const double increment = double(mIncrement) * double(ratios[k]) * double(d.pitchRatio);
            double length =
                double(std::clamp(d.sizeMs, 1.0f, 2000.0f)) * 0.001 * double(mSampleRate) * std::fabs(increment);
            length = std::clamp(length, 0.0, std::max(remaining, 0.0));
            if (!(length > 0.0) || pool.Count() >= mCapacity)
                continue;
            const std::uint16_t index = pool.Take();
            if (index == GrainPool::kNone)
                continue;
            GrainRecord& grain = pool[index];
            const double sign = mReverse ? -1.0 : 1.0;
            if (direction < mRandomDirection)
            {
                grain.nominal = base;
                grain.endPosition = base + sign * length;
                grain.increment = increment;
            }
            else
            {
                grain.nominal = base + sign * std::trunc(length);
                grain.endPosition = base;
                grain.increment = -increment;
            }
            grain.read = grain.nominal;
            grain.origin = base;
            grain.length = static_cast<float>(length);
            grain.firstSample = m;
            grain.rootFrequency = std::max(mRootFrequency, 0.01f);
            grain.left = dataL;
            grain.right = dataR;
            grain.frames = frames;
            grain.slot = mCurrentSlot;
            if (!pairs)
            {
                grain.gainLeft = (1.0f - pan) * (0.5f - panOffset) * 4.0f * g;
                grain.gainRight = pan * (0.5f + panOffset) * 4.0f * g;
            }
            else
            {
                grain.gainLeft = side == 0 ? (1.0f - pan) * 2.0f * g : 0.0f;
                grain.gainRight = side == 0 ? 0.0f : pan * 2.0f * g;
            }
            grain.envelope = envelope;
            grain.shapeA = shapeA;
            grain.shapeB = shapeB;
            grain.reverseSlot = mReverse;
            grain.movesDown = grain.increment < 0.0;
            if (mFxResonator)
            {
                // The first voice picks the bank of each grain of this
                // trigger and moves the counter on; every voice tunes that
                // bank among its own, whose modes ring only its grains.
                if (k == 0)
                {
                    pairBanks[side] = mBankCounter;
                    mBankCounter = (mBankCounter + 1) % 5;
                }
                grain.bank = pairBanks[side];
                Banks()[k][grain.bank].Tune(mPlaybackFrequency * d.pitchRatio * resonatorCoarse, inharmonicity[0],
                                            mResonatorQ, mSampleRate);
            }
            else if (mFxCrusher)
            {
                float period = mCrushPeriod;
                if (mCrushPitchFollow)
                    period = std::max(OwnValue(kBitCrushDecimate) * 0.0029662764f * sample.sampleRate /
                                          std::max(mPlaybackFrequency * d.pitchRatio, 0.01f),
                                      1.0f);
                grain.period = period;
                grain.inversePeriod = 1.0f / period;
            }
            ++mGrainsStarted;
        }
        if (pool.Count() >= mCapacity)
            KillOldest(k, pairs ? 2 : 1);
    }
}

void SampleGranularOsc::RenderPool(std::uint32_t voice, std::uint32_t n, const float* gainL, const float* gainR,
                                   float* outL, float* outR, std::uint32_t channelCount)
{
    GrainPool& pool = *mPools[voice];
    const auto row = [this](std::uint32_t r) { return mArena.data() + std::size_t(r) * mRowLength; };
    float* valuesL = row(kRowGrainLeft);
    float* valuesR = row(kRowGrainRight);
    float* window = row(kRowWindow);
    double* positions = mReadPositions.data();
    const float* fm = mFxFM ? row(kRowModOsc + 3 * voice) : nullptr;
    const float fmAmount = mFMAmount * 4000.0f;

    for (std::uint16_t index = pool.Oldest(); index != GrainPool::kNone; index = pool[index].next)
    {
        GrainRecord& g = pool[index];
        const std::uint32_t first = std::min(g.firstSample, n);
        const double p0 = g.nominal;

        // The samples this grain sounds, with their read positions: the
        // nominal position of sample i is p0 + (i - first) increments; under
        // frequency modulation the read position runs on by itself.
        std::uint32_t stop = first;
        double q = g.read;
        const double fmLimit = g.frames >= 2 ? double(g.frames - 2) : 0.0;
        for (std::uint32_t i = first; i < n; ++i)
        {
            const double p = p0 + double(i - first) * g.increment;
            if (g.movesDown ? !(p > g.endPosition) : !(p < g.endPosition))
            {
                g.finished = true;
                break;
            }
            if (g.killed && g.lastWindow - float(i - first + 1) * mKillStep <= 0.0f)
            {
                g.finished = true;
                break;
            }
            positions[i] = fm != nullptr ? q : p;
            if (fm != nullptr)
                q = std::clamp(q + g.increment + double(fm[i] * fmAmount / g.rootFrequency), 0.0, fmLimit);
            stop = i + 1;
        }
        g.nominal = p0 + double(stop - first) * g.increment;
        g.read = fm != nullptr ? q : g.nominal;
        g.firstSample = 0;
        if (stop == first)
            continue;

        // Windows and reads four samples at a time over the groups that
        // hold [first, stop); lanes outside it are computed but not mixed.
        const std::uint32_t begin = first & ~3u;
        const std::uint32_t end = (stop + 3u) & ~3u;
        for (std::uint32_t i = begin; i < first; ++i)
            positions[i] = positions[first];
        for (std::uint32_t i = stop; i < end; ++i)
            positions[i] = positions[stop - 1];
        if (g.killed)
            GrainFade(g.lastWindow, mKillStep, first, window, begin, end);
        else
        {
            // Window phase t = (p - origin) / length, measured backwards for
            // a reversed slot, clamped to [0, 1].
            const __m128d startV = _mm_set1_pd(p0);
            const __m128d incrementV = _mm_set1_pd(g.increment);
            const __m128d originV = _mm_set1_pd(g.origin);
            const __m128 inverseLength = _mm_set1_ps(1.0f / std::max(g.length, 1e-6f));
            for (std::uint32_t i = begin; i < end; i += 4)
            {
                const double k = double(i) - double(first);
                const __m128d p01 = _mm_add_pd(startV, _mm_mul_pd(_mm_setr_pd(k, k + 1.0), incrementV));
                const __m128d p23 = _mm_add_pd(startV, _mm_mul_pd(_mm_setr_pd(k + 2.0, k + 3.0), incrementV));
                const __m128d o01 = g.reverseSlot ? _mm_sub_pd(originV, p01) : _mm_sub_pd(p01, originV);
                const __m128d o23 = g.reverseSlot ? _mm_sub_pd(originV, p23) : _mm_sub_pd(p23, originV);
                const __m128 t = _mm_mul_ps(_mm_movelh_ps(_mm_cvtpd_ps(o01), _mm_cvtpd_ps(o23)), inverseLength);
                _mm_storeu_ps(window + i, _mm_min_ps(_mm_max_ps(t, _mm_setzero_ps()), _mm_set1_ps(1.0f)));
            }
            const GrainWindowShape shape{g.envelope, g.shapeA, g.shapeB, g.length, mAttackFrames};
            GrainWindows(shape, window, begin, end);
        }
        g.lastWindow = window[stop - 1];
        GrainReads(g.left, g.frames, positions, valuesL, begin, end);
        if (g.left == g.right)
            std::copy(valuesL + begin, valuesL + end, valuesR + begin);
        else
            GrainReads(g.right, g.frames, positions, valuesR, begin, end);

        if (mFxCrusher)
            ApplyBitCrusher(valuesL, valuesR, channelCount, first, stop, g.period, g.inversePeriod, mCrush, g.crush);
        float* dstL = outL;
        float* dstR = outR;
        if (mFxResonator)
        {
            dstL = row(kRowBanks + 2 * g.bank);
            dstR = row(kRowBanks + 2 * g.bank + 1);
            std::fill(mBankActive[g.bank].begin() + first, mBankActive[g.bank].begin() + stop, 1);
        }
        MixGrain(g.gainLeft, g.gainRight, gainL, gainR, valuesL, valuesR, window, dstL, dstR, first, stop);
    }
    for (std::uint16_t index = pool.Oldest(); index != GrainPool::kNone;)
    {
        const std::uint16_t next = pool[index].next;
        if (pool[index].finished)
            pool.Release(index);
        index = next;
    }
}

void SampleGranularOsc::ResonatorGrainBanks(std::uint32_t voice, std::uint32_t n, float* outL, float* outR, bool stereo)
{
    const float* dryWet = mArena.data() + std::size_t(kRowDryWet) * mRowLength;
    const float* inharmonicity = mArena.data() + std::size_t(kRowInharmonicity) * mRowLength;
    auto& banks = Banks()[voice];
    for (std::uint32_t b = 0; b < banks.size(); ++b)
    {
        ResonatorBank& bank = banks[b];
        for (std::uint32_t ch = 0; ch < (stereo ? 2u : 1u); ++ch)
        {
            const float* in = mArena.data() + std::size_t(kRowBanks + 2 * b + ch) * mRowLength;
            float* out = ch == 0 ? outL : outR;
            for (std::uint32_t i = 0; i < n; ++i)
            {
                const float compensation = 1.0f / std::clamp(inharmonicity[i], 1.0f, 2.0f);
                if (mBankActive[b][i] != 0)
                {
                    const float x =
                        bank.pairStates[ch][1].Tick(bank.pairHigh, bank.pairStates[ch][0].Tick(bank.pairLow, in[i]));
                    out[i] += dryWet[i] * bank.Run(x, ch) * compensation + (1.0f - dryWet[i]) * x;
                }
                else
                    out[i] += dryWet[i] * bank.Run(0.0f, ch) * compensation;
            }
        }
        std::fill_n(mBankActive[b].begin(), n, 0);
    }
}

void SampleGranularOsc::RenderGrains(const ProcessContext& c, const float* ratios, const float* const* gainsL,
                                     const float* const* gainsR, bool unisonStereo, std::uint32_t voices, float coarse,
                                     float fine)
{
    const std::uint32_t n = std::min(c.frameCount, mMaxFrames);
    float* outL = c.Output(0);
    float* outR = c.Output(1);
    std::fill_n(outL, n, 0.0f);
    std::fill_n(outR, n, 0.0f);

    // Over-full pools (after "MaxGrains" was lowered) fade their oldest grains.
    for (std::uint32_t v = 0; v < voices; ++v)
    {
        const std::uint32_t count = mPools[v]->Count();
        if (count <= mCapacity)
            continue;
        std::uint32_t excess = count - mCapacity;
        if (mPanMode == 1)
            excess = std::min(count, (excess + 1) & ~1u);
        KillOldest(v, excess);
    }

    bool stereo = false;
    for (const std::uint32_t s : mLoaded)
        stereo = stereo || (mSlots[s] != nullptr && mSlots[s]->channels == 2) || SlotValue(kSlotPan, s) != 0.5f;
    stereo = stereo || (mRandomPan != 0.0f && mPanMode == 0) || (mWidth != 0.0f && mPanMode == 1) || mFxResonator;
    if (mFxUnison)
        stereo = stereo || unisonStereo || c.IsInputLive(kUnisonIn);
    SetParameter(Position(kIsStereo), stereo ? 1.0f : 0.0f);
    const std::uint32_t channelCount = stereo ? 2 : 1;

    float skip = 0.0f;
    if (mDensityArrow == 1)
    {
        const float rate = GrainRate();
        skip = std::clamp(1.0f - 0.25f / std::max(rate, 1e-6f), 0.25f, 0.95f) * mRandomDensity;
    }

    GranularPhaseHelper& helper = Child<1>();
    const float* triggers = helper.CycleStartBuffer();
    const std::uint32_t points = helper.IsControlRate() ? 1 : n;
    for (std::uint32_t m = 0; m < n; ++m)
    {
        const float u = Draw();
        if (triggers != nullptr && m < points && triggers[m] > 0.5f && (u >= skip || mForceFirst))
        {
            mForceFirst = false;
            SpawnGrains(c, m, voices, ratios, coarse, fine);
            if (mCurrentSlot < 0)
                break;
        }
        if (c.songPosition >= 0.0f)
        {
            mScanOffset += mSpeed;
            const double span = std::fabs(double(mEndPos) - double(mStartPos));
            if (span > 0.0)
            {
                if (mScanOffset >= span)
                    mScanOffset -= span;
                else if (mScanOffset <= -span)
                    mScanOffset += span;
            }
        }
    }

    for (std::uint32_t v = 0; v < voices; ++v)
    {
        if (mFxResonator)
            for (std::uint32_t r = 0; r < 10; ++r)
                std::fill_n(mArena.data() + std::size_t(kRowBanks + r) * mRowLength, n, 0.0f);
        RenderPool(v, n, gainsL[v], gainsR[v], outL, outR, channelCount);
        if (mFxResonator)
            ResonatorGrainBanks(v, n, outL, outR, stereo);
    }

    mTilt.Process(outL, n, 0);
    mTilt.Process(outR, n, 1);
    const float* volume = mArena.data() + std::size_t(kRowMainVolume) * mRowLength;
    for (std::uint32_t i = 0; i < n; i += 4)
    {
        const __m128 vol = _mm_loadu_ps(volume + i);
        _mm_storeu_ps(outL + i, _mm_mul_ps(_mm_loadu_ps(outL + i), vol));
        _mm_storeu_ps(outR + i, _mm_mul_ps(_mm_loadu_ps(outR + i), vol));
    }
}
} // namespace Quilvane::dsp
