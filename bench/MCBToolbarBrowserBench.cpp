// The preset column browser over a real preset database of 5,000 presets (50
// banks of 100, four types), filled once by the browser controller's own scan:
// building its tree ("All" and one group per type, the playing preset found
// in it) and showing its first column (the groups' entries made in a column
// of the browser's list template).

#include "PresetTreeBenchSupport.h"

#include "MultiColumnBrowser/MCBBrowserItem.h"
#include "MultiColumnBrowser/MCBBrowserListContainer.h"
#include "MultiColumnBrowser/MCBToolbarBrowser.h"
#include "Preset/IPresetManager.h"
#include "Utils/SShared.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace lib = Quilvane::JuceQuilvaneLib;
namespace ui = lib::DeclarativeUI;
namespace fs = std::filesystem;

constexpr int kPresets = 5000;
constexpr int kPresetsPerBank = 100;

/** A preset manager that plays one preset of the bank and knows the browser controller. */
class Manager : public lib::BasicPresetManager
{
public:
    lib::PresetBrowserController* GetBrowserController() const override { return mController; }
    lib::PresetBrowserController* mController = nullptr;
};

struct Database
{
    std::string folder;
    std::unique_ptr<lib::PresetBrowserController> controller;
    ~Database()
    {
        controller.reset();
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

/** The controller over the filled database (made once per process). */
lib::PresetBrowserController& Controller()
{
    static const std::unique_ptr<Database> database = [] {
        auto made = std::make_unique<Database>();
        made->folder = presetbench::FreshFolder("orvella-columns-bench");
        presetbench::WritePresetTree(made->folder, kPresets, kPresetsPerBank);
        made->controller = std::make_unique<lib::PresetBrowserController>(made->folder + "/db.db3", nullptr,
                                                                          std::vector<std::string>{"Orvella"});
        made->controller->Initialize(true, false, false);
        made->controller->RunFilterQuery(true, false);
        return made;
    }();
    return *database->controller;
}

/** The browser with its column and entry templates, playing a preset near the end of the bank. */
struct Rig
{
    Rig()
    {
        manager.mController = &Controller();
        lib::PresetData playing;
        playing.id.name = "Preset " + std::to_string(kPresets - 3);
        playing.id.packName = "Bank " + std::to_string((kPresets - 3) / kPresetsPerBank);
        playing.id.instrumentIndex = lib::PresetBrowserController::kProductKey;
        manager.SetCurrentPresetData(playing);
        listDocument.parse<0>(listXml.data());
        list = lib::MCBBrowserListContainer::CreateFromXML(listDocument.first_node(), "Template", shared);
        list->setBounds(0, 0, 176, 280);
        itemDocument.parse<0>(itemXml.data());
        item = lib::MCBBrowserItem::CreateFromXML(itemDocument.first_node(), "Item", shared);
        item->setBounds(0, 0, 176, 20);
        item->UpdateAfterChildrenLoading();
        browserDocument.parse<0>(browserXml.data());
        browser = std::make_unique<lib::MCBToolbarBrowser>(browserDocument.first_node(), "Columns", &shared, &manager);
        browser->SetTemplates(std::dynamic_pointer_cast<lib::MCBBrowserListContainer>(list),
                              std::dynamic_pointer_cast<lib::IMCBBrowserItem>(item));
    }

    Manager manager;
    ui::SShared shared;
    std::string listXml = "<MCBBrowserlistcontainer/>";
    std::string itemXml = R"(<MCBBrowsertextitem bg-color="0xFF000000" bg-active-color="0xFF00C000"/>)";
    std::string browserXml = "<MCBToolbarPresetBrowser/>";
    rapidxml::xml_document<> listDocument;
    rapidxml::xml_document<> itemDocument;
    rapidxml::xml_document<> browserDocument;
    std::shared_ptr<ui::SmartComponent> list;
    std::shared_ptr<ui::SmartComponent> item;
    std::unique_ptr<lib::MCBToolbarBrowser> browser;
};

/** A rebuild as each opening makes it: the controller's presets and types, the groups, the playing preset. */
void BM_ToolbarBrowserBuildsTheTreeOf5000Presets(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    Rig rig;
    for (auto _ : state)
        rig.browser->RefreshData();
    const lib::MCBTreeNode* root = rig.browser->GetRoot();
    state.counters["groups"] = root != nullptr ? static_cast<double>(root->GetChildCount()) : 0.0;
    state.counters["all"] =
        root != nullptr && root->GetChildCount() > 0 ? static_cast<double>(root->GetChild(0)->GetChildCount()) : 0.0;
    state.counters["found"] = rig.browser->GetSelectedNode() != nullptr ? 1.0 : 0.0;
}
BENCHMARK(BM_ToolbarBrowserBuildsTheTreeOf5000Presets)->Unit(benchmark::kMillisecond);

/** The first column of the built tree: one entry per group, made from the templates. */
void BM_ToolbarBrowserShowsTheFirstColumn(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    Rig rig;
    rig.browser->RefreshData();
    lib::MCBBrowserListContainer& column = rig.browser->GetOrCreateList(0);
    const lib::MCBTreeNode& root = *rig.browser->GetRoot();
    std::size_t made = 0;
    for (auto _ : state)
    {
        column.SetNumberOfItems(static_cast<int>(root.GetChildCount()));
        column.SelectItem(0, true);
        rig.browser->RelayoutColumns();
        made = 0;
        for (const lib::IMCBBrowserItem* entry : column.GetItems())
            made += entry != nullptr ? 1 : 0;
    }
    state.counters["entries"] = static_cast<double>(made);
}
BENCHMARK(BM_ToolbarBrowserShowsTheFirstColumn)->Unit(benchmark::kMicrosecond);
} // namespace
