// The preset browser's filter query on Debian's SQLite over a database of
// 10,000 presets (100 banks of 100, four types, two styles), filled once by
// the browser's own scan: no filter, two types within one bank, and a search
// text that matches names and comments.

#include "PresetBrowser/PresetBrowserController.h"

#include "Preset/PresetData.h"
#include "Preset/PresetTextArchive.h"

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
        std::string pattern = (fs::temp_directory_path() / "orvella-query-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        made.folder = pattern;
        const char* types[] = {"Bass", "Keys", "Lead", "Pad"};
        const char* designers[] = {"Mira Solberg", "Teo Vantini", "Ansel Kward", "Lune Okafor"};
        for (int i = 0; i < kPresets; ++i)
        {
            PresetData record;
            record.id.name = std::string(i % 7 == 0 ? "Warm Pad " : "Preset ") + std::to_string(i);
            record.id.packName = "Bank " + std::to_string(i / kPresetsPerBank);
            record.id.instrumentIndex = PresetBrowserController::kProductKey;
            record.id.soundDesigner = designers[i % 4];
            record.id.type = types[i % 4];
            record.id.comment = i % 11 == 0 ? "a soft pad for the intro" : "";
            record.id.isFactory = true;
            record.id.characteristics["Styles"] = {i % 2 == 0 ? "Dark" : "Bright"};
            record.values["Master Volume"] = 0.5f;
            std::ostringstream text;
            {
                PresetTextOArchive ar(text);
                PresetData::SaveToArchive(ar, record);
            }
            const fs::path path = fs::path(pattern) / "Orvella" / "Factory" / record.id.packName / record.id.name;
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << text.str();
        }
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
    browser.mTypesFilter.SetSelection({"Pad", "Bass"}, false);
    browser.mPacksFilter.SetSelection({"Bank 42"}, false);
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
    SmartFilledController* const lists[] = {&browser.mCharacteristicsFilter, &browser.mVariationsFilter,
                                            &browser.mArtistsFilter,         &browser.mTypesFilter,
                                            &browser.mPacksFilter,           &browser.mDesignersFilter};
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
