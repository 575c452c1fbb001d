#include "arp/ArpSeqTables.h"

namespace Quilvane::engine::arptables
{
namespace
{
constexpr std::uint32_t kTicksPerBar = 16;

/** Entries 1 to 25 of the scale table. */
constexpr ScaleEntry kScales[25] = {
    {0xAB5, {6, 1, 3, 1, 4, 2, 1, 4, 1, 2, 1, 3}, false}, // 1
    {0x5AD, {6, 1, 3, 4, 1, 2, 1, 4, 3, 1, 3, 1}, false}, // 2
    {0x9AD, {6, 1, 3, 4, 1, 2, 1, 4, 3, 1, 1, 3}, false}, // 3
    {0xAAD, {6, 1, 2, 4, 1, 2, 1, 4, 1, 3, 1, 3}, false}, // 4
    {0x5AD, {6, 1, 2, 5, 1, 2, 1, 5, 2, 1, 3, 1}, true},  // 5
    {0xAD5, {6, 1, 2, 1, 4, 1, 4, 4, 1, 2, 1, 2}, false}, // 6
    {0x6B5, {6, 1, 2, 1, 4, 3, 1, 4, 1, 2, 4, 1}, false}, // 7
    {0x6AD, {6, 1, 2, 4, 1, 2, 1, 4, 1, 4, 3, 1}, false}, // 8
    {0x5AB, {6, 4, 1, 4, 1, 2, 1, 4, 2, 1, 3, 1}, false}, // 9
    {0x56B, {6, 4, 1, 4, 1, 2, 4, 1, 2, 1, 3, 1}, false}, // 10
    {0x295, {6, 1, 4, 1, 5, 1, 1, 5, 1, 4, 1, 1}, false}, // 11
    {0x4A9, {6, 1, 1, 5, 1, 4, 1, 5, 1, 1, 4, 1}, false}, // 12
    {0x4E9, {6, 1, 1, 5, 1, 4, 3, 5, 1, 1, 4, 3}, false}, // 13
    {0x081, {6, 1, 1, 1, 1, 1, 1, 6, 1, 1, 1, 1}, false}, // 14
    {0x5AB, {6, 5, 1, 4, 1, 2, 1, 5, 2, 1, 4, 1}, true},  // 15
    {0x4A3, {6, 5, 1, 1, 1, 3, 1, 5, 1, 1, 5, 1}, true},  // 16
    {0x5AB, {6, 3, 1, 3, 1, 2, 1, 3, 2, 1, 3, 1}, true},  // 17
    {0x5A9, {6, 1, 1, 2, 1, 4, 1, 5, 4, 1, 4, 1}, true},  // 18
    {0x249, {6, 1, 1, 4, 1, 1, 4, 1, 1, 4, 1, 1}, true},  // 19
    {0x4B3, {6, 4, 1, 1, 5, 4, 1, 2, 1, 1, 4, 1}, true},  // 20
    {0x6CD, {6, 1, 4, 2, 1, 1, 2, 4, 1, 4, 2, 1}, true},  // 21
    {0x295, {6, 1, 6, 1, 5, 1, 1, 5, 1, 5, 1, 1}, true},  // 22
    {0x18D, {6, 1, 4, 3, 1, 1, 1, 4, 3, 1, 1, 1}, true},  // 23
    {0x6BD, {6, 1, 2, 3, 3, 2, 1, 4, 1, 3, 4, 1}, true},  // 24
    {0x4E9, {6, 1, 1, 5, 1, 4, 5, 4, 1, 1, 2, 1}, true},  // 25
};

template <std::size_t N>
std::uint32_t PeriodOf(const std::array<float, N>& bars, std::uint32_t index)
{
    return index < N ? static_cast<std::uint32_t>(bars[index] * static_cast<float>(kTicksPerBar)) : 0u;
}
} // namespace

const std::vector<float>& ClockRates()
{
    static const std::vector<float> rates = {1.0f / 2, 1.0f / 4, 1.0f / 8, 1.0f / 16, 1.0f / 32, 1.0f / 64};
    return rates;
}

const std::array<float, 6> kRealignBars = {0.0f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};
const std::array<float, 9> kRandomizeBars = {0.0f, 0.0625f, 0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};
const std::array<std::uint32_t, 7> kRepeatCycles = {4294967295u, 1, 2, 3, 4, 6, 8};

std::uint32_t RealignPeriod(std::uint32_t index)
{
    return PeriodOf(kRealignBars, index);
}

std::uint32_t RandomizePeriod(std::uint32_t index)
{
    return PeriodOf(kRandomizeBars, index);
}

std::uint32_t CycleLimit(std::uint32_t index)
{
    return index < kRepeatCycles.size() ? kRepeatCycles[index] : kRepeatCycles[0];
}

ScaleEntry ScaleFor(std::uint32_t index, std::uint16_t userMask, const std::array<std::int32_t, 12>& currentWeights)
{
    if (index == kUserScale)
        return {static_cast<std::uint16_t>(userMask & 0xFFF), currentWeights, true};
    if (index >= 1 && index <= 25)
        return kScales[index - 1];
    return {0xFFF, {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}, false};
}
} // namespace Quilvane::engine::arptables
