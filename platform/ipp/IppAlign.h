#pragma once
// Alignment helpers shared by the layer's sources (not part of its interface).

#include <cstddef>
#include <cstdint>

namespace Quilvane::ipp
{
/** Every buffer of the layer starts on this boundary (a cache line, enough
    for any vector width). */
inline constexpr std::size_t kAlignment = 64;

/** n rounded up to a multiple of kAlignment. */
constexpr std::size_t AlignSize(std::size_t n)
{
    return (n + kAlignment - 1) & ~(kAlignment - 1);
}

/** The first kAlignment boundary at or after p. Callers size their memory
    with kAlignment bytes of slack so that the record fits after it. */
inline std::uint8_t* AlignPointer(std::uint8_t* p)
{
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    return p + ((kAlignment - (address % kAlignment)) % kAlignment);
}
} // namespace Quilvane::ipp
