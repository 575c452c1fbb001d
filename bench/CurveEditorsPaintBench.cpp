// The paint of the curve editors: the curve editor over a data block of 1,024
// points (512 x 160, a sine with its fill and glow) and the basic curve editor
// with 64 point handles (512 x 160, the handles painted as its children), each
// into an image of its size. A counting allocator reports the allocations of
// one paint without edits ("allocations" per paint), beside the toolkit's
// floor for the same tree of components ("toolkit_floor") and for one kept
// picture ("picture_floor", see ToolkitFloor.h). The editors keep the
// picture of their curve, and each handle its own, between paints; the first
// paint after a change of eight points ("AfterEdit") draws again only the
// columns the change reaches ("columns", of the last change), after a change of
// every point ("AfterWholeChange") the whole picture (the change itself not
// timed).

#include "DeclarativeUI/IParameterController.h"
#include "widgets/curves/BasicCurveEditor.h"
#include "widgets/curves/CurveEditor.h"

#include "CountingAllocator.h"
#include "ToolkitFloor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace ql = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

constexpr int kWidth = 512;
constexpr int kHeight = 160;

/** A data parameter holding a block of floats. */
class Block : public ui::IParameterController
{
public:
    explicit Block(std::string bytes) : mBytes(std::move(bytes)) {}
    unsigned GetParamId() const override { return 1; }
    int GetNbDiscreteValues() const override { return 0; }
    float GetNormalizedValue() const override { return 0.0f; }
    std::vector<std::string> GetValueNames() const override { return {}; }
    std::string GetName() const override { return "Curve"; }
    std::string GetValueText() const override { return {}; }
    void SetNormalizedValue(float) override {}
    void BeginEdit() override {}
    void PerformEdit(float) override {}
    void EndEdit() override {}
    void SetChangeCallback(std::function<void()>) override {}
    bool IsData() const override { return true; }
    int GetDataSize() const override { return static_cast<int>(mBytes.size()); }
    std::string GetDataAsString() const override { return mBytes; }
    void SetData(const std::string& bytes, bool) override { mBytes = bytes; }

private:
    std::string mBytes;
};

class Model : public ui::IParameterControllerGenerator
{
public:
    explicit Model(int points)
    {
        std::vector<float> values(static_cast<std::size_t>(points));
        for (int k = 0; k < points; ++k)
            values[static_cast<std::size_t>(k)] =
                0.8f * std::sin(6.2831853f * static_cast<float>(k) / static_cast<float>(points));
        mBytes.assign(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
    }
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned, int, void*) override
    {
        return std::make_unique<Block>(mBytes);
    }
    void RebindParameterController(ui::IParameterController&, unsigned, int, void*) override {}

private:
    std::string mBytes;
};

/** Paints the component (with its children) into an image per iteration. */
void Paint(benchmark::State& state, juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    long allocations = 0;
    for (auto _ : state)
    {
        juce::Graphics g(image);
        const long before = gAllocations.load(std::memory_order_relaxed);
        component.paintEntireComponent(g, false);
        allocations = gAllocations.load(std::memory_order_relaxed) - before;
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    juce::Graphics g(image);
    state.counters["toolkit_floor"] = static_cast<double>(toolkitfloor::TreeFloor(component, g, gAllocations));
    state.counters["picture_floor"] = static_cast<double>(toolkitfloor::PictureFloor(kWidth, kHeight, g, gAllocations));
}

void BM_CurveEditor1024PointsPaint(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Model model(1024);
    ql::CurveEditor editor("Bench", {1}, {"Curve"}, ql::CurveEditor::SCurveEditorAttribute{0xFF40C0FFu, 1.0f, 1.0f},
                           &model);
    editor.setSize(kWidth, kHeight);
    editor.UpdateAfterChildrenLoading();
    editor.UpdateViewFromModel(0);
    state.counters["points"] = static_cast<double>(editor.GetPointCount());
    Paint(state, editor);
}

/** The first paint after each change of the curve's values: the next `span`
    points along the curve raised by 0.2 or, where an earlier pass raised
    them, put back (a pencil stroke drawn along the curve, one move a paint);
    or, when `span` is 0, every point halved or restored. */
void PaintAfterChanges(benchmark::State& state, int span)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Model model(1024);
    ql::CurveEditor editor("Bench", {1}, {"Curve"}, ql::CurveEditor::SCurveEditorAttribute{0xFF40C0FFu, 1.0f, 1.0f},
                           &model);
    editor.setSize(kWidth, kHeight);
    editor.UpdateAfterChildrenLoading();
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    {
        juce::Graphics g(image);
        editor.paintEntireComponent(g, false);
    }
    ui::IParameterController& curve = *editor.GetParamController(0);
    const std::string sine = curve.GetDataAsString();
    std::vector<float> original(1024);
    std::memcpy(original.data(), sine.data(), original.size() * sizeof(float));
    std::vector<float> values = original;
    std::vector<bool> raised(values.size(), false);
    int edit = 0;
    int columns = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        if (span == 0)
            for (std::size_t k = 0; k < values.size(); ++k)
                values[k] = (edit & 1) != 0 ? original[k] : 0.5f * original[k];
        else
            for (int k = (edit * span) % 1024, end = k + span; k < end; ++k)
            {
                const auto at = static_cast<std::size_t>(k);
                raised[at] = !raised[at];
                values[at] = original[at] + (raised[at] ? 0.2f : 0.0f);
            }
        curve.SetData(std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float)), false);
        editor.UpdateViewFromModel(0);
        columns = editor.GetColumnsToRedraw().getLength();
        ++edit;
        state.ResumeTiming();
        juce::Graphics g(image);
        editor.paintEntireComponent(g, false);
        benchmark::ClobberMemory();
    }
    state.counters["columns"] = static_cast<double>(columns);
}

void BM_CurveEditor1024PointsPaintAfterEdit(benchmark::State& state)
{
    PaintAfterChanges(state, 8);
}

void BM_CurveEditor1024PointsPaintAfterWholeChange(benchmark::State& state)
{
    PaintAfterChanges(state, 0);
}

void BM_CurveHandles64Paint(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ql::BasicCurveEditor editor("Bench", {});
    editor.GetForeground().SetColour(juce::Colour(0xFF7FB6D9u));
    editor.setSize(kWidth, kHeight);
    editor.UpdateAfterChildrenLoading();
    for (int k = 1; k < 63; ++k)
    {
        const float x = static_cast<float>(kWidth) * static_cast<float>(k) / 63.0f;
        editor.InsertPoint(x, static_cast<float>(kHeight) * (0.5f + 0.4f * std::sin(0.3f * static_cast<float>(k))));
    }
    editor.MoveAllPoints();
    editor.RebuildPaths();
    state.counters["points"] = static_cast<double>(editor.PointCount());
    Paint(state, editor);
}
} // namespace

BENCHMARK(BM_CurveEditor1024PointsPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurveEditor1024PointsPaintAfterEdit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurveEditor1024PointsPaintAfterWholeChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurveHandles64Paint)->Unit(benchmark::kMicrosecond);
