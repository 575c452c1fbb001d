// The scale quantizer's lookup (snapping, degrees, weights) and the
// oscillators' load-time tables.

#include "oscillators/VA3Osc.h"
#include "primitives/ScaleQuantizer.h"
#include "tables/OscillatorUnitTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quilvane::dsp;

TEST(ScaleQuantizer, MapsDegreesAndHighestForEachScale)
{
    struct Case
    {
        std::uint32_t mask;
        std::vector<std::uint32_t> map;
        std::vector<std::uint32_t> degrees;
        float highest;
    };
    const Case cases[] = {
        {4095, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 11},
        {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0}, 0},
        {1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0}, 0},
        {4096, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0}, 0},
        {145, {0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 12, 12}, {0, 4, 7}, 7},
        {2, {0, 1, 1, 1, 1, 1, 1, 12, 12, 12, 12, 12}, {0, 1}, 1},
        // Major scale: 0 2 4 5 7 9 11.
        {0xAB5, {0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 9, 11}, {0, 2, 4, 5, 7, 9, 11}, 11},
        // Minor pentatonic: 0 3 5 7 10.
        {0x4A9, {0, 0, 3, 3, 3, 5, 5, 7, 7, 10, 10, 10}, {0, 3, 5, 7, 10}, 10},
        // Root bit clear still keeps the root: 6 only; 3 and 9 are ties and go down.
        {64, {0, 0, 0, 0, 6, 6, 6, 6, 6, 6, 12, 12}, {0, 6}, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("mask " + std::to_string(c.mask));
        ScaleQuantizer q;
        q.SetScale(c.mask);
        EXPECT_EQ(std::vector<std::uint32_t>(q.map, q.map + 12), c.map);
        ASSERT_EQ(q.degreeCount, c.degrees.size());
        for (std::uint32_t i = 0; i < 12; ++i)
            EXPECT_EQ(q.degrees[i], i < c.degrees.size() ? c.degrees[i] : 13u) << i;
        EXPECT_FLOAT_EQ(q.lowest, 0.0f);
        EXPECT_FLOAT_EQ(q.highest, c.highest);
    }
}

TEST(ScaleQuantizer, QuantizeSnapsWithinTheOctaveForNegativeOffsetsToo)
{
    ScaleQuantizer triad;
    triad.SetScale(145);
    const std::pair<int, int> triadCases[] = {{0, 0},     {1, 0},     {2, 0},   {3, 4},     {6, 7},    {10, 12},
                                              {11, 12},   {12, 12},   {14, 12}, {-1, 0},    {-2, 0},   {-3, -5},
                                              {-12, -12}, {-13, -12}, {25, 24}, {-25, -24}, {-26, -24}};
    for (const auto& [n, expected] : triadCases)
        EXPECT_EQ(triad.Quantize(n), expected) << n;

    ScaleQuantizer root;
    root.SetScale(0);
    EXPECT_EQ(root.Quantize(7), 0);
    EXPECT_EQ(root.Quantize(-1), -12);
    ScaleQuantizer chromatic;
    chromatic.SetScale(4095);
    for (int n = -30; n <= 30; ++n)
        EXPECT_EQ(chromatic.Quantize(n), n);
}

TEST(ScaleQuantizer, DegreeWeightsByCount)
{
    struct Case
    {
        std::uint32_t mask;
        std::vector<float> weights;
    };
    const Case cases[] = {
        {145, {0.33333334f, 0.6666667f, 1.0f}},
        {0x81, {0.5f, 1.0f}},
        {0x4A9, {0.3f, 0.5f, 0.7f, 0.9f, 1.0f}},
        {0x2B5, {0.22222222f, 0.44444445f, 0.5555556f, 0.6666667f, 0.8888889f, 1.0f}},
        {0xAB5, {0.27272728f, 0.36363637f, 0.54545456f, 0.6363636f, 0.8181818f, 0.90909094f, 1.0f}},
        {1, {1.0f}},
        {0xFF, {0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        ScaleQuantizer q;
        q.SetScale(c.mask);
        q.BuildDegreeWeights();
        ASSERT_EQ(q.degreeCount, c.weights.size()) << c.mask;
        for (std::size_t i = 0; i < c.weights.size(); ++i)
            EXPECT_FLOAT_EQ(q.weights[i], c.weights[i]) << c.mask << " " << i;
    }
}

TEST(OscillatorUnitTables, ListsHaveTheirEntriesInOrder)
{
    namespace T = OscillatorUnitTables;
    EXPECT_EQ(T::kFileNameCharacters.size(), 74u);
    EXPECT_EQ(T::kTuringParameterNames[1], "Bits");
    EXPECT_EQ(T::kVA3OscParameterNames.size(), 41u);
    EXPECT_EQ(T::kRatioListA.size(), 7u);
    EXPECT_EQ(T::kRatioListB.size(), 7u);
    EXPECT_EQ(T::kCountList.size(), 10u);
    EXPECT_FLOAT_EQ(T::kRatioListC[9], 1.0f / 256);
    EXPECT_FLOAT_EQ(T::kSlotOffsets[1], 790.0f);
    EXPECT_EQ(T::kCountList[9], 256);

    // The virtual-analog oscillator's own parameters carry these names, in
    // order, after its unison child's.
    VA3Osc osc;
    const std::uint32_t first = osc.GetChildParameterCount();
    ASSERT_EQ(osc.GetNumParameters() - first, 41u);
    for (std::uint32_t i = 0; i < 41; ++i)
    {
        std::string name;
        osc.GetParameterName(first + i, name);
        const std::string expected(T::kVA3OscParameterNames[i]);
        EXPECT_EQ(name.substr(name.size() - expected.size()), expected) << i;
    }
}
