#include "effects/PhaserFilter.h"

#include "effects/Phaser.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Quilvane::dsp
{
namespace
{
std::vector<ModuleParam> PhaserFilterParams()
{
    using namespace fx;
    std::vector<ModuleParam> p;
    p.push_back(Mapped("Freq", kExponentialMapping, 20.0f, 20000.0f, 6.0f));
    p.push_back(Linear("Feedback", 0.0f, 0.99f));
    p.push_back(Stepped("NPoles", 6, 2.0f, 2.0f));
    p.push_back(Stepped("Stereo", 2));
    return p;
}
} // namespace

PhaserFilter::PhaserFilter(std::string moduleName) : UnitModule(std::move(moduleName), 4, 2, PhaserFilterParams())
{
    SetParameterValue(kFreq, 5000.0f);
    SetParameterValue(kFeedback, 0.0f);
    SetParameterValue(kNPoles, 2.0f);
    SetParameter(kStereo, 0.0f);
}

void PhaserFilter::SetFrequency(float hz)
{
    const float w = 6.2831855f * hz;
    mCoefficient = (mTwoFs - w) / (w + mTwoFs);
}

void PhaserFilter::ClearLanes()
{
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        mPrevInput[c] = 0.0f;
        std::fill(std::begin(mStageOut[c]), std::end(mStageOut[c]), 0.0f);
    }
}

void PhaserFilter::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mTwoFs = 2.0f * sampleRate;
    SetFrequency(GetParameterValue(kFreq));
    fx::SetUpSmoother(mFeedbackSmoother, 0.01, sampleRate, maxFrames);
    fx::SetUpSmoother(mFreqSmoother, 0.005, sampleRate, maxFrames);
    mRowSize = static_cast<std::uint32_t>(RoundUpToFour(maxFrames));
    ResizeZeroed(mWork, std::size_t(2) * mRowSize);
}

void PhaserFilter::ResetImpl(bool)
{
    mFeedbackSmoother.Reset(GetParameterValue(kFeedback));
    mFreqSmoother.Reset(GetParameterValue(kFreq));
    ClearLanes();
}

bool PhaserFilter::ControlPass(const ProcessContext& context)
{
    if (changed[kNPoles])
    {
        mStages = std::clamp<std::uint32_t>(static_cast<std::uint32_t>(GetParameterValue(kNPoles)), 1, kMaxStages);
        ClearLanes();
    }
    if (changed[kStereo])
    {
        const bool stereo = params[kStereo].GetNormalized() > 0.5f;
        if (stereo && !mStereo)
        {
            // The right channel starts where the left one stands.
            mPrevInput[1] = mPrevInput[0];
            std::copy(std::begin(mStageOut[0]), std::end(mStageOut[0]), std::begin(mStageOut[1]));
        }
        mStereo = stereo;
    }
    if (context.IsInputLive(2))
    {
        mFreqModulated = true;
    }
    else if (mFreqModulated || changed[kFreq])
    {
        mFreqModulated = false;
        SetFrequency(GetParameterValue(kFreq));
    }
    return true;
}

bool PhaserFilter::AudioPass(const ProcessContext& context)
{
    const ScopedDenormalFlush flushDenormals;
    const std::uint32_t n = context.frameCount;
    if (context.IsInputLive(2))
    {
        fx::Retarget(mFreqSmoother, params[kFreq].GetModulatedValue(context, 2));
        SetFrequency(mFreqSmoother.Next());
    }
    float* feedbackRow = mWork.data();
    float* gainRow = feedbackRow + mRowSize;
    fx::Retarget(mFeedbackSmoother, params[kFeedback].GetModulatedValue(context, 3));
    mFeedbackSmoother.Process(feedbackRow, n);
    for (std::uint32_t i = 0; i < n; ++i)
        gainRow[i] = PhaserCompensation(feedbackRow[i]) * 0.5f;

    const std::uint32_t lanes = mStereo ? 2 : 1;
    const std::uint32_t last = mStages - 1;
    const float a = mCoefficient;
    for (std::uint32_t c = 0; c < lanes; ++c)
    {
        const float* in = context.Input(c);
        float* out = context.Output(c);
        float* stage = mStageOut[c];
        float prevInput = mPrevInput[c];
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const float x = (in != nullptr ? in[i] : 0.0f) + feedbackRow[i] * stage[last];
            AllPassCascade(stage, mStages, a, x, prevInput);
            if (out != nullptr)
                out[i] = (x + stage[last]) * gainRow[i];
        }
        mPrevInput[c] = prevInput;
    }
    return true;
}
} // namespace Quilvane::dsp
