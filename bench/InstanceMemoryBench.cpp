// What a further instance of a bundle holds while a first one lives, split by
// where it lies, made through the toolkit's VST3 hosting as the command-line
// host's `cycle BUNDLE N --hold` makes them (each instance prepared, given one
// short block and settled). BM_FurtherInstanceMemory/0 is the product's bundle
// of the build tree ($ORVELLA_BENCH_BUNDLE names another), /1 the project's
// test-sine bundle, the same host's cost for a plug-in of one parameter, made
// in the same process beside it.
//
// The counters, in KiB for one further instance (the medians over its rounds,
// each round making and settling one instance beside the first and destroying
// it again):
//   resident   the process's resident memory that the held instance adds
//              (the first round's, from /proc/self/statm: later rounds reuse
//              the heap pages a round before gave back)
//   heap       the heap's bytes in use it adds (mallinfo2: blocks taken and
//              not given back, large ones mapped apart included), the host's
//              objects for each parameter with the plug-in's own
//   pages      what it holds in pages of its own outside the heap: resident
//              growth less the heap's, in the first round (the plug-in's
//              processor object, its parameter slabs and fresh pages written)
//   heap_bytes_per_parameter  the heap's growth over the parameters the host
//              lists: an upper bound of the host's own objects per parameter
// Memory figures need no reference kernel: they hold from one machine to the
// next for one build of the toolkit and the C library.

#include "BenchScratch.h"
#include "HostedPlugin.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Quilvane::Vst3Host;

std::string MemoryBenchBundle(int which)
{
    if (which == 1)
        return ORVELLA_TESTSINE_BUNDLE;
    const char* bundle = std::getenv("ORVELLA_BENCH_BUNDLE");
    return bundle != nullptr && bundle[0] != '\0' ? bundle : ORVELLA_MEMORY_BUNDLE;
}

/** The process's resident bytes (the second field of /proc/self/statm, in pages). */
double ResidentBytes()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return 0.0;
    long size = 0;
    long resident = 0;
    const int read = std::fscanf(statm, "%ld %ld", &size, &resident);
    std::fclose(statm);
    return read == 2 ? static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) : 0.0;
}

/** The heap's bytes in use: small blocks and the large ones mapped apart. */
double HeapBytesInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_FurtherInstanceMemory(benchmark::State& state)
{
    UseBenchHome();
    const juce::ScopedJuceInitialiser_GUI toolkit;
    const std::string bundle = MemoryBenchBundle(static_cast<int>(state.range(0)));
    try
    {
        // The module's load, the scan and the host's one-time set-up are made
        // by a first instance, made and settled as every later one.
        HostedPlugin first(bundle, 44100.0, 256);
        first.Settle(44100.0, 256);
        const int parameters = first.instance->getParameters().size();
        std::vector<double> heap;
        double resident = -1.0;
        double pages = 0.0;
        for (auto _ : state)
        {
            const double residentBefore = ResidentBytes();
            const double heapBefore = HeapBytesInUse();
            auto further = std::make_unique<HostedPlugin>(bundle, 44100.0, 256);
            further->Settle(44100.0, 256);
            const double heapGrowth = HeapBytesInUse() - heapBefore;
            heap.push_back(heapGrowth);
            if (resident < 0.0)
            {
                resident = ResidentBytes() - residentBefore;
                pages = std::max(0.0, resident - heapGrowth);
            }
            further.reset();
        }
        state.counters["resident_KiB"] = resident / 1024.0;
        state.counters["heap_KiB"] = Median(heap) / 1024.0;
        state.counters["pages_KiB"] = pages / 1024.0;
        state.counters["parameters"] = parameters;
        state.counters["heap_bytes_per_parameter"] = parameters > 0 ? Median(heap) / parameters : 0.0;
        state.SetLabel(bundle);
    }
    catch (const std::exception& e)
    {
        state.SkipWithError(e.what());
    }
}

BENCHMARK(BM_FurtherInstanceMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
