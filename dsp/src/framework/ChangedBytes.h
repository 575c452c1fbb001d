#pragma once
// The changed bytes of a leaf module, one per parameter. An engine holds
// thousands of leaves with a handful of parameters each: up to kInline bytes
// live in the record itself, so such a leaf takes no block of its own for
// them; longer lists live in one block.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Quilvane::dsp
{
class ChangedBytes
{
public:
    static constexpr std::uint32_t kInline = 16;

    ChangedBytes() noexcept = default;
    ChangedBytes(std::size_t count, std::uint8_t fill) { assign(count, fill); }
    ChangedBytes(const ChangedBytes& other) { CopyFrom(other); }
    ChangedBytes(ChangedBytes&& other) noexcept { TakeFrom(other); }
    ChangedBytes& operator=(const ChangedBytes& other)
    {
        if (this != &other)
        {
            clear();
            CopyFrom(other);
        }
        return *this;
    }
    ChangedBytes& operator=(ChangedBytes&& other) noexcept
    {
        if (this != &other)
        {
            Release();
            TakeFrom(other);
        }
        return *this;
    }
    ~ChangedBytes() { Release(); }

    std::uint8_t& operator[](std::size_t index) noexcept { return mData[index]; }
    const std::uint8_t& operator[](std::size_t index) const noexcept { return mData[index]; }
    std::uint8_t* data() noexcept { return mData; }
    const std::uint8_t* data() const noexcept { return mData; }
    std::size_t size() const noexcept { return mSize; }
    bool empty() const noexcept { return mSize == 0; }
    std::uint8_t* begin() noexcept { return mData; }
    std::uint8_t* end() noexcept { return mData + mSize; }
    const std::uint8_t* begin() const noexcept { return mData; }
    const std::uint8_t* end() const noexcept { return mData + mSize; }

    /** Room for `count` bytes without a further block. Not for the audio thread. */
    void reserve(std::size_t count)
    {
        if (count <= mCapacity)
            return;
        auto* block = new std::uint8_t[count];
        const std::uint32_t kept = mSize;
        std::memcpy(block, mData, kept);
        Release();
        mData = block;
        mCapacity = static_cast<std::uint32_t>(count);
        mSize = kept;
    }
    void assign(std::size_t count, std::uint8_t fill)
    {
        clear();
        reserve(count);
        std::memset(mData, fill, count);
        mSize = static_cast<std::uint32_t>(count);
    }
    void push_back(std::uint8_t byte)
    {
        if (mSize == mCapacity)
            reserve(2 * mCapacity);
        mData[mSize++] = byte;
    }
    void clear() noexcept { mSize = 0; }

    friend bool operator==(const ChangedBytes& a, const ChangedBytes& b) noexcept
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator==(const ChangedBytes& a, const std::vector<std::uint8_t>& b) noexcept
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator!=(const ChangedBytes& a, const std::vector<std::uint8_t>& b) noexcept { return !(a == b); }

private:
    bool OwnsBlock() const noexcept { return mData != mInline; }
    void Release() noexcept
    {
        if (OwnsBlock())
            delete[] mData;
        mData = mInline;
        mCapacity = kInline;
        mSize = 0;
    }
    void CopyFrom(const ChangedBytes& other)
    {
        reserve(other.mSize);
        std::memcpy(mData, other.mData, other.mSize);
        mSize = other.mSize;
    }
    /** Leaves `other` empty. */
    void TakeFrom(ChangedBytes& other) noexcept
    {
        if (other.OwnsBlock())
        {
            mData = other.mData;
            mCapacity = other.mCapacity;
        }
        else
            std::memcpy(mInline, other.mInline, other.mSize);
        mSize = other.mSize;
        other.mData = other.mInline;
        other.mCapacity = kInline;
        other.mSize = 0;
    }

    std::uint8_t* mData = mInline;
    std::uint32_t mSize = 0;
    std::uint32_t mCapacity = kInline;
    std::uint8_t mInline[kInline] = {};
};
} // namespace Quilvane::dsp
