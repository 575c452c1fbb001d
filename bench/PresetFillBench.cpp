// The preset browser controller's fill on Debian's SQLite: 2,000 preset files
// (the shape of a factory bank: 20 banks of 100) read into an empty database,
// and the rescan at the next start when no file has changed.

#include "PresetTreeBenchSupport.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Quilvane::JuceQuilvaneLib;
namespace fs = std::filesystem;

namespace
{
constexpr int kPresets = 2000;
constexpr int kPresetsPerBank = 100;

/** A folder removed with everything in it when the process ends. */
struct ScratchTree
{
    std::string path;
    ~ScratchTree()
    {
        std::error_code error;
        fs::remove_all(path, error);
    }
};

/** A presets folder holding the product's 2,000 preset files (made once per process). */
const std::string& PresetsFolder()
{
    static const ScratchTree tree{[] {
        const std::string folder = presetbench::FreshFolder("orvella-fill-bench");
        presetbench::WritePresetTree(folder, kPresets, kPresetsPerBank);
        return folder;
    }()};
    return tree.path;
}

void RemoveDatabase(const std::string& database)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(database + suffix);
}

void FillOnce(const std::string& database)
{
    PresetBrowserController controller(database, nullptr, {"Orvella"});
    controller.Initialize(true, false, false);
}

void BM_FillIntoAnEmptyDatabase(benchmark::State& state)
{
    const std::string database = PresetsFolder() + "/db.db3";
    for (auto _ : state)
    {
        state.PauseTiming();
        RemoveDatabase(database);
        state.ResumeTiming();
        FillOnce(database);
    }
    state.SetItemsProcessed(state.iterations() * kPresets);
}
BENCHMARK(BM_FillIntoAnEmptyDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RescanWithNothingChanged(benchmark::State& state)
{
    const std::string database = PresetsFolder() + "/db.db3";
    RemoveDatabase(database);
    FillOnce(database);
    for (auto _ : state)
        FillOnce(database);
    state.SetItemsProcessed(state.iterations() * kPresets);
}
BENCHMARK(BM_RescanWithNothingChanged)->Unit(benchmark::kMillisecond);
} // namespace
