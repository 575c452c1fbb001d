#pragma once
// Storage for DSP buffers that are processed four floats at a time: a
// standard allocator whose blocks start on a 16-byte boundary.

#include "framework/FreshBlocks.h"

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace Quilvane::dsp
{
namespace detail
{
/** What this thread's AlignedAllocator does besides its usual work, set
    only for the span of ResizeZeroed: take the block from the fresh blocks,
    then leave its zeros unwritten. */
enum class FreshFill : unsigned char
{
    kNone,
    kTakeFreshBlock,
    kKeepZeros
};
inline thread_local FreshFill tFreshFill = FreshFill::kNone;

/** Sets tFreshFill for a scope. */
class FreshFillScope
{
public:
    explicit FreshFillScope(FreshFill fill) noexcept { tFreshFill = fill; }
    ~FreshFillScope() { tFreshFill = FreshFill::kNone; }
    FreshFillScope(const FreshFillScope&) = delete;
    FreshFillScope& operator=(const FreshFillScope&) = delete;
};
} // namespace detail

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
        if constexpr (Align <= kFreshBlockAlignment)
            if (detail::tFreshFill == detail::FreshFill::kTakeFreshBlock)
                if (void* block = AllocateFreshBlock(count * sizeof(T)))
                    return static_cast<T*>(block);
        return static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t(Align)));
    }
    void deallocate(T* block, std::size_t count) noexcept
    {
        if (!ReleaseFreshBlock(block, count * sizeof(T)))
            ::operator delete(block, std::align_val_t(Align));
    }

    /** Value-initialises, except inside ResizeZeroed over a fresh block,
        whose zeros are left as they are. */
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        if constexpr (std::is_trivially_default_constructible_v<U>)
            if (detail::tFreshFill == detail::FreshFill::kKeepZeros)
            {
                ::new (static_cast<void*>(p)) U;
                return;
            }
        ::new (static_cast<void*>(p)) U();
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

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

static_assert(kFreshBlockAlignment % 16 == 0, "fresh blocks hold aligned float rows");

/** Makes `buffer` hold exactly `size` zeros in a new block, releasing the
    old one. A block of up to kFreshBlockMaxBytes is a fresh block, whose
    zeros are not written: its pages come into memory when the module that
    owns it first uses it. Not for the audio thread: it allocates. */
inline void ResizeZeroed(AlignedFloatVector& buffer, std::size_t size)
{
    AlignedFloatVector fresh;
    {
        const detail::FreshFillScope take(detail::FreshFill::kTakeFreshBlock);
        fresh.reserve(size);
    }
    if (IsFreshBlock(fresh.data()))
    {
        const detail::FreshFillScope keep(detail::FreshFill::kKeepZeros);
        fresh.resize(size);
    }
    else
        fresh.resize(size, 0.0f);
    buffer.swap(fresh);
}
} // namespace Quilvane::dsp
