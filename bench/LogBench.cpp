// Cost of logging calls that write nothing (the audio thread relies on it),
// and of recording a duration in the performance logger.

#include "BenchScratch.h"
#include "CLog.h"
#include "PerfLogger.h"
#include "TickCounter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <fcntl.h>
#include <unistd.h>

namespace
{
/** Loads a configuration text (standard output is silenced meanwhile). */
void LoadConfText(const std::string& text)
{
    std::string name = (BenchScratch() / "logbench-XXXXXX").string();
    char* path = name.data();
    const int fd = ::mkstemp(path);
    if (fd < 0)
        return;
    ::close(fd);
    std::ofstream(path) << text;
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    CLog::GetInstance()->LoadConfLocked(path, false, true);
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(null);
    ::close(saved);
    std::remove(path);
}

void ResetLogger()
{
    CSingleton<CLog>::DestroyInstance();
}
} // namespace

// Default configuration: no output on.
static void BM_LogPartsDisabled(benchmark::State& state)
{
    ResetLogger();
    int value = 42;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(value);
        CLog::LogParts("audio_engine", CLog::kDebug, "voice ", value, " gain ", 0.5f);
    }
}
BENCHMARK(BM_LogPartsDisabled);

static void BM_IsEnabledDisabled(benchmark::State& state)
{
    ResetLogger();
    CLog* log = CLog::GetInstance();
    for (auto _ : state)
        benchmark::DoNotOptimize(log->IsEnabled("audio_engine", CLog::kDebug));
}
BENCHMARK(BM_IsEnabledDisabled);

// Console on, the category's minimum level above the call's: a table lookup.
static void BM_LogPartsEnabledBelowLevel(benchmark::State& state)
{
    // Threads meet at the loop's start and end, so thread 0 sets up and cleans up.
    if (state.thread_index() == 0)
    {
        ResetLogger();
        LoadConfText("LogInRelease 1\naudio_engine error\ngui debug\nmidi info\npreset notice\n");
    }
    int value = 42;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(value);
        CLog::LogParts("audio_engine", CLog::kDebug, "voice ", value, " gain ", 0.5f);
    }
    if (state.thread_index() == 0)
        ResetLogger();
}
BENCHMARK(BM_LogPartsEnabledBelowLevel)->Threads(1)->Threads(4);

static void BM_AddMeasure(benchmark::State& state)
{
    const bool enabled = state.range(0) != 0;
    if (enabled)
        ::setenv("PERF_LOGGER", "1", 1);
    else
        ::unsetenv("PERF_LOGGER");
    std::unique_ptr<Quilvane::PerfLogger::MeasureSet> set;
    {
        const CRefCountedSingleton<Quilvane::PerfLogger>::Ref ref;
        ref->mReportPeriodMs = 0; // no report thread printing meanwhile
        set.reset(Quilvane::PerfLogger::AddMeasureSet({"process", "voices"}, 1));
    }
    int64_t ns = 1000;
    for (auto _ : state)
    {
        Quilvane::PerfLogger::AddMeasure(set.get(), 1, ns);
        ns = (ns + 7) & 0xFFFF;
    }
    ::unsetenv("PERF_LOGGER");
}
BENCHMARK(BM_AddMeasure)->Arg(0)->Arg(1);

static void BM_ReadTick(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Quilvane::ReadTick());
}
BENCHMARK(BM_ReadTick);
