#include "effects/DattorroCore.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Quilvane::dsp
{
namespace
{
/** Base lengths at the reference rate (the predelay has none). */
constexpr float kBase[DattorroCore::kLineCount] = {0.0f,    142.0f,  407.0f, 379.0f,  277.0f,  908.0f, 4217.0f,
                                                   2656.0f, 3163.0f, 672.0f, 4453.0f, 1800.0f, 3720.0f};

bool IsAllPass(std::uint32_t line)
{
    using C = DattorroCore;
    return line == C::kA1 || line == C::kA2 || line == C::kA3 || line == C::kA4 || line == C::kA5 || line == C::kA6 ||
           line == C::kA7 || line == C::kA8;
}

struct Tap
{
    DattorroCore::Line line;
    float base;
    float sign;
};

constexpr Tap kTaps[DattorroCore::kTapCount] = {
    // Left.
    {DattorroCore::kD1, 266.0f, 1.0f},
    {DattorroCore::kD1, 2974.0f, 1.0f},
    {DattorroCore::kA6, 1913.0f, -1.0f},
    {DattorroCore::kD2, 1996.0f, 1.0f},
    {DattorroCore::kD3, 1990.0f, -1.0f},
    {DattorroCore::kA8, 187.0f, -1.0f},
    {DattorroCore::kD4, 1066.0f, -1.0f},
    // Right.
    {DattorroCore::kD3, 353.0f, 1.0f},
    {DattorroCore::kD3, 3627.0f, 1.0f},
    {DattorroCore::kA8, 1228.0f, -1.0f},
    {DattorroCore::kD4, 2673.0f, 1.0f},
    {DattorroCore::kD1, 2111.0f, -1.0f},
    {DattorroCore::kA6, 335.0f, -1.0f},
    {DattorroCore::kD2, 121.0f, -1.0f},
};

constexpr float kTwoPi = 6.2831855f;

std::vector<ModuleParam> CoreParams()
{
    using namespace fx;
    std::vector<ModuleParam> p;
    p.push_back(Mapped("Predelay", kExponentialMapping, 0.0f, 0.2f, 3.0f));
    p.push_back(ModuleParam::InitContinuous("E_Id1"));
    p.push_back(ModuleParam::InitContinuous("E_Id2"));
    p.push_back(Linear("Decay", 0.0f, 0.925f));
    p.push_back(ModuleParam::InitContinuous("E_Dd1"));
    p.push_back(ModuleParam::InitContinuous("E_Dd2"));
    p.push_back(Linear("Damping", 0.0f, 1.0f));
    p.push_back(ModuleParam::InitContinuous("E_Excursion"));
    p.push_back(ModuleParam::InitContinuous("E_MKFosc"));
    p.push_back(ModuleParam::InitContinuous("E_MDFosc"));
    p.push_back(Linear("E_Size", 0.1f, 1.9f));
    p.push_back(ModuleParam::InitContinuous("SmoothTimeDelay"));
    p.push_back(Stepped("Freeze", 2));
    p.push_back(Stepped("InterpType", 5));
    return p;
}
} // namespace

DattorroCore::DattorroCore(std::string moduleName) : UnitModule(std::move(moduleName), 6, 2, CoreParams())
{
    SetParameter(kPredelay, 0.0001f);
    SetParameter(kDecay, 0.5f);
    SetParameter(kDamping, 0.0005f);
    SetParameterValue(kId1, 0.75f);
    SetParameterValue(kId2, 0.625f);
    SetParameterValue(kDd1, 0.7f);
    SetParameterValue(kDd2, 0.5f);
    SetParameterValue(kExcursion, 0.8f);
    SetParameterValue(kMKFosc, 1.0f);
    SetParameterValue(kMDFosc, 0.02f);
    SetParameterValue(kSize, 1.0f);
    SetParameterValue(kSmoothTimeDelay, 0.5f);
}

void DattorroCore::UpdateLengths()
{
    const float g = mScale * mSize;
    for (std::uint32_t line = kA1; line < kLineCount; ++line)
    {
        float exact = kBase[line] * g;
        if (IsAllPass(line))
            exact = std::max(1.0f, exact);
        mLength[line] = static_cast<std::int32_t>(exact);
        mRemainder[line] = exact - float(mLength[line]);
    }
    for (std::uint32_t i = 0; i < kTapCount; ++i)
    {
        const float exact = kTaps[i].base * g;
        mTapLength[i] = static_cast<std::int32_t>(exact);
        mTapRemainder[i] = exact - float(mTapLength[i]);
    }
}

void DattorroCore::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mRate = sampleRate <= 10000.0f ? kReferenceRate : sampleRate;
    mScale = mRate * 3.360102e-5f;
    mBlock = maxFrames;
    mSizeMin = params[kSize].Mapping().GetMinimum();
    mSizeMax = params[kSize].Mapping().GetMaximum();

    const float predelayMax = params[kPredelay].Mapping().GetMaximum();
    mLines[kP].Resize(static_cast<std::int32_t>(predelayMax * mRate) + 5);
    const std::int32_t swing = 2 * static_cast<std::int32_t>(0.001f * mRate * 1.0f);
    for (std::uint32_t line = kA1; line < kLineCount; ++line)
    {
        std::int32_t capacity;
        if (IsAllPass(line))
            capacity = static_cast<std::int32_t>(std::trunc(kBase[line] * mScale * mSizeMax) * mSizeMax) + 5;
        else
            capacity = static_cast<std::int32_t>(std::trunc(kBase[line] * mScale) * mSizeMax) + 5;
        if (line == kA5 || line == kA7)
            capacity += swing;
        mLines[line].Resize(capacity);
    }

    fx::SetUpSmoother(mPredelaySmoother, mPredelaySmoother.mTime, mRate);
    fx::SetUpSmoother(mDecaySmoother, 0.05, mRate);
    fx::SetUpSmoother(mSizeSmoother, mSizeSmoother.mTime > 0.0 ? mSizeSmoother.mTime : 0.5, mRate, maxFrames);
    fx::SetUpSmoother(mExcursionSmoother, 0.05, mRate, maxFrames);

    mRowSize = static_cast<std::uint32_t>(RoundUpToFour(maxFrames));
    ResizeZeroed(mWork, std::size_t(9) * mRowSize);
}

void DattorroCore::ResetImpl(bool)
{
    for (DelayLine& line : mLines)
        line.Clear();
    mDampState[0] = mDampState[1] = 0.0f;
    mPredelaySmoother.Reset(GetParameterValue(kPredelay) * mRate);
    mDecaySmoother.Reset(GetParameterValue(kDecay));
    mSizeSmoother.Reset(GetParameterValue(kSize));
    mExcursionSmoother.Reset(GetParameterValue(kExcursion) * 0.001f * mRate);
    mExcursionSettled = false;
    mPhase[0] = 0.0f;
    mPhase[1] = 1.0f;
    mSize = mSizeSmoother.Next();
    UpdateLengths();
    mResting = false;
    mRestCheckWait = 0;
    mPendingOffsets = 0;
    mUnstoredPhases = 0;
    if (!mWork.empty())
        std::fill(mWork.begin() + 2 * std::ptrdiff_t(mRowSize), mWork.begin() + 4 * std::ptrdiff_t(mRowSize), 0.0f);
}

bool DattorroCore::ControlPass(const ProcessContext&)
{
    if (changed[kFreeze])
        mFrozen = params[kFreeze].GetNormalized() > 0.5f;
    if (changed[kExcursion])
    {
        fx::Retarget(mExcursionSmoother, GetParameterValue(kExcursion) * 0.001f * mRate);
        mExcursionSettled = false;
    }
    if (!mExcursionSettled && !mWork.empty())
    {
        if (mExcursionSmoother.mCurrent != mExcursionSmoother.mTarget)
        {
            mExcursionSmoother.Process(mWork.data() + 8 * std::size_t(mRowSize), mBlock);
        }
        else
        {
            mExcursionSettled = true;
            mSettledExcursion = mExcursionSmoother.Next();
        }
    }
    if (changed[kMKFosc] || changed[kMDFosc])
    {
        mIncrement[0] = GetParameterValue(kMKFosc) * kTwoPi / mRate;
        mIncrement[1] = (1.0f - GetParameterValue(kMDFosc)) * mIncrement[0];
    }
    if (changed[kId1])
        mCoefficient[kA1] = mCoefficient[kA2] = GetParameterValue(kId1);
    if (changed[kId2])
        mCoefficient[kA3] = mCoefficient[kA4] = GetParameterValue(kId2);
    if (changed[kDd1])
        mCoefficient[kA5] = mCoefficient[kA7] = -GetParameterValue(kDd1);
    if (changed[kDd2])
        mCoefficient[kA6] = mCoefficient[kA8] = GetParameterValue(kDd2);
    if (changed[kSmoothTimeDelay])
    {
        const double time = std::max<double>(GetParameterValue(kSmoothTimeDelay), 1e-12);
        mPredelaySmoother.mTime = time;
        mPredelaySmoother.UpdateCoefficients();
        mSizeSmoother.mTime = time;
        mSizeSmoother.UpdateCoefficients();
    }
    return true;
}

float DattorroCore::ReadLine(Line line, std::int32_t whole, float fraction, bool interpolate) const
{
    const DelayLine& ring = mLines[line];
    const float a = ring.Read(whole);
    if (!interpolate)
        return a;
    return a + (ring.Read(whole + 1) - a) * fraction;
}

float DattorroCore::AllPass(Line line, float x, bool interpolate)
{
    const float c = mCoefficient[line];
    const float d = ReadLine(line, mLength[line], mRemainder[line], interpolate);
    const float w = x - c * d;
    mLines[line].Write(w);
    return c * w + d;
}

void DattorroCore::TankHalf(std::uint32_t half, Line modulated, Line first, Line allPass, Line second, float x,
                            float offset, float damping, bool gliding)
{
    // The modulated all-pass always interpolates, at its length plus the
    // oscillator's offset.
    const float position =
        (gliding ? float(mLength[modulated]) + mRemainder[modulated] : float(mLength[modulated])) + offset;
    const std::int32_t k = static_cast<std::int32_t>(std::floor(position));
    const float c = mCoefficient[modulated];
    const float d = ReadLine(modulated, k, position - float(k), true);
    const float w = x - c * d;
    mLines[modulated].Write(w);
    const float e = ReadLine(first, mLength[first], mRemainder[first], gliding);
    mLines[first].Write(c * w + d);
    mDampState[half] = damping * mDampState[half] + (1.0f - damping) * e;
    mLines[second].Write(AllPass(allPass, mDampState[half], gliding));
}

DattorroCore::WorkRows DattorroCore::Rows()
{
    float* row[9];
    for (std::uint32_t r = 0; r < 9; ++r)
        row[r] = mWork.data() + std::size_t(r) * mRowSize;
    WorkRows rows;
    rows.decay = row[0];
    rows.predelay = row[1];
    rows.offsets[0] = row[2];
    rows.offsets[1] = row[3];
    rows.phases[0] = row[4];
    rows.phases[1] = row[5];
    rows.zeros = row[6];
    rows.predelayed = row[7];
    rows.excursion = row[8];
    return rows;
}

float DattorroCore::WrapPhase(float phase)
{
    // Below one turn fmod gives the phase itself; from one turn to below
    // two it gives phase - 2 pi, which the subtraction gives exactly (the
    // operands lie within a factor of two). Anything else takes fmod.
    if (phase >= 0.0f && phase < kTwoPi)
        return phase;
    if (phase >= kTwoPi && phase < 2.0f * kTwoPi)
        return phase - kTwoPi;
    return std::fmod(phase, kTwoPi);
}

float DattorroCore::ModulationOffset(std::uint32_t k, std::uint32_t i)
{
    if (k >= 2 || i >= mRowSize)
        return 0.0f;
    const WorkRows rows = Rows();
    if (mPendingOffsets > 0)
        CompletePendingOffsets(rows);
    return rows.offsets[k][i];
}

void DattorroCore::StoreUnstoredPhases(const WorkRows& rows)
{
    // The same sums from the same start give the same phases.
    float phase[2] = {mUnstoredFrom[0], mUnstoredFrom[1]};
    const float increment[2] = {mUnstoredIncrement[0], mUnstoredIncrement[1]};
    for (std::uint32_t i = 0; i < mUnstoredPhases; ++i)
        for (std::uint32_t k = 0; k < 2; ++k)
        {
            phase[k] += increment[k];
            rows.phases[k][i] = phase[k];
        }
    mUnstoredPhases = 0;
}

void DattorroCore::CompletePendingOffsets(const WorkRows& rows)
{
    StoreUnstoredPhases(rows);
    for (std::uint32_t k = 0; k < 2; ++k)
        for (std::uint32_t i = 0; i < mPendingOffsets; ++i)
            rows.offsets[k][i] = std::sin(rows.phases[k][i]) * mPendingExcursion;
    mPendingOffsets = 0;
}

void DattorroCore::AdvanceModulationAtRest(const WorkRows* rows, std::uint32_t n)
{
    if (mPendingOffsets > 0 && mPendingExcursion != mSettledExcursion)
        CompletePendingOffsets(rows != nullptr ? *rows : Rows());
    // A shorter block leaves the rows' later phases from an earlier one:
    // those are stored before this block's start replaces the record.
    if (mUnstoredPhases > n)
        StoreUnstoredPhases(rows != nullptr ? *rows : Rows());
    // The phases move exactly as in RunModulationOscillators; the offsets
    // they give are left for CompletePendingOffsets, and the rows' phases
    // too: only where this block starts from is kept, for the rows to be
    // stored when the offsets are completed. The block's n sums come by
    // whole runs within each binade of the phase (phasesum::Sum), to the bit
    // as one sum a sample.
    mUnstoredFrom[0] = mPhase[0];
    mUnstoredFrom[1] = mPhase[1];
    mUnstoredIncrement[0] = mIncrement[0];
    mUnstoredIncrement[1] = mIncrement[1];
    mUnstoredPhases = n;
    mPhase[0] = WrapPhase(phasesum::Sum(mPhase[0], mIncrement[0], n, mLastBlockSums[0]));
    mPhase[1] = WrapPhase(phasesum::Sum(mPhase[1], mIncrement[1], n, mLastBlockSums[1]));
    mPendingOffsets = std::max(mPendingOffsets, n);
    mPendingExcursion = mSettledExcursion;
}

void DattorroCore::RunModulationOscillators(const WorkRows& rows, std::uint32_t n)
{
    if (mPendingOffsets > 0)
        CompletePendingOffsets(rows);
    if (mFrozen)
    {
        for (float* offset : rows.offsets)
        {
            const float held = std::nearbyint(offset[n - 1]);
            std::fill(offset, offset + n, held);
        }
    }
    else
    {
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const float excursion = mExcursionSettled ? mSettledExcursion : rows.excursion[i];
            for (std::uint32_t k = 0; k < 2; ++k)
            {
                mPhase[k] += mIncrement[k];
                rows.phases[k][i] = mPhase[k];
                rows.offsets[k][i] = std::sin(mPhase[k]) * excursion;
            }
        }
        mPhase[0] = WrapPhase(mPhase[0]);
        mPhase[1] = WrapPhase(mPhase[1]);
    }
}

float DattorroCore::SmoothDecay(const ProcessContext& context, const WorkRows& rows, std::uint32_t n)
{
    float damping = 0.0f;
    if (mFrozen)
    {
        fx::Retarget(mDecaySmoother, 1.0f);
    }
    else
    {
        fx::Retarget(mDecaySmoother, params[kDecay].GetModulatedValue(context, 1));
        const float d = params[kDamping].GetModulatedValue(context, 4);
        damping = 1.0f - (1.0f - d) / ((1.0f - d) + d * mScale);
    }
    fx::FillSmoothed(mDecaySmoother, rows.decay, n);
    return damping;
}

void DattorroCore::SmoothPredelayAndSize(const ProcessContext& context, const WorkRows& rows, std::uint32_t n)
{
    fx::Retarget(mPredelaySmoother, params[kPredelay].GetModulatedValue(context, 3) * mRate);
    fx::FillSmoothed(mPredelaySmoother, rows.predelay, n);
    float size = params[kSize].GetModulatedValue(context, 2);
    if (context.inputCount >= 6 && context.IsInputLive(5))
        size = std::clamp(size + 0.1f * context.inputs[5][0], mSizeMin, mSizeMax);
    fx::Retarget(mSizeSmoother, size);
}

void DattorroCore::RunPredelay(const float* input, const WorkRows& rows, std::uint32_t n)
{
    DelayLine& pre = mLines[kP];
    const bool steady =
        mPredelaySmoother.mCurrent == mPredelaySmoother.mTarget && rows.predelay[0] == rows.predelay[n - 1];
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const float d = steady ? rows.predelay[n - 1] : rows.predelay[i];
        const std::int32_t k = static_cast<std::int32_t>(d);
        if (k < 1)
            rows.predelayed[i] = input[i];
        else
            rows.predelayed[i] = ReadLine(kP, k, d - float(k), !steady);
        pre.Write(input[i]);
    }
}

void DattorroCore::RunTank(const ProcessContext& context, const WorkRows& rows, float damping, std::uint32_t n)
{
    float* outL = context.Output(0);
    float* outR = context.Output(1);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        bool gliding = false;
        if (mSizeSmoother.mTarget != mSizeSmoother.mCurrent)
        {
            const float next = mSizeSmoother.Next();
            if (next != mSize)
            {
                mSize = next;
                UpdateLengths();
            }
            gliding = true;
        }
        else if (mSize != static_cast<float>(mSizeSmoother.mCurrent))
        {
            mSize = static_cast<float>(mSizeSmoother.mCurrent);
            UpdateLengths();
        }

        float x = rows.predelayed[i];
        x = AllPass(kA1, x, gliding);
        x = AllPass(kA2, x, gliding);
        x = AllPass(kA3, x, gliding);
        x = AllPass(kA4, x, gliding);
        const float diffused = x;

        // Half 1 reads D4 before its write; half 2 reads D2 after half 1 wrote it.
        const float e4 = ReadLine(kD4, mLength[kD4] - 1, mRemainder[kD4], gliding);
        TankHalf(0, kA5, kD1, kA6, kD2, diffused + rows.decay[i] * e4, rows.offsets[0][i], damping, gliding);
        const float e2 = ReadLine(kD2, mLength[kD2] - 1, mRemainder[kD2], gliding);
        TankHalf(1, kA7, kD3, kA8, kD4, diffused + rows.decay[i] * e2, rows.offsets[1][i], damping, gliding);

        float sums[2] = {0.0f, 0.0f};
        for (std::uint32_t t = 0; t < kTapCount; ++t)
            sums[t / 7] += kTaps[t].sign * ReadLine(kTaps[t].line, mTapLength[t], mTapRemainder[t], gliding);
        if (outL != nullptr)
            outL[i] = sums[0];
        if (outR != nullptr)
            outR[i] = sums[1];
    }
}

bool DattorroCore::AudioPass(const ProcessContext& context)
{
    // Long tails decay into the denormal range; keep them out of it.
    const ScopedDenormalFlush flushDenormals;
    const std::uint32_t n = context.frameCount;
    if (n == 0 || n > mRowSize)
        return true;
    const WorkRows rows = Rows();
    const float* input = context.Input(0);
    if (mFrozen || input == nullptr)
        input = rows.zeros;
    const float damping = SmoothDecay(context, rows, n);
    SmoothPredelayAndSize(context, rows, n);
    const bool sizeSettled =
        mSizeSmoother.mTarget == mSizeSmoother.mCurrent && mSize == static_cast<float>(mSizeSmoother.mCurrent);
    const bool rest = mResting && sizeSettled && fx::IsSilentBlock(input, n);
    // The modulation runs on while the tank rests (its phase feeds later
    // sound), but nothing reads its offsets until the tank or a freeze does.
    if (rest && !mFrozen && mExcursionSettled)
        AdvanceModulationAtRest(&rows, n);
    else
        RunModulationOscillators(rows, n);
    if (rest)
    {
        // A linear network at rest stays at rest: its output is exact silence.
        for (std::uint32_t c = 0; c < 2; ++c)
            if (float* out = context.Output(c))
                std::fill(out, out + n, 0.0f);
        return true;
    }
    mResting = false;
    RunPredelay(input, rows, n);
    RunTank(context, rows, damping, n);
    if (sizeSettled)
        CheckForRest(input, context, n);
    return true;
}

bool DattorroCore::RestsSettled()
{
    const auto at = [](const SmootherLPF& smoother, float target) {
        return fx::IsSettled(smoother) && smoother.mTarget == static_cast<double>(target);
    };
    return mResting && !mFrozen && mExcursionSettled && !resetPending && !anyChanged && !mWork.empty() &&
           at(mDecaySmoother, params[kDecay].GetValue()) &&
           at(mPredelaySmoother, params[kPredelay].GetValue() * mRate) && at(mSizeSmoother, params[kSize].GetValue()) &&
           mSize == static_cast<float>(mSizeSmoother.mCurrent);
}

void DattorroCore::RepeatRest(std::uint32_t n, std::uint32_t count)
{
    if (n > 0 && n <= mRowSize && count > 0)
    {
        AdvanceModulationAtRest(nullptr, n);
        // The first block left the record every later one of the run finds
        // (the excursion pending as settled, n phases unstored, n offsets
        // pending), so each later one only moves the phases on and keeps
        // where it started. A not-a-number excursion, which never equals
        // itself, would complete the offsets every block: those take the
        // blocks one by one.
        if (mPendingExcursion != mSettledExcursion)
        {
            for (std::uint32_t b = 1; b < count; ++b)
                AdvanceModulationAtRest(nullptr, n);
        }
        else if (count > 1)
        {
            for (std::uint32_t k = 0; k < 2; ++k)
                mPhase[k] = PhaseAfterRestingBlocks(mPhase[k], mIncrement[k], n, count - 1, mLastBlockSums[k],
                                                    mUnstoredFrom[k]);
        }
    }
    FinishModuleBlock(*this);
}

float DattorroCore::PhaseAfterRestingBlocks(float phase, float increment, std::uint32_t n, std::uint32_t blocks,
                                            phasesum::BlockSum& last, float& lastFrom)
{
    // Block by block, each block is from = phase, then phase =
    // WrapPhase(Sum(phase, increment, n, last)). Where Sum finds its kept
    // block (the same increment and length, the phase's bits within the
    // kept span) it adds the kept bits and leaves `last` as it is; and
    // below one turn WrapPhase gives the phase itself. So a run of blocks
    // in which both hold adds the kept bits once a block: the run's length
    // comes from the span and from one turn's bits, and the blocks of it
    // are summed at once (whole numbers). Every other block takes the
    // block-by-block steps.
    std::uint32_t incrementBits = 0;
    std::memcpy(&incrementBits, &increment, sizeof incrementBits);
    std::uint32_t turnBits = 0;
    std::memcpy(&turnBits, &kTwoPi, sizeof turnBits);
    while (blocks > 0)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &phase, sizeof bits);
        std::uint64_t run = 0;
        if (incrementBits == last.increment && n == last.steps && bits - last.first <= last.span && bits < turnBits)
        {
            if (last.add == 0)
            {
                run = blocks;
            }
            else
            {
                // Block j of the run (from 0) starts at bits + j add: kept
                // while that lies in the span, and ends below one turn.
                const std::uint64_t inSpan = (last.span - (bits - last.first)) / last.add + 1;
                const std::uint64_t belowTurn = (turnBits - 1u - bits) / last.add;
                run = std::min<std::uint64_t>({blocks, inSpan, belowTurn});
            }
        }
        if (run == 0)
        {
            lastFrom = phase;
            phase = WrapPhase(phasesum::Sum(phase, increment, n, last));
            --blocks;
            continue;
        }
        const std::uint32_t from = bits + static_cast<std::uint32_t>((run - 1) * last.add);
        const std::uint32_t to = from + last.add;
        std::memcpy(&lastFrom, &from, sizeof lastFrom);
        std::memcpy(&phase, &to, sizeof phase);
        blocks -= static_cast<std::uint32_t>(run);
    }
    return phase;
}

bool DattorroCore::StateIsSilent() const
{
    if (std::fabs(mDampState[0]) > fx::kRestLevel || std::fabs(mDampState[1]) > fx::kRestLevel)
        return false;
    for (const DelayLine& line : mLines)
        if (!line.IsSilent(fx::kRestLevel))
            return false;
    return true;
}

void DattorroCore::CheckForRest(const float* input, const ProcessContext& context, std::uint32_t n)
{
    if (mRestCheckWait > 0)
    {
        --mRestCheckWait;
        return;
    }
    if (!fx::IsSilentBlock(input, n))
        return;
    for (std::uint32_t c = 0; c < 2; ++c)
        if (!fx::IsSilentBlock(context.Output(c), n, fx::kRestLevel))
            return;
    mResting = StateIsSilent();
    if (!mResting)
    {
        mRestCheckWait = fx::kRestCheckInterval;
        return;
    }
    // What is left of the tail lies below the rest level: it goes, so that
    // the tank starts the next sound from silence.
    for (DelayLine& line : mLines)
        line.Clear();
    mDampState[0] = mDampState[1] = 0.0f;
}
} // namespace Quilvane::dsp
