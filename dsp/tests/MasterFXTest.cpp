// The master effects bus: its parameter layout, the switch-off path that
// hands back the exact layer sum, a delay echo through both slots, the slot
// gains and routing, the display positions, and the convolution alternative's
// gains and bypass.

#include "master/MasterFXBus.h"

#include "DenormalFlush.h"
#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace Quilvane;
using namespace effecttest;
using Processor::MasterFXBus;

namespace
{
// Flat indices on the bus.
constexpr std::uint32_t kDelayTimeMs = 0;
constexpr std::uint32_t kDelayFeedback = 1;
constexpr std::uint32_t kDelayLPFreq = 4;
constexpr std::uint32_t kOctaverPitchShift = 13 + dsp::OctaverDelay::kPitchShift;
constexpr std::uint32_t kDelayModuleType = 74;
constexpr std::uint32_t kDelayFadeOnChange = 78;
constexpr std::uint32_t kDelayWetInternal = 79;
constexpr std::uint32_t kDelayOutputGain = 82;
constexpr std::uint32_t kDelayRouting = 83;
constexpr std::uint32_t kDelaySendLevel = 84;
constexpr std::uint32_t kDelayWet = 85;
constexpr std::uint32_t kReverbFirst = 86;
constexpr std::uint32_t kPlate = kReverbFirst;
constexpr std::uint32_t kReverbModuleType = kReverbFirst + 74;
constexpr std::uint32_t kReverbBypass = kReverbFirst + 75;
constexpr std::uint32_t kFxEnable = 170;

std::string NameAt(MasterFXBus& bus, std::uint32_t index)
{
    std::string name;
    bus.GetParameterName(index, name);
    return name;
}

/** Renders the bus with layer A's outputs on inputs 0/1 and layer B's on 2/3. */
harness::Rendered RenderBus(MasterFXBus& bus, const std::vector<harness::Param>& params,
                            const std::vector<std::vector<float>>& layers, std::uint32_t block = 64)
{
    harness::RenderSpec setup;
    setup.frames = static_cast<std::uint32_t>(layers[0].size());
    setup.blockSize = block;
    for (const auto& channel : layers)
        setup.inputs.push_back({channel, false});
    return RenderWith(bus, params, setup);
}

} // namespace

TEST(MasterFXBus, NamesItsParametersAsTheBusSlotsAndAlternativesCompose)
{
    MasterFXBus bus;
    EXPECT_EQ(171u, bus.GetNumParameters());
    EXPECT_EQ(46u, bus.numInputs);
    const std::vector<std::pair<std::uint32_t, std::string>> names = {
        {0, "MasterFX_Delay_Delay_DelayTimeMs"},
        {13 + dsp::OctaverDelay::kDryWet, "MasterFX_Delay_OctaverDelay_DryWet"},
        {60 + dsp::SpaceEchoLite::kDryWet, "MasterFX_Delay_TapeEcho_DryWet"},
        {74, "MasterFX_Delay_ModuleType"},
        {79, "MasterFX_Delay_WetInternal"},
        {80, "MasterFX_Delay_Delay_RateType"},
        {81, "MasterFX_Delay_OctaverDelay_RateType"},
        {82, "MasterFX_Delay_OutputGain"},
        {85, "MasterFX_Delay_Wet"},
        {86, "MasterFX_Reverb_Reverb_Predelay"},
        {86 + 13, "MasterFX_Reverb_Reverb_LPBandWith"},
        {86 + 18 + 2, "MasterFX_Reverb_ConvoReverb_PreDelayMs"},
        {86 + 18 + 10 + 12, "MasterFX_Reverb_ConvoReverb_InputLPF_Mode"},
        {86 + 18 + 28 + 13, "MasterFX_Reverb_ConvoReverb_InputHPF_Freq"},
        {86 + 18 + 47, "MasterFX_Reverb_ConvoReverb_DryWet_Internal"},
        {86 + 18 + 55, "MasterFX_Reverb_ConvoReverb_Impulse"},
        {165, "MasterFX_Reverb_WetInternal"},
        {169, "MasterFX_Reverb_Wet"},
        {170, "MasterFX_FX_Enable"},
    };
    for (const auto& [index, name] : names)
        EXPECT_EQ(name, NameAt(bus, index)) << index;
    EXPECT_EQ("", NameAt(bus, 171));
}

TEST(MasterFXBus, SwitchedOffItHandsBackTheExactLayerSumAfterItsFade)
{
    const std::size_t frames = 24000;
    const std::vector<std::vector<float>> layers = {Noise(frames, 1), Noise(frames, 2), Noise(frames, 3),
                                                    Noise(frames, 4)};
    MasterFXBus bus;
    const auto out = RenderBus(bus, {harness::Value(kFxEnable, 0.0f)}, layers);
    // Prepared switched off, the bus fades from the effects to the dry sum
    // over 10 ms: not yet the plain sum at first...
    double early = 0.0;
    for (std::size_t i = 0; i < 64; ++i)
        early = std::max(early, double(std::fabs(out[0][i] - (layers[0][i] + layers[2][i]))));
    EXPECT_GT(early, 1e-3);
    // ...and exactly the plain sum once settled (well within 200 ms).
    for (std::size_t i = 9600; i < frames; ++i)
    {
        ASSERT_EQ(layers[0][i] + layers[2][i], out[0][i]) << i;
        ASSERT_EQ(layers[1][i] + layers[3][i], out[1][i]) << i;
    }
}

TEST(MasterFXBus, ADelayInTheDelaySlotEchoesAtMultiplesOfItsTime)
{
    const std::size_t frames = 40000;
    std::vector<float> click(frames, 0.0f);
    click[100] = 1.0f;
    const std::vector<float> silence(frames, 0.0f);
    MasterFXBus bus;
    const auto out = RenderBus(bus,
                               {harness::Value(kFxEnable, 1.0f), harness::Value(kDelayTimeMs, 250.0f),
                                harness::Value(kDelayFeedback, 0.5f), harness::Value(kDelayLPFreq, 20000.0f),
                                harness::Value(kDelayWet, 1.0f), harness::Value(kReverbBypass, 1.0f)},
                               {click, click, silence, silence});
    std::vector<float> both(frames);
    for (std::size_t i = 0; i < frames; ++i)
        both[i] = std::fabs(out[0][i]) + std::fabs(out[1][i]);
    const std::size_t first = PeakIndex(both, 100 + 12000 - 200, 400);
    const std::size_t second = PeakIndex(both, 100 + 24000 - 200, 400);
    EXPECT_NEAR(double(first), 12100.0, 2.0);
    EXPECT_NEAR(double(second - first), 12000.0, 1.0);
    EXPECT_GT(both[first], 0.02f);
    // Fully wet: nothing before the first echo or between the echoes.
    EXPECT_LT(harness::Peak(both, 400, 11400), both[first] * 1e-2f);
    EXPECT_LT(harness::Peak(both, first + 400, 11200), both[first] * 1e-2f);
    EXPECT_LT(both[second], both[first]) << "the feedback loses level";
}

TEST(MasterFXBus, TheSlotsOutputGainScalesItsOutputByItsDecibels)
{
    const std::size_t frames = 9600;
    const auto tone = Sine(frames, 440.0);
    const std::vector<float> silence(frames, 0.0f);
    auto render = [&](float outputGainPosition) {
        MasterFXBus bus;
        return RenderBus(bus,
                         {harness::Value(kFxEnable, 1.0f), harness::Value(kReverbBypass, 1.0f),
                          harness::Position(kDelayOutputGain, outputGainPosition)},
                         {tone, tone, silence, silence});
    };
    const auto unity = render(0.5f);
    const auto quiet = render(0.0f);
    // After the 10 ms smoothing, -24 dB everywhere.
    for (std::size_t i = 4800; i < frames; i += 37)
        if (std::fabs(unity[0][i]) > 0.05f)
        {
            EXPECT_NEAR(quiet[0][i] / unity[0][i], std::pow(10.0, -24.0 / 20.0), 1e-3) << i;
        }
}

TEST(MasterFXBus, AnOutputGainLeavingUnityAfterRestingBlocksRampsFromUnity)
{
    // The delay slot's gain rests at exactly 1 for 40 blocks, then moves to
    // -24 dB: until then the output is the unity render's, from then on it
    // falls smoothly (no step) and arrives at -24 dB after the smoothing.
    const std::size_t frames = 9600;
    const std::uint32_t change = 40 * 64;
    const auto tone = Sine(frames, 440.0);
    const std::vector<float> silence(frames, 0.0f);
    auto render = [&](bool moves) {
        MasterFXBus bus;
        harness::RenderSpec setup;
        setup.frames = static_cast<std::uint32_t>(frames);
        for (const auto* channel : {&tone, &tone, &silence, &silence})
            setup.inputs.push_back({*channel, false});
        setup.beforeBlock = [&](dsp::Module& module, std::uint32_t first) {
            if (moves && first == change)
                module.SetParameter(kDelayOutputGain, 0.0f);
        };
        return RenderWith(bus,
                          {harness::Value(kFxEnable, 1.0f), harness::Value(kReverbBypass, 1.0f),
                           harness::Position(kDelayOutputGain, 0.5f)},
                          setup);
    };
    const auto unity = render(false);
    const auto moved = render(true);
    for (std::size_t i = 0; i < change; ++i)
        ASSERT_EQ(unity[0][i], moved[0][i]) << i;
    double previous = 1.0;
    for (std::size_t i = change; i < frames; ++i)
    {
        if (std::fabs(unity[0][i]) < 0.05f)
            continue;
        const double ratio = moved[0][i] / unity[0][i];
        EXPECT_LE(ratio, previous + 1e-6) << i;
        EXPECT_GT(ratio, previous * 0.9) << "a step at " << i;
        previous = ratio;
        if (i > change + 4800)
        {
            EXPECT_NEAR(ratio, std::pow(10.0, -24.0 / 20.0), 1e-3) << i;
        }
    }
}

TEST(MasterFXBus, TheSlotWetReachesEveryDelayAndSendRoutingMakesThemFullyWet)
{
    MasterFXBus bus;
    auto& delay = bus.GetDelaySlot().GetVariant();
    RenderWith(bus, {harness::Value(kFxEnable, 1.0f), harness::Value(kDelayWet, 0.4f)}, [] {
        harness::RenderSpec setup;
        setup.frames = 64;
        return setup;
    }());
    EXPECT_FLOAT_EQ(0.4f, delay.GetParameter(kDelayWetInternal));
    EXPECT_FLOAT_EQ(0.4f, delay.GetParameter(dsp::Delay::kWet));
    EXPECT_FLOAT_EQ(0.4f, delay.GetParameter(13 + dsp::OctaverDelay::kDryWet));
    EXPECT_FLOAT_EQ(0.4f, delay.GetParameter(60 + dsp::SpaceEchoLite::kDryWet));

    bus.SetParameterValue(kDelayRouting, 1.0f);
    harness::RenderSpec again;
    again.frames = 64;
    again.prepare = false;
    harness::Render(bus, {}, again);
    EXPECT_TRUE(bus.GetDelaySlot().IsSendMode());
    EXPECT_FLOAT_EQ(1.0f, delay.GetParameter(kDelayWetInternal));
    // The mix destination now shows the send level.
    bus.SetParameter(kDelaySendLevel, 0.25f);
    EXPECT_FLOAT_EQ(0.25f, bus.GetDelayModDestPosition(0));
}

namespace
{
/** A bus rendered block by block on layer sums that are clicks or +0, told
    (or not) that the layers are silent. */
struct SilentLayersRig
{
    static constexpr std::uint32_t kFrames = 256;

    explicit SilentLayersRig(bool plate, bool enabled = true)
    {
        for (const auto& [index, value] : std::vector<std::pair<std::uint32_t, float>>{{kFxEnable, 1.0f},
                                                                                       {kDelayTimeMs, 10.0f},
                                                                                       {kDelayFeedback, 0.3f},
                                                                                       {kDelayWet, 0.5f},
                                                                                       {kReverbBypass, 1.0f}})
            bus.SetParameterValue(index, value);
        if (!enabled)
            bus.SetParameterValue(kFxEnable, 0.0f);
        if (plate)
        {
            bus.SetParameterValue(kReverbBypass, 0.0f);
            bus.SetParameterValue(kReverbFirst + 83, 0.5f); // the reverb slot's wet
        }
        bus.Prepare(kFrames, 48000.0f);
        layerLeft.assign(kFrames, 0.0f);
        layerRight.assign(kFrames, 0.0f);
        left.assign(kFrames, 0.0f);
        right.assign(kFrames, 0.0f);
        inputs[0] = layerLeft.data();
        inputs[1] = layerRight.data();
        inputs[2] = layerLeft.data();
        inputs[3] = layerRight.data();
    }

    /** One block: a click when `click`, else silence that the bus is told of
        when `tell`. The outputs are appended to `out`. */
    void Block(bool click, bool tell, std::vector<float>& out)
    {
        std::fill(layerLeft.begin(), layerLeft.end(), 0.0f);
        std::fill(layerRight.begin(), layerRight.end(), 0.0f);
        if (click)
        {
            layerLeft[5] = 0.8f;
            layerRight[9] = -0.5f;
        }
        dsp::ProcessContext context;
        context.inputs = inputs.data();
        context.inputCount = MasterFXBus::kInputCount;
        float* outputs[2] = {left.data(), right.data()};
        context.outputs = outputs;
        context.outputCount = 2;
        context.frameCount = kFrames;
        context.tempo = tempo;
        bus.SetLayersSilent(tell && !click);
        ASSERT_TRUE(dsp::RunModule(bus, context));
        // A block the bus calls silent holds +0 in every frame of both outputs.
        if (bus.TakeSilentOutput())
        {
            ++silentBlocks;
            const std::vector<float> zeros(kFrames, 0.0f);
            ASSERT_EQ(0, std::memcmp(left.data(), zeros.data(), kFrames * sizeof(float)));
            ASSERT_EQ(0, std::memcmp(right.data(), zeros.data(), kFrames * sizeof(float)));
        }
        EXPECT_FALSE(bus.TakeSilentOutput()) << "taken once";
        out.insert(out.end(), left.begin(), left.end());
        out.insert(out.end(), right.begin(), right.end());
    }

    MasterFXBus bus;
    std::uint32_t silentBlocks = 0;
    std::vector<float> layerLeft;
    std::vector<float> layerRight;
    std::vector<float> left;
    std::vector<float> right;
    std::array<float*, MasterFXBus::kInputCount> inputs{};
    float tempo = 120.0f;
};

/** Two rigs fed alike, the first told of its silent layers. */
struct TwoRigs
{
    TwoRigs(bool plate, bool enabled) : told(plate, enabled), plain(plate, enabled) {}

    void Run(std::uint32_t blocks, bool click)
    {
        for (std::uint32_t k = 0; k < blocks; ++k)
        {
            told.Block(click, true, toldOut);
            plain.Block(click, false, plainOut);
        }
    }

    SilentLayersRig told;
    SilentLayersRig plain;
    std::vector<float> toldOut;
    std::vector<float> plainOut;
};
} // namespace

TEST(MasterFXBus, ToldOfSilentLayersItGivesWhatRunningTheDelayGives)
{
    // A resting delay slot may repeat its silence on layers the bus is told
    // are silent, and the plate after it then takes that silence unread.
    // Whatever happens while they rest, the bus gives the same bits as one
    // never told, and its delay ends in the same state.
    std::vector<float> live(8, 0.0f);
    live[3] = dsp::kLiveMarker;
    live[4] = -0.25f;
    live[5] = dsp::kLiveMarker;
    live[6] = 0.2f;
    using Change = std::function<void(SilentLayersRig&)>;
    const std::vector<std::pair<const char*, Change>> cases = {
        {"nothing", [](SilentLayersRig&) {}},
        {"delay time", [](SilentLayersRig& rig) { rig.bus.SetParameterValue(kDelayTimeMs, 30.0f); }},
        {"feedback", [](SilentLayersRig& rig) { rig.bus.SetParameterValue(kDelayFeedback, 0.6f); }},
        {"low pass", [](SilentLayersRig& rig) { rig.bus.SetParameterValue(kDelayLPFreq, 900.0f); }},
        {"slot wet", [](SilentLayersRig& rig) { rig.bus.SetParameterValue(kDelayWet, 0.9f); }},
        {"delay's own wet", [](SilentLayersRig& rig) { rig.bus.SetParameter(dsp::Delay::kWet, 0.2f); }},
        {"output gain", [](SilentLayersRig& rig) { rig.bus.SetParameterValue(kDelayOutputGain, -6.0f); }},
        {"send routing", [](SilentLayersRig& rig) { rig.bus.SetParameterValue(kDelayRouting, 1.0f); }},
        {"bypass", [](SilentLayersRig& rig) { rig.bus.SetParameterValue(kDelayModuleType + 1, 1.0f); }},
        {"synced, then a new tempo",
         [](SilentLayersRig& rig) {
             rig.bus.SetParameterValue(dsp::Delay::kMidiSync, 1.0f);
             rig.tempo = 87.0f;
         }},
        {"live output gain modulation", [&](SilentLayersRig& rig) { rig.inputs[4] = live.data() + 4; }},
        {"live delay time modulation", [&](SilentLayersRig& rig) { rig.inputs[11] = live.data() + 6; }},
        {"reset", [](SilentLayersRig& rig) { rig.bus.Reset(false); }},
        // A resting plate repeats its silence too: what moves it runs it.
        {"plate decay",
         [](SilentLayersRig& rig) { rig.bus.SetParameterValue(kPlate + dsp::DattorroCore::kDecay, 0.2f); }},
        {"plate size",
         [](SilentLayersRig& rig) { rig.bus.SetParameterValue(kPlate + dsp::DattorroCore::kSize, 1.5f); }},
        {"plate freeze", [](SilentLayersRig& rig) { rig.bus.SetParameter(kPlate + dsp::DattorroCore::kFreeze, 1.0f); }},
        {"plate modulation rate",
         [](SilentLayersRig& rig) { rig.bus.SetParameter(kPlate + dsp::DattorroCore::kMKFosc, 0.9f); }},
        {"plate low pass", [](SilentLayersRig& rig) { rig.bus.SetParameter(kPlate + dsp::Reverb::kLPBandWith, 0.3f); }},
        {"plate width", [](SilentLayersRig& rig) { rig.bus.SetParameter(kPlate + dsp::Reverb::kMSMix, 0.8f); }},
        {"plate gain",
         [](SilentLayersRig& rig) { rig.bus.SetParameterValue(kPlate + dsp::Reverb::kOutputGain, -3.0f); }},
        {"plate slot wet", [](SilentLayersRig& rig) { rig.bus.SetParameterValue(kReverbFirst + 83, 0.8f); }},
        {"plate slot gain", [](SilentLayersRig& rig) { rig.bus.SetParameterValue(kReverbFirst + 80, -6.0f); }},
        {"plate bypass", [](SilentLayersRig& rig) { rig.bus.SetParameterValue(kReverbBypass, 1.0f); }},
        {"plate live low pass modulation", [&](SilentLayersRig& rig) { rig.inputs[36] = live.data() + 4; }},
    };
    // The delay alone (the plate bypassed), the plate after it, and a plate
    // short enough to come to rest before the change: the whole bus then
    // repeats its rest, and every change must wake it.
    enum Mode
    {
        kDelayAlone,
        kWithPlate,
        kWithRestingPlate
    };
    for (const Mode mode : {kDelayAlone, kWithPlate, kWithRestingPlate})
        for (const auto& [name, change] : cases)
        {
            // The plate follows the delay's silence whatever the delay's
            // settings: the routing and a reset are what reach it.
            const std::string label = name;
            const bool plateCase = label.rfind("plate ", 0) == 0;
            const bool plate = mode != kDelayAlone;
            if (mode == kWithPlate ? !plateCase && label != "nothing" && label != "send routing" && label != "reset"
                                   : mode == kDelayAlone && plateCase)
                continue;
            TwoRigs rigs(plate, true);
            // The plate's input filters reach exact rest as on the audio
            // thread: their tails flushed once they turn denormal.
            std::optional<ScopedDenormalFlush> flush;
            if (mode == kWithRestingPlate)
            {
                flush.emplace();
                for (SilentLayersRig* rig : {&rigs.told, &rigs.plain})
                    rig->bus.SetParameterValue(kPlate + dsp::DattorroCore::kDecay, 0.05f);
            }
            SilentLayersRig& told = rigs.told;
            SilentLayersRig& plain = rigs.plain;
            const std::vector<float>& a = rigs.toldOut;
            const std::vector<float>& b = rigs.plainOut;
            const auto run = [&](std::uint32_t blocks, bool click) { rigs.Run(blocks, click); };
            // The echoes die away and the lines empty (the slot comes to rest),
            // the change, a second click, its echoes and the rest after them.
            run(2, true);
            run(1700, false);
            if (mode == kWithRestingPlate)
            {
                EXPECT_GT(told.silentBlocks, 500u) << name << ": the bus came to rest";
            }
            change(told);
            change(plain);
            run(60, false);
            run(1, true);
            run(1700, false);
            ASSERT_EQ(a.size(), b.size());
            EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)))
                << name
                << (mode == kWithPlate          ? " (plate)"
                    : mode == kWithRestingPlate ? " (resting plate)"
                                                : "");
            EXPECT_GT(harness::Peak(a), 0.01f) << name;
            dsp::Delay& toldDelay = told.bus.GetDelaySlot().GetVariant().Child<0>();
            dsp::Delay& plainDelay = plain.bus.GetDelaySlot().GetVariant().Child<0>();
            EXPECT_EQ(toldDelay.GetSmoothedDelay(), plainDelay.GetSmoothedDelay()) << name;
            EXPECT_EQ(toldDelay.GetLowCutoff(), plainDelay.GetLowCutoff()) << name;
            EXPECT_EQ(toldDelay.IsResting(), plainDelay.IsResting()) << name;
            EXPECT_TRUE(plainDelay.IsResting()) << name;
            // A bus never told of silent layers never calls its output silent.
            EXPECT_EQ(plain.silentBlocks, 0u) << name;
            EXPECT_EQ(told.bus.GetParameter(dsp::Delay::kWet), plain.bus.GetParameter(dsp::Delay::kWet)) << name;
            dsp::Reverb& toldPlate = told.bus.GetReverbSlot().GetVariant().Child<0>();
            dsp::Reverb& plainPlate = plain.bus.GetReverbSlot().GetVariant().Child<0>();
            EXPECT_EQ(toldPlate.GetCore().IsResting(), plainPlate.GetCore().IsResting()) << name;
            EXPECT_EQ(toldPlate.GetLowPassCutoff(), plainPlate.GetLowPassCutoff()) << name;
        }
}

TEST(MasterFXBus, SwitchedOffOnSilentLayersItCallsItsSilenceSilentAndGivesTheSameBits)
{
    // Switched off and settled, silent layers make the bus's output +0: it
    // says so, and gives what a bus never told gives, also once switched on.
    using Change = std::function<void(SilentLayersRig&)>;
    const std::vector<std::pair<const char*, Change>> cases = {
        {"nothing", [](SilentLayersRig&) {}},
        {"switched on", [](SilentLayersRig& rig) { rig.bus.SetParameterValue(kFxEnable, 1.0f); }},
    };
    for (const auto& [name, change] : cases)
    {
        TwoRigs rigs(false, false);
        // The fade out of the effects, silence, the change, a click and
        // what follows it (with the delay on: its echoes).
        rigs.Run(1, true);
        rigs.Run(100, false);
        const std::uint32_t silentBeforeChange = rigs.told.silentBlocks;
        change(rigs.told);
        change(rigs.plain);
        rigs.Run(1, true);
        rigs.Run(100, false);
        const std::vector<float>& told = rigs.toldOut;
        ASSERT_EQ(told.size(), rigs.plainOut.size());
        EXPECT_EQ(0, std::memcmp(told.data(), rigs.plainOut.data(), told.size() * sizeof(float))) << name;
        EXPECT_GT(silentBeforeChange, 50u) << name;
        EXPECT_EQ(rigs.plain.silentBlocks, 0u) << name;
        EXPECT_GT(harness::Peak(told), 0.4f) << name;
    }
}

TEST(MasterFXBus, AWriteToAnEffectsOwnWetIsReplacedByTheSlotWetAtTheNextBlock)
{
    using Convo = engine::ConvoReverbWrapper<false>;
    constexpr std::uint32_t kReverbWet = kReverbFirst + 83;
    const std::uint32_t inner[] = {dsp::Delay::kWet, 13 + dsp::OctaverDelay::kDryWet, 60 + dsp::SpaceEchoLite::kDryWet,
                                   kReverbFirst + dsp::Reverb::kWet,
                                   kReverbFirst + Processor::MasterReverb::kConvoFirst + Convo::kFirstOwn +
                                       Convo::kDryWetInternal};
    MasterFXBus bus;
    harness::RenderSpec setup;
    setup.frames = 64;
    RenderWith(bus,
               {harness::Value(kFxEnable, 1.0f), harness::Value(kDelayWet, 0.4f), harness::Value(kReverbWet, 0.7f)},
               setup);
    harness::RenderSpec block;
    block.frames = 64;
    block.prepare = false;
    const auto slotWet = [](std::uint32_t index) { return index < kReverbFirst ? 0.4f : 0.7f; };
    for (const std::uint32_t index : inner)
    {
        EXPECT_FLOAT_EQ(slotWet(index), bus.GetParameter(index)) << index;
        // Several blocks with nothing changed, then a write of the inner
        // parameter between blocks, by position and by plain value.
        harness::Render(bus, {}, block);
        harness::Render(bus, {}, block);
        bus.SetParameter(index, 0.9f);
        EXPECT_FLOAT_EQ(0.9f, bus.GetParameter(index)) << index;
        harness::Render(bus, {}, block);
        EXPECT_FLOAT_EQ(slotWet(index), bus.GetParameter(index)) << index;
        bus.SetParameterValue(index, 0.1f);
        harness::Render(bus, {}, block);
        EXPECT_FLOAT_EQ(slotWet(index), bus.GetParameter(index)) << index;
    }
    // A new slot wet after the quiet blocks reaches every effect.
    bus.SetParameterValue(kDelayWet, 0.2f);
    bus.SetParameterValue(kReverbWet, 0.3f);
    harness::Render(bus, {}, block);
    for (const std::uint32_t index : inner)
        EXPECT_FLOAT_EQ(index < kReverbFirst ? 0.2f : 0.3f, bus.GetParameter(index)) << index;
}

TEST(MasterFXBus, DisplayPositionsFollowTheAlternativeInEffect)
{
    MasterFXBus bus;
    bus.SetParameter(kOctaverPitchShift, 0.75f);
    harness::RenderSpec setup;
    setup.frames = 64;
    RenderWith(bus, {harness::Value(kFxEnable, 1.0f)}, setup);
    EXPECT_EQ(0.0f, bus.GetDelayModDestPosition(5)) << "no pitch shift on the plain delay";
    EXPECT_EQ(bus.GetParameter(kDelayFeedback), bus.GetDelayModDestPosition(2));
    EXPECT_EQ(0.0f, bus.GetDelayModDestPosition(9));

    bus.SetParameterValue(kDelayFadeOnChange, 0.0f);
    bus.SetParameterValue(kDelayModuleType, 1.0f);
    setup.prepare = false;
    harness::Render(bus, {}, setup);
    EXPECT_FLOAT_EQ(0.75f, bus.GetDelayModDestPosition(5));

    // Reverb destination 3 is the plate's decay, and nothing for the
    // convolution alternative.
    bus.SetParameter(kReverbFirst + dsp::DattorroCore::kDecay, 0.6f);
    EXPECT_FLOAT_EQ(0.6f, bus.GetReverbModDestPosition(3));
    bus.SetParameterValue(kReverbModuleType, 1.0f);
    harness::Render(bus, {}, setup);
    EXPECT_EQ(0.0f, bus.GetReverbModDestPosition(3));
    EXPECT_EQ(0.0f, bus.GetReverbModDestPosition(5));
}

// ----------------------------------------------------------------------------
// The convolution alternative's wrapper

using Wrapper = engine::ConvoReverbWrapper<false>;

TEST(ConvoReverbWrapper, TheMixIsEqualPowerAndBypassEndsInAnExactCopy)
{
    const std::size_t frames = 4800;
    const auto left = Noise(frames, 7);
    const auto right = Noise(frames, 8);
    {
        Wrapper wrapper;
        RenderWith(wrapper, {harness::Value(Wrapper::kFirstOwn + Wrapper::kDryWetInternal, 0.5f)}, [&] {
            harness::RenderSpec setup;
            setup.frames = static_cast<std::uint32_t>(frames);
            setup.inputs = {{left, false}, {right, false}};
            return setup;
        }());
        EXPECT_NEAR(0.70710678, wrapper.GetDryGain().mCurrent, 1e-6);
        EXPECT_NEAR(0.70710678, wrapper.GetWetGain().mCurrent, 1e-6);
    }
    {
        Wrapper wrapper;
        harness::RenderSpec setup;
        setup.frames = static_cast<std::uint32_t>(frames);
        setup.inputs = {{left, false}, {right, false}};
        const auto out = RenderWith(wrapper,
                                    {harness::Value(Wrapper::kFirstOwn + Wrapper::kDryWetInternal, 1.0f),
                                     harness::Value(Wrapper::kFirstOwn + Wrapper::kBypass, 1.0f)},
                                    setup);
        for (std::size_t i = 0; i < frames; ++i)
        {
            ASSERT_EQ(left[i], out[0][i]) << i;
            ASSERT_EQ(right[i], out[1][i]) << i;
        }
    }
}

TEST(ConvoReverbWrapper, DecimationIsAllowedUpToFortyEightKilohertzOrAtEvenRates)
{
    const std::vector<std::pair<float, bool>> cases = {
        {44100.0f, true}, {48000.0f, true}, {96000.0f, true}, {88200.0f, true}, {88201.0f, false}};
    for (const auto& [rate, allowed] : cases)
    {
        Wrapper wrapper;
        wrapper.Prepare(64, rate);
        EXPECT_EQ(allowed, wrapper.GetConvolution().mDecimationAllowed.load()) << rate;
        EXPECT_EQ(48000.0f, wrapper.GetConvolution().mMaxEngineRate.load());
    }
}

TEST(ConvoReverbWrapper, BuiltForTheMasterReverbBothFiltersRunWideOpen)
{
    Processor::MasterReverb reverb;
    auto& wrapper = reverb.Child<1>();
    EXPECT_EQ(1.0f, wrapper.GetParameterValue(Wrapper::kFirstOwn + Wrapper::kLPFOn));
    EXPECT_EQ(1.0f, wrapper.GetParameterValue(Wrapper::kFirstOwn + Wrapper::kHPFOn));
    EXPECT_NEAR(20000.0f, wrapper.GetParameterValue(Wrapper::kFirstOwn + Wrapper::kLPFFreq), 1.0f);
    EXPECT_NEAR(30.0f, wrapper.GetParameterValue(Wrapper::kFirstOwn + Wrapper::kHPFFreq), 0.01f);
    // The filters' cutoffs follow their wrapper parameters.
    EXPECT_NEAR(20000.0f, wrapper.GetParameterValue(10 + 13), 1.0f);
    EXPECT_NEAR(30.0f, wrapper.GetParameterValue(28 + 13), 0.01f);
    EXPECT_EQ(1.0f, wrapper.GetConvolution().GetParameter(dsp::ConvolutionReverb::kWet));
    EXPECT_FLOAT_EQ(0.5f, wrapper.GetConvolution().GetParameterValue(dsp::ConvolutionReverb::kStretch));
}

// ----------------------------------------------------------------------------
// The convolution reverb module: its plan, impulse pipeline and the path it
// plays before an impulse is loaded

using dsp::ConvolutionReverb;
using Group = ConvolutionReverb::PartitionGroup;

TEST(ConvolutionReverb, ThePlanCoversTheImpulseWithTheBaseGroupsInOrder)
{
    const auto plan = ConvolutionReverb::MakeConvoEngineConfig(ConvolutionReverb::kBaseConfig);
    struct Case
    {
        std::uint64_t length;
        std::uint64_t block;
        std::uint64_t head;
        std::vector<Group> groups;
    };
    const std::vector<Case> cases = {
        {1500, 512, 1500, {}},
        {2048, 512, 2048, {}},
        {3000, 2048, 4096, {}},
        {96000, 512, 2048, {{1024, 4, 0}, {4096, 8, 0}, {32768, 2, 1}}},
        {441000, 512, 2048, {{1024, 4, 0}, {4096, 8, 0}, {32768, 8, 1}, {65536, 3, 1}}},
        {480000, 512, 2048, {{1024, 4, 0}, {4096, 8, 0}, {32768, 8, 1}, {65536, 3, 1}}},
        // Past the base groups the last one grows: 825344 + 65536 × 18 ≥ 2000000.
        {2000000, 512, 2048, {{1024, 4, 0}, {4096, 8, 0}, {32768, 8, 1}, {65536, 26, 1}}},
    };
    for (const Case& c : cases)
    {
        const auto config = plan(c.length, c.block, 48000.0f);
        EXPECT_EQ(c.head, config.head) << c.length;
        EXPECT_EQ(c.groups, config.groups) << c.length;
    }
}

TEST(ConvolutionReverb, DecimatesAboveFortyEightKilohertzByTheFirstFittingFactor)
{
    struct Case
    {
        float rate;
        bool allowed;
        std::uint64_t block;
        std::uint32_t factor;
    };
    const std::vector<Case> cases = {{44100.0f, true, 512, 0},  {48000.0f, true, 512, 0}, {96000.0f, true, 512, 2},
                                     {96000.0f, true, 510, 0},  {88200.0f, true, 512, 2}, {192000.0f, true, 512, 4},
                                     {96000.0f, false, 512, 0}, {88201.0f, true, 512, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.factor, ConvolutionReverb::ChooseDecimation(c.rate, 48000.0f, c.allowed, c.block))
            << c.rate << " " << c.block;
}

TEST(ConvolutionReverb, ReadsMonoAndStereoImpulseFilesAndRefusesOthers)
{
    const std::string folder = harness::ScratchFolder();
    const std::string mono = folder + "/ir-mono.wav";
    const std::string stereo = folder + "/ir-stereo.wav";
    const std::string three = folder + "/ir-three.wav";
    SKIP_WITHOUT_TOOL("sox");
    for (const std::string& command :
         {"sox -n -r 48000 -c 1 -b 24 '" + mono + "' synth 0.1 sine 1000 2>/dev/null",
          "sox -n -r 44100 -c 2 -b 24 '" + stereo + "' synth 0.05 sine 1000 sine 250 2>/dev/null",
          "sox -n -r 48000 -c 3 -b 16 '" + three + "' synth 0.01 sine 1000 2>/dev/null"})
        ASSERT_EQ(std::system(command.c_str()), 0) << command;

    ConvolutionReverb::Channel left;
    ConvolutionReverb::Channel right;
    float rate = 0.0f;
    ASSERT_TRUE(ConvolutionReverb::ReadImpulseFile(mono, left, right, rate));
    EXPECT_EQ(48000.0f, rate);
    EXPECT_EQ(4800u, left.size());
    EXPECT_TRUE(right.empty());
    EXPECT_GT(harness::Peak(std::vector<float>(left.begin(), left.end())), 0.5) << "a full-scale sine";

    ASSERT_TRUE(ConvolutionReverb::ReadImpulseFile(stereo, left, right, rate));
    EXPECT_EQ(44100.0f, rate);
    EXPECT_EQ(2205u, left.size());
    ASSERT_EQ(left.size(), right.size());
    EXPECT_GT(
        MaxDifference(std::vector<float>(left.begin(), left.end()), std::vector<float>(right.begin(), right.end())),
        0.1)
        << "two different channels";

    EXPECT_FALSE(ConvolutionReverb::ReadImpulseFile(three, left, right, rate));
    EXPECT_FALSE(ConvolutionReverb::ReadImpulseFile(folder + "/missing.wav", left, right, rate));
}

TEST(ConvolutionReverb, ShapingResamplesToTheEngineRateAndKeepsTheLevel)
{
    // A 48 kHz impulse at a 44.1 kHz host: ⌊0.91875 × n⌋ samples, the gain
    // raised by 1 / 0.91875 (a resampled impulse has fewer samples, so its
    // sum would fall by the ratio).
    ConvolutionReverb::Channel left(4800, 0.0f);
    left[2400] = 1.0f;
    ConvolutionReverb::Channel right;
    ConvolutionReverb::ShapeImpulse(left, right, 48000.0f, {0.0f, 1.0f, 1.0f, 1.0f}, 44100.0f, 0, nullptr);
    EXPECT_EQ(4410u, left.size());
    EXPECT_EQ(left, right) << "a mono impulse serves both channels";
    double sum = 0.0;
    for (float x : left)
        sum += x;
    EXPECT_NEAR(1.0, sum, 0.02) << "the impulse keeps its DC gain";
    EXPECT_NEAR(2400.0 * 0.91875, double(PeakIndex(std::vector<float>(left.begin(), left.end()), 0, 4410)), 3.0);

    // Decimated at 96 kHz by 2: the engine runs at 48 kHz, no resampling.
    ConvolutionReverb::Channel same(1000, 0.25f);
    ConvolutionReverb::Channel none;
    ConvolutionReverb::ShapeImpulse(same, none, 48000.0f, {6.0f, 1.0f, 1.0f, 1.0f}, 96000.0f, 2, nullptr);
    ASSERT_EQ(1000u, same.size());
    EXPECT_NEAR(0.25 * std::pow(10.0, 6.0 / 20.0), same[500], 1e-4);
}

TEST(ConvolutionReverb, LengthAndPlainDecayShapeTheImpulse)
{
    ConvolutionReverb::Channel left(48000, 1.0f);
    ConvolutionReverb::Channel right(48000, 0.5f);
    ConvolutionReverb::ShapeImpulse(left, right, 48000.0f, {0.0f, 1.0f, 1.0f, 0.0f}, 48000.0f, 0, nullptr);
    EXPECT_EQ(1u, left.size()) << "length factor 0 keeps one sample";
    EXPECT_EQ(1u, right.size());

    ConvolutionReverb::Channel decaying(48000, 1.0f);
    ConvolutionReverb::Channel mono;
    ConvolutionReverb::ShapeImpulse(decaying, mono, 48000.0f, {0.0f, 0.0f, 1.0f, 1.0f}, 48000.0f, 0, nullptr);
    // Decay 0: e^(-5 i / R), about 43 dB per second.
    for (std::size_t i : {0u, 4800u, 24000u, 47999u})
        EXPECT_NEAR(std::exp(-5.0 * double(i) / 48000.0), decaying[i], 1e-4) << i;
}

TEST(ConvolutionReverb, WithoutAnImpulseTheWetPathIsThePreDelayedInputAtTheIrGain)
{
    const std::size_t frames = 4800;
    std::vector<float> click(frames, 0.0f);
    click[100] = 1.0f;
    ConvolutionReverb reverb("");
    harness::RenderSpec setup;
    setup.frames = static_cast<std::uint32_t>(frames);
    setup.inputs = {{click, false}, {click, false}};
    const auto out = RenderWith(reverb,
                                {harness::Position(ConvolutionReverb::kWet, 1.0f),
                                 harness::Value(ConvolutionReverb::kPreDelayMs, 10.0f),
                                 harness::Value(ConvolutionReverb::kIRGain, -6.0f)},
                                setup);
    for (std::size_t c = 0; c < 2; ++c)
    {
        EXPECT_EQ(580u, PeakIndex(out[c], 0, frames)) << "10 ms later";
        EXPECT_NEAR(std::pow(10.0, -6.0 / 20.0), out[c][580], 1e-3);
        EXPECT_LT(std::fabs(out[c][100]), 1e-6) << "fully wet: no dry click";
    }
}
