#pragma once
// Small helpers the oscillators share: their input channels, their random
// seeds and their fixed arrays of identically named modules.

#include "framework/ProcessContext.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <utility>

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

/** A fixed array of modules that all carry the same name. */
template <class T, std::size_t... I>
std::array<T, sizeof...(I)> NamedModules(const char* moduleName, std::index_sequence<I...>)
{
    return {{((void)I, T(moduleName))...}};
}
} // namespace Quilvane::dsp
