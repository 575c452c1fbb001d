// The chord generator's cost per slice: a slice of note-ons and note-offs
// through a four-note chord, reported per incoming event.

#include "arp/ChordGenerator.h"
#include "framework/EventList.h"

#include "DspBenchRig.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
void BM_ChordGeneratorSlice(benchmark::State& state)
{
    const auto events = static_cast<std::int32_t>(state.range(0));
    Quilvane::engine::ChordGenerator chord;
    chord.Prepare(128, 48000.0f);
    for (const std::uint32_t key : {1u, 5u, 8u, 12u})
        chord.SetParameter(Quilvane::engine::ChordGenerator::kFirstChordKey + key - 1, 1.0f);
    chord.SetParameter(Quilvane::engine::ChordGenerator::kChordOn, 1.0f);

    Quilvane::Processor::EventList in{};
    Quilvane::Processor::EventList out{};
    in.Initialise();
    out.Initialise();
    for (std::int32_t i = 0; i < events; ++i)
    {
        const std::uint8_t message[3] = {static_cast<std::uint8_t>(i % 2 == 0 ? 0x90 : 0x80),
                                         static_cast<std::uint8_t>(36 + (i / 2) % 48), 100};
        in.PushMidi(message);
    }
    Quilvane::dsp::ProcessContext context;
    context.frameCount = 128;
    context.midiIn = &in;
    context.midiOut = &out;
    for (auto _ : state)
    {
        out.count = 0;
        Quilvane::dsp::RunModule(chord, context);
        benchmark::DoNotOptimize(out.count);
    }
    state.counters["ns_per_event"] =
        dspbench::TimePer(static_cast<double>(events) * static_cast<double>(state.iterations()));
}
} // namespace

BENCHMARK(BM_ChordGeneratorSlice)->Arg(2)->Arg(16)->Arg(64);
