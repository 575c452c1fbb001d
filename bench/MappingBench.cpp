// Cost of the potard mapping conversions the engine runs per parameter:
// position -> value (GetValue) and value -> position (GetPosition) through a
// holder, for a few representative kinds, and the block form per value.

#include "PotardMappingUtils.h"
#include "TablePotardMapping.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Quilvane::MappingTools;

namespace
{
constexpr int kInputs = 256;

std::vector<float> Positions()
{
    std::vector<float> positions(kInputs);
    for (int i = 0; i < kInputs; ++i)
        positions[static_cast<std::size_t>(i)] = static_cast<float>(i) / (kInputs - 1);
    return positions;
}

const TablePotardMapping& Table()
{
    static const TablePotardMapping table([] {
        std::vector<float> values;
        for (int i = 0; i < 33; ++i)
            values.push_back(20.0f * static_cast<float>(i * i + 1));
        return values;
    }());
    return table;
}

// The holders under test, by benchmark argument.
PotardMapping MakeHolder(int kind)
{
    switch (kind)
    {
    case 0:
        return CreatePotardMapping(1, -1, 0.0f, 10.0f, 1.0f, 0.5f); // linear
    case 1:
        return CreatePotardMapping(4, -1, 20.0f, 20000.0f, 7.1f, 0.5f); // exponential (cutoff)
    case 2:
        return CreatePotardMapping(16, -1, 0.0f, 1.0f, 20.0f, 121.0f); // semitones to Hz (exp2/log2)
    default:
    {
        PotardMapping holder;
        holder.SetCustomMapping(Table()); // table of 33 entries
        return holder;
    }
    }
}

const char* KindName(int kind)
{
    static const char* names[] = {"linear", "exponential", "semitones", "table"};
    return names[kind];
}

// Converts the inputs one at a time, round and round.
template <class Convert>
void RunConversions(benchmark::State& state, const std::vector<float>& inputs, Convert convert)
{
    std::size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(convert(inputs[i]));
        i = (i + 1) % inputs.size();
    }
    state.SetLabel(KindName(static_cast<int>(state.range(0))));
}

void BM_GetValue(benchmark::State& state)
{
    const PotardMapping holder = MakeHolder(static_cast<int>(state.range(0)));
    RunConversions(state, Positions(), [&](float position) { return holder.GetValue(position); });
}

void BM_GetPosition(benchmark::State& state)
{
    const PotardMapping holder = MakeHolder(static_cast<int>(state.range(0)));
    std::vector<float> values = Positions();
    for (float& value : values)
        value = holder.GetValue(value);
    RunConversions(state, values, [&](float value) { return holder.GetPosition(value); });
}

// One block of 64 positions mapped in place; reported per value.
void BM_MapBlock(benchmark::State& state)
{
    const PotardMapping holder = MakeHolder(static_cast<int>(state.range(0)));
    const std::vector<float> positions = Positions();
    alignas(16) float block[64];
    for (auto _ : state)
    {
        std::copy(positions.begin(), positions.begin() + 64, block);
        holder.GetMapping().MapBlock(block, 64);
        benchmark::DoNotOptimize(block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 64);
    state.SetLabel(KindName(static_cast<int>(state.range(0))));
}
} // namespace

BENCHMARK(BM_GetValue)->DenseRange(0, 3);
BENCHMARK(BM_GetPosition)->DenseRange(0, 3);
BENCHMARK(BM_MapBlock)->DenseRange(0, 3);
