#pragma once
// Small helpers the oscillators share: their input channels and their random
// seeds.

#include "framework/ProcessContext.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace Quilvane::dsp
{
/** How many of at most `most` input channels from `first` on the context has. */
inline std::uint32_t ChannelsFrom(const ProcessContext& context, std::uint32_t first, std::uint32_t most)
{
    return context.inputs != nullptr && context.inputCount > first ? std::min(most, context.inputCount - first) : 0;
}

/** A seed from the wall clock. */
inline std::uint32_t ClockSeed()
{
    const auto count = std::chrono::system_clock::now().time_since_epoch().count();
    return static_cast<std::uint32_t>(count);
}
} // namespace Quilvane::dsp
