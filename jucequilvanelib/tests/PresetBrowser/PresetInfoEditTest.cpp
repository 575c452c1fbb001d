// The information panel's edit of presets on real files and a real database:
// the artist, comment and like rules of one and of several selected presets,
// the characteristics taken from the database links, a bank change that moves
// the file with its tags, the current preset following its file, and keys
// that are no number. Files are read back; rows are read with sqlite3.

#include "BrowserControllerTestSupport.h"

#include "ExternalTool.h"
#include "LogLinesCapture.h"
#include "PresetBrowser/TagFile.h"
#include "ScratchFolder.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace browsertest;
using Quilvane::JuceQuilvaneLib::PresetBrowserModel;
using Quilvane::JuceQuilvaneLib::PresetInfoRecord;
using Quilvane::JuceQuilvaneLib::PresetInfoSelection;

namespace
{
/** The one line sqlite3 prints for a query, without its line break. */
std::string Value(const std::string& database, const std::string& sql)
{
    std::string text = presetdbtest::Sqlite3(database, sql);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

/** Three user presets of the bank "Mine" (two with an artist, one liked), below
    <scratch>/presets, filled into the database. */
struct EditFixture
{
    std::string folder;
    fs::path presets;
    ManagerWithBrowser manager;
    std::unique_ptr<PresetBrowserController> controller;

    explicit EditFixture(const std::string& name) : folder(testsupport::FreshScratchFolder(name))
    {
        presets = fs::path(folder) / "presets";
        const PresetTraits user{"Someone", "Pad", "Evolving Pad", false, {{"Styles", {"Dark"}}}};
        for (const auto& [preset, artist] : {std::pair("Ash", "Ann"), std::pair("Birch", "Bo"), std::pair("Cedar", "")})
        {
            const fs::path path =
                WritePreset(presets, "Orvella/User", "Mine", preset, user, std::string("words of ") + preset);
            PresetData record;
            EXPECT_TRUE(Quilvane::JuceQuilvaneLib::ReadPresetFile(record, path.string(), 0));
            record.id.artist = artist;
            record.id.isFavorite = std::string(preset) == "Birch";
            EXPECT_TRUE(Quilvane::JuceQuilvaneLib::WritePresetFile(path.string(), record));
        }
        manager.mPresetsFolder = presets.string();
        controller = std::make_unique<PresetBrowserController>((presets / "db.db3").string(), &manager,
                                                               std::vector<std::string>{"Orvella"});
        manager.mBrowser = controller.get();
        controller->Initialize(true, false, false);
    }
    std::string Database() const { return (presets / "db.db3").string(); }
    fs::path PathOf(const std::string& bank, const std::string& name) const
    {
        return presets / "Orvella/User" / bank / name;
    }
    std::string KeyOf(const std::string& name) const
    {
        return Value(Database(), "SELECT key_id FROM Preset_Id WHERE name = '" + name + "';");
    }
    PresetData Read(const std::string& bank, const std::string& name) const
    {
        PresetData record;
        EXPECT_TRUE(Quilvane::JuceQuilvaneLib::ReadPresetFile(record, PathOf(bank, name).string(), 0)) << name;
        return record;
    }
    std::string Row(const std::string& name, const std::string& columns) const
    {
        return Value(Database(),
                     "SELECT " + columns +
                         " FROM Preset_Id pi LEFT JOIN Artists a ON a.key_id = pi.artist WHERE pi.name = '" + name +
                         "';");
    }
    /** The panel's record for these presets, as the panel hands it over. */
    PresetInfoRecord Selection(const std::vector<std::string>& names) const
    {
        PresetInfoRecord record;
        for (const std::string& name : names)
            record.keys.push_back(KeyOf(name));
        return record;
    }
};
} // namespace

TEST(PresetInfoEdit, TheArtistFollowsTheRulesOfOneAndOfSeveralPresets)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> selected;
        std::string artist;
        bool cleared;
        const char* ash;
        const char* birch;
    };
    const std::vector<Case> cases = {
        {"one preset, empty artist: cleared", {"Ash"}, "", false, "", "Bo"},
        {"one preset, a new artist", {"Ash"}, "Zed", false, "Zed", "Bo"},
        {"several, empty artist: each keeps its own", {"Ash", "Birch"}, "", false, "Ann", "Bo"},
        {"several, a new artist for both", {"Ash", "Birch"}, "Zed", false, "Zed", "Zed"},
        {"several, artist cleared", {"Ash", "Birch"}, "", true, "", ""},
        {"one preset, artist cleared", {"Ash"}, "", true, "", "Bo"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EditFixture fixture("info-edit-artist");
        PresetInfoRecord edit = fixture.Selection(c.selected);
        edit.artist = c.artist;
        edit.artistCleared = c.cleared;
        for (const std::string& key : edit.keys)
            ASSERT_TRUE(fixture.controller->InfoEdits().EditPresetInfo(edit, key, false));
        EXPECT_EQ(fixture.Read("Mine", "Ash").id.artist, c.ash);
        EXPECT_EQ(fixture.Read("Mine", "Birch").id.artist, c.birch);
        EXPECT_EQ(fixture.Row("Ash", "COALESCE(a.name, '')"), c.ash);
        EXPECT_EQ(fixture.Row("Birch", "COALESCE(a.name, '')"), c.birch);
    }
}

TEST(PresetInfoEdit, SeveralPresetsKeepTheirCommentAndLikeUnlessGivenOneClearsThem)
{
    EditFixture fixture("info-edit-comment");
    PresetInfoRecord several = fixture.Selection({"Ash", "Birch"});
    several.soundDesigner = "Both";
    for (const std::string& key : several.keys)
        ASSERT_TRUE(fixture.controller->InfoEdits().EditPresetInfo(several, key, false));
    EXPECT_EQ(fixture.Read("Mine", "Ash").id.comment, "words of Ash");
    EXPECT_EQ(fixture.Read("Mine", "Birch").id.comment, "words of Birch");
    EXPECT_EQ(fixture.Read("Mine", "Birch").id.soundDesigner, "Both");
    EXPECT_EQ(fixture.Row("Ash", "pi.comment || '|' || pi.favorite"), "words of Ash|0");
    EXPECT_EQ(fixture.Row("Birch", "pi.comment || '|' || pi.favorite"), "words of Birch|1");

    several.comment = "shared words";
    for (const std::string& key : several.keys)
        ASSERT_TRUE(fixture.controller->InfoEdits().EditPresetInfo(several, key, false));
    EXPECT_EQ(fixture.Read("Mine", "Ash").id.comment, "shared words");
    EXPECT_EQ(fixture.Row("Birch", "pi.comment || '|' || pi.favorite"), "shared words|1");

    // One preset: the panel's comment is written as it is, even empty; an untouched like stays.
    PresetInfoRecord one = fixture.Selection({"Birch"});
    one.comment = "alone";
    ASSERT_TRUE(fixture.controller->InfoEdits().EditPresetInfo(one, one.keys.front(), false));
    EXPECT_EQ(fixture.Row("Birch", "pi.comment || '|' || pi.favorite"), "alone|1");
    one.comment.clear();
    one.favourite = "0";
    ASSERT_TRUE(fixture.controller->InfoEdits().EditPresetInfo(one, one.keys.front(), false));
    EXPECT_EQ(fixture.Read("Mine", "Birch").id.comment, "");
    EXPECT_EQ(fixture.Row("Birch", "pi.comment || '|' || pi.favorite"), "|0");
    EXPECT_EQ(fixture.Row("Birch", "pi.file_path"),
              PresetBrowserModel::NormalizePath(fixture.PathOf("Mine", "Birch").string()));
}

// A subtype belongs to its type: a new type given without a subtype leaves the preset
// none, in its file and its row, and no subtype of the old type is filed under the new one;
// the same type, or a subtype given, keeps or sets it.
TEST(PresetInfoEdit, ANewTypeWithoutASubtypeLeavesNoneOfTheOldType)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> selected;
        std::string type;
        std::string subtype;
        const char* fileType;
        const char* fileSubtype;
    };
    const std::vector<Case> cases = {
        {"one preset, a new type alone", {"Ash"}, "Bass", "", "Bass", ""},
        {"several presets, a new type alone", {"Ash", "Birch"}, "Bass", "", "Bass", ""},
        {"a new type with its subtype", {"Ash"}, "Bass", "Sub Bass", "Bass", "Sub Bass"},
        {"the same type alone", {"Ash"}, "Pad", "", "Pad", "Evolving Pad"},
        {"no type, no subtype", {"Ash"}, "", "", "Pad", "Evolving Pad"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EditFixture fixture("info-edit-subtype");
        PresetInfoRecord edit = fixture.Selection(c.selected);
        edit.typeName = c.type;
        edit.subtypeName = c.subtype;
        for (const std::string& key : edit.keys)
            ASSERT_TRUE(fixture.controller->InfoEdits().EditPresetInfo(edit, key, false));
        for (const std::string& name : c.selected)
        {
            const PresetData written = fixture.Read("Mine", name);
            EXPECT_EQ(written.id.type, c.fileType) << name;
            EXPECT_EQ(written.id.subtype, c.fileSubtype) << name;
            EXPECT_EQ(Value(fixture.Database(),
                            "SELECT t.name || '|' || COALESCE(s.name, '') FROM Preset_Id pi JOIN Types_V2 t ON "
                            "t.key_id = pi.type_v2 LEFT JOIN Subtypes_V2 s ON s.key_id = pi.subtype_v2 WHERE pi.name "
                            "= '" +
                                name + "';"),
                      std::string(c.fileType) + "|" + c.fileSubtype)
                << name;
        }
        EXPECT_EQ(Value(fixture.Database(), "SELECT COUNT(*) FROM Subtypes_V2 s JOIN Types_V2 t ON t.key_id = "
                                            "s.type_key WHERE s.name = 'Evolving Pad' AND t.name <> 'Pad';"),
                  "0");
    }
}

TEST(PresetInfoEdit, TheCharacteristicsAreTakenFromTheDatabaseLinks)
{
    EditFixture fixture("info-edit-characteristics");
    // The panel links two presets first: Warm added, Dark removed on both.
    PresetInfoSelection selection{&fixture.controller->GetModel(), &fixture.controller->Fill(),
                                  fixture.Selection({"Ash", "Cedar"})};
    PresetBrowserModel::ApplyCharacteristicsToSelection(selection, {{"Styles", {"Warm"}}},
                                                        {{"Styles", {{"Warm", true}, {"Dark", false}}}});
    for (const std::string& key : selection.record.keys)
        ASSERT_TRUE(fixture.controller->InfoEdits().EditPresetInfo(selection.record, key, true));
    for (const char* name : {"Ash", "Cedar"})
        EXPECT_EQ(fixture.Read("Mine", name).id.characteristics.at("Styles"), std::vector<std::string>{"Warm"});
    // Without taking them, the file keeps its own.
    EXPECT_EQ(fixture.Read("Mine", "Birch").id.characteristics.at("Styles"), std::vector<std::string>{"Dark"});
    EXPECT_EQ(Value(fixture.Database(),
                    "SELECT group_concat(c.name) FROM Preset_Characteristics pc JOIN Characteristics c ON c.key_id = "
                    "pc.characteristic_key JOIN Preset_Id pi ON pi.key_id = pc.preset_key WHERE pi.name = 'Ash';"),
              "Warm");
}

TEST(PresetInfoEdit, ABankChangeMovesTheFileWithItsTagsAndTheCurrentPresetFollows)
{
    EditFixture fixture("info-edit-move");
    PresetBrowserController& controller = *fixture.controller;
    const std::string oldPath = PresetBrowserModel::NormalizePath(fixture.PathOf("Mine", "Ash").string());
    ASSERT_EQ(controller.mTagsController->AddPresetsToTag({oldPath}, "Blue"), 1);
    controller.Stepping().SetCurrentPreset(fixture.Read("Mine", "Ash").id, oldPath, 0);
    const std::string key = fixture.KeyOf("Ash");

    PresetInfoRecord edit = fixture.Selection({"Ash"});
    edit.packName = "Elsewhere";
    edit.artist = "Ann";
    edit.comment = "words of Ash";
    ASSERT_TRUE(controller.InfoEdits().EditPresetInfo(edit, key, false));
    const fs::path moved = fixture.PathOf("Elsewhere", "Ash");
    EXPECT_FALSE(fs::exists(oldPath));
    ASSERT_TRUE(fs::is_regular_file(moved));
    EXPECT_EQ(fixture.Read("Elsewhere", "Ash").id.packName, "Elsewhere");
    const std::string newPath = PresetBrowserModel::NormalizePath(moved.string());
    EXPECT_EQ(Value(fixture.Database(), "SELECT pi.key_id || '|' || p.name || '|' || p.factory "
                                        "FROM Preset_Id pi JOIN Packs p ON p.key_id = pi.pack "
                                        "WHERE pi.file_path = '" +
                                            newPath + "';"),
              key + "|Elsewhere|0");
    // The tag's file follows the move, and so does its row.
    const Quilvane::JuceQuilvaneLib::TagFile blue("Blue", &controller);
    ASSERT_EQ(blue.GetData().presets.size(), 1U);
    EXPECT_EQ(blue.GetData().presets[0].path, "/Orvella/User/Elsewhere/Ash");
    EXPECT_EQ(controller.GetModel().TagRows().GetPresetTags(newPath), std::vector<std::string>{"Blue"});
    EXPECT_EQ(controller.GetModel().mCurrentPath, moved.string());
    EXPECT_EQ(controller.GetModel().mCurrentRow, -1);

    // Its own name again: the file stays where it is, its content and row are rewritten.
    edit.packName.clear();
    edit.name = "Ash";
    edit.comment = "same place";
    ASSERT_TRUE(controller.InfoEdits().EditPresetInfo(edit, key, false));
    EXPECT_EQ(fixture.Read("Elsewhere", "Ash").id.comment, "same place");
    EXPECT_EQ(fixture.Row("Ash", "pi.comment"), "same place");
}

TEST(PresetInfoEdit, AKeyIsReadUpToItsFirstNonDigitAndNoNumberIsRefused)
{
    EditFixture fixture("info-edit-key");
    PresetInfoRecord edit = fixture.Selection({"Cedar"});
    edit.comment = "through a sloppy key";
    ASSERT_TRUE(fixture.controller->InfoEdits().EditPresetInfo(edit, edit.keys.front() + "abc", false));
    EXPECT_EQ(fixture.Read("Mine", "Cedar").id.comment, "through a sloppy key");

    testsupport::LogLinesCapture log({"Preset"});
    const auto before = fixture.Read("Mine", "Cedar").id.comment;
    std::string refusal;
    EXPECT_FALSE(fixture.controller->InfoEdits().EditPresetInfo(edit, "abc", false, &refusal));
    EXPECT_FALSE(refusal.empty());
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("Failed to convert 'abc' to an int. ").size(), 1u);
    }
    EXPECT_EQ(fixture.Read("Mine", "Cedar").id.comment, before);
}

TEST(PresetInfoEdit, APresetFileWhoseOwnNameLeavesItsFolderIsNotMovedAnywhere)
{
    EditFixture fixture("info-edit-hostile-name");
    // A file that says of itself that it is called "../../escape".
    const fs::path path = fixture.PathOf("Mine", "Cedar");
    PresetData record = fixture.Read("Mine", "Cedar");
    record.id.name = "../../escape";
    ASSERT_TRUE(Quilvane::JuceQuilvaneLib::WritePresetFile(path.string(), record));
    const std::string before = testsupport::ReadFileBytes(path.string());

    PresetInfoRecord edit = fixture.Selection({"Cedar"});
    edit.packName = "Elsewhere";
    std::string refusal;
    EXPECT_FALSE(fixture.controller->InfoEdits().EditPresetInfo(edit, edit.keys.front(), false, &refusal));
    EXPECT_EQ(refusal, "This preset name is not allowed.");
    EXPECT_EQ(testsupport::ReadFileBytes(path.string()), before);
    EXPECT_FALSE(fs::exists(fixture.presets / "Orvella/escape"));
    EXPECT_FALSE(fs::exists(fixture.presets / "Orvella/User/escape"));
    EXPECT_FALSE(fs::exists(fixture.presets / "Orvella/User/Elsewhere"));
}
