// The processor's own parameter table (ids 20031 to 20175): names by id,
// kinds and ranges, initial positions, the module parameters each entry
// drives, and change tracking.

#include "processor/Vornak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Quilvane::Processor;

namespace
{
/** Every own name in id order, as the table lists them. */
const std::vector<std::string> kExpectedNames = {"VST3_PitchBend",
                                                 "VST3_CtrlModWheel",
                                                 "VST3_CtrlSustainOnOff",
                                                 "VST3_CtrlAllNotesOff",
                                                 "VST3_AfterTouch",
                                                 "Panic",
                                                 "PresetLoading",
                                                 "GUI Visible",
                                                 "Synth_Master_Volume",
                                                 "MPE_Enabled",
                                                 "MPE_PitchRange",
                                                 "MPE_SlideMode",
                                                 "MPE_GlobalBrightness",
                                                 "MTS_HasMaster",
                                                 "MTS_Retuning_Mode",
                                                 "VU_LevelLeft",
                                                 "VU_LevelRight",
                                                 "MPE_PitchBend_0",
                                                 "MPE_PitchBend_1",
                                                 "MPE_PitchBend_2",
                                                 "MPE_PitchBend_3",
                                                 "MPE_PitchBend_4",
                                                 "MPE_PitchBend_5",
                                                 "MPE_PitchBend_6",
                                                 "MPE_PitchBend_7",
                                                 "MPE_PitchBend_8",
                                                 "MPE_PitchBend_9",
                                                 "MPE_PitchBend_10",
                                                 "MPE_PitchBend_11",
                                                 "MPE_PitchBend_12",
                                                 "MPE_PitchBend_13",
                                                 "MPE_PitchBend_14",
                                                 "MPE_PitchBend_15",
                                                 "MPE_Aftertouch_0",
                                                 "MPE_Aftertouch_1",
                                                 "MPE_Aftertouch_2",
                                                 "MPE_Aftertouch_3",
                                                 "MPE_Aftertouch_4",
                                                 "MPE_Aftertouch_5",
                                                 "MPE_Aftertouch_6",
                                                 "MPE_Aftertouch_7",
                                                 "MPE_Aftertouch_8",
                                                 "MPE_Aftertouch_9",
                                                 "MPE_Aftertouch_10",
                                                 "MPE_Aftertouch_11",
                                                 "MPE_Aftertouch_12",
                                                 "MPE_Aftertouch_13",
                                                 "MPE_Aftertouch_14",
                                                 "MPE_Aftertouch_15",
                                                 "MPE_Brightness_0",
                                                 "MPE_Brightness_1",
                                                 "MPE_Brightness_2",
                                                 "MPE_Brightness_3",
                                                 "MPE_Brightness_4",
                                                 "MPE_Brightness_5",
                                                 "MPE_Brightness_6",
                                                 "MPE_Brightness_7",
                                                 "MPE_Brightness_8",
                                                 "MPE_Brightness_9",
                                                 "MPE_Brightness_10",
                                                 "MPE_Brightness_11",
                                                 "MPE_Brightness_12",
                                                 "MPE_Brightness_13",
                                                 "MPE_Brightness_14",
                                                 "MPE_Brightness_15",
                                                 "MultiSample1_Mic1_FilePath",
                                                 "MultiSample1_Mic2_FilePath",
                                                 "MultiSample2_Mic1_FilePath",
                                                 "MultiSample2_Mic2_FilePath",
                                                 "Synth1_Engine_WavetableFilePath",
                                                 "Synth2_Engine_WavetableFilePath",
                                                 "Synth1_Engine_SampleFilePath1",
                                                 "Synth1_Engine_SampleFilePath2",
                                                 "Synth1_Engine_SampleFilePath3",
                                                 "Synth1_Engine_SampleFilePath4",
                                                 "Synth1_Engine_SampleFilePath5",
                                                 "Synth1_Engine_SampleFilePath6",
                                                 "Synth2_Engine_SampleFilePath1",
                                                 "Synth2_Engine_SampleFilePath2",
                                                 "Synth2_Engine_SampleFilePath3",
                                                 "Synth2_Engine_SampleFilePath4",
                                                 "Synth2_Engine_SampleFilePath5",
                                                 "Synth2_Engine_SampleFilePath6",
                                                 "MasterFX_Reverb_ConvoReverb_ImpulseResponseFilePath",
                                                 "LayerPartsRouting",
                                                 "MultiSample1_ReleaseMode",
                                                 "MultiSample2_ReleaseMode",
                                                 "Vibrato_OnA1",
                                                 "Vibrato_OnA2",
                                                 "Vibrato_OnB1",
                                                 "Vibrato_OnB2",
                                                 "Tremolo_OnA1",
                                                 "Tremolo_OnA2",
                                                 "Tremolo_OnB1",
                                                 "Tremolo_OnB2",
                                                 "Polyphony",
                                                 "PolyMode",
                                                 "PitchBendRange",
                                                 "Glider_Mode",
                                                 "Master Tune",
                                                 "VeloAmpAmount",
                                                 "VeloAmpCurveOn",
                                                 "MasterVolume",
                                                 "Synth1_Engine_SampleGranularOsc_GrainsFeedback",
                                                 "Synth2_Engine_SampleGranularOsc_GrainsFeedback",
                                                 "Synth1_Engine_HarmonicOsc_HarmonicsFeedback",
                                                 "Synth2_Engine_HarmonicOsc_HarmonicsFeedback",
                                                 "Feedback_BigChunk",
                                                 "Visualizers_Feedbacks",
                                                 "MultiSample1_RandStartDefined",
                                                 "MultiSample2_RandStartDefined",
                                                 "MultiSample1_HasReleaseSamples",
                                                 "MultiSample2_HasReleaseSamples",
                                                 "MultiSample1_Mic1_IsStereo",
                                                 "MultiSample1_Mic2_IsStereo",
                                                 "MultiSample2_Mic1_IsStereo",
                                                 "MultiSample2_Mic2_IsStereo",
                                                 "MultiSample1_IsLoading",
                                                 "MultiSample2_IsLoading",
                                                 "MultiSample1_PlayableNotes",
                                                 "MultiSample2_PlayableNotes",
                                                 "ArpSeq_On",
                                                 "ArpSeq_ArpModeInternal",
                                                 "PolyMaxAllowedCPU",
                                                 "LimitedPolyphonyDisplay",
                                                 "OutRangeVoices_Mode",
                                                 "FX_Enable",
                                                 "LayerA_Filter_Env_Poly",
                                                 "LayerB_Filter_Env_Poly",
                                                 "MultiSample1_TremoloRateDefined",
                                                 "MultiSample2_TremoloRateDefined",
                                                 "MultiSample1_TremoloDepthDefined",
                                                 "MultiSample2_TremoloDepthDefined",
                                                 "Multicore",
                                                 "Morph_Mode",
                                                 "MultiSample1_Bypass",
                                                 "MultiSample2_Bypass",
                                                 "Synth1_Bypass",
                                                 "Synth2_Bypass",
                                                 "MultiSample1_Solo",
                                                 "MultiSample2_Solo",
                                                 "Synth1_Solo",
                                                 "Synth2_Solo",
                                                 "AssignedSources",
                                                 "AssignedDestinations",
                                                 "MultiSample1_PlayedZone",
                                                 "MultiSample2_PlayedZone"};

class OwnParameterTable : public ::testing::Test
{
protected:
    std::unique_ptr<Vornak> processor = std::make_unique<Vornak>();

    std::string NameOf(uint32_t id)
    {
        std::string name;
        processor->GetParameterName(id, name);
        return name;
    }

    Quilvane::dsp::ModuleParam& Own(uint32_t id) { return processor->GetOwnParam(id - kOwnParameterFirstId); }

    /** The plain value an own entry has at a position. */
    float ValueAt(uint32_t id, float position)
    {
        processor->SetParameter(id, position);
        return Own(id).GetValue();
    }

    /** Positions of every module-tree parameter. */
    std::vector<float> TreePositions()
    {
        std::vector<float> positions(kModuleTreeParameterCount);
        for (uint32_t id = 0; id < kModuleTreeParameterCount; ++id)
            positions[id] = processor->GetParameter(id);
        return positions;
    }
};
} // namespace

TEST_F(OwnParameterTable, IdsAnswerTheNamesOfTheTableInOrder)
{
    ASSERT_EQ(kExpectedNames.size(), 147u);
    ASSERT_EQ(processor->GetNumOwnParameters(), 147u);
    for (uint32_t k = 0; k < 147; ++k)
        EXPECT_EQ(NameOf(kOwnParameterFirstId + k), kExpectedNames[k]) << kOwnParameterFirstId + k;
    EXPECT_EQ(std::set<std::string>(kExpectedNames.begin(), kExpectedNames.end()).size(), 147u);
}

TEST_F(OwnParameterTable, NamedIdsMatchTheirEntries)
{
    struct Case
    {
        uint32_t id;
        const char* name;
    };
    const Case cases[] = {
        {kPanicParameterId, "Panic"},
        {kPresetLoadingParameterId, "PresetLoading"},
        {kSynthMasterVolumeId, "Synth_Master_Volume"},
        {kMtsRetuningModeId, "MTS_Retuning_Mode"},
        {kMpePitchBendFirstId, "MPE_PitchBend_0"},
        {kMpeBrightnessFirstId + 15, "MPE_Brightness_15"},
        {kLayerPartsRoutingId, "LayerPartsRouting"},
        {kSynth2SampleFilePathFirstId + 5, "Synth2_Engine_SampleFilePath6"},
        {kTremoloOnFirstId + 3, "Tremolo_OnB2"},
        {kMasterTuneId, "Master Tune"},
        {kMicIsStereoFirstId + 2, "MultiSample2_Mic1_IsStereo"},
        {kArpSeqOnId, "ArpSeq_On"},
        {kMulticoreId, "Multicore"},
        {kBypassFirstId + 2, "Synth1_Bypass"},
        {kSoloFirstId + 3, "Synth2_Solo"},
        {kAssignedDestinationsId, "AssignedDestinations"},
        {kPlayedZoneFirstId + 1, "MultiSample2_PlayedZone"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameOf(c.id), c.name) << c.id;
}

TEST_F(OwnParameterTable, KindsAndRangesGiveTheirValues)
{
    struct Case
    {
        uint32_t id;
        float position;
        float value;
    };
    // The exponential mappings: min + (max - min) (e^(k p) - 1) / (e^k - 1).
    const auto exponential = [](float low, float high, float k, float p) {
        return low + (high - low) * (std::exp(k * p) - 1.0f) / (std::exp(k) - 1.0f);
    };
    const Case cases[] = {
        {kPitchBendId, 0.0f, -1.0f},
        {kPitchBendId, 0.5f, 0.0f},
        {kPitchBendId, 1.0f, 1.0f},
        {kCtrlModWheelId, 0.3f, 0.3f},
        {kPanicParameterId, 0.49f, 0.0f},
        {kPanicParameterId, 0.5f, 1.0f},
        {kSynthMasterVolumeId, 0.0f, -60.0f},
        {kSynthMasterVolumeId, 1.0f, 0.0f},
        {kSynthMasterVolumeId, 0.5f, exponential(-60.0f, 0.0f, -3.0f, 0.5f)},
        {kMpePitchRangeId, 0.0f, 2.0f},
        {kMpePitchRangeId, 1.0f, 96.0f},
        {kMpeSlideModeId, 0.7f, 2.0f},
        {kMpePitchBendFirstId + 9, 0.25f, -0.5f},
        {kMpeAftertouchFirstId + 3, 0.6f, 0.6f},
        {kPolyphonyId, 1.0f, 10.0f},
        {kPolyphonyId, 0.5f, 5.0f},
        {kPitchBendRangeId, 0.0f, 1.0f},
        {kPitchBendRangeId, 1.0f, 36.0f},
        {kMasterTuneId, 0.0f, 400.0f / 440.0f},
        {kMasterTuneId, 0.5f, 1.0f},
        {kMasterTuneId, 1.0f, 480.0f / 440.0f},
        {kMasterVolumeId, 0.0f, -70.0f},
        {kMasterVolumeId, 1.0f, 12.0f},
        {kMasterVolumeId, 0.5f, exponential(-70.0f, 12.0f, -2.0f, 0.5f)},
        {kArpSeqArpModeInternalId, 1.0f, 5.0f},
        {kPolyMaxAllowedCpuId, 0.25f, 25.0f},
        {kLimitedPolyphonyDisplayId, 0.0f, 1.0f},
        {kLimitedPolyphonyDisplayId, 1.0f, 32.0f},
        {kLayersMorphModeId, 0.4f, 1.0f},
        {kLayersMorphModeId, 1.0f, 2.0f},
        {kAllFxEnableId, 1.0f, 1.0f},
        {kAssignedSourcesId, 0.125f, 0.125f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ValueAt(c.id, c.position), c.value, 1e-4f * std::max(1.0f, std::fabs(c.value)))
            << NameOf(c.id) << " at " << c.position;
}

TEST_F(OwnParameterTable, EntriesStartAtPositionZeroExceptTheCentredOnes)
{
    for (uint32_t id = kOwnParameterFirstId; id < kOwnParameterEndId; ++id)
    {
        const bool pitchBend = id >= kMpePitchBendFirstId && id < kMpePitchBendFirstId + 16;
        // 0 dB is the top of the master volume's range; a pitch bend of 0 its centre.
        const float expected = id == kSynthMasterVolumeId ? 1.0f : pitchBend ? 0.5f : 0.0f;
        EXPECT_FLOAT_EQ(processor->GetParameter(id), expected) << NameOf(id);
    }
    EXPECT_EQ(Own(kSynthMasterVolumeId).GetValue(), 0.0f);
    EXPECT_EQ(Own(kMpePitchBendFirstId + 15).GetValue(), 0.0f);
}

TEST_F(OwnParameterTable, SynthMasterVolumeReadsItsZeroDecibelPositionBeforeAnySet)
{
    // The plain value is the newer side until something reads the position.
    EXPECT_EQ(Own(kSynthMasterVolumeId).state, Quilvane::dsp::ModuleParam::kValueNewer);
    EXPECT_FLOAT_EQ(processor->GetParameter(kSynthMasterVolumeId), 1.0f);
    EXPECT_EQ(Own(kSynthMasterVolumeId).state, Quilvane::dsp::ModuleParam::kClean);
    EXPECT_EQ(Own(kSynthMasterVolumeId).GetValue(), 0.0f);
}

TEST_F(OwnParameterTable, DrivingEntriesForwardTheirPositionToTheirTargets)
{
    struct Case
    {
        uint32_t id;
        std::vector<std::pair<uint32_t, const char*>> targets;
    };
    const Case cases[] = {
        {kCtrlModWheelId, {{16722, "Modwheel"}}},
        {kCtrlSustainOnOffId, {{19710, "ArpSeq_Hold"}}},
        {kMtsRetuningModeId, {{16787, "Glider_Continuous_Tuning"}}},
        {kVeloAmpAmountId,
         {{19147, "Synth1_VeloModAmount"},
          {19488, "Synth2_VeloModAmount"},
          {18752, "MultiSample1_VeloModAmount"},
          {18806, "MultiSample2_VeloModAmount"}}},
        {kAllFxEnableId, {{17742, "LayerA_FX_Enable"}, {18698, "LayerB_FX_Enable"}, {19661, "MasterFX_FX_Enable"}}},
        {kLayerAFilterEnvPolyId, {{16769, "LayerAVCFPoly"}}},
        {kLayerBFilterEnvPolyId, {{16770, "LayerBVCFPoly"}}},
        {kLayersMorphModeId, {{17744, "LayerA_Morph_Mode"}, {18700, "LayerB_Morph_Mode"}}},
    };
    for (const Case& c : cases)
    {
        const std::vector<float> before = TreePositions();
        processor->SetParameter(c.id, 1.0f);
        std::vector<float> expected = before;
        for (const auto& [target, name] : c.targets)
        {
            EXPECT_EQ(NameOf(target), name);
            expected[target] = 1.0f;
        }
        EXPECT_EQ(TreePositions(), expected) << NameOf(c.id) << " drives exactly its targets";
        EXPECT_EQ(processor->GetConnections(c.id - kOwnParameterFirstId).size(), c.targets.size());
    }
}

TEST_F(OwnParameterTable, OtherEntriesDriveNothing)
{
    const std::vector<float> before = TreePositions();
    std::set<uint32_t> driving;
    for (const OwnConnection& connection : OwnConnections())
        driving.insert(connection.id);
    EXPECT_EQ(driving.size(), 8u);
    for (uint32_t id = kOwnParameterFirstId; id < kOwnParameterEndId; ++id)
    {
        if (driving.count(id) == 0)
            processor->SetParameter(id, 0.75f);
    }
    EXPECT_EQ(TreePositions(), before);
}

TEST_F(OwnParameterTable, PlainValuesForwardTheirPositionToTargets)
{
    processor->SetParameterValue(kLayersMorphModeId, 2.0f);
    EXPECT_EQ(processor->GetParameter(kLayersMorphModeId), 1.0f);
    EXPECT_EQ(processor->GetParameter(17744), 1.0f);
    EXPECT_EQ(processor->GetParameter(18700), 1.0f);

    processor->SetParameterValue(kVeloAmpAmountId, 0.25f);
    for (uint32_t target : {19147u, 19488u, 18752u, 18806u})
        EXPECT_EQ(processor->GetParameter(target), 0.25f) << target;

    // An entry without connections only keeps its value.
    processor->SetParameterValue(kMasterVolumeId, 12.0f);
    EXPECT_FLOAT_EQ(processor->GetParameter(kMasterVolumeId), 1.0f);
}

TEST_F(OwnParameterTable, ChangedFlagsFollowRealChangesUntilCleared)
{
    const uint32_t own = kPolyphonyId - kOwnParameterFirstId;
    processor->ClearChanged(false);
    processor->SetParameter(kPolyphonyId, 0.0f);
    EXPECT_FALSE(processor->IsOwnChanged(own)) << "the same position is no change";
    EXPECT_FALSE(processor->IsAnyOwnChanged());

    processor->SetParameter(kPolyphonyId, 0.3f);
    processor->SetParameter(kPolyphonyId, 0.0f);
    EXPECT_TRUE(processor->IsOwnChanged(own)) << "changed and back within one block stays marked";
    EXPECT_TRUE(processor->IsAnyOwnChanged());

    processor->EndAudioPass();
    EXPECT_FALSE(processor->IsOwnChanged(own));
    EXPECT_FALSE(processor->IsAnyOwnChanged());

    processor->SetParameterValue(kPolyphonyId, 0.0f);
    EXPECT_FALSE(processor->IsOwnChanged(own)) << "the same plain value is no change";
    processor->SetParameterValue(kPolyphonyId, 4.0f);
    EXPECT_TRUE(processor->IsOwnChanged(own));
    EXPECT_EQ(processor->GetOwnParam(own).GetValue(), 4.0f);
}

TEST_F(OwnParameterTable, SpecsBuildTheirGroupsInIdOrder)
{
    EXPECT_EQ(OwnHostControlSpecs().size(), kOwnHostControlCount);
    EXPECT_EQ(OwnMpeSpecs().size(), kOwnMpeCount);
    EXPECT_EQ(OwnProductSpecs().size(), kOwnProductCount);
    EXPECT_EQ(kOwnHostControlCount + kOwnMpeCount + kOwnProductCount, kOwnParameterCount);
    EXPECT_EQ(kFirstDataParameterId, 20096u);
    EXPECT_EQ(kLastDataParameterId, 20115u);
}
