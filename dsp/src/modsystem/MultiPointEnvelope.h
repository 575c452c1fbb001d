#pragma once
// The function sources of the modulation system: a breakpoint function of up
// to N points played over the cycles of a generator (the function generator)
// or as a gated envelope with a sustain point, an optional loop and a release
// from the level reached when the gate closes (the multi-point envelope).

#include "modsources/Observable.h"
#include "modsystem/FunctionHelper.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** A generator (14 base parameters) whose one output is the function at the
    generator's position, slew-limited by "Smooth". Inputs: 0 modulates the
    rate, 1 "Scale". Feedback parameters ("FeedbackNextPoint",
    "FeedbackPositionInSegment", "OutputValue", "GateOut") say where the
    function stands. Runs on the thread that runs its voice; allocates only
    in PrepareImpl. */
template <std::uint32_t N, bool Unused>
class FunctionGenerator : public Observable<IGenerator>,
                          public FunctionHelper<N, FunctionGenerator<N, Unused>, IGenerator::kBaseParamCount, false>
{
public:
    using Helper = FunctionHelper<N, FunctionGenerator<N, Unused>, IGenerator::kBaseParamCount, false>;
    using F = typename Helper::P;
    static constexpr std::uint32_t kFunctionFirst = IGenerator::kBaseParamCount;
    /** The function block's parameters, as positions of this module. */
    enum FunctionParam : std::uint32_t
    {
        kLastActivePointIndex = kFunctionFirst + F::kLastActivePointIndex,
        kBipolar = kFunctionFirst + F::kBipolar,
        kScale = kFunctionFirst + F::kScale,
        kFeedbackNextPoint = kFunctionFirst + F::kFeedbackNextPoint,
        kFeedbackPositionInSegment = kFunctionFirst + F::kFeedbackPositionInSegment,
        kTensionMode = kFunctionFirst + F::kTensionMode,
        kPointX1 = kFunctionFirst + F::kPointX1,
        kPointY1 = kFunctionFirst + F::kPointY1,
        kTension1 = kFunctionFirst + F::kTension1,
        kRandomX1 = kFunctionFirst + F::kRandomX1,
        kRandomY1 = kFunctionFirst + F::kRandomY1,
    };
    /** The generator's own parameters after the function block. */
    enum GeneratorParam : std::uint32_t
    {
        kCntrlSrc = kFunctionFirst + F::kCount,
        kOutputValue,
        kSmooth,
        kDestination,
        kAmount,
        kGateOut,
        kConfResetToLastAfterOneIsFinished,
        kGeneratorParamEnd
    };
    enum Input : std::uint32_t
    {
        kRateInput = 0,
        kScaleInput = 1
    };

    /** Built with room for `parameterCount` parameters (a subclass adds its
        own after the generator's). */
    explicit FunctionGenerator(std::string moduleName, std::uint32_t parameterCount = kGeneratorParamEnd);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    /** Forgets the transport, restarts, and takes the function at 0 as the
        restart level. */
    void ResetImpl(bool hard) override;
    /** Slew settings, the generator's control pass, the point table, and the
        feedback cleared when the gate closes. True. */
    bool ControlPass(const ProcessContext& context) override;
    /** The generator's restart, then the output back at the restart level. */
    void Restart() override;
    /** The block's outputs from the generator's positions. True. */
    bool Generate(const ProcessContext& context) override;

    /** The slew-limited output of the last point. */
    float GetOutput() const { return mOutput; }
    /** The largest change of the output per point. */
    float GetSlewStep() const { return mSlewStep; }

protected:
    /** One point's output: a step of at most the slew step towards target. */
    float SlewTowards(float target);
    /** The output clamped to -1..1 into "OutputValue" (reported). */
    void PublishOutputValue();
    /** "GateOut" stored directly, without reporting. */
    void StoreGateOut(bool open);
    /** Both feedback parameters to 0 (reported when changed). */
    void ClearFeedback();
    /** The level of point p through the output mapping; 0 beyond the last
        active point. */
    float MappedPointLevel(std::size_t p);
    float NormalisedPosition(std::uint32_t p) { return params[p].GetNormalized(); }

    float mOutput = 0.0f;

private:
    void RecomputeSlewStep();

    float mRestartLevel = 0.0f;
    float mSlewTime = 1e-5f;
    float mSlewInterval = 1.0f;
    float mSlewStep = 0.0f;
    std::uint32_t mBlockSize = 44;
};

/** The function generator as a gated envelope ("EnvMode" on and "Mode" 0):
    while the gate is held it stops at "SustainPoint" (or loops back to
    "LoopStartPoint" with "LoopOn"), and on release it moves to the sustain
    point and draws the next segment from the level it had. At rest (after a
    reset) it is finished until a gate restarts it. */
template <std::uint32_t N>
class MultiPointEnvelope : public FunctionGenerator<N, false>
{
    using Base = FunctionGenerator<N, false>;

public:
    enum EnvelopeParam : std::uint32_t
    {
        kLoopOn = Base::kGeneratorParamEnd,
        kSustainPoint,
        kLoopStartPoint,
        kEnvMode,
        kParamCount
    };

    explicit MultiPointEnvelope(std::string moduleName);

    /** The function generator's reset, then finished. */
    void ResetImpl(bool hard) override;
    /** The function generator's control pass, and the release in envelope
        mode. True. */
    bool ControlPass(const ProcessContext& context) override;
    /** The function generator's restart; release and loop state cleared. */
    void Restart() override;
    /** The envelope's points in envelope mode, else the function
        generator's. True. */
    bool Generate(const ProcessContext& context) override;

    bool IsEnvelopeModeActive() const { return mEnvelopeMode; }
    bool IsReleased() const { return mReleased; }
    bool IsFinished() const { return this->IsCycleFinished(); }
    float GetReleaseLevel() const { return mReleaseLevel; }
    /** The position of the last point generated. */
    float GetPosition() const { return mPosition; }
    /** Blocks that repeated a held block instead of evaluating their points. */
    std::uint64_t GetRepeatedBlocks() const
    {
        this->SettleRestFor();
        return mRepeatedBlocks;
    }

    /** Blocks held at the sustain point that repeated the last such block
        instead of evaluating their points. */
    std::uint64_t GetRepeatedSustainBlocks() const { return mRepeatedSustainBlocks; }

    /** Off: every block evaluates its points (the reference a held block's
        or a held sustain's repeat is measured against). */
    bool repeatHeldBlocks = true;

private:
    /** The release when the gate closes in envelope mode. */
    void Release();
    /** A finished envelope's held block (see RepeatsHeldBlock) leaves
        everything as it found it: the resting block's one point is counted
        as repeated and left out. */
    bool PointKeepsState(const ProcessContext& context, float cycleStart) override;
    /** A finished envelope's: once a held block repeats, the next ones
        repeat it too, since what they bring (the scale and gate inputs, the
        held position, the point table) moves only through writes, resets
        and live inputs, which end a resting walk first. Its phase holds, so
        a batch never ends before its first block. */
    bool RestAnswerStands() const override { return this->GetMode() == 0 && this->IsCycleFinished(); }
    /** Each left-out point of a batch: one more repeated block (the rest
        its repeat leaves is the first one's). */
    void TakeLeftOutPoints(std::uint32_t blocks) override { mRepeatedBlocks += blocks; }
    /** "SustainPoint" or "LoopStartPoint" as a point index (value - 1). */
    std::size_t PointIndex(std::uint32_t param);
    void WritePhase(double phase);

    /** What a block of a finished envelope with its gate closed reads and
        leaves behind: when a block starts from the state the last block that
        held its level left, and reads what it read, it repeats that block. */
    struct HeldBlock
    {
        float position;
        float scale;
        float output;
        float endPosition;
        float sustainPoint;
        float tensionMode;
        float bipolar;
        float positionInSegment;
        float nextPoint;
        float outputValue;
        float gateOut;
        std::uint32_t tableVersion;
    };
    HeldBlock ReadHeldBlock(float position);
    /** Whether the block (its points all at the first one's position) can
        repeat the last held block. */
    bool RepeatsHeldBlock(const float* positions, std::uint32_t points);

    /** What a block that held the open gate at the sustain point reads
        and leaves: every point on the holding branch, the level already
        arrived (the slew kept it to the bit), no point past the last one.
        Its points' positions are not part of it: each block's must reach
        `mSustainX`. */
    struct HeldSustain
    {
        float output;
        float scale;
        float slewStep;
        float sustainPoint;
        float bipolar;
        float finished;
        float nextPoint;
        float positionInSegment;
        float outputValue;
        float gateOut;
        std::uint32_t tableVersion;
    };
    HeldSustain ReadHeldSustain();
    /** Whether the block (gate open, loop off) repeats the last held
        sustain's block: it starts from what that block left, reads what it
        read, and each point falls on the holding branch. */
    bool RepeatsHeldSustain(const float* positions, std::uint32_t points);

    bool mReleased = false;
    float mReleaseLevel = 0.0f;
    float mPosition = 0.0f;
    /** The position of the first point of the last generated block. */
    float mBlockStartPosition = 0.0f;
    bool mEnvelopeMode = false;
    bool mEndHold = false;
    bool mHeld = false;
    HeldBlock mHeldBlock{};
    /** The last resting block's point was left out as the held block's
        repeat, and nothing was generated since. */
    bool mHeldRepeatStands = false;
    std::uint64_t mRepeatedBlocks = 0;
    /** mHeldSustain holds the last block's: that block held its sustain. */
    bool mHoldsSustain = false;
    HeldSustain mHeldSustain{};
    float mSustainX = 0.0f;
    std::uint64_t mRepeatedSustainBlocks = 0;
};

extern template class FunctionGenerator<64u, false>;
extern template class MultiPointEnvelope<64u>;
} // namespace Quilvane::dsp
