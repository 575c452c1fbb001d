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
// "slowest_ms" is a fresh process's first opening only in the first row the
// process runs: run each row alone (e.g. --benchmark_filter='^BM_EditorFirstFrame/').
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
//
// Every run has a home of its own, made fresh for the process before any
// plug-in loads (UseBenchHome, bench/BenchScratch.h: $HOME and the XDG data
// and configuration folders point into the process's scratch folder, which
// is removed at the end, or by the next run when this one was killed). The editor is measured as a user meets it
// after its first start: the welcome popup ("take a quick tour?") is shown
// once, at the first opening after the installation, and the product keeps in
// the user's preference file that it was; later starts show the editor alone.
// So the bench writes that answer into the preference file of its home before
// the plug-in loads (BM_EditorFirstFrame and the idle rows), and
// BM_EditorFirstFrameWelcome measures the first start's editor, the popup over
// it with its darkening at every opening, with no preference file (as a fresh
// home has it).

#include "BenchScratch.h"
#include "EditorSession.h"
#include "HostedPlugin.h"
#include "X11Desktop.h"

#include "Resources.h"
#include "xml_tools.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace
{

using namespace Quilvane::Vst3Host;

std::string BenchBundle()
{
    const char* bundle = std::getenv("ORVELLA_BENCH_BUNDLE");
    return bundle != nullptr && bundle[0] != '\0' ? bundle : ORVELLA_EDITOR_BUNDLE;
}

/** Whether the product's welcome popup has been shown before in the bench's home. */
enum class Welcome
{
    kAnswered, ///< as at every start after the first: the editor shows without it
    kShown,    ///< as at the first start after the installation: it shows over the editor
};

/** Leaves the bundle's preference file in the bench's home as `welcome` says: the
    product's own file (the "tmp" folder the product chooses for the bundle's resources)
    with the two values the product saves when it has shown the popup, or no file. */
void PrepareWelcome(const std::string& bundle, Welcome welcome)
{
    // The product's resources as the product sees them: the bundle's absolute path, without
    // "." or ".." components or a trailing "/" (which would change the folder's install name).
    const std::filesystem::path resources =
        std::filesystem::absolute(bundle).lexically_normal() / "Contents" / "Resources";
    const std::filesystem::path folder = Quilvane::Resources::GetUserTemporaryFolder(resources.string());
    const std::filesystem::path file = folder / "plugin.pref.xml";
    std::error_code error;
    std::filesystem::remove(file, error);
    if (error)
        throw std::runtime_error("cannot remove " + file.string() + ": " + error.message());
    if (welcome == Welcome::kShown)
        return;
    std::filesystem::create_directories(folder, error);
    rapidxml::xml_document<> document;
    rapidxml::xml_node<>* root = xml_tools::CreateXmlDocument(&document);
    for (const auto& [name, value] : {std::pair<const char*, const char*>{"StartNewsTuto", "2"},
                                      std::pair<const char*, const char*>{"StartTutoOnLaunch", "0"}})
    {
        rapidxml::xml_node<>* entry = xml_tools::AddElement(document, "guiStr", root);
        xml_tools::AddAttribute(document, entry, "name", name);
        xml_tools::AddAttribute(document, entry, "value", value);
    }
    if (!xml_tools::WriteXmlFile(file.string(), &document))
        throw std::runtime_error("cannot write " + file.string());
}

/** Makes the bench's home (the first time) and, for the product's bundle (a `welcome`
    given), its preference file; false, with the reason given to `state`, on failure. */
bool PrepareHome(benchmark::State& state, const std::string& bundle, std::optional<Welcome> welcome)
{
    try
    {
        UseBenchHome();
        if (welcome)
            PrepareWelcome(bundle, *welcome);
        return true;
    }
    catch (const std::exception& e)
    {
        state.SkipWithError(e.what());
        return false;
    }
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

void MeasureOpenings(benchmark::State& state, Welcome welcome)
{
    if (!HaveDisplay(state) || !PrepareHome(state, BenchBundle(), welcome))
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

void BM_EditorFirstFrame(benchmark::State& state)
{
    MeasureOpenings(state, Welcome::kAnswered);
}

BENCHMARK(BM_EditorFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_EditorFirstFrameWelcome(benchmark::State& state)
{
    MeasureOpenings(state, Welcome::kShown);
}

BENCHMARK(BM_EditorFirstFrameWelcome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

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
void MeasurePluginIdle(benchmark::State& state, const std::string& bundle, std::optional<Welcome> welcome)
{
    if (!PrepareHome(state, bundle, welcome))
        return;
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

void MeasureEditorIdle(benchmark::State& state, const std::string& bundle, std::optional<Welcome> welcome)
{
    if (!HaveDisplay(state) || !PrepareHome(state, bundle, welcome))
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
    MeasurePluginIdle(state, BenchBundle(), Welcome::kAnswered);
}

BENCHMARK(BM_PluginIdleCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_EditorIdleCpu(benchmark::State& state)
{
    MeasureEditorIdle(state, BenchBundle(), Welcome::kAnswered);
}

BENCHMARK(BM_EditorIdleCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainPluginIdleCpu(benchmark::State& state)
{
    MeasurePluginIdle(state, ORVELLA_PLAIN_EDITOR_BUNDLE, std::nullopt);
}

BENCHMARK(BM_PlainPluginIdleCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainEditorIdleCpu(benchmark::State& state)
{
    MeasureEditorIdle(state, ORVELLA_PLAIN_EDITOR_BUNDLE, std::nullopt);
}

BENCHMARK(BM_PlainEditorIdleCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
