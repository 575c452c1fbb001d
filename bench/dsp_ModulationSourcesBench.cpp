// Cost of the modulation system's block run: every source module in the
// scheduler's order, each followed by its destinations, for 1 or 16 voices
// with every switchable source per voice (or every one shared) and routes
// between the sources.

#include "modsystem/Modulations.h"

#include "DspBenchRig.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <thread>

namespace
{
using Quilvane::Processor::Modulations;

constexpr std::uint32_t kBlock = 64;
constexpr std::uint32_t kMatrixFirst = 1242;

void SetOwn(Modulations& m, std::uint32_t own, float value)
{
    m.SetParameterValue(Modulations::kFirstOwnPosition + own, value);
}

/** `voices` voices held, every switchable source per voice (or shared), the
    random slots on their sample-and-hold, and a chain of routes between
    sources. */
void Build(Modulations& m, std::uint32_t voices, bool perVoice)
{
    m.Prepare(kBlock, 48000.0f);
    for (const std::uint32_t own :
         {Modulations::kVibratoPoly, Modulations::kTremoloPoly, Modulations::kLfo1Poly, Modulations::kLfo2Poly,
          Modulations::kRandom1Poly, Modulations::kRandom2Poly, Modulations::kFunction1Poly,
          Modulations::kFunction2Poly, Modulations::kLayerAVcfPoly, Modulations::kLayerBVcfPoly})
        SetOwn(m, own, perVoice ? 1.0f : 0.0f);
    for (const std::uint32_t own : {Modulations::kRandom1ModuleType, Modulations::kRandom2ModuleType})
        SetOwn(m, own, 1.0f);
    // LFO2 -> LFO1 rate, Function1 -> LFO2 amount, Random1 -> Function1 rate,
    // LFO1 -> the first filter envelope's attack, and a macro chain.
    const std::uint32_t routes[][2] = {{6, 69}, {9, 73}, {7, 83}, {5, 112}, {18, 2}, {17, 1}};
    for (const auto& route : routes)
        m.SetParameterValue(kMatrixFirst + route[0] + 30 * route[1], 0.3f);
    for (std::uint32_t v = 0; v < voices; ++v)
        m.NoteOn(v, v + 1, false);
}

void RunBlocks(benchmark::State& state, bool perVoice)
{
    const auto voiceCount = static_cast<std::uint32_t>(state.range(0));
    Modulations m;
    Build(m, voiceCount, perVoice);
    std::array<std::uint8_t, 16> voices{};
    for (std::uint32_t v = 0; v < voiceCount; ++v)
        voices[v] = static_cast<std::uint8_t>(v);
    Quilvane::dsp::ProcessContext context;
    context.frameCount = kBlock;
    // Let the scheduler publish the order of the routes first.
    for (int i = 0; i < 50; ++i)
    {
        m.RunSources(context, voices.data(), voiceCount);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto _ : state)
    {
        m.RunSources(context, voices.data(), voiceCount);
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_block"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ns_per_block_per_voice"] = dspbench::TimePer(static_cast<double>(state.iterations()) * voiceCount);
    m.Terminate();
}

void BM_ModulationBlockRun(benchmark::State& state)
{
    RunBlocks(state, true);
}
BENCHMARK(BM_ModulationBlockRun)->Arg(1)->Arg(16)->Unit(benchmark::kNanosecond);

/** The same with every switchable source serving all voices with one clone. */
void BM_ModulationBlockRunShared(benchmark::State& state)
{
    RunBlocks(state, false);
}
BENCHMARK(BM_ModulationBlockRunShared)->Arg(1)->Arg(16)->Unit(benchmark::kNanosecond);
} // namespace
