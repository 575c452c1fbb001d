// The transposes of a layer's parts, heard through the whole processor: a
// held A4 through a synth part (a virtual-analog sine) and through a sample
// part (an SFZ instrument of a 440 Hz sine rooted at A4), measured by its
// zero crossings after each setting. The layer hands its tuning to its parts
// in every control pass: what a part holds of it is the layer's value, and
// the contents keep hosts and presets from writing those copies.

#include "ModuleHarness.h"
#include "SampleFilesSupport.h"
#include "VornakHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using namespace vornaktest;
using harness::kRate;

/** Layer B's first part (Synth1) heard alone as a sine at the key, and layer
    A's first part (MultiSample1), each at unity, filters and effects off. */
const Setting kPlain[] = {
    {"MasterVolume", 0.3f, true},
    {"Synth_Master_Volume", 0.0f},
    {"LayerA_Volume", 0.0f},
    {"LayerA_Part1Volume", 1.0f, true},
    {"LayerA_FilterOn1", 0.0f},
    {"LayerA_FilterOn2", 0.0f},
    {"LayerA_FX_Enable", 0.0f},
    {"LayerB_Volume", 0.0f},
    {"LayerB_Part1Volume", 1.0f},
    {"LayerB_Filter_Part1Pan", 0.5f},
    {"LayerB_FilterOn1", 0.0f},
    {"LayerB_FilterOn2", 0.0f},
    {"LayerB_FX_Enable", 0.0f},
    {"Synth1_Volume", 0.0f},
    {"Synth1_VCAEnv_Attack", 0.0f, true},
    {"Synth1_VCAEnv_ADSR_Sustain", 1.0f, true},
    {"Synth1_Engine_Coarse", 0.0f},
    {"Synth1_Engine_Fine", 0.0f},
    {"Synth1_Engine_KeyTrack", 1.0f, true},
    {"Synth1_Engine_Master Tune Factor", 1.0f},
    {"Synth1_Engine_VA3Osc_Osc1Wave", 0.0f},
    {"Synth1_Engine_VA3Osc_Osc1Range", 0.0f},
    {"Synth1_Engine_VA3Osc_Osc1Volume", 0.0f},
    {"Synth1_Engine_VA3Osc_Osc2Volume", -70.0f},
    {"Synth1_Engine_VA3Osc_Osc3Volume", -70.0f},
    {"MultiSample1_Volume", 0.0f},
    {"MultiSample1_CoarseInternal", 0.5f, true},
    {"MultiSample1_Engine_SFZVoicePlayer_Coarse", 0.0f},
    {"MultiSample1_VCAEnv_ADSR_Sustain", 1.0f, true},
    {"MultiSample1_Engine_SFZVoicePlayer_AmpSustain", 1.0f, true},
};

/** The pitch of a held A4 after `name` was set to `semitones`. */
double HeardPitch(VornakHost& host, const char* name, float semitones)
{
    host.SetPlain(host.Id(name), semitones);
    host.Slice();
    host.Midi(0x90, 69, 100);
    std::vector<float> heard;
    for (std::size_t done = 0; done < 12288; done += host.Frames())
    {
        host.Slice();
        heard.insert(heard.end(), host.Output(0).begin(), host.Output(0).begin() + host.Frames());
    }
    host.Midi(0x80, 69, 0);
    for (int i = 0; i < 40; ++i)
        host.Slice();
    return harness::ZeroCrossingFrequency(heard, kRate, 4096);
}

double Expected(float semitones)
{
    return 440.0 * std::pow(2.0, semitones / 12.0);
}

/** What each part of a layer plays: the layer's transpose and the part's own
    coarse tune follow their knobs at 0, -12 and +7 st; the part's copies of
    the layer's tuning (its "LayerTuning" values) take the layer's value
    again whatever was written there, so they are no transpose of their own. */
void ExpectTheTransposesOfALayer(VornakHost& host, const char* layerTuning, const char* coarse,
                                 const std::vector<const char*>& handed)
{
    for (const char* knob : {layerTuning, coarse})
        for (const float semitones : {0.0f, -12.0f, 7.0f})
        {
            EXPECT_NEAR(HeardPitch(host, knob, semitones), Expected(semitones), Expected(semitones) * 2e-3)
                << knob << " at " << semitones << " st";
            host.SetPlain(host.Id(knob), 0.0f);
        }
    for (const char* copy : handed)
        for (const float layer : {-12.0f, 7.0f})
        {
            host.SetPlain(host.Id(copy), 12.0f);
            EXPECT_NEAR(HeardPitch(host, layerTuning, layer), Expected(layer), Expected(layer) * 2e-3)
                << copy << " written +12 st, the layer at " << layer << " st";
            host.SetPlain(host.Id(copy), 5.0f);
            EXPECT_NEAR(HeardPitch(host, layerTuning, layer), Expected(layer), Expected(layer) * 2e-3)
                << copy << " written +5 st after the layer's change";
            host.SetPlain(host.Id(layerTuning), 0.0f);
        }
}
} // namespace

TEST(TransposeThroughProcessor, ThePitchFollowsTheLayersTransposeAndEachPartsCoarseTune)
{
    SKIP_WITHOUT_TOOL("sox");
    VornakHost host(kRate);
    host.Apply(kPlain);
    host.LoadPreset();
    host.Slice();
    {
        SCOPED_TRACE("synth part");
        ExpectTheTransposesOfALayer(host, "LayerB_Tuning", "Synth1_Engine_Coarse", {"Synth1_LayerTuning"});
    }

    // The synth part silent, the sample part alone.
    host.SetPlain(host.Id("LayerB_Volume"), -70.0f);
    const std::string sample = samplefiles::MakeSine("transpose.wav", 48000, 1, "3");
    ASSERT_FALSE(sample.empty());
    const std::string folder = sample.substr(0, sample.rfind('/'));
    const samplefiles::ScopedSampleFolders confined({folder});
    const std::string instrument = folder + "/Transpose.sfz";
    std::ofstream(instrument) << "<region> sample=transpose.wav lokey=0 hikey=127 pitch_keycenter=69 "
                                 "amp_veltrack=0 loop_mode=loop_continuous\n";
    ASSERT_TRUE(host.SetData(host.Id("MultiSample1_Mic1_FilePath"), instrument).first);
    const SFZPlayerPool& pool = host.Engine().GetMultiSample1().GetEngine().mFullPool;
    ASSERT_TRUE(host.SliceUntil([&] { return pool.State(0) == LoadState::Loaded; }));
    {
        SCOPED_TRACE("sample part");
        ExpectTheTransposesOfALayer(host, "LayerA_Tuning", "MultiSample1_Engine_SFZVoicePlayer_Coarse",
                                    {"MultiSample1_LayerTuning", "MultiSample1_Engine_SFZVoicePlayer_LayerTuning"});
    }
}
