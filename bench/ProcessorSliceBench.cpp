// Cost of one slice through the processor interface at 48 kHz (48 frames), as
// the plug-in drives the processor library: an empty slice, a slice with a
// parameter change and a note, and a host block of ten slices with its
// end-of-block exchanges.

#include "EngineHost.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace Quilvane::EngineDriver;
using namespace Quilvane::Processor;

namespace
{
constexpr float kSampleRate = 48000.0f;

/** A prepared host of the built processor library (the benchmark stops when
    it cannot be made). */
EngineHost& PreparedHost(benchmark::State& state)
{
    static EngineHost host;
    static const bool ready =
        host.Load(ORVELLA_PROCESSOR_LIBRARY) && host.CreateProcessor() && host.Prepare(kSampleRate);
    if (!ready)
        state.SkipWithError(host.GetError().c_str());
    return host;
}

void BM_EmptySlice(benchmark::State& state)
{
    EngineHost& host = PreparedHost(state);
    for (auto _ : state)
    {
        host.ProcessSlice(nullptr, 0, nullptr, 0);
        benchmark::DoNotOptimize(host.GetOutput(0)[0]);
    }
    state.SetItemsProcessed(state.iterations() * host.GetPreparedSliceSize());
    state.counters["frames"] = host.GetPreparedSliceSize();
}
BENCHMARK(BM_EmptySlice);

void BM_SliceWithParameterAndNote(benchmark::State& state)
{
    EngineHost& host = PreparedHost(state);
    const ParameterChange change{5, 0, 0.5f};
    const MidiRecord note = MakeMidiMessage(0x90, 60, 100);
    for (auto _ : state)
    {
        host.ProcessSlice(&change, 1, &note, 1);
        benchmark::DoNotOptimize(host.GetOutput(0)[0]);
    }
    state.SetItemsProcessed(state.iterations() * host.GetPreparedSliceSize());
}
BENCHMARK(BM_SliceWithParameterAndNote);

void BM_HostBlockOfTenSlices(benchmark::State& state)
{
    EngineHost& host = PreparedHost(state);
    for (auto _ : state)
    {
        for (int slice = 0; slice < 10; ++slice)
            host.ProcessSlice(nullptr, 0, nullptr, 0);
        host.EndBlock();
        benchmark::DoNotOptimize(host.GetOutput(0)[0]);
    }
    state.SetItemsProcessed(state.iterations() * 10 * host.GetPreparedSliceSize());
}
BENCHMARK(BM_HostBlockOfTenSlices);
} // namespace
