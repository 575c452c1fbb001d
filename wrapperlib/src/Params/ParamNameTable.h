#pragma once
// The names of a descriptor set's parameters to their slot-free ids: an
// open-addressed table of views of texts that outlive it (the descriptors'
// kept names), so that tens of thousands of names cost one array and no
// allocation each.

#include <cstddef>
#include <cstdint>
#include <functional>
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
    const std::uint32_t* Find(std::string_view name) const
    {
        if (mSlots.empty())
            return nullptr;
        const std::size_t mask = mSlots.size() - 1;
        for (std::size_t at = std::hash<std::string_view>{}(name)&mask; mSlots[at].Used(); at = (at + 1) & mask)
            if (mSlots[at].Name() == name)
                return &mSlots[at].mId;
        return nullptr;
    }

    /** Enters a name that is not in the table yet; the text must outlive the table's use of it. */
    void Insert(std::string_view name, std::uint32_t id)
    {
        if ((mCount + 1) * 4 > mSlots.size() * 3)
            Rehash(mSlots.empty() ? kFirstSize : mSlots.size() * 2);
        // A view without characters still names a place: the empty text.
        Place({name.data() != nullptr ? name.data() : "", static_cast<std::uint32_t>(name.size()), id});
        ++mCount;
    }

    void clear()
    {
        mSlots.clear();
        mSlots.shrink_to_fit();
        mCount = 0;
    }
    bool empty() const { return mCount == 0; }
    std::size_t size() const { return mCount; }

private:
    /** A view cut to sixteen bytes: a set's names are far shorter than 4 GB. */
    struct Slot
    {
        const char* mData = nullptr;
        std::uint32_t mSize = 0;
        std::uint32_t mId = 0;

        bool Used() const { return mData != nullptr; }
        std::string_view Name() const { return {mData, mSize}; }
    };

    static constexpr std::size_t kFirstSize = 64;

    void Place(const Slot& slot)
    {
        const std::size_t mask = mSlots.size() - 1;
        std::size_t at = std::hash<std::string_view>{}(slot.Name()) & mask;
        while (mSlots[at].Used())
            at = (at + 1) & mask;
        mSlots[at] = slot;
    }

    void Rehash(std::size_t size)
    {
        std::vector<Slot> old(size);
        old.swap(mSlots);
        for (const Slot& slot : old)
            if (slot.Used())
                Place(slot);
    }

    std::vector<Slot> mSlots;
    std::size_t mCount = 0;
};
} // namespace Quilvane::WrapperLib
