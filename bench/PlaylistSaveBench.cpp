// Saving a playlist of 500 presets on Debian's SQLite: the mirror of its
// entries is replaced in one transaction, then the playlist file is written.
// The playlist (500 private copies in one song) is made once per process.

#include "PresetTreeBenchSupport.h"

#include "PresetBrowser/PlaylistFile.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/TagsAndPlaylists.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Quilvane::JuceQuilvaneLib;
namespace fs = std::filesystem;

namespace
{
constexpr int kPresets = 500;

struct PlaylistTree
{
    std::string folder;
    std::unique_ptr<PresetBrowserController> controller;
    ~PlaylistTree()
    {
        controller.reset();
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

PlaylistTree& Tree()
{
    static const std::unique_ptr<PlaylistTree> tree = [] {
        auto made = std::make_unique<PlaylistTree>();
        made->folder = presetbench::FreshFolder("orvella-playlist-bench");
        presetbench::WritePresetTree(made->folder, kPresets, kPresets);
        made->controller = std::make_unique<PresetBrowserController>(made->folder + "/db.db3", nullptr,
                                                                     std::vector<std::string>{"Orvella"});
        made->controller->Initialize(true, false, false);
        std::vector<std::string> presets;
        for (const auto& entry : fs::recursive_directory_iterator(made->folder + "/Orvella"))
            if (entry.is_regular_file())
                presets.push_back(entry.path().string());
        auto* playlists = dynamic_cast<PlaylistController*>(made->controller->GetPlaylistController());
        std::string name = "Big Set", error;
        if (!playlists->CreatePlaylist(name, error, false, presets) || !playlists->OpenPlaylist(name) ||
            playlists->GetEntries().size() != kPresets + 1)
        {
            std::fprintf(stderr, "The playlist of %d presets could not be made: %s\n", kPresets, error.c_str());
            std::abort();
        }
        return made;
    }();
    return *tree;
}

void BM_SavePlaylistOf500Presets(benchmark::State& state)
{
    PlaylistTree& tree = Tree();
    for (auto _ : state)
    {
        PlaylistFile file("Big Set", "Orvella", tree.controller.get(), nullptr, true, false);
        file.Save(true);
    }
    state.SetItemsProcessed(state.iterations() * kPresets);
}
BENCHMARK(BM_SavePlaylistOf500Presets)->Unit(benchmark::kMillisecond);
} // namespace
