// The per-voice source cloners (parameter fan-out, plain values, per-voice
// and shared runs), the observable generator's notifications and the
// controller curves' evaluation.

#include "ModuleHarness.h"

#include "modulation/FunctionTool.h"
#include "modulation/SourceCloners.h"
#include "modulators/Observable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace Quilvane;
using Processor::ADSREnvelope;
using Processor::AmpEnvelopeCloner;
using Processor::FilterEnvelopeCloner;
using Processor::LfoCloner;
using dsp::FunctionTool;

std::string NameOf(dsp::Module& module, std::uint32_t position)
{
    std::string name;
    module.GetParameterName(position, name);
    return name;
}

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
    EXPECT_GT(full.out[3 * 2].Data()[63], 0.9f);           // voice 3 gated
    EXPECT_EQ(full.out[4 * 2].Data()[63], 0.0f);           // voice 4 idle
    EXPECT_EQ(full.out[3 * 2 + 1].Data()[0], full.out[3 * 2].Data()[0]); // output 1
    EXPECT_EQ(full.out[16 * 2].Data()[0], -5.0f);          // shared block untouched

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
