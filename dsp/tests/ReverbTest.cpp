// The plate reverberator: its lengths and taps at the reference rate, the
// decay time's rise with Decay, a lossless freeze, size glides and limits,
// and the denormal guard that keeps long tails cheap.

#include "distortion/BitCrusher.h"
#include "effects/DattorroCore.h"
#include "effects/Chorus.h"
#include "effects/Delay.h"
#include "effects/Flanger.h"
#include "effects/FlangerBelLite.h"
#include "effects/Juno6Chorus.h"
#include "effects/OctaverDelay.h"
#include "effects/PhaseSum.h"
#include "effects/Phaser.h"
#include "effects/PhaserFilter.h"
#include "effects/Reverb.h"
#include "effects/SpaceEchoLite.h"
#include "effects/StereoPan.h"
#include "effects/SuperUnison.h"

#include "../../basictools/tests/AllocationCounting.h"

#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

using namespace Quilvane::dsp;
using namespace effecttest;
using harness::Position;
using harness::Value;

namespace
{
/** Renders the core at a rate with an impulse (or silence) at sample 0. */
harness::Rendered RenderCore(DattorroCore& core, const std::vector<harness::Param>& params, std::size_t frames,
                             float rate, bool impulse,
                             std::function<void(Module&, std::uint32_t)> beforeBlock = nullptr)
{
    for (const harness::Param& p : params)
        ApplyPlain(core, p);
    harness::RenderSpec setup;
    setup.frames = std::uint32_t(frames);
    setup.sampleRate = rate;
    setup.blockSize = 64;
    std::vector<float> input(frames, 0.0f);
    if (impulse)
        input[0] = 1.0f;
    setup.inputs = {{input, false}};
    setup.beforeBlock = std::move(beforeBlock);
    return harness::Render(core, {}, setup);
}

/** Seconds for the energy envelope (50 ms windows, both channels) to fall
    30 dB below its largest value, doubled: an RT60 estimate. */
double Rt60(const harness::Rendered& out, float rate)
{
    const std::size_t window = std::size_t(0.05 * rate);
    std::vector<double> levels;
    for (std::size_t from = 0; from + window <= out[0].size(); from += window)
        levels.push_back(harness::Rms(out[0], from, window) + harness::Rms(out[1], from, window));
    std::size_t loudest = 0;
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (levels[i] > levels[loudest])
            loudest = i;
    for (std::size_t i = loudest; i < levels.size(); ++i)
        if (20.0 * std::log10(levels[i] / levels[loudest]) < -30.0)
            return 2.0 * double(i - loudest) * 0.05;
    return 2.0 * double(levels.size() - loudest) * 0.05; // longer than the render
}

std::uint32_t FloatBits(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float FloatWithBits(std::uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
} // namespace

TEST(DattorroCore, APhaseWrapsIntoOneTurnToTheBitAsFmodDoes)
{
    constexpr float kTurn = 6.2831855f;
    std::uint32_t mismatches = 0;
    const auto check = [&](float phase) {
        const float wrapped = DattorroCore::WrapPhase(phase);
        const float expected = std::fmod(phase, kTurn);
        const bool same = std::isnan(expected) ? std::isnan(wrapped) : FloatBits(wrapped) == FloatBits(expected);
        if (!same && ++mismatches <= 5)
            ADD_FAILURE() << "phase " << phase << " (0x" << std::hex << FloatBits(phase) << std::dec << "): " << wrapped
                          << " against " << expected;
    };
    // Every float from 3 to 13 (the turn, two turns and either side of
    // them), a spread of the smaller ones, and the edges.
    for (std::uint32_t bits = FloatBits(3.0f); bits <= FloatBits(13.0f); ++bits)
        check(FloatWithBits(bits));
    for (std::uint32_t bits = 0; bits < FloatBits(3.0f); bits += 4093)
        check(FloatWithBits(bits));
    const float edges[] = {0.0f,
                           -0.0f,
                           std::nextafter(0.0f, 1.0f),
                           std::nextafter(kTurn, 0.0f),
                           kTurn,
                           std::nextafter(kTurn, 13.0f),
                           std::nextafter(2.0f * kTurn, 0.0f),
                           2.0f * kTurn,
                           std::nextafter(2.0f * kTurn, 20.0f),
                           3.0f * kTurn,
                           1.0e9f,
                           -1.0e-30f,
                           -1.0f,
                           -kTurn,
                           -3.0f * kTurn,
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
    for (const float phase : edges)
        check(phase);
    EXPECT_EQ(mismatches, 0u);
}

TEST(DattorroCore, ABlocksPhaseSumsByWholeRunsGiveTheBitsOfOneSumASample)
{
    // The resting plate moves its phases a block at a time by whole runs of
    // steps within a binade; one float sum a sample is the reference. The
    // rows sit at the edges of that argument: a binade's last units, an
    // increment exactly half a unit (a tie, which rounds to the even
    // significand) or just either side of it, one that is half a unit only
    // in the next binade, increments of no weight, ones larger than the
    // phase, phases too small or not positive, values that are not finite.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float unit1 = 0x1p-23f; // a unit of [1, 2)
    struct Row
    {
        const char* name;
        float phase;
        float increment;
        std::uint32_t steps;
    };
    const Row rows[] = {
        {"the plate's 1 Hz from 0", 0.0f, 6.2831855f / 48000.0f, 512},
        {"the plate's 1 Hz for a second", 0.001f, 6.2831855f / 48000.0f, 48000},
        {"past two turns", 6.0f, 0.01f, 1100},
        {"three units below 2", 2.0f - 3.0f * unit1, 3.3f * 0x1p-20f, 64},
        {"a run that ends on the binade's last unit", 2.0f - 31.0f * unit1, 3.0f * unit1, 40},
        {"a run that ends on the binade's edge", 2.0f - 30.0f * unit1, 3.0f * unit1, 40},
        {"a tie from 1.5", 1.5f, 2.5f * unit1, 1000},
        {"a tie from an odd significand", 1.5f + unit1, 2.5f * unit1, 1000},
        {"a tie only past 1", 1.0f - 40.0f * unit1, 2.5f * unit1, 300},
        {"half a unit from 4", 4.0f, 0x1p-22f, 50},
        {"half a unit from an odd 4", std::nextafter(4.0f, 8.0f), 0x1p-22f, 50},
        {"just over half a unit", 4.0f, std::nextafter(0x1p-22f, 1.0f), 500},
        {"just under half a unit", 4.0f, std::nextafter(0x1p-22f, 0.0f), 500},
        {"under half a unit only below 4", 3.9999f, 0x1p-22f + 0x1p-24f, 900},
        {"a zero increment", 3.0f, 0.0f, 64},
        {"a zero increment from a zero phase", 0.0f, 0.0f, 64},
        {"a zero increment from a negative zero phase", -0.0f, 0.0f, 64},
        {"a zero increment from a denormal phase", 0x1p-140f, 0.0f, 64},
        {"a negative zero increment", 3.0f, -0.0f, 64},
        {"a negative zero increment from a zero phase", 0.0f, -0.0f, 64},
        {"a negative zero increment from a negative zero phase", -0.0f, -0.0f, 64},
        {"a negative zero increment from a denormal phase", -0x1p-140f, -0.0f, 64},
        {"a denormal increment", 0x1p-76f, 0x1p-140f, 64},
        {"the smallest normal increment", 0x1p-76f, 0x1p-126f, 64},
        {"a phase below the runs", 0x1p-77f, 0x1p-100f, 64},
        {"a denormal increment on a phase below the runs", 0x1p-120f, 0x1p-140f, 64},
        {"a zero increment on a negative denormal phase", -0x1p-140f, 0.0f, 64},
        {"a phase at the runs' floor", 0x1p-76f, 0x1p-99f, 5000},
        {"a zero phase", 0.0f, 1e-4f, 64},
        {"an increment larger than the phase", 1e-3f, 0.5f, 64},
        {"an increment far larger than the phase", 0x1p-30f, 1.0f, 64},
        {"a negative increment", 3.0f, -1e-4f, 64},
        {"a negative phase", -3.0f, 1e-4f, 64},
        {"an infinite increment", 1.0f, inf, 3},
        {"an infinite phase", inf, 1e-4f, 3},
        {"a phase not a number", nan, 1e-4f, 3},
        {"an increment not a number", 1.0f, nan, 3},
        {"no steps", 1.0f, 1e-4f, 0},
    };
    std::uint32_t mismatches = 0;
    const auto check = [&](const std::string& name, float phase, float increment, std::uint32_t steps) {
        // Through a volatile, so that no sum is folded at compile time,
        // where the flush of denormals would not apply.
        volatile float phaseIn = phase;
        volatile float incrementIn = increment;
        float plain = phaseIn;
        for (std::uint32_t i = 0; i < steps; ++i)
            plain += incrementIn;
        const float runs = phasesum::Sum(phaseIn, incrementIn, steps);
        // The same steps block after block, the last block kept between
        // blocks: blocks of one length, then of changing ones.
        phasesum::BlockSum last;
        float blocks = phaseIn;
        for (std::uint32_t done = 0, block = 4; done < steps;)
        {
            const std::uint32_t taken = std::min(block, steps - done);
            blocks = phasesum::Sum(blocks, incrementIn, taken, last);
            done += taken;
            if (done > steps / 2)
                block = block % 61 + 7;
        }
        // Blocks of one length whose increment changes half way (the rate
        // moved while the plate rests): the kept block of the first
        // increment must not serve the second.
        volatile float otherIn = increment * 1.25f;
        float plainMoved = phaseIn;
        float moved = phaseIn;
        phasesum::BlockSum kept;
        for (std::uint32_t done = 0; done < steps;)
        {
            const std::uint32_t taken = std::min(16u, steps - done);
            const float step = done < steps / 2 ? incrementIn : otherIn;
            for (std::uint32_t i = 0; i < taken; ++i)
                plainMoved += step;
            moved = phasesum::Sum(moved, step, taken, kept);
            done += taken;
        }
        const std::tuple<float, float, const char*> sums[] = {
            {runs, plain, "at once"}, {blocks, plain, "by blocks"}, {moved, plainMoved, "with the increment moved"}};
        for (const auto& [sum, reference, how] : sums)
        {
            const bool same = std::isnan(reference) ? std::isnan(sum) : FloatBits(sum) == FloatBits(reference);
            if (!same && ++mismatches <= 8)
                ADD_FAILURE() << name << ": phase " << phase << ", increment " << increment << ", " << steps
                              << " steps " << how << ": " << sum << " against " << reference;
        }
    };
    std::mt19937 random(78);
    const auto spread = [&](const char* env) {
        for (const Row& row : rows)
            check(std::string(row.name) + env, row.phase, row.increment, row.steps);
        // Phases over two turns and more; increments of a few units of
        // their binade, half units and their neighbours among them.
        std::uniform_real_distribution<float> phases(0.0f, 13.0f);
        for (std::uint32_t t = 0; t < 20000; ++t)
        {
            const float phase = phases(random);
            const float unit = std::ldexp(1.0f, static_cast<int>(random() % 8) - 25);
            float increment = unit * static_cast<float>(random() % 96) / 32.0f;
            if (random() % 3 == 0)
                increment = FloatWithBits(FloatBits(increment) + (random() % 2 == 0 ? 1u : -1u));
            check(std::string("spread") + env, phase, increment, static_cast<std::uint32_t>(random() % 1100));
        }
    };
    spread("");
    {
        const Quilvane::ScopedDenormalFlush flush;
        spread(", denormals flushed");
    }
#if defined(__x86_64__)
    // Results flushed to zero, inputs not.
    const unsigned int control = _mm_getcsr();
    _mm_setcsr((control & ~0x0040u) | 0x8000u);
    spread(", results flushed");
    _mm_setcsr(control);
#endif
    EXPECT_EQ(mismatches, 0u);
}

TEST(DattorroCore, LengthsAndTapsAtTheReferenceRateAreOneBelowTheirBases)
{
    // The scale 29761 x 3.360102e-5 is 0.99999994 in single precision, so
    // truncation lands every length one sample below its base.
    const std::pair<DattorroCore::Line, std::int32_t> lengths[] = {
        {DattorroCore::kA1, 141},  {DattorroCore::kA2, 406},  {DattorroCore::kA3, 378},  {DattorroCore::kA4, 276},
        {DattorroCore::kA5, 907},  {DattorroCore::kA6, 2655}, {DattorroCore::kA7, 671},  {DattorroCore::kA8, 1799},
        {DattorroCore::kD1, 4216}, {DattorroCore::kD2, 3162}, {DattorroCore::kD3, 4452}, {DattorroCore::kD4, 3719},
    };
    const std::int32_t taps[] = {265, 2973, 1912, 1995, 1989, 186, 1065, 352, 3626, 1227, 2672, 2110, 334, 120};
    for (float rate : {29761.0f, 8000.0f, 0.0f})
    {
        SCOPED_TRACE(rate);
        DattorroCore core;
        core.Prepare(64, rate);
        EXPECT_FLOAT_EQ(core.GetEffectiveRate(), 29761.0f);
        for (const auto& [line, length] : lengths)
            EXPECT_EQ(core.GetLength(line), length) << line;
        for (std::uint32_t i = 0; i < DattorroCore::kTapCount; ++i)
            EXPECT_EQ(core.GetTap(i), taps[i]) << i;
        // The rings hold the largest size (1.9), the modulated ones more.
        EXPECT_EQ(core.GetCapacity(DattorroCore::kD1), std::int32_t(4216 * 1.9f) + 5);
        EXPECT_GE(core.GetCapacity(DattorroCore::kA5), std::int32_t(907 * 1.9f * 1.9f) + 5 + 2 * 29);
        EXPECT_EQ(core.GetCapacity(DattorroCore::kP), std::int32_t(0.2f * 29761.0f) + 5);
    }
    // At 48 kHz the lengths scale with the rate.
    DattorroCore core;
    core.Prepare(64, 48000.0f);
    EXPECT_EQ(core.GetLength(DattorroCore::kD1), std::int32_t(4217.0f * 48000.0f * 3.360102e-5f));
}

TEST(DattorroCore, DecayTimeRisesWithDecay)
{
    const float rate = 48000.0f;
    std::vector<double> times;
    for (float decay : {0.3f, 0.6f, 0.85f})
    {
        DattorroCore core;
        const auto out = RenderCore(core, {Value(DattorroCore::kDecay, decay)}, std::size_t(6 * rate), rate, true);
        ASSERT_TRUE(harness::AllFinite(out[0]));
        times.push_back(Rt60(out, rate));
    }
    EXPECT_LT(times[0], times[1]);
    EXPECT_LT(times[1], times[2]);
    EXPECT_GT(times[2], 2.0 * times[0]);
    // A short decay is still a reverb tail, not a single echo.
    EXPECT_GT(times[0], 0.2);
}

TEST(DattorroCore, FreezeHoldsTheEnergyOfTheTank)
{
    const float rate = 48000.0f;
    const std::size_t frames = std::size_t(3.5 * rate);
    const std::uint32_t freezeAt = std::uint32_t(0.5 * rate) / 64 * 64;
    std::vector<double> held;
    for (bool freeze : {true, false})
    {
        DattorroCore core;
        const auto out = RenderCore(core, {Value(DattorroCore::kDecay, 0.8f)}, frames, rate, true,
                                    [&](Module& m, std::uint32_t start) {
                                        if (freeze && start == freezeAt)
                                            m.SetParameter(DattorroCore::kFreeze, 1.0f);
                                    });
        EXPECT_EQ(core.IsFrozen(), freeze);
        const double early = harness::Rms(out[0], std::size_t(1.0 * rate), std::size_t(0.5 * rate));
        const double late = harness::Rms(out[0], std::size_t(3.0 * rate), std::size_t(0.5 * rate));
        held.push_back(20.0 * std::log10(late / early));
        if (freeze)
        {
            const std::string path = harness::ScratchFolder() + "/plate_freeze.wav";
            ASSERT_TRUE(harness::WriteWav(path, out));
            if (harness::ToolToCheckWith("sox"))
            {
                const std::string stat = harness::CommandOutput("sox '" + path + "' -n trim 3 0.5 stat");
                EXPECT_NE(stat.find("RMS     amplitude"), std::string::npos) << stat;
                EXPECT_EQ(stat.find("RMS     amplitude:     0.000000"), std::string::npos) << stat;
            }
        }
    }
    EXPECT_NEAR(held[0], 0.0, 1.0); // frozen: no decay over 2 s
    EXPECT_LT(held[1], -8.0);       // not frozen: the tail dies away
}

TEST(DattorroCore, SilenceInSilenceOutAndInterpTypeChangesNothing)
{
    DattorroCore quiet;
    const auto silent = RenderCore(quiet, {}, 9600, 48000.0f, false);
    EXPECT_EQ(harness::Peak(silent[0]), 0.0);
    EXPECT_EQ(harness::Peak(silent[1]), 0.0);

    std::vector<std::vector<float>> outs;
    for (float step : {0.0f, 4.0f})
    {
        DattorroCore core;
        outs.push_back(RenderCore(core, {Value(DattorroCore::kInterpType, step)}, 9600, 48000.0f, true)[0]);
    }
    EXPECT_GT(harness::Peak(outs[0]), 0.01);
    EXPECT_EQ(outs[0], outs[1]);
}

TEST(DattorroCore, ARestingPlatesModulationMovesOnAsARunningOnesWould)
{
    // While the plate rests its delay modulation still moves on, sample by
    // sample. Over a span in which its phases do not wrap, the block size
    // changes nothing: a click after a rest taken in blocks of 16, 48 or 64
    // rings the same to the bit. A plate kept from resting by an input far
    // below anything heard (its modulation runs its full pass throughout)
    // rings the same click alike but for that input's trace, and a click
    // whose modulation is half a second behind rings otherwise.
    const float rate = 48000.0f;
    const std::uint32_t wakeAt = 24000;
    const std::uint32_t tail = 4800;
    const std::vector<harness::Param> params = {
        Value(DattorroCore::kDecay, 0.5f), Value(DattorroCore::kExcursion, 1.0f), Value(DattorroCore::kMKFosc, 1.0f)};
    const auto render = [&](std::uint32_t block, std::uint32_t clickAt, std::uint32_t& restingBlocks,
                            float floor = 0.0f, std::function<std::uint32_t(std::uint32_t)> blockAt = {}) {
        DattorroCore core;
        for (const harness::Param& p : params)
            ApplyPlain(core, p);
        harness::RenderSpec setup;
        setup.frames = clickAt + tail;
        setup.sampleRate = rate;
        setup.blockSize = block;
        setup.blockAt = std::move(blockAt);
        std::vector<float> input(setup.frames, floor);
        input[clickAt] = 1.0f;
        setup.inputs = {{input, false}};
        restingBlocks = 0;
        setup.beforeBlock = [&](Module& m, std::uint32_t) {
            if (static_cast<const DattorroCore&>(m).IsResting())
                ++restingBlocks;
        };
        return harness::Render(core, {}, setup);
    };
    std::uint32_t resting = 0;
    const auto reference = render(64, wakeAt, resting);
    EXPECT_GT(resting, wakeAt / 64 / 2) << "the plate rested before the click";
    EXPECT_GT(harness::Peak(reference[0]), 0.01);
    for (const std::uint32_t block : {16u, 48u})
    {
        const auto other = render(block, wakeAt, resting);
        EXPECT_GT(resting, wakeAt / block / 2) << block;
        for (std::size_t ch = 0; ch < 2; ++ch)
            for (std::uint32_t k = wakeAt; k < wakeAt + tail; ++k)
                ASSERT_EQ(reference[ch][k], other[ch][k])
                    << "blocks of " << block << ", channel " << ch << ", frame " << k;
    }
    // Blocks of changing lengths, shorter and longer than the one before,
    // while it rests: the same again.
    std::uint32_t blockIndex = 0;
    const auto changing = render(64, wakeAt, resting, 0.0f, [&](std::uint32_t) {
        constexpr std::uint32_t kLengths[] = {48, 16, 64, 4, 32, 60, 8};
        return kLengths[blockIndex++ % std::size(kLengths)];
    });
    EXPECT_GT(resting, wakeAt / 64 / 2) << "changing blocks";
    for (std::size_t ch = 0; ch < 2; ++ch)
        for (std::uint32_t k = wakeAt; k < wakeAt + tail; ++k)
            ASSERT_EQ(reference[ch][k], changing[ch][k]) << "changing blocks, channel " << ch << ", frame " << k;
    const auto running = render(64, wakeAt, resting, 1e-20f);
    EXPECT_EQ(resting, 0u);
    for (std::size_t ch = 0; ch < 2; ++ch)
        for (std::uint32_t k = wakeAt; k < wakeAt + tail; ++k)
            ASSERT_NEAR(reference[ch][k], running[ch][k], 1e-12) << "channel " << ch << ", frame " << k;
    const auto early = render(64, 0, resting);
    bool differs = false;
    for (std::uint32_t k = 0; k < tail; ++k)
        differs = differs || early[0][k] != reference[0][wakeAt + k];
    EXPECT_TRUE(differs) << "the modulation's phase reaches the sound";
}

TEST(DattorroCore, ARestingPlateLeavesTheOffsetsAFreezeHoldsAsARunningOneDoes)
{
    // Blocks of changing lengths, shorter and longer than the one before:
    // a resting plate leaves in every entry of its offset rows what a plate
    // kept running by an input far below anything heard leaves there.
    const std::vector<harness::Param> params = {
        Value(DattorroCore::kDecay, 0.5f), Value(DattorroCore::kExcursion, 1.0f), Value(DattorroCore::kMKFosc, 1.0f)};
    constexpr std::uint32_t kBlock = 64;
    const auto render = [&](DattorroCore& core, float floor, std::uint32_t frames) {
        for (const harness::Param& p : params)
            ApplyPlain(core, p);
        harness::RenderSpec setup;
        setup.frames = frames;
        setup.blockSize = kBlock;
        setup.inputs = {{std::vector<float>(frames, floor), false}};
        std::uint32_t blockIndex = 0;
        setup.blockAt = [&](std::uint32_t) {
            constexpr std::uint32_t kLengths[] = {48, 16, 64, 4, 32, 60, 8};
            return kLengths[blockIndex++ % std::size(kLengths)];
        };
        std::uint32_t resting = 0;
        setup.beforeBlock = [&](Module& m, std::uint32_t) {
            if (static_cast<const DattorroCore&>(m).IsResting())
                ++resting;
        };
        harness::Render(core, {}, setup);
        return resting;
    };
    // Ends after each length of the cycle. A third plate, once at rest,
    // takes the rest of the cycles as its owner's repeats of the rest
    // (RepeatRest, as the master bus does), which bring no rows.
    constexpr std::uint32_t kLengths[] = {48, 16, 64, 4, 32, 60, 8};
    constexpr std::uint32_t kCycles = 103; // 232 frames each
    for (const std::uint32_t frames : {24000u, 24048u, 24064u, 24128u, 24132u, 24164u, 24224u})
    {
        DattorroCore resting;
        DattorroCore running;
        DattorroCore repeated;
        EXPECT_GT(render(resting, 0.0f, frames), 200u) << frames;
        EXPECT_EQ(render(running, 1e-20f, frames), 0u) << frames;
        std::uint32_t done = kCycles * 232;
        EXPECT_GT(render(repeated, 0.0f, done), 200u) << frames;
        ASSERT_TRUE(repeated.RestsSettled()) << frames;
        for (std::uint32_t block = 0; done < frames; ++block)
        {
            const std::uint32_t length = std::min(kLengths[block % std::size(kLengths)], frames - done);
            repeated.RepeatRest(length);
            done += length;
        }
        for (DattorroCore* rested : {&resting, &repeated})
            for (std::uint32_t k = 0; k < 2; ++k)
                for (std::uint32_t i = 0; i < kBlock; ++i)
                {
                    const float a = rested->ModulationOffset(k, i);
                    const float b = running.ModulationOffset(k, i);
                    ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0)
                        << frames << " frames" << (rested == &repeated ? ", repeated" : "") << ", oscillator " << k
                        << ", entry " << i << ": " << a << " / " << b;
                }
    }
}

TEST(DattorroCore, ARunOfRestingBlocksAtOnceLeavesWhatAsManyBlocksOneByOneLeave)
{
    // The master bus repeats a call's resting blocks in one RepeatRest. A
    // table of rates, block lengths, run lengths and modulation rates (the
    // fastest wraps within a block): after each run the phases, every entry
    // of both offset rows and, once a click comes, every sample of the
    // sound are to the bit those of a plate given one block at a time. Runs
    // of another length follow (shorter ones store the rows' later phases).
    struct Case
    {
        float rate;
        std::uint32_t block;
        float speed;
    };
    const Case cases[] = {{44100.0f, 1, 1.0f},     {48000.0f, 7, 1.0f},    {48000.0f, 64, 1.0f}, {96000.0f, 512, 1.0f},
                          {192000.0f, 4096, 1.0f}, {44100.0f, 4096, 7.3f}, {48000.0f, 45, 7.3f}, {192000.0f, 7, 0.37f}};
    constexpr std::uint32_t kRuns[] = {1, 2, 11, 86, 1000, 20011};
    constexpr std::uint32_t kRowSize = 4096;
    const auto settle = [](DattorroCore& core, const Case& c) {
        for (const harness::Param& p : {Value(DattorroCore::kDecay, 0.3f), Value(DattorroCore::kExcursion, 1.0f),
                                        Value(DattorroCore::kMKFosc, c.speed)})
            ApplyPlain(core, p);
        harness::RenderSpec setup;
        setup.frames = 24000;
        setup.sampleRate = c.rate;
        setup.blockSize = kRowSize;
        setup.blockAt = [](std::uint32_t) { return 64u; };
        setup.inputs = {{std::vector<float>(setup.frames, 0.0f), false}};
        harness::Render(core, {}, setup);
        return core.RestsSettled();
    };
    const auto click = [](DattorroCore& core, const Case& c) {
        harness::RenderSpec setup;
        setup.frames = 12000;
        setup.sampleRate = c.rate;
        setup.blockSize = kRowSize;
        setup.prepare = false;
        setup.blockAt = [&](std::uint32_t) { return c.block < 4 ? 4u : c.block; };
        std::vector<float> input(setup.frames, 0.0f);
        input[3] = 1.0f;
        setup.inputs = {{input, false}};
        return harness::Render(core, {}, setup);
    };
    for (const Case& c : cases)
        for (const std::uint32_t run : kRuns)
        {
            SCOPED_TRACE(::testing::Message()
                         << c.rate << " Hz, blocks of " << c.block << ", runs of " << run << ", speed " << c.speed);
            DattorroCore atOnce;
            DattorroCore oneByOne;
            ASSERT_TRUE(settle(atOnce, c));
            ASSERT_TRUE(settle(oneByOne, c));
            const std::uint32_t lengths[] = {c.block, std::max(1u, c.block / 3), c.block};
            for (const std::uint32_t length : lengths)
            {
                atOnce.RepeatRest(length, run);
                for (std::uint32_t b = 0; b < run; ++b)
                    oneByOne.RepeatRest(length);
                for (std::uint32_t k = 0; k < 2; ++k)
                {
                    ASSERT_EQ(FloatBits(atOnce.GetModulationPhase(k)), FloatBits(oneByOne.GetModulationPhase(k)))
                        << "oscillator " << k << " after runs of " << length;
                }
            }
            for (std::uint32_t k = 0; k < 2; ++k)
                for (std::uint32_t i = 0; i < kRowSize; ++i)
                    ASSERT_EQ(FloatBits(atOnce.ModulationOffset(k, i)), FloatBits(oneByOne.ModulationOffset(k, i)))
                        << "oscillator " << k << ", entry " << i;
            const harness::Rendered a = click(atOnce, c);
            const harness::Rendered b = click(oneByOne, c);
            ASSERT_GT(harness::Peak(a[0]), 1e-3);
            for (std::size_t ch = 0; ch < 2; ++ch)
                for (std::size_t i = 0; i < a[ch].size(); ++i)
                    ASSERT_EQ(FloatBits(a[ch][i]), FloatBits(b[ch][i])) << "channel " << ch << ", frame " << i;
        }
}

TEST(EffectsAtRest, ATailThatDiedRestsAndTheNextSoundRingsAsFromAFreshStart)
{
    // A tail decays under the rest level (200 dB down), the effect clears it
    // and stops running its lines, and a later click gives, to the bit, what
    // a fresh effect gives for it. The plate's delay modulation is off so that its
    // oscillator phase does not tell the two apart. An effect whose clocks run
    // on through its rest (`clocked`) is held instead against a twin kept
    // running by an input far below anything heard.
    const float rate = 48000.0f;
    const std::uint32_t wakeAt = std::uint32_t(14 * rate) / 64 * 64;
    const std::size_t tail = std::size_t(rate);
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<Module>()> make;
        std::vector<harness::Param> params;
        std::function<bool(Module&)> resting;
        bool clocked = false;
    };
    const Case cases[] = {
        {"plate",
         [] { return std::make_unique<DattorroCore>(); },
         {Value(DattorroCore::kDecay, 0.1f), Value(DattorroCore::kExcursion, 0.0f)},
         [](Module& m) { return static_cast<const DattorroCore&>(m).IsResting(); }},
        // Its band filters take the click before the plate, and the master
        // bus repeats its rest only once their states are +0. Where denormals
        // are not flushed (as here, or under a CPU emulator that ignores the
        // flush) those states stop at the smallest denormals unless cleared.
        {"plate behind its band filters",
         [] { return std::make_unique<Reverb>(); },
         {Value(DattorroCore::kDecay, 0.1f), Value(DattorroCore::kExcursion, 0.0f)},
         [](Module& m) { return static_cast<Reverb&>(m).RestsSettled(); }},
        {"echo",
         [] { return std::make_unique<Delay>("Delay"); },
         {Value(Delay::kMidiSync, 0.0f), Value(Delay::kDelayTimeMs, 90.0f), Value(Delay::kFeedback, 0.3f),
          Value(Delay::kWet, 1.0f)},
         [](Module& m) { return static_cast<const Delay&>(m).IsResting(); }},
        // No depth, so that the LFOs' phases do not tell the two apart; a
        // delay between whole samples (7.31 ms: 350.88), where the all-pass
        // interpolator damps its own state.
        {"chorus",
         [] { return std::make_unique<Chorus>("Chorus"); },
         {Value(Chorus::kDepth, 0.0f), Value(Chorus::kDelay, 7.31f), Value(Chorus::kFeedback, 0.9f),
          Value(Chorus::kDryWet, 1.0f), Value(Chorus::kVoices, 3.0f)},
         [](Module& m) { return static_cast<const Chorus&>(m).IsResting(); }},
        // Its delays rest holding the cells' bias, not zero, and their clocks
        // (swept by the LFO) move on; no hiss.
        {"ensemble",
         [] { return std::make_unique<Juno6Chorus>(false, 512); },
         {Value(Juno6Chorus::kModeSelector, 0.0f), Value(Juno6Chorus::kWetMixKnobOn, 1.0f),
          Value(Juno6Chorus::kWetMix, 1.0f)},
         [](Module& m) { return static_cast<const Juno6Chorus&>(m).IsResting(); },
         true},
        // The input curve on: a silent input leaves the cells at its offset.
        {"ensemble through its input curve",
         [] { return std::make_unique<Juno6Chorus>(false, 512); },
         {Value(Juno6Chorus::kModeSelector, 3.0f), Value(Juno6Chorus::kDistA, 0.25f), Value(Juno6Chorus::kDistB, 0.5f)},
         [](Module& m) { return static_cast<const Juno6Chorus&>(m).IsResting(); },
         true},
        // An offset the cells' float does not hold exactly: the delays read
        // out a constant a hair off 0, which the first output high-pass holds.
        {"ensemble through an input curve whose offset the cells round",
         [] { return std::make_unique<Juno6Chorus>(false, 512); },
         {Value(Juno6Chorus::kModeSelector, 3.0f), Value(Juno6Chorus::kDistA, 0.3f), Value(Juno6Chorus::kDistB, 0.5f)},
         [](Module& m) { return static_cast<const Juno6Chorus&>(m).IsResting(); },
         true},
        // A click falls between its hold instants: the dry half carries it,
        // and the input gain lifts the DC blocker's tail over the quantiser.
        // Its hold clock (a period of 1.63 samples here) moves on through
        // the rest.
        {"bit crusher",
         [] { return std::make_unique<BitCrusher>(); },
         {Value(BitCrusher::kWet, 0.5f), Value(BitCrusher::kBitdepth, 6.0f), Value(BitCrusher::kDownsample, 1.5f),
          Value(BitCrusher::kInGainCompensated, 40.0f)},
         [](Module& m) { return static_cast<const BitCrusher&>(m).IsResting(); },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool wokeAfter = false;
        const auto render = [&](Module& module, std::vector<float> input, std::uint32_t& restedFrom) {
            for (const harness::Param& p : c.params)
                ApplyPlain(module, p);
            harness::RenderSpec setup;
            setup.frames = std::uint32_t(input.size());
            setup.sampleRate = rate;
            setup.inputs = {{input, false}, {input, false}};
            restedFrom = 0;
            setup.beforeBlock = [&](Module& m, std::uint32_t start) {
                if (restedFrom == 0 && c.resting(m))
                    restedFrom = start;
                // A short tail may rest again within the second click's
                // second: the block after the click is what shows it woke.
                if (start > wakeAt && start <= wakeAt + 64 && !c.resting(m))
                    wokeAfter = true;
            };
            return harness::Render(module, {}, setup);
        };
        std::vector<float> twoClicks(wakeAt + tail, 0.0f);
        twoClicks[0] = twoClicks[wakeAt] = 1.0f;
        std::vector<float> oneClick(tail, 0.0f);
        oneClick[0] = 1.0f;
        auto rested = c.make();
        auto fresh = c.make();
        std::uint32_t restedFrom = 0;
        std::uint32_t freshRestedFrom = 0;
        const auto late = render(*rested, twoClicks, restedFrom);
        const auto early = render(*fresh, oneClick, freshRestedFrom);
        ASSERT_GT(restedFrom, 0u);
        ASSERT_LT(restedFrom, wakeAt);
        EXPECT_TRUE(wokeAfter) << "woke for the second click";
        EXPECT_GT(harness::Peak(early[0]), 0.01);
        if (c.clocked)
        {
            std::vector<float> floored = twoClicks;
            for (float& x : floored)
                x += 1e-20f;
            auto twin = c.make();
            std::uint32_t twinRestedFrom = 0;
            const auto running = render(*twin, floored, twinRestedFrom);
            EXPECT_EQ(twinRestedFrom, 0u);
            for (std::size_t ch = 0; ch < 2; ++ch)
                for (std::size_t k = 0; k < tail; ++k)
                    ASSERT_NEAR(late[ch][wakeAt + k], running[ch][wakeAt + k], 1e-9)
                        << "channel " << ch << " frame " << k;
        }
        else
        {
            for (std::size_t ch = 0; ch < 2; ++ch)
                for (std::size_t k = 0; k < tail; ++k)
                    ASSERT_EQ(late[ch][wakeAt + k], early[ch][k]) << "channel " << ch << " frame " << k;
        }
        for (std::size_t k = restedFrom; k < wakeAt; ++k)
            ASSERT_EQ(late[0][k], 0.0f) << k;
        // Before it rested, the tail was what the fresh effect plays.
        for (std::size_t k = 0; k < tail; ++k)
            ASSERT_EQ(late[1][k], early[1][k]) << k;
    }
}

namespace
{
/** Two ensembles set by `params` take a click, then silence (the first) or
    an input far below anything heard (the second, kept running), for
    `frames` at 48 kHz; `change` is made to each before the block at
    `changeAt`, and `rested` tells whether each was resting there. */
struct EnsembleTwins
{
    harness::Rendered resting, running;
    bool rested = false, ran = false;
};
EnsembleTwins RenderEnsembleTwins(const std::vector<harness::Param>& params, std::uint32_t frames,
                                  std::uint32_t changeAt, const std::function<void(Juno6Chorus&)>& change)
{
    const auto render = [&](float floor, bool& rested) {
        Juno6Chorus juno(false, 512);
        for (const harness::Param& p : params)
            ApplyPlain(juno, p);
        harness::RenderSpec setup;
        setup.frames = frames;
        setup.sampleRate = 48000.0f;
        std::vector<float> input(frames, floor);
        input[0] = 1.0f;
        setup.inputs = {{input, false}, {input, false}};
        setup.beforeBlock = [&](Module& m, std::uint32_t start) {
            if (start != changeAt)
                return;
            auto& ensemble = static_cast<Juno6Chorus&>(m);
            rested = ensemble.IsResting();
            change(ensemble);
        };
        return harness::Render(juno, {}, setup);
    };
    EnsembleTwins twins;
    twins.resting = render(0.0f, twins.rested);
    twins.running = render(1e-20f, twins.ran);
    return twins;
}
} // namespace

TEST(EffectsAtRest, AnEnsembleRestingWhenItsHissIsSwitchedOnHissesAsARunningOneDoes)
{
    // The hiss is a sound of its own, with nothing coming in: an ensemble at
    // rest wakes for it and hisses at the level of one kept running by an
    // input far below anything heard (the noise itself differs).
    const float rate = 48000.0f;
    const std::uint32_t switchAt = std::uint32_t(2 * rate) / 64 * 64;
    const std::uint32_t frames = switchAt + std::uint32_t(rate / 2);
    const auto [resting, running, rested, ran] =
        RenderEnsembleTwins({Value(Juno6Chorus::kModeSelector, 0.0f)}, frames, switchAt,
                            [](Juno6Chorus& e) { e.SetParameterValue(Juno6Chorus::kNoiseGaindB, 0.0f); });
    ASSERT_TRUE(rested);
    ASSERT_FALSE(ran);
    const auto rms = [&](const std::vector<float>& x) {
        double sum = 0.0;
        for (std::size_t k = switchAt; k < x.size(); ++k)
            sum += double(x[k]) * double(x[k]);
        return std::sqrt(sum / double(x.size() - switchAt));
    };
    for (std::size_t ch = 0; ch < 2; ++ch)
    {
        const double due = rms(running[ch]);
        EXPECT_GT(due, 1e-6) << "channel " << ch;
        EXPECT_NEAR(20.0 * std::log10(rms(resting[ch]) / due), 0.0, 1.0) << "channel " << ch;
    }
}

TEST(EffectsAtRest, AnEnsembleRestingWhenItsInputCurveMovesSoundsTheStepARunningOneSounds)
{
    // The input curve sets the level a silent input leaves in the cells, and
    // its offset the constant the output filters take: a running ensemble
    // passes a change of either through its output filters as a step. One
    // at rest wakes for it and gives that step too, as one kept running by
    // an input far below anything heard gives it. An offset too small to
    // turn the curve on moves only the output filters' constant.
    const float rate = 48000.0f;
    const std::uint32_t changeAt = std::uint32_t(2 * rate) / 64 * 64;
    const std::uint32_t frames = changeAt + std::uint32_t(rate / 5);
    struct Case
    {
        float distA;
        double peak;
    };
    for (const Case& c : {Case{0.5f, 0.05}, Case{5e-7f, 1e-7}})
    {
        SCOPED_TRACE(c.distA);
        const auto [resting, running, rested, ran] =
            RenderEnsembleTwins({Value(Juno6Chorus::kModeSelector, 3.0f), Value(Juno6Chorus::kDepthMs, 0.0f)}, frames,
                                changeAt, [&](Juno6Chorus& e) { e.SetParameterValue(Juno6Chorus::kDistA, c.distA); });
        ASSERT_TRUE(rested);
        ASSERT_FALSE(ran);
        const std::vector<float> due(running[0].begin() + changeAt, running[0].end());
        const std::vector<float> given(resting[0].begin() + changeAt, resting[0].end());
        EXPECT_GT(harness::Peak(due), c.peak);
        for (std::size_t k = 0; k < due.size(); ++k)
            ASSERT_NEAR(given[k], due[k], 1e-9) << k;
    }
}

TEST(DattorroCore, SizeOffsetInputIsClampedToTheSizeRange)
{
    for (float offset : {10.0f, -10.0f, 2.0f})
    {
        DattorroCore core;
        ApplyPlain(core, Value(DattorroCore::kSmoothTimeDelay, 0.001f));
        harness::RenderSpec setup;
        setup.frames = 4800;
        setup.sampleRate = 48000.0f;
        setup.inputs = {{std::vector<float>(4800, 0.0f), false}, {}, {}, {}, {}, {{offset}, true}};
        harness::Render(core, {}, setup);
        const float expected = std::clamp(1.0f + 0.1f * offset, 0.1f, 1.9f);
        EXPECT_NEAR(core.GetSize(), expected, 1e-5) << offset;
        EXPECT_EQ(core.GetLength(DattorroCore::kD1), std::int32_t(4217.0f * (48000.0f * 3.360102e-5f) * core.GetSize()))
            << offset;
    }
}

TEST(DattorroCore, SizeGlidesWithoutJumps)
{
    DattorroCore core;
    const float rate = 48000.0f;
    const auto noise = Noise(std::size_t(rate), 4);
    harness::RenderSpec setup;
    setup.frames = std::uint32_t(rate);
    setup.sampleRate = rate;
    setup.inputs = {{noise, false}};
    std::vector<float> sizes;
    setup.beforeBlock = [&](Module& m, std::uint32_t start) {
        if (start == 9600)
            static_cast<DattorroCore&>(m).SetParameterValue(DattorroCore::kSize, 1.5f);
        sizes.push_back(static_cast<DattorroCore&>(m).GetSize());
    };
    ApplyPlain(core, Value(DattorroCore::kSmoothTimeDelay, 0.1f));
    const auto out = harness::Render(core, {}, setup);
    ASSERT_TRUE(harness::AllFinite(out[0]));
    // The size moves over many blocks and lands on its target.
    std::size_t moving = 0;
    for (std::size_t b = 1; b < sizes.size(); ++b)
    {
        EXPECT_GE(sizes[b], sizes[b - 1]);
        EXPECT_LT(sizes[b] - sizes[b - 1], 0.1f);
        moving += sizes[b] != sizes[b - 1] ? 1 : 0;
    }
    EXPECT_GT(moving, 20u);
    EXPECT_FLOAT_EQ(core.GetSize(), 1.5f);
    // No sample-to-sample jump larger than the steady output's own.
    double steadyStep = 0.0;
    for (std::size_t i = 4800; i < 9600; ++i)
        steadyStep = std::max(steadyStep, double(std::fabs(out[0][i] - out[0][i - 1])));
    double glideStep = 0.0;
    for (std::size_t i = 9600; i < 24000; ++i)
        glideStep = std::max(glideStep, double(std::fabs(out[0][i] - out[0][i - 1])));
    EXPECT_LT(glideStep, 2.0 * steadyStep);
}

// ------------------------------------------------------------------ reverb

TEST(Reverb, ExposesTheCoreWithoutInterpTypeThenItsOwnControls)
{
    Reverb reverb;
    EXPECT_EQ(reverb.GetNumParameters(), 18u);
    const std::pair<std::uint32_t, const char*> names[] = {{DattorroCore::kPredelay, "Reverb_Predelay"},
                                                           {DattorroCore::kFreeze, "Reverb_Freeze"},
                                                           {Reverb::kLPBandWith, "Reverb_LPBandWith"},
                                                           {Reverb::kMSMix, "Reverb_MSMix"}};
    for (const auto& [index, expected] : names)
    {
        std::string name;
        reverb.GetParameterName(index, name);
        EXPECT_EQ(name, expected);
    }
    EXPECT_NEAR(reverb.GetParameterValue(Reverb::kLPBandWith), 19940.0, 15.0);
    EXPECT_NEAR(reverb.GetParameterValue(Reverb::kHPBandWith), 30.07, 0.05);
    EXPECT_FLOAT_EQ(reverb.GetParameterValue(Reverb::kWet), 0.5f);
    EXPECT_FLOAT_EQ(reverb.GetParameterValue(Reverb::kMSMix), 0.5f);
}

TEST(Reverb, EqualPowerMixOfDryAndScaledReverb)
{
    // Tones well inside the input band-limiter's pass band.
    const std::size_t frames = 24000;
    const auto left = Sine(frames, 1000.0);
    const auto right = Sine(frames, 1500.0);
    struct Case
    {
        float wet;
        double dryGain;
    };
    const Case cases[] = {{0.0f, 1.0}, {0.5f, std::sqrt(0.5)}, {1.0f, 0.0}};
    std::vector<std::vector<float>> wetOnly;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.wet);
        Reverb reverb;
        const auto out = RenderStereo(reverb, {Value(Reverb::kWet, c.wet)}, left, right);
        // The earliest tank tap is over 100 samples away: the first samples
        // are the dry part alone, unfiltered.
        for (std::size_t i = 0; i < 100; ++i)
        {
            ASSERT_NEAR(out[0][i], c.dryGain * left[i], 1e-5) << i;
            ASSERT_NEAR(out[1][i], c.dryGain * right[i], 1e-5) << i;
        }
        if (c.wet == 0.0f)
        {
            EXPECT_LT(MaxDifference(out[0], left), 1e-6);
        }
        else
        {
            EXPECT_GT(harness::Rms(out[0], 12000), 0.01);
        }
        if (c.wet == 1.0f)
            wetOnly = out.channels;
    }
    // The reverb part is the core's output scaled by 0.26801017.
    DattorroCore core;
    std::vector<float> mono(frames);
    for (std::size_t i = 0; i < frames; ++i)
        mono[i] = (left[i] + right[i]) * 0.5f;
    const auto coreOut = RenderStereo(core, {}, mono, {});
    const double ratio = harness::Rms(wetOnly[0], 12000) / harness::Rms(coreOut[0], 12000);
    EXPECT_NEAR(ratio, 0.26801017, 0.02);
}

TEST(Reverb, WidthAndOutputGain)
{
    const std::size_t frames = 12000;
    const auto left = Noise(frames, 31);
    const auto right = Noise(frames, 32);
    {
        Reverb mono;
        const auto out = RenderStereo(mono, {Value(Reverb::kWet, 1.0f), Value(Reverb::kMSMix, 0.0f)}, left, right);
        EXPECT_GT(harness::Rms(out[0], 6000), 0.005);
        EXPECT_LT(MaxDifference(out[0], out[1]), 1e-6);
    }
    {
        Reverb loud;
        const auto out =
            RenderStereo(loud, {Value(Reverb::kWet, 0.0f), Value(Reverb::kOutputGain, 20.0f)}, left, right);
        EXPECT_FLOAT_EQ(loud.GetLinearGain(), 10.0f);
        for (std::size_t i = 0; i < frames; i += 97)
            ASSERT_NEAR(out[0][i], 10.0f * left[i], 1e-4) << i;
    }
}

// ------------------------------------------------- audio-thread discipline

namespace
{
/** Input channels (audio on 0 and 1, live modulation on the others) and
    output channels of 64 frames, each with its leading marker float. */
class LiveRig
{
public:
    LiveRig(std::uint32_t inputs, std::uint32_t outputs)
        : mStorage(std::size_t(inputs + outputs) * 68, 0.0f), mTable(inputs + outputs, nullptr)
    {
        for (std::uint32_t c = 0; c < inputs + outputs; ++c)
            mTable[c] = mStorage.data() + std::size_t(c) * 68 + 4;
        const auto noise = Noise(64, 9);
        for (std::uint32_t c = 0; c < inputs; ++c)
        {
            mTable[c][-1] = c < 2 ? 0.0f : kLiveMarker;
            for (std::uint32_t i = 0; i < 64; ++i)
                mTable[c][i] = c < 2 ? noise[i] : 0.05f;
        }
        context.inputs = mTable.data();
        context.inputCount = inputs;
        context.outputs = mTable.data() + inputs;
        context.outputCount = outputs;
        context.frameCount = 64;
    }

    ProcessContext context;

private:
    AlignedFloatVector mStorage;
    std::vector<float*> mTable;
};

/** Allocations made by 40 blocks of a prepared module (after a warm-up). */
int AllocationsWhileRunning(Module& module)
{
    module.Prepare(64, 48000.0f);
    LiveRig rig(module.numInputs, module.numOutputs);
    RunModule(module, rig.context);
    return CountAllocations([&] {
        for (int b = 0; b < 40; ++b)
            RunModule(module, rig.context);
    });
}
} // namespace

TEST(EffectsAudioThread, NoEffectAllocatesWhileRunningWithLiveModulation)
{
    Delay delay("Delay");
    Chorus chorus("Chorus");
    chorus.SetParameterValue(Chorus::kVoices, 3.0f);
    chorus.SetParameterValue(Chorus::kStereoMode, 1.0f);
    Flanger flanger;
    FlangerBelLite bel;
    Phaser phaser;
    phaser.SetParameterValue(Phaser::kLFOAmount, 0.5f);
    PhaserFilter phaserFilter;
    StereoPan pan;
    pan.SetParameter(StereoPan::kLoMono, 1.0f);
    SpaceEchoLite tape("SpaceEchoLite");
    OctaverDelay octaver("OctaverDelay");
    octaver.SetParameterValue(OctaverDelay::kMode, 1.0f);
    Juno6Chorus juno(true, 512);
    SuperUnison unison("SuperUnison");
    DattorroCore core;
    Reverb reverb;
    // The counter itself sees an allocation.
    ASSERT_EQ(CountAllocations([] {
                  int* volatile block = new int(1);
                  delete block;
              }),
              1);
    Module* modules[] = {&delay, &chorus,  &flanger, &bel,    &phaser, &phaserFilter, &pan,
                         &tape,  &octaver, &juno,    &unison, &core,   &reverb};
    for (Module* module : modules)
    {
        EXPECT_EQ(AllocationsWhileRunning(*module), 0) << module->name;
    }
}
