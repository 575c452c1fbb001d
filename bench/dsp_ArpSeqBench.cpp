// The arpeggiator's and the peak meter's cost: an arpeggiator block with a
// held chord (clock, lanes, note path, automatic randomisation every tick),
// reported per sample, and the one-channel meter per sample.

#include "arp/ArpSeq.h"
#include "framework/EventList.h"
#include "meters/DigitalPPMN.h"

#include "DspBenchRig.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using Quilvane::engine::ArpSeq;

void BM_ArpSeqBlock(benchmark::State& state)
{
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    ArpSeq arp;
    arp.Prepare(frames, 48000.0f);
    arp.SetParameter(Quilvane::dsp::IGenerator::kMidiSync, 1.0f);
    arp.SetParameterValue(Quilvane::dsp::IGenerator::kRateSynced, 5.0f); // 1/64: many ticks
    arp.SetParameterValue(ArpSeq::Position(ArpSeq::kArpSeqMode), 1.0f);
    arp.SetParameterValue(ArpSeq::Position(ArpSeq::kArpMode), 5.0f);
    arp.SetParameterValue(ArpSeq::Position(ArpSeq::kOctaveRepeat), 2.0f);
    arp.SetParameterValue(ArpSeq::Position(ArpSeq::kRandomizeRate), 1.0f); // every tick

    Quilvane::Processor::EventList in{};
    Quilvane::Processor::EventList out{};
    in.Initialise();
    out.Initialise();
    for (const std::uint8_t note : std::initializer_list<std::uint8_t>{48, 55, 60, 64, 67, 71})
    {
        const std::uint8_t message[3] = {0x90, note, 100};
        in.PushMidi(message);
    }
    Quilvane::dsp::ProcessContext context;
    context.frameCount = frames;
    context.midiIn = &in;
    context.midiOut = &out;
    out.count = 0;
    Quilvane::dsp::RunModule(arp, context);
    in.count = 0;
    for (auto _ : state)
    {
        out.count = 0;
        Quilvane::dsp::RunModule(arp, context);
        benchmark::DoNotOptimize(out.count);
    }
    state.counters["ns_per_sample"] =
        dspbench::TimePer(static_cast<double>(frames) * static_cast<double>(state.iterations()));
}

void BM_PeakMeterMono(benchmark::State& state)
{
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    Quilvane::dsp::DigitalPPMN<1> meter("MasterVuL");
    meter.Prepare(frames, 48000.0f);
    std::vector<float> samples(frames);
    for (std::uint32_t i = 0; i < frames; ++i)
        samples[i] = 0.8f * std::sin(0.05f * static_cast<float>(i));
    float* inputs[1] = {samples.data()};
    Quilvane::dsp::ProcessContext context;
    context.inputs = inputs;
    context.inputCount = 1;
    context.frameCount = frames;
    for (auto _ : state)
    {
        Quilvane::dsp::RunModule(meter, context);
        benchmark::DoNotOptimize(meter.GetLevel(0));
    }
    state.counters["ns_per_sample"] =
        dspbench::TimePer(static_cast<double>(frames) * static_cast<double>(state.iterations()));
}
} // namespace

BENCHMARK(BM_ArpSeqBlock)->Arg(64)->Arg(512);
BENCHMARK(BM_PeakMeterMono)->Arg(64)->Arg(512);
