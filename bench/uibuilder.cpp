// Build time of a GUI XML document: 2,000 plain components in nested groups,
// each placed after its previous sibling through the position constants.

#include "BenchScratch.h"
#include "GuiBenchMain.h"
#include "DeclarativeUI/UIBuilder.h"

#include "Resources.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

constexpr int kGroups = 40;
constexpr int kChildrenPerGroup = 49; // 40 groups + 40 * 49 children = 2,000 components

/** Writes the generated document once; its path. */
std::string GeneratedDocument()
{
    static const std::string path = [] {
        const auto folder = BenchScratch() / "bench-uibuilder";
        std::filesystem::create_directories(folder);
        const auto file = folder / "generated-2000.xml";
        std::ofstream out(file, std::ios::trunc);
        out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n  <components w=\"2000\" h=\"2000\">\n";
        for (int group = 0; group < kGroups; ++group)
        {
            out << "    <smartcomponent title=\"group" << group << "\" x=\"" << (group % 8) * 250 << "\" y=\""
                << (group / 8) * 400 << "\" w=\"240\" h=\"390\">\n";
            for (int child = 0; child < kChildrenPerGroup; ++child)
                out << "      <label title=\"g" << group << "c" << child
                    << "\" x=\"PXE % 200\" y=\"PYB + 7\" w=\"20\" h=\"FILL / 50\" tooltip=\"Item " << child << "\"/>\n";
            out << "    </smartcomponent>\n";
        }
        out << "  </components>\n</rootnode>\n";
        return file.string();
    }();
    return path;
}

class DummyPresets : public ui::IUIPresetManager
{
public:
    bool GetSlotPreference(int, const std::string&, std::string&) override { return false; }
    void SetSlotPreference(int, const std::string&, const std::string&, bool) override {}
    const std::vector<std::string>* GetInstrumentVariations() override { return nullptr; }
    bool IsSoundDesignerMode() override { return false; }
};
} // namespace

static void BM_BuildGeneratedGui(benchmark::State& state)
{
    const std::string path = GeneratedDocument();
    Quilvane::Resources::GetInstance()->SetResourcesFolder(std::filesystem::path(path).parent_path().string() + "/");
    DummyPresets presets;
    for (auto _ : state)
    {
        auto root = std::make_unique<ui::SmartComponent>("root");
        auto builder = std::make_unique<ui::UIBuilder>(&presets, nullptr, root.get(), 0);
        if (!builder->BuildUI(path, "", "", false, nullptr))
        {
            state.SkipWithError(builder->GetBuildError().c_str());
            break;
        }
        benchmark::DoNotOptimize(builder->FindComponent("g39c48"));
        builder.reset();
        root.reset();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kGroups * (kChildrenPerGroup + 1));
}
BENCHMARK(BM_BuildGeneratedGui)->Unit(benchmark::kMillisecond);

// The toolkit lives in main, not in a function static: its shutdown must run
// before the program's static objects go (its own shutdown list among them).
int main(int argc, char** argv)
{
    return benchsupport::RunWithToolkit(argc, argv);
}
