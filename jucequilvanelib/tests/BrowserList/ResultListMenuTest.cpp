// The result list's context menu over a real database: which items it offers
// for factory and user presets, the delete confirmation and what it deletes
// (file and row), the tag items and their announcements, the playlist
// sub-menu, and the rows a right click acts on.

#include "BrowserListFixture.h"
#include "PresetBrowser/BrowserViewState.h"

namespace resultlistmenutest
{
using namespace browserlisttest;

/** One menu level as lines: "> " marks a sub-menu, " *" a tick, " (off)" a disabled item. */
std::vector<std::string> Lines(const juce::PopupMenu& menu)
{
    std::vector<std::string> lines;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
        {
            lines.emplace_back("---");
            continue;
        }
        std::string line = (item.subMenu != nullptr ? "> " : "") + item.text.toStdString();
        if (item.isTicked)
            line += " *";
        if (!item.isEnabled)
            line += " (off)";
        lines.push_back(line);
    }
    return lines;
}

const juce::PopupMenu::Item* Find(const juce::PopupMenu& menu, const std::string& text)
{
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        if (it.getItem().text.toStdString() == text)
            return &it.getItem();
    return nullptr;
}

class ResultListMenuTest : public BrowserListTest
{
protected:
    ResultListMenuTest() { KeepOnlyTags(*mBrowser, {"Red", "Blue"}); }
    qj::PresetBrowserResultList& Filled()
    {
        EXPECT_TRUE(Build(BrowserXml())) << mBuilder->GetBuildError();
        auto& list = List();
        list.SetRows(RowsFromResults());
        return list;
    }
    std::string PathOf(const std::string& name)
    {
        return mBrowser->GetModel().mRows[static_cast<std::size_t>(RowOf(name))].mFilePath;
    }
};

TEST_F(ResultListMenuTest, AUserPresetsMenuOffersDeleteTagsPlaylistsAndBanks)
{
    auto& list = Filled();
    mBrowser->GetTags()->AddPresetsToTag({PathOf("Night Pad")}, "Blue");
    juce::PopupMenu menu;
    ASSERT_TRUE(list.BuildContextMenu({RowOf("Night Pad")}, menu));
    EXPECT_EQ(Lines(menu), (std::vector<std::string>{"Delete Preset", "---", "Tags... (off)", "Red", "Blue *",
                                                     "> Add To Playlist", "---", "> Copy To Bank"}));
    const juce::PopupMenu::Item* playlists = Find(menu, "Add To Playlist");
    ASSERT_NE(playlists, nullptr);
    EXPECT_EQ(Lines(*playlists->subMenu), std::vector<std::string>{"+ New Playlist"});
    EXPECT_EQ(Lines(*Find(menu, "Copy To Bank")->subMenu), (std::vector<std::string>{"My Bank", "+ New Bank"}));

    list.SetPlaylistUse(false);
    juce::PopupMenu without;
    ASSERT_TRUE(list.BuildContextMenu({RowOf("Night Pad")}, without));
    EXPECT_EQ(Find(without, "Add To Playlist"), nullptr);
}

TEST_F(ResultListMenuTest, FactoryPresetsAreDeletedOnlyInSoundDesignMode)
{
    auto& list = Filled();
    const std::vector<int> rows = {RowOf("Night Pad"), RowOf("Glass Keys")};
    juce::PopupMenu menu;
    ASSERT_TRUE(list.BuildContextMenu(rows, menu));
    EXPECT_EQ(Find(menu, "Delete Preset"), nullptr);
    mManager.mSoundDesign = true;
    juce::PopupMenu designing;
    ASSERT_TRUE(list.BuildContextMenu(rows, designing));
    EXPECT_NE(Find(designing, "Delete Preset"), nullptr);
}

TEST_F(ResultListMenuTest, DeletingAsksFirstThenRemovesFileAndRow)
{
    auto& list = Filled();
    const std::string night = PathOf("Night Pad");
    juce::PopupMenu menu;
    ASSERT_TRUE(list.BuildContextMenu({RowOf("Night Pad")}, menu));
    const juce::PopupMenu::Item* remove = Find(menu, "Delete Preset");
    ASSERT_NE(remove, nullptr);
    ASSERT_TRUE(remove->action != nullptr);
    remove->action();
    qj::IMessagePopup& popup = Popup();
    EXPECT_EQ(popup.GetKind(), qj::IMessagePopup::kDelete);
    EXPECT_EQ(popup.GetTitleText(), "Delete Preset");
    EXPECT_EQ(popup.GetMessageText(), "Are you sure you want to delete 1 preset?");
    EXPECT_EQ(popup.GetButtonLabel(0), "Ok");
    EXPECT_EQ(popup.GetButtonLabel(1), "Cancel");
    EXPECT_TRUE(fs::exists(night)) << "nothing goes before the answer";

    // The rows moved meanwhile: the confirmed preset still is the one deleted.
    mBrowser->RunFilterQuery(true, true);
    EXPECT_TRUE(popup.OnButtonClicked(0));
    EXPECT_FALSE(fs::exists(night));
    EXPECT_EQ(QueryNumber(Database(), "SELECT COUNT(*) FROM Preset_Id WHERE name = 'Night Pad';"), 0);
    EXPECT_EQ(RowOf("Night Pad"), -1);
    EXPECT_TRUE(fs::exists(PathOf("Amber Lead")));

    // Three presets: the plural texts; Cancel deletes nothing.
    list.SetRows(RowsFromResults());
    juce::PopupMenu three;
    ASSERT_TRUE(list.BuildContextMenu({RowOf("Amber Lead"), RowOf("Cold Bass"), RowOf("Amber Lead")}, three));
    Find(three, "Delete Preset")->action();
    EXPECT_EQ(popup.GetTitleText(), "Delete Presets");
    EXPECT_EQ(popup.GetMessageText(), "Are you sure you want to delete 3 presets?");
    EXPECT_TRUE(popup.OnButtonClicked(1));
    EXPECT_TRUE(fs::exists(PathOf("Cold Bass")));
}

TEST_F(ResultListMenuTest, TagItemsToggleTheTagAndAnnounceIt)
{
    auto& list = Filled();
    const std::vector<int> rows = {RowOf("Night Pad"), RowOf("Amber Lead")};
    mBrowser->GetTags()->AddPresetsToTag({PathOf("Night Pad")}, "Blue");
    mBrowser->View().SetAnnouncementsEnabled(true);
    list.TakeContextMenuResult(3, rows);
    EXPECT_EQ(mBrowser->GetModel().TagRows().GetPresetTags(PathOf("Amber Lead")), std::vector<std::string>{"Blue"});
    ASSERT_FALSE(mBrowser->View().GetAnnouncements().empty());
    EXPECT_EQ(mBrowser->View().GetAnnouncements().back(), "Preset Night Pad, Amber Lead added to tag Blue");
    list.TakeContextMenuResult(3, rows);
    EXPECT_TRUE(mBrowser->GetModel().TagRows().GetPresetTags(PathOf("Night Pad")).empty());
    EXPECT_EQ(mBrowser->View().GetAnnouncements().back(), "Preset Night Pad, Amber Lead removed from tag Blue");

    mBrowser->View().SetAnnouncementsEnabled(false);
    const std::size_t announced = mBrowser->View().GetAnnouncements().size();
    list.TakeContextMenuResult(2, rows);
    EXPECT_EQ(mBrowser->GetModel().TagRows().GetPresetTags(PathOf("Amber Lead")), std::vector<std::string>{"Red"});
    EXPECT_EQ(mBrowser->View().GetAnnouncements().size(), announced);
    list.TakeContextMenuResult(9, rows); // no such tag
    EXPECT_EQ(mBrowser->GetModel().TagRows().GetPresetTags(PathOf("Amber Lead")), std::vector<std::string>{"Red"});
}

TEST_F(ResultListMenuTest, ARightClickSelectsAnUnselectedRowAndKeepsASelection)
{
    auto& list = Filled();
    const auto rightAt = [&](int row) {
        return At(list, TextX(list), RowY(list, row), juce::ModifierKeys::rightButtonModifier);
    };
    list.SetSelection({0}, false);
    EXPECT_EQ(list.PrepareContextRows(rightAt(3)), std::vector<int>{3});
    EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{3});
    list.SetSelection({1, 2, 4}, false);
    EXPECT_EQ(list.PrepareContextRows(rightAt(0)), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{1, 2, 4}));
    // Below the last row there is no preset: no menu.
    list.SetSelection({}, false);
    const std::vector<int> below = list.PrepareContextRows(rightAt(20));
    juce::PopupMenu menu;
    EXPECT_FALSE(list.BuildContextMenu(below, menu));
}

TEST_F(ResultListMenuTest, CopyToBankCopiesTheActedOnPresets)
{
    auto& list = Filled();
    juce::PopupMenu menu;
    ASSERT_TRUE(list.BuildContextMenu({RowOf("Glass Keys"), RowOf("Deep Sub")}, menu));
    const juce::PopupMenu::Item* bank = Find(*Find(menu, "Copy To Bank")->subMenu, "My Bank");
    ASSERT_NE(bank, nullptr);
    ASSERT_EQ(PresetRowsOfPack(Database(), "My Bank"), 3);
    bank->action();
    EXPECT_EQ(PresetRowsOfPack(Database(), "My Bank"), 5);
    EXPECT_FALSE(Popup().IsShowing()) << "no refusal";
}
} // namespace resultlistmenutest
