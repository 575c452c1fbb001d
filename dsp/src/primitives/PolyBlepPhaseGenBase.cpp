#include "primitives/PolyBlepPhaseGenBase.h"

#include "primitives/PolyBlepMath.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::dsp
{
using polyblep::Frac;
using polyblep::kNoDiscontinuity;

namespace
{
/** A copy of the records every phase generator starts with (made once). */
std::vector<ModuleParam> PhaseGenParams()
{
    static const std::vector<ModuleParam> records = [] {
        std::vector<ModuleParam> params;
        params.push_back(ModuleParam::InitContinuous("on"));
        params.push_back(ModuleParam::InitMapped("frequency", 1, false, 0.01f, 40000.0f, 1.0f, 0.5f));
        for (const char* name : {"Phase0", "HSMaster", "HSSlave", "HSPhase0", "FMOn"})
            params.push_back(ModuleParam::InitContinuous(name));
        params.shrink_to_fit();
        return params;
    }();
    return records;
}

void FillIfAny(float* out, std::uint32_t frames, float value)
{
    if (out != nullptr)
        std::fill(out, out + frames, value);
}

/** Distances in samples, capped so that a vanishing increment never gives
    an infinite (or, times a zero phase, undefined) result. */
float Capped(float samples)
{
    return std::min(samples, kNoDiscontinuity);
}
} // namespace

template <bool FourLanes>
PolyBlepPhaseGenBase<FourLanes>::PolyBlepPhaseGenBase(std::string moduleName)
    : StartPhaseLeaf(std::move(moduleName), 4, 5, PhaseGenParams())
{
    SetParameter(kPhase0, 0.0f);
}

template <bool FourLanes>
void PolyBlepPhaseGenBase<FourLanes>::PrepareImpl(std::uint32_t, float sampleRate)
{
    // A rate that cannot be right leaves the phase standing instead of
    // filling the stream with infinities.
    const bool usable = sampleRate > 0.0f && std::isfinite(sampleRate);
    mInvSampleRate = usable ? 1.0f / sampleRate : 0.0f;
}

template <bool FourLanes>
void PolyBlepPhaseGenBase<FourLanes>::ResetImpl(bool)
{
    mPhase = mStartPhase;
}

template <bool FourLanes>
bool PolyBlepPhaseGenBase<FourLanes>::ControlPass(const ProcessContext&)
{
    if (!anyChanged)
        return true;
    if (changed[kOn])
    {
        mRunning = params[kOn].GetValue() >= 0.5f;
        mPhase = mStartPhase;
    }
    if (changed[kFrequency])
    {
        const float f = params[kFrequency].GetValue();
        // A non-finite frequency would poison the phase; it stands still instead.
        mFrequency = std::isfinite(f) ? f : 0.0f;
        mIncrement = mFrequency * mInvSampleRate;
        if (mIncrement != 0.0f)
            mPeriod = std::min(1.0f / std::fabs(mIncrement), kNoDiscontinuity);
    }
    if (changed[kFMOn])
        mFM = params[kFMOn].GetValue() >= 0.5f;
    if (changed[kHSMaster])
        mMaster = params[kHSMaster].GetValue() >= 0.5f;
    if (changed[kHSSlave])
        mSlave = params[kHSSlave].GetValue() >= 0.5f;
    if (changed[kHSPhase0])
        mHSPhase0 = params[kHSPhase0].GetValue();
    return true;
}

template <bool FourLanes>
bool PolyBlepPhaseGenBase<FourLanes>::AudioPass(const ProcessContext& context)
{
    const std::uint32_t frames = context.frameCount;
    if (frames == 0)
        return true;
    if (!mRunning)
    {
        for (std::uint32_t c = 0; c < 3; ++c)
            FillIfAny(context.Output(c), frames, 0.0f);
        FillIfAny(context.Output(3), frames, kNoDiscontinuity);
        FillIfAny(context.Output(4), frames, kNoDiscontinuity);
        return true;
    }

    // Sync needs all three sync inputs and FM its input; a missing one turns
    // the feature off for the block rather than reading through null.
    const bool slave = mSlave && context.Input(0) && context.Input(1) && context.Input(2);
    const bool fm = mFM && context.Input(3);
    float* phaseOut = context.Output(0);
    if (!mMaster && !slave && !fm && mIncrement != 0.0f && phaseOut != nullptr)
    {
        RenderFreeRunning(phaseOut, frames);
        FillIfAny(context.Output(1), frames, mIncrement);
        FillIfAny(context.Output(2), frames, 0.0f);
        FillIfAny(context.Output(3), frames, kNoDiscontinuity);
        FillIfAny(context.Output(4), frames, kNoDiscontinuity);
        return true;
    }
    RenderScalar(context, frames, slave, fm);
    return true;
}

template <bool FourLanes>
float PolyBlepPhaseGenBase<FourLanes>::WrapThreshold(float step)
{
    // 1 - step is within a unit in the last place of the threshold: walk to it.
    float p = std::min(1.0f - step, 1.0f);
    while (p > 0.0f && std::nextafter(p, 0.0f) + step >= 1.0f)
        p = std::nextafter(p, 0.0f);
    while (p < 1.0f && p + step < 1.0f)
        p = std::nextafter(p, 1.0f);
    return p;
}

template <bool FourLanes>
void PolyBlepPhaseGenBase<FourLanes>::RenderFreeRunning(float* phaseOut, std::uint32_t frames)
{
    const float a = mIncrement;
    const std::uint32_t groups = frames / 4;
    AdvanceFreeRunning(groups, [phaseOut](std::size_t n, __m128 lanes) { _mm_storeu_ps(phaseOut + n, lanes); });
    // A block outside the multiple-of-four contract continues sample by sample.
    for (std::uint32_t n = 4 * groups; n < frames; ++n)
    {
        mPhase = Frac(mPhase + a);
        phaseOut[n] = mPhase;
    }
}

template <bool FourLanes>
void PolyBlepPhaseGenBase<FourLanes>::RenderScalar(const ProcessContext& context, std::uint32_t frames, bool slave,
                                                   bool fm)
{
    const float* syncIn = context.Input(0);
    const float* masterToNext = context.Input(1);
    const float* masterSince = context.Input(2);
    const float* fmIn = context.Input(3);
    float* out[5];
    for (std::uint32_t c = 0; c < 5; ++c)
        out[c] = context.Output(c);

    const float a = mIncrement;
    const float h = mHSPhase0;
    float p = mPhase;
    for (std::uint32_t n = 0; n < frames; ++n)
    {
        const float inc = fm ? a + fmIn[n] * mInvSampleRate : a;
        const bool syncStep = slave && polyblep::IsPulse(syncIn[n]);
        bool flag;
        if (syncStep)
        {
            p = inc != 0.0f ? Frac(masterSince[n] * inc + h) : h;
            flag = true;
        }
        else
        {
            flag = false;
            if (inc != 0.0f)
            {
                const float u = p + inc;
                p = Frac(u);
                flag = u != p;
            }
        }
        if (out[0])
            out[0][n] = p;
        if (out[1])
            out[1][n] = inc;

        float flagOut = 0.0f;
        float toNext = kNoDiscontinuity;
        float since = kNoDiscontinuity;
        if (mMaster)
        {
            flagOut = flag ? 1.0f : 0.0f;
            if (inc > 0.0f)
            {
                toNext = fm ? Capped((1.0f - p) / inc) : (1.0f - p) * mPeriod;
                since = fm ? Capped(p / inc) : p * mPeriod;
            }
            else if (inc < 0.0f)
            {
                toNext = fm ? Capped(p / -inc) : p * mPeriod;
                since = fm ? Capped((1.0f - p) / -inc) : (1.0f - p) * mPeriod;
            }
            else if (slave)
            {
                flagOut = syncIn[n];
                toNext = masterToNext[n];
                since = masterSince[n];
            }
            else
            {
                flagOut = 0.0f;
            }
            if (slave && inc != 0.0f)
            {
                toNext = std::min(toNext, masterToNext[n]);
                since = std::min(since, masterSince[n]);
            }
        }
        else if (slave)
        {
            flagOut = syncIn[n];
            toNext = masterToNext[n];
            since = masterSince[n];
        }
        if (out[2])
            out[2][n] = flagOut;
        if (out[3])
            out[3][n] = toNext;
        if (out[4])
            out[4][n] = since;
    }
    mPhase = p;
}

template class StartPhaseLeaf<2>;
template class PolyBlepPhaseGenBase<true>;
} // namespace Quilvane::dsp
