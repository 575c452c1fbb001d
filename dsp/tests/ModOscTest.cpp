// The modulation oscillator: pitch and level of each shape, the pitch
// offsets and their per-block modulation, the frequency limits, hard-sync
// outputs, re-phasing, a start phase given beside the records (and the
// stores of it that SetValueUnlessHeld always makes), and blocks past the
// prepared length.

#include "ModuleHarness.h"

#include "primitives/ModOsc.h"
#include "primitives/PolyBlepMath.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace Quilvane::dsp;
using harness::Value;

using harness::kRate;

harness::Rendered RenderOsc(ModOsc& osc, std::vector<harness::Param> params, std::uint32_t frames,
                            std::vector<harness::InputSignal> inputs = {}, float rate = kRate)
{
    harness::RenderSpec setup;
    setup.frames = frames;
    setup.sampleRate = rate;
    setup.inputs = std::move(inputs);
    return harness::Render(osc, params, setup);
}

/** Gives "Semitone" the wavetable oscillator's range: 73 steps from -36. */
void SemitoneSteps(ModOsc& osc)
{
    osc.SetParamStepped(ModOsc::kSemitone, 73, -36.0f, 1.0f);
}

TEST(ModOsc, EachShapeHasItsPitchAndLevel)
{
    struct Case
    {
        const char* name;
        float waveform;
        double rms;
    };
    const Case cases[] = {{"sine", ModOsc::kSine, 1.0 / std::sqrt(2.0)},
                          {"triangle", ModOsc::kTriangle, 1.0 / std::sqrt(3.0)},
                          {"falling saw", ModOsc::kFallingSaw, 1.0 / std::sqrt(3.0)},
                          {"rising saw", ModOsc::kRisingSaw, 1.0 / std::sqrt(3.0)},
                          {"square", ModOsc::kSquare, 1.0}};
    for (const Case& c : cases)
    {
        ModOsc osc("ModOsc");
        const auto out = RenderOsc(osc, {Value(ModOsc::kFreq, 440.0f), Value(ModOsc::kWaveform, c.waveform)}, 48000);
        EXPECT_NEAR(harness::ZeroCrossingFrequency(out[0], kRate), 440.0, 0.5) << c.name;
        EXPECT_NEAR(harness::Rms(out[0]), c.rms, 0.02 * c.rms) << c.name;
        EXPECT_EQ(osc.WaveformIndex(), std::int32_t(c.waveform));
        const std::string path = harness::ScratchFolder() + "/modosc_" + std::to_string(int(c.waveform)) + ".wav";
        ASSERT_TRUE(harness::WriteWav(path, out));
    }
}

TEST(ModOsc, FallingSawIsTheRisingSawNegated)
{
    ModOsc falling("ModOsc");
    ModOsc rising("ModOsc");
    const auto a = RenderOsc(falling, {Value(ModOsc::kFreq, 523.0f), Value(ModOsc::kWaveform, 2.0f)}, 4096);
    const auto b = RenderOsc(rising, {Value(ModOsc::kFreq, 523.0f), Value(ModOsc::kWaveform, 3.0f)}, 4096);
    for (std::size_t n = 0; n < a[0].size(); ++n)
        ASSERT_EQ(a[0][n], -b[0][n]) << n;
}

TEST(ModOsc, SemitoneAndFinetuneShiftThePitch)
{
    ModOsc osc("ModOsc");
    SemitoneSteps(osc);
    osc.SetParamMapping(ModOsc::kFinetune, 1, false, -1.0f, 1.0f, 1.0f, 0.5f);
    const auto out = RenderOsc(
        osc, {Value(ModOsc::kFreq, 220.0f), Value(ModOsc::kSemitone, 12.0f), Value(ModOsc::kFinetune, 0.5f)}, 48000);
    const double expected = 220.0 * std::exp2(12.5 / 12.0);
    EXPECT_NEAR(osc.Frequency(), expected, 1e-2);
    EXPECT_NEAR(harness::ZeroCrossingFrequency(out[0], kRate), expected, 0.5);
}

TEST(ModOsc, FrequencyIsHeldBetweenALowAndAHighLimit)
{
    {
        // 0.01 Hz down three octaves is raised to 0.01 Hz: after one second
        // the sine has reached sin(2 pi 0.01).
        ModOsc osc("ModOsc");
        SemitoneSteps(osc);
        const auto out = RenderOsc(osc, {Value(ModOsc::kFreq, 0.01f), Value(ModOsc::kSemitone, -36.0f)}, 48000);
        EXPECT_NEAR(osc.Frequency(), 0.00125f, 1e-6);
        EXPECT_NEAR(out[0][47999], std::sin(2.0 * M_PI * 0.01), 1e-4);
    }
    {
        // 30 kHz up an octave is limited to 40 kHz: count cycle starts.
        ModOsc osc("ModOsc");
        SemitoneSteps(osc);
        const auto out = RenderOsc(
            osc,
            {Value(ModOsc::kFreq, 30000.0f), Value(ModOsc::kSemitone, 12.0f), Value(ModOsc::kHardSyncMaster, 1.0f)},
            96000, {}, 96000.0f);
        double flags = 0.0;
        for (float f : out[1])
            flags += f;
        EXPECT_NEAR(flags, 40000.0, 2.0);
    }
}

TEST(ModOsc, ModulationInputsAreReadOncePerBlockAndOnlyWhenLive)
{
    // "Semitone" at position 0.5 is 0 semitones; a first sample of 12/73
    // moves it to +12. The other samples of each block would say otherwise.
    const float up = 12.2f / 73.0f;
    std::vector<float> modulation(4800, 0.9f);
    for (std::size_t n = 0; n < modulation.size(); n += 64)
        modulation[n] = up;
    for (bool live : {true, false})
    {
        ModOsc osc("ModOsc");
        SemitoneSteps(osc);
        const auto out =
            RenderOsc(osc, {Value(ModOsc::kFreq, 440.0f), Value(ModOsc::kSemitone, 0.0f)}, 4800, {{modulation, live}});
        EXPECT_NEAR(harness::ZeroCrossingFrequency(out[0], kRate), live ? 880.0 : 440.0, 1.0) << live;
        EXPECT_NEAR(osc.Frequency(), 440.0f, 1e-3) << "the control pass's frequency stays cached";
    }
}

TEST(ModOsc, HardSyncOutputsFollowTheCycleOnlyWhenMaster)
{
    {
        ModOsc osc("ModOsc");
        const auto out = RenderOsc(osc, {Value(ModOsc::kFreq, 1000.0f)}, 960);
        for (std::size_t n = 0; n < 960; ++n)
        {
            ASSERT_EQ(out[1][n], 0.0f);
            ASSERT_EQ(out[2][n], FLT_MAX);
        }
    }
    ModOsc osc("ModOsc");
    const auto out = RenderOsc(osc, {Value(ModOsc::kFreq, 1000.3f), Value(ModOsc::kHardSyncMaster, 1.0f)}, 4800);
    int starts = 0;
    for (std::size_t n = 1; n < out[1].size(); ++n)
    {
        if (out[1][n] == 1.0f)
        {
            ++starts;
            EXPECT_LT(out[2][n], 1.0f); // the cycle began within this sample
        }
        else
        {
            EXPECT_NEAR(out[2][n] - out[2][n - 1], 1.0f, 1e-3);
        }
    }
    EXPECT_EQ(starts, 100);
    // Noise shapes still report the phase's cycle.
    ModOsc noisy("ModOsc");
    const auto noise = RenderOsc(
        noisy, {Value(ModOsc::kFreq, 1000.3f), Value(ModOsc::kHardSyncMaster, 1.0f), Value(ModOsc::kWaveform, 6.0f)},
        4800);
    EXPECT_EQ(noise[1], out[1]);
}

TEST(ModOsc, SwitchingShapeKeepsThePhaseAndChangingPhaseRephasesAtOnce)
{
    const float inc = 480.0f / kRate;
    ModOsc osc("ModOsc");
    harness::RenderSpec setup;
    setup.frames = 512;
    setup.beforeBlock = [](Module& module, std::uint32_t frame) {
        auto& unit = static_cast<UnitModule&>(module);
        if (frame == 256)
            unit.SetParameterValue(ModOsc::kWaveform, ModOsc::kSine);
        if (frame == 384)
            unit.SetParameterValue(ModOsc::kPhase, 0.25f);
    };
    const auto out =
        harness::Render(osc, {Value(ModOsc::kFreq, 480.0f), Value(ModOsc::kWaveform, ModOsc::kRisingSaw)}, setup);
    for (std::size_t n = 256; n < 384; ++n)
        ASSERT_NEAR(out[0][n], std::sin(2.0 * M_PI * polyblep::Frac(float(n + 1) * inc)), 1e-3) << n;
    for (std::size_t n = 384; n < 512; ++n)
        ASSERT_NEAR(out[0][n], std::sin(2.0 * M_PI * (0.25 + double(n - 383) * inc)), 1e-3) << n;
}

TEST(ModOsc, NoiseShapesGiveTheirColours)
{
    // Shape 6 is white noise, shape 8 brown: far more of the brown's power
    // lies low.
    auto lowShare = [](float waveform) {
        ModOsc osc("ModOsc");
        const auto out = RenderOsc(osc, {Value(ModOsc::kFreq, 100.0f), Value(ModOsc::kWaveform, waveform)}, 48000);
        EXPECT_LE(harness::Peak(out[0]), 1.0);
        const harness::Spectrum spectrum = harness::AveragedSpectrum(out[0], kRate, 4096);
        return spectrum.Band(20.0, 500.0) / spectrum.Band(20.0, 24000.0);
    };
    const double white = lowShare(6.0f);
    const double brown = lowShare(8.0f);
    EXPECT_NEAR(white, 480.0 / 23980.0, 0.01);
    EXPECT_GT(brown, 0.5);
}

TEST(ModOsc, StoredWaveformsOutsideTheTenSelectTheNearest)
{
    struct Case
    {
        float value;
        std::int32_t index;
    };
    for (const Case& c : {Case{42.0f, 9}, Case{-5.0f, 0}, Case{NAN, 0}, Case{4.7f, 4}})
    {
        ModOsc osc("ModOsc");
        const auto out = RenderOsc(osc, {Value(ModOsc::kFreq, 440.0f), Value(ModOsc::kWaveform, c.value)}, 256);
        EXPECT_EQ(osc.WaveformIndex(), c.index) << c.value;
        EXPECT_TRUE(harness::AllFinite(out[0]));
    }
}

TEST(ModOsc, ZeroFrameBlocksAndOverlongBlocksKeepTheSignal)
{
    ModOsc reference("ModOsc");
    const std::vector<harness::Param> params = {Value(ModOsc::kFreq, 700.0f), Value(ModOsc::kWaveform, 4.0f)};
    const auto expected = RenderOsc(reference, params, 1024);

    // Prepared for 64 frames, run with 256: rendered in chunks, and a
    // zero-frame block in between moves nothing.
    ModOsc osc("ModOsc");
    osc.Prepare(64, kRate);
    harness::RenderSpec setup;
    setup.frames = 1024;
    setup.blockSize = 256;
    setup.prepare = false;
    setup.beforeBlock = [](Module& module, std::uint32_t) {
        float* outs[3] = {nullptr, nullptr, nullptr};
        ProcessContext empty;
        empty.outputs = outs;
        empty.outputCount = 3;
        RunModule(module, empty);
    };
    const auto out = harness::Render(osc, params, setup);
    for (std::size_t n = 0; n < 1024; ++n)
        ASSERT_NEAR(out[0][n], expected[0][n], 2e-3) << n;
}

TEST(ModOsc, RatioTableHoldsQuarterHalfAndOneToFortyEight)
{
    const auto& table = ModOsc::kRatioTable;
    ASSERT_EQ(table.size(), 50u);
    EXPECT_EQ(table[0], 0.25f);
    EXPECT_EQ(table[1], 0.5f);
    for (std::size_t i = 2; i < 50; ++i)
        EXPECT_EQ(table[i], float(i - 1));
    EXPECT_EQ(ModOsc::Ratio(-3), 0.25f);
    EXPECT_EQ(ModOsc::Ratio(99), 48.0f);
}

TEST(ModOsc, ParameterAndChildNames)
{
    ModOsc osc("ModOsc");
    const char* names[] = {"Freq", "Semitone", "Finetune", "Phase", "Waveform", "HardSyncMaster"};
    for (std::uint32_t i = 0; i < 6; ++i)
    {
        std::string name;
        osc.GetParameterName(i, name);
        EXPECT_EQ(name, std::string("ModOsc_") + names[i]);
    }
    EXPECT_EQ(osc.numInputs, 2u);
    EXPECT_EQ(osc.numOutputs, 3u);
    // "Freq" and "Waveform" are marked changed by construction.
    EXPECT_TRUE(osc.changed[ModOsc::kFreq]);
    EXPECT_TRUE(osc.changed[ModOsc::kWaveform]);
    EXPECT_FALSE(osc.changed[ModOsc::kPhase]);
}
TEST(ModOsc, EveryShapeRendersAsTheOscillatorBuiltItsPartsGave)
{
    // The shapes' modules are copies of ones built once per process, with
    // the switches the oscillator sets: each shape, with its hard-sync
    // outputs, must render to the bit what the oscillator gave when it built
    // and switched its parts itself (figures taken from that build), in two
    // oscillators built one after the other (the second surely after the
    // models were built; the first too when an earlier test built one).
    // The figures are exact: an intended change of the shapes' arithmetic
    // that is not bit-exact takes them anew from the changed build.
    struct Case
    {
        const char* name;
        float waveform;
        double energy;
        float sample;
        double syncEnergy;
    };
    constexpr double kSync = 917585.55437821103;
    const Case cases[] = {{"sine", ModOsc::kSine, 2049.266036357018, -0.645396233f, kSync},
                          {"triangle", ModOsc::kTriangle, 1330.173956154257, 0.553384542f, kSync},
                          {"falling saw", ModOsc::kFallingSaw, 1153.391398440054, -0.223307729f, kSync},
                          {"rising saw", ModOsc::kRisingSaw, 1153.391398440054, 0.223307729f, kSync},
                          {"square", ModOsc::kSquare, 3656.3015390713726, -1.0f, kSync}};
    for (int pass = 1; pass <= 2; ++pass)
        for (const Case& c : cases)
        {
            ModOsc osc("ModOsc");
            SemitoneSteps(osc);
            const auto out = RenderOsc(osc,
                                       {Value(ModOsc::kFreq, 1234.5f), Value(ModOsc::kWaveform, c.waveform),
                                        Value(ModOsc::kHardSyncMaster, 1.0f), Value(ModOsc::kSemitone, 7.0f)},
                                       4096);
            double energy = 0.0;
            double syncEnergy = 0.0;
            for (std::size_t n = 0; n < 4096; ++n)
            {
                energy += double(out[0][n]) * double(out[0][n]);
                syncEnergy += double(out[1][n]) * double(out[1][n]) + double(out[2][n]) * double(out[2][n]);
            }
            const std::string where = std::string(c.name) + ", pass " + std::to_string(pass);
            EXPECT_EQ(energy, c.energy) << where;
            EXPECT_EQ(out[0][1001], c.sample) << where;
            EXPECT_EQ(syncEnergy, c.syncEnergy) << where;
        }
}
TEST(ModOsc, CopiesShareTheirShapesRecordsAndPlayOnTheirOwn)
{
    // Every copy reads its shapes' records from the ones kept for the
    // process and keeps reading them through every shape and noise, a reset
    // and a hard sync; a copy played hard leaves another that plays alike
    // rendering what a fresh oscillator rendered before any copy played (a
    // fresh one reads the same records, so it cannot be the reference).
    const std::array<float, 4> shapes = {float(ModOsc::kSine), float(ModOsc::kTriangle), float(ModOsc::kFallingSaw),
                                         float(ModOsc::kSquare)};
    const auto settingsFor = [](float waveform) {
        return std::vector<harness::Param>{Value(ModOsc::kFreq, 1234.5f), Value(ModOsc::kWaveform, waveform),
                                           Value(ModOsc::kHardSyncMaster, 1.0f)};
    };
    std::array<std::vector<std::vector<float>>, 4> before;
    for (std::size_t i = 0; i < shapes.size(); ++i)
    {
        ModOsc fresh("ModOsc");
        before[i] = RenderOsc(fresh, settingsFor(shapes[i]), 2048).channels;
    }
    const ModOsc model("ModOsc");
    ModOsc played = ModOsc::CopyWithOwnNoise(model);
    ModOsc quiet = ModOsc::CopyWithOwnNoise(model);
    EXPECT_TRUE(played.ShapesReadSharedRecords());
    EXPECT_TRUE(quiet.ShapesReadSharedRecords());
    for (float waveform = 0.0f; waveform <= float(ModOsc::kLastWaveform); waveform += 1.0f)
        RenderOsc(played,
                  {Value(ModOsc::kFreq, 3000.0f + 100.0f * waveform), Value(ModOsc::kWaveform, waveform),
                   Value(ModOsc::kHardSyncMaster, 1.0f), Value(ModOsc::kPhase, 0.3f)},
                  700);
    played.Reset(true);
    EXPECT_TRUE(played.ShapesReadSharedRecords());
    EXPECT_TRUE(quiet.ShapesReadSharedRecords());
    for (std::size_t i = 0; i < shapes.size(); ++i)
    {
        ModOsc fresh("ModOsc");
        ModOsc copy = ModOsc::CopyWithOwnNoise(quiet);
        EXPECT_EQ(RenderOsc(copy, settingsFor(shapes[i]), 2048).channels, before[i]) << "copy " << i;
        EXPECT_EQ(RenderOsc(fresh, settingsFor(shapes[i]), 2048).channels, before[i]) << "fresh " << i;
    }
    EXPECT_TRUE(ParamRecords::FrozenBlocksUnchanged());
}
TEST(ModOsc, AStartPhaseGivenBesideTheRecordsActsAsItsStoreDoes)
{
    // A start phase given beside the records (SetStartPhase, as an owner's
    // reset gives each voice its own) must leave the oscillator as a store
    // of "Phase" does: changed bytes, any-changed, the phase it answers, and
    // the output to the bit, whatever came before (a held phase, -0, a
    // phase past the cycle, NaN, resets, a changed byte set already).
    enum class Op
    {
        kGivePhase,
        kSoft,
        kHard,
        kRunBlock
    };
    struct Step
    {
        Op op;
        float phase = 0.0f;
    };
    const auto phase = [](float x) { return Step{Op::kGivePhase, x}; };
    const Step block{Op::kRunBlock};
    const Step soft{Op::kSoft};
    const Step hard{Op::kHard};
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a new phase", {phase(0.25f), block, block}},
        {"the phase it holds", {phase(0.0f), block}},
        {"-0 for 0", {phase(-0.0f), block}},
        {"a new phase, then a soft reset", {phase(0.6f), soft, block}},
        {"a hard reset, then a phase", {hard, phase(0.3f), block}},
        {"a phase and back before a block", {phase(0.4f), phase(0.0f), block}},
        {"a phase past the cycle", {phase(1.5f), block}},
        {"NaN", {phase(std::nanf("")), block}},
        {"phases between blocks and resets", {phase(0.1f), block, phase(0.9f), soft, block, hard, phase(0.9f), block}},
    };
    constexpr std::uint32_t blockFrames = 64;
    for (const Case& c : cases)
    {
        ModOsc stored("ModOsc");
        ModOsc given("ModOsc");
        std::vector<std::vector<float>> out[2];
        ModOsc* oscs[2] = {&stored, &given};
        for (int o = 0; o < 2; ++o)
        {
            oscs[o]->SetParameterValue(ModOsc::kFreq, 480.0f);
            oscs[o]->SetParameterValue(ModOsc::kWaveform, float(ModOsc::kRisingSaw));
            oscs[o]->Prepare(blockFrames, kRate);
        }
        const auto run = [&](int o) {
            std::vector<std::vector<float>> channels(3, std::vector<float>(blockFrames));
            float* outputs[3] = {channels[0].data(), channels[1].data(), channels[2].data()};
            ProcessContext context;
            context.outputs = outputs;
            context.outputCount = 3;
            context.frameCount = blockFrames;
            RunModule(*oscs[o], context);
            out[o].insert(out[o].end(), channels.begin(), channels.end());
        };
        run(0);
        run(1);
        for (std::size_t s = 0; s < c.steps.size(); ++s)
        {
            const Step& step = c.steps[s];
            const std::string where = std::string(c.name) + ", step " + std::to_string(s);
            switch (step.op)
            {
            case Op::kGivePhase:
                stored.SetParameter(ModOsc::kPhase, step.phase);
                given.SetStartPhase(step.phase);
                break;
            case Op::kSoft:
            case Op::kHard:
                stored.Reset(step.op == Op::kHard);
                given.Reset(step.op == Op::kHard);
                break;
            case Op::kRunBlock:
                run(0);
                run(1);
                break;
            }
            ASSERT_EQ(std::vector<std::uint8_t>(stored.changed.begin(), stored.changed.end()),
                      std::vector<std::uint8_t>(given.changed.begin(), given.changed.end()))
                << where;
            ASSERT_EQ(stored.anyChanged, given.anyChanged) << where;
            const float a = stored.GetParameter(ModOsc::kPhase);
            const float b = given.GetParameter(ModOsc::kPhase);
            ASSERT_EQ(0, std::memcmp(&a, &b, sizeof a)) << where;
            ASSERT_EQ(out[0].size(), out[1].size()) << where;
            for (std::size_t ch = 0; ch < out[0].size(); ++ch)
                ASSERT_EQ(0, std::memcmp(out[0][ch].data(), out[1][ch].data(), blockFrames * sizeof(float)))
                    << where << ", block channel " << ch;
        }
    }
}

TEST(ModOsc, SetValueUnlessHeldStoresAStartPhaseAsTheLeafsOwnStoreDoes)
{
    // SetValueUnlessHeld takes both leaves that keep their start phase
    // beside the records, and must leave each as its own SetParameterValue
    // leaves it. A value the record holds as its newer side is not stored
    // again; for the start phase it must be all the same, since the start
    // phase given since (SetStartPhase) may differ from the record.
    struct Case
    {
        const char* name;
        /** How the record came to hold 0.25. */
        bool throughTheRecords;
    };
    const Case cases[] = {{"stored by the leaf", false}, {"written through the records", true}};
    const auto check = [](auto& twin, auto& leaf, std::uint32_t phase, const Case& c) {
        SCOPED_TRACE(c.name);
        for (auto* l : {&twin, &leaf})
        {
            if (c.throughTheRecords)
                l->FindParam(phase)->StoreValue(0.25f);
            else
                l->SetParameterValue(phase, 0.25f);
            l->ClearChanged(false);
            l->SetStartPhase(0.5f);
            // The block that reads the start phase ends.
            l->ClearChanged(false);
        }
        twin.SetParameterValue(phase, 0.25f);
        SetValueUnlessHeld(leaf, phase, 0.25f);
        EXPECT_EQ(leaf.GetParameter(phase), twin.GetParameter(phase));
        EXPECT_EQ(leaf.GetParameter(phase), 0.25f);
        EXPECT_EQ(leaf.changed[phase], twin.changed[phase]);
        EXPECT_EQ(leaf.anyChanged, twin.anyChanged);
    };
    for (const Case& c : cases)
    {
        PolyBlepPhaseGenBase<true> gens[2] = {PolyBlepPhaseGenBase<true>("Gen"), PolyBlepPhaseGenBase<true>("Gen")};
        check(gens[0], gens[1], PolyBlepPhaseGenBase<true>::kPhase0, c);
        ModOsc oscs[2] = {ModOsc("Osc"), ModOsc("Osc")};
        check(oscs[0], oscs[1], ModOsc::kPhase, c);
    }
}
} // namespace
