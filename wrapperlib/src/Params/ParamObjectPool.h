#pragma once
// The storage of parameter objects. An instance holds some 25,000 of them, each
// of a hundred bytes or so: from the general heap each would cost its own block
// header and rounding. Here objects of one size share slabs of 64 KiB mapped for
// them, packed without headers; a slab whose last object goes is given back to
// the system. Any thread may make and release objects (under one lock); the
// audio thread does neither.

#include <cstddef>
#include <cstdint>

namespace Quilvane::WrapperLib::ParamObjectPool
{
/** The largest object size kept in slabs; larger objects come from the heap. */
constexpr std::size_t kLargestPooled = 256;
/** Bytes of a slab, which is also its alignment. */
constexpr std::size_t kSlabBytes = 64 * 1024;

/** Storage for an object of `size` bytes (aligned as any parameter object); throws
    std::bad_alloc when the system has no memory left. */
void* Allocate(std::size_t size);
/** Gives back what Allocate gave for the same size. Null does nothing. */
void Release(void* object, std::size_t size) noexcept;

/** What the pool holds now, for tests and figures. */
struct Usage
{
    /** Slabs mapped, over every size. */
    std::size_t slabs = 0;
    /** Objects made and not released, over every size. */
    std::size_t objects = 0;
};
Usage CurrentUsage();
} // namespace Quilvane::WrapperLib::ParamObjectPool
