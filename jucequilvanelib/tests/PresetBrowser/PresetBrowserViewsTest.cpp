// The browser view's binding (a small view that answers the named-component
// lookups the panel will), the recount of the filter lists and their
// matching values on a filled database, the filter-state predicates, and
// category browsing from the hardware through the tree.

#include "BrowserControllerTestSupport.h"

#include "CException.h"
#include "PresetBrowser/PresetLists.h"
#include "PresetBrowser/BrowserViewState.h"
#include "LogLinesCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace browsertest;
namespace qj = Quilvane::JuceQuilvaneLib;

namespace
{
class ListView : public qj::FilterView
{
public:
    void SetItems(const std::vector<std::string>& names, bool, bool) override { mItems = names; }
    std::vector<std::string> GetValues() const override { return mItems; }
    std::vector<std::string> GetSelectedValues() const override { return {}; }
    bool IsValueSelected(const std::string&) const override { return false; }
    bool IsValueDisabled(const std::string&) const override { return false; }
    std::vector<std::string> mItems;
};

/** A browser view with the named lists it is given; it records every lookup. */
class FakeBrowserView : public qj::IPresetBrowserView
{
public:
    explicit FakeBrowserView(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            mViews[name] = std::make_unique<ListView>();
    }
    void RefreshResults(bool) override { ++mRefreshes; }
    void SelectRow(std::int32_t row, bool) override { mSelected = row; }
    std::vector<std::int32_t> GetSelectedRows() const override { return {}; }
    qj::FilterView* FindFilterView(const std::string& name) const override
    {
        mLookups.push_back(name);
        const auto found = mViews.find(name);
        return found == mViews.end() ? nullptr : found->second.get();
    }
    void ShowBrowsingCategory(const std::string& text, bool visible) override
    {
        mCategory = visible ? text : "(hidden) " + text;
    }
    void ShowBrowsingIndicator(std::int32_t value) override { mIndicator = value; }
    std::string EmitViewChange(const std::string& change) override { return "seen " + change; }
    std::map<std::string, std::unique_ptr<ListView>> mViews;
    mutable std::vector<std::string> mLookups;
    std::string mCategory;
    std::int32_t mIndicator = -1;
    int mRefreshes = 0;
    std::int32_t mSelected = -2;
};

struct ViewsFixture
{
    std::string folder;
    std::unique_ptr<PresetBrowserController> controller;

    explicit ViewsFixture(const std::string& name) : folder(testsupport::FreshScratchFolder(name))
    {
        WritePreset(folder, "Orvella/Factory", "Factory", "Deep Sub");
        WritePreset(folder, "Orvella/Factory", "Factory", "Soft Keys", {"Teo Vantini", "Keys", "Bells", true, {}});
        WritePreset(folder, "Orvella/Factory", "Tidal Glass", "Glass Keys",
                    {"Teo Vantini", "Keys", "Mallets", true, {}});
        WritePreset(folder, "Orvella/User", "My Bank", "Night Pad", {"Someone", "Pad", "Evolving Pad", false, {}});
        controller = FillNow(folder + "/db.db3");
    }
};
} // namespace

TEST(PresetBrowserViews, TheViewBindsItsNamedListsAndNeedsPacksAndTypes)
{
    ViewsFixture fixture("views-bind");
    PresetBrowserController& browser = *fixture.controller;
    EXPECT_THROW(browser.setBrowserComponent(nullptr), std::runtime_error);
    FakeBrowserView noPacks({"List Types Filter"});
    try
    {
        browser.setBrowserComponent(&noPacks);
        ADD_FAILURE() << "a view without packs binds";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_NE(std::string(error.what()).find("\"List Packs Filter\" or \"Grid Packs Filter\" not found"),
                  std::string::npos);
    }
    EXPECT_TRUE(std::none_of(noPacks.mLookups.begin(), noPacks.mLookups.end(), [](const std::string& name) {
        return name.find("Types") != std::string::npos;
    })) << "the packs are looked up before any types list";
    FakeBrowserView view({"Grid Packs Filter", "List Types Filter", "Active Filters",
                          "List Characteristics Styles Filter", "Home Types Filter"});
    ASSERT_NO_THROW(browser.setBrowserComponent(&view));
    EXPECT_EQ(browser.View().GetBrowserView(), &view);
    EXPECT_EQ(browser.Filters().GetPacksFilter().mViews,
              std::vector<qj::FilterView*>{view.mViews["Grid Packs Filter"].get()});
    EXPECT_EQ(browser.Filters().GetTypesFilter().mHomeView, view.mViews["Home Types Filter"].get());
    EXPECT_EQ(browser.mActiveFilters.mView, view.mViews["Active Filters"].get());
    ASSERT_EQ(browser.Filters().GetCharacteristicsFilter().mTypeViews.size(), 1u);
    EXPECT_EQ(browser.Filters().GetCharacteristicsFilter().mTypeViews.front().first, "Styles");
    EXPECT_FALSE(browser.Browsing().GetBrowseTreeRoot().mChildren.empty()) << "the tree is built on binding";
    // The category label shows only when the hardware asks for it; the values are kept.
    browser.View().SetBrowsingCategoryText("Types");
    EXPECT_EQ(view.mCategory, "(hidden) Types");
    browser.View().SetShowsBrowsingCategory(true);
    browser.View().SetBrowsingCategoryText("Sound Banks");
    EXPECT_EQ(view.mCategory, "Sound Banks");
    browser.View().SetBrowsingIndicator(1);
    EXPECT_EQ(view.mIndicator, 1);
    browser.View().ClearBrowserView();
    EXPECT_EQ(browser.View().GetBrowserView(), nullptr);
    browser.View().SetBrowsingIndicator(0);
    EXPECT_EQ(browser.View().GetBrowsingIndicator(), 0);
    EXPECT_EQ(browser.View().GetBrowsingCategory(), "Sound Banks");
    EXPECT_FALSE(browser.IsBrowserShowing());
}

TEST(PresetBrowserViews, AChangeReachesTheBoundViewAndComesBackAsItAnswers)
{
    ViewsFixture fixture("views-notify");
    PresetBrowserController& controller = *fixture.controller;
    EXPECT_EQ(controller.View().NotifyBrowserView("pads"), "pads") << "no view: the change as it came";
    FakeBrowserView view{"List Packs Filter", "List Types Filter"};
    controller.setBrowserComponent(&view);
    EXPECT_EQ(controller.View().NotifyBrowserView("pads"), "seen pads");
    controller.View().ClearBrowserView();
    EXPECT_EQ(controller.View().NotifyBrowserView("pads"), "pads");
}

TEST(PresetBrowserViews, TheRecountFillsTheListsOnlyOnceTheyAreEnabled)
{
    ViewsFixture fixture("views-recount");
    PresetBrowserController& browser = *fixture.controller;
    const int queries = browser.mFilterQueries;
    browser.UpdateSmartFilledControllers(true);
    EXPECT_TRUE(browser.Filters().GetTypesFilter().mValues.empty());
    EXPECT_EQ(browser.mFilterQueries, queries) << "disabled lists neither recount nor re-run the query";
    browser.EnsureFilterListsEnabled();
    EXPECT_EQ(browser.Filters().GetTypesFilter().mValues, (std::vector<std::string>{"Bass", "Keys", "Pad"}));
    EXPECT_EQ(browser.Filters().GetPacksFilter().mValues,
              (std::vector<std::string>{"Tidal Glass", "My Bank", "Factory"}));
    EXPECT_EQ(browser.GetModel().mRows.size(), 4u);
    // What still matches follows the other filters; a designer does not narrow the artists.
    browser.Filters().GetTypesFilter().SetSelection({"Keys"}, false);
    browser.RunFilterQuery(true, true);
    EXPECT_EQ(browser.Filters().GetPacksFilter().mMatching, (std::set<std::string>{"Factory", "Tidal Glass"}));
    EXPECT_EQ(browser.Filters().GetTypesFilter().mMatching, (std::set<std::string>{"Bass", "Keys", "Pad"}))
        << "the types' own selection does not narrow them";
    browser.SetSearchText("glass");
    browser.RunFilterQuery(true, true);
    EXPECT_EQ(browser.Filters().GetPacksFilter().mMatching, std::set<std::string>{"Tidal Glass"});
    EXPECT_EQ(browser.Filters().GetDesignersFilter().mMatching, std::set<std::string>{"Teo Vantini"});
}

TEST(PresetBrowserViews, WhatCountsAsFiltersBeyondOneType)
{
    ViewsFixture fixture("views-predicates");
    PresetBrowserController& browser = *fixture.controller;
    browser.Filters().GetTypesFilter().SetSelection({"Keys"}, false);
    EXPECT_FALSE(browser.HasNarrowingFilter());
    EXPECT_FALSE(browser.HasNonTypeFilter());
    browser.Filters().GetTypesFilter().SetSelection({"Keys", "Pad"}, false);
    EXPECT_TRUE(browser.HasNarrowingFilter());
    EXPECT_FALSE(browser.HasNonTypeFilter());
    browser.Filters().GetTypesFilter().SetSelection({"Keys"}, false);
    browser.SetSearchText("x");
    EXPECT_TRUE(browser.HasNarrowingFilter());
    EXPECT_TRUE(browser.HasNonTypeFilter());
}

TEST(PresetBrowserViews, ListModesAndCategoryBrowsingFromTheHardware)
{
    ViewsFixture fixture("views-browse");
    PresetBrowserController& browser = *fixture.controller;
    browser.EnsureFilterListsEnabled();
    browser.Browsing().BuildBrowseTree();
    // The same mode does nothing; user mode back to all with reset only re-runs the query.
    int queries = browser.mFilterQueries;
    browser.SetListMode(qj::PresetBrowserModel::kListAll, true);
    EXPECT_EQ(browser.mFilterQueries, queries);
    browser.SetListMode(qj::PresetBrowserModel::kListUser, true);
    ASSERT_EQ(browser.GetModel().mRows.size(), 1u);
    browser.Filters().GetTypesFilter().SetSelection({"Pad"}, false);
    browser.SetListMode(qj::PresetBrowserModel::kListAll, true);
    EXPECT_EQ(browser.Filters().GetTypesFilter().mSelection, std::set<std::string>{"Pad"});
    browser.ResetFilters(true);

    // The browse button enters the categories; the first category is entered.
    browser.Browsing().ToggleBrowseMode();
    ASSERT_NE(browser.Browsing().GetCurrentBrowseNode(), nullptr);
    EXPECT_EQ(browser.Browsing().GetCurrentBrowseNode()->mName, "Types");
    EXPECT_EQ(browser.Browsing().GetHardwareDisplayInfo().mainText, "Bass");
    // Turning steps through the types; the next button applies the next type.
    qj::HardwareDisplayInfo info = browser.Browsing().BrowseCategoryStep(1, 0.0f);
    EXPECT_EQ(info.mainText, "Keys");
    EXPECT_EQ(info.contextText, "Types");
    browser.Browsing().BrowseCategoryPush(true);
    EXPECT_EQ(browser.Filters().GetTypesFilter().mSelection, std::set<std::string>{"Keys"});
    ASSERT_EQ(browser.GetModel().mRows.size(), 2u);
    ASSERT_NE(browser.Browsing().GetCurrentBrowseNode(), nullptr);
    EXPECT_EQ(browser.Browsing().GetCurrentBrowseNode()->mName, "Keys") << "the subtypes of the chosen type";
    browser.Browsing().SetCategoryBrowsing(true);
    browser.Browsing().BrowseNext(false);
    EXPECT_EQ(browser.Filters().GetTypesFilter().mSelection, std::set<std::string>{"Pad"});
    // Stepping back before the first type leaves category browsing.
    browser.Browsing().SetCurrentFilterCategory(qj::kBrowseTypes, true);
    ASSERT_NE(browser.Browsing().GetCurrentBrowseNode(), nullptr);
    EXPECT_EQ(browser.Browsing().GetCurrentBrowseNode()->mName, "Types");
    browser.Browsing().BrowseCategoryStep(-1, 0.0f);
    EXPECT_EQ(browser.Browsing().GetCurrentBrowseNode(), nullptr);
    // A category the tree lacks is logged.
    browser.Filters().GetArtistsFilter().mEnabled = false;
    browser.Browsing().BuildBrowseTree();
    testsupport::LogLinesCapture log({"controllers"});
    browser.Browsing().SetCurrentFilterCategory(qj::kBrowseArtists, false);
    if (log.Active())
    {
        EXPECT_FALSE(log.LinesWith(": Subvisitable not found - 11").empty());
    }
    browser.Browsing().ExitCategoryBrowsing(true);
    EXPECT_EQ(browser.Browsing().GetCurrentBrowseNode(), nullptr);
    EXPECT_FALSE(browser.Browsing().IsCategoryBrowsing());
}

TEST(PresetBrowserViews, TheBackEntryBeforeTheFirstSubtype)
{
    ViewsFixture fixture("views-back");
    PresetBrowserController& browser = *fixture.controller;
    browser.EnsureFilterListsEnabled();
    browser.Browsing().BuildBrowseTree();
    browser.Browsing().SetBackEntry(true);
    browser.Browsing().ToggleBrowseMode();
    browser.Browsing().BrowseCategoryStep(1, 0.0f);
    browser.Browsing().BrowseCategoryPush(true);
    ASSERT_NE(browser.Browsing().GetCurrentBrowseNode(), nullptr);
    ASSERT_EQ(browser.Browsing().GetCurrentBrowseNode()->mKind, qj::kBrowseValueList);
    browser.Browsing().BrowseCategoryStep(-1, 0.0f);
    EXPECT_TRUE(browser.Browsing().GetCurrentBrowseNode()->mBack);
    EXPECT_EQ(browser.Browsing().GetHardwareDisplayInfo().mainText, "Back");
    browser.Browsing().BrowseCategoryPush(true);
    ASSERT_NE(browser.Browsing().GetCurrentBrowseNode(), nullptr);
    EXPECT_FALSE(browser.Browsing().GetCurrentBrowseNode()->mKind == qj::kBrowseValueList &&
                 browser.Browsing().GetCurrentBrowseNode()->mBack);
}

TEST(PresetBrowserViews, CharacteristicNamesAndTheSearchCategoriesNameQuery)
{
    const std::string folder = testsupport::FreshScratchFolder("views-names");
    WritePreset(folder, "Orvella/Factory", "Tidal Glass", "Glass Keys",
                {"Teo Vantini", "Keys", "Bells", true, {{"Styles", {"Warm", "Bright"}}}});
    auto controller = FillNow(folder + "/db.db3");
    std::map<std::string, std::vector<std::string>> byType;
    controller->Lists().GetCharacteristicsByType(byType);
    ASSERT_GE(byType["Styles"].size(), 3u);
    EXPECT_EQ(byType["Styles"][0], "Bright") << "the database's names first, by name";
    EXPECT_EQ(byType["Styles"][1], "Warm");
    EXPECT_EQ(std::count(byType["Styles"].begin(), byType["Styles"].end(), "Warm"), 1);
    EXPECT_FALSE(byType["Genres"].empty()) << "the taxonomy's other types";
    std::vector<std::string> names;
    controller->Lists().GetCharacteristicNames(names);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Bright"), 1);

    const std::string packs = controller->Lists().BuildNameLikeQuery("Packs", "pack");
    ASSERT_FALSE(packs.empty());
    std::vector<std::string> found;
    controller->GetDatabase().ExecuteBound(packs, {std::string("%glass%")},
                                           Quilvane::JuceQuilvaneLib::Database::ReadFirstColumnTexts, &found);
    EXPECT_EQ(found, std::vector<std::string>{"Tidal Glass"});
    found.clear();
    controller->GetDatabase().ExecuteBound(
        controller->Lists().BuildNameLikeQuery("Characteristics", "characteristic_key"), {std::string("%arm%")},
        Quilvane::JuceQuilvaneLib::Database::ReadFirstColumnTexts, &found);
    EXPECT_EQ(found, std::vector<std::string>{"Warm"});
    EXPECT_EQ(controller->Lists().BuildNameLikeQuery("Packs; DROP TABLE Packs", "pack"), "");
}

TEST(PresetBrowserViews, TheMenusListsOfPacksTypesAndPresets)
{
    const std::string folder = testsupport::FreshScratchFolder("views-lists");
    WritePreset(folder, "Orvella/Factory", "Tidal Glass", "Glass Keys",
                {"Teo Vantini", "Keys", "Bells", true, {{"Styles", {"Warm", "Bright"}}}});
    WritePreset(folder, "Orvella/Factory", "Tidal Glass", "Warm Keys",
                {"Teo Vantini", "Keys", "Mallets", true, {{"Styles", {"Warm"}}}});
    WritePreset(folder, "Orvella/User", "My Bank", "Night Pad", {"Someone", "Pad", "Evolving Pad", false, {}});
    auto controller = FillNow(folder + "/db.db3");
    EXPECT_EQ(controller->Lists().GetPackNames(1), std::vector<std::string>{"My Bank"});
    EXPECT_TRUE(controller->Lists().PackExists("My Bank"));
    EXPECT_FALSE(controller->Lists().PackExists("my bank"));
    EXPECT_FALSE(controller->Lists().PackExists("Tidal Glass"));
    EXPECT_EQ(controller->Lists().GetPackNamesForInstrument(2, 2, 105),
              (std::vector<std::string>{"My Bank", "Tidal Glass"}));
    EXPECT_EQ(controller->Lists().GetTypesForInstrument(2, "Tidal Glass", 0, 101), std::vector<std::string>{"Keys"});
    EXPECT_TRUE(controller->Lists().GetTypesForInstrument(2, "Tidal Glass", 1, 101).empty());
    const auto names = [](const std::vector<qj::PresetDataId>& presets) {
        std::vector<std::string> list;
        for (const auto& preset : presets)
            list.push_back(preset.name);
        return list;
    };
    EXPECT_EQ(names(controller->Lists().GetPresetsByTypesAndPacks(2, "", 2, "", 105, "", {"Warm", "Bright"}, true)),
              std::vector<std::string>{"Glass Keys"});
    EXPECT_EQ(names(controller->Lists().GetPresetsByTypesAndPacks(2, "", 2, "", 105, "", {"Warm"}, true)),
              (std::vector<std::string>{"Glass Keys", "Warm Keys"}));
    EXPECT_TRUE(controller->Lists().GetPresetsByTypesAndPacks(2, "", 2, "", 105, "", {"Warm", "Warm"}, true).empty())
        << "a repeated name can never be counted twice";
    EXPECT_EQ(
        names(controller->Lists().GetPresetsByTypesAndPacks(2, "My Bank", 1, "Pad", 101, "Evolving Pad", {}, true)),
        std::vector<std::string>{"Night Pad"});
    EXPECT_EQ(names(controller->Lists().GetPresets(2, 60)),
              (std::vector<std::string>{"Glass Keys", "Night Pad", "Warm Keys"}))
        << "60: the browser's own instruments";
}

namespace
{
/** The product's part of the lists' conditions, as a test sets it. */
class ScopedListsHost : public qj::IPresetListsHost
{
public:
    explicit ScopedListsHost(qj::PresetBrowserController& browser) : mBrowser(browser) {}
    qj::InstrumentCondition GetInstrumentCondition(const std::vector<std::string>& keys, bool skip) override
    {
        return mBrowser.GetInstrumentCondition(keys, skip);
    }
    bool IsCategory9Product() const override { return false; }
    bool GetVariationKey(std::int32_t& key) const override
    {
        key = mVariation;
        return mVariation != 0;
    }
    const std::string& GetExtraCondition() const override { return mExtraCondition; }
    bool IsSoundDesignMode() const override { return mSoundDesign; }
    qj::PresetBrowserController& mBrowser;
    std::int32_t mVariation = 0;
    std::string mExtraCondition;
    bool mSoundDesign = false;
};
} // namespace

TEST(PresetBrowserViews, TheListsAskTheirHostForTheVariationAndTheSoundDesignMode)
{
    const std::string folder = testsupport::FreshScratchFolder("views-lists-host");
    WritePreset(folder, "Orvella/Factory", "Tidal Glass", "Glass Keys",
                {"Teo Vantini", "Keys", "Bells", true, {{"Styles", {"Zephyrine"}}}});
    auto controller = FillNow(folder + "/db.db3");
    ScopedListsHost host(*controller);
    qj::PresetLists lists(controller->GetModel(), controller->GetLookups(), host);
    const auto presets = [&lists] { return lists.GetPresetsByTypesAndPacks(2, "", 2, "", 105, "", {}, true).size(); };
    const auto likeNames = [&] {
        std::vector<std::string> found;
        controller->GetDatabase().ExecuteBound(lists.BuildNameLikeQuery("Packs", "pack"), {std::string("%glass%")},
                                               qj::Database::ReadFirstColumnTexts, &found);
        return found.size();
    };
    EXPECT_EQ(lists.GetTypesForInstrument(2, "", 2, 101), std::vector<std::string>{"Keys"});
    EXPECT_EQ(presets(), 1u);
    EXPECT_EQ(likeNames(), 1u);
    // A variation no preset has: every list the variation restricts is empty, read at each call.
    host.mVariation = 9999;
    EXPECT_TRUE(lists.GetTypesForInstrument(2, "", 2, 101).empty());
    EXPECT_EQ(presets(), 0u);
    EXPECT_EQ(likeNames(), 0u);
    host.mVariation = 0;
    EXPECT_EQ(presets(), 1u);

    std::map<std::string, std::vector<std::string>> byType;
    lists.GetCharacteristicsByType(byType);
    EXPECT_EQ(std::count(byType["Styles"].begin(), byType["Styles"].end(), "Zephyrine"), 1);
    // In the sound-design mode the taxonomy alone is offered, not the database's names.
    host.mSoundDesign = true;
    byType.clear();
    lists.GetCharacteristicsByType(byType);
    EXPECT_EQ(std::count(byType["Styles"].begin(), byType["Styles"].end(), "Zephyrine"), 0);
    EXPECT_FALSE(byType.empty());
}
