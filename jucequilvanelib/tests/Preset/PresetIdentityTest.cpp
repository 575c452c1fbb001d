// Identity utilities: version texts, the preset-player stamp, variations from
// a stored value, file paths, numeric suffixes, the comparison of a written
// preset with its read-back copy and the slot-load preset.

#include "Preset/IPresetManager.h"
#include "Preset/PresetData.h"

#include "ScratchFolder.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

using namespace Quilvane::JuceQuilvaneLib;

TEST(PresetIdentity, VersionStringsGiveMajorAndMinor)
{
    const struct
    {
        const char* text;
        std::pair<std::int32_t, std::int32_t> version;
    } cases[] = {{"1.5", {1, 5}},        {"0.0", {0, 0}},    {"abc", {0, 0}}, {"3", {0, 0}},
                 {"2.0.2.6369", {2, 0}}, {"-1.7x", {-1, 7}}, {"", {0, 0}}};
    for (const auto& each : cases)
        EXPECT_EQ(PresetData::ParseVersionString(each.text), each.version) << each.text;
}

TEST(PresetIdentity, ThePlayerStampKeepsAFirstVersion)
{
    PresetDataId id;
    id.isFactory = true;
    PresetData::StampPwVersion(101, id, true);
    EXPECT_TRUE(id.pwVersionFirst.empty() && id.pwVersionLast.empty());
    id.pwVersionFirst = "1.0";
    PresetData::StampPwVersion(60, id, true);
    EXPECT_EQ(id.pwVersionFirst, "1.0");
    EXPECT_EQ(id.pwVersionLast, "2.0.2.6369");
    PresetDataId fresh;
    fresh.isFactory = true;
    PresetData::StampPwVersion(60, fresh, false);
    EXPECT_EQ(fresh.pwVersionFirst, "2.0.2.6369");
    EXPECT_TRUE(fresh.pwVersionLast.empty());
}

TEST(PresetIdentity, PathsAndSuffixes)
{
    PresetDataId id("Tidal Glass", "Shimmer", "Pad", "", 0);
    id.isFactory = false;
    EXPECT_EQ(PresetData::GetPresetFilePath("R", id, true).string(), "R/Factory/Tidal Glass/Shimmer");
    EXPECT_EQ(PresetData::GetPresetFilePath("R", id, false).string(), "R/User/Tidal Glass/Shimmer");
    for (const auto& [text, stripped] : std::vector<std::pair<std::string, std::string>>{
             {"Bank_12", "Bank"}, {"Bank_", "Bank_"}, {"Bank_1a", "Bank_1a"}, {"Bank", "Bank"}, {"_7", ""}})
        EXPECT_EQ(StripNumericSuffix(text), stripped) << text;
}

TEST(PresetIdentity, EquivalenceAllowsOnlyTinyValueDifferences)
{
    PresetData a;
    a.id = PresetDataId("Factory", "A", "Keys", "", 0);
    a.values = {{"Cutoff", 0.5f}};
    PresetData b = a;
    b.values["Cutoff"] = 0.500009f;
    EXPECT_TRUE(PresetData::IsEquivalentTo(a, b));
    b.values["Cutoff"] = 0.50001f;
    EXPECT_FALSE(PresetData::IsEquivalentTo(a, b));

    const auto differs = [&a](const std::function<void(PresetData&)>& change) {
        PresetData other = a;
        change(other);
        return !PresetData::IsEquivalentTo(a, other) && !PresetData::IsEquivalentTo(other, a);
    };
    EXPECT_TRUE(differs([](PresetData& p) { p.values["Extra"] = 0.0f; }));
    EXPECT_TRUE(differs([](PresetData& p) { p.textValues["T"] = "x"; }));
    EXPECT_TRUE(differs([](PresetData& p) { p.parts.emplace_back(); }));
    EXPECT_TRUE(differs([](PresetData& p) { p.subParts.emplace_back(1); }));
    EXPECT_TRUE(differs([](PresetData& p) { p.id.lastSaveTime = 5; }));
    // Members outside the identity's comparison do not count.
    PresetData other = a;
    other.id.variationIndex = 3;
    other.id.legacyType = "Other";
    EXPECT_TRUE(PresetData::IsEquivalentTo(a, other));
}

TEST(PresetIdentity, SlotLoadPresets)
{
    PresetDataId loaded("Factory", "Bass", "Bass", "", 0);
    loaded.instrumentIndex = 101;
    loaded.pwVersionLast = "5.0";
    PresetData multi;
    multi.id = PresetDataId("User", "Duo", "", "", 1);
    multi.parts = {PresetDataId("User", "A", "", "", 0), PresetDataId("User", "B", "", "", 0)};

    const PresetData second = PresetData::ForSlotLoad(loaded, multi, 2, 101);
    EXPECT_EQ(second.id.name, "Duo");
    EXPECT_EQ(second.parts[1].name, "Bass");

    PresetData single;
    single.id = PresetDataId("User", "One", "", "", 0);
    single.parts.resize(1);
    const PresetData first = PresetData::ForSlotLoad(loaded, single, 1, 101);
    EXPECT_EQ(first.id.instrumentIndex, 60);
    EXPECT_EQ(first.id.mode, 0);
    EXPECT_EQ(first.id.instrumentPart1, 101u);
    EXPECT_EQ(first.id.instrumentVersion, "5.0");
    EXPECT_THROW(PresetData::ForSlotLoad(loaded, multi, 3, 101), std::out_of_range);

    const PresetData ten = PresetData::ForSlotLoad(loaded, single, 0, 26);
    ASSERT_EQ(ten.parts.size(), 10u);
    EXPECT_EQ(ten.parts[9].instrumentIndex, 26);
    EXPECT_EQ(ten.id.mode, 1);
    const PresetData own = PresetData::ForSlotLoad(loaded, multi, 0, 101);
    EXPECT_EQ(own.id.name, "Bass");
    EXPECT_EQ(own.parts.size(), 2u);
}

TEST(PresetIdentity, AFileExistsWhereTheRelativePathLeads)
{
    BasicPresetManager manager;
    manager.mPresetsFolder = testsupport::FreshScratchFolder("exists");
    PresetDataId id("Factory", "Glass", "Keys", "", 0);
    id.instrumentIndex = 101;
    id.isFactory = true;
    EXPECT_FALSE(PresetData::PresetFileExists(manager, id));
    const std::filesystem::path path =
        std::filesystem::path(manager.mPresetsFolder) / PresetData::GetPresetRelativePath(id).string();
    EXPECT_EQ(PresetData::GetPresetRelativePath(id).parent_path().parent_path().filename().string(), "Factory");
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path.string()) << "x";
    EXPECT_TRUE(PresetData::PresetFileExists(manager, id));
    id.isFactory = false;
    EXPECT_FALSE(PresetData::PresetFileExists(manager, id));
}
