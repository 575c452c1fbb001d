#pragma once
// Small zeroed blocks packed one after another into fresh pages, for the
// buffers modules size when they are prepared. Every voice holds all its
// alternatives, and most of their buffers are never written before the
// alternative plays: packed into pages of their own rather than spread over
// the heap between other objects, they cost no memory until then.

#include <cstddef>
#include <cstdint>

namespace Quilvane::dsp
{
/** Blocks of at most kFreshBlockMaxBytes, aligned to kFreshBlockAlignment,
    reading as zeros and never written before they are handed out. They are
    carved in order from chunks of kFreshChunkBytes fresh pages; a chunk goes
    back to the system (and reads as zeros again) when its last block is
    released. Thread-safe; not for the audio thread. */
constexpr std::size_t kFreshBlockMaxBytes = 256 * 1024;
constexpr std::size_t kFreshBlockAlignment = 64;
constexpr std::size_t kFreshChunkBytes = 1024 * 1024;

/** The blocks of each kind are carved from chunks of their own, so a page
    written for one kind brings no block of the other into memory. */
enum class FreshKind : std::uint32_t
{
    /** The buffers modules size when prepared, written when they run. */
    kBuffers,
    /** The blocks copies of a frozen parameter list take their own records
        into at their first write (ParamRecords). */
    kRecords,
};
constexpr std::uint32_t kFreshKindCount = 2;

/** A zeroed block of `bytes` (none is taken as one alignment unit); null
    when `bytes` exceeds kFreshBlockMaxBytes or no chunk can be had. */
void* AllocateFreshBlock(std::size_t bytes, FreshKind kind = FreshKind::kBuffers) noexcept;
/** Gives back a block of AllocateFreshBlock of `bytes` (as asked for there)
    and answers true: the whole pages inside it leave memory at once, the
    rest with its chunk. Answers false (and does nothing) for any other
    address, null included. */
bool ReleaseFreshBlock(void* block, std::size_t bytes) noexcept;
/** True when `block` lies in the storage AllocateFreshBlock hands out. */
bool IsFreshBlock(const void* block) noexcept;
/** FreshBlockNumber's numbers lie below this (2^30): a holder keeps one in
    30 bits, with two bits to spare for its own flags. */
constexpr std::uint32_t kFreshBlockNumberLimit = std::uint32_t(1) << 30;
/** A block of AllocateFreshBlock as a number from 1 to below
    kFreshBlockNumberLimit (its place in the storage, in alignment units,
    plus one), for a holder with no room for a second address. */
std::uint32_t FreshBlockNumber(const void* block) noexcept;
/** The block of a number of FreshBlockNumber. Takes no lock: for any thread. */
void* FreshBlockAt(std::uint32_t number) noexcept;
} // namespace Quilvane::dsp
