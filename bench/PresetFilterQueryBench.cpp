// The preset browser's filter query on Debian's SQLite over a database of
// 10,000 presets (100 banks of 100, four types, two styles), filled once by
// the browser's own scan: no filter, two types within one bank, and a search
// text that matches names and comments.

#include "PresetTreeBenchSupport.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Quilvane::JuceQuilvaneLib;
namespace fs = std::filesystem;

namespace
{
constexpr int kPresets = 10000;
constexpr int kPresetsPerBank = 100;

struct FilledBrowser
{
    std::string folder;
    std::unique_ptr<PresetBrowserController> controller;
    ~FilledBrowser()
    {
        controller.reset();
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

/** The controller over the filled database (made once per process). */
PresetBrowserController& Browser()
{
    static const std::unique_ptr<FilledBrowser> browser = [] {
        auto owned = std::make_unique<FilledBrowser>();
        FilledBrowser& made = *owned;
        const std::string pattern = presetbench::FreshFolder("orvella-query-bench");
        made.folder = pattern;
        presetbench::WritePresetTree(pattern, kPresets, kPresetsPerBank, [](int i, PresetData& record) {
            if (i % 7 == 0)
                record.id.name = "Warm Pad " + std::to_string(i);
            if (i % 11 == 0)
                record.id.comment = "a soft pad for the intro";
        });
        made.controller = std::make_unique<PresetBrowserController>(pattern + "/db.db3", nullptr,
                                                                    std::vector<std::string>{"Orvella"});
        made.controller->Initialize(true, false, false);
        return owned;
    }();
    return *browser->controller;
}

void Reset(PresetBrowserController& browser)
{
    browser.ResetFilters(false);
    browser.SetSearchText("");
}

void BM_FilterQueryWithoutFilter(benchmark::State& state)
{
    PresetBrowserController& browser = Browser();
    Reset(browser);
    for (auto _ : state)
        browser.RunFilterQuery(true, false);
    state.counters["rows"] = static_cast<double>(browser.GetModel().mRows.size());
}
BENCHMARK(BM_FilterQueryWithoutFilter)->Unit(benchmark::kMillisecond);

void BM_FilterQueryTwoTypesInOneBank(benchmark::State& state)
{
    PresetBrowserController& browser = Browser();
    Reset(browser);
    browser.Filters().GetTypesFilter().SetSelection({"Pad", "Bass"}, false);
    browser.Filters().GetPacksFilter().SetSelection({"Bank 42"}, false);
    for (auto _ : state)
        browser.RunFilterQuery(true, false);
    state.counters["rows"] = static_cast<double>(browser.GetModel().mRows.size());
    Reset(browser);
}
BENCHMARK(BM_FilterQueryTwoTypesInOneBank)->Unit(benchmark::kMillisecond);

void BM_FilterQuerySearchText(benchmark::State& state)
{
    PresetBrowserController& browser = Browser();
    Reset(browser);
    browser.SetSearchText("pad");
    for (auto _ : state)
        browser.RunFilterQuery(true, false);
    state.counters["rows"] = static_cast<double>(browser.GetModel().mRows.size());
    Reset(browser);
}
BENCHMARK(BM_FilterQuerySearchText)->Unit(benchmark::kMillisecond);

/** The statement alone: no list asks for its matching values. */
void BM_FilterQueryWithoutFilterStatementOnly(benchmark::State& state)
{
    PresetBrowserController& browser = Browser();
    Reset(browser);
    SmartFilledController* const lists[] = {
        &browser.Filters().GetCharacteristicsFilter(), &browser.Filters().GetVariationsFilter(),
        &browser.Filters().GetArtistsFilter(),         &browser.Filters().GetTypesFilter(),
        &browser.Filters().GetPacksFilter(),           &browser.Filters().GetDesignersFilter()};
    for (SmartFilledController* list : lists)
        list->mTrackMatching = false;
    for (auto _ : state)
        browser.RunFilterQuery(true, false);
    state.counters["rows"] = static_cast<double>(browser.GetModel().mRows.size());
    for (SmartFilledController* list : lists)
        list->mTrackMatching = true;
}
BENCHMARK(BM_FilterQueryWithoutFilterStatementOnly)->Unit(benchmark::kMillisecond);
} // namespace
