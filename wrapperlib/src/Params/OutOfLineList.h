#pragma once
// A vector kept out of line: a record whose list is most often empty pays one
// pointer for it instead of a vector's three. Copies are deep.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace Quilvane::WrapperLib
{
template <class T>
class OutOfLineList
{
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;

    OutOfLineList() = default;
    OutOfLineList(const OutOfLineList& other)
        : mItems(other.mItems ? std::make_unique<std::vector<T>>(*other.mItems) : nullptr)
    {
    }
    OutOfLineList(OutOfLineList&& other) noexcept = default;
    OutOfLineList& operator=(const OutOfLineList& other)
    {
        if (this != &other)
            mItems = other.mItems ? std::make_unique<std::vector<T>>(*other.mItems) : nullptr;
        return *this;
    }
    OutOfLineList& operator=(OutOfLineList&& other) noexcept = default;

    bool empty() const { return !mItems || mItems->empty(); }
    std::size_t size() const { return mItems ? mItems->size() : 0; }
    const T& operator[](std::size_t index) const { return (*mItems)[index]; }
    T& operator[](std::size_t index) { return (*mItems)[index]; }
    const T& back() const { return mItems->back(); }
    T& back() { return mItems->back(); }
    const_iterator begin() const { return mItems ? mItems->cbegin() : const_iterator(); }
    const_iterator end() const { return mItems ? mItems->cend() : const_iterator(); }

    void push_back(T item)
    {
        if (!mItems)
            mItems = std::make_unique<std::vector<T>>();
        mItems->push_back(std::move(item));
    }
    /** Frees the list. */
    void clear() { mItems.reset(); }

private:
    std::unique_ptr<std::vector<T>> mItems;
};
} // namespace Quilvane::WrapperLib
