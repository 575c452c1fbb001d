// The effect screens' geometry rebuild, as the render thread runs it after a
// value or size change, for each screen at 400 x 200 pixels with mid-range
// values. The counter gives the rebuild's allocations (the vectors keep their
// room from one rebuild to the next). Needs an X display (the toolkit's
// components): run it under `xvfb-run -a`.

#include "qzcommon/src/gui/effects/BitCrusherScreen.h"
#include "qzcommon/src/gui/effects/CompressorScreen.h"
#include "qzcommon/src/gui/effects/DelayScreen.h"
#include "qzcommon/src/gui/effects/DriveScreen.h"
#include "qzcommon/src/gui/effects/FlangerScreen.h"
#include "qzcommon/src/gui/effects/Jun6ChorusScreen.h"
#include "qzcommon/src/gui/effects/MultiDistScreen.h"
#include "qzcommon/src/gui/effects/PitchShiftDelayScreen.h"
#include "qzcommon/src/gui/effects/ReverbScreen.h"
#include "qzcommon/src/gui/effects/StereoPanScreen.h"
#include "qzcommon/src/gui/effects/UnisonScreen.h"
#include "qzcommon/src/gui/effects/WaveFolderScreen.h"

#include "CountingAllocator.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

namespace
{
namespace qz = Quilvane::JuceQuilvaneLib::QzCommon;

template <class Screen>
void Rebuild(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const Quilvane::JuceQuilvaneLib::DeclarativeUI::ParametersAttributes none;
    auto screen = std::make_unique<Screen>("Bench", nullptr, none);
    screen->setSize(400, 200);
    screen->LayoutChildren();
    // Mid-range values: a curve with every part of its shape.
    qz::ScreenState values = screen->GetState();
    for (float& value : values.mValues)
        value = value == 0.0f ? 0.5f : value;
    screen->RebuildGeometry(values);
    long allocations = 0;
    for (auto _ : state)
    {
        const long before = gAllocations.load();
        screen->RebuildGeometry(values);
        allocations += gAllocations.load() - before;
        benchmark::DoNotOptimize(screen->GetOutlineStrip().data());
    }
    state.counters["allocations per rebuild"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    screen.reset();
}

BENCHMARK_TEMPLATE(Rebuild, qz::CompressorScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Rebuild, qz::DelayScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Rebuild, qz::PitchShiftDelayScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Rebuild, qz::DriveScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Rebuild, qz::BitCrusherScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Rebuild, qz::MultiDistScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Rebuild, qz::WaveFolderScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Rebuild, qz::ReverbScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Rebuild, qz::FlangerScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Rebuild, qz::Jun6ChorusScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Rebuild, qz::StereoPanScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Rebuild, qz::UnisonScreen)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
