#include "filters/MultiModeFilter.h"

#include "filters/FilterMath.h"
#include "DspMath.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::dsp
{
using namespace filtermath;

namespace
{
constexpr std::uint32_t kMmfLinearMapping = 1;
constexpr std::uint32_t kMmfExponentialMapping = 4;

enum Topology : std::uint32_t
{
    kOnePole = 0,
    kStateVariable = 1,
    kComb = 2
};

enum Response : std::uint32_t
{
    kLowPassResponse,
    kHighPassResponse,
    kBandPassResponse,
    kAllPass,
    kNotch,
    kBell,
    kCombResponse
};

/** What each mode id is made of. */
struct ModeInfo
{
    Response response;
    Topology topology;
    std::uint32_t stages;
    bool bassComp;
    float drive;
};

constexpr ModeInfo kModes[MultiModeFilter::kModeCount] = {
    {kLowPassResponse, kOnePole, 1, false, 1.0f},
    {kLowPassResponse, kStateVariable, 1, true, 1.0f},
    {kLowPassResponse, kStateVariable, 2, true, 1.0f},
    {kLowPassResponse, kStateVariable, 3, true, 1.0f},
    {kHighPassResponse, kOnePole, 1, false, 1.0f},
    {kHighPassResponse, kStateVariable, 1, true, 1.0f},
    {kHighPassResponse, kStateVariable, 2, true, 1.0f},
    {kHighPassResponse, kStateVariable, 3, true, 1.0f},
    {kBandPassResponse, kOnePole, 1, false, 1.0f},
    {kBandPassResponse, kStateVariable, 1, true, 2.0f},
    {kBandPassResponse, kStateVariable, 2, true, 4.0f},
    {kBandPassResponse, kStateVariable, 3, true, 10.0f},
    {kAllPass, kStateVariable, 1, false, 1.0f},
    {kAllPass, kStateVariable, 2, false, 1.0f},
    {kAllPass, kStateVariable, 3, false, 1.0f},
    {kNotch, kStateVariable, 1, false, 1.0f},
    {kNotch, kStateVariable, 2, false, 1.0f},
    {kNotch, kStateVariable, 3, false, 1.0f},
    {kBell, kStateVariable, 1, false, 1.0f},
    {kCombResponse, kComb, 1, false, 1.0f},
    {kCombResponse, kComb, 1, false, 1.0f},
};

/** Level corrections in dB by stage count (rows) at Q 0.5, 1.25, 2.5, 5, 10, 15. */
constexpr float kLowHighCompensation[3][6] = {
    {0.0f, -1.0f, -2.0f, -3.0f, -5.0f, -6.0f},
    {0.0f, -1.5f, -3.0f, -11.0f, -22.0f, -28.0f},
    {0.0f, -3.0f, -10.0f, -22.0f, -36.0f, -48.0f},
};
constexpr float kBandCompensation[3][6] = {
    {6.0f, 4.0f, 2.0f, -2.0f, -6.0f, -8.0f},
    {12.0f, 6.0f, 0.0f, -12.0f, -22.0f, -24.0f},
    {20.0f, 10.0f, -3.0f, -18.0f, -36.0f, -48.0f},
};
constexpr float kQColumns[6] = {0.5f, 1.25f, 2.5f, 5.0f, 10.0f, 15.0f};

/** Bass-compensation levels in dB for Q = 0.5, 1.0, ... 15.5. */
constexpr float kBassCompensation[31] = {
    -31.0f,    -23.72727f, -16.45455f, -14.02865f, -12.81447f, -11.60029f, -10.38611f, -9.67724f,
    -9.20398f, -8.73071f,  -8.25745f,  -7.86912f,  -7.58209f,  -7.29506f,  -7.00804f,  -6.72101f,
    -6.43398f, -6.14696f,  -6.0f,      -6.0f,      -6.0f,      -6.0f,      -6.0f,      -6.0f,
    -6.0f,     -6.0f,      -6.0f,      -6.0f,      -6.0f,      -6.0f,      -6.0f,
};

bool SwitchedOn(ModuleParam& param)
{
    return param.GetNormalized() > 0.5f;
}

std::vector<ModuleParam> BuildFilterParameters()
{
    std::vector<ModuleParam> params;
    params.reserve(MultiModeFilter::kParamCount);
    params.push_back(ModuleParam::InitContinuous("Stereo"));
    params.push_back(ModuleParam::InitStepped("Mode", MultiModeFilter::kModeCount, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitMapped("Freq", kMmfExponentialMapping, false, 20.0f, 20000.0f, 6.0f, 0.5f));
    params.push_back(ModuleParam::InitMapped("CombFreq", kMmfExponentialMapping, false, 20.0f, 2000.0f, 6.0f, 0.5f));
    params.push_back(ModuleParam::InitMapped("Q", kMmfExponentialMapping, false, 0.5f, 15.0f, 5.0f, 0.5f));
    params.push_back(ModuleParam::InitMapped("Gain", kMmfLinearMapping, false, -15.0f, 15.0f, 1.0f, 0.5f));
    params.push_back(ModuleParam::InitContinuous("FMAmount"));
    params.push_back(ModuleParam::InitContinuous("ConfBypassOnOpen"));
    params.push_back(ModuleParam::InitContinuous("ConfFadeOnModeChange"));
    params.push_back(ModuleParam::InitContinuous("ConfGainCompensationOn"));
    params.push_back(ModuleParam::InitContinuous("BassComp"));
    params.push_back(ModuleParam::InitStepped("ConfFMAudioRate", 2, 0.0f, 1.0f));
    return params;
}

/** One sample of the left and right channels as lanes 0 and 1. */
inline __m128 LoadPair(const float* in0, const float* in1, std::uint32_t i)
{
    return _mm_setr_ps(in0[i], in1 != nullptr ? in1[i] : 0.0f, 0.0f, 0.0f);
}

inline void StorePair(__m128 y, float* out0, float* out1, std::uint32_t i)
{
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, y);
    out0[i] = lanes[0];
    if (out1 != nullptr)
        out1[i] = lanes[1];
}
} // namespace

MultiModeFilter::MultiModeFilter(std::string moduleName)
    : UnitModule(std::move(moduleName), 7, 2, BuildFilterParameters())
{
    SetParameterValue(kMode, 1.0f);
    SetParameterValue(kFreq, 20000.0f);
    SetParameterValue(kCombFreq, 2000.0f);
    SetParameterValue(kQ, 0.70710677f);
    SetParameterValue(kGain, 0.0f);
    SetParameterValue(kConfGainCompensationOn, 1.0f);
    mReverse.fill(-1.0f);
}

void MultiModeFilter::SetModeList(const std::vector<std::uint32_t>& modeIds)
{
    if (mPrepared)
        return;
    mModeList.clear();
    for (std::uint32_t id : modeIds)
        if (id < kModeCount)
            mModeList.push_back(id);
    const std::uint32_t count = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(mModeList.size()));
    params[kMode].Restep(count, 0.0f, 1.0f);
    mReverse.fill(-1.0f);
    for (std::uint32_t i = 0; i < mModeList.size(); ++i)
        mReverse[mModeList[i]] = static_cast<float>(i);
}

void MultiModeFilter::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mSampleRate = sampleRate;
    mInvSampleRate = 1.0f / sampleRate;
    const std::uint32_t block = std::max<std::uint32_t>(1, maxFrames);
    mInvBlock = 1.0f / static_cast<float>(block);
    const std::uint32_t rounded = RoundUp4(block);
    mRowLength = rounded;
    ResizeZeroed(mWork, 4 * std::size_t(rounded));
    mCombDelayRow = mWork.data();
    mGainCompRow = mCombDelayRow + rounded;
    mBassCompRow = mGainCompRow + rounded;
    mFMRow = mBassCompRow + rounded;

    const bool hasComb = std::find(mModeList.begin(), mModeList.end(), 19u) != mModeList.end() ||
                         std::find(mModeList.begin(), mModeList.end(), 20u) != mModeList.end();
    if (hasComb)
    {
        const auto length = static_cast<std::int32_t>(sampleRate / 20.0f) + 5;
        mCombLeft.Resize(length);
        mCombRight.Resize(length);
    }
    mFreqMin = params[kFreq].Mapping().GetMinimum();
    mFreqMax = params[kFreq].Mapping().GetMaximum();
    mFadeLength = static_cast<float>(kFadeBlocks * block) - 1.0f;

    for (SmootherLPF* smoother : {&mCutoffSmoother, &mGainSmoother, &mQSmoother})
        PrepareStepSmoother(*smoother, sampleRate, block);
    PrepareLimiter(mCombDelaySmoother, sampleRate, sampleRate / 20.0f - sampleRate / 2000.0f, 1);
    PrepareInterpSmoother(mGainCompSmoother, 0.01f, sampleRate, block);
    PrepareInterpSmoother(mBassCompSmoother, 0.01f, sampleRate, block);
    mPrepared = true;
    mAudioRateOption = params[kConfFMAudioRate].GetValue() > 0.5f;
}

void MultiModeFilter::ResetImpl(bool /*hard*/)
{
    mGainCompOption = SwitchedOn(params[kConfGainCompensationOn]);
    mFadeState = 0;
    mFadeCounter = 0;
    mRecheckAfterFade = false;
}

std::uint32_t MultiModeFilter::SelectedModeId()
{
    if (mModeList.empty())
        return 1;
    const auto position = static_cast<std::int64_t>(params[kMode].GetValue());
    const auto last = static_cast<std::int64_t>(mModeList.size()) - 1;
    return mModeList[static_cast<std::size_t>(std::clamp<std::int64_t>(position, 0, last))];
}

float MultiModeFilter::CombDelayTarget(const ProcessContext& context)
{
    return mSampleRate / params[kCombFreq].GetModulatedValue(context, 3);
}

void MultiModeFilter::ClearTopologyState(const ProcessContext& context)
{
    switch (mTopology)
    {
    case kOnePole:
        mOnePoleState = _mm_setzero_ps();
        mOnePoleState2 = _mm_setzero_ps();
        break;
    case kStateVariable:
        for (std::uint32_t s = 0; s < 3; ++s)
            mIc1[s] = mIc2[s] = _mm_setzero_ps();
        break;
    default:
    {
        const float delay = CombDelayTarget(context);
        mCombDelaySmoother.Reset(delay);
        mCombLeft.Clear();
        mCombRight.Clear();
        break;
    }
    }
}

void MultiModeFilter::RightFromLeft()
{
    // Lane 1 is the right channel; lanes 2 and 3 stay as they are (unused).
    const auto left = [](__m128 s) { return _mm_shuffle_ps(s, s, _MM_SHUFFLE(3, 2, 0, 0)); };
    switch (mTopology)
    {
    case kOnePole:
        mOnePoleState = left(mOnePoleState);
        mOnePoleState2 = left(mOnePoleState2);
        break;
    case kStateVariable:
        for (std::uint32_t s = 0; s < 3; ++s)
        {
            mIc1[s] = left(mIc1[s]);
            mIc2[s] = left(mIc2[s]);
        }
        break;
    default:
        mCombRight.CopyWrittenFrom(mCombLeft);
        break;
    }
}

void MultiModeFilter::ApplyMode(const ProcessContext& context)
{
    mModeId = SelectedModeId();
    const ModeInfo& info = kModes[mModeId];
    mBassFlag = SwitchedOn(params[kBassComp]);
    mBassActive = mBassFlag && (mModeId > 18 || info.bassComp);
    mDrive = info.drive;
    mTopology = info.topology;
    mStages = info.stages;

    mQ = params[kQ].GetModulatedValue(context, 4);
    mK = 1.0f / mQ;
    float amount = params[kQ].GetNormalized();
    if (context.IsInputLive(4))
        amount += context.Input(4)[0];
    mCombAmount = std::clamp(amount, 0.0f, 1.0f);
    mCutoff = params[kFreq].GetModulatedValue(context, 3);
    const float gainDb = params[kGain].GetModulatedValue(context, 5);
    mBellGain = DecibelsToGain(gainDb);

    ClearTopologyState(context);
    ComputeCoefficients(mCutoff, true);

    mCutoffSmoother.Reset(mCutoff);
    mQSmoother.Reset(mQ);
    mGainSmoother.Reset(gainDb);
    if (mTopology == kComb)
        mCombDelaySmoother.Reset(CombDelayTarget(context));
    mGainCompSmoother.Reset(GainCompensation());
    if (mBassActive)
        mBassCompSmoother.Reset(BassCompensation());
}

void MultiModeFilter::StartFade()
{
    mFadeState = 1;
    mFadeCounter = 0;
}

void MultiModeFilter::DecideModeChange(const ProcessContext& context)
{
    bool modeChanged = changed[kMode] != 0;
    bool bassChanged = changed[kBassComp] != 0;
    // A change that came during a fade-in is looked at once the fade ends,
    // instead of being forgotten with its changed flag.
    if (mFadeState == 0 && mRecheckAfterFade)
    {
        mRecheckAfterFade = false;
        modeChanged = modeChanged || SelectedModeId() != mModeId;
        bassChanged = bassChanged || SwitchedOn(params[kBassComp]) != mBassFlag;
    }

    if ((modeChanged && !mFadeOption) || (mFadeState == 2 && mFadeCounter == 0))
    {
        ApplyMode(context);
        return;
    }
    if (mFadeState == 0)
    {
        const bool start = (mFadeOption && modeChanged) ||
                           (mFadeOption && mFadeCounter == 0 && SelectedModeId() != mModeId) || bassChanged ||
                           (mFadeCounter == 0 && SwitchedOn(params[kBassComp]) != mBassFlag);
        if (start)
            StartFade();
        return;
    }
    if (mFadeState == 2 && (modeChanged || bassChanged))
        mRecheckAfterFade = true;
}

float MultiModeFilter::GainCompensation() const
{
    if (!mGainCompOption || mTopology == kOnePole)
        return 1.0f;
    if ((mModeId >= 12 && mModeId <= 18) || mModeId == 20)
        return 1.0f;
    if (mModeId != 19 && mBassFlag)
        return 1.0f;
    if (mModeId == 19)
    {
        const float g = mCombGain;
        return ((-1.5604679584503174f * g + 1.2962210178375244f) * g - 0.5438554286956787f) * g + 1.0008599758148193f;
    }
    const float(*table)[6] = nullptr;
    if ((mModeId >= 1 && mModeId <= 3) || (mModeId >= 5 && mModeId <= 7))
        table = kLowHighCompensation;
    else if (mModeId >= 9 && mModeId <= 11)
        table = kBandCompensation;
    else
        return 1.0f;
    const float* row = table[std::clamp<std::uint32_t>(mStages, 1, 3) - 1];
    std::uint32_t column = 5;
    for (std::uint32_t c = 1; c < 5; ++c)
        if (mQ <= kQColumns[c])
        {
            column = c;
            break;
        }
    const float lower = kQColumns[column - 1];
    const float upper = kQColumns[column];
    const float dB = row[column - 1] + (mQ - lower) * (row[column] - row[column - 1]) / (upper - lower);
    return DecibelsToGain(dB);
}

float MultiModeFilter::BassCompensation() const
{
    const float x = std::max(0.0f, 2.0f * mQ - 1.0f);
    const auto j = std::min<std::int32_t>(static_cast<std::int32_t>(x), 29);
    const float f = x - static_cast<float>(j);
    const float dB = kBassCompensation[j] + (kBassCompensation[j + 1] - kBassCompensation[j]) * f;
    return DecibelsToGain(dB);
}

void MultiModeFilter::ComputeCoefficients(float cutoff, bool snap)
{
    // Corners at or past Nyquist would turn the tangents unstable at low
    // sample rates; keep them just below it.
    const float fc = std::min(cutoff, 0.49f * mSampleRate);
    switch (mTopology)
    {
    case kOnePole:
    {
        if (mModeId == 4)
        {
            const float K = mSampleRate / (kPi * fc);
            mB0 = K / (K + 1.0f);
            mB1 = -mB0;
            mP1 = (1.0f - K) / (1.0f + K);
            return;
        }
        const float w = std::tan(kPi * fc * mInvSampleRate);
        mB0 = 1.0f / (1.0f / w + 1.0f);
        mB1 = mB0;
        mP1 = (1.0f - 1.0f / w) * mB0;
        if (mModeId == 8)
        {
            const float K = mSampleRate / (kPi * fc);
            mB0h = K / (K + 1.0f);
            mB1h = -mB0h;
            mP1h = 0.5f * (1.0f - K) / (1.0f + K);
        }
        return;
    }
    case kStateVariable:
    {
        const float g = std::tan(kPi * fc * mInvSampleRate);
        const float a1 = 1.0f / (1.0f + g * (g + mK));
        const float a2 = g * a1;
        const float a3 = g * a2;
        float m1 = 0.0f;
        switch (kModes[mModeId].response)
        {
        case kLowPassResponse:
            mM0 = 0.0f, m1 = 0.0f, mM2 = 1.0f;
            break;
        case kHighPassResponse:
            mM0 = 1.0f, m1 = -mK, mM2 = -1.0f;
            break;
        case kBandPassResponse:
            mM0 = 0.0f, m1 = 1.0f, mM2 = 0.0f;
            break;
        case kAllPass:
            mM0 = 1.0f, m1 = -2.0f * mK, mM2 = 0.0f;
            break;
        case kNotch:
            mM0 = 1.0f, m1 = -mK, mM2 = 0.0f;
            break;
        default:
            mM0 = 1.0f, m1 = (mBellGain - 1.0f) * mK, mM2 = 0.0f;
            break;
        }
        if (snap)
        {
            mA1 = mTA1 = a1, mA2 = mTA2 = a2, mA3 = mTA3 = a3, mM1 = mTM1 = m1;
            mDA1 = mDA2 = mDA3 = mDM1 = 0.0f;
            return;
        }
        // The running values restart from the previous targets and walk to
        // the new ones across the block.
        mA1 = mTA1, mA2 = mTA2, mA3 = mTA3, mM1 = mTM1;
        mDA1 = (a1 - mTA1) * mInvBlock;
        mDA2 = (a2 - mTA2) * mInvBlock;
        mDA3 = (a3 - mTA3) * mInvBlock;
        mDM1 = (m1 - mTM1) * mInvBlock;
        mTA1 = a1, mTA2 = a2, mTA3 = a3, mTM1 = m1;
        return;
    }
    default:
        mCombGain = 0.99f * mCombAmount;
        return;
    }
}

bool MultiModeFilter::ControlPass(const ProcessContext& context)
{
    const std::uint32_t n = std::min(context.frameCount, mRowLength);
    if (changed[kConfBypassOnOpen])
        mBypassOption = SwitchedOn(params[kConfBypassOnOpen]);
    if (changed[kConfGainCompensationOn])
        mGainCompOption = SwitchedOn(params[kConfGainCompensationOn]);
    if (changed[kConfFadeOnModeChange])
        mFadeOption = SwitchedOn(params[kConfFadeOnModeChange]);
    if (changed[kStereo])
    {
        const bool stereo = SwitchedOn(params[kStereo]);
        if (stereo && !mStereo)
            RightFromLeft();
        mStereo = stereo;
    }

    if (resetPending)
        ApplyMode(context);
    else
        DecideModeChange(context);

    if (changed[kConfFMAudioRate])
        mAudioRateOption = params[kConfFMAudioRate].GetValue() > 0.5f;

    if (mTopology == kOnePole || mTopology == kStateVariable)
    {
        mFMAmount = params[kFMAmount].GetModulatedValue(context, 6);
        float target = params[kFreq].GetModulatedValue(context, 3);
        const float* fm = context.Input(2);
        if (!mAudioRateOption && mFMAmount > 0.0f && fm != nullptr)
            target = std::clamp(target * std::exp2(mFMAmount * 10.0f * fm[0]), mFreqMin, mFreqMax);
        mCutoffSmoother.SetTarget(target);
        mCutoff = mCutoffSmoother.Next();
        if (mTopology == kStateVariable)
        {
            mQSmoother.SetTarget(params[kQ].GetModulatedValue(context, 4));
            mQ = mQSmoother.Next();
            mK = 1.0f / mQ;
            if (mModeId == 18)
            {
                mGainSmoother.SetTarget(params[kGain].GetModulatedValue(context, 5));
                mBellGain = DecibelsToGain(mGainSmoother.Next());
            }
        }
    }
    else
    {
        mCombDelaySmoother.SetTarget(CombDelayTarget(context));
        mCombDelaySmoother.Process(mCombDelayRow, n);
        float amount = params[kQ].GetNormalized();
        if (context.IsInputLive(4))
            amount += context.Input(4)[0];
        mCombAmount = std::clamp(amount, 0.0f, 1.0f);
    }

    // The comb's gain does not follow the cutoff: it never takes the
    // per-sample path, which would leave its gain at a stale value.
    const float* fm = context.Input(2);
    if (mFMAmount <= 0.0f || fm == nullptr || mTopology == kComb)
    {
        mAudioRateFMActive = false;
        ComputeCoefficients(mCutoff, false);
    }
    else
    {
        mAudioRateFMActive = mAudioRateOption;
        if (mAudioRateFMActive)
        {
            const float depth = 10.0f * mFMAmount;
            for (std::uint32_t i = 0; i < n; ++i)
                mFMRow[i] = std::clamp(mCutoff * std::exp2(fm[i] * depth), mFreqMin, mFreqMax);
        }
        else
        {
            ComputeCoefficients(mCutoff, false);
        }
    }

    mGainCompSmoother.SetTarget(GainCompensation());
    mGainCompSmoother.Process(mGainCompRow, n);

    if (mBypassOption)
    {
        const bool wasBypassed = mBypassed;
        if (context.IsInputLive(3))
            mBypassed = false;
        else
            mBypassed = (mCutoff == 20000.0f && mModeId <= 3) || (mCutoff == 20.0f && mModeId >= 4 && mModeId <= 7);
        if (wasBypassed && !mBypassed)
            ClearTopologyState(context);
    }

    if (mBassActive)
    {
        mBassCompSmoother.SetTarget(BassCompensation());
        mBassCompSmoother.Process(mBassCompRow, n);
    }
    return true;
}

void MultiModeFilter::RunOnePole(const float* in0, const float* in1, float* out0, float* out1, std::uint32_t n)
{
    __m128 s = mOnePoleState;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        if (mAudioRateFMActive)
            ComputeCoefficients(mFMRow[i], false);
        const __m128 x = LoadPair(in0, in1, i);
        const __m128 y = _mm_add_ps(_mm_mul_ps(Splat(mB0), x), s);
        s = _mm_sub_ps(_mm_mul_ps(Splat(mB1), x), _mm_mul_ps(Splat(mP1), y));
        StorePair(y, out0, out1, i);
    }
    mOnePoleState = s;
    if (mModeId != 8)
        return;
    // The band-pass runs its high-pass stage over the low-pass output.
    __m128 s2 = mOnePoleState2;
    const __m128 two = Splat(2.0f);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        if (mAudioRateFMActive)
            ComputeCoefficients(mFMRow[i], false);
        const __m128 x = _mm_mul_ps(two, LoadPair(out0, out1, i));
        const __m128 z = _mm_add_ps(_mm_mul_ps(Splat(mB0h), x), s2);
        s2 = _mm_sub_ps(_mm_mul_ps(Splat(mB1h), x), _mm_mul_ps(Splat(mP1h), z));
        StorePair(z, out0, out1, i);
    }
    mOnePoleState2 = s2;
}

void MultiModeFilter::RunStateVariable(const float* in0, const float* in1, float* out0, float* out1, std::uint32_t n)
{
    const __m128 two = Splat(2.0f);
    const __m128 drive = Splat(mDrive);
    const std::uint32_t stages = mStages;
    const bool bass = mBassActive;
    const __m128 m0 = Splat(mM0);
    const __m128 m2 = Splat(mM2);
    const float* gainRow = mGainCompRow;
    const float* bassRow = mBassCompRow;
    // Locals: the output writes could otherwise alias the members.
    __m128 ic1[3] = {mIc1[0], mIc1[1], mIc1[2]};
    __m128 ic2[3] = {mIc2[0], mIc2[1], mIc2[2]};
    float a1s = mA1, a2s = mA2, a3s = mA3, m1s = mM1;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        if (mAudioRateFMActive)
        {
            ComputeCoefficients(mFMRow[i], false);
            a1s = mA1, a2s = mA2, a3s = mA3, m1s = mM1;
        }
        a1s += mDA1;
        a2s += mDA2;
        a3s += mDA3;
        m1s += mDM1;
        const __m128 a1 = Splat(a1s);
        const __m128 a2 = Splat(a2s);
        const __m128 a3 = Splat(a3s);
        const __m128 m1 = Splat(m1s);
        __m128 x = LoadPair(in0, in1, i);
        if (bass)
            x = _mm_mul_ps(x, _mm_mul_ps(drive, Splat(bassRow[i])));
        for (std::uint32_t s = 0; s < stages; ++s)
        {
            const __m128 v = _mm_sub_ps(x, ic2[s]);
            const __m128 bp = _mm_add_ps(_mm_mul_ps(a1, ic1[s]), _mm_mul_ps(a2, v));
            const __m128 lp = _mm_add_ps(_mm_add_ps(ic2[s], _mm_mul_ps(a2, ic1[s])), _mm_mul_ps(a3, v));
            __m128 next1 = _mm_sub_ps(_mm_mul_ps(two, bp), ic1[s]);
            __m128 next2 = _mm_sub_ps(_mm_mul_ps(two, lp), ic2[s]);
            if (bass)
            {
                next1 = Saturate4(next1);
                next2 = Saturate4(next2);
            }
            ic1[s] = next1;
            ic2[s] = next2;
            x = _mm_add_ps(_mm_add_ps(_mm_mul_ps(m0, x), _mm_mul_ps(m1, bp)), _mm_mul_ps(m2, lp));
        }
        float level = gainRow[i];
        if (bass)
            level /= bassRow[i];
        StorePair(_mm_mul_ps(x, Splat(level)), out0, out1, i);
    }
    mA1 = a1s, mA2 = a2s, mA3 = a3s, mM1 = m1s;
    for (std::uint32_t s = 0; s < 3; ++s)
    {
        mIc1[s] = ic1[s];
        mIc2[s] = ic2[s];
    }
}

void MultiModeFilter::RunComb(const float* in0, const float* in1, float* out0, float* out1, std::uint32_t n)
{
    const bool feedback = mModeId == 19;
    const float gain = mCombGain;
    DelayLineBase<float>* lines[2] = {&mCombLeft, &mCombRight};
    const float* ins[2] = {in0, in1};
    float* outs[2] = {out0, out1};
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        if (outs[c] == nullptr)
            continue;
        DelayLineBase<float>& line = *lines[c];
        const float* in = ins[c];
        float* out = outs[c];
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const auto d = static_cast<std::int32_t>(mCombDelayRow[i]);
            const float x = in[i];
            const float y = x + gain * line.Read(d);
            if (feedback)
            {
                line.Write(y);
                out[i] = y * mGainCompRow[i];
            }
            else
            {
                line.Write(x);
                out[i] = y;
            }
        }
    }
}

void MultiModeFilter::ApplyFade(float* out0, float* out1, std::uint32_t n)
{
    const float base = static_cast<float>(n) * static_cast<float>(mFadeCounter);
    for (float* out : {out0, out1})
    {
        if (out == nullptr)
            continue;
        for (std::uint32_t i = 0; i < n; ++i)
        {
            // A division rather than a step product, so that the fade's
            // last sample is exactly 0 (out) or 1 (in).
            const float ramp = (static_cast<float>(i) + base) / mFadeLength;
            out[i] *= mFadeState == 1 ? 1.0f - ramp : ramp;
        }
    }
}

bool MultiModeFilter::AudioPass(const ProcessContext& context)
{
    const std::uint32_t n = std::min(context.frameCount, mRowLength);
    const Channels channels = GatherChannels(context, mStereo);
    if (!channels.Valid())
        return false;
    const float* in0 = channels.in0;
    const float* in1 = channels.in1;
    float* out0 = channels.out0;
    float* out1 = channels.out1;

    if (mBypassed)
    {
        std::copy(in0, in0 + n, out0);
        if (out1 != nullptr)
            std::copy(in1, in1 + n, out1);
        return true;
    }

    switch (mTopology)
    {
    case kOnePole:
        RunOnePole(in0, in1, out0, out1, n);
        break;
    case kStateVariable:
        RunStateVariable(in0, in1, out0, out1, n);
        break;
    default:
        RunComb(in0, in1, out0, out1, n);
        break;
    }

    if (mFadeState == 0)
    {
        mFadeCounter = 1;
        return true;
    }
    ApplyFade(out0, out1, n);
    if (++mFadeCounter >= kFadeBlocks)
    {
        mFadeCounter = 0;
        mFadeState = mFadeState == 1 ? 2 : 0;
    }
    return true;
}
} // namespace Quilvane::dsp
