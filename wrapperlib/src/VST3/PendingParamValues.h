#pragma once
// The latest float value, with its change source, of each parameter that a
// thread other than the message thread has set, kept in the parameter's own
// place until the message thread takes it. Storing is lock-free and never
// allocates, so any thread may store, the audio thread included. However many
// changes arrive, a parameter holds one value (the latest), and one pass of
// the message thread takes everything pending.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "Memory/FreshPages.h"

namespace Quilvane::WrapperLib
{
class PendingParamValues
{
public:
    /** The outcome of a store. */
    enum class Stored
    {
        kQueued,      // kept; a pass of the message thread is already due
        kQueuedFirst, // kept; no pass was due: the caller asks for one
        kNoRoom       // an id or source outside the table: the caller sends the value its own way
    };

    /** Host parameters and internal parameters each slot has room for. */
    static constexpr std::uint32_t kSlots = 3;
    static constexpr std::uint32_t kHostPerSlot = 8192;
    static constexpr std::uint32_t kInternalPerSlot = 32768;

    PendingParamValues();

    /** Any thread: makes the value the parameter's pending one, replacing an older one.
        kQueuedFirst when no pass has been asked for since the last one began. A store with
        `asksForPass` false (the audio thread's, which posts nothing: the message thread's ticks
        look at IsDrainDue) answers kQueued and leaves the asking to the next store. */
    Stored Store(std::uint32_t id, float value, std::int32_t source, bool asksForPass = true);

    /** True when something was stored since the last pass began. */
    bool IsDrainDue() const { return mDrainDue.load(std::memory_order_acquire); }

    /** Message thread: hands every pending value once to `apply(id, value, source)`, in id order
        within a slot; answers how many. A value stored while the pass runs is taken by it or by
        the next pass, never by both. */
    template <class Apply>
    std::size_t Drain(Apply&& apply);

private:
    static constexpr std::uint32_t kPerSlot = kHostPerSlot + kInternalPerSlot;
    static constexpr std::uint32_t kEntries = kSlots * kPerSlot;
    static constexpr std::uint32_t kWords = kEntries / 64;
    /** Set in an entry while its value waits; the low bits below it hold the source. */
    static constexpr std::uint64_t kPending = 0x80000000u;

    static std::uint32_t IdOfEntry(std::uint32_t entry);

    /** Per parameter: the float's bits above, the pending mark and the source below. */
    FreshArray<std::atomic<std::uint64_t>> mValues;
    /** One bit per parameter whose value waits for a pass. */
    FreshArray<std::atomic<std::uint64_t>> mDirty;
    std::atomic<bool> mDrainDue{false};
    /** A store's caller has asked for a pass since the last one began. */
    std::atomic<bool> mPassAsked{false};
};

template <class Apply>
std::size_t PendingParamValues::Drain(Apply&& apply)
{
    // Cleared before the scan: a store that finds them clear afterwards asks for another pass.
    mPassAsked.store(false, std::memory_order_release);
    if (!mDrainDue.exchange(false, std::memory_order_acq_rel))
        return 0;
    std::size_t taken = 0;
    for (std::uint32_t word = 0; word < kWords; ++word)
    {
        if (mDirty[word].load(std::memory_order_relaxed) == 0)
            continue;
        std::uint64_t bits = mDirty[word].exchange(0, std::memory_order_acq_rel);
        while (bits != 0)
        {
            const auto bit = static_cast<std::uint32_t>(__builtin_ctzll(bits));
            bits &= bits - 1;
            const std::uint32_t entry = word * 64 + bit;
            const std::uint64_t packed = mValues[entry].fetch_and(~kPending, std::memory_order_acq_rel);
            if ((packed & kPending) == 0)
                continue;
            const auto valueBits = static_cast<std::uint32_t>(packed >> 32);
            float value = 0.0f;
            std::memcpy(&value, &valueBits, sizeof value);
            apply(IdOfEntry(entry), value, static_cast<std::int32_t>(packed & (kPending - 1)));
            ++taken;
        }
    }
    return taken;
}
} // namespace Quilvane::WrapperLib
