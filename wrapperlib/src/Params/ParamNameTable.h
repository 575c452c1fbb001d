#pragma once
// The names of a descriptor set's parameters to their slot-free ids: an
// open-addressed table of kept texts (the descriptors' names, numbers into the
// process's text pool) and ids, so that tens of thousands of names cost one
// array of twelve bytes a name and no allocation each. Each slot keeps its
// name's hash beside it: a search reads the kept text of a slot whose hash
// matches only, not of every slot it passes.

#include "Params/InternedText.h"
#include "Params/OpenSlots.h"
#include "Params/TextHash.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Quilvane::WrapperLib
{
class ParamNameTable
{
public:
    /** Makes room for that many names without growing. */
    void reserve(std::size_t count)
    {
        std::size_t size = kFirstSize;
        while (size * 3 < count * 4)
            size *= 2;
        if (size > mSlots.size())
            Rehash(size);
    }

    /** The id of the name, or null. */
    const std::uint32_t* Find(std::string_view name) const { return Find(name, HashOf(name)); }
    /** The same with the name's HashOf already worked out. */
    const std::uint32_t* Find(std::string_view name, std::uint32_t hash) const
    {
        if (mSlots.empty())
            return nullptr;
        const std::size_t mask = mSlots.size() - 1;
        // A used slot's hash is never 0: the search stops at the first free slot.
        const Slot* const slots = mSlots.data();
        for (std::size_t at = hash & mask; slots[at].mHash != 0; at = (at + 1) & mask)
            if (slots[at].mHash == hash && slots[at].mName == name)
                return &slots[at].mId;
        return nullptr;
    }

    /** Asks the cache for the slot a search with this hash (HashOf) starts from. */
    void Prefetch(std::uint32_t hash) const
    {
        if (!mSlots.empty())
            __builtin_prefetch(&mSlots[hash & (mSlots.size() - 1)]);
    }

    /** Enters a kept name that is not in the table yet. */
    void InsertKept(const InternedText& name, std::uint32_t id) { InsertKept(name, id, HashOf(name)); }
    /** The same with the name's HashOf already worked out (a search just made). */
    void InsertKept(const InternedText& name, std::uint32_t id, std::uint32_t hash)
    {
        if ((mCount + 1) * 4 > mSlots.size() * 3)
            Rehash(mSlots.empty() ? kFirstSize : mSlots.size() * 2);
        Place({name, id, hash});
        ++mCount;
        mRevision.Renew();
    }
    /** The same for a text not kept yet: it is kept. */
    void Insert(std::string_view name, std::uint32_t id) { InsertKept(InternedText(name), id); }

    void clear()
    {
        ReleaseSlots(mSlots, mUsed);
        mCount = 0;
        mRevision.Renew();
    }
    bool empty() const { return mCount == 0; }
    std::size_t size() const { return mCount; }

    /** A number that stands for what the table answers: renewed by every entry and every
        clearing, never one another table of this process had before; a copy keeps it (it
        answers alike), a table moved from takes a new one. Ids found under a revision hold
        while the table keeps it. */
    std::uint64_t Revision() const { return mRevision.mValue; }

    /** The low 31 bits of the text's hash, with the top bit set (never 0). A table's sizes
        stay far below 2^31 slots, so the slot a name starts from is the same from these
        bits as from the whole hash. */
    static std::uint32_t HashOf(std::string_view name)
    {
        return static_cast<std::uint32_t>(HashText(name)) | 0x80000000u;
    }

private:
    struct Slot
    {
        InternedText mName;
        std::uint32_t mId = 0;
        /** The name's HashOf; 0 in a free slot. */
        std::uint32_t mHash = 0;
    };

    static constexpr std::size_t kFirstSize = 64;

    struct RevisionMark
    {
        /** Every empty table answers alike: they share revision 0 until their first change. */
        std::uint64_t mValue = 0;

        RevisionMark() = default;
        RevisionMark(const RevisionMark&) = default;
        RevisionMark& operator=(const RevisionMark&) = default;
        RevisionMark(RevisionMark&& other) noexcept : mValue(other.mValue) { other.Renew(); }
        RevisionMark& operator=(RevisionMark&& other) noexcept
        {
            mValue = other.mValue;
            other.Renew();
            return *this;
        }
        ~RevisionMark() = default;

        void Renew()
        {
            static std::atomic<std::uint64_t> last{0};
            mValue = last.fetch_add(1, std::memory_order_relaxed) + 1;
        }
    };

    void Place(const Slot& slot)
    {
        const std::size_t mask = mSlots.size() - 1;
        std::size_t at = slot.mHash & mask;
        while (mUsed[at])
            at = (at + 1) & mask;
        mSlots[at] = slot;
        mUsed[at] = true;
    }

    void Rehash(std::size_t size)
    {
        RefillSlots(mSlots, mUsed, size, [this](const Slot& slot) { Place(slot); });
    }

    std::vector<Slot> mSlots;
    std::vector<bool> mUsed;
    std::size_t mCount = 0;
    RevisionMark mRevision;
};
} // namespace Quilvane::WrapperLib
