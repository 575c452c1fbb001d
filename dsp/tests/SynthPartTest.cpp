// The synth part of a layer, from the bottom up: the DC blocker, the exact
// gain fades, the oscillator engines behind their output adapters, the
// per-voice engine variant (engine choice, tuning links, fades, bypass,
// stereo copy, output stage), the synth engine (started voices, round
// robin, frequencies, stereo test, display values), the per-voice amplifier
// and the single-part engine that the layer drives (notes through all four
// engines at their pitch and level, engine switching while a note sounds,
// the 10 ms part bypass, the split render, the parameter names).

#include "LayerJobBlock.h"
#include "ModuleHarness.h"
#include "SynthPartTestRig.h"
#include "../../basictools/tests/LogLinesCapture.h"

#include "samples/SmartSampleData.h"
#include "synth/DCBlockerN.h"
#include "synth/EngineVariant.h"
#include "synth/SinglePartEngine.h"
#include "synth/StepFade.h"
#include "synth/SynthEngine.h"
#include "synth/VCA.h"
#include "synth/WavetableLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace synthparttest;

namespace
{
using Quilvane::dsp::AlignedFloatVector;
using Quilvane::dsp::ProcessContext;
using Quilvane::Processor::EngineVariant;
using Quilvane::Processor::SynthEngine;
using Quilvane::Processor::SynthEngines;
using Quilvane::Processor::VCA;
using Quilvane::Processor::VoiceIndexList;

constexpr float kDb15 = 0.17782794f;

// Part positions (the engine variant's, then the part's own).
constexpr std::uint32_t kModuleType = 312;
constexpr std::uint32_t kBypass = 313;
constexpr std::uint32_t kCrossfadeOnBypass = 315;
constexpr std::uint32_t kFadeOnModuleChange = 316;
constexpr std::uint32_t kModuleTypeInternal = 317;
constexpr std::uint32_t kCoarse = 319;
constexpr std::uint32_t kLayerTuning = 320;
constexpr std::uint32_t kCoarseInternal = 321;
constexpr std::uint32_t kFine = 322;
constexpr std::uint32_t kKeyTrack = 323;
constexpr std::uint32_t kClusterWindowInternal = 326;
constexpr std::uint32_t kClusterSelectInternal = 327;
constexpr std::uint32_t kRootNote1 = 328;
constexpr std::uint32_t kSizeModeInternal = 334;
constexpr std::uint32_t kPresetLoading = 335;
constexpr std::uint32_t kPartVolume = 337;
constexpr std::uint32_t kPartVeloModAmount = 338;
constexpr std::uint32_t kPartBypass = 340;

// Engine parameters as variant positions.
constexpr std::uint32_t kVa = 0;
constexpr std::uint32_t kWt = 49;
constexpr std::uint32_t kSg = 90;
constexpr std::uint32_t kHa = 258;

/** A synth part with its inputs and outputs, as the layer drives it: every
    voice's amplitude signal at 1, no volume modulation. */
struct PartRig
{
    explicit PartRig(float rate = 48000.0f, std::uint32_t block = 64, const char* name = "Synth1")
        : part(std::make_unique<SynthEngines>(name)), sampleRate(rate), blockSize(block), outputs(32, block)
    {
        inputs.assign(SynthEngines::kInputCount, nullptr);
        for (std::uint32_t v = 0; v < 16; ++v)
        {
            amplitude.emplace_back(block, 1.0f);
            volumeMod.emplace_back(block, 0.0f, 0.0f);
        }
        for (std::uint32_t v = 0; v < 16; ++v)
        {
            inputs[1792 + 4 * v + 2] = amplitude[v].data();
            inputs[1792 + 4 * v + 3] = volumeMod[v].data();
        }
        context.inputs = inputs.data();
        context.inputCount = SynthEngines::kInputCount;
        context.outputs = outputs.pointers.data();
        context.outputCount = 32;
        context.frameCount = block;
        part->SetVoiceFinishedTest({[](void*, std::uint32_t) { return false; }, nullptr});
        Neutral();
    }

    /** Neutral tuning and unity amplification: the preset values a plain
        patch would hold. */
    void Neutral()
    {
        part->SetParameterValue(kPartVolume, 0.0f);
        part->SetParameterValue(kPartVeloModAmount, 0.0f);
        part->SetParameterValue(kCoarse, 0.0f);
        part->SetParameterValue(kFine, 0.0f);
        part->SetParameter(kKeyTrack, 1.0f);
        part->SetLayerTuning(0.0f);
        // Virtual-analog: oscillator 1 a sine at the key, the others silent.
        for (std::uint32_t p : {16u, 17u, 18u, 29u, 30u, 31u, 32u})
            part->SetParameterValue(kVa + p, 0.0f);
        part->SetParameterValue(kVa + 19, 0.0f);
        // Wavetable: main oscillator at 0 dB, modulator silent.
        part->SetParameterValue(kWt + 34, 0.0f);
        part->SetParameterValue(kWt + 35, -70.0f);
        // Sample: at 0 dB; slot 1's root is A4.
        part->SetParameterValue(kSg + 142, 0.0f);
        part->SetParameterValue(kSg + 143, -70.0f);
        part->SetParameterValue(kRootNote1, 69.0f);
        // Harmonic: one partial at 0 dB, centred.
        part->SetParameterValue(kHa + 13, 1.0f);
        part->SetParameterValue(kHa + 35, 0.0f);
        part->SetParameterValue(kHa + 1, 6.0f);
        part->SetParameterValue(kHa + 0, 1.0f);
        part->SetParameterValue(kHa + 3, 0.0f);
        part->SetParameterValue(kHa + 6, 0.0f);
        part->SetParameter(kHa + 29, 0.5f);
        part->SetParameter(kHa + 30, 0.5f);
        part->SetParameter(kHa + 53, 0.0f); // no partial selection, cluster or Shepard layout
    }

    void Prepare() { part->Prepare(blockSize, sampleRate); }

    /** One block of the listed voices; appends voice `watch`'s two channels. */
    void Block(const std::vector<std::uint32_t>& voices, std::uint32_t watch = 0)
    {
        PushFrequencies();
        const VoiceIndexList list{voices.data(), static_cast<std::uint32_t>(voices.size())};
        part->ProcessVoices(context, list);
        Record(watch);
    }

    /** The same block through the split render. */
    void SplitBlock(const std::vector<std::uint32_t>& voices, std::uint32_t watch = 0)
    {
        PushFrequencies();
        const VoiceIndexList list{voices.data(), static_cast<std::uint32_t>(voices.size())};
        part->PrepareVoices(context, list);
        for (const std::uint32_t v : voices)
            part->RenderOneVoice(context, v);
        part->ClearChangedFlags();
        Record(watch);
    }

    /** The processor gives every sounding voice its frequency each block. */
    void PushFrequencies()
    {
        for (std::uint32_t v = 0; v < 16; ++v)
            if (frequency[v] > 0.0f)
                part->GetEngine().SetVoiceFrequency(v, frequency[v]);
    }

    void Record(std::uint32_t watch)
    {
        for (std::uint32_t c = 0; c < 2; ++c)
            heard[c].insert(heard[c].end(), outputs.buffers[2 * watch + c].begin(),
                            outputs.buffers[2 * watch + c].begin() + blockSize);
    }

    void Play(std::uint32_t frames, const std::vector<std::uint32_t>& voices = {0}, std::uint32_t watch = 0)
    {
        for (std::uint32_t n = 0; n < frames; n += blockSize)
            Block(voices, watch);
    }

    /** Note-on of a voice at a frequency (what the processor does). */
    void Start(std::uint32_t voice, std::uint8_t note, float hertz, std::uint8_t velocity = 100, bool legato = false)
    {
        part->StartVoice(voice, note, velocity, legato);
        frequency[voice] = hertz;
        part->GetEngine().SetVoiceFrequency(voice, hertz);
    }

    std::unique_ptr<SynthEngines> part;
    float sampleRate;
    std::uint32_t blockSize;
    std::vector<PartChannel> amplitude;
    std::vector<PartChannel> volumeMod;
    std::vector<float*> inputs;
    Outputs outputs;
    ProcessContext context;
    std::array<std::vector<float>, 2> heard;
    std::array<float, 16> frequency{};
};

/** The loader's built-in four-frame table (sine first), made once. */
const std::vector<Quilvane::dsp::MipMapFrame>& BuiltInTable()
{
    static const std::vector<Quilvane::dsp::MipMapFrame> table = [] {
        Quilvane::ChromalyShared::WavetableLoader loader;
        loader.mPath.clear();
        EXPECT_TRUE(loader.Load());
        return std::move(loader.mMipMaps);
    }();
    return table;
}

/** One second of a 440 Hz sine, in memory. */
const Quilvane::dsp::SmartSampleData& SineSample()
{
    static const auto sample = [] {
        std::vector<float> x(48000);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 440.0 * double(i) / 48000.0));
        return std::make_unique<Quilvane::dsp::SmartSampleData>(x, Quilvane::SF_INSTRUMENT{}, 48000.0f);
    }();
    return *sample;
}

/** Gives every voice of a part the wavetable and the sample. */
void LoadSources(SynthEngines& part)
{
    const auto& table = BuiltInTable();
    for (std::uint32_t v = 0; v < 16; ++v)
    {
        EngineVariant& voice = part.GetEngine().GetVoice(v);
        voice.Wavetable().Engine().SetWavetable(table.data(), table.data() + table.size());
        voice.SampleGranular().Engine().SetSlotSample(&SineSample(), 0);
    }
}

using harness::MaxStep;

// ---------------------------------------------------------------------------
// Engine variant

TEST(EngineVariant, ParameterLayoutAndNames)
{
    EngineVariant variant;
    EXPECT_EQ(variant.GetNumParameters(), 335u);
    EXPECT_EQ(variant.GetChildParameterCount(), 312u);
    EXPECT_EQ(variant.numInputs, 112u);
    EXPECT_EQ(variant.numOutputs, 2u);
    struct Case
    {
        std::uint32_t position;
        const char* name;
    };
    const Case cases[] = {
        {0, "Engine_VA3Osc_Unison_Mode"},
        {8, "Engine_VA3Osc_Freq"},
        {48, "Engine_VA3Osc_CrossModConnected"},
        {49, "Engine_WTOsc_Unison_Mode"},
        {57, "Engine_WTOsc_Freq"},
        {89, "Engine_WTOsc_DoubleCrossModConnected"},
        {90, "Engine_SampleGranularOsc_Unison_Mode"},
        {98, "Engine_SampleGranularOsc_GranularPhaseHelper_Mode"},
        {112, "Engine_SampleGranularOsc_Start"},
        {258, "Engine_HarmonicOsc_HarmNb"},
        {311, "Engine_HarmonicOsc_EnableEffect"},
        {312, "Engine_ModuleType"},
        {316, "Engine_FadeOnModuleChange"},
        {317, "Engine_ModuleType_Internal"},
        {318, "Engine_Master Tune Factor"},
        {321, "Engine_CoarseInternal"},
        {326, "Engine_HarmonicOsc_ClusterWindow_Internal"},
        {328, "Engine_SampleGranularOsc_Slot1_RootNote_Internal"},
        {333, "Engine_SampleGranularOsc_Slot6_RootNote_Internal"},
        {334, "Engine_SampleGranularOsc_SizeMode_Internal"},
    };
    for (const Case& c : cases)
    {
        std::string name;
        variant.GetParameterName(c.position, name);
        EXPECT_EQ(name, c.name) << c.position;
    }
    // The killers present their engines' parameters under the same names.
    std::string killer;
    std::string engine;
    variant.VirtualAnalog().GetParameterName(8, killer);
    variant.VirtualAnalog().Engine().GetParameterName(8, engine);
    EXPECT_EQ(killer, engine);
    EXPECT_EQ(variant.Harmonic().GetNumParameters(), 54u);
    EXPECT_EQ(variant.SampleGranular().numInputs, 34u);

    testsupport::LogLinesCapture log({"audio_engine"});
    std::string beyond;
    variant.GetParameterName(335, beyond);
    EXPECT_TRUE(beyond.empty());
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("paramId 335 out of bounds").size(), 1u);
    }
}

TEST(EngineVariant, ConstructionConfiguresRangesLinksAndEngineDefaults)
{
    EngineVariant variant;
    struct Case
    {
        std::uint32_t position;
        float value;
    };
    const Case values[] = {
        {318, 1.0f},       {kVa + 45, 1.0f}, {kWt + 36, 1.0f}, {kSg + 137, 1.0f},  {kHa + 49, 1.0f},  {325, 1.0f},
        {kVa + 25, 0.0f},  {kWt + 21, 1.0f}, {kWt + 25, 0.0f}, {kSg + 165, 1.0f},  {kVa + 9, -24.0f}, {kVa + 2, 0.0f},
        {kSg + 10, 0.05f}, {kVa + 22, 0.5f}, {kWt + 30, 0.0f}, {kVa + 26, -70.0f},
    };
    for (const Case& c : values)
        EXPECT_NEAR(variant.GetParameterValue(c.position), c.value, 1e-5) << c.position;
    for (const std::uint32_t p : {kVa + 11u, kWt + 11u, kSg + 27u, kHa + 47u})
        EXPECT_EQ(variant.GetParameter(p), 1.0f) << "Scale reaches the engines " << p;
    EXPECT_EQ(variant.GetParameter(kSg + 150), 1.0f) << "FXOn";
    EXPECT_EQ(variant.GetParameter(kHa + 53), 1.0f) << "EnableEffect";
    EXPECT_EQ(variant.GetDCBlocker().GetParameterValue(0), 2.0f);

    // A linked parameter reaches the four engines with the same plain value.
    variant.SetParameterValue(kFine, 0.25f);
    variant.SetParameterValue(318, 1.5f);
    for (const std::uint32_t p : {kVa + 12, kWt + 12, kSg + 28, kHa + 45})
        EXPECT_NEAR(variant.GetParameterValue(p), 0.25f, 1e-6) << p;
    for (const std::uint32_t p : {kVa + 45, kWt + 36, kSg + 137, kHa + 49})
        EXPECT_NEAR(variant.GetParameterValue(p), 1.5f, 1e-6) << p;
}

/** A prepared variant at 48 kHz on a context without modulation inputs. */
struct VariantRig
{
    explicit VariantRig(std::uint32_t block = 64) : outputs(2, block)
    {
        inputs.assign(112, nullptr);
        context.inputs = inputs.data();
        context.inputCount = 112;
        context.outputs = outputs.pointers.data();
        context.outputCount = 2;
        context.frameCount = block;
        variant.Prepare(block, 48000.0f);
    }
    void Block() { Quilvane::dsp::RunModule(variant, context); }
    EngineVariant variant;
    std::vector<float*> inputs;
    Outputs outputs;
    ProcessContext context;
};

TEST(EngineVariant, InternalTypeSelectsTheEngineAndTheGranularSwitch)
{
    struct Case
    {
        float internal;
        float type;
        float granularOn;
    };
    const Case cases[] = {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {4, 2, 0}, {0, 0, 1}};
    VariantRig rig;
    rig.variant.SetParameter(kSg + 116, 0.5f);
    for (const Case& c : cases)
    {
        rig.variant.SetParameterValue(kModuleTypeInternal, c.internal);
        rig.Block();
        EXPECT_EQ(rig.variant.GetParameterValue(kModuleType), c.type) << c.internal;
        EXPECT_EQ(rig.variant.GetParameter(kSg + 116), c.granularOn) << c.internal;
        EXPECT_EQ(rig.variant.GetCurrentAlternative(), c.type) << c.internal;
    }
}

TEST(EngineVariant, CoarseAndLayerTuningSumIntoTheFourEnginesClamped)
{
    struct Case
    {
        float coarse;
        float layer;
        float expected;
    };
    const Case cases[] = {{20, 10, 24}, {-20, -10, -24}, {3, -5, -2}, {12, 12, 24}, {0, 0, 0}};
    VariantRig rig;
    for (const Case& c : cases)
    {
        rig.variant.SetParameterValue(kCoarse, c.coarse);
        rig.variant.SetParameterValue(kLayerTuning, c.layer);
        rig.Block();
        EXPECT_NEAR(rig.variant.GetParameterValue(kCoarseInternal), c.expected, 1e-5);
        for (const std::uint32_t p : {kVa + 9, kWt + 9, kSg + 25, kHa + 44})
            EXPECT_NEAR(rig.variant.GetParameterValue(p), c.expected, 1e-5) << c.coarse << " " << c.layer << " " << p;
    }
}

TEST(EngineVariant, ClusterValuesAreRoundedAndSentOnlyWhileTheHarmonicEnginePlays)
{
    VariantRig rig;
    rig.variant.SetParameterValue(kClusterWindowInternal, 3.49f);
    rig.variant.SetParameterValue(kClusterSelectInternal, 3.5f);
    rig.Block();
    EXPECT_NE(rig.variant.GetParameterValue(kHa + 17), 3.0f) << "the virtual-analog engine plays";
    rig.variant.SetParameterValue(kModuleTypeInternal, 3.0f);
    rig.Block();
    EXPECT_EQ(rig.variant.GetParameterValue(kHa + 17), 3.0f);
    EXPECT_EQ(rig.variant.GetParameterValue(kHa + 16), 4.0f);
    // Re-sent every block: a value written behind the variant's back is restored.
    rig.variant.SetParameterValue(kHa + 17, 9.0f);
    rig.Block();
    EXPECT_EQ(rig.variant.GetParameterValue(kHa + 17), 3.0f);
}

TEST(EngineVariant, RootNotesAndSizeModeReachTheSampleEngine)
{
    struct Case
    {
        std::uint32_t slot;
        float note;
        double hertz;
    };
    const Case cases[] = {{1, 69, 440.0}, {2, 0, 8.1758}, {6, 127, 12543.85}, {3, 60, 261.6256}};
    VariantRig rig;
    for (const Case& c : cases)
        rig.variant.SetParameterValue(kRootNote1 + c.slot - 1, c.note);
    rig.variant.SetParameterValue(kSizeModeInternal, 3.0f);
    rig.Block();
    for (const Case& c : cases)
        EXPECT_NEAR(rig.variant.GetParameterValue(kSg + 41 + c.slot), c.hertz, c.hertz * 1e-5) << c.slot;
    EXPECT_EQ(rig.variant.GetParameterValue(kSg + 125), 3.0f);
}

TEST(EngineVariant, OneOwnValueChangedAloneAfterQuietBlocksReachesItsEngine)
{
    // Each own value the control pass hands on, changed by itself after
    // blocks in which nothing changed, arrives in the next block.
    struct Case
    {
        std::uint32_t own;
        float value;
        std::uint32_t destination;
        double expected;
    };
    const Case cases[] = {
        {kRootNote1, 70.0f, kSg + 42, 466.1638},      {kRootNote1 + 1, 61.0f, kSg + 43, 277.1826},
        {kRootNote1 + 2, 62.0f, kSg + 44, 293.6648},  {kRootNote1 + 3, 63.0f, kSg + 45, 311.127},
        {kRootNote1 + 4, 64.0f, kSg + 46, 329.6276},  {kRootNote1 + 5, 65.0f, kSg + 47, 349.2282},
        {kSizeModeInternal, 2.0f, kSg + 125, 2.0},    {kCoarse, 5.0f, kCoarseInternal, 5.0},
        {kLayerTuning, -3.0f, kCoarseInternal, -3.0}, {kModuleTypeInternal, 2.0f, kModuleType, 2.0},
    };
    for (const Case& c : cases)
    {
        VariantRig rig;
        rig.variant.SetParameterValue(kCoarse, 0.0f);
        rig.variant.SetParameterValue(kLayerTuning, 0.0f);
        for (int b = 0; b < 20; ++b)
            rig.Block();
        rig.variant.SetParameterValue(c.own, c.value);
        rig.Block();
        EXPECT_NEAR(rig.variant.GetParameterValue(c.destination), c.expected, std::fabs(c.expected) * 1e-5 + 1e-6)
            << "own " << c.own;
    }
}

TEST(EngineVariant, CrossfadeOnBypassSwitchedAloneAfterQuietBlocksSetsTheBypassFadeAtOnce)
{
    // Each step changes the crossfade switch by itself after quiet blocks,
    // while playing unbypassed: switched on, the fade rests at full gain so
    // that the next bypass fades; switched off, it rests at 0.
    struct Step
    {
        float crossfade;
        float expected;
    };
    const Step steps[] = {{1.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
    VariantRig rig;
    for (int b = 0; b < 20; ++b)
        rig.Block();
    ASSERT_EQ(rig.variant.GetBypassFade().Current(), 0.0f);
    for (const Step& s : steps)
    {
        rig.variant.SetParameterValue(kCrossfadeOnBypass, s.crossfade);
        rig.Block();
        EXPECT_EQ(rig.variant.GetBypassFade().Current(), s.expected) << "crossfade " << s.crossfade;
        EXPECT_FALSE(rig.variant.GetBypassFade().Moving()) << "crossfade " << s.crossfade;
        for (int b = 0; b < 20; ++b)
            rig.Block();
        EXPECT_EQ(rig.variant.GetBypassFade().Current(), s.expected) << "crossfade " << s.crossfade;
    }
}

TEST(EngineVariant, FadeOnModuleChangeTakesExactlyTwelveHundredFramesEachWayAt48k)
{
    // Divisors of 1200 show the exact count; 64 shows the switch in the block
    // where the gain reaches 0.
    for (const std::uint32_t block : {48u, 100u, 64u})
    {
        VariantRig rig(block);
        rig.variant.SetParameterValue(kFadeOnModuleChange, 1.0f);
        rig.Block();
        rig.variant.SetParameterValue(kModuleType, 1.0f);
        std::uint32_t frames = 0;
        bool switched = false;
        while (frames < 5000 && !switched)
        {
            rig.Block();
            frames += block;
            switched = rig.variant.GetCurrentAlternative() == 1;
            if (!switched)
            {
                EXPECT_TRUE(rig.variant.GetFadeGain().Moving());
            }
        }
        ASSERT_TRUE(switched);
        // The switch happens in the block whose last frames reach 0: 1200 frames.
        EXPECT_EQ((1200 + block - 1) / block * block, frames) << block;
        EXPECT_EQ(rig.variant.GetFadeGain().Current(), 0.0f);
        EXPECT_EQ(rig.variant.GetFadeGain().Length(), 1200u);
        // The rise: 1200 frames more from the next block.
        std::uint32_t rising = 0;
        while (rig.variant.GetFadeGain().Moving() && rising < 5000)
        {
            rig.Block();
            rising += block;
        }
        EXPECT_EQ(rising, (1200 + block - 1) / block * block);
        EXPECT_EQ(rig.variant.GetFadeGain().Current(), 1.0f);
    }
}

TEST(EngineVariant, AChangeDuringTheFadeOutIsTakenWhenTheGainReachesZero)
{
    VariantRig rig(64);
    rig.variant.SetParameterValue(kFadeOnModuleChange, 1.0f);
    rig.Block();
    rig.variant.SetParameterValue(kModuleType, 1.0f);
    for (int i = 0; i < 5; ++i)
        rig.Block();
    rig.variant.SetParameterValue(kModuleType, 3.0f);
    while (rig.variant.GetCurrentAlternative() == 0)
        rig.Block();
    EXPECT_EQ(rig.variant.GetCurrentAlternative(), 3u);
    // Switching the fade off completes a pending change at once.
    rig.variant.SetParameterValue(kModuleType, 2.0f);
    rig.Block();
    EXPECT_EQ(rig.variant.GetCurrentAlternative(), 3u);
    rig.variant.SetParameterValue(kFadeOnModuleChange, 0.0f);
    rig.Block();
    EXPECT_EQ(rig.variant.GetCurrentAlternative(), 2u);
    EXPECT_EQ(rig.variant.GetFadeGain().Current(), 1.0f);
}

TEST(EngineVariant, BypassCrossfadeTakesExactly2400FramesAt48k)
{
    VariantRig rig(100);
    rig.variant.SetParameterValue(kCrossfadeOnBypass, 1.0f);
    rig.variant.Prepare(100, 48000.0f);
    rig.Block();
    EXPECT_EQ(rig.variant.GetBypassFade().Current(), 1.0f) << "the crossfade rests at 1 while playing";
    rig.variant.SetParameterValue(kBypass, 1.0f);
    std::uint32_t frames = 0;
    do
    {
        rig.Block();
        frames += 100;
    } while (rig.variant.GetBypassFade().Moving() && frames < 10000);
    EXPECT_EQ(frames, 2400u);
    EXPECT_EQ(rig.variant.GetBypassFade().Current(), 0.0f);
    EXPECT_EQ(rig.variant.GetBypassFade().Length(), 2400u);
}
} // namespace

// Renders through a part (the variant needs the engines' sources).
namespace
{
/** A part with one harmonic voice sounding at 440 Hz. */
void StartHarmonic(PartRig& rig)
{
    rig.part->SetParameterValue(kModuleTypeInternal, 3.0f);
    rig.Prepare();
    rig.Start(0, 69, 440.0f);
}

TEST(EngineVariant, BypassWithoutCrossfadeSilencesAtOnceAndComesBackReset)
{
    PartRig rig;
    StartHarmonic(rig);
    rig.Play(1024);
    ASSERT_GT(harness::Rms(rig.heard[0], 512), 0.01);
    const double playing = harness::Peak(rig.heard[0], 512);
    rig.part->SetParameterValue(kBypass, 1.0f);
    rig.Play(64);
    // Silent from the block of the change; only the DC blocker's memory decays.
    EXPECT_LT(harness::Peak(rig.heard[0], 1024), 0.01 * playing);
    rig.part->SetParameterValue(kBypass, 0.0f);
    rig.Play(2048);
    EXPECT_GT(harness::Rms(rig.heard[0], 2048), 0.01);
}

TEST(EngineVariant, AMonoEngineGivesIdenticalChannelsAndTheHarmonicEngineKeepsItsOwn)
{
    {
        PartRig rig;
        LoadSources(*rig.part);
        rig.Prepare();
        rig.Start(0, 69, 440.0f);
        rig.Play(2048);
        ASSERT_GT(harness::Rms(rig.heard[0], 1024), 0.01);
        EXPECT_EQ(rig.heard[0], rig.heard[1]);
    }
    {
        PartRig rig;
        // Random stereo placement: the engine's two channels differ.
        rig.part->SetParameterValue(kHa + 0, 8.0f);
        rig.part->SetParameter(kHa + 28, 0.5f);
        rig.part->SetParameter(kHa + 31, 1.0f);
        rig.part->SetParameter(kHa + 32, 0.5f);
        StartHarmonic(rig);
        rig.Play(4096);
        std::vector<float> side(rig.heard[0].size());
        for (std::size_t i = 0; i < side.size(); ++i)
            side[i] = rig.heard[0][i] - rig.heard[1][i];
        // The placement is drawn anew for each note and may land near the centre
        // (down to about 1 % of the level in repeated runs): a copied channel
        // would give a side of exactly 0.
        EXPECT_GT(harness::Rms(side, 1024), 0.001 * harness::Rms(rig.heard[0], 1024))
            << "the right channel is the engine's own";
    }
}

// ---------------------------------------------------------------------------
// Notes through the part: pitch and level of each engine

struct EngineCase
{
    const char* label;
    float internalType;
    std::uint8_t note;
    float hertz;
    double expectedPitch;
    double expectedRms;
};

TEST(SynthPart, EachEnginePlaysTheNoteAtItsPitchAndLevel)
{
    const EngineCase cases[] = {
        // A sine at 0 dB is 0.7071 RMS, then -15 dB.
        {"virtual-analog", 0, 69, 440.0f, 440.0, 0.70711 * kDb15},
        {"wavetable", 1, 69, 440.0f, 440.0, 0.70711 * kDb15},
        // The 440 Hz sample, root A4, played an octave up.
        {"sample", 4, 81, 880.0f, 880.0, 0.70711 * kDb15},
        // One partial at 0 dB: 10^(-9/20) times the odd gain.
        {"harmonic", 3, 57, 220.0f, 220.0, 0.35481 * 0.968908 / std::sqrt(2.0) * kDb15},
    };
    for (const EngineCase& c : cases)
    {
        PartRig rig;
        LoadSources(*rig.part);
        rig.part->SetParameterValue(kModuleTypeInternal, c.internalType);
        rig.Prepare();
        rig.Start(0, c.note, c.hertz);
        rig.Play(24000);
        const std::vector<float>& left = rig.heard[0];
        EXPECT_NEAR(harness::ZeroCrossingFrequency(left, 48000.0, 4800), c.expectedPitch, c.expectedPitch * 2e-3)
            << c.label;
        EXPECT_NEAR(harness::Rms(left, 4800), c.expectedRms, c.expectedRms * 0.08) << c.label;
        EXPECT_LT(std::fabs(harness::Mean(left, 4800)), 0.03 * c.expectedRms) << c.label << ": no DC";
        EXPECT_TRUE(harness::AllFinite(left)) << c.label;

        if (harness::ToolToCheckWith("sox"))
        {
            const std::string wav = harness::ScratchFolder() + "/synth_part_" + c.label + ".wav";
            ASSERT_TRUE(harness::WriteWav(wav, {rig.heard[0]}, 48000.0f));
            const std::string stat = harness::CommandOutput("sox " + wav + " -n stat 2>&1");
            const std::size_t at = stat.find("Rough   frequency:");
            ASSERT_NE(at, std::string::npos) << stat;
            EXPECT_NEAR(std::stod(stat.substr(at + 18)), c.expectedPitch, c.expectedPitch * 0.05) << c.label;
        }
    }
}

TEST(SynthPart, TuningCoarseLayerAndMasterTuneMoveThePitch)
{
    struct Case
    {
        float coarse;
        float layer;
        float masterTune;
        double expected;
    };
    const Case cases[] = {{12, 0, 1, 880}, {0, -12, 1, 220}, {7, 0, 1, 440 * 1.4983071}, {0, 0, 1.5f, 660}};
    for (const Case& c : cases)
    {
        PartRig rig;
        rig.part->SetParameterValue(kModuleTypeInternal, 3.0f);
        rig.part->SetParameterValue(kCoarse, c.coarse);
        rig.part->SetLayerTuning(c.layer);
        rig.part->SetParameterValue(318, c.masterTune);
        rig.Prepare();
        rig.Start(0, 69, 440.0f);
        rig.Play(9600);
        EXPECT_NEAR(harness::ZeroCrossingFrequency(rig.heard[0], 48000.0, 2400), c.expected, c.expected * 2e-3)
            << c.coarse << " " << c.layer << " " << c.masterTune;
    }
}

TEST(SynthPart, SwitchingTheEngineWhileANoteSoundsFadesWithoutAStep)
{
    PartRig rig;
    LoadSources(*rig.part);
    rig.part->SetParameterValue(kModuleTypeInternal, 0.0f);
    rig.part->SetParameterValue(kFadeOnModuleChange, 1.0f);
    rig.Prepare();
    rig.Start(0, 69, 440.0f);
    rig.Play(4800);
    const std::size_t change = rig.heard[0].size();
    // Steady state: a 440 Hz sine of amplitude A moves by at most 2 pi f A / fs per frame.
    const double amplitude = harness::Peak(rig.heard[0], 2400);
    const double steady = MaxStep(rig.heard[0], 2400, change);
    EXPECT_NEAR(steady, 2.0 * M_PI * 440.0 / 48000.0 * amplitude, 0.1 * steady);
    rig.part->SetParameterValue(kModuleTypeInternal, 3.0f); // to the harmonic engine, with a fade
    rig.Play(4800);
    const std::vector<float>& x = rig.heard[0];
    // The fade adds at most A / 1200 per frame on top of the signal's own slope.
    EXPECT_LE(MaxStep(x, change, x.size()), steady + amplitude / 1200.0 + 1e-6);
    // Fading out, then in: the quietest stretch lies 1200 frames after the change.
    EXPECT_LT(harness::Peak(x, change + 1200 - 32, 64), 0.1 * amplitude);
    EXPECT_GT(harness::Rms(x, change + 2400 + 64), 0.5 * 0.35481 * 0.968908 / std::sqrt(2.0) * kDb15);
    EXPECT_NEAR(harness::ZeroCrossingFrequency(x, 48000.0, change + 2400 + 64), 440.0, 1.0);

    // Without the fade the new engine is heard in the block of the change.
    PartRig hard;
    LoadSources(*hard.part);
    hard.Prepare();
    hard.Start(0, 69, 440.0f);
    hard.Play(960);
    hard.part->SetParameterValue(kModuleTypeInternal, 3.0f);
    hard.Play(960);
    EXPECT_EQ(hard.part->GetEngine().GetVoice(0).GetCurrentAlternative(), 3u);
}

// ---------------------------------------------------------------------------
// The part bypass

/** Two identical parts playing the deterministic sample; the second gets
    bypassed. */
struct TwinParts
{
    explicit TwinParts(float rate) : a(rate, 64), b(rate, 64)
    {
        for (PartRig* rig : {&a, &b})
        {
            LoadSources(*rig->part);
            rig->part->SetParameterValue(kModuleTypeInternal, 4.0f);
            rig->Prepare();
            rig->Start(0, 69, 440.0f);
        }
    }
    void Play(std::uint32_t frames)
    {
        a.Play(frames);
        b.Play(frames);
    }
    PartRig a;
    PartRig b;
};

TEST(SynthPart, BypassFadesOutAndInLinearlyOverTenMilliseconds)
{
    for (const float rate : {44100.0f, 48000.0f, 96000.0f})
    {
        const auto fadeFrames = static_cast<std::size_t>(std::lround(0.01 * rate));
        TwinParts twins(rate);
        twins.Play(1024);
        ASSERT_EQ(twins.a.heard[0], twins.b.heard[0]);
        const std::size_t start = twins.b.heard[0].size();
        twins.b.part->SetParameter(kPartBypass, 1.0f);
        twins.Play(2048);
        const std::vector<float>& dry = twins.a.heard[0];
        const std::vector<float>& faded = twins.b.heard[0];
        for (std::size_t k = 0; k < fadeFrames; ++k)
        {
            const double gain = 1.0 - double(k + 1) / double(fadeFrames);
            ASSERT_NEAR(faded[start + k], dry[start + k] * gain, 2e-6) << rate << " frame " << k;
        }
        EXPECT_EQ(harness::Peak(faded, start + fadeFrames), 0.0) << rate;
        EXPECT_NE(faded[start + fadeFrames - 2], 0.0f);
        EXPECT_TRUE(twins.b.part->IsFullyBypassed());

        // Back in: the engine resumes where it stopped. So the part sounds
        // like an unbypassed twin that has played only the blocks its engine
        // ran (the fade-out's): the twin's output times the rising gain, and
        // the twin's own bits once the gain has settled at 1.
        PartRig resumed(rate, 64);
        LoadSources(*resumed.part);
        resumed.part->SetParameterValue(kModuleTypeInternal, 4.0f);
        resumed.Prepare();
        resumed.Start(0, 69, 440.0f);
        resumed.Play(1024 + static_cast<std::uint32_t>((fadeFrames + 63) / 64 * 64));
        twins.b.part->SetParameter(kPartBypass, 0.0f);
        EXPECT_FALSE(twins.b.part->IsFullyBypassed());
        std::size_t k = 0;
        while (k < fadeFrames + 128)
        {
            twins.b.Block({0});
            resumed.Block({0});
            const float* amplified = twins.b.part->GetAmplifierOutput(0);
            for (std::uint32_t i = 0; i < 64; ++i, ++k)
            {
                const float out = twins.b.outputs.buffers[0][i];
                const float twin = resumed.outputs.buffers[0][i];
                if (k < fadeFrames)
                {
                    const double gain = double(k + 1) / double(fadeFrames);
                    ASSERT_NEAR(out, amplified[i] * gain, 1e-7) << rate << " frame " << k;
                    ASSERT_NEAR(out, twin * gain, 1e-7) << rate << " frame " << k;
                }
                else
                {
                    ASSERT_EQ(out, twin) << rate << " settled frame " << k;
                }
            }
        }
        EXPECT_GT(harness::Rms(twins.b.heard[0], twins.b.heard[0].size() - 64), 0.05);
    }
}

TEST(SynthPart, BypassedAtPrepareIsSilentAtOnceAndRunsNothing)
{
    PartRig rig;
    LoadSources(*rig.part);
    rig.part->SetParameterValue(kModuleTypeInternal, 3.0f);
    rig.part->SetParameter(kPartBypass, 1.0f);
    rig.Prepare();
    EXPECT_TRUE(rig.part->IsFullyBypassed());
    EXPECT_FALSE(rig.part->IsStereo());
    rig.Start(0, 69, 440.0f);
    std::fill(rig.outputs.buffers[0].begin(), rig.outputs.buffers[0].end(), 3.0f);
    rig.Play(640);
    EXPECT_EQ(harness::Peak(rig.heard[0]), 0.0);
    EXPECT_EQ(harness::Peak(rig.heard[1]), 0.0);
}

TEST(SynthPart, IsStereoFollowsTheEngineAndTheBypassFade)
{
    PartRig rig;
    EXPECT_FALSE(rig.part->IsStereo()) << "no voice started";
    StartHarmonic(rig);
    rig.Play(128);
    EXPECT_TRUE(rig.part->IsStereo()) << "the harmonic engine is always stereo";
    rig.part->SetParameter(kPartBypass, 1.0f);
    rig.Play(64);
    EXPECT_TRUE(rig.part->IsStereo()) << "still fading out";
    rig.Play(512);
    EXPECT_FALSE(rig.part->IsStereo()) << "silent";

    PartRig va;
    va.Prepare();
    va.Start(0, 69, 440.0f);
    EXPECT_FALSE(va.part->IsStereo()) << "one unison voice";
    va.part->SetParameterValue(kVa + 1, 3.0f);
    EXPECT_TRUE(va.part->IsStereo()) << "three unison voices";
}

TEST(SynthPart, APartIsDoneWithAVoiceWhenFullyBypassedOrWhenTheVoiceEnded)
{
    // The one-call answer against the two it stands for, through a voice's
    // life: playing, ended by the processor's test, then bypassed while the
    // fade runs and once it has run. The test is asked only where the part
    // is not fully bypassed.
    PartRig rig;
    std::array<bool, 16> ended{};
    std::uint32_t asked = 0;
    struct Probe
    {
        std::array<bool, 16>* ended;
        std::uint32_t* asked;
    } probe{&ended, &asked};
    rig.part->SetVoiceFinishedTest({[](void* context, std::uint32_t voice) {
                                        auto* p = static_cast<Probe*>(context);
                                        ++*p->asked;
                                        return (*p->ended)[voice];
                                    },
                                    &probe});
    rig.Prepare();
    rig.Start(0, 69, 440.0f);
    rig.Start(1, 76, 660.0f);
    rig.Play(128, {0, 1});
    struct Expect
    {
        const char* label;
        bool voice0;
        bool voice1;
        std::uint32_t asks; // the test's calls for the two voices
    };
    const auto check = [&](const Expect& e) {
        for (std::uint32_t v = 0; v < 2; ++v)
        {
            const bool separate = rig.part->IsFullyBypassed() || rig.part->HasVoiceEnded(v);
            asked = 0;
            const bool done = rig.part->IsDoneWithVoice(v);
            EXPECT_EQ(done, separate) << e.label << ", voice " << v;
            EXPECT_EQ(done, v == 0 ? e.voice0 : e.voice1) << e.label << ", voice " << v;
            EXPECT_EQ(asked, e.asks / 2) << e.label << ", voice " << v;
        }
    };
    check({"both playing", false, false, 2});
    ended[1] = true;
    check({"voice 1 ended", false, true, 2});
    rig.part->SetParameter(kPartBypass, 1.0f);
    rig.Play(64, {0, 1});
    ASSERT_FALSE(rig.part->IsFullyBypassed()) << "the fade still runs";
    check({"bypassed, fading", false, true, 2});
    rig.Play(1024, {0, 1});
    ASSERT_TRUE(rig.part->IsFullyBypassed());
    check({"bypassed, faded", true, true, 0});
}

TEST(SynthPart, AskingWhetherAVoiceSoundsStereoMakesItsEngineStoreNothingMore)
{
    // Two rigs play the same mono virtual-analog voice; one is asked before
    // every block whether the part and the voice sound stereo (as the layer
    // asks), the other never. Asking reads the engine's stereo report and
    // must not make the engine store that unchanged report again each block
    // (a write counted by the engine each time).
    PartRig asked;
    PartRig quiet;
    for (PartRig* rig : {&asked, &quiet})
    {
        rig->Prepare();
        rig->Start(0, 69, 440.0f);
        rig->Play(128);
    }
    // The oscillator's own writes (the part's frequency reaches it through
    // its container each block).
    const auto writes = [](PartRig& rig) {
        return rig.part->GetEngine().GetVoice(0).VirtualAnalog().Child<0>().GetWriteCount();
    };
    const std::uint32_t askedBefore = writes(asked);
    const std::uint32_t quietBefore = writes(quiet);
    std::uint32_t saidStereo = 0;
    for (std::uint32_t block = 0; block < 24; ++block)
    {
        saidStereo += asked.part->IsStereo() ? 1 : 0;
        saidStereo += asked.part->IsVoiceStereo(0) ? 1 : 0;
        asked.Block({0});
        quiet.Block({0});
    }
    EXPECT_EQ(saidStereo, 0u) << "one unison voice, no input";
    EXPECT_EQ(writes(asked) - askedBefore, writes(quiet) - quietBefore);
    EXPECT_EQ(asked.heard[0], quiet.heard[0]);
    EXPECT_GT(harness::Rms(asked.heard[0], 128), 0.05);
    // The report is still read where it moves: three unison voices.
    asked.part->SetParameterValue(kVa + 1, 3.0f);
    asked.Block({0});
    EXPECT_TRUE(asked.part->IsStereo()) << "three unison voices";
}

TEST(SynthPart, AVoiceWhoseUnisonSpreadsThroughItsModulationInputIsSaidStereo)
{
    // One unison voice by the parameter, more through the "Voices" input:
    // the voice's output spreads to a side of its own, and the part says
    // the voice stereo in each block that has one (the layer's mixer reads
    // the right side only of a voice said stereo).
    struct Case
    {
        const char* label;
        float internalType;
        std::uint32_t first;      // the engine's first variant position
        std::uint32_t unisonFrom; // its first unison input of voice 0
    };
    const Case cases[] = {{"virtual-analog", 0, kVa, 19}, {"wavetable", 1, kWt, 25 + 15}};
    for (const Case& c : cases)
    {
        PartRig rig;
        LoadSources(*rig.part);
        rig.part->SetParameterValue(kModuleTypeInternal, c.internalType);
        rig.part->SetParameterValue(c.first + 1, 1.0f); // Voices
        rig.part->SetParameter(c.first + 2, 0.5f);      // Detune
        rig.part->SetParameter(c.first + 3, 1.0f);      // Stereo
        rig.part->SetParameter(c.first + 6, 1.0f);      // On
        rig.Prepare();
        rig.Start(0, 69, 440.0f);
        rig.Play(256);
        EXPECT_FALSE(rig.part->IsVoiceStereo(0)) << c.label << ": one voice, no input";
        // The input adds the whole range to "Voices".
        PartChannel voicesInput(rig.blockSize, 1.0f, Quilvane::dsp::kLiveMarker);
        rig.inputs[c.unisonFrom] = voicesInput.data();
        std::uint32_t spreadBlocks = 0;
        std::uint32_t saidMono = 0;
        for (std::uint32_t block = 0; block < 40; ++block)
        {
            rig.Block({0});
            const std::size_t at = rig.heard[0].size() - rig.blockSize;
            double side = 0.0;
            for (std::size_t i = at; i < rig.heard[0].size(); ++i)
                side = std::max(side, static_cast<double>(std::fabs(rig.heard[0][i] - rig.heard[1][i])));
            if (side == 0.0)
                continue;
            ++spreadBlocks;
            saidMono += rig.part->IsVoiceStereo(0) && rig.part->IsStereo() ? 0 : 1;
        }
        EXPECT_GT(spreadBlocks, 30u) << c.label;
        EXPECT_EQ(saidMono, 0u) << c.label << ": blocks with a side said mono";
        EXPECT_GT(harness::Rms(rig.heard[0], 256), 0.01) << c.label;
    }
}

// ---------------------------------------------------------------------------
// Voices: starting, selecting, ending, the split render

TEST(SynthPart, OnlyStartedVoicesSoundAndAListedUnstartedVoiceIsZeroed)
{
    PartRig rig;
    StartHarmonic(rig);
    std::fill(rig.outputs.buffers[6].begin(), rig.outputs.buffers[6].end(), 9.0f);
    std::fill(rig.outputs.buffers[10].begin(), rig.outputs.buffers[10].end(), 9.0f);
    rig.Play(1024, {0, 3});
    EXPECT_GT(harness::Rms(Vec(rig.outputs.buffers[0])), 0.01);
    EXPECT_EQ(harness::Peak(Vec(rig.outputs.buffers[6])), 0.0) << "voice 3 listed, never started";
    EXPECT_EQ(harness::Peak(Vec(rig.outputs.buffers[10])), 9.0) << "voice 5 not listed: untouched";
    EXPECT_EQ(rig.part->GetEngine().GetRenderList(), (std::vector<std::uint32_t>{0}));

    // An empty list leaves every output untouched.
    std::fill(rig.outputs.buffers[0].begin(), rig.outputs.buffers[0].end(), 4.0f);
    rig.Block({});
    EXPECT_EQ(rig.outputs.buffers[0][5], 4.0f);

    // Ending a voice the engine does not hold changes nothing; ending voice 0 silences it.
    rig.part->EndVoice(9);
    EXPECT_EQ(rig.part->GetEngine().GetStartedVoices(), (std::vector<std::uint32_t>{0}));
    rig.part->EndVoice(0);
    rig.Play(64);
    EXPECT_EQ(harness::Peak(Vec(rig.outputs.buffers[0])), 0.0);
}

TEST(SynthPart, PresetLoadingSilencesEveryVoiceUntilItStartsAgain)
{
    PartRig rig;
    StartHarmonic(rig);
    rig.part->StartVoice(4, 60, 100, false);
    rig.Play(256, {0, 4});
    rig.part->SetParameterValue(kPresetLoading, 1.0f);
    rig.Play(64, {0, 4});
    EXPECT_TRUE(rig.part->GetEngine().GetStartedVoices().empty());
    EXPECT_EQ(harness::Peak(Vec(rig.outputs.buffers[0])), 0.0);
    rig.part->SetParameterValue(kPresetLoading, 0.0f);
    rig.part->StartVoice(0, 69, 100, true);
    EXPECT_TRUE(rig.part->GetEngine().GetStartedVoices().empty()) << "a legato start does not start a voice";
    rig.part->StartVoice(0, 69, 100, false);
    rig.Play(512, {0, 4});
    EXPECT_GT(harness::Rms(Vec(rig.outputs.buffers[0])), 0.01);
}

// Voices 0 and 2 of a prepared part, its module type set to 4, at A4 and E5.
void StartTwoSawVoices(PartRig& rig)
{
    LoadSources(*rig.part);
    rig.part->SetParameterValue(kModuleTypeInternal, 4.0f);
    rig.Prepare();
    rig.Start(0, 69, 440.0f);
    rig.Start(2, 76, 659.26f);
}

TEST(SynthPart, TheSplitRenderSoundsLikeTheOneCallRender)
{
    PartRig one;
    PartRig split;
    for (PartRig* rig : {&one, &split})
        StartTwoSawVoices(*rig);
    const std::vector<std::uint32_t> voices = {0, 2, 7};
    for (int block = 0; block < 40; ++block)
    {
        if (block == 10)
        {
            // A bypass fade in the middle: the split render takes it one block later.
            one.part->SetParameter(kPartBypass, 1.0f);
            split.part->SetParameter(kPartBypass, 1.0f);
        }
        one.Block(voices, 2);
        split.SplitBlock(voices, 2);
    }
    // Identical up to the bypass change; then both fade the same signal over
    // 480 frames, the split render one block later: one = s g1, split = s g2.
    for (std::size_t i = 0; i < 10 * 64; ++i)
        ASSERT_EQ(one.heard[0][i], split.heard[0][i]) << i;
    for (std::size_t i = 10 * 64; i < 12 * 64 + 480; ++i)
    {
        const double g1 = std::max(0.0, 1.0 - double(i - 10 * 64 + 1) / 480.0);
        const double g2 = i < 11 * 64 ? 1.0 : std::max(0.0, 1.0 - double(i - 11 * 64 + 1) / 480.0);
        ASSERT_NEAR(one.heard[0][i] * g2, split.heard[0][i] * g1, 1e-6) << i;
    }
    EXPECT_GT(harness::Rms(split.heard[0], 10 * 64, 64), 0.01) << "the change block still plays at unity";
    EXPECT_EQ(harness::Peak(split.heard[0], 11 * 64 + 480), 0.0);
    EXPECT_TRUE(split.part->IsFullyBypassed());
    EXPECT_EQ(harness::Peak(Vec(split.outputs.buffers[14])), 0.0) << "voice 7 never started";
}

TEST(SynthPart, TheOneCallRenderIsZeroPlusTheSplitRendersAmplifiedVoiceToTheBit)
{
    // The one-call render adds each amplified voice to silence (a negative
    // zero comes out positive); the split render hands the amplifier's
    // product on as it is. A silent amplitude signal gives negative zeros
    // wherever the voice is negative.
    struct Case
    {
        const char* name;
        float amplitude;
        bool volumeGlides;
        bool rightMissing;
    };
    const Case cases[] = {
        {"unity amplitude", 1.0f, false, false},
        {"silent amplitude", 0.0f, false, false},
        {"silent amplitude, the volume gliding", 0.0f, true, false},
        {"half amplitude, the volume gliding", 0.5f, true, false},
        {"the right output missing", 1.0f, false, true},
    };
    const auto bits = [](float x) {
        std::uint32_t b = 0;
        std::memcpy(&b, &x, sizeof b);
        return b;
    };
    for (const Case& c : cases)
        for (const std::uint32_t watch : {0u, 2u})
        {
            PartRig one;
            PartRig split;
            for (PartRig* rig : {&one, &split})
            {
                StartTwoSawVoices(*rig);
                for (PartChannel& a : rig->amplitude)
                    std::fill(a.storage.begin() + 4, a.storage.end(), c.amplitude);
            }
            if (c.rightMissing)
            {
                one.outputs.pointers[1] = nullptr;
                std::fill(one.outputs.buffers[1].begin(), one.outputs.buffers[1].end(), 3.0f);
            }
            for (int block = 0; block < 30; ++block)
            {
                if (c.volumeGlides && block == 10)
                    for (PartRig* rig : {&one, &split})
                        rig->part->SetParameterValue(kPartVolume, -9.0f);
                one.Block({0, 2}, watch);
                // The split render also after one-call blocks, as a layer may
                // switch between the two from block to block.
                if (block < 4)
                    split.Block({0, 2}, watch);
                else
                    split.SplitBlock({0, 2}, watch);
            }
            std::size_t negativeZeros = 0;
            // Only voice 0 misses its right output.
            for (std::uint32_t ch = 0; ch < (c.rightMissing && watch == 0 ? 1u : 2u); ++ch)
                for (std::size_t i = 0; i < one.heard[ch].size(); ++i)
                {
                    const float s = split.heard[ch][i];
                    ASSERT_EQ(bits(one.heard[ch][i]), bits(0.0f + s))
                        << c.name << " voice " << watch << " channel " << ch << " frame " << i;
                    negativeZeros += (s == 0.0f && std::signbit(s)) ? 1 : 0;
                }
            if (c.amplitude == 0.0f)
            {
                EXPECT_GT(negativeZeros, 100u)
                    << c.name << " voice " << watch << ": the split render keeps the product's sign";
            }
            else
            {
                EXPECT_GT(harness::Rms(one.heard[0], 10 * 64), 0.01) << c.name << " voice " << watch;
            }
            if (c.rightMissing)
            {
                EXPECT_EQ(harness::Peak(Vec(one.outputs.buffers[1])), 3.0) << "a missing output is left alone";
            }
        }
}

TEST(SynthPart, VoicesRenderedStraightIntoThePartsOutputsAreZeroPlusTheSplitRenderToTheBit)
{
    // A one-call block of whole groups of four frames at unity bypass gain
    // lets each voice's engine write into the part's outputs and its
    // amplifier scale it there; the split render keeps both in buffers of
    // their own. One to sixteen voices, started before and during the run,
    // ended during it, listed before they start; the virtual-analog and the
    // (stereo) harmonic engine; block lengths with and without a remainder;
    // rates from 44.1 to 192 kHz; a volume glide; the second rig switching
    // between the two renders block by block.
    const auto bits = [](float x) {
        std::uint32_t b = 0;
        std::memcpy(&b, &x, sizeof b);
        return b;
    };
    for (const float rate : {44100.0f, 96000.0f, 192000.0f})
        for (const std::uint32_t block : {4u, 48u, 7u, 512u})
            for (const std::uint32_t count : {1u, 4u, 16u})
            {
                const float engine = count == 4 ? 3.0f : 0.0f;
                PartRig one(rate, block);
                PartRig mixed(rate, block);
                std::vector<std::uint32_t> voices;
                for (std::uint32_t k = 0; k < count; ++k)
                    voices.push_back((5 * k + 3) % 16);
                for (PartRig* rig : {&one, &mixed})
                {
                    rig->part->SetParameterValue(kModuleTypeInternal, engine);
                    rig->Prepare();
                    for (std::uint32_t k = 0; k < count; k += 2)
                        rig->Start(voices[k], static_cast<std::uint8_t>(50 + k), 110.0f * static_cast<float>(k + 1));
                }
                const std::string name = std::to_string(static_cast<int>(rate)) + " Hz, " + std::to_string(block) +
                                         " frames, " + std::to_string(count) + " voices";
                std::uint32_t sounding = 0;
                for (std::uint32_t b = 0; b < 12; ++b)
                {
                    for (PartRig* rig : {&one, &mixed})
                    {
                        if (b == 3)
                            for (std::uint32_t k = 1; k < count; k += 2)
                                rig->Start(voices[k], static_cast<std::uint8_t>(60 + k), 97.0f * static_cast<float>(k));
                        if (b == 5)
                            rig->part->SetParameterValue(kPartVolume, -6.0f);
                        if (b == 7)
                            rig->part->EndVoice(voices[0]);
                    }
                    one.Block(voices);
                    if (b % 2 == 0)
                        mixed.SplitBlock(voices);
                    else
                        mixed.Block(voices);
                    const std::uint32_t whole = block & ~3u;
                    for (const std::uint32_t v : voices)
                        for (std::uint32_t c = 0; c < 2; ++c)
                        {
                            const float* a = one.outputs.buffers[2 * v + c].data();
                            const float* m = mixed.outputs.buffers[2 * v + c].data();
                            for (std::uint32_t i = 0; i < whole; ++i)
                            {
                                ASSERT_EQ(bits(a[i]), bits(b % 2 == 0 ? 0.0f + m[i] : m[i]))
                                    << name << ", block " << b << ", voice " << v << ", channel " << c << ", frame "
                                    << i;
                                sounding += a[i] != 0.0f ? 1 : 0;
                            }
                        }
                }
                if (block >= 4)
                {
                    EXPECT_GT(sounding, 0u) << name;
                }
            }
}

TEST(SynthPart, ABlockOfNoWholeGroupsOfFourFramesEndsInSilenceAfterItsLastGroup)
{
    // The amplifiers write whole groups of four frames; the frames after the
    // last whole group are silence, never what the outputs held before.
    for (const std::uint32_t frames : {61u, 62u, 63u})
    {
        PartRig rig;
        LoadSources(*rig.part);
        rig.part->SetParameterValue(kModuleTypeInternal, 4.0f);
        rig.Prepare();
        rig.Start(0, 69, 440.0f);
        rig.context.frameCount = frames;
        const std::uint32_t whole = frames & ~3u;
        double heard = 0.0;
        for (int block = 0; block < 20; ++block)
        {
            for (auto& buffer : rig.outputs.buffers)
                std::fill(buffer.begin(), buffer.end(), 3.0f);
            rig.Block({0});
            for (std::uint32_t c = 0; c < 2; ++c)
            {
                const auto& out = rig.outputs.buffers[c];
                for (std::uint32_t i = whole; i < frames; ++i)
                    ASSERT_EQ(out[i], 0.0f)
                        << frames << " frames, block " << block << " channel " << c << " frame " << i;
                for (std::uint32_t i = 0; i < whole; ++i)
                    heard = std::max(heard, static_cast<double>(std::fabs(out[i])));
            }
        }
        EXPECT_GT(heard, 0.01) << frames;
        EXPECT_LT(heard, 2.0) << frames;
    }
}

/** One second of a stereo sample: a 440 Hz sine on the left, a 660 Hz one
    on the right. */
const Quilvane::dsp::SmartSampleData& StereoSample()
{
    static const auto sample = [] {
        std::vector<float> l(48000), r(48000);
        for (std::size_t i = 0; i < l.size(); ++i)
        {
            l[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 440.0 * double(i) / 48000.0));
            r[i] = static_cast<float>(0.4 * std::sin(2.0 * M_PI * 660.0 * double(i) / 48000.0));
        }
        return std::make_unique<Quilvane::dsp::SmartSampleData>(l.size(), l.data(), r.size(), r.data(),
                                                                Quilvane::SF_INSTRUMENT{}, 48000.0f);
    }();
    return *sample;
}

/** A synth part as a layer's first part (centred, unity gains, filters
    off), voices 0 and 1 sounding A4 from the start; its blocks run
    sequentially or as render jobs. `setUp` gives the part its sources and
    settings before it is prepared. */
struct LayerOfPart
{
    explicit LayerOfPart(const std::function<void(PartRig&)>& setUp)
    {
        using Quilvane::Processor::Layer;
        for (std::uint32_t v = 0; v < 16; ++v)
            envelopes.emplace_back(64, 1.0f, Quilvane::dsp::kLiveMarker);
        for (std::uint32_t v = 0; v < 16; ++v)
            inputs[v] = envelopes[v].data();
        setUp(rig);
        layer.SetPart(0, rig.part.get(), rig.inputs.data(), SynthEngines::kInputCount);
        layer.Prepare(64, 48000.0f);
        rig.Prepare();
        layer.SetParameter(Quilvane::Processor::PanMixer::kPart1Pan, 0.5f);
        layer.SetParameterValue(Layer::kPart1VolumeId, 1.0f);
        layer.SetParameterValue(Layer::kVolumeId, 0.0f);
        layer.Reset(true);
        rig.Start(0, 69, 440.0f);
        rig.Start(1, 69, 440.0f);
    }

    void Block(bool jobs)
    {
        static const std::vector<std::uint32_t> voices = {0, 1};
        rig.PushFrequencies();
        outputs = {left.data(), right.data()};
        ProcessContext context;
        context.inputs = inputs.data();
        context.inputCount = Quilvane::Processor::Layer::kInputCount;
        context.outputs = outputs.data();
        context.outputCount = 2;
        context.frameCount = 64;
        const VoiceIndexList list{voices.data(), 2};
        if (jobs)
            harness::RunLayerJobBlock(layer, context, list);
        else
            layer.ProcessBlock(context, list);
        heard[0].insert(heard[0].end(), left.begin(), left.end());
        heard[1].insert(heard[1].end(), right.begin(), right.end());
    }

    PartRig rig;
    Quilvane::Processor::Layer layer{"LayerA", 0};
    std::vector<PartChannel> envelopes;
    std::vector<float*> inputs = std::vector<float*>(Quilvane::Processor::Layer::kInputCount, nullptr);
    AlignedFloatVector left = AlignedFloatVector(64, 0.0f), right = AlignedFloatVector(64, 0.0f);
    std::array<float*, 2> outputs{};
    std::array<std::vector<float>, 2> heard;
};

/** Both channels of two layers the same to the bit. */
void ExpectSameBits(const LayerOfPart& a, const LayerOfPart& b, const char* what)
{
    ASSERT_EQ(a.heard[0].size(), b.heard[0].size()) << what;
    for (std::uint32_t c = 0; c < 2; ++c)
        EXPECT_EQ(0, std::memcmp(a.heard[c].data(), b.heard[c].data(), a.heard[c].size() * sizeof(float)))
            << what << ", channel " << c;
}

/** The sample engine, voice 0 on the stereo sample, voice 1 on the mono one. */
void StereoAndMonoSampleVoices(PartRig& rig)
{
    SynthEngine& engine = rig.part->GetEngine();
    engine.GetVoice(0).SampleGranular().Engine().SetSlotSample(&StereoSample(), 0);
    engine.GetVoice(1).SampleGranular().Engine().SetSlotSample(&SineSample(), 0);
    rig.part->SetParameterValue(kModuleTypeInternal, 4.0f);
}

TEST(SynthPart, AStereoAndAMonoSampleVoiceMixTheSameInALayersJobsAsInItsSequentialBlocks)
{
    // Voice 0 plays a stereo sample (440 Hz left, 660 Hz right), voice 1 a
    // mono one. The sequential block mixes both as the part's stereo; a
    // render job mixes each voice as it says it sounds, voice 1 as mono: the
    // same bits, since a mono voice's right side is its left.
    LayerOfPart sequential(StereoAndMonoSampleVoices);
    LayerOfPart jobs(StereoAndMonoSampleVoices);
    for (int block = 0; block < 24; ++block)
    {
        sequential.Block(false);
        jobs.Block(true);
    }
    SynthEngine& engine = jobs.rig.part->GetEngine();
    EXPECT_TRUE(engine.IsStartedVoiceStereo(0));
    EXPECT_FALSE(engine.IsStartedVoiceStereo(1));
    EXPECT_FALSE(engine.IsStartedVoiceStereo(2)) << "not started";
    EXPECT_FALSE(engine.IsStartedVoiceStereo(16)) << "beyond the voices";
    ExpectSameBits(sequential, jobs, "jobs");
    // What is heard: both sides sound, the right side is not the left.
    EXPECT_GT(harness::Rms(sequential.heard[0], 512), 0.05);
    EXPECT_GT(harness::Rms(sequential.heard[1], 512), 0.05);
    EXPECT_NE(sequential.heard[0], sequential.heard[1]);
}

TEST(SynthPart, AStereoEngineFadingOutAfterAChangeOfEngineIsMixedInStereo)
{
    // With the change fade on, the engine chosen before goes on sounding
    // until its fade-out ends. The harmonic engine's voices, panned, fade
    // out in stereo as that engine alone plays them, although a mono engine
    // is chosen; that engine then comes in on both sides alike at the level
    // and pitch it has alone. Sequential blocks and render jobs mix the
    // same bits.
    struct Case
    {
        const char* what;
        float engine;
    };
    const Case cases[] = {{"to the virtual-analog engine", 0.0f}, {"to the wavetable engine", 1.0f}};
    const auto harmonic = [](PartRig& rig) {
        LoadSources(*rig.part);
        rig.part->SetParameterValue(kModuleTypeInternal, 3.0f);
        // Four partials; all but the fundamental (always centred) to the left.
        rig.part->SetParameterValue(kHa + 0, 4.0f);
        rig.part->SetParameter(kHa + 29, 0.15f);
        rig.part->SetParameter(kHa + 30, 0.15f);
    };
    constexpr std::size_t kChange = 12 * 64;
    constexpr std::size_t kFadeOut = 1200;
    constexpr std::size_t kFadeIn = 1200;
    for (const Case& c : cases)
    {
        LayerOfPart alone(harmonic);
        LayerOfPart sequential(harmonic);
        LayerOfPart jobs(harmonic);
        LayerOfPart chosen([&](PartRig& rig) {
            harmonic(rig);
            rig.part->SetParameterValue(kModuleTypeInternal, c.engine);
        });
        for (std::size_t block = 0; block < 72; ++block)
        {
            if (block * 64 == kChange)
            {
                for (LayerOfPart* layer : {&sequential, &jobs})
                {
                    layer->rig.part->SetParameterValue(kFadeOnModuleChange, 1.0f);
                    layer->rig.part->SetParameterValue(kModuleTypeInternal, c.engine);
                }
            }
            alone.Block(false);
            chosen.Block(false);
            sequential.Block(false);
            jobs.Block(true);
        }
        ExpectSameBits(sequential, jobs, c.what);

        // The fade-out, block by block: the side (right less left) is the
        // harmonic engine's, falling with the fade as the left side does.
        for (std::size_t at = kChange; at + 64 <= kChange + kFadeOut - 64; at += 64)
        {
            std::vector<float> side;
            std::vector<float> aloneSide;
            for (std::size_t i = at; i < at + 64; ++i)
            {
                side.push_back(sequential.heard[1][i] - sequential.heard[0][i]);
                aloneSide.push_back(alone.heard[1][i] - alone.heard[0][i]);
            }
            double dot = 0.0;
            for (std::size_t i = 0; i < side.size(); ++i)
                dot += double(side[i]) * double(aloneSide[i]);
            const double sideRms = harness::Rms(side);
            const double aloneRms = harness::Rms(aloneSide);
            const double fade = harness::Rms(sequential.heard[0], at, 64) / harness::Rms(alone.heard[0], at, 64);
            ASSERT_GT(aloneRms, 0.1 * harness::Rms(alone.heard[0], at, 64)) << c.what << " " << at;
            EXPECT_NEAR(sideRms / aloneRms, fade, 0.05) << c.what << ", block at " << at;
            EXPECT_GT(dot / (double(side.size()) * sideRms * aloneRms + 1e-30), 0.99) << c.what << ", block at " << at;
        }

        // The block in which the fade-out ends was rendered by the harmonic
        // engine: it keeps its side.
        const std::size_t last = kChange + kFadeOut / 64 * 64;
        double lastSide = 0.0;
        for (std::size_t i = last; i < last + 64; ++i)
            lastSide = std::max(lastSide, std::fabs(double(sequential.heard[1][i]) - sequential.heard[0][i]));
        EXPECT_GT(lastSide, 0.0) << c.what;

        // Once the chosen engine has come in: mono, at its own level and pitch.
        const std::size_t in = kChange + kFadeOut + kFadeIn + 128;
        EXPECT_TRUE(
            std::equal(sequential.heard[0].begin() + in, sequential.heard[0].end(), sequential.heard[1].begin() + in))
            << c.what;
        EXPECT_NEAR(harness::Rms(sequential.heard[0], in), harness::Rms(chosen.heard[0], in),
                    0.01 * harness::Rms(chosen.heard[0], in))
            << c.what;
        const double pitch = harness::ZeroCrossingFrequency(chosen.heard[0], 48000.0, in);
        EXPECT_GT(pitch, 50.0) << c.what;
        EXPECT_NEAR(harness::ZeroCrossingFrequency(sequential.heard[0], 48000.0, in), pitch, 0.5) << c.what;
    }
}

TEST(SynthPart, NoVoiceIsSaidStereoWhileItsPartIsSaidMono)
{
    // The layer leaves every voice of a part said mono as a whole unasked
    // and mixes it as mono, so a voice said stereo in a part said mono would
    // lose its right side. After every block, for every voice: a listed voice
    // whose two channels differ is said stereo, and a voice said stereo has
    // its part said stereo, in the block in which a bypass fade ends as in
    // the blocks before it. `live` is a modulation input at 1 a case may
    // connect (it adds the whole range to a unison's "Voices").
    using Act = std::function<void(PartRig&, float* live)>;
    struct Step
    {
        std::uint32_t block;
        Act act;
    };
    struct Case
    {
        const char* label;
        float engine;            // "ModuleType_Internal"
        Act setUp;               // before Prepare
        std::vector<Step> steps; // before the block they name
        bool stereo;             // some voice is said stereo in some block
    };
    const auto unison = [](std::uint32_t first, float voices) {
        return [=](PartRig& rig, float*) {
            rig.part->SetParameterValue(first + 1, voices); // Voices
            rig.part->SetParameter(first + 2, 0.5f);        // Detune
            rig.part->SetParameter(first + 3, 1.0f);        // Stereo
            rig.part->SetParameter(first + 6, 1.0f);        // On
        };
    };
    const auto samples = [](const Quilvane::dsp::SmartSampleData& first, const Quilvane::dsp::SmartSampleData& second) {
        return [&first, &second](PartRig& rig, float*) {
            rig.part->GetEngine().GetVoice(0).SampleGranular().Engine().SetSlotSample(&first, 0);
            rig.part->GetEngine().GetVoice(1).SampleGranular().Engine().SetSlotSample(&second, 0);
        };
    };
    const auto input = [](std::uint32_t index) { return [=](PartRig& rig, float* live) { rig.inputs[index] = live; }; };
    const auto set = [](std::uint32_t position, float value) {
        return [=](PartRig& rig, float*) { rig.part->SetParameterValue(position, value); };
    };
    const auto setNormal = [](std::uint32_t position, float value) {
        return [=](PartRig& rig, float*) { rig.part->SetParameter(position, value); };
    };
    // Voice v ends and starts again: last in the started list.
    const auto restart = [](std::uint32_t v, std::uint8_t note, float hertz) {
        return [=](PartRig& rig, float*) {
            rig.part->EndVoice(v);
            rig.Start(v, note, hertz);
        };
    };
    const auto end = [](std::uint32_t v) { return [=](PartRig& rig, float*) { rig.part->EndVoice(v); }; };
    const auto none = [](PartRig&, float*) {};
    constexpr std::uint32_t kVoices = SynthEngine::kVoiceInputs;
    const Case cases[] = {
        {"virtual-analog, one unison voice", 0, unison(kVa, 1.0f), {}, false},
        {"virtual-analog, three unison voices from block 6", 0, unison(kVa, 1.0f), {{6, set(kVa + 1, 3.0f)}}, true},
        {"wavetable, one unison voice", 1, unison(kWt, 1.0f), {}, false},
        {"wavetable, three unison voices, one again from block 20",
         1,
         unison(kWt, 3.0f),
         {{20, set(kWt + 1, 1.0f)}},
         true},
        // Through the second started voice's input only: the first stays mono.
        {"virtual-analog, the second voice's unison through its input",
         0,
         unison(kVa, 1.0f),
         {{4, input(kVoices + 19)}},
         true},
        {"wavetable, the second voice's unison through its input",
         1,
         unison(kWt, 1.0f),
         {{4, input(kVoices + 25 + 15)}},
         true},
        {"sample, both mono", 4, samples(SineSample(), SineSample()), {}, false},
        {"sample, the first stereo", 4, samples(StereoSample(), SineSample()), {}, true},
        {"sample, the second stereo", 4, samples(SineSample(), StereoSample()), {}, true},
        {"harmonic", 3, none, {}, true},
        {"virtual-analog to harmonic and back, faded",
         0,
         none,
         {{1, set(kFadeOnModuleChange, 1.0f)},
          {4, set(kModuleTypeInternal, 3.0f)},
          {40, set(kModuleTypeInternal, 0.0f)}},
         true},
        {"harmonic to sample mono and back, faded, a change again during the fade-out",
         3,
         none,
         {{1, set(kFadeOnModuleChange, 1.0f)},
          {4, set(kModuleTypeInternal, 4.0f)},
          {40, set(kModuleTypeInternal, 3.0f)},
          {44, set(kModuleTypeInternal, 1.0f)}},
         true},
        // The stereo voice restarted: the first started is now the mono one.
        {"sample, the stereo voice restarted and ended",
         4,
         samples(StereoSample(), SineSample()),
         {{6, restart(0, 76, 659.26f)}, {20, restart(1, 64, 329.63f)}, {30, end(0)}, {40, restart(0, 69, 440.0f)}},
         true},
        {"harmonic, the part bypassed, fading and at rest, then back",
         3,
         none,
         {{6, setNormal(kPartBypass, 1.0f)}, {30, setNormal(kPartBypass, 0.0f)}},
         true},
        {"sample, the second stereo, bypassed during its fade-in",
         4,
         samples(SineSample(), StereoSample()),
         {{2, setNormal(kPartBypass, 1.0f)}, {20, setNormal(kPartBypass, 0.0f)}, {23, setNormal(kPartBypass, 1.0f)}},
         true},
        {"harmonic, the engine's bypass crossfading",
         3,
         set(kCrossfadeOnBypass, 1.0f),
         {{6, set(kBypass, 1.0f)}, {60, set(kBypass, 0.0f)}},
         true},
    };
    const std::vector<std::uint32_t> listed = {0, 1, 2};
    for (const Case& c : cases)
    {
        PartRig rig;
        PartChannel live(rig.blockSize, 1.0f, Quilvane::dsp::kLiveMarker);
        LoadSources(*rig.part);
        rig.part->SetParameterValue(kModuleTypeInternal, c.engine);
        // The harmonic engine's partials but the fundamental to the left.
        rig.part->SetParameterValue(kHa + 0, 4.0f);
        rig.part->SetParameter(kHa + 29, 0.15f);
        rig.part->SetParameter(kHa + 30, 0.15f);
        c.setUp(rig, live.data());
        rig.Prepare();
        rig.Start(0, 69, 440.0f);
        rig.Start(1, 72, 523.25f);
        std::uint32_t saidStereo = 0;
        std::uint32_t sideBlocks = 0;
        for (std::uint32_t block = 0; block < 80; ++block)
        {
            for (const Step& step : c.steps)
                if (step.block == block)
                    step.act(rig, live.data());
            rig.Block(listed);
            const bool part = rig.part->IsStereo();
            for (std::uint32_t v = 0; v < 16; ++v)
            {
                const bool voice = rig.part->IsVoiceStereo(v);
                saidStereo += voice ? 1 : 0;
                EXPECT_TRUE(part || !voice)
                    << c.label << ": voice " << v << " said stereo, its part mono, block " << block;
                if (std::find(listed.begin(), listed.end(), v) == listed.end())
                    continue;
                const AlignedFloatVector& left = rig.outputs.buffers[2 * v];
                const AlignedFloatVector& right = rig.outputs.buffers[2 * v + 1];
                double sidePeak = 0.0;
                for (std::size_t i = 0; i < left.size(); ++i)
                    sidePeak = std::max(sidePeak, std::fabs(double(left[i]) - double(right[i])));
                // A change from a stereo engine to a mono one leaves the DC
                // blocker's memory of the right side to decay (below 6e-5
                // here; never heard, the layer mixes a mono voice from its
                // left): a side is what the voice renders above that.
                const bool side = sidePeak > 2e-4;
                sideBlocks += side ? 1 : 0;
                EXPECT_TRUE(voice || !side)
                    << c.label << ": voice " << v << " has a side (peak " << sidePeak << ", the left's "
                    << harness::Peak(Vec(left)) << "), said mono, block " << block;
            }
        }
        EXPECT_EQ(saidStereo > 0, c.stereo) << c.label;
        EXPECT_EQ(sideBlocks > 0, c.stereo) << c.label << ": " << sideBlocks << " blocks with a side";
        EXPECT_GT(harness::Rms(rig.heard[0]), 0.01) << c.label;
    }
}

TEST(SynthPart, TheBlockInWhichABypassFadeEndsIsMixedInStereo)
{
    // Voice 0 plays a stereo sample (440 Hz left, 660 Hz right), voice 1 a
    // mono one; the part is bypassed at block 10, its 480-frame fade ending
    // 32 frames into block 17 (in jobs a block later). Every block the layer hears anything of has a
    // side (right less left), the last frames of the fade's own block too,
    // in sequential blocks as in jobs.
    for (const bool jobs : {false, true})
    {
        LayerOfPart layer(StereoAndMonoSampleVoices);
        std::uint32_t heardBlocks = 0;
        for (std::uint32_t block = 0; block < 24; ++block)
        {
            if (block == 10)
                layer.rig.part->SetParameter(kPartBypass, 1.0f);
            layer.Block(jobs);
            const std::size_t at = layer.heard[0].size() - 64;
            double level = 0.0;
            double side = 0.0;
            for (std::size_t i = at; i < at + 64; ++i)
            {
                level = std::max(level, std::fabs(double(layer.heard[0][i])));
                side = std::max(side, std::fabs(double(layer.heard[1][i]) - double(layer.heard[0][i])));
            }
            if (level == 0.0)
                continue;
            ++heardBlocks;
            EXPECT_GT(side, 0.02 * level) << (jobs ? "jobs" : "sequential") << ", block " << block;
        }
        // Blocks 0 to 17 sound (the fade ends inside block 17; jobs take the
        // bypass one block later), then silence.
        EXPECT_EQ(heardBlocks, jobs ? 19u : 18u) << (jobs ? "jobs" : "sequential");
        EXPECT_EQ(harness::Peak(layer.heard[0], 20 * 64), 0.0);
    }
}

TEST(SynthPart, StartVoiceSetsTheVelocityOfItsAmplifierOnly)
{
    struct Case
    {
        std::uint8_t velocity;
        float position;
    };
    const Case cases[] = {{127, 1.0f}, {0, 0.0f}, {64, 64.0f / 127.0f}};
    PartRig rig;
    rig.Prepare();
    for (const Case& c : cases)
    {
        rig.part->StartVoice(5, 60, c.velocity, false);
        EXPECT_NEAR(rig.part->GetAmplifiers().Clone(5).GetParameter(VCA::kVelocity), c.position, 1e-6);
        EXPECT_EQ(rig.part->GetAmplifiers().Clone(4).GetParameter(VCA::kVelocity), 0.0f);
        EXPECT_EQ(rig.part->GetAmplifiers().GetParameter(VCA::kVelocity), 0.0f) << "not the mirror record";
    }
}

// ---------------------------------------------------------------------------
// Synth engine

TEST(SynthEngine, RoundRobinCounterNoteAndVelocityReachTheSampleEngine)
{
    PartRig rig;
    rig.Prepare();
    SynthEngine& engine = rig.part->GetEngine();
    EXPECT_EQ(engine.GetRoundRobinCounter(), -1);
    for (std::uint32_t v = 0; v < 3; ++v)
    {
        rig.part->StartVoice(v, 60, 90, false);
        EXPECT_EQ(engine.GetVoice(v).GetParameterValue(kSg + 115), 0.0f) << "no active slot";
    }
    // Three loaded slots: 0, 1, 2, 0... across voices, legato included.
    for (std::uint32_t v = 0; v < 16; ++v)
        for (std::uint32_t slot = 0; slot < 3; ++slot)
            engine.GetVoice(v).SampleGranular().Engine().SetSlotSample(&SineSample(), slot);
    rig.Prepare();
    const std::uint32_t voices[] = {3, 7, 3, 9, 1};
    const float expected[] = {0, 1, 2, 0, 1};
    for (std::size_t i = 0; i < 5; ++i)
    {
        rig.part->StartVoice(voices[i], static_cast<std::uint8_t>(50 + i), 77, i == 2);
        EngineVariant& voice = engine.GetVoice(voices[i]);
        EXPECT_EQ(voice.GetParameterValue(kSg + 115), expected[i]) << i;
        EXPECT_EQ(voice.GetParameterValue(kSg + 138), float(50 + i));
        EXPECT_EQ(voice.GetParameterValue(kSg + 139), 77.0f);
    }
}

TEST(SynthEngine, VoiceFrequencyGoesToEveryEngineOfTheVoiceClamped)
{
    struct Case
    {
        float internal;
        float hertz;
        float expected;
    };
    const Case cases[] = {
        {0, 440.0f, 440.0f}, {1, 0.0f, 0.01f}, {2, 50000.0f, 40000.0f}, {4, 123.0f, 123.0f}, {3, 1000.0f, 1000.0f},
    };
    // The "Freq" of the virtual-analog, wavetable, sample and harmonic engines.
    const std::uint32_t positions[] = {kVa + 8, kWt + 8, kSg + 24, kHa + 43};
    for (const Case& c : cases)
    {
        SynthEngine engine;
        engine.SetParameterValue(kModuleTypeInternal, c.internal);
        std::vector<float> neighbour;
        for (const std::uint32_t position : positions)
            neighbour.push_back(engine.GetVoice(5).GetParameterValue(position));
        engine.SetVoiceFrequency(6, c.hertz);
        for (std::size_t k = 0; k < 4; ++k)
        {
            // Whichever engine the voice plays, a later switch finds the
            // note's frequency waiting.
            EXPECT_FLOAT_EQ(engine.GetVoice(6).GetParameterValue(positions[k]), c.expected)
                << c.internal << " " << positions[k];
            EXPECT_EQ(engine.GetVoice(5).GetParameterValue(positions[k]), neighbour[k]) << "other voices keep theirs";
        }
    }
}

TEST(SynthEngine, StereoTestAndDisplayValues)
{
    SynthEngine engine;
    EXPECT_FALSE(engine.HasStereoVoice());
    engine.StartVoice(2, 60, 100, false);
    EXPECT_FALSE(engine.HasStereoVoice());
    engine.SetParameterValue(kModuleType, 3.0f);
    EXPECT_TRUE(engine.HasStereoVoice()) << "a started harmonic voice";
    engine.SetParameterValue(kModuleType, 2.0f);
    engine.SetParameter(kSg + 141, 1.0f);
    EXPECT_TRUE(engine.HasStereoVoice()) << "a stereo sample";

    struct Case
    {
        float internal;
        std::uint32_t selector;
        std::uint32_t position;
    };
    const Case cases[] = {{0, 0, kVa + 2},   {0, 3, kVa + 41}, {1, 1, kWt + 13}, {1, 4, kWt + 31},
                          {2, 0, kSg + 161}, {4, 3, kSg + 22}, {3, 0, kHa + 0},  {3, 4, kHa + 5}};
    for (const Case& c : cases)
    {
        engine.SetParameterValue(kModuleTypeInternal, c.internal);
        engine.SetParameter(c.position, 0.37f);
        EXPECT_FLOAT_EQ(engine.GetEngineMacroValue(c.selector), 0.37f) << c.internal << " " << c.selector;
        engine.SetParameter(c.position, 0.0f);
    }
    EXPECT_EQ(engine.GetEngineMacroValue(5), 0.0f);
    // Sample engine: the grain clock's synced or free rate, the size by its mode.
    engine.SetParameterValue(kModuleTypeInternal, 2.0f);
    engine.SetParameter(kSg + 8 + 2, 0.21f);
    engine.SetParameter(kSg + 8 + 3, 0.42f);
    EXPECT_FLOAT_EQ(engine.GetEngineMacroValue(1), 0.21f);
    engine.SetParameterValue(kSg + 117, 1.0f);
    EXPECT_FLOAT_EQ(engine.GetEngineMacroValue(1), 0.42f);
    engine.SetParameter(kSg + 128, 0.6f);
    engine.SetParameterValue(kSg + 125, 4.0f);
    EXPECT_FLOAT_EQ(engine.GetEngineMacroValue(2), 0.6f);
}

TEST(SynthEngine, RenderVoicesNeedsTheFullLayout)
{
    PartRig rig;
    StartHarmonic(rig);
    SynthEngine& engine = rig.part->GetEngine();
    std::vector<float*> outs(32, nullptr);
    for (std::uint32_t k = 0; k < 32; ++k)
        outs[k] = rig.outputs.buffers[k].data();
    ProcessContext ctx = rig.context.WithChannels(rig.inputs.data(), 1792, outs.data(), 32);
    const std::uint32_t voice = 0;
    EXPECT_TRUE(engine.RenderVoices(ctx, 1, &voice));
    ctx.outputCount = 30;
    EXPECT_FALSE(engine.RenderVoices(ctx, 1, &voice));
    ctx.outputCount = 32;
    ctx.inputCount = 1856;
    EXPECT_FALSE(engine.RenderVoices(ctx, 1, &voice));
}

// ---------------------------------------------------------------------------
// Amplifier

/** One amplifier on constant inputs. */
struct AmpRig
{
    AmpRig() : left(64, 1.0f), right(64, -0.5f), amplitude(64, 1.0f), mod(64, 0.0f, 0.0f), outputs(2, 64)
    {
        ins = {left.data(), right.data(), amplitude.data(), mod.data()};
        context.inputs = ins.data();
        context.inputCount = 4;
        context.outputs = outputs.pointers.data();
        context.outputCount = 2;
        context.frameCount = 64;
        amp.SetParameter(VCA::kVolume, 0.0f);
    }
    void Prepare() { amp.Prepare(64, 48000.0f); }
    float Block()
    {
        Quilvane::dsp::RunModule(amp, context);
        return outputs.buffers[0][63];
    }
    VCA amp;
    PartChannel left, right, amplitude, mod;
    std::array<float*, 4> ins{};
    Outputs outputs;
    ProcessContext context;
};

TEST(VCA, VolumeVelocityAndModulationGains)
{
    struct Case
    {
        float volume;
        float amount;
        float velocity;
        float modulation; // with a live marker when not 0
        double gain;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0},       // position 0: silence, not -70 dB
        {1.0f, 0.0f, 0.0f, 0.0f, 3.981072},  // +12 dB
        {0.5f, 0.0f, 0.0f, 0.0f, 0.3141},    // -10.05 dB
        {0.75f, 0.0f, 1.0f, 0.5f, 3.981072}, // modulation clamps at position 1
        {0.75f, 0.0f, 0.0f, -0.75f, 0.0},    // modulated down to position 0
        {1.0f, 0.5f, 0.0f, 0.0f, 3.981072 * 0.5},
        {1.0f, 1.0f, 0.25f, 0.0f, 3.981072 * 0.25},
    };
    for (const Case& c : cases)
    {
        AmpRig rig;
        rig.amp.SetParameter(VCA::kVolume, c.volume);
        rig.amp.SetParameter(VCA::kVeloModAmount, c.amount);
        rig.amp.SetParameter(VCA::kVelocity, c.velocity);
        rig.mod.storage[3] = c.modulation != 0.0f ? 1.23456f : 0.0f;
        rig.mod.data()[0] = c.modulation;
        rig.Prepare();
        rig.Block();
        EXPECT_NEAR(rig.outputs.buffers[0][0], c.gain, 2e-3 * c.gain + 1e-7) << c.volume << " " << c.modulation;
        EXPECT_NEAR(rig.outputs.buffers[1][0], -0.5 * c.gain, 1e-3 * c.gain + 1e-7);
    }
}

TEST(VCA, AnUnmarkedModulationIsIgnoredAndAChangeGlidesOverTheBlock)
{
    AmpRig rig;
    rig.amp.SetParameter(VCA::kVolume, 1.0f);
    rig.mod.data()[0] = -0.5f; // marker 0: not modulated
    rig.Prepare();
    EXPECT_NEAR(rig.Block(), 3.981072, 1e-4);
    // Marked now: the volume glides down instead of jumping.
    rig.mod.storage[3] = 1.23456f;
    const float first = rig.Block();
    EXPECT_LT(first, 3.98);
    EXPECT_GT(rig.outputs.buffers[0][0], first) << "a glide, not a jump";
    for (int i = 0; i < 20; ++i)
        rig.Block();
    EXPECT_NEAR(rig.outputs.buffers[0][63], 0.3141, 2e-3);
    // The marker back at 0: the volume returns to the unmodulated value.
    rig.mod.storage[3] = 0.0f;
    for (int i = 0; i < 20; ++i)
        rig.Block();
    EXPECT_NEAR(rig.outputs.buffers[0][63], 3.981072, 1e-3);
    // A zero amplitude signal is silence whatever the parameters.
    std::fill(rig.amplitude.storage.begin(), rig.amplitude.storage.end(), 0.0f);
    rig.Block();
    EXPECT_EQ(harness::Peak(Vec(rig.outputs.buffers[0])), 0.0);
}

// ---------------------------------------------------------------------------
// Parameter names of the part

/** The committed "id name" table of the part's parameters as the processor's
    id space was laid out; names may hold spaces. Empty when unreadable. */
std::vector<std::pair<std::uint32_t, std::string>> ReadNameTable(const std::string& path)
{
    std::vector<std::pair<std::uint32_t, std::string>> table;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos)
            return {};
        table.emplace_back(static_cast<std::uint32_t>(std::stoul(line.substr(0, space))), line.substr(space + 1));
    }
    return table;
}

TEST(SynthPart, TheThreeHundredFortyOneParameterNamesKeepTheirIds)
{
    SynthEngines part("Synth1");
    const auto before = ReadNameTable(std::string(ORVELLA_TEST_DATA_DIR) + "/synth_part_parameter_names.txt");
    ASSERT_EQ(part.GetNumParameters(), 341u);
    ASSERT_EQ(before.size(), 341u);
    std::uint32_t compared = 0;
    for (std::uint32_t id = 0; id < 341; ++id)
    {
        ASSERT_EQ(before[id].first, id) << "the table lists every id once, in order";
        std::string mine;
        part.GetParameterName(id, mine);
        EXPECT_EQ(mine.rfind("Synth1_", 0), 0u) << id;
        // The placeholder names of the engines' internals had no final form.
        const std::string& old = before[id].second;
        if (old.find("Param") != std::string::npos || old.find("Generator") != std::string::npos)
            continue;
        EXPECT_EQ(mine, old) << id;
        ++compared;
    }
    EXPECT_EQ(compared, 11u) << "ModuleType to FadeOnModuleChange, the two engine, three amplifier and bypass names";
    struct Case
    {
        std::uint32_t id;
        const char* name;
    };
    const Case cases[] = {{0, "Synth1_Engine_VA3Osc_Unison_Mode"},
                          {317, "Synth1_Engine_ModuleType_Internal"},
                          {335, "Synth1_EnginePresetLoading"},
                          {336, "Synth1_LayerTuning"},
                          {337, "Synth1_Volume"},
                          {338, "Synth1_VeloModAmount"},
                          {339, "Synth1_Velocity"},
                          {340, "Synth1_BypassInternal"}};
    for (const Case& c : cases)
    {
        std::string name;
        part.GetParameterName(c.id, name);
        EXPECT_EQ(name, c.name) << c.id;
    }
}
} // namespace
