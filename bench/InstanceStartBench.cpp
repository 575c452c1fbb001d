// What a host pays to bring up one instance of a bundle (the product's bundle
// of the build tree unless $ORVELLA_BENCH_BUNDLE names another), through the
// toolkit's VST3 hosting as the command-line host makes one: the component
// and the controller created, initialised and connected, their parameters
// listed. BM_InstanceStart makes and destroys a plain instance;
// BM_InstanceStartWithState also loads a state chunk into it and runs the
// message loop until the plug-in's deliveries of it are done, as a host's
// render of a saved state does. The state is the file named by
// $ORVELLA_BENCH_STATE (the plug-in's chunk as the host's "state-save"
// writes it), or else the chunk a first instance gives after a few edits.
//
// The plug-in writes its user data below $HOME: the bench gives it a home of
// its own in the process's scratch folder (UseBenchHome), removed at the end,
// so a run leaves the user's data folders as they were. The first instance
// in that fresh home installs the factory content, made before the timing
// starts.

#include "BenchScratch.h"
#include "HostedPlugin.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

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
    return bundle != nullptr && bundle[0] != '\0' ? bundle : ORVELLA_INSTANCE_BUNDLE;
}

/** The chunk to load: the named file's, or a first instance's after a few edits. */
juce::MemoryBlock BenchState()
{
    juce::MemoryBlock state;
    const char* file = std::getenv("ORVELLA_BENCH_STATE");
    if (file != nullptr && file[0] != '\0')
    {
        if (!juce::File(file).loadFileAsData(state) || state.isEmpty())
            throw std::runtime_error(std::string("could not read the state ") + file);
        return state;
    }
    HostedPlugin host(BenchBundle(), 44100.0, 512);
    const auto& params = host.instance->getParameters();
    // A few values away from their defaults, spread over the list.
    for (int i = 7; i < params.size(); i += params.size() / 9 + 1)
        params[i]->setValueNotifyingHost(params[i]->getValue() < 0.5f ? 0.75f : 0.25f);
    host.Settle(44100.0, 512);
    host.instance->getStateInformation(state);
    return state;
}

void BM_InstanceStart(benchmark::State& state)
{
    UseBenchHome();
    const juce::ScopedJuceInitialiser_GUI toolkit;
    try
    {
        // The module's load and the bundle's scan are made once, outside the timing.
        HostedPlugin first(BenchBundle(), 44100.0, 512);
        for (auto _ : state)
        {
            HostedPlugin host(BenchBundle(), 44100.0, 512);
            benchmark::DoNotOptimize(host.instance.get());
        }
        state.SetLabel(BenchBundle());
    }
    catch (const std::exception& e)
    {
        state.SkipWithError(e.what());
    }
}

BENCHMARK(BM_InstanceStart)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_InstanceStartWithState(benchmark::State& state)
{
    UseBenchHome();
    const juce::ScopedJuceInitialiser_GUI toolkit;
    try
    {
        const juce::MemoryBlock chunk = BenchState();
        for (auto _ : state)
        {
            HostedPlugin host(BenchBundle(), 44100.0, 512);
            host.instance->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
            host.Settle(44100.0, 512);
        }
        state.counters["state_bytes"] = static_cast<double>(chunk.getSize());
        state.SetLabel(BenchBundle());
    }
    catch (const std::exception& e)
    {
        state.SkipWithError(e.what());
    }
}

BENCHMARK(BM_InstanceStartWithState)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
