// Cost of bringing up one instance of the built processor library as the
// plug-in does: the handler creates the processor, initialises it and learns
// its 20,000 parameters (name index and parameter records), then terminates.
// Besides the time, the heap the instance holds after `Initialize` is counted
// (malloc's own figure, deterministic for a given build), split into the
// created processor and what initialising adds.

#include "Processing/PlugInHandler.h"
#include "Processing/PrePlugInHandler.h"
#include "Processing/ProcessorLibrary.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

using namespace Quilvane::WrapperLib;

namespace
{
/** Bytes malloc hands out now (arena and mapped blocks). */
double HeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

struct LoadedLibrary
{
    Quilvane::DynamicLibrary mLibrary;
    ProcessorFactories mFactories{};
    bool mReady = false;

    LoadedLibrary()
    {
        mFactories = LoadProcessorLibrary(mLibrary, ORVELLA_PROCESSOR_LIBRARY);
        mReady = mFactories.second != nullptr;
    }
    ~LoadedLibrary()
    {
        delete mFactories.first;
        delete mFactories.second;
    }
};

LoadedLibrary& Library()
{
    static LoadedLibrary library;
    return library;
}

void BM_CreateInitializeTerminate(benchmark::State& state)
{
    LoadedLibrary& library = Library();
    if (!library.mReady)
    {
        state.SkipWithError("the processor library did not load");
        return;
    }
    double created = 0.0;
    double initialized = 0.0;
    for (auto _ : state)
    {
        std::unique_ptr<PrePlugInHandler> sharedPre;
        std::unique_ptr<PlugInHandler> handler;
        const double before = HeapBytes();
        CreatePlugInHandler(handler, GetFactoryName(*library.mFactories.second), 101, library.mFactories, sharedPre,
                            nullptr);
        const double afterCreate = HeapBytes();
        if (handler == nullptr || !handler->Initialize(false))
        {
            state.SkipWithError("the handler did not initialise");
            return;
        }
        const double afterInitialize = HeapBytes();
        created = afterCreate - before;
        initialized = afterInitialize - afterCreate;
        benchmark::DoNotOptimize(handler->GetParameterInfos(0).size());
        handler->Terminate();
    }
    constexpr double kMiB = 1024.0 * 1024.0;
    state.counters["created_MiB"] = created / kMiB;
    state.counters["initialize_adds_MiB"] = initialized / kMiB;
}
BENCHMARK(BM_CreateInitializeTerminate)->Unit(benchmark::kMillisecond);
} // namespace
