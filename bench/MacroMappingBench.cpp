// Cost of the processing side's evaluation of the macro mappings: four macros
// of 32 rows each, every macro moved once per iteration, each move giving its
// destinations' values (one destination in four shared by two macros) through
// each row's curve.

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

void BM_FourMacrosOfThirtyTwoRows(benchmark::State& state)
{
    ParamMappingMgr mappings(nullptr, nullptr, nullptr);
    std::vector<MappingEntry> rows;
    for (std::uint32_t m = 0; m < kMacros; ++m)
        for (std::uint32_t r = 0; r < kRows; ++r)
        {
            const std::uint32_t destination = r % 4 == 0 ? 100 + r : 1000 + m * kRows + r;
            // Each row with a new row's curve: one segment from (0, 0) to (1, 1).
            MappingCurve curve;
            curve.mActive = 1;
            curve.mX[1] = curve.mY[1] = 1.0f;
            rows.push_back({6538 + m, destination, 0.1f, 0.5f, curve});
        }
    mappings.PublishRows(rows);
    std::vector<std::pair<std::uint32_t, float>> out;
    out.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    float value = 0.0f;
    for (auto _ : state)
    {
        for (std::uint32_t m = 0; m < kMacros; ++m)
        {
            out.clear();
            mappings.CollectMappedValues(0, 6538 + m, value, out);
            benchmark::DoNotOptimize(out.data());
        }
        value = value > 0.99f ? 0.0f : value + 0.01f;
    }
    state.SetItemsProcessed(state.iterations() * kMacros * kRows);
}
BENCHMARK(BM_FourMacrosOfThirtyTwoRows);
} // namespace
