// The virtual-analog oscillator: its parameter table, the pitch arithmetic
// (key tracking, offsets, drift, quantised coarse modulation, clamping), the
// wave switching, the level and pulse-width smoothing, FM by oscillator 3,
// unison stacking, and what a saw at 440 Hz sounds like.

#include "oscillators/VA3Osc.h"

#include "LeafState.h"
#include "ModuleHarness.h"
#include "SimdMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using Quilvane::dsp::OscUnisonContainer;
using Quilvane::dsp::Unison;
using Quilvane::dsp::VA3Osc;

namespace
{
using harness::kRate;
constexpr std::uint32_t kVa3Block = 64;
constexpr std::uint32_t kLinear = 1;
constexpr std::uint32_t kExponential = 4;

std::uint32_t Pos(std::uint32_t own)
{
    return OscUnisonContainer::OwnPosition(own);
}

/** The ranges the synth engine gives the oscillator right after building it. */
void ConfigureLikeOwner(VA3Osc& osc)
{
    osc.SetParamMapping(Pos(VA3Osc::kCoarseTune), kLinear, false, -24.0f, 24.0f, 1.0f, 0.5f);
    osc.SetParamMapping(Pos(VA3Osc::kModMix), kExponential, false, 0.0f, 1.0f, 4.0f, 0.5f);
    osc.SetParamMapping(Pos(VA3Osc::kFMGain), kExponential, false, 0.0f, 1.0f, 4.0f, 0.5f);
    for (std::uint32_t i = 0; i < 3; ++i)
    {
        osc.SetParamMapping(Pos(VA3Osc::kOsc1Range + i), kLinear, false, -36.0f, 36.0f, 1.0f, 0.5f);
        osc.SetParamMapping(Pos(VA3Osc::kOsc1PulseWidth + i), kLinear, false, 0.5f, 0.975f, 1.0f, 0.5f);
        osc.SetParamMapping(Pos(VA3Osc::kOsc1Volume + i), kExponential, false, -70.0f, 0.0f, -1.5f, 0.5f);
    }
    osc.SetParameterValue(Pos(VA3Osc::kOsc1Volume), 0.0f);
    for (std::uint32_t p : {VA3Osc::kOsc2Detune, VA3Osc::kOsc3Detune})
        osc.SetParamMapping(Pos(p), kLinear, false, -1.0f, 1.0f, 1.0f, 0.5f);
    for (std::uint32_t p : {VA3Osc::kOsc2FreqOffset, VA3Osc::kOsc3FreqOffset})
        osc.SetParamMapping(Pos(p), kLinear, false, -3.5f, 3.5f, 1.0f, 0.5f);
    osc.SetParamMapping(Pos(VA3Osc::kNoiseGain), kExponential, false, -70.0f, 0.0f, -1.5f, 0.5f);
    osc.SetParamMapping(Pos(VA3Osc::kPitchDriftST), kExponential, false, 0.0f, 1.0f, 3.0f, 0.5f);
    osc.SetParamMapping(Unison::kDetune, kExponential, false, 0.0f, 100.0f, 4.39f, 0.5f);
}

/** Renders with constant live inputs on the given channels (others absent
    or not live). */
harness::Rendered RenderVa3(VA3Osc& osc, std::uint32_t frames, const std::map<std::uint32_t, float>& live = {},
                            bool prepare = true)
{
    harness::RenderSpec setup;
    setup.frames = frames;
    setup.sampleRate = kRate;
    setup.blockSize = kVa3Block;
    setup.prepare = prepare;
    if (!live.empty())
    {
        setup.inputs.resize(live.rbegin()->first + 1, harness::InputSignal{{0.0f}, false});
        for (const auto& [channel, value] : live)
            setup.inputs[channel] = harness::InputSignal{{value}, true};
    }
    return harness::Render(osc, {}, setup);
}

/** One block after Prepare, so that the control pass has applied everything. */
void Va3OneBlock(VA3Osc& osc, bool prepare = true)
{
    RenderVa3(osc, kVa3Block, {}, prepare);
}

/** An oscillator as the synth engine holds it, key tracking on. */
struct Fixture
{
    explicit Fixture(std::uint32_t seed = 12345) : osc("VA3Osc", seed)
    {
        ConfigureLikeOwner(osc);
        osc.SetParameter(Pos(VA3Osc::kKeyTrack), 1.0f);
        osc.SetParameterValue(Pos(VA3Osc::kFreq), 440.0f);
        // A fresh range sits at its bottom; the owner stores the neutral tunings.
        for (std::uint32_t p :
             {VA3Osc::kCoarseTune, VA3Osc::kOsc1Range, VA3Osc::kOsc2Range, VA3Osc::kOsc3Range, VA3Osc::kOsc2Detune,
              VA3Osc::kOsc3Detune, VA3Osc::kOsc2FreqOffset, VA3Osc::kOsc3FreqOffset})
            osc.SetParameterValue(Pos(p), 0.0f);
    }
    VA3Osc osc;
};

struct Va3HarmonicSplit
{
    double harmonic = 0.0;
    double other = 0.0;
};

/** Power within +-4 bins of the harmonics of f0 against everything else above 20 Hz. */
Va3HarmonicSplit Va3SplitByHarmonics(const std::vector<float>& x, double f0, std::size_t from, double topHz = 1e9)
{
    const harness::Spectrum spectrum = harness::PowerSpectrum(x, kRate, 32768, from);
    Va3HarmonicSplit split;
    for (std::size_t k = 0; k < spectrum.power.size(); ++k)
    {
        const double hz = double(k) * spectrum.binHz;
        if (hz < 20.0 || hz >= topHz)
            continue;
        const double nearest = std::round(hz / f0) * f0;
        (std::fabs(hz - nearest) <= 4.0 * spectrum.binHz ? split.harmonic : split.other) += spectrum.power[k];
    }
    return split;
}
} // namespace

TEST(VA3Osc, ParameterTableHasTheUnisonsEightThenFortyOneOwn)
{
    VA3Osc osc;
    ASSERT_EQ(osc.GetNumParameters(), 49u);
    EXPECT_EQ(osc.numInputs, 25u);
    EXPECT_EQ(osc.numOutputs, 3u);
    const std::vector<std::string> own = {"Freq",
                                          "CoarseTune",
                                          "Quantize",
                                          "Scale",
                                          "FineTune",
                                          "ModMix",
                                          "FMGain",
                                          "HardSync",
                                          "Osc1Range",
                                          "Osc2Range",
                                          "Osc3Range",
                                          "Osc1Wave",
                                          "Osc2Wave",
                                          "Osc3Wave",
                                          "Osc1PulseWidth",
                                          "Osc2PulseWidth",
                                          "Osc3PulseWidth",
                                          "Osc1Volume",
                                          "Osc2Volume",
                                          "Osc3Volume",
                                          "Osc1Detune",
                                          "Osc2Detune",
                                          "Osc3Detune",
                                          "Osc2FreqOffset",
                                          "Osc3FreqOffset",
                                          "Osc2FreqOffsetMode",
                                          "Osc3FreqOffsetMode",
                                          "Osc1Key",
                                          "Osc2Key",
                                          "Osc3Key",
                                          "Osc1FM",
                                          "Osc2FM",
                                          "Osc3FM",
                                          "NoiseGain",
                                          "NoiseType",
                                          "ModOscOn",
                                          "PitchDriftST",
                                          "MasterTuneFactor",
                                          "KeyTrack",
                                          "IsStereo",
                                          "CrossModConnected"};
    ASSERT_EQ(own.size(), 41u);
    for (std::uint32_t i = 0; i < own.size(); ++i)
    {
        std::string name;
        osc.GetParameterName(Pos(i), name);
        EXPECT_EQ(name, "VA3Osc_" + own[i]) << "position " << Pos(i);
    }
    std::string first;
    osc.GetParameterName(0, first);
    EXPECT_EQ(first, "VA3Osc_Unison_Mode");

    // The constructor's own configuration.
    EXPECT_FLOAT_EQ(osc.GetParameterValue(Pos(VA3Osc::kMasterTuneFactor)), 1.0f);
    EXPECT_FLOAT_EQ(osc.GetParameterValue(Pos(VA3Osc::kScale)), 4095.0f);
    EXPECT_FLOAT_EQ(osc.GetOwnParam(VA3Osc::kFreq).High(), 40000.0f);
    EXPECT_FLOAT_EQ(osc.GetOwnParam(VA3Osc::kOsc2Range).Low(), -3.0f);
    EXPECT_FLOAT_EQ(osc.GetOwnParam(VA3Osc::kOsc2Range).High(), 3.0f);
    EXPECT_FLOAT_EQ(osc.GetOwnParam(VA3Osc::kOsc3Wave).High(), 4.0f);
    EXPECT_FLOAT_EQ(osc.GetOwnParam(VA3Osc::kOsc3FreqOffset).Low(), -15.0f);
    EXPECT_FLOAT_EQ(osc.Noise().GetParameterValue(Quilvane::dsp::NoiseGenerator::kNoiseType), 5.0f);
    EXPECT_FLOAT_EQ(osc.SawModule(7, 2).GetParameter(VA3Osc::Saw::kAAOn), 1.0f);
}

TEST(VA3Osc, SawAt440HzHasItsHarmonicsAndLittleAliasing)
{
    Fixture f;
    f.osc.SetParameterValue(Pos(VA3Osc::kOsc1Wave), 3.0f);
    const harness::Rendered out = RenderVa3(f.osc, 36864);
    ASSERT_TRUE(harness::AllFinite(out[0]));

    const harness::Spectrum spectrum = harness::PowerSpectrum(out[0], kRate, 32768, 2048);
    EXPECT_NEAR(double(spectrum.PeakBin()) * spectrum.binHz, 440.0, spectrum.binHz);
    for (int n = 1; n <= 4; ++n)
        EXPECT_NEAR(harness::DftMagnitude(out[0], 440.0 * n, kRate, 2048, 32768), 2.0 / (M_PI * n),
                    0.1 * 2.0 / (M_PI * n))
            << "harmonic " << n;
    // In the audible band: the post filter lifts what is left above 20 kHz
    // along with the top harmonics, which the band limit leaves out.
    const Va3HarmonicSplit split = Va3SplitByHarmonics(out[0], 440.0, 2048, 20000.0);
    EXPECT_LT(harness::PowerDb(split.other / split.harmonic), -40.0);
    // One centred voice: both sides alike.
    EXPECT_EQ(out[0], out[1]);
    EXPECT_FLOAT_EQ(f.osc.GetParameter(Pos(VA3Osc::kIsStereo)), 0.0f);
}

TEST(VA3Osc, FallingSawIsTheRisingSawNegated)
{
    Fixture rising;
    Fixture falling;
    rising.osc.SetParameterValue(Pos(VA3Osc::kOsc1Wave), 3.0f);
    falling.osc.SetParameterValue(Pos(VA3Osc::kOsc1Wave), 2.0f);
    const harness::Rendered a = RenderVa3(rising.osc, 4096);
    const harness::Rendered b = RenderVa3(falling.osc, 4096);
    ASSERT_GT(harness::Rms(a[0]), 0.3);
    for (std::size_t n = 0; n < a[0].size(); ++n)
        ASSERT_EQ(a[0][n], -b[0][n]) << n;
}

TEST(VA3Osc, FreeRunningSawIsItsModulesChainedToTheBit)
{
    // Phase generator, saw and post filter run as separate modules over the
    // oscillator's own frequencies and start phases, then mixed as the
    // oscillator mixes (level 1, then the voice's channel gain, voice after
    // voice): the oscillator's output is that, bit for bit, rising and
    // falling, in both channels, in blocks of one, three and sixteen groups.
    using Gen = VA3Osc::PhaseGen;
    using Saw = VA3Osc::Saw;
    for (const std::pair<float, std::uint32_t>& run :
         {std::pair{3.0f, 64u}, std::pair{2.0f, 64u}, std::pair{3.0f, 4u}, std::pair{2.0f, 12u}})
    {
        const float wave = run.first;
        const std::uint32_t block = run.second;
        constexpr std::uint32_t kVoices = 2;
        const std::uint32_t frames = 16 * block;
        Fixture f;
        f.osc.SetParameterValue(Pos(VA3Osc::kOsc1Wave), wave);
        f.osc.SetParameterValue(Unison::kVoices, float(kVoices));
        f.osc.SetParameter(Unison::kDetune, 0.5f);
        f.osc.SetParameter(Unison::kStereo, 1.0f);
        // Each voice's channel gains, block by block.
        std::vector<std::vector<float>> gains(2 * kVoices, std::vector<float>(frames));
        auto keepGains = [&](std::uint32_t start) {
            for (std::uint32_t k = 0; k < kVoices; ++k)
                for (std::uint32_t n = 0; n < block; ++n)
                {
                    gains[2 * k][start + n] = f.osc.UnisonLeftGains(k)[n];
                    gains[2 * k + 1][start + n] = f.osc.UnisonRightGains(k)[n];
                }
        };
        harness::RenderSpec setup;
        setup.frames = frames;
        setup.sampleRate = kRate;
        setup.blockSize = block;
        setup.beforeBlock = [&](Quilvane::dsp::Module&, std::uint32_t start) {
            if (start > 0)
                keepGains(start - block);
        };
        const harness::Rendered out = harness::Render(f.osc, {}, setup);
        keepGains(frames - block);
        ASSERT_GT(harness::Rms(out[0]), 0.1);

        std::vector<float> expected[2] = {std::vector<float>(frames, 0.0f), std::vector<float>(frames, 0.0f)};
        for (std::uint32_t k = 0; k < kVoices; ++k)
        {
            Gen gen("Gen");
            Saw saw("Saw");
            Quilvane::dsp::PolyBlepPostFilter post("Post");
            for (Quilvane::dsp::UnitModule* m :
                 {static_cast<Quilvane::dsp::UnitModule*>(&gen), static_cast<Quilvane::dsp::UnitModule*>(&saw),
                  static_cast<Quilvane::dsp::UnitModule*>(&post)})
                m->Prepare(block, kRate);
            gen.SetParameter(Gen::kPhase0, f.osc.PhaseGenerator(k, 0).GetParameter(Gen::kPhase0));
            gen.SetParameterValue(Gen::kFrequency, f.osc.PhaseGenerator(k, 0).GetParameterValue(Gen::kFrequency));
            gen.SetParameter(Gen::kOn, 1.0f);
            saw.SetParameter(Saw::kOn, 1.0f);
            saw.SetParameter(Saw::kAAOn, 1.0f);
            post.SetParameter(Quilvane::dsp::PolyBlepPostFilter::kOn, 1.0f);
            std::vector<harness::Buffer> buffers(6, harness::Buffer(block));
            float* stream[5];
            for (int c = 0; c < 5; ++c)
                stream[c] = buffers[std::size_t(c)].Data();
            float* wavePtr = buffers[5].Data();
            Quilvane::dsp::ProcessContext context;
            context.frameCount = block;
            for (std::uint32_t start = 0; start < frames; start += block)
            {
                Quilvane::dsp::RunModule(gen, context.WithChannels(nullptr, 0, stream, 5));
                Quilvane::dsp::RunModule(saw, context.WithChannels(stream, 5, &wavePtr, 1));
                Quilvane::dsp::RunModule(post, context.WithChannels(&wavePtr, 1, &wavePtr, 1));
                for (std::uint32_t n = 0; n < block; ++n)
                {
                    const float y = wave == 2.0f ? -wavePtr[n] : wavePtr[n];
                    for (std::uint32_t c = 0; c < 2; ++c)
                        expected[c][start + n] += y * gains[2 * k + c][start + n];
                }
            }
        }
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t n = 0; n < frames; ++n)
                ASSERT_EQ(out[c][n], expected[c][n])
                    << "wave " << wave << ", block " << block << ", channel " << c << ", frame " << n;
    }
}

TEST(VA3Osc, UnisonLanesRunTogetherToTheBitAsEachAlone)
{
    // A lone heard saw in unison runs up to four lanes at a time: the same
    // output, bit for bit in both channels, as every lane run alone. The
    // lanes differ in pitch (detune) and start phase (with and without
    // drift); the voice count moves between blocks, so that lanes fade in
    // and out and the lanes left over come in threes, twos and ones; the
    // level steps and glides; a last short block (not whole groups) takes
    // the lanes one at a time. Both with and without AVX (where the
    // processor has it: two lanes' saws per register). Higher notes put
    // the wraps of a register's two lanes in different groups, and near
    // 12 kHz some lanes step a whole cycle in four samples or more, which
    // the lanes' shared recursion leaves to each lane alone.
    struct Case
    {
        float wave;
        std::uint32_t block;
        float drift;
        float hertz;
    };
    namespace simd = Quilvane::dsp::simd;
    for (const simd::Form form : {simd::Form::kPlain, simd::Form::kAvx512})
        for (const Case& c : {Case{3.0f, 64, 0.0f, 440.0f}, Case{2.0f, 64, 0.0f, 440.0f}, Case{3.0f, 12, 0.3f, 440.0f},
                              Case{2.0f, 4, 0.3f, 440.0f}, Case{3.0f, 48, 0.3f, 440.0f}, Case{2.0f, 48, 0.3f, 5000.0f},
                              Case{3.0f, 16, 0.0f, 11900.0f}})
        {
            simd::LimitKernelForm(form);
            auto render = [&](bool together) {
                Fixture f;
                f.osc.SetParameterValue(Pos(VA3Osc::kFreq), c.hertz);
                f.osc.SetLanesTogether(together);
                f.osc.SetParameterValue(Pos(VA3Osc::kOsc1Wave), c.wave);
                f.osc.SetParameterValue(Pos(VA3Osc::kPitchDriftST), c.drift);
                f.osc.SetParameterValue(Unison::kVoices, 8.0f);
                f.osc.SetParameterValue(Unison::kDetune, 40.0f);
                f.osc.SetParameter(Unison::kStereo, 1.0f);
                harness::RenderSpec setup;
                setup.frames = 40 * c.block + 6;
                setup.sampleRate = kRate;
                setup.blockSize = c.block;
                setup.beforeBlock = [&](Quilvane::dsp::Module& module, std::uint32_t start) {
                    auto& osc = static_cast<VA3Osc&>(module);
                    const std::uint32_t b = start / c.block;
                    if (b == 6)
                        osc.SetParameterValue(Unison::kVoices, 5.0f);
                    else if (b == 14)
                        osc.SetParameterValue(Unison::kVoices, 7.0f);
                    else if (b == 22)
                        osc.SetParameterValue(Unison::kVoices, 6.0f);
                    else if (b == 30)
                        osc.SetParameterValue(Pos(VA3Osc::kOsc1Volume), -9.0f);
                };
                return harness::Render(f.osc, {}, setup);
            };
            const harness::Rendered together = render(true);
            const harness::Rendered alone = render(false);
            simd::LimitKernelForm(simd::Form::kAvx512);
            ASSERT_GT(harness::Rms(together[0]), 0.1);
            ASSERT_NE(together[0], together[1]);
            for (std::size_t ch = 0; ch < 2; ++ch)
                for (std::size_t n = 0; n < alone[ch].size(); ++n)
                    ASSERT_EQ(together[ch][n], alone[ch][n])
                        << "form " << int(form) << ", wave " << c.wave << ", block " << c.block << ", drift " << c.drift
                        << ", " << c.hertz << " Hz, channel " << ch << ", frame " << n;
        }
}

TEST(VA3Osc, ALoneSawMixesAlikeEightAndFourSamplesAtATime)
{
    // One heard saw without unison goes straight into both channels: with
    // AVX eight samples at a time, otherwise four; both channels the same to
    // the bit either way. Blocks of one group, of two, of odd counts of
    // groups (a last group of four) and shorter than the mix's lag; a level
    // step (the ramp); a last block that is not whole groups; notes whose
    // wraps come every few groups and one that steps a whole cycle in four
    // samples (drawn four at a time).
    struct Case
    {
        float wave;
        std::uint32_t block;
        float hertz;
    };
    namespace simd = Quilvane::dsp::simd;
    for (const Case& c : {Case{3.0f, 4, 440.0f}, Case{2.0f, 8, 440.0f}, Case{3.0f, 12, 5000.0f}, Case{2.0f, 20, 440.0f},
                          Case{3.0f, 48, 11900.0f}, Case{2.0f, 64, 5000.0f}, Case{3.0f, 28, 13000.0f}})
    {
        auto render = [&](simd::Form form) {
            simd::LimitKernelForm(form);
            Fixture f;
            f.osc.SetParameterValue(Pos(VA3Osc::kFreq), c.hertz);
            f.osc.SetParameterValue(Pos(VA3Osc::kOsc1Wave), c.wave);
            harness::RenderSpec setup;
            setup.frames = 30 * c.block + 6;
            setup.sampleRate = kRate;
            setup.blockSize = c.block;
            setup.beforeBlock = [&](Quilvane::dsp::Module& module, std::uint32_t start) {
                if (start == 12 * c.block)
                    static_cast<VA3Osc&>(module).SetParameterValue(Pos(VA3Osc::kOsc1Volume), -9.0f);
            };
            harness::Rendered out = harness::Render(f.osc, {}, setup);
            simd::LimitKernelForm(simd::Form::kAvx512);
            return out;
        };
        const harness::Rendered four = render(simd::Form::kPlain);
        const harness::Rendered eight = render(simd::Form::kAvx512);
        ASSERT_GT(harness::Rms(four[0]), 0.1);
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            ASSERT_EQ(eight[ch].size(), four[ch].size());
            for (std::size_t n = 0; n < four[ch].size(); ++n)
                ASSERT_EQ(eight[ch][n], four[ch][n]) << "wave " << c.wave << ", block " << c.block << ", " << c.hertz
                                                     << " Hz, channel " << ch << ", frame " << n;
        }
    }
}

TEST(VA3Osc, AHeardSawMixesAlikeWhetherItAlsoModulates)
{
    // Oscillator 3 as a saw, rising and falling, heard, at a steady level and
    // then gliding after a level step: as the modulator ("ModOscOn") it is
    // rendered into its buffer and mixed after, otherwise straight into the
    // channels. Both channels are the same to the bit either way.
    auto render = [](bool modulator, float wave) {
        Fixture f;
        f.osc.SetParameterValue(Pos(VA3Osc::kOsc1Volume), -70.0f);
        f.osc.SetParameterValue(Pos(VA3Osc::kOsc3Volume), 0.0f);
        f.osc.SetParameterValue(Pos(VA3Osc::kOsc3Wave), wave);
        f.osc.SetParameter(Pos(VA3Osc::kModOscOn), modulator ? 1.0f : 0.0f);
        f.osc.SetParameterValue(Unison::kVoices, 3.0f);
        f.osc.SetParameter(Unison::kDetune, 0.5f);
        f.osc.SetParameter(Unison::kStereo, 1.0f);
        harness::RenderSpec setup;
        setup.frames = 24 * kVa3Block;
        setup.sampleRate = kRate;
        setup.blockSize = kVa3Block;
        setup.beforeBlock = [](Quilvane::dsp::Module& module, std::uint32_t start) {
            if (start == 8 * kVa3Block)
                static_cast<VA3Osc&>(module).SetParameterValue(Pos(VA3Osc::kOsc3Volume), -9.0f);
        };
        return harness::Render(f.osc, {}, setup);
    };
    for (const float wave : {3.0f, 2.0f})
    {
        const harness::Rendered direct = render(false, wave);
        const harness::Rendered buffered = render(true, wave);
        ASSERT_GT(harness::Rms(direct[0]), 0.1);
        // The step glides: the block after it is still louder than the level it settles at.
        auto blockRms = [&](std::size_t b) {
            return harness::Rms(std::vector<float>(direct[0].begin() + std::ptrdiff_t(b * kVa3Block),
                                                   direct[0].begin() + std::ptrdiff_t((b + 1) * kVa3Block)));
        };
        EXPECT_GT(blockRms(8), 1.2 * blockRms(20));
        for (std::size_t c = 0; c < 2; ++c)
            for (std::size_t n = 0; n < direct[c].size(); ++n)
                ASSERT_EQ(direct[c][n], buffered[c][n]) << "wave " << wave << ", channel " << c << ", frame " << n;
    }
}

TEST(VA3Osc, WaveSelectionSwitchesExactlyOneModuleAndThePostFilter)
{
    struct Case
    {
        float wave;
        bool sine, triangle, saw, square;
    };
    const Case cases[] = {{0, true, false, false, false},
                          {1, false, true, false, false},
                          {2, false, false, true, false},
                          {3, false, false, true, false},
                          {4, false, false, false, true}};
    for (const Case& c : cases)
    {
        Fixture f;
        f.osc.SetParameterValue(Pos(VA3Osc::kOsc2Wave), c.wave);
        Va3OneBlock(f.osc);
        for (std::uint32_t k : {0u, 7u})
        {
            EXPECT_EQ(f.osc.SineModule(k, 1).GetParameter(0) > 0.5f, c.sine) << c.wave;
            EXPECT_EQ(f.osc.TriangleModule(k, 1).GetParameter(0) > 0.5f, c.triangle) << c.wave;
            EXPECT_EQ(f.osc.SawModule(k, 1).GetParameter(0) > 0.5f, c.saw) << c.wave;
            EXPECT_EQ(f.osc.SquareModule(k, 1).GetParameter(0) > 0.5f, c.square) << c.wave;
            EXPECT_EQ(f.osc.PostFilter(k, 1).GetParameter(0) > 0.5f, c.wave != 0.0f) << c.wave;
        }
    }
}

TEST(VA3Osc, WithoutKeyTrackingThePitchIsMiddleC)
{
    Fixture f;
    f.osc.SetParameter(Pos(VA3Osc::kKeyTrack), 0.0f);
    f.osc.SetParameterValue(Pos(VA3Osc::kFreq), 1000.0f);
    const harness::Rendered out = RenderVa3(f.osc, 24000);
    EXPECT_NEAR(harness::ZeroCrossingFrequency(out[0], kRate, 1024), 261.62558, 0.05);
    EXPECT_FLOAT_EQ(f.osc.OscFrequency(0), 261.62558f);

    // Key tracking on: oscillator 1 follows "Freq", oscillator 2 only with its key switch.
    f.osc.SetParameter(Pos(VA3Osc::kKeyTrack), 1.0f);
    f.osc.SetParameterValue(Pos(VA3Osc::kMasterTuneFactor), 0.5f);
    Va3OneBlock(f.osc, false);
    EXPECT_FLOAT_EQ(f.osc.OscFrequency(0), 500.0f);
    EXPECT_FLOAT_EQ(f.osc.OscFrequency(1), 261.62558f * 0.5f);
    f.osc.SetParameter(Pos(VA3Osc::kOsc2Key), 1.0f);
    Va3OneBlock(f.osc, false);
    EXPECT_FLOAT_EQ(f.osc.OscFrequency(1), 500.0f);
}

TEST(VA3Osc, TuningOffsetsAndSwitchesWithoutEffect)
{
    Fixture f;
    f.osc.SetParameter(Pos(VA3Osc::kOsc2Key), 1.0f);
    f.osc.SetParameterValue(Pos(VA3Osc::kCoarseTune), 12.0f);
    f.osc.SetParameterValue(Pos(VA3Osc::kOsc2Detune), 0.5f);
    Va3OneBlock(f.osc);
    EXPECT_NEAR(f.osc.OscFrequency(0), 880.0f, 1e-2f);
    EXPECT_NEAR(f.osc.OscFrequency(1), 880.0f * std::exp2(0.5f / 12.0f), 1e-2f);

    // Offset mode: 2 Hz above oscillator 1, the detune ignored.
    f.osc.SetParameter(Pos(VA3Osc::kOsc2FreqOffsetMode), 1.0f);
    f.osc.SetParameterValue(Pos(VA3Osc::kOsc2FreqOffset), 2.0f);
    Va3OneBlock(f.osc, false);
    EXPECT_NEAR(f.osc.OscFrequency(1) - f.osc.OscFrequency(0), 2.0f, 1e-3f);

    // "Osc1Detune", "Osc1Key" and "Osc3FM" change nothing that is heard.
    Fixture plain;
    const harness::Rendered reference = RenderVa3(plain.osc, 2048);
    for (std::uint32_t p : {VA3Osc::kOsc1Detune, VA3Osc::kOsc1Key, VA3Osc::kOsc3FM})
    {
        Fixture g;
        g.osc.SetParameter(Pos(p), 1.0f);
        EXPECT_EQ(RenderVa3(g.osc, 2048)[0], reference[0]) << "own parameter " << p;
    }
}

TEST(VA3Osc, FrequenciesAreClampedForThePhaseGenerators)
{
    Fixture f;
    f.osc.SetParameterValue(Pos(VA3Osc::kFreq), 40000.0f);
    f.osc.SetParameterValue(Pos(VA3Osc::kMasterTuneFactor), 2.0f);
    const harness::Rendered high = RenderVa3(f.osc, kVa3Block);
    EXPECT_FLOAT_EQ(f.osc.PhaseGenerator(0, 0).GetParameterValue(VA3Osc::PhaseGen::kFrequency), 40000.0f);
    EXPECT_TRUE(harness::AllFinite(high[0]));

    f.osc.SetParameterValue(Pos(VA3Osc::kMasterTuneFactor), 0.0f);
    Va3OneBlock(f.osc, false);
    EXPECT_FLOAT_EQ(f.osc.PhaseGenerator(0, 0).GetParameterValue(VA3Osc::PhaseGen::kFrequency), 0.01f);
}

TEST(VA3Osc, EverythingAtTheFloorIsSilentEvenWithHardSync)
{
    Fixture f;
    f.osc.SetParameterValue(Pos(VA3Osc::kOsc1Volume), -70.0f);
    f.osc.SetParameterValue(Pos(VA3Osc::kHardSync), 0.3f);
    const harness::Rendered out = RenderVa3(f.osc, 1024);
    EXPECT_EQ(harness::Peak(out[0]), 0.0);
    EXPECT_EQ(harness::Peak(out[1]), 0.0);
    EXPECT_EQ(harness::Peak(out[2]), 0.0);
    // 0.3 counts as on for hard sync, unlike every other switch.
    EXPECT_FLOAT_EQ(f.osc.PhaseGenerator(3, 0).GetParameterValue(VA3Osc::PhaseGen::kHSMaster), 1.0f);
    EXPECT_FLOAT_EQ(f.osc.PhaseGenerator(3, 1).GetParameterValue(VA3Osc::PhaseGen::kHSSlave), 1.0f);
    EXPECT_FLOAT_EQ(f.osc.SawModule(3, 1).GetParameterValue(VA3Osc::Saw::kHSSlave), 1.0f);
}

TEST(VA3Osc, StartPhasesAndDriftFollowPitchDrift)
{
    // No drift: every oscillator of voice k starts at the unison's phase k.
    Fixture still;
    Va3OneBlock(still.osc);
    for (std::uint32_t k = 0; k < 8; ++k)
        for (std::uint32_t i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(still.osc.PhaseGenerator(k, i).GetParameter(VA3Osc::PhaseGen::kPhase0),
                            still.osc.UnisonStartPhase(k));
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(still.osc.OscDrift(i), 0.0f);

    // Drift 0.5: 8 phases and one drift per oscillator from the xorshift stream.
    Fixture drifting(777);
    drifting.osc.SetParameterValue(Pos(VA3Osc::kPitchDriftST), 0.5f);
    drifting.osc.SetParameterValue(Pos(VA3Osc::kHardSync), 1.0f);
    Va3OneBlock(drifting.osc);
    std::uint32_t x = 777;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    for (std::uint32_t i = 0; i < 3; ++i)
    {
        for (std::uint32_t k = 0; k < 8; ++k)
        {
            const float phase = float(next()) * 0x1p-32f;
            // Oscillator 2 takes oscillator 1's phase under hard sync.
            const float expected =
                i == 1 ? drifting.osc.PhaseGenerator(k, 0).GetParameter(VA3Osc::PhaseGen::kPhase0) : phase;
            EXPECT_FLOAT_EQ(drifting.osc.PhaseGenerator(k, i).GetParameter(VA3Osc::PhaseGen::kPhase0), expected)
                << "voice " << k << " oscillator " << i;
        }
        const float drift = (float(next()) * 0x1p-31f - 1.0f) * 0.5f;
        EXPECT_FLOAT_EQ(drifting.osc.OscDrift(i), drift);
        EXPECT_LE(std::fabs(drift), 0.5f);
    }
    EXPECT_NE(drifting.osc.OscDrift(0), 0.0f);
    EXPECT_NEAR(drifting.osc.OscFrequency(0), 440.0f * std::exp2(drifting.osc.OscDrift(0) / 12.0f), 1e-2f);
}

TEST(VA3Osc, CoarseTuneModulationIsQuantisedToTheScale)
{
    struct Case
    {
        float scale;
        bool quantize;
        float offset;
        float expected;
    };
    constexpr float kMajor = 2741.0f; // C D E F G A B
    const Case cases[] = {{kMajor, true, -1.4f, -1.0f}, {kMajor, true, -12.0f, -12.0f}, {kMajor, true, 11.0f, 11.0f},
                          {1.0f, true, 11.0f, 0.0f},    {1.0f, true, -5.0f, -12.0f},    {4095.0f, true, 2.6f, 3.0f},
                          {kMajor, false, -1.4f, -1.4f}};
    for (const Case& c : cases)
    {
        Fixture f;
        f.osc.SetParameterValue(Pos(VA3Osc::kScale), c.scale);
        f.osc.SetParameter(Pos(VA3Osc::kQuantize), c.quantize ? 1.0f : 0.0f);
        f.osc.SetParameterValue(Pos(VA3Osc::kCoarseTune), 0.0f);
        RenderVa3(f.osc, kVa3Block, {{VA3Osc::kInCoarseTune, c.offset / 48.0f}});
        EXPECT_NEAR(f.osc.BlockCoarseTune(), c.expected, 1e-4f)
            << "scale " << c.scale << " offset " << c.offset << " quantise " << c.quantize;
    }
    // The heard pitch follows: a fifth up on a root-and-fifth scale.
    Fixture f;
    f.osc.SetParameterValue(Pos(VA3Osc::kScale), 129.0f);
    f.osc.SetParameter(Pos(VA3Osc::kQuantize), 1.0f);
    f.osc.SetParameterValue(Pos(VA3Osc::kCoarseTune), 0.0f);
    const harness::Rendered out = RenderVa3(f.osc, 24000, {{VA3Osc::kInCoarseTune, 6.0f / 48.0f}});
    EXPECT_NEAR(harness::ZeroCrossingFrequency(out[0], kRate, 1024), 440.0 * std::exp2(7.0 / 12.0), 0.2);
}

TEST(VA3Osc, PulseWidthJumpTakesAbout25Milliseconds)
{
    Fixture f;
    f.osc.SetParameterValue(Pos(VA3Osc::kOsc1Wave), 4.0f);
    f.osc.SetParameterValue(Pos(VA3Osc::kOsc1PulseWidth), 0.5f);
    Va3OneBlock(f.osc);
    EXPECT_FLOAT_EQ(f.osc.OscPulseWidth(0), 0.5f);
    f.osc.SetParameterValue(Pos(VA3Osc::kOsc1PulseWidth), 0.975f);
    std::uint32_t passes = 0;
    while (f.osc.OscPulseWidth(0) != 0.975f && passes < 100)
    {
        Va3OneBlock(f.osc, false);
        ++passes;
    }
    // Step per pass: 0.475 x 64 / (48000 x 0.025); 18.75 steps cover the span.
    EXPECT_EQ(passes, 19u);
    EXPECT_FLOAT_EQ(f.osc.SquareModule(5, 0).GetParameter(VA3Osc::Square::kPulseWidth), 0.975f);
}

TEST(VA3Osc, Oscillator3ModulatesOscillator1WithoutBeingHeard)
{
    Fixture plain;
    const harness::Rendered dry = RenderVa3(plain.osc, 24000);

    Fixture f;
    f.osc.SetParameter(Pos(VA3Osc::kOsc1FM), 1.0f);
    // 400 Hz per unit: index 1.53, so the first sidebands carry about half the level.
    f.osc.SetParameterValue(Pos(VA3Osc::kFMGain), 0.02f);
    const harness::Rendered wet = RenderVa3(f.osc, 24000);
    EXPECT_TRUE(f.osc.OscRendered(2));
    // Output 2 is oscillator 3 (a sine at middle C without its key switch).
    EXPECT_NEAR(harness::ZeroCrossingFrequency(wet[2], kRate, 1024), 261.62558, 0.1);
    EXPECT_NEAR(harness::Peak(wet[2], 1024), 1.0, 0.02);
    // Sidebands at 440 +- 261.6 Hz appear only with FM.
    const double sideband = 440.0 + 261.62558;
    EXPECT_GT(harness::DftMagnitude(wet[0], sideband, kRate, 4096, 16384), 0.3);
    EXPECT_LT(harness::DftMagnitude(dry[0], sideband, kRate, 4096, 16384), 0.01);
}

TEST(VA3Osc, EightUnisonVoicesMakeTheChannelsDiffer)
{
    Fixture f;
    f.osc.SetParameterValue(Pos(VA3Osc::kOsc1Wave), 3.0f);
    f.osc.SetParameterValue(Unison::kVoices, 8.0f);
    f.osc.SetParameterValue(Unison::kDetune, 50.0f);
    f.osc.SetParameter(Unison::kStereo, 1.0f);
    const harness::Rendered out = RenderVa3(f.osc, 24000);
    EXPECT_EQ(f.osc.UnisonVoiceCount(), 8u);
    EXPECT_FLOAT_EQ(f.osc.GetParameter(Pos(VA3Osc::kIsStereo)), 1.0f);
    std::vector<float> side(out[0].size());
    for (std::size_t n = 0; n < side.size(); ++n)
        side[n] = out[0][n] - out[1][n];
    EXPECT_GT(harness::Rms(side, 2048), 0.1 * harness::Rms(out[0], 2048));
    EXPECT_TRUE(harness::AllFinite(out[0]) && harness::AllFinite(out[1]));

    const std::string path = harness::ScratchFolder() + "/va3-unison8.wav";
    ASSERT_TRUE(harness::WriteWav(path, {out[0], out[1]}, kRate));
    SKIP_WITHOUT_TOOL("soxi");
    EXPECT_EQ(harness::CommandOutput("soxi -c '" + path + "'"), "2\n");
    EXPECT_EQ(harness::CommandOutput("soxi -s '" + path + "'"), "24000\n");
}

// The stereo flag and the generator's pitch are stored only where they move:
// each still follows every change, and any write made past the oscillator
// (a position, a plain value, a read that converts the record) is put right
// by the next block.
TEST(VA3Osc, HeldStereoFlagAndPitchFollowEveryChangeAndEveryWriteFromOutside)
{
    Fixture f;
    f.osc.SetParameterValue(Pos(VA3Osc::kOsc1Wave), 3.0f);
    Va3OneBlock(f.osc);
    VA3Osc::PhaseGen& gen = f.osc.PhaseGenerator(0, 0);
    const std::uint32_t flag = Pos(VA3Osc::kIsStereo);
    const std::uint32_t pitch = VA3Osc::PhaseGen::kFrequency;
    struct Step
    {
        const char* what;
        std::function<void()> write;
        float flag;
        float frequency;
    };
    const std::vector<Step> steps = {
        {"held", [] {}, 0.0f, 440.0f},
        {"held again", [] {}, 0.0f, 440.0f},
        {"flag set as a position", [&] { f.osc.SetParameter(flag, 1.0f); }, 0.0f, 440.0f},
        {"flag set as a value", [&] { f.osc.SetParameterValue(flag, 1.0f); }, 0.0f, 440.0f},
        {"flag read as a value", [&] { f.osc.GetParameterValue(flag); }, 0.0f, 440.0f},
        {"pitch moves", [&] { f.osc.SetParameterValue(Pos(VA3Osc::kFreq), 660.0f); }, 0.0f, 660.0f},
        {"pitch held", [] {}, 0.0f, 660.0f},
        {"pitch set on the generator", [&] { gen.SetParameterValue(pitch, 100.0f); }, 0.0f, 660.0f},
        {"pitch set as a position", [&] { gen.SetParameter(pitch, 0.25f); }, 0.0f, 660.0f},
        {"pitch read as a position", [&] { gen.params[pitch].GetNormalized(); }, 0.0f, 660.0f},
        {"voices spread",
         [&] {
             f.osc.SetParameterValue(Unison::kVoices, 8.0f);
             f.osc.SetParameter(Unison::kStereo, 1.0f);
         },
         1.0f, -1.0f},
        {"spread held", [] {}, 1.0f, -1.0f},
        {"flag cleared from outside", [&] { f.osc.SetParameter(flag, 0.0f); }, 1.0f, -1.0f},
    };
    for (const Step& step : steps)
    {
        step.write();
        Va3OneBlock(f.osc, false);
        EXPECT_EQ(f.osc.GetParameter(flag), step.flag) << step.what;
        EXPECT_EQ(f.osc.GetParameterValue(flag), step.flag) << step.what;
        if (step.frequency > 0.0f)
        {
            EXPECT_FLOAT_EQ(f.osc.OscFrequency(0), step.frequency) << step.what;
            EXPECT_EQ(gen.GetParameterValue(pitch), f.osc.OscFrequency(0)) << step.what;
        }
    }

    // And what is heard: after writes from outside, the held pitch sounds.
    f.osc.SetParameterValue(Unison::kVoices, 1.0f);
    gen.SetParameterValue(pitch, 100.0f);
    const harness::Rendered out = RenderVa3(f.osc, 24000, {}, false);
    EXPECT_NEAR(harness::ZeroCrossingFrequency(out[0], kRate, 8192), 660.0, 1.0);
}

// Both channels come out as if cleared before the block, whatever they held:
// whichever path writes them first (a lone saw eight or four samples at a
// time, unison lanes together, another wave's mix, the noise, nothing at
// all) clears them or writes as adding into cleared ones gives.
TEST(VA3Osc, TheChannelsComeOutAlikeWhateverTheyHeldBeforeTheBlock)
{
    namespace simd = Quilvane::dsp::simd;
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::uint32_t, float>> values;
        simd::Form form;
        std::uint32_t block;
    };
    const std::uint32_t wave1 = Pos(VA3Osc::kOsc1Wave);
    const std::uint32_t volume1 = Pos(VA3Osc::kOsc1Volume);
    const std::vector<Case> cases = {
        {"rising saw, eight at a time", {{wave1, 3.0f}}, simd::Form::kAvx512, 20},
        {"falling saw, eight at a time", {{wave1, 2.0f}}, simd::Form::kAvx512, 48},
        {"rising saw, four at a time", {{wave1, 3.0f}}, simd::Form::kPlain, 20},
        {"unison lanes together",
         {{wave1, 3.0f}, {Unison::kVoices, 8.0f}, {Unison::kDetune, 40.0f}},
         simd::Form::kAvx512,
         48},
        {"two saws",
         {{wave1, 3.0f}, {Pos(VA3Osc::kOsc2Wave), 2.0f}, {Pos(VA3Osc::kOsc2Volume), 0.0f}},
         simd::Form::kAvx512,
         20},
        {"sine", {{wave1, 0.0f}}, simd::Form::kAvx512, 48},
        {"noise alone", {{volume1, -70.0f}, {Pos(VA3Osc::kNoiseGain), 0.0f}}, simd::Form::kAvx512, 48},
        {"nothing heard", {{volume1, -70.0f}}, simd::Form::kAvx512, 48},
        {"saw after its modulator",
         {{wave1, 3.0f}, {Pos(VA3Osc::kOsc1FM), 1.0f}, {Pos(VA3Osc::kFMGain), 0.02f}},
         simd::Form::kAvx512,
         20},
    };
    for (const Case& c : cases)
    {
        auto render = [&](float held) {
            simd::LimitKernelForm(c.form);
            Fixture f;
            for (const auto& [position, value] : c.values)
                f.osc.SetParameterValue(position, value);
            f.osc.Prepare(c.block, kRate);
            harness::Buffer left(c.block);
            harness::Buffer right(c.block);
            harness::Buffer modulator(c.block);
            float* outs[3] = {left.Data(), right.Data(), modulator.Data()};
            Quilvane::dsp::ProcessContext context;
            context.outputs = outs;
            context.outputCount = 3;
            context.frameCount = c.block;
            std::vector<std::vector<float>> out(2);
            for (std::uint32_t b = 0; b < 24; ++b)
            {
                if (b == 12)
                    f.osc.SetParameterValue(volume1, -9.0f); // the level ramps
                std::fill(outs[0], outs[0] + c.block, held);
                std::fill(outs[1], outs[1] + c.block, held);
                Quilvane::dsp::RunModule(f.osc, context);
                for (std::size_t ch = 0; ch < 2; ++ch)
                    out[ch].insert(out[ch].end(), outs[ch], outs[ch] + c.block);
            }
            simd::LimitKernelForm(simd::Form::kAvx512);
            return out;
        };
        const std::vector<std::vector<float>> cleared = render(0.0f);
        const std::vector<std::vector<float>> held = render(std::nanf(""));
        for (std::size_t ch = 0; ch < 2; ++ch)
            for (std::size_t n = 0; n < cleared[ch].size(); ++n)
                ASSERT_EQ(Quilvane::dsp::BitsOf(held[ch][n]), Quilvane::dsp::BitsOf(cleared[ch][n]))
                    << c.what << ", channel " << ch << ", frame " << n;
        if (std::string(c.what) != "nothing heard")
        {
            EXPECT_GT(harness::Rms(cleared[0]), 0.01) << c.what;
        }
    }
}

// The oscillator runs its unison each block and clears its flags after: a
// voice count that moves after the first block fades the new voices in
// over blocks rather than jumping, and no reset stays pending.
TEST(VA3Osc, TheUnisonItRunsFadesNewVoicesInAndKeepsNoFlagsPending)
{
    Fixture f;
    f.osc.SetParameterValue(Pos(VA3Osc::kOsc1Wave), 3.0f);
    Va3OneBlock(f.osc);
    const Unison& unison = f.osc.GetUnison();
    EXPECT_FALSE(unison.resetPending);
    EXPECT_EQ(unison.anyChanged, 0);
    f.osc.SetParameterValue(Unison::kVoices, 4.0f);
    std::vector<float> firstGains;
    for (int b = 0; b < 200; ++b)
    {
        Va3OneBlock(f.osc, false);
        ASSERT_FALSE(unison.resetPending) << "block " << b;
        ASSERT_EQ(unison.anyChanged, 0) << "block " << b;
        firstGains.push_back(unison.leftGains[3][0]);
    }
    EXPECT_EQ(f.osc.UnisonVoiceCount(), 4u);
    // The fourth voice starts near silence and rises to its settled gain.
    EXPECT_LT(firstGains.front(), 0.1f * firstGains.back());
    EXPECT_GT(firstGains.back(), 0.2f);
}

namespace
{
/** A module of the oscillator's kind built on its own, then given the
    positions the oscillator gives every one of its kind; for a kind whose
    slots share their model's records (`shared`), which are frozen with every
    conversion made (ParamRecords::Freeze), its records are then read once each. */
template <class T>
std::unique_ptr<Quilvane::dsp::UnitModule>
BuiltAlone(const char* name, std::vector<std::pair<std::uint32_t, float>> set, bool shared = true)
{
    auto module = std::make_unique<T>(name);
    for (const auto& [index, position] : set)
        module->SetParameter(index, position);
    if (shared)
        for (Quilvane::dsp::ModuleParam& record : module->params)
        {
            record.GetNormalized();
            record.GetValue();
        }
    return module;
}

/** Voice k's oscillator i's module of the kind `Get` answers. */
template <auto Get>
Quilvane::dsp::UnitModule& SlotOf(VA3Osc& o, std::uint32_t k, std::uint32_t i)
{
    return (o.*Get)(k, i);
}
} // namespace

TEST(VA3Osc, EverySlotsSubModulesAreTheModulesBuiltAloneWithAntiAliasingOn)
{
    // The slots' modules are copies of one built per kind and process: each
    // must be what building it in place gave, name, records, switches and
    // changed flags alike, in the first oscillator built and in later ones.
    struct Case
    {
        const char* kind;
        Quilvane::dsp::UnitModule& (*slot)(VA3Osc&, std::uint32_t, std::uint32_t);
        std::unique_ptr<Quilvane::dsp::UnitModule> alone;
    };
    const Case cases[] = {
        {"phase generator", SlotOf<&VA3Osc::PhaseGenerator>, BuiltAlone<VA3Osc::PhaseGen>("PolyBlepPhaseGen", {})},
        {"sine", SlotOf<&VA3Osc::SineModule>, BuiltAlone<VA3Osc::Sine>("PolyBlepSine", {{VA3Osc::Sine::kAAOn, 1.0f}})},
        {"square", SlotOf<&VA3Osc::SquareModule>,
         BuiltAlone<VA3Osc::Square>("PolyBlepSquare", {{VA3Osc::Square::kAAOn, 1.0f}})},
        {"saw", SlotOf<&VA3Osc::SawModule>, BuiltAlone<VA3Osc::Saw>("PolyBlepSaw", {{VA3Osc::Saw::kAAOn, 1.0f}})},
        {"triangle", SlotOf<&VA3Osc::TriangleModule>,
         BuiltAlone<VA3Osc::Triangle>("PolyBlepTriangle", {{VA3Osc::Triangle::kAAOn, 1.0f}})},
        {"post filter", SlotOf<&VA3Osc::PostFilter>,
         BuiltAlone<Quilvane::dsp::PolyBlepPostFilter>("PolyBlepPostFilter", {})},
    };
    for (int pass = 1; pass <= 2; ++pass)
    {
        VA3Osc osc("VA3Osc", 777);
        for (const Case& c : cases)
            for (const auto& [k, i] : {std::pair{0u, 0u}, std::pair{3u, 1u}, std::pair{7u, 2u}})
                harness::ExpectLeafAlike(c.slot(osc, k, i), *c.alone,
                                         std::string(c.kind) + " of voice " + std::to_string(k) + ", oscillator " +
                                             std::to_string(i) + ", pass " + std::to_string(pass));
    }
}

TEST(VA3Osc, ItsWavesAndPostFiltersKeepReadingTheSharedRecordsWhereABlockChangesNoReading)
{
    // The waves and post filters of all 24 slots share their kind's frozen
    // records until a store changes one of their readings. A block of the
    // default patch stores into every slot, but only the sines take a reading
    // that differs (switched on: each oscillator plays its sine); each other
    // store leaves the records reading as they did.
    constexpr std::uint32_t kSlots = VA3Osc::kMaxVoices * VA3Osc::kOscCount;
    const auto frozen = [](VA3Osc& osc) {
        std::uint32_t count = 0;
        for (std::uint32_t k = 0; k < VA3Osc::kMaxVoices; ++k)
            for (std::uint32_t i = 0; i < VA3Osc::kOscCount; ++i)
                for (const Quilvane::dsp::UnitModule* m :
                     {static_cast<Quilvane::dsp::UnitModule*>(&osc.SineModule(k, i)),
                      static_cast<Quilvane::dsp::UnitModule*>(&osc.SquareModule(k, i)),
                      static_cast<Quilvane::dsp::UnitModule*>(&osc.SawModule(k, i)),
                      static_cast<Quilvane::dsp::UnitModule*>(&osc.TriangleModule(k, i)),
                      static_cast<Quilvane::dsp::UnitModule*>(&osc.PostFilter(k, i))})
                    count += m->params.IsFrozen() ? 1u : 0u;
        return count;
    };
    VA3Osc osc("VA3Osc", 777);
    EXPECT_EQ(frozen(osc), 5 * kSlots);
    osc.Prepare(kVa3Block, kRate);
    osc.Reset(true);
    EXPECT_EQ(frozen(osc), 5 * kSlots);
    Va3OneBlock(osc);
    EXPECT_EQ(frozen(osc), 5 * kSlots - kSlots);
}

// A block that derives from the same values as the last one keeps the flags
// that one derived. Whatever reaches the oscillator between two blocks (a
// parameter, modulation starting or stopping, automation, a voice's start or
// steal, a reset, another block size or rate, more unison voices) must reach
// the sound as when every block derives them again: a twin that never keeps
// them renders the same, to the bit, over quiet blocks, the step and after.
TEST(VA3Osc, FlagsKeptOverQuietBlocksFollowEveryStepBetweenThem)
{
    constexpr std::uint32_t kBlock = 64;
    constexpr std::uint32_t kBlocks = 40;
    constexpr std::uint32_t kStepAt = 12;
    const std::uint32_t volume1 = Pos(VA3Osc::kOsc1Volume);
    // What a step does before block b (kStepAt and on): to the oscillator,
    // the inputs' values and live marks, and the block's frame count.
    struct Inputs
    {
        std::map<std::uint32_t, float> live;
        std::uint32_t frames = kBlock;
    };
    using Step = std::function<void(VA3Osc&, std::uint32_t, Inputs&)>;
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::uint32_t, float>> values;
        Step step;
    };
    const auto once = [](std::function<void(VA3Osc&)> f) {
        return [f](VA3Osc& osc, std::uint32_t b, Inputs&) {
            if (b == kStepAt)
                f(osc);
        };
    };
    const auto liveFor = [](std::uint32_t input, float value) {
        return [=](VA3Osc&, std::uint32_t b, Inputs& in) {
            if (b >= kStepAt && b < kStepAt + 6)
                in.live[input] = value;
        };
    };
    const std::vector<std::pair<std::uint32_t, float>> saw = {{Pos(VA3Osc::kOsc1Wave), 3.0f}};
    const std::vector<std::pair<std::uint32_t, float>> sawAndFm = {{Pos(VA3Osc::kOsc1Wave), 3.0f},
                                                                   {Pos(VA3Osc::kOsc1FM), 1.0f}};
    const std::vector<std::pair<std::uint32_t, float>> mixedFm = {{Pos(VA3Osc::kOsc1Wave), 3.0f},
                                                                  {Pos(VA3Osc::kOsc1FM), 1.0f},
                                                                  {Pos(VA3Osc::kFMGain), 0.02f},
                                                                  {Pos(VA3Osc::kModMix), 0.5f}};
    const std::vector<Case> cases = {
        {"a level change", saw, once([&](VA3Osc& o) { o.SetParameterValue(volume1, -9.0f); })},
        {"the noise turned up", saw, once([](VA3Osc& o) { o.SetParameterValue(Pos(VA3Osc::kNoiseGain), -12.0f); })},
        {"FM depth turned up", sawAndFm, once([](VA3Osc& o) { o.SetParameterValue(Pos(VA3Osc::kFMGain), 0.02f); })},
        {"another wave", saw, once([](VA3Osc& o) { o.SetParameterValue(Pos(VA3Osc::kOsc1Wave), 4.0f); })},
        {"oscillator 2 heard", saw, once([](VA3Osc& o) { o.SetParameterValue(Pos(VA3Osc::kOsc2Volume), -6.0f); })},
        {"the level modulated, then not", saw, liveFor(VA3Osc::kInOsc1Volume, 0.3f)},
        {"fine tune modulated, then not", saw, liveFor(VA3Osc::kInFineTune, 0.2f)},
        {"FM depth modulated, then not", sawAndFm, liveFor(VA3Osc::kInFMGain, 0.3f)},
        {"the level automated every block", saw,
         [&](VA3Osc& o, std::uint32_t b, Inputs&) {
             if (b >= kStepAt && b < kStepAt + 8)
                 o.SetParameterValue(volume1, -2.0f * float(b - kStepAt + 1));
         }},
        {"a voice starts", saw, once([](VA3Osc& o) {
             o.Reset(false);
             o.SetParameterValue(Pos(VA3Osc::kFreq), 660.0f);
         })},
        {"a sounding voice stolen at another level", saw, once([&](VA3Osc& o) {
             o.Reset(false);
             o.SetParameterValue(Pos(VA3Osc::kFreq), 330.0f);
             o.SetParameterValue(volume1, -4.0f);
         })},
        {"a hard reset", saw, once([](VA3Osc& o) { o.Reset(true); })},
        {"shorter blocks", saw,
         [](VA3Osc&, std::uint32_t b, Inputs& in) {
             if (b >= kStepAt)
                 in.frames = 24;
         }},
        {"another rate", saw, once([](VA3Osc& o) { o.Prepare(kBlock, 44100.0f); })},
        {"a level change in an empty block", saw,
         [&](VA3Osc& o, std::uint32_t b, Inputs& in) {
             if (b == kStepAt)
             {
                 o.SetParameterValue(volume1, -9.0f);
                 in.frames = 0;
             }
         }},
        {"FM with the modulator mixed in, held throughout", mixedFm, [](VA3Osc&, std::uint32_t, Inputs&) {}},
        {"unison voices added", saw, once([](VA3Osc& o) { o.SetParameterValue(Unison::kVoices, 3.0f); })},
    };
    for (const Case& c : cases)
    {
        auto render = [&](bool holding) {
            Fixture f;
            f.osc.SetHoldingFlags(holding);
            for (const auto& [position, value] : c.values)
                f.osc.SetParameterValue(position, value);
            f.osc.Prepare(kBlock, kRate);
            std::vector<harness::Buffer> ins(VA3Osc::kNumInputs, harness::Buffer(kBlock));
            std::vector<float*> inTable(VA3Osc::kNumInputs);
            for (std::uint32_t i = 0; i < VA3Osc::kNumInputs; ++i)
                inTable[i] = ins[i].Data();
            harness::Buffer left(kBlock);
            harness::Buffer right(kBlock);
            harness::Buffer modulator(kBlock);
            float* outs[3] = {left.Data(), right.Data(), modulator.Data()};
            Quilvane::dsp::ProcessContext context;
            context.inputs = inTable.data();
            context.inputCount = VA3Osc::kNumInputs;
            context.outputs = outs;
            context.outputCount = 3;
            std::vector<float> out;
            for (std::uint32_t b = 0; b < kBlocks; ++b)
            {
                Inputs in;
                c.step(f.osc, b, in);
                for (std::uint32_t i = 0; i < VA3Osc::kNumInputs; ++i)
                {
                    const auto live = in.live.find(i);
                    ins[i].SetLive(live != in.live.end());
                    std::fill(inTable[i], inTable[i] + kBlock, live != in.live.end() ? live->second : 0.0f);
                }
                context.frameCount = in.frames;
                Quilvane::dsp::RunModule(f.osc, context);
                for (float* channel : outs)
                    out.insert(out.end(), channel, channel + in.frames);
            }
            return out;
        };
        const std::vector<float> kept = render(true);
        const std::vector<float> derived = render(false);
        ASSERT_EQ(kept.size(), derived.size()) << c.what;
        for (std::size_t n = 0; n < kept.size(); ++n)
            ASSERT_EQ(Quilvane::dsp::BitsOf(kept[n]), Quilvane::dsp::BitsOf(derived[n])) << c.what << ", sample " << n;
        EXPECT_GT(harness::Rms(derived), 0.01) << c.what;
    }
}
