// The generator base: rate tables, free and synced clocks, the three trigger
// modes, swing, start phase, keyboard tracking, control rate, the guards on
// its rate arithmetic, and the observable form that reports parameter sets.

#include "GeneratorDriver.h"

#include "modsources/ClockBatch.h"
#include "modsources/IGenerator.h"
#include "modsources/LFO.h"
#include "modsources/Observable.h"
#include "modsources/Turing.h"
#include "modsystem/MultiPointEnvelope.h"

#include "../../basictools/tests/ResidentPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace
{
using namespace Quilvane;
using dsp::IGenerator;
using generatortest::Driver;
using generatortest::Intervals;

/** The base with a Generate that only counts its points. */
class Probe : public IGenerator
{
public:
    Probe() : IGenerator("Probe", 1, 0, std::vector<std::string>{})
    {
        rateModulationMode = kPerBlock;
        rateModulationInput = 0;
    }
    bool Generate(const dsp::ProcessContext& context) override
    {
        lastPoints = context.frameCount;
        ++calls;
        return true;
    }
    std::uint32_t lastPoints = 0;
    int calls = 0;
};

/** A probe on a driver, prepared for blocks of `block` frames. */
struct Clock
{
    Clock(std::uint32_t block, float sampleRate) : driver(probe, block, sampleRate) { driver.Prepare(); }

    Probe probe;
    Driver driver;
};

/** A probe prepared at a rate in Hz (free) in the given mode. */
void SetFree(Probe& probe, float hertz, float mode)
{
    probe.SetParameterValue(IGenerator::kMode, mode);
    probe.SetParameterValue(IGenerator::kRateUnSynced, hertz);
}

/** Synced to table entry `index` with a rate type. */
void SetSynced(Probe& probe, float index, float type, float mode)
{
    probe.SetParameterValue(IGenerator::kMode, mode);
    probe.SetParameter(IGenerator::kMidiSync, 1.0f);
    probe.SetParameterValue(IGenerator::kRateSynced, index);
    probe.SetParameterValue(IGenerator::kRateSyncedType, type);
}

/** Synced to the quarter note (entry 4), or free at `hertz`. */
void SetClock(Probe& probe, bool synced, float hertz, float mode)
{
    if (synced)
        SetSynced(probe, 4.0f, 0.0f, mode);
    else
        SetFree(probe, hertz, mode);
}

void ExpectAllNear(const std::vector<std::size_t>& gaps, double expected, double tolerance)
{
    ASSERT_FALSE(gaps.empty());
    for (std::size_t gap : gaps)
        EXPECT_NEAR(double(gap), expected, tolerance);
}

TEST(IGenerator, BaseParametersAndTables)
{
    Probe probe;
    ASSERT_EQ(probe.GetNumParameters(), 14u);
    const char* names[] = {
        "Mode",          "MidiSync",   "RateUnSynced",     "RateSynced",     "AllRateSynced", "RateSyncedType",
        "PhaseInit",     "KbTracking", "KbTrackingAmount", "KbTrackingFreq", "GateIn",        "ControlRate",
        "SppHardFollow", "Swing"};
    for (std::uint32_t i = 0; i < 14; ++i)
    {
        std::string name;
        probe.GetParameterName(i, name);
        EXPECT_EQ(name, std::string("Probe_") + names[i]);
    }
    EXPECT_EQ(probe.GetParameterValue(IGenerator::kKbTrackingFreq), 1.0f);
    EXPECT_EQ(probe.GetParameterValue(IGenerator::kSwing), 50.0f);

    const std::vector<float> expected = {
        12,         8,      6,        5.333333f,   4,       3,         2.666667f,   2,        1.5f,
        1.333333f,  1,      0.75f,    0.6666667f,  0.5f,    0.375f,    0.3333333f,  0.25f,    0.1875f,
        0.1666667f, 0.125f, 0.09375f, 0.08333334f, 0.0625f, 0.046875f, 0.04166667f, 0.03125f, 0.02083333f};
    ASSERT_EQ(probe.GetSyncedRateTable().size(), 9u);
    ASSERT_EQ(probe.GetAllRateTable().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(probe.GetAllRateTable()[i], expected[i], expected[i] * 1e-6) << i;
    EXPECT_EQ(probe.FindParam(IGenerator::kRateSynced)->StepCount(), 9.0f);
    EXPECT_EQ(probe.FindParam(IGenerator::kAllRateSynced)->StepCount(), 27.0f);
}

TEST(IGenerator, SetTableParamsReformsTheRateParameters)
{
    Probe probe;
    probe.ClearChanged(false);
    probe.SetTableParams({4.0f, 1.0f}, {});
    EXPECT_EQ(probe.GetSyncedRateTable(), (std::vector<float>{4.0f, 1.0f}));
    // An empty source builds the all-rates table from the synced table.
    EXPECT_EQ(probe.GetAllRateTable(), (std::vector<float>{6.0f, 4.0f, 4.0f * 0.6666667f, 1.5f, 1.0f, 0.6666667f}));
    EXPECT_EQ(probe.FindParam(IGenerator::kRateSynced)->StepCount(), 2.0f);
    EXPECT_EQ(probe.FindParam(IGenerator::kRateSynced)->High(), 1.0f);
    EXPECT_EQ(probe.FindParam(IGenerator::kAllRateSynced)->StepCount(), 6.0f);
    EXPECT_TRUE(probe.changed[IGenerator::kRateSynced]);
    EXPECT_TRUE(probe.changed[IGenerator::kAllRateSynced]);
    EXPECT_TRUE(probe.anyChanged);

    probe.SetTableParams({1.0f}, {2.0f, 0.5f});
    EXPECT_EQ(probe.GetAllRateTable().size(), 6u);
    EXPECT_EQ(probe.GetAllRateTable().front(), 3.0f);
}

TEST(IGenerator, GeneratorsOfOneRateTableShareItAndOthersKeepTheirOwnToTheBit)
{
    // Every generator of a table reads the one copy kept for the process
    // (copies of a generator too), whichever way it got it; a table that
    // differs in any bit (-0 for 0, another NaN) keeps a copy of its own, and
    // one with a NaN is still found again (no copy made per generator).
    const auto bits = [](const std::vector<float>& table) {
        std::vector<std::uint32_t> out(table.size());
        if (!table.empty())
            std::memcpy(out.data(), table.data(), table.size() * sizeof(float));
        return out;
    };
    Probe a;
    Probe b;
    const Probe copy(a);
    EXPECT_EQ(&a.GetSyncedRateTable(), &b.GetSyncedRateTable());
    EXPECT_EQ(&a.GetAllRateTable(), &b.GetAllRateTable());
    EXPECT_EQ(&a.GetSyncedRateTable(), &copy.GetSyncedRateTable());
    EXPECT_EQ(&a.GetAllRateTable(), &copy.GetAllRateTable());
    b.SetTableParams(IGenerator::DefaultSyncedRates(), {});
    EXPECT_EQ(&a.GetSyncedRateTable(), &b.GetSyncedRateTable());
    EXPECT_EQ(&a.GetAllRateTable(), &b.GetAllRateTable());

    const float nan = std::nanf("");
    const struct
    {
        const char* name;
        std::vector<float> table;
        std::vector<float> other;
    } cases[] = {
        {"-0 for 0", {1.0f, 0.0f}, {1.0f, -0.0f}},
        {"one more entry", {2.0f, 1.0f}, {2.0f, 1.0f, 0.5f}},
        {"an entry one step apart", {0.25f}, {std::nextafter(0.25f, 1.0f)}},
        {"two NaNs", {nan}, {-nan}},
    };
    for (const auto& c : cases)
    {
        Probe first;
        Probe again;
        Probe other;
        first.SetTableParams(c.table, {});
        again.SetTableParams(c.table, {});
        other.SetTableParams(c.other, {});
        EXPECT_EQ(&first.GetSyncedRateTable(), &again.GetSyncedRateTable()) << c.name;
        EXPECT_EQ(&first.GetAllRateTable(), &again.GetAllRateTable()) << c.name;
        EXPECT_NE(&first.GetSyncedRateTable(), &other.GetSyncedRateTable()) << c.name;
        EXPECT_EQ(bits(first.GetSyncedRateTable()), bits(c.table)) << c.name;
        EXPECT_EQ(bits(other.GetSyncedRateTable()), bits(c.other)) << c.name;
        std::vector<float> all;
        IGenerator::BuildAllRateTable(c.other, all);
        EXPECT_EQ(bits(other.GetAllRateTable()), bits(all)) << c.name;
    }
}

/** Generators read at the program's exit, after the statics made while it
    ran are destroyed: made before main, this is destroyed after them. A
    reader that finds its tables changed (or gone) fails the program. */
struct RateTablesReadAtExit
{
    std::vector<std::unique_ptr<Probe>> probes;
    std::vector<std::vector<float>> synced;
    std::vector<std::vector<float>> all;

    ~RateTablesReadAtExit()
    {
        for (std::size_t i = 0; i < probes.size(); ++i)
            if (probes[i]->GetSyncedRateTable() != synced[i] || probes[i]->GetAllRateTable() != all[i])
            {
                std::fputs("a generator read at exit found its rate tables changed\n", stderr);
                std::_Exit(1);
            }
    }
} gRateTablesReadAtExit;

TEST(IGenerator, RateTablesOutliveTheStaticsDestroyedAtExit)
{
    // An instance may still read its generators' rate tables while the
    // process exits or the library is unloaded (a host's audio thread, an
    // instance held by a static): the tables are never freed. The check runs
    // when this program exits, for the default tables and one of its own.
    auto probe = std::make_unique<Probe>();
    auto own = std::make_unique<Probe>();
    own->SetTableParams({0.75f, 0.5f, 0.125f}, {});
    for (auto* p : {&probe, &own})
    {
        gRateTablesReadAtExit.synced.push_back((*p)->GetSyncedRateTable());
        gRateTablesReadAtExit.all.push_back((*p)->GetAllRateTable());
        gRateTablesReadAtExit.probes.push_back(std::move(*p));
    }
    EXPECT_EQ(gRateTablesReadAtExit.synced[0], IGenerator::DefaultSyncedRates());
}

TEST(IGenerator, FreeRateStartsACycleEveryPeriod)
{
    Clock clock(64, 48000.0f);
    auto& [probe, driver] = clock;
    SetFree(probe, 1.0f, 1.0f);
    driver.RunPoints(48000 * 2 + 1000);
    const auto starts = driver.trace.Starts();
    ASSERT_GE(starts.size(), 3u);
    EXPECT_EQ(starts[0], 0u);
    EXPECT_EQ(driver.trace.phase[0], 0.0f);
    ExpectAllNear(Intervals(starts), 48000.0, 1.0);
    EXPECT_NEAR(driver.trace.phase[24000], 0.5f, 1e-4f);
    EXPECT_EQ(driver.trace.cycleIndex[100], 0.0f);
    EXPECT_EQ(driver.trace.cycleIndex[48000 + 100], 1.0f);
    for (float phase : driver.trace.phase)
        ASSERT_TRUE(phase >= 0.0f && phase < 1.0f);
}

TEST(IGenerator, ModeZeroRunsOneCycleUntilTheNextGate)
{
    for (const bool synced : {false, true})
    {
        Clock clock(64, 48000.0f);
        auto& [probe, driver] = clock;
        if (synced)
            SetSynced(probe, 8.0f, 0.0f, 0.0f); // 1/32 note: 0.0625 s at 120 bpm
        else
            SetFree(probe, 16.0f, 0.0f);
        driver.RunPoints(48000 / 2);
        EXPECT_EQ(driver.trace.Starts(), std::vector<std::size_t>{0}) << synced;
        const float held = driver.trace.phase.back();
        EXPECT_NEAR(held, 0.999999f, 1e-6f);
        EXPECT_EQ(driver.trace.phase[driver.trace.phase.size() - 200], held);

        probe.SetParameter(IGenerator::kGateIn, 1.0f);
        const std::size_t gateAt = driver.trace.phase.size();
        driver.RunPoints(48000 / 2);
        EXPECT_EQ(driver.trace.Starts(), (std::vector<std::size_t>{0, gateAt})) << synced;
        EXPECT_LT(driver.trace.phase[gateAt + 1000], 0.5f);
    }
}

TEST(IGenerator, GateRestartsModeOneButNotModeTwo)
{
    for (const float mode : {1.0f, 2.0f})
    {
        Clock clock(64, 48000.0f);
        auto& [probe, driver] = clock;
        SetFree(probe, 1.0f, mode);
        driver.RunPoints(6400);
        probe.SetParameter(IGenerator::kGateIn, 1.0f);
        driver.Run();
        const auto starts = driver.trace.Starts();
        if (mode == 1.0f)
            EXPECT_EQ(starts, (std::vector<std::size_t>{0, 6400}));
        else
            EXPECT_EQ(starts, std::vector<std::size_t>{0});
    }
}

struct SyncedCase
{
    float type;
    float multiplier;
    double interval;
};

TEST(IGenerator, SyncedQuarterNoteAtTempo)
{
    // 120 bpm at 44100 Hz: one beat is 22050 samples; triplets take 2/3 of
    // it, dotted notes 1.5 times.
    for (const SyncedCase& c :
         {SyncedCase{0.0f, 1.0f, 22050.0}, SyncedCase{1.0f, 2.0f / 3.0f, 14700.0}, SyncedCase{2.0f, 1.5f, 33075.0}})
    {
        Clock clock(44, 44100.0f);
        auto& [probe, driver] = clock;
        SetSynced(probe, 5.0f, c.type, 1.0f);
        driver.RunPoints(44100 * 3);
        const auto starts = driver.trace.Starts();
        EXPECT_EQ(starts.front(), 0u);
        ExpectAllNear(Intervals(starts), c.interval, 1.0);
        EXPECT_EQ(driver.trace.rate[0], c.multiplier * 0.25f);
    }
}

TEST(IGenerator, MidiSyncAtExactlyHalfIsSyncedWithoutTheTripletFactor)
{
    Clock clock(44, 44100.0f);
    auto& [probe, driver] = clock;
    SetSynced(probe, 5.0f, 1.0f, 1.0f);
    probe.SetParameter(IGenerator::kMidiSync, 0.5f);
    driver.RunPoints(44100 * 2);
    EXPECT_TRUE(probe.IsSynced());
    ExpectAllNear(Intervals(driver.trace.Starts()), 22050.0, 1.0);
}

TEST(IGenerator, RateSyncedBetweenStepsIsTruncated)
{
    Clock clock(64, 48000.0f);
    auto& [probe, driver] = clock;
    SetSynced(probe, 0.125f, 0.0f, 1.0f);
    driver.Run();
    EXPECT_EQ(driver.trace.rate[0], 8.0f);
}

TEST(IGenerator, SwingSplitsEachPairOfCycles)
{
    // Swing 75 %: the first cycle of each pair lasts 1.5 plain cycles, the
    // second 0.5, synced (22050-sample beats) and free (1 Hz at 48 kHz).
    {
        Clock clock(44, 44100.0f);
        auto& [probe, driver] = clock;
        SetSynced(probe, 5.0f, 0.0f, 1.0f);
        probe.SetParameterValue(IGenerator::kSwing, 75.0f);
        driver.RunPoints(22050 * 8 + 100);
        const auto gaps = Intervals(driver.trace.Starts());
        ASSERT_GE(gaps.size(), 6u);
        for (std::size_t i = 0; i < gaps.size(); ++i)
            EXPECT_NEAR(double(gaps[i]), i % 2 == 0 ? 33075.0 : 11025.0, 1.0) << i;
    }
    {
        Clock clock(64, 48000.0f);
        auto& [probe, driver] = clock;
        SetFree(probe, 1.0f, 1.0f);
        probe.SetParameterValue(IGenerator::kSwing, 75.0f);
        driver.RunPoints(48000 * 6 + 100);
        const auto gaps = Intervals(driver.trace.Starts());
        ASSERT_GE(gaps.size(), 4u);
        for (std::size_t i = 0; i < gaps.size(); ++i)
            EXPECT_NEAR(double(gaps[i]), i % 2 == 0 ? 72000.0 : 24000.0, 2.0) << i;
    }
}

TEST(IGenerator, PhaseInitShiftsARunningPhase)
{
    for (const bool synced : {false, true})
    {
        Clock clock(64, 48000.0f);
        auto& [probe, driver] = clock;
        if (synced)
            SetSynced(probe, 3.0f, 0.0f, 1.0f); // a whole note: 2 s
        else
            SetFree(probe, 0.5f, 1.0f);
        driver.RunPoints(6400);
        const float before = driver.trace.phase.back();
        probe.SetParameterValue(IGenerator::kPhaseInit, 90.0f);
        driver.Run();
        const float after = driver.trace.phase[6400];
        const float step = driver.trace.phase[6401] - driver.trace.phase[6400];
        EXPECT_NEAR(after - before, 0.25f + step, 1e-5f) << synced;
    }
}

TEST(IGenerator, StartPhaseSetsWhereCyclesBegin)
{
    Clock clock(64, 48000.0f);
    auto& [probe, driver] = clock;
    SetFree(probe, 1.0f, 1.0f);
    probe.SetParameterValue(IGenerator::kPhaseInit, 180.0f);
    driver.RunPoints(48000 + 1000);
    EXPECT_NEAR(driver.trace.phase[0], 0.5f, 1e-4f);
    EXPECT_EQ(driver.trace.Starts(), (std::vector<std::size_t>{0, 48000}));
}

TEST(IGenerator, KeyboardTrackingScalesTheRate)
{
    {
        // 100 % tracking at C5 doubles a free rate.
        Clock clock(64, 48000.0f);
        auto& [probe, driver] = clock;
        SetFree(probe, 1.0f, 1.0f);
        probe.SetParameter(IGenerator::kKbTracking, 1.0f);
        probe.SetParameterValue(IGenerator::kKbTrackingAmount, 100.0f);
        probe.SetParameterValue(IGenerator::kKbTrackingFreq, 523.2511f);
        driver.RunPoints(48000 * 2);
        ExpectAllNear(Intervals(driver.trace.Starts()), 24000.0, 1.0);
    }
    {
        // Synced, the octave count is rounded: 400 Hz (0.61 octaves) doubles.
        Clock clock(44, 44100.0f);
        auto& [probe, driver] = clock;
        SetSynced(probe, 5.0f, 0.0f, 1.0f);
        probe.SetParameter(IGenerator::kKbTracking, 1.0f);
        probe.SetParameterValue(IGenerator::kKbTrackingAmount, 100.0f);
        probe.SetParameterValue(IGenerator::kKbTrackingFreq, 400.0f);
        driver.RunPoints(44100 * 2);
        ExpectAllNear(Intervals(driver.trace.Starts()), 11025.0, 1.0);
    }
}

TEST(IGenerator, ControlRateMakesOnePointPerBlock)
{
    Clock clock(64, 48000.0f);
    auto& [probe, driver] = clock;
    SetFree(probe, 75.0f, 1.0f); // 640 samples: 10 blocks per cycle
    probe.SetParameter(IGenerator::kControlRate, 1.0f);
    driver.Run(35);
    EXPECT_EQ(probe.lastPoints, 1u);
    ASSERT_EQ(driver.trace.phase.size(), 35u);
    EXPECT_NEAR(driver.trace.phase[1] - driver.trace.phase[0], 0.1f, 1e-5f);
    EXPECT_EQ(driver.trace.Starts(), (std::vector<std::size_t>{0, 10, 20, 30}));
}

/** How far apart two phases lie on the cycle. */
double CycleDistance(float a, float b)
{
    const double d = std::fabs(double(a) - double(b));
    return std::min(d, 1.0 - d);
}

/** A probe whose later points may be skipped; it keeps whether the points
    it sees hold a cycle start. */
class SkippingProbe : public Probe
{
public:
    bool Generate(const dsp::ProcessContext& context) override
    {
        const float* starts = CycleStartBuffer();
        sawStart = std::any_of(starts, starts + context.frameCount, [](float start) { return start > 0.5f; });
        return Probe::Generate(context);
    }
    bool sawStart = false;

protected:
    bool CanSkipPoints() const override { return true; }
};

/** Two skipping probes on drivers of 64-frame blocks at 48 kHz, to be run
    side by side. */
struct TwinClocks
{
    SkippingProbe first;
    SkippingProbe second;
    Driver firstDriver{first, 64, 48000.0f};
    Driver secondDriver{second, 64, 48000.0f};
};

TEST(IGenerator, UnreadBlocksMoveTheFreeClockByArithmetic)
{
    // Blocks whose outputs nothing reads move a free clock on at once; the
    // blocks read after them continue where point-by-point blocks would,
    // within a few units in the last place of the double phase (at most one
    // unit of the float phase written), with the same cycle count. Synced, swung, one-cycle and audio-rate-modulated
    // clocks step as ever.
    struct Case
    {
        const char* name;
        float hertz;
        float mode;
        bool synced;
        float swing;
        bool skips;
    };
    const std::vector<Case> cases = {
        {"free, mode 1", 3.7f, 1.0f, false, 0.0f, true}, {"free, transport mode", 41.0f, 2.0f, false, 0.0f, true},
        {"fast", 2437.3f, 1.0f, false, 0.0f, true},      {"synced", 0.0f, 1.0f, true, 0.0f, false},
        {"swung", 3.7f, 1.0f, false, 70.0f, false},      {"one cycle", 3.7f, 0.0f, false, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        TwinClocks twins;
        auto& [stepped, skipped, steppedDriver, skippedDriver] = twins;
        for (auto* probe : {&stepped, &skipped})
        {
            SetClock(*probe, c.synced, c.hertz, c.mode);
            if (c.swing > 0.0f)
                probe->SetParameterValue(IGenerator::kSwing, c.swing);
        }
        steppedDriver.Prepare();
        skippedDriver.Prepare();
        steppedDriver.Run(3);
        skippedDriver.Run(3);
        bool startSeen = false;
        bool startSkipped = false;
        for (int block = 0; block < 400; ++block)
        {
            skipped.SetOutputsUnread(true);
            skippedDriver.Run();
            steppedDriver.Run();
            EXPECT_EQ(skipped.lastPoints, c.skips ? 1u : 64u) << c.name;
            // The one point seen is the stepped block's first, and it holds
            // a cycle start when any point of the block does.
            const std::size_t first = steppedDriver.trace.phase.size() - 64;
            const std::size_t at = skippedDriver.trace.phase.size() - 64;
            EXPECT_LT(CycleDistance(skippedDriver.trace.phase[at], steppedDriver.trace.phase[first]), 1e-7) << c.name;
            bool any = false;
            for (std::size_t i = first; i < first + 64; ++i)
                any = any || steppedDriver.trace.cycleStart[i] > 0.5f;
            EXPECT_EQ(skipped.sawStart, any) << c.name << " block " << block;
            startSeen = startSeen || any;
            startSkipped = startSkipped || (any && steppedDriver.trace.cycleStart[first] < 0.5f);
        }
        EXPECT_TRUE(startSeen || !c.skips) << c.name;
        // Read again, the clock goes on as the stepped one does.
        steppedDriver.Run(2);
        skippedDriver.Run(2);
        for (std::size_t k = 1; k <= 128; ++k)
        {
            const std::size_t a = steppedDriver.trace.phase.size() - k;
            const std::size_t b = skippedDriver.trace.phase.size() - k;
            EXPECT_LT(CycleDistance(skippedDriver.trace.phase[b], steppedDriver.trace.phase[a]), 1e-7) << c.name;
            EXPECT_EQ(skippedDriver.trace.cycleIndex[b], steppedDriver.trace.cycleIndex[a]) << c.name;
            EXPECT_EQ(skippedDriver.trace.cycleStart[b], steppedDriver.trace.cycleStart[a]) << c.name;
        }
        EXPECT_TRUE(startSkipped || !c.skips) << c.name << ": no cycle started past a block's first point";
    }
}

TEST(IGenerator, QuietBlocksRunAsTheFullPassesToTheBit)
{
    // A block that brings a free clock nothing but time runs a short form of
    // the audio pass. The reference clock runs the full passes: keyboard
    // tracking on with amount 0 is a factor of exactly 1. Both must write the
    // same rows, bit for bit, through rate, start-phase and gate changes, and
    // a one-cycle clock through its cycle and the hold after it. A playing
    // transport also jumps back, stops, starts, jumps on and stops again, and the
    // clocks are then synced, so that the beats they kept are read (in the
    // transport mode a stop goes on from the last beat played). A restart
    // asked for between blocks, with no parameter changed, takes the full pass.
    struct Case
    {
        const char* name;
        float hertz;
        float mode;
        bool controlRate;
        bool unread;
        bool synced;
        bool playing;
        bool quiet;
    };
    const std::vector<Case> cases = {
        {"control rate", 3.7f, 1.0f, true, false, false, false, true},
        {"control rate, transport mode", 41.0f, 2.0f, true, false, false, false, true},
        {"control rate, fast", 2437.3f, 1.0f, true, false, false, false, true},
        {"unread audio rate", 3.7f, 2.0f, false, true, false, false, true},
        {"read audio rate", 3.7f, 2.0f, false, false, false, false, false},
        {"synced", 0.0f, 1.0f, true, false, true, false, false},
        {"transport playing", 41.0f, 2.0f, true, false, false, true, true},
        {"free, transport playing", 3.7f, 1.0f, true, false, false, true, true},
        {"unread audio rate, transport playing", 3.7f, 1.0f, false, true, false, true, true},
        {"read audio rate, transport playing", 3.7f, 1.0f, false, false, false, true, false},
        {"one cycle", 3.7f, 0.0f, true, false, false, false, true},
        {"unread one cycle", 3.7f, 0.0f, false, true, false, false, false},
    };
    for (const Case& c : cases)
    {
        TwinClocks twins;
        auto& [quiet, full, quietDriver, fullDriver] = twins;
        for (SkippingProbe* probe : {&quiet, &full})
        {
            SetClock(*probe, c.synced, c.hertz, c.mode);
            probe->SetParameter(IGenerator::kControlRate, c.controlRate ? 1.0f : 0.0f);
        }
        full.SetParameter(IGenerator::kKbTracking, 1.0f);
        full.SetParameterValue(IGenerator::kKbTrackingAmount, 0.0f);
        quietDriver.context.playing = c.playing ? 1 : 0;
        fullDriver.context.playing = c.playing ? 1 : 0;
        quietDriver.Prepare();
        fullDriver.Prepare();
        for (int block = 0; block < 600; ++block)
        {
            if (block == 200 || block == 400)
                for (SkippingProbe* probe : {&quiet, &full})
                {
                    probe->SetParameterValue(IGenerator::kRateUnSynced, c.hertz * (block == 200 ? 1.7f : 0.3f));
                    probe->SetParameterValue(IGenerator::kPhaseInit, block == 200 ? 90.0f : 200.0f);
                }
            // A gate restarts the one-cycle and free-running modes.
            if (block == 300 || block == 301)
                for (SkippingProbe* probe : {&quiet, &full})
                    probe->SetParameter(IGenerator::kGateIn, block == 300 ? 1.0f : 0.0f);
            // A restart asked for between blocks, with no parameter changed.
            if (block == 350)
                for (SkippingProbe* probe : {&quiet, &full})
                    probe->Restart();
            if (c.playing)
                for (auto* driver : {&quietDriver, &fullDriver})
                {
                    if (block == 450)
                        driver->songBeats = 1.0;
                    if (block == 530)
                        driver->songBeats += 37.25;
                    if (block == 500 || block == 520 || block == 540)
                        driver->context.playing = block == 520 ? 1 : 0;
                }
            if (c.playing && block == 560)
                for (SkippingProbe* probe : {&quiet, &full})
                    SetSynced(*probe, 4.0f, 0.0f, c.mode);
            quiet.SetOutputsUnread(c.unread);
            full.SetOutputsUnread(c.unread);
            quietDriver.Run();
            fullDriver.Run();
            ASSERT_EQ(quiet.lastPoints, full.lastPoints) << c.name << " block " << block;
            ASSERT_EQ(quiet.sawStart, full.sawStart) << c.name << " block " << block;
            ASSERT_EQ(quiet.GetBeatClock(), full.GetBeatClock()) << c.name << " block " << block;
        }
        EXPECT_EQ(full.GetQuietBlockCount(), 0u) << c.name;
        // Every block but the first and those with a change runs quietly;
        // with the transport, not the synced ones at the end either.
        if (c.quiet)
            EXPECT_GE(quiet.GetQuietBlockCount(), c.playing ? 540u : 590u) << c.name;
        else
            EXPECT_EQ(quiet.GetQuietBlockCount(), 0u) << c.name;
        const std::size_t points = c.controlRate ? 1 : (c.unread ? 0 : 64);
        const auto rows = [&](const std::vector<float>& row) {
            // Unread rows past a block's first point hold nothing of note.
            if (points != 0)
                return row;
            std::vector<float> firsts;
            for (std::size_t i = 0; i < row.size(); i += 64)
                firsts.push_back(row[i]);
            return firsts;
        };
        EXPECT_EQ(rows(quietDriver.trace.phase), rows(fullDriver.trace.phase)) << c.name;
        EXPECT_EQ(rows(quietDriver.trace.cycleStart), rows(fullDriver.trace.cycleStart)) << c.name;
        EXPECT_EQ(rows(quietDriver.trace.cycleIndex), rows(fullDriver.trace.cycleIndex)) << c.name;
    }
}

TEST(IGenerator, RateInputModulatesTheRatePerBlock)
{
    Clock clock(64, 48000.0f);
    auto& [probe, driver] = clock;
    SetFree(probe, 0.25f, 1.0f);
    driver.SetInput(0, 0.5f);
    driver.Run();
    EXPECT_EQ(driver.trace.rate[0], 0.75f);
    EXPECT_EQ(driver.trace.rate[63], 0.75f);
    driver.SetInput(0, 0.5f, false);
    driver.Run();
    EXPECT_EQ(driver.trace.rate[64], 0.25f);
}

// The rate row holds the rate of every frame of the block, through changes
// of the rate, of its modulation and of the block length.
TEST(IGenerator, TheRateRowFollowsEveryChange)
{
    Clock clock(64, 48000.0f);
    auto& [probe, driver] = clock;
    SetFree(probe, 0.25f, 1.0f);
    struct Block
    {
        float hertz;
        bool live;
        std::uint32_t frames;
        float expected;
    };
    const Block blocks[] = {{0.25f, false, 64, 0.25f}, {0.25f, false, 64, 0.25f}, {0.5f, false, 64, 0.5f},
                            {0.25f, true, 64, 0.75f},  {0.25f, false, 32, 0.25f}, {0.25f, false, 64, 0.25f},
                            {0.5f, false, 16, 0.5f},   {0.5f, false, 64, 0.5f},   {0.5f, true, 64, 1.0f},
                            {0.5f, false, 64, 0.5f}};
    for (const Block& block : blocks)
    {
        probe.SetParameterValue(IGenerator::kRateUnSynced, block.hertz);
        driver.SetInput(0, 0.5f, block.live);
        driver.context.frameCount = block.frames;
        driver.Run();
        for (std::uint32_t k = 0; k < block.frames; ++k)
            ASSERT_EQ(probe.RateBuffer()[k], block.expected) << block.hertz << " Hz, frame " << k;
    }
}

// At control rate only the first point is written: the cycle starts behind
// it are zero, also after per-frame blocks that started cycles there.
TEST(IGenerator, ControlRateLeavesNoCycleStartBehindTheFirstPoint)
{
    Clock clock(64, 48000.0f);
    auto& [probe, driver] = clock;
    SetFree(probe, 3000.0f, 1.0f); // a cycle every 16 frames
    driver.Run(4);
    ASSERT_GE(driver.trace.Starts().size(), 8u);
    probe.SetParameter(IGenerator::kControlRate, 1.0f);
    for (int b = 0; b < 4; ++b)
    {
        driver.Run();
        for (std::uint32_t k = 1; k < 64; ++k)
            ASSERT_EQ(probe.CycleStartBuffer()[k], 0.0f) << "block " << b << ", frame " << k;
    }
}

TEST(IGenerator, TransportModeFollowsTheSongPosition)
{
    Clock clock(44, 44100.0f);
    auto& [probe, driver] = clock;
    SetSynced(probe, 5.0f, 0.0f, 2.0f);
    driver.songBeats = 10.25;
    driver.context.playing = 1;
    driver.Run();
    // One cycle per beat, counted from beat 0.
    EXPECT_NEAR(driver.trace.phase[0], 0.25f, 1e-4f);
    driver.RunPoints(22050);
    const auto starts = driver.trace.Starts();
    ASSERT_FALSE(starts.empty());
    EXPECT_NEAR(double(starts[0]), 0.75 * 22050.0, 1.0);
    EXPECT_EQ(driver.trace.cycleIndex[starts[0]], 11.0f);
}

TEST(IGenerator, HardFollowTakesThePhaseFromTheSongPositionAfterAJump)
{
    Clock clock(44, 44100.0f);
    auto& [probe, driver] = clock;
    SetSynced(probe, 5.0f, 0.0f, 2.0f);
    probe.SetParameter(IGenerator::kSppHardFollow, 1.0f);
    driver.songBeats = 8.0;
    driver.context.playing = 1;
    driver.Run(100);
    driver.songBeats = 0.5; // a loop back
    const std::size_t jumpAt = driver.trace.phase.size();
    driver.Run();
    EXPECT_NEAR(driver.trace.phase[jumpAt], 0.5f, 1e-4f);
    EXPECT_NEAR(driver.trace.phase[jumpAt + 43], 0.5f + 43.0f / 22050.0f, 1e-4f);
}

TEST(IGenerator, TransportStartRestartsModeTwo)
{
    Clock clock(64, 48000.0f);
    auto& [probe, driver] = clock;
    SetFree(probe, 1.0f, 2.0f);
    driver.RunPoints(6400);
    driver.context.playing = 1;
    driver.Run();
    EXPECT_EQ(driver.trace.Starts(), (std::vector<std::size_t>{0, 6400}));
    EXPECT_EQ(driver.trace.phase[6400], 0.0f);
}

TEST(IGenerator, RateArithmeticStaysFiniteOnDegenerateSettings)
{
    struct Case
    {
        const char* what;
        std::function<void(Probe&)> set;
        float sampleRate;
    };
    const std::vector<Case> cases = {
        {"swing beyond its range",
         [](Probe& p) {
             SetSynced(p, 5.0f, 0.0f, 1.0f);
             p.SetParameterValue(IGenerator::kSwing, 100.0f);
         },
         48000.0f},
        {"free swing beyond its range",
         [](Probe& p) {
             SetFree(p, 3.0f, 1.0f);
             p.SetParameterValue(IGenerator::kSwing, 100.0f);
         },
         48000.0f},
        {"a zero duration in the table",
         [](Probe& p) {
             p.SetTableParams({0.0f}, {});
             SetSynced(p, 0.0f, 0.0f, 1.0f);
         },
         48000.0f},
        {"an empty table",
         [](Probe& p) {
             p.SetTableParams({}, {});
             SetSynced(p, 0.0f, 0.0f, 0.0f);
         },
         48000.0f},
        {"a negative index", [](Probe& p) { SetSynced(p, -3.0f, 7.0f, 1.0f); }, 48000.0f},
        {"no sample rate", [](Probe& p) { SetFree(p, 1.0f, 1.0f); }, 0.0f},
        {"a zero tracking frequency",
         [](Probe& p) {
             SetFree(p, 1.0f, 1.0f);
             p.SetParameter(IGenerator::kKbTracking, 1.0f);
             p.SetParameterValue(IGenerator::kKbTrackingFreq, 0.0f);
         },
         48000.0f},
    };
    for (const Case& c : cases)
    {
        Clock clock(64, c.sampleRate);
        auto& [probe, driver] = clock;
        c.set(probe);
        driver.context.tempo = 0.0f;
        driver.Run(10);
        driver.context.tempo = 120.0f;
        driver.Run(200);
        for (float phase : driver.trace.phase)
            ASSERT_TRUE(phase >= 0.0f && phase < 1.0f) << c.what;
        for (float index : driver.trace.cycleIndex)
            ASSERT_TRUE(std::isfinite(index)) << c.what;
    }
}

TEST(IGenerator, BlocksLongerThanPreparedAreCut)
{
    Probe probe;
    Driver driver(probe, 256, 48000.0f);
    probe.Prepare(64, 48000.0f);
    SetFree(probe, 1.0f, 1.0f);
    dsp::RunModule(probe, driver.context); // 256 frames into buffers of 64
    EXPECT_EQ(probe.lastPoints, 64u);
    EXPECT_EQ(probe.PhaseBuffer()[63], 63.0f / 48000.0f);
}

/** Records the notifications it gets. */
class Listener : public dsp::Observable<IGenerator>::IObserver
{
public:
    Listener(std::vector<std::pair<int, std::pair<std::uint32_t, float>>>& log, int tag) : mLog(log), mTag(tag) {}
    void OnParameterChanged(std::uint32_t index, float normalised) override
    {
        mLog.push_back({mTag, {index, normalised}});
    }

private:
    std::vector<std::pair<int, std::pair<std::uint32_t, float>>>& mLog;
    int mTag;
};

class ObservableProbe : public dsp::Observable<IGenerator>
{
public:
    ObservableProbe() : dsp::Observable<IGenerator>("Observed", 1, 0, 16u) {}
    bool Generate(const dsp::ProcessContext&) override { return true; }
};

TEST(IGenerator, ObservableReportsEveryParameterSetInOrder)
{
    std::vector<std::pair<int, std::pair<std::uint32_t, float>>> log;
    ObservableProbe observed;
    EXPECT_EQ(observed.GetNumParameters(), 14u);
    Listener first(log, 1);
    {
        Listener second(log, 2);
        observed.AddObserver(first);
        observed.AddObserver(second);
        EXPECT_EQ(second.GetObservable(), &observed);
        observed.SetParameter(IGenerator::kGateIn, 1.0f);
        observed.SetParameterValue(IGenerator::kPhaseInit, 90.0f);
        EXPECT_TRUE(observed.changed[IGenerator::kGateIn]);
    }
    // The second listener detached itself when it went.
    observed.SetParameter(IGenerator::kSwing, 0.5f);
    const std::vector<std::pair<int, std::pair<std::uint32_t, float>>> expected = {{1, {IGenerator::kGateIn, 1.0f}},
                                                                                   {2, {IGenerator::kGateIn, 1.0f}},
                                                                                   {1, {IGenerator::kPhaseInit, 0.25f}},
                                                                                   {2, {IGenerator::kPhaseInit, 0.25f}},
                                                                                   {1, {IGenerator::kSwing, 0.5f}}};
    ASSERT_EQ(log.size(), expected.size());
    for (std::size_t i = 0; i < log.size(); ++i)
    {
        EXPECT_EQ(log[i].first, expected[i].first) << i;
        EXPECT_EQ(log[i].second.first, expected[i].second.first) << i;
        EXPECT_NEAR(log[i].second.second, expected[i].second.second, 1e-6f) << i;
    }
    // Beyond the parameters nothing is stored and nobody is told.
    EXPECT_FALSE(observed.SetParameter(99, 1.0f));
    EXPECT_EQ(log.size(), expected.size());

    auto gone = std::make_unique<ObservableProbe>();
    gone->AddObserver(first);
    gone.reset();
    EXPECT_EQ(first.GetObservable(), nullptr);
}
} // namespace

TEST(IGenerator, AResetClearsThePhaseRowsOnlyAfterABlockWroteThem)
{
    Probe probe;
    Driver driver(probe, 2048, 48000.0f);
    probe.Prepare(2048, 48000.0f);
    SetFree(probe, 1.0f, 1.0f);
    // Prepared and reset, never played: the rows are zeros nothing wrote.
    probe.Reset(true);
    EXPECT_EQ(residentpages::ResidentPages(probe.PhaseBuffer() + 1024, 512 * sizeof(float)), 0u);
    dsp::RunModule(probe, driver.context);
    ASSERT_GT(probe.PhaseBuffer()[2047], 0.0f);
    for (int round = 0; round < 2; ++round)
    {
        probe.Reset(true);
        for (std::uint32_t i = 0; i < 2048; ++i)
            ASSERT_EQ(probe.PhaseBuffer()[i], 0.0f) << "round " << round << " at " << i;
    }
    dsp::RunModule(probe, driver.context);
    EXPECT_EQ(probe.PhaseBuffer()[63], 63.0f / 48000.0f);
}

namespace
{
enum class SlowKind
{
    kTuring,
    kLFO,
    kFinishedTuring,
    kFinishedLFO,
    kFinishedEnvelope
};

std::unique_ptr<IGenerator> MakeSlowClock(SlowKind kind)
{
    switch (kind)
    {
    case SlowKind::kTuring:
    case SlowKind::kFinishedTuring:
        return std::make_unique<dsp::Turing>("Turing", 7);
    case SlowKind::kLFO:
    case SlowKind::kFinishedLFO:
        return std::make_unique<dsp::LFO>("LFO", 7);
    case SlowKind::kFinishedEnvelope:
        break;
    }
    return std::make_unique<dsp::MultiPointEnvelope<64>>("Envelope");
}

/** A free control-rate clock on blocks of 64 at 48 kHz, so slow that no
    cycle starts for thousands of blocks, a one-cycle clock so fast that its
    cycle finished in the first of the three blocks run (its phase held;
    running, it would start a cycle every 48 frames and take no batch), or
    an envelope at rest (finished, its gate closed, its phase held): its
    resting repeats take whole batches. */
struct SlowClock
{
    /** `hertz` and `startDegrees`, where given, replace the free clock's
        rate and start phase. */
    explicit SlowClock(SlowKind kind, float hertz = 0.0f, float startDegrees = 0.0f)
        : clock(MakeSlowClock(kind)), driver(*clock, 64, 48000.0f)
    {
        driver.Prepare();
        const bool finished = kind == SlowKind::kFinishedTuring || kind == SlowKind::kFinishedLFO;
        if (kind != SlowKind::kFinishedEnvelope)
        {
            clock->SetParameterValue(IGenerator::kMode, finished ? 0.0f : 1.0f);
            clock->SetParameterValue(IGenerator::kRateUnSynced, hertz > 0.0f ? hertz : finished ? 1000.0f : 0.01f);
            if (hertz > 0.0f)
                clock->SetParameterValue(IGenerator::kPhaseInit, startDegrees);
        }
        clock->SetParameterValue(IGenerator::kControlRate, 1.0f);
        driver.Run(3);
    }

    /** The envelope's held blocks repeated (0 for the other clocks). */
    std::uint64_t RepeatedBlocks() const
    {
        const auto* envelope = dynamic_cast<const dsp::MultiPointEnvelope<64>*>(clock.get());
        return envelope != nullptr ? envelope->GetRepeatedBlocks() : 0;
    }

    /** One resting block, then `repeats` repeats of it, as a resting walk
        runs the clock; its owner does not settle it afterwards. */
    void Rest(std::uint32_t repeats)
    {
        clock->SetOutputsUnread(true);
        ASSERT_TRUE(clock->RunRestingBlock(driver.context));
        clock->SetOutputsUnread(false);
        for (std::uint32_t b = 0; b < repeats; ++b)
            clock->RepeatRestingBlock(driver.context);
    }

    std::unique_ptr<IGenerator> clock;
    Driver driver;
};

/** The clock's state against its twin's, to the bit. Each getter read
    first settles a batch itself. */
void ExpectSameState(SlowClock& got, SlowClock& twin, const std::string& where, bool countFirst = false)
{
    if (countFirst)
    {
        EXPECT_EQ(got.RepeatedBlocks(), twin.RepeatedBlocks()) << where;
    }
    EXPECT_EQ(got.clock->GetBeatClock(), twin.clock->GetBeatClock()) << where;
    EXPECT_EQ(got.clock->PhaseBuffer()[0], twin.clock->PhaseBuffer()[0]) << where;
    EXPECT_EQ(got.clock->CycleStartBuffer()[0], twin.clock->CycleStartBuffer()[0]) << where;
    EXPECT_EQ(got.clock->CycleIndexBuffer()[0], twin.clock->CycleIndexBuffer()[0]) << where;
    EXPECT_EQ(got.RepeatedBlocks(), twin.RepeatedBlocks()) << where;
}

/** The clock's state and last output against its twin's, to the bit. */
void ExpectSameClock(SlowClock& got, SlowClock& twin, const std::string& where)
{
    ExpectSameState(got, twin, where);
    EXPECT_EQ(got.driver.trace.outputs[0].back(), twin.driver.trace.outputs[0].back()) << where;
}
} // namespace

TEST(IGenerator, BlocksTakenInABatchReachThePassesThatFollowWithoutASettle)
{
    // What comes after a batch of repeated resting blocks, with nothing
    // read and nothing settled in between: the clock's own passes and its
    // preparing find the blocks the batch took, as a twin run every block
    // holds them.
    struct After
    {
        const char* name;
        /** None: the state is read at once, before any pass. */
        std::function<void(SlowClock&)> act;
        /** The twin's, where not the same. */
        std::function<void(SlowClock&)> twinAct = nullptr;
        /** Read at once: the envelope's count before the clock's state. */
        bool countFirst = false;
    };
    const auto resting = [](SlowClock& c) {
        c.clock->SetOutputsUnread(true);
        EXPECT_TRUE(c.clock->RunRestingBlock(c.driver.context));
        c.clock->SetOutputsUnread(false);
    };
    const std::vector<After> afters = {
        {"read at once", nullptr},
        {"its count read first", nullptr, nullptr, true},
        {"full passes", [](SlowClock&) {}},
        {"a start phase written", [](SlowClock& c) { c.clock->SetParameterValue(IGenerator::kPhaseInit, 90.0f); }},
        {"a resting block", resting, [](SlowClock& c) { c.driver.Run(1); }},
        {"an audio pass alone", [](SlowClock& c) { EXPECT_TRUE(c.clock->AudioPass(c.driver.context)); }},
        {"prepared again", [](SlowClock& c) { c.clock->Prepare(64, 44100.0f); }},
        {"prepared with no frames, then again",
         [](SlowClock& c) {
             c.clock->Prepare(0, 48000.0f);
             c.clock->Prepare(64, 48000.0f);
         }},
    };
    const std::pair<SlowKind, const char*> kinds[] = {{SlowKind::kTuring, "Turing, "},
                                                      {SlowKind::kLFO, "LFO, "},
                                                      {SlowKind::kFinishedTuring, "Turing, one cycle finished, "},
                                                      {SlowKind::kFinishedLFO, "LFO, one cycle finished, "},
                                                      {SlowKind::kFinishedEnvelope, "finished envelope, "}};
    for (const auto& [kind, kindName] : kinds)
        for (const std::uint32_t repeats : {256u, 20u})
            for (const After& after : afters)
            {
                const std::string where = std::string(kindName) + std::to_string(repeats) + " repeats, " + after.name;
                SlowClock got(kind);
                SlowClock twin(kind);
                got.Rest(repeats);
                twin.driver.Run(1 + repeats);
                // A whole batch, or one partly taken.
                const auto [taken, length] = got.clock->BatchUnderWay();
                if (repeats == 256u)
                {
                    EXPECT_EQ(taken, 256u) << where;
                    EXPECT_EQ(length, 256u) << where;
                }
                else
                {
                    EXPECT_EQ(taken, 20u) << where;
                    EXPECT_GT(length, taken) << where;
                }
                if (!after.act)
                {
                    ExpectSameState(got, twin, where, after.countFirst);
                    continue;
                }
                after.act(got);
                (after.twinAct ? after.twinAct : after.act)(twin);
                got.driver.Run(5);
                twin.driver.Run(5);
                ExpectSameClock(got, twin, where);
            }
}

TEST(IGenerator, BatchesEndingAtCycleStartsGiveTheBlockByBlockState)
{
    // Free control-rate clocks whose cycles start every few blocks, every
    // few dozen, at a batch's length or across several batches, from several
    // start phases (away from 0 the phase wraps inside a batch). Their
    // resting repeats take batches that end at each cycle start; read after
    // runs of repeats that end anywhere in a batch, each holds what a twin
    // run block by block holds, to the bit, cycle count included.
    struct Row
    {
        SlowKind kind;
        float hertz;
        float startDegrees;
    };
    // 64 frames at 48 kHz: 750 blocks a second.
    const Row rows[] = {
        {SlowKind::kLFO, 25.0f, 0.0f},      {SlowKind::kLFO, 25.0f, 90.0f},    {SlowKind::kLFO, 25.0f, 180.0f},
        {SlowKind::kLFO, 25.0f, 359.5f},    {SlowKind::kLFO, 11.71875f, 0.0f}, {SlowKind::kLFO, 11.71875f, 180.0f},
        {SlowKind::kLFO, 120.0f, 45.0f},    {SlowKind::kLFO, 2.9f, 270.0f},    {SlowKind::kLFO, 0.8f, 10.0f},
        {SlowKind::kTuring, 25.0f, 180.0f}, {SlowKind::kTuring, 7.3f, 0.0f},   {SlowKind::kTuring, 93.75f, 300.0f},
    };
    for (const Row& row : rows)
    {
        const std::string name = std::string(row.kind == SlowKind::kLFO ? "LFO " : "Turing ") +
                                 std::to_string(row.hertz) + " Hz from " + std::to_string(row.startDegrees);
        SlowClock got(row.kind, row.hertz, row.startDegrees);
        SlowClock twin(row.kind, row.hertz, row.startDegrees);
        got.Rest(1);
        twin.driver.Run(2);
        ASSERT_GT(got.clock->BatchUnderWay().second, 1u) << name;
        std::uint32_t run = 0;
        for (const std::uint32_t repeats : {1000u, 37u, 64u, 3u, 700u, 1u, 150u})
        {
            for (std::uint32_t b = 0; b < repeats; ++b)
                got.clock->RepeatRestingBlock(got.driver.context);
            twin.driver.Run(repeats);
            run += repeats;
            ExpectSameState(got, twin, name + ", " + std::to_string(run) + " repeats");
        }
        // Cycles did start (the count is 0 after the first).
        EXPECT_GE(twin.clock->CycleIndexBuffer()[0], 1.0f) << name;
    }
}

TEST(IGenerator, ABatchSumsWithoutTheCrossingTestOnlyStepsTheTestWouldPass)
{
    // Starts a few ulps from a crossing or from the phase's wrap, increments
    // that reach it in k steps give or take an ulp: each step the bound lets
    // run as a plain sum must pass the crossing test and give, to the bit,
    // what the tested step gives.
    namespace batch = Quilvane::dsp::clockbatch;
    struct Start
    {
        const char* name;
        double phase;
        double increment;
        double from;
    };
    const Start starts[] = {
        {"phase 1 - 2^-53, a tiny increment", 0x1.fffffffffffffp-1, 0x1.1111111111112p-58, 0.0},
        {"phase 1 - 2^-52, half an ulp a step", 0x1.ffffffffffffep-1, 0x1p-53, 0.0},
        {"phase 1 - 2^-52, just under half an ulp", 0x1.ffffffffffffep-1, 0x1.ffffffffffffep-54, 0.0},
        {"from 2^-53, 9 steps to the crossing, an ulp under", 0x1.fffffffffffdfp-1, 0x1.44ec4ec4ec4ebp-52, 0x1p-53},
        {"from 2^-53, 9 steps to the crossing", 0x1.fffffffffffdfp-1, 0x1.44ec4ec4ec4ecp-52, 0x1p-53},
        {"from 2^-53, 9 steps to the crossing, an ulp over", 0x1.fffffffffffdfp-1, 0x1.44ec4ec4ec4edp-52, 0x1p-53},
        {"from 1 - 2^-53, 3 steps", 0x1p-53, 0x1.5555555555554p-2, 0x1.fffffffffffffp-1},
        {"from 1 - 2^-53, 64 steps", 0x1p-53, 0x1.ffffffffffffdp-7, 0x1.fffffffffffffp-1},
        {"from 0.25, 31 steps, an ulp over", 0x1.800000000000ap-1, 0x1.084210842106ep-7, 0.25},
        {"from 0.25, 31 steps, an ulp under", 0x1.800000000000ap-1, 0x1.084210842106dp-7, 0.25},
        {"from 0.5, a phase far from both", 0.125, 0x1p-8, 0.5},
        {"no increment", 0.3, 0.0, 0.5},
    };
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const Start& start : starts)
    {
        const std::uint32_t n = batch::BlocksBeforeCycleStart(start.phase, start.increment, start.from, 64);
        EXPECT_LE(n, 64u) << start.name;
        double p = start.phase;
        for (std::uint32_t k = 0; k < n; ++k)
        {
            ASSERT_EQ(batch::Trunc(start.from + p), batch::Trunc(start.from + p + start.increment))
                << start.name << ", step " << k << " of " << n;
            const double plain = (p + start.increment + 1.0) - 1.0;
            double tested = p;
            double beat = 0.0;
            batch::BatchStep(tested, beat, start.increment, 1.0);
            ASSERT_TRUE(same(plain, tested))
                << start.name << ", step " << k << " of " << n << ": " << plain << " / " << tested;
            p = tested;
        }
    }
    // Far from a crossing the plain run does its work.
    EXPECT_EQ(batch::BlocksBeforeCycleStart(0.125, 0x1p-8, 0.5, 64), 64u);
    EXPECT_EQ(batch::BlocksBeforeCycleStart(0.3, 0.0, 0.5, 64), 64u);
}

TEST(IGenerator, ABatchsPhaseAndBeatSumsByWholeRunsGiveTheBitsOfOneSumABlock)
{
    // A resting clock's batch sums its phase and beat over up to 256 blocks
    // ahead: by whole runs they must give, to the bit, one sum a block. A
    // table of phases, beats and steps near binade edges, ties (steps an odd
    // number of half units of the phase's grid or the beat's) and steps that
    // round to nothing, then random ones over many binades.
    namespace batch = Quilvane::dsp::clockbatch;
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    struct Sums
    {
        double from;
        double step;
    };
    const Sums phases[] = {
        {0.0, 0x1p-10},
        {0x1.fffffffffffffp-2, 0x1.8p-52},             // a tie of G from just under a half
        {0x1.0000000000001p-1, 0x1.8p-52},             // the same from just over it
        {0x1p-1, 0x1.4p-51},                           // an odd number of half units
        {0x1p-3, 0x1p-53},                             // half a unit: every sum a tie
        {0x1p-3, 0x1.0000000000001p-53},               // just over half a unit
        {0x1p-3, 0x1.fffffffffffffp-54},               // just under it: nothing moves
        {0.3, 0x1.5555555555555p-9},                   // a third of a binade's step
        {0x1.ffffffffffffep-3, 0x1.0000000000002p-52}, // a binade edge at once
        {0x1.23456789abcdp-40, 0x1.1111111111111p-44}, // a tiny phase and step
        {0.123456789, 0x1.999999999999ap-7},
    };
    const std::uint32_t steps[] = {1, 2, 3, 4, 5, 7, 11, 64, 1000, 100000};
    // Both forms from one start, compared to the bit (a failure stops the test).
    const auto agree = [&](const char* what, double from, double step, std::uint32_t n, bool phase) {
        const double plain = phase ? batch::PlainPhaseSums(from, step, n) : batch::PlainBeatSums(from, step, n);
        const double runs = phase ? batch::PhaseSums(from, step, n) : batch::BeatSums(from, step, n);
        EXPECT_TRUE(same(plain, runs)) << std::hexfloat << what << " " << from << " by " << step << ", " << n
                                       << " steps: " << plain << " / " << runs;
        return same(plain, runs);
    };
    for (const Sums& s : phases)
        for (const std::uint32_t n : steps)
            ASSERT_TRUE(agree("phase", s.from, s.step, n, true));
    const Sums beats[] = {
        {0.0, 0x1p-6},
        {1.0, 0x1.8p-52},                 // a tie of the unit of [1, 2)
        {1.5, 0x1p-53},                   // half a unit: every sum a tie
        {0x1.fffffffffffffp0, 0x1.8p-51}, // from just under 2
        {4096.0, 0x1.47ae147ae147bp-6},   // an hour's beats at 120 bpm, 512 frames
        {1e-300, 1e-301},                 // far down
        {0x1p-1022, 0x1p-1030},           // the smallest normal, a step below it
        {-3.0, 0x1.47ae147ae147bp-6},     // a count-in: from below beat 0
        {7.0, 0x1.fffffffffffffp-52},     // just under half a unit of [4, 8)
        {1e15, 0.1},                      // units of an eighth
    };
    for (const Sums& s : beats)
        for (const std::uint32_t n : steps)
            ASSERT_TRUE(agree("beat", s.from, s.step, n, false));
    std::mt19937_64 random(157);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> exponent(-60.0, -2.0);
    std::uniform_int_distribution<std::uint32_t> count(1, 3000);
    for (int i = 0; i < 3000; ++i)
    {
        const double phase = unit(random);
        const double step = std::exp2(exponent(random));
        // Some steps on the grids of ties: an odd number of half units of G.
        const double tied = (2.0 * std::floor(step * 0x1p52) + 1.0) * 0x1p-53;
        const std::uint32_t n = count(random);
        for (const double by : {step, tied})
        {
            ASSERT_TRUE(agree("phase", phase, by, n, true));
            ASSERT_TRUE(agree("beat", phase * std::exp2(std::floor(unit(random) * 40.0)), by, n, false));
        }
    }
}

TEST(IGenerator, ACountInRunsAsTheTransportStartedAtBeatZero)
{
    // A host's count-in: parked at beat -4 (or half a beat after), the
    // transport plays on for eight beats. Each clock runs through it as the
    // same clock runs parked four beats later and playing on from there: the
    // same cycle starts at the same points, the same phases and outputs, its
    // beat clock four beats behind, and a cycle index counted from the song
    // position four beats' cycles behind.
    struct Case
    {
        const char* name;
        SlowKind kind;
        /** Synced to entry `index` of the rate table (with `type`), or free
            at `hertz`. */
        bool synced;
        float index;
        float type;
        float hertz;
        float mode;
        bool hardFollow;
        bool controlRate;
        float startDegrees;
        /** The cycles of four beats where cycles count from beat 0. */
        float indexShift;
        /** A gate opened as the transport starts (as a chord played to the
            arpeggiator restarts its clock). */
        bool gate = false;
        /** Where the beat-0 run starts (the count-in four beats before). */
        double startBeat = 0.0;
        /** The swing's value, or 0 for none. */
        float swing = 0.0f;
    };
    const Case cases[] = {
        {"LFO, quarters from the start", SlowKind::kLFO, true, 5.0f, 0.0f, 0.0f, 1.0f, false, false, 0.0f, 0.0f},
        {"LFO, dotted eighths from the start, control rate", SlowKind::kLFO, true, 6.0f, 2.0f, 0.0f, 1.0f, false, true,
         0.0f, 0.0f},
        {"LFO, quarters on the song position, from 90 degrees", SlowKind::kLFO, true, 5.0f, 0.0f, 0.0f, 2.0f, false,
         false, 90.0f, 4.0f},
        {"LFO, quarters on the song position, started half a beat after one", SlowKind::kLFO, true, 5.0f, 0.0f, 0.0f,
         2.0f, false, false, 90.0f, 4.0f, false, 0.5},
        {"LFO, half notes on the song position, control rate", SlowKind::kLFO, true, 4.0f, 0.0f, 0.0f, 2.0f, false,
         true, 0.0f, 2.0f},
        {"LFO, triplet quarters from the start, control rate", SlowKind::kLFO, true, 5.0f, 1.0f, 0.0f, 1.0f, false,
         true, 0.0f, 0.0f},
        {"LFO, sixteenths following the position hard from a gate (the arpeggiator's clock)", SlowKind::kLFO, true,
         7.0f, 0.0f, 0.0f, 1.0f, true, true, 0.0f, 16.0f, true},
        {"LFO, sixteenths following the position hard, no gate", SlowKind::kLFO, true, 7.0f, 0.0f, 0.0f, 1.0f, true,
         true, 0.0f, 0.0f},
        {"LFO, eighths on the song position, following it hard", SlowKind::kLFO, true, 6.0f, 0.0f, 0.0f, 2.0f, true,
         false, 45.0f, 8.0f},
        {"LFO, one synced half-note cycle", SlowKind::kLFO, true, 4.0f, 0.0f, 0.0f, 0.0f, false, false, 0.0f, 0.0f},
        {"LFO, free at 3 Hz", SlowKind::kLFO, false, 0.0f, 0.0f, 3.0f, 1.0f, false, false, 0.0f, 0.0f},
        {"LFO, free at 3 Hz, control rate (its quiet blocks)", SlowKind::kLFO, false, 0.0f, 0.0f, 3.0f, 1.0f, false,
         true, 0.0f, 0.0f},
        {"Turing, eighths from the start, control rate", SlowKind::kTuring, true, 6.0f, 0.0f, 0.0f, 1.0f, false, true,
         0.0f, 0.0f},
        {"Turing, sixteenths on the song position, control rate", SlowKind::kTuring, true, 7.0f, 0.0f, 0.0f, 2.0f,
         false, true, 0.0f, 16.0f},
        {"LFO, eighths on the song position, swung", SlowKind::kLFO, true, 6.0f, 0.0f, 0.0f, 2.0f, false, false, 0.0f,
         8.0f, false, 0.0, 66.0f},
        {"LFO, eighths on the song position, following it hard, swung", SlowKind::kLFO, true, 6.0f, 0.0f, 0.0f, 2.0f,
         true, false, 45.0f, 8.0f, false, 0.0, 66.0f},
        {"LFO, sixteenths following the position hard, no gate, swung", SlowKind::kLFO, true, 7.0f, 0.0f, 0.0f, 1.0f,
         true, true, 0.0f, 0.0f, false, 0.0, 66.0f},
    };
    // 375 frames at 48 kHz and 120 bpm: 1/64 of a beat a block, exact.
    constexpr std::uint32_t kBlock = 375;
    constexpr std::uint32_t kParked = 8;
    constexpr std::uint32_t kPlayed = 8 * 64;
    struct Run
    {
        Run(const Case& c, double from) : clock(MakeSlowClock(c.kind)), driver(*clock, kBlock, 48000.0f)
        {
            driver.Prepare();
            clock->SetParameterValue(IGenerator::kMode, c.mode);
            if (c.synced)
            {
                clock->SetParameter(IGenerator::kMidiSync, 1.0f);
                clock->SetParameterValue(IGenerator::kRateSynced, c.index);
                clock->SetParameterValue(IGenerator::kRateSyncedType, c.type);
            }
            else
            {
                clock->SetParameterValue(IGenerator::kRateUnSynced, c.hertz);
            }
            clock->SetParameterValue(IGenerator::kSppHardFollow, c.hardFollow ? 1.0f : 0.0f);
            clock->SetParameterValue(IGenerator::kControlRate, c.controlRate ? 1.0f : 0.0f);
            clock->SetParameterValue(IGenerator::kPhaseInit, c.startDegrees);
            if (c.swing > 0.0f)
                clock->SetParameterValue(IGenerator::kSwing, c.swing);
            driver.songBeats = from;
            driver.Run(kParked);
            driver.context.playing = 1;
            if (c.gate)
            {
                clock->SetParameterValue(IGenerator::kGateIn, 0.0f);
                clock->SetParameterValue(IGenerator::kGateIn, 1.0f);
            }
        }
        std::unique_ptr<IGenerator> clock;
        Driver driver;
    };
    const auto compare = [&](const Case& c) {
        Run countIn(c, c.startBeat - 4.0);
        Run fromZero(c, c.startBeat);
        std::size_t countInStarts = 0;
        double beatClockApart = 0.0;
        for (std::uint32_t b = 0; b < kPlayed; ++b)
        {
            const std::size_t from = countIn.driver.trace.phase.size();
            countIn.driver.Run();
            fromZero.driver.Run();
            beatClockApart = std::max(beatClockApart,
                                      std::fabs(countIn.clock->GetBeatClock() + 4.0 - fromZero.clock->GetBeatClock()));
            if (b < kPlayed / 2)
                for (std::size_t i = from; i < countIn.driver.trace.cycleStart.size(); ++i)
                    countInStarts += countIn.driver.trace.cycleStart[i] > 0.5f ? 1 : 0;
        }
        const generatortest::Trace& got = countIn.driver.trace;
        const generatortest::Trace& want = fromZero.driver.trace;
        EXPECT_LE(beatClockApart, 1e-9) << c.name;
        ASSERT_FALSE(want.Starts().empty()) << c.name;
        ASSERT_EQ(got.Starts(), want.Starts()) << c.name << ": " << countInStarts << " cycle starts in the count-in";
        const std::size_t parked = kParked * (c.controlRate ? 1 : kBlock);
        for (std::size_t i = 0; i < got.phase.size(); ++i)
        {
            const std::string where = std::string(c.name) + ", point " + std::to_string(i);
            ASSERT_NEAR(got.phase[i], want.phase[i], 1e-6f) << where;
            ASSERT_EQ(got.cycleIndex[i] + (i < parked ? 0.0f : c.indexShift), want.cycleIndex[i]) << where;
            ASSERT_NEAR(got.outputs[0][i], want.outputs[0][i], 1e-5f) << where;
        }
    };
    for (const Case& c : cases)
        compare(c);
}
