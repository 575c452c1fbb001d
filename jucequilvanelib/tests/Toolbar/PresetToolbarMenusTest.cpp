// The preset toolbar's settings and preset information menus, read back from
// their popup menus: which entries the preset and the toolbar's settings
// allow, and what the chosen entries do.

#include "PresetToolbarTestSupport.h"
#include "ToolbarMenuLines.h"

using namespace toolbartest;

namespace
{
struct Entry
{
    std::string text;
    bool enabled;
};

class PresetToolbarMenus : public ToolbarFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(Build("toolbar.xml")) << mBuilder->GetBuildError(); }
};

TEST_F(PresetToolbarMenus, AFactoryPresetCannotBeOverwrittenNorDeletedAUserPresetCan)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    LoadRow(0);
    std::vector<std::string> settings = Lines(toolbar.BuildSettingsMenu());
    EXPECT_EQ(settings, (std::vector<std::string>{
                            "Save Preset (disabled)", "Save Preset As...", "Save as Opening Preset", "Import...",
                            "Export", "  Export Preset...", "  Export Bank", "    My Bank", "---", "Resize Window",
                            "  Zoom Out", "  Zoom In", "---", "Tutorials", "Help", "  User Manual", "  FAQ", "About"}));
    EXPECT_FALSE(Has(Lines(toolbar.BuildPresetInfoMenu()), "Delete Preset"));

    LoadRow(3);
    std::vector<std::string> info = Lines(toolbar.BuildPresetInfoMenu());
    // The fill wrote the seven built-in tags: every one is listed.
    EXPECT_EQ(info, (std::vector<std::string>{"Save Preset", "Save Preset As...", "Delete Preset", "---", "Red",
                                              "Orange", "Yellow", "Green", "Blue", "Purple", "Gray", "---",
                                              "Add To Playlist", "  + New Playlist"}));
    SignalLog<void()> deleted(toolbar, "DeletePreset");
    SignalLog<void()> deletedFromPlaylist(toolbar, "DeletePlaylistPreset");
    const juce::PopupMenu menu = toolbar.BuildPresetInfoMenu();
    // The entry acts on the preset of the moment the menu was built.
    qj::PresetData current = mManager.GetCurrentPresetData();
    current.id.playlistPreset = 1;
    mManager.SetCurrentPresetData(current);
    ASSERT_TRUE(Choose(menu, "Delete Preset"));
    EXPECT_EQ(deleted.mCount, 1);
    EXPECT_EQ(deletedFromPlaylist.mCount, 0);
    ASSERT_TRUE(Choose(toolbar.BuildPresetInfoMenu(), "Delete Preset"));
    EXPECT_EQ(deletedFromPlaylist.mCount, 1);

    current.id.playlistPreset = 0;
    current.id.isConvertedToMulti = true;
    mManager.SetCurrentPresetData(current);
    EXPECT_FALSE(Has(Lines(toolbar.BuildPresetInfoMenu()), "Delete Preset"))
        << "a converted multi exists only in memory";
}

TEST_F(PresetToolbarMenus, WithoutSavingTheSettingsMenuHasNoFileEntriesButThePresetMenuKeepsSave)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    LoadRow(3);
    toolbar.mEnableSave = false;
    for (const std::string& line : Lines(toolbar.BuildSettingsMenu()))
        for (const char* word : {"Save", "Import", "Export"})
            EXPECT_EQ(line.find(word), std::string::npos) << line;
    const std::vector<std::string> info = Lines(toolbar.BuildPresetInfoMenu());
    EXPECT_TRUE(Has(info, "Save Preset"));
    EXPECT_TRUE(Has(info, "Save Preset As..."));
}

TEST_F(PresetToolbarMenus, TheOpeningPresetEntryIsAbsentInTheStandaloneAppAndInLogic)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    LoadRow(3);
    struct Case
    {
        bool standalone;
        int host;
        bool offered;
    };
    for (const Case& c : {Case{false, 0, true}, Case{true, 0, false}, Case{false, 7, false}})
    {
        toolbar.mIsStandalone = c.standalone;
        toolbar.mHost = c.host;
        EXPECT_EQ(Has(Lines(toolbar.BuildSettingsMenu()), "Save as Opening Preset"), c.offered)
            << c.standalone << " " << c.host;
    }
}

TEST_F(PresetToolbarMenus, TheSettingsEntriesAnnounceWhatTheEditorOpens)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    LoadRow(3);
    EXPECT_FALSE(Has(Lines(toolbar.BuildSettingsMenu()), "Audio Midi Settings"));
    toolbar.mAudioSettingsEnabled = true;
    const juce::PopupMenu menu = toolbar.BuildSettingsMenu();
    const std::vector<std::string> lines = Lines(menu);
    const auto midi = std::find(lines.begin(), lines.end(), "Audio Midi Settings");
    ASSERT_NE(midi, lines.end());
    EXPECT_EQ(*(midi + 1), "---") << "the settings group ends before the tutorials";
    for (const auto& [entry, signal] : {std::pair("Audio Midi Settings", "OpenAudioSettings"),
                                        std::pair("Tutorials", "TutoClicked"), std::pair("About", "OpenAbout")})
    {
        SignalLog<void()> log(toolbar, signal);
        ASSERT_TRUE(Choose(menu, entry)) << entry;
        EXPECT_EQ(log.mCount, 1) << entry;
    }
    // Without product information the help links have no address and open nothing.
    EXPECT_EQ(toolbar.GetProductInfoUrl("ResourcesUrl"), "");
    EXPECT_TRUE(Choose(menu, "FAQ"));
}

TEST_F(PresetToolbarMenus, TheSaveEntriesSaveAndOpenTheSavePopup)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    SignalLog<void(int)> save(toolbar, "Save");
    LoadRow(0);
    const juce::PopupMenu menu = toolbar.BuildSettingsMenu();
    ASSERT_TRUE(Choose(menu, "Save Preset"));
    EXPECT_EQ(save.mValues, (std::vector<int>{1}));
    ASSERT_FALSE(toolbar.mSavePopup->isVisible());
    ASSERT_TRUE(Choose(menu, "Save Preset As..."));
    EXPECT_TRUE(toolbar.mSavePopup->isVisible());
}

TEST_F(PresetToolbarMenus, NewPresetIsOfferedOnlyWhenTheDefaultPresetExistsAndLoadsItUnliked)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    LoadRow(3);
    EXPECT_FALSE(Has(Lines(toolbar.BuildSettingsMenu()), "New Preset"));
    const std::string path = toolbar.GetDefaultPresetTemplatePath();
    ASSERT_FALSE(path.empty());
    const fs::path written = fs::path(path);
    WritePreset(written.parent_path().parent_path().parent_path(),
                written.parent_path().parent_path().filename().string(), written.parent_path().filename().string(),
                "Default");
    ASSERT_TRUE(fs::exists(written));
    const juce::PopupMenu menu = toolbar.BuildSettingsMenu();
    ASSERT_EQ(Lines(menu).front(), "New Preset");
    EXPECT_EQ(Lines(menu).at(1), "---");
    mManager.mRequests.clear();
    ASSERT_TRUE(Choose(menu, "New Preset"));
    ASSERT_FALSE(mManager.mRequests.empty());
    EXPECT_EQ(mManager.mRequests.back().mPath, path);
}
} // namespace
