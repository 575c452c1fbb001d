// Paint time of a panel of 200 drawables in software: every widget's look
// (background, rounded corners, border, text) painted into one image, as a
// panel of knobs and buttons paints it. Variants with linear and angular
// gradient backgrounds show what the gradient fills cost.

#include "DrawablePanel.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace benchpanel;

void PaintPanel(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    Panel panel(static_cast<int>(state.range(0)));
    juce::Image image(juce::Image::ARGB, kColumns * kCellWidth, kRows * kCellHeight, true);
    for (auto _ : state)
    {
        image.clear(image.getBounds());
        panel.Paint(image);
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
    state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}
// 0: plain colours, 1: linear gradients, 2: angular gradients.
BENCHMARK(PaintPanel)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace
