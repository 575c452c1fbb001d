// The browser's filter query on a database the scan filled from preset files
// written by our own writer: a table of filter states, each checked for its
// rows and run again, with its bound values, in the real sqlite3 tool; a search,
// a tag and a characteristic together, each bound in its place.

#include "BrowserControllerTestSupport.h"

#include "LogLinesCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include "PresetBrowser/BrowserViewState.h"

using namespace browsertest;
using Quilvane::JuceQuilvaneLib::PresetBrowserModel;
using Quilvane::JuceQuilvaneLib::SqlValues;

namespace
{
using Styles = std::map<std::string, std::vector<std::string>>;

/** Six visible presets in three banks (two factory, one user) and a hidden playlist copy. */
struct QueryFixture
{
    std::string folder;
    std::string database;
    std::unique_ptr<PresetBrowserController> controller;

    explicit QueryFixture(const std::string& name) : folder(testsupport::FreshScratchFolder(name))
    {
        database = folder + "/db.db3";
        WritePreset(folder, "Orvella/Factory", "Factory", "Deep Sub",
                    {"Mira Solberg", "Bass", "Sub Bass", true, Styles{{"Styles", {"Dark", "Warm"}}}});
        WritePreset(folder, "Orvella/Factory", "Factory", "Rain Lead",
                    {"Anouk Reyes", "Lead", "Soft Lead", true, Styles{{"Styles", {"Dark"}}}}, "A PAD-like lead");
        WritePreset(folder, "Orvella/Factory", "Tidal Glass", "Glass Keys",
                    {"Teo Vantini", "Keys", "Bells", true, Styles{{"Styles", {"Bright"}}}});
        WritePreset(folder, "Orvella/Factory", "Tidal Glass", "soft pad dawn",
                    {"Teo Vantini", "Pad", "Evolving Pad", true, Styles{{"Styles", {"Dark", "Warm"}}}});
        WritePreset(folder, "Orvella/User", "My Bank", "Night Pad",
                    {"Someone", "Pad", "Atmosphere", false, Styles{{"Styles", {"Warm"}}}});
        WritePreset(folder, "Orvella/User", "My Bank", "Zeta Bass", {"Someone", "Bass", "Hard Bass", false, Styles{}},
                    "padding");
        WritePreset(folder, "Orvella/Playlists/Live Set/Opening", "Factory", "Hidden Copy");
        controller = FillNow(database);
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& row : controller->GetModel().mRows)
            names.push_back(row.mId.name);
        return names;
    }
    std::vector<std::int32_t> Keys() const
    {
        std::vector<std::int32_t> keys;
        for (const auto& row : controller->GetModel().mRows)
            keys.push_back(row.mKey);
        return keys;
    }
};

/** The sqlite3 tool's literal for a bound text (the dot command strips the double quotes). */
std::string ToolLiteral(const std::string& text)
{
    std::string literal = "\"'";
    for (const char c : text)
        literal += c == '\'' ? std::string("''") : std::string(1, c);
    return literal + "'\"";
}

/** The keys (fifth column) of the rows the tool prints for the statement with its values. */
std::vector<std::int32_t> ToolKeys(const std::string& database, const std::string& sql, const SqlValues& values)
{
    std::string script = ".parameter init\n";
    for (std::size_t i = 0; i < values.size(); ++i)
        script +=
            ".parameter set ?" + std::to_string(i + 1) + " " + ToolLiteral(std::get<std::string>(values[i])) + "\n";
    std::istringstream lines(presetdbtest::Sqlite3(database, script + sql + ";\n"));
    std::vector<std::int32_t> keys;
    for (std::string line; std::getline(lines, line);)
    {
        std::size_t field = 0;
        for (int bars = 0; bars < 4 && field != std::string::npos; ++bars)
            field = line.find('|', field) == std::string::npos ? std::string::npos : line.find('|', field) + 1;
        if (field != std::string::npos)
            keys.push_back(std::atoi(line.c_str() + field));
    }
    return keys;
}

struct FilterCase
{
    const char* label;
    std::function<void(PresetBrowserController&)> set;
    std::vector<std::string> expected;
};
} // namespace

TEST(PresetBrowserQuery, EachFilterStateGivesItsRowsAndTheToolAgrees)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    QueryFixture fixture("query-table");
    using C = PresetBrowserController;
    const std::vector<FilterCase> cases = {
        {"no filter lists every visible preset by name",
         [](C&) {},
         {"Deep Sub", "Glass Keys", "Night Pad", "Rain Lead", "soft pad dawn", "Zeta Bass"}},
        {"two characteristics list only the presets carrying both",
         [](C& c) {
             c.Filters().GetCharacteristicsFilter().SetSelection({"Dark", "Warm"}, false);
         },
         {"Deep Sub", "soft pad dawn"}},
        {"one characteristic",
         [](C& c) { c.Filters().GetCharacteristicsFilter().SetSelection({"Warm"}, false); },
         {"Deep Sub", "Night Pad", "soft pad dawn"}},
        {"a search finds names first, then comments, ignoring case",
         [](C& c) { c.SetSearchText("pAd"); },
         {"Night Pad", "soft pad dawn", "Rain Lead", "Zeta Bass"}},
        {"user mode hides the factory banks",
         [](C& c) { c.GetModel().mListMode = PresetBrowserModel::kListUser; },
         {"Night Pad", "Zeta Bass"}},
        {"a tag that no preset carries lists nothing",
         [](C& c) {
             c.GetModel().mListMode = PresetBrowserModel::kListTag;
             c.mTagsController->SetCurrentTag("It's nobody's");
         },
         {}},
        {"one type and one bank",
         [](C& c) {
             c.Filters().GetTypesFilter().SetSelection({"Pad"}, false);
             c.Filters().GetPacksFilter().SetSelection({"Tidal Glass"}, false);
         },
         {"soft pad dawn"}},
        {"two types",
         [](C& c) {
             c.Filters().GetTypesFilter().SetSelection({"Pad", "Bass"}, false);
         },
         {"Deep Sub", "Night Pad", "soft pad dawn", "Zeta Bass"}},
        {"a designer",
         [](C& c) { c.Filters().GetDesignersFilter().SetSelection({"Teo Vantini"}, false); },
         {"Glass Keys", "soft pad dawn"}},
        {"name descending",
         [](C& c) { c.GetModel().mSortDescending = true; },
         {"Zeta Bass", "soft pad dawn", "Rain Lead", "Night Pad", "Glass Keys", "Deep Sub"}},
        {"type and subtype",
         [](C& c) { c.GetModel().mSortColumn = PresetBrowserModel::kSortTypeAndSubtype; },
         {"Zeta Bass", "Deep Sub", "Glass Keys", "Rain Lead", "Night Pad", "soft pad dawn"}},
        {"sound designer, then name",
         [](C& c) { c.GetModel().mSortColumn = PresetBrowserModel::kSortSoundDesigner; },
         {"Rain Lead", "Deep Sub", "Night Pad", "Zeta Bass", "Glass Keys", "soft pad dawn"}},
        {"instrument, then name",
         [](C& c) { c.GetModel().mSortColumn = PresetBrowserModel::kSortInstrument; },
         {"Deep Sub", "Glass Keys", "Night Pad", "Rain Lead", "soft pad dawn", "Zeta Bass"}},
        {"bank, then name",
         [](C& c) { c.GetModel().mSortColumn = PresetBrowserModel::kSortPack; },
         {"Deep Sub", "Rain Lead", "Night Pad", "Zeta Bass", "Glass Keys", "soft pad dawn"}},
    };
    for (const FilterCase& filter : cases)
    {
        SCOPED_TRACE(filter.label);
        C& controller = *fixture.controller;
        controller.ResetFilters(false);
        controller.mTagsController->SetCurrentTag("");
        PresetBrowserModel& model = controller.GetModel();
        model.mListMode = PresetBrowserModel::kListAll;
        model.mSortColumn = PresetBrowserModel::kSortName;
        model.mSortDescending = false;
        filter.set(controller);
        controller.RunFilterQuery(true, true);
        EXPECT_EQ(fixture.Names(), filter.expected);
        SqlValues values;
        std::string where;
        const std::string sql = controller.GetFilterQuery().BuildQuery(values, where);
        EXPECT_EQ(ToolKeys(fixture.database, sql, values), fixture.Keys());
        EXPECT_EQ(controller.GetFilterQuery().GetLastWhereClause(), where);
    }
}

namespace
{
/** A view whose refresh asks for the query again, as a callback of the first run would. */
class ReenteringView : public Quilvane::JuceQuilvaneLib::IPresetBrowserView
{
public:
    explicit ReenteringView(PresetBrowserController& browser) : mBrowser(browser) {}
    void RefreshResults(bool) override
    {
        ++mRefreshes;
        mBrowser.RunFilterQuery(true, true);
    }
    void SelectRow(std::int32_t, bool) override {}
    std::vector<std::int32_t> GetSelectedRows() const override { return {}; }
    PresetBrowserController& mBrowser;
    int mRefreshes = 0;
};
} // namespace

TEST(PresetBrowserQuery, ANestedRunDoesNothingAndTheFirstRowOnlyModeNeverGroups)
{
    QueryFixture fixture("query-nested");
    PresetBrowserController& browser = *fixture.controller;
    ReenteringView view(browser);
    browser.View().SetBrowserView(&view);
    browser.RunFilterQuery(true, true);
    EXPECT_EQ(view.mRefreshes, 1) << "the nested call returned at once";
    EXPECT_EQ(browser.GetModel().mRows.size(), 6u);
    browser.View().ClearBrowserView();

    browser.Filters().GetCharacteristicsFilter().SetSelection({"Dark", "Warm"}, false);
    browser.GetModel().mFirstRowOnly = true;
    SqlValues values;
    std::string where;
    const std::string sql = browser.GetFilterQuery().BuildQuery(values, where);
    EXPECT_EQ(sql.find("GROUP BY"), std::string::npos);
    EXPECT_NE(sql.find(" LIMIT 1 "), std::string::npos);
    const std::string before = browser.GetFilterQuery().GetLastWhereClause();
    browser.RunFilterQuery(true, true);
    EXPECT_EQ(browser.GetModel().mRows.size(), 1u);
    EXPECT_EQ(browser.GetFilterQuery().GetLastWhereClause(), before) << "no follow-up for the first row alone";
}

TEST(PresetBrowserQuery, ATagACharacteristicAndASearchTogetherBindEachValueInItsPlace)
{
    QueryFixture fixture("query-combined");
    PresetBrowserController& browser = *fixture.controller;
    browser.RunFilterQuery(true, true);
    std::vector<std::string> tagged;
    for (const auto& row : browser.GetModel().mRows)
        if (row.mId.name != "Glass Keys" && row.mId.name != "Zeta Bass")
            tagged.push_back(row.mFilePath);
    ASSERT_EQ(browser.mTagsController->AddPresetsToTag(tagged, "Blue"), 4);

    // A search value, then the tag, then a characteristic: each must meet its own placeholder.
    browser.GetModel().mListMode = PresetBrowserModel::kListTag;
    browser.mTagsController->SetCurrentTag("Blue");
    browser.Filters().GetCharacteristicsFilter().SetSelection({"Warm"}, false);
    browser.SetSearchText("pad");
    browser.RunFilterQuery(true, true);
    EXPECT_EQ(fixture.Names(), (std::vector<std::string>{"Night Pad", "soft pad dawn"}))
        << "Rain Lead (comment only, not warm), Deep Sub (no pad) and the untagged Zeta Bass stay out";

    SqlValues values;
    std::string where;
    const std::string sql = browser.GetFilterQuery().BuildQuery(values, where);
    EXPECT_EQ(sql.find("Blue"), std::string::npos) << "the tag is a bound value";
    EXPECT_EQ(sql.find("Warm"), std::string::npos) << "the characteristic is a bound value";
    SKIP_WITHOUT_TOOL("sqlite3");
    EXPECT_EQ(ToolKeys(fixture.database, sql, values), fixture.Keys());
}
