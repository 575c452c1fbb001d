// The preset record's defaults, its identity constructor, what equality
// compares, and the optional fields mirrored in an identity's metadata.

#include "Preset/PresetData.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

using namespace Quilvane::JuceQuilvaneLib;

TEST(PresetRecord, BlankIdentityHoldsTheDefaultsOlderArchivesRelyOn)
{
    const PresetDataId id;
    for (const std::string* text :
         {&id.name, &id.packName, &id.soundDesigner, &id.comment, &id.instrumentVersion, &id.auxiliaryText,
          &id.originalPackName, &id.originalPresetName, &id.pwVersionFirst, &id.pwVersionLast, &id.instVersionPart1,
          &id.instVersionPart2, &id.artist, &id.subtype, &id.type, &id.sourceVersion})
        EXPECT_TRUE(text->empty());
    EXPECT_EQ(id.legacyType, "Unknown");
    EXPECT_EQ(id.legacyCategory, "Custom");
    for (std::int64_t zero :
         {std::int64_t{id.instrumentIndex}, std::int64_t{id.flagA}, std::int64_t{id.flagB}, std::int64_t{id.flagC},
          std::int64_t{id.mode}, std::int64_t{id.playlistPreset}, std::int64_t{id.instrumentPart1},
          std::int64_t{id.instrumentPart2}, static_cast<std::int64_t>(id.lastSaveTime), std::int64_t{id.loadMarker}})
        EXPECT_EQ(zero, 0);
    for (std::int32_t none : {id.variationIndex, id.hardwareVersion, id.isInitPreset, id.instrumentPart1VariationIdx,
                              id.instrumentPart2VariationIdx})
        EXPECT_EQ(none, -1);
    EXPECT_FALSE(id.isFactory || id.isFavorite || id.originalFactory || id.isConvertedToMulti || id.fromState);
    EXPECT_TRUE(id.legacyCharacteristics.empty() && id.productIds.empty() && id.metadata.empty() &&
                id.characteristics.empty());

    const PresetData record;
    EXPECT_TRUE(record.values.empty() && record.textValues.empty() && record.parts.empty() && record.subParts.empty());
    EXPECT_EQ(record.id, PresetDataId());
}

TEST(PresetRecord, IdentityConstructorSetsItsFiveMembersOnly)
{
    const PresetDataId id("Pack", "Name", "Bass", "Someone", 1);
    EXPECT_EQ(id.packName, "Pack");
    EXPECT_EQ(id.name, "Name");
    EXPECT_EQ(id.type, "Bass");
    EXPECT_EQ(id.soundDesigner, "Someone");
    EXPECT_EQ(id.mode, 1);
    PresetDataId expected;
    expected.packName = "Pack";
    expected.name = "Name";
    expected.type = "Bass";
    expected.soundDesigner = "Someone";
    expected.mode = 1;
    EXPECT_EQ(id, expected);
}

TEST(PresetRecord, EqualityIgnoresTheInMemoryMembers)
{
    PresetDataId a;
    PresetDataId b;
    b.fromState = true;
    b.sourceVersion = "1.2";
    b.loadMarker = 7;
    b.isConvertedToMulti = true;
    b.legacyCategory = "Other";
    EXPECT_EQ(a, b);
    b.flagC = 1;
    EXPECT_NE(a, b);
    b = a;
    b.characteristics["Mood"] = {"Dark"};
    EXPECT_NE(a, b);
}

TEST(PresetMetadata, SyncWritesEachMirroredMemberOnlyWhenItHasAValue)
{
    PresetDataId id;
    id.metadata = {{"Tags", "a;b"}, {"PlaylistPreset", "4"}, {"Custom", "kept"}, {"Artist", "stale"}};
    id.instrumentPart1 = 3;
    id.originalFactory = false;
    id.hardwareVersion = 2;
    id.characteristics = {{"Timbre", {}}, {"Mood", {"Dark", "Soft"}}};
    id.SyncMetadata();
    const std::map<std::string, std::string> expected{{"Custom", "kept"},
                                                      {"InstrumentPart1", "3"},
                                                      {"InstVersionPart1", ""},
                                                      {"HardwareVersion", "2"},
                                                      {"Characteristics", "Mood,Dark|Soft;Timbre,;"}};
    EXPECT_EQ(id.metadata, expected);
}

TEST(PresetMetadata, MirroredMembersReadBackFromTheirKeys)
{
    PresetDataId written;
    written.playlistPreset = 2;
    written.instrumentPart1 = 60;
    written.instrumentPart2 = 4000000000u;
    written.instVersionPart2 = "2.1";
    written.instrumentPart1VariationIdx = 3;
    written.pwVersionFirst = "1.0";
    written.pwVersionLast = "2.0";
    written.originalPackName = "Pack";
    written.originalPresetName = "Origin";
    written.originalFactory = true;
    written.artist = "Artist";
    written.subtype = "Sub";
    written.type = "Type";
    written.characteristics = {{"Mood", {"Dark", "Soft"}}, {"Timbre", {}}};
    written.hardwareVersion = 5;
    written.isInitPreset = 0;
    written.SyncMetadata();
    PresetDataId read;
    read.metadata = written.metadata;
    read.ReadMirroredMembers();
    EXPECT_EQ(read, written);
}

TEST(PresetMetadata, StoredOriginalFactoryIsTrueAboveZero)
{
    for (const auto& [text, expected] : {std::pair{"0", false}, std::pair{"2", true}, std::pair{"-1", false}})
    {
        PresetDataId id;
        id.metadata["OriginalFactory"] = text;
        id.ReadMirroredMembers();
        EXPECT_EQ(id.originalFactory, expected) << text;
    }
}

TEST(PresetMetadata, ANonNumericIntegerTextThrowsTheStandardError)
{
    for (const auto& [key, text] :
         {std::pair{"PlaylistPreset", "x"}, std::pair{"HardwareVersion", ""}, std::pair{"InstrumentPart1", "-1"},
          std::pair{"InstrumentPart2", "99999999999"}, std::pair{"IsInitPreset", "99999999999"}})
    {
        PresetDataId id;
        id.metadata[key] = text;
        EXPECT_ANY_THROW(id.ReadMirroredMembers()) << key << "=" << text;
    }
    PresetDataId id;
    id.metadata["PlaylistPreset"] = "x";
    EXPECT_THROW(id.ReadMirroredMembers(), std::invalid_argument);
}

TEST(PresetMetadata, CharacteristicsTextSkipsEmptyPieces)
{
    std::map<std::string, std::vector<std::string>> map;
    PresetDataId::DecodeCharacteristics("Mood,Dark|Soft;;Timbre", map);
    const std::map<std::string, std::vector<std::string>> expected{{"Mood", {"Dark", "Soft"}}, {"Timbre", {}}};
    EXPECT_EQ(map, expected);

    map = {{"Mood", {"Old"}}, {"Keep", {"x"}}};
    PresetDataId::DecodeCharacteristics(";,;Mood,A,B|C;|;Mood,New||;", map);
    const std::map<std::string, std::vector<std::string>> replaced{{"Mood", {"New"}}, {"Keep", {"x"}}, {"|", {}}};
    EXPECT_EQ(map, replaced);
}

TEST(PresetMetadata, ASeparatorInsideACharacteristicDoesNotSurvive)
{
    PresetDataId id;
    id.characteristics = {{"Mood", {"Dark;Soft"}}};
    id.SyncMetadata();
    PresetDataId read;
    read.metadata = id.metadata;
    read.ReadMirroredMembers();
    EXPECT_NE(read.characteristics, id.characteristics);
}

TEST(PresetRecord, CleaningSetsInfiniteAndNotANumberValuesToZero)
{
    PresetData record;
    record.values = {{"a", std::numeric_limits<float>::infinity()},
                     {"b", -std::numeric_limits<float>::infinity()},
                     {"c", std::numeric_limits<float>::quiet_NaN()},
                     {"d", 0.25f},
                     {"e", std::numeric_limits<float>::max()}};
    record.CleanValues();
    const std::map<std::string, float> expected{
        {"a", 0.0f}, {"b", 0.0f}, {"c", 0.0f}, {"d", 0.25f}, {"e", std::numeric_limits<float>::max()}};
    EXPECT_EQ(record.values, expected);
}
