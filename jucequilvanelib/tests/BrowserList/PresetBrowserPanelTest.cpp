// The "presetbrowser" panel over a database the scan filled from preset
// files: its mandatory result list, the rows it builds, loading by a single
// click only, the selection count, sorting through the header, likes written
// to file and row, and the header settings kept as slot preferences across a
// closed and reopened editor.

#include "BrowserListFixture.h"

#include "PresetBrowser/BrowserFilterLists.h"
#include "PresetBrowser/gui/PresetBrowser.h"
#include "PresetBrowser/BrowserViewState.h"
#include "widgets/buttons/Button.h"

#include <boost/filesystem/path.hpp>

namespace presetbrowserpaneltest
{
using namespace browserlisttest;

std::string Panel(const std::string& inside = BrowserXml())
{
    return R"(<presetbrowser title="Browser" w="400" h="300">)" + inside + "</presetbrowser>";
}

std::vector<std::string> Names(const qj::PresetsResultList& list)
{
    std::vector<std::string> names;
    for (const qj::SBrowserRow& row : list.GetRows())
        names.push_back(row.mText1);
    return names;
}

class PresetBrowserPanelTest : public BrowserListTest
{
protected:
    qj::PresetBrowser& Browser() { return *Built<qj::PresetBrowser>("Browser"); }
};

TEST_F(PresetBrowserPanelTest, ThePanelNeedsItsResultList)
{
    EXPECT_FALSE(Build(Panel(R"(<message-popup title="MessagePopup" w="300" h="160"/>)")));
    EXPECT_NE(mBuilder->GetBuildError().find("Failed to load mandatory component PRL Body"), std::string::npos)
        << mBuilder->GetBuildError();
    EXPECT_EQ(mBrowser->View().GetBrowserView(), nullptr);
}

TEST_F(PresetBrowserPanelTest, AReopenedEditorShowsTheRowsAtOnce)
{
    ASSERT_TRUE(Build(Panel())) << mBuilder->GetBuildError();
    mBuilder.reset();
    mRoot.reset();
    const std::int32_t queries = mBrowser->GetFilterQueryCount();
    ASSERT_TRUE(Build(Panel())) << mBuilder->GetBuildError();
    EXPECT_EQ(List().GetRows().size(), 6u);
    EXPECT_EQ(Header().GetCountText(), "6 presets");
    EXPECT_EQ(mBrowser->GetFilterQueryCount(), queries) << "no query needed for that";
}

TEST_F(PresetBrowserPanelTest, ARightClickSelectsTheRowForItsMenuWithoutLoadingIt)
{
    ASSERT_TRUE(Build(Panel())) << mBuilder->GetBuildError();
    auto& list = List();
    for (const int row : {3, 0})
    {
        SCOPED_TRACE(row);
        list.SetSelection({}, false);
        EXPECT_EQ(
            list.PrepareContextRows(At(list, TextX(list), RowY(list, row), juce::ModifierKeys::rightButtonModifier)),
            std::vector<int>{row});
        EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{row});
    }
    EXPECT_TRUE(mManager.mLoads.empty());
}

TEST_F(PresetBrowserPanelTest, TheListShowsTheResultsAndASingleClickLoads)
{
    ASSERT_TRUE(Build(Panel())) << mBuilder->GetBuildError();
    auto& list = List();
    EXPECT_EQ(mBrowser->View().GetBrowserView(), static_cast<qj::IPresetBrowserView*>(&Browser()));
    ASSERT_EQ(list.GetRows().size(), mBrowser->GetModel().mRows.size());
    EXPECT_EQ(Header().GetCountText(), "6 presets");
    const int night = RowOf("Night Pad");
    EXPECT_EQ(list.GetRows()[static_cast<std::size_t>(night)].mText2, "Evolving Pad");
    EXPECT_EQ(list.GetRows()[static_cast<std::size_t>(night)].mText3, "Someone");

    Click(list, night);
    ASSERT_EQ(mManager.mLoads.size(), 1u);
    EXPECT_EQ(mManager.mLoads[0], mBrowser->GetModel().mRows[static_cast<std::size_t>(night)].mFilePath);
    EXPECT_EQ(mBrowser->GetModel().mCurrentRow, night);
    // A second release at once on the same row is a double click: nothing more is loaded.
    const juce::MouseEvent first = At(list, TextX(list), RowY(list, 0));
    list.mouseUp(first);
    const juce::MouseEvent second(first.source, first.position, first.mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &list, &list,
                                  first.eventTime + juce::RelativeTime::milliseconds(100), first.position,
                                  first.eventTime, 2, false);
    list.mouseUp(second);
    EXPECT_EQ(mManager.mLoads.size(), 2u) << "only the first release loads";

    // Three selected rows: the header counts them.
    Click(list, 1, juce::ModifierKeys::commandModifier);
    Click(list, 2, juce::ModifierKeys::commandModifier);
    EXPECT_EQ(Header().GetCountText(), "6 presets ( 3 selected )");
    EXPECT_EQ(mBrowser->View().GetSelectedRows(), (std::vector<int>{0, 1, 2}));
}

// A preset loaded otherwise than by a click on its row (a step of a tour, the
// toolbar's list) is the one the list shows once it is loaded, not the row
// chosen before; one the rows do not hold leaves no row selected.
TEST_F(PresetBrowserPanelTest, TheListShowsThePresetLoadedByPathNotTheRowChosenBefore)
{
    ASSERT_TRUE(Build(Panel())) << mBuilder->GetBuildError();
    auto& list = List();
    const int night = RowOf("Night Pad"), dawn = RowOf("Dawn Pad");
    Click(list, night);
    ASSERT_EQ(list.GetSelectedRows(), std::vector<int>{night});
    qj::PresetData loaded;
    loaded.id = mBrowser->GetModel().mRows[static_cast<std::size_t>(dawn)].mId;
    mManager.SetCurrentPresetData(loaded);
    Browser().ShowCurrentPreset();
    EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{dawn});
    EXPECT_EQ(mBrowser->GetModel().mCurrentRow, dawn);
    loaded.id.name = "Nowhere";
    mManager.SetCurrentPresetData(loaded);
    Browser().ShowCurrentPreset();
    EXPECT_TRUE(list.GetSelectedRows().empty());
}

TEST_F(PresetBrowserPanelTest, SortingByNameTypeAndDesignerOrdersTheRows)
{
    ASSERT_TRUE(Build(Panel())) << mBuilder->GetBuildError();
    auto& browser = Browser();
    auto& list = List();
    auto& model = mBrowser->GetModel();
    browser.OnSortChanged(0, 0, true);
    EXPECT_EQ(Names(list),
              (std::vector<std::string>{"Amber Lead", "Cold Bass", "Dawn Pad", "Deep Sub", "Glass Keys", "Night Pad"}));
    browser.OnSortChanged(0, 0, false);
    EXPECT_EQ(Names(list).front(), "Night Pad");
    // The designer column: name becomes the secondary key.
    browser.OnSortChanged(2, 0, true);
    EXPECT_EQ(model.mSortColumn, qj::PresetBrowserModel::kSortSoundDesigner);
    EXPECT_EQ(model.mSecondSortColumn, qj::PresetBrowserModel::kSortName);
    EXPECT_EQ(Names(list),
              (std::vector<std::string>{"Deep Sub", "Night Pad", "Cold Bass", "Amber Lead", "Glass Keys", "Dawn Pad"}))
        << "Mira Solberg, Someone, Teo Vantini; each by name descending";
    // The third column switched to the bank while sorted by it: the key follows.
    Header().ResetColumns(1);
    EXPECT_EQ(model.mSortColumn, qj::PresetBrowserModel::kSortPack);
    EXPECT_EQ(list.GetRows()[0].mText3, "Factory");
    // The type column while the bank leads: the name stays the secondary key.
    browser.OnSortChanged(1, 0, true);
    EXPECT_EQ(model.mSortColumn, qj::PresetBrowserModel::kSortTypeAndSubtype);
    EXPECT_EQ(model.mSecondSortColumn, qj::PresetBrowserModel::kSortName);
    EXPECT_EQ(Names(list),
              (std::vector<std::string>{"Deep Sub", "Cold Bass", "Glass Keys", "Amber Lead", "Dawn Pad", "Night Pad"}))
        << "types Bass (twice, name descending), Keys, Lead, Pad; subtypes Choir before Evolving Pad";
}

TEST_F(PresetBrowserPanelTest, FeaturedLeadsByNameUntilAColumnIsSorted)
{
    ASSERT_TRUE(Build(Panel())) << mBuilder->GetBuildError();
    auto& browser = Browser();
    auto& model = mBrowser->GetModel();
    Header().ResetColumns(1);
    browser.OnSortChanged(2, 1, false);
    ASSERT_EQ(model.mSortColumn, qj::PresetBrowserModel::kSortPack);
    Header().GetFeaturedButton()->SetToggleState(true);
    browser.OnFeaturedToggled(true, true);
    EXPECT_EQ(model.mSortColumn, qj::PresetBrowserModel::kSortName);
    EXPECT_FALSE(model.mSortDescending);
    EXPECT_EQ(model.mSecondSortColumn, qj::PresetBrowserModel::kSortPack);
    EXPECT_TRUE(model.mSecondSortDescending);
    EXPECT_TRUE(model.mFeaturedFirst);

    // A column sort turns Featured (and random order) off.
    Header().GetRandomButton()->SetToggleState(true);
    mBrowser->GetFilterQuery().SetShuffle(true);
    browser.OnSortChanged(1, 0, true);
    EXPECT_FALSE(model.mFeaturedFirst);
    EXPECT_FALSE(Header().GetFeaturedButton()->GetToggleState());
    EXPECT_FALSE(Header().GetRandomButton()->GetToggleState());
    EXPECT_FALSE(mBrowser->GetFilterQuery().IsShuffle());
    EXPECT_EQ(mManager.mPreferences.at({0, qj::PresetBrowser::kFeaturedPreference}), std::to_string(0.0f));
}

TEST_F(PresetBrowserPanelTest, TheLikeZoneWritesTheFileAndTheRow)
{
    ASSERT_TRUE(Build(Panel())) << mBuilder->GetBuildError();
    auto& list = List();
    const int amber = RowOf("Amber Lead");
    const std::string path = mBrowser->GetModel().mRows[static_cast<std::size_t>(amber)].mFilePath;
    list.mouseUp(At(list, LikeX(list), RowY(list, amber)));
    EXPECT_EQ(QueryNumber(Database(), "SELECT favorite FROM Preset_Id WHERE name = 'Amber Lead';"), 1);
    qj::PresetData read;
    ASSERT_TRUE(qj::ReadPresetFile(read, path, 0));
    EXPECT_TRUE(read.id.isFavorite);
    EXPECT_TRUE(list.GetRows()[static_cast<std::size_t>(RowOf("Amber Lead"))].mLiked);
    EXPECT_TRUE(mManager.mLoads.empty()) << "a like loads nothing";

    // In the liked view an unlike takes the row away at once.
    mBrowser->SetListMode(qj::PresetBrowserModel::kListLiked, false);
    ASSERT_EQ(Names(list), std::vector<std::string>{"Amber Lead"});
    list.mouseUp(At(list, LikeX(list), RowY(list, 0)));
    EXPECT_TRUE(list.GetRows().empty());
    EXPECT_EQ(QueryNumber(Database(), "SELECT favorite FROM Preset_Id WHERE name = 'Amber Lead';"), 0);
}

TEST_F(PresetBrowserPanelTest, TheHeaderSettingsComeBackInTheNextEditor)
{
    ASSERT_TRUE(Build(Panel())) << mBuilder->GetBuildError();
    auto& browser = Browser();
    browser.OnColumnOptionSelected(2, 1, true);
    browser.OnFavoritesToggled(true, true);
    browser.OnFeaturedToggled(true, true);
    EXPECT_EQ(mManager.mPreferences.at({0, qj::PresetBrowser::kColumnPreference}), std::to_string(1.0f));
    EXPECT_EQ(mManager.mPreferences.at({0, qj::PresetBrowser::kFavoritesPreference}), std::to_string(1.0f));
    EXPECT_EQ(mManager.mPreferences.at({0, qj::PresetBrowser::kFeaturedPreference}), std::to_string(1.0f));

    // The editor closes (its panel goes) and opens again, with a controller that forgot the flags.
    mBuilder.reset();
    mRoot.reset();
    EXPECT_EQ(mBrowser->View().GetBrowserView(), nullptr);
    mBrowser->GetModel().mLikedFirst = false;
    mBrowser->GetModel().mFeaturedFirst = false;
    ASSERT_TRUE(Build(Panel())) << mBuilder->GetBuildError();
    EXPECT_EQ(Header().GetColumns()[2].mTitle, "BANK");
    EXPECT_TRUE(Header().GetFavoritesButton()->GetToggleState());
    EXPECT_TRUE(Header().GetFeaturedButton()->GetToggleState());
    EXPECT_TRUE(mBrowser->GetModel().mLikedFirst);
    EXPECT_TRUE(mBrowser->GetModel().mFeaturedFirst);
    EXPECT_TRUE(List().GetRows()[static_cast<std::size_t>(RowOf("Night Pad"))].mText3 == "My Bank");
}

/** Calls a slot of the panel by name, with the signature of its arguments. */
template <class Signature, class... Args>
void Call(qj::PresetBrowser& browser, const std::string& name, Args&&... args)
{
    ui::SignalInfo info;
    ASSERT_TRUE(browser.GetSlot(name, info)) << name;
    boost::any_cast<ui::SlotFunction<Signature>>(info.mObject)(std::forward<Args>(args)...);
}
void CallSlot(qj::PresetBrowser& browser, const std::string& name)
{
    Call<void()>(browser, name);
}
void CallSlot(qj::PresetBrowser& browser, const std::string& name, int value)
{
    Call<void(int)>(browser, name, value);
}
void CallSlot(qj::PresetBrowser& browser, const std::string& name, const std::string& text)
{
    Call<void(const std::string&)>(browser, name, text);
}
void CallSlot(qj::PresetBrowser& browser, const std::string& name, const std::string& text, int value)
{
    Call<void(const std::string&, int)>(browser, name, text, value);
}

TEST_F(PresetBrowserPanelTest, TheModeAndPanelSlotsDriveTheController)
{
    ASSERT_TRUE(Build(Panel(BrowserXml() + R"(<button title="User Filter Button" toggle="true" w="20" h="20"/>
        <label title="Browse Panel Title Current Tag" w="100" h="20"/>)")))
        << mBuilder->GetBuildError();
    auto& browser = Browser();
    auto& list = List();
    auto& model = mBrowser->GetModel();
    int& closed = Count(browser, "CloseFilterPanels");

    CallSlot(browser, "ToggleUserMode", 1);
    EXPECT_EQ(model.mListMode, qj::PresetBrowserModel::kListUser);
    EXPECT_EQ(Names(list).size(), 3u) << "the user bank only";
    EXPECT_EQ(Built<qj::Button>("User Filter Button")->getTitle().toStdString(),
              "User Filter: On. Currently filters only the user's presets. Press Enter to filter all presets.");
    CallSlot(browser, "ToggleUserMode", 0);
    EXPECT_EQ(Names(list).size(), 6u);
    EXPECT_EQ(closed, 2);

    CallSlot(browser, "SetTagsMode");
    CallSlot(browser, "SetCurrentTag", std::string("Liked"));
    EXPECT_EQ(Built<ui::SmartComponent>("Browse Panel Title Current Tag")->GetText(), "Liked Presets");
    CallSlot(browser, "SetHomeMode");
    EXPECT_EQ(model.mListMode, qj::PresetBrowserModel::kListAll);

    // Opening one filter panel stops the others tracking; closing opens none.
    CallSlot(browser, "SetTypesFilterVisible", 1);
    EXPECT_TRUE(mBrowser->Filters().GetTypesFilter().mTrackMatching);
    CallSlot(browser, "SetPacksFilterVisible", 1);
    EXPECT_FALSE(mBrowser->Filters().GetTypesFilter().mTrackMatching);
    EXPECT_TRUE(mBrowser->Filters().GetPacksFilter().mTrackMatching);
    CallSlot(browser, "SetPacksFilterVisible", 0);
    EXPECT_FALSE(mBrowser->Filters().GetPacksFilter().mTrackMatching);
    EXPECT_FALSE(mBrowser->Filters().GetTypesFilter().mTrackMatching);
    // The filter overlay closes (with its signal) only while a filter panel is open.
    const int closedBefore = closed;
    browser.CloseFilterOverlay();
    EXPECT_EQ(closed, closedBefore);
    CallSlot(browser, "SetTypesFilterVisible", 1);
    browser.CloseFilterOverlay();
    EXPECT_EQ(closed, closedBefore + 1);
    EXPECT_FALSE(mBrowser->Filters().GetTypesFilter().mTrackMatching);
    browser.CloseFilterOverlay();
    EXPECT_EQ(closed, closedBefore + 1);

    // The tab of the banks hides the list only with a sound banks button.
    CallSlot(browser, "HandleTabSwitch", 1);
    EXPECT_TRUE(list.isVisible());

    CallSlot(browser, "SelectFirstPreset");
    ASSERT_EQ(mManager.mLoads.size(), 1u);
    EXPECT_EQ(mManager.mLoads[0], model.mRows[0].mFilePath);
    CallSlot(browser, "SetSelectedPreset", std::string(), 3);
    EXPECT_EQ(mManager.mLoads.back(), model.mRows[3].mFilePath);
    CallSlot(browser, "SetSelectedPreset", std::string(), 99);
    EXPECT_EQ(mManager.mLoads.size(), 2u) << "no such row";
}

TEST_F(PresetBrowserPanelTest, TheMissingFilesPopupOffersReinstallAndOk)
{
    ASSERT_TRUE(Build(Panel())) << mBuilder->GetBuildError();
    Browser().DisplayMissingFilePopup("");
    qj::IMessagePopup& popup = Popup();
    EXPECT_EQ(popup.GetKind(), qj::IMessagePopup::kError);
    EXPECT_EQ(popup.GetMessageText(), "Some files are missing\nSoftware can be used but you might miss some content.");
    EXPECT_EQ(popup.GetButtonLabel(0), "Ok");
    EXPECT_EQ(popup.GetButtonLabel(1), "Reinstall");
    EXPECT_TRUE(popup.OnButtonClicked(0));
}
} // namespace presetbrowserpaneltest
