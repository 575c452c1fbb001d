// The tag and playlist entries of the preset toolbar's information menu over
// the real database: the tags (hidden ones too) with their ticks and colour
// squares, the toggling on one preset or on every selected row, the product's
// playlists and the new-playlist entry, and the presets for which neither
// section shows.

#include "PresetToolbarTestSupport.h"
#include "ToolbarMenuLines.h"

#include "PresetBrowser/TagsAndPlaylists.h"
#include "PresetBrowser/BrowserViewState.h"

using namespace toolbartest;

namespace
{
/** A browser view whose selected rows the test sets. */
class SelectedRowsView : public qj::IPresetBrowserView
{
public:
    void RefreshResults(bool) override {}
    void SelectRow(std::int32_t, bool) override {}
    std::vector<std::int32_t> GetSelectedRows() const override { return mRows; }
    std::vector<std::int32_t> mRows;
};

/** The menu entry of that text (searched in sub-menus too); null when there is none. */
const juce::PopupMenu::Item* Find(const juce::PopupMenu& menu, const std::string& text)
{
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        if (it.getItem().text.toStdString() == text)
            return &it.getItem();
    return nullptr;
}

/** The centre and the edge pixel of an entry's colour square. */
std::pair<juce::Colour, juce::Colour> SquarePixels(const juce::PopupMenu::Item& item)
{
    const auto* drawable = dynamic_cast<const juce::DrawableImage*>(item.image.get());
    if (drawable == nullptr)
        throw std::runtime_error("the entry has no image");
    const juce::Image image = drawable->getImage();
    return {image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2), image.getPixelAt(1, 1)};
}

class ToolbarTagsAndPlaylists : public ToolbarFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Build("toolbar.xml")) << mBuilder->GetBuildError();
        qj::PresetBrowserModel& model = mBrowser->GetModel();
        KeepOnlyTags(*mBrowser, {"Red", "Green"}); // Green is hidden from menus
        model.TagRows().InsertPlaylist("Live Set", "101", 0);
        model.TagRows().InsertPlaylist("Other Product's", "7", 1);
    }
    void TearDown() override { mBrowser->View().SetBrowserView(nullptr); }

    std::string PathOf(int row) const { return mBrowser->GetModel().mRows.at(static_cast<std::size_t>(row)).mFilePath; }
    std::set<std::string> TagsOf(int row) { return mBrowser->GetModel().TagRows().GetTagsOfPresets({PathOf(row)}); }
};

TEST_F(ToolbarTagsAndPlaylists, TheInformationMenuEndsWithEveryTagAndTheProductsPlaylists)
{
    LoadRow(3);
    const std::vector<std::string> lines = Lines(Toolbar().BuildPresetInfoMenu());
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Save Preset", "Save Preset As...", "Delete Preset", "---", "Red", "Green",
                                        "---", "Add To Playlist", "  Live Set", "  ---", "  + New Playlist"}));
}

TEST_F(ToolbarTagsAndPlaylists, ACarriedTagIsTickedWithAFilledSquareAndItsEntryRemovesIt)
{
    LoadRow(3);
    ASSERT_EQ(mBrowser->GetTags()->AddPresetsToTag({PathOf(3)}, "Red"), 1);
    const juce::PopupMenu menu = Toolbar().BuildPresetInfoMenu();
    const juce::PopupMenu::Item* red = Find(menu, "Red");
    const juce::PopupMenu::Item* green = Find(menu, "Green");
    ASSERT_NE(red, nullptr);
    ASSERT_NE(green, nullptr);
    EXPECT_TRUE(red->isTicked);
    EXPECT_FALSE(green->isTicked);
    EXPECT_EQ(SquarePixels(*red).first, juce::Colour(0xFFE41D1D)) << "filled";
    EXPECT_EQ(SquarePixels(*green).first.getAlpha(), 0) << "an outline only";
    EXPECT_EQ(SquarePixels(*green).second, juce::Colour(0xFF2C8F06));

    ASSERT_TRUE(Choose(menu, "Red"));
    EXPECT_TRUE(TagsOf(3).empty());
    ASSERT_TRUE(Choose(menu, "Green"));
    EXPECT_EQ(TagsOf(3), (std::set<std::string>{"Green"}));
}

TEST_F(ToolbarTagsAndPlaylists, WithSeveralRowsSelectedATagActsOnEveryOne)
{
    LoadRow(0);
    SelectedRowsView view;
    view.mRows = {0, 1, 2};
    mBrowser->View().SetBrowserView(&view);
    ASSERT_TRUE(Choose(Toolbar().BuildPresetInfoMenu(), "Red"));
    for (int row : {0, 1, 2})
        EXPECT_EQ(TagsOf(row), (std::set<std::string>{"Red"})) << row;
    EXPECT_TRUE(TagsOf(3).empty());

    // One of them carrying the tag makes it ticked: choosing it removes it from all.
    mBrowser->GetTags()->RemovePresetsFromTag({PathOf(0), PathOf(2)}, "Red");
    const juce::PopupMenu menu = Toolbar().BuildPresetInfoMenu();
    EXPECT_TRUE(Find(menu, "Red")->isTicked);
    ASSERT_TRUE(Choose(menu, "Red"));
    for (int row : {0, 1, 2})
        EXPECT_TRUE(TagsOf(row).empty()) << row;

    // The selection of the moment the entry is chosen decides.
    const juce::PopupMenu later = Toolbar().BuildPresetInfoMenu();
    view.mRows = {1};
    ASSERT_TRUE(Choose(later, "Green"));
    EXPECT_EQ(TagsOf(0), (std::set<std::string>{"Green"})) << "the menu's preset";
    EXPECT_TRUE(TagsOf(1).empty());
}

TEST_F(ToolbarTagsAndPlaylists, APlaylistEntryAddsThePresetsAndTheLastEntryAsksForANewPlaylist)
{
    LoadRow(3);
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    auto* playlists = dynamic_cast<qj::PlaylistController*>(mBrowser->GetPlaylistController());
    ASSERT_NE(playlists, nullptr);
    ASSERT_TRUE(Choose(toolbar.BuildPresetInfoMenu(), "Live Set"));
    // A private copy of the preset in the playlist's first song.
    ASSERT_TRUE(playlists->OpenPlaylist("Live Set"));
    const auto added = playlists->GetEntries();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_TRUE(added[0].song);
    EXPECT_EQ(std::filesystem::path(added[1].path).filename(), std::filesystem::path(PathOf(3)).filename());
    EXPECT_NE(added[1].path.find("/Orvella/Playlists/Live Set/Song 1/" + added[1].uuid + "/"), std::string::npos)
        << added[1].path;

    SignalLog<void()> created(toolbar, "CreateNewPlaylist");
    ASSERT_TRUE(Choose(toolbar.BuildPresetInfoMenu(), "+ New Playlist"));
    EXPECT_EQ(created.mCount, 1);
}

TEST_F(ToolbarTagsAndPlaylists, APlaylistsCopyGetsNeitherSectionAndWithoutPlaylistsOnlyTheTagsRemain)
{
    LoadRow(3);
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    toolbar.mUsesPlaylists = false;
    EXPECT_EQ(Lines(toolbar.BuildPresetInfoMenu()),
              (std::vector<std::string>{"Save Preset", "Save Preset As...", "Delete Preset", "---", "Red", "Green"}));

    toolbar.mUsesPlaylists = true;
    qj::PresetData current = mManager.GetCurrentPresetData();
    current.id.playlistPreset = 1;
    mManager.SetCurrentPresetData(current);
    for (const std::string& line : Lines(toolbar.BuildPresetInfoMenu()))
    {
        EXPECT_NE(line, "Red");
        EXPECT_NE(line, "Add To Playlist");
    }
}
} // namespace
