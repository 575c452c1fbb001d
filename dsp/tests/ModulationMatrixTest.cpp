// The polyphonic modulation matrix: route sums per voice and shared, remap
// curves, destination markers, listener calls, the shared/per-voice layout
// of sources and destinations, route changes made from another thread, and
// the memory of routes that stay at 0.

#include "modsystem/PolyModulations.h"

#include "../../basictools/tests/ResidentPages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using namespace Quilvane;
using dsp::ModDestinationSet;
using dsp::PolyModulations;

constexpr std::uint32_t kRoutes = 30 * 172;

std::uint32_t AmountPosition(std::uint32_t source, std::uint32_t destination)
{
    return destination * 30 + source;
}
std::uint32_t SwitchPosition(std::uint32_t source, std::uint32_t destination)
{
    return kRoutes + AmountPosition(source, destination);
}
std::uint32_t CurvePosition(std::uint32_t source, std::uint32_t destination)
{
    return 2 * kRoutes + AmountPosition(source, destination);
}

struct RecordingListener : dsp::ModulationsListener
{
    std::vector<std::tuple<std::uint32_t, std::uint32_t, bool>> calls;
    void OnRouteChanged(std::uint32_t source, std::uint32_t destination, bool active, float) override
    {
        calls.emplace_back(source, destination, active);
    }
};

dsp::ProcessContext MatrixBlock(std::uint32_t frames = 64)
{
    dsp::ProcessContext context;
    context.frameCount = frames;
    return context;
}

class ModulationMatrix : public ::testing::Test
{
protected:
    void SetUp() override { matrix.PrepareImpl(64, 48000.0f); }

    float Voice(std::uint32_t voice, std::uint32_t destination)
    {
        return *matrix.GetVoiceDestinationBuffer(voice, destination);
    }
    float VoiceMarker(std::uint32_t voice, std::uint32_t destination)
    {
        return matrix.GetVoiceDestinationBuffer(voice, destination)[-1];
    }

    PolyModulations matrix;
};

TEST_F(ModulationMatrix, ARouteChangesItsDestinationByAmountTimesSource)
{
    struct Case
    {
        const char* what;
        std::uint32_t source;
        std::uint32_t destination;
        float amount;
        float curve;
        float sourceValue;
        float expected;
    };
    const double e = std::exp(1.0);
    const Case cases[] = {
        {"straight half", 5, 69, 0.5f, 0.0f, 0.8f, 0.4f},
        {"negative amount", 9, 83, -1.0f, 0.0f, 0.25f, -0.25f},
        {"bipolar source", 25, 14, 1.0f, 0.0f, -0.6f, -0.6f},
        {"slow-start curve", 11, 88, 1.0f, 5.0f, 0.8f, float((std::pow(e, 4.0) - 1.0) / (std::pow(e, 5.0) - 1.0))},
        {"fast-start curve", 11, 88, 0.5f, -3.0f, 0.5f,
         float(0.5 * (std::pow(e, -1.5) - 1.0) / (std::pow(e, -3.0) - 1.0))},
        {"curve keeps 1 at 1", 3, 20, 1.0f, 20.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        PolyModulations m;
        m.PrepareImpl(64, 48000.0f);
        m.ActivateVoice(3);
        m.SetParameterValue(AmountPosition(c.source, c.destination), c.amount);
        m.SetParameterValue(CurvePosition(c.source, c.destination), c.curve);
        *m.GetVoiceSourceBuffer(3, c.source) = c.sourceValue;
        m.MarkSourceChanged(c.source);
        m.AudioPass(MatrixBlock());
        const float tolerance = std::fabs(c.expected) * 2e-3f + 1e-5f;
        EXPECT_NEAR(*m.GetVoiceDestinationBuffer(3, c.destination), c.expected, tolerance) << c.what;
        EXPECT_EQ(m.GetVoiceDestinationBuffer(3, c.destination)[-1], PolyModulations::kMarker) << c.what;
        // A voice that is not active is not computed.
        EXPECT_EQ(*m.GetVoiceDestinationBuffer(4, c.destination), 0.0f) << c.what;
        // Another destination is untouched and carries no marker.
        EXPECT_EQ(*m.GetVoiceDestinationBuffer(3, c.destination + 1), 0.0f) << c.what;
        EXPECT_EQ(m.GetVoiceDestinationBuffer(3, c.destination + 1)[-1], 0.0f) << c.what;
    }
}

TEST_F(ModulationMatrix, SumsEveryRouteIntoADestination)
{
    matrix.ActivateVoice(0);
    matrix.ActivateVoice(7);
    // Per-voice LFO1 (5), the shared mod wheel (0) and Morph (17).
    matrix.SetParameterValue(AmountPosition(5, 70), 0.5f);
    matrix.SetParameterValue(AmountPosition(0, 70), 0.25f);
    matrix.SetParameterValue(AmountPosition(17, 70), -1.0f);
    *matrix.GetVoiceSourceBuffer(0, 5) = 1.0f;
    *matrix.GetVoiceSourceBuffer(7, 5) = -1.0f;
    *matrix.GetSourceBuffer(0) = 0.8f;
    *matrix.GetSourceBuffer(17) = 0.1f;
    matrix.MarkSourceChanged(0);
    matrix.MarkSourceChanged(17);
    matrix.AudioPass(MatrixBlock());
    EXPECT_NEAR(Voice(0, 70), 0.5f + 0.2f - 0.1f, 1e-6f);
    EXPECT_NEAR(Voice(7, 70), -0.5f + 0.2f - 0.1f, 1e-6f);

    // Only changed sources are recomputed: a value written without marking
    // the mod wheel changed is not seen until it is marked (LFO1 counts as
    // changed in every block).
    matrix.SetParameterValue(AmountPosition(0, 71), 1.0f);
    matrix.AudioPass(MatrixBlock());
    EXPECT_NEAR(Voice(0, 71), 0.8f, 1e-6f);
    *matrix.GetSourceBuffer(0) = 0.0f;
    *matrix.GetVoiceSourceBuffer(0, 5) = 0.0f;
    matrix.AudioPass(MatrixBlock());
    EXPECT_NEAR(Voice(0, 71), 0.8f, 1e-6f);
    // A recomputed destination reads every source's current value.
    EXPECT_NEAR(Voice(0, 70), -0.1f, 1e-6f);
    matrix.MarkSourceChanged(0);
    matrix.AudioPass(MatrixBlock());
    EXPECT_NEAR(Voice(0, 71), 0.0f, 1e-6f);
    EXPECT_NEAR(Voice(0, 70), -0.1f, 1e-6f);
}

TEST_F(ModulationMatrix, MarkersFollowNonZeroRoutes)
{
    matrix.ActivateVoice(2);
    EXPECT_FALSE(matrix.IsDestinationModulated(130));
    matrix.SetParameter(AmountPosition(0, 130), 0.75f); // amount 0.5
    EXPECT_FLOAT_EQ(matrix.GetAmount(0, 130), 0.5f);
    matrix.AudioPass(MatrixBlock());
    EXPECT_TRUE(matrix.IsDestinationModulated(130));
    // The marker stays while the route is non-zero, even when the sum is 0.
    EXPECT_EQ(*matrix.GetDestinationBuffer(130), 0.0f);
    EXPECT_EQ(VoiceMarker(2, 130), PolyModulations::kMarker);
    EXPECT_EQ(VoiceMarker(9, 130), PolyModulations::kMarker);

    // Switched off: the amount is kept, the marker drops in the next block.
    matrix.SetParameter(SwitchPosition(0, 130), 0.0f);
    EXPECT_TRUE(matrix.IsDestinationModulated(130));
    matrix.AudioPass(MatrixBlock());
    EXPECT_FALSE(matrix.IsDestinationModulated(130));
    EXPECT_EQ(VoiceMarker(2, 130), 0.0f);
    EXPECT_FLOAT_EQ(matrix.GetAmount(0, 130), 0.5f);
    EXPECT_EQ(matrix.GetParameter(SwitchPosition(0, 130)), 0.0f);
    // Switched on again: the amount contributes again.
    matrix.SetParameter(SwitchPosition(0, 130), 1.0f);
    *matrix.GetSourceBuffer(0) = 1.0f;
    matrix.MarkSourceChanged(0);
    matrix.AudioPass(MatrixBlock());
    EXPECT_TRUE(matrix.IsDestinationModulated(130));
    EXPECT_FLOAT_EQ(*matrix.GetDestinationBuffer(130), 0.5f);
}

TEST_F(ModulationMatrix, ListenersHearOnlyRoutesStartingOrStoppingToContribute)
{
    RecordingListener listener;
    matrix.AddListener(&listener);
    using Call = std::tuple<std::uint32_t, std::uint32_t, bool>;
    struct Step
    {
        const char* what;
        std::uint32_t position;
        float value;
        std::vector<Call> calls;
    };
    const Step steps[] = {
        {"amount set", AmountPosition(4, 40), 0.5f, {Call{4, 40, true}}},
        {"same amount", AmountPosition(4, 40), 0.5f, {}},
        {"another non-zero amount", AmountPosition(4, 40), -0.3f, {}},
        {"switched off", SwitchPosition(4, 40), 0.0f, {Call{4, 40, false}}},
        {"amount while off", AmountPosition(4, 40), 0.7f, {}},
        {"switched on", SwitchPosition(4, 40), 1.0f, {Call{4, 40, true}}},
        {"curve", CurvePosition(4, 40), 3.0f, {}},
        {"amount back to 0", AmountPosition(4, 40), 0.0f, {Call{4, 40, false}}},
        {"zero route switched off", SwitchPosition(6, 41), 0.0f, {}},
        {"zero route switched on", SwitchPosition(6, 41), 1.0f, {}},
    };
    for (const Step& step : steps)
    {
        listener.calls.clear();
        matrix.SetParameterValue(step.position, step.value);
        EXPECT_EQ(listener.calls, step.calls) << step.what;
    }
}

TEST_F(ModulationMatrix, EveryRoutesThreeNamesAreAppendedToWhatTheTextHeld)
{
    // A short, an empty and a long module name; texts that held nothing, a
    // short text and one long enough to live on the heap already.
    const char* const moduleNames[] = {"Modulations", "", "AModuleNameLongerThanAnyShortStringKeepsInPlace"};
    const char* const held[] = {"", "x|", "a text that is already longer than a short string|"};
    const char* const endings[] = {"_Amount", "_Activated", "_RemapCurve"};
    std::size_t compared = 0;
    for (const char* moduleName : moduleNames)
    {
        PolyModulations named(moduleName);
        for (std::uint32_t position = 0; position < 3 * kRoutes + 2; ++position)
        {
            const char* const before = held[position % 3];
            std::string name = before;
            named.GetParameterName(position, name);
            std::ostringstream expected;
            expected << before;
            if (position < 3 * kRoutes)
            {
                const std::uint32_t route = position % kRoutes;
                if (*moduleName != '\0')
                    expected << moduleName << '_';
                expected << "Dst" << route / 30 + 1 << "_Src" << route % 30 + 1 << endings[position / kRoutes];
            }
            ASSERT_EQ(expected.str(), name) << moduleName << " " << position;
            ++compared;
        }
        std::string none = "kept";
        named.GetParameterName(0xFFFFFFFFu, none);
        EXPECT_EQ("kept", none);
    }
    EXPECT_EQ(3 * (3 * kRoutes + 2), compared);
}

TEST_F(ModulationMatrix, ParametersMapNameAndReadBack)
{
    const struct
    {
        std::uint32_t position;
        const char* name;
    } names[] = {{60, "Modulations_Dst3_Src1_Amount"},
                 {kRoutes + 60, "Modulations_Dst3_Src1_Activated"},
                 {2 * kRoutes + 5159, "Modulations_Dst172_Src30_RemapCurve"},
                 {15480, ""}};
    for (const auto& n : names)
    {
        std::string name;
        matrix.GetParameterName(n.position, name);
        EXPECT_EQ(name, n.name) << n.position;
    }
    const struct
    {
        std::uint32_t position;
        float set;
        float plain;
        float readBack;
    } values[] = {
        {AmountPosition(1, 1), 0.0f, -1.0f, 0.0f},
        {AmountPosition(1, 1), 0.75f, 0.5f, 0.75f},
        {CurvePosition(1, 1), 1.0f, 20.0f, 1.0f},
        // A curve within 0.001 of straight is stored as straight.
        {CurvePosition(1, 1), 0.50001f, 0.0f, 0.5f},
    };
    for (const auto& v : values)
    {
        matrix.SetParameter(v.position, v.set);
        const float plain = v.position >= 2 * kRoutes ? matrix.GetCurve(1, 1) : matrix.GetAmount(1, 1);
        EXPECT_NEAR(plain, v.plain, 1e-5f) << v.position << " " << v.set;
        EXPECT_NEAR(matrix.GetParameter(v.position), v.readBack, 1e-6f) << v.position << " " << v.set;
    }
    EXPECT_TRUE(matrix.SetParameter(15480, 1.0f));
    EXPECT_EQ(matrix.GetParameter(15480), 0.0f);
}

TEST_F(ModulationMatrix, NewFrameCountRecomputesAllAndIdleVoicesKeepTheirValues)
{
    matrix.ActivateVoice(1);
    matrix.ActivateVoice(2);
    // Keyboard (1) is neither shared nor changed every block.
    matrix.SetParameterValue(AmountPosition(1, 30), 1.0f);
    *matrix.GetVoiceSourceBuffer(1, 1) = 0.5f;
    *matrix.GetVoiceSourceBuffer(2, 1) = 0.25f;
    matrix.AudioPass(MatrixBlock(64));
    EXPECT_FLOAT_EQ(Voice(1, 30), 0.5f);
    *matrix.GetVoiceSourceBuffer(1, 1) = 0.75f;
    matrix.AudioPass(MatrixBlock(64));
    EXPECT_FLOAT_EQ(Voice(1, 30), 0.5f); // nothing marked changed
    matrix.AudioPass(MatrixBlock(32));
    EXPECT_FLOAT_EQ(Voice(1, 30), 0.75f); // another frame count: everything

    matrix.DeactivateVoice(2);
    *matrix.GetVoiceSourceBuffer(2, 1) = 1.0f;
    matrix.MarkSourceChanged(1);
    matrix.AudioPass(MatrixBlock(32));
    EXPECT_FLOAT_EQ(Voice(2, 30), 0.25f);
}

TEST_F(ModulationMatrix, SharedLayoutFollowsSourcesAndCurrentVoice)
{
    for (std::uint32_t v : {0u, 5u})
        matrix.ActivateVoice(v);
    matrix.SetParameterValue(AmountPosition(6, 73), 1.0f); // LFO2 into a per-voice destination
    matrix.SetParameterValue(AmountPosition(6, 0), 1.0f);  // and into a shared one
    *matrix.GetVoiceSourceBuffer(0, 6) = 0.2f;
    *matrix.GetVoiceSourceBuffer(5, 6) = 0.4f;
    *matrix.GetSourceBuffer(6) = 0.9f;

    // No current voice: shared destinations and the display read the
    // shared buffers only.
    matrix.AudioPass(MatrixBlock());
    EXPECT_FLOAT_EQ(*matrix.GetDestinationBuffer(0), 0.9f);
    EXPECT_FLOAT_EQ(matrix.GetDisplayValue(73), 0.9f);
    EXPECT_FLOAT_EQ(Voice(5, 73), 0.4f);

    matrix.SetCurrentVoice(5);
    EXPECT_FLOAT_EQ(*matrix.GetDestinationBuffer(0), 0.4f);
    EXPECT_FLOAT_EQ(matrix.GetDisplayValue(73), 0.4f);
    EXPECT_FLOAT_EQ(matrix.GetDisplayValue(0), 0.4f);

    // Shared: every voice reads the one buffer; the clear flag zeroes it.
    matrix.SetSourceGlobal(6, true, false);
    matrix.AudioPass(MatrixBlock());
    EXPECT_FLOAT_EQ(Voice(0, 73), 0.9f);
    EXPECT_FLOAT_EQ(Voice(5, 73), 0.9f);
    EXPECT_FLOAT_EQ(*matrix.GetDestinationBuffer(0), 0.9f);
    matrix.SetSourceGlobal(6, false, false);
    matrix.SetSourceGlobal(6, true, true);
    EXPECT_EQ(*matrix.GetSourceBuffer(6), 0.0f);

    // A destination made shared is computed once, from the current voice.
    matrix.SetSourceGlobal(6, false, false);
    matrix.SetDestinationsGlobal(ModDestinationSet::Range(72, 74), true);
    matrix.AudioPass(MatrixBlock());
    EXPECT_FLOAT_EQ(*matrix.GetDestinationBuffer(73), 0.4f);
    EXPECT_TRUE(matrix.GetGlobalDestinations().Test(73));

    // Clearing a voice zeroes its per-voice buffers only.
    matrix.ClearVoice(5);
    EXPECT_EQ(*matrix.GetVoiceSourceBuffer(5, 6), 0.0f);
    EXPECT_EQ(*matrix.GetSourceBuffer(0), 0.0f);
}

TEST_F(ModulationMatrix, ConstructionLayout)
{
    PolyModulations fresh;
    EXPECT_EQ(fresh.GetCurrentVoice(), -1);
    EXPECT_EQ(fresh.GetActiveVoices(), 0u);
    for (std::uint32_t s = 0; s < 30; ++s)
        EXPECT_EQ(fresh.IsSourceGlobal(s), s == 0 || (s >= 17 && s <= 24)) << s;
    for (std::uint32_t d = 0; d < 172; ++d)
    {
        const bool shared = d <= 8 || (d >= 54 && d <= 56) || (d >= 66 && d <= 68) || d >= 123;
        EXPECT_EQ(fresh.GetGlobalDestinations().Test(d), shared) << d;
        EXPECT_TRUE(fresh.IsRouteEnabled(0, d));
    }
    std::uint64_t moduleSources = (1u << 25) | (1u << 26);
    for (std::uint32_t s = 5; s <= 16; ++s)
        moduleSources |= 1u << s;
    EXPECT_EQ(fresh.GetChangedSources(), moduleSources);
    fresh.PrepareImpl(64, 44100.0f);
    EXPECT_EQ(fresh.GetBlockSize(), 1u);
    // Block of each destination: one marker, one value.
    EXPECT_EQ(fresh.GetDestinationBuffer(1) - fresh.GetDestinationBuffer(0), 2);
    EXPECT_EQ(fresh.GetVoiceDestinationBuffer(1, 0) - fresh.GetVoiceDestinationBuffer(0, 0), 2 * 172);
}

TEST_F(ModulationMatrix, RoutesSetFromAnotherThreadReachTheBlocks)
{
    matrix.ActivateVoice(0);
    for (std::uint32_t s = 0; s < 30; ++s)
        *matrix.GetVoiceSourceBuffer(0, s) = 1.0f;
    for (std::uint32_t s = 0; s < 30; ++s)
        *matrix.GetSourceBuffer(s) = 1.0f;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int round = 0; round < 200; ++round)
            for (std::uint32_t s = 0; s < 30; ++s)
                matrix.SetParameterValue(AmountPosition(s, 100), (round % 2 == 0 ? 0.01f : 0.02f) * float(s + 1));
        done = true;
    });
    std::uint32_t blocks = 0;
    while (!done.load())
    {
        matrix.AudioPass(MatrixBlock());
        ++blocks;
    }
    writer.join();
    matrix.AudioPass(MatrixBlock());
    // The last round (odd) wrote 0.02 (s + 1) for every source.
    EXPECT_NEAR(Voice(0, 100), 0.02f * 465.0f, 1e-3f) << blocks;
    EXPECT_EQ(VoiceMarker(0, 100), PolyModulations::kMarker);
}

/** The pages of a matrix's route sets and of their published copies that
    hold memory (reading a set maps the shared zero page, which holds none). */
std::size_t RoutePages(const PolyModulations& m)
{
    const auto& own = m.RouteValues();
    const auto& live = m.LiveRouteValues();
    return residentpages::OwnPages(own.data(), own.size() * sizeof(float)) +
           residentpages::OwnPages(live.data(), live.size() * sizeof(float));
}

TEST(ModulationMatrixMemory, RoutesSwitchedOffOrGivenAStraightCurveTakeNoMemory)
{
    // A default patch switches routes off at amount 0 and a host may send
    // curves too small to bend: neither changes a stored value, so neither
    // brings a page of a set into memory.
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::uint32_t (*)(std::uint32_t, std::uint32_t), float>> steps;
    };
    const Case cases[] = {
        {"switched off", {{SwitchPosition, 0.0f}}},
        {"switched off and on again", {{SwitchPosition, 0.0f}, {SwitchPosition, 1.0f}}},
        {"curve below the bend", {{CurvePosition, 0.0005f}, {CurvePosition, -0.0005f}}},
    };
    for (const Case& c : cases)
    {
        PolyModulations m;
        for (std::uint32_t d = 0; d < 172; ++d)
            for (const std::uint32_t s : {25u, 26u, 28u, 29u})
                for (const auto& [position, value] : c.steps)
                    m.SetParameterValue(position(s, d), value);
        EXPECT_EQ(RoutePages(m), 0u) << c.what;
        EXPECT_EQ(m.GetCurve(26, 100), 0.0f) << c.what;
        EXPECT_EQ(m.GetEffectiveAmount(26, 100), 0.0f) << c.what;
    }
}

TEST(ModulationMatrixMemory, RoutesSetToWhatTheyHoldTakeNoMemory)
{
    // A host sends every parameter once, each at the value it holds. The
    // amounts, effective amounts, curves and curve normalisers and their
    // published copies (140 KiB a matrix) must stay out of memory, but for
    // the page of each set that holds the one route given a value.
    constexpr int kMatrices = 4;
    std::vector<std::unique_ptr<PolyModulations>> matrices;
    for (int i = 0; i < kMatrices; ++i)
    {
        matrices.push_back(std::make_unique<PolyModulations>());
        PolyModulations& m = *matrices.back();
        for (std::uint32_t p = 0; p < m.GetNumParameters(); ++p)
            m.SetParameter(p, m.GetParameter(p));
        EXPECT_EQ(RoutePages(m), 0u) << "matrix " << i << ", flooded";
        // One route of each is given an amount and a curve.
        m.SetParameterValue(AmountPosition(7, 100), 0.5f);
        m.SetParameterValue(CurvePosition(7, 100), 3.0f);
        EXPECT_EQ(RoutePages(m), 4u + 3u) << "matrix " << i << ", one route set";
    }
    // The routes flooded and the one set read back, and the set one sums.
    PolyModulations& m = *matrices.back();
    EXPECT_EQ(m.GetAmount(7, 100), 0.5f);
    EXPECT_EQ(m.GetEffectiveAmount(7, 100), 0.5f);
    EXPECT_EQ(m.GetCurve(7, 100), 3.0f);
    EXPECT_EQ(m.GetAmount(6, 100), 0.0f);
    EXPECT_EQ(m.GetCurve(7, 99), 0.0f);
    m.PrepareImpl(64, 48000.0f);
    m.ActivateVoice(2);
    *m.GetVoiceSourceBuffer(2, 7) = 0.25f;
    m.AudioPass(MatrixBlock());
    const float curved = (std::exp(3.0f * 0.25f) - 1.0f) / (std::exp(3.0f) - 1.0f);
    EXPECT_NEAR(*m.GetVoiceDestinationBuffer(2, 100), 0.5f * curved, 1e-4f);
}
} // namespace
