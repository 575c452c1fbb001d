// The parameter input's blocks after a restored state that played beside a host sending its whole
// parameter set: every engine id the host moved while the state played is sent again after the
// state's last value, in the order the host gave them, over two blocks (more ids than one block's
// list). Timed: one of those two blocks (SetUpParams of slot 0), the host's ids given in id order
// or shuffled. The blocks before them (the state beside the host's values, its last values) are
// not timed.

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParameterDescriptor.h"
#include "Processing/PlugInHandler.h"
#include "Processing/PlugInsManager.h"
#include "Processing/ProcessDataManager.h"

#include "FakeProcessor.h"
#include "HostFakes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace Quilvane::WrapperLib;

namespace
{
// An instrument index no other program of the process uses; ids 0 to kMoved - 1 are the ones the
// host moves (about the product's parameter count), kMoved one it leaves alone.
constexpr std::uint32_t kInstrument = 917;
constexpr std::uint32_t kMoved = 20178;
constexpr std::uint32_t kParameters = kMoved + 1;
constexpr std::uint32_t kHostBlocks = 3;

class Controller : public IProcessDataController
{
public:
    std::int32_t GetSlotInstrumentId(std::uint32_t slot) const override
    {
        return slot == 0 ? static_cast<std::int32_t>(kInstrument) : 0;
    }
    float GetParamNormalized(std::uint32_t) const override { return 0.0f; }
};

void EnsureDescriptors()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    InstrumentParamDescArray& registry = *InstrumentParamDescArray::GetInstance();
    registry.EnsureDescriptorSet(kInstrument);
    ParameterDescriptors& set = registry.GetSlotDescriptors(kInstrument);
    for (std::uint32_t index = 0; index < kParameters; ++index)
    {
        ParameterDescriptor descriptor;
        descriptor.mName = "P" + std::to_string(index);
        set.AddDescriptor(ParameterDescriptors::TargetList::kVst, descriptor, index);
        set.SetDescriptorPlugInsBinding(index, std::nullopt, index);
    }
}

/** range(0): 0 the host's ids in id order, 1 shuffled; range(1): the resend's block timed (0, 1). */
void BM_ResendAfterARestoredState(benchmark::State& state)
{
    const bool shuffled = state.range(0) != 0;
    const auto timedBlock = static_cast<int>(state.range(1));
    EnsureDescriptors();
    testsupport::FakeFactory factory{9};
    factory.mParameterCount = kParameters;
    PlugInHandler handler("Fake", static_cast<std::int32_t>(kInstrument), &factory, nullptr);
    if (!handler.Initialize(false))
    {
        state.SkipWithError("the handler did not initialise");
        return;
    }
    const float rate = 48000.0f;
    handler.SetUpProcessing(&rate);
    Controller controller;
    PlugInsManager plugIns;
    plugIns.GetMainSlots().resize(1);
    OutputMidiManager midi;
    midi.StopSendThread();
    auto manager = std::make_unique<ProcessDataManager>();
    manager->SetUp(&controller, &plugIns, &midi);
    auto record = std::make_unique<ProcessDataWithBuffers>();

    // The host's blocks beside the state: each id once, a third of them a block.
    std::vector<std::uint32_t> order(kMoved);
    for (std::uint32_t id = 0; id < kMoved; ++id)
        order[id] = id;
    if (shuffled)
        std::shuffle(order.begin(), order.end(), std::mt19937(145));
    std::vector<testsupport::HostParamChanges> hostBlocks(kHostBlocks);
    for (std::uint32_t index = 0; index < kMoved; ++index)
        hostBlocks[index * kHostBlocks / kMoved].mQueues.emplace_back(
            ParamIdInSlot(order[index], 0),
            std::vector<std::pair<Steinberg::int32, double>>{{0, 0.5 + 0.25 * (order[index] % 2)}});
    // The state: the untouched id as often as the host's blocks play it beside their values (the
    // host's share of each list is half), every id (left out: the host gave each a value), then
    // the untouched id again, a whole list of it: the state's last block holds its values alone.
    constexpr std::size_t kList = ProcessDataCapacity::kParameterInput;
    std::vector<ParameterInputEntry> values(kHostBlocks * (kList / 2 - 1),
                                            {static_cast<std::int32_t>(kInstrument), kMoved, 0.25f});
    for (std::uint32_t id = 0; id < kMoved; ++id)
        values.push_back({static_cast<std::int32_t>(kInstrument), static_cast<std::int32_t>(id), 0.25f});
    values.insert(values.end(), kList - 1, {static_cast<std::int32_t>(kInstrument), kMoved, 0.375f});

    std::size_t sent = 0;
    const auto block = [&](Steinberg::Vst::IParameterChanges* changes) {
        record->parametersIn.count = 0;
        manager->SetUpParams(changes, *record, 0, handler);
    };
    // One round: the state beside the host's blocks, its last values, the two blocks sending the
    // host's values again (`timing`, when given, times the one asked for), one block with no state.
    const auto round = [&](benchmark::State* timing) {
        manager->PublishParameterSnapshot(0, static_cast<std::int32_t>(kInstrument), values);
        for (testsupport::HostParamChanges& changes : hostBlocks)
        {
            block(&changes);
            manager->timerCallback();
        }
        block(nullptr);
        manager->timerCallback();
        const SlotQueues& queues = manager->GetSlotQueues(0);
        if (queues.mPlayingSnapshot == nullptr || queues.mSnapshotCursor != values.size() ||
            record->parametersIn.count != kList - 1)
            return false;
        for (int resend = 0; resend < 2; ++resend)
        {
            if (timing != nullptr && resend == timedBlock)
                timing->ResumeTiming();
            block(nullptr);
            if (timing != nullptr && resend == timedBlock)
            {
                timing->PauseTiming();
                sent += record->parametersIn.count;
            }
            manager->timerCallback();
        }
        block(nullptr);
        manager->timerCallback();
        return true;
    };
    // A first round untimed: the pages the tables take are written once per instance.
    if (!round(nullptr))
    {
        state.SkipWithError("the state's last block holds more than its values");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        round(&state);
        state.ResumeTiming();
    }
    state.counters["entries"] = benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kAvgIterations);
    if (manager->GetSlotQueues(0).mPlayingSnapshot != nullptr)
        state.SkipWithError("the state did not end");
}
BENCHMARK(BM_ResendAfterARestoredState)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"shuffled", "block"})
    ->Iterations(300) // each runs the blocks before the one timed as well
    ->Unit(benchmark::kMicrosecond);
} // namespace
