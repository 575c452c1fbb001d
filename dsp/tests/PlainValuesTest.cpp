// Plain parameter values read by position: the top-level processor over its
// thirteen modules, the modulation system over its children and own table,
// and a synth voice's engine variant over its four oscillator alternatives.

#include "framework/PlainValues.h"
#include "processor/Vornak.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Quilvane::Processor;
using Quilvane::dsp::ModuleParam;
using Quilvane::dsp::ReadChildPlainValue;
using Quilvane::dsp::ReadPlainValue;

namespace
{
/** What a read leaves in an output that nothing wrote. */
constexpr float kUntouched = -12345.0f;

class PlainValues : public ::testing::Test
{
protected:
    std::unique_ptr<Vornak> processor = std::make_unique<Vornak>();

    float ReadTop(uint32_t id)
    {
        float value = kUntouched;
        processor->ReadPlainValue(id, &value);
        return value;
    }
};
} // namespace

TEST_F(PlainValues, TopLevelPositionsReadTheirModulesParameters)
{
    struct Case
    {
        uint32_t id;
        float position; // stored first; negative: left as built
        float value;
    };
    const Case cases[] = {
        {16783, -1.0f, 1.0f},  // the glider's "On", set to 1 by the constructor
        {16787, -1.0f, 1.0f},  // "Continuous_Tuning" at position 1
        {16784, 1.0f, 10.0f},  // the glider's "Time", 0 to 10
        {16782, 0.37f, 0.37f}, // the modulation system's last own parameter
        {0, 0.7f, 2.0f},       // the first LFO cloner's "Mode", stepped 0 to 2
        {1242, 0.9f, 0.0f},    // a matrix route: kept in arrays, read as 0
        {16721, 0.9f, 0.0f},   // the matrix's last position
        {19149, 0.7f, 1.0f},   // Synth1's bypass, two values
        {19702, 1.0f, 75.0f},  // the arpeggiator's local 13, 50 to 75
        {20028, 0.42f, 2.0f},  // the arpeggiator's "RepeatCycles", seven steps 0 to 6
        {20029, 0.25f, 0.25f}, // "MasterVuL"
        {20030, 0.75f, 0.75f}, // "MasterVuR"
    };
    for (const Case& c : cases)
    {
        if (c.position >= 0.0f)
            processor->SetParameter(c.id, c.position);
        EXPECT_FLOAT_EQ(ReadTop(c.id), c.value) << c.id;
    }
}

TEST_F(PlainValues, OwnTablePositionsAreNotAnsweredByTheTopLevelRead)
{
    for (uint32_t id : {20031u, 20039u, 20175u, 20176u, 30000u})
        EXPECT_EQ(ReadTop(id), kUntouched) << id;
    // The generic read over the whole container does answer them.
    float value = kUntouched;
    ReadPlainValue(*processor, kSynthMasterVolumeId, &value);
    EXPECT_EQ(value, 0.0f);
}

TEST_F(PlainValues, ReadingANewerPositionCachesItsValue)
{
    const uint32_t time = 16784;
    processor->SetParameter(time, 0.5f);
    ModuleParam& record = processor->GetGlider().params[1];
    EXPECT_EQ(record.state, ModuleParam::kPositionNewer);
    const float first = ReadTop(time);
    EXPECT_EQ(record.state, ModuleParam::kClean);
    EXPECT_EQ(record.value, first);
    // A later read returns the cache, even when the mapping changed since.
    record.position = 0.9f;
    EXPECT_EQ(ReadTop(time), first);
}

TEST_F(PlainValues, ModulationSystemReadsChildrenThenItsOwnTable)
{
    ModulationsModule& modulations = processor->GetModulations();
    struct Case
    {
        uint32_t position;
        const char* name;
    };
    // The child ranges of the modulation system, each at its edges.
    const Case cases[] = {
        {99, "LFO2_LFO_CurrentValueLFeedback"},
        {100, "Random1_Turing_Mode"},
        {135, "Random2_Turing_Amp"},
        {136, "Random1_RandSnH_Mode"},
        {187, "Random2_RandSnH_RiseTime"},
        {188, "Function1_MultiPointEnvelope_Mode"},
        {889, "Function2_MultiPointEnvelope_EnvMode"},
        {890, "Synth1_VCAEnv_ADSR_Attack"},
        {1111, "LayerB_Filter_Env_MinAttackWithDelay"},
        {1112, "Velo_Curve_LastActivePointIndex"},
        {1241, "MPE_Curve_RandomY4"},
        {16722, "Modwheel"},
    };
    float value = 0.0f;
    for (const Case& c : cases)
    {
        std::string name;
        modulations.GetParameterName(c.position, name);
        EXPECT_EQ(name, c.name) << c.position;
        value += 0.01f;
        modulations.SetParameter(c.position, value);
        float read = kUntouched;
        ReadPlainValue(modulations, c.position, &read);
        // The plain value is the position through the parameter's mapping.
        Quilvane::dsp::ModuleParam* record = modulations.FindParam(c.position);
        ASSERT_NE(record, nullptr) << c.position;
        EXPECT_FLOAT_EQ(read, record->ValueOf(value)) << c.position;
    }
    float beyond = kUntouched;
    ReadPlainValue(modulations, 16783, &beyond);
    EXPECT_EQ(beyond, kUntouched);
}

TEST_F(PlainValues, EngineVariantPositionsCoverTheFourAlternatives)
{
    SynthEngine& engine = processor->GetSynth1().GetEngine();
    EngineVariant& voice = engine.GetVoice(5);
    struct Case
    {
        uint32_t position;
        const char* name;
    };
    // Virtual-analog 0-48 (unison 0-7), wavetable 49-89 (unison 49-56),
    // sample/granular 90-257 (unison 90-97, grain clock 98-111), harmonic
    // 258-311; the variant's own table from 312.
    const Case cases[] = {
        {0, "Engine_VA3Osc_Unison_Mode"},
        {7, "Engine_VA3Osc_Unison_PhaseControl"},
        {8, "Engine_VA3Osc_Freq"},
        {48, "Engine_VA3Osc_CrossModConnected"},
        {49, "Engine_WTOsc_Unison_Mode"},
        {57, "Engine_WTOsc_Freq"},
        {89, "Engine_WTOsc_DoubleCrossModConnected"},
        {90, "Engine_SampleGranularOsc_Unison_Mode"},
        {98, "Engine_SampleGranularOsc_GranularPhaseHelper_Mode"},
        {112, "Engine_SampleGranularOsc_Start"},
        {257, "Engine_SampleGranularOsc_DoubleCrossModConnected"},
        {258, "Engine_HarmonicOsc_HarmNb"},
        {311, "Engine_HarmonicOsc_EnableEffect"},
        {312, "Engine_ModuleType"},
        {316, "Engine_FadeOnModuleChange"},
        {334, "Engine_SampleGranularOsc_SizeMode_Internal"},
    };
    for (const Case& c : cases)
    {
        std::string name;
        voice.GetParameterName(c.position, name);
        EXPECT_EQ(name, c.name) << c.position;
    }
    EXPECT_EQ(voice.GetNumParameters(), 335u);
    EXPECT_EQ(voice.GetChildParameterCount(), 312u);

    // Set through the tree, so that every voice holds it.
    processor->SetParameter(ModuleParameterId(kSynth1Module, 311), 0.61f);
    processor->SetParameter(ModuleParameterId(kSynth1Module, 90), 0.33f);
    float value = kUntouched;
    engine.GetEngineParameter(5, 311, &value);
    EXPECT_FLOAT_EQ(value, voice.FindParam(311)->ValueOf(0.61f)) << "the harmonic oscillator's last parameter";
    engine.GetEngineParameter(15, 90, &value);
    EXPECT_FLOAT_EQ(value, engine.GetVoice(15).FindParam(90)->ValueOf(0.33f)) << "the unison's stepped mode";

    value = kUntouched;
    engine.GetEngineParameter(5, 312, &value);
    EXPECT_EQ(value, kUntouched) << "the variant's own parameters are read from its records";
    // The engine type: the variant's first own record, a plain value 0 to 3.
    processor->SetParameter(ModuleParameterId(kSynth1Module, 312), 1.0f);
    EXPECT_EQ(voice.GetOwnParam(0).GetValue(), 3.0f);
    ReadChildPlainValue(voice, 312, &value);
    EXPECT_EQ(value, kUntouched);
}
