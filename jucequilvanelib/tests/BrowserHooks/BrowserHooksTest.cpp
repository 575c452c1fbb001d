// The filter list models driving the real filter grids of a browser built from
// GUI XML, over a database that a scan filled from preset files: a click on a
// value closes the filter panel or keeps it open, a hovered value reaches the
// panel with its description and centre, the keyboard focus and its toggle,
// a disabled list narrowing or hiding its grids, the home bank grid that
// shows no lone "Factory" selection, and the simulated clicks of the liked
// presets command.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "BrowserControllerTestSupport.h"
#include "BrowserGridFixture.h"

#include "PresetBrowser/BrowserFilterLists.h"
#include "PresetBrowser/TagsAndPlaylists.h"
#include "PresetBrowser/gui/LikedPresets.h"
#include "PresetBrowser/gui/SmartFilledComponent.h"
#include "PresetBrowser/gui/ToolkitInput.h"
#include "PresetBrowser/BrowserViewState.h"

namespace browserhookstest
{
using namespace gridtest;
using browsertest::PresetBrowserController;

/** The browser panel over the built GUI; it also records the hovered values and offers a tag panel. */
class HooksBrowserView : public GridsBrowserView
{
public:
    using GridsBrowserView::GridsBrowserView;
    void ShowFilterValueInfo(qj::SmartFilledController* list, std::int32_t x, std::int32_t y, const std::string& text,
                             juce::Component* label, float scale, const std::string& description,
                             const std::string& image, bool first, bool second) override
    {
        mInfoList = list;
        mInfoLabel = label;
        mCalls.push_back("Info(" + std::to_string(x) + "," + std::to_string(y) + "," + text + "," +
                         std::to_string(scale) + "," + description + "," + image + "," + std::to_string(first) +
                         std::to_string(second) + ")");
    }
    juce::Component* GetTagPanelButton() const override { return mTagButton; }
    qj::TagsController* GetTagPanelTags() const override { return mTags; }
    void SetTagPanelRow(std::int32_t row) override { mTagRow = row; }

    qj::SmartFilledController* mInfoList = nullptr;
    juce::Component* mInfoLabel = nullptr;
    juce::Component* mTagButton = nullptr;
    qj::TagsController* mTags = nullptr;
    std::int32_t mTagRow = 5;
};

class LikedToolbar : public qj::IBrowserToolbar
{
public:
    juce::Component* GetLikedPresetsButton() const override { return mButton; }
    juce::Component* mButton = nullptr;
};

class BrowserHooksTest : public BrowserGridFixture<HooksBrowserView>
{
protected:
    BrowserHooksTest() : BrowserGridFixture("browser-hooks", "hooks.xml") {}
    ~BrowserHooksTest() override { ReleaseBrowser(); }

    /** The grid's item of that text; fails the test without one. */
    static qj::EditableButton& Item(qj::SimpleFilledComponent& grid, const std::string& text)
    {
        for (std::size_t i = 0; i < grid.GetShownCount(); ++i)
            if (grid.GetItem(i)->GetFullText() == text)
                return *grid.GetItem(i);
        throw std::runtime_error("no item " + text + " in " + grid.GetName());
    }
    /** The texts of the grid's items that are on screen and switched on. */
    static std::vector<std::string> OnItems(qj::SimpleFilledComponent& grid)
    {
        std::vector<std::string> on;
        for (std::size_t i = 0; i < grid.GetShownCount(); ++i)
            if (grid.GetItem(i)->isVisible() && grid.GetItem(i)->GetToggleState())
                on.push_back(grid.GetItem(i)->GetFullText());
        return on;
    }
    static std::vector<std::string> VisibleItems(qj::SimpleFilledComponent& grid)
    {
        std::vector<std::string> shown;
        for (std::size_t i = 0; i < grid.GetShownCount(); ++i)
            if (grid.GetItem(i)->isVisible())
                shown.push_back(grid.GetItem(i)->GetFullText());
        return shown;
    }

    LikedToolbar mToolbar;
};

TEST_F(BrowserHooksTest, AClickOnAValueClosesTheFilterPanelUnlessTheCommandKeyKeepsItOpen)
{
    ShowInWindow();
    auto& packs = Grid("Grid Packs Filter");
    Click(Item(packs, "Tidal Glass"));
    EXPECT_EQ(mView->mCalls, (std::vector<std::string>{"CloseFilterPanels", "ShowHideResultButton(0)"}));
    EXPECT_EQ(mBrowser->Filters().GetPacksFilter().mSelection, (std::set<std::string>{"Tidal Glass"}));

    // The grid reads the keys the toolkit last saw; the window's own events would set them.
    mView->mCalls.clear();
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::commandModifier);
    Click(Item(packs, "My Bank"), juce::ModifierKeys::commandModifier);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    EXPECT_EQ(mView->mCalls, (std::vector<std::string>{"ShowHideResultButton(1)"}));

    // A list that selects several values keeps the panel open without the key.
    mView->mCalls.clear();
    mBrowser->Filters().GetCharacteristicsFilter().mSettings.mMultipleSelection = true;
    mBrowser->Filters().GetCharacteristicsFilter().OnValueClicked(true);
    EXPECT_EQ(mView->mCalls, (std::vector<std::string>{"ShowHideResultButton(1)"}));

    // Without a bound panel nothing is asked.
    mView->mCalls.clear();
    mBrowser->View().ClearBrowserView();
    mBrowser->Filters().GetPacksFilter().OnValueClicked(true);
    EXPECT_TRUE(mView->mCalls.empty());
}

TEST_F(BrowserHooksTest, AHoveredValueReachesThePanelWithItsCentreDescriptionAndImage)
{
    auto& types = Grid("List Types Filter");
    mBrowser->Filters().GetTypesFilter().mDescriptions["Keys"] = "Pianos and organs";
    qj::EditableButton& keys = Item(types, "Keys");
    const juce::Rectangle<int> bounds = mRoot->getLocalArea(&keys, keys.getLocalBounds());
    const std::string centre = std::to_string(bounds.getX() + bounds.getWidth() / 2) + "," +
                               std::to_string(bounds.getY() + bounds.getHeight() / 2);

    mBrowser->Filters().GetTypesFilter().ShowValueInfo(&keys, true, false, 1.5f);
    ASSERT_EQ(mView->mCalls.size(), 1u);
    EXPECT_EQ(mView->mCalls[0], "Info(" + centre + ",Keys,1.500000,Pianos and organs,,10)");
    EXPECT_EQ(mView->mInfoList, &mBrowser->Filters().GetTypesFilter());
    EXPECT_EQ(mView->mInfoLabel, &keys);

    // A value without a description gets an empty one; no item, no call.
    mBrowser->Filters().GetTypesFilter().ShowValueInfo(&Item(types, "Pad"), false, true, 1.0f);
    EXPECT_NE(mView->mCalls.back().find(",Pad,1.000000,,,01)"), std::string::npos) << mView->mCalls.back();
    mBrowser->Filters().GetTypesFilter().ShowValueInfo(nullptr, true, true, 1.0f);
    EXPECT_EQ(mView->mCalls.size(), 2u);
}

TEST_F(BrowserHooksTest, TheFocusedToggleSelectsInTheGridWithoutRequerying)
{
    auto& types = Grid("List Types Filter");
    qj::FilterTypesController& list = mBrowser->Filters().GetTypesFilter();
    ASSERT_EQ(list.mValues, (std::vector<std::string>{"Bass", "Keys", "Pad"}));
    list.SetFocusedIndex(1, 1.0f);
    EXPECT_EQ(list.mFocusedIndex, 1);

    const int refreshes = mView->mRefreshes;
    list.ToggleFocusedValue();
    EXPECT_EQ(list.mSelection, (std::set<std::string>{"Keys"}));
    EXPECT_EQ(OnItems(types), (std::vector<std::string>{"Keys"}));
    EXPECT_EQ(mView->mRefreshes, refreshes);

    // Out of range: nothing changes.
    for (std::int32_t index : {-1, 3})
    {
        list.mFocusedIndex = index;
        list.ToggleFocusedValue();
        EXPECT_EQ(list.mSelection, (std::set<std::string>{"Keys"})) << index;
    }
}

TEST_F(BrowserHooksTest, ADisabledListHidesItsGridOrShowsOnlyItsSelection)
{
    auto& packs = Grid("Grid Packs Filter");
    qj::PacksController& list = mBrowser->Filters().GetPacksFilter();
    ASSERT_EQ(VisibleItems(packs), (std::vector<std::string>{"Tidal Glass", "My Bank", "Factory"}));

    list.SetEnabled(false);
    EXPECT_FALSE(packs.isVisible());

    list.SetSelection({"My Bank"}, false);
    list.SetEnabled(false);
    EXPECT_TRUE(packs.isVisible());
    EXPECT_EQ(VisibleItems(packs), (std::vector<std::string>{"My Bank"}));

    list.SetEnabled(true);
    EXPECT_TRUE(packs.isVisible());
    EXPECT_EQ(VisibleItems(packs), (std::vector<std::string>{"Tidal Glass", "My Bank", "Factory"}));

    // Re-applying the flags keeps each list's state.
    list.mEnabled = false;
    mBrowser->AsController()->ReapplyFilterDisplayFlags();
    EXPECT_EQ(VisibleItems(packs), (std::vector<std::string>{"My Bank"}));
}

TEST_F(BrowserHooksTest, TheHomeBankGridShowsNoSelectionForTheLoneFactoryBank)
{
    auto& packs = Grid("Grid Packs Filter");
    auto& home = Grid<qj::SmartFilledComponent>("Home Banks Filter");
    auto& soundBanks = Grid("Browser Sound Banks Filter");
    EXPECT_EQ(home.GetController(), &mBrowser->Filters().GetPacksFilter());
    EXPECT_EQ(mBrowser->Filters().GetPacksFilter().mHomeView, &home);
    EXPECT_EQ(VisibleItems(home), (std::vector<std::string>{"Tidal Glass", "My Bank", "Factory"}));
    EXPECT_EQ(VisibleItems(soundBanks), VisibleItems(home));

    mBrowser->Filters().GetPacksFilter().SetSelection({"Factory"}, true);
    EXPECT_EQ(OnItems(packs), (std::vector<std::string>{"Factory"}));
    EXPECT_TRUE(OnItems(home).empty());
    EXPECT_TRUE(home.GetSelectedItems().empty());

    mBrowser->Filters().GetPacksFilter().SetSelection({"My Bank"}, true);
    EXPECT_EQ(OnItems(home), (std::vector<std::string>{"My Bank"}));
    EXPECT_EQ(OnItems(packs), (std::vector<std::string>{"My Bank"}));
}

TEST_F(BrowserHooksTest, LikedPresetsClickTheToolbarAndTagButtonsAndListTheLikedMode)
{
    ShowInWindow();
    int likedClicks = 0, tagClicks = 0;
    juce::TextButton liked("Liked"), tag("Tag");
    liked.onClick = [&] { ++likedClicks; };
    tag.onClick = [&] { ++tagClicks; };
    for (juce::TextButton* button : {&liked, &tag})
    {
        mRoot->addAndMakeVisible(*button);
        button->setBounds(0, 350, 60, 30);
    }
    qj::TagsController tags(mBrowser.get());
    mToolbar.mButton = &liked;
    mBrowser->View().SetToolbarBrowser(&mToolbar);
    mView->mTagButton = &tag;
    mView->mTags = &tags;

    qj::ShowLikedPresets(*mBrowser);
    EXPECT_EQ(likedClicks, 1);
    EXPECT_EQ(tagClicks, 1);
    EXPECT_EQ(tags.GetCurrentTag(), "Liked");
    EXPECT_EQ(mView->mTagRow, -1);
    EXPECT_EQ(mBrowser->AsMenuSource().GetListMode(), qj::PresetBrowserModel::kListLiked);

    // A disabled button and a missing one are not clicked.
    liked.setEnabled(false);
    mView->mTagButton = nullptr;
    mView->mTagRow = 5;
    qj::ShowLikedPresets(*mBrowser);
    EXPECT_EQ(likedClicks, 1);
    EXPECT_EQ(tagClicks, 1);
    EXPECT_EQ(mView->mTagRow, 5);
    qj::SimulateClick(nullptr);
    mToolbar.mButton = nullptr;
    mRoot->removeChildComponent(&liked);
    mRoot->removeChildComponent(&tag);
}
} // namespace browserhookstest
