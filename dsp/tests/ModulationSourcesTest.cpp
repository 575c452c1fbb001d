// The per-voice source cloners (parameter fan-out, plain values, per-voice
// and shared runs), the observable generator's notifications, the curve
// evaluation of the controller curves and function envelopes, the
// multi-point envelope (sustain, loop, release), the sample-and-hold and the
// Turing source with its amplitude.

#include "FakeModules.h"
#include "GeneratorDriver.h"
#include "ModuleHarness.h"

#include "framework/WithAmp.h"
#include "modsystem/FunctionHelper.h"
#include "modsystem/FunctionTool.h"
#include "modsystem/MultiPointEnvelope.h"
#include "modsystem/SampleAndHold.h"
#include "modsystem/SourceCloners.h"
#include "modsources/Turing.h"
#include "modsources/Observable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace Quilvane;
using dsp::FunctionTool;
using Processor::ADSREnvelope;
using Processor::AmpEnvelopeCloner;
using Processor::FilterEnvelopeCloner;
using Processor::LfoCloner;

using harness::NameOf;

TEST(SourceCloners, LayoutAndNames)
{
    AmpEnvelopeCloner amp("Synth1_VCAEnv", std::string());
    FilterEnvelopeCloner filter("LayerA_Filter_Env", std::string());
    LfoCloner lfo = Processor::MakeLfoCloner("LFO1");
    const struct
    {
        dsp::Module* module;
        std::uint32_t inputs, outputs, parameters;
    } layouts[] = {{&amp, 208, 32, 37}, {&filter, 221, 34, 37}, {&lfo, 51, 34, 25}};
    for (const auto& l : layouts)
    {
        EXPECT_EQ(l.module->numInputs, l.inputs) << l.module->name;
        EXPECT_EQ(l.module->numOutputs, l.outputs) << l.module->name;
    }
    EXPECT_EQ(amp.GetNumParameters(), 37u);
    EXPECT_EQ(lfo.GetNumParameters(), 25u);
    EXPECT_EQ(NameOf(amp, 0), "Synth1_VCAEnv_ADSR_Attack");
    EXPECT_EQ(NameOf(amp, 24), "Synth1_VCAEnv_ADSR_ConfRetrigBehavior");
    EXPECT_EQ(NameOf(amp, 26), "Synth1_VCAEnv_Attack");
    EXPECT_EQ(NameOf(amp, 36), "Synth1_VCAEnv_MinAttackWithDelay");
    EXPECT_EQ(NameOf(lfo, 0), "LFO1_LFO_Mode");
    EXPECT_EQ(NameOf(lfo, 24), "LFO1_LFO_CurrentValueLFeedback");
}

TEST(SourceCloners, ParametersReachEveryCloneAndTrackChanges)
{
    AmpEnvelopeCloner amp("Synth1_VCAEnv", std::string());
    amp.ClearChanged(false);
    EXPECT_TRUE(amp.SetParameter(ADSREnvelope::kAttack, 0.3f));
    for (std::uint32_t v = 0; v < 16; ++v)
        EXPECT_EQ(amp.Clone(v).GetParameter(ADSREnvelope::kAttack), 0.3f) << v;
    EXPECT_EQ(amp.GetParameter(ADSREnvelope::kAttack), 0.3f);
    EXPECT_TRUE(amp.changed[ADSREnvelope::kAttack]);
    amp.ClearChanged(false);
    amp.SetParameter(ADSREnvelope::kAttack, 0.3f); // the value held: not marked
    EXPECT_FALSE(amp.changed[ADSREnvelope::kAttack]);
    // A position past the table reaches no clone.
    EXPECT_FALSE(amp.SetParameter(37, 1.0f));
    EXPECT_FALSE(amp.SetParameterValue(37, 1.0f));

    // Plain values: every clone, the record, and the position read back.
    EXPECT_TRUE(amp.SetParameterValue(ADSREnvelope::kRelease, 20.0f));
    for (std::uint32_t v = 0; v < 16; ++v)
        EXPECT_EQ(amp.Clone(v).GetParameterValue(ADSREnvelope::kRelease), 20.0f) << v;
    EXPECT_NEAR(amp.GetParameter(ADSREnvelope::kRelease), 1.0f, 1e-6f);
    EXPECT_TRUE(amp.changed[ADSREnvelope::kRelease]);
    amp.ClearChanged(false);
    amp.SetParameterValue(ADSREnvelope::kRelease, 20.0f);
    EXPECT_FALSE(amp.changed[ADSREnvelope::kRelease]);

    // Soft reset marks nothing; hard reset and prepare mark everything.
    amp.Reset(false);
    EXPECT_FALSE(amp.changed[5]);
    amp.Reset(true);
    EXPECT_TRUE(amp.changed[5]);
    amp.ClearChanged(false);
    amp.Prepare(64, 48000.0f);
    EXPECT_TRUE(amp.changed[36]);
}

/** Channel buffers for a cloner's whole layout. */
struct Layout
{
    Layout(std::uint32_t ins, std::uint32_t outs) : in(ins, harness::Buffer(64)), out(outs, harness::Buffer(64))
    {
        for (std::uint32_t i = 0; i < ins; ++i)
            inTable.push_back(in[i].Data());
        for (std::uint32_t o = 0; o < outs; ++o)
        {
            outTable.push_back(out[o].Data());
            std::fill(out[o].Data(), out[o].Data() + 64, -5.0f);
        }
    }
    dsp::ProcessContext Context()
    {
        dsp::ProcessContext context;
        context.inputs = inTable.data();
        context.inputCount = static_cast<std::uint32_t>(inTable.size());
        context.outputs = outTable.data();
        context.outputCount = static_cast<std::uint32_t>(outTable.size());
        context.frameCount = 64;
        return context;
    }
    std::vector<harness::Buffer> in, out;
    std::vector<float*> inTable, outTable;
};

TEST(SourceCloners, RunPerVoiceOrSharedOnTheirBlocks)
{
    FilterEnvelopeCloner filter("LayerA_Filter_Env", std::string());
    filter.Prepare(64, 48000.0f);
    filter.SetParameter(ADSREnvelope::kCtrlRate, 0.0f);
    filter.SetParameterValue(ADSREnvelope::kAttack, 0.001f);
    for (std::uint32_t v = 0; v < 16; ++v)
        filter.Clone(v).Envelope().SetParameterValue(dsp::ADSR::kSustain, 1.0f);
    filter.Clone(3).SetParameter(ADSREnvelope::kGateIn, 1.0f);
    filter.Clone(0).SetParameter(ADSREnvelope::kGateIn, 1.0f);

    // Per voice: 17 blocks expected; 16 run nothing.
    Layout sixteen(16 * 13, 16 * 2);
    EXPECT_FALSE(filter.AudioPass(sixteen.Context()));
    EXPECT_EQ(sixteen.out[0].Data()[0], -5.0f);
    Layout full(17 * 13, 17 * 2);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(filter.AudioPass(full.Context()));
    EXPECT_GT(full.out[3 * 2].Data()[63], 0.9f);                         // voice 3 gated
    EXPECT_EQ(full.out[4 * 2].Data()[63], 0.0f);                         // voice 4 idle
    EXPECT_EQ(full.out[3 * 2 + 1].Data()[0], full.out[3 * 2].Data()[0]); // output 1
    EXPECT_EQ(full.out[16 * 2].Data()[0], -5.0f);                        // shared block untouched

    // Shared: clone 0 alone, on block 16; the voice blocks are not written.
    filter.polyphonic = 0;
    Layout shared(17 * 13, 17 * 2);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(filter.AudioPass(shared.Context()));
    EXPECT_GT(shared.out[16 * 2].Data()[63], 0.9f);
    for (std::uint32_t o = 0; o < 16 * 2; ++o)
        ASSERT_EQ(shared.out[o].Data()[0], -5.0f) << o;

    // Mode 0 accepts exactly 16 blocks.
    AmpEnvelopeCloner amp("Synth1_VCAEnv", std::string());
    amp.Prepare(64, 48000.0f);
    Layout seventeen(17 * 13, 17 * 2);
    EXPECT_FALSE(amp.AudioPass(seventeen.Context()));
    Layout exact(16 * 13, 16 * 2);
    EXPECT_TRUE(amp.AudioPass(exact.Context()));
}

/** Records what an observable reports. */
struct Observer : dsp::Observable<dsp::IGenerator>::IObserver
{
    std::vector<std::pair<std::uint32_t, float>> calls;
    void OnParameterChanged(std::uint32_t index, float normalised) override { calls.emplace_back(index, normalised); }
};

struct Generator : dsp::Observable<dsp::IGenerator>
{
    Generator() : dsp::Observable<dsp::IGenerator>("Gen", 1, 0, 16u) {}
    bool Generate(const dsp::ProcessContext&) override { return true; }
};

TEST(ObservableGenerator, NotifiesEverySetButOnlyChangedPlainValues)
{
    Generator generator;
    Observer observer;
    generator.AddObserver(observer);
    generator.SetParameter(dsp::IGenerator::kGateIn, 0.0f); // unchanged: still told
    generator.SetParameterValue(dsp::IGenerator::kPhaseInit, 90.0f);
    generator.SetParameterValue(dsp::IGenerator::kPhaseInit, 90.0f); // unchanged: not told
    ASSERT_EQ(observer.calls.size(), 2u);
    EXPECT_EQ(observer.calls[0], (std::pair<std::uint32_t, float>{dsp::IGenerator::kGateIn, 0.0f}));
    EXPECT_EQ(observer.calls[1].first, dsp::IGenerator::kPhaseInit);
    EXPECT_NEAR(observer.calls[1].second, 0.25f, 1e-6f); // normalised, not 90
    EXPECT_FALSE(generator.SetParameterValue(99, 1.0f));
    EXPECT_EQ(observer.calls.size(), 2u);
}

std::uint32_t StoredBits(float x)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

TEST(ObservableGenerator, AStoredValueLeavesTheRecordAsThePlainStoreDoesAndTellsOnlyADifference)
{
    constexpr std::uint32_t kIndex = dsp::IGenerator::kPhaseInit;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        /** Brings the record to the state the store meets. */
        void (*before)(Generator&);
        float stored;
        bool told;
    };
    // A told store reads the position, which leaves the record clean; the
    // plain store leaves the value as its newer side.
    const Case cases[] = {
        {"the same value, its newer side",
         [](Generator& g) {
             g.UnitModule::SetParameterValue(kIndex, 90.0f);
             g.ClearChanged(false);
         },
         90.0f, false},
        {"the same value, clean after a told store",
         [](Generator& g) {
             g.SetParameterValue(kIndex, 90.0f);
             g.ClearChanged(false);
         },
         90.0f, false},
        {"a negative zero over a positive one",
         [](Generator& g) {
             g.UnitModule::SetParameterValue(kIndex, 0.0f);
             g.ClearChanged(false);
         },
         -0.0f, false},
        {"a NaN over the same NaN",
         [](Generator& g) {
             g.UnitModule::SetParameterValue(kIndex, std::numeric_limits<float>::quiet_NaN());
             g.ClearChanged(false);
         },
         nan, true},
        {"the value of a newer position",
         [](Generator& g) {
             g.SetParameter(kIndex, 0.25f);
             g.ClearChanged(false);
         },
         90.0f, false},
        {"the same value, still marked changed", [](Generator& g) { g.UnitModule::SetParameterValue(kIndex, 90.0f); },
         90.0f, false},
        {"another value",
         [](Generator& g) {
             g.UnitModule::SetParameterValue(kIndex, 90.0f);
             g.ClearChanged(false);
         },
         180.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Generator observed;
        Generator plain;
        c.before(observed);
        c.before(plain);
        Observer observer;
        observed.AddObserver(observer);
        EXPECT_TRUE(observed.SetParameterValue(kIndex, c.stored));
        // The store every unit module makes, without the observers; telling
        // one reads the record's position.
        plain.UnitModule::SetParameterValue(kIndex, c.stored);
        if (c.told)
            plain.params[kIndex].GetNormalized();
        const dsp::ModuleParam& got = observed.params[kIndex];
        const dsp::ModuleParam& want = plain.params[kIndex];
        EXPECT_EQ(StoredBits(got.value), StoredBits(want.value));
        EXPECT_EQ(StoredBits(got.position), StoredBits(want.position));
        EXPECT_EQ(got.state, want.state);
        EXPECT_EQ(observed.changed[kIndex], plain.changed[kIndex]);
        EXPECT_EQ(observed.anyChanged, plain.anyChanged);
        EXPECT_EQ(observer.calls.size(), c.told ? 1u : 0u);
    }
}

/** A curve through the given points (x, y) with the given tensions. */
FunctionTool Curve(const std::vector<std::pair<float, float>>& points, const std::vector<float>& tensions,
                   float mode = 0.0f, bool bipolar = false, float scale = 1.0f)
{
    FunctionTool tool("Curve");
    tool.SetParameterValue(FunctionTool::kLastActivePointIndex, float(points.size() - 1));
    for (std::uint32_t i = 0; i < points.size(); ++i)
    {
        tool.SetParameterValue(FunctionTool::kPointX1 + i, points[i].first);
        tool.SetParameterValue(FunctionTool::kPointY1 + i, points[i].second);
    }
    for (std::uint32_t i = 0; i < tensions.size(); ++i)
        tool.SetParameterValue(FunctionTool::kTension1 + i, tensions[i]);
    tool.SetParameterValue(FunctionTool::kTensionMode, mode);
    tool.SetParameterValue(FunctionTool::kBipolar, bipolar ? 1.0f : 0.0f);
    tool.SetParameterValue(FunctionTool::kScale, scale);
    tool.UpdatePoints();
    return tool;
}

TEST(ControllerCurve, EvaluatesSegmentsTensionsAndScaling)
{
    const double e = std::exp(1.0);
    struct Case
    {
        const char* what;
        FunctionTool tool;
        float x;
        float expected;
        float fraction;
        float next;
    };
    Case cases[] = {
        {"default curve is flat 0", FunctionTool("Default"), 0.3f, 0.0f, 0.3f, 2.0f},
        {"linear rise", Curve({{0, 0}, {1, 1}}, {0}), 0.25f, 0.25f, 0.25f, 1.0f},
        {"tiny tension is linear", Curve({{0, 0}, {1, 1}}, {0.00005f}), 0.25f, 0.25f, 0.25f, 1.0f},
        {"negative tension", Curve({{0, 0}, {1, 1}}, {-2.0f}), 0.5f, float(std::expm1(-1.0) / std::expm1(-2.0)), 0.5f,
         1.0f},
        {"positive tension mirrors", Curve({{0, 0}, {1, 1}}, {2.0f}), 0.5f,
         float(1.0 - std::expm1(-1.0) / std::expm1(-2.0)), 0.5f, 1.0f},
        {"tension 1000 holds", Curve({{0, 0.2f}, {1, 0.8f}}, {1000.0f}), 0.9f, 0.2f, 0.9f, 1.0f},
        {"tension -1000 jumps", Curve({{0, 0.2f}, {1, 0.8f}}, {-1000.0f}), 0.1f, 0.8f, 0.1f, 1.0f},
        {"smooth raised cosine", Curve({{0, 0}, {1, 1}}, {0}, 1.0f), 0.25f, float(0.5 - 0.5 * std::cos(M_PI * 0.25)),
         0.25f, 1.0f},
        {"second segment", Curve({{0, 0}, {0.5f, 1}, {1, 0}}, {0, 0}), 0.75f, 0.5f, 0.5f, 2.0f},
        {"input above the last point", Curve({{0, 0}, {1, 0.7f}}, {0}), 1.5f, 0.7f, 1.0f, 1.0f},
        {"input below 0", Curve({{0, 0.3f}, {1, 1}}, {0}), -1.0f, 0.3f, 0.0f, 1.0f},
        {"one point", Curve({{0, 0.4f}}, {}), 0.6f, 0.4f, 1.0f, 0.0f},
        {"zero-length segment", Curve({{0, 0.1f}, {0.0f, 0.9f}, {1, 0.5f}}, {0, 0}), 0.0f, 0.9f, 0.0f, 2.0f},
        {"bipolar", Curve({{0, 0}, {1, 1}}, {0}, 0.0f, true, 0.5f), 0.75f, 0.25f, 0.75f, 1.0f},
        {"negative scale inverts", Curve({{0, 0}, {1, 1}}, {0}, 0.0f, false, -1.0f), 0.25f, 0.75f, 0.25f, 1.0f},
    };
    (void)e;
    for (Case& c : cases)
    {
        EXPECT_NEAR(c.tool.Evaluate(c.x, -1.0f), c.expected, 2e-3f) << c.what;
        EXPECT_NEAR(c.tool.GetParameterValue(FunctionTool::kFeedbackPositionInSegment), c.fraction, 1e-5f) << c.what;
        EXPECT_EQ(c.tool.GetParameterValue(FunctionTool::kFeedbackNextPoint), c.next) << c.what;
    }
    // A start level replaces the segment's first level.
    FunctionTool tool = Curve({{0, 0}, {1, 1}}, {0});
    EXPECT_NEAR(tool.Evaluate(0.5f, 0.5f), 0.75f, 1e-6f);
    // The last active point sits at 1 whatever its x says.
    FunctionTool pinned = Curve({{0, 0}, {0.2f, 0.5f}, {0.4f, 0.5f}, {0.5f, 1.0f}}, {0, 0, 0});
    EXPECT_EQ(pinned.PointX(3), 1.0f);
    EXPECT_NEAR(pinned.Evaluate(0.7f), 0.75f, 1e-5f);
}
} // namespace

namespace
{
using namespace Quilvane;
using dsp::FunctionTool;
using Envelope = dsp::MultiPointEnvelope<64u>;

TEST(FunctionCurve, EdgeCasesOfTheTableAndTheOutputMapping)
{
    // An input of exactly 1 lands on the last point.
    FunctionTool rising = Curve({{0, 0.2f}, {0.5f, 0.4f}, {1, 0.9f}}, {0, 0});
    EXPECT_NEAR(rising.Evaluate(1.0f), 0.9f, 1e-6f);
    EXPECT_EQ(rising.GetParameterValue(FunctionTool::kFeedbackPositionInSegment), 1.0f);
    EXPECT_EQ(rising.GetParameterValue(FunctionTool::kFeedbackNextPoint), 2.0f);

    // Four points: the fourth sits at 1 whatever "PointX4" says, and a
    // straight segment ends exactly at its end level (no step where the
    // next segment begins).
    FunctionTool pinned = Curve({{0, 0}, {0.2f, 0.4f}, {0.4f, 0.4f}, {0.6f, 1.0f}}, {0, 0, 0});
    EXPECT_EQ(pinned.PointX(3), 1.0f);
    EXPECT_NEAR(pinned.Evaluate(0.99999f), 1.0f, 1e-4f);
    EXPECT_NEAR(pinned.Evaluate(0.7f), 0.4f + 0.6f * 0.5f, 1e-5f);
    for (float x = 0.0f; x <= 1.0f; x += 0.01f)
        ASSERT_LE(pinned.Evaluate(x), 1.0f + 1e-6f) << x;

    // An x below its predecessor's is raised to it in the table.
    FunctionTool raised = Curve({{0, 0}, {0.6f, 0.5f}, {0.3f, 0.8f}, {1, 1}}, {0, 0, 0});
    EXPECT_EQ(raised.PointX(2), 0.6f);
    EXPECT_NEAR(raised.Evaluate(0.6f), 0.8f, 1e-6f) << "zero-width segment: jumps";

    // S-curve at the extremes: q = 1001, a hold for +1000 and a jump for -1000.
    FunctionTool hold = Curve({{0, 0.2f}, {1, 0.8f}}, {1000.0f}, 1.0f);
    EXPECT_NEAR(hold.Evaluate(0.5f), 0.2f, 1e-4f);
    FunctionTool jump = Curve({{0, 0.2f}, {1, 0.8f}}, {-1000.0f}, 1.0f);
    EXPECT_NEAR(jump.Evaluate(0.5f), 0.8f, 1e-4f);
    // The Pade half-cosine stays within 1e-3 of the true one.
    FunctionTool smooth = Curve({{0, 0}, {1, 1}}, {0}, 1.0f);
    for (float x : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f})
        EXPECT_NEAR(smooth.Evaluate(x), 0.5 - 0.5 * std::cos(M_PI * x), 1e-3) << x;

    // Bipolar with scale -1 maps level 0 to 1 and level 1 to -1.
    FunctionTool flipped = Curve({{0, 0}, {1, 1}}, {0}, 0.0f, true, -1.0f);
    EXPECT_NEAR(flipped.Evaluate(0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(flipped.Evaluate(1.0f), -1.0f, 1e-6f);

    // The random parameters are stored and read back but move nothing.
    FunctionTool randomised = Curve({{0, 0}, {1, 1}}, {0});
    const float before = randomised.Evaluate(0.3f);
    randomised.SetParameterValue(FunctionTool::kRandomAmount, 1.0f);
    randomised.SetParameterValue(FunctionTool::kRandomX1 + 1, 0.7f);
    randomised.SetParameterValue(FunctionTool::kRandomY1 + 1, 0.9f);
    randomised.UpdatePoints();
    EXPECT_EQ(randomised.GetParameterValue(FunctionTool::kRandomY1 + 1), 0.9f);
    EXPECT_EQ(randomised.Evaluate(0.3f), before);
}

/** Stores plain values into an envelope's parameters. */
void SetValues(Envelope& envelope, const std::vector<std::pair<std::uint32_t, float>>& values)
{
    for (const auto& [index, value] : values)
        envelope.SetParameterValue(index, value);
}

/** An envelope at 4800 Hz in blocks of 64, one value per sample, 1 cycle
    per second, straight segments through (0, 0), (0.25, 1), (0.5, 0.5),
    (1, 0): the last point plays at 0.95 in envelope mode. */
struct EnvelopeRig
{
    explicit EnvelopeRig(std::uint32_t sustainPoint = 3) : driver(envelope, 64, 4800.0f)
    {
        driver.Prepare();
        SetValues(envelope, {{Envelope::kControlRate, 0.0f},
                             {Envelope::kRateUnSynced, 1.0f},
                             {Envelope::kLastActivePointIndex, 3.0f},
                             {Envelope::kSustainPoint, float(sustainPoint)}});
        const float x[4] = {0.0f, 0.25f, 0.5f, 1.0f};
        const float y[4] = {0.0f, 1.0f, 0.5f, 0.0f};
        for (std::uint32_t i = 0; i < 4; ++i)
        {
            SetValues(envelope, {{Envelope::kPointX1 + i, x[i]}, {Envelope::kPointY1 + i, y[i]}});
            if (i < 3)
                envelope.SetParameterValue(Envelope::kTension1 + i, 0.0f);
        }
    }
    void Gate(bool on) { envelope.SetParameter(dsp::IGenerator::kGateIn, on ? 1.0f : 0.0f); }
    /** Output of the last point run. */
    float Last() const { return driver.trace.outputs[0].back(); }
    float GateOut() { return envelope.GetParameterValue(Envelope::kGateOut); }

    Envelope envelope{"MultiPointEnvelope"};
    generatortest::Driver driver;
};

TEST(MultiPointEnvelope, LayoutNamesAndDefaults)
{
    Envelope envelope("MultiPointEnvelope");
    ASSERT_EQ(envelope.GetNumParameters(), 351u);
    const std::pair<std::uint32_t, const char*> names[] = {{0, "Mode"},
                                                           {14, "LastActivePointIndex"},
                                                           {20, "TensionMode"},
                                                           {21, "PointX1"},
                                                           {84, "PointX64"},
                                                           {85, "PointY1"},
                                                           {149, "Tension1"},
                                                           {211, "Tension63"},
                                                           {212, "RandomX1"},
                                                           {339, "RandomY64"},
                                                           {340, "CntrlSrc"},
                                                           {341, "OutputValue"},
                                                           {342, "Smooth"},
                                                           {345, "GateOut"},
                                                           {346, "ConfResetToLastAfterOneIsFinished"},
                                                           {347, "LoopOn"},
                                                           {348, "SustainPoint"},
                                                           {349, "LoopStartPoint"},
                                                           {350, "EnvMode"}};
    for (const auto& [index, name] : names)
        EXPECT_EQ(NameOf(envelope, index), std::string("MultiPointEnvelope_") + name) << index;
    EXPECT_EQ(envelope.GetParameterValue(Envelope::kMode), 0.0f);
    EXPECT_EQ(envelope.GetParameterValue(Envelope::kEnvMode), 1.0f);
    EXPECT_EQ(envelope.GetParameterValue(Envelope::kScale), 1.0f);
    EXPECT_EQ(envelope.GetParameterValue(Envelope::kLastActivePointIndex), 2.0f);
    EXPECT_EQ(envelope.GetParameterValue(Envelope::kConfResetToLastAfterOneIsFinished), 1.0f);
    EXPECT_EQ(envelope.GetParameterValue(Envelope::kSustainPoint), 1.0f);
    EXPECT_NEAR(envelope.GetParameterValue(Envelope::kSmooth), 0.00001f, 1e-9f);
    EXPECT_TRUE(envelope.IsFinished()) << "at rest until a gate restarts it";
}

TEST(MultiPointEnvelope, EndGapMovesTheLastPointsBeforeOne)
{
    struct Case
    {
        float x3, x4;
        float expected3, expected4;
    } cases[] = {
        {0.97f, 1.0f, 0.92f, 0.95f}, {1.0f, 1.0f, 0.95f, 0.95f}, {0.6f, 1.0f, 0.6f, 0.95f}, {0.6f, 0.9f, 0.6f, 0.9f}};
    for (const Case& c : cases)
    {
        EnvelopeRig rig;
        SetValues(rig.envelope, {{Envelope::kPointX1 + 2, c.x3}, {Envelope::kPointX1 + 3, c.x4}});
        rig.driver.Run();
        EXPECT_TRUE(rig.envelope.IsEnvelopeModeActive());
        EXPECT_NEAR(rig.envelope.PointX(2), c.expected3, 1e-6f) << c.x3 << " " << c.x4;
        EXPECT_NEAR(rig.envelope.PointX(3), c.expected4, 1e-6f) << c.x3 << " " << c.x4;
    }
    // Outside envelope mode there is no gap.
    EnvelopeRig free;
    SetValues(free.envelope, {{Envelope::kEnvMode, 0.0f}});
    free.driver.Run();
    EXPECT_FALSE(free.envelope.IsEnvelopeModeActive());
    EXPECT_EQ(free.envelope.PointX(3), 1.0f);
}

TEST(MultiPointEnvelope, EnvelopeModeReadsTheModeAsTheClockDoesForAnyStoredValue)
{
    // Envelope mode needs clock mode 0; both must read the stored value the
    // same way, NaN, infinities and values beyond any mode included.
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float stored;
        std::int32_t mode;
    } cases[] = {{0.0f, 0},
                 {-0.0f, 0},
                 {0.9f, 0},
                 {-0.9f, 0},
                 {1.0f, 1},
                 {2.7f, 2},
                 {-1.5f, -1},
                 {999999.9f, 999999},
                 {1.0e6f, 0},
                 {-1.0e6f, 0},
                 {1.5e6f, 0},
                 {3.0e9f, 0},
                 {-3.0e9f, 0},
                 {1.0e30f, 0},
                 {inf, 0},
                 {-inf, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 0},
                 {-std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases)
    {
        EnvelopeRig rig;
        rig.envelope.SetParameterValue(Envelope::kMode, c.stored);
        rig.driver.Run();
        EXPECT_EQ(rig.envelope.GetMode(), c.mode) << c.stored;
        EXPECT_EQ(rig.envelope.IsEnvelopeModeActive(), c.mode == 0) << c.stored;
        EXPECT_EQ(rig.envelope.PointX(3), c.mode == 0 ? 0.95f : 1.0f) << c.stored;
    }
}

TEST(MultiPointEnvelope, HoldsAtTheSustainPointWhileTheGateIsHeld)
{
    EnvelopeRig rig;
    rig.driver.Run(4);
    EXPECT_EQ(rig.Last(), 0.0f) << "no gate: at rest";
    EXPECT_EQ(rig.GateOut(), 0.0f) << "finished at rest";
    rig.Gate(true);
    rig.driver.Run(100); // 6400 samples: well past one cycle (4800)
    const std::vector<float>& out = rig.driver.trace.outputs[0];
    const std::size_t start = 4 * 64;
    // The attack: level 0.5 half way to the peak (0.125 s = 600 samples).
    EXPECT_NEAR(out[start + 600], 0.5f, 0.02f);
    EXPECT_NEAR(*std::max_element(out.begin(), out.end()), 1.0f, 0.01f);
    // From the sustain point (0.5 s = 2400 samples) on: the sustain level.
    for (std::size_t i = start + 2500; i < out.size(); ++i)
        ASSERT_NEAR(out[i], 0.5f, 1e-5f) << i;
    EXPECT_EQ(rig.GateOut(), 1.0f);
    EXPECT_EQ(rig.envelope.GetParameterValue(Envelope::kFeedbackNextPoint), 3.0f);
    EXPECT_NEAR(rig.envelope.GetParameterValue(Envelope::kOutputValue), 0.5f, 1e-5f);

    // Released at the sustain point: the last segment to 0, then finished.
    rig.Gate(false);
    rig.driver.Run(60); // 0.45 of a cycle to 0.95, then some
    EXPECT_NEAR(rig.Last(), 0.0f, 1e-5f);
    EXPECT_TRUE(rig.envelope.IsFinished());
    EXPECT_EQ(rig.GateOut(), 0.0f);
}

TEST(MultiPointEnvelope, SustainPointOneHoldsTheFirstLevel)
{
    EnvelopeRig rig(1);
    SetValues(rig.envelope, {{Envelope::kPointY1, 0.3f}});
    rig.Gate(true);
    rig.driver.Run(80);
    const std::vector<float>& out = rig.driver.trace.outputs[0];
    for (std::size_t i = 1; i < out.size(); ++i)
        ASSERT_NEAR(out[i], 0.3f, 1e-5f) << i;
    EXPECT_NEAR(rig.envelope.GetPosition(), 0.0f, 1e-6f);
}

TEST(MultiPointEnvelope, EarlyReleaseDrawsTheNextSegmentFromTheReachedLevel)
{
    EnvelopeRig rig;
    rig.Gate(true);
    rig.driver.Run(6); // 384 samples: 0.08 of a cycle, level about 0.32
    const float reached = rig.Last();
    ASSERT_GT(reached, 0.25f);
    ASSERT_LT(reached, 0.4f);
    rig.Gate(false);
    rig.driver.Run(1);
    EXPECT_TRUE(rig.envelope.IsReleased());
    EXPECT_NEAR(rig.envelope.GetReleaseLevel(), reached, 1e-6f);
    const std::vector<float>& out = rig.driver.trace.outputs[0];
    // No jump up to the sustain level: the segment after the sustain point
    // starts at the level the release found ...
    EXPECT_NEAR(out[out.size() - 64], reached, 0.01f);
    // ... and falls from there to 0 at 0.95 (0.45 s = 2160 samples).
    rig.driver.Run(20);
    const std::size_t halfway = out.size() - 20 * 64 + 1080 - 64;
    EXPECT_NEAR(out[halfway], reached * 0.5f, 0.02f);
    rig.driver.Run(30);
    EXPECT_NEAR(rig.Last(), 0.0f, 1e-5f);
    EXPECT_TRUE(rig.envelope.IsFinished());
}

TEST(MultiPointEnvelope, LoopsBetweenLoopStartAndSustain)
{
    EnvelopeRig rig;
    SetValues(rig.envelope, {{Envelope::kLoopOn, 1.0f}, {Envelope::kLoopStartPoint, 2.0f}});
    rig.Gate(true);
    rig.driver.Run(300); // 4 s
    const std::vector<float>& out = rig.driver.trace.outputs[0];
    // After the attack the envelope runs the segment 1 -> 0.5 again and
    // again: every 0.25 s (1200 samples) it jumps back up to 1.
    std::vector<std::size_t> jumps;
    for (std::size_t i = 1300; i < out.size(); ++i)
        if (out[i] - out[i - 1] > 0.3f)
            jumps.push_back(i);
    ASSERT_GE(jumps.size(), 10u);
    for (std::size_t gap : generatortest::Intervals(jumps))
        EXPECT_NEAR(double(gap), 1200.0, 2.0);
    for (std::size_t i = 1300; i < out.size(); ++i)
        ASSERT_TRUE(out[i] >= 0.5f - 1e-4f && out[i] <= 1.0f + 1e-4f) << i << " " << out[i];
    EXPECT_FALSE(rig.envelope.IsFinished());

    // Loop start equal to the sustain point: a plain hold.
    EnvelopeRig hold;
    SetValues(hold.envelope, {{Envelope::kLoopOn, 1.0f}, {Envelope::kLoopStartPoint, 3.0f}});
    hold.Gate(true);
    hold.driver.Run(120);
    EXPECT_NEAR(hold.Last(), 0.5f, 1e-5f);
}

TEST(MultiPointEnvelope, LoopOverTheLastPointHoldsTheGapFirst)
{
    // Sustain on the last point (moved to 0.95): before wrapping back to the
    // loop start, the envelope stays at the sustain level for at least the
    // gap (0.05 s = 240 samples).
    EnvelopeRig rig(4);
    SetValues(rig.envelope,
              {{Envelope::kLoopOn, 1.0f}, {Envelope::kLoopStartPoint, 2.0f}, {Envelope::kPointY1 + 3, 0.2f}});
    rig.Gate(true);
    rig.driver.Run(200);
    const std::vector<float>& out = rig.driver.trace.outputs[0];
    std::size_t longest = 0;
    std::size_t run = 0;
    for (std::size_t i = 2000; i < out.size(); ++i)
    {
        run = std::fabs(out[i] - 0.2f) < 1e-5f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_GE(longest, 240u);
    EXPECT_NEAR(*std::max_element(out.begin() + 2000, out.end()), 1.0f, 0.01f) << "it wraps back up";
}

TEST(MultiPointEnvelope, SyncedReleaseOnTheLastSustainPointFinishes)
{
    EnvelopeRig rig(64);
    SetValues(rig.envelope, {{dsp::IGenerator::kMidiSync, 1.0f}});
    rig.Gate(true);
    rig.driver.Run(3);
    EXPECT_FALSE(rig.envelope.IsFinished());
    rig.Gate(false);
    rig.driver.Run(1);
    EXPECT_TRUE(rig.envelope.IsFinished());
    EXPECT_TRUE(rig.envelope.IsReleased());
    EXPECT_EQ(rig.GateOut(), 0.0f);
}

TEST(MultiPointEnvelope, AHeldEnvelopeRepeatsItsBlockExactlyAsEvaluatingItWould)
{
    // Two envelopes through the same blocks, one evaluating every block: the
    // one that repeats held blocks matches it bit for bit (every point, every
    // parameter's value, the position, the phase, the cycle starts and
    // indices, the beat clock), through notes, releases, smoothing, scale and
    // point changes at rest, and with the gate held at the sustain point
    // through the inputs of its level and of its positions: the sustain level
    // and point, the point table, the slew, scale and bipolar, the scale and
    // rate inputs (a NaN among them), the rate, tempo and transport of a
    // synced clock, the song position jumped back (below 0 too) and forward
    // while the transport plays, stopped, moved while stopped and started
    // again (synced, following the song position, and a free clock at control
    // rate), key tracking, the loop, a retrigger, the frame count, and a
    // longer block that carries the clock past its cycle end with no
    // parameter changed. The held sustain keeps repeating while the
    // transport plays and jumps.
    struct Step
    {
        std::uint32_t blocks;
        std::vector<std::pair<std::uint32_t, float>> values;
        int gate;                 // -1 unchanged, else 0/1, 2: closed and opened again
        float scaleInput;         // < -1: not live (NaN is)
        float rateInput = -2.0f;  // < -1: not live (NaN is)
        float tempo = 0.0f;       // 0: unchanged
        int playing = -1;         // -1 unchanged, else 0/1
        std::uint32_t frames = 0; // 0: unchanged
        double songJump = 0.0;    // beats added to the song position (a jump back below 0)
    };
    struct Case
    {
        const char* name;
        bool controlRate;
        std::vector<Step> steps;
        bool rests = true;                // resting blocks repeat
        std::uint32_t sustainRepeats = 0; // at least this many held sustain blocks repeat
    };
    const std::uint32_t y4 = Envelope::kPointY1 + 3;
    const std::uint32_t y3 = Envelope::kPointY1 + 2;
    // The gate opens and the envelope reaches its sustain point (x 0.5 at
    // 1 Hz: 38 blocks) and holds there.
    const Step open = {60, {}, 1, -2};
    const std::vector<Case> cases = {
        {"rest, a note, its release, rest",
         false,
         {{20, {}, -1, -2}, {30, {}, 1, -2}, {80, {}, 0, -2}, {20, {}, -1, -2}}},
        {"at control rate", true, {{20, {}, -1, -2}, {30, {}, 1, -2}, {80, {}, 0, -2}, {20, {}, -1, -2}}},
        {"smoothed: rests once the level arrives",
         false,
         {{5, {{Envelope::kSmooth, 0.2f}}, -1, -2}, {20, {}, 1, -2}, {150, {}, 0, -2}}},
        {"the end level moved at rest",
         false,
         {{10, {}, -1, -2}, {10, {{y4, 0.4f}}, -1, -2}, {10, {{y4, 0.0f}}, -1, -2}}},
        {"smoothed towards a moved end level",
         false,
         {{10, {{Envelope::kSmooth, 0.1f}}, -1, -2}, {60, {{y4, 0.7f}}, -1, -2}}},
        {"scale and bipolar moved at rest",
         false,
         {{10, {}, -1, -2}, {10, {{Envelope::kScale, 0.5f}}, -1, -2}, {10, {{Envelope::kBipolar, 1.0f}}, -1, -2}}},
        {"scale input live at rest", false, {{10, {}, -1, 0.3f}, {10, {}, -1, 0.6f}, {10, {}, -1, -2}}},
        {"sustain on the last point, released",
         false,
         {{10, {{Envelope::kSustainPoint, 4.0f}}, 1, -2}, {90, {}, -1, -2}, {30, {}, 0, -2}, {20, {}, -1, -2}}},
        {"held at the sustain: its level and the other points moved, then released",
         false,
         {open,
          {20, {{y3, 0.7f}}, -1, -2},
          {20, {{Envelope::kPointY1 + 1, 0.2f}}, -1, -2},
          {20, {{Envelope::kPointX1 + 1, 0.3f}}, -1, -2},
          {20, {}, 0, -2},
          {20, {}, -1, -2}},
         false,
         60},
        {"held at the sustain at control rate, frame counts moving",
         true,
         {open,
          {20, {}, -1, -2, -2.0f, 0.0f, -1, 17},
          {20, {{y3, 0.3f}}, -1, -2, -2.0f, 0.0f, -1, 64},
          {20, {}, -1, -2, -2.0f, 0.0f, -1, 40}},
         false,
         40},
        {"held at the sustain: smoothing towards a moved level over several blocks",
         false,
         {open, {20, {{Envelope::kSmooth, 0.5f}}, -1, -2}, {80, {{y3, 0.9f}}, -1, -2}, {20, {{y3, 0.1f}}, -1, -2}},
         false,
         40},
        {"held at the sustain: scale, bipolar and the scale input (a level bipolar does not map to 0)",
         false,
         {open,
          {20, {{Envelope::kScale, 0.5f}, {y3, 0.8f}}, -1, -2},
          {20, {{Envelope::kBipolar, 1.0f}}, -1, -2},
          {20, {}, -1, 0.3f},
          {20, {}, -1, -0.6f},
          {20, {}, -1, -2},
          {20, {{Envelope::kScale, -0.5f}}, -1, -2}},
         false,
         80},
        {"held at the sustain: the rate and a live rate input",
         false,
         {open,
          {20, {{Envelope::kRateUnSynced, 3.0f}}, -1, -2},
          {20, {}, -1, -2, 0.4f},
          {20, {}, -1, -2, -0.9f},
          {20, {}, -1, -2}},
         false,
         40},
        {"held at the sustain: a rate that passes the last point within a block",
         false,
         {open, {20, {}, -1, -2}, {5, {{Envelope::kRateUnSynced, 40.0f}}, -1, -2}, {20, {}, 0, -2}},
         false,
         20},
        {"held at the sustain: a longer block carries a fast clock past its cycle end",
         false,
         {{1, {}, -1, -2, -2.0f, 0.0f, -1, 17},
          {300, {}, 1, -2},
          {20, {{Envelope::kRateUnSynced, 60.0f}}, -1, -2},
          {20, {}, -1, -2, -2.0f, 0.0f, -1, 64}},
         false,
         40},
        {"held at the sustain: a live rate input that does not compare (NaN)",
         false,
         {open, {20, {}, -1, -2, std::numeric_limits<float>::quiet_NaN()}, {20, {}, -1, -2}},
         false,
         20},
        {"held at the sustain, synced: tempo and transport, a tempo that passes the last point within a block, one "
         "that runs back",
         false,
         {{5, {{dsp::IGenerator::kMidiSync, 1.0f}, {dsp::IGenerator::kRateSynced, 4.0f}}, -1, -2},
          {80, {}, 1, -2},
          {20, {}, -1, -2, -2.0f, 140.0f},
          {20, {}, -1, -2, -2.0f, 0.0f, 1},
          {20, {}, -1, -2, -2.0f, 90.0f},
          {20, {}, -1, -2, -2.0f, 0.0f, 0},
          {5, {}, -1, -2, -2.0f, 4320.0f},
          {5, {}, -1, -2, -2.0f, 120.0f},
          {20, {}, -1, -2, -2.0f, -120.0f}},
         false,
         40},
        {"held at the sustain, synced while the transport plays: the song position jumped back and forward, the "
         "transport stopped, moved and started again, the tempo changed",
         false,
         {{5, {{dsp::IGenerator::kMidiSync, 1.0f}, {dsp::IGenerator::kRateSynced, 4.0f}}, -1, -2, -2.0f, 0.0f, 1},
          {80, {}, 1, -2},
          {20, {}, -1, -2, -2.0f, 0.0f, -1, 0, -6.0},
          {20, {}, -1, -2, -2.0f, 0.0f, -1, 0, 32.0},
          {1, {}, -1, -2, -2.0f, 0.0f, -1, 0, -0.25},
          {20, {}, -1, -2, -2.0f, 0.0f, -1, 0, -200.0},
          {20, {}, -1, -2, -2.0f, 0.0f, 0},
          {20, {}, -1, -2, -2.0f, 0.0f, -1, 0, -3.0},
          {20, {}, -1, -2, -2.0f, 0.0f, 1, 0, 12.0},
          {20, {}, -1, -2, -2.0f, 150.0f},
          {20, {}, -1, -2, -2.0f, 75.0f, -1, 0, -1.5},
          {1, {}, -1, -2, -2.0f, 0.0f, 0, 0, 4.0},
          {1, {}, -1, -2, -2.0f, 0.0f, 1, 0, -4.0},
          {20, {}, -1, -2, -2.0f, 120.0f}},
         false,
         200},
        {"held at the sustain, synced, its note started while the transport plays, following the song position: "
         "jumps, a stop and a start",
         false,
         {{5,
           {{dsp::IGenerator::kMidiSync, 1.0f},
            {dsp::IGenerator::kRateSynced, 4.0f},
            {dsp::IGenerator::kSppHardFollow, 1.0f}},
           -1,
           -2,
           -2.0f,
           0.0f,
           1,
           0,
           7.5},
          {80, {}, 1, -2},
          {20, {}, -1, -2, -2.0f, 0.0f, -1, 0, -7.0},
          {20, {}, -1, -2, -2.0f, 0.0f, -1, 0, 64.0},
          {20, {}, -1, -2, -2.0f, 0.0f, 0, 0, -60.0},
          {20, {}, -1, -2, -2.0f, 0.0f, 1},
          {20, {}, 2, -2, -2.0f, 0.0f, -1, 0, -2.0},
          {60, {}, -1, -2, -2.0f, 0.0f, -1, 0, 5.0}},
         false,
         140},
        {"held at the sustain at control rate, free, while the transport plays: jumps back and forward, a stop and a "
         "start",
         true,
         {{5, {}, -1, -2, -2.0f, 0.0f, 1},
          open,
          {20, {}, -1, -2, -2.0f, 0.0f, -1, 0, 16.0},
          {20, {}, -1, -2, -2.0f, 0.0f, -1, 0, -40.0},
          {20, {}, -1, -2, -2.0f, 0.0f, 0},
          {20, {}, -1, -2, -2.0f, 0.0f, -1, 0, -1.0},
          {20, {}, -1, -2, -2.0f, 0.0f, 1, 0, 2.0},
          {20, {}, -1, -2, -2.0f, 133.0f}},
         false,
         120},
        {"held at the sustain: key tracking",
         false,
         {open,
          {20, {{dsp::IGenerator::kKbTracking, 1.0f}, {dsp::IGenerator::kKbTrackingAmount, 100.0f}}, -1, -2},
          {20, {{dsp::IGenerator::kKbTrackingFreq, 880.0f}}, -1, -2},
          {20, {{dsp::IGenerator::kKbTrackingFreq, 110.0f}}, -1, -2}},
         false,
         40},
        {"held at the sustain: the sustain point moved, the loop on and off",
         false,
         {open,
          {20, {{Envelope::kSustainPoint, 2.0f}}, -1, -2},
          {20, {{Envelope::kSustainPoint, 3.0f}}, -1, -2},
          {20, {{Envelope::kLoopOn, 1.0f}, {Envelope::kLoopStartPoint, 2.0f}}, -1, -2},
          {40, {{Envelope::kLoopOn, 0.0f}}, -1, -2}},
         false,
         40},
        {"held at the sustain: retriggered, then released and opened again",
         false,
         {open, {60, {}, 2, -2}, {10, {}, 0, -2}, {60, {}, 1, -2}},
         false,
         40},
    };
    for (const Case& c : cases)
    {
        EnvelopeRig repeating;
        EnvelopeRig evaluating;
        evaluating.envelope.repeatHeldBlocks = false;
        for (EnvelopeRig* rig : {&repeating, &evaluating})
            if (c.controlRate)
                SetValues(rig->envelope, {{Envelope::kControlRate, 1.0f}});
        std::uint32_t block = 0;
        for (const Step& step : c.steps)
        {
            for (EnvelopeRig* rig : {&repeating, &evaluating})
            {
                SetValues(rig->envelope, step.values);
                if (step.gate == 2)
                    rig->Gate(false);
                if (step.gate >= 0)
                    rig->Gate(step.gate != 0);
                // Live unless below -1 (a NaN is live).
                rig->driver.SetInput(Envelope::kScaleInput, step.scaleInput, !(step.scaleInput < -1.0f));
                rig->driver.SetInput(Envelope::kRateInput, step.rateInput, !(step.rateInput < -1.0f));
                if (step.tempo != 0.0f)
                    rig->driver.context.tempo = step.tempo;
                if (step.playing >= 0)
                    rig->driver.context.playing = static_cast<std::uint8_t>(step.playing);
                if (step.frames != 0)
                    rig->driver.context.frameCount = step.frames;
                rig->driver.songBeats += step.songJump;
            }
            for (std::uint32_t b = 0; b < step.blocks; ++b, ++block)
            {
                repeating.driver.Run();
                evaluating.driver.Run();
                const auto bits = [](float v) {
                    std::uint32_t u;
                    std::memcpy(&u, &v, sizeof u);
                    return u;
                };
                const auto& a = repeating.driver.trace.outputs[0];
                const auto& e = evaluating.driver.trace.outputs[0];
                ASSERT_EQ(a.size(), e.size());
                for (std::size_t i = a.size() - (c.controlRate ? 1 : repeating.driver.context.frameCount); i < a.size();
                     ++i)
                    ASSERT_EQ(bits(a[i]), bits(e[i])) << c.name << " block " << block << " point " << i;
                for (std::uint32_t p :
                     {std::uint32_t(Envelope::kOutputValue), std::uint32_t(Envelope::kGateOut),
                      std::uint32_t(Envelope::kFeedbackNextPoint), std::uint32_t(Envelope::kFeedbackPositionInSegment)})
                    ASSERT_EQ(bits(repeating.envelope.GetParameterValue(p)),
                              bits(evaluating.envelope.GetParameterValue(p)))
                        << c.name << " block " << block << " parameter " << p;
                ASSERT_EQ(bits(repeating.envelope.GetPosition()), bits(evaluating.envelope.GetPosition())) << c.name;
                ASSERT_EQ(repeating.envelope.IsFinished(), evaluating.envelope.IsFinished()) << c.name;
                ASSERT_EQ(repeating.driver.trace.phase, evaluating.driver.trace.phase) << c.name;
                // The clock after the block, and every value the block could write.
                ASSERT_EQ(repeating.driver.trace.cycleStart, evaluating.driver.trace.cycleStart) << c.name;
                ASSERT_EQ(repeating.driver.trace.cycleIndex, evaluating.driver.trace.cycleIndex) << c.name;
                ASSERT_EQ(repeating.envelope.GetBeatClock(), evaluating.envelope.GetBeatClock())
                    << c.name << " block " << block;
                for (std::uint32_t p = 0; p < repeating.envelope.GetNumParameters(); ++p)
                    ASSERT_EQ(bits(repeating.envelope.GetParameterValue(p)),
                              bits(evaluating.envelope.GetParameterValue(p)))
                        << c.name << " block " << block << " parameter " << p;
            }
        }
        EXPECT_EQ(evaluating.envelope.GetRepeatedBlocks(), 0u) << c.name;
        EXPECT_EQ(evaluating.envelope.GetRepeatedSustainBlocks(), 0u) << c.name;
        if (c.rests)
        {
            EXPECT_GT(repeating.envelope.GetRepeatedBlocks(), 10u) << c.name << ": the resting blocks repeat";
        }
        EXPECT_GE(repeating.envelope.GetRepeatedSustainBlocks(), c.sustainRepeats)
            << c.name << ": the held sustain blocks repeat";
    }
}

TEST(MultiPointEnvelope, ARepeatedHeldRestEndsWhenItsGateOpens)
{
    // A finished envelope at rest repeats its held block; a gate opened
    // since (written straight to the envelope, with no owner to tell it)
    // makes the next repeat run its point instead of repeating the block.
    EnvelopeRig rig;
    SetValues(rig.envelope, {{Envelope::kControlRate, 1.0f}});
    rig.driver.Run(20);
    ASSERT_TRUE(rig.envelope.IsFinished());
    rig.envelope.SetOutputsUnread(true);
    ASSERT_TRUE(rig.envelope.RunRestingBlock(rig.driver.context));
    const std::uint64_t before = rig.envelope.GetRepeatedBlocks();
    for (std::uint32_t b = 0; b < 3; ++b)
        rig.envelope.RepeatRestingBlock(rig.driver.context);
    // No count read here: the read would settle the batch and the gate would
    // then meet a batch's start, not a block the batch under way takes.
    ASSERT_GT(rig.envelope.BatchUnderWay().first, 1u);
    rig.Gate(true);
    rig.envelope.RepeatRestingBlock(rig.driver.context);
    EXPECT_EQ(rig.envelope.GetRepeatedBlocks(), before + 3);
}

TEST(FunctionGenerator, GateOutDropsInTheBlocksWhereACycleStarts)
{
    EnvelopeRig rig;
    SetValues(rig.envelope, {{Envelope::kEnvMode, 0.0f}, {Envelope::kMode, 1.0f}});
    rig.Gate(true);
    std::vector<std::size_t> closedBlocks;
    std::vector<std::size_t> startBlocks;
    for (std::size_t block = 0; block < 300; ++block)
    {
        const std::size_t before = rig.driver.trace.cycleStart.size();
        rig.driver.Run();
        const auto& starts = rig.driver.trace.cycleStart;
        if (std::any_of(starts.begin() + before, starts.end(), [](float s) { return s > 0.5f; }))
            startBlocks.push_back(block);
        if (rig.GateOut() == 0.0f)
            closedBlocks.push_back(block);
    }
    EXPECT_GE(startBlocks.size(), 4u); // 19200 samples at 4800 per cycle
    EXPECT_EQ(closedBlocks, startBlocks);
    // A repeating function follows its shape: the peak level 1 at 0.25.
    const std::vector<float>& out = rig.driver.trace.outputs[0];
    EXPECT_NEAR(*std::max_element(out.begin(), out.end()), 1.0f, 0.01f);

    // One cycle (mode 0): once finished it holds the last point's level and
    // the gate stays closed.
    EnvelopeRig once;
    SetValues(once.envelope, {{Envelope::kEnvMode, 0.0f}, {Envelope::kMode, 0.0f}, {Envelope::kPointY1 + 3, 0.25f}});
    once.Gate(true);
    once.driver.Run(120);
    EXPECT_TRUE(once.envelope.IsFinished());
    EXPECT_NEAR(once.Last(), 0.25f, 1e-5f);
    EXPECT_EQ(once.GateOut(), 0.0f);
}

TEST(FunctionGenerator, SmoothLimitsTheSlewAndControlRateStepsPerBlock)
{
    // "Smooth" at 1: 0.3 s per unit change; a jump of 1 takes 1440 samples.
    EnvelopeRig rig;
    SetValues(rig.envelope, {{Envelope::kEnvMode, 0.0f}, {Envelope::kMode, 1.0f}, {Envelope::kSmooth, 1.0f}});
    for (std::uint32_t i = 0; i < 4; ++i)
        rig.envelope.SetParameterValue(Envelope::kTension1 + i, -1000.0f); // jumps
    rig.Gate(true);
    rig.driver.Run(40);
    const std::vector<float>& out = rig.driver.trace.outputs[0];
    float largest = 0.0f;
    for (std::size_t i = 1; i < out.size(); ++i)
        largest = std::max(largest, std::fabs(out[i] - out[i - 1]));
    EXPECT_NEAR(largest, 1.0f / (4800.0f * 0.3f), 1e-6f);

    // Control rate: one value per block, the step scaled by the block.
    EXPECT_NEAR(rig.envelope.GetSlewStep(), 1.0f / (4800.0f * 0.3f), 1e-7f);
    rig.envelope.SetParameter(dsp::IGenerator::kControlRate, 1.0f);
    rig.driver.Run();
    EXPECT_NEAR(rig.envelope.GetSlewStep(), 64.0f / (4800.0f * 0.3f), 1e-6f);
}

TEST(FunctionEnvelopeCloner, ClonesAreNamedAndIndependent)
{
    Processor::FunctionEnvelopeCloner cloner("Function1", std::string("MultiPointEnvelope"));
    EXPECT_EQ(cloner.numInputs, 34u);
    EXPECT_EQ(cloner.numOutputs, 17u);
    EXPECT_EQ(cloner.GetNumParameters(), 351u);
    EXPECT_EQ(NameOf(cloner, 0), "Function1_MultiPointEnvelope_Mode");
    EXPECT_EQ(NameOf(cloner, 350), "Function1_MultiPointEnvelope_EnvMode");
    cloner.SetParameterValue(Envelope::kSustainPoint, 5.0f);
    EXPECT_EQ(cloner.Clone(9).GetParameterValue(Envelope::kSustainPoint), 5.0f);
    cloner.Clone(2).SetParameter(dsp::IGenerator::kGateIn, 1.0f);
    EXPECT_EQ(cloner.Clone(3).GetParameter(dsp::IGenerator::kGateIn), 0.0f);
}

/** A sample-and-hold at 48 kHz in blocks of 480 (100 blocks a second), its
    LFO at 10 Hz: a new value every 10 blocks. */
struct HoldRig
{
    HoldRig() : out0(480), out1(480)
    {
        for (auto& buffer : in)
            table[&buffer - in] = buffer.Data();
        outs[0] = out0.Data();
        outs[1] = out1.Data();
        hold.Prepare(480, 48000.0f);
        hold.SetParamMapping(dsp::IGenerator::kRateUnSynced, 4, false, 0.01f, 200.0f, 8.0f, 0.5f);
        hold.SetParameterValue(dsp::IGenerator::kRateUnSynced, 10.0f);
        hold.SetParameterValue(dsp::IGenerator::kMode, 1.0f);
        context.inputs = table;
        context.inputCount = 4;
        context.outputs = outs;
        context.outputCount = 2;
        context.frameCount = 480;
    }
    /** Output 0's first value after each of `blocks` blocks. */
    std::vector<float> Run(std::uint32_t blocks)
    {
        std::vector<float> values;
        for (std::uint32_t b = 0; b < blocks; ++b)
        {
            EXPECT_TRUE(dsp::RunModule(hold, context));
            values.push_back(out0.Data()[0]);
        }
        return values;
    }
    harness::Buffer in[4] = {harness::Buffer(480), harness::Buffer(480), harness::Buffer(480), harness::Buffer(480)};
    harness::Buffer out0, out1;
    float* table[4] = {};
    float* outs[2] = {};
    dsp::ProcessContext context;
    Processor::SampleAndHold hold{""};
};

TEST(SampleAndHold, SetsUpItsLfoAndNamesRiseTime)
{
    Processor::SampleAndHold hold("Random1_RandSnH");
    EXPECT_EQ(hold.numInputs, 4u);
    EXPECT_EQ(hold.numOutputs, 2u);
    EXPECT_EQ(hold.GetNumParameters(), 26u);
    EXPECT_EQ(hold.Lfo().GetParameterValue(dsp::LFO::kWaveform), 5.0f);
    EXPECT_EQ(hold.Lfo().GetParameterValue(dsp::LFO::kAmp), 1.0f);
    EXPECT_EQ(NameOf(hold, 25), "Random1_RandSnH_RiseTime");
    EXPECT_EQ(NameOf(hold, 0), "Random1_RandSnH_Mode");
    Processor::SampleAndHold unnamed("");
    EXPECT_EQ(NameOf(unnamed, 25), "RiseTime");
    // "Smooth" spans 0 to 4 like "RiseTime"; both start at 0.
    hold.Lfo().SetParameter(dsp::LFO::kSmooth, 1.0f);
    EXPECT_NEAR(hold.Lfo().GetParameterValue(dsp::LFO::kSmooth), 4.0f, 1e-5f);
    hold.SetParameter(25, 1.0f);
    EXPECT_NEAR(hold.GetParameterValue(25), 4.0f, 1e-5f);
    hold.SetParameter(25, 0.0f);
    EXPECT_EQ(hold.GetParameterValue(25), 0.0f);

    // A modulation of +0.5 on a position of 0.75 reaches the LFO as 4 s.
    HoldRig rig;
    rig.hold.SetParameter(25, 0.75f);
    rig.in[3].SetLive(true);
    std::fill(rig.in[3].Data(), rig.in[3].Data() + 480, 0.5f);
    rig.Run(1);
    EXPECT_NEAR(rig.hold.Lfo().GetParameterValue(dsp::LFO::kSmooth), 4.0f, 1e-5f);
    // Without the active flag the modulation is ignored.
    rig.in[3].SetLive(false);
    rig.Run(1);
    EXPECT_NEAR(rig.hold.Lfo().GetParameterValue(dsp::LFO::kSmooth), rig.hold.GetParameterValue(25), 1e-6f);
}

TEST(SampleAndHold, StepsOncePerCycleAndRiseTimeSmoothsTheSteps)
{
    HoldRig rig;
    const std::vector<float> values = rig.Run(200);
    std::vector<std::size_t> changes;
    float largestStep = 0.0f;
    for (std::size_t b = 1; b < values.size(); ++b)
    {
        ASSERT_GE(values[b], -1.0f);
        ASSERT_LE(values[b], 1.0f);
        if (values[b] != values[b - 1])
        {
            changes.push_back(b);
            largestStep = std::max(largestStep, std::fabs(values[b] - values[b - 1]));
        }
    }
    // 2 s at 10 Hz: about 20 steps, one every 10 blocks, held in between.
    ASSERT_GE(changes.size(), 18u);
    ASSERT_LE(changes.size(), 21u);
    for (std::size_t gap : generatortest::Intervals(changes))
        EXPECT_NEAR(double(gap), 10.0, 1.0);
    EXPECT_EQ(std::set<float>(values.begin(), values.end()).size() >= 15, true) << "random, not repeating";

    // With the longest rise time the output glides: no step comes near the
    // plain steps' size.
    HoldRig smooth;
    smooth.hold.SetParameter(25, 1.0f);
    const std::vector<float> glided = smooth.Run(200);
    float largestGlide = 0.0f;
    for (std::size_t b = 1; b < glided.size(); ++b)
        largestGlide = std::max(largestGlide, std::fabs(glided[b] - glided[b - 1]));
    EXPECT_LT(largestGlide, 0.25f * largestStep);
}

TEST(TuringWithAmp, AmpScalesOnlyTheFirstValue)
{
    using Source = Processor::WithAmp<dsp::Turing>;
    Source turing("Random1_Turing", std::string(), std::uint32_t(7));
    EXPECT_EQ(turing.numInputs, 4u);
    EXPECT_EQ(turing.numOutputs, 1u);
    EXPECT_EQ(turing.GetNumParameters(), 18u);
    EXPECT_EQ(NameOf(turing, 17), "Random1_Turing_Amp");
    EXPECT_EQ(NameOf(turing, 14), "Random1_Turing_Flip");
    turing.Prepare(64, 48000.0f);
    turing.SetParameter(dsp::IGenerator::kControlRate, 1.0f);
    turing.SetParameterValue(dsp::IGenerator::kMode, 1.0f);
    turing.SetParameterValue(dsp::IGenerator::kRateUnSynced, 1.0f);
    turing.SetParameterValue(dsp::Turing::kFlip, 0.5f);

    harness::Buffer in[4] = {harness::Buffer(64), harness::Buffer(64), harness::Buffer(64), harness::Buffer(64)};
    harness::Buffer out(64);
    float* inputs[4] = {in[0].Data(), in[1].Data(), in[2].Data(), in[3].Data()};
    float* outputs[1] = {out.Data()};
    dsp::ProcessContext context;
    context.inputs = inputs;
    context.inputCount = 4;
    context.outputs = outputs;
    context.outputCount = 1;
    context.frameCount = 64;

    // "Amp" at its initial 0: the source modulates nothing, whatever the
    // sequence does.
    bool sawValue = false;
    for (int block = 0; block < 3000; ++block)
    {
        out.Data()[1] = -7.0f;
        ASSERT_TRUE(dsp::RunModule(turing, context));
        ASSERT_EQ(out.Data()[0], 0.0f) << block;
        ASSERT_EQ(out.Data()[1], -7.0f) << "only the first value is written";
        sawValue = sawValue || turing.Source().GetValue() != 0.0f;
    }
    EXPECT_TRUE(sawValue) << "the sequence itself moved";

    // "Amp" 1: the generator's value; 0.5 with +0.75 modulation: scale 1.
    turing.SetParameter(17, 1.0f);
    dsp::RunModule(turing, context);
    EXPECT_EQ(out.Data()[0], turing.Source().GetValue());
    turing.SetParameter(17, 0.5f);
    in[3].SetLive(true);
    std::fill(in[3].Data(), in[3].Data() + 64, 0.75f);
    dsp::RunModule(turing, context);
    EXPECT_EQ(out.Data()[0], turing.Source().GetValue());
    in[3].SetLive(false);
    dsp::RunModule(turing, context);
    EXPECT_EQ(out.Data()[0], 0.5f * turing.Source().GetValue());
}
// A function's numbered runs (PointX, PointY, Tension between points,
// RandomX, RandomY) for every point count, within the runs the engine keeps
// made and past them: each record as if made on its own (the same text, the
// same shape, fresh position and value), in order, after the seven head
// parameters.
TEST(FunctionParameters, EveryPointCountGetsItsNumberedRunsAsIfMadeOneByOne)
{
    struct Run
    {
        const char* stem;
        bool tension;
    };
    const Run runs[] = {
        {"PointX", false}, {"PointY", false}, {"Tension", true}, {"RandomX", false}, {"RandomY", false}};
    constexpr std::uint32_t kHead = 7;
    for (const std::uint32_t points : {0u, 1u, 2u, 4u, 63u, 64u, 65u, 70u})
    {
        SCOPED_TRACE(points);
        fake::Recorder owner("Function", 0, 0);
        dsp::AddFunctionParameters(owner, points, 0);
        std::vector<std::pair<std::string, dsp::ModuleParam>> expected;
        for (const Run& run : runs)
            for (std::uint32_t i = 1; i + (run.tension ? 1 : 0) <= points; ++i)
            {
                const std::string text = run.stem + std::to_string(i);
                expected.emplace_back(text, run.tension ? dsp::MappedLinear(text, -1000.0f, 1000.0f)
                                                        : dsp::ModuleParam::InitContinuous(text));
            }
        ASSERT_EQ(owner.GetNumParameters(), kHead + expected.size());
        EXPECT_EQ(owner.FindParam(0)->name, "LastActivePointIndex");
        EXPECT_EQ(owner.FindParam(0)->StepCount(), float(points));
        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            const dsp::ModuleParam& got = *owner.FindParam(kHead + std::uint32_t(i));
            const dsp::ModuleParam& want = expected[i].second;
            ASSERT_EQ(got.name, expected[i].first) << i;
            EXPECT_EQ(&got.name.str(), &want.name.str());
            EXPECT_EQ(&got.Shape(), &want.Shape()) << expected[i].first;
            EXPECT_EQ(got.Low(), expected[i].first.rfind("Tension", 0) == 0 ? -1000.0f : 0.0f);
            EXPECT_EQ(got.position, 0.0f);
            EXPECT_EQ(got.value, want.value);
            EXPECT_EQ(got.state, std::uint32_t(dsp::ModuleParam::kClean));
        }
    }
}
} // namespace
