// Preset files: the head-only identity read and its reports, the repair of a
// file renamed on disk (and a repair that cannot write, which must leave the
// file as it was), and the favourite side files of factory presets.

#include "Preset/PresetData.h"
#include "Preset/PresetTextArchive.h"

#include "FileSizeLimit.h"

#include "LogLinesCapture.h"
#include "ScratchFolder.h"
#include "Unprivileged.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using namespace Quilvane::JuceQuilvaneLib;
namespace stdfs = std::filesystem;

namespace
{
std::string FileBytes(const stdfs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteBytes(const stdfs::path& path, const std::string& bytes)
{
    stdfs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

/** Writes the preset file; the record is left as written (values cleaned, metadata in line). */
void WritePreset(const stdfs::path& path, PresetData& record)
{
    std::ostringstream text;
    {
        PresetTextOArchive ar(text);
        PresetData::SaveToArchive(ar, record);
    }
    WriteBytes(path, text.str());
}

PresetData ReadPreset(const stdfs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    PresetData record;
    return PresetData::ReadFromArchiveStream(record, in);
}

PresetData SomePreset(const std::string& name, const std::string& pack)
{
    PresetData record;
    record.id = PresetDataId(pack, name, "Keys", "Ann", 1);
    record.id.instrumentIndex = 101;
    record.parts = {PresetDataId(pack, "Part", "", "", 0)};
    record.values = {{"Cutoff", 0.125f}, {"Gain", 0.5f}};
    record.textValues = {{"Macro1_Mapped1", std::string("\x01\x00\x00\x80", 4)}};
    return record;
}

/** The files in a folder. */
std::vector<std::string> Listing(const stdfs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : stdfs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class PresetFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_LOG_LINES(mLog);
        mRoot = testsupport::FreshScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    testsupport::LogLinesCapture mLog{{"preset"}};
    stdfs::path mRoot;
};
} // namespace

TEST_F(PresetFiles, ReadPresetIdReadsTheHeadOnly)
{
    PresetData written = SomePreset("Lead", "Pack");
    const stdfs::path path = mRoot / "Pack" / "Lead";
    WritePreset(path, written);
    // Everything after the identity is cut off: the head still reads.
    std::string bytes = FileBytes(path);
    const std::string partName = " 4 Part ";
    ASSERT_NE(bytes.find(partName), std::string::npos);
    WriteBytes(path, bytes.substr(0, bytes.find(partName)));

    PresetDataId id;
    ASSERT_TRUE(PresetData::ReadPresetId(path.string(), id, 0));
    EXPECT_EQ(id, written.id);
    EXPECT_TRUE(mLog.LinesWith("[ReadPresetId]").empty());
}

TEST_F(PresetFiles, ReadPresetIdReportsWhatItCannotRead)
{
    // The path is quoted as boost.filesystem writes it: '"' and '&' preceded by '&'.
    const stdfs::path missing = mRoot / "Pack" / "a\"b&c";
    const stdfs::path tooNew = mRoot / "Pack" / "Too new";
    WriteBytes(tooNew, [] {
        std::ifstream in(std::string(ORVELLA_TEST_DATA_DIR) + "/stored-version-10.preset", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }());
    const struct
    {
        stdfs::path path;
        std::string report;
    } cases[] = {
        {missing, "[ReadPresetId] Invalid preset : could not read data \"\"" + mRoot.string() +
                      "/Pack/a&\"b&&c\"\" with error : input stream error"},
        {tooNew, "[ReadPresetId] Invalid preset : could not read data \"\"" + mRoot.string() +
                     "/Pack/Too new\"\" with error : PresetData version 10 is too high. Can't read preset."},
    };
    for (const auto& c : cases)
    {
        mLog.Clear();
        PresetDataId id;
        EXPECT_FALSE(PresetData::ReadPresetId(c.path.string(), id, PresetData::kCheckAgainstFileSystem));
        const std::vector<std::string> lines = mLog.LinesWith(c.report);
        ASSERT_EQ(lines.size(), 1u) << c.report;
        EXPECT_NE(lines[0].find("PresetFiles.cpp:"), std::string::npos) << lines[0];
    }
}

TEST_F(PresetFiles, TruncatedAndRandomHeadsAreRefusedWithAReport)
{
    PresetData written = SomePreset("Lead", "Pack");
    const stdfs::path path = mRoot / "Pack" / "Lead";
    WritePreset(path, written);
    const std::string whole = FileBytes(path);
    std::vector<std::string> broken;
    // Cut inside the head (the identity ends with its metadata, the type "Keys").
    const std::size_t headEnd = whole.find("4 Keys") + 6;
    ASSERT_LT(headEnd, whole.size());
    for (std::size_t size = 0; size < headEnd; size += 3)
        broken.push_back(whole.substr(0, size));
    std::mt19937 random(7);
    for (int sample = 0; sample < 50; ++sample)
    {
        std::string bytes = "22 serialization::archive 10 ";
        for (std::size_t i = random() % 200; i > 0; --i)
            bytes += static_cast<char>(random() % 256);
        broken.push_back(bytes);
    }
    for (const std::string& bytes : broken)
    {
        WriteBytes(path, bytes);
        mLog.Clear();
        PresetDataId id;
        EXPECT_FALSE(PresetData::ReadPresetId(path.string(), id, 0)) << bytes;
        EXPECT_EQ(mLog.LinesWith("[ReadPresetId] Invalid preset : could not read data").size(), 1u) << bytes;
    }
}

TEST_F(PresetFiles, ARenamedFileTakesItsNameFromTheFileAndItsPackFromTheFolder)
{
    // A playlist preset keeps the pack stored in it.
    for (const auto& [playlistPreset, pack] : {std::pair{0, "New pack"}, std::pair{1, "Old pack"}})
    {
        PresetData written = SomePreset("Old name", "Old pack");
        written.id.playlistPreset = playlistPreset;
        const stdfs::path path = mRoot / std::to_string(playlistPreset) / "New pack" / "New name";
        WritePreset(path, written);

        PresetDataId id;
        ASSERT_TRUE(PresetData::ReadPresetId(path.string(), id, PresetData::kCheckAgainstFileSystem));
        EXPECT_EQ(id.name, "New name");
        EXPECT_EQ(id.packName, pack);
        EXPECT_EQ(
            mLog.LinesWith("[CheckPresetDataAgainstFileSystem] save preset to file : \"" + path.string() + "\"").size(),
            1u);

        // Values and parts as they were.
        PresetData expected = written;
        expected.id.name = "New name";
        expected.id.packName = pack;
        EXPECT_EQ(ReadPreset(path), expected);
        EXPECT_EQ(Listing(path.parent_path()), std::vector<std::string>{"New name"});
    }
}

TEST_F(PresetFiles, AFileSavedWithAnExtensionIsNamedByTheRestOfItsFileName)
{
    const struct
    {
        const char* file;
        const char* stored;
        const char* name;
        bool rewritten;
    } cases[] = {
        {"Warm Pad.qpreset", "Warm Pad", "Warm Pad", false},
        {"Warm Pad.qpreset", "Warm Pad.qpreset", "Warm Pad.qpreset", false},
        {"Lead v1.2", "Lead v1.2", "Lead v1.2", false},
        // A stored name that is neither: the whole file name, as for a file without one.
        {"Renamed.qpreset", "Before", "Renamed.qpreset", true},
        {".qpreset", "", ".qpreset", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const stdfs::path path = mRoot / "Ext" / "Pack" / c.file;
        PresetData written = SomePreset(c.stored, "Pack");
        WritePreset(path, written);
        const std::string before = FileBytes(path);
        PresetDataId id;
        ASSERT_TRUE(PresetData::ReadPresetId(path.string(), id, PresetData::kCheckAgainstFileSystem));
        EXPECT_EQ(id.name, c.name);
        EXPECT_EQ(FileBytes(path) != before, c.rewritten);
        stdfs::remove(path);
    }
}

TEST_F(PresetFiles, APlaylistPresetNamedLikeItsFileIsLeftAlone)
{
    PresetDataId id;
    // Name right, pack different: left alone.
    PresetData named = SomePreset("Same", "Stored pack");
    named.id.playlistPreset = 1;
    const stdfs::path namedPath = mRoot / "Folder" / "Same";
    WritePreset(namedPath, named);
    const std::string before = FileBytes(namedPath);
    mLog.Clear();
    ASSERT_TRUE(PresetData::ReadPresetId(namedPath.string(), id, PresetData::kCheckAgainstFileSystem));
    EXPECT_EQ(FileBytes(namedPath), before);
    EXPECT_TRUE(mLog.LinesWith("save preset to file").empty());
}

using testsupport::FileSizeLimit;

TEST_F(PresetFiles, ARepairThatCannotWriteLeavesTheFileAsItWas)
{
    PresetData written = SomePreset("Old name", "Old pack");
    const stdfs::path path = mRoot / "New pack" / "New name";
    WritePreset(path, written);
    const std::string before = FileBytes(path);
    PresetDataId id;
    id.name = "Caller's";
    {
        // The rewritten preset is larger than this: its write fails.
        FileSizeLimit limit(64);
        ASSERT_TRUE(limit.Active());
        EXPECT_FALSE(PresetData::ReadPresetId(path.string(), id, PresetData::kCheckAgainstFileSystem));
    }
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(Listing(path.parent_path()), std::vector<std::string>{"New name"});
    EXPECT_EQ(mLog.LinesWith("with error : output stream error").size(), 1u);

    // The repair alone: the caller's identity stays as it was.
    PresetDataId stored = written.id;
    {
        FileSizeLimit limit(64);
        EXPECT_ANY_THROW(CheckPresetDataAgainstFileSystem(path.string(), stored));
    }
    EXPECT_EQ(stored, written.id);
    EXPECT_EQ(FileBytes(path), before);
}

TEST_F(PresetFiles, ARepairInAReadOnlyFolderLeavesTheFileAsItWas)
{
    RUN_UNPRIVILEGED_UNDER_ROOT();
    PresetData written = SomePreset("Old name", "Old pack");
    const stdfs::path path = mRoot / "New pack" / "New name";
    WritePreset(path, written);
    const std::string before = FileBytes(path);
    stdfs::permissions(path.parent_path(), stdfs::perms::owner_read | stdfs::perms::owner_exec);
    PresetDataId id;
    EXPECT_FALSE(PresetData::ReadPresetId(path.string(), id, PresetData::kCheckAgainstFileSystem));
    stdfs::permissions(path.parent_path(), stdfs::perms::owner_all);
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(mLog.LinesWith("could not reopen preset for save for error checking permissions: ").size(), 1u);
}

TEST_F(PresetFiles, FactoryFavouritesLiveInSideFilesUnderFactoryEdit)
{
    const struct
    {
        stdfs::path preset;
        stdfs::path sideFile;
    } cases[] = {
        {mRoot / "Presets" / "Orvella" / "Factory" / "Pack A" / "Bell",
         mRoot / "Presets" / "FactoryEdit" / "Orvella" / "Factory" / "Pack A" / "Bell.info"},
        {mRoot / "Presets" / "Orvella" / "Factory" / "Rivavar Ivurevi" / "Bell",
         mRoot / "Presets" / "FactoryEdit" / "Orvella" / "Factory" / "Factory" / "Bell.info"},
    };
    for (const auto& c : cases)
    {
        PresetData factory = SomePreset("Bell", c.preset.parent_path().filename().string());
        factory.id.isFactory = true;
        WritePreset(c.preset, factory);

        PresetDataId id = factory.id;
        PresetData::ReadFactoryFavorite(c.preset.string(), id);
        EXPECT_FALSE(id.isFavorite);
        id.isFavorite = true;
        EXPECT_TRUE(PresetData::WriteFactoryFavorite(c.preset.string(), id));
        EXPECT_TRUE(stdfs::is_regular_file(c.sideFile)) << c.sideFile;
        EXPECT_EQ(FileBytes(c.sideFile).substr(0, 33), "22 serialization::archive 10 0 7 ");

        // The favourite mark comes from the side file, not from the preset file.
        PresetDataId read;
        ASSERT_TRUE(PresetData::ReadPresetId(c.preset.string(), read, 0));
        EXPECT_TRUE(read.isFavorite);
        id.isFavorite = false;
        PresetData::WriteFactoryFavorite(c.preset.string(), id);
        ASSERT_TRUE(PresetData::ReadPresetId(c.preset.string(), read, 0));
        EXPECT_FALSE(read.isFavorite);
    }
}

TEST_F(PresetFiles, ABrokenSideFileFailsTheIdentityRead)
{
    const stdfs::path preset = mRoot / "Presets" / "Orvella" / "Factory" / "Pack" / "Bell";
    PresetData factory = SomePreset("Bell", "Pack");
    factory.id.isFactory = true;
    WritePreset(preset, factory);
    WriteBytes(mRoot / "Presets" / "FactoryEdit" / "Orvella" / "Factory" / "Pack" / "Bell.info", "garbage");
    PresetDataId id;
    EXPECT_FALSE(PresetData::ReadPresetId(preset.string(), id, 0));
    EXPECT_EQ(mLog.LinesWith("with error : invalid signature").size(), 1u);
}

TEST_F(PresetFiles, ReadPresetIdAppliesTheCategoryRenamesWhenAsked)
{
    PresetData old = SomePreset("Keys", "Pack");
    old.id.type.clear();
    old.id.legacyType = "Keys";
    old.id.legacyCharacteristics = {"Funky"};
    const stdfs::path path = mRoot / "Pack" / "Keys";
    WritePreset(path, old);
    for (const auto& [options, subtype] :
         {std::pair{0u, ""}, std::pair{PresetData::kApplyCategoryRenames, "Plucked Keys"}})
    {
        PresetDataId id;
        ASSERT_TRUE(PresetData::ReadPresetId(path.string(), id, options));
        EXPECT_EQ(id.subtype, subtype);
    }
}
