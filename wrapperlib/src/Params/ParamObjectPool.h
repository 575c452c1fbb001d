#pragma once
// The storage of parameter objects made with new: an instance's host parameters,
// some 6,500 of about ninety bytes each (a slot's internal parameters lie side
// by side in a block of their own, InternalParamList). From the general heap
// each would cost its own block header and rounding. Here objects of one size share slabs of 64 KiB mapped for
// them, packed without headers; a slab whose last object goes is given back to
// the system. Any thread may make and release objects (under one lock); the
// audio thread does neither.
//
// Under the address checker parameter objects are heap blocks of their own
// again, so it reports one that leaks, is used after it is destroyed or is
// overrun; the slabs themselves are still there for their tests.

#include "Sanitizers.h"

#include <cstddef>
#include <cstdint>

namespace Quilvane::WrapperLib::ParamObjectPool
{
/** The largest object size kept in slabs; larger objects come from the heap. */
constexpr std::size_t kLargestPooled = 256;
/** Bytes of a slab, which is also its alignment. */
constexpr std::size_t kSlabBytes = 64 * 1024;

#if defined(ORVELLA_ADDRESS_SANITIZER)
/** Whether Allocate packs objects in slabs (not under the address checker). */
constexpr bool kPacks = false;
#else
constexpr bool kPacks = true;
#endif

/** Storage for a parameter object of `size` bytes (aligned as any parameter
    object): from a slab where kPacks, else from the heap. Throws std::bad_alloc
    when the system has no memory left. */
void* Allocate(std::size_t size);
/** Gives back what Allocate gave for the same size. Null does nothing. */
void Release(void* object, std::size_t size) noexcept;

/** The slabs themselves, whatever kPacks says. A place of a live slab released
    twice, released with another size than it was made with, or not at the start
    of a place handed out stops the program with a message rather than being
    handed out again; an address no slab holds is not recognised. */
void* AllocateFromSlab(std::size_t size);
void ReleaseToSlab(void* object, std::size_t size) noexcept;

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
