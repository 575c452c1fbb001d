// The catalog's rows, display names, lookups by name and alias, and side tables.

#include "InstrumentCatalog/InstrumentCatalog.h"

#include <gtest/gtest.h>

#include <set>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
namespace Catalog = InstrumentCatalog;

TEST(InstrumentCatalogNames, DisplayNamesWithAndWithoutVersion)
{
    struct Case
    {
        std::uint32_t index;
        const char* withVersion;
        const char* withoutVersion;
    };
    const Case cases[] = {
        {0, "", ""},
        {1, "Patchwell 4", "Patchwell "},
        {60, "Patchwell V", "Patchwell V"}, // versionless, although its version is 5
        {101, "Orvella", "Orvella"},
        {105, "", ""},
        {4000000000u, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(Catalog::GetDisplayName(c.index, true), c.withVersion);
        EXPECT_EQ(Catalog::GetDisplayName(c.index, false), c.withoutVersion);
    }
}

TEST(InstrumentCatalogNames, VersionShowsFromTwoOnAndNeverOnVersionlessRows)
{
    for (std::uint32_t index = 1; index < Catalog::kRowCount; ++index)
    {
        SCOPED_TRACE(index);
        const InstrumentCatalogEntry row = Catalog::GetEntry(index);
        const std::string bare = row.name + row.suffix;
        EXPECT_EQ(Catalog::GetDisplayName(index, false), bare);
        const bool showsVersion = !Catalog::HasVersionlessName(index) && row.majorVersion >= 2;
        EXPECT_EQ(Catalog::GetDisplayName(index, true), showsVersion ? bare + std::to_string(row.majorVersion) : bare);
    }
}

TEST(InstrumentCatalogNames, EveryVersionedDisplayNameFindsItsOwnRow)
{
    // The versioned display names are all different, so each leads back to its row.
    for (std::uint32_t index = 1; index < Catalog::kRowCount; ++index)
        EXPECT_EQ(Catalog::IndexFromName(Catalog::GetDisplayName(index, true)), index) << index;
}

TEST(InstrumentCatalogNames, IndexFromNameMatchesWholeVersionedNamesOnly)
{
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"", 0},           {"Patchwell", 0},   {"Patchwell V", 60}, {"Patchwell 4", 1},
        {"Patchwell ", 0}, {"patchwell v", 0}, {"Orvella", 101},    {"Orvella ", 0},
    };
    for (const auto& [text, index] : cases)
        EXPECT_EQ(Catalog::IndexFromName(text), index) << '"' << text << '"';
}

TEST(InstrumentCatalogRows, FixedRowsAndEmptyRow)
{
    const InstrumentCatalogEntry empty = Catalog::GetEntry(0);
    EXPECT_TRUE(empty.name.empty() && empty.id.empty() && empty.suffix.empty() && empty.altId.empty());
    EXPECT_EQ(empty.majorVersion, 0);
    EXPECT_EQ(empty.category, 0);

    const InstrumentCatalogEntry product = Catalog::GetEntry(Catalog::kProductIndex);
    EXPECT_EQ(product.name, "Orvella");
    EXPECT_EQ(product.majorVersion, 2);
    EXPECT_EQ(product.category, 7);
    EXPECT_EQ(Catalog::GetEntry(1).majorVersion, 4);
    EXPECT_EQ(Catalog::GetEntry(60).majorVersion, 5);
    EXPECT_EQ(Catalog::GetEntry(1).category, 8);
    EXPECT_EQ(Catalog::GetEntry(60).category, 8);

    EXPECT_EQ(Catalog::GetEntry(105).name, "");
    EXPECT_EQ(Catalog::GetCategoryCode(105), 0);
    EXPECT_EQ(Catalog::GetName(105), "");
}

TEST(InstrumentCatalogRows, CategoryCountsSuffixesAndIds)
{
    std::map<std::int32_t, int> categories;
    std::map<std::string, int> suffixes;
    std::set<std::uint32_t> withoutAltId;
    std::set<std::uint32_t> withoutVersion;
    for (std::uint32_t index = 0; index < Catalog::kRowCount; ++index)
    {
        const InstrumentCatalogEntry row = Catalog::GetEntry(index);
        ++categories[row.category];
        ++suffixes[row.suffix];
        if (row.altId.empty())
            withoutAltId.insert(index);
        if (row.majorVersion == 0)
            withoutVersion.insert(index);
        else
            EXPECT_TRUE(row.majorVersion >= 1 && row.majorVersion <= 6) << index;
        if (row.category == Catalog::kEffectCategory)
        {
            EXPECT_EQ(row.suffix, "") << index;
        }
        if (index != 0)
        {
            EXPECT_FALSE(row.id.empty()) << index;
            EXPECT_EQ(row.id.find_first_of(" -_"), std::string::npos) << index;
        }
    }
    const std::map<std::int32_t, int> expectedCategories{{0, 6}, {1, 19}, {2, 12}, {3, 9},  {4, 4}, {5, 1},
                                                         {6, 1}, {7, 12}, {8, 2},  {9, 37}, {10, 2}};
    EXPECT_EQ(categories, expectedCategories);
    EXPECT_EQ(suffixes, (std::map<std::string, int>{{"", 55}, {" ", 1}, {" V", 49}}));
    EXPECT_EQ(Catalog::GetEntry(1).suffix, " ");
    EXPECT_EQ(withoutAltId, (std::set<std::uint32_t>{0, 19, 20, 21, 34, 69, 71}));
    EXPECT_EQ(withoutVersion.size(), 2u);
    EXPECT_EQ(withoutVersion.count(0), 1u);
    for (const std::uint32_t index : {0u, 10u, 34u, 39u, 50u, 71u})
        EXPECT_EQ(Catalog::GetCategoryCode(index), 0) << index;
    for (const std::uint32_t index : {48u, 67u})
        EXPECT_EQ(Catalog::GetCategoryCode(index), 10) << index;
}

TEST(InstrumentCatalogEffects, EffectIndexesInAscendingOrder)
{
    const std::vector<std::string> expected{"20", "24", "29", "30", "31", "32",  "33", "40", "41", "42",
                                            "43", "44", "45", "46", "47", "49",  "54", "55", "56", "61",
                                            "62", "63", "64", "74", "76", "79",  "80", "81", "83", "85",
                                            "89", "90", "93", "95", "99", "100", "104"};
    EXPECT_EQ(Catalog::GetIndexesOfCategory9(), expected);
    for (const std::string& index : expected)
        EXPECT_TRUE(Catalog::IsEffect(static_cast<std::uint32_t>(std::stoul(index)))) << index;
    EXPECT_FALSE(Catalog::IsEffect(0));
    EXPECT_FALSE(Catalog::IsEffect(Catalog::kProductIndex));
    EXPECT_FALSE(Catalog::IsEffect(105));
}

TEST(InstrumentCatalogSideTables, OnlyThisProductUsesSamples)
{
    for (const std::uint32_t index : {0u, 1u, 60u, 100u, 104u, 105u})
        EXPECT_FALSE(UsesSamples(index)) << index;
    EXPECT_TRUE(UsesSamples(Catalog::kProductIndex));
}

TEST(InstrumentCatalogSideTables, VersionlessSet)
{
    const std::set<std::uint32_t> expected{15, 22, 48, 60, 66, 71, 77, 78, 82, 84, 86, 96, 101};
    for (std::uint32_t index = 0; index < 110; ++index)
        EXPECT_EQ(Catalog::HasVersionlessName(index), expected.count(index) == 1) << index;
}

TEST(InstrumentCatalogSideTables, ShortNamesAndAliases)
{
    std::set<std::uint32_t> keys;
    std::set<std::string> values;
    for (const auto& [index, shortName] : Catalog::ShortNames())
    {
        keys.insert(index);
        values.insert(shortName);
        EXPECT_EQ(Catalog::GetShortName(index), shortName);
    }
    EXPECT_EQ(keys, (std::set<std::uint32_t>{11, 60, 69, 77, 78, 82, 84, 86, 96, 101}));
    EXPECT_EQ(values.size(), keys.size()) << "every short name leads back to one row";

    EXPECT_EQ(Catalog::GetShortName(60), "Multi");
    EXPECT_EQ(Catalog::GetShortName(69), "Sampler");
    EXPECT_EQ(Catalog::GetShortName(1), "Patchwell");
    EXPECT_EQ(Catalog::GetShortName(200), "");

    EXPECT_EQ(Catalog::FindByAlias("Multi"), "Patchwell");
    EXPECT_EQ(Catalog::FindByAlias(Catalog::GetShortName(101)), "Orvella");
    EXPECT_EQ(Catalog::FindByAlias("Patchwell V"), "Patchwell V");
    EXPECT_EQ(Catalog::FindByAlias("multi"), "multi");
    EXPECT_EQ(Catalog::FindByAlias(""), "");
}

TEST(InstrumentCatalogSideTables, SuccessorsGiveOneStep)
{
    EXPECT_EQ(Catalog::Successors().size(), 11u);
    EXPECT_EQ(Catalog::GetSuccessor(1), 60u);
    EXPECT_EQ(Catalog::GetSuccessor(16), 28u);
    EXPECT_EQ(Catalog::GetSuccessor(28), 73u);
    EXPECT_EQ(Catalog::GetSuccessor(60), std::nullopt);
    EXPECT_EQ(Catalog::GetSuccessor(105), std::nullopt);
}

TEST(InstrumentCatalogSideTables, FormerDisplayNamesLeadToCurrentRows)
{
    ASSERT_EQ(Catalog::FormerDisplayNames().size(), 3u);
    EXPECT_EQ(Catalog::FormerDisplayNames().at("Patchwell 4"), "Patchwell V");
    std::set<std::uint32_t> rows;
    for (const auto& [former, current] : Catalog::FormerDisplayNames())
    {
        EXPECT_EQ(Catalog::IndexFromName(former) == 0, former != "Patchwell 4") << former;
        rows.insert(Catalog::IndexFromName(current));
    }
    EXPECT_EQ(rows, (std::set<std::uint32_t>{46, 51, 60}));
}
} // namespace
} // namespace Quilvane::JuceQuilvaneLib
