// Time from the editor's creation (createView, through the toolkit's VST3
// hosting) to its first painted frame on the screen, for the bundle named
// by $ORVELLA_BENCH_BUNDLE (the product's bundle of the build tree when unset). Needs an X
// display: run it under `xvfb-run -a`.
//
// The first painted frame is found from the host's side, as a user would
// see it: the host's window is filled with a sentinel colour and shown
// before the view is created, then the X server tells each time it draws
// into the window (the DAMAGE extension) and the part of the editor's area
// it drew is read back (XShmGetImage), until the area holds a pixel that is
// neither the sentinel nor the toolkit's black fill. Between the server's
// reports the host's thread sleeps in poll, woken by them or by the message
// loop, so the detection takes next to nothing of the core the editor draws
// on. (A server without DAMAGE has the whole area read back after each turn
// of the message loop.) The time of each opening is the benchmark's (manual)
// time; showing the host's window and closing the editor are outside it.
//
// BM_EditorIdleCpu measures what an open editor costs while nobody touches
// it: after its first frame, the message loop runs for two seconds per
// iteration and the process's CPU time over that time is reported as a share
// of one core ("cpu_percent"); no audio is processed meanwhile.
// BM_PlainEditorIdleCpu and BM_PlainPluginIdleCpu measure the same for the
// test instrument, whose editor is a plain X11 window drawn with Xlib (no
// toolkit, no timer of its own but one 30 ms timer on the host's run loop):
// their difference is what an open editor costs the host itself in the same
// run (its own window's frames and timers), the floor under any editor's.

#include "EditorSession.h"
#include "HostedPlugin.h"
#include "X11Desktop.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <time.h>

#include <algorithm>
#include <chrono>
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

// Whether there is an X display (else the benchmark is skipped with the reason).
bool HaveDisplay(benchmark::State& state)
{
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && display[0] != '\0')
        return true;
    state.SkipWithError("no X display: run the benchmark under xvfb-run -a");
    return false;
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
    if (!HaveDisplay(state))
        return;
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

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/** The CPU share of the message loop running for two seconds per iteration. */
void MeasureIdle(benchmark::State& state)
{
    // The first second settles what was started before.
    RunMessageLoop(1.0);
    double cpu = 0.0;
    double wall = 0.0;
    for (auto _ : state)
    {
        const double cpuStart = ProcessCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        RunMessageLoop(2.0);
        const double spent = ProcessCpuSeconds() - cpuStart;
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - wallStart;
        state.SetIterationTime(spent);
        cpu += spent;
        wall += elapsed.count();
    }
    state.counters["cpu_percent"] = wall > 0.0 ? 100.0 * cpu / wall : 0.0;
}

// The same with the plug-in loaded and no editor open: what the loaded
// plug-in costs by itself, for comparison.
void MeasurePluginIdle(benchmark::State& state, const std::string& bundle)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    try
    {
        HostedPlugin host(bundle, 44100.0, 512);
        MeasureIdle(state);
        state.SetLabel(bundle);
    }
    catch (const std::exception& e)
    {
        state.SkipWithError(e.what());
    }
}

void MeasureEditorIdle(benchmark::State& state, const std::string& bundle)
{
    if (!HaveDisplay(state))
        return;
    const juce::ScopedJuceInitialiser_GUI toolkit;
    try
    {
        X11Desktop desktop;
        HostedPlugin host(bundle, 44100.0, 512);
        EditorSession session(*host.instance, desktop);
        if (!session.Open() || session.WaitForFirstFrame(10.0) < 0.0)
        {
            state.SkipWithError("the editor showed nothing within 10 s");
            return;
        }
        MeasureIdle(state);
        session.Close();
        state.SetLabel(bundle);
    }
    catch (const std::exception& e)
    {
        state.SkipWithError(e.what());
    }
}

void BM_PluginIdleCpu(benchmark::State& state)
{
    MeasurePluginIdle(state, BenchBundle());
}

BENCHMARK(BM_PluginIdleCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_EditorIdleCpu(benchmark::State& state)
{
    MeasureEditorIdle(state, BenchBundle());
}

BENCHMARK(BM_EditorIdleCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainPluginIdleCpu(benchmark::State& state)
{
    MeasurePluginIdle(state, ORVELLA_PLAIN_EDITOR_BUNDLE);
}

BENCHMARK(BM_PlainPluginIdleCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainEditorIdleCpu(benchmark::State& state)
{
    MeasureEditorIdle(state, ORVELLA_PLAIN_EDITOR_BUNDLE);
}

BENCHMARK(BM_PlainEditorIdleCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
