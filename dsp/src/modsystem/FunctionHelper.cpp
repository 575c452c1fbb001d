#include "modsystem/FunctionHelper.h"

#include "framework/UnitModule.h"
#include "modsystem/FunctionTool.h"
#include "modsystem/MultiPointEnvelope.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::dsp
{
namespace
{
constexpr float kFunctionPi = 3.14159265f;
/** 1 / (e^1.5 - 1): the S-curve's warp exponent runs from 1 to 1001. */
constexpr float kWarp = 0.28721693f;
/** Tensions closer to 0 than this draw a straight segment. */
constexpr float kLinearTension = 0.0001f;

/** The [6/6] Pade approximant of cos about 0, in y = (pi f^q)^2, turned
    into the rising half-cosine (1 - cos) / 2 or its mirror. */
float PadeHalfCosine(float y, bool rising)
{
    const float numerator = 0.5f * y * ((14615.0f * y - 1075032.0f) * y + 18471600.0f);
    const float denominator = ((127.0f * y + 16632.0f) * y + 1154160.0f) * y + 39251520.0f;
    const float w = (rising ? numerator - 19625760.0f : 19625760.0f - numerator) / denominator + 0.5f;
    return std::clamp(w, 0.0f, 1.0f);
}

ModuleParam PointRecord(ParamName name)
{
    return ModuleParam::InitContinuous(name);
}

ModuleParam TensionRecord(ParamName name)
{
    return MappedLinear(name, -1000.0f, 1000.0f);
}

/** One numbered run of a function's parameters: stem1, stem2, ... */
struct NumberedRun
{
    const char* stem;
    ModuleParam (*make)(ParamName);
    /** The run has one record fewer than the function has points. */
    bool betweenPoints;
};

constexpr NumberedRun kNumberedRuns[] = {{"PointX", PointRecord, false},
                                         {"PointY", PointRecord, false},
                                         {"Tension", TensionRecord, true},
                                         {"RandomX", PointRecord, false},
                                         {"RandomY", PointRecord, false}};
constexpr std::size_t kRunCount = sizeof(kNumberedRuns) / sizeof(kNumberedRuns[0]);

/** The points of the largest function the engine builds (every voice's
    envelope): its runs are made once and their starts copied by every
    function of at most as many points. */
constexpr std::uint32_t kKeptPoints = 64;

std::uint32_t RunLength(const NumberedRun& run, std::uint32_t points)
{
    return run.betweenPoints ? (points == 0 ? 0 : points - 1) : points;
}

std::vector<ModuleParam> MakeRun(const NumberedRun& run, std::uint32_t points)
{
    const std::uint32_t count = RunLength(run, points);
    std::vector<ModuleParam> records;
    records.reserve(count);
    for (std::uint32_t i = 1; i <= count; ++i)
        records.push_back(run.make(run.stem + std::to_string(i)));
    return records;
}

using KeptRuns = std::array<std::vector<ModuleParam>, kRunCount>;

const KeptRuns& KeptNumberedRuns()
{
    static const KeptRuns kept = [] {
        KeptRuns runs;
        for (std::size_t r = 0; r < kRunCount; ++r)
            runs[r] = MakeRun(kNumberedRuns[r], kKeptPoints);
        return runs;
    }();
    return kept;
}
} // namespace

void AddFunctionParameters(UnitModule& owner, std::uint32_t points, std::uint32_t first)
{
    owner.AddParameter(ModuleParam::InitStepped("LastActivePointIndex", points, 0.0f, 1.0f));
    owner.AddParameter(ModuleParam::InitContinuous("RandomAmount"));
    owner.AddParameter(ModuleParam::InitStepped("Bipolar", 2, 0.0f, 1.0f));
    owner.AddParameter(MappedLinear("Scale", -1.0f, 1.0f));
    owner.AddParameter(ModuleParam::InitStepped("FeedbackNextPoint", points, 0.0f, 1.0f));
    owner.AddParameter(ModuleParam::InitContinuous("FeedbackPositionInSegment"));
    owner.AddParameter(ModuleParam::InitStepped("TensionMode", 2, 0.0f, 1.0f));
    for (std::size_t r = 0; r < kRunCount; ++r)
    {
        if (points > kKeptPoints)
        {
            for (ModuleParam& record : MakeRun(kNumberedRuns[r], points))
                owner.AddParameter(std::move(record));
            continue;
        }
        const std::vector<ModuleParam>& kept = KeptNumberedRuns()[r];
        const std::uint32_t count = RunLength(kNumberedRuns[r], points);
        for (std::uint32_t i = 0; i < count; ++i)
            owner.AddParameter(ModuleParam(kept[i]));
    }
    owner.SetParameterValue(first + 3, 1.0f);
    owner.SetParameterValue(first + 0, 2.0f);
    owner.SetParameterValue(first + 1, 0.0f);
    owner.SetParameterValue(first + 6, 0.0f);
}

template <std::uint32_t N, class Owner, std::uint32_t First, bool Unused>
bool FunctionHelper<N, Owner, First, Unused>::UpdatePoints()
{
    Owner& self = Self();
    ++mTableVersion;
    if (self.changed[First + P::kScale] != 0)
        mScale = Param(P::kScale);
    const float last = Param(P::kLastActivePointIndex);
    mLast = std::min<std::size_t>(last > 0.0f ? static_cast<std::size_t>(last) : 0, N - 1);

    for (std::size_t k = 0; k < mLast; ++k)
    {
        mX[k] = k == 0 ? 0.0f : std::max(Param(static_cast<std::uint32_t>(P::kPointX1 + k)), mX[k - 1]);
        mLevel[k] = Param(static_cast<std::uint32_t>(P::kPointY1 + k));
        mTension[k] = Param(static_cast<std::uint32_t>(P::kTension1 + k));
    }
    mX[mLast] = mPinLastPoint ? 1.0f : Param(static_cast<std::uint32_t>(P::kPointX1 + mLast));
    if (mEndGap != 0.0f && mX[mLast] == 1.0f)
        mX[mLast] = 1.0f - mEndGap;
    for (std::size_t k = mLast; k >= 1 && mX[k - 1] >= mX[k]; --k)
        mX[k - 1] -= mEndGap;
    mLevel[mLast] = Param(static_cast<std::uint32_t>(P::kPointY1 + mLast));

    // A straight segment runs between the positions in force (raised,
    // pinned or moved by the end gap), so it ends exactly at its end level
    // like the curved ones and the function has no step between segments.
    for (std::size_t k = 0; k < mLast; ++k)
    {
        const float width = mX[k + 1] - mX[k];
        const float rise = mLevel[k + 1] - mLevel[k];
        const bool widthChanged = width != mWidth[k];
        const bool riseChanged = rise != mRise[k];
        mWidth[k] = width;
        mRise[k] = rise;
        if (widthChanged)
        {
            mInverseWidth[k] = width != 0.0f ? 1.0f / width : 0.0f;
            mSlope[k] = rise * mInverseWidth[k];
        }
        else if (riseChanged)
        {
            mSlope[k] = rise * mInverseWidth[k];
        }
    }
    return true;
}

template <std::uint32_t N, class Owner, std::uint32_t First, bool Unused>
void FunctionHelper<N, Owner, First, Unused>::RecomputeSlopes()
{
    ++mTableVersion;
    for (std::size_t k = 0; k < mLast; ++k)
    {
        mInverseWidth[k] = mWidth[k] != 0.0f ? 1.0f / mWidth[k] : 0.0f;
        mSlope[k] = mRise[k] * mInverseWidth[k];
    }
}

template <std::uint32_t N, class Owner, std::uint32_t First, bool Unused>
float FunctionHelper<N, Owner, First, Unused>::MapLevel(float level)
{
    if (Param(P::kBipolar) >= 0.5f)
        return (2.0f * level - 1.0f) * mScale;
    return mScale >= 0.0f ? level * mScale : level * mScale - mScale;
}

template <std::uint32_t N, class Owner, std::uint32_t First, bool Unused>
float FunctionHelper<N, Owner, First, Unused>::Evaluate(float position, float startLevel)
{
    const std::size_t last = mLast;
    const float u = std::clamp(position, 0.0f, mX[last]);
    std::size_t i = 1;
    while (i <= last && !(u < mX[i]))
        ++i;
    const std::size_t k = i - 1;

    float level = mLevel[last];
    float inSegment = 1.0f;
    std::size_t next = last;
    if (k < last)
    {
        const float a = mX[k];
        const float b = mX[k + 1];
        const bool noStart = startLevel == -1.0f;
        const float c = noStart ? mLevel[k] : startLevel;
        const float e = mLevel[k + 1];
        const float t = mTension[k];
        if (b == a)
        {
            level = c;
        }
        else if (static_cast<std::int32_t>(Param(P::kTensionMode)) == 1)
        {
            const float f = (u - a) / (b - a);
            const float q = 1.0f + kWarp * (1000.0f * std::exp(0.0015f * std::fabs(t)) - 1000.0f);
            const float phase = kFunctionPi * std::pow(t >= 0.0f ? f : 1.0f - f, q);
            level = c + (e - c) * PadeHalfCosine(phase * phase, t >= 0.0f);
        }
        else if (std::fabs(t) < kLinearTension)
        {
            const float slope = noStart ? mSlope[k] : (e - startLevel) * mInverseWidth[k];
            level = c + (u - a) * slope;
        }
        else
        {
            const float f = (u - a) / (b - a);
            if (t >= 1000.0f)
                level = c;
            else if (t <= -1000.0f)
                level = e;
            else if (t > 0.0f)
                level = e + (c - e) * std::expm1(-t * (1.0f - f)) / std::expm1(-t);
            else
                level = c + (e - c) * std::expm1(t * f) / std::expm1(t);
            level = std::clamp(level, std::min(c, e), std::max(c, e));
        }
        inSegment = b > a ? std::clamp((u - a) / (b - a), 0.0f, 1.0f) : 1.0f;
        next = std::clamp<std::size_t>(k + 1, 1, last);
    }
    Owner& self = Self();
    self.SetParameterValue(First + P::kFeedbackPositionInSegment, inSegment);
    self.SetParameterValue(First + P::kFeedbackNextPoint, static_cast<float>(next));
    return MapLevel(level);
}

template class FunctionHelper<4u, FunctionTool, 0u, false>;
template class FunctionHelper<64u, FunctionGenerator<64u, false>, 14u, false>;
} // namespace Quilvane::dsp
