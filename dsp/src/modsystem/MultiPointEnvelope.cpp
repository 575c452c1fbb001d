#include "modsystem/MultiPointEnvelope.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quilvane::dsp
{
namespace
{
/** The envelope's end gap: its last point at x = 1 plays at 0.95. */
constexpr float kEnvelopeEndGap = 0.05f;
} // namespace

// ---------------------------------------------------------------------------
// Function generator

template <std::uint32_t N, bool Unused>
FunctionGenerator<N, Unused>::FunctionGenerator(std::string moduleName, std::uint32_t parameterCount)
    : Observable<IGenerator>(std::move(moduleName), 2, 1, parameterCount)
{
    rateModulationMode = kPerBlock;
    rateModulationInput = kRateInput;
    AddFunctionParameters(*this, N, kFunctionFirst);
    AddParameter(ModuleParam::InitContinuous("CntrlSrc"));
    AddParameter(MappedLinear("OutputValue", -1.0f, 1.0f));
    AddParameter(MappedLinear("Smooth", 0.00001f, 1.0f));
    AddParameter(ModuleParam::InitContinuous("Destination"));
    AddParameter(MappedLinear("Amount", -1.0f, 1.0f));
    AddParameter(ModuleParam::InitContinuous("GateOut"));
    AddParameter(ModuleParam::InitContinuous("ConfResetToLastAfterOneIsFinished"));
    SetParameterValue(kConfResetToLastAfterOneIsFinished, 1.0f);
    this->mPinLastPoint = true;
    ResetImpl(true);
    ClearChanged(true);
}

template <std::uint32_t N, bool Unused>
void FunctionGenerator<N, Unused>::RecomputeSlewStep()
{
    const float rate = GetSampleRate();
    // 1.0 (the range) per slew time, taken in steps of one update interval;
    // without a sample rate the output follows at once.
    mSlewStep = rate > 0.0f ? mSlewInterval / (rate * mSlewTime) : 2.0f;
}

template <std::uint32_t N, bool Unused>
void FunctionGenerator<N, Unused>::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    IGenerator::PrepareImpl(maxFrames, sampleRate);
    mBlockSize = maxFrames;
    mSlewInterval = NormalisedPosition(kControlRate) > 0.5f ? static_cast<float>(mBlockSize) : 1.0f;
    RecomputeSlewStep();
}

template <std::uint32_t N, bool Unused>
void FunctionGenerator<N, Unused>::ResetImpl(bool)
{
    ForgetTransport();
    Restart();
    mRestartLevel = this->Evaluate(0.0f, -1.0f);
}

template <std::uint32_t N, bool Unused>
bool FunctionGenerator<N, Unused>::ControlPass(const ProcessContext& context)
{
    if (changed[kSmooth] != 0)
    {
        mSlewTime = std::max(0.3f * params[kSmooth].GetValue(), 1e-12f);
        RecomputeSlewStep();
    }
    if (changed[kControlRate] != 0)
    {
        mSlewInterval = NormalisedPosition(kControlRate) > 0.5f ? static_cast<float>(mBlockSize) : 1.0f;
        RecomputeSlewStep();
    }
    IGenerator::ControlPass(context);
    if (anyChanged != 0)
        this->UpdatePoints();
    if (changed[kGateIn] != 0 && !(NormalisedPosition(kGateIn) > 0.5f))
        ClearFeedback();
    return true;
}

template <std::uint32_t N, bool Unused>
void FunctionGenerator<N, Unused>::ClearFeedback()
{
    SetParameterValue(kFeedbackNextPoint, 0.0f);
    SetParameterValue(kFeedbackPositionInSegment, 0.0f);
}

template <std::uint32_t N, bool Unused>
void FunctionGenerator<N, Unused>::PublishOutputValue()
{
    SetParameterValue(kOutputValue, std::clamp(mOutput, -1.0f, 1.0f));
}

template <std::uint32_t N, bool Unused>
void FunctionGenerator<N, Unused>::StoreGateOut(bool open)
{
    // Written every block for the editor: neither reported nor marked.
    params[kGateOut].StoreValue(open ? 1.0f : 0.0f);
}

template <std::uint32_t N, bool Unused>
void FunctionGenerator<N, Unused>::Restart()
{
    IGenerator::Restart();
    mOutput = mRestartLevel;
    ClearFeedback();
    PublishOutputValue();
    this->RecomputeSlopes();
}

template <std::uint32_t N, bool Unused>
float FunctionGenerator<N, Unused>::SlewTowards(float target)
{
    mOutput += std::clamp(target - mOutput, -mSlewStep, mSlewStep);
    return mOutput;
}

template <std::uint32_t N, bool Unused>
float FunctionGenerator<N, Unused>::MappedPointLevel(std::size_t p)
{
    return p <= this->GetLastPoint() ? this->MapLevel(this->PointLevel(static_cast<std::uint32_t>(p))) : 0.0f;
}

template <std::uint32_t N, bool Unused>
bool FunctionGenerator<N, Unused>::Generate(const ProcessContext& context)
{
    float* out = context.Output(0);
    const std::uint32_t points = context.frameCount;
    if (out != nullptr)
        std::fill(out, out + points, 0.0f);
    this->mScale = params[kScale].GetModulatedValue(context, kScaleInput);
    const float* positions = PhaseBuffer();
    const float* starts = CycleStartBuffer();
    const bool cycleStarted = std::any_of(starts, starts + points, [](float s) { return s != 0.0f; });
    const bool finishedOnce = GetMode() == 0 && IsCycleFinished();
    const bool holdLast = finishedOnce && NormalisedPosition(kConfResetToLastAfterOneIsFinished) > 0.5f;
    for (std::uint32_t i = 0; i < points; ++i)
    {
        float target = 0.0f;
        if (holdLast)
        {
            // The last point's level; a last point stacked on its
            // predecessor stands for the predecessor.
            std::size_t h = static_cast<std::size_t>(std::max(params[kLastActivePointIndex].GetValue(), 0.0f));
            if (h > 0 && h < N && this->XAt(h) == this->XAt(h - 1))
                --h;
            target = MappedPointLevel(h);
        }
        else
        {
            target = this->Evaluate(positions[i], -1.0f);
        }
        const float value = SlewTowards(target);
        if (out != nullptr)
            out[i] = value;
    }
    StoreGateOut(!(cycleStarted || finishedOnce));
    PublishOutputValue();
    return true;
}

// ---------------------------------------------------------------------------
// Multi-point envelope

template <std::uint32_t N>
MultiPointEnvelope<N>::MultiPointEnvelope(std::string moduleName) : Base(std::move(moduleName), kParamCount)
{
    this->mPinLastPoint = false;
    this->AddParameter(ModuleParam::InitStepped("LoopOn", 2, 0.0f, 1.0f));
    this->AddParameter(ModuleParam::InitStepped("SustainPoint", N, 1.0f, 1.0f));
    this->AddParameter(ModuleParam::InitStepped("LoopStartPoint", N, 1.0f, 1.0f));
    this->AddParameter(ModuleParam::InitStepped("EnvMode", 2, 0.0f, 1.0f));
    ResetImpl(true);
    this->ClearChanged(true);
    // "Mode" 0 quietly (the observers learn the layout from "EnvMode").
    this->IGenerator::SetParameterValue(IGenerator::kMode, 0.0f);
    this->SetParameterValue(kEnvMode, 1.0f);
}

template <std::uint32_t N>
void MultiPointEnvelope<N>::ResetImpl(bool hard)
{
    Base::ResetImpl(hard);
    this->SetCycleFinished(true);
    mHeldRepeatStands = false;
    mHoldsSustain = false;
}

template <std::uint32_t N>
void MultiPointEnvelope<N>::Restart()
{
    Base::Restart();
    mReleased = false;
    mReleaseLevel = 0.0f;
    mPosition = 0.0f;
    mEndHold = false;
    mHeldRepeatStands = false;
    mHoldsSustain = false;
}

template <std::uint32_t N>
std::size_t MultiPointEnvelope<N>::PointIndex(std::uint32_t param)
{
    const float value = this->params[param].GetValue();
    return static_cast<std::size_t>(std::clamp(value, 1.0f, static_cast<float>(N))) - 1;
}

template <std::uint32_t N>
void MultiPointEnvelope<N>::WritePhase(double phase)
{
    if (this->NormalisedPosition(IGenerator::kMidiSync) > 0.5f)
        this->SetSyncedPhase(phase);
    else
        this->SetFreePhase(phase);
}

template <std::uint32_t N>
bool MultiPointEnvelope<N>::ControlPass(const ProcessContext& context)
{
    if (this->changed[kEnvMode] != 0 || this->changed[IGenerator::kMode] != 0)
    {
        // The clock's own reading of the mode, so that envelope mode always runs mode 0.
        mEnvelopeMode = this->params[kEnvMode].GetValue() > 0.5f &&
                        IGenerator::ModeOf(this->params[IGenerator::kMode].GetValue()) == 0;
        this->mEndGap = mEnvelopeMode ? kEnvelopeEndGap : 0.0f;
    }
    const bool gateClosed =
        this->changed[IGenerator::kGateIn] != 0 && !(this->NormalisedPosition(IGenerator::kGateIn) > 0.5f);
    Base::ControlPass(context);
    if (mEnvelopeMode && gateClosed)
        Release();
    return true;
}

template <std::uint32_t N>
void MultiPointEnvelope<N>::Release()
{
    const std::size_t s = PointIndex(kSustainPoint);
    const bool lastIsSustain = s == N - 1;
    const float t = this->XAt(s);
    if (this->NormalisedPosition(IGenerator::kMidiSync) > 0.5f)
    {
        if (lastIsSustain)
            this->SetCycleFinished(true);
        else
            this->SetSyncedPhase(t);
    }
    else
    {
        // Released past the sustain point: the envelope goes on as it was.
        if (!(t > mBlockStartPosition))
            return;
        if (lastIsSustain)
            this->SetCycleFinished(true);
        else
            this->SetFreePhase(t);
    }
    mReleased = true;
    const float output = this->mOutput;
    mReleaseLevel = this->params[Base::kBipolar].GetValue() < 0.5f ? output : output * 0.5f + 0.5f;
}

template <std::uint32_t N>
bool MultiPointEnvelope<N>::Generate(const ProcessContext& context)
{
    mHeldRepeatStands = false;
    if (!mEnvelopeMode)
    {
        mHoldsSustain = false;
        return Base::Generate(context);
    }

    float* out = context.Output(0);
    const std::uint32_t points = context.frameCount;
    this->mScale = this->params[Base::kScale].GetModulatedValue(context, Base::kScaleInput);
    const float* positions = this->PhaseBuffer();
    // A finished envelope at its held level leaves everything as it found
    // it: the block repeats the level without evaluating the points.
    if (RepeatsHeldBlock(positions, points))
    {
        if (out != nullptr)
            std::fill(out, out + points, this->mOutput);
        mBlockStartPosition = positions[0];
        ++mRepeatedBlocks;
        return true;
    }
    // Held at the sustain point with the level arrived, the block repeats
    // the last one's level; only the phase is put back to the sustain point.
    if (RepeatsHeldSustain(positions, points))
    {
        if (out != nullptr)
            std::fill(out, out + points, this->mOutput);
        mBlockStartPosition = positions[0];
        WritePhase(mPosition);
        ++mRepeatedSustainBlocks;
        return true;
    }
    mHoldsSustain = false;
    if (out != nullptr)
        std::fill(out, out + points, 0.0f);

    const std::size_t s = PointIndex(kSustainPoint);
    const std::size_t l = PointIndex(kLoopStartPoint);
    const bool lastIsSustain = s == N - 1;
    const float c = this->XAt(s);
    const float a = this->XAt(this->GetLastPoint());
    const float nextX = s + 1 < N ? this->XAt(s + 1) : 0.0f;
    const bool gateOpen = this->NormalisedPosition(IGenerator::kGateIn) > 0.5f;
    const bool loopOn = this->NormalisedPosition(kLoopOn) > 0.5f;
    const bool plainHold = this->params[kLoopStartPoint].GetValue() == this->params[kSustainPoint].GetValue();
    bool moved = false;
    bool holding = false;
    bool wrapped = false;
    // Every point held the sustain level as it found it, none passed the
    // last point.
    bool keptSustain = points > 0 && gateOpen && !loopOn && !mEndHold;
    if (points > 0)
        mBlockStartPosition = positions[0];
    // The block holds when every point takes the finished branch and none
    // moves the level.
    bool held = points > 0 && this->IsCycleFinished() && !gateOpen && !mEndHold;

    for (std::uint32_t i = 0; i < points; ++i)
    {
        float m = positions[i];
        if (gateOpen && m >= c)
        {
            moved = true;
            const auto wrap = [&] {
                m = m - c + this->XAt(l);
                mEndHold = false;
                wrapped = true;
            };
            if (!loopOn)
            {
                holding = true;
                m = c;
            }
            else if (plainHold)
            {
                m = c;
            }
            else if (c != 1.0f - kEnvelopeEndGap)
            {
                wrap();
            }
            else if (!wrapped && !mEndHold)
            {
                // The sustain point is the last point moved to 0.95: stay
                // there for the gap before jumping back.
                mEndHold = true;
                m -= kEnvelopeEndGap;
                wrapped = true;
            }
            else if (wrapped && mEndHold)
            {
                m -= kEnvelopeEndGap;
            }
            else
            {
                wrap();
            }
        }
        if (m > a)
        {
            this->SetCycleFinished(true);
            m = a;
            keptSustain = false;
        }

        if (holding || mEndHold)
        {
            const float before = this->mOutput;
            this->SlewTowards(this->MappedPointLevel(s));
            keptSustain = keptSustain && holding && std::memcmp(&before, &this->mOutput, sizeof(float)) == 0;
            this->SetParameterValue(Base::kFeedbackNextPoint, lastIsSustain ? 0.0f : static_cast<float>(s + 1));
            this->SetParameterValue(Base::kFeedbackPositionInSegment, 0.0f);
            if (!mEndHold)
                m = c;
        }
        else if (this->IsCycleFinished())
        {
            keptSustain = false;
            const float target = this->Evaluate(lastIsSustain ? m : a, -1.0f);
            if (target != this->mOutput)
            {
                this->SlewTowards(target);
                held = false;
            }
        }
        else
        {
            held = false;
            keptSustain = false;
            const float start = mReleased && m < nextX ? mReleaseLevel : -1.0f;
            this->SlewTowards(this->Evaluate(m, start));
        }
        if (out != nullptr)
            out[i] = this->mOutput;
        mPosition = m;
    }
    this->StoreGateOut(!this->IsCycleFinished());
    this->PublishOutputValue();
    if (moved)
        WritePhase(mPosition);
    mHeld = held && !moved && this->IsCycleFinished() && !mEndHold;
    if (mHeld)
        mHeldBlock = ReadHeldBlock(positions[0]);
    if (keptSustain)
    {
        mHoldsSustain = true;
        mHeldSustain = ReadHeldSustain();
        mSustainX = c;
    }
    return true;
}

template <std::uint32_t N>
bool MultiPointEnvelope<N>::PointKeepsState(const ProcessContext& context, float cycleStart)
{
    (void)cycleStart;
    if (!mEnvelopeMode)
        return true;
    // As Generate: the scale the point would read, then the held block's check.
    const float scale = this->params[Base::kScale].GetModulatedValue(context, Base::kScaleInput);
    const float* positions = this->PhaseBuffer();
    bool repeats = std::memcmp(&scale, &this->mScale, sizeof(float)) == 0;
    if (repeats && this->IsRepeatingRest() && mHeldRepeatStands && repeatHeldBlocks)
    {
        // Since the check that let the last point out nothing was written,
        // generated, reset or restarted: of what it compared only the
        // position and the point table can have moved. The gate is tested
        // again as the full check does: its writers wake the walk today, but
        // one that did not would otherwise leave an open gate unseen.
        repeats = std::memcmp(&positions[0], &mHeldBlock.position, sizeof(float)) == 0 &&
                  this->GetTableVersion() == mHeldBlock.tableVersion &&
                  !(this->NormalisedPosition(IGenerator::kGateIn) > 0.5f);
    }
    else if (repeats)
    {
        repeats = RepeatsHeldBlock(positions, 1);
    }
    mHeldRepeatStands = repeats;
    if (!repeats)
        return true;
    mBlockStartPosition = positions[0];
    ++mRepeatedBlocks;
    return false;
}

template <std::uint32_t N>
typename MultiPointEnvelope<N>::HeldBlock MultiPointEnvelope<N>::ReadHeldBlock(float position)
{
    const auto value = [this](std::uint32_t p) { return this->params[p].GetValue(); };
    return {position,
            this->mScale,
            this->mOutput,
            mPosition,
            value(kSustainPoint),
            value(Base::kTensionMode),
            value(Base::kBipolar),
            value(Base::kFeedbackPositionInSegment),
            value(Base::kFeedbackNextPoint),
            value(Base::kOutputValue),
            value(Base::kGateOut),
            this->GetTableVersion()};
}

template <std::uint32_t N>
typename MultiPointEnvelope<N>::HeldSustain MultiPointEnvelope<N>::ReadHeldSustain()
{
    const auto value = [this](std::uint32_t p) { return this->params[p].GetValue(); };
    return {this->mOutput,
            this->mScale,
            this->GetSlewStep(),
            value(kSustainPoint),
            value(Base::kBipolar),
            this->IsCycleFinished() ? 1.0f : 0.0f,
            value(Base::kFeedbackNextPoint),
            value(Base::kFeedbackPositionInSegment),
            value(Base::kOutputValue),
            value(Base::kGateOut),
            this->GetTableVersion()};
}

template <std::uint32_t N>
bool MultiPointEnvelope<N>::RepeatsHeldSustain(const float* positions, std::uint32_t points)
{
    static_assert(sizeof(HeldSustain) == 11 * sizeof(float), "compared bit for bit, without padding");
    // The holding branch: the gate open, the loop off (the end hold goes
    // with the loop). The sustain point, the point table, the scale, the
    // slew, the output and what the block published are compared whole.
    if (!repeatHeldBlocks || !mHoldsSustain || points == 0 || mEndHold ||
        !(this->NormalisedPosition(IGenerator::kGateIn) > 0.5f) || this->NormalisedPosition(kLoopOn) > 0.5f)
        return false;
    const HeldSustain now = ReadHeldSustain();
    if (std::memcmp(&now, &mHeldSustain, sizeof(HeldSustain)) != 0)
        return false;
    // Each point reaches the sustain point (a position that does not
    // compare, such as NaN, runs in full); the holding branch puts it back
    // there before the last point is looked at, so how far past it went
    // does not matter.
    for (std::uint32_t i = 0; i < points; ++i)
        if (!(positions[i] >= mSustainX))
            return false;
    return true;
}

template <std::uint32_t N>
bool MultiPointEnvelope<N>::RepeatsHeldBlock(const float* positions, std::uint32_t points)
{
    static_assert(sizeof(HeldBlock) == 12 * sizeof(float), "compared bit for bit, without padding");
    if (!repeatHeldBlocks || !mHeld || points == 0 || mEndHold || !this->IsCycleFinished() ||
        this->NormalisedPosition(IGenerator::kGateIn) > 0.5f)
        return false;
    // Bit for bit: a position or value that differs in any way runs in full.
    const float first = positions[0];
    for (std::uint32_t i = 1; i < points; ++i)
        if (std::memcmp(&positions[i], &first, sizeof(float)) != 0)
            return false;
    const HeldBlock now = ReadHeldBlock(first);
    return std::memcmp(&now, &mHeldBlock, sizeof(HeldBlock)) == 0;
}

template class FunctionGenerator<64u, false>;
template class MultiPointEnvelope<64u>;
} // namespace Quilvane::dsp
