#pragma once
// The macro sources whose bent curves the processing side applies again: one table
// for each part slot's pass, holding at a source's key (its place among its slot's
// sources) the source's id. The message thread marks a source; the slot's pass takes
// the marks and puts back one it could not send, for the next block. A flag per pass,
// set after a mark is made or put back and taken before the table is read, lets a
// pass that finds it clear skip the table. Lock-free on both threads.

#include "Macros/MappingSnapshot.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Quilvane::WrapperLib
{
class ReappliedSources
{
public:
    static constexpr std::uint32_t kSlots = 3;
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    /** No mark in any table. */
    ReappliedSources();
    ReappliedSources(const ReappliedSources&) = delete;
    ReappliedSources& operator=(const ReappliedSources&) = delete;

    /** Marks `source` (at `key`) for the pass of `slot`; nothing beyond the slots. */
    void Mark(std::uint32_t slot, std::size_t key, std::uint32_t source);
    /** Drops the marks of the sources of `sourcesSlot` from every pass (its record changes). */
    void ForgetSourcesOf(std::uint32_t sourcesSlot);
    /** Whether the pass of `slot` may hold a mark; clears the flag (false beyond the slots). */
    bool TakeFlag(std::uint32_t slot);
    /** The source marked at `key` for the pass of `slot`, left in place; kNone for none. */
    std::uint32_t Peek(std::uint32_t slot, std::size_t key) const { return mTables[slot][key].load(); }
    /** Takes the mark at `key` for the pass of `slot`; kNone for none. */
    std::uint32_t Take(std::uint32_t slot, std::size_t key) { return mTables[slot][key].exchange(kNone); }
    /** Puts back a mark taken and not sent, unless a newer one was made meanwhile. */
    void PutBack(std::uint32_t slot, std::size_t key, std::uint32_t source);

private:
    std::array<std::array<std::atomic<std::uint32_t>, MappingSnapshot::kMaxSources>, kSlots> mTables{};
    std::array<std::atomic<bool>, kSlots> mMarked{};
};
} // namespace Quilvane::WrapperLib
