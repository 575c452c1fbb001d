// The voice envelope: segment timing and curves measured on rendered output,
// the delay stage and retrigger choices, attack-decay-release mode, linked
// release, control rate, key and velocity scaling, level smoothing, and the
// guards on degenerate times and blocks.

#include "ModuleHarness.h"

#include "modsources/DADSR.h"
#include "modsources/FastMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace Quilvane;
using dsp::DADSR;
using harness::Position;
using harness::Value;

using harness::kRate;
constexpr std::uint32_t kDadsrBlock = 64;

/** The curve a curvature c gives at phase p, with the library exponential. */
double ExactShape(double c, double p)
{
    return std::fabs(c) < 0.01 ? p : (std::exp(c * p) - 1.0) / (std::exp(c) - 1.0);
}

/** Audio-rate settings with straight segments. */
std::vector<harness::Param> Linear(float attack, float decay, float sustain, float release)
{
    return {Position(DADSR::kControlRate, 0.0f), Value(DADSR::kAttack, attack),    Value(DADSR::kAttackCurve, 0.0f),
            Value(DADSR::kDecay, decay),         Value(DADSR::kDecayCurve, 0.0f),  Value(DADSR::kSustain, sustain),
            Value(DADSR::kRelease, release),     Value(DADSR::kReleaseCurve, 0.0f)};
}

/** Gate on at frame `on`, off at frame `off` (both on block boundaries). */
std::function<void(dsp::Module&, std::uint32_t)> GateAt(std::uint32_t on, std::uint32_t off = UINT32_MAX)
{
    return [on, off](dsp::Module& module, std::uint32_t frame) {
        if (frame == on)
            module.SetParameter(DADSR::kDADSRGate, 1.0f);
        if (frame == off)
            module.SetParameter(DADSR::kDADSRGate, 0.0f);
    };
}

harness::Rendered RenderEnvelope(DADSR& envelope, const std::vector<harness::Param>& params, std::uint32_t frames,
                                 std::function<void(dsp::Module&, std::uint32_t)> events)
{
    harness::RenderSpec setup;
    setup.frames = frames;
    setup.sampleRate = kRate;
    setup.blockSize = kDadsrBlock;
    setup.beforeBlock = std::move(events);
    return harness::Render(envelope, params, setup);
}

/** The first index at or after `from` whose value passes `test`. */
std::size_t FirstWhere(const std::vector<float>& x, std::size_t from, const std::function<bool(float)>& test)
{
    for (std::size_t i = from; i < x.size(); ++i)
        if (test(x[i]))
            return i;
    return x.size();
}

/** One block of `frames` values written straight into a vector (no inputs),
    for calling the passes by hand. */
struct DirectBlock
{
    explicit DirectBlock(std::uint32_t frames, float fill = 0.0f) : out(frames, fill)
    {
        context.outputs = outputs;
        context.outputCount = 1;
        context.frameCount = frames;
    }

    std::vector<float> out;
    float* outputs[1] = {out.data()};
    dsp::ProcessContext context;
};

TEST(FastMath, ApproximatesPowersAndLogarithms)
{
    EXPECT_EQ(dsp::FastPow2(0.0f), 1.0f);
    EXPECT_EQ(dsp::FastPow2(-130.0f), dsp::FastPow2(-126.0f));
    for (float p : {-126.0f, -3.0f, -0.5f, 1.0f, 7.0f, 20.0f})
        EXPECT_NEAR(dsp::FastPow2(p) / std::exp2(p), 1.0, 1e-4) << p;
    for (float x = -20.0f; x <= 20.0f; x += 0.37f)
        EXPECT_NEAR(dsp::FastExp(x) / std::exp(x), 1.0, 2e-4) << x;
    for (float x : {1e-6f, 0.01f, 0.5f, 1.0f, 3.0f, 1000.0f, 1e9f})
    {
        EXPECT_NEAR(dsp::FastLog2(x), std::log2(x), 2e-4) << x;
        EXPECT_NEAR(dsp::FastLn(x), std::log(x), 2e-4) << x;
    }
}

TEST(DADSR, ParametersInputsAndDefaults)
{
    DADSR envelope("ADSR");
    ASSERT_EQ(envelope.GetNumParameters(), 25u);
    EXPECT_EQ(envelope.numInputs, 12u);
    EXPECT_EQ(envelope.numOutputs, 1u);
    const char* names[] = {"Attack",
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
    for (std::uint32_t i = 0; i < 25; ++i)
    {
        std::string name;
        envelope.GetParameterName(i, name);
        EXPECT_EQ(name, std::string("ADSR_") + names[i]);
    }
    EXPECT_EQ(envelope.GetParameterValue(DADSR::kAttackCurve), -20.0f);
    EXPECT_EQ(envelope.GetParameterValue(DADSR::kReleaseCurve), -5.0f);
    EXPECT_EQ(envelope.GetParameter(DADSR::kHardRetrig), 1.0f);
    EXPECT_EQ(envelope.GetParameter(DADSR::kControlRate), 1.0f);
    EXPECT_EQ(envelope.GetParameterValue(DADSR::kScale), 1.0f);
    EXPECT_EQ(envelope.GetParameterValue(DADSR::kKeyboardTimeAmount), -1.0f);
    EXPECT_EQ(envelope.FindParam(DADSR::kVelocityValue)->StepCount(), 128.0f);
    EXPECT_EQ(envelope.FindParam(DADSR::kOutState)->StepCount(), 5.0f);
}

TEST(DADSR, SegmentsTakeTheirTimes)
{
    // Attack 0.1 s, decay 0.2 s to 0.5, release 0.3 s; gate off at 0.5 s.
    DADSR envelope("ADSR");
    const auto out = RenderEnvelope(envelope, Linear(0.1f, 0.2f, 0.5f, 0.3f), 48000, GateAt(0, 24000));
    const std::vector<float>& env = out[0];
    const auto peak = std::max_element(env.begin(), env.end());
    EXPECT_EQ(*peak, 1.0f);
    EXPECT_NEAR(double(peak - env.begin()), 4800.0, 1.0);
    EXPECT_EQ(env[0], 0.0f);
    EXPECT_NEAR(env[2400], 0.5f, 1e-3f);
    EXPECT_NEAR(env[4800 + 4800], 0.75f, 1e-3f);     // half-way down the decay
    EXPECT_NEAR(env[4800 + 9600 + 10], 0.5f, 1e-4f); // sustain
    EXPECT_NEAR(env[23999], 0.5f, 1e-4f);
    EXPECT_NEAR(env[24000 + 7200], 0.25f, 1e-3f); // half-way through the release
    const std::size_t silent = FirstWhere(env, 24000, [](float v) { return v == 0.0f; });
    EXPECT_NEAR(double(silent), 24000.0 + 14400.0, 2.0);
    EXPECT_EQ(harness::Peak(env, silent), 0.0);
    EXPECT_EQ(envelope.GetStage(), dsp::ADSR::Stage::Idle);
    EXPECT_EQ(envelope.GetDelayStage(), DADSR::DelayStage::Off);
}

TEST(DADSR, CurvesFollowTheirCurvature)
{
    // Attack 0.1 s and decay 0.1 s to 0, sampled half-way through each.
    for (float curve : {-20.0f, -5.0f, -0.005f, 0.0f, 3.0f, 12.0f})
    {
        DADSR envelope("ADSR");
        auto params = Linear(0.1f, 0.1f, 0.0f, 0.1f);
        params.push_back(Value(DADSR::kAttackCurve, curve));
        params.push_back(Value(DADSR::kDecayCurve, curve));
        const auto out = RenderEnvelope(envelope, params, 12000, GateAt(0));
        const double shape = ExactShape(curve, 0.5);
        EXPECT_NEAR(out[0][2400], shape, 2e-3) << curve;
        EXPECT_NEAR(out[0][4800 + 2400], 1.0 - shape, 2e-3) << curve;
        if (std::fabs(curve) < 0.01f)
        {
            EXPECT_NEAR(out[0][1200], 0.25f, 1e-5f) << "straight within 0.01";
        }
    }
}

TEST(DADSR, ReleaseCurveShapesTheFall)
{
    DADSR envelope("ADSR");
    auto params = Linear(0.0f, 0.0f, 1.0f, 0.2f);
    params.push_back(Value(DADSR::kReleaseCurve, -5.0f));
    const auto out = RenderEnvelope(envelope, params, 24000, GateAt(0, 6400));
    EXPECT_NEAR(out[0][6400 + 4800], 1.0 - ExactShape(-5.0, 0.5), 2e-3);
}

TEST(DADSR, DelayHoldsTheAttackBackByWholeBlocks)
{
    // 0.01 s is 480 samples, 7.5 blocks of 64: the attack starts after 8.
    DADSR envelope("ADSR");
    auto params = Linear(0.0f, 0.1f, 1.0f, 0.1f);
    params.push_back(Value(DADSR::kDelayTime, 0.01f));
    const auto out = RenderEnvelope(envelope, params, 2048, GateAt(0));
    EXPECT_EQ(harness::Peak(out[0], 0, 512), 0.0);
    EXPECT_EQ(out[0][512], 1.0f);

    DADSR noDelay("ADSR");
    const auto direct = RenderEnvelope(noDelay, Linear(0.0f, 0.1f, 1.0f, 0.1f), 256, GateAt(0));
    EXPECT_EQ(direct[0][0], 1.0f);
}

TEST(DADSR, GateOffDuringTheDelayCancelsTheNote)
{
    DADSR envelope("ADSR");
    auto params = Linear(0.0f, 0.1f, 1.0f, 0.1f);
    params.push_back(Value(DADSR::kDelayTime, 0.01f));
    const auto out = RenderEnvelope(envelope, params, 4096, GateAt(0, 256));
    EXPECT_EQ(harness::Peak(out[0]), 0.0);
    EXPECT_EQ(envelope.GetDelayStage(), DADSR::DelayStage::Off);
    EXPECT_EQ(envelope.GetDelayPhase(), 0.0f);
}

TEST(DADSR, SoftRetriggerResumesFromTheCurrentLevel)
{
    // A second gate during the release, with hard retrigger off: no delay,
    // and the attack climbs on from where the release was.
    for (const float attackCurve : {0.0f, -6.0f, 8.0f})
    {
        DADSR envelope("ADSR");
        auto params = Linear(0.05f, 0.05f, 0.8f, 0.2f);
        params.push_back(Value(DADSR::kDelayTime, 0.05f));
        params.push_back(Value(DADSR::kAttackCurve, attackCurve));
        params.push_back(Position(DADSR::kHardRetrig, 0.0f));
        const auto out = RenderEnvelope(envelope, params, 24000, [](dsp::Module& m, std::uint32_t frame) {
            if (frame == 0 || frame == 12800)
                m.SetParameter(DADSR::kDADSRGate, 1.0f);
            if (frame == 9600)
                m.SetParameter(DADSR::kDADSRGate, 0.0f);
        });
        const std::vector<float>& env = out[0];
        const float before = env[12799];
        EXPECT_GT(before, 0.2f);
        EXPECT_LT(before, 0.8f);
        EXPECT_GE(env[12800], before - 1e-3f) << attackCurve;
        EXPECT_LT(env[12800] - before, 0.02f) << attackCurve;
        EXPECT_GT(env[12800 + 200], env[12800]);
    }
}

TEST(DADSR, HardRetriggerRestartsAfterTheDelay)
{
    for (const float conf : {0.0f, 1.0f})
    {
        DADSR envelope("ADSR");
        auto params = Linear(0.05f, 0.05f, 0.8f, 0.2f);
        params.push_back(Value(DADSR::kDelayTime, 0.05f)); // 2400 samples: 38 blocks
        params.push_back(Value(DADSR::kConfRetrigBehavior, conf));
        const auto out = RenderEnvelope(envelope, params, 24000, [](dsp::Module& m, std::uint32_t frame) {
            if (frame == 0)
                m.SetParameter(DADSR::kDADSRGate, 1.0f);
            if (frame == 9600)
                m.SetParameter(DADSR::kDADSRGate, 0.0f);
            if (frame == 9664)
                m.SetParameter(DADSR::kDADSRGate, 1.0f);
        });
        const std::vector<float>& env = out[0];
        const std::size_t restart = 9664 + 38 * 64;
        if (conf == 0.0f)
        {
            EXPECT_EQ(harness::Peak(env, 9664, restart - 9664), 0.0) << "silent during the delay";
        }
        else
        {
            // The previous note keeps sounding (its release) during the delay.
            EXPECT_GT(env[9664 + 64], 0.5f);
            EXPECT_LT(env[restart - 1], env[9664 + 64]);
        }
        EXPECT_EQ(env[restart], 0.0f) << conf;
        EXPECT_GT(env[restart + 1200], 0.4f) << conf;
    }
}

TEST(DADSR, AttackDecayReleaseModeIgnoresTheGateOff)
{
    DADSR envelope("ADSR");
    auto params = Linear(0.01f, 0.05f, 0.7f, 0.05f);
    params.push_back(Position(DADSR::kADRMode, 1.0f));
    const auto out = RenderEnvelope(envelope, params, 12000, GateAt(0, 128));
    const std::vector<float>& env = out[0];
    EXPECT_EQ(*std::max_element(env.begin(), env.end()), 1.0f);
    // The decay runs down to 0.7 and goes straight into the release.
    EXPECT_NEAR(env[480 + 2399], 0.7f, 1e-3f);
    EXPECT_NEAR(env[480 + 2400 + 1200], 0.35f, 2e-3f);
    EXPECT_EQ(env[480 + 2400 + 2400 + 10], 0.0f);
}

TEST(DADSR, ReleaseLinkUsesTheDecaySettings)
{
    DADSR envelope("ADSR");
    auto params = Linear(0.0f, 0.1f, 0.5f, 2.0f);
    params.push_back(Value(DADSR::kReleaseLink, 1.0f));
    params.push_back(Value(DADSR::kReleaseCurve, 15.0f));
    const auto out = RenderEnvelope(envelope, params, 24000, GateAt(0, 9600));
    EXPECT_NEAR(out[0][9600 + 2400], 0.25f, 2e-3f);
    EXPECT_EQ(out[0][9600 + 4800 + 10], 0.0f);
}

TEST(DADSR, ControlRateWritesOneValuePerBlock)
{
    DADSR envelope("ADSR");
    auto params = Linear(0.1f, 0.1f, 0.5f, 0.1f);
    params.erase(params.begin()); // keep the control-rate default
    const auto out = RenderEnvelope(envelope, params, 9600, GateAt(0));
    EXPECT_TRUE(envelope.IsControlRate());
    // Only the first value of a block is written; a block moves the phase a
    // block's worth, so the attack peaks at block 4800 / 64 = 75.
    EXPECT_EQ(harness::Peak(out[0], 1, 63), 0.0);
    std::size_t peakBlock = 0;
    for (std::size_t b = 0; b < 150; ++b)
        if (out[0][b * 64] > out[0][peakBlock * 64])
            peakBlock = b;
    EXPECT_NEAR(double(peakBlock), 75.0, 1.0);
    EXPECT_NEAR(out[0][32 * 64], 32.0f / 75.0f, 1e-3f);
}

TEST(DADSR, KeyTrackingAndVelocityValues)
{
    struct KeyCase
    {
        float note;
        float tracking;
    };
    for (const KeyCase& c : {KeyCase{60, 0.0f}, KeyCase{96, 1.0f}, KeyCase{127, 1.0f}, KeyCase{24, -1.0f},
                             KeyCase{0, -1.0f}, KeyCase{78, 0.5f}})
    {
        DADSR envelope("ADSR");
        RenderEnvelope(envelope, {Value(DADSR::kKeyboardNote, c.note)}, 64, nullptr);
        EXPECT_NEAR(envelope.GetKeyTracking(), c.tracking, 1e-6f) << c.note;
    }
    struct VelocityCase
    {
        float amount;
        float velocity;
        float factor;
    };
    for (const VelocityCase& c :
         {VelocityCase{1.0f, 0.0f, 0.0f}, VelocityCase{-1.0f, 127.0f, 0.0f}, VelocityCase{0.0f, 64.0f, 1.0f},
          VelocityCase{1.0f, 127.0f, 1.0f}, VelocityCase{0.5f, 0.0f, 0.5f}, VelocityCase{-0.5f, 127.0f, 0.5f}})
    {
        DADSR envelope("ADSR");
        RenderEnvelope(envelope,
                       {Position(DADSR::kVelocityOn, 1.0f), Value(DADSR::kVelocityValue, c.velocity),
                        Value(DADSR::kVelocityScaleAmount, c.amount)},
                       64, nullptr);
        EXPECT_NEAR(envelope.GetVelocityLevelFactor(), c.factor, 1e-5f) << c.amount << " " << c.velocity;
    }
}

// Velocity scaling switched off (a restored state does so) leaves the level unscaled: a
// later note must not keep the factor of the velocity it no longer follows.
TEST(DADSR, SwitchingVelocityOffLeavesTheLevelUnscaled)
{
    DADSR envelope("ADSR");
    auto params = Linear(0.0f, 0.0f, 1.0f, 0.1f);
    params.push_back(Position(DADSR::kVelocityOn, 1.0f));
    params.push_back(Value(DADSR::kVelocityValue, 127.0f));
    params.push_back(Value(DADSR::kVelocityScaleAmount, -0.5f));
    constexpr std::uint32_t kOff = 64 * 100;
    const auto out = RenderEnvelope(envelope, params, 64 * 300, [](dsp::Module& module, std::uint32_t frame) {
        if (frame == 0)
            module.SetParameter(DADSR::kDADSRGate, 1.0f);
        if (frame == kOff)
            module.SetParameter(DADSR::kVelocityOn, 0.0f);
    });
    const float scaled = out[0][kOff - 1];
    const float after = out[0].back();
    EXPECT_NEAR(scaled, 0.5f * after, 1e-3f);
    EXPECT_GT(after, 0.5f);
    EXPECT_EQ(envelope.GetVelocityLevelFactor(), 1.0f);
}

TEST(DADSR, KeyboardShortensTheDecayOfHighNotes)
{
    // Decay 0.5 s (position 0.5) shifted by -(0.5 x 0.5) = -0.25 at note 78.
    DADSR envelope("ADSR");
    auto params = Linear(0.0f, 0.5f, 0.0f, 0.1f);
    params.push_back(Position(DADSR::kKeyboardOn, 1.0f));
    params.push_back(Value(DADSR::kKeyboardNote, 78.0f));
    params.push_back(Value(DADSR::kKeyboardTimeAmount, 0.5f));
    const auto out = RenderEnvelope(envelope, params, 24000, GateAt(0));
    const std::size_t end = FirstWhere(out[0], 1, [](float v) { return v <= 0.0f; });
    EXPECT_NEAR(double(end), 0.25 * kRate, 2.0);
}

TEST(DADSR, ScaleAndVelocityScaleTheLevel)
{
    DADSR envelope("ADSR");
    auto params = Linear(0.0f, 0.1f, 1.0f, 0.1f);
    params.push_back(Value(DADSR::kScale, 0.5f));
    params.push_back(Position(DADSR::kVelocityOn, 1.0f));
    params.push_back(Value(DADSR::kVelocityValue, 127.0f));
    params.push_back(Value(DADSR::kVelocityScaleAmount, -0.5f));
    const auto out = RenderEnvelope(envelope, params, 4800, GateAt(0));
    // The first block after the reset jumps to the level: no glide.
    EXPECT_NEAR(out[0][0], 0.25f, 1e-6f);
    EXPECT_NEAR(out[0][4000], 0.25f, 1e-6f);
}

TEST(DADSR, ScaleChangesGlideButAResetJumps)
{
    DADSR envelope("ADSR");
    auto params = Linear(0.0f, 0.1f, 1.0f, 0.1f);
    const auto first = RenderEnvelope(envelope, params, 4800, [](dsp::Module& m, std::uint32_t frame) {
        if (frame == 0)
            m.SetParameter(DADSR::kDADSRGate, 1.0f);
        if (frame == 1280)
            harness::Apply(m, Value(DADSR::kScale, 0.5f));
    });
    EXPECT_GT(first[0][1280], 0.9f);
    EXPECT_NEAR(first[0][1280 + 960], 0.5f, 1e-3f);

    harness::RenderSpec setup;
    setup.frames = 256;
    setup.sampleRate = kRate;
    setup.blockSize = kDadsrBlock;
    setup.prepare = false;
    setup.beforeBlock = GateAt(0);
    envelope.SetParameterValue(DADSR::kScale, 0.25f);
    envelope.Reset(true);
    EXPECT_EQ(envelope.GetParameterValue(DADSR::kOutState), 0.0f);
    const auto after = harness::Render(envelope, {}, setup);
    EXPECT_EQ(after[0][0], 0.25f);
}

TEST(DADSR, PublishesStageAndPhase)
{
    DADSR envelope("ADSR");
    RenderEnvelope(envelope, Linear(0.1f, 0.1f, 0.5f, 0.1f), 2432, GateAt(0));
    EXPECT_EQ(envelope.GetParameterValue(DADSR::kOutState), 1.0f);
    EXPECT_NEAR(envelope.GetParameterValue(DADSR::kOutStatePhase), 2432.0f / 4800.0f, 1e-4f);
    EXPECT_NEAR(envelope.GetParameter(DADSR::kOutState), 0.25f, 1e-6f);

    // One more block without clearing: publishing raises no changed flag.
    DirectBlock block(64);
    envelope.ControlPass(block.context);
    envelope.AudioPass(block.context);
    EXPECT_FALSE(envelope.changed[DADSR::kOutState]);
    EXPECT_FALSE(envelope.changed[DADSR::kOutStatePhase]);
    EXPECT_FALSE(envelope.anyChanged);
    EXPECT_NEAR(envelope.GetParameterValue(DADSR::kOutStatePhase), 2496.0f / 4800.0f, 1e-4f);
}

TEST(DADSR, DegenerateTimesAndBlocksStayDefined)
{
    // Zero and negative times end their segment after one value.
    DADSR envelope("ADSR");
    const auto out = RenderEnvelope(envelope, Linear(0.0f, 0.0f, 0.5f, -1.0f), 4096, GateAt(0, 2048));
    EXPECT_TRUE(harness::AllFinite(out[0]));
    EXPECT_EQ(out[0][0], 1.0f);
    EXPECT_EQ(out[0][1], 1.0f);
    EXPECT_NEAR(out[0][2000], 0.5f, 1e-3f);
    EXPECT_NEAR(out[0][2048], 0.5f, 1e-3f);
    EXPECT_EQ(out[0][2049], 0.0f);

    // Prepared without a sample rate: every rate is a jump, nothing divides by 0.
    DADSR unprepared("ADSR");
    harness::RenderSpec setup;
    setup.frames = 256;
    setup.sampleRate = 0.0f;
    setup.blockSize = kDadsrBlock;
    setup.beforeBlock = GateAt(0);
    const auto zeroRate = harness::Render(unprepared, Linear(0.1f, 0.1f, 0.5f, 0.1f), setup);
    EXPECT_TRUE(harness::AllFinite(zeroRate[0]));

    // A block longer than prepared is cut to the buffers; no output, no write.
    DADSR longBlock("ADSR");
    longBlock.Prepare(64, kRate);
    for (const auto& p : Linear(0.01f, 0.1f, 0.5f, 0.1f))
        harness::Apply(longBlock, p);
    longBlock.SetParameter(DADSR::kDADSRGate, 1.0f);
    DirectBlock big(1024, -7.0f);
    ASSERT_TRUE(longBlock.ControlPass(big.context));
    ASSERT_TRUE(longBlock.AudioPass(big.context));
    EXPECT_GT(big.out[63], 0.0f);
    EXPECT_EQ(harness::Peak(big.out, 64), 0.0);
    big.context.outputCount = 0;
    EXPECT_TRUE(longBlock.AudioPass(big.context));
}

TEST(DADSR, FrameCountsOffTheFourGridAreScaledThroughout)
{
    DADSR envelope("ADSR");
    for (const auto& p : Linear(0.0f, 0.1f, 1.0f, 0.1f))
        harness::Apply(envelope, p);
    envelope.SetParameterValue(DADSR::kScale, 0.5f);
    envelope.SetParameter(DADSR::kDADSRGate, 1.0f);
    envelope.Prepare(64, kRate);
    DirectBlock block(62);
    dsp::RunModule(envelope, block.context);
    for (float v : block.out)
        EXPECT_NEAR(v, 0.5f, 1e-6f);
}

TEST(DADSR, RenderedEnvelopeReadsBackWithSox)
{
    SKIP_WITHOUT_TOOL("sox");
    DADSR envelope("ADSR");
    const auto out = RenderEnvelope(envelope, Linear(0.1f, 0.2f, 0.5f, 0.3f), 48000, GateAt(0, 24000));
    const std::string path = harness::ScratchFolder() + "/dadsr.wav";
    ASSERT_TRUE(harness::WriteWav(path, out));
    const std::string stat = harness::CommandOutput("sox '" + path + "' -n stat");
    const auto field = [&](const std::string& name) {
        const std::size_t at = stat.find(name);
        return at == std::string::npos ? -1.0 : std::stod(stat.substr(stat.find(':', at) + 1));
    };
    EXPECT_NEAR(field("Maximum amplitude"), 1.0, 1e-4);
    EXPECT_NEAR(field("Minimum amplitude"), 0.0, 1e-4);
    EXPECT_NEAR(field("Length (seconds)"), 1.0, 1e-6);
}
} // namespace
