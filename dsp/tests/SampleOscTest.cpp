// The sample/granular oscillator: its parameter table, the slot choice, the
// hand-over of samples, sample playback (pitch, trim, loops, ping-pong, end
// fade, reverse), the grain clock and grain limits, the grain windows and
// reads (four samples at a time, against plain one-sample references), the
// grain resonator banks, and its small signal processors (tilt filter, bit
// crusher, resonator).

#include "LibSndFile.h"
#include "ModuleHarness.h"
#include "SampleFilesSupport.h"
#include "SndFileReader.h"
#include "modsources/FastMath.h"
#include "framework/ZeroPageAllocator.h"
#include "oscillators/GrainWindows.h"
#include "oscillators/SampleGranularOsc.h"

#include "../../basictools/tests/LogLinesCapture.h"
#include "../../basictools/tests/ResidentPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Quilvane::dsp::SampleGranularOsc;
using Quilvane::dsp::SmartSampleData;
using Osc = SampleGranularOsc;
using Quilvane::SF_INFO;
using Quilvane::SF_INSTRUMENT;
using Quilvane::SFM_READ;

using harness::kRate;

/** A mono sample made in memory (normalised on construction). */
std::unique_ptr<SmartSampleData> MonoSample(const std::vector<float>& samples, float rate = kRate)
{
    return std::make_unique<SmartSampleData>(samples, SF_INSTRUMENT{}, rate);
}

std::vector<float> SampleSine(double frequency, std::uint32_t frames, float rate = kRate)
{
    std::vector<float> x(frames);
    for (std::uint32_t i = 0; i < frames; ++i)
        x[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * frequency * i / rate));
    return x;
}

void SetOwn(Osc& osc, std::uint32_t own, float value)
{
    osc.SetParameterValue(Osc::Position(own), value);
}

void SetOwnPosition(Osc& osc, std::uint32_t own, float position)
{
    osc.SetParameter(Osc::Position(own), position);
}

/** The oscillator tuned so that the sample plays at its own speed: key
    tracking on, "Freq" equal to the slot's root. */
void PlayAtRoot(Osc& osc, std::uint32_t slot, float root)
{
    SetOwnPosition(osc, Osc::kKeyTrack, 1.0f);
    SetOwn(osc, Osc::kFreq, root);
    SetOwn(osc, Osc::kSlotRootNote + slot, root);
}

/** Renders and records unison voice 0's read position before every block. */
std::vector<double> TracePositions(Osc& osc, std::uint32_t frames, std::uint32_t block = 4)
{
    std::vector<double> positions;
    harness::RenderSpec setup;
    setup.frames = frames;
    setup.blockSize = block;
    setup.sampleRate = kRate;
    setup.beforeBlock = [&](Quilvane::dsp::Module&, std::uint32_t start) {
        if (start > 0)
            positions.push_back(osc.ReadPosition(0, 0));
    };
    harness::Render(osc, {}, setup);
    return positions;
}

TEST(SampleGranularOsc, ParameterTableNamesAndDefaults)
{
    Osc osc;
    EXPECT_EQ(osc.GetNumParameters(), 168u);
    struct NameCase
    {
        std::uint32_t position;
        const char* name;
    };
    const NameCase names[] = {
        {22, "SampleGranularOsc_Start"},           {30, "SampleGranularOsc_Slot1_Transpose"},
        {35, "SampleGranularOsc_Slot6_Transpose"}, {22 + 85, "SampleGranularOsc_Slot6_CrossFade"},
        {22 + 86, "SampleGranularOsc_SampleMode"}, {22 + 145, "SampleGranularOsc_DoubleCrossModConnected"},
        {0, "SampleGranularOsc_Unison_Mode"},      {8, "SampleGranularOsc_GranularPhaseHelper_Mode"}};
    for (const NameCase& c : names)
    {
        std::string name;
        osc.GetParameterName(c.position, name);
        EXPECT_EQ(name, c.name) << c.position;
    }

    testsupport::LogLinesCapture log({"audio_engine"});
    std::string beyond;
    osc.GetParameterName(168, beyond);
    EXPECT_TRUE(beyond.empty());
    if (log.Active())
    {
        EXPECT_FALSE(log.LinesWith("paramId 168 out of bounds").empty());
    }

    EXPECT_FLOAT_EQ(osc.GetParameterValue(Osc::Position(Osc::kMaxGrains)), 9.0f);
    EXPECT_FLOAT_EQ(osc.GetParameterValue(Osc::Position(Osc::kScale)), 4095.0f);
    EXPECT_NEAR(osc.GetParameter(Osc::Position(Osc::kCoarse)), std::log(1.0 + (M_E - 1.0) / 2.0), 1e-4);
    EXPECT_NEAR(osc.GetParameter(Osc::Position(Osc::kBitCrushBitDepth)), 0.0f, 1e-6);
    EXPECT_NEAR(osc.GetParameterValue(Osc::Position(Osc::kSlotRootNote + 3)), 261.62558f, 1e-3);
    EXPECT_FLOAT_EQ(osc.GetParameter(Osc::Position(Osc::kSlotTrimStop + 5)), 1.0f);
    EXPECT_FLOAT_EQ(osc.GetParameterValue(Osc::Position(Osc::kRandomPitchArrow)), 2.0f);
    EXPECT_NEAR(osc.GetParameterValue(Osc::Position(Osc::kModOscVolume)), -70.0f, 1e-3);
    EXPECT_FLOAT_EQ(osc.GetParameterValue(Osc::Position(Osc::kBehaviorOnNewSample)), 1.0f);
    // The grain clock: 25 grains per second to begin with.
    EXPECT_NEAR(osc.GetParameterValue(8 + Quilvane::dsp::IGenerator::kRateUnSynced), 25.0f, 1e-3);
}

TEST(SampleGranularOsc, KeyMapsChooseTheSlots)
{
    const auto sample = MonoSample(SampleSine(440, 4800));
    struct Case
    {
        std::vector<std::uint32_t> loaded;
        float mode;
        float keyMap;
        float velocitySplit;
        float note;
        float velocity;
        std::int32_t expected;
    };
    const Case cases[] = {
        // Key map with slots {0, 2, 5} from octave 0.
        {{0, 2, 5}, 1, 0, 0, 0, 0, 0},
        {{0, 2, 5}, 1, 0, 0, 23, 0, 0},
        {{0, 2, 5}, 1, 0, 0, 24, 0, 2},
        {{0, 2, 5}, 1, 0, 0, 59, 0, 2},
        {{0, 2, 5}, 1, 0, 0, 60, 0, 5},
        {{0, 2, 5}, 1, 0, 0, 127, 0, 5},
        // All six slots from octave 4.
        {{0, 1, 2, 3, 4, 5}, 1, 4, 0, 59, 0, 0},
        {{0, 1, 2, 3, 4, 5}, 1, 4, 0, 60, 0, 1},
        {{0, 1, 2, 3, 4, 5}, 1, 4, 0, 71, 0, 1},
        {{0, 1, 2, 3, 4, 5}, 1, 4, 0, 72, 0, 2},
        {{0, 1, 2, 3, 4, 5}, 1, 4, 0, 108, 0, 5},
        // Key/velocity map with slots 1 and 4, split at 64.
        {{1, 4}, 2, 0, 64, 10, 63, 1},
        {{1, 4}, 2, 0, 64, 100, 63, 1},
        {{1, 4}, 2, 0, 64, 10, 64, 4},
        {{1, 4}, 2, 0, 64, 127, 127, 4},
        // Single pick on an empty slot: none.
        {{0, 1}, 0, 0, 0, 0, 0, -1},
        // Pick by value 1.0 among three: the last loaded.
        {{0, 3, 4}, 3, 0, 0, 0, 0, 4},
    };
    for (const Case& c : cases)
    {
        Osc osc;
        SetOwn(osc, Osc::kKeyMap, c.keyMap);
        SetOwn(osc, Osc::kKVKeyMap, c.keyMap);
        for (std::uint32_t s : c.loaded)
            osc.SetSlotSample(sample.get(), s);
        SetOwn(osc, Osc::kSampleMode, c.mode);
        SetOwn(osc, Osc::kKVVeloMap, c.velocitySplit);
        SetOwn(osc, Osc::kMidiNote, c.note);
        SetOwn(osc, Osc::kVelocity, c.velocity);
        SetOwn(osc, Osc::kSinglePick, 3.0f);
        SetOwnPosition(osc, Osc::kSamplePick, 1.0f);
        Quilvane::dsp::ProcessContext none;
        osc.ChooseSlot(none);
        EXPECT_EQ(osc.CurrentSlot(), c.expected)
            << "mode " << c.mode << " note " << c.note << " velocity " << c.velocity;
    }
}

TEST(SampleGranularOsc, SlotHandOverKeepsListsConsistent)
{
    const auto sample = MonoSample(SampleSine(440, 4800));
    SmartSampleData empty;
    Osc osc;
    osc.SetSlotSample(sample.get(), 2);
    osc.SetSlotSample(sample.get(), 0);
    EXPECT_EQ(osc.LoadedSlots(), (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(osc.KeyMapBound(0), 24);
    EXPECT_EQ(osc.KeyMapBound(2), 128);

    // A record without channels empties a loaded slot...
    osc.SetSlotSample(&empty, 0);
    EXPECT_EQ(osc.LoadedSlots(), (std::vector<std::uint32_t>{2}));
    // ... and is stored as loaded in an empty one.
    osc.SetSlotSample(&empty, 4);
    EXPECT_EQ(osc.LoadedSlots(), (std::vector<std::uint32_t>{2, 4}));
    // Null clears; null to an empty slot changes nothing.
    osc.SetSlotSample(nullptr, 4);
    osc.SetSlotSample(nullptr, 5);
    EXPECT_EQ(osc.LoadedSlots(), (std::vector<std::uint32_t>{2}));

    // Clearing the current slot in sample mode leaves no slot current.
    SetOwn(osc, Osc::kSinglePick, 2.0f);
    harness::Render(osc, {}, 256);
    EXPECT_EQ(osc.CurrentSlot(), 2);
    osc.SetSlotSample(nullptr, 2);
    EXPECT_EQ(osc.CurrentSlot(), -1);
}

/** The 1 kHz sine written by sox, decoded by the sound-file binding. */
std::unique_ptr<SmartSampleData> SoxSine(const std::string& name, int rate, const std::string& length, double frequency,
                                         int channels)
{
    const std::string path = samplefiles::ScratchPath(name);
    const std::string command = "sox -q -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 " +
                                testsupport::ShellQuote(path) + " synth " + length + " sine " +
                                std::to_string(frequency) + " gain -6";
    if (testsupport::RunCommand(command) != 0)
        return nullptr;
    Quilvane::LibSndFile file;
    SF_INFO info{};
    if (!file.Open(path.c_str(), SFM_READ, &info))
        return nullptr;
    std::vector<float> left;
    std::vector<float> right;
    if (!Quilvane::SndFileReader::ReadChannels(file, left, right, 0))
        return nullptr;
    if (right.empty())
        return std::make_unique<SmartSampleData>(left, SF_INSTRUMENT{}, float(rate));
    auto sample = std::make_unique<SmartSampleData>(left.size(), left.data(), right.size(), right.data(),
                                                    SF_INSTRUMENT{}, float(rate));
    sample->Analyse();
    return sample;
}

TEST(SampleGranularOsc, PlaysAWavAtItsRootAndAnOctaveUp)
{
    SKIP_WITHOUT_TOOL("sox");
    struct Case
    {
        int fileRate;
        int channels;
        float note;
        float coarse;
        double expected;
    };
    const Case cases[] = {
        {48000, 1, 1000.0f, 0.0f, 1000.0},  // at the root
        {48000, 1, 2000.0f, 0.0f, 2000.0},  // one octave up by the note
        {48000, 2, 1000.0f, 12.0f, 2000.0}, // one octave up by "Coarse", stereo file
        {24000, 1, 1000.0f, 0.0f, 1000.0},  // a file at another rate keeps its pitch
    };
    for (const Case& c : cases)
    {
        const auto sample = SoxSine("sine" + std::to_string(c.fileRate) + "_" + std::to_string(c.channels) + ".wav",
                                    c.fileRate, "1", 1000.0, c.channels);
        ASSERT_NE(sample, nullptr);
        Osc osc;
        osc.SetSlotSample(sample.get(), 0);
        PlayAtRoot(osc, 0, 1000.0f);
        SetOwn(osc, Osc::kFreq, c.note);
        SetOwn(osc, Osc::kCoarse, c.coarse);
        const harness::Rendered out = harness::Render(osc, {}, 19200, kRate, 64);
        const double pitch = harness::ZeroCrossingFrequency(out[0], kRate, 2048);
        EXPECT_NEAR(pitch, c.expected, c.expected * 0.002) << c.fileRate << " " << c.note;
        EXPECT_NEAR(harness::Rms(out[0], 2048), 1.0 / std::sqrt(2.0), 0.05);
        EXPECT_NEAR(harness::Rms(out[1], 2048), harness::Rms(out[0], 2048), 1e-3);
        if (c.note == 1000.0f && c.channels == 1 && harness::ToolToCheckWith("sox"))
        {
            const std::string wav = harness::ScratchFolder() + "/sample_root.wav";
            ASSERT_TRUE(harness::WriteWav(wav, out));
            const std::string stat = harness::CommandOutput("sox " + wav + " -n stat 2>&1");
            EXPECT_NE(stat.find("Rough   frequency:"), std::string::npos) << stat;
        }
    }
}

TEST(SampleGranularOsc, NonLoopedNoteFadesOutAndStops)
{
    const std::uint32_t frames = 9600;
    const auto sample = MonoSample(SampleSine(1000, frames));
    Osc osc;
    osc.SetSlotSample(sample.get(), 0);
    PlayAtRoot(osc, 0, 1000.0f);
    const harness::Rendered out = harness::Render(osc, {}, 14400, kRate, 64);
    // The trim region is frames - 2 long; the last 10 ms (480 frames) fade.
    const std::uint32_t end = frames - 2;
    EXPECT_NEAR(harness::Rms(out[0], 2000, 2000), 1.0 / std::sqrt(2.0), 0.05);
    const double early = harness::Rms(out[0], end - 480, 96);
    const double late = harness::Rms(out[0], end - 144, 96);
    EXPECT_GT(early, 3.0 * late);
    EXPECT_LT(harness::Peak(out[0], end + 200), 1e-3);
    EXPECT_TRUE(osc.IsFinished(0, 0));
}

TEST(SampleGranularOsc, EqualTrimPointsGiveOneMillisecond)
{
    const auto sample = MonoSample(SampleSine(1000, 48000));
    Osc osc;
    osc.SetSlotSample(sample.get(), 0);
    SetOwnPosition(osc, Osc::kSlotTrimStart, 0.5f);
    SetOwnPosition(osc, Osc::kSlotTrimStop, 0.5f);
    harness::Render(osc, {}, 64);
    EXPECT_EQ(osc.TrimStart(), 23999u);
    EXPECT_EQ(osc.TrimStop(), 23999u + 48u);
}

TEST(SampleGranularOsc, ForwardLoopWrapsToTheLoopStart)
{
    const auto sample = MonoSample(SampleSine(1000, 48000));
    Osc osc;
    osc.SetSlotSample(sample.get(), 0);
    PlayAtRoot(osc, 0, 1000.0f);
    SetOwnPosition(osc, Osc::kSlotLoopOn, 1.0f);
    SetOwnPosition(osc, Osc::kSlotLoopStart, 0.1f);
    SetOwnPosition(osc, Osc::kSlotLoopStop, 0.2f);
    const std::vector<double> positions = TracePositions(osc, 48000);
    const double loopStart = osc.LoopStart();
    const double loopEnd = osc.LoopEnd();
    EXPECT_EQ(osc.LoopStart(), 4799u);
    EXPECT_EQ(osc.LoopEnd(), 9599u);
    std::uint32_t wraps = 0;
    for (std::size_t i = 1; i < positions.size(); ++i)
    {
        const double step = positions[i] - positions[i - 1];
        if (step < 0)
        {
            ++wraps;
            // p - loop end + loop start: the overshoot is kept.
            EXPECT_NEAR(positions[i], loopStart + (positions[i - 1] + 4.0 - loopEnd), 1e-6);
        }
        else
            EXPECT_NEAR(step, 4.0, 1e-9);
        if (i > 2400)
        {
            EXPECT_GE(positions[i], loopStart);
            EXPECT_LT(positions[i], loopEnd);
        }
    }
    // 1 s of playback at one frame per sample: (48000 - 9599) / 4800 wraps.
    EXPECT_EQ(wraps, 8u);
}

TEST(SampleGranularOsc, PingPongLoopReflectsAtBothEnds)
{
    for (const bool reverse : {false, true})
    {
        const auto sample = MonoSample(SampleSine(1000, 48000));
        Osc osc;
        osc.SetSlotSample(sample.get(), 0);
        PlayAtRoot(osc, 0, 1000.0f);
        SetOwnPosition(osc, Osc::kSlotLoopOn, 1.0f);
        SetOwn(osc, Osc::kSlotLoopType, 1.0f);
        SetOwnPosition(osc, Osc::kSlotReverse, reverse ? 1.0f : 0.0f);
        SetOwnPosition(osc, Osc::kSlotLoopStart, 0.4f);
        SetOwnPosition(osc, Osc::kSlotLoopStop, 0.5f);
        const std::vector<double> positions = TracePositions(osc, 96000);
        const double loopStart = osc.LoopStart();
        const double loopEnd = osc.LoopEnd();
        // Reversed playback starts at the trim stop and moves down.
        EXPECT_EQ(positions[1] < positions[0], reverse);
        std::uint32_t turnsAtTop = 0;
        std::uint32_t turnsAtBottom = 0;
        for (std::size_t i = 2; i < positions.size(); ++i)
        {
            const double before = positions[i - 1] - positions[i - 2];
            const double after = positions[i] - positions[i - 1];
            if (before > 0 && after < 0)
            {
                ++turnsAtTop;
                EXPECT_NEAR(positions[i - 1], loopEnd, 4.0);
            }
            if (before < 0 && after > 0)
            {
                ++turnsAtBottom;
                EXPECT_NEAR(positions[i - 1], loopStart, 4.0);
            }
            EXPECT_NEAR(std::fabs(after), 4.0, 4.0) << i;
            if (i > 12000)
            {
                EXPECT_GE(positions[i], loopStart - 1e-9);
                EXPECT_LE(positions[i], loopEnd + 1e-9);
            }
        }
        // The loop is 4800 frames long: a turn every 4800 samples once inside.
        EXPECT_GE(turnsAtTop, 6u) << reverse;
        EXPECT_GE(turnsAtBottom, 6u) << reverse;
        EXPECT_LE(turnsAtTop + turnsAtBottom, 15u) << reverse;
    }
}

TEST(SampleGranularOsc, LoopCrossfadeNeedsRoomBeforeTheLoop)
{
    const auto sample = MonoSample(SampleSine(1000, 48000));
    struct Case
    {
        float loopStart;
        float expected;
    };
    // Loop type 0 with "CrossFade" 1: the crossfade is limited by the room
    // between the trim start and the loop start.
    const Case cases[] = {{0.0f, 0.0f}, {0.05f, 2399.0f}, {0.25f, 2400.0f}};
    for (const Case& c : cases)
    {
        Osc osc;
        osc.SetSlotSample(sample.get(), 0);
        SetOwnPosition(osc, Osc::kSlotLoopOn, 1.0f);
        SetOwnPosition(osc, Osc::kSlotLoopStart, c.loopStart);
        SetOwnPosition(osc, Osc::kSlotLoopStop, c.loopStart + 0.05f);
        SetOwnPosition(osc, Osc::kSlotCrossFade, 1.0f);
        harness::Render(osc, {}, 64);
        EXPECT_NEAR(osc.CrossFadeLength(), c.expected, 2.0f) << c.loopStart;
    }
}

TEST(SampleGranularOsc, IncrementIsHeldWithinItsBounds)
{
    const auto sample = MonoSample(SampleSine(100, 4800));
    struct Case
    {
        float freq;
        float root;
        bool reverse;
        float expected;
    };
    const Case cases[] = {{40000.0f, 20.0f, false, 256.0f},
                          {40000.0f, 20.0f, true, -256.0f},
                          {1.0f, 1000.0f, false, 0.00390625f},
                          {440.0f, 220.0f, false, 2.0f}};
    for (const Case& c : cases)
    {
        Osc osc;
        osc.SetSlotSample(sample.get(), 0);
        SetOwnPosition(osc, Osc::kKeyTrack, 1.0f);
        SetOwn(osc, Osc::kFreq, c.freq);
        SetOwn(osc, Osc::kSlotRootNote, c.root);
        SetOwnPosition(osc, Osc::kSlotReverse, c.reverse ? 1.0f : 0.0f);
        harness::Render(osc, {}, 64);
        EXPECT_NEAR(osc.Increment(), c.expected, 1e-4f);
    }
}

TEST(SampleGranularOsc, UnisonVoicesStartSpreadInThePlayingDirection)
{
    const auto sample = MonoSample(SampleSine(1000, 48000));
    for (const bool reverse : {false, true})
    {
        Osc osc;
        osc.SetSlotSample(sample.get(), 0);
        SetOwnPosition(osc, Osc::kSlotReverse, reverse ? 1.0f : 0.0f);
        SetOwnPosition(osc, Osc::kFXOn, 1.0f);
        SetOwn(osc, Osc::kFXType, 1.0f);
        osc.SetParameterValue(Quilvane::dsp::Unison::kVoices, 2.0f);
        harness::Render(osc, {}, 64);
        // Voice k moves (1 + u)(800 - 100 k) frames ahead: 700 to 1400 for voice 1.
        const double lead = (osc.ReadPosition(1, 0) - osc.ReadPosition(0, 0)) * (reverse ? -1.0 : 1.0);
        EXPECT_GE(lead, 700.0) << reverse;
        EXPECT_LT(lead, 1400.0) << reverse;
        // Voice 7 (100 to 200 frames ahead) is not sounding, so it stood still
        // while voice 0 played 64 frames.
        const double lead7 = (osc.ReadPosition(7, 0) - osc.ReadPosition(0, 0)) * (reverse ? -1.0 : 1.0);
        EXPECT_GE(lead7, 100.0 - 64.0);
        EXPECT_LT(lead7, 200.0 - 64.0);
    }
}

TEST(SampleGranularOsc, NewSampleWithBehaviourTwoEndsTheNote)
{
    const auto first = MonoSample(SampleSine(1000, 48000));
    const auto second = MonoSample(SampleSine(1500, 48000));
    struct Case
    {
        float behaviour;
        bool silentAfter;
    };
    const Case cases[] = {{2.0f, true}, {0.0f, false}, {1.0f, false}};
    for (const Case& c : cases)
    {
        Osc osc;
        osc.SetSlotSample(first.get(), 0);
        SetOwn(osc, Osc::kBehaviorOnNewSample, c.behaviour);
        harness::RenderSpec setup;
        setup.frames = 9600;
        setup.beforeBlock = [&](Quilvane::dsp::Module&, std::uint32_t start) {
            if (start == 4800)
                osc.SetSlotSample(second.get(), 0);
        };
        const harness::Rendered out = harness::Render(osc, {}, setup);
        EXPECT_GT(harness::Rms(out[0], 2400, 2400), 0.3);
        const double after = harness::Rms(out[0], 7200);
        if (c.silentAfter)
        {
            EXPECT_LT(after, 1e-3) << c.behaviour;
            EXPECT_TRUE(osc.IsFinished(0, 0));
            EXPECT_EQ(osc.ReadPosition(0, 0), double(osc.TrimStop()));
        }
        else
        {
            // Playing on (0) or restarted (1), now at the new sample's pitch.
            EXPECT_GT(after, 0.3) << c.behaviour;
            EXPECT_NEAR(harness::ZeroCrossingFrequency(out[0], kRate, 7200), 1500.0, 5.0);
        }
    }
}

TEST(SampleGranularOsc, RingModulationMultipliesByTheModulationOscillator)
{
    const auto sample = MonoSample(SampleSine(440, 48000));
    const auto render = [&](bool ring) {
        Osc osc;
        osc.SetSlotSample(sample.get(), 0);
        SetOwn(osc, Osc::kModOscTuningMode, 2.0f);
        SetOwn(osc, Osc::kModOscFreq, 90.0f);
        if (ring)
        {
            SetOwnPosition(osc, Osc::kFXOn, 1.0f);
            SetOwn(osc, Osc::kFXType, 4.0f);
            SetOwnPosition(osc, Osc::kRingModAmount, 1.0f);
        }
        return harness::Render(osc, {}, 4800);
    };
    const harness::Rendered plain = render(false);
    const harness::Rendered ring = render(true);
    double worst = 0.0;
    for (std::size_t i = 256; i < 4800; ++i)
        worst = std::max(worst, std::fabs(ring[0][i] - 1.41253754 * ring[2][i] * plain[0][i]));
    EXPECT_LT(worst, 1e-4);
    EXPECT_GT(harness::Rms(ring[2], 256), 0.3);
}

/** A granular oscillator set up so that grains are plain: no random start,
    pitch or size, short absolute grains. */
void PlainGrains(Osc& osc)
{
    SetOwnPosition(osc, Osc::kGranularOn, 1.0f);
    SetOwn(osc, Osc::kRandomStart, 0.0f);
    SetOwn(osc, Osc::kRandomPitch, 0.0f);
    SetOwn(osc, Osc::kRandomSize, 0.0f);
    SetOwn(osc, Osc::kGrainSizeAbsolute, 10.0f);
}

TEST(SampleGranularOsc, GrainOnsetsFollowTheGrainRate)
{
    const auto sample = MonoSample(SampleSine(1000, 96000));
    struct Case
    {
        float rate;
        std::uint32_t period;
    };
    const Case cases[] = {{25.0f, 1920}, {50.0f, 960}, {10.0f, 4800}};
    for (const Case& c : cases)
    {
        Osc osc;
        osc.SetSlotSample(sample.get(), 0);
        PlainGrains(osc);
        PlayAtRoot(osc, 0, 1000.0f);
        osc.SetParameterValue(8 + Quilvane::dsp::IGenerator::kRateUnSynced, c.rate);
        std::vector<std::uint32_t> onsets;
        std::uint64_t started = 0;
        harness::RenderSpec setup;
        setup.frames = 48000;
        setup.blockSize = 4;
        setup.beforeBlock = [&](Quilvane::dsp::Module&, std::uint32_t start) {
            if (osc.GrainsStarted() != started)
                onsets.push_back(start - 4);
            started = osc.GrainsStarted();
        };
        const harness::Rendered out = harness::Render(osc, {}, setup);
        ASSERT_GE(onsets.size(), 5u);
        for (std::size_t i = 1; i < onsets.size(); ++i)
            EXPECT_EQ(onsets[i] - onsets[i - 1], c.period) << c.rate << " onset " << i;
        EXPECT_NEAR(double(onsets.size()), 48000.0 / c.period, 1.0);
        // The grains sound at the slot's pitch.
        EXPECT_GT(harness::Rms(out[0], 0), 0.01);
        EXPECT_GT(harness::DftMagnitude(out[0], 1000.0, kRate), 5.0 * harness::DftMagnitude(out[0], 1500.0, kRate));
    }
}

/** The peak magnitude around a sample (a few cycles of an 8 kHz tone). */
double EnvelopeAt(const std::vector<float>& x, std::size_t at)
{
    return harness::Peak(x, at - 12, 24);
}

TEST(SampleGranularOsc, GrainWindowsShapeTheGrain)
{
    const auto sample = MonoSample(SampleSine(8000, 96000));
    struct Case
    {
        float envelope;
        float parameter;
        float direction;
        int shape; // +1 rising, -1 falling, 0 peak in the middle
    };
    const Case cases[] = {
        {0, 1.0f, 1.0f, +1}, // triangle peaking at the end: a ramp up
        {0, 0.0f, 1.0f, -1}, // peaking at the start: a ramp down
        {0, 1.0f, 0.0f, -1}, // a backward grain plays its window backwards
        {1, 0.5f, 1.0f, 0},  // trapezoid
        {2, 0.5f, 1.0f, 0},  // cosine edges
        {3, 0.5f, 1.0f, 0},  // Gaussian
        {4, 0.5f, 1.0f, 0},  // windowed sinc
        {5, 0.5f, 1.0f, +1}, // exponential rise
        {6, 0.5f, 1.0f, -1}, // exponential fall
        {7, 0.5f, 1.0f, -1}, // short attack, then a decay
    };
    for (const Case& c : cases)
    {
        Osc osc;
        osc.SetSlotSample(sample.get(), 0);
        PlainGrains(osc);
        PlayAtRoot(osc, 0, 1000.0f);
        SetOwn(osc, Osc::kPanMode, 0.0f);
        SetOwn(osc, Osc::kGrainSizeAbsolute, 100.0f);
        SetOwn(osc, Osc::kEnvelope, c.envelope);
        SetOwnPosition(osc, Osc::kEnvelopeParam, c.parameter);
        SetOwnPosition(osc, Osc::kRandomDirection, c.direction);
        osc.SetParameterValue(8 + Quilvane::dsp::IGenerator::kRateUnSynced, 0.2f);
        const harness::Rendered out = harness::Render(osc, {}, 6000);
        // One grain of 4800 samples from sample 0.
        const double early = EnvelopeAt(out[0], 480);
        const double middle = EnvelopeAt(out[0], 2400);
        const double late = EnvelopeAt(out[0], 4320);
        const std::string what = "envelope " + std::to_string(int(c.envelope)) + " param " +
                                 std::to_string(c.parameter) + " direction " + std::to_string(c.direction);
        if (c.shape > 0)
            EXPECT_GT(late, 2.0 * early) << what;
        else if (c.shape < 0)
            EXPECT_GT(early, 2.0 * late) << what;
        else
        {
            EXPECT_GT(middle, 1.5 * early) << what;
            EXPECT_GT(middle, 1.5 * late) << what;
        }
        EXPECT_GT(middle, 0.05) << what;
        EXPECT_LT(harness::Peak(out[0], 4900), 0.02) << what;
    }
}

TEST(SampleGranularOsc, GrainPairsSpreadWithWidth)
{
    const auto sample = MonoSample(SampleSine(1000, 96000));
    for (const float width : {0.0f, 1.0f})
    {
        Osc osc;
        osc.SetSlotSample(sample.get(), 0);
        PlainGrains(osc);
        SetOwn(osc, Osc::kRandomPitch, 1.0f);
        SetOwn(osc, Osc::kRandomStart, 0.5f);
        SetOwn(osc, Osc::kWidth, width);
        const harness::Rendered out = harness::Render(osc, {}, 24000);
        double difference = 0.0;
        for (std::size_t i = 0; i < out[0].size(); ++i)
            difference = std::max(difference, double(std::fabs(out[0][i] - out[1][i])));
        if (width == 0.0f)
        {
            EXPECT_LT(difference, 1e-5);
        }
        else
        {
            EXPECT_GT(difference, 0.05);
        }
        EXPECT_GT(harness::Rms(out[0]), 0.01);
    }
}

TEST(SampleGranularOsc, GateOutPulsesAfterGrainTriggers)
{
    const auto sample = MonoSample(SampleSine(1000, 96000));
    Osc osc;
    osc.SetSlotSample(sample.get(), 0);
    PlainGrains(osc);
    osc.SetParameterValue(8 + Quilvane::dsp::IGenerator::kRateUnSynced, 2.0f);
    std::vector<float> gate;
    harness::RenderSpec setup;
    setup.frames = 24000;
    setup.blockSize = 64;
    setup.beforeBlock = [&](Quilvane::dsp::Module&, std::uint32_t start) {
        if (start > 0)
            gate.push_back(osc.GetParameterValue(Osc::Position(Osc::kGateOut)));
    };
    harness::Render(osc, {}, setup);
    // One trigger at the start: on for just over 20 ms (960 frames), then off.
    std::size_t on = 0;
    while (on < gate.size() && gate[on] == 1.0f)
        ++on;
    EXPECT_EQ(on, 960u / 64u);
    for (std::size_t i = on; i < gate.size(); ++i)
        EXPECT_EQ(gate[i], 0.0f) << i;
}

TEST(SampleGranularOsc, LoweredGrainLimitFadesTheOldestGrains)
{
    const auto sample = MonoSample(SampleSine(1000, 480000));
    Osc osc;
    osc.SetSlotSample(sample.get(), 0);
    PlainGrains(osc);
    SetOwn(osc, Osc::kPanMode, 0.0f);
    SetOwn(osc, Osc::kGrainSizeAbsolute, 1000.0f);
    osc.SetParameterValue(8 + Quilvane::dsp::IGenerator::kRateUnSynced, 250.0f);
    std::uint32_t before = 0;
    std::uint32_t soon = 0;
    harness::RenderSpec setup;
    setup.frames = 24000 + 960;
    setup.blockSize = 64;
    setup.beforeBlock = [&](Quilvane::dsp::Module& m, std::uint32_t start) {
        if (start == 19200)
        {
            before = osc.LiveGrains(0);
            static_cast<Osc&>(m).SetParameterValue(Osc::Position(Osc::kMaxGrains), 0.0f);
        }
        if (start == 19200 + 640)
            soon = osc.LiveGrains(0);
    };
    harness::Render(osc, {}, setup);
    EXPECT_GE(before, 90u);
    // Capacity 4; the others faded within 4 ms (192 frames).
    EXPECT_LE(soon, 4u);
    EXPECT_LE(osc.LiveGrains(0), 4u);
    EXPECT_EQ(osc.GrainCapacity(), 4u);
}

TEST(SampleGranularOsc, ShortAndShiftedSamplesAreReadInBounds)
{
    // Unison voices start up to 1400 frames away, far outside this sample;
    // a narrow region is widened past the sample's end. Reads must stay
    // inside the frames (the address sanitizer watches).
    const auto shortSample = MonoSample(SampleSine(1000, 100));
    for (const bool granular : {false, true})
        for (const bool reverse : {false, true})
        {
            Osc osc;
            osc.SetSlotSample(shortSample.get(), 0);
            SetOwnPosition(osc, Osc::kGranularOn, granular ? 1.0f : 0.0f);
            SetOwnPosition(osc, Osc::kSlotReverse, reverse ? 1.0f : 0.0f);
            SetOwnPosition(osc, Osc::kSlotTrimStart, 1.0f);
            SetOwnPosition(osc, Osc::kSlotTrimStop, 1.0f);
            SetOwnPosition(osc, Osc::kFXOn, 1.0f);
            SetOwn(osc, Osc::kFXType, 1.0f);
            osc.SetParameter(Quilvane::dsp::Unison::kVoices, 1.0f);
            SetOwnPosition(osc, Osc::kSlotLoopOn, granular ? 0.0f : 1.0f);
            const harness::Rendered out = harness::Render(osc, {}, 4800);
            EXPECT_TRUE(harness::AllFinite(out[0]));
            EXPECT_TRUE(harness::AllFinite(out[1]));
        }
}

TEST(SampleGranularOsc, MonoSampleArrivingUnderAStereoNoteIsReadAsMono)
{
    auto stereo = std::make_unique<SmartSampleData>(48000, SampleSine(500, 48000).data(), 48000,
                                                    SampleSine(700, 48000).data(), SF_INSTRUMENT{}, kRate);
    stereo->Analyse();
    const auto mono = MonoSample(SampleSine(1000, 48000));
    Osc osc;
    osc.SetSlotSample(stereo.get(), 0);
    SetOwn(osc, Osc::kBehaviorOnNewSample, 0.0f);
    harness::RenderSpec setup;
    setup.frames = 9600;
    setup.beforeBlock = [&](Quilvane::dsp::Module&, std::uint32_t start) {
        if (start == 4800)
            osc.SetSlotSample(mono.get(), 0);
    };
    const harness::Rendered out = harness::Render(osc, {}, setup);
    EXPECT_TRUE(harness::AllFinite(out[1]));
    EXPECT_GT(harness::Rms(out[1], 6000), 0.1);
}

TEST(SampleGranularOsc, MainVolumeAtItsFloorSilencesTheBlock)
{
    const auto sample = MonoSample(SampleSine(1000, 48000));
    Osc osc;
    osc.SetSlotSample(sample.get(), 0);
    SetOwn(osc, Osc::kMainVolume, -70.0f);
    const harness::Rendered out = harness::Render(osc, {}, 4800);
    EXPECT_EQ(harness::Peak(out[0], 64), 0.0);
    EXPECT_EQ(harness::Peak(out[1], 64), 0.0);
}

TEST(SampleGranularOsc, WorkRowsTakeMemoryOnlyOnceRenderedAndResetToZeros)
{
    // Every voice prepares every engine, most of them never render this one:
    // the work rows of a prepared and reset oscillator stay out of memory,
    // for the engine's short voice blocks as for long ones. A reset after a
    // render leaves them all zeros again.
    const auto sample = MonoSample(SampleSine(1000, 48000));
    for (const std::uint32_t block : {44u, 512u})
    {
        Osc osc;
        osc.SetSlotSample(sample.get(), 0);
        osc.Prepare(block, kRate);
        osc.Reset(true);
        const Quilvane::dsp::ZeroPageFloatVector& rows = osc.WorkRows();
        const std::size_t bytes = rows.size() * sizeof(float);
        ASSERT_GE(bytes, 45u * block * sizeof(float));
        EXPECT_EQ(0u, residentpages::ResidentPages(rows.data(), bytes)) << block << ": prepared, never rendered";
        osc.Reset(false);
        EXPECT_EQ(0u, residentpages::ResidentPages(rows.data(), bytes)) << block << ": reset again";

        harness::RenderSpec setup;
        setup.frames = 4096;
        setup.blockSize = block;
        setup.prepare = false;
        const harness::Rendered first = harness::Render(osc, {}, setup);
        ASSERT_GT(harness::Peak(first[0]), 0.0) << block;
        EXPECT_GT(residentpages::ResidentPages(rows.data(), bytes), 0u) << block << ": rendered";
        osc.Reset(true);
        std::size_t nonzero = 0;
        for (const float x : rows)
            nonzero += x != 0.0f;
        EXPECT_EQ(0u, nonzero) << block << ": after a render and a reset";
    }
}

TEST(SampleGranularFx, TiltFilterCornersFollowTheFilterValue)
{
    struct Case
    {
        float filter;
        double frequency;
        double minGainDb;
        double maxGainDb;
    };
    const Case cases[] = {
        {0.0f, 1000.0, -0.1, 0.1},      // 20 Hz to 20 kHz: the middle passes
        {-1.0f, 1000.0, -200.0, -60.0}, // low-pass at 19.5 Hz
        {1.0f, 1000.0, -200.0, -60.0},  // high-pass at 20480 Hz
        {-0.5f, 625.0, -3.2, -2.8},     // low-pass corner at 625 Hz: -3 dB
        {0.5f, 640.0, -3.2, -2.8},      // high-pass corner at 640 Hz: -3 dB
    };
    for (const Case& c : cases)
    {
        Quilvane::dsp::TiltFilter filter;
        filter.Update(c.filter, kRate);
        std::vector<float> x = SampleSine(c.frequency, 48000);
        filter.Process(x.data(), static_cast<std::uint32_t>(x.size()), 0);
        const double gainDb = 20.0 * std::log10(harness::Rms(x, 24000) / (0.5 / std::sqrt(2.0)));
        EXPECT_GE(gainDb, c.minGainDb) << c.filter;
        EXPECT_LE(gainDb, c.maxGainDb) << c.filter;
    }
}

TEST(SampleGranularFx, BitCrusherQuantisesAndGates)
{
    Quilvane::dsp::BitCrushSettings settings;
    settings.SetSampleRate(kRate);
    struct Case
    {
        float bits;
        float plainBits;
        float threshold;
    };
    const Case cases[] = {
        {16.0f, 16.0f, 1.0f / 65536.0f}, {6.0f, 12.0f, 1.0f / 256.0f}, {10.0f, 12.0f, 1.0f / 4096.0f}};
    for (const Case& c : cases)
    {
        settings.SetDepth(c.bits, c.plainBits);
        EXPECT_FLOAT_EQ(settings.threshold, c.threshold);
        EXPECT_FLOAT_EQ(settings.step, std::exp2(1.0f - c.bits));
    }
    // Three bits: eight levels at odd multiples of 1/8; small values gated.
    settings.SetDepth(3.0f, 3.0f);
    // h = 1, a = -1 turns the DC blocker into a plain wire, to see the
    // quantiser alone. The counter takes its first value on the second
    // sample, so the first one comes out as 0.
    settings.h = 1.0f;
    settings.a = -1.0f;
    std::vector<float> x = {0.7f, 0.3f, -0.3f, 0.9f, -0.9f, 0.002f, 0.6f, 1.0f, -1.0f};
    std::vector<float> y = x;
    Quilvane::dsp::BitCrushChannel states[2];
    Quilvane::dsp::ApplyBitCrusher(y.data(), nullptr, 1, 0, 9, 1.0f, 1.0f, settings, states);
    const float expected[] = {0.0f, 0.375f, -0.375f, 0.875f, -0.875f, 0.0f, 0.625f, 1.0f, -1.0f};
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_FLOAT_EQ(y[i], expected[i]) << x[i];
}

TEST(SampleGranularFx, BitCrusherDecimationHoldsValues)
{
    Quilvane::dsp::BitCrushSettings settings;
    settings.SetSampleRate(kRate);
    settings.SetDepth(16.0f, 16.0f);
    settings.mode = 1;
    std::vector<float> x = SampleSine(1000, 4800);
    Quilvane::dsp::BitCrushChannel states[2];
    Quilvane::dsp::ApplyBitCrusher(x.data(), nullptr, 1, 0, 4800, 4.0f, 0.25f, settings, states);
    // Period 4: each value held for four samples.
    std::uint32_t changes = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        changes += x[i] != x[i - 1] ? 1 : 0;
    EXPECT_NEAR(double(changes), 4800.0 / 4.0, 4.0);
}

TEST(SampleGranularFx, ResonatorRingsAtItsModes)
{
    struct Case
    {
        float inharmonicity;
        std::vector<double> modes;
    };
    const Case cases[] = {{1.0f, {500.0, 1000.0, 1500.0, 2000.0, 3000.0, 4000.0}},
                          {2.0f, {500.0, 2000.0, 4500.0, 8000.0}}};
    for (const Case& c : cases)
    {
        Quilvane::dsp::ResonatorBank bank;
        bank.Tune(500.0f, c.inharmonicity, 300.0f, kRate);
        std::vector<float> out(32768);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = bank.Run(i == 0 ? 1.0f : 0.0f, 0);
        for (double mode : c.modes)
        {
            const double at = harness::DftMagnitude(out, mode, kRate, 0, 16384);
            const double off = harness::DftMagnitude(out, mode * 1.13, kRate, 0, 16384);
            EXPECT_GT(at, 10.0 * off) << mode;
        }
    }
}
// --- Grain windows and reads, four samples at a time --------------------------

/** The cheap sine of the windows, one value: x reduced to (-pi, pi]. */
float ReferenceSin(float x)
{
    x = x - 6.2831853f * std::floor((x + 3.14159265f) / 6.2831853f);
    const float s = 1.2732395f * x - 0.40528473f * x * std::fabs(x);
    return s + 0.225f * (s * std::fabs(s) - s);
}

/** The shape values of window type `type` for `EnvelopeParam` e. */
Quilvane::dsp::GrainWindowShape ReferenceShape(std::int32_t type, float e, float length, float attack)
{
    const float m = 0.999f * e + 0.001f;
    Quilvane::dsp::GrainWindowShape shape{type, m, 0.0f, length, attack};
    if (type == 0)
        shape.a = 0.998f * e + 0.001f;
    else if (type == 1)
        shape.a = m * 0.5f;
    else if (type == 2)
    {
        shape.a = m * 0.5f;
        shape.b = m;
    }
    else if (type == 3)
        shape.a = 16.0f / (m * m);
    else if (type == 4)
        shape.a = 0.9f * e + 0.1f;
    else if (type == 5 || type == 6)
        shape.b = 1.0f / (std::exp(10.0f * m) - 1.0f);
    else
        shape.b = 1.0f / (std::exp(-10.0f * m) - 1.0f);
    return shape;
}

/** w(t) one value at a time, straight from the window table. */
float ReferenceWindow(const Quilvane::dsp::GrainWindowShape& s, float t)
{
    using Quilvane::dsp::FastPow2;
    const float a = s.a;
    const float b = s.b;
    const float log2e = 1.4426950f;
    switch (s.envelope)
    {
    case 0:
        return t <= a ? t / a : (t - 1.0f) / (a - 1.0f);
    case 1:
        return t < a ? t / a : ((1.0f - t) < a ? (1.0f - t) / a : 1.0f);
    case 2:
    {
        const float x = t < a ? t : 1.0f - t;
        return x < a ? 0.5f - 0.5f * ReferenceSin(6.2831853f * x / b + 1.5707963f) : 1.0f;
    }
    case 3:
        return FastPow2(-0.7213475f * a * (t - 0.5f) * (t - 0.5f));
    case 4:
    {
        const float x = std::min(t, 1.0f - t);
        const float taper = x < 0.1f ? 0.5f - 0.5f * ReferenceSin(10.0f * 3.14159265f * x + 1.5707963f) : 1.0f;
        const float arg = 10.0f * 3.14159265f * a * (t - 0.5f);
        return std::fabs(arg) < 1e-6f ? taper : taper * ReferenceSin(arg) / arg;
    }
    case 5:
        return (FastPow2(10.0f * a * t * log2e) - 1.0f) * b;
    case 6:
        return (FastPow2(10.0f * a * (1.0f - t) * log2e) - 1.0f) * b;
    default:
    {
        if (t >= 1.0f)
            return 0.0f;
        if (t < s.attackFrames / s.length)
            return t * s.length / s.attackFrames;
        const float x = (t - s.attackFrames / s.length) * s.length / std::max(s.length - s.attackFrames, 1e-6f);
        return 1.0f + (1.0f - FastPow2(-10.0f * a * x * log2e)) * b;
    }
    }
}

TEST(GrainVectors, WindowsMatchTheirOneSampleFormulas)
{
    // Phases: both ends, the middle, the attack and taper corners, and a
    // sweep, with a few more lanes than a multiple of four.
    std::vector<float> phases = {0.0f, 1.0f, 0.5f, 0.1f, 0.9f, 0.005f, 1e-7f, 0.9999999f};
    for (int k = 0; k <= 200; ++k)
        phases.push_back(float(k) / 200.0f);
    for (const std::int32_t type : {0, 1, 2, 3, 4, 5, 6, 7})
        for (const float e : {0.0f, 0.3f, 0.75f, 1.0f})
            for (const float length : {4800.0f, 30.0f})
            {
                const auto shape = ReferenceShape(type, e, length, 24.0f);
                std::vector<float> t = phases;
                t.push_back(shape.a); // the corners of types 0 to 2
                t.push_back(1.0f - shape.a);
                t.push_back(24.0f / length); // the end of type 7's attack
                const std::size_t n = t.size();
                t.resize((n + 3) & ~std::size_t(3), 0.5f);
                std::vector<float> w = t;
                Quilvane::dsp::GrainWindows(shape, w.data(), 0, static_cast<std::uint32_t>(w.size()));
                for (std::size_t i = 0; i < n; ++i)
                {
                    const float expected = ReferenceWindow(shape, t[i]);
                    ASSERT_NEAR(w[i], expected, 2e-6f * std::max(1.0f, std::fabs(expected)))
                        << "type " << type << " e " << e << " length " << length << " t " << t[i];
                }
            }
}

TEST(GrainVectors, ReadsInterpolateLikeTheOneSampleRead)
{
    // The one-sample read: frame floor(q) and the next, weighted by the
    // fraction; positions outside the frames read the nearest end frame.
    const auto reference = [](const std::vector<float>& data, double q) {
        if (data.empty())
            return 0.0f;
        if (!(q > 0.0))
            return data[0];
        if (q >= double(data.size() - 1))
            return data.back();
        const auto i = static_cast<std::size_t>(q);
        return data[i] + (data[i + 1] - data[i]) * static_cast<float>(q - double(i));
    };
    std::uint32_t state = 99;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(state) / 4294967296.0;
    };
    for (const std::uint32_t frames : {0u, 1u, 2u, 5u, 1000u})
    {
        std::vector<float> data(frames);
        for (float& v : data)
            v = static_cast<float>(2.0 * next() - 1.0);
        const double last = frames > 0 ? double(frames - 1) : 0.0;
        std::vector<double> q = {-3.5, -1e-9, 0.0, 0.25, last, last - 0.5, last + 1e-9, last + 7.0, 1.0, 1.999999};
        for (int k = 0; k < 62; ++k)
            q.push_back((last + 2.0) * next() - 1.0);
        std::vector<float> out(q.size(), -9.0f);
        Quilvane::dsp::GrainReads(frames > 0 ? data.data() : nullptr, frames, q.data(), out.data(), 0,
                                  static_cast<std::uint32_t>(q.size()));
        for (std::size_t i = 0; i < q.size(); ++i)
            ASSERT_NEAR(out[i], reference(data, q[i]), 1e-6f) << frames << " frames at " << q[i];
    }
}

TEST(GrainVectors, KilledGrainFadesByTheKillStep)
{
    // Lanes from `first` on continue the fade from the last window value;
    // the group may start before `first`.
    const float step = 249.99998f / kRate;
    for (const std::uint32_t first : {0u, 3u, 6u})
    {
        std::vector<float> row(40, -9.0f);
        Quilvane::dsp::GrainFade(0.7f, step, first, row.data(), first & ~3u, 40);
        float w = 0.7f;
        for (std::uint32_t i = first; i < 40; ++i)
        {
            w -= step;
            EXPECT_NEAR(row[i], w, 1e-6f) << first << " " << i;
        }
    }
}

// --- Grain resonator banks ----------------------------------------------------

/** Each unison voice has five resonator banks of its own: the grains of one
    voice ring only that voice's banks, and a reset clears them all. (The
    oscillator runs one effect at a time, so with the resonator on only
    voice 0 plays grains.) */
/** Plain 50 ms grains of a 440 Hz sine at its root, 100 a second, fully wet
    through the resonator once the effect is on. */
void ResonatorGrains(Osc& osc, const SmartSampleData& sample)
{
    osc.SetSlotSample(&sample, 0);
    PlainGrains(osc);
    PlayAtRoot(osc, 0, 440.0f);
    SetOwn(osc, Osc::kResonatorDryWet, 1.0f);
    SetOwn(osc, Osc::kGrainSizeAbsolute, 50.0f);
    osc.SetParameterValue(8 + Quilvane::dsp::IGenerator::kRateUnSynced, 100.0f);
}

/** The summed state magnitudes of a unison voice's bank: zero when cleared. */
double BankEnergy(const Osc& osc, std::uint32_t voice, std::uint32_t bank)
{
    double sum = 0.0;
    for (const auto& channel : osc.GrainBank(voice, bank).states)
        for (const auto& lane : channel)
            sum += std::fabs(lane.ic1) + std::fabs(lane.ic2);
    return sum;
}

TEST(SampleGranularOsc, GrainResonatorRingsOnlyItsOwnVoicesBanks)
{
    const auto sample = MonoSample(SampleSine(440, 48000));
    Osc osc;
    ResonatorGrains(osc, *sample);
    SetOwnPosition(osc, Osc::kFXOn, 1.0f);
    SetOwn(osc, Osc::kFXType, 2.0f);
    const harness::Rendered out = harness::Render(osc, {}, 4800);
    EXPECT_GT(harness::Rms(out[0], 2400), 1e-3);

    const auto energy = [&osc](std::uint32_t voice, std::uint32_t bank) { return BankEnergy(osc, voice, bank); };
    // 48 grains in turn over five banks: all five of voice 0 ring.
    for (std::uint32_t b = 0; b < 5; ++b)
        EXPECT_GT(energy(0, b), 1e-6) << "bank " << b;
    for (std::uint32_t v = 1; v < Osc::kMaxVoices; ++v)
        for (std::uint32_t b = 0; b < 5; ++b)
            EXPECT_EQ(energy(v, b), 0.0) << "voice " << v << " bank " << b;

    osc.Reset(true);
    for (std::uint32_t v = 0; v < Osc::kMaxVoices; ++v)
        for (std::uint32_t b = 0; b < 5; ++b)
            EXPECT_EQ(energy(v, b), 0.0) << "after reset: voice " << v << " bank " << b;
}

/** The banks are made when the resonator is first switched on, in the
    middle of playing: until then the oscillator holds none, and once made
    they ring and clear as if they had always been there. */
TEST(SampleGranularOsc, ResonatorBanksAreMadeWhenTheResonatorFirstPlays)
{
    const auto sample = MonoSample(SampleSine(440, 48000));
    Osc osc;
    ResonatorGrains(osc, *sample);
    for (const float type : {0.0f, 1.0f, 3.0f})
    {
        SetOwnPosition(osc, Osc::kFXOn, type > 0.0f ? 1.0f : 0.0f);
        SetOwn(osc, Osc::kFXType, type);
        harness::RenderSpec plain;
        plain.frames = 2400;
        plain.prepare = type == 0.0f;
        const harness::Rendered out = harness::Render(osc, {}, plain);
        EXPECT_GT(harness::Rms(out[0], 1200), 1e-3) << "effect " << type;
        EXPECT_FALSE(osc.ResonatorBanksMade()) << "effect " << type;
        osc.Reset(false);
    }

    SetOwnPosition(osc, Osc::kFXOn, 1.0f);
    SetOwn(osc, Osc::kFXType, 2.0f);
    harness::RenderSpec ringing;
    ringing.frames = 4800;
    ringing.prepare = false;
    const harness::Rendered out = harness::Render(osc, {}, ringing);
    EXPECT_TRUE(osc.ResonatorBanksMade());
    EXPECT_GT(harness::Rms(out[0], 2400), 1e-3);
    for (std::uint32_t b = 0; b < 5; ++b)
        EXPECT_GT(BankEnergy(osc, 0, b), 1e-6) << "bank " << b;
    osc.Reset(true);
    for (std::uint32_t b = 0; b < 5; ++b)
        EXPECT_EQ(BankEnergy(osc, 0, b), 0.0) << "after reset: bank " << b;
}

TEST(GrainPool, RecordsAreMadeWhenTakenAndUntouchedStorageStaysOutOfMemory)
{
    using Quilvane::dsp::GrainPool;
    using Quilvane::dsp::GrainRecordSlot;
    // The oscillator's layout: every voice's slots in one block of zero pages.
    constexpr std::uint32_t kPools = Osc::kMaxVoices;
    std::vector<GrainRecordSlot, Quilvane::dsp::ZeroPageAllocator<GrainRecordSlot>> slots(std::size_t(kPools) *
                                                                                          GrainPool::kCapacity);
    // Each pool's stack of released indices, in mapped zero pages here so that
    // what is written of it shows. Twice the pools' need: their 4,128 bytes
    // alone fall below kPageBlockBytes and would be a fresh block sharing its
    // pages with others' (as the oscillator's own stacks are), whose writes
    // would count too.
    std::vector<std::uint16_t, Quilvane::dsp::ZeroPageAllocator<std::uint16_t>> released(std::size_t(kPools) *
                                                                                         GrainPool::kCapacity * 2);
    std::vector<std::unique_ptr<GrainPool>> pools;
    for (std::uint32_t v = 0; v < kPools; ++v)
        pools.push_back(std::make_unique<GrainPool>(slots.data() + std::size_t(v) * GrainPool::kCapacity,
                                                    released.data() + std::size_t(v) * GrainPool::kCapacity));
    const std::size_t bytes = slots.size() * sizeof(GrainRecordSlot);
    const std::size_t releasedBytes = released.size() * sizeof(std::uint16_t);
    ASSERT_GE(bytes, Quilvane::dsp::ZeroPageAllocator<GrainRecordSlot>::kPageBlockBytes) << "mapped pages, not heap";
    ASSERT_GE(releasedBytes, Quilvane::dsp::ZeroPageAllocator<std::uint16_t>::kPageBlockBytes);
    EXPECT_EQ(0u, residentpages::ResidentPages(slots.data(), bytes)) << "pools that never sounded";
    EXPECT_EQ(0u, residentpages::ResidentPages(released.data(), releasedBytes)) << "nothing released yet";

    // Three grains of one voice: fresh records, linked oldest first.
    GrainPool& pool = *pools[3];
    const std::uint16_t a = pool.Take();
    const std::uint16_t b = pool.Take();
    const std::uint16_t c = pool.Take();
    EXPECT_EQ(3u, pool.Count());
    EXPECT_LE(residentpages::ResidentPages(slots.data(), bytes), 2u);
    for (const std::uint16_t g : {a, b, c})
    {
        EXPECT_EQ(-1, pool[g].slot);
        EXPECT_FALSE(pool[g].killed);
        EXPECT_EQ(0.0, pool[g].read);
    }
    EXPECT_EQ(a, pool.Oldest());
    EXPECT_EQ(b, pool[a].next);
    EXPECT_EQ(c, pool[b].next);
    EXPECT_EQ(GrainPool::kNone, pool[c].next);
    EXPECT_EQ(0u, residentpages::ResidentPages(released.data(), releasedBytes)) << "taking writes no free list";

    // A released record that is taken again starts afresh.
    pool[b].slot = 4;
    pool[b].killed = true;
    pool.Release(b);
    EXPECT_EQ(c, pool[a].next);
    const std::uint16_t d = pool.Take();
    EXPECT_EQ(b, d);
    EXPECT_EQ(-1, pool[d].slot);
    EXPECT_FALSE(pool[d].killed);
    EXPECT_EQ(d, pool[c].next);

    // The pool holds kCapacity grains and refuses one more; the other
    // voices' records stay as they were.
    while (pool.Count() < GrainPool::kCapacity)
        ASSERT_NE(GrainPool::kNone, pool.Take());
    EXPECT_EQ(GrainPool::kNone, pool.Take());
    EXPECT_EQ(0u, pools[0]->Count());
    pool.Reset();
    EXPECT_EQ(0u, pool.Count());
    EXPECT_EQ(GrainPool::kNone, pool.Oldest());
}

// The indices a pool hands out decide which records a voice's grains use, and
// with them the pages they bring in: they follow a stack that a reset fills with
// every index, lowest on top, and that each release pushes onto.
TEST(GrainPool, HandsOutIndicesAsAFullStackOfFreeIndicesWould)
{
    using Quilvane::dsp::GrainPool;
    using Quilvane::dsp::GrainRecordSlot;
    // Each step: a number of grains to take, then the positions (oldest first)
    // of live grains to release; 'R' resets.
    struct Step
    {
        bool reset;
        int take;
        std::vector<int> release;
    };
    const std::vector<std::vector<Step>> cases = {
        {{false, 3, {1}}, {false, 2, {}}},
        {{false, 5, {0, 2, 1}}, {false, 4, {}}},
        {{false, 4, {3, 0}}, {true, 0, {}}, {false, 3, {}}},
        {{false, int(GrainPool::kCapacity), {7, 100}}, {false, 3, {}}},
        {{false, 10, {9, 8, 7, 6}}, {false, 2, {0}}, {false, 4, {}}},
        {{false, 6, {}}, {true, 0, {}}, {false, 2, {0}}, {false, 2, {}}},
    };
    std::vector<GrainRecordSlot, Quilvane::dsp::ZeroPageAllocator<GrainRecordSlot>> slots(GrainPool::kCapacity);
    std::vector<std::uint16_t, Quilvane::dsp::ZeroPageAllocator<std::uint16_t>> released(GrainPool::kCapacity);
    for (std::size_t c = 0; c < cases.size(); ++c)
    {
        GrainPool pool(slots.data(), released.data());
        std::vector<std::uint16_t> free; // the reference stack, top at the back
        std::vector<std::uint16_t> live; // oldest first
        const auto refill = [&free] {
            free.clear();
            for (std::uint32_t i = GrainPool::kCapacity; i-- > 0;)
                free.push_back(static_cast<std::uint16_t>(i));
        };
        refill();
        for (const Step& step : cases[c])
        {
            if (step.reset)
            {
                pool.Reset();
                refill();
                live.clear();
            }
            for (int t = 0; t < step.take + 1; ++t)
            {
                const std::uint16_t expected = free.empty() ? GrainPool::kNone : free.back();
                if (t == step.take && expected != GrainPool::kNone)
                    break; // the extra take only checks a full pool's answer
                ASSERT_EQ(expected, pool.Take()) << "case " << c;
                if (expected == GrainPool::kNone)
                    break;
                free.pop_back();
                live.push_back(expected);
            }
            std::vector<std::uint16_t> gone;
            for (const int position : step.release)
                gone.push_back(live[static_cast<std::size_t>(position)]);
            for (const std::uint16_t index : gone)
            {
                pool.Release(index);
                live.erase(std::find(live.begin(), live.end(), index));
                free.push_back(index);
            }
            ASSERT_EQ(live.size(), pool.Count()) << "case " << c;
            ASSERT_EQ(live.empty() ? GrainPool::kNone : live.front(), pool.Oldest()) << "case " << c;
            for (std::size_t k = 0; k + 1 < live.size(); ++k)
                ASSERT_EQ(live[k + 1], pool[live[k]].next) << "case " << c;
        }
    }
}
} // namespace
