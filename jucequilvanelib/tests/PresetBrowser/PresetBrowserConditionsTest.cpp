// The SQL pieces that restrict the browser's queries to its instruments and to
// visible presets, the search pattern, the default bank folder and the name
// lookups of the console.

#include "BrowserControllerTestSupport.h"

#include <gtest/gtest.h>

using namespace browsertest;
using namespace Quilvane::JuceQuilvaneLib;

TEST(PresetBrowserConditions, InstrumentConditionsForOneAndSeveralKeys)
{
    PresetBrowserController controller("", nullptr, {});
    struct Case
    {
        std::vector<std::string> keys;
        std::string prefix;
        std::string condition;
    };
    const Case cases[] = {
        {{}, "", ""},
        {{"101"}, "", "(pi.instrument_key=101)"},
        {{"26"}, "", "(pi.mode=1 AND pi.instrument_key=26)"},
        {{"101", "102"}, "WITH insts_any AS (VALUES (101),(102)) ", "(( (pi.instrument_key IN insts_any) ))"},
        {{"101", "26"},
         "WITH insts_any AS (VALUES (101)) , insts_multi AS (VALUES (26)) ",
         "(( (pi.instrument_key IN insts_any) OR (pi.mode=1 AND pi.instrument_key IN insts_multi) ))"},
    };
    for (const Case& entry : cases)
    {
        const InstrumentCondition condition = controller.GetInstrumentCondition(entry.keys, false);
        EXPECT_EQ(condition.withPrefix, entry.prefix);
        EXPECT_EQ(condition.condition, entry.condition);
    }
    EXPECT_EQ(controller.GetVisibilityCondition(true), "(pi.hide_in_browser = 0)");
    EXPECT_EQ(PresetBrowserController::MakeContainsPattern("Deep SUB"), "%deep sub%");
}

TEST(PresetBrowserConditions, TheDefaultBankFolderLiesInTheProductsFactoryFolder)
{
    const std::string folder = testsupport::FreshScratchFolder("conditions-bank");
    PresetBrowserController controller(folder + "/db.db3", nullptr, {"Orvella"});
    EXPECT_EQ(controller.GetDefaultBankFolder(), folder + "/Orvella/Factory/Factory/Default");
}

TEST(PresetBrowserConditions, NameLookupsStayWithinTheBrowsersInstruments)
{
    const std::string folder = testsupport::FreshScratchFolder("conditions-names");
    const fs::path preset = WritePreset(folder, "Orvella/Factory", "Factory", "Deep Sub");
    WritePreset(folder, "Orvella/Factory", "Tidal Glass", "Deep Space");
    auto controller = FillNow(folder + "/db.db3");
    std::vector<std::pair<std::string, std::int32_t>> found;
    controller->GetLookups().FindPresetsByName(found, "Deep Sub", "", 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().first, preset.string());
    EXPECT_EQ(found.front().second, 101);
    controller->GetLookups().FindPresetsByName(found, "Deep Sub", "", 7);
    EXPECT_TRUE(found.empty());
    std::vector<std::string> names;
    controller->GetLookups().SuggestPresetNames(names, "Deep", "", 0);
    EXPECT_EQ(names, (std::vector<std::string>{"Deep Space", "Deep Sub"}));
    controller->GetLookups().SuggestPackNames(names, "T", "", 101);
    EXPECT_EQ(names, std::vector<std::string>{"Tidal Glass"});
    controller->GetLookups().SuggestInstrumentNames(names, "Orv", "", "");
    EXPECT_EQ(names, std::vector<std::string>{"Orvella"});
}

TEST(PresetBrowserConditions, TheBrowserViewEnablesTheFilterListsOnceAndSearchesAreUsageEvents)
{
    const std::string folder = testsupport::FreshScratchFolder("conditions-view");
    PresetBrowserController controller(folder + "/db.db3", nullptr, {"Orvella"});
    controller.Initialize(false, false, false);
    controller.SetBrowserShown(true);
    controller.SetBrowserShown(true);
    EXPECT_TRUE(controller.AreFilterListsEnabled());
    EXPECT_EQ(controller.mFilterRecounts, 1);
    // The views go, the selections stay, and showing the browser again recounts nothing.
    controller.Filters().GetPacksFilter().SetSelection({"Factory"}, false);
    controller.SetBrowserShown(false);
    EXPECT_FALSE(controller.IsBrowserShown());
    EXPECT_EQ(controller.Filters().GetPacksFilter().mSelection.count("Factory"), 1u);
    controller.SetBrowserShown(true);
    EXPECT_EQ(controller.mFilterRecounts, 1);

    controller.SetSearchText("");
    EXPECT_TRUE(controller.mUsageEvents.empty());
    controller.SetSearchText("glass");
    ASSERT_EQ(controller.mUsageEvents.size(), 1u);
    EXPECT_EQ(std::get<1>(controller.mUsageEvents.front()), "Search");
    EXPECT_EQ(controller.GetSearchText(), "glass");
}
