#pragma once
// A list whose elements never move: they live in blocks of a fixed number of
// elements, so appending keeps every pointer and reference to the earlier ones
// valid, as a deque does. Unlike a deque of large elements (which gives each
// element a heap node of its own), one allocation holds a whole block, and
// releasing the list frees a block at a time.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace Quilvane::WrapperLib
{
template <class T, std::size_t BlockSize = 128>
class StableList
{
    static_assert(BlockSize > 0 && (BlockSize & (BlockSize - 1)) == 0, "BlockSize must be a power of two");

    template <bool Const>
    class Iter
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const T*, T*>;
        using reference = std::conditional_t<Const, const T&, T&>;
        using List = std::conditional_t<Const, const StableList, StableList>;

        Iter() = default;
        Iter(List* list, std::size_t index) : mList(list), mIndex(index) {}
        /** A mutable iterator converts to a const one. */
        operator Iter<true>() const { return Iter<true>(mList, mIndex); }

        reference operator*() const { return (*mList)[mIndex]; }
        pointer operator->() const { return &(*mList)[mIndex]; }
        Iter& operator++()
        {
            ++mIndex;
            return *this;
        }
        Iter operator++(int)
        {
            Iter before = *this;
            ++mIndex;
            return before;
        }
        friend bool operator==(const Iter& a, const Iter& b) { return a.mIndex == b.mIndex && a.mList == b.mList; }
        friend bool operator!=(const Iter& a, const Iter& b) { return !(a == b); }

    private:
        List* mList = nullptr;
        std::size_t mIndex = 0;
    };

public:
    using value_type = T;
    using size_type = std::size_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    static constexpr std::size_t kBlockSize = BlockSize;

    StableList() = default;
    StableList(const StableList&) = delete;
    StableList& operator=(const StableList&) = delete;
    ~StableList() { clear(); }

    std::size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }

    T& operator[](std::size_t index) { return mBlocks[index / BlockSize][index % BlockSize]; }
    const T& operator[](std::size_t index) const { return mBlocks[index / BlockSize][index % BlockSize]; }
    T& at(std::size_t index)
    {
        CheckIndex(index);
        return (*this)[index];
    }
    const T& at(std::size_t index) const
    {
        CheckIndex(index);
        return (*this)[index];
    }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }
    T& back() { return (*this)[mSize - 1]; }
    const T& back() const { return (*this)[mSize - 1]; }

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, mSize); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, mSize); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }

    /** Constructs an element at the end; if that throws, the list is as it was. */
    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        const std::size_t block = mSize / BlockSize;
        if (block == mBlocks.size())
            AddBlock();
        T* const slot = mBlocks[block] + mSize % BlockSize;
        ::new (static_cast<void*>(slot)) T(std::forward<Args>(args)...);
        ++mSize;
        return *slot;
    }

    /** Destroys the last element; its block is kept for the next append. */
    void pop_back()
    {
        --mSize;
        std::destroy_at(&(*this)[mSize]);
    }

    /** Destroys every element in order and frees the blocks. */
    void clear()
    {
        for (std::size_t block = 0; block < mBlocks.size(); ++block)
        {
            const std::size_t first = block * BlockSize;
            if (first < mSize)
                std::destroy_n(mBlocks[block], std::min(BlockSize, mSize - first));
            std::allocator<T>().deallocate(mBlocks[block], BlockSize);
        }
        mBlocks.clear();
        mSize = 0;
    }

private:
    void AddBlock()
    {
        T* const block = std::allocator<T>().allocate(BlockSize);
        try
        {
            mBlocks.push_back(block);
        }
        catch (...)
        {
            std::allocator<T>().deallocate(block, BlockSize);
            throw;
        }
    }

    void CheckIndex(std::size_t index) const
    {
        if (index >= mSize)
            throw std::out_of_range("StableList::at");
    }

    std::vector<T*> mBlocks;
    std::size_t mSize = 0;
};
} // namespace Quilvane::WrapperLib
