// The wavetable oscillator: its parameter table, pitch and purity of the
// table read (tables written as WAV files and loaded like the engine does),
// frame selection and morphing, levels and modulators, phase distortion,
// the shape tables and the scale quantiser.

#include "LeafState.h"
#include "ModuleHarness.h"
#include "SampleFilesSupport.h"

#include "oscillators/WavetableOsc.h"
#include "oscillators/WavetableOutputs.h"
#include "oscillators/WavetablePhases.h"
#include "synth/WavetableLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <time.h>

namespace
{
using Quilvane::ChromalyShared::WavetableLoader;
using namespace Quilvane::dsp;

using harness::kPi;
using harness::kRate;
constexpr std::uint32_t kN = kWavetableFrameSize;

std::uint32_t OwnPos(std::uint32_t p)
{
    return WTOsc::OwnPosition(p);
}

std::vector<float> SineFrame(double amplitude = 1.0)
{
    std::vector<float> frame(kN);
    for (std::uint32_t n = 0; n < kN; ++n)
        frame[n] = float(amplitude * std::sin(2.0 * kPi * n / kN));
    return frame;
}

std::vector<float> SawFrame()
{
    std::vector<float> frame(kN);
    for (std::uint32_t n = 0; n < kN; ++n)
        frame[n] = 1.0f - 2.0f * float(n) / float(kN);
    return frame;
}

std::vector<float> SquareFrame()
{
    std::vector<float> frame(kN);
    for (std::uint32_t n = 0; n < kN; ++n)
        frame[n] = n < kN / 2 ? 0.8f : -0.8f;
    return frame;
}

/** Band-limited records of the frames, as the loader would make them. */
std::vector<MipMapFrame> MakeTable(const std::vector<std::vector<float>>& frames)
{
    std::vector<MipMapFrame> table(frames.size());
    BandLimitFFTs ffts;
    PrepareBandLimitFFTs(ffts);
    for (std::size_t f = 0; f < frames.size(); ++f)
        BandLimitFrame(table[f], frames[f].data(), ffts);
    return table;
}

/** The ranges the owning synth engine gives the oscillator, then a note. */
void ConfigureLikeEngine(WTOsc& osc, float frequency)
{
    osc.SetParamMapping(OwnPos(WTOsc::kCoarse), 1, false, -24.0f, 24.0f, 1.0f, 0.5f);
    osc.SetParameterValue(OwnPos(WTOsc::kCoarse), 0.0f);
    osc.SetParameterValue(OwnPos(WTOsc::kFine), 0.0f);
    osc.SetParameterValue(OwnPos(WTOsc::kModOscFine), 0.0f);
    osc.SetParamMapping(OwnPos(WTOsc::kFreqCoeff), 12, false, 1.0f / 64.0f, 64.0f, 64.0f, 0.5f);
    osc.SetParameterValue(OwnPos(WTOsc::kFreqCoeff), 1.0f);
    osc.SetParamMapping(OwnPos(WTOsc::kFMAmount), 4, false, 0.0f, 1.0f, 4.0f, 0.5f);
    osc.SetParameterValue(OwnPos(WTOsc::kPhase), 0.0f);
    osc.SetParamMapping(OwnPos(WTOsc::kFold), 1, false, 0.0f, 6.0f, 1.0f, 0.5f);
    osc.SetParamMapping(OwnPos(WTOsc::kMainVolume), 4, false, -70.0f, 0.0f, -1.5f, 0.5f);
    osc.SetParameterValue(OwnPos(WTOsc::kMainVolume), 0.0f);
    osc.SetParamMapping(OwnPos(WTOsc::kModOscVolume), 4, false, -70.0f, 0.0f, -1.5f, 0.5f);
    osc.SetParameterValue(OwnPos(WTOsc::kModOscVolume), -70.0f);
    osc.SetParameter(OwnPos(WTOsc::kKeyTrack), 1.0f);
    osc.SetParameterValue(OwnPos(WTOsc::kFreq), frequency);
}

harness::Rendered RenderWavetable(WTOsc& osc, std::uint32_t frames, std::vector<harness::InputSignal> inputs = {})
{
    harness::RenderSpec setup;
    setup.frames = frames;
    setup.sampleRate = kRate;
    setup.blockSize = 64;
    setup.inputs = std::move(inputs);
    return harness::Render(osc, {}, setup);
}

/** Total harmonic distortion of a tone at f (harmonics 2 .. below Nyquist). */
double Thd(const std::vector<float>& x, double f, std::size_t from)
{
    const double fundamental = harness::DftMagnitude(x, f, kRate, from);
    double sum = 0.0;
    for (int h = 2; h * f < kRate / 2; ++h)
    {
        const double a = harness::DftMagnitude(x, h * f, kRate, from);
        sum += a * a;
    }
    return std::sqrt(sum) / fundamental;
}

TEST(WTOsc, ParameterTableHasTheUnisonsEightThenThirtyThreeOwn)
{
    WTOsc osc(1);
    EXPECT_EQ(41u, osc.GetNumParameters());
    EXPECT_EQ(21u, osc.numInputs);
    EXPECT_EQ(3u, osc.numOutputs);
    const std::pair<std::uint32_t, const char*> names[] = {
        {0, "WTOsc_Unison_Mode"},  {7, "WTOsc_Unison_PhaseControl"},
        {8, "WTOsc_Freq"},         {13, "WTOsc_FrameIndex"},
        {20, "WTOsc_ModOscRatio"}, {25, "WTOsc_Phase"},
        {33, "WTOsc_Sync"},        {36, "WTOsc_MasterTuneFactor"},
        {38, "WTOsc_IsStereo"},    {40, "WTOsc_DoubleCrossModConnected"}};
    for (const auto& [position, name] : names)
    {
        std::string text;
        osc.GetParameterName(position, text);
        EXPECT_EQ(name, text);
    }
    // Ranges set by the constructor.
    const std::tuple<std::uint32_t, float, float> ranges[] = {
        {WTOsc::kFine, -1.0f, 1.0f},           {WTOsc::kFreq, 0.01f, 40000.0f},    {WTOsc::kPhase, 0.0f, 2048.0f},
        {WTOsc::kScale, 0.0f, 4095.0f},        {WTOsc::kModOscRatio, 0.0f, 49.0f}, {WTOsc::kModOscWf, 0.0f, 9.0f},
        {WTOsc::kModOscFreq, 20.0f, 20000.0f}, {WTOsc::kSync, 0.0f, 3.0f},         {WTOsc::kPhaseTransform, 0.0f, 6.0f},
        {WTOsc::kMasterTuneFactor, 0.0f, 2.0f}};
    for (const auto& [p, low, high] : ranges)
    {
        ModuleParam* param = osc.FindParam(OwnPos(p));
        ASSERT_NE(nullptr, param);
        EXPECT_FLOAT_EQ(low, param->Low()) << param->name;
        EXPECT_FLOAT_EQ(high, param->High()) << param->name;
    }
    EXPECT_FLOAT_EQ(1.0f, osc.GetParameterValue(OwnPos(WTOsc::kMasterTuneFactor)));
    ModuleParam* semitone = osc.ModOscPart(3).FindParam(ModOsc::kSemitone);
    EXPECT_FLOAT_EQ(-36.0f, semitone->Low());
    EXPECT_FLOAT_EQ(36.0f, semitone->High());
}

TEST(WTOsc, TableWrittenAsWavFilePlaysEachFrameAtThePitch)
{
    // Four frames: sine, saw, square, and the sine at half level.
    const std::vector<std::vector<float>> frames = {SineFrame(), SawFrame(), SquareFrame(), SineFrame(0.5)};
    std::vector<float> file;
    for (const auto& frame : frames)
        file.insert(file.end(), frame.begin(), frame.end());
    const std::string path = samplefiles::ScratchPath("wtosc-four-frames.wav");
    ASSERT_TRUE(harness::WriteWav(path, {file}, kRate));
    if (harness::ToolToCheckWith("soxi"))
    {
        EXPECT_EQ("8192\n", harness::CommandOutput("soxi -s '" + path + "'"));
    }

    WavetableLoader loader;
    loader.mPath.assign(path.begin(), path.end());
    ASSERT_TRUE(loader.Load());
    ASSERT_EQ(4u, loader.mMipMaps.size());

    for (const float frequency : {110.0f, 440.0f, 1760.0f, 3520.0f})
    {
        for (std::uint32_t f = 0; f < 4; ++f)
        {
            SCOPED_TRACE("frame " + std::to_string(f) + " at " + std::to_string(frequency) + " Hz");
            WTOsc osc(1);
            ConfigureLikeEngine(osc, frequency);
            osc.SetParameter(OwnPos(WTOsc::kFrameIndex), (static_cast<float>(f) + 0.5f) / 4.0f);
            osc.SetWavetable(loader.mMipMaps.data(), loader.mMipMaps.data() + loader.mMipMaps.size());
            const harness::Rendered out = RenderWavetable(osc, 24000);
            EXPECT_NEAR(frequency, harness::ZeroCrossingFrequency(out[0], kRate, 4800), frequency * 0.003);
            const double expectedRms = f == 3 ? 0.3536 : (f == 1 ? 0.577 : (f == 2 ? 0.8 : 0.7071));
            // The decimation filter's pass band ripples by about 1 dB.
            EXPECT_NEAR(expectedRms, harness::Rms(out[0], 4800), expectedRms * 0.13);
            ASSERT_TRUE(harness::AllFinite(out[0]));
        }
    }
}

TEST(WTOsc, SineFrameHasLessThanMinus60dBDistortion)
{
    const std::vector<MipMapFrame> table = MakeTable({SineFrame()});
    for (const float frequency : {100.0f, 1000.0f, 5000.0f})
    {
        WTOsc osc(1);
        ConfigureLikeEngine(osc, frequency);
        osc.SetWavetable(table.data(), table.data() + table.size());
        const harness::Rendered out = RenderWavetable(osc, 32768);
        const double thd = Thd(out[0], frequency, 8192);
        EXPECT_LT(20.0 * std::log10(thd), -60.0) << frequency << " Hz";
        if (frequency == 1000.0f)
        {
            const std::string path = samplefiles::ScratchPath("wtosc-sine-1k.wav");
            ASSERT_TRUE(harness::WriteWav(path, {out[0]}, kRate));
            if (harness::ToolToCheckWith("sox"))
            {
                // sox reports the RMS of the whole file: a full-scale sine.
                const std::string stat = harness::CommandOutput("sox '" + path + "' -n stat 2>&1");
                const std::size_t at = stat.find("RMS     amplitude:");
                ASSERT_NE(std::string::npos, at) << stat;
                EXPECT_NEAR(0.707, std::stod(stat.substr(at + 18)), 0.09);
            }
        }
    }
}

TEST(WTOsc, HighSawNotesReadABandLimitedLevelAndDoNotAlias)
{
    const std::vector<MipMapFrame> table = MakeTable({SawFrame()});
    for (const float frequency : {1397.0f, 2637.0f, 5274.0f})
    {
        WTOsc osc(1);
        ConfigureLikeEngine(osc, frequency);
        osc.SetWavetable(table.data(), table.data() + table.size());
        const harness::Rendered out = RenderWavetable(osc, 40000);
        const harness::Spectrum spectrum = harness::PowerSpectrum(out[0], kRate, 32768, 4096);
        double harmonic = 0.0;
        double other = 0.0;
        for (std::size_t k = 1; k < spectrum.power.size(); ++k)
        {
            const double hz = double(k) * spectrum.binHz;
            const double nearest = std::round(hz / frequency) * frequency;
            (std::fabs(hz - nearest) < 8.0 * spectrum.binHz ? harmonic : other) += spectrum.power[k];
        }
        EXPECT_LT(harness::PowerDb(other / harmonic), -50.0) << frequency << " Hz";
    }
}

TEST(WTOsc, PitchFollowsKeyTrackingTuningAndMasterTune)
{
    const std::vector<MipMapFrame> table = MakeTable({SineFrame()});
    struct Case
    {
        float keyTrack;
        float freq;
        float coarse;
        float masterTune;
        float expected;
    };
    const Case cases[] = {
        {1.0f, 440.0f, 0.0f, 1.0f, 440.0f},       {0.0f, 440.0f, 0.0f, 1.0f, 261.62558f},
        {0.0f, 1000.0f, 12.0f, 1.0f, 523.25116f}, {1.0f, 300.0f, -12.0f, 1.5f, 225.0f},
        {1.0f, 440.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        WTOsc osc(1);
        ConfigureLikeEngine(osc, c.freq);
        osc.SetParameter(OwnPos(WTOsc::kKeyTrack), c.keyTrack);
        osc.SetParameterValue(OwnPos(WTOsc::kCoarse), c.coarse);
        osc.SetParameterValue(OwnPos(WTOsc::kMasterTuneFactor), c.masterTune);
        osc.SetWavetable(table.data(), table.data() + table.size());
        const harness::Rendered out = RenderWavetable(osc, 24000);
        EXPECT_NEAR(c.expected, osc.BaseFrequency(), c.expected * 1e-5 + 1e-6);
        EXPECT_NEAR(2.0f * c.expected * 1024.0f / kRate, osc.SyncMasterIncrement(), 1e-4f);
        if (c.expected > 0.0f)
            EXPECT_NEAR(c.expected, harness::ZeroCrossingFrequency(out[0], kRate, 4800), c.expected * 0.003);
        else
            EXPECT_LT(harness::Peak(out[0], 4800), 1e-3);
    }
}

TEST(WTOsc, FrameSelectionAndMorphing)
{
    // Frame 0 a sine, frame 1 silence.
    const std::vector<MipMapFrame> table = MakeTable({SineFrame(), std::vector<float>(kN, 0.0f)});
    const std::vector<MipMapFrame> single = MakeTable({SineFrame()});
    struct Case
    {
        bool morph;
        float index;
        bool oneFrame;
        double rms;
    };
    const Case cases[] = {
        {false, 0.0f, false, 0.7071}, {false, 0.49f, false, 0.7071}, {false, 0.75f, false, 0.0},
        {true, 0.0f, false, 0.7071},  {true, 0.5f, false, 0.3536},   {true, 1.0f, false, 0.0},
        {true, 1.0f, true, 0.7071},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("morph " + std::to_string(c.morph) + " index " + std::to_string(c.index));
        WTOsc osc(1);
        ConfigureLikeEngine(osc, 440.0f);
        osc.SetParameterValue(OwnPos(WTOsc::kMorph), c.morph ? 1.0f : 0.0f);
        osc.SetParameter(OwnPos(WTOsc::kFrameIndex), c.index);
        const std::vector<MipMapFrame>& t = c.oneFrame ? single : table;
        osc.SetWavetable(t.data(), t.data() + t.size());
        const harness::Rendered out = RenderWavetable(osc, 12000);
        EXPECT_NEAR(c.rms, harness::Rms(out[0], 4800), 0.09 * c.rms + 1e-4);
    }
}

TEST(WTOsc, MonoRightEqualsLeftAndReportsNotStereo)
{
    const std::vector<MipMapFrame> table = MakeTable({SawFrame()});
    WTOsc osc(1);
    ConfigureLikeEngine(osc, 330.0f);
    osc.SetWavetable(table.data(), table.data() + table.size());
    const harness::Rendered out = RenderWavetable(osc, 9600);
    ASSERT_GT(harness::Rms(out[0], 960), 0.1);
    for (std::size_t i = 0; i < out[0].size(); ++i)
        ASSERT_EQ(out[0][i], out[1][i]) << "sample " << i;
    EXPECT_EQ(0.0f, osc.GetParameter(OwnPos(WTOsc::kIsStereo)));
}

TEST(WTOsc, VolumesAtTheFloorSilenceTheWaveOrTheDirectModulator)
{
    const std::vector<MipMapFrame> table = MakeTable({SineFrame()});
    struct Case
    {
        float mainDb;
        float modDb;
        bool crossMod;
        bool waveHeard;
        bool modulatorHeard;
    };
    const Case cases[] = {
        {0.0f, -70.0f, false, true, false},
        {-70.0f, -70.0f, false, false, false},
        {-70.0f, 0.0f, false, false, true},
        {-70.0f, 0.0f, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("main " + std::to_string(c.mainDb) + " mod " + std::to_string(c.modDb) + " cross " +
                     std::to_string(c.crossMod));
        WTOsc osc(1);
        ConfigureLikeEngine(osc, 440.0f);
        osc.SetParameterValue(OwnPos(WTOsc::kMainVolume), c.mainDb);
        osc.SetParameterValue(OwnPos(WTOsc::kModOscVolume), c.modDb);
        osc.SetParameter(OwnPos(WTOsc::kCrossModConnected), c.crossMod ? 1.0f : 0.0f);
        osc.SetWavetable(table.data(), table.data() + table.size());
        std::vector<harness::InputSignal> inputs(21);
        for (auto& input : inputs)
            input.live = false;
        // A cross-modulation signal of 3 kHz.
        for (std::uint32_t i = 0; i < 9600; ++i)
            inputs[WTOsc::kInCrossMod].samples.push_back(float(std::sin(2.0 * kPi * 3000.0 * i / kRate)));
        const harness::Rendered out = RenderWavetable(osc, 9600, inputs);
        const double wave = harness::DftMagnitude(out[0], 440.0, kRate, 4800);
        EXPECT_EQ(c.waveHeard, wave > 0.5) << wave;
        if (!c.waveHeard && !c.modulatorHeard)
        {
            EXPECT_EQ(0.0, harness::Peak(out[0], 0));
        }
        // The modulator (a sine at the note's pitch) is output 2.
        EXPECT_GT(harness::Rms(out[2], 4800), 0.3);
        if (c.modulatorHeard)
        {
            // Output 0 is then the modulator itself, scaled by the voice's gain.
            const double ratio = out[0][5000] / out[2][5000];
            EXPECT_GT(ratio, 0.3);
            for (std::size_t i = 4800; i < 9600; i += 37)
                ASSERT_NEAR(ratio * out[2][i], out[0][i], 1e-4);
        }
    }
}

TEST(WTOsc, FMDepthBelowThresholdLeavesTheIncrementConstantForEveryModType)
{
    const std::vector<MipMapFrame> table = MakeTable({SawFrame()});
    std::vector<std::vector<float>> outputs;
    for (const float modType : {0.0f, 1.0f, 2.0f})
    {
        WTOsc osc(1);
        ConfigureLikeEngine(osc, 440.0f);
        osc.SetParameterValue(OwnPos(WTOsc::kModType), modType);
        osc.SetParameterValue(OwnPos(WTOsc::kFMAmount), 0.0f);
        osc.SetParameterValue(OwnPos(WTOsc::kRMAmount), 0.0f);
        osc.SetWavetable(table.data(), table.data() + table.size());
        outputs.push_back(RenderWavetable(osc, 4800)[0]);
    }
    for (std::size_t i = 0; i < outputs[0].size(); ++i)
    {
        ASSERT_EQ(outputs[0][i], outputs[1][i]) << i;
        ASSERT_NEAR(outputs[0][i], outputs[2][i], 1e-6) << i;
    }

    // With depth, linear FM moves energy away from the carrier.
    WTOsc fm(1);
    ConfigureLikeEngine(fm, 440.0f);
    fm.SetParameterValue(OwnPos(WTOsc::kModType), 0.0f);
    fm.SetParameterValue(OwnPos(WTOsc::kFMAmount), 0.6f);
    const std::vector<MipMapFrame> sine = MakeTable({SineFrame()});
    fm.SetWavetable(sine.data(), sine.data() + sine.size());
    const harness::Rendered out = RenderWavetable(fm, 9600);
    EXPECT_LT(harness::DftMagnitude(out[0], 440.0, kRate, 4800), 0.6);
    EXPECT_TRUE(harness::AllFinite(out[0]));
}

TEST(WTOsc, FullPhaseDistortionIsSilentAndNoDistortionReadsTheWaveUnchanged)
{
    const std::vector<MipMapFrame> table = MakeTable({SineFrame()});
    const auto render = [&](float transform, float distortion) {
        WTOsc osc(1);
        ConfigureLikeEngine(osc, 440.0f);
        osc.SetParameterValue(OwnPos(WTOsc::kPhaseTransform), transform);
        osc.SetParameter(OwnPos(WTOsc::kPhaseDist), distortion);
        osc.SetWavetable(table.data(), table.data() + table.size());
        return RenderWavetable(osc, 9600)[0];
    };
    const std::vector<float> plain = render(0.0f, 0.0f);
    EXPECT_LT(20.0 * std::log10(Thd(plain, 440.0, 4800)), -60.0);
    EXPECT_EQ(0.0, harness::Peak(render(0.0f, 0.99999f), 0));
    EXPECT_EQ(0.0, harness::Peak(render(0.0f, 1.0f), 0));
    // A phase transform at amount 0 is the plain read.
    const std::vector<float> transformed = render(3.0f, 0.0f);
    for (std::size_t i = 0; i < plain.size(); i += 13)
        ASSERT_NEAR(plain[i], transformed[i], 1e-5);
    // Half distortion adds harmonics but keeps the pitch.
    const std::vector<float> distorted = render(0.0f, 0.5f);
    EXPECT_GT(Thd(distorted, 440.0, 4800), 0.05);
    EXPECT_GT(harness::DftMagnitude(distorted, 440.0, kRate, 4800), 0.2);
    for (const double below : {110.0, 220.0, 330.0})
        EXPECT_LT(harness::DftMagnitude(distorted, below, kRate, 4800), 1e-3) << below;
}

TEST(WTOsc, ShapeTablesAreContinuousAndFollowTheirFormulas)
{
    for (std::uint32_t t = 1; t <= WTOsc::kPhaseTransformCount; ++t)
    {
        const float* table = WTOsc::PhaseTransformTable(t);
        EXPECT_EQ(0.0f, table[0]) << "transform " << t;
        for (std::uint32_t k = 1; k < WTOsc::kShapeTableSize; ++k)
            ASSERT_LE(std::fabs(table[k] - table[k - 1]), 0.5f + 1e-6f) << "transform " << t << " entry " << k;
    }
    // Spot values: u = k / 2048.
    EXPECT_NEAR(0.5 * (1.0 - std::exp(-36.0 * 0.25)), WTOsc::PhaseTransformTable(1)[512], 1e-6);
    EXPECT_NEAR(8.0 * 64.0 / 2048.0, WTOsc::PhaseTransformTable(3)[64], 1e-6);
    EXPECT_NEAR(1.0 - std::exp(-30.0 * 0.5), WTOsc::PhaseTransformTable(5)[1024], 1e-6);
    // Shape 6 counts up in cycles once unwrapped: 4 cycles by entry 512.
    EXPECT_NEAR(4.0, WTOsc::PhaseTransformTable(6)[512], 1e-6);

    const std::tuple<std::uint32_t, std::uint32_t, double> folds[] = {
        {0, 512, 1.0},  {0, 1024, 0.0},  {1, 256, 0.5},
        {1, 1024, 0.0}, {1, 1536, -1.0}, {2, 512, 0.81 * 1.0 + 0.405 * -1.0 + 0.2025 * 0.0}};
    for (const auto& [g, k, expected] : folds)
        EXPECT_NEAR(expected, WTOsc::FoldTable(g)[k], 1e-6) << "fold " << g << " entry " << k;
    for (std::uint32_t g = 0; g < WTOsc::kFoldShapeCount; ++g)
        EXPECT_EQ(0.0f, WTOsc::FoldTable(g)[2048]);
}

TEST(WTOsc, ScaleQuantiserMovesToTheNearestMemberTiesDownwards)
{
    WTOsc osc(1);
    struct Case
    {
        std::uint32_t mask;
        std::int32_t semitones;
        std::int32_t expected;
    };
    const Case cases[] = {
        // C major.
        {0xAB5, 0, 0},
        {0xAB5, 1, 0},
        {0xAB5, 3, 2},
        {0xAB5, 6, 5},
        {0xAB5, 10, 9},
        {0xAB5, 13, 12},
        {0xAB5, 23, 23},
        {0xAB5, -1, -1},
        {0xAB5, -2, -3},
        {0xAB5, -12, -12},
        {0xAB5, -13, -13},
        {0xAB5, -14, -15},
        // Root and major seventh: the search wraps around the octave.
        {0x801, 5, 0},
        {0x801, 6, 11},
        {0x801, 10, 11},
        // No note: the root alone.
        {0, 7, 0},
        {0, 19, 12},
    };
    for (const Case& c : cases)
    {
        osc.SetParameterValue(OwnPos(WTOsc::kScale), float(c.mask));
        osc.ControlPass(ProcessContext{});
        osc.ClearChanged(false);
        EXPECT_EQ(c.expected, osc.QuantizeSemitones(c.semitones)) << "mask " << c.mask << " q " << c.semitones;
    }
}

TEST(WTOsc, RandomStartSyncRandomisesOnlyVoiceZero)
{
    const std::vector<MipMapFrame> table = MakeTable({SineFrame()});
    std::vector<float> starts;
    for (const std::uint32_t seed : {3u, 99u})
    {
        WTOsc osc(seed);
        ConfigureLikeEngine(osc, 440.0f);
        osc.SetParameterValue(OwnPos(WTOsc::kSync), 3.0f);
        osc.SetWavetable(table.data(), table.data() + table.size());
        osc.Prepare(64, kRate);
        starts.push_back(osc.RunningPhase(0));
        EXPECT_GE(osc.RunningPhase(0), 0.0f);
        EXPECT_LT(osc.RunningPhase(0), 2047.0f);
        EXPECT_EQ(2048.0f * osc.UnisonStartPhase(1), osc.RunningPhase(1));
    }
    EXPECT_NE(starts[0], starts[1]);

    WTOsc free(3);
    ConfigureLikeEngine(free, 440.0f);
    free.Prepare(64, kRate);
    EXPECT_EQ(0.0f, free.RunningPhase(0));
}

TEST(WTOsc, WithoutATableOrForAnOverlongBlockTheOutputIsSilent)
{
    WTOsc osc(1);
    ConfigureLikeEngine(osc, 440.0f);
    const harness::Rendered silent = RenderWavetable(osc, 4800);
    EXPECT_EQ(0.0, harness::Peak(silent[0], 0));
    EXPECT_EQ(0.0, harness::Peak(silent[2], 0));

    const std::vector<MipMapFrame> table = MakeTable({SineFrame()});
    osc.SetWavetable(table.data(), table.data() + table.size());
    osc.Prepare(32, kRate);
    std::vector<float> left(64, 1.0f), right(64, 1.0f), mod(64, 1.0f);
    float* outputs[3] = {left.data(), right.data(), mod.data()};
    ProcessContext context;
    context.outputs = outputs;
    context.outputCount = 3;
    context.frameCount = 64;
    EXPECT_TRUE(RunModule(osc, context));
    for (float x : left)
        ASSERT_EQ(0.0f, x);

    // An empty hand-over leaves no table behind.
    osc.SetWavetable(nullptr, nullptr);
    EXPECT_EQ(0u, osc.FrameCount());
}
TEST(WTOsc, ControlPassDrivesTheModulationOscillators)
{
    WTOsc osc(1);
    ConfigureLikeEngine(osc, 440.0f);
    osc.Prepare(64, kRate);
    const auto control = [&] {
        osc.ControlPass(ProcessContext{});
        osc.ClearChanged(false);
    };
    const auto semitoneOfAllParts = [&](float expected) {
        for (std::uint32_t v = 0; v < WTOsc::kMaxVoices; ++v)
            ASSERT_FLOAT_EQ(expected, osc.ModOscPart(v).GetParameter(ModOsc::kSemitone)) << "part " << v;
    };
    osc.SetParameter(OwnPos(WTOsc::kModOscCoarse), 0.75f);
    control();
    semitoneOfAllParts(0.75f);

    // Fixed-frequency and ratio tuning centre the parts' semitone offset, and
    // the coarse control waits until the mode returns.
    for (const float mode : {2.0f, 3.0f})
    {
        osc.SetParameterValue(OwnPos(WTOsc::kModOscTuningMode), mode);
        control();
        semitoneOfAllParts(0.5f);
        osc.SetParameter(OwnPos(WTOsc::kModOscCoarse), 0.25f);
        control();
        semitoneOfAllParts(0.5f);
    }
    osc.SetParameterValue(OwnPos(WTOsc::kModOscTuningMode), 0.0f);
    control();
    semitoneOfAllParts(0.25f);

    // Hard sync to the modulators makes them sync masters.
    osc.SetParameterValue(OwnPos(WTOsc::kSync), 1.0f);
    control();
    EXPECT_EQ(1.0f, osc.ModOscPart(5).GetParameter(ModOsc::kHardSyncMaster));
    osc.SetParameterValue(OwnPos(WTOsc::kSync), 2.0f);
    control();
    EXPECT_EQ(0.0f, osc.ModOscPart(5).GetParameter(ModOsc::kHardSyncMaster));
    osc.SetParameterValue(OwnPos(WTOsc::kModOscWf), 4.0f);
    control();
    EXPECT_EQ(osc.GetParameter(OwnPos(WTOsc::kModOscWf)), osc.ModOscPart(7).GetParameter(ModOsc::kWaveform));

    // A soft reset (after a table hand-over) marks nothing changed in the
    // parts; a hard one marks everything.
    for (std::uint32_t v = 0; v < WTOsc::kMaxVoices; ++v)
        osc.ModOscPart(v).ClearChanged(false);
    osc.Reset(false);
    EXPECT_EQ(0, osc.ModOscPart(0).anyChanged);
    osc.Reset(true);
    for (std::uint32_t v = 0; v < WTOsc::kMaxVoices; ++v)
        for (std::uint8_t flag : osc.ModOscPart(v).changed)
            ASSERT_NE(0, flag) << "part " << v;
}

TEST(WTOsc, UnisonVoicesStartAtTheirOwnPhasesAndDetune)
{
    const std::vector<MipMapFrame> table = MakeTable({SawFrame()});
    WTOsc osc(1);
    ConfigureLikeEngine(osc, 220.0f);
    osc.SetParameterValue(Unison::kVoices, 4.0f);
    osc.SetParameter(Unison::kDetune, 0.5f);
    osc.SetParameter(Unison::kStereo, 1.0f);
    osc.SetWavetable(table.data(), table.data() + table.size());
    osc.Prepare(64, kRate);
    for (std::uint32_t v = 1; v < WTOsc::kMaxVoices; ++v)
        EXPECT_FLOAT_EQ(2048.0f * osc.UnisonStartPhase(v), osc.RunningPhase(v)) << "voice " << v;
    harness::RenderSpec setup;
    setup.frames = 9600;
    setup.sampleRate = kRate;
    setup.prepare = false;
    const harness::Rendered out = harness::Render(osc, {}, setup);
    EXPECT_EQ(4u, osc.UnisonVoiceCount());
    EXPECT_EQ(1.0f, osc.GetParameter(OwnPos(WTOsc::kIsStereo)));
    // Spread voices make the channels differ; both carry the note.
    double difference = 0.0;
    for (std::size_t i = 4800; i < out[0].size(); ++i)
        difference += std::fabs(out[0][i] - out[1][i]);
    EXPECT_GT(difference / 4800.0, 0.01);
    EXPECT_GT(harness::Rms(out[0], 4800), 0.2);
    EXPECT_GT(harness::Rms(out[1], 4800), 0.2);
    EXPECT_TRUE(harness::AllFinite(out[0]) && harness::AllFinite(out[1]));
}
TEST(WTOsc, HardSyncToTheBasePitchRestartsTheWaveEveryBaseCycle)
{
    // The wave runs at 1.5 times the note; synced to the note, the output
    // repeats at the note's period and so gains a fundamental at the note.
    const std::vector<MipMapFrame> table = MakeTable({SineFrame()});
    struct Case
    {
        float sync;
        double at440;
        double at660;
    };
    const Case cases[] = {{0.0f, 0.0, 1.0}, {2.0f, 0.1, 0.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("sync " + std::to_string(c.sync));
        WTOsc osc(1);
        ConfigureLikeEngine(osc, 440.0f);
        osc.SetParameterValue(OwnPos(WTOsc::kFreqCoeff), 1.5f);
        osc.SetParameterValue(OwnPos(WTOsc::kSync), c.sync);
        osc.SetWavetable(table.data(), table.data() + table.size());
        const harness::Rendered out = RenderWavetable(osc, 19200);
        const double a440 = harness::DftMagnitude(out[0], 440.0, kRate, 4800);
        const double a660 = harness::DftMagnitude(out[0], 660.0, kRate, 4800);
        if (c.sync == 0.0f)
        {
            EXPECT_LT(a440, 0.01);
            EXPECT_NEAR(c.at660, a660, 0.1);
        }
        else
        {
            EXPECT_GT(a440, c.at440);
            // Every cycle of the output is the same: the signal one period on
            // matches itself.
            const std::size_t period = 48000 / 440;
            double mismatch = 0.0;
            for (std::size_t i = 9600; i < 9600 + 4 * period; ++i)
                mismatch = std::max(mismatch, double(std::fabs(out[0][i] - out[0][i + 12 * period])));
            EXPECT_LT(mismatch, 0.25);
        }
        EXPECT_TRUE(harness::AllFinite(out[0]));
    }
}
TEST(WTOsc, EachModulationOscillatorIsOneBuiltInPlaceWithANoiseSeedOfItsOwn)
{
    // The eight modulation oscillators are copies of one kept per process:
    // each must hold what building one and giving it the oscillator's ranges
    // gave, records and changed flags alike, and a noise seed of its own
    // from the clock, in the first oscillator built and in a later one.
    // Copies are made about a microsecond apart: on a clock coarser than
    // that, two in one tick take one seed, as two built in place did, so
    // the seeds are compared only on a fine clock.
    timespec resolution{};
    const bool fineClock =
        clock_getres(CLOCK_REALTIME, &resolution) == 0 && resolution.tv_sec == 0 && resolution.tv_nsec <= 100;
    ModOsc alone("ModOsc");
    alone.SetParamMapping(ModOsc::kFinetune, 1, false, -1.0f, 1.0f, 1.0f, 0.5f);
    alone.SetParamStepped(ModOsc::kSemitone, 73, -36.0f, 1.0f);
    for (int built = 0; built < 2; ++built)
    {
        WTOsc osc(99);
        for (std::uint32_t v = 0; v < WTOsc::kMaxVoices; ++v)
        {
            const std::string where = "part " + std::to_string(v) + ", oscillator built " + std::to_string(built + 1);
            harness::ExpectLeafAlike(osc.ModOscPart(v), alone, where);
            for (std::uint32_t w = 0; fineClock && w < v; ++w)
                EXPECT_NE(osc.ModOscPart(v).NoiseState(), osc.ModOscPart(w).NoiseState()) << where << ", part " << w;
        }
    }
    if (!fineClock)
        GTEST_SKIP() << "records checked; the noise seeds not compared: the clock's resolution is "
                     << (static_cast<long long>(resolution.tv_sec) * 1000000000LL + resolution.tv_nsec)
                     << " ns, coarser than the copies' spacing";
}
} // namespace

namespace
{
/** The phase wrap as the oscillator runs it for one voice: x / 2048, less
    its truncation toward zero, times 2048, a negative result moved up by
    2048. */
float PlainWrap(float x)
{
    const float q = x / 2048.0f;
    const float wrapped = (q - static_cast<float>(static_cast<std::int64_t>(q))) * 2048.0f;
    return wrapped < 0.0f ? wrapped + 2048.0f : wrapped;
}

std::uint32_t PhaseBits(float x)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}
} // namespace

TEST(WTOsc, UnisonPhasesRunTogetherAsEachVoiceAlone)
{
    // Each voice's doubled-rate phases, computed side by side with up to seven
    // others, against a plain loop of one voice: every phase and the running
    // phase left behind the same to the bit. Increments of notes at several
    // rates and unison ratios, offsets from none to far out of range (the
    // lanes whose truncation does not fit 32 bits), blocks of odd lengths.
    struct Case
    {
        std::uint32_t voices;
        std::uint32_t frames;
        float rate;
        float note;
        /** The phase offset's size: 0, a modulation's, or out of range. */
        float offsetScale;
    };
    const Case cases[] = {
        {1, 48, 48000.0f, 440.0f, 0.0f},    {2, 7, 44100.0f, 55.0f, 0.0f},      {3, 129, 96000.0f, 3520.0f, 3.0f},
        {4, 48, 48000.0f, 261.6f, 300.0f},  {4, 1, 48000.0f, 12000.0f, 0.0f},   {3, 37, 22050.0f, 880.0f, -900.0f},
        {4, 64, 48000.0f, 110.0f, 6.0e12f}, {2, 16, 192000.0f, 20.0f, -8.0e9f}, {5, 48, 48000.0f, 440.0f, 0.0f},
        {8, 33, 44100.0f, 196.0f, 40.0f},   {7, 64, 48000.0f, 75.0f, 6.0e12f},  {6, 1, 96000.0f, 1000.0f, -2.0f},
    };
    using namespace Quilvane::dsp::wavetablephases;
    for (const Case& c : cases)
    {
        const std::string name = std::to_string(c.voices) + " voices, " + std::to_string(c.frames) + " frames at " +
                                 std::to_string(c.rate) + " Hz, offsets " + std::to_string(c.offsetScale);
        std::vector<std::vector<float>> increments(c.voices), deltas(c.voices), rows(c.voices);
        float running[kMostVoices] = {};
        float ratios[kMostVoices] = {};
        const float* incrementRows[kMostVoices] = {};
        const float* deltaRows[kMostVoices] = {};
        float* phaseRows[kMostVoices] = {};
        std::uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / 16777216.0f;
        };
        for (std::uint32_t v = 0; v < c.voices; ++v)
        {
            // Table samples per doubled-rate step, gliding a little.
            const float increment = c.note * kTableSize / (2.0f * c.rate);
            for (std::uint32_t i = 0; i < c.frames; ++i)
            {
                increments[v].push_back(increment * (1.0f + 0.01f * next()));
                deltas[v].push_back(c.offsetScale * (next() - 0.25f));
            }
            rows[v].assign(2 * c.frames, -1.0f);
            running[v] = v == 0 ? 0.0f : 2047.99f * next();
            ratios[v] = 1.0f + 0.013f * static_cast<float>(v) - 0.02f;
            incrementRows[v] = increments[v].data();
            deltaRows[v] = deltas[v].data();
            phaseRows[v] = rows[v].data();
        }
        float expectedRunning[kMostVoices] = {};
        std::copy(running, running + kMostVoices, expectedRunning);
        RunFreePhases(running, ratios, incrementRows, deltaRows, phaseRows, c.voices, c.frames);
        for (std::uint32_t v = 0; v < c.voices; ++v)
        {
            float phase = expectedRunning[v];
            for (std::uint32_t i = 0; i < c.frames; ++i)
            {
                const float inc = increments[v][i];
                const float first = phase;
                phase = PlainWrap(phase + 4096.0f + inc * ratios[v] + deltas[v][i]);
                const float second = phase;
                phase = PlainWrap(phase + 4096.0f + inc * ratios[v] + deltas[v][i]);
                ASSERT_EQ(PhaseBits(rows[v][2 * i]), PhaseBits(first)) << name << ", voice " << v << ", frame " << i;
                ASSERT_EQ(PhaseBits(rows[v][2 * i + 1]), PhaseBits(second))
                    << name << ", voice " << v << ", frame " << i;
            }
            EXPECT_EQ(PhaseBits(running[v]), PhaseBits(phase)) << name << ", voice " << v;
            EXPECT_GE(running[v], 0.0f) << name << ", voice " << v;
            EXPECT_LT(running[v], kTableSize) << name << ", voice " << v;
        }
    }
}

TEST(WTOsc, MipLevelsAndOffsetDeltasFourAtATimeAreThePlainLoopsToTheBit)
{
    // The mip level of each read speed and a voice's phase offsets as deltas,
    // four samples at a time, against plain loops of one sample, for blocks
    // with and without a remainder of four and speeds and offsets at the
    // edges: powers of two and their neighbours, beyond the top level,
    // infinite, not a number, and offsets whose truncation does not fit 32
    // bits.
    using namespace Quilvane::dsp::wavetablephases;
    const float speeds[] = {0.0f,
                            -0.0f,
                            0.5f,
                            1.0f,
                            std::nextafter(1.0f, 2.0f),
                            -1.5f,
                            2.0f,
                            std::nextafter(2.0f, 3.0f),
                            255.9f,
                            256.0f,
                            257.0f,
                            -512.0f,
                            1.0e30f,
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            3.0f,
                            7.9f};
    const float offsets[] = {0.0f, 0.25f, -0.75f, 1.5f, 3.0e9f, -7.0e11f, 0.999f, -2.0f, 1.0e-3f, 12.5f, 0.5f};
    // The level from frexp: x = f 2^e with f in [0.5, 1) lies in
    // (2^(e-1), 2^e], or is 2^(e-1) itself when f is one half.
    const auto plainLevel = [](float speed) {
        const float x = std::fabs(speed);
        if (!(x > 1.0f))
            return 0.0f;
        if (std::isinf(x))
            return 8.0f;
        int e = 0;
        const float f = std::frexp(x, &e);
        return static_cast<float>(std::min(f == 0.5f ? e - 1 : e, 8));
    };
    for (const std::uint32_t frames : {1u, 3u, 4u, 7u, 17u, 48u})
    {
        std::vector<float> increment(frames), level(frames, -1.0f), m(frames), pm(frames), phase(frames);
        for (std::uint32_t i = 0; i < frames; ++i)
        {
            increment[i] = speeds[(i * 5 + frames) % std::size(speeds)];
            m[i] = 0.5f - 0.03f * static_cast<float>(i);
            pm[i] = offsets[(i * 3) % std::size(offsets)];
            phase[i] = offsets[(i * 7 + 1) % std::size(offsets)];
        }
        MipLevels(increment.data(), level.data(), frames);
        for (std::uint32_t i = 0; i < frames; ++i)
            ASSERT_EQ(PhaseBits(level[i]), PhaseBits(plainLevel(increment[i])))
                << frames << " frames, speed " << increment[i] << " at " << i;

        for (const float start : {0.0f, 0.375f})
        {
            std::vector<float> deltas = phase;
            float offset = 1536.0f;
            OffsetDeltas(deltas.data(), m.data(), pm.data(), start, offset, frames);
            float plainOffset = 1536.0f;
            for (std::uint32_t i = 0; i < frames; ++i)
            {
                const float z = m[i] * pm[i] + phase[i] + 1.0f + start;
                const float delta = 2048.0f * z - plainOffset + 8192.0f;
                plainOffset = (z - static_cast<float>(static_cast<std::int64_t>(z))) * 2048.0f;
                ASSERT_EQ(PhaseBits(deltas[i]), PhaseBits(delta))
                    << frames << " frames, start " << start << " at " << i;
            }
            EXPECT_EQ(PhaseBits(offset), PhaseBits(plainOffset)) << frames << " frames, start " << start;
        }
    }
}

namespace
{
/** A voice's read and its sum as the oscillator ran them one voice after the
    other: the frame below the position (the last at most), the index's
    neighbour wrapping to the start of the level, the next frame crossfaded
    in under morph unless the position is on the last. */
float PlainTableRead(const std::vector<const float*>& frames, bool morph, float x, float position, std::uint32_t level)
{
    const std::uint32_t count = static_cast<std::uint32_t>(frames.size());
    const std::uint32_t g = std::min(static_cast<std::uint32_t>(position < 0.0f ? 0.0f : position), count - 1);
    const std::uint32_t j = static_cast<std::uint32_t>(x) % kN;
    const float fraction = x - static_cast<float>(j);
    const float* w = frames[g] + level * kN;
    const float s = w[j] + (w[(j + 1) % kN] - w[j]) * fraction;
    if (!morph || g + 1 == count)
        return s;
    const float* w2 = frames[g + 1] + level * kN;
    const float s2 = w2[j] + (w2[(j + 1) % kN] - w2[j]) * fraction;
    return s + (s2 - s) * (position - static_cast<float>(g));
}
} // namespace

TEST(WTOsc, PlainReadsOfAllVoicesInOnePassAreEachVoiceReadAloneToTheBit)
{
    // Every doubled-rate sum of up to eight voices read together, against
    // the voices read one after the other into zeroed sums: phases over the
    // whole cycle (the last index, whose neighbour is the first, 2048 itself,
    // and phases whose truncation does not fit 32 bits), levels changing
    // from sample to sample, positions gliding across the frames and onto
    // the last, with and without morph, mono (the right sums untouched) and
    // stereo, blocks of odd lengths.
    const std::vector<MipMapFrame> table =
        MakeTable({SineFrame(), SawFrame(), SquareFrame(), SineFrame(0.5), SawFrame()});
    const std::vector<const float*> frames = {table[0].Level(0), table[1].Level(0), table[2].Level(0),
                                              table[3].Level(0), table[4].Level(0)};
    struct Case
    {
        std::uint32_t voices;
        std::uint32_t frames;
        bool morph;
        bool stereo;
        /** The position's start and its step a sample (frames). */
        float position;
        float glide;
    };
    const Case cases[] = {
        {1, 1, false, false, 0.0f, 0.0f},   {2, 7, true, true, 0.3f, 0.05f},   {3, 16, true, false, 1.5f, 0.01f},
        {4, 33, false, true, 2.7f, 0.04f},  {5, 48, true, true, 3.2f, 0.02f},  {6, 64, true, true, 0.0f, 0.07f},
        {7, 129, true, false, 2.0f, 0.03f}, {8, 48, true, true, 3.9f, 0.005f}, {8, 129, false, true, 4.6f, -0.04f},
        {8, 7, true, true, 4.0f, 0.0f},     {5, 1, true, true, 3.5f, 0.0f},    {1, 64, true, true, 4.2f, -0.05f},
    };
    const float edges[] = {0.0f, 2047.0f, 2047.99f, 2048.0f, 3.0e9f, 1023.5f, 0.25f, 4.0e9f};
    using namespace Quilvane::dsp::wavetablereads;
    for (const Case& c : cases)
    {
        const std::string name = std::to_string(c.voices) + " voices, " + std::to_string(c.frames) + " frames, morph " +
                                 std::to_string(c.morph) + ", stereo " + std::to_string(c.stereo);
        std::uint32_t seed = 777u + c.frames * 31u + c.voices;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / 16777216.0f;
        };
        std::vector<float> position(c.frames);
        for (std::uint32_t i = 0; i < c.frames; ++i)
            position[i] = c.position + c.glide * static_cast<float>(i);
        std::vector<std::vector<float>> phases(c.voices), levels(c.voices), lefts(c.voices), rights(c.voices);
        VoiceRows rows[8];
        for (std::uint32_t v = 0; v < c.voices; ++v)
        {
            for (std::uint32_t i = 0; i < 2 * c.frames; ++i)
                phases[v].push_back((i * 3 + v) % 11 == 5 ? edges[(i + v) % std::size(edges)] : 2048.0f * next());
            for (std::uint32_t i = 0; i < c.frames; ++i)
            {
                levels[v].push_back(static_cast<float>(static_cast<std::uint32_t>(9.0f * next()) % 9));
                lefts[v].push_back(next() - 0.2f);
                rights[v].push_back(1.0f - next());
            }
            rows[v] = {phases[v].data(), levels[v].data(), lefts[v].data(), rights[v].data()};
        }
        std::vector<float> sumLeft(2 * c.frames, -7.0f), sumRight(2 * c.frames, -7.0f);
        const TableView view{frames.data(), static_cast<std::uint32_t>(frames.size()), c.morph};
        SumPlainReads(view, position.data(), rows, c.voices, sumLeft.data(), c.stereo ? sumRight.data() : nullptr,
                      c.frames);
        for (std::uint32_t i = 0; i < 2 * c.frames; ++i)
        {
            float left = 0.0f;
            float right = 0.0f;
            for (std::uint32_t v = 0; v < c.voices; ++v)
            {
                const float s = PlainTableRead(frames, c.morph, phases[v][i], position[i / 2],
                                               static_cast<std::uint32_t>(levels[v][i / 2]));
                left += lefts[v][i / 2] * s;
                right += rights[v][i / 2] * s;
            }
            ASSERT_EQ(PhaseBits(sumLeft[i]), PhaseBits(left)) << name << ", doubled sample " << i;
            ASSERT_EQ(PhaseBits(sumRight[i]), PhaseBits(c.stereo ? right : -7.0f)) << name << ", doubled sample " << i;
        }
    }
}

TEST(WTOsc, VoicesReadTogetherSoundAsEachVoiceReadByItself)
{
    // The whole oscillator reading its voices in one pass against the same
    // oscillator reading each voice by itself: every output sample the same
    // to the bit, for 1 to 8 voices, every sync mode, blocks from 4 to 132
    // frames changing from block to block, rates from 22.05 to 192 kHz, the
    // pitch gliding under frequency modulation and the frame position
    // modulated block by block, with and without morph; and a block whose
    // reads are shaped (phase distortion modulated on and off) between plain
    // ones.
    const std::vector<MipMapFrame> table = MakeTable({SineFrame(), SawFrame(), SquareFrame(), SineFrame(0.5)});
    struct Case
    {
        std::uint32_t voices;
        float sync;
        float rate;
        float note;
        bool morph;
        bool stereo;
        float fm;
        bool distortionSweep;
    };
    const Case cases[] = {
        {1, 0.0f, 48000.0f, 440.0f, false, false, 0.0f, false}, {2, 1.0f, 44100.0f, 220.0f, true, true, 0.2f, false},
        {3, 2.0f, 96000.0f, 1760.0f, true, false, 0.0f, false}, {4, 3.0f, 22050.0f, 110.0f, false, true, 0.4f, false},
        {5, 0.0f, 192000.0f, 3520.0f, true, true, 0.3f, false}, {6, 2.0f, 48000.0f, 55.0f, true, true, 0.1f, false},
        {7, 1.0f, 88200.0f, 660.0f, false, true, 0.0f, false},  {8, 0.0f, 48000.0f, 261.6f, true, true, 0.5f, false},
        {8, 3.0f, 44100.0f, 9000.0f, true, true, 0.0f, false},  {8, 0.0f, 48000.0f, 330.0f, true, true, 0.2f, true},
        {4, 1.0f, 96000.0f, 440.0f, true, false, 0.3f, true},
    };
    constexpr std::uint32_t kFrames = 3000;
    const std::uint32_t blocks[] = {1, 7, 16, 33, 48, 64, 129, 4, 100};
    for (const Case& c : cases)
    {
        const std::string name = std::to_string(c.voices) + " voices, sync " + std::to_string(c.sync) + " at " +
                                 std::to_string(c.rate) + " Hz" + (c.distortionSweep ? ", distortion on and off" : "");
        harness::Rendered outs[2];
        for (int together = 0; together < 2; ++together)
        {
            WTOsc osc(5);
            ConfigureLikeEngine(osc, c.note);
            osc.SetParameterValue(Unison::kVoices, static_cast<float>(c.voices));
            osc.SetParameter(Unison::kDetune, 0.4f);
            osc.SetParameter(Unison::kStereo, c.stereo ? 1.0f : 0.0f);
            osc.SetParameterValue(OwnPos(WTOsc::kSync), c.sync);
            osc.SetParameterValue(OwnPos(WTOsc::kMorph), c.morph ? 1.0f : 0.0f);
            osc.SetParameterValue(OwnPos(WTOsc::kModType), static_cast<float>(WTOsc::kExponentialFM));
            osc.SetParameterValue(OwnPos(WTOsc::kFMAmount), c.fm);
            osc.SetParameter(OwnPos(WTOsc::kFrameIndex), 0.2f);
            osc.SetWavetable(table.data(), table.data() + table.size());
            osc.SetVoicesReadTogether(together == 1);
            harness::RenderSpec setup;
            setup.frames = kFrames;
            setup.sampleRate = c.rate;
            setup.blockSize = 132;
            setup.blockAt = [&blocks](std::uint32_t start) { return blocks[(start / 4) % std::size(blocks)]; };
            setup.inputs.resize(WTOsc::kNumInputs, harness::InputSignal{{}, false});
            // The pitch a semitone up and down, the frame position swept, and
            // the phase distortion on in the middle third.
            std::vector<float> coarse(kFrames), position(kFrames), distortion(kFrames);
            for (std::uint32_t i = 0; i < kFrames; ++i)
            {
                coarse[i] = 0.04f * static_cast<float>(std::sin(2.0 * kPi * i / 1100.0));
                position[i] = 0.8f * static_cast<float>(i) / kFrames;
                distortion[i] = i > kFrames / 3 && i < 2 * kFrames / 3 ? 0.3f : 0.0f;
            }
            setup.inputs[WTOsc::kInCoarse] = {coarse, true};
            setup.inputs[WTOsc::kInFrameIndex] = {position, true};
            if (c.distortionSweep)
                setup.inputs[WTOsc::kInPhaseDist] = {distortion, true};
            outs[together] = harness::Render(osc, {}, setup);
        }
        for (std::uint32_t channel = 0; channel < 2; ++channel)
        {
            ASSERT_EQ(outs[0][channel].size(), outs[1][channel].size()) << name;
            for (std::size_t i = 0; i < outs[0][channel].size(); ++i)
                ASSERT_EQ(PhaseBits(outs[1][channel][i]), PhaseBits(outs[0][channel][i]))
                    << name << ", channel " << channel << ", sample " << i;
        }
        EXPECT_GT(harness::Rms(outs[1][0], 0), 0.05) << name;
    }
}

TEST(WTOsc, StereoDecimationAndTheModulatorsMixAreThePlainLoopsToTheBit)
{
    // The two channels' decimation side by side against each channel's
    // cascade run alone (the mono channel's), and the modulators' direct
    // signal summed four samples at a time against the plain sum, for blocks
    // with and without a remainder of four, 1 to 8 voices, with and without
    // a gain, either output missing, and states carried from one block into
    // the next.
    using namespace Quilvane::dsp::wavetableoutputs;
    std::uint32_t seed = 4242;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    };
    DecimatorState left, right, plainLeft, plainRight;
    std::uint32_t block = 0;
    for (const std::uint32_t frames : {1u, 7u, 64u, 512u, 4096u, 3u, 48u})
    {
        const std::string name = std::to_string(frames) + " frames";
        std::vector<float> sumLeft(2 * frames), sumRight(2 * frames), gain(frames);
        for (std::uint32_t i = 0; i < 2 * frames; ++i)
        {
            sumLeft[i] = 4.0f * next();
            sumRight[i] = i % 97 == 3 ? 0.0f : next();
        }
        for (float& g : gain)
            g = 1.0f + next();
        std::vector<float> out0(frames), out1(frames);
        for (std::uint32_t i = 0; i < frames; ++i)
        {
            out0[i] = next();
            out1[i] = next();
        }
        std::vector<float> plain0 = out0, plain1 = out1;
        // One block in seven leaves the right output out, one the left.
        const bool withLeft = block % 7 != 4;
        const bool withRight = block % 7 != 2;
        ++block;
        DecimateStereo(left, right, sumLeft.data(), sumRight.data(), gain.data(), withLeft ? out0.data() : nullptr,
                       withRight ? out1.data() : nullptr, frames);
        for (std::uint32_t i = 0; i < frames; ++i)
        {
            const float yl = DecimatorStep(plainLeft, sumLeft[2 * i]);
            DecimatorStep(plainLeft, sumLeft[2 * i + 1]);
            const float yr = DecimatorStep(plainRight, sumRight[2 * i]);
            DecimatorStep(plainRight, sumRight[2 * i + 1]);
            if (withLeft)
                plain0[i] += yl * gain[i];
            if (withRight)
                plain1[i] += yr * gain[i];
            ASSERT_EQ(PhaseBits(out0[i]), PhaseBits(plain0[i])) << name << ", left at " << i;
            ASSERT_EQ(PhaseBits(out1[i]), PhaseBits(plain1[i])) << name << ", right at " << i;
        }
        for (std::uint32_t k = 0; k < 4; ++k)
        {
            ASSERT_EQ(PhaseBits(left.s[k]), PhaseBits(plainLeft.s[k])) << name << ", section " << k;
            ASSERT_EQ(PhaseBits(left.t[k]), PhaseBits(plainLeft.t[k])) << name << ", section " << k;
            ASSERT_EQ(PhaseBits(right.s[k]), PhaseBits(plainRight.s[k])) << name << ", section " << k;
            ASSERT_EQ(PhaseBits(right.t[k]), PhaseBits(plainRight.t[k])) << name << ", section " << k;
        }

        for (std::uint32_t voices = 1; voices <= 8; ++voices)
            for (const bool withGain : {false, true})
            {
                std::vector<std::vector<float>> m(voices), g(voices);
                const float* mRows[8] = {};
                const float* gRows[8] = {};
                for (std::uint32_t v = 0; v < voices; ++v)
                {
                    for (std::uint32_t i = 0; i < frames; ++i)
                    {
                        m[v].push_back(next());
                        g[v].push_back(next() + 0.5f);
                    }
                    mRows[v] = m[v].data();
                    gRows[v] = g[v].data();
                }
                std::vector<float> out(frames, 0.0f);
                out[0] = -0.0f;
                std::vector<float> plain = out;
                AddVoiceProducts(out.data(), mRows, gRows, voices, withGain ? gain.data() : nullptr, frames);
                for (std::uint32_t v = 0; v < voices; ++v)
                    for (std::uint32_t i = 0; i < frames; ++i)
                        plain[i] += m[v][i] * g[v][i];
                if (withGain)
                    for (std::uint32_t i = 0; i < frames; ++i)
                        plain[i] *= gain[i];
                for (std::uint32_t i = 0; i < frames; ++i)
                    ASSERT_EQ(PhaseBits(out[i]), PhaseBits(plain[i]))
                        << name << ", " << voices << " voices, gain " << withGain << ", at " << i;
            }
    }
}
