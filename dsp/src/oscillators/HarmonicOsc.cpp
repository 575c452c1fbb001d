// The harmonic oscillator's structure, preparation, reset, control pass and
// synthesis. The per-partial gain computation and the layout effects are in
// HarmonicPartialGains.cpp.

#include "DspMath.h"
#include "framework/ModuleModel.h"
#include "oscillators/HarmonicOsc.h"
#include "oscillators/SampleGranularFx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Quilvane::dsp
{
namespace
{
constexpr std::uint32_t kHarmonicLinearMapping = 1;
constexpr std::uint32_t kHarmonicExponentialMapping = 4;
constexpr std::uint32_t kBipolarExpMapping = 5;
constexpr float kUntrackedFrequency = 261.62558f;
constexpr float kOneTwelfth = 0.083333336f;

const std::vector<std::string>& ParameterNames()
{
    static const std::vector<std::string> names = {"HarmNb",
                                                   "Limit",
                                                   "AmpSmoother",
                                                   "Tilt",
                                                   "TiltOffset",
                                                   "OddEven",
                                                   "FormSection",
                                                   "FormDepth",
                                                   "FormAB",
                                                   "FormA",
                                                   "FormB",
                                                   "HiPassOn",
                                                   "LoPassOn",
                                                   "Ratio",
                                                   "FM",
                                                   "SelEffect",
                                                   "ClusterSelect",
                                                   "ClusterWindow",
                                                   "ClusterSize",
                                                   "ClusterDW",
                                                   "PartialSelect",
                                                   "PartialWindow",
                                                   "ParSeFM",
                                                   "ParSeGain",
                                                   "ShepSelect",
                                                   "ShepWindow",
                                                   "ShepPhi",
                                                   "ShepGain",
                                                   "SelStereo",
                                                   "StereoOdd",
                                                   "StereoEven",
                                                   "StereoRndDepth",
                                                   "StereoRndRate",
                                                   "StereoPerDepth",
                                                   "StereoPeriods",
                                                   "Volume",
                                                   "ModOscVolume",
                                                   "ModOscWf",
                                                   "ModOscTuningMode",
                                                   "ModOscCoarse",
                                                   "ModOscFreq",
                                                   "ModOscFine",
                                                   "ModOscRatio",
                                                   "Freq",
                                                   "Coarse",
                                                   "Fine",
                                                   "Quantize",
                                                   "Scale",
                                                   "KeyTrack",
                                                   "MasterTuneFactor",
                                                   "CrossModConnected",
                                                   "ModType",
                                                   "RandPhaseOn",
                                                   "EnableEffect"};
    return names;
}

/** The records before the constructor maps them, made once per process. */
const std::vector<ModuleParam>& HarmonicRecords()
{
    static const std::vector<ModuleParam> records = SharedContinuousRecords(ParameterNames());
    return records;
}

/** Tilt exponent tables, read at x in 0..1 (x times 10, linear between entries). */
constexpr float kPositiveTilt[11] = {0.0f, 0.003f, 0.006f, 0.009f, 0.012f, 0.017f, 0.025f, 0.04f, 0.067f, 0.12f, 1.0f};
constexpr float kNegativeTilt[11] = {0.0f, 0.004f, 0.008f, 0.014f, 0.022f, 0.032f, 0.045f, 0.06f, 0.1f, 0.2f, 1.0f};

float ReadTiltTable(const float (&table)[11], float x)
{
    const float a = std::clamp(x, 0.0f, 1.0f) * 10.0f;
    const auto k = std::min<std::uint32_t>(static_cast<std::uint32_t>(a), 9);
    return table[k] + (table[k + 1] - table[k]) * (a - float(k));
}

/** The partial index at a window edge: rounded up for a lower edge,
    down for an upper one, within 0..bound. */
std::uint32_t WindowIndex(float edge, bool up, std::uint32_t bound)
{
    const float e = up ? std::ceil(edge) : std::floor(edge);
    return static_cast<std::uint32_t>(std::min(std::max(e, 0.0f), float(bound)));
}

/** The controls compared block by block. */
enum Watched : std::uint32_t
{
    kWTiltOffset = 0,
    kWOddEven,
    kWFormDepth,
    kWFormSection,
    kWFormAB,
    kWPartialSelect,
    kWPartialWindow,
    kWParSeGain,
    kWShepSelect,
    kWShepWindow,
    kWShepGain,
    kWClusterSize,
    kWClusterSelect,
    kWClusterWindow,
    kWClusterDW
};
} // namespace

const float* HarmonicOsc::SineTable()
{
    static const std::vector<float> table = [] {
        std::vector<float> t(65537, 0.0f);
        for (std::uint32_t i = 0; i < 65536; ++i)
            t[i] = static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * double(i) / 65536.0));
        return t;
    }();
    return table.data();
}

const HarmonicOsc::FixedRows& HarmonicOsc::Fixed()
{
    static const FixedRows rows = [] {
        FixedRows made{};
        for (std::uint32_t k = 0; k < kPartials; ++k)
            made.plainPosition[k] = float(k);
        // Fixed cluster offsets: every preparation leaves the phase generator
        // in the same state, so voices draw the same random start phases.
        XorShift32 cluster(123456789u);
        made.clusterOffset[0] = 0.0f;
        for (std::uint32_t k = 1; k < kPartials; ++k)
            made.clusterOffset[k] = float(cluster.Next()) * (1.0f / 65536.0f);
        made.clusterState = cluster.state;
        made.weight[0] = 1.0f;
        for (std::uint32_t k = 1; k < kPartials; ++k)
            made.weight[k] = std::min(1.0f, std::max(0.0f, FastPow2(-0.3f * FastLog2(float(k + 1)) + 0.1660964f)));
        return made;
    }();
    return rows;
}

float HarmonicOsc::FastLog2(float x)
{
    int e = 0;
    const float m = 2.0f * std::frexp(x, &e); // m in [1, 2)
    return ((0.16404256f * m - 1.0988653f) * m + 3.148298f) * m + float(e - 1) - 2.2134752f;
}

float HarmonicOsc::FastPow2(float x)
{
    if (!(x >= -126.0f))
        return 0.0f;
    const float i = std::floor(x);
    const float f = x - i;
    const float p = ((0.07944154f * f + 0.22741129f) * f + 0.6931472f) * f + 1.0f;
    return std::ldexp(p, static_cast<int>(std::min(i, 127.0f)));
}

void HarmonicOsc::AdvancePhase(std::uint32_t& phase, float v)
{
    // The step wraps modulo one cycle (2^32); very large increments are cut
    // before the conversion so that it stays defined.
    const double magnitude = std::min(std::fabs(double(v)), 1099511627776.0);
    const auto step = static_cast<std::uint32_t>(static_cast<std::uint64_t>(magnitude * 65536.0));
    phase = v >= 0.0f ? phase + step : phase - step;
}

HarmonicOsc::HarmonicOsc()
    : UnitModule("HarmonicOsc", kInputCount, 3, HarmonicRecords()), mModOsc(ModOsc::CopyWithOwnNoise(ProcessModel([] {
          ModOsc osc("ModOsc");
          osc.SetParamStepped(ModOsc::kSemitone, 73, -36.0f, 1.0f);
          osc.SetParamMapping(ModOsc::kFinetune, kHarmonicLinearMapping, false, -1.0f, 1.0f, 1.0f, 0.5f);
          osc.FreezeRecordsForCopiesThatWrite();
          return osc;
      }))),
      mPartials(std::size_t(kRowCount) * kPartials), mPhases(kPartials), mSteps(kPartials)
{
    const auto linear = [this](std::uint32_t p, float lo, float hi) {
        SetParamMapping(p, kHarmonicLinearMapping, false, lo, hi, 1.0f, 0.5f);
    };
    const auto exponential = [this](std::uint32_t p, float lo, float hi, float curve) {
        SetParamMapping(p, kHarmonicExponentialMapping, false, lo, hi, curve, 0.5f);
    };
    const auto stepped = [this](std::uint32_t p, std::uint32_t n, float first = 0.0f) {
        SetParamStepped(p, n, first, 1.0f);
    };
    exponential(kHarmNb, 1.0f, 512.0f, 8.0f);
    stepped(kLimit, 7);
    stepped(kAmpSmoother, 2);
    linear(kTilt, -1.0f, 1.0f);
    exponential(kTiltOffset, 1.0f, 512.0f, 8.0f);
    linear(kOddEven, -1.0f, 1.0f);
    linear(kFormSection, -1.0f, 1.0f);
    linear(kFormDepth, 0.0f, 2.0f);
    linear(kFormAB, -1.0f, 1.0f);
    stepped(kFormA, 12);
    stepped(kFormB, 12);
    stepped(kHiPassOn, 2);
    stepped(kLoPassOn, 2);
    linear(kRatio, -1.0f, 5.0f);
    linear(kFM, 0.0f, 1.0f);
    stepped(kSelEffect, 3);
    stepped(kClusterSelect, 512, 1.0f);
    stepped(kClusterWindow, 512, 1.0f);
    linear(kClusterSize, 1.0f, 20.0f);
    exponential(kClusterDW, 0.0f, 100.0f, -5.0f);
    exponential(kPartialSelect, 1.0f, 512.0f, 8.0f);
    exponential(kPartialWindow, 1.0f, 1024.0f, 8.0f);
    linear(kParSeFM, -1.0f, 1.0f);
    SetParamMapping(kParSeGain, kBipolarExpMapping, false, -60.0f, 60.0f, 5.0f, 0.5f);
    exponential(kShepSelect, 1.0f, 512.0f, 8.0f);
    exponential(kShepWindow, 1.0f, 1024.0f, 8.0f);
    linear(kShepPhi, 0.0f, 1.0f);
    SetParamMapping(kShepGain, kBipolarExpMapping, false, -60.0f, 60.0f, 5.0f, 0.5f);
    stepped(kSelStereo, 3);
    linear(kStereoOdd, -1.0f, 1.0f);
    linear(kStereoEven, -1.0f, 1.0f);
    for (std::uint32_t p : {kStereoRndDepth, kStereoRndRate, kStereoPerDepth, kStereoPeriods})
        linear(p, 0.0f, 1.0f);
    exponential(kVolume, -70.0f, 0.0f, -1.5f);
    exponential(kModOscVolume, -70.0f, 0.0f, -1.5f);
    stepped(kModOscWf, 10);
    stepped(kModOscTuningMode, 4);
    linear(kModOscCoarse, 0.0f, 1.0f);
    exponential(kModOscFreq, 20.0f, 20000.0f, 4.8554702f);
    linear(kModOscFine, -1.0f, 1.0f);
    stepped(kModOscRatio, static_cast<std::uint32_t>(ModOsc::kRatioCount));
    linear(kFreq, 0.01f, 40000.0f);
    linear(kCoarse, -60.0f, 60.0f);
    linear(kFine, -1.0f, 1.0f);
    stepped(kQuantize, 2);
    stepped(kScale, 4096);
    stepped(kKeyTrack, 2);
    linear(kMasterTuneFactor, 0.0f, 2.0f);
    for (std::uint32_t p : {kCrossModConnected, kModType, kRandPhaseOn, kEnableEffect})
        stepped(p, 2);
    ClearChanged(false);
    SetParameterValue(kMasterTuneFactor, 1.0f);

    mLevelSmoother.mTime = 0.01;
    // The shared tables are built here, never first on the audio thread.
    SineTable();
    Fixed();
    mPrevious.fill(std::numeric_limits<float>::quiet_NaN());
}

HarmonicOsc::~HarmonicOsc() = default;

void HarmonicOsc::WritePendingRows()
{
    if (mPreparedRowsPending)
    {
        float* position = Row(kPosition);
        float* direction = Row(kRndDirection);
        float* bound = Row(kRndBound);
        float* target = Row(kRndNew);
        for (std::uint32_t k = 0; k < kPartials; ++k)
        {
            position[k] = float(k);
            direction[k] = 1.0f - 2.0f * float(k % 2);
            bound[k] = direction[k] * float(mStereoRandomAtPrepare.Next()) * 2.3283064e-10f;
            target[k] = float(mStereoRandomAtPrepare.Next()) * 4.656613e-10f - 1.0f;
        }
        mPreparedRowsPending = false;
    }
    float* phase = Row(kPerPhase);
    for (std::uint32_t band = 0; band < mPendingPhaseBands; ++band)
        std::fill(phase + (band == 0 ? 1u : 8u << (band - 1)), phase + (8u << band), mPendingPhases[band]);
    mPendingPhaseBands = 0;
}

bool HarmonicOsc::Moved(std::uint32_t watched, float value)
{
    if (mPrevious[watched] == value)
        return false;
    mPrevious[watched] = value;
    return true;
}

float HarmonicOsc::ModulatedPosition(const ProcessContext& c, std::uint32_t p, std::uint32_t input)
{
    const float position = params[p].GetNormalized();
    return c.IsInputLive(input) ? std::clamp(position + c.inputs[input][0], 0.0f, 1.0f) : position;
}

void HarmonicOsc::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mSampleRate = sampleRate;
    mMaxFrames = maxFrames;
    const std::size_t rowLength = (maxFrames + 3u) & ~3u;
    ResizeZeroed(mBlocks, 6 * rowLength);
    mSource = mBlocks.data();
    mModOut1 = mSource + rowLength;
    mModOut2 = mModOut1 + rowLength;
    mModGain = mModOut2 + rowLength;
    mDisplayL = mModGain + rowLength;
    mDisplayR = mDisplayL + rowLength;
    mDisplayFrames = 0;

    mModOsc.Prepare(maxFrames, sampleRate);

    mIncrementScale = 65536.0f / sampleRate;
    mI16 = kFrequencyLimit * mIncrementScale;

    const std::uint32_t block = std::max<std::uint32_t>(maxFrames, 1);
    for (SmootherLPF* s :
         {&mRatioSmoother, &mCountSmoother, &mDepthSmoother, &mClusterDWSmoother, &mOddSmoother, &mEvenSmoother})
    {
        s->mSampleRate = sampleRate;
        s->mStepCount = block;
        s->UpdateCoefficients();
    }
    mLevelSmoother.mSampleRate = sampleRate;
    mLevelSmoother.mStepCount = 1;
    mLevelSmoother.SetInterpolationLength(block);
    mLevelSmoother.UpdateCoefficients();

    // The rows are written by the next pass (WritePendingRows); the stereo
    // generator moves on as if they had been drawn now.
    mStereoRandomAtPrepare = mStereoRandom;
    for (std::uint32_t draw = 0; draw < 2 * kPartials; ++draw)
        mStereoRandom.Next();
    mPreparedRowsPending = true;
    mPhaseRandom.state = Fixed().clusterState;

    mPeriodicStep = 254016.016f / sampleRate;
    mFMScale = 262144000.0f / sampleRate;
    mFloorGain = DecibelsToGainPow(-70.0f);

    const float blocksPerSecond = sampleRate / float(block);
    for (std::uint32_t j = 0; j < 12; ++j)
    {
        const float x = std::clamp(1.0f - float(j) * 0.083333336f, 0.0f, 1.0f);
        const float time = 0.4f * (std::exp(5.0f * x) - 1.0f) / (std::exp(5.0f) - 1.0f);
        const float exponent = -7.213475f / (time * blocksPerSecond);
        mGlide[j] = exponent < -126.0f ? 1.0f : 1.0f - FastPow2(exponent);
    }
    mGlideLength = static_cast<std::uint32_t>(std::ceil(0.4f * blocksPerSecond));
}

void HarmonicOsc::ResetImpl(bool hard)
{
    mModOsc.Reset(hard);
    mDisplayFrames = 0;
    // Only the passes write the phases: while the rows are untouched (no
    // pass has run), the phases are still the zeros of their fresh pages.
    if (!mRowsUntouched)
    {
        std::fill(mPhases.begin(), mPhases.end(), 0u);
        for (std::uint32_t r :
             {kIncrement, kMagnitude, kProduct, kProductL, kProductR, kLayoutL, kLayoutR, kCurL, kCurR, kStereoL,
              kStereoR, kRndDrift, kRndPrevious, kPerPhase, kPerOffset, kCurrentA, kCurrentB, kClusterPrevious})
            std::fill_n(Row(r), kPartials, 0.0f);
    }
    mPreviousTilt = 2.0f;

    const float r = float(mPhaseRandom.Next()) * (1.0f / 65536.0f);
    const std::uint32_t bands = std::min<std::uint32_t>(static_cast<std::uint32_t>(Value(kLimit)), 6) + 1;
    if (mRowsUntouched)
    {
        // Kept for the first pass: the row stays out of memory until then.
        std::fill_n(mPendingPhases.begin(), bands, r);
        mPendingPhaseBands = std::max(mPendingPhaseBands, bands);
    }
    else
    {
        float* phase = Row(kPerPhase);
        for (std::uint32_t k = 1; k < (8u << (bands - 1)); ++k)
            phase[k] = r;
    }

    mPreviousModulation = 0.0f;
    mPreviousCount = 0.0f;
    mPeriodsPrev = -1.0f;
    mRndDepthPrev = -1.0f;
    mRndT = 0.0f;
    mShepWrap = false;
    mPrevious.fill(std::numeric_limits<float>::quiet_NaN());
}

void HarmonicOsc::UpdateEffectSelection()
{
    if (Changed(kEnableEffect))
    {
        mEnabled = Value(kEnableEffect) > 0.5f;
        mEffectToggled = true;
    }
    if (Changed(kSelEffect) || mLimitChanged || mEffectToggled)
    {
        mSelectionIndex = std::clamp(static_cast<std::int32_t>(params[kSelEffect].GetNormalized() * 2.0f), 0, 2);
        mSelection = mSelectionIndex == 0;
        mCluster = mSelectionIndex == 1;
        mShepard = mSelectionIndex == 2;
        if (mSelection)
            mSelWindowDirty = true;
        else if (mCluster)
            mGainsChanged = true;
        else
            mShepWindowDirty = true;
        std::memcpy(Row(kPosition), Fixed().plainPosition.data(), sizeof(float) * kPartials);
        mLimitChanged = false;
    }
    if (Changed(kLimit))
    {
        mLimit = 8u << std::min<std::uint32_t>(static_cast<std::uint32_t>(Value(kLimit)), 6);
        mLimitChanged = true;
    }
}

void HarmonicOsc::JumpSmoothers(const ProcessContext& c)
{
    mRatioSmoother.Reset(Modulated(c, kRatio, kRatioIn));
    mOddSmoother.Reset(ModulatedPosition(c, kStereoOdd, kStereoOddIn));
    mEvenSmoother.Reset(ModulatedPosition(c, kStereoEven, kStereoEvenIn));
    mClusterDWSmoother.Reset(Modulated(c, kClusterDW, kClusterDWIn) * 0.01f);
    mLevelSmoother.Reset(DecibelsToGainPow(Modulated(c, kModOscVolume, kModOscVolumeIn)));
    mCountSmoother.Reset(
        std::clamp(Modulated(c, kHarmNb, kHarmNbIn) + (mShepard && mEnabled ? 1.0f : 0.0f), 0.0f, float(mLimit)));
    const float fm = Modulated(c, kFM, kFMIn);
    mDepthSmoother.Reset(mPhaseModulation ? fm * fm : fm);
}

void HarmonicOsc::UpdatePartialCount(const ProcessContext& c, float shepardExtra, bool limitChanged)
{
    mCountSmoother.SetTarget(std::clamp(Modulated(c, kHarmNb, kHarmNbIn) + shepardExtra, 0.0f, float(mLimit)));
    mSmoothedCount = std::min(mCountSmoother.Next(), float(kPartials));
    if (mSmoothedCount != mPreviousCount || limitChanged)
    {
        mCount = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::ceil(mSmoothedCount)), kPartials);
        mLastFactor = FastPow2(mSmoothedCount - float(mCount) + 1.0f) - 1.0f;
        mEvenCount = mCount % 2 == 0;
        mOddCount = mEvenCount && mCount > 0 ? mCount - 1 : mCount;
        mCountChanged = true;
        mTiltDirty = mOddEvenDirty = mFormantTargetsDirty = mFormantMixDirty = true;
    }
    mPreviousCount = mSmoothedCount;
}

void HarmonicOsc::UpdateGainSmoothing(const ProcessContext& c, bool limitChanged)
{
    if (Changed(kAmpSmoother) || limitChanged)
    {
        const float time = Value(kAmpSmoother) > 0.5f ? 0.6f : 0.02f;
        const float exponent = -1.442695f * float(c.frameCount) / (time * 0.2f * mSampleRate);
        mGainCoefficient = exponent < -126.0f ? 1.0f : 1.0f - FastPow2(exponent);
    }
}

void HarmonicOsc::UpdatePitch()
{
    if (Changed(kFreq) || Changed(kMasterTuneFactor) || Changed(kCoarse) || Changed(kFine) || Changed(kKeyTrack))
    {
        mKeyTrack = params[kKeyTrack].GetNormalized() > 0.5f;
        mNoteFrequency = mKeyTrack ? Value(kFreq) : kUntrackedFrequency;
        mTune = Value(kMasterTuneFactor);
        if (Changed(kFreq) || Changed(kMasterTuneFactor))
            mModOsc.SetParameterValue(ModOsc::kFreq, mTune * mNoteFrequency);
        mF0 = mNoteFrequency * mTune * std::exp2((Value(kCoarse) + Value(kFine)) * kOneTwelfth);
        mFrequency = mF0;
        mBaseIncrement = mF0 * mIncrementScale;
    }
}

void HarmonicOsc::UpdateSwitches()
{
    if (Changed(kRandPhaseOn))
    {
        mRandomPhase = params[kRandPhaseOn].GetNormalized() > 0.5f;
        mRandomPhaseToggled = true;
    }
    if (Changed(kModOscWf))
        mModOsc.SetParameter(ModOsc::kWaveform, params[kModOscWf].GetNormalized());
    if (Changed(kModOscTuningMode))
    {
        mModOscMode = static_cast<std::int32_t>(Value(kModOscTuningMode));
        const bool fixed = mModOscMode == 2 || mModOscMode == 3;
        mModOsc.SetParameter(ModOsc::kSemitone, fixed ? 0.5f : params[kModOscCoarse].GetNormalized());
    }
    if (Changed(kModOscCoarse) && mModOscMode != 2 && mModOscMode != 3)
        mModOsc.SetParameter(ModOsc::kSemitone, params[kModOscCoarse].GetNormalized());
    if (Changed(kModOscFine))
        mModOsc.SetParameter(ModOsc::kFinetune, params[kModOscFine].GetNormalized());
    if (Changed(kQuantize))
        mQuantize = Value(kQuantize) > 0.5f;
    if (Changed(kScale))
        BuildScaleTable(static_cast<std::int32_t>(Value(kScale)), mScaleTable);
}

void HarmonicOsc::UpdateRatioAndDepth(const ProcessContext& c)
{
    mRatioSmoother.SetTarget(Modulated(c, kRatio, kRatioIn));
    mRatio = mRatioSmoother.Next();
    if (Changed(kModType))
    {
        mPhaseModulation = params[kModType].GetNormalized() >= 0.5f;
        mModScale = mPhaseModulation ? 327680.0f : 1.0f;
    }
    const float fm = Modulated(c, kFM, kFMIn);
    mDepthSmoother.SetTarget(mPhaseModulation ? fm * fm : fm);
    mDepth = mDepthSmoother.Next();
}

void HarmonicOsc::UpdateTilt(const ProcessContext& c, bool limitChanged)
{
    const float tilt = Modulated(c, kTilt, kTiltIn);
    if (tilt != mPreviousTilt || limitChanged)
    {
        mTiltDirty = true;
        mTiltExponent = tilt > 0.0f ? -ReadTiltTable(kPositiveTilt, tilt) : ReadTiltTable(kNegativeTilt, -tilt);
        mPreviousTilt = tilt;
    }
}

void HarmonicOsc::UpdateOddEvenAndFormants(const ProcessContext& c, bool limitChanged)
{
    const float tiltOffset = Modulated(c, kTiltOffset, kTiltOffsetIn);
    if (Moved(kWTiltOffset, tiltOffset) || limitChanged)
    {
        mTiltDirty = true;
        mTiltOffset = tiltOffset;
        mTiltIndex = static_cast<std::uint32_t>(std::floor(tiltOffset));
    }
    const float oddEven = ModulatedPosition(c, kOddEven, kOddEvenIn);
    if (Moved(kWOddEven, oddEven) || limitChanged)
    {
        mOddEvenDirty = true;
        mOddEvenPosition = oddEven;
    }
    const float depth = Modulated(c, kFormDepth, kFormDepthIn);
    if (Moved(kWFormDepth, depth) || limitChanged)
    {
        mFormantMixDirty = true;
        mFormDepth = std::clamp(depth, 0.0f, 1.0f);
        mFormExcess = 100.0f * std::pow(std::clamp(depth - 1.0f, 0.0f, 1.0f), 5.0f);
    }
    const float section = -Modulated(c, kFormSection, kFormSectionIn);
    if (Moved(kWFormSection, section) || limitChanged)
    {
        mFormantTargetsDirty = mFormantMixDirty = true;
        mFormSection = section;
    }
    const float formAB = ModulatedPosition(c, kFormAB, kFormABIn);
    if (Moved(kWFormAB, formAB) || limitChanged)
    {
        mFormantMixDirty = true;
        mFormAB = formAB;
    }
    if (Changed(kFormA) || Changed(kFormB) || limitChanged)
    {
        mFormantTargetsDirty = mFormantMixDirty = true;
        mGlideCounter = 0;
        mShapeA = static_cast<std::uint32_t>(Value(kFormA));
        mShapeB = static_cast<std::uint32_t>(Value(kFormB));
    }
    if (Changed(kHiPassOn) || Changed(kLoPassOn) || limitChanged)
    {
        mLowCut = Value(kHiPassOn) > 0.5f;
        mHighCut = Value(kLoPassOn) > 0.5f;
        mFormantTargetsDirty = true;
    }
}

void HarmonicOsc::UpdatePartialSelection(const ProcessContext& c, bool limitChanged)
{
    const float selCentre = Modulated(c, kPartialSelect, kPartialSelectIn) - 1.0f;
    const float selHalf = Modulated(c, kPartialWindow, kPartialWindowIn) * 0.5f + 0.5f;
    const bool selMoved = Moved(kWPartialSelect, selCentre);
    if (Moved(kWPartialWindow, selHalf) || selMoved || limitChanged)
    {
        mSelWindowDirty = true;
        mSelLow = selCentre - selHalf;
        mSelHigh = selCentre + selHalf;
        mSelFirst = WindowIndex(mSelLow, true, mLimit - 1);
        mSelEnd = WindowIndex(mSelHigh, false, mLimit - 1);
    }
    mSelWindowMod = 2.0f * Modulated(c, kParSeFM, kParSeFMIn);
    const float selGain = Modulated(c, kParSeGain, kParSeGainIn);
    if (Moved(kWParSeGain, selGain) || limitChanged)
    {
        mSelGainDirty = true;
        mSelGain = selGain;
    }
}

void HarmonicOsc::UpdateCluster(const ProcessContext& c, bool limitChanged)
{
    const float clusterSelect = Value(kClusterSelect) - 1.0f;
    const float clusterWindow = Value(kClusterWindow);
    const float clusterSize = Modulated(c, kClusterSize, kClusterSizeIn);
    const bool selectMoved = Moved(kWClusterSelect, clusterSelect);
    const bool windowMoved = Moved(kWClusterWindow, clusterWindow);
    if (Moved(kWClusterSize, clusterSize) || selectMoved || windowMoved || limitChanged || mCountChanged)
    {
        mClusterSize = clusterSize;
        mClusterStart = WindowIndex(clusterSelect, true, mLimit - 1);
        mClusterEnd = static_cast<std::uint32_t>(std::min(
            std::max(std::floor(clusterWindow * clusterSize) + float(mClusterStart), 0.0f), float(mLimit - 1)));
        mClusterDirty = true;
    }
    mClusterDWSmoother.SetTarget(Modulated(c, kClusterDW, kClusterDWIn) * 0.01f);
    const float dw = mClusterDWSmoother.Next();
    if (Moved(kWClusterDW, dw) || limitChanged)
    {
        mClusterDirty = true;
        mClusterDW = dw;
        mPhaseSpread = dw;
    }
}

void HarmonicOsc::UpdateShepardWindow(const ProcessContext& c, bool limitChanged)
{
    const float shepCentre = Modulated(c, kShepSelect, kShepSelectIn) - 1.0f;
    const float shepHalf = Modulated(c, kShepWindow, kShepWindowIn) * 0.5f + 0.5f;
    const bool shepMoved = Moved(kWShepSelect, shepCentre);
    if (Moved(kWShepWindow, shepHalf) || shepMoved || mCountChanged || limitChanged)
    {
        mShepWindowDirty = true;
        mShepLow = shepCentre - shepHalf;
        mShepHigh = shepCentre + shepHalf;
        const std::uint32_t last = mCount > 0 ? mCount - 1 : 0;
        mShepFirst = WindowIndex(mShepLow, true, last);
        mShepEnd = WindowIndex(mShepHigh, false, last);
    }
    mShepPhi = Modulated(c, kShepPhi, kShepPhiIn);
    const float shepGain = Modulated(c, kShepGain, kShepGainIn);
    if (Moved(kWShepGain, shepGain) || limitChanged)
    {
        mShepGainDirty = true;
        mShepGain = shepGain;
    }
}

HarmonicOsc::StereoDepths HarmonicOsc::UpdateStereoControls(const ProcessContext& c, bool limitChanged)
{
    mOddSmoother.SetTarget(ModulatedPosition(c, kStereoOdd, kStereoOddIn));
    mEvenSmoother.SetTarget(ModulatedPosition(c, kStereoEven, kStereoEvenIn));
    mStereoOdd = mOddSmoother.Next();
    mStereoEven = mEvenSmoother.Next();
    const float rndDepth = ModulatedPosition(c, kStereoRndDepth, kStereoRndDepthIn);
    if (rndDepth != mRndDepthPrev || limitChanged)
    {
        float* d = Row(kRndDepth);
        for (std::uint32_t k = 1; k < mLimit; ++k)
            d[k] = std::clamp((float(k) * 0.005859375f + 1.0f) * rndDepth - 0.1f, 0.0f, 1.0f);
        mRndDepthPrev = rndDepth;
    }
    mRndRate = ModulatedPosition(c, kStereoRndRate, kStereoRndRateIn) * 0.01f;
    const float perDepth = ModulatedPosition(c, kStereoPerDepth, kStereoPerDepthIn);
    if (perDepth != mPerDepthPrev || limitChanged)
    {
        float* d = Row(kPerDepth);
        for (std::uint32_t k = 1; k < mLimit; ++k)
            d[k] = std::clamp((float(k) * 0.005859375f + 2.0f) * perDepth, 0.0f, 1.0f);
        mPerDepthPrev = perDepth;
    }
    const float periods = ModulatedPosition(c, kStereoPeriods, kStereoPeriodsIn);
    if (periods != mPeriodsPrev || limitChanged)
    {
        float* phase = Row(kPerPhase);
        float* offset = Row(kPerOffset);
        for (std::uint32_t k = 0; k < mLimit; ++k)
        {
            const float o = -float(k) * periods * 32768.0f;
            const float x = (phase[k] - offset[k] + o) / 65536.0f + 256.0f;
            phase[k] = (x - std::floor(x)) * 65536.0f;
            offset[k] = o;
        }
        mPeriodsPrev = periods;
    }
    return {rndDepth, perDepth};
}

void HarmonicOsc::UpdateStereoMode(const ProcessContext& c, const StereoDepths& depths)
{
    mStereoMode = std::clamp(static_cast<std::int32_t>(params[kSelStereo].GetNormalized() * 2.0f), 0, 2);
    if (mStereoMode == 0)
        mStereoActive =
            c.IsInputLive(kStereoOddIn) || c.IsInputLive(kStereoEvenIn) || mStereoOdd != 0.5f || mStereoEven != 0.5f;
    else if (mStereoMode == 1)
        mStereoActive = c.IsInputLive(kStereoRndDepthIn) || depths.random > 0.0f;
    else
        mStereoActive = c.IsInputLive(kStereoPerDepthIn) || depths.periodic > 0.0f;
}

void HarmonicOsc::UpdateOutputGain(const ProcessContext& c)
{
    mOutputGain = std::exp2(Modulated(c, kVolume, kVolumeIn) * 0.1660964f - 1.4948677f);
    mCountChanged = false;
    if (Changed(kCrossModConnected))
        mCrossMod = Value(kCrossModConnected) > 0.5f;
}

bool HarmonicOsc::ControlPass(const ProcessContext& c)
{
    WritePendingRows();
    mRowsUntouched = false;
    UpdateEffectSelection();
    const bool limitChanged = mLimitChanged;
    const float shepardExtra = mShepard ? 1.0f : 0.0f;
    if (resetPending)
        JumpSmoothers(c);
    UpdatePartialCount(c, shepardExtra, limitChanged);
    UpdateGainSmoothing(c, limitChanged);
    UpdatePitch();
    UpdateSwitches();
    UpdateRatioAndDepth(c);
    UpdateTilt(c, limitChanged);
    UpdateOddEvenAndFormants(c, limitChanged);
    UpdatePartialSelection(c, limitChanged);
    UpdateCluster(c, limitChanged);
    UpdateShepardWindow(c, limitChanged);
    const StereoDepths depths = UpdateStereoControls(c, limitChanged);
    UpdateStereoMode(c, depths);
    UpdateOutputGain(c);
    return true;
}

float HarmonicOsc::QuantizedOffset(float d) const
{
    const auto n = static_cast<std::int32_t>(d);
    const std::int32_t octave = static_cast<std::int32_t>(std::floor(float(n) / 12.0f));
    const std::int32_t pc = n - 12 * octave;
    return float(12 * octave + mScaleTable[pc]);
}

void HarmonicOsc::DrawRandomOffsets()
{
    float* r = Row(kRandomOffset);
    for (std::uint32_t k = 1; k < mLimit; ++k)
        r[k] = float(mPhaseRandom.Next()) * (1.0f / 65536.0f);
    mRandomPending = false;
}

void HarmonicOsc::ApplyRandomPhases(bool apply)
{
    const float* r = Row(kRandomOffset);
    for (std::uint32_t k = 0; k < mLimit; ++k)
    {
        const auto step = static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::floor(double(r[k]) * 65536.0)));
        mPhases[k] = apply ? mPhases[k] + step : mPhases[k] - step;
    }
}

void HarmonicOsc::RenderModulationSource(const ProcessContext& c, std::uint32_t frames)
{
    if (mCrossMod)
    {
        const float* cross = c.Input(kCrossModIn);
        if (cross != nullptr)
            std::memcpy(mSource, cross, sizeof(float) * frames);
        else
            std::fill_n(mSource, frames, 0.0f);
        return;
    }
    const bool fixed = mModOscMode == 2 || mModOscMode == 3;
    float* inputs[2] = {fixed ? nullptr : c.Input(kModOscIn0), c.Input(kModOscIn1)};
    float frequency = mFrequency;
    if (mModOscMode == 1)
        frequency = mNoteFrequency * mTune;
    else if (mModOscMode == 2)
        frequency = mTune * Modulated(c, kModOscFreq, kModOscIn0);
    else if (mModOscMode == 3)
        frequency = mFrequency * ModOsc::Ratio(static_cast<std::int64_t>(Modulated(c, kModOscRatio, kModOscIn0)));
    mModOsc.SetParameterValue(ModOsc::kFreq, std::clamp(frequency, 0.01f, 40000.0f));
    float* outputs[3] = {mSource, mModOut1, mModOut2};
    RunModule(mModOsc, c.WithChannels(inputs, 2, outputs, 3));
}

std::uint32_t HarmonicOsc::ComputeRenderCount()
{
    const bool clusterActive = mCluster && mEnabled;
    if (!(mRatio > 0.0f) || mPhaseModulation || clusterActive || !(mBaseIncrement > 0.0f))
        return mLimit;
    const float m = (mSelection && mEnabled) ? 1.0f : mDepth;
    const float bound = (m * mFMScale + mI16 - mBaseIncrement) / (mRatio * mBaseIncrement);
    const float* position = Row(kPosition);
    for (std::uint32_t k = 0; k < mLimit; ++k)
        if (position[k] > bound)
            return k;
    return mLimit;
}

void HarmonicOsc::ApplyPitchModulation(const ProcessContext& c)
{
    if (c.IsInputLive(kCoarseIn) || c.IsInputLive(kFineIn))
    {
        float coarse = Modulated(c, kCoarse, kCoarseIn);
        const float fine = Modulated(c, kFine, kFineIn);
        if (mQuantize && c.IsInputLive(kCoarseIn))
        {
            const float plain = Value(kCoarse);
            const float d = std::round(coarse - plain);
            coarse = plain + QuantizedOffset(d);
        }
        mFrequency = mNoteFrequency * mTune * std::exp2((coarse + fine) * kOneTwelfth);
        mBaseIncrement = mFrequency * mIncrementScale;
        mPitchModulated = true;
    }
    else if (mPitchModulated)
    {
        mPitchModulated = false;
        mFrequency = mF0;
        mBaseIncrement = mF0 * mIncrementScale;
    }
}

void HarmonicOsc::UpdateRandomStartPhases()
{
    if (resetPending)
    {
        mRandomPending = true;
        if (mRandomPhase)
        {
            DrawRandomOffsets();
            ApplyRandomPhases(true);
        }
    }
    else if (mRandomPhaseToggled)
    {
        if (mRandomPhase)
        {
            if (mRandomPending)
                DrawRandomOffsets();
            ApplyRandomPhases(true);
        }
        else
            ApplyRandomPhases(false);
    }
    mRandomPhaseToggled = false;
}

void HarmonicOsc::RenderModulationLevel(const ProcessContext& c, std::uint32_t frames)
{
    RenderModulationSource(c, frames);
    if (float* out2 = c.Output(2))
        std::memcpy(out2, mSource, sizeof(float) * frames);
    const float levelBefore = static_cast<float>(mLevelSmoother.mCurrent);
    mLevelSmoother.SetTarget(DecibelsToGain(Modulated(c, kModOscVolume, kModOscVolumeIn)));
    mLevelSmoother.Process(mModGain, frames);
    const bool settled = mLevelSmoother.mCurrent == mLevelSmoother.mTarget;
    const bool modOscSilent = mCrossMod || (settled && std::fabs(levelBefore - mFloorGain) < 1e-9f);
    if (modOscSilent)
        std::fill_n(mModGain, frames, 0.0f);
}

void HarmonicOsc::UpdatePartialGains()
{
    if (mStereoActive)
        ComputeStereoGains();
    if (mTiltDirty)
        ComputeTilt();
    if (mFormantTargetsDirty)
        ComputeFormantTargets();
    GlideFormants();
    ComputeEffectGains();
    ApplyCluster();
    ApplyShepard();
    SmoothGains();
    ApplyClusterPhaseSpread();
}

void HarmonicOsc::ComputeIncrements()
{
    mRenderCount = ComputeRenderCount();
    const std::uint32_t limit = mLimit;
    float* increment = Row(kIncrement);
    const float* position = Row(kPosition);
    for (std::uint32_t k = 0; k < limit; ++k)
    {
        increment[k] = mBaseIncrement * (1.0f + mRatio * position[k]);
        std::uint32_t step = 0;
        AdvancePhase(step, increment[k]);
        mSteps[k] = step;
    }
}

void HarmonicOsc::RenderPartials(const ProcessContext& c, std::uint32_t frames)
{
    float* outL = c.Output(0);
    float* outR = c.Output(1);
    const std::uint32_t limit = mLimit;
    const float* increment = Row(kIncrement);
    // The magnitudes seen by the first sample are those of the last update.
    bool plainMagnitudes = false;

    const float* sine = SineTable();
    float* magnitude = Row(kMagnitude);
    float* term = Row(kTerm);
    const float* gainL = Row(kCurL);
    const float* gainR = Row(kCurR);
    const float* window = Row(kWindow);
    const std::uint32_t summed = std::min(mCount + 10, mRenderCount);
    const bool selectionActive = mSelection && mEnabled;
    const float termScale = mPhaseModulation ? 1.0f : mFMScale;
    const bool stereo = mStereoActive && outR != nullptr;
    for (std::uint32_t t = 0; t < frames; ++t)
    {
        const float x = mModScale * mSource[t];
        const float y = mPhaseModulation ? x - mPreviousModulation : x;
        mPreviousModulation = x;

        float left = 0.0f;
        float right = 0.0f;
        for (std::uint32_t k = 0; k < summed; ++k)
        {
            if (!(magnitude[k] < mI16))
                continue;
            const float s = sine[mPhases[k] >> 16];
            left += s * gainL[k];
            right += s * gainR[k];
        }

        const float u = y * termScale;
        if (u == 0.0f)
        {
            // Unmodulated: every partial steps by its block increment.
            if (!plainMagnitudes)
            {
                for (std::uint32_t k = 0; k < limit; ++k)
                    magnitude[k] = std::fabs(increment[k]);
                plainMagnitudes = true;
            }
            std::uint32_t* phases = mPhases.data();
            for (std::uint32_t k = 0; k < limit; ++k)
                phases[k] += mSteps[k];
        }
        else
        {
            const float common = u * mDepth;
            for (std::uint32_t k = 0; k < limit; ++k)
                term[k] = common;
            if (selectionActive)
                for (std::uint32_t k = mSelFirst; k < mSelEnd && k < limit; ++k)
                    term[k] = u * std::clamp(std::min(window[k] * mSelWindowMod, 1.0f) + mDepth, 0.0f, 1.0f);
            for (std::uint32_t k = 0; k < limit; ++k)
            {
                const float v = increment[k] + term[k];
                magnitude[k] = std::fabs(v);
                AdvancePhase(mPhases[k], v);
            }
            plainMagnitudes = false;
        }

        const float direct = mModGain[t] * mSource[t];
        if (outL != nullptr)
            outL[t] = direct + mOutputGain * left;
        if (stereo)
            outR[t] = direct + mOutputGain * right;
    }
    if (!stereo && outL != nullptr && outR != nullptr)
        std::memcpy(outR, outL, sizeof(float) * frames);
}

bool HarmonicOsc::AudioPass(const ProcessContext& c)
{
    WritePendingRows();
    mRowsUntouched = false;
    const std::uint32_t frames = std::min(c.frameCount, mMaxFrames);
    float* outL = c.Output(0);
    float* outR = c.Output(1);
    ApplyPitchModulation(c);
    UpdateRandomStartPhases();
    RenderModulationLevel(c, frames);
    UpdatePartialGains();
    ComputeIncrements();
    RenderPartials(c, frames);
    if (outL != nullptr && mDisplayL != nullptr)
    {
        std::memcpy(mDisplayL, outL, sizeof(float) * frames);
        std::memcpy(mDisplayR, outR != nullptr ? outR : outL, sizeof(float) * frames);
        mDisplayFrames = frames;
    }
    return true;
}
} // namespace Quilvane::dsp
