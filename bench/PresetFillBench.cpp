// The preset browser controller's fill on Debian's SQLite: 2,000 preset files
// (the shape of a factory bank: 20 banks of 100) read into an empty database,
// and the rescan at the next start when no file has changed.

#include "PresetBrowser/PresetBrowserController.h"

#include "Preset/PresetData.h"
#include "Preset/PresetTextArchive.h"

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
        std::string pattern = (fs::temp_directory_path() / "orvella-fill-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        const char* types[] = {"Bass", "Keys", "Lead", "Pad"};
        const char* designers[] = {"Mira Solberg", "Teo Vantini", "Ansel Kward", "Lune Okafor"};
        for (int i = 0; i < kPresets; ++i)
        {
            PresetData record;
            record.id.name = "Preset " + std::to_string(i);
            record.id.packName = "Bank " + std::to_string(i / kPresetsPerBank);
            record.id.instrumentIndex = PresetBrowserController::kProductKey;
            record.id.soundDesigner = designers[i % 4];
            record.id.type = types[i % 4];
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
        return pattern;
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
