// Stepping with the preset toolbar: previous and next move through the
// browser's rows (wrapping round), show the new name at once and load only
// the last of quick steps once the load delay has passed on the message loop;
// the like button and Ctrl+L like the preset in its file and its row; saving
// rewrites the user preset or opens the save popup for a factory preset.

#include "PresetToolbarTestSupport.h"

#include "widgets/frame/ATopLevelComponent.h"

#include "LogLinesCapture.h"
#include "PresetBrowser/BrowserFilterLists.h"

#include <boost/filesystem/path.hpp>

using namespace toolbartest;

namespace
{
class PresetToolbarNavigation : public ToolbarFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Build("toolbar.xml")) << mBuilder->GetBuildError();
        LoadRow(0);
        mManager.mRequests.clear();
    }
    /** Runs the message loop until a load request arrives (or a second has passed). */
    bool PumpUntilRequested()
    {
        return PumpUntil([this] { return !mManager.mRequests.empty(); }, 1000);
    }
    /** The toolkit's report of a click on a toolbar button. */
    static void Click(qj::Button& button)
    {
        const juce::Point<float> centre = button.getLocalBounds().getCentre().toFloat();
        const juce::Time now = juce::Time::getCurrentTime();
        const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), centre,
                                     juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f,
                                     0.0f, &button, &button, now, centre, now, 1, false);
        button.mouseDown(event);
        button.mouseUp(event);
    }
    long FavoriteOf(const std::string& name)
    {
        return QueryNumber(mDatabase, "SELECT favorite FROM Preset_Id WHERE name = '" + name + "';");
    }
};
} // namespace

TEST_F(PresetToolbarNavigation, ThreeQuickStepsShowEachNameAndLoadOnlyTheThirdOnce)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    std::vector<std::string> shown;
    for (int step = 0; step < 3; ++step)
    {
        Click(*toolbar.mNextButton);
        shown.push_back(NameShown());
        EXPECT_TRUE(toolbar.isTimerRunning(qj::BrowserToolbarPreset::kPreviousNextReloadTimer));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Beta", "Gamma", "Omega"}));
    EXPECT_TRUE(mManager.mRequests.empty()) << "nothing loads before the delay has passed";
    ASSERT_TRUE(PumpUntilRequested());
    // Give a second request every chance to come.
    PumpUntil([] { return false; }, 100);
    ASSERT_EQ(mManager.mRequests.size(), 1u);
    EXPECT_EQ(mManager.mRequests.front().mPath, mUser.string());
    EXPECT_EQ(mManager.mRequests.front().mSlot, 0);
    EXPECT_FALSE(toolbar.isTimerRunning(qj::BrowserToolbarPreset::kPreviousNextReloadTimer));
    EXPECT_EQ(mManager.GetCurrentPresetData().id.name, "Omega");
    EXPECT_EQ(NameShown(), "Omega");
}

TEST_F(PresetToolbarNavigation, StepsWrapRoundTheRowsAndKeysStepToo)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    Click(*toolbar.mPreviousButton);
    EXPECT_EQ(NameShown(), "Omega") << "previous on the first row selects the last";
    ASSERT_TRUE(toolbar.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(NameShown(), "Alpha") << "next on the last row selects the first";
    ASSERT_TRUE(toolbar.keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_EQ(NameShown(), "Omega");
    // The slot of the GUI XML steps both ways.
    ui::SignalInfo slot;
    ASSERT_TRUE(toolbar.GetSlot("LoadPreviousOrNextPreset", slot));
    const auto step = boost::any_cast<ui::SlotFunction<void(int)>>(slot.mObject);
    step(1);
    EXPECT_EQ(NameShown(), "Alpha");
    step(0);
    EXPECT_EQ(NameShown(), "Omega");
}

TEST_F(PresetToolbarNavigation, NoStepForAnAmountOfZeroOrWhileTheSavePopupShows)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    toolbar.LoadNextPreset(0.0);
    toolbar.LoadNextPreset(-1.0);
    EXPECT_EQ(NameShown(), "Alpha");
    EXPECT_FALSE(toolbar.isTimerRunning(qj::BrowserToolbarPreset::kPreviousNextReloadTimer));
    toolbar.mSavePopup->setVisible(true);
    Click(*toolbar.mNextButton);
    EXPECT_EQ(NameShown(), "Alpha");
    toolbar.mSavePopup->setVisible(false);
    Click(*toolbar.mNextButton);
    EXPECT_EQ(NameShown(), "Beta");
}

TEST_F(PresetToolbarNavigation, CtrlLTogglesTheLikeInTheFileAndTheRow)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    LoadRow(3);
    ASSERT_EQ(mManager.GetCurrentPresetData().id.name, "Omega");
    ASSERT_FALSE(toolbar.mLikeButton->GetToggleState());
    const auto likedInFile = [this] {
        qj::PresetData reread;
        EXPECT_TRUE(qj::ReadPresetFile(reread, mUser.string(), 0));
        return reread.id.isFavorite;
    };
    ASSERT_TRUE(toolbar.keyPressed(juce::KeyPress('l', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE(toolbar.mLikeButton->GetToggleState());
    EXPECT_TRUE(likedInFile());
    EXPECT_EQ(FavoriteOf("Omega"), 1);
    EXPECT_TRUE(mBrowser->GetModel().mRows[3].mId.isFavorite);
    // A second Ctrl+L (Cmd on another keyboard) unlikes.
    ASSERT_TRUE(toolbar.keyPressed(juce::KeyPress('L', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FALSE(toolbar.mLikeButton->GetToggleState());
    EXPECT_FALSE(likedInFile());
    EXPECT_EQ(FavoriteOf("Omega"), 0);
    // With Alt held the key is not the like's.
    toolbar.keyPressed(
        juce::KeyPress('l', juce::ModifierKeys(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier), 0));
    EXPECT_FALSE(toolbar.mLikeButton->GetToggleState());
    EXPECT_EQ(FavoriteOf("Omega"), 0);
    // The like button's own click does the same.
    Click(*toolbar.mLikeButton);
    EXPECT_TRUE(likedInFile());
    EXPECT_EQ(FavoriteOf("Omega"), 1);
}

TEST_F(PresetToolbarNavigation, APresetChosenInTheListNarrowsTheBrowserToItsTypeAndLoadsAfterTheDelay)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    qj::PresetPopupMenu& menu = toolbar.mPresetPopupMenu;
    SignalLog<void()> chosen(toolbar, "PresetSelectedInToolbar");
    menu.ShowPopupMenu(1, false);
    // The item numbers of "Omega": one in the all-presets section, one in its type's.
    const int typeSection = menu.mAllPresetsEntryEnd + menu.mFilterEntryCount;
    int inAll = 0;
    int inType = 0;
    for (int i = 0; i < static_cast<int>(menu.mEntries.size()); ++i)
    {
        if (menu.mEntries[static_cast<std::size_t>(i)].id.name != "Omega")
            continue;
        if (i < menu.mAllPresetsEntryEnd)
            inAll = i + 1;
        else if (i >= typeSection)
            inType = i + 1;
    }
    ASSERT_GT(inAll, 0);
    ASSERT_GT(inType, typeSection);

    mBrowser->Filters().GetTypesFilter().SetSelection({"Bass"}, false);
    mBrowser->RunFilterQuery(true, true);
    ASSERT_GT(menu.TakeResult(inAll), 0);
    toolbar.TakePresetListChoice(inAll);
    EXPECT_EQ(chosen.mCount, 1);
    EXPECT_TRUE(mBrowser->Filters().GetTypesFilter().mSelection.empty()) << "the filters were reset";
    EXPECT_EQ(mBrowser->GetModel().mRows.size(), 4u);
    EXPECT_EQ(NameShown(), "Omega");

    ASSERT_GT(menu.TakeResult(inType), 0);
    toolbar.TakePresetListChoice(inType);
    EXPECT_EQ(mBrowser->Filters().GetTypesFilter().mSelection, (std::set<std::string>{"Pad"}));
    ASSERT_EQ(mBrowser->GetModel().mRows.size(), 1u);
    EXPECT_EQ(mBrowser->GetModel().mRows.front().mId.name, "Omega");
    EXPECT_TRUE(mManager.mRequests.empty());
    ASSERT_TRUE(PumpUntilRequested());
    EXPECT_EQ(mManager.mRequests.front().mPath, mUser.string());
}

TEST_F(PresetToolbarNavigation, APartToolbarTakesAPresetForItsPart)
{
    qj::BrowserToolbarPreset part("Part", mManager, "", false, 0, 2);
    ui::SignalInfo slot;
    ASSERT_TRUE(part.GetSlot("NewPresetToLoad", slot));
    const auto load = boost::any_cast<ui::SlotFunction<void(const std::string&, int)>>(slot.mObject);
    load("", 0);
    EXPECT_TRUE(mManager.mRequests.empty()) << "an empty path for part 0 does nothing";
    load(mUser.string(), 0);
    ASSERT_EQ(mManager.mRequests.size(), 1u);
    EXPECT_EQ(mManager.mRequests.front().mSlot, 2);
    EXPECT_EQ(mManager.mRequests.front().mPath, mUser.string());
}

TEST_F(PresetToolbarNavigation, SavingAUserPresetRewritesItAndAFactoryPresetOpensTheSavePopup)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    SignalLog<void()> saved(toolbar, "SaveDone");
    LoadRow(3);
    qj::PresetData edited = mManager.GetCurrentPresetData();
    edited.values["Master Volume"] = 0.25f;
    mManager.SetCurrentPresetData(edited);
    mManager.SetPresetModified(0, -1);
    ASSERT_EQ(NameShown(), "Omega*");
    ui::SignalInfo slot;
    ASSERT_TRUE(toolbar.GetSlot("Save", slot));
    boost::any_cast<ui::SlotFunction<void()>>(slot.mObject)();
    EXPECT_EQ(saved.mCount, 1);
    qj::PresetData reread;
    ASSERT_TRUE(qj::ReadPresetFile(reread, mUser.string(), 0));
    EXPECT_FLOAT_EQ(reread.values.at("Master Volume"), 0.25f);
    EXPECT_GT(reread.id.lastSaveTime, 0u);
    EXPECT_FALSE(mManager.mModified);

    // A factory preset cannot be overwritten: the save becomes a save as.
    LoadRow(0);
    ASSERT_FALSE(toolbar.mSavePopup->isVisible());
    boost::any_cast<ui::SlotFunction<void()>>(slot.mObject)();
    EXPECT_TRUE(toolbar.mSavePopup->isVisible());
    EXPECT_EQ(saved.mCount, 1);

    // An identity without a name is not saved and says so.
    testsupport::LogLinesCapture log({"preset"});
    qj::PresetDataId nameless;
    nameless.packName = "My Bank";
    toolbar.PopupSaveOk(nameless);
    EXPECT_EQ(saved.mCount, 1);
    if (log.Active())
    {
        EXPECT_FALSE(log.LinesWith("could not save preset ... ").empty());
    }
}

TEST_F(PresetToolbarNavigation, APlainSaveFollowsTheControllersSaveRules)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    SignalLog<void()> saved(toolbar, "SaveDone");
    ui::SignalInfo slot;
    ASSERT_TRUE(toolbar.GetSlot("Save", slot));
    const auto save = boost::any_cast<ui::SlotFunction<void()>>(slot.mObject);
    // A user preset that lost its name cannot be written in place: the controller asks
    // for a save as, so the popup opens and nothing is written.
    LoadRow(3);
    qj::PresetData current = mManager.GetCurrentPresetData();
    current.id.name.clear();
    mManager.SetCurrentPresetData(current);
    qj::PresetSaveOptions options;
    qj::PresetDataId id;
    mBrowser->Saves().GetPresetToSave(id, options);
    ASSERT_TRUE(options.mustUseSaveAs);
    save();
    EXPECT_TRUE(toolbar.mSavePopup->isVisible());
    EXPECT_EQ(saved.mCount, 0);
    toolbar.mSavePopup->setVisible(false);

    // A factory preset in the sound-design mode may be overwritten: the menu and the save agree.
    LoadRow(0);
    mManager.mSoundDesignMode = true;
    EXPECT_EQ(mBrowser->Saves().CanSaveCurrentPreset(), toolbar.CanSaveCurrentPreset());
    EXPECT_TRUE(toolbar.CanSaveCurrentPreset());
    mManager.mSoundDesignMode = false;
    EXPECT_FALSE(toolbar.CanSaveCurrentPreset());
}

TEST_F(PresetToolbarNavigation, APopupContainerTakesThePlaceOfThePresetList)
{
    ASSERT_TRUE(Build("toolbar-container.xml")) << mBuilder->GetBuildError();
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    ASSERT_NE(toolbar.mPopupContainer, nullptr);
    ASSERT_FALSE(toolbar.mPopupContainer->isVisible());
    Click(*toolbar.mPresetNameButton);
    EXPECT_TRUE(toolbar.mPopupContainer->isVisible());
    toolbar.HidePopupContainer();
    EXPECT_FALSE(toolbar.mPopupContainer->isVisible());
    // The settings button is on exactly while its menu is open.
    Click(*toolbar.mSettingsButton);
    EXPECT_TRUE(toolbar.mSettingsButton->GetToggleState());
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE(PumpUntil([&toolbar] { return !toolbar.mSettingsButton->GetToggleState(); }, 1000));
}
