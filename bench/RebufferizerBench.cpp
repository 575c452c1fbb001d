// The rebufferizer's own cost per host block: cutting blocks of several sizes
// into 48-frame slices for a processor that only copies its input, with four
// automated parameters (two points each) and two MIDI notes per block.

#include "Processing/Rebufferizer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace Quilvane::WrapperLib;

namespace
{
std::int32_t CopySlice(void*, QuilvaneProcessData* slice)
{
    for (std::uint32_t channel = 0; channel < slice->outputCount; ++channel)
        std::memcpy(slice->outputs[channel], slice->inputs[channel], slice->frameCount * sizeof(float));
    return 1;
}

float NoValue(void*, std::int32_t)
{
    return 0.0f;
}

void BM_RebufferizeBlock(benchmark::State& state)
{
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    Quilvane::Processor::Info_V6 info{};
    info.outputCount = 2;
    info.inputCount = 2;
    info.auxiliaryCount = 1;
    info.sliceSize = 48;
    info.interfaceLevel = 9;
    Rebufferizer rebufferizer;
    rebufferizer.SetUp(info, 0);

    std::vector<float> input(frames, 0.25f);
    std::vector<float> output[2] = {std::vector<float>(frames), std::vector<float>(frames)};
    std::vector<float> feedback(4096);
    float* inputs[2] = {input.data(), input.data()};
    float* outputs[2] = {output[0].data(), output[1].data()};
    float* feedbacks[1] = {feedback.data()};
    ProcessDataWithBuffers record;
    record.inputs = inputs;
    record.outputs = outputs;
    record.inputCount = 2;
    record.outputCount = 2;
    record.auxiliaryBuffers = feedbacks;
    record.auxiliaryCount = 1;
    record.frameCount = frames;
    record.sampleRate = 48000.0f;

    float value = 0.0f;
    for (auto _ : state)
    {
        ParameterChange* points = record.ParameterInputStorage();
        for (std::int32_t id = 0; id < 4; ++id)
        {
            points[2 * id] = {id, 0, value};
            points[2 * id + 1] = {id, static_cast<std::int32_t>(frames - 1), 1.0f - value};
        }
        record.parametersIn.count = 8;
        record.MidiInputStorage()[0] = MakeMidiRecord(0x90, 60, 100, 0);
        record.MidiInputStorage()[1] = MakeMidiRecord(0x80, 60, 0, static_cast<std::int32_t>(frames / 2));
        record.midiIn.count = 2;
        record.midiOut.count = 0;
        record.parametersOut.count = 0;
        benchmark::DoNotOptimize(rebufferizer.Process(record, nullptr, &NoValue, nullptr, &CopySlice));
        value = value > 0.9f ? 0.0f : value + 0.01f;
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_RebufferizeBlock)->Arg(32)->Arg(64)->Arg(128)->Arg(512)->Arg(1024);
} // namespace
