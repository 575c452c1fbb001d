// The information panel's queries over a database filled from preset files:
// shared and mixed fields, the rows a selection names, the key of the preset a
// record describes, and characteristics read and written for one or several
// presets.

#include "BrowserControllerTestSupport.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

using namespace browsertest;
using Quilvane::JuceQuilvaneLib::PresetBrowserModel;
using Quilvane::JuceQuilvaneLib::PresetInfoRecord;
using Quilvane::JuceQuilvaneLib::PresetInfoSelection;
namespace jql = Quilvane::JuceQuilvaneLib;

namespace
{
using Characteristics = PresetBrowserModel::Characteristics;

/** Three presets: Alpha and Beta in bank "Keys", Gamma in bank "Pads". */
struct InfoFixture
{
    std::string folder;
    fs::path presets;
    std::unique_ptr<PresetBrowserController> controller;

    explicit InfoFixture(const std::string& name) : folder(testsupport::FreshScratchFolder(name))
    {
        presets = fs::path(folder) / "presets";
        WritePreset(presets, "Orvella/User", "Keys", "Alpha",
                    {"Mira Solberg", "Bass", "Sub Bass", false, {{"Timbre", {"Bright", "Dark"}}}});
        WritePreset(presets, "Orvella/User", "Keys", "Beta",
                    {"Mira Solberg", "Bass", "Sub Bass", false, {{"Mood", {"Calm"}}}});
        WritePreset(presets, "Orvella/User", "Pads", "Gamma", {"Other Person", "Pad", "Evolving Pad", false, {}});
        controller = FillNow((presets / "db.db3").string());
    }

    std::int32_t Key(const std::string& name) const
    {
        return std::int32_t(
            QueryNumber((presets / "db.db3").string(), "SELECT key_id FROM Preset_Id WHERE name = '" + name + "';"));
    }

    PresetInfoSelection Selection(const std::vector<std::string>& names) const
    {
        PresetInfoSelection selection;
        selection.model = &controller->GetModel();
        selection.rows = &controller->Fill();
        for (const std::string& name : names)
            selection.record.keys.push_back(std::to_string(Key(name)));
        return selection;
    }

    Characteristics Of(PresetInfoSelection& selection, std::int32_t index) const
    {
        Characteristics found;
        PresetBrowserModel::GetCharacteristicsList(selection, found, index);
        return found;
    }
};
} // namespace

TEST(PresetInfoQueries, MergingKeepsASharedValueAndMarksADifferenceForGood)
{
    const struct
    {
        std::vector<std::string> values;
        std::string result;
        bool mixed;
    } cases[] = {
        {{"Keys"}, "Keys", false},         {{"Keys", "Keys"}, "Keys", false},
        {{"Keys", "Pads"}, "", true},      {{"Keys", "Pads", "Keys"}, "", true},
        {{"", "Mira"}, "Mira", false},     {{"Mira", ""}, "", true}, // an empty value after a filled one differs
        {{"Keys", "Pads", "x"}, "", true},
    };
    for (const auto& test : cases)
    {
        PresetInfoRecord record;
        for (const std::string& value : test.values)
            PresetBrowserModel::MergeInfoField(record, jql::kInfoArtist, value);
        EXPECT_EQ(record.artist, test.result) << test.values.size();
        EXPECT_EQ(record.IsMixed(jql::kInfoArtist), test.mixed);
        EXPECT_EQ(record.mixed & ~(std::uint64_t(1) << jql::kInfoArtist), 0u); // no other field touched
    }
    PresetInfoRecord record;
    PresetBrowserModel::MergeInfoField(record, 40, "beyond");
    EXPECT_EQ(record.spare, "beyond");
    EXPECT_EQ(record.mixed, 0u);
}

TEST(PresetInfoQueries, LoadingSeveralPresetsShowsWhatTheyShareAndMarksTheRest)
{
    InfoFixture fixture("info-load");
    PresetInfoRecord record;
    record.variationKey = "7";
    record.mixed = std::uint64_t(1) << 20;
    record.comment = "stale";
    PresetBrowserModel::LoadInfoForKeys(record, {fixture.Key("Alpha"), fixture.Key("Beta")},
                                        fixture.controller->GetDatabase());
    EXPECT_EQ(record.keys.size(), 2u);
    EXPECT_EQ(record.packName, "Keys");
    EXPECT_FALSE(record.IsMixed(jql::kInfoPackName));
    EXPECT_EQ(record.name, "");
    EXPECT_TRUE(record.IsMixed(jql::kInfoName));
    EXPECT_TRUE(record.IsMixed(jql::kInfoFilePath));
    EXPECT_EQ(record.soundDesigner, "Mira Solberg");
    EXPECT_EQ(record.typeName, "Bass");
    EXPECT_EQ(record.instrumentKey, std::to_string(PresetBrowserController::kProductKey));
    EXPECT_FALSE(record.factory);
    // The panel's own choices and bits past the fields survive a reload.
    EXPECT_EQ(record.variationKey, "7");
    EXPECT_TRUE(record.IsMixed(20));
    EXPECT_EQ(record.comment, "");

    PresetBrowserModel::LoadInfoForKey(record, fixture.Key("Gamma"), fixture.controller->GetDatabase());
    EXPECT_EQ(record.name, "Gamma");
    EXPECT_EQ(record.packName, "Pads");
    EXPECT_EQ(record.mixed, 0u);
    EXPECT_EQ(record.variationKey, "");
    EXPECT_EQ(record.filePath.substr(record.filePath.size() - 16), "/User/Pads/Gamma");
}

TEST(PresetInfoQueries, AFieldOnlyOnePresetFillsIsMixedWhicheverRowComesFirst)
{
    InfoFixture fixture("info-one-sided");
    const std::string database = (fixture.presets / "db.db3").string();
    // The rows come in key order: the comment is on the first row, then on the second.
    for (const char* holder : {"Alpha", "Beta"})
    {
        SCOPED_TRACE(holder);
        presetdbtest::Sqlite3(
            database, "UPDATE Preset_Id SET comment = ''; UPDATE Preset_Id SET comment = 'warm' WHERE name = '" +
                          std::string(holder) + "';");
        PresetInfoRecord record;
        PresetBrowserModel::LoadInfoForKeys(record, {fixture.Key("Alpha"), fixture.Key("Beta")},
                                            fixture.controller->GetDatabase());
        ASSERT_EQ(record.keys.size(), 2u);
        EXPECT_EQ(record.comment, "");
        EXPECT_TRUE(record.IsMixed(jql::kInfoComment));
        EXPECT_EQ(record.packName, "Keys"); // shared values stay
        EXPECT_FALSE(record.IsMixed(jql::kInfoPackName));
    }
    // Both empty is shared, not mixed.
    presetdbtest::Sqlite3(database, "UPDATE Preset_Id SET comment = '';");
    PresetInfoRecord record;
    PresetBrowserModel::LoadInfoForKeys(record, {fixture.Key("Alpha"), fixture.Key("Beta")},
                                        fixture.controller->GetDatabase());
    EXPECT_FALSE(record.IsMixed(jql::kInfoComment));
}

TEST(PresetInfoQueries, ASelectionLoadsTheRowsItNamesInRange)
{
    InfoFixture fixture("info-rows");
    auto& rows = fixture.controller->GetModel().mRows;
    rows.clear();
    for (const char* name : {"Alpha", "Beta", "Gamma"})
    {
        PresetBrowserModel::ResultRow row;
        row.mKey = fixture.Key(name);
        rows.push_back(row);
    }
    PresetInfoSelection selection;
    selection.model = &fixture.controller->GetModel();
    selection.rows = &fixture.controller->Fill();
    selection.record.name = "untouched";

    PresetBrowserModel::LoadInfoForRows(selection, {});
    EXPECT_EQ(selection.record.name, "untouched");
    PresetBrowserModel::LoadInfoForRows(selection, {5, -1});
    EXPECT_EQ(selection.record.name, "");
    EXPECT_TRUE(selection.record.keys.empty());
    PresetBrowserModel::LoadInfoForRows(selection, {0, 7});
    EXPECT_EQ(selection.record.name, "Alpha");
    EXPECT_EQ(selection.record.keys, std::vector<std::string>{std::to_string(fixture.Key("Alpha"))});

    rows.clear();
    selection.record.name = "untouched";
    PresetBrowserModel::LoadInfoForRows(selection, {0});
    EXPECT_EQ(selection.record.name, "untouched");
}

TEST(PresetInfoQueries, TheKeyOfADescribedPresetIsFoundByPathOrByIdentity)
{
    InfoFixture fixture("info-find");
    PresetInfoRecord source;
    PresetBrowserModel::LoadInfoForKey(source, fixture.Key("Beta"), fixture.controller->GetDatabase());
    source.keys.clear();

    PresetInfoSelection byPath;
    byPath.model = &fixture.controller->GetModel();
    byPath.rows = &fixture.controller->Fill();
    EXPECT_TRUE(PresetBrowserModel::FindInfoPresetKey(byPath, source));
    EXPECT_EQ(byPath.record.keys, std::vector<std::string>{std::to_string(fixture.Key("Beta"))});
    EXPECT_EQ(byPath.record.packName, "Keys");

    source.filePath.clear();
    PresetInfoSelection byIdentity;
    byIdentity.model = &fixture.controller->GetModel();
    byIdentity.rows = &fixture.controller->Fill();
    EXPECT_TRUE(PresetBrowserModel::FindInfoPresetKey(byIdentity, source));
    EXPECT_EQ(byIdentity.record.keys, std::vector<std::string>{std::to_string(fixture.Key("Beta"))});

    // A name that is text, not SQL, finds nothing and still answers true.
    source.name = "Beta' OR '1'='1";
    PresetInfoSelection none;
    none.model = &fixture.controller->GetModel();
    none.rows = &fixture.controller->Fill();
    EXPECT_TRUE(PresetBrowserModel::FindInfoPresetKey(none, source));
    EXPECT_TRUE(none.record.keys.empty());
}

TEST(PresetInfoQueries, CharacteristicsAreReadForOneOrAllAndEditedAcrossTheSelection)
{
    InfoFixture fixture("info-characteristics");
    PresetInfoSelection selection = fixture.Selection({"Alpha", "Beta", "Gamma"});
    EXPECT_EQ(fixture.Of(selection, 1), (Characteristics{{"Mood", {"Calm"}}}));
    const Characteristics all{{"Mood", {"Calm"}}, {"Timbre", {"Bright", "Dark"}}};
    EXPECT_EQ(fixture.Of(selection, -1), all);
    EXPECT_EQ(fixture.Of(selection, 3), all);

    PresetInfoSelection two = fixture.Selection({"Alpha", "Beta"});
    EXPECT_TRUE(PresetBrowserModel::ApplyCharacteristicsToSelection(two, {{"Timbre", {"Warm"}}},
                                                                    {{"Timbre", {{"Warm", true}, {"Bright", false}}}}));
    EXPECT_EQ(fixture.Of(two, 0), (Characteristics{{"Timbre", {"Dark", "Warm"}}}));
    EXPECT_EQ(fixture.Of(two, 1), (Characteristics{{"Mood", {"Calm"}}, {"Timbre", {"Warm"}}}));

    // One preset gets the edited map as it is.
    PresetInfoSelection one = fixture.Selection({"Gamma"});
    EXPECT_TRUE(PresetBrowserModel::ApplyCharacteristicsToSelection(one, {{"Mood", {"Calm", "Tense"}}}, {}));
    EXPECT_EQ(fixture.Of(one, 0), (Characteristics{{"Mood", {"Calm", "Tense"}}}));
}
