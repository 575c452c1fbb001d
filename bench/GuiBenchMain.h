#pragma once
// The program of a benchmark that needs the GUI toolkit: the toolkit lives
// for the whole run, and what the benchmarks kept of it (their windows) is let
// go before the toolkit ends.

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace benchsupport
{
inline int RunWithToolkit(int argc, char** argv, const std::function<void()>& releaseWindows = {})
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (releaseWindows)
        releaseWindows();
    return 0;
}
} // namespace benchsupport
