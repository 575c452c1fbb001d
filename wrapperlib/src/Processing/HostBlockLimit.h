#pragma once
// The longest block a host may hand the plug-in. Every buffer that holds a
// whole host block (the mixer's mix and silence buffers, the feedback
// buffers of each processor) holds this many frames, in fresh pages: only the
// frames a block really reaches come into memory. The processing set-up
// refuses a larger maximum block size, so no block is ever played as silence
// for its length.

#include <cstdint>

namespace Quilvane::WrapperLib
{
inline constexpr std::uint32_t kLargestHostBlock = 65536;
} // namespace Quilvane::WrapperLib
