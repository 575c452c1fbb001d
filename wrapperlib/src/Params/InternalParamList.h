#pragma once
// A slot's internal parameter objects, by index, side by side in one block made
// as large as the slot's instrument asks. An instance holds some 18,000 of
// them: a list of their addresses beside the objects would cost eight bytes
// each again. Objects never move while they live (listeners and the slot's
// lookups hold their addresses), so the block is not grown: `reserve` sizes it
// while the list is empty. Message thread only, as the slot's records.

#include "Params/InternalParam.h"
#include "Sanitizers.h"

#include <cstddef>
#include <new>
#include <stdexcept>
#include <utility>

#if defined(ORVELLA_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace Quilvane::WrapperLib
{
class InternalParamList
{
public:
    InternalParamList() noexcept = default;
    ~InternalParamList() { Release(); }
    InternalParamList(const InternalParamList&) = delete;
    InternalParamList& operator=(const InternalParamList&) = delete;
    InternalParamList(InternalParamList&& other) noexcept { Swap(other); }
    InternalParamList& operator=(InternalParamList&& other) noexcept
    {
        if (this != &other)
        {
            Release();
            Swap(other);
        }
        return *this;
    }
    friend void swap(InternalParamList& a, InternalParamList& b) noexcept { a.Swap(b); }

    std::size_t size() const noexcept { return mSize; }
    bool empty() const noexcept { return mSize == 0; }
    std::size_t capacity() const noexcept { return mCapacity; }
    /** The parameter at `index` (below size()). */
    InternalParam* operator[](std::size_t index) const noexcept { return Slot(index); }

    /** Room for `count` parameters, taken while the list is empty (a block of that
        size replaces the one held); a list holding parameters refuses to grow
        (std::logic_error) and keeps its block for a smaller count. */
    void reserve(std::size_t count)
    {
        if (count <= mCapacity)
            return;
        if (mSize != 0)
            throw std::logic_error("InternalParamList: the parameters' block cannot grow while they live");
        Release();
        mBlock = static_cast<InternalParam*>(
            ::operator new (count * sizeof(InternalParam), std::align_val_t{alignof(InternalParam)}));
        mCapacity = count;
        MarkUnusable(0, mCapacity);
    }

    /** Makes the next parameter in place; std::length_error when the block is full. */
    template <class... Arguments>
    InternalParam& emplace_back(Arguments&&... arguments)
    {
        if (mSize == mCapacity)
            throw std::length_error("InternalParamList: more parameters than reserved");
        MarkUsable(mSize, 1);
        try
        {
            ::new (static_cast<void*>(Slot(mSize))) InternalParam(std::forward<Arguments>(arguments)...);
        }
        catch (...)
        {
            MarkUnusable(mSize, 1);
            throw;
        }
        return *Slot(mSize++);
    }

    /** Destroys every parameter, the last first; the block stays for the next ones. */
    void clear() noexcept
    {
        while (mSize != 0)
        {
            --mSize;
            Slot(mSize)->~InternalParam();
            MarkUnusable(mSize, 1);
        }
    }

private:
    InternalParam* Slot(std::size_t index) const noexcept { return mBlock + index; }

    void Release() noexcept
    {
        clear();
        if (mBlock != nullptr)
        {
            MarkUsable(0, mCapacity);
            ::operator delete (mBlock, std::align_val_t{alignof(InternalParam)});
        }
        mBlock = nullptr;
        mCapacity = 0;
    }

    void Swap(InternalParamList& other) noexcept
    {
        std::swap(mBlock, other.mBlock);
        std::swap(mSize, other.mSize);
        std::swap(mCapacity, other.mCapacity);
    }

    // Under the address checker, places not holding a live parameter are marked
    // unreadable, so a use after a parameter went is reported as it was when each
    // parameter was a heap block of its own.
    void MarkUnusable([[maybe_unused]] std::size_t first, [[maybe_unused]] std::size_t count) const noexcept
    {
#if defined(ORVELLA_ADDRESS_SANITIZER)
        ASAN_POISON_MEMORY_REGION(Slot(first), count * sizeof(InternalParam));
#endif
    }
    void MarkUsable([[maybe_unused]] std::size_t first, [[maybe_unused]] std::size_t count) const noexcept
    {
#if defined(ORVELLA_ADDRESS_SANITIZER)
        ASAN_UNPOISON_MEMORY_REGION(Slot(first), count * sizeof(InternalParam));
#endif
    }

    InternalParam* mBlock = nullptr;
    std::size_t mSize = 0;
    std::size_t mCapacity = 0;
};
} // namespace Quilvane::WrapperLib
