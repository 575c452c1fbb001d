// The column browser's preset tree: building the tree of 5,000 presets ("All"
// and four types of five subtypes each) and showing a column of it, the
// first column and the 5,000 entries of "All" (entries are made lazily: only
// three views' worth exist after the first showing).

#include "MultiColumnBrowser/IMCBBrowser.h"
#include "MultiColumnBrowser/MCBBrowserItem.h"
#include "MultiColumnBrowser/MCBBrowserListContainer.h"
#include "Utils/SShared.h"

#include <benchmark/benchmark.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>

namespace
{
namespace lib = Quilvane::JuceQuilvaneLib;
namespace ui = lib::DeclarativeUI;
using TreeNode = lib::MCBTreeNode;

constexpr int kPresets = 5000;

std::unique_ptr<TreeNode> BuildPresetTree(int count)
{
    const char* types[] = {"Bass", "Keys", "Lead", "Pad"};
    auto root = std::make_unique<TreeNode>("", false);
    root->SetDepth(-1);
    auto all = std::make_unique<TreeNode>("All", false);
    TreeNode* typeNodes[4] = {};
    TreeNode* subtypeNodes[4][5] = {};
    std::unique_ptr<TreeNode> owned[4];
    for (int t = 0; t < 4; ++t)
    {
        owned[t] = std::make_unique<TreeNode>(types[t], false);
        typeNodes[t] = owned[t].get();
        for (int s = 0; s < 5; ++s)
        {
            auto subtype = std::make_unique<TreeNode>(std::string(types[t]) + " " + std::to_string(s + 1), false);
            subtypeNodes[t][s] = subtype.get();
            typeNodes[t]->AddChild(std::move(subtype));
        }
    }
    for (int i = 0; i < count; ++i)
    {
        const std::string name = "Preset " + std::to_string(i);
        all->AddChild(std::make_unique<TreeNode>(name, true));
        subtypeNodes[i % 4][(i / 4) % 5]->AddChild(std::make_unique<TreeNode>(name, true));
    }
    root->AddChild(std::move(all));
    for (auto& type : owned)
        root->AddChild(std::move(type));
    return root;
}

class TreeBrowser : public lib::IMCBBrowser
{
public:
    TreeBrowser() : IMCBBrowser("Browser") { mRoot = BuildPresetTree(kPresets); }
    void ShowInColumn(lib::MCBBrowserListContainer& column, std::uint64_t index)
    {
        column.SetBrowser(this);
        column.SetListIndex(index);
        mLists.resize(index + 1, nullptr);
        mLists[index] = &column;
    }
    void CreateDataTree() override { mRoot = BuildPresetTree(kPresets); }
    TreeNode* GetDefaultItem() override { return nullptr; }
};

struct Rig
{
    Rig()
    {
        mXml = R"(<MCBBrowsertextitem list-names="List" bg-color="0xFF000000" bg-active-color="0xFF00C000"/>)";
        mDocument.parse<0>(mXml.data());
        auto declared = lib::MCBBrowserItem::CreateFromXML(mDocument.first_node(), "Item", mShared);
        mDeclared.reset(dynamic_cast<lib::IMCBBrowserItem*>(declared.release()));
        mDeclared->setBounds(0, 0, 180, 20);
        mDeclared->UpdateAfterChildrenLoading();
    }
    std::unique_ptr<lib::MCBBrowserListContainer> Column(const std::string& name)
    {
        auto column = std::make_unique<lib::MCBBrowserListContainer>(nullptr, name, mShared);
        column->setBounds(0, 0, 200, 400);
        column->UpdateAfterChildrenLoading();
        std::unique_ptr<lib::IMCBBrowserItem> model = mDeclared->Clone("Template_Item");
        model->SetUpFromModel(*mDeclared, lib::IMCBBrowserItem::kNoIndex, {});
        column->SetModelItem(std::move(model));
        return column;
    }

    ui::SShared mShared;
    std::string mXml;
    rapidxml::xml_document<> mDocument;
    std::unique_ptr<lib::IMCBBrowserItem> mDeclared;
};

void BuildTreeOf5000Presets(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::unique_ptr<TreeNode> root = BuildPresetTree(kPresets);
        benchmark::DoNotOptimize(root.get());
    }
}
BENCHMARK(BuildTreeOf5000Presets)->Unit(benchmark::kMillisecond);

// Arg 0: the first column (five folders); arg 1: the 5,000 entries of "All".
void ShowColumn(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    Rig rig;
    TreeBrowser browser;
    std::unique_ptr<lib::MCBBrowserListContainer> first = rig.Column("List #0");
    browser.ShowInColumn(*first, 0);
    std::unique_ptr<lib::MCBBrowserListContainer> second = rig.Column("List #1");
    browser.ShowInColumn(*second, 1);
    first->SelectItem(0, true); // "All"
    lib::MCBBrowserListContainer& shown = state.range(0) == 0 ? *first : *second;
    const TreeNode& parent = state.range(0) == 0 ? *browser.GetRoot() : *browser.GetRoot()->GetChild(0);
    std::size_t made = 0;
    for (auto _ : state)
    {
        shown.SetNumberOfItems(static_cast<int>(parent.GetChildCount()));
        made = 0;
        for (const lib::IMCBBrowserItem* item : shown.GetItems())
            made += item != nullptr ? 1 : 0;
    }
    state.counters["entries"] = static_cast<double>(parent.GetChildCount());
    state.counters["made"] = static_cast<double>(made);
}
BENCHMARK(ShowColumn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
