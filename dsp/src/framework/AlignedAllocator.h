#pragma once
// Storage for DSP buffers that are processed four floats at a time: a
// standard allocator whose blocks start on a 16-byte boundary.

#include <cstddef>
#include <new>
#include <vector>

namespace Quilvane::dsp
{
/** A std::allocator replacement that aligns every block to `Align` bytes. */
template <class T, std::size_t Align = 16>
struct AlignedAllocator
{
    using value_type = T;

    template <class U>
    struct rebind
    {
        using other = AlignedAllocator<U, Align>;
    };

    AlignedAllocator() noexcept = default;
    template <class U>
    AlignedAllocator(const AlignedAllocator<U, Align>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        return static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t(Align)));
    }
    void deallocate(T* block, std::size_t) noexcept { ::operator delete(block, std::align_val_t(Align)); }

    template <class U>
    bool operator==(const AlignedAllocator<U, Align>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const AlignedAllocator<U, Align>&) const noexcept
    {
        return false;
    }
};

/** A float vector whose data starts on a 16-byte boundary. */
using AlignedFloatVector = std::vector<float, AlignedAllocator<float>>;

/** n rounded up to the next multiple of 4 (0 stays 0). */
constexpr std::size_t RoundUpToFour(std::size_t n)
{
    return (n + 3) & ~static_cast<std::size_t>(3);
}

/** Makes `buffer` hold exactly `size` zeros, releasing capacity it no longer
    needs. Not for the audio thread: it may allocate. */
inline void ResizeZeroed(AlignedFloatVector& buffer, std::size_t size)
{
    buffer.clear();
    buffer.resize(size, 0.0f);
    buffer.shrink_to_fit();
}
} // namespace Quilvane::dsp
