// The preset database on Debian's SQLite: a folder scan's worth of presets
// (10,000, with their metadata and characteristic links) written in one
// transaction, the browser's sorted result list read over them, and an
// instance's opening of that file (its schema and damage checks included).

#include "BenchScratch.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/PresetBrowserModelQueries.h"

#include "Preset/PresetData.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Quilvane::JuceQuilvaneLib;

namespace
{
constexpr int kPresets = 10000;

std::string FreshFolder()
{
    std::string pattern = (BenchScratch() / "orvella-presetdb-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    return pattern;
}

PresetDataId MakePreset(int i)
{
    PresetDataId id;
    id.name = "Preset " + std::to_string(i);
    id.packName = "Bank " + std::to_string(i % 40);
    id.isFactory = i % 3 == 0;
    id.instrumentIndex = 101;
    id.variationIndex = 0;
    id.soundDesigner = "Designer " + std::to_string(i % 25);
    id.artist = i % 5 == 0 ? "Artist " + std::to_string(i % 7) : "";
    id.type = "Type " + std::to_string(i % 12);
    id.subtype = "Subtype " + std::to_string(i % 4);
    id.comment = "A comment about preset " + std::to_string(i);
    id.isFavorite = i % 11 == 0;
    id.metadata = {{"Tempo", std::to_string(80 + i % 60)}, {"Key", "C"}};
    id.characteristics = {{"Characteristics", {"Warm " + std::to_string(i % 9), "Bright"}},
                          {"Genres", {"Genre " + std::to_string(i % 6)}}};
    return id;
}

/** Writes the presets as a folder scan does: names first, then every preset
    and its links, all in one transaction. */
void WritePresets(PresetBrowserModel& model, const std::string& folder)
{
    std::set<std::string> packsSeen;
    std::set<std::pair<std::string, bool>> packs;
    std::set<std::string> designers;
    std::set<std::string> artists;
    std::set<std::string> types;
    std::set<std::pair<std::string, std::string>> subtypes;
    std::map<std::string, std::set<std::string>> characteristics;
    std::vector<PresetDataId> presets;
    presets.reserve(kPresets);
    for (int i = 0; i < kPresets; ++i)
    {
        presets.push_back(MakePreset(i));
        const PresetDataId& id = presets.back();
        packs.emplace(id.packName, id.isFactory);
        designers.insert(id.soundDesigner);
        artists.insert(id.artist);
        types.insert(id.type);
        subtypes.emplace(id.subtype, id.type);
        for (const auto& [kind, names] : id.characteristics)
            characteristics[kind].insert(names.begin(), names.end());
    }
    ScopedTransaction transaction(model.GetDatabase());
    model.InsertInstruments({101});
    model.InsertPacks(packs);
    model.InsertSoundDesigners(designers);
    model.InsertArtists(artists);
    model.InsertTypesV2(types);
    model.InsertSubtypes(subtypes);
    model.InsertCharacteristics(characteristics);
    PresetBrowserModel::NamePairKeys lookup = model.GetCharacteristicKeys();
    for (int i = 0; i < kPresets; ++i)
    {
        const PresetDataId& id = presets[static_cast<std::size_t>(i)];
        const std::int32_t key =
            model.AddOrUpdatePreset(id, folder + "/User/" + id.packName + "/" + id.name, 1700000000u);
        model.LinkPresetToCharacteristics(id.characteristics, std::to_string(key), lookup);
    }
    transaction.Commit();
}

std::string SortedResultQuery(const std::string& search, SqlValues& values)
{
    std::ostringstream where;
    PresetBrowserModel::AppendCondition(where, PresetQueries::kVisibilityCondition);
    if (!search.empty())
        PresetBrowserModel::AppendCondition(where, " search_found ");
    return PresetBrowserModel::BuildResultSelect(search, values) + PresetQueries::kAllJoins + "101" + where.str() +
           PresetBrowserModel::BuildOrderBy(true, true, PresetBrowserModel::kSortName, false,
                                            PresetBrowserModel::kSortSoundDesigner, false, !search.empty());
}

int CountRow(void* data, int, char**, char**)
{
    ++*static_cast<std::int64_t*>(data);
    return 0;
}

void BM_InsertPresetsInOneTransaction(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string folder = FreshFolder();
        auto model = std::make_unique<PresetBrowserModel>();
        if (!model->OpenDatabase(folder + "/db.db3"))
        {
            state.SkipWithError("SQLite could not be loaded");
            return;
        }
        state.ResumeTiming();
        WritePresets(*model, folder);
        state.PauseTiming();
        model.reset();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPresets);
}
BENCHMARK(BM_InsertPresetsInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);

/** Opens the folder's database and writes the presets into it; false (the benchmark skipped)
    without SQLite. */
bool OpenAndWrite(PresetBrowserModel& model, const std::string& folder, benchmark::State& state)
{
    if (!model.OpenDatabase(folder + "/db.db3"))
    {
        state.SkipWithError("SQLite could not be loaded");
        return false;
    }
    WritePresets(model, folder);
    return true;
}

void BM_SortedResultList(benchmark::State& state, const std::string& search)
{
    const std::string folder = FreshFolder();
    PresetBrowserModel model;
    if (!OpenAndWrite(model, folder, state))
        return;
    std::int64_t rows = 0;
    for (auto _ : state)
    {
        SqlValues values;
        const std::string sql = SortedResultQuery(search, values);
        rows = 0;
        model.GetDatabase().ExecuteBound(sql, values, CountRow, &rows);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetItemsProcessed(state.iterations() * rows);
    std::filesystem::remove_all(folder);
}

/** An instance's opening of a filled file: the first of a process reads every page of it
    (`fresh`, a copy of the file each time), the later ones only its schema. */
void BM_OpenFilledDatabase(benchmark::State& state, bool fresh)
{
    const std::string folder = FreshFolder();
    const std::string path = folder + "/db.db3";
    {
        PresetBrowserModel model;
        if (!OpenAndWrite(model, folder, state))
            return;
    }
    for (auto _ : state)
    {
        if (fresh)
        {
            state.PauseTiming();
            std::filesystem::copy_file(path, path + ".copy", std::filesystem::copy_options::overwrite_existing);
            std::filesystem::rename(path + ".copy", path);
            state.ResumeTiming();
        }
        PresetBrowserModel model;
        benchmark::DoNotOptimize(model.OpenDatabase(path));
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove_all(folder);
}
BENCHMARK_CAPTURE(BM_OpenFilledDatabase, first_of_process, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenFilledDatabase, later, false)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_SortedResultList, all, std::string())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortedResultList, search, std::string("preset 12"))->Unit(benchmark::kMillisecond);
} // namespace
