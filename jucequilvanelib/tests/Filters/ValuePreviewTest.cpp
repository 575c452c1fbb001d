// A preview grid over the banks list on a virtual X server: a click on a
// bank hands the browser panel the bank's name, description, label, centre
// and place in its row (first and last of a row, with and without paging)
// and selects nothing: the model's selection, the results and the item's
// look, read from a snapshot, stay as they were.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "BrowserGridFixture.h"

#include "PresetBrowser/BrowserFilterLists.h"
#include "PresetBrowser/gui/SmartFilledComponent.h"

namespace valuepreviewtest
{
using namespace gridtest;

constexpr juce::uint32 kPreviewItemColour = 0xFF202020u;
constexpr juce::uint32 kActiveColour = 0xFF2060C0u;

/** What the filter lists asked the panel to preview. */
struct Preview
{
    qj::SmartFilledController* mList = nullptr;
    juce::Point<int> mCentre;
    std::string mText;
    juce::Component* mLabel = nullptr;
    float mScale = 0.0f;
    std::string mDescription;
    bool mFirst = false;
    bool mLast = false;
};

class PreviewBrowserView : public GridsBrowserView
{
public:
    using GridsBrowserView::GridsBrowserView;
    void ShowFilterValueInfo(qj::SmartFilledController* list, std::int32_t x, std::int32_t y, const std::string& text,
                             juce::Component* label, float scale, const std::string& description,
                             const std::string& /*image*/, bool first, bool second) override
    {
        mPreviews.push_back({list, {x, y}, text, label, scale, description, first, second});
    }
    std::vector<Preview> mPreviews;
};

class ValuePreviewTest : public BrowserGridFixture<PreviewBrowserView>
{
protected:
    ValuePreviewTest()
        : BrowserGridFixture("filter-more-preview", "browser-views.xml", [](const std::string& folder) {
              // Ten banks in all: three rows of four.
              for (int i = 1; i <= 7; ++i)
                  browsertest::WritePreset(folder, "Orvella/Factory", "Bank " + std::to_string(i),
                                           "Tone " + std::to_string(i));
          })
    {
    }

    /** The pixel above an item's text, in a snapshot of the item. */
    static juce::Colour FillOf(qj::EditableButton& item)
    {
        const juce::Image image = item.createComponentSnapshot(item.getLocalBounds(), true, 1.0f);
        return image.getPixelAt(item.getWidth() / 2, 1);
    }
};

TEST_F(ValuePreviewTest, AClickHandsTheBankAndItsPlaceInTheRowToThePanelAndSelectsNothing)
{
    auto& grid = Grid<qj::SmartFilledComponent>("Grid Packs Filter");
    ASSERT_EQ(grid.GetController(), &mBrowser->Filters().GetPacksFilter());
    const std::vector<std::string> banks = Texts(grid);
    ASSERT_EQ(banks.size(), 10u);
    for (std::size_t i = 0; i < banks.size(); ++i)
        mBrowser->Filters().GetPacksFilter().mDescriptions[banks[i]] = "About " + banks[i];
    ShowInWindow();
    const std::size_t rows = mBrowser->GetModel().mRows.size();
    const int refreshes = mView->mRefreshes;
    for (std::size_t i = 0; i < banks.size(); ++i)
    {
        qj::EditableButton& item = *grid.GetItem(i);
        ASSERT_TRUE(item.isShowing()) << banks[i];
        Click(item);
        ASSERT_EQ(mView->mPreviews.size(), i + 1) << banks[i];
        const Preview& shown = mView->mPreviews.back();
        EXPECT_EQ(shown.mList, &mBrowser->Filters().GetPacksFilter());
        EXPECT_EQ(shown.mText, banks[i]);
        EXPECT_EQ(shown.mDescription, "About " + banks[i]);
        EXPECT_EQ(shown.mLabel, &item);
        const juce::Rectangle<int> onScreen = mRoot->getLocalArea(&item, item.getLocalBounds());
        EXPECT_EQ(shown.mCentre, juce::Point<int>(onScreen.getX() + onScreen.getWidth() / 2,
                                                  onScreen.getY() + onScreen.getHeight() / 2));
        EXPECT_FLOAT_EQ(shown.mScale, 10.0f);
        EXPECT_EQ(shown.mFirst, i % 4 == 0) << banks[i];
        EXPECT_EQ(shown.mLast, (i + 1) % 4 == 0) << banks[i];
        EXPECT_FALSE(item.GetToggleState()) << banks[i];
        EXPECT_EQ(FillOf(item), juce::Colour(kPreviewItemColour)) << banks[i];
    }
    EXPECT_TRUE(mBrowser->Filters().GetPacksFilter().mSelection.empty());
    EXPECT_EQ(mBrowser->GetModel().mRows.size(), rows);
    EXPECT_EQ(mView->mRefreshes, refreshes) << "a preview runs no query";

    // A selected bank stays selected and drawn so through its preview.
    mBrowser->Filters().GetPacksFilter().ToggleValue(banks[2], false, true, true);
    qj::EditableButton& selected = *grid.GetItem(2);
    ASSERT_TRUE(selected.GetToggleState());
    EXPECT_EQ(FillOf(selected), juce::Colour(kActiveColour));
    Click(selected);
    EXPECT_EQ(mView->mPreviews.back().mText, banks[2]);
    EXPECT_EQ(mBrowser->Filters().GetPacksFilter().mSelection, (std::set<std::string>{banks[2]}));
    EXPECT_TRUE(selected.GetToggleState());
    EXPECT_EQ(FillOf(selected), juce::Colour(kActiveColour));
}

TEST_F(ValuePreviewTest, APagedGridCountsTheRowFromItsFirstShownItem)
{
    auto& grid = Grid<qj::SmartFilledComponent>("List Packs Filter");
    const std::vector<std::string> banks = Texts(grid);
    ASSERT_EQ(banks.size(), 10u);
    ShowInWindow();
    Slot(grid, "ScrollNext");
    ASSERT_EQ(grid.GetFirstShownIndex(), 4);
    struct Case
    {
        std::size_t index;
        bool first;
        bool last;
    };
    for (const Case& c : {Case{4, true, false}, Case{6, false, false}, Case{8, false, true}})
    {
        qj::EditableButton& item = *grid.GetItem(c.index);
        ASSERT_TRUE(item.isShowing()) << c.index;
        Click(item);
        ASSERT_FALSE(mView->mPreviews.empty());
        EXPECT_EQ(mView->mPreviews.back().mText, banks[c.index]);
        EXPECT_EQ(mView->mPreviews.back().mFirst, c.first) << c.index;
        EXPECT_EQ(mView->mPreviews.back().mLast, c.last) << c.index;
    }
    EXPECT_TRUE(mBrowser->Filters().GetPacksFilter().mSelection.empty());
}
} // namespace valuepreviewtest
