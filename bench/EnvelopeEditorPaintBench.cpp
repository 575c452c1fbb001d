// The paint of the envelope editors as the product shows them: a function's
// 64-point loopable editor (568 x 176) with its grid of 32, its loop shown
// from point 20 to point 40 and its playhead on segment 30, and the five
// controller curves' four-point editors (velocity, aftertouch, mod wheel and
// keyboard 464 x 372, MPE 464 x 356) with their playhead on the last segment.
// Each is painted into an image of its size three ways: the editor's own
// paint (grid, outline, playhead and loop, without its handles; also cut to
// a column at the middle, "OwnColumn", as a moving playhead repaints), the whole
// editor with its point and segment handles and pins ("Whole"), and the whole
// editor right after the host moved one of its points ("AfterEdit", the edit
// itself not timed). The editors keep their outline, glow and fill between
// paints and draw them again after an edit.
//
// Counters of one paint without edits: "allocations" (operator new) and, in
// the Release tree, "heap_blocks" (every block taken from the C heap, the
// toolkit's paths and edge tables included, see CountingMalloc.h); beside
// them the toolkit's floors (ToolkitFloor.h) in both counts: for the own
// paint one kept picture of the editor's size ("picture_floor"), for the
// whole editor the same tree of plain components ("toolkit_floor").

#include "BenchParameter.h"
#include "DeclarativeUI/IParameterController.h"
#include "Utils/SShared.h"
#include "widgets/envelopes/BasicMultiPointEnvelopEditor.h"
#include "widgets/envelopes/LoopableMultipointEnvelopEditor.h"

#include "CountingAllocator.h"
#include "CountingMalloc.h"
#include "ToolkitFloor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace ql = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

using benchparams::Parameter;

/** A titled parameter after the points' ones, with its value. */
struct Titled
{
    const char* mTitle;
    float mValue;
};

/** The values of an envelope of `points` points (a zig-zag with bent
    segments, every point in use), then the titled parameters. */
class Model : public ui::IParameterControllerGenerator
{
public:
    Model(int points, const std::vector<Titled>& titled) : mPoints(points)
    {
        for (int i = 0; i < points; ++i)
        {
            mValues[static_cast<unsigned>(2 * i)] = static_cast<float>(i) / static_cast<float>(points - 1);
            mValues[static_cast<unsigned>(2 * i + 1)] = (i % 2) != 0 ? 0.8f : 0.2f;
        }
        for (int k = 0; k + 1 < points; ++k)
            mValues[static_cast<unsigned>(2 * points + k)] = (k % 3) == 0 ? 0.5f : ((k % 3) == 1 ? 0.52f : 0.48f);
        mCount = static_cast<unsigned>(3 * points - 1);
        mValues[mCount] = 1.0f;
        for (std::size_t e = 0; e < titled.size(); ++e)
            mValues[mCount + 1 + static_cast<unsigned>(e)] = titled[e].mValue;
    }
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned id, int, void*) override
    {
        const int steps = id == mCount ? mPoints : 0;
        auto parameter = std::make_unique<Parameter>(id, mValues[id], steps);
        mControllers[id] = parameter.get();
        return parameter;
    }
    void RebindParameterController(ui::IParameterController&, unsigned, int, void*) override {}
    std::vector<unsigned> Ids() const
    {
        std::vector<unsigned> ids;
        for (const auto& [id, value] : mValues)
            ids.push_back(id);
        return ids;
    }
    /** The level parameter of point `i`, as the editor holds it. */
    Parameter& Level(int i) { return *mControllers.at(static_cast<unsigned>(2 * i + 1)); }

    unsigned mCount;

private:
    int mPoints;
    std::map<unsigned, float> mValues;
    std::map<unsigned, Parameter*> mControllers;
};

enum class Mode
{
    Own,
    /** The own paint of a column 32 pixels wide at the middle, as a moving
        playhead repaints it. */
    OwnColumn,
    Whole,
    AfterEdit
};

struct Counts
{
    long mNew;
    long mHeap;
};

template <class Paint>
Counts Count(Paint&& paint)
{
    const long news = gAllocations.load(std::memory_order_relaxed);
    const long heap = gHeapBlocks.load(std::memory_order_relaxed);
    paint();
    return {gAllocations.load(std::memory_order_relaxed) - news, gHeapBlocks.load(std::memory_order_relaxed) - heap};
}

template <class Editor>
void PaintEditor(benchmark::State& state, Mode mode, int points, int width, int height,
                 const std::vector<Titled>& titled, const char* xml)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Model model(points, titled);
    ui::SShared shared;
    std::string text = xml;
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    ui::ParametersAttributes declaration;
    const std::vector<unsigned> ids = model.Ids();
    for (unsigned id : ids)
    {
        declaration.mParamIds.push_back(static_cast<int>(id));
        declaration.mParamTitles.push_back(id == model.mCount  ? std::string("EnvelopLastActivePointIndex")
                                           : id > model.mCount ? std::string(titled[id - model.mCount - 1].mTitle)
                                                               : std::string());
    }
    Editor editor("Bench", &model, ids);
    editor.SetEditorAttributes(declaration, document.first_node(), shared);
    editor.setSize(width, height);
    editor.UpdateAfterChildrenLoading();
    for (std::size_t k = 0; k < ids.size(); ++k)
        editor.UpdateViewFromModel(static_cast<int>(k));
    juce::Image image(juce::Image::ARGB, width, height, true);
    const auto clip = [&](juce::Graphics& g) {
        if (mode == Mode::OwnColumn)
            g.reduceClipRegion(width / 2 - 16, 0, 32, height);
    };
    const auto paint = [&](juce::Graphics& g) {
        if (mode == Mode::Own || mode == Mode::OwnColumn)
        {
            editor.PaintBackground(g);
            editor.PaintHighlight(g);
        }
        else
            editor.paintEntireComponent(g, false);
    };
    // The edited point: one the outline passes through inside the editor.
    Parameter& level = model.Level(points / 2);
    bool high = false;
    for (auto _ : state)
    {
        if (mode == Mode::AfterEdit)
        {
            state.PauseTiming();
            high = !high;
            level.Change(high ? 0.7f : 0.3f);
            state.ResumeTiming();
        }
        juce::Graphics g(image);
        clip(g);
        paint(g);
        benchmark::ClobberMemory();
    }
    // One paint without edits after one that took what the edits left.
    {
        juce::Graphics g(image);
        clip(g);
        paint(g);
    }
    juce::Graphics g(image);
    clip(g);
    const Counts counts = Count([&] { paint(g); });
    state.counters["allocations"] = static_cast<double>(counts.mNew);
    if (kHeapBlocksCounted)
        state.counters["heap_blocks"] = static_cast<double>(counts.mHeap);
    const auto floor = [&](const std::atomic<long>& counter) {
        return static_cast<double>(mode == Mode::Own || mode == Mode::OwnColumn
                                       ? toolkitfloor::PictureFloor(width, height, g, counter)
                                       : toolkitfloor::TreeFloor(editor, g, counter));
    };
    const char* floorName = mode == Mode::Own || mode == Mode::OwnColumn ? "picture_floor" : "toolkit_floor";
    state.counters[floorName] = floor(gAllocations);
    if (kHeapBlocksCounted)
        state.counters[std::string(floorName) + "_heap"] = floor(gHeapBlocks);
    state.counters["points"] = static_cast<double>(editor.mNumPoints);
}

void BM_FunctionEditorPaint(benchmark::State& state, Mode mode)
{
    // The loop from point 20 to point 40, the playhead halfway along segment 30.
    PaintEditor<ql::LoopableMultipointEnvelopEditor>(
        state, mode, 64, 568, 176,
        {{"Display Sust Point", 1.0f},
         {"Loop Start", 20.0f / 63.0f},
         {"Sustain Point", 40.0f / 63.0f},
         {"Bipolar", 0.0f},
         {"Feedback Current Phase", 30.0f / 63.0f},
         {"Current Phase Position", 0.5f},
         {"Snap To Grid", 0.0f}},
        R"(<e max-points="64" widgets-scale="0.5" max-tension="1000" segment-color="FF7FB6D9"
             segment-thickness="2" draw-glow="false" grid-size="32" loop-color="2E7FB6D9"
             pin-color="FFD8DCE0" show-random="false"/>)");
}

void BM_CurveEditorPaint(benchmark::State& state, Mode mode, int height)
{
    PaintEditor<ql::BasicMultiPointEnvelopEditor>(
        state, mode, 4, 464, height,
        {{"Bipolar", 0.0f}, {"Feedback Current Phase", 2.0f / 3.0f}, {"Current Phase Position", 0.5f}},
        R"(<e max-points="4" widgets-scale="0.5" max-tension="1000" segment-color="FF7FB6D9"
             segment-thickness="2" draw-glow="false"/>)");
}
} // namespace

BENCHMARK_CAPTURE(BM_FunctionEditorPaint, Own, Mode::Own)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FunctionEditorPaint, OwnColumn, Mode::OwnColumn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FunctionEditorPaint, Whole, Mode::Whole)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FunctionEditorPaint, AfterEdit, Mode::AfterEdit)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CurveEditorPaint, Velocity, Mode::Own, 372)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CurveEditorPaint, Aftertouch, Mode::Own, 372)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CurveEditorPaint, ModWheel, Mode::Own, 372)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CurveEditorPaint, Keyboard, Mode::Own, 372)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CurveEditorPaint, Mpe, Mode::Own, 356)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CurveEditorPaint, VelocityColumn, Mode::OwnColumn, 372)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CurveEditorPaint, VelocityWhole, Mode::Whole, 372)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CurveEditorPaint, VelocityAfterEdit, Mode::AfterEdit, 372)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CurveEditorPaint, MpeWhole, Mode::Whole, 356)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CurveEditorPaint, MpeAfterEdit, Mode::AfterEdit, 356)->Unit(benchmark::kMicrosecond);
