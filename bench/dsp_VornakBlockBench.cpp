// One block of the top-level processor through the processor interface: the
// control pass, notes held on 16 voices, expression, the layers rendered on
// the audio thread alone or spread over the render workers, the master stage
// and (editor open) the feedback. Measures the processor's own work around
// the sound modules.

#include "processor/DsplibProcessor.h"
#include "processor/Vornak.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

using namespace Quilvane::Processor;

namespace
{
void BlockWithVoices(benchmark::State& state)
{
    const bool multicore = state.range(0) != 0;
    const auto voices = static_cast<std::uint8_t>(state.range(1));
    auto processor = std::unique_ptr<DsplibProcessor<Vornak>>(DsplibProcessor<Vornak>::Create());
    processor->Initialize(nullptr);
    const float rate = 48000.0f;
    processor->SetupProcessing(&rate);
    const std::uint32_t frames = processor->GetSliceSize(rate);
    std::array<std::vector<float>, 2> outputs{std::vector<float>(frames), std::vector<float>(frames)};
    std::array<std::vector<float>, 4> auxiliary;
    std::array<float*, 2> outputPointers{outputs[0].data(), outputs[1].data()};
    std::array<float*, 4> auxiliaryPointers{};
    for (std::size_t i = 0; i < auxiliary.size(); ++i)
    {
        auxiliary[i].assign(frames, 0.0f);
        auxiliaryPointers[i] = auxiliary[i].data();
    }
    QuilvaneProcessData data{};
    data.outputs = outputPointers.data();
    data.outputCount = 2;
    data.auxiliaryBuffers = auxiliaryPointers.data();
    data.auxiliaryCount = 4;
    data.frameCount = frames;
    for (const auto& [id, value] : std::vector<std::pair<std::uint32_t, float>>{{kPolyphonyId, 1.0f},
                                                                                {kMasterTuneId, 0.5f},
                                                                                {kPitchBendId, 0.5f},
                                                                                {kGuiVisibleId, 1.0f},
                                                                                {kMulticoreId, multicore ? 1.0f : 0.0f},
                                                                                {kPresetLoadingId, 1.0f},
                                                                                {kPresetLoadingId, 0.0f}})
        processor->SetParameterValue(id, value);
    processor->ClearEvents();
    for (std::uint8_t key = 0; key < voices; ++key)
    {
        const MidiRecord note{{0x90, static_cast<std::uint8_t>(40 + key), 100}, 0, 0, 3};
        processor->QueueMidiMessage(&note);
    }
    processor->Process(&data);

    float bend = 0.0f;
    for (auto _ : state)
    {
        processor->ClearEvents();
        bend = bend > 0.99f ? 0.0f : bend + 0.01f;
        processor->SetParameterValue(kPitchBendId, bend);
        processor->Process(&data);
        const ParameterChange* changes = nullptr;
        const DataPacket* packets = nullptr;
        std::int32_t count = 0;
        processor->TakeParameterChanges(&changes, &count);
        processor->TakeDataPackets(&packets, &count);
        benchmark::DoNotOptimize(outputs[0].data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
    processor->Terminate();
}
} // namespace

BENCHMARK(BlockWithVoices)->ArgsProduct({{0, 1}, {1, 4, 16}})->ArgNames({"multicore", "voices"});
