// The sample views' costs: decoding a 60 s stereo file (sox makes it in the run's scratch folder),
// the longest turn of the message loop while the shared memory decodes it on
// its worker and hands it over, and the viewer's reduction of the sample to
// 1,000 columns after a change and its clean frame (nothing changed: no
// reduction, no allocation). Run it in the Release tree.

#include "GuiBenchMain.h"
#include "DeclarativeUI/SampleMemory.h"
#include "widgets/samples/SampleViewer.h"

#include "BenchScratch.h"
#include "CountingAllocator.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>

namespace
{
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;
using Quilvane::JuceQuilvaneLib::SampleViewer;

const std::string& SixtySeconds()
{
    static const std::string path = [] {
        const std::string file = (BenchScratch() / "sixty-seconds.wav").string();
        const std::string command = "sox -n -r 48000 -c 2 -b 16 '" + file + "' synth 60 sine 440 sine 660 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            std::abort();
        return file;
    }();
    return path;
}

std::unique_ptr<ui::MultiSampleMemory> Memory()
{
    return std::make_unique<ui::MultiSampleMemory>("Bench", nullptr, std::vector<unsigned>{1}, std::vector<unsigned>{1},
                                                   0, 60000, nullptr);
}

void BM_DecodeSixtySecondStereo(benchmark::State& state)
{
    const auto memory = Memory();
    for (auto _ : state)
    {
        ui::MultiSampleMemory::SampleData sample;
        std::string error;
        if (!memory->ReadSampleFile(SixtySeconds(), sample, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(sample.left.data());
    }
}
BENCHMARK(BM_DecodeSixtySecondStereo)->Unit(benchmark::kMillisecond)->Iterations(10);

/** The message loop turns while the worker decodes: the longest is the stall
    the editor would see (counter "longest_turn_ms"). */
void BM_MessageLoopWhileDecoding(benchmark::State& state)
{
    double longest = 0.0;
    for (auto _ : state)
    {
        const auto memory = Memory();
        memory->LoadSlot(0, SixtySeconds());
        while (memory->GetPendingLoads() > 0)
        {
            const auto start = std::chrono::steady_clock::now();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            longest = std::max(longest, ms);
        }
    }
    state.counters["longest_turn_ms"] = longest;
}
BENCHMARK(BM_MessageLoopWhileDecoding)->Unit(benchmark::kMillisecond)->Iterations(5);

/** A viewer of 1,000 columns over the loaded sample. */
struct Viewed
{
    Viewed() : mMemory(Memory()), mViewer("Viewer", mMemory.get(), 0)
    {
        mMemory->LoadSlot(0, SixtySeconds());
        while (mMemory->GetPendingLoads() > 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        mViewer.setSize(1000, 200);
        mViewer.Rebuild();
    }
    std::unique_ptr<ui::MultiSampleMemory> mMemory;
    SampleViewer mViewer;
};

void BM_ViewerReductionAfterAZoom(benchmark::State& state)
{
    Viewed viewed;
    double start = 0.0;
    for (auto _ : state)
    {
        start = start > 0.4 ? 0.0 : start + 0.01;
        viewed.mViewer.NewZoom(0.5, start);
        viewed.mViewer.Rebuild();
    }
}
BENCHMARK(BM_ViewerReductionAfterAZoom)->Unit(benchmark::kMicrosecond);

void BM_ViewerCleanFrame(benchmark::State& state)
{
    Viewed viewed;
    const long before = gAllocations.load();
    const int reductions = viewed.mViewer.GetReductionCount();
    for (auto _ : state)
        viewed.mViewer.Rebuild();
    state.counters["allocations_per_frame"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["reductions"] = viewed.mViewer.GetReductionCount() - reductions;
}
BENCHMARK(BM_ViewerCleanFrame)->Unit(benchmark::kNanosecond);
} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunWithToolkit(argc, argv);
}
