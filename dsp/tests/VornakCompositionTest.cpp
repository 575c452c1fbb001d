// The synthesizer processor's module tree: the thirteen top-level modules and
// their id ranges, the names of every id, the state the constructor leaves
// (glider and arpeggiator adjustments, layer-part routing, voice-finished
// tests), and the processor hosted by the processor interface.

#include "ModuleHarness.h"

#include "processor/DsplibProcessor.h"
#include "processor/Vornak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Quilvane::Processor;

namespace
{
using harness::NameOf;

/** The local of an envelope clone that takes its gate (the processor keeps
    the name to itself). */
constexpr std::uint32_t kEnvelopeCloneGateIn = 33;

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

class VornakComposition : public ::testing::Test
{
protected:
    std::unique_ptr<Vornak> processor = std::make_unique<Vornak>();
};
} // namespace

TEST_F(VornakComposition, ModulesFillTheirFixedIdRangesInOrder)
{
    std::vector<uint32_t> counts;
    std::vector<std::string> names;
    processor->ForEachChild([&](auto& module) {
        counts.push_back(module.GetNumParameters());
        names.push_back(module.name);
    });
    ASSERT_EQ(counts.size(), 13u);
    const std::vector<uint32_t> expectedCounts = {16783, 6, 956, 956, 54, 54, 341, 341, 171, 27, 340, 1, 1};
    const std::vector<std::string> expectedNames = {
        "",       "Glider",   "LayerA",         "LayerB", "MultiSample1", "MultiSample2", "Synth1",
        "Synth2", "MasterFX", "ChordGenerator", "ArpSeq", "MasterVuL",    "MasterVuR"};
    EXPECT_EQ(counts, expectedCounts);
    EXPECT_EQ(names, expectedNames);
    EXPECT_EQ(processor->GetChildParameterCount(), 20031u);
    EXPECT_EQ(processor->GetNumOwnParameters(), 147u);
    EXPECT_EQ(processor->GetNumParameters(), 20178u);
    EXPECT_TRUE(processor->name.empty());
    EXPECT_EQ(processor->numInputs, 0u);
    EXPECT_EQ(processor->numOutputs, 2u);
}

TEST_F(VornakComposition, EveryIdOfAModuleRangeCarriesThatModulesName)
{
    for (uint32_t m = kGliderModule; m < kTopLevelModuleCount; ++m)
    {
        const TopLevelModuleRange& range = kTopLevelModuleRanges[m];
        const std::string prefix = std::string(range.name) + "_";
        for (uint32_t id = range.firstId; id <= range.LastId(); ++id)
            ASSERT_TRUE(StartsWith(NameOf(*processor, id), prefix)) << id << " " << NameOf(*processor, id);
    }
}

TEST_F(VornakComposition, NamesAtTheRangeBoundaries)
{
    struct Case
    {
        uint32_t id;
        const char* name;
    };
    const Case cases[] = {
        {0, "Vibrato_LFO_Mode"},
        {1242, "Modulations_Dst1_Src1_Amount"},
        {16721, "Modulations_Dst172_Src30_RemapCurve"},
        {16722, "Modwheel"},
        {16782, "Humanise_AttackMinDelay"},
        {16783, "Glider_On"},
        {16787, "Glider_Continuous_Tuning"},
        {16788, "Glider_StartFromLastTarget"},
        {16789, "LayerA_Filter_Part1Pan"},
        {17737, "LayerA_Volume"},
        {17744, "LayerA_Morph_Mode"},
        {17745, "LayerB_Filter_Part1Pan"},
        {18700, "LayerB_Morph_Mode"},
        {18754, "MultiSample1_BypassInternal"},
        {18752, "MultiSample1_VeloModAmount"},
        {18808, "MultiSample2_BypassInternal"},
        {18809, "Synth1_Engine_VA3Osc_Unison_Mode"},
        {19121, "Synth1_Engine_ModuleType"},
        {19149, "Synth1_BypassInternal"},
        {19490, "Synth2_BypassInternal"},
        {19573, "MasterFX_Delay_OutputGain"},
        {19660, "MasterFX_Reverb_Wet"},
        {19661, "MasterFX_FX_Enable"},
        {19662, "ChordGenerator_ChordOn"},
        {19663, "ChordGenerator_RecordMode"},
        {19664, "ChordGenerator_ChordKey1"},
        {19688, "ChordGenerator_ChordKey25"},
        {19689, "ArpSeq_Mode"},
        {20028, "ArpSeq_RepeatCycles"},
        {20029, "MasterVuL_Level"},
        {20030, "MasterVuR_Level"},
        {20031, "VST3_PitchBend"},
        {20175, "AssignedDestinations"},
        {20176, "MultiSample1_PlayedZone"},
        {20177, "MultiSample2_PlayedZone"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameOf(*processor, c.id), c.name) << c.id;
}

TEST_F(VornakComposition, TheHostsFieldHoldsEachIdsComposedNameInAnyOrder)
{
    const uint32_t count = processor->GetNumParameters();
    // Every id in order, then backwards (each name after a longer or a
    // shorter one), then from a second thread, into the host's fixed field.
    std::vector<uint32_t> order;
    for (uint32_t id = 0; id < count; ++id)
        order.push_back(id);
    for (uint32_t id = count; id-- > 0;)
        order.push_back(id);
    const auto check = [&](uint32_t id) {
        char field[128];
        BoundedTextWriter writer(field, sizeof field);
        processor->GetParameterName(id, writer);
        const std::string composed = NameOf(*processor, id);
        EXPECT_EQ(composed.substr(0, sizeof field - 1), field) << id;
        EXPECT_EQ(composed.size() + 1, writer.Requested()) << id;
    };
    for (const uint32_t id : order)
        check(id);
    std::thread other([&] {
        for (uint32_t id = 0; id < count; id += 7)
            check(id);
    });
    other.join();
}

TEST_F(VornakComposition, HostSeesEveryIdNamedOnce)
{
    auto hosted = std::unique_ptr<DsplibProcessor<Vornak>>(DsplibProcessor<Vornak>::Create());
    ASSERT_NE(hosted, nullptr);
    ASSERT_TRUE(hosted->Initialize(nullptr));
    ASSERT_EQ(hosted->GetParameterCount(), 20180u);
    std::set<std::string> names;
    for (uint32_t id = 0; id < 20180; ++id)
    {
        ParameterInfoRecord record{};
        record.kind = ParameterInfoRecord::kValueParameter;
        ASSERT_TRUE(hosted->GetParameterInfo(id, &record)) << id;
        ASSERT_GT(std::strlen(record.name), 0u) << id;
        ASSERT_TRUE(names.insert(record.name).second) << "repeated name " << record.name << " at " << id;
        if (id != kToolTipTextId)
        {
            EXPECT_EQ(record.kind, ParameterInfoRecord::kValueParameter) << "no data parameter has content yet: " << id;
        }
    }
    EXPECT_EQ(names.count("ToolTipUpdate"), 1u);
    EXPECT_EQ(names.count("ToolTipText"), 1u);
}

TEST_F(VornakComposition, LayerPartsArePlayedInPartOrderAfterConstruction)
{
    EXPECT_EQ(processor->GetLayerPartRouting(), (Vornak::LayerPartRouting{0, 1, 2, 3}));
    EXPECT_EQ(processor->GetLayerA().GetLayerIndex(), 0u);
    EXPECT_EQ(processor->GetLayerB().GetLayerIndex(), 1u);
}

TEST_F(VornakComposition, GliderAndArpeggiatorAreAdjustedByTheConstructor)
{
    GliderModule& glider = processor->GetGlider();
    EXPECT_EQ(glider.GetParameter(4), 1.0f) << "Continuous_Tuning";
    EXPECT_EQ(glider.GetParameterValue(4), 1.0f);
    EXPECT_EQ(glider.GetParameter(5), 0.0f) << "StartFromLastTarget";
    EXPECT_EQ(glider.GetParameterValue(0), 1.0f) << "On";
    EXPECT_EQ(glider.GetParameterValue(2), 0.0f) << "Speed";
    EXPECT_EQ(glider.params[3].Kind(), 0) << "Quantize is continuous";
    EXPECT_EQ(glider.params[5].StepCount(), 2.0f);

    // Time: exponential, curve 4.4, over 0 to 10.
    struct MappedCase
    {
        uint32_t id;
        float position;
        float value;
    };
    const float curve = std::exp(4.4f * 0.5f);
    const MappedCase cases[] = {
        {16784, 0.0f, 0.0f},
        {16784, 1.0f, 10.0f},
        {16784, 0.5f, 10.0f * (curve - 1.0f) / (std::exp(4.4f) - 1.0f)},
        // Arpeggiator local 2: exponential, curve 2, 0.4666 to 40.
        {19691, 0.0f, 0.4666f},
        {19691, 1.0f, 40.0f},
        // Local 13: linear 50 to 75.
        {19702, 0.0f, 50.0f},
        {19702, 0.4f, 60.0f},
        {19702, 1.0f, 75.0f},
        // Local 5: the values 0 to 4.
        {19694, 0.0f, 0.0f},
        {19694, 0.45f, 2.0f},
        {19694, 1.0f, 4.0f},
    };
    for (const MappedCase& c : cases)
    {
        processor->SetParameter(c.id, c.position);
        float value = -1000.0f;
        processor->ReadPlainValue(c.id, &value);
        EXPECT_NEAR(value, c.value, 1e-4f * std::max(1.0f, std::fabs(c.value))) << c.id << " at " << c.position;
    }

    ArpSeqModule& arp = processor->GetArpSeq();
    EXPECT_EQ(arp.GetParameter(37), 0.0f);
    EXPECT_EQ(arp.GetParameterValue(49), 1.0f);
    EXPECT_EQ(arp.GetParameterValue(50), 1.0f);
}

TEST_F(VornakComposition, FreshArpeggiatorLocalsStartAtTheirMinimum)
{
    Vornak fresh;
    float value = -1.0f;
    fresh.ReadPlainValue(ModuleParameterId(kArpSeqModule, 2), &value);
    EXPECT_NEAR(value, 0.4666f, 1e-6f);
    fresh.ReadPlainValue(ModuleParameterId(kArpSeqModule, 13), &value);
    EXPECT_EQ(value, 50.0f);
}

TEST_F(VornakComposition, VoiceFinishedTestReadsThePartsOwnAmplitudeEnvelope)
{
    struct Case
    {
        float gate; // envelope local 33
        float out;  // envelope local 34
        bool finished;
    };
    const Case cases[] = {
        {0.0f, 0.0f, true}, {0.49f, 0.0f, true}, {0.5f, 0.0f, false}, {0.9f, 0.0f, false}, {0.0f, 0.01f, false},
    };
    const Vornak::Part parts[] = {Vornak::kMultiSample1Part, Vornak::kMultiSample2Part, Vornak::kSynth1Part,
                                  Vornak::kSynth2Part};
    const char* envelopes[] = {"MultiSample1_VCAEnv", "MultiSample2_VCAEnv", "Synth1_VCAEnv", "Synth2_VCAEnv"};
    for (size_t p = 0; p < 4; ++p)
    {
        auto& cloner = processor->GetModulations().GetPartAmpEnvelope(parts[p]);
        EXPECT_EQ(cloner.name, envelopes[p]);
        for (const Case& c : cases)
        {
            auto& envelope = cloner.Clone(7);
            envelope.SetParameter(33, c.gate);
            envelope.SetParameter(34, c.out);
            EXPECT_EQ(processor->IsPartVoiceFinished(parts[p], 7), c.finished) << envelopes[p] << " " << c.gate;
        }
        // Other voices and parts are untouched by voice 7 of this part.
        cloner.Clone(7).SetParameter(34, 0.0f);
        cloner.Clone(7).SetParameter(33, 1.0f);
        EXPECT_TRUE(processor->IsPartVoiceFinished(parts[p], 6));
        for (size_t other = 0; other < 4; ++other)
            EXPECT_EQ(processor->IsPartVoiceFinished(parts[other], 7), other != p) << p << " " << other;
        cloner.Clone(7).SetParameter(33, 0.0f);
    }
    EXPECT_TRUE(processor->IsPartVoiceFinished(Vornak::kSynth1Part, 16)) << "no such voice";
}

TEST_F(VornakComposition, EachPartAsksItsOwnVoiceFinishedTest)
{
    processor->GetModulations().GetPartAmpEnvelope(Vornak::kSynth2Part).Clone(3).SetParameter(33, 1.0f);
    EXPECT_FALSE(processor->GetSynth2().IsVoiceFinished(3));
    EXPECT_TRUE(processor->GetSynth1().IsVoiceFinished(3));
    EXPECT_TRUE(processor->GetMultiSample1().IsVoiceFinished(3));
    EXPECT_TRUE(processor->GetMultiSample2().IsVoiceFinished(3));
    EXPECT_TRUE(processor->GetSynth2().IsVoiceFinished(4));
}

TEST_F(VornakComposition, AVoiceIsFinishedOnlyWhenNeitherLayerHoldsIt)
{
    // A synthesizer part leads each layer (Synth1 in A, Synth2 in B); a part
    // holds a voice while its amplitude envelope's gate is open. Each voice
    // walks its own sequence of holders, so that the layer holding it moves
    // from one to the other, both, neither, and back, between askings; the
    // processor's answer must follow the holders at each step, whichever layer
    // held the voice the time before.
    ASSERT_TRUE(processor->ApplyLayerPartsRouting(
        {Vornak::kSynth1Part, Vornak::kMultiSample1Part, Vornak::kSynth2Part, Vornak::kMultiSample2Part}));
    auto& layerA = processor->GetModulations().GetPartAmpEnvelope(Vornak::kSynth1Part);
    auto& layerB = processor->GetModulations().GetPartAmpEnvelope(Vornak::kSynth2Part);
    enum Holders
    {
        kNone,
        kA,
        kB,
        kBoth
    };
    const std::vector<std::vector<Holders>> sequences = {
        {kB, kA, kNone, kB, kB, kA, kBoth, kB, kNone, kA},
        {kA, kB, kA, kBoth, kA, kNone, kB, kNone, kB},
        {kBoth, kB, kBoth, kA, kB, kA, kNone},
        {kNone, kB, kNone, kB, kA, kA, kB},
    };
    for (std::uint32_t voice = 0; voice < Vornak::kVoiceCount; ++voice)
    {
        const std::vector<Holders>& steps = sequences[voice % sequences.size()];
        for (std::size_t step = 0; step < steps.size(); ++step)
        {
            const Holders holders = steps[(step + voice / sequences.size()) % steps.size()];
            layerA.Clone(voice).SetParameter(kEnvelopeCloneGateIn, holders == kA || holders == kBoth ? 1.0f : 0.0f);
            layerB.Clone(voice).SetParameter(kEnvelopeCloneGateIn, holders == kB || holders == kBoth ? 1.0f : 0.0f);
            EXPECT_EQ(processor->IsVoiceFinished(voice), holders == kNone)
                << "voice " << voice << ", step " << step << ", holders " << holders;
            // Asked again without a change, the answer stands.
            EXPECT_EQ(processor->IsVoiceFinished(voice), holders == kNone)
                << "voice " << voice << ", step " << step << " asked again";
        }
    }
    EXPECT_TRUE(processor->IsVoiceFinished(Vornak::kVoiceCount)) << "no such voice";
}

TEST_F(VornakComposition, PrepareReachesTheWholeTreeAndMarksEverythingChanged)
{
    processor->Prepare(48, 48000.0f);
    EXPECT_EQ(processor->GetMaxFrames(), 48u);
    EXPECT_EQ(processor->GetSampleRate(), 48000.0f);
    EXPECT_TRUE(processor->IsAnyOwnChanged());
    EXPECT_TRUE(processor->GetGlider().resetPending);
    auto& variant = processor->GetSynth2().GetEngine().GetVoice(15);
    EXPECT_EQ(variant.GetMaxBlock(), 48u) << "voice clones are prepared";
    processor->EndAudioPass();
    EXPECT_FALSE(processor->IsAnyOwnChanged());
    EXPECT_FALSE(processor->resetPending);
}
