// Instrument variations and browser positions, slot prefixes and effect selectors.

#include "InstrumentCatalog/CatalogVariations.h"
#include "InstrumentCatalog/InstrumentCatalog.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
namespace Catalog = InstrumentCatalog;

TEST(CatalogVariationTable, EntriesByIndex)
{
    const std::vector<std::string> stereoMono{"Stereo", "Mono"};
    const std::vector<std::string> threeWays{"Stereo", "MonoToStereo", "Mono"};
    const std::vector<std::string> toStereo{"Stereo", "MonoToStereo"};
    std::map<std::uint32_t, std::vector<std::string>> expected{
        {0, {"Undefined"}},
        {16, {"Piano Upright", "Piano Grand"}},
        {28, {"Piano Upright", "Piano Grand"}},
        {26, {Catalog::GetName(26), Catalog::GetName(26), Catalog::GetName(26)}}};
    for (const std::uint32_t index : {20u, 29u, 30u, 33u, 40u, 41u, 42u, 44u, 45u, 46u, 54u, 55u, 56u, 61u, 63u, 64u})
        expected[index] = stereoMono;
    for (const std::uint32_t index : {79u, 90u, 99u})
        expected[index] = threeWays;
    for (const std::uint32_t index : {95u, 100u, 104u})
        expected[index] = toStereo;

    std::map<std::uint32_t, std::vector<std::string>> actual;
    for (const auto& [index, entry] : Catalog::Variations())
    {
        actual[index] = entry.names;
        EXPECT_FALSE(entry.visibleInBrowser) << index;
        if (index != 0 && index != 16 && index != 26 && index != 28)
        {
            EXPECT_EQ(entry.parameterName, "Variations") << index;
            EXPECT_TRUE(Catalog::IsEffect(index)) << index;
        }
    }
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(Catalog::Variations().at(0).parameterName, "");
    EXPECT_FALSE(Catalog::Variations().at(26).parameterName.empty());
    EXPECT_EQ(Catalog::Variations().count(Catalog::kProductIndex), 0u);
    EXPECT_EQ(&InstrumentVariationTable(), &Catalog::Variations());
}

TEST(CatalogVariationPositions, CountIncludesIndexZeroOnce)
{
    const std::pair<std::vector<std::string>, std::int32_t> cases[] = {
        {{}, 1}, {{"20", "5", "20"}, 3}, {{"0", "5"}, 2}, {{" 7", "7abc", "300"}, 3}, {{"-4"}, 2}};
    for (const auto& [list, count] : cases)
        EXPECT_EQ(Catalog::CountVariations(list), count) << ::testing::PrintToString(list);
}

TEST(CatalogVariationPositions, PositionsAndLabels)
{
    const std::vector<std::string> list{"5", "20", "200"};
    struct Case
    {
        std::uint32_t index;
        std::int32_t variation;
        std::int32_t position;
        std::string label;
    };
    const Case cases[] = {
        {0, 0, 0, ""},
        {5, 0, 1, Catalog::GetName(5)},
        {20, 0, 2, Catalog::GetName(20)},
        // The table's entries are not shown as several positions: every variation answers
        // the index's first position and the row's name.
        {20, 1, 2, Catalog::GetName(20)},
        {20, -1, 2, Catalog::GetName(20)},
        {20, 7, 2, Catalog::GetName(20)},
        {200, 0, 3, ""}, // listed but no row
        {7, 0, 0, ""},   // not listed
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.index << " variation " << c.variation);
        const VariationPosition result = Catalog::GetVariationPosition(list, c.index, c.variation);
        EXPECT_EQ(result.position, c.position);
        EXPECT_EQ(result.label, c.label);
    }
}

TEST(CatalogVariationPositions, TextThatIsNoNumberIsRefused)
{
    EXPECT_THROW(Catalog::CountVariations({"20", "abc"}), std::invalid_argument);
    EXPECT_THROW(Catalog::GetVariationPosition({""}, 0, 0), std::invalid_argument);
}

TEST(CatalogSlotPrefixes, PrefixAndLabelBySlotAndInstrument)
{
    struct Case
    {
        std::uint32_t n;
        std::uint32_t index;
        const char* prefix;
        const char* label;
    };
    const Case cases[] = {
        {0, 60, "", ""},
        {2, 60, "_Slot2_", "Part 2"},
        {1, 1, "_Slot1_", "Part 1"},
        {3, 50, "_Slot3_", "Part 3"},
        {0, 50, "", ""},
        {0, 4, "Patch0_", "Patch 1"},
        {0, 7, "PROG0_", "Upper"},
        {3, 7, "PROG3_", "Lower"},
        {3, 13, "Voice3_", "Voice 4"},
        {0, 26, "Voice0_", "Voice 1"},
        {5, 2, "", ""},
        {0, 2, "", ""},
        {1, 101, "", ""},
        {1, 105, "", ""},
        {4294967295u, 4, "Patch4294967295_", "Patch 4294967296"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "slot " << c.n << " of " << c.index);
        const auto [prefix, label] = Catalog::GetSlotParamPrefix(c.n, c.index);
        EXPECT_EQ(prefix, c.prefix);
        EXPECT_EQ(label, c.label);
    }
}

TEST(CatalogFxSelectors, DefaultPositionsByInstrument)
{
    using Pair = std::pair<std::int32_t, std::int32_t>;
    std::map<std::uint32_t, Pair> expected{{0, {0, 0}}};
    for (const std::uint32_t index : {9u, 12u, 23u, 88u})
        expected[index] = {6, 4};
    for (const std::uint32_t index : {11u, 14u, 18u, 38u, 57u, 87u, 98u, 103u})
        expected[index] = {4, 7};
    for (const std::uint32_t index : {13u, 27u, 36u})
        expected[index] = {5, 4};
    for (const std::uint32_t index : {17u, 59u})
        expected[index] = {5, 6};
    for (std::uint32_t index = 0; index < 120; ++index)
    {
        const auto found = expected.find(index);
        EXPECT_EQ(Catalog::GetDefaultFxSelectors(index), found != expected.end() ? found->second : Pair(5, 7)) << index;
    }
}
} // namespace
} // namespace Quilvane::JuceQuilvaneLib
