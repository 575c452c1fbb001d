// The paint of the envelope editors as the product shows them: a function's
// 64-point loopable editor with its loop shown (568 x 176) and the five
// controller curves' four-point editors (velocity, aftertouch, mod wheel and
// keyboard 464 x 372, MPE 464 x 356), each painted into an image of its size. A counting allocator reports the
// allocations of one paint without edits ("allocations" per paint), beside
// the toolkit's floor for one kept picture of the editor's size
// ("picture_floor", see ToolkitFloor.h; the editor's own paint saves no
// state, so no tree floor applies). The editors keep the picture of their
// outline, glow and fill between paints and draw it again after an edit.

#include "BenchParameter.h"
#include "DeclarativeUI/IParameterController.h"
#include "Utils/SShared.h"
#include "widgets/envelopes/BasicMultiPointEnvelopEditor.h"
#include "widgets/envelopes/LoopableMultipointEnvelopEditor.h"

#include "CountingAllocator.h"
#include "ToolkitFloor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{
namespace ql = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

using benchparams::Parameter;

/** The values of an envelope of `points` points: a zig-zag with bent segments. */
class Model : public ui::IParameterControllerGenerator
{
public:
    Model(int points, int extra) : mPoints(points)
    {
        for (int i = 0; i < points; ++i)
        {
            mValues[static_cast<unsigned>(2 * i)] = static_cast<float>(i) / static_cast<float>(points - 1);
            mValues[static_cast<unsigned>(2 * i + 1)] = (i % 2) != 0 ? 0.8f : 0.2f;
        }
        for (int k = 0; k + 1 < points; ++k)
            mValues[static_cast<unsigned>(2 * points + k)] = (k % 3) == 0 ? 0.5f : ((k % 3) == 1 ? 0.52f : 0.48f);
        mCount = static_cast<unsigned>(3 * points - 1);
        mValues[mCount] = 1.0f; // every point in use
        for (int e = 1; e <= extra; ++e)
            mValues[mCount + static_cast<unsigned>(e)] = 0.0f;
    }
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned id, int, void*) override
    {
        const int steps = id == mCount ? mPoints : 0;
        return std::make_unique<Parameter>(id, mValues[id], steps);
    }
    void RebindParameterController(ui::IParameterController&, unsigned, int, void*) override {}
    std::vector<unsigned> Ids() const
    {
        std::vector<unsigned> ids;
        for (const auto& [id, value] : mValues)
            ids.push_back(id);
        return ids;
    }
    unsigned mCount;

private:
    int mPoints;
    std::map<unsigned, float> mValues;
};

template <class Editor>
void PaintEditor(benchmark::State& state, int points, int width, int height, const std::vector<std::string>& titles,
                 const char* xml)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Model model(points, static_cast<int>(titles.size()) - 1);
    ui::SShared shared;
    std::string text = xml;
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    ui::ParametersAttributes declaration;
    const std::vector<unsigned> ids = model.Ids();
    for (unsigned id : ids)
    {
        declaration.mParamIds.push_back(static_cast<int>(id));
        const auto extra = static_cast<std::size_t>(id - std::min(id, model.mCount));
        declaration.mParamTitles.push_back(id >= model.mCount ? titles[extra] : std::string());
    }
    Editor editor("Bench", &model, ids);
    editor.SetEditorAttributes(declaration, document.first_node(), shared);
    editor.setSize(width, height);
    editor.UpdateAfterChildrenLoading();
    editor.UpdateViewFromModel(static_cast<int>(ids.size()) - 1);
    juce::Image image(juce::Image::ARGB, width, height, true);
    long allocations = 0;
    for (auto _ : state)
    {
        juce::Graphics g(image);
        const long before = gAllocations.load(std::memory_order_relaxed);
        editor.PaintBackground(g);
        editor.PaintHighlight(g);
        allocations = gAllocations.load(std::memory_order_relaxed) - before;
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    {
        juce::Graphics g(image);
        state.counters["picture_floor"] =
            static_cast<double>(toolkitfloor::PictureFloor(width, height, g, gAllocations));
    }
    state.counters["points"] = static_cast<double>(editor.mNumPoints);
}

void BM_FunctionEditorPaint(benchmark::State& state)
{
    PaintEditor<ql::LoopableMultipointEnvelopEditor>(
        state, 64, 568, 176, {"EnvelopLastActivePointIndex", "Display Sust Point", "Loop Start", "Sustain Point"},
        R"(<e max-points="64" widgets-scale="0.5" max-tension="1000" segment-color="FF7FB6D9"
             segment-thickness="2" draw-glow="false" loop-color="2E7FB6D9"/>)");
}

void BM_CurveEditorPaint(benchmark::State& state, int height)
{
    PaintEditor<ql::BasicMultiPointEnvelopEditor>(
        state, 4, 464, height, {"EnvelopLastActivePointIndex"},
        R"(<e max-points="4" widgets-scale="0.5" max-tension="1000" segment-color="FF7FB6D9"
             segment-thickness="2" draw-glow="false"/>)");
}
} // namespace

BENCHMARK(BM_FunctionEditorPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CurveEditorPaint, Velocity, 372)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CurveEditorPaint, Aftertouch, 372)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CurveEditorPaint, ModWheel, 372)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CurveEditorPaint, Keyboard, 372)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CurveEditorPaint, Mpe, 356)->Unit(benchmark::kMicrosecond);
