// The colour tags' files: the fill writes the seven built-in tags and their
// rows; damaged files are logged with their path, fall back to the defaults
// and are kept aside before they are replaced; presets put into a tag reach
// the file and Preset_Tags_V2 (read back with the sqlite3 tool), and a
// failed write of either leaves what was there.

#include "BrowserControllerTestSupport.h"

#include "CException.h"
#include "../Preset/FileSizeLimit.h"
#include "LogLinesCapture.h"
#include "PresetBrowser/TagFile.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace browsertest;
using Quilvane::JuceQuilvaneLib::PresetBrowserModel;
using Quilvane::JuceQuilvaneLib::TagFile;

namespace
{
std::string ReadAll(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

/** A filled presets folder with two user presets. */
class TagFilesTest : public MessageManagerTest
{
protected:
    void SetUp() override
    {
        mFolder = testsupport::FreshScratchFolder("tag-files");
        mDatabase = mFolder + "/db.db3";
        mAsh =
            Normal(WritePreset(mFolder, "Orvella/User", "Mine", "Ash", {"Someone", "Pad", "Evolving Pad", false, {}}));
        mBirch =
            Normal(WritePreset(mFolder, "Orvella/User", "Mine", "Birch", {"Someone", "Bass", "Sub Bass", false, {}}));
    }

    static std::string Normal(const fs::path& path) { return PresetBrowserModel::NormalizePath(path.string()); }
    fs::path TagPath(const std::string& tag) const { return fs::path(mFolder) / "Shared" / "Tags" / (tag + ".json"); }
    std::string Sql(const std::string& statement) const { return Trimmed(presetdbtest::Sqlite3(mDatabase, statement)); }
    std::string LinksOf(const std::string& tag) const
    {
        return Sql("SELECT group_concat(pi.name, ',') FROM (SELECT pi.name FROM Preset_Tags_V2 pt "
                   "JOIN Tags_V2 t ON t.key_id = pt.tag_key JOIN Preset_Id pi ON pi.key_id = pt.preset_key "
                   "WHERE t.name = '" +
                   tag + "' ORDER BY pi.name) pi;");
    }

    std::string mFolder;
    std::string mDatabase;
    std::string mAsh;
    std::string mBirch;
};
} // namespace

TEST_F(TagFilesTest, TheFillWritesTheSevenBuiltInTagsAndDropsOtherTagRows)
{
    {
        auto controller = FillNow(mDatabase);
        ASSERT_TRUE(controller != nullptr);
    }
    presetdbtest::Sqlite3(mDatabase, "INSERT INTO Tags_V2 (name, display_name, idx, show_in_menu, color) "
                                     "VALUES ('Pink', 'Pink', 9, 1, 'FF00FF');");
    auto controller = FillNow(mDatabase);
    EXPECT_EQ(ReadAll(TagPath("Red")), "{\"color\":\"E41D1D\",\"display_name\":\"Red\",\"idx\":0,\"name\":\"Red\","
                                       "\"presets\":[],\"show_in_menu\":true,\"version\":1}");
    for (const char* tag : {"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"})
        EXPECT_TRUE(fs::is_regular_file(TagPath(tag))) << tag;
    EXPECT_FALSE(fs::exists(TagPath("Pink")));
    EXPECT_EQ(Sql("SELECT group_concat(name || ':' || show_in_menu || ':' || color, ' ') FROM "
                  "(SELECT * FROM Tags_V2 ORDER BY idx);"),
              "Red:1:E41D1D Orange:1:CE6300 Yellow:1:FFB628 Green:0:2C8F06 Blue:0:0087CC Purple:0:A751FF "
              "Gray:0:888888");
    // The tags controller lists the shown ones, and every one in edit mode.
    controller->mTagsController->GetVisibleTags();
    std::vector<std::string> listed;
    for (const auto& tag : controller->mTagsController->mTags)
        listed.push_back(tag.name);
    EXPECT_EQ(listed, (std::vector<std::string>{"Red", "Orange", "Yellow"}));
    controller->mTagsController->mEditMode = true;
    controller->mTagsController->GetVisibleTags();
    ASSERT_EQ(controller->mTagsController->mTags.size(), 7U);
    EXPECT_EQ(controller->mTagsController->mTags[3].name, "Green");
    EXPECT_FALSE(controller->mTagsController->mTags[3].shown);
    EXPECT_TRUE(controller->mTagsController->mTags[0].shown);
}

TEST_F(TagFilesTest, TheCurrentTagsDisplayNameFollowsTheListedTags)
{
    auto controller = FillNow(mDatabase);
    auto& tags = *controller->mTagsController;
    tags.GetVisibleTags();
    struct Case
    {
        const char* current;
        bool editMode;
        const char* shown;
    };
    const Case cases[] = {
        {"Liked", false, "Liked"}, {"", false, ""},          {"Red", false, "Red"},
        {"Green", false, ""},      {"Green", true, "Green"}, {"Nothing", true, ""},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(std::string(entry.current) + (entry.editMode ? " editing" : ""));
        tags.mEditMode = entry.editMode;
        tags.GetVisibleTags();
        tags.SetCurrentTag(entry.current);
        EXPECT_EQ(tags.GetTagDisplayName(), entry.shown);
    }
}

TEST_F(TagFilesTest, ADamagedTagFileIsLoggedFallsBackToItsDefaultsAndIsKeptAside)
{
    auto controller = FillNow(mDatabase);
    const std::string ashEntry = "{\"date_added\":1700000000,\"name\":\"Ash\",\"path\":\"/Orvella/User/Mine/Ash\"}";
    struct Case
    {
        const char* what;
        const char* tag;
        std::string text;
        bool kept;               // the file's data is taken
        const char* logged;      // a part of the error line, or null
        const char* displayName; // what the tag reads afterwards
    };
    const Case cases[] = {
        {"colour edited", "Blue",
         "{\"color\":\"123456\",\"display_name\":\"Sky\",\"idx\":4,\"name\":\"Blue\",\"presets\":[" + ashEntry +
             "],\"show_in_menu\":true,\"version\":1}",
         true, nullptr, "Sky"},
        {"float date", "Purple",
         "{\"color\":\"A751FF\",\"display_name\":\"Plum\",\"idx\":5,\"name\":\"Purple\",\"presets\":"
         "[{\"date_added\":1.7e9,\"name\":\"Ash\",\"path\":\"/Orvella/User/Mine/Ash\"}],\"show_in_menu\":true,"
         "\"version\":1.9}",
         true, nullptr, "Plum"},
        {"other tag's name", "Green",
         "{\"color\":\"2C8F06\",\"display_name\":\"Moss\",\"idx\":3,\"name\":\"Red\",\"presets\":[" + ashEntry +
             "],\"show_in_menu\":true,\"version\":1}",
         false, nullptr, "Green"},
        {"flag as a number", "Orange",
         "{\"color\":\"CE6300\",\"display_name\":\"Amber\",\"idx\":1,\"name\":\"Orange\",\"presets\":[],"
         "\"show_in_menu\":1,\"version\":1}",
         false, "Orange.json", "Orange"},
        {"broken on line 3", "Yellow", "{\n\"color\":\"FFB628\",\n\"display_name\" \"Sun\"\n}", false, "line 3",
         "Yellow"},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        WriteAll(TagPath(entry.tag), entry.text);
        testsupport::LogLinesCapture log({"preset"});
        TagFile file(entry.tag, controller.get());
        EXPECT_EQ(file.GetData().display_name, entry.displayName);
        EXPECT_EQ(file.GetData().color,
                  Quilvane::JuceQuilvaneLib::DefaultTags()[static_cast<std::size_t>(file.GetData().idx)].color);
        EXPECT_EQ(file.GetData().version, 1);
        if (entry.logged != nullptr && log.Active())
        {
            const auto lines = log.LinesWith("[INVALID JSON] The json file is not valid ");
            ASSERT_EQ(lines.size(), 1U);
            EXPECT_NE(lines[0].find(entry.logged), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(TagPath(entry.tag).filename().string()), std::string::npos) << lines[0];
        }
        if (entry.kept)
        {
            ASSERT_EQ(file.GetData().presets.size(), 1U);
            EXPECT_EQ(file.GetData().presets[0].date_added, 1700000000U);
        }
        else
            EXPECT_TRUE(file.GetData().presets.empty());
        ASSERT_TRUE(file.Write());
        // The defaults replace a rejected file only after it was kept aside, byte for byte.
        const fs::path aside = TagPath(entry.tag).string() + ".unreadable";
        EXPECT_EQ(fs::exists(aside), !entry.kept);
        if (!entry.kept)
        {
            EXPECT_EQ(ReadAll(aside), entry.text);
        }
        TagFile again(entry.tag, controller.get());
        EXPECT_TRUE(again.HasDocument());
        EXPECT_EQ(again.GetData().display_name, entry.displayName);
        EXPECT_EQ(
            Sql(std::string("SELECT display_name || ':' || color FROM Tags_V2 WHERE name = '") + entry.tag + "';"),
            std::string(entry.displayName) + ":" + again.GetData().color);
    }
}

TEST_F(TagFilesTest, ATagFileThatIsALinkIsWrittenAsTheLinkAndWhatItNamesStaysAsItWas)
{
    auto controller = FillNow(mDatabase);
    // The user's own file, elsewhere: a valid tag and a file that is none.
    const fs::path valid = fs::path(mFolder) / "elsewhere" / "blue.json";
    const std::string validText = "{\"color\":\"123456\",\"display_name\":\"Sky\",\"idx\":4,\"name\":\"Blue\","
                                  "\"presets\":[],\"show_in_menu\":true,\"version\":1}";
    WriteAll(valid, validText);
    const fs::path notes = fs::path(mFolder) / "elsewhere" / "notes.txt";
    WriteAll(notes, "my notes, no tag\n");
    for (const auto& [tag, target, taken] : {std::tuple<const char*, fs::path, bool>{"Blue", valid, true},
                                             std::tuple<const char*, fs::path, bool>{"Green", notes, false}})
    {
        SCOPED_TRACE(tag);
        const std::string before = ReadAll(target);
        fs::remove(TagPath(tag));
        fs::create_symlink(target, TagPath(tag));
        TagFile file(tag, controller.get());
        EXPECT_EQ(file.GetData().display_name, taken ? "Sky" : tag);
        ASSERT_TRUE(file.Write());
        // The link's place holds the tag now; the file it named is untouched.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(TagPath(tag))));
        EXPECT_EQ(ReadAll(target), before);
        // A link to what was no tag is kept aside as it was, still naming its file.
        const fs::path aside = TagPath(tag).string() + ".unreadable";
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(aside)), !taken);
    }
}

TEST_F(TagFilesTest, AnUnknownTagThrowsAndWritesNothing)
{
    auto controller = FillNow(mDatabase);
    EXPECT_THROW(TagFile("Pink", controller.get()), Quilvane::CException);
    EXPECT_EQ(controller->mTagsController->AddPresetsToTag({mAsh}, "Pink"), 0);
    EXPECT_FALSE(fs::exists(TagPath("Pink")));
    EXPECT_EQ(Sql("SELECT count(*) FROM Tags_V2 WHERE name = 'Pink';"), "0");
}

TEST_F(TagFilesTest, ATagChangeThatCannotBeWrittenAnswersSoAndChangesNothing)
{
    using Quilvane::JuceQuilvaneLib::TagsController;
    auto controller = FillNow(mDatabase);
    auto& tags = *controller->mTagsController;
    ASSERT_EQ(tags.AddPresetsToTag({mAsh}, "Blue"), 1);
    const std::string file = testsupport::ReadFileBytes(TagPath("Blue").string());
    const std::string links = LinksOf("Blue");
    {
        // As on a full disk: no file grows beyond a few bytes.
        testsupport::FileSizeLimit limit(16);
        ASSERT_TRUE(limit.Active());
        EXPECT_EQ(tags.AddPresetsToTag({mBirch}, "Blue"), TagsController::kTagFileNotWritten);
        EXPECT_EQ(tags.RemovePresetsFromTag({mAsh}, "Blue"), TagsController::kTagFileNotWritten);
    }
    EXPECT_EQ(testsupport::ReadFileBytes(TagPath("Blue").string()), file);
    EXPECT_EQ(LinksOf("Blue"), links);
    EXPECT_NE(tags.TagFileFailureMessage("Blue").find(TagPath("Blue").string()), std::string::npos);
}

TEST_F(TagFilesTest, PresetsPutIntoATagReachItsFileAndItsRowsAndAGoneFileLeavesBoth)
{
    auto controller = FillNow(mDatabase);
    auto& tags = *controller->mTagsController;
    // Blue is hidden: its first preset shows it.
    EXPECT_EQ(tags.AddPresetsToTag({mAsh, mBirch, mAsh}, "Blue"), 2);
    EXPECT_EQ(tags.AddPresetsToTag({mAsh}, "Blue"), 0);
    EXPECT_EQ(LinksOf("Blue"), "Ash,Birch");
    EXPECT_EQ(Sql("SELECT show_in_menu FROM Tags_V2 WHERE name = 'Blue';"), "1");
    TagFile stored("Blue", controller.get());
    ASSERT_EQ(stored.GetData().presets.size(), 2U);
    EXPECT_EQ(stored.GetData().presets[0].path, "/Orvella/User/Mine/Ash");
    EXPECT_EQ(stored.GetData().presets[0].name, "Ash");
    EXPECT_TRUE(stored.GetData().show_in_menu);

    EXPECT_EQ(tags.RemovePresetsFromTag({mBirch, mBirch}, "Blue"), 1);
    EXPECT_EQ(LinksOf("Blue"), "Ash");
    EXPECT_EQ(Sql("SELECT show_in_menu FROM Tags_V2 WHERE name = 'Blue';"), "1");

    // A preset known on disk but not in the database stays in the file without a row.
    const std::string stray = Normal(WritePreset(mFolder, "Orvella/User", "Mine", "Cedar"));
    tags.AddPresetsToTag({stray}, "Blue");
    EXPECT_EQ(LinksOf("Blue"), "Ash");
    EXPECT_EQ(TagFile("Blue", controller.get()).GetData().presets.size(), 2U);

    // Ash's file goes: the next sync drops its entry and its preset row.
    fs::remove(mAsh);
    testsupport::LogLinesCapture log({"GUI"});
    TagFile file("Blue", controller.get());
    ASSERT_TRUE(file.SyncDatabase());
    ASSERT_TRUE(file.Write());
    if (log.Active())
    {
        EXPECT_EQ(
            log.LinesWith("[TagFile::CheckPresets] Couldn't find preset key or file : /Orvella/User/Mine/Ash").size(),
            1U);
    }
    EXPECT_EQ(Sql("SELECT count(*) FROM Preset_Id WHERE name = 'Ash';"), "0");
    EXPECT_EQ(LinksOf("Blue"), "");
    ASSERT_EQ(TagFile("Blue", controller.get()).GetData().presets.size(), 1U);
    EXPECT_EQ(TagFile("Blue", controller.get()).GetData().presets[0].name, "Cedar");
}

TEST_F(TagFilesTest, AFailedWriteOfTheRowsOrTheFileLeavesBothAsTheyWere)
{
    auto controller = FillNow(mDatabase);
    controller->mTagsController->AddPresetsToTag({mAsh}, "Red");
    const std::string before = ReadAll(TagPath("Red"));
    ASSERT_NE(before.find("Ash"), std::string::npos);

    // The rows cannot be written: the earlier links come back and the file stays.
    presetdbtest::Sqlite3(mDatabase, "CREATE TRIGGER refuse BEFORE INSERT ON Preset_Tags_V2 "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_EQ(controller->mTagsController->AddPresetsToTag({mBirch}, "Red"),
              Quilvane::JuceQuilvaneLib::TagsController::kTagFileNotWritten);
    EXPECT_EQ(LinksOf("Red"), "Ash");
    EXPECT_EQ(ReadAll(TagPath("Red")), before);
    presetdbtest::Sqlite3(mDatabase, "DROP TRIGGER refuse;");

    // A record that cannot be written as JSON (not UTF-8) leaves the old file byte for byte.
    TagFile file("Red", controller.get());
    file.GetData().display_name = "R\xff";
    testsupport::LogLinesCapture log({"preset"});
    EXPECT_FALSE(file.Write());
    EXPECT_EQ(ReadAll(TagPath("Red")), before);
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("[INVALID JSON] The json data is not valid ").size(), 1U);
    }
    for (const auto& entry : fs::directory_iterator(TagPath("Red").parent_path()))
        EXPECT_EQ(entry.path().string().find(".writing"), std::string::npos) << entry.path();
}

TEST_F(TagFilesTest, AMovedPresetIsFollowedByItsTagEntry)
{
    auto controller = FillNow(mDatabase);
    auto& tags = *controller->mTagsController;
    tags.AddPresetsToTag({mAsh}, "Yellow");
    const std::string moved = Normal(fs::path(mFolder) / "Orvella/User/Other/Ash");
    fs::create_directories(fs::path(moved).parent_path());
    fs::rename(mAsh, moved);
    tags.UpdatePresetPath(mAsh, moved, "Yellow");
    TagFile file("Yellow", controller.get());
    ASSERT_EQ(file.GetData().presets.size(), 1U);
    EXPECT_EQ(file.GetData().presets[0].path, "/Orvella/User/Other/Ash");
    EXPECT_EQ(file.GetData().presets[0].name, "Ash");
}
