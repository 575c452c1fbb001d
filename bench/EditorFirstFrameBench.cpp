// Time from the editor's creation (createView, through the toolkit's VST3
// hosting) to its first painted frame on the screen, for the bundle named
// by $ORVELLA_BENCH_BUNDLE (the product's bundle of the build tree when unset). Needs an X
// display: run it under `xvfb-run -a`.
//
// The first painted frame is found from the host's side, as a user would
// see it: the host's window is filled with a sentinel colour and shown
// before the view is created, then the editor's area is read back from the
// X server (XGetImage) after each turn of the message loop, until it holds
// a pixel that is neither the sentinel nor the toolkit's black fill. The
// time of each opening is the benchmark's (manual) time; showing the
// host's window and closing the editor are outside it.

#include "EditorSession.h"
#include "HostedPlugin.h"
#include "X11Desktop.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

namespace
{

using namespace Quilvane::Vst3Host;

std::string BenchBundle()
{
    const char* bundle = std::getenv("ORVELLA_BENCH_BUNDLE");
    return bundle != nullptr && bundle[0] != '\0' ? bundle : ORVELLA_EDITOR_BUNDLE;
}

// Opens and closes the editor once per iteration; false (with the reason
// given to `state`) when an opening fails.
bool TimeOpenings(benchmark::State& state, juce::AudioPluginInstance& plugin, X11Desktop& desktop)
{
    double slowest = 0.0;
    int width = 0, height = 0;
    for (auto _ : state)
    {
        EditorSession session(plugin, desktop);
        if (!session.Open())
        {
            state.SkipWithError("the plug-in has no editor");
            break;
        }
        const double ms = session.WaitForFirstFrame(10.0);
        if (ms < 0.0)
        {
            state.SkipWithError("no frame of the plug-in's within 10 s");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        slowest = std::max(slowest, ms);
        width = session.Width();
        height = session.Height();
        session.Close();
    }
    state.counters["slowest_ms"] = slowest;
    state.counters["width"] = width;
    state.counters["height"] = height;
    return !state.error_occurred();
}

void BM_EditorFirstFrame(benchmark::State& state)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0')
    {
        state.SkipWithError("no X display: run the benchmark under xvfb-run -a");
        return;
    }
    // The toolkit for the run: its message thread is this one.
    const juce::ScopedJuceInitialiser_GUI toolkit;
    try
    {
        X11Desktop desktop;
        HostedPlugin host(BenchBundle(), 44100.0, 512);
        if (TimeOpenings(state, *host.instance, desktop))
            state.SetLabel(BenchBundle());
    }
    catch (const std::exception& e)
    {
        state.SkipWithError(e.what());
    }
}

BENCHMARK(BM_EditorFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
