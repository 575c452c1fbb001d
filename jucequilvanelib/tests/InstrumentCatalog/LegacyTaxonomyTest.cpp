// The older vocabulary's renames and the subtypes suggested by old characteristics.

#include "InstrumentCatalog/LegacyTaxonomy.h"
#include "InstrumentCatalog/SoundTaxonomy.h"

#include <gtest/gtest.h>

#include <set>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
TEST(LegacyTaxonomyTables, Sizes)
{
    EXPECT_EQ(LegacyTaxonomy::TypeRenames().size(), 6u);
    EXPECT_EQ(LegacyTaxonomy::DescriptorRenames().size(), 14u);
    std::size_t subtypePairs = 0;
    for (const auto& entry : LegacyTaxonomy::SubtypeRenames())
        subtypePairs += entry.second.size();
    EXPECT_EQ(LegacyTaxonomy::SubtypeRenames().size(), 2u);
    EXPECT_EQ(subtypePairs, 9u);
    std::size_t characteristicPairs = 0;
    for (const auto& entry : LegacyTaxonomy::SubtypeFromCharacteristic())
        characteristicPairs += entry.second.size();
    EXPECT_EQ(LegacyTaxonomy::SubtypeFromCharacteristic().size(), 5u);
    EXPECT_EQ(characteristicPairs, 6u + 10u + 14u + 3u + 3u);
}

TEST(LegacyTaxonomyTables, RenamesLeadIntoTheCurrentVocabulary)
{
    // Every renamed type and subtype is a current instrument word.
    for (const auto& [old, current] : LegacyTaxonomy::TypeRenames())
        EXPECT_EQ(SoundTaxonomy::InstrumentTypes().count(current), 1u) << old;
    for (const auto& [type, renames] : LegacyTaxonomy::SubtypeRenames())
        for (const auto& [old, current] : renames)
            EXPECT_EQ(SoundTaxonomy::FindTypeOfSubtype(0, current), type) << old;
    // Only "Digital Bass" and "Ambient Pad" are suggested without being current subtypes.
    std::set<std::string> unknown;
    for (const auto& [type, table] : LegacyTaxonomy::SubtypeFromCharacteristic())
        for (const auto& [characteristic, subtype] : table)
            if (!SoundTaxonomy::FindTypeOfSubtype(0, subtype))
                unknown.insert(subtype);
    EXPECT_EQ(unknown, (std::set<std::string>{"Ambient Pad", "Digital Bass"}));
}

TEST(LegacyTaxonomyLookups, TypeAndSubtypeRenames)
{
    EXPECT_EQ(LegacyTaxonomy::RenameType("SFX"), "Sound Effects");
    EXPECT_EQ(LegacyTaxonomy::RenameType("Percussive"), "Drums");
    EXPECT_EQ(LegacyTaxonomy::RenameType("Sound Effects"), "Sound Effects");
    EXPECT_EQ(LegacyTaxonomy::RenameType("sfx"), "sfx");
    EXPECT_EQ(LegacyTaxonomy::RenameType(""), "");

    EXPECT_EQ(LegacyTaxonomy::RenameSubtype("Piano", "Grand Piano"), "Acoustic Grand");
    EXPECT_EQ(LegacyTaxonomy::RenameSubtype("Brass & Winds", "Woodwind"), "Winds Acoustic");
    EXPECT_EQ(LegacyTaxonomy::RenameSubtype("Keys", "Grand Piano"), "Grand Piano");
    EXPECT_EQ(LegacyTaxonomy::RenameSubtype("Piano", "Woodwind"), "Woodwind");
}

TEST(LegacyTaxonomyLookups, DescriptorRenamesKeepReplaceOrDrop)
{
    std::vector<std::string> converted;
    for (const char* old : {"Aggressive", "Pop/Rock", "Techno", "Hip Hop / Trap", "Woodwind", "", "long"})
        if (const auto current = LegacyTaxonomy::RenameDescriptor(old))
            converted.push_back(*current);
    EXPECT_EQ(converted, (std::vector<std::string>{"Pop", "Techno", "Hip Hop/Trap", "", "long"}));
}

TEST(LegacyTaxonomyLookups, SubtypeFromFirstKnownCharacteristic)
{
    struct Case
    {
        const char* oldType;
        std::vector<std::string> characteristics;
        std::optional<std::string> subtype;
    };
    const Case cases[] = {
        {"Lead", {"Bizarre", "Simple", "Hard"}, "Solo Lead"},
        {"Lead", {"Hard", "Simple"}, "Hard Lead"},
        {"Bass", {"Digital"}, "Digital Bass"},
        {"Pad", {"Soundtrack"}, "Evolving Pad"},
        {"SFX", {"Noise"}, "Noise"},
        {"Strings", {"Short"}, "Plucked Strings"},
        {"Lead", {"Bizarre"}, std::nullopt},
        {"Lead", {}, std::nullopt},
        {"Keys", {"Hard"}, std::nullopt},
        {"Organ", {"Long"}, std::nullopt},
        {"lead", {"Hard"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LegacyTaxonomy::FindSubtypeFromCharacteristics(c.oldType, c.characteristics), c.subtype)
            << c.oldType << " " << ::testing::PrintToString(c.characteristics);
}
} // namespace
} // namespace Quilvane::JuceQuilvaneLib
