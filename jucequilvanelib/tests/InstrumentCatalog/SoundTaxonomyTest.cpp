// The instrument and effect vocabularies and the lookups on them.

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "InstrumentCatalog/SoundTaxonomy.h"

#include <gtest/gtest.h>

#include <set>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr std::uint32_t kEffectIndex = 20;
constexpr std::uint32_t kInstrumentIndex = InstrumentCatalog::kProductIndex;

std::size_t ValueCount(const SoundTaxonomy::WordTable& table)
{
    std::size_t count = 0;
    for (const auto& entry : table)
        count += entry.second.size();
    return count;
}

TEST(SoundTaxonomyTables, Sizes)
{
    struct Case
    {
        const char* name;
        const SoundTaxonomy::WordTable& table;
        std::size_t keys;
        std::size_t values;
    };
    const Case cases[] = {
        {"instrument types", SoundTaxonomy::InstrumentTypes(), 15, 76},
        {"effect types", SoundTaxonomy::EffectTypes(), 18, 132},
        {"instrument descriptors", SoundTaxonomy::InstrumentDescriptors(), 3, 46 + 51 + 25},
        {"effect descriptors", SoundTaxonomy::EffectDescriptors(), 3, 39 + 51 + 27},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.table.size(), c.keys) << c.name;
        EXPECT_EQ(ValueCount(c.table), c.values) << c.name;
    }
    EXPECT_EQ(SoundTaxonomy::InstrumentDescriptors().at("Genres").size(), 51u);
    EXPECT_EQ(SoundTaxonomy::EffectDescriptors().at("Styles").size(), 27u);
}

TEST(SoundTaxonomyTables, KeysInByteOrderAndListsAsGiven)
{
    EXPECT_EQ(SoundTaxonomy::GetTypeNames(SoundFamily::Effect),
              (std::vector<std::string>{"Custom", "Delay", "Distortion", "Dynamics", "EQ", "Experimental", "FX Chain",
                                        "Filter", "Modulation", "Other", "Pitch", "Reverb", "Rhythmic", "Stereo",
                                        "Template", "Texture", "Transition", "Utilities"}));
    EXPECT_EQ(SoundTaxonomy::GetSubtypes(SoundFamily::Instrument, "Pad"),
              (std::vector<std::string>{"Choir", "Atmosphere", "Classic Synth Pad", "Evolving Pad", "Bright Pad",
                                        "Strings Pad"}));
    EXPECT_EQ(SoundTaxonomy::InstrumentDescriptors().at("Characteristics").at(2), " Ad Libs");
}

TEST(SoundTaxonomyTables, DisplayOrderHoldsTheInstrumentTypes)
{
    const std::vector<std::string>& order = SoundTaxonomy::InstrumentTypeOrder();
    EXPECT_EQ(order.front(), "Bass");
    EXPECT_EQ(order.back(), "Template");
    const std::vector<std::string> names = SoundTaxonomy::GetTypeNames(SoundFamily::Instrument);
    EXPECT_EQ(std::set<std::string>(order.begin(), order.end()), std::set<std::string>(names.begin(), names.end()));
    EXPECT_EQ(order.size(), names.size());
}

TEST(SoundTaxonomyTables, NoValueInTwoGroupsOfOneFamily)
{
    for (const SoundFamily family : {SoundFamily::Instrument, SoundFamily::Effect})
    {
        std::set<std::string> seen;
        for (const auto& [group, values] : SoundTaxonomy::GetDescriptorTable(family))
            for (const std::string& value : values)
                EXPECT_TRUE(seen.insert(value).second) << group << ": " << value;
    }
}

TEST(SoundTaxonomyFamilies, FamilyOfCatalogIndexes)
{
    EXPECT_EQ(SoundTaxonomy::FamilyOf(kEffectIndex), SoundFamily::Effect);
    EXPECT_EQ(SoundTaxonomy::FamilyOf(104), SoundFamily::Effect);
    EXPECT_EQ(SoundTaxonomy::FamilyOf(101), SoundFamily::Instrument);
    EXPECT_EQ(SoundTaxonomy::FamilyOf(105), SoundFamily::Instrument);
    EXPECT_EQ(SoundTaxonomy::FamilyOf(4000000000u), SoundFamily::Instrument);
    EXPECT_EQ(SoundTaxonomy::ProductFamily(), SoundFamily::Instrument);
    EXPECT_EQ(&SoundTaxonomy::GetTypeTable(SoundFamily::Effect), &SoundTaxonomy::EffectTypes());
    EXPECT_EQ(&SoundTaxonomy::GetDescriptorTable(SoundFamily::Instrument), &SoundTaxonomy::InstrumentDescriptors());
}

TEST(SoundTaxonomyLookups, TypeOfSubtype)
{
    struct Case
    {
        std::uint32_t index;
        const char* subtype;
        std::optional<std::string> type;
    };
    const Case cases[] = {
        {kEffectIndex, "Doubler", "Delay"},
        {kEffectIndex, "Enhancer", "Other"},
        {kEffectIndex, "Template", "Other"},
        {kEffectIndex, "Hybrid", std::nullopt},
        {kInstrumentIndex, "Hybrid", "Piano"},
        {kInstrumentIndex, "Hard Bass", "Bass"},
        {kInstrumentIndex, "hard bass", std::nullopt},
        {kInstrumentIndex, "Hard Bass ", std::nullopt},
        {kInstrumentIndex, "Doubler", std::nullopt},
        {105, "Drone", "Sound Effects"},
        {kInstrumentIndex, "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoundTaxonomy::FindTypeOfSubtype(c.index, c.subtype), c.type) << c.index << " " << c.subtype;
}

TEST(SoundTaxonomyLookups, SubtypesOfUnknownOrEmptyTypes)
{
    for (const char* type : {"Custom", "Template", "Brass", "bass", ""})
        EXPECT_TRUE(SoundTaxonomy::GetSubtypes(SoundFamily::Instrument, type).empty()) << type;
    EXPECT_TRUE(SoundTaxonomy::GetSubtypes(SoundFamily::Effect, "Bass").empty());
    EXPECT_EQ(SoundTaxonomy::GetSubtypes(SoundFamily::Effect, "Transition"),
              (std::vector<std::string>{"Sweeps", "Risers"}));
}

TEST(SoundTaxonomyLookups, SortTypesForDisplay)
{
    EXPECT_EQ(SoundTaxonomy::SortTypesForDisplay({"Template", "Bass", "Delay", "Keys"}),
              (std::vector<std::string>{"Bass", "Keys", "Template"}));
    EXPECT_EQ(SoundTaxonomy::SortTypesForDisplay({"Pad", "Pad", "Electric Piano", "Bass"}),
              (std::vector<std::string>{"Bass", "Pad", "Electric Piano"}));
    EXPECT_TRUE(SoundTaxonomy::SortTypesForDisplay({}).empty());
}

TEST(SoundTaxonomyLookups, DescriptorGroups)
{
    struct Case
    {
        SoundFamily family;
        const char* value;
        const char* group;
    };
    const Case cases[] = {
        {SoundFamily::Instrument, "Hip Hop/Trap", "Genres"},
        {SoundFamily::Instrument, "Hip Hop / Trap", "Characteristics"},
        {SoundFamily::Effect, "Hip Hop / Trap", "Genres"},
        {SoundFamily::Instrument, "Warm", "Styles"},
        {SoundFamily::Effect, "Wide", "Styles"},
        {SoundFamily::Instrument, " Ad Libs", "Characteristics"},
        {SoundFamily::Instrument, "Latin", "Genres"},
        {SoundFamily::Effect, "Latin", "Characteristics"},
        {SoundFamily::Effect, "Neo-Classical", "Genres"},
        {SoundFamily::Instrument, "Unknown", "Characteristics"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoundTaxonomy::GetDescriptorGroup(c.family, c.value), c.group) << c.value;
}

TEST(SoundTaxonomyLookups, KeepAllowedDescriptors)
{
    const SoundTaxonomy::WordTable preset{{"Genres", {"Techno", "Latin", "Techno", "Hip Hop/Trap"}},
                                          {"Characteristics", {"Ad Libs", " Ad Libs", "Bass"}},
                                          {"Mood", {"Anything"}},
                                          {"Styles", {}}};
    EXPECT_EQ(
        SoundTaxonomy::KeepAllowedDescriptors(SoundFamily::Effect, preset),
        (SoundTaxonomy::WordTable{
            {"Genres", {"Techno", "Techno"}}, {"Characteristics", {"Bass"}}, {"Mood", {"Anything"}}, {"Styles", {}}}));
    EXPECT_EQ(SoundTaxonomy::KeepAllowedDescriptors(SoundFamily::Instrument, preset),
              (SoundTaxonomy::WordTable{{"Genres", {"Techno", "Latin", "Techno", "Hip Hop/Trap"}},
                                        {"Characteristics", {" Ad Libs"}},
                                        {"Mood", {"Anything"}},
                                        {"Styles", {}}}));
}
} // namespace
} // namespace Quilvane::JuceQuilvaneLib
