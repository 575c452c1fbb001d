// The modulation editors over a matrix of the product's size (30 sources by
// 172 destinations, built from GUI XML as the product declares them): the
// source editor opening over a destination that all 30 sources modulate (its
// 30 knobs placed and coloured), a source panel rebuilding its 172 rows (a
// row template with the product's look: colours, borders, text), and
// a modulation drag moving over the controls: the source's pointer moves,
// the destination under it is asked whether it takes the drag and whether
// the drag is over it. The counters give the allocations of each. Needs an X
// display (the toolkit's fonts): run it under `xvfb-run -a`.

#include "BenchScratch.h"
#include "DeclarativeUI/UIBuilder.h"
#include "Utils/SShared.h"
#include "qz11common/src/gui/SourcePanel.h"
#include "qzcommon/src/gui/effects/CommonWidgetFactory.h"
#include "widgets/modulation/ModulationDragDest.h"
#include "widgets/modulation/ModulationDragSource.h"
#include "widgets/modulation/SourceEditor.h"

#include "BareXServer.h"
#include "CountingAllocator.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace ql = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

constexpr int kSources = 30;
constexpr int kDests = 172;
constexpr unsigned kCells = kSources * kDests;
/** Ids: the amounts from 1, the switches and the curves after them, then
    the destination names and the preset loading. */
constexpr unsigned kFirstAmount = 1;
constexpr unsigned kFirstActivated = kFirstAmount + kCells;
constexpr unsigned kFirstCurve = kFirstActivated + kCells;
constexpr unsigned kDestNames = kFirstCurve + kCells;
constexpr unsigned kPresetLoading = kDestNames + 1;

struct Param
{
    int mValues = 0;
    float mValue = 0.0f;
    std::vector<std::string> mNames;
    std::vector<std::function<void()>> mCallbacks;
};

class Controller : public ui::IParameterController
{
public:
    Controller(unsigned id, Param& param) : mId(id), mParam(param) {}
    unsigned GetParamId() const override { return mId; }
    int GetNbDiscreteValues() const override { return mParam.mValues; }
    float GetNormalizedValue() const override { return mParam.mValue; }
    std::vector<std::string> GetValueNames() const override { return mParam.mNames; }
    std::string GetName() const override { return "p"; }
    std::string GetValueText() const override { return {}; }
    void SetNormalizedValue(float value) override { mParam.mValue = value; }
    void BeginEdit() override {}
    void PerformEdit(float value) override { mParam.mValue = value; }
    void EndEdit() override {}
    void SetChangeCallback(std::function<void()>) override {}

private:
    unsigned mId;
    Param& mParam;
};

class Builder : public ui::UIBuilder
{
public:
    explicit Builder(ui::SmartComponent* root) : UIBuilder(nullptr, nullptr, root, 0)
    {
        for (unsigned id = kFirstAmount; id < kFirstActivated; ++id)
            mParams[id].mValue = 0.5f;
        for (unsigned id = kFirstActivated; id < kFirstCurve; ++id)
            mParams[id].mValue = 1.0f;
        for (unsigned id = kFirstCurve; id < kDestNames; ++id)
            mParams[id].mValue = 0.5f;
        Param& names = mParams[kDestNames];
        names.mValues = kDests;
        for (int d = 0; d < kDests; ++d)
            names.mNames.push_back("Destination " + std::to_string(d + 1));
        mParams[kPresetLoading].mValues = 2;
    }
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned id, int, void*) override
    {
        const auto found = mParams.find(id);
        return found == mParams.end() ? nullptr : std::make_unique<Controller>(id, found->second);
    }
    ui::SmartComponent* CreateProductWidget(const rapidxml::xml_node<>* element, const std::string& name,
                                            bool& buildChildren) override
    {
        buildChildren = true;
        return ql::QzCommon::CreateCommonWidget(element, name, GetShared()).release();
    }
    void Route(int src, int dest, float amount) { mParams[kFirstAmount + kSources * dest + src].mValue = amount; }

    std::map<unsigned, Param> mParams;
};

std::string Ids(unsigned id, const char* role)
{
    return R"(<multiple_params param=")" + std::to_string(id) + R"(" title=")" + role + R"("/>)";
}

/** The product's layout of the two editors, a source and two destinations. */
std::string EditorsXml()
{
    std::string colours;
    for (int s = 0; s < kSources; ++s)
        colours += (s == 0 ? "" : ",") + std::string(s % 2 == 0 ? "ffe88723" : "ff4fb0e8");
    std::string text =
        R"(<rootnode><components w="1200" h="780">)"
        R"(<draggable_modulation_container title="Mods" x="0" y="0" w="1200" h="780">)"
        R"(<modulation_drag_source title="Lfo" source-index="0" x="0" y="0" w="60" h="20"/>)"
        R"(<modulation_drag_dest title="Cutoff" dest-index="0" source-editor-name="Sources")"
        R"( x="400" y="300" w="48" h="48"/>)"
        R"(<modulation_drag_dest title="Drive" dest-index="1" source-editor-name="Sources")"
        R"( x="460" y="300" w="48" h="48"/>)"
        R"(<source-editor-with-matrix title="Sources" x="0" y="0" w="100" h="100" visible="false")"
        R"( nb-src="30" nb-dest="172" knob-size="36" space-between-knobs="4" max-knob-per-row="6")"
        R"( margin="4" bg-margin="2" src-colors=")" +
        colours + R"(">)" + Ids(kFirstAmount, "first-amount") + Ids(kFirstActivated, "first-activated") +
        R"(<smartcomponent title="Sources Background" x="0" y="0" w="100" h="100" bg-color="ff202428"/>)";
    for (int k = 1; k <= kSources; ++k)
        text += R"(<softknob title="Sources Amount )" + std::to_string(k) + R"(" x="0" y="0" w="36" h="36" param=")" +
                std::to_string(kFirstAmount) + R"(" bipolar="true" visible="false"/>)";
    text += R"(</source-editor-with-matrix>)"
            R"(<source-panel title="Routes" x="600" y="0" w="560" h="400" source-index="0" nb-dest="172")"
            R"( nb-src="30" source-editor-name="Sources">)" +
            Ids(kFirstAmount, "first-amount") + Ids(kFirstActivated, "first-activated") +
            Ids(kFirstCurve, "first-curve") + Ids(kDestNames, "dest-names") + Ids(kPresetLoading, "preset-loading") +
            R"(<smartcomponent title="Routes Dest Container" x="0" y="0" w="560" h="22">)"
            R"(<ibutton title="Routes Dest OnOff" x="4" y="3" w="16" h="16" bg-color="ff353b43")"
            R"( active-bg-color="ffe88723" border-color="ff9aa3ad" border-thickness="1")"
            R"( active-border-color="ffe88723" active-border-thickness="1" tooltip="Route on or off"/>)"
            R"(<smartcomponent title="Routes Dest Name" x="24" y="0" w="170" h="22" text-fontsize="10")"
            R"( text-color="ffe4e7eb" text-justify="l"/>)"
            R"(<softbar title="Routes Dest Amount" x="200" y="5" w="240" h="12" horizontal="1" bipolar="true")"
            R"( bg-color="ff202428" fg-color="ffe88723" tooltip="Amount of this route"/>)"
            R"(<curveslopeslider title="Routes Dest Curve" x="450" y="2" w="40" h="18" bipolar="true")"
            R"( text-color="ffe88723" bg-color="ff202428" tooltip="Response curve"/>)"
            R"(<ibutton title="Routes Dest Clear" x="500" y="2" w="44" h="18" text="Clear" text-fontsize="9")"
            R"( text-color="ff9aa3ad" bg-color="ff353b43" rounded-corners-size="3" tooltip="Remove this route"/>)"
            R"(</smartcomponent></source-panel>)"
            R"(</draggable_modulation_container></components></rootnode>)";
    return text;
}

/** The editors built once for a benchmark; null with the benchmark skipped. */
struct Editors
{
    explicit Editors(benchmark::State& state) : mRoot(std::make_unique<ui::SmartComponent>("root"))
    {
        mRoot->setSize(1200, 780);
        const std::filesystem::path file = BenchScratch() / "modulation-editors-bench.xml";
        std::ofstream(file) << EditorsXml();
        mBuilder = std::make_unique<Builder>(mRoot.get());
        const bool built = mBuilder->BuildUI(file.string(), "", "", true, nullptr);
        std::filesystem::remove(file);
        if (!built)
        {
            state.SkipWithError(mBuilder->GetBuildError().c_str());
            return;
        }
        mSources = dynamic_cast<ql::SourceEditorWithMatrix*>(mBuilder->FindComponent("Sources"));
        mPanel = dynamic_cast<ql::QzCommon::SourcePanel*>(mBuilder->FindComponent("Routes"));
        mCutoff = dynamic_cast<ql::ModulationDragDestComponent*>(mBuilder->FindComponent("Cutoff"));
        mDrive = dynamic_cast<ql::ModulationDragDestComponent*>(mBuilder->FindComponent("Drive"));
        mLfo = dynamic_cast<ql::ModulationDragSource*>(mBuilder->FindComponent("Lfo"));
        if (mSources == nullptr || mPanel == nullptr || mCutoff == nullptr || mDrive == nullptr || mLfo == nullptr)
        {
            state.SkipWithError("the editors were not built");
            return;
        }
        // On screen, as the panel lists its rows only while it shows.
        mRoot->addToDesktop(0);
        mRoot->setVisible(true);
    }
    ~Editors()
    {
        if (mRoot->isOnDesktop())
            mRoot->removeFromDesktop();
    }
    bool Ready() const { return mLfo != nullptr && mSources != nullptr && mPanel != nullptr; }

    // (A server without a window manager shows windows once these exist.)
    bool mAtoms = testsupport::CreateWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI mToolkit;
    std::unique_ptr<ui::SmartComponent> mRoot;
    std::unique_ptr<Builder> mBuilder;
    ql::SourceEditorWithMatrix* mSources = nullptr;
    ql::QzCommon::SourcePanel* mPanel = nullptr;
    ql::ModulationDragDestComponent* mCutoff = nullptr;
    ql::ModulationDragDestComponent* mDrive = nullptr;
    ql::ModulationDragSource* mLfo = nullptr;
};

void BM_SourceEditorOpensOverThirtyRoutes(benchmark::State& state)
{
    Editors editors(state);
    if (!editors.Ready())
        return;
    for (int s = 0; s < kSources; ++s)
        editors.mBuilder->Route(s, 0, 0.5f + 0.01f * static_cast<float>(s + 1));
    long allocations = 0;
    long opened = 0;
    std::size_t listed = 0;
    for (auto _ : state)
    {
        // What the open delay's end does over a destination: the routes read,
        // the knobs bound, coloured and placed, the editor shown.
        const long before = gAllocations.load();
        editors.mSources->TakeOwner(*editors.mCutoff);
        editors.mSources->RefreshContent();
        allocations += gAllocations.load() - before;
        // Counted while it shows: hiding may let its rows go.
        listed = editors.mSources->GetEntries().size();
        benchmark::DoNotOptimize(listed);
        editors.mSources->Hide();
        ++opened;
    }
    if (listed != static_cast<std::size_t>(kSources))
        state.SkipWithError("the editor did not list the 30 routes");
    state.counters["allocs_per_open"] = static_cast<double>(allocations) / static_cast<double>(opened > 0 ? opened : 1);
}
BENCHMARK(BM_SourceEditorOpensOverThirtyRoutes)->Unit(benchmark::kMicrosecond);

void BM_SourcePanelRebuildsItsRows(benchmark::State& state)
{
    Editors editors(state);
    if (!editors.Ready())
        return;
    for (int d = 0; d < kDests; ++d)
        editors.mBuilder->Route(0, d, 0.75f);
    long allocations = 0;
    long rebuilt = 0;
    for (auto _ : state)
    {
        const long before = gAllocations.load();
        editors.mPanel->RebuildRows();
        allocations += gAllocations.load() - before;
        ++rebuilt;
    }
    if (editors.mPanel->GetRows().size() != static_cast<std::size_t>(kDests))
        state.SkipWithError("the panel did not list the 172 rows");
    state.counters["rows"] = static_cast<double>(editors.mPanel->GetRows().size());
    state.counters["allocs_per_rebuild"] =
        static_cast<double>(allocations) / static_cast<double>(rebuilt > 0 ? rebuilt : 1);
}
BENCHMARK(BM_SourcePanelRebuildsItsRows)->Unit(benchmark::kMillisecond);

juce::MouseEvent DragEvent(juce::Component& component, juce::Point<float> at, juce::int64 time)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                            &component, juce::Time(time), {0.0f, 0.0f}, juce::Time(time), 1, true);
}

void BM_DragMovesOverControls(benchmark::State& state)
{
    Editors editors(state);
    if (!editors.Ready())
        return;
    ql::ModulationDragSource& lfo = *editors.mLfo;
    // The drag started: held past the start delay.
    lfo.mouseDrag(DragEvent(lfo, {10.0f, 10.0f}, 1000));
    lfo.timerCallback(ql::ModulationDragSource::kDragStartTimer);
    if (!lfo.IsDragging())
    {
        state.SkipWithError("the drag did not start");
        return;
    }
    const juce::DragAndDropTarget::SourceDetails details{juce::var(juce::String()), &lfo, {5, 5}};
    ql::ModulationDragDestComponent* const dests[] = {editors.mCutoff, editors.mDrive};
    juce::int64 time = 2000;
    int step = 0;
    long allocations = 0;
    long moves = 0;
    bool over = false;
    for (auto _ : state)
    {
        // The pointer moves by a pixel across both destinations and back;
        // the target under it hears of the move.
        step = (step + 1) % 120;
        const float x = 400.0f + static_cast<float>(step);
        ql::ModulationDragDestComponent& dest = *dests[step < 60 ? 0 : 1];
        const long before = gAllocations.load();
        lfo.mouseDrag(DragEvent(lfo, {x, 320.0f}, time += 16));
        over = dest.isInterestedInDragSource(details) && lfo.IsDraggingOver(dest);
        dest.itemDragMove(details);
        allocations += gAllocations.load() - before;
        benchmark::DoNotOptimize(over);
        ++moves;
    }
    lfo.mouseUp(DragEvent(lfo, {400.0f, 320.0f}, time + 16));
    state.counters["allocs_per_move"] = static_cast<double>(allocations) / static_cast<double>(moves > 0 ? moves : 1);
}
BENCHMARK(BM_DragMovesOverControls)->Unit(benchmark::kNanosecond);
} // namespace
