// The modulation system's per-voice envelope: its parameter table and names,
// the time scaling and floors of its control pass, the modulation inputs it
// reads, and the rendered timing of its stages.

#include "../../basictools/tests/LogLinesCapture.h"
#include "ModuleHarness.h"

#include "modsystem/ADSREnvelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace Quilvane;
using dsp::ADSR;
using Processor::ADSREnvelope;

using harness::kRate;
constexpr std::uint32_t kEnvelopeBlock = 64;

using harness::NameOf;

/** A context of 13 inputs (all null unless given) and two outputs. */
struct EnvelopeChannels
{
    std::vector<harness::Buffer> inputs = std::vector<harness::Buffer>(13, harness::Buffer(kEnvelopeBlock));
    std::vector<float*> inputTable = std::vector<float*>(13, nullptr);
    harness::Buffer out0{kEnvelopeBlock};
    harness::Buffer out1{kEnvelopeBlock};
    /** Another block for output 0, for a host that moves it. */
    harness::Buffer moved{kEnvelopeBlock};
    float* outputTable[2] = {out0.Data(), out1.Data()};

    /** Output 0 goes to the other block from now on, which holds values no
        block of the envelope wrote where the envelope writes (the first
        value alone at control rate). */
    void MoveOutput(bool controlRate)
    {
        std::fill(moved.Data(), moved.Data() + (controlRate ? 1 : kEnvelopeBlock), -7.0f);
        outputTable[0] = moved.Data();
    }

    /** Input i carries the modulation m (normalised) in its first value. */
    void Modulate(std::uint32_t input, float m)
    {
        inputs[input].SetLive(true);
        inputs[input].Data()[0] = m;
        inputTable[input] = inputs[input].Data();
    }

    dsp::ProcessContext Context(bool withSecondOutput = true)
    {
        dsp::ProcessContext context;
        context.inputs = inputTable.data();
        context.inputCount = 13;
        context.outputs = outputTable;
        outputTable[1] = withSecondOutput ? out1.Data() : nullptr;
        context.outputCount = 2;
        context.frameCount = kEnvelopeBlock;
        return context;
    }
};

float ChildValue(ADSREnvelope& envelope, std::uint32_t position)
{
    return envelope.Envelope().GetParameterValue(position);
}

TEST(ModulationEnvelope, ReportsTheChildNamesUnderADSRAndItsOwnBare)
{
    ADSREnvelope envelope("");
    const char* childNames[] = {"Attack",
                                "AttackCurve",
                                "Decay",
                                "DecayCurve",
                                "Sustain",
                                "Release",
                                "ReleaseCurve",
                                "ReleaseLink",
                                "ADRMode",
                                "HardRetrig",
                                "GateIn",
                                "ControlRate",
                                "OutState",
                                "OutStatePhase",
                                "DADSRGate",
                                "DelayTime",
                                "Scale",
                                "KeyboardOn",
                                "KeyboardNote",
                                "KeyboardTimeAmount",
                                "VelocityOn",
                                "VelocityValue",
                                "VelocityTimeAmount",
                                "VelocityScaleAmount",
                                "ConfRetrigBehavior"};
    const char* ownNames[] = {"DelayTime",      "Attack",      "Decay",          "Release",
                              "NaturalRelease", "ReleaseMode", "TimeMultiplier", "CtrlRate",
                              "GateIn",         "OutState",    "OutStatePhase",  "MinAttackWithDelay"};
    ASSERT_EQ(envelope.GetNumParameters(), 37u);
    for (std::uint32_t i = 0; i < 25; ++i)
        EXPECT_EQ(NameOf(envelope, i), std::string("ADSR_") + childNames[i]) << i;
    for (std::uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(NameOf(envelope, 25 + i), ownNames[i]) << i;
    EXPECT_EQ(NameOf(envelope, 37), "");
    EXPECT_EQ(envelope.numInputs, 13u);
    EXPECT_EQ(envelope.numOutputs, 2u);
    // Positions past the table change nothing and read 0.
    EXPECT_TRUE(envelope.SetParameter(37, 1.0f));
    EXPECT_EQ(envelope.GetParameter(37), 0.0f);
}

TEST(ModulationEnvelope, NameBeyondTheTableIsLogged)
{
    testsupport::LogLinesCapture capture({"audio_engine"});
    REQUIRE_LOG_LINES(capture);
    ADSREnvelope envelope("");
    std::string name;
    envelope.GetParameterName(40, name);
    EXPECT_EQ(name, "");
    const auto lines = capture.LinesWith("ModuleContainer::GetParameterName: paramId 40 out of bounds. ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Accessing 16 additional parameters but only 12 ModuleParam are initialized"),
              std::string::npos)
        << lines[0];
}

TEST(ModulationEnvelope, TimeMultiplierRunsFromATenthToTenTimes)
{
    ADSREnvelope envelope("");
    EXPECT_FLOAT_EQ(envelope.GetParameterValue(ADSREnvelope::kTimeMultiplier), 1.0f);
    EXPECT_NEAR(envelope.GetParameter(ADSREnvelope::kTimeMultiplier), 0.5f, 1e-6f);
    const struct
    {
        float position;
        float value;
    } cases[] = {{0.0f, 0.1f}, {0.25f, 1.0f / 5.5f}, {0.5f, 1.0f}, {0.75f, 5.5f}, {1.0f, 10.0f}};
    for (const auto& c : cases)
    {
        envelope.SetParameter(ADSREnvelope::kTimeMultiplier, c.position);
        EXPECT_NEAR(envelope.GetParameterValue(ADSREnvelope::kTimeMultiplier), c.value, 1e-5f) << c.position;
    }
    // The child's own ranges were widened to hold the scaled times.
    const struct
    {
        std::uint32_t position;
        float atOne;
        float atZero;
    } child[] = {{ADSR::kAttack, 200.0f, 0.0f},       {ADSR::kDecay, 200.0f, 0.001f},
                 {ADSR::kRelease, 200.0f, 0.001f},    {ADSR::kSustain, 1.0f, 0.0f},
                 {ADSR::kAttackCurve, 20.0f, -20.0f}, {dsp::DADSR::kDelayTime, 4.0f, 0.0f}};
    for (const auto& c : child)
    {
        dsp::ModuleParam* param = envelope.Envelope().FindParam(c.position);
        ASSERT_NE(param, nullptr);
        EXPECT_NEAR(param->ValueOf(1.0f), c.atOne, 1e-3f) << c.position;
        EXPECT_NEAR(param->ValueOf(0.0f), c.atZero, 1e-6f) << c.position;
    }
    EXPECT_EQ(ChildValue(envelope, ADSR::kAttackCurve), 0.0f);
    EXPECT_EQ(ChildValue(envelope, ADSR::kDecayCurve), 0.0f);
}

TEST(ModulationEnvelope, ControlPassScalesAndFloorsTheTimes)
{
    struct Case
    {
        const char* what;
        float attack, decay, release, naturalRelease, releaseMode, multiplier, delayPosition, minAttack;
        float childAttack, childDecay, childRelease;
    };
    const Case cases[] = {
        {"plain times", 0.5f, 1.0f, 2.0f, 3.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f, 1.0f, 2.0f},
        {"times doubled", 0.5f, 1.0f, 2.0f, 3.0f, 0.0f, 2.0f, 0.0f, 0.0f, 1.0f, 2.0f, 4.0f},
        {"natural release chosen", 0.5f, 1.0f, 2.0f, 3.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.5f, 1.0f, 3.0f},
        {"release to 200 s", 0.0f, 0.001f, 20.0f, 3.0f, 0.0f, 10.0f, 0.0f, 0.0f, 0.0f, 0.01f, 200.0f},
        {"natural release capped", 0.0f, 0.001f, 2.0f, 20.0f, 1.0f, 10.0f, 0.0f, 0.0f, 0.0f, 0.01f, 20.0f},
        {"decay raised to 1 ms", 0.0f, 0.001f, 0.001f, 0.001f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.001f, 0.001f},
        {"no delay, no floor", 0.0f, 0.1f, 0.1f, 0.1f, 0.0f, 1.0f, 0.0f, 0.005f, 0.0f, 0.1f, 0.1f},
        {"delay floors the attack", 0.0f, 0.1f, 0.1f, 0.1f, 0.0f, 1.0f, 0.3f, 0.005f, 0.005f, 0.1f, 0.1f},
        {"longer attack kept", 0.2f, 0.1f, 0.1f, 0.1f, 0.0f, 1.0f, 0.3f, 0.005f, 0.2f, 0.1f, 0.1f},
    };
    for (const Case& c : cases)
    {
        ADSREnvelope envelope("");
        envelope.Prepare(kEnvelopeBlock, kRate);
        envelope.SetParameterValue(ADSREnvelope::kAttack, c.attack);
        envelope.SetParameterValue(ADSREnvelope::kDecay, c.decay);
        envelope.SetParameterValue(ADSREnvelope::kRelease, c.release);
        envelope.SetParameterValue(ADSREnvelope::kNaturalRelease, c.naturalRelease);
        envelope.SetParameterValue(ADSREnvelope::kReleaseMode, c.releaseMode);
        envelope.SetParameterValue(ADSREnvelope::kTimeMultiplier, c.multiplier);
        envelope.SetParameter(ADSREnvelope::kDelayTime, c.delayPosition);
        envelope.SetParameterValue(ADSREnvelope::kMinAttackWithDelay, c.minAttack);
        EnvelopeChannels channels;
        ASSERT_TRUE(envelope.ControlPass(channels.Context())) << c.what;
        EXPECT_NEAR(ChildValue(envelope, ADSR::kAttack), c.childAttack, c.childAttack * 1e-4f + 1e-7f) << c.what;
        EXPECT_NEAR(ChildValue(envelope, ADSR::kDecay), c.childDecay, c.childDecay * 1e-4f) << c.what;
        EXPECT_NEAR(ChildValue(envelope, ADSR::kRelease), c.childRelease, c.childRelease * 1e-4f) << c.what;
        // The delay reaches the child through the connection.
        EXPECT_FLOAT_EQ(envelope.Envelope().GetParameter(dsp::DADSR::kDelayTime), c.delayPosition) << c.what;
    }
}

TEST(ModulationEnvelope, InputsModulateTheSelectedTimesOnly)
{
    ADSREnvelope envelope("");
    envelope.Prepare(kEnvelopeBlock, kRate);
    envelope.SetParameter(ADSREnvelope::kRelease, 0.5f);
    envelope.SetParameter(ADSREnvelope::kNaturalRelease, 0.25f);
    envelope.SetParameter(ADSREnvelope::kAttack, 0.5f);
    envelope.SetParameter(ADSREnvelope::kDelayTime, 0.5f);
    envelope.SetParameterValue(ADSREnvelope::kMinAttackWithDelay, 0.01f);
    const auto poly4 = [](float lo, float hi, float p) { return lo + (hi - lo) * std::pow(p, 4.0f); };

    EnvelopeChannels channels;
    channels.Modulate(ADSREnvelope::kReleaseInput, 0.25f);
    envelope.ControlPass(channels.Context());
    EXPECT_NEAR(ChildValue(envelope, ADSR::kRelease), poly4(0.001f, 20.0f, 0.75f), 1e-3f);
    envelope.SetParameterValue(ADSREnvelope::kReleaseMode, 1.0f);
    envelope.ControlPass(channels.Context());
    EXPECT_NEAR(ChildValue(envelope, ADSR::kRelease), poly4(0.001f, 20.0f, 0.5f), 1e-3f);

    // The attack input adds to the attack's position; the multiplier input
    // to the multiplier's.
    channels.Modulate(ADSREnvelope::kAttackInput, 0.25f);
    channels.Modulate(ADSREnvelope::kTimeMultiplierInput, 0.5f);
    envelope.ControlPass(channels.Context());
    EXPECT_NEAR(ChildValue(envelope, ADSR::kAttack), poly4(0.0f, 20.0f, 0.75f) * 10.0f, 1e-2f);

    // A short attack under the delay floor: the floor holds while the delay
    // input keeps the delay, and drops when it takes it back to 0.
    envelope.SetParameter(ADSREnvelope::kAttack, 0.0f);
    EnvelopeChannels plain;
    envelope.ControlPass(plain.Context());
    EXPECT_FLOAT_EQ(ChildValue(envelope, ADSR::kAttack), 0.01f);
    plain.Modulate(ADSREnvelope::kDelayInput, -0.5f);
    envelope.ControlPass(plain.Context());
    EXPECT_FLOAT_EQ(ChildValue(envelope, ADSR::kAttack), 0.0f);
}

TEST(ModulationEnvelope, SoftResetDropsTheAttackFloorUntilItIsSetAgain)
{
    ADSREnvelope envelope("");
    envelope.Prepare(kEnvelopeBlock, kRate);
    envelope.SetParameter(ADSREnvelope::kDelayTime, 0.5f);
    envelope.SetParameterValue(ADSREnvelope::kMinAttackWithDelay, 0.005f);
    EnvelopeChannels channels;
    EXPECT_TRUE(dsp::RunModule(envelope, channels.Context()));
    EXPECT_FLOAT_EQ(ChildValue(envelope, ADSR::kAttack), 0.005f);

    envelope.Reset(false);
    envelope.ControlPass(channels.Context());
    EXPECT_FLOAT_EQ(ChildValue(envelope, ADSR::kAttack), 0.0f);
    envelope.ClearChanged(false);
    envelope.SetParameterValue(ADSREnvelope::kMinAttackWithDelay, 0.005f); // same value: no change
    envelope.ControlPass(channels.Context());
    EXPECT_FLOAT_EQ(ChildValue(envelope, ADSR::kAttack), 0.0f);
    envelope.SetParameterValue(ADSREnvelope::kMinAttackWithDelay, 0.006f);
    envelope.ControlPass(channels.Context());
    EXPECT_FLOAT_EQ(ChildValue(envelope, ADSR::kAttack), 0.006f);

    // A hard reset marks every own parameter changed: the floor is read again.
    envelope.Reset(true);
    envelope.ControlPass(channels.Context());
    EXPECT_FLOAT_EQ(ChildValue(envelope, ADSR::kAttack), 0.006f);
}

/** Renders a gated envelope at audio rate: gate on at frame 0, off at `off`. */
std::vector<float> RenderGated(ADSREnvelope& envelope, std::uint32_t frames, std::uint32_t off,
                               std::vector<float>* states = nullptr, std::vector<float>* firsts = nullptr)
{
    EnvelopeChannels channels;
    std::vector<float> out;
    for (std::uint32_t start = 0; start < frames; start += kEnvelopeBlock)
    {
        if (start == 0)
            envelope.SetParameter(ADSREnvelope::kGateIn, 1.0f);
        if (start == off)
            envelope.SetParameter(ADSREnvelope::kGateIn, 0.0f);
        const bool second = firsts != nullptr;
        EXPECT_TRUE(dsp::RunModule(envelope, channels.Context(second)));
        out.insert(out.end(), channels.out0.Data(), channels.out0.Data() + kEnvelopeBlock);
        if (states != nullptr)
            states->push_back(envelope.GetParameter(ADSREnvelope::kOutState));
        if (firsts != nullptr)
            firsts->push_back(channels.out1.Data()[0]);
    }
    return out;
}

std::size_t FirstAtOrAbove(const std::vector<float>& x, float level)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] >= level)
            return i;
    return x.size();
}

std::size_t FirstAtOrBelowAfter(const std::vector<float>& x, float level, std::size_t from)
{
    for (std::size_t i = from; i < x.size(); ++i)
        if (x[i] <= level)
            return i;
    return x.size();
}

TEST(ModulationEnvelope, RenderedStagesFollowTheScaledTimes)
{
    // Attack 50 ms, decay to 0.5 in 100 ms, release 100 ms; the multiplier
    // doubles them all.
    for (const float multiplier : {1.0f, 2.0f})
    {
        ADSREnvelope envelope("");
        envelope.Prepare(kEnvelopeBlock, kRate);
        // Audio rate, as the amplitude envelopes run (the child's own
        // default is control rate).
        envelope.SetParameter(ADSREnvelope::kCtrlRate, 0.0f);
        envelope.SetParameterValue(ADSREnvelope::kAttack, 0.05f);
        envelope.SetParameterValue(ADSREnvelope::kDecay, 0.1f);
        envelope.SetParameterValue(ADSREnvelope::kRelease, 0.1f);
        envelope.SetParameterValue(ADSREnvelope::kTimeMultiplier, multiplier);
        envelope.Envelope().SetParameterValue(ADSR::kSustain, 0.5f);
        envelope.Envelope().SetParameterValue(ADSR::kReleaseCurve, 0.0f);
        const std::uint32_t off = 19200; // 0.4 s
        std::vector<float> states;
        std::vector<float> firsts;
        const std::vector<float> out = RenderGated(envelope, 38400, off, &states, &firsts);

        const double peakAt = static_cast<float>(FirstAtOrAbove(out, 0.99f)) / kRate;
        EXPECT_NEAR(peakAt, 0.05 * multiplier, 0.004) << multiplier;
        EXPECT_NEAR(out[off - 1], 0.5, 0.02) << multiplier;
        const double releasedAt = static_cast<float>(FirstAtOrBelowAfter(out, 0.01f, off) - off) / kRate;
        EXPECT_GT(releasedAt, 0.03 * multiplier) << multiplier;
        EXPECT_LT(releasedAt, 0.11 * multiplier) << multiplier;

        // The stage is published while the envelope runs and is 0 at the end.
        EXPECT_GT(states[10], 0.0f);
        EXPECT_EQ(states.back(), 0.0f);
        EXPECT_LT(envelope.GetParameter(ADSREnvelope::kGateIn), 0.5f);
        // Output 1 receives the first value of each block.
        for (std::size_t b = 0; b < firsts.size(); ++b)
            ASSERT_EQ(firsts[b], out[b * kEnvelopeBlock]) << b;
    }
}

TEST(ModulationEnvelope, ControlRateAndMissingSecondOutput)
{
    ADSREnvelope envelope("");
    envelope.Prepare(kEnvelopeBlock, kRate);
    envelope.SetParameter(ADSREnvelope::kCtrlRate, 1.0f);
    EXPECT_EQ(envelope.Envelope().GetParameter(ADSR::kControlRate), 1.0f);
    envelope.SetParameterValue(ADSREnvelope::kAttack, 0.01f);
    envelope.Envelope().SetParameterValue(ADSR::kSustain, 1.0f);
    const std::vector<float> out = RenderGated(envelope, 4800, UINT32_MAX);
    // One value per block, at the block's start; the envelope still rises.
    EXPECT_GT(out[40 * kEnvelopeBlock], 0.5f);
    EXPECT_EQ(out[40 * kEnvelopeBlock + 1], 0.0f);
    EXPECT_TRUE(harness::AllFinite(out));
}
} // namespace

namespace
{
/** What happens while an envelope rests between two notes. */
enum class WhileResting
{
    kNothing,
    kAttackChanged,
    kAttackModulated,
    kShorterBlocks,
    kOutputMoved
};

struct RestCase
{
    const char* name;
    bool controlRate;
    float delay;
    WhileResting change;
};

/** An envelope with attack 20 ms, decay 50 ms to 0.6 and release 30 ms. */
void SetUpForRest(ADSREnvelope& envelope, const RestCase& c)
{
    envelope.Prepare(kEnvelopeBlock, kRate);
    envelope.SetParameter(ADSREnvelope::kCtrlRate, c.controlRate ? 1.0f : 0.0f);
    envelope.SetParameterValue(ADSREnvelope::kDelayTime, c.delay);
    envelope.SetParameterValue(ADSREnvelope::kAttack, 0.02f);
    envelope.SetParameterValue(ADSREnvelope::kDecay, 0.05f);
    envelope.SetParameterValue(ADSREnvelope::kRelease, 0.03f);
    envelope.Envelope().SetParameterValue(ADSR::kSustain, 0.6f);
}

/** Runs `blocks` blocks of `frames` and appends output 0 and output 1's first value of each. With
    `keepAwake`, a published parameter is overwritten before each block: the envelope sees a change
    and runs the block in full. With `repeated`, a block without a live input is first offered to
    RepeatSkippedBlock, as the envelope's owner does, and the blocks it took are counted there. */
void RunBlocks(ADSREnvelope& envelope, EnvelopeChannels& channels, std::uint32_t blocks, std::uint32_t frames,
               std::vector<float>& out, bool keepAwake = false, int* repeated = nullptr)
{
    for (std::uint32_t b = 0; b < blocks; ++b)
    {
        if (keepAwake)
            envelope.SetParameter(ADSREnvelope::kOutStatePhase, b % 2 == 0 ? 0.25f : 0.75f);
        dsp::ProcessContext context = channels.Context();
        context.frameCount = frames;
        channels.out1.Data()[0] = -1.0f;
        const bool quiet = std::none_of(channels.inputTable.begin(), channels.inputTable.end(),
                                        [](const float* input) { return input != nullptr && input[-1] != 0.0f; });
        if (repeated != nullptr && quiet && envelope.RepeatSkippedBlock(context))
            ++*repeated;
        else
            ASSERT_TRUE(dsp::RunModule(envelope, context));
        out.insert(out.end(), channels.outputTable[0], channels.outputTable[0] + frames);
        out.push_back(channels.out1.Data()[0]);
        out.push_back(envelope.GetParameter(ADSREnvelope::kOutState));
    }
}

/** A note of 40 blocks, then 60 blocks to sound out. */
std::vector<float> RenderNote(ADSREnvelope& envelope, EnvelopeChannels& channels, int* repeated = nullptr)
{
    std::vector<float> out;
    envelope.SetParameter(ADSREnvelope::kGateIn, 1.0f);
    RunBlocks(envelope, channels, 40, kEnvelopeBlock, out, false, repeated);
    envelope.SetParameter(ADSREnvelope::kGateIn, 0.0f);
    RunBlocks(envelope, channels, 60, kEnvelopeBlock, out, false, repeated);
    return out;
}
} // namespace

TEST(ModulationEnvelope, ANoteAfterALongRestSoundsAsOnAnEnvelopeThatNeverRested)
{
    // A resting envelope (no gate, nothing sounding) skips the work of its
    // blocks; whatever is set or modulated while it rests must still reach
    // the next note exactly as it reaches a note on an envelope that never
    // rested.
    const RestCase cases[] = {
        {"audio rate", false, 0.0f, WhileResting::kNothing},
        {"control rate", true, 0.0f, WhileResting::kNothing},
        {"with a delay", false, 0.01f, WhileResting::kNothing},
        {"attack set while resting", false, 0.0f, WhileResting::kAttackChanged},
        {"attack set while resting, control rate", true, 0.0f, WhileResting::kAttackChanged},
        {"attack modulated while resting", false, 0.0f, WhileResting::kAttackModulated},
        {"shorter blocks while resting", false, 0.0f, WhileResting::kShorterBlocks},
        {"output moved while resting", false, 0.0f, WhileResting::kOutputMoved},
        {"output moved while resting, control rate", true, 0.0f, WhileResting::kOutputMoved},
    };
    // Each case runs twice: the second time, quiet blocks are first offered
    // for repeating, as the envelope's owner does (most of the 500 silent
    // blocks before the change are taken).
    for (const RestCase& c : cases)
        for (const bool offered : {false, true})
        {
            int repeated = 0;
            int* const offer = offered ? &repeated : nullptr;
            ADSREnvelope rested("");
            SetUpForRest(rested, c);
            EnvelopeChannels restedChannels;
            const std::vector<float> first = RenderNote(rested, restedChannels, offer);
            ASSERT_EQ(rested.GetParameter(ADSREnvelope::kOutState), 0.0f) << c.name << ": the note did not end";
            std::vector<float> silence;
            RunBlocks(rested, restedChannels, 500, kEnvelopeBlock, silence, false, offer);
            switch (c.change)
            {
            case WhileResting::kNothing:
                break;
            case WhileResting::kAttackChanged:
                rested.SetParameterValue(ADSREnvelope::kAttack, 0.005f);
                break;
            case WhileResting::kAttackModulated:
                restedChannels.Modulate(ADSREnvelope::kAttackInput, 0.2f);
                break;
            case WhileResting::kShorterBlocks:
                RunBlocks(rested, restedChannels, 50, kEnvelopeBlock / 2, silence, false, offer);
                break;
            case WhileResting::kOutputMoved:
                restedChannels.MoveOutput(c.controlRate);
                break;
            }
            RunBlocks(rested, restedChannels, 300, kEnvelopeBlock, silence, false, offer);
            for (std::size_t i = 0; i < silence.size(); ++i)
                ASSERT_EQ(silence[i], 0.0f) << c.name << ": value " << i << " while resting";
            const std::vector<float> second = RenderNote(rested, restedChannels, offer);
            if (offered)
            {
                EXPECT_GT(repeated, 450) << c.name;
            }

            // The reference plays the same first note, then at once what the
            // rested one was given while resting, then the second note.
            ADSREnvelope awake("");
            SetUpForRest(awake, c);
            EnvelopeChannels awakeChannels;
            EXPECT_EQ(RenderNote(awake, awakeChannels), first) << c.name;
            if (c.change == WhileResting::kAttackChanged)
                awake.SetParameterValue(ADSREnvelope::kAttack, 0.005f);
            if (c.change == WhileResting::kAttackModulated)
                awakeChannels.Modulate(ADSREnvelope::kAttackInput, 0.2f);
            if (c.change == WhileResting::kOutputMoved)
                awakeChannels.MoveOutput(c.controlRate);
            std::vector<float> oneBlock;
            RunBlocks(awake, awakeChannels, 1, kEnvelopeBlock, oneBlock);
            const std::vector<float> reference = RenderNote(awake, awakeChannels);
            EXPECT_EQ(second, reference) << c.name;
            if (c.change == WhileResting::kAttackChanged || c.change == WhileResting::kAttackModulated)
            {
                EXPECT_NE(second, first) << c.name << ": the change did not reach the note";
            }
        }
}

namespace
{
/** What happens while an envelope holds its sustain. */
enum class WhileHolding
{
    kNothing,
    kSustainChanged,
    kSustainModulated,
    kShorterBlocks,
    kReleaseChanged,
    kRetriggered,
    kOutputMoved
};

struct HoldCase
{
    const char* name;
    bool controlRate;
    WhileHolding change;
};

/** A note held for 300 blocks with the change made at block 150, then
    released; output 0, output 1's first value and the stage of each block.
    `neverSkips` runs every block in full: the reference. */
std::vector<float> RenderHeldNote(const HoldCase& c, bool neverSkips, int* repeated = nullptr)
{
    ADSREnvelope envelope("");
    SetUpForRest(envelope, {c.name, c.controlRate, 0.0f, WhileResting::kNothing});
    EnvelopeChannels channels;
    std::vector<float> out;
    envelope.SetParameter(ADSREnvelope::kGateIn, 1.0f);
    RunBlocks(envelope, channels, 150, kEnvelopeBlock, out, neverSkips, repeated);
    switch (c.change)
    {
    case WhileHolding::kNothing:
        break;
    case WhileHolding::kSustainChanged:
        envelope.Envelope().SetParameterValue(ADSR::kSustain, 0.3f);
        break;
    case WhileHolding::kSustainModulated:
        channels.Modulate(ADSREnvelope::kSustainInput, -0.2f);
        RunBlocks(envelope, channels, 20, kEnvelopeBlock, out, neverSkips, repeated);
        channels.inputs[ADSREnvelope::kSustainInput].SetLive(false);
        channels.inputTable[ADSREnvelope::kSustainInput] = nullptr;
        break;
    case WhileHolding::kShorterBlocks:
        RunBlocks(envelope, channels, 30, kEnvelopeBlock / 2, out, neverSkips, repeated);
        break;
    case WhileHolding::kReleaseChanged:
        envelope.SetParameterValue(ADSREnvelope::kRelease, 0.04f);
        break;
    case WhileHolding::kRetriggered:
        envelope.SetParameter(ADSREnvelope::kGateIn, 0.0f);
        RunBlocks(envelope, channels, 2, kEnvelopeBlock, out, neverSkips, repeated);
        envelope.SetParameter(ADSREnvelope::kGateIn, 1.0f);
        break;
    case WhileHolding::kOutputMoved:
        channels.MoveOutput(c.controlRate);
        break;
    }
    RunBlocks(envelope, channels, 150, kEnvelopeBlock, out, neverSkips, repeated);
    envelope.SetParameter(ADSREnvelope::kGateIn, 0.0f);
    RunBlocks(envelope, channels, 60, kEnvelopeBlock, out, neverSkips, repeated);
    return out;
}
} // namespace

TEST(ModulationEnvelope, AHeldSustainSoundsAsOnAnEnvelopeThatRunsEveryBlock)
{
    // A sustain that has settled repeats its blocks and skips their work;
    // whatever is set or modulated while it holds must still be heard at
    // once, value for value as on an envelope that runs every block.
    const HoldCase cases[] = {
        {"audio rate", false, WhileHolding::kNothing},
        {"control rate", true, WhileHolding::kNothing},
        {"sustain set while holding", false, WhileHolding::kSustainChanged},
        {"sustain set while holding, control rate", true, WhileHolding::kSustainChanged},
        {"sustain modulated while holding", false, WhileHolding::kSustainModulated},
        {"sustain modulated while holding, control rate", true, WhileHolding::kSustainModulated},
        {"shorter blocks while holding", false, WhileHolding::kShorterBlocks},
        {"shorter blocks while holding, control rate", true, WhileHolding::kShorterBlocks},
        {"release set while holding", false, WhileHolding::kReleaseChanged},
        {"retriggered while holding", true, WhileHolding::kRetriggered},
        {"output moved while holding", false, WhileHolding::kOutputMoved},
        {"output moved while holding, control rate", true, WhileHolding::kOutputMoved},
    };
    for (const HoldCase& c : cases)
    {
        const std::vector<float> held = RenderHeldNote(c, false);
        const std::vector<float> reference = RenderHeldNote(c, true);
        ASSERT_EQ(held.size(), reference.size()) << c.name;
        for (std::size_t i = 0; i < held.size(); ++i)
            ASSERT_EQ(held[i], reference[i]) << c.name << ": value " << i;
        // An owner that offers the quiet blocks for repeating hears the same.
        int repeated = 0;
        EXPECT_EQ(RenderHeldNote(c, false, &repeated), reference) << c.name << ", repeated";
        EXPECT_GT(repeated, 200) << c.name;
        // The note sounded its sustain and ended.
        EXPECT_GT(*std::max_element(held.begin(), held.end()), 0.25f) << c.name;
        EXPECT_EQ(held.back(), 0.0f) << c.name << ": the note did not end";
    }
}
