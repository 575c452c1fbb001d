#include "modulation/FunctionTool.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::dsp
{
namespace
{
constexpr std::uint32_t kLinearType = 1;
constexpr float kPi = 3.14159265f;

ModuleParam Linear(std::string name, float minimum, float maximum)
{
    return ModuleParam::InitMapped(std::move(name), kLinearType, false, minimum, maximum, 1.0f, 0.5f);
}

/** cos y by a rational fit, good over the half turn the smooth segments use. */
float RationalCos(float y)
{
    const float z = y * y;
    return (39251520.0f - 18471600.0f * z + 1075032.0f * z * z - 14615.0f * z * z * z) /
           (39251520.0f + 1154160.0f * z + 16632.0f * z * z + 127.0f * z * z * z);
}
} // namespace

FunctionTool::FunctionTool(std::string moduleName) : UnitModule(std::move(moduleName), 0, 0, kParamCount)
{
    AddParameter(ModuleParam::InitStepped("LastActivePointIndex", kPoints, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitContinuous("RandomAmount"));
    AddParameter(ModuleParam::InitStepped("Bipolar", 2, 0.0f, 1.0f));
    AddParameter(Linear("Scale", -1.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("FeedbackNextPoint", kPoints, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitContinuous("FeedbackPositionInSegment"));
    AddParameter(ModuleParam::InitStepped("TensionMode", 2, 0.0f, 1.0f));
    for (std::uint32_t i = 1; i <= kPoints; ++i)
        AddParameter(ModuleParam::InitContinuous("PointX" + std::to_string(i)));
    for (std::uint32_t i = 1; i <= kPoints; ++i)
        AddParameter(ModuleParam::InitContinuous("PointY" + std::to_string(i)));
    for (std::uint32_t i = 1; i < kPoints; ++i)
        AddParameter(Linear("Tension" + std::to_string(i), -1000.0f, 1000.0f));
    for (std::uint32_t i = 1; i <= kPoints; ++i)
        AddParameter(ModuleParam::InitContinuous("RandomX" + std::to_string(i)));
    for (std::uint32_t i = 1; i <= kPoints; ++i)
        AddParameter(ModuleParam::InitContinuous("RandomY" + std::to_string(i)));
    SetParameterValue(kScale, 1.0f);
    SetParameterValue(kLastActivePointIndex, 2.0f);
    SetParameterValue(kRandomAmount, 0.0f);
    SetParameterValue(kTensionMode, 0.0f);
    for (std::uint32_t i = 0; i < kPoints - 1; ++i)
        SetParameterValue(kTension1 + i, 0.0f);
    UpdatePoints();
}

void FunctionTool::PrepareImpl(std::uint32_t, float)
{
}

void FunctionTool::ResetImpl(bool)
{
}

bool FunctionTool::ControlPass(const ProcessContext&)
{
    if (anyChanged != 0)
        UpdatePoints();
    return true;
}

bool FunctionTool::AudioPass(const ProcessContext&)
{
    return true;
}

void FunctionTool::UpdatePoints()
{
    mLast = std::min<std::uint32_t>(static_cast<std::uint32_t>(GetParameterValue(kLastActivePointIndex)), kPoints - 1);
    const float randomAmount = GetParameterValue(kRandomAmount);
    // Each point is its set position plus its random offset scaled by the
    // random amount; x never goes back, point 0 sits at 0, the last at 1.
    float previous = 0.0f;
    for (std::uint32_t i = 0; i < kPoints; ++i)
    {
        float x = GetParameterValue(kPointX1 + i) + randomAmount * GetParameterValue(kRandomX1 + i);
        x = std::clamp(x, previous, 1.0f);
        if (i == 0)
            x = 0.0f;
        if (i == mLast)
            x = 1.0f;
        mX[i] = x;
        previous = x;
        mY[i] = std::clamp(GetParameterValue(kPointY1 + i) + randomAmount * GetParameterValue(kRandomY1 + i), 0.0f,
                           1.0f);
    }
    for (std::uint32_t j = 0; j + 1 < kPoints; ++j)
    {
        mTension[j] = GetParameterValue(kTension1 + j);
        const float length = mX[j + 1] - mX[j];
        mSlope[j] = length != 0.0f ? (mY[j + 1] - mY[j]) / length : 0.0f;
    }
    mScale = GetParameterValue(kScale);
    mBipolar = GetParameterValue(kBipolar) >= 0.5f;
    mTensionMode = static_cast<std::int32_t>(GetParameterValue(kTensionMode));
}

float FunctionTool::Evaluate(float x, float startLevel)
{
    const std::uint32_t last = mLast;
    x = std::clamp(x, 0.0f, mX[last]);
    std::uint32_t i = 1;
    while (i <= last && !(x < mX[i]))
        ++i;
    const std::uint32_t j = i - 1;

    float value = 0.0f;
    float fraction = 1.0f;
    std::uint32_t next = last;
    if (j == last)
    {
        value = mY[last];
    }
    else
    {
        const float start = startLevel == -1.0f ? mY[j] : startLevel;
        const float end = mY[i];
        const float length = mX[i] - mX[j];
        if (length == 0.0f)
        {
            value = start;
        }
        else
        {
            const float q = (x - mX[j]) / length;
            const float tension = mTension[j];
            if (mTensionMode == 1)
            {
                const float k = 1.0f + kSmoothness * (1000.0f * std::exp(0.0015f * std::fabs(tension)) - 1000.0f);
                float f = tension >= 0.0f ? 0.5f - 0.5f * RationalCos(kPi * std::pow(q, k))
                                          : 0.5f + 0.5f * RationalCos(kPi * std::pow(1.0f - q, k));
                f = std::clamp(f, 0.0f, 1.0f);
                value = start + (end - start) * f;
            }
            else if (mTensionMode == 0)
            {
                if (std::fabs(tension) < 0.0001f)
                {
                    const float slope = startLevel == -1.0f ? mSlope[j] : (end - startLevel) / length;
                    value = start + (x - mX[j]) * slope;
                }
                else if (tension >= 1000.0f)
                    value = start;
                else if (tension <= -1000.0f)
                    value = end;
                else if (tension < 0.0f)
                    value = start + (end - start) * std::expm1(tension * q) / std::expm1(tension);
                else
                    value = end + (start - end) * std::expm1(-tension * (1.0f - q)) / std::expm1(-tension);
                value = std::clamp(value, std::min(start, end), std::max(start, end));
            }
            fraction = std::clamp(q, 0.0f, 1.0f);
        }
        next = std::clamp<std::uint32_t>(i, 1, last);
    }
    SetParameterValue(kFeedbackPositionInSegment, fraction);
    SetParameterValue(kFeedbackNextPoint, static_cast<float>(next));

    if (mBipolar)
        return (2.0f * value - 1.0f) * mScale;
    return mScale >= 0.0f ? value * mScale : value * mScale - mScale;
}
} // namespace Quilvane::dsp
