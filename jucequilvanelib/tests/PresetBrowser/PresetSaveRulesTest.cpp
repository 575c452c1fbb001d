// The rules asked before a save or a move, over real preset files and a
// database the scan filled: where the loaded preset may be saved, when a
// selection may move to a bank, what "Save" starts from and when it must be
// "Save As". Each refused case leaves every file as it was.

#include "BrowserControllerTestSupport.h"

#include "LogLinesCapture.h"
#include "ScratchFolder.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include "PresetBrowser/BrowserViewState.h"

using namespace browsertest;
using Quilvane::JuceQuilvaneLib::PresetDataId;
using Quilvane::JuceQuilvaneLib::PresetInfoRecord;
using Quilvane::JuceQuilvaneLib::PresetSaveOptions;

namespace
{
constexpr const char* kExisting = "You are trying to update to an existing preset.\nOperation not permitted.";
constexpr const char* kExistingInSelection =
    "You are trying to move a multiple selection, but one of the preset is already existing.\nOperation not "
    "permitted.";
constexpr const char* kUserOverFactory = "You are trying to save a modified USER preset under a FACTORY preset with "
                                         "the SAME PRESET and BANK name.\nOperation not permitted.";
constexpr const char* kBankNotAllowed = "This bank name is not allowed.";

class SoundDesignManager : public ManagerWithBrowser
{
public:
    bool IsSoundDesignMode() const override { return mSoundDesign; }
    void RecordUsageEvent(const std::string& category, const std::string& action, const std::string& json,
                          bool) override
    {
        mEvents.push_back(category + "/" + action + " " + json);
    }
    bool SaveToFileFromFullPath(PresetData& preset, std::int32_t part, bool, std::int32_t) override
    {
        mSaved.emplace_back(preset, part);
        return true;
    }
    bool mSoundDesign = false;
    std::vector<std::string> mEvents;
    std::vector<std::pair<PresetData, std::int32_t>> mSaved;
};

/** A view of which only the selected rows matter here. */
class SelectionView : public Quilvane::JuceQuilvaneLib::IPresetBrowserView
{
public:
    void RefreshResults(bool) override {}
    void SelectRow(std::int32_t, bool) override {}
    std::vector<std::int32_t> GetSelectedRows() const override { return mRows; }
    std::vector<std::int32_t> mRows;
};

class SaveToolbar : public Quilvane::JuceQuilvaneLib::IBrowserToolbar
{
public:
    void RunSaveAction(PresetSaveOptions& options) override { mRuns.push_back(options); }
    std::vector<PresetSaveOptions> mRuns;
};

/** User bank "Mine" with Ash and Birch, "Dup" with another Ash, factory "Alpha" in
    "Factory"; Ash is loaded. */
struct SaveFixture
{
    std::string folder = testsupport::FreshScratchFolder("save-rules");
    fs::path presets = fs::path(folder) / "presets";
    SoundDesignManager manager;
    std::unique_ptr<PresetBrowserController> controller;
    SelectionView view;

    SaveFixture()
    {
        const PresetTraits user{"Someone", "Pad", "Evolving Pad", false, {}};
        WritePreset(presets, "Orvella/User", "Mine", "Ash", user);
        WritePreset(presets, "Orvella/User", "Mine", "Birch", user);
        WritePreset(presets, "Orvella/User", "Dup", "Ash", user);
        WritePreset(presets, "Orvella/Factory", "Factory", "Alpha");
        manager.mPresetsFolder = presets.string();
        controller = std::make_unique<PresetBrowserController>((presets / "db.db3").string(), &manager,
                                                               std::vector<std::string>{"Orvella"});
        manager.mBrowser = controller.get();
        controller->Initialize(true, false, false);
        Load("Orvella/User/Mine/Ash");
    }
    void Load(const std::string& relative)
    {
        PresetData record;
        EXPECT_TRUE(Quilvane::JuceQuilvaneLib::ReadPresetFile(record, (presets / relative).string(), 0));
        manager.SetCurrentPresetData(record);
    }
    PresetInfoRecord Edited(const std::string& name, const std::string& pack, bool factory) const
    {
        PresetInfoRecord record;
        record.name = name;
        record.packName = pack;
        record.factory = factory;
        record.instrumentKey = std::to_string(PresetBrowserController::kProductKey);
        return record;
    }
    std::string Key(const std::string& bank, const std::string& name) const
    {
        std::string text = presetdbtest::Sqlite3(
            (presets / "db.db3").string(), "SELECT pi.key_id FROM Preset_Id pi JOIN Packs p ON p.key_id = pi.pack "
                                           "WHERE pi.name = '" +
                                               name + "' AND p.name = '" + bank + "';");
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
};

std::map<std::string, std::string> Files(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().string().find("db.db3") == std::string::npos)
            files[entry.path().string()] = testsupport::ReadFileBytes(entry.path().string());
    return files;
}
} // namespace

TEST(PresetSaveRules, TheLoadedPresetIsSavedOnlyWhereTheRulesAllow)
{
    struct Case
    {
        const char* what;
        std::string name;
        std::string bank;
        PresetInfoRecord edited;
        bool soundDesign;
        bool allowed;
        std::string message;
    };
    SaveFixture fixture;
    const PresetInfoRecord ash = fixture.Edited("Ash", "Mine", false);
    const PresetInfoRecord fromFactory = fixture.Edited("Alpha", "Factory", true);
    const PresetInfoRecord oddName = fixture.Edited(" Odd", "Mine", false);
    const std::vector<Case> cases = {
        {"the loaded preset over itself", "Ash", "Mine", ash, false, true, ""},
        {"over another existing preset", "Birch", "Mine", ash, false, false, kExisting},
        {"a new name", "Elm", "Mine", ash, false, true, ""},
        {"a new bank", "Ash", "Fresh", ash, false, true, ""},
        {"into Factory", "Elm", "Factory", ash, false, false, kBankNotAllowed},
        {"into Factory in sound design", "Elm", "Factory", ash, true, true, ""},
        {"keeping Factory skips the bank checks", "Elm", "Factory", fromFactory, false, true, ""},
        {"a bank leaving its folder", "Ash", "a/../../x", ash, false, false, kBankNotAllowed},
        {"a name with a slash", "a/b", "Mine", ash, false, false, "This preset name is not allowed."},
        {"an invalid name kept as it is", " Odd", "Mine", oddName, false, true, ""},
        {"an invalid new name", " Odder", "Mine", oddName, false, false,
         "This preset name cannot start or end with a space."},
        {"a user preset over a factory one in sound design", "Alpha", "Factory", ash, true, false, kUserOverFactory},
    };
    const auto before = Files(fixture.presets);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fixture.manager.mSoundDesign = c.soundDesign;
        std::string message;
        EXPECT_EQ(fixture.controller->Saves().SaveCurrentPresetTo(c.name, c.bank, c.edited, message), c.allowed);
        EXPECT_EQ(message, c.message);
    }
    EXPECT_EQ(Files(fixture.presets), before);
}

TEST(PresetSaveRules, ASelectionMovesToABankOnlyWhenNoneOfItsPresetsIsThere)
{
    SaveFixture fixture;
    fixture.controller->View().SetBrowserView(&fixture.view);
    fixture.view.mRows = {0, 1};
    PresetInfoRecord selection = fixture.Edited("", "Mine", false);
    selection.keys = {fixture.Key("Mine", "Ash"), fixture.Key("Mine", "Birch")};
    ASSERT_FALSE(selection.keys.front().empty());
    const std::vector<std::tuple<std::string, bool, std::string>> cases = {
        {"Multiple Selection", true, ""},
        {"Mine", true, ""},
        {"Fresh", true, ""},
        {"Dup", false, kExistingInSelection},
        {"a/b", false, kBankNotAllowed},
        {"Factory", false, kBankNotAllowed},
    };
    for (const auto& [bank, allowed, text] : cases)
    {
        SCOPED_TRACE(bank);
        std::string message;
        EXPECT_EQ(fixture.controller->Saves().SaveCurrentPresetTo("", bank, selection, message), allowed);
        EXPECT_EQ(message, text);
    }
    fixture.controller->View().ClearBrowserView();
}

TEST(PresetSaveRules, SaveStartsFromTheLoadedPresetAndAsksForSaveAsWhereItMust)
{
    SaveFixture fixture;
    struct Case
    {
        const char* what;
        std::string preset;
        bool soundDesign;
        bool playlistCopy;
        bool mustUseSaveAs;
        bool canWrite;
    };
    const std::vector<Case> cases = {
        {"a user preset", "Orvella/User/Mine/Ash", false, false, false, true},
        {"a factory preset", "Orvella/Factory/Factory/Alpha", false, false, true, false},
        {"a factory preset in sound design", "Orvella/Factory/Factory/Alpha", true, false, false, true},
        {"a factory preset's playlist copy", "Orvella/Factory/Factory/Alpha", false, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fixture.Load(c.preset);
        PresetData loaded = fixture.manager.GetCurrentPresetData();
        loaded.id.playlistPreset = c.playlistCopy ? 1 : 0;
        fixture.manager.SetCurrentPresetData(loaded);
        fixture.manager.mSoundDesign = c.soundDesign;
        PresetDataId id;
        PresetSaveOptions options;
        fixture.controller->Saves().GetPresetToSave(id, options);
        EXPECT_EQ(id.name, loaded.id.name);
        EXPECT_EQ(options.part, 0);
        EXPECT_EQ(options.mustUseSaveAs, c.mustUseSaveAs);
        EXPECT_EQ(fixture.controller->Saves().CanSaveCurrentPreset(), c.canWrite);
        EXPECT_EQ(fixture.controller->Saves().CanSaveCurrentPreset(), c.canWrite);
    }
    ASSERT_EQ(fixture.manager.mEvents.size(), cases.size());
    EXPECT_EQ(fixture.manager.mEvents.front().rfind("Preset/Save As {", 0), 0u) << fixture.manager.mEvents.front();
    EXPECT_NE(fixture.manager.mEvents.front().find("\"preset_name\": \"Ash\""), std::string::npos)
        << fixture.manager.mEvents.front();

    // A preset without a bank must be saved as.
    PresetData nameless = fixture.manager.GetCurrentPresetData();
    nameless.id.packName.clear();
    fixture.manager.SetCurrentPresetData(nameless);
    PresetDataId id;
    PresetSaveOptions options;
    fixture.controller->Saves().GetPresetToSave(id, options);
    EXPECT_TRUE(options.mustUseSaveAs);

    // Without a preset manager nothing may be written.
    PresetBrowserController alone((fixture.presets / "other.db3").string(), nullptr,
                                  std::vector<std::string>{"Orvella"});
    EXPECT_FALSE(alone.Saves().CanSaveCurrentPreset());
}

TEST(PresetSaveRules, APartOfAMultiPresetIsSavedThroughTheManagerAndTheToolbarRunsTheSave)
{
    SaveFixture fixture;
    PresetData multi = fixture.manager.GetCurrentPresetData();
    multi.id.instrumentIndex = 60;
    multi.id.mode = 1;
    PresetDataId first = multi.id;
    first.name = "First";
    PresetDataId second = multi.id;
    second.name = "Second";
    multi.parts = {first, second};
    fixture.manager.SetCurrentPresetData(multi);

    PresetDataId id;
    PresetSaveOptions options;
    options.part = 2;
    fixture.controller->Saves().GetPresetToSave(id, options);
    EXPECT_EQ(id.name, "Second");
    EXPECT_EQ(options.part, 2);
    EXPECT_EQ(fixture.manager.mEvents.back().rfind("Preset/Save As Part", 0), 0u);

    PresetDataId replacement = second;
    replacement.name = "Replaced";
    EXPECT_EQ(fixture.controller->Saves().SavePresetPart(replacement, 2), 1);
    ASSERT_EQ(fixture.manager.mSaved.size(), 1u);
    const auto& [saved, part] = fixture.manager.mSaved.front();
    EXPECT_EQ(part, 2);
    EXPECT_EQ(saved.id.instrumentIndex, PresetBrowserController::kProductKey);
    EXPECT_EQ(saved.parts.at(1).name, "Replaced");
    EXPECT_EQ(saved.parts.at(0).name, "First");
    // A preset without a name is not saved.
    multi.id.name.clear();
    fixture.manager.SetCurrentPresetData(multi);
    EXPECT_EQ(fixture.controller->Saves().SavePresetPart(replacement, 1), 0);
    EXPECT_EQ(fixture.manager.mSaved.size(), 1u);

    // The editor's save command runs the toolbar's save action once there is a toolbar.
    fixture.controller->Saves().RequestSaveFromToolbar(true);
    SaveToolbar toolbar;
    fixture.controller->View().SetToolbarBrowser(&toolbar);
    fixture.controller->Saves().RequestSaveFromToolbar(true);
    fixture.controller->Saves().RequestSaveFromToolbar(false);
    ASSERT_EQ(toolbar.mRuns.size(), 2u);
    EXPECT_TRUE(toolbar.mRuns[0].mustUseSaveAs);
    EXPECT_FALSE(toolbar.mRuns[1].mustUseSaveAs);
    EXPECT_EQ(toolbar.mRuns[1].part, 0);
}
