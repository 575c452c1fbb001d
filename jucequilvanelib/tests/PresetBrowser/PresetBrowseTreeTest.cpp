// The filter-category tree that hardware browsing walks, the summary the
// hardware screen shows for it, the type buttons and the calls handed on to
// the hardware output (a recording stand-in), on a filled database.

#include "BrowserControllerTestSupport.h"

#include <gtest/gtest.h>
#include "PresetBrowser/BrowserHardwareOutput.h"

using namespace browsertest;
using Quilvane::JuceQuilvaneLib::BrowseNode;
using Quilvane::JuceQuilvaneLib::HardwareDisplayInfo;
using Quilvane::JuceQuilvaneLib::IOutputHWManager;
using Quilvane::JuceQuilvaneLib::PlaylistController;
using Quilvane::JuceQuilvaneLib::PresetDataId;
namespace qj = Quilvane::JuceQuilvaneLib;

namespace
{
class RecordingOutput : public IOutputHWManager
{
public:
    void SendPresetData(const PresetData& preset, std::int32_t, std::int32_t) override
    {
        mCalls.push_back("preset " + preset.id.name);
    }
    void SendCurrentPreset(bool flag) override { mCalls.push_back(flag ? "current on" : "current off"); }
    void ShowDisplayInfo(const HardwareDisplayInfo& info) override { mCalls.push_back("show " + info.mainText); }
    void SetBrowseMode(bool) override { mCalls.push_back("browse mode"); }
    void SelectPart(std::int32_t part) override { mCalls.push_back("part " + std::to_string(part)); }
    void ReselectCurrentPart() override { mCalls.push_back("reselect"); }
    void AddOrReplacePart() override { mCalls.push_back("add or replace"); }
    void ShowLikedList(bool) override { mCalls.push_back("liked list"); }
    void RefreshDisplay(bool) override { mCalls.push_back("refresh"); }
    bool KeepsCategoryList() const override { return false; }
    std::vector<std::string> mCalls;
};

struct TreeFixture
{
    std::string folder;
    std::unique_ptr<PresetBrowserController> controller;

    explicit TreeFixture(const std::string& name) : folder(testsupport::FreshScratchFolder(name))
    {
        WritePreset(folder, "Orvella/Factory", "Factory", "Deep Sub");
        WritePreset(folder, "Orvella/Factory", "Factory", "Glass Keys", {"Teo Vantini", "Keys", "Bells", true, {}});
        WritePreset(folder, "Orvella/User", "My Bank", "Night Pad", {"Someone", "Pad", "Evolving Pad", false, {}});
        controller = FillNow(folder + "/db.db3");
        controller->RunFilterQuery(true, true);
        auto& model = controller->GetModel();
        // The fill wrote the built-in tags; three of them renamed, one hidden from menus.
        model.TagRows().SetTagDisplayName(model.TagRows().GetTagKey("Red"), "Best Of");
        model.TagRows().SetTagDisplayName(model.TagRows().GetTagKey("Orange"), "Live Set");
        model.TagRows().SetTagDisplayName(model.TagRows().GetTagKey("Yellow"), "Old Ideas");
        model.TagRows().SetTagShownInMenu(model.TagRows().GetTagKey("Yellow"), false);
    }
    void DisableEveryFilter()
    {
        for (qj::SmartFilledController* list :
             {static_cast<qj::SmartFilledController*>(&controller->Filters().GetPacksFilter()),
              static_cast<qj::SmartFilledController*>(&controller->Filters().GetTypesFilter()),
              static_cast<qj::SmartFilledController*>(&controller->Filters().GetCharacteristicsFilter()),
              static_cast<qj::SmartFilledController*>(&controller->Filters().GetVariationsFilter()),
              &controller->Filters().GetArtistsFilter()})
            list->mEnabled = false;
    }
    std::vector<std::string> RootNames() const
    {
        std::vector<std::string> names;
        for (const auto& child : controller->Browsing().GetBrowseTreeRoot().mChildren)
            names.push_back(child->mName);
        return names;
    }
};

std::vector<std::string> ChildNames(const BrowseNode& node)
{
    std::vector<std::string> names;
    for (const auto& child : node.mChildren)
        names.push_back(child->mName);
    return names;
}
} // namespace

TEST(PresetBrowseTree, WithEveryFilterDisabledOnlyTheFavoritesRemain)
{
    TreeFixture fixture("tree-favorites");
    fixture.DisableEveryFilter();
    fixture.controller->Browsing().BuildBrowseTree();
    ASSERT_EQ(fixture.RootNames(), std::vector<std::string>{"My Favorites"});
    const BrowseNode& favorites = *fixture.controller->Browsing().GetBrowseTreeRoot().mChildren.front();
    EXPECT_EQ(favorites.mKind, qj::kBrowseFavorites);
    EXPECT_EQ(ChildNames(favorites), (std::vector<std::string>{"Liked Sounds", "Best Of", "Live Set"}))
        << "the shown tags in their order; a tag hidden from menus is left out";
    EXPECT_EQ(favorites.mChildren[1]->mKind, qj::kBrowseTag);
    EXPECT_EQ(favorites.mChildren[1]->mParent, &favorites);
}

TEST(PresetBrowseTree, CategoriesComeInTheirOrderAndTheFavoritesKeepTheirPlace)
{
    TreeFixture fixture("tree-order");
    PresetBrowserController& browser = *fixture.controller;
    browser.Filters().GetVariationsFilter().mVisible = true;
    browser.Browsing().BuildBrowseTree();
    EXPECT_EQ(fixture.RootNames(), (std::vector<std::string>{"Instruments", "Types", "My Favorites", "Characteristics",
                                                             "Sound Banks", "Artists"}));
    const BrowseNode& types = *browser.Browsing().GetBrowseTreeRoot().mChildren[1];
    ASSERT_EQ(types.mChildren.size(), 1u);
    EXPECT_EQ(types.mChildren.front()->mKind, qj::kBrowseValueList);
    EXPECT_EQ(types.mChildren.front()->mFilter, &browser.Filters().GetSubtypesFilter());
    EXPECT_EQ(types.mChildren.front()->mAutoEnter, 2);
    EXPECT_EQ(types.mChildren.front()->mChildren.front()->mKind, qj::kBrowsePresetList);
    browser.GetModel().TagRows().InsertTag("New", "New One", 0, true, "#ffffff");
    browser.Browsing().RefreshTagsMenu();
    EXPECT_EQ(fixture.RootNames()[2], "My Favorites");
    EXPECT_EQ(browser.Browsing().GetBrowseTreeRoot().mChildren[2]->mChildren.size(), 4u);
    // Playlists appear once there are some, and stay when there are none any more.
    auto* playlists = dynamic_cast<PlaylistController*>(browser.GetPlaylistController());
    ASSERT_NE(playlists, nullptr);
    std::string gig = "Gig", error;
    ASSERT_TRUE(playlists->CreatePlaylist(gig, error, false)) << error;
    browser.Browsing().RefreshPlaylistsMenu();
    ASSERT_EQ(fixture.RootNames().back(), "My Playlists");
    EXPECT_EQ(ChildNames(*browser.Browsing().GetBrowseTreeRoot().mChildren.back()), std::vector<std::string>{"Gig"});
    ASSERT_TRUE(playlists->DeletePlaylist("Gig"));
    browser.Browsing().RefreshPlaylistsMenu();
    EXPECT_EQ(fixture.RootNames().back(), "My Playlists");
}

TEST(PresetBrowseTree, AppliedSelectionReplacesTheFiltersButAllLeavesThem)
{
    TreeFixture fixture("tree-apply");
    PresetBrowserController& browser = *fixture.controller;
    browser.Browsing().BuildBrowseTree();
    BrowseNode* types = browser.Browsing().GetBrowseTreeRoot().mChildren.front().get();
    ASSERT_EQ(types->mName, "Types");
    browser.Filters().GetPacksFilter().SetSelection({"Factory"}, false);
    browser.Filters().GetTypesFilter().mValues = {"Bass", "Keys", "Pad"};
    browser.Browsing().SetCurrentBrowseNode(types);
    types->mIndex = browser.Filters().GetTypesFilter().IndexOf("Keys");
    ASSERT_GE(types->mIndex, 0);
    browser.Browsing().ApplyBrowseSelection();
    EXPECT_EQ(browser.Filters().GetTypesFilter().mSelection, std::set<std::string>{"Keys"});
    EXPECT_TRUE(browser.Filters().GetPacksFilter().mSelection.empty());
    ASSERT_EQ(browser.GetModel().mRows.size(), 1u);
    EXPECT_EQ(browser.GetModel().mRows.front().mId.name, "Glass Keys");
    // An "All" entry changes nothing.
    browser.Filters().GetTypesFilter().mValues.insert(browser.Filters().GetTypesFilter().mValues.begin(), "All");
    browser.Filters().GetTypesFilter().mHasAllEntry = true;
    types->mIndex = 0;
    browser.Browsing().ApplyBrowseSelection();
    EXPECT_EQ(browser.Filters().GetTypesFilter().mSelection, std::set<std::string>{"Keys"});
}

TEST(PresetBrowseTree, TheHardwareSummaryOfEachKindOfPosition)
{
    TreeFixture fixture("tree-display");
    PresetBrowserController& browser = *fixture.controller;
    EXPECT_EQ(browser.Browsing().GetHardwareDisplayInfo().mainText, "") << "not browsing: nothing to show";
    BrowseNode node;
    node.mName = "Types";
    node.mBack = true;
    node.AddChild("Pad", qj::kBrowseValueList, nullptr, nullptr);
    browser.Browsing().SetCurrentBrowseNode(&node);
    EXPECT_EQ(browser.Browsing().GetHardwareDisplayInfo().mainText, "Back");
    node.mBack = false;
    node.mIndex = 5;
    HardwareDisplayInfo info = browser.Browsing().GetHardwareDisplayInfo();
    EXPECT_EQ(info.mainText, "");
    EXPECT_EQ(info.contextText, "Types");
    node.mIndex = 0;
    EXPECT_EQ(browser.Browsing().GetHardwareDisplayInfo().mainText, "Pad");
    // A preset list: the pending or current row, marked when liked.
    BrowseNode presets;
    presets.mName = "Sound Banks";
    browser.Browsing().SetCurrentBrowseNode(&presets);
    browser.Browsing().SetHardwarePresetList(true);
    info = browser.Browsing().GetHardwareDisplayInfo();
    EXPECT_EQ(info.mainText, "");
    EXPECT_TRUE(info.isCurrentPreset) << "no pending and no current row";
    RecordingOutput output;
    browser.Hardware().SetOutputHWManager(&output);
    auto& model = browser.GetModel();
    model.mRows[1].mId.isFavorite = true;
    model.mPendingRow = 1;
    info = browser.Browsing().GetHardwareDisplayInfo();
    EXPECT_EQ(info.mainText, model.mRows[1].mId.name);
    EXPECT_EQ(info.favoriteMark, "F ");
    EXPECT_FALSE(info.isCurrentPreset);
    browser.Browsing().SetCurrentBrowseNode(nullptr);
    browser.Hardware().SetOutputHWManager(nullptr);
}

TEST(PresetBrowseTree, ALivePlaylistOfSongHeadingsOnlyHasNoPosition)
{
    TreeFixture fixture("tree-playlist");
    PresetBrowserController& browser = *fixture.controller;
    auto* playlists = dynamic_cast<PlaylistController*>(browser.GetPlaylistController());
    ASSERT_NE(playlists, nullptr);
    std::string gig = "Gig", error;
    ASSERT_TRUE(playlists->CreatePlaylist(gig, error, false)) << error;
    {
        qj::PlaylistFile file("Gig", "Orvella", &browser, nullptr, true, false);
        file.AddSong("Opening", -1);
        file.AddSong("Closing", -1);
        file.Save(true);
    }
    playlists->OpenPlaylist("Gig");
    playlists->mLive = true;
    const HardwareDisplayInfo info = browser.Browsing().GetHardwareDisplayInfo();
    EXPECT_EQ(playlists->GetCurrentPosition(), -1);
    EXPECT_EQ(info.mainText, "");
    EXPECT_EQ(info.contextText, playlists->GetCurrentSongName());
    EXPECT_FALSE(browser.Browsing().OpenPlaylistAt(-1));
    EXPECT_FALSE(browser.Browsing().OpenPlaylistAt(1));
    EXPECT_TRUE(browser.Browsing().OpenPlaylistAt(0));
}

TEST(PresetBrowseTree, TypeButtonsFilterAndLoadTheFirstPreset)
{
    TreeFixture fixture("tree-buttons");
    PresetBrowserController& browser = *fixture.controller;
    browser.View().SetAnnouncementsEnabled(true);
    EXPECT_TRUE(browser.Browsing().SelectTypeCategory(0, 4));
    EXPECT_EQ(browser.Filters().GetTypesFilter().mSelection, std::set<std::string>{"Pad"});
    ASSERT_EQ(browser.GetModel().mRows.size(), 1u);
    EXPECT_EQ(browser.GetModel().mCurrentId.name, "Night Pad") << "the first row of the new list is loaded";
    EXPECT_EQ(browser.View().GetAnnouncements().back(), "Select Pad");
    EXPECT_TRUE(browser.Browsing().SelectTypeCategory(4, 4)) << "the same button again clears the type";
    EXPECT_TRUE(browser.Filters().GetTypesFilter().mSelection.empty());
    EXPECT_EQ(browser.GetModel().mRows.size(), 3u);
    EXPECT_EQ(browser.GetModel().mCurrentId.name, "Deep Sub");
    browser.Browsing().SelectTypeCategory(0, 9);
    EXPECT_TRUE(browser.Filters().GetTypesFilter().mSelection.empty());
    EXPECT_EQ(browser.Filters().GetVariationsFilter().mSelection, std::set<std::string>{"Multi"});
}

TEST(PresetBrowseTree, HardwareCallsReachTheOutputOnlyWhenThereIsOne)
{
    TreeFixture fixture("tree-output");
    PresetBrowserController& browser = *fixture.controller;
    PresetDataId id;
    id.name = "Deep Sub";
    browser.Hardware().SendCurrentPresetToHardware(true);
    browser.Hardware().SendPresetToHardware(id);
    RecordingOutput output;
    browser.Hardware().SetOutputHWManager(&output);
    browser.Hardware().SendCurrentPresetToHardware(true);
    browser.Hardware().SelectHardwarePart(2);
    browser.Hardware().RefreshHardwarePartState();
    browser.Hardware().ForwardHardwarePartBrowse();
    browser.Hardware().SendPresetToHardware(id);
    HardwareDisplayInfo info;
    info.mainText = "Deep Sub";
    browser.Hardware().ShowOnHardwareDisplay(info);
    EXPECT_EQ(output.mCalls, (std::vector<std::string>{"current on", "part 2", "reselect", "add or replace",
                                                       "preset Deep Sub", "show Deep Sub"}));
    browser.Hardware().SetOutputHWManager(nullptr);
    // Stepping in a category announces the status once, then only the presets.
    browser.View().SetAnnouncementsEnabled(true);
    BrowseNode presets;
    presets.mKind = qj::kBrowsePresetList;
    browser.Browsing().SetCurrentBrowseNode(&presets);
    browser.Browsing().AnnounceBrowsingStatus({"Deep Sub", "Factory", "", false});
    browser.Browsing().AnnounceBrowsingStatus({"Glass Keys", "Factory", "", false});
    EXPECT_EQ(browser.View().GetAnnouncements(),
              (std::vector<std::string>{"Browsing Factory, 3 presets, Deep Sub", "Glass Keys"}));
    browser.Browsing().SetCurrentBrowseNode(nullptr);
}
