// The modulation container: its parameter table and names, connections,
// construction defaults and default routes, the binding rows, the control
// pass's shared/per-voice layout and the voice events.

#include "../../basictools/tests/LogLinesCapture.h"
#include "ModuleHarness.h"
#include "VornakHost.h"
#include "modsystem/Modulations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Quilvane;
using Processor::ADSREnvelope;
using Processor::Modulations;

constexpr std::uint32_t kGate = 10;

using harness::NameOf;

class ModulationContainer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m = std::make_unique<Modulations>();
        m->Prepare(64, 48000.0f);
    }
    float Own(std::uint32_t own) { return m->OwnValue(own); }
    void SetOwnValue(std::uint32_t own, float value)
    {
        m->SetParameterValue(Modulations::kFirstOwnPosition + own, value);
    }
    void ControlPass()
    {
        dsp::ProcessContext context;
        context.frameCount = 64;
        dsp::RunModule(*m, context);
    }
    dsp::PolyModulations& Matrix() { return m->GetMatrix(); }

    std::unique_ptr<Modulations> m;
};

TEST_F(ModulationContainer, ParameterTableMatchesItsRanges)
{
    ASSERT_EQ(m->GetNumParameters(), 16783u);
    const struct
    {
        std::uint32_t position;
        const char* name;
    } cases[] = {
        {0, "Vibrato_LFO_Mode"},
        {24, "Vibrato_LFO_CurrentValueLFeedback"},
        {25, "Tremolo_LFO_Mode"},
        {50, "LFO1_LFO_Mode"},
        {99, "LFO2_LFO_CurrentValueLFeedback"},
        {100, "Random1_Turing_Mode"},
        {114, "Random1_Turing_Flip"},
        {117, "Random1_Turing_Amp"},
        {135, "Random2_Turing_Amp"},
        {136, "Random1_RandSnH_Mode"},
        {161, "Random1_RandSnH_RiseTime"},
        {187, "Random2_RandSnH_RiseTime"},
        {188, "Function1_MultiPointEnvelope_Mode"},
        {539, "Function2_MultiPointEnvelope_Mode"},
        {890, "Synth1_VCAEnv_ADSR_Attack"},
        {916, "Synth1_VCAEnv_Attack"},
        {926, "Synth1_VCAEnv_MinAttackWithDelay"},
        {927, "Synth2_VCAEnv_ADSR_Attack"},
        {964, "MultiSample1_VCAEnv_ADSR_Attack"},
        {1001, "MultiSample2_VCAEnv_ADSR_Attack"},
        {1038, "LayerA_Filter_Env_ADSR_Attack"},
        {1111, "LayerB_Filter_Env_MinAttackWithDelay"},
        {1112, "Velo_Curve_LastActivePointIndex"},
        {1138, "AT_Curve_LastActivePointIndex"},
        {1164, "MW_Curve_LastActivePointIndex"},
        {1190, "KBD_Curve_LastActivePointIndex"},
        {1241, "MPE_Curve_RandomY4"},
        {1242, "Modulations_Dst1_Src1_Amount"},
        {1242 + 5159, "Modulations_Dst172_Src30_Amount"},
        {1242 + 5160, "Modulations_Dst1_Src1_Activated"},
        {16721, "Modulations_Dst172_Src30_RemapCurve"},
        {16722, "Modwheel"},
        {16723, "Morph"},
        {16730, "Reverb"},
        {16741, "LFO1_LFO_FadeInternal"},
        {16763, "MultiSample1_VCAEnv_Velocity"},
        {16780, "Humanise_Velocity"},
        {16782, "Humanise_AttackMinDelay"},
        {16783, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameOf(*m, c.position), c.name) << c.position;
    // Beyond the table nothing is stored and 0 is read.
    EXPECT_TRUE(m->SetParameter(16783, 1.0f));
    EXPECT_EQ(m->GetParameter(16783), 0.0f);
}

TEST_F(ModulationContainer, NameBeyondTheTableIsLogged)
{
    testsupport::LogLinesCapture capture({"audio_engine"});
    REQUIRE_LOG_LINES(capture);
    std::string name = "kept";
    m->GetParameterName(16783, name);
    EXPECT_EQ(name, "kept");
    const auto lines = capture.LinesWith("ModuleContainer::GetParameterName: paramId 16783 out of bounds. ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Accessing 62 additional parameters but only 61 ModuleParam are initialized"),
              std::string::npos)
        << lines[0];
}

TEST_F(ModulationContainer, OwnParametersAreSteppedOrContinuous)
{
    const struct
    {
        std::uint32_t own;
        float atOne;
    } cases[] = {{Modulations::kModwheel, 1.0f},
                 {Modulations::kVibratoPoly, 1.0f},
                 {Modulations::kLfo1Shape, 6.0f},
                 {Modulations::kLfo1TrigMode, 2.0f},
                 {33, 4.0f} /* Random1_RateType */,
                 {Modulations::kFunction2TrigMode, 2.0f},
                 {Modulations::kRandom2RateUnSynced, 200.0f}};
    for (const auto& c : cases)
    {
        m->SetParameter(Modulations::kFirstOwnPosition + c.own, 1.0f);
        EXPECT_NEAR(Own(c.own), c.atOne, 1e-3f) << c.own;
        m->SetParameter(Modulations::kFirstOwnPosition + c.own, 0.0f);
    }
    EXPECT_NEAR(Own(Modulations::kRandom2RateUnSynced), 0.01f, 1e-6f);
    // The connected rates follow the same exponential range.
    m->SetParameter(Modulations::kFirstOwnPosition + Modulations::kRandom1RateUnSynced, 1.0f);
    EXPECT_NEAR(m->GetParameterValue(102), 200.0f, 1e-2f);
    EXPECT_NEAR(m->GetParameterValue(138), 200.0f, 1e-2f);
    // Vibrato keeps three rate families, the others have five.
    m->SetParameter(5, 1.0f);
    m->SetParameter(25 + 5, 1.0f);
    EXPECT_EQ(m->GetParameterValue(5), 2.0f);
    EXPECT_EQ(m->GetParameterValue(25 + 5), 4.0f);
}

TEST_F(ModulationContainer, ConnectionsForwardThePosition)
{
    const struct
    {
        std::uint32_t own;
        std::vector<std::uint32_t> targets;
    } cases[] = {
        {Modulations::kLfo1TrigMode, {50}},
        {Modulations::kLfo2TrigMode, {75}},
        {Modulations::kRandom1TrigMode, {100, 136}},
        {Modulations::kRandom2TrigMode, {118, 162}},
        {27, {103, 139}},
        {30, {122, 166}},
        {31, {117, 151}},
        {32, {135, 177}},
        {34, {123, 167}},
        {Modulations::kFunction1TrigMode, {188}},
        {Modulations::kFunction2TrigMode, {539}},
        {Modulations::kHumaniseAttackMinDelay, {1000, 1037}},
    };
    for (const auto& c : cases)
    {
        m->SetParameter(Modulations::kFirstOwnPosition + c.own, 1.0f);
        for (const std::uint32_t target : c.targets)
            EXPECT_EQ(m->GetParameter(target), 1.0f) << c.own << " -> " << target;
    }
    // Setting the same position again still forwards, without a changed flag.
    m->ClearChanged(false);
    m->SetParameter(136, 0.0f);
    m->SetParameter(Modulations::kFirstOwnPosition + Modulations::kRandom1TrigMode, 1.0f);
    EXPECT_EQ(m->GetParameter(136), 1.0f);
    EXPECT_FALSE(m->IsOwnChanged(Modulations::kRandom1TrigMode));
}

TEST_F(ModulationContainer, ConstructionDefaultsAndDefaultRoutes)
{
    dsp::PolyModulations& matrix = Matrix();
    for (std::uint32_t s = 0; s < 30; ++s)
        for (std::uint32_t d = 0; d < 172; ++d)
        {
            float expected = 0.0f;
            if (s == 25 && (d == 14 || d == 22 || d == 30 || d == 38))
                expected = 1.0f;
            if (s == 26 && (d == 16 || d == 24 || d == 36 || d == 44))
                expected = -1.0f;
            ASSERT_EQ(matrix.GetEffectiveAmount(s, d), expected) << s << " " << d;
        }
    EXPECT_EQ(matrix.GetCurrentVoice(), 0);
    EXPECT_TRUE(matrix.IsVoiceActive(0));
    const struct
    {
        std::uint32_t position;
        float value;
    } values[] = {
        {19, 0.0f},        // Vibrato "Stereo"
        {11, 1.0f},        // Vibrato "ControlRate"
        {0, 1.0f},         // Vibrato "Mode"
        {25 + 22, 1.0f},   // Tremolo "Unipolar"
        {25 + 6, 180.0f},  // Tremolo "PhaseInit"
        {50 + 17, 1.0f},   // LFO1 "SmoothRateLinked"
        {890 + 32, 0.0f},  // Synth1_VCAEnv "CtrlRate"
        {1038 + 32, 1.0f}, // LayerA_Filter_Env "CtrlRate"
        {1190 + 2, 1.0f},  // KBD_Curve "Bipolar"
        {890 + 31, 1.0f},  // time multiplier
    };
    for (const auto& v : values)
        EXPECT_NEAR(m->GetParameterValue(v.position), v.value, 1e-5f) << v.position;
    // Re-ranged: the vibrato's depth reaches 0.4, an LFO's smoothing 5.
    m->SetParameter(15, 1.0f);
    EXPECT_NEAR(m->Child<Modulations::kVibrato>().Clone(7).GetParameterValue(15), 0.4f, 1e-6f);
    m->SetParameter(50 + 16, 1.0f);
    EXPECT_NEAR(m->Child<Modulations::kLfo1>().Clone(3).GetParameterValue(16), 5.0f, 1e-5f);
}

TEST_F(ModulationContainer, BindingRowsFitTheirCloners)
{
    const struct
    {
        std::uint32_t row;
        std::uint32_t inputs;
        std::uint32_t outputs;
    } rows[] = {{0, 51, 34},   {2, 51, 34},   {4, 4, 1},     {6, 68, 34},  {8, 34, 17},
                {10, 208, 32}, {13, 208, 32}, {14, 221, 34}, {15, 221, 34}};
    for (const auto& r : rows)
    {
        EXPECT_EQ(m->GetBinding(r.row).inputs.size(), r.inputs) << r.row;
        EXPECT_EQ(m->GetBinding(r.row).outputs.size(), r.outputs) << r.row;
    }
    EXPECT_EQ(m->Child<Modulations::kSynth1Envelope>().numInputs, 208u);
    EXPECT_EQ(m->Child<Modulations::kLayerAFilterEnvelope>().numOutputs, 34u);
    dsp::PolyModulations& matrix = Matrix();
    // Vibrato voice 3: input 0 from destination 10, input 1 from 9.
    EXPECT_EQ(m->GetBinding(0).inputs[3 * 3 + 0], matrix.GetVoiceDestinationBuffer(3, 10));
    EXPECT_EQ(m->GetBinding(0).inputs[3 * 3 + 1], matrix.GetVoiceDestinationBuffer(3, 9));
    EXPECT_EQ(m->GetBinding(0).outputs[3 * 2 + 1], matrix.GetVoiceSourceBuffer(3, 25));
    // The filter envelope's shared block reads the shared destinations.
    const std::uint32_t envelopeInputs[6] = {7, 0, 2, 4, 5, 12};
    for (std::uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(m->GetBinding(14).inputs[16 * 13 + envelopeInputs[i]], matrix.GetDestinationBuffer(111 + i)) << i;
    EXPECT_EQ(m->GetBinding(14).outputs[16 * 2 + 1], matrix.GetSourceBuffer(15));
    EXPECT_EQ(m->GetBinding(11).outputs[5 * 2 + 0], m->GetEnvelopeOutput(1, 5));
    EXPECT_EQ(m->GetBinding(11).inputs[5 * 13 + 12], matrix.GetVoiceDestinationBuffer(5, 98));
    // Unlisted inputs are null.
    EXPECT_EQ(m->GetBinding(11).inputs[5 * 13 + 1], nullptr);
    EXPECT_EQ(m->GetBinding(6).inputs[2 * 4 + 2], nullptr);
}

TEST_F(ModulationContainer, ControlPassSwitchesSourcesBetweenSharedAndPerVoice)
{
    dsp::PolyModulations& matrix = Matrix();
    auto& lfo1 = m->Child<Modulations::kLfo1>();
    ControlPass();
    EXPECT_TRUE(matrix.IsSourceGlobal(5)); // poly 0: shared
    SetOwnValue(Modulations::kLfo1Poly, 1.0f);
    ControlPass();
    EXPECT_FALSE(matrix.IsSourceGlobal(5));
    EXPECT_EQ(lfo1.polyphonic, 1);
    EXPECT_FALSE(matrix.GetGlobalDestinations().Test(69));
    // Trigger mode 2 forces it shared and its fade to 0, and the internal
    // fade is ignored from then on.
    SetOwnValue(Modulations::kLfo1FadeInternal, 0.5f);
    SetOwnValue(Modulations::kLfo1TrigMode, 2.0f);
    ControlPass();
    EXPECT_TRUE(matrix.IsSourceGlobal(5));
    EXPECT_EQ(lfo1.polyphonic, 0);
    EXPECT_TRUE(matrix.GetGlobalDestinations().Test(71));
    EXPECT_EQ(m->GetParameter(50 + 18), 0.0f);
    SetOwnValue(Modulations::kLfo1FadeInternal, 0.7f);
    ControlPass();
    EXPECT_EQ(m->GetParameter(50 + 18), 0.0f);
    SetOwnValue(Modulations::kLfo1TrigMode, 0.0f);
    ControlPass();
    EXPECT_FLOAT_EQ(m->GetParameter(50 + 18), 0.7f);

    // Random: the Turing source is always shared.
    SetOwnValue(Modulations::kRandom1Poly, 1.0f);
    ControlPass();
    EXPECT_TRUE(matrix.IsSourceGlobal(7));
    SetOwnValue(Modulations::kRandom1ModuleType, 1.0f);
    ControlPass();
    EXPECT_FALSE(matrix.IsSourceGlobal(7));
    for (std::uint32_t d = 75; d <= 78; ++d)
        EXPECT_FALSE(matrix.GetGlobalDestinations().Test(d)) << d;

    // The filter envelope of layer A runs shared at 0.
    SetOwnValue(Modulations::kLayerAVcfPoly, 1.0f);
    ControlPass();
    EXPECT_FALSE(matrix.IsSourceGlobal(15));
    SetOwnValue(Modulations::kLayerAVcfPoly, 0.0f);
    ControlPass();
    EXPECT_TRUE(matrix.IsSourceGlobal(15));
    EXPECT_TRUE(matrix.GetGlobalDestinations().Test(116));

    // Shapes: 6 is waveform 5 smoothed.
    SetOwnValue(Modulations::kLfo2Shape, 6.0f);
    ControlPass();
    EXPECT_EQ(m->GetParameterValue(75 + 14), 5.0f);
    EXPECT_EQ(m->GetParameterValue(75 + 16), 3.0f);

    // Velocity amounts become routes from source 27.
    SetOwnValue(Modulations::kMultiSample1Velocity + 2, 0.6f); // Synth1
    ControlPass();
    EXPECT_FLOAT_EQ(matrix.GetEffectiveAmount(27, 92), 0.6f);

    // The mod wheel goes through its curve into source 0.
    dsp::FunctionTool& wheel = m->Child<Modulations::kMwCurve>();
    wheel.SetParameterValue(dsp::FunctionTool::kPointY1 + 2, 1.0f);
    wheel.SetParameterValue(dsp::FunctionTool::kPointX1 + 1, 0.5f);
    wheel.SetParameterValue(dsp::FunctionTool::kPointY1 + 1, 0.5f);
    // Straight segments (a tension at position 0 is -1000, a jump).
    wheel.SetParameterValue(dsp::FunctionTool::kTension1, 0.0f);
    wheel.SetParameterValue(dsp::FunctionTool::kTension1 + 1, 0.0f);
    m->UpdateCurves();
    SetOwnValue(Modulations::kModwheel, 0.25f);
    ControlPass();
    EXPECT_NEAR(*matrix.GetSourceBuffer(0), 0.25f, 1e-6f);
}

TEST_F(ModulationContainer, NotesGateRetriggerAndFollowTheNewestVoice)
{
    dsp::PolyModulations& matrix = Matrix();
    SetOwnValue(Modulations::kLfo1Poly, 1.0f); // LFO1 per voice, LFO2 shared
    ControlPass();
    auto& lfo1 = m->Child<Modulations::kLfo1>();
    auto& lfo2 = m->Child<Modulations::kLfo2>();
    auto& synth1 = m->Child<Modulations::kSynth1Envelope>();

    m->NoteOn(4, 1, false);
    EXPECT_EQ(matrix.GetCurrentVoice(), 4);
    EXPECT_TRUE(matrix.IsVoiceActive(4));
    EXPECT_FALSE(matrix.IsVoiceActive(0)); // the idle voice 0 was cleared
    EXPECT_EQ(lfo1.Clone(4).GetParameter(kGate), 1.0f);
    EXPECT_EQ(lfo2.Clone(0).GetParameter(kGate), 1.0f);
    EXPECT_EQ(synth1.Clone(4).GetParameter(ADSREnvelope::kGateIn), 1.0f);

    // A second held note: its own sources start, shared ones are left alone.
    lfo2.Clone(0).SetParameter(kGate, 0.5f);
    m->NoteOn(9, 2, false);
    EXPECT_EQ(matrix.GetCurrentVoice(), 9);
    EXPECT_EQ(lfo1.Clone(9).GetParameter(kGate), 1.0f);
    EXPECT_EQ(lfo2.Clone(0).GetParameter(kGate), 0.5f);

    // Release: per-voice gates close; the shared one only with no key held.
    m->NoteOff(9, 1);
    EXPECT_EQ(lfo1.Clone(9).GetParameter(kGate), 0.0f);
    EXPECT_EQ(synth1.Clone(9).GetParameter(ADSREnvelope::kGateIn), 0.0f);
    EXPECT_EQ(lfo2.Clone(0).GetParameter(kGate), 0.5f);
    m->VoiceEnded(9);
    EXPECT_FALSE(matrix.IsVoiceActive(9));
    EXPECT_EQ(matrix.GetCurrentVoice(), 4);
    m->NoteOff(4, 0);
    EXPECT_EQ(lfo2.Clone(0).GetParameter(kGate), 0.0f);
    // The last voice stays active and current until the next note-on.
    m->VoiceEnded(4);
    EXPECT_TRUE(matrix.IsVoiceActive(4));
    EXPECT_EQ(matrix.GetCurrentVoice(), 4);
    EXPECT_TRUE(m->GetHeldVoices().empty());
    *matrix.GetVoiceSourceBuffer(4, 5) = 0.7f;
    m->NoteOn(6, 1, false);
    EXPECT_FALSE(matrix.IsVoiceActive(4));
    EXPECT_EQ(*matrix.GetVoiceSourceBuffer(4, 5), 0.0f);

    // A legato note touches no gate but draws its humanise values.
    SetOwnValue(Modulations::kLayerAHumanise, 1.0f);
    lfo1.Clone(7).SetParameter(kGate, 0.0f);
    m->NoteOn(7, 2, true);
    EXPECT_EQ(lfo1.Clone(7).GetParameter(kGate), 0.0f);
    const float humanise = *matrix.GetVoiceSourceBuffer(7, 28);
    EXPECT_NE(humanise, 0.0f);
    EXPECT_GE(humanise, -1.0f);
    EXPECT_LT(humanise, 1.0f);
    EXPECT_EQ(*matrix.GetVoiceSourceBuffer(7, 29), 0.0f); // layer B depth 0

    // Reset closes every envelope gate and makes voice 0 current.
    m->Reset(false);
    EXPECT_EQ(synth1.Clone(6).GetParameter(ADSREnvelope::kGateIn), 0.0f);
    EXPECT_EQ(matrix.GetCurrentVoice(), 0);
}

TEST_F(ModulationContainer, HumanisedVelocitySpreadsByDepth)
{
    EXPECT_EQ(m->HumaniseVelocity(100, 0), 100);
    SetOwnValue(Modulations::kHumaniseVelocity, 1.0f);
    EXPECT_EQ(m->HumaniseVelocity(100, 0), 100); // layer depth still 0
    SetOwnValue(Modulations::kLayerBHumanise, 1.0f);
    int low = 127;
    int high = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const int v = m->HumaniseVelocity(64, 1);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 127);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_LE(low, 5);
    EXPECT_GE(high, 122);
}

TEST(ProcessorModulation, TheModWheelReachesARoutedDestinationThroughItsCurve)
{
    vornaktest::VornakHost host;
    Processor::Vornak& engine = host.Engine();
    dsp::PolyModulations& matrix = engine.GetModulations().GetMatrix();
    host.Slice();
    EXPECT_FALSE(matrix.IsDestinationModulated(0));
    // "MW_Curve": two points, rising from 0 to 1 (positions, as the host
    // sets them).
    engine.SetParameter(1164 + dsp::FunctionTool::kLastActivePointIndex, 0.25f);
    engine.SetParameter(1164 + dsp::FunctionTool::kPointY1 + 1, 1.0f);
    engine.SetParameter(1164 + dsp::FunctionTool::kTension1, 0.5f); // straight
    engine.SetParameter(1242 + 0, 0.75f);                           // mod wheel into destination 0 (shared), amount 0.5
    engine.SetParameter(16722, 0.8f);                               // "Modwheel"
    host.Slice();
    EXPECT_TRUE(matrix.IsDestinationModulated(0));
    EXPECT_NEAR(*matrix.GetSourceBuffer(0), 0.8f, 1e-5f);
    EXPECT_NEAR(*matrix.GetDestinationBuffer(0), 0.4f, 1e-5f);
    // The route switched off: the marker drops in the next block.
    engine.SetParameter(1242 + 5160, 0.0f);
    host.Slice();
    EXPECT_FALSE(matrix.IsDestinationModulated(0));
}
} // namespace
