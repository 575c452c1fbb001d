// The browser's result list built from GUI XML over a database the scan
// filled from preset files: the factory's attributes, the count text, clicks
// on rows and on the like zone, the like and tag shortcuts, the accessibility
// title, the row of the loaded preset and the drawn rows of a snapshot.

#include "BrowserListFixture.h"

#include <juce_graphics/juce_graphics.h>

namespace presetsresultlisttest
{
using namespace browserlisttest;

class LikeRecorder : public qj::PresetsResultList::IListener
{
public:
    void OnListRowClicked(int row, int kind) override { mClicks.emplace_back(row, kind); }
    void OnRowsLikedChanged(const std::map<int, qj::SBrowserRow>& changed) override { mLiked.push_back(changed); }
    std::vector<std::pair<int, int>> mClicks;
    std::vector<std::map<int, qj::SBrowserRow>> mLiked;
};

std::vector<int> Liked(const qj::PresetsResultList& list)
{
    std::vector<int> rows;
    for (std::size_t i = 0; i < list.GetRows().size(); ++i)
        if (list.GetRows()[i].mLiked)
            rows.push_back(static_cast<int>(i));
    return rows;
}

class PresetsResultListTest : public BrowserListTest
{
protected:
    qj::PresetBrowserResultList& Filled()
    {
        EXPECT_TRUE(Build(BrowserXml())) << mBuilder->GetBuildError();
        auto& list = List();
        list.SetRows(RowsFromResults());
        list.AddListener(&mRecorder);
        return list;
    }
    LikeRecorder mRecorder;
};

TEST_F(PresetsResultListTest, TheFactoryReadsColumnsPlaylistsAndOffsets)
{
    struct Case
    {
        std::string attributes;
        std::string constants;
        int columns;
        bool playlists;
        int favoriteX;
        int featuredOffset;
    };
    const std::vector<Case> cases = {
        {"", "", 2, true, -1, 40},
        {R"(display-only-preset-name="true" display-only-two-columns="true")", "", 0, true, -1, 40},
        {R"(display-only-two-columns="1" favorite-x="12" featured-icon-middle-offset-x="7")", "", 1, true, 12, 7},
        {"", R"(<constants><double name="IS_USING_PLAYLISTS" value="0"/></constants>)", 2, false, -1, 40},
        {"", R"(<constants><double name="IS_USING_PLAYLISTS" value="1"/></constants>)", 2, true, -1, 40},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Build(BrowserXml(c.attributes), c.constants)) << c.attributes << mBuilder->GetBuildError();
        auto& list = List();
        EXPECT_EQ(list.GetColumnsToDisplay(), c.columns) << c.attributes;
        EXPECT_EQ(list.GetColumns().size(), c.columns == 0 ? 1u : c.columns == 1 ? 2u : 3u) << c.attributes;
        EXPECT_EQ(list.UsesPlaylists(), c.playlists) << c.constants;
        EXPECT_EQ(list.GetFavoriteX(), c.favoriteX);
        EXPECT_EQ(list.GetFeaturedIconOffset(), c.featuredOffset);
        EXPECT_FALSE(list.TracksCurrentPreset());
    }
    EXPECT_FALSE(Build(BrowserXml(R"(favorite-x="2147483648")")));
    EXPECT_NE(mBuilder->GetBuildError().find("too big"), std::string::npos) << mBuilder->GetBuildError();

    mManager.mBrowser = nullptr;
    EXPECT_FALSE(Build(BrowserXml()));
    EXPECT_NE(mBuilder->GetBuildError().find("The preset Browser Controller hasn't been created yet"),
              std::string::npos)
        << mBuilder->GetBuildError();
}

TEST_F(PresetsResultListTest, TheCountTextFollowsTheRows)
{
    ASSERT_TRUE(Build(BrowserXml())) << mBuilder->GetBuildError();
    auto& list = List();
    auto& texts = Texts(list, "NbPresetsChanged");
    std::vector<qj::SBrowserRow> rows = RowsFromResults();
    ASSERT_EQ(rows.size(), 6u);
    list.SetRows({});
    list.SetRows({rows[0]});
    list.SetRows({rows[0], rows[1]});
    list.SetRows(rows);
    EXPECT_EQ(texts, (std::vector<std::string>{"No presets", "1 preset", "2 presets", "6 presets"}));
    EXPECT_EQ(list.getHeight(), 7 * list.GetRowHeight()) << "the rows and the extra row";
}

TEST_F(PresetsResultListTest, APlainClickSelectsAndActivatesTheRow)
{
    auto& list = Filled();
    Click(list, 2);
    EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{2});
    EXPECT_EQ(mRecorder.mClicks, (std::vector<std::pair<int, int>>{{2, 1}}));
    EXPECT_TRUE(mRecorder.mLiked.empty());
    // A release on the extra row below the rows selects nothing and activates nothing.
    list.mouseUp(At(list, TextX(list), RowY(list, static_cast<int>(list.GetRows().size()))));
    EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{2});
    EXPECT_EQ(mRecorder.mClicks.size(), 1u);
}

TEST_F(PresetsResultListTest, TheLikeZoneTogglesTheClickedRowOrTheWholeSelection)
{
    auto& list = Filled();
    Click(list, 0);
    mRecorder.mClicks.clear();
    // An unselected row: only it changes, the selection stays and nothing is activated.
    list.mouseUp(At(list, LikeX(list), RowY(list, 3)));
    EXPECT_EQ(Liked(list), std::vector<int>{3});
    EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{0});
    EXPECT_TRUE(mRecorder.mClicks.empty());
    ASSERT_EQ(mRecorder.mLiked.size(), 1u);
    ASSERT_EQ(mRecorder.mLiked[0].size(), 1u);
    EXPECT_TRUE(mRecorder.mLiked[0].at(3).mLiked);

    // Three selected rows, the clicked one liked: all three become unliked... then liked.
    Click(list, 3);
    Click(list, 4, juce::ModifierKeys::commandModifier);
    Click(list, 5, juce::ModifierKeys::commandModifier);
    ASSERT_EQ(list.GetSelectedRows(), (std::vector<int>{3, 4, 5}));
    list.mouseUp(At(list, LikeX(list), RowY(list, 4)));
    EXPECT_EQ(Liked(list), (std::vector<int>{3, 4, 5})) << "row 4 was not liked: all become liked";
    list.mouseUp(At(list, LikeX(list), RowY(list, 3)));
    EXPECT_TRUE(Liked(list).empty());
    EXPECT_EQ(mRecorder.mLiked.back().size(), 3u);
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{3, 4, 5}));
}

TEST_F(PresetsResultListTest, CtrlLTogglesTheSelectionFromItsFirstRow)
{
    auto& list = Filled();
    EXPECT_FALSE(list.keyPressed(juce::KeyPress('l', juce::ModifierKeys::ctrlModifier, 0)))
        << "without a selection the base has the key";
    Click(list, 1);
    Click(list, 2, juce::ModifierKeys::commandModifier);
    list.SetRowsLiked({1}, true);
    EXPECT_TRUE(list.keyPressed(juce::KeyPress('L', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE(Liked(list).empty());
    EXPECT_TRUE(list.keyPressed(juce::KeyPress('l', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ(Liked(list), (std::vector<int>{1, 2}));
}

TEST_F(PresetsResultListTest, CtrlDigitsToggleTagsAndDeleteRemovesTheShownTag)
{
    auto& model = mBrowser->GetModel();
    KeepOnlyTags(*mBrowser, {"Red", "Green", "Blue"});
    auto& list = Filled();
    const int night = RowOf("Night Pad");
    const int amber = RowOf("Amber Lead");
    const std::string nightPath = mBrowser->GetModel().mRows[static_cast<std::size_t>(night)].mFilePath;
    const std::string amberPath = mBrowser->GetModel().mRows[static_cast<std::size_t>(amber)].mFilePath;
    mBrowser->GetTags()->AddPresetsToTag({nightPath}, "Blue");
    const auto blueCount = [this] {
        return QueryNumber(Database(), "SELECT COUNT(*) FROM Preset_Tags_V2 pt JOIN Tags_V2 t ON t.key_id = "
                                       "pt.tag_key WHERE t.name = 'Blue';");
    };
    ASSERT_EQ(blueCount(), 1);

    // Keys that are no tag shortcut change nothing.
    Click(list, night);
    Click(list, amber, juce::ModifierKeys::commandModifier);
    list.keyPressed(juce::KeyPress('3', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0));
    list.keyPressed(juce::KeyPress('0', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_EQ(blueCount(), 1);

    // Ctrl+3: only one of the two carries the third tag, so it goes to both; again: off both.
    EXPECT_TRUE(list.keyPressed(juce::KeyPress('3', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ(blueCount(), 2);
    EXPECT_EQ(model.TagRows().GetPresetTags(amberPath), std::vector<std::string>{"Blue"});
    EXPECT_TRUE(list.keyPressed(juce::KeyPress(juce::KeyPress::numberPad3, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ(blueCount(), 0);
    list.keyPressed(juce::KeyPress('3', juce::ModifierKeys::ctrlModifier, 0));
    ASSERT_EQ(blueCount(), 2);

    // In a tag view the delete key takes the tag off the selection; the files stay.
    mBrowser->GetTags()->SetCurrentTag("Blue");
    EXPECT_TRUE(list.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_EQ(blueCount(), 0);
    EXPECT_TRUE(fs::exists(nightPath));
    EXPECT_TRUE(fs::exists(amberPath));

    // With nothing selected Ctrl+3 goes to the base.
    list.SetSelection({}, false);
    EXPECT_FALSE(list.keyPressed(juce::KeyPress('3', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ(blueCount(), 0);
}

TEST_F(PresetsResultListTest, TheArrowsWrapAndActivate)
{
    auto& list = Filled();
    EXPECT_TRUE(list.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{0});
    Click(list, 5);
    EXPECT_TRUE(list.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{0});
    EXPECT_EQ(mRecorder.mClicks.back(), std::make_pair(0, 1));
    EXPECT_TRUE(Liked(list).empty()) << "keys never reach the like zone";
}

TEST_F(PresetsResultListTest, TheAccessibilityTitleNamesTheCountOrTheSelectedRow)
{
    auto& list = Filled();
    list.UpdateAccessibilityTitle("", false);
    EXPECT_EQ(list.getTitle().toStdString(), "6 presets found");
    list.UpdateAccessibilityTitle("Favourites", false);
    EXPECT_EQ(list.getTitle().toStdString(), "Favourites presets, 6 presets found");
    Click(list, 2);
    EXPECT_EQ(list.getTitle().toStdString(), list.GetRows()[2].mText1) << "the selection names its row";
    list.SetRowsLiked({2}, true);
    list.UpdateAccessibilityTitle("", false);
    EXPECT_EQ(list.getTitle().toStdString(), list.GetRows()[2].mText1 + ", liked");
}

TEST_F(PresetsResultListTest, ALikeFromElsewhereMarksTheFirstMatchingRow)
{
    auto& list = Filled();
    const int dawn = RowOf("Dawn Pad");
    list.SetRowLiked("Dawn Pad", "Keys", "", true);
    EXPECT_TRUE(Liked(list).empty()) << "another type";
    list.SetRowLiked("Dawn Pad", "Pad", "", true);
    EXPECT_EQ(Liked(list), std::vector<int>{dawn});
    list.SetRowLiked("Dawn Pad", "Other", "Choir", false);
    EXPECT_TRUE(Liked(list).empty()) << "the subtype matches";
    EXPECT_TRUE(mRecorder.mLiked.empty()) << "no listener is told";
}

TEST_F(PresetsResultListTest, TheLoadedPresetsRowIsKnownOnlyWhileTracking)
{
    const int glass = RowOf("Glass Keys");
    mBrowser->GetModel().mCurrentPath = mBrowser->GetModel().mRows[static_cast<std::size_t>(glass)].mFilePath;
    auto& untracked = Filled();
    EXPECT_EQ(untracked.GetCurrentPresetRow(), -1);
    mManager.mTracks = true;
    ASSERT_TRUE(Build(BrowserXml())) << mBuilder->GetBuildError();
    EXPECT_TRUE(List().TracksCurrentPreset());
    EXPECT_EQ(List().GetCurrentPresetRow(), glass);
}

TEST_F(PresetsResultListTest, TheSnapshotShowsTextInEveryRow)
{
    auto& list = Filled();
    ShowRoot();
    const juce::Image image = list.createComponentSnapshot(list.getLocalBounds(), false, 1.0f);
    ASSERT_TRUE(image.isValid());
    const fs::path png = fs::path(mFolder) / "list.png";
    {
        juce::FileOutputStream out(juce::File(png.string()));
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }
    const juce::Image read = juce::ImageFileFormat::loadFrom(juce::File(png.string()));
    ASSERT_TRUE(read.isValid());
    const juce::Colour background(0xFF101010u);
    const int h = list.GetRowHeight();
    for (int row = 0; row <= static_cast<int>(list.GetRows().size()); ++row)
    {
        int drawn = 0;
        for (int y = row * h + 2; y < (row + 1) * h - 2; ++y)
            for (int x = list.GetColumns()[0].mTextX; x < read.getWidth() - 4; ++x)
            {
                const juce::Colour pixel = read.getPixelAt(x, y);
                if (std::abs(pixel.getBrightness() - background.getBrightness()) > 0.2f)
                    ++drawn;
            }
        if (row < static_cast<int>(list.GetRows().size()))
            EXPECT_GT(drawn, 20) << "row " << row << " shows its texts";
        else
            EXPECT_EQ(drawn, 0) << "the extra row is empty";
    }
}
} // namespace presetsresultlisttest
