// Cost of the processing side's evaluation of the macro mappings: four macros
// of 32 rows each, every macro moved once per iteration, each move giving its
// destinations' values (one destination in four shared by two macros) from
// their bases through each row's curve; then the same with both parts of a
// multi holding as many rows, part 2's macros moved (the last sources the
// evaluation looks through).

#include "Macros/ParamMappingMgr.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

using namespace Quilvane::WrapperLib;

namespace
{
constexpr std::uint32_t kMacros = 4;
constexpr std::uint32_t kRows = 32;
constexpr std::uint32_t kSlotStride = 1000000;

/** Moves the four macros of slot `moved` each iteration, with the rows of `slots` slots published. */
void MoveFourMacros(benchmark::State& state, std::uint32_t slots, std::uint32_t moved)
{
    ParamMappingMgr mappings(nullptr, nullptr, nullptr);
    std::vector<MappingEntry> rows;
    for (std::uint32_t slot = 0; slot < slots; ++slot)
        for (std::uint32_t m = 0; m < kMacros; ++m)
            for (std::uint32_t r = 0; r < kRows; ++r)
            {
                const std::uint32_t destination = slot * kSlotStride + (r % 4 == 0 ? 100 + r : 1000 + m * kRows + r);
                // Each row with a new row's curve: one segment from (0, 0) to (1, 1).
                MappingCurve curve;
                curve.mActive = 1;
                curve.mX[1] = curve.mY[1] = 1.0f;
                rows.push_back({slot * kSlotStride + 6538 + m, destination, 0.1f, 0.5f, curve});
            }
    // Each destination keeps its base, which the evaluation starts from.
    for (const MappingEntry& row : rows)
        mappings.Bases().Set(row.mDestination, row.mStart);
    mappings.Published().PublishRows(rows);
    std::vector<std::pair<std::uint32_t, float>> out;
    out.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    float value = 0.0f;
    for (auto _ : state)
    {
        for (std::uint32_t m = 0; m < kMacros; ++m)
        {
            out.clear();
            mappings.Published().CollectMappedValues(moved, moved * kSlotStride + 6538 + m, value, out);
            benchmark::DoNotOptimize(out.data());
        }
        value = value > 0.99f ? 0.0f : value + 0.01f;
    }
    state.SetItemsProcessed(state.iterations() * kMacros * kRows);
}

void BM_FourMacrosOfThirtyTwoRows(benchmark::State& state)
{
    MoveFourMacros(state, 1, 0);
}
BENCHMARK(BM_FourMacrosOfThirtyTwoRows);

void BM_FourMacrosOfThirtyTwoRowsOfPartTwoBesideTheOtherSlots(benchmark::State& state)
{
    MoveFourMacros(state, 3, 2);
}
BENCHMARK(BM_FourMacrosOfThirtyTwoRowsOfPartTwoBesideTheOtherSlots);
} // namespace
