#pragma once
// The live handle of the library: the one instance it serves, behind a handle
// that names that instance and no other. Handles are not addresses but
// numbers that are never given out twice, so a handle kept after its instance
// is gone stays refused even when a later instance is allocated at the same
// address.

#include <cstdint>

namespace Tessaline
{
template <class T>
class HandleRegistry
{
public:
    /** An opaque value: nothing ever reads through it. */
    using Handle = T*;

    /**
     * Makes `object` the live instance under a handle never given out before.
     * Returns that handle; `replaced` receives the instance it takes over
     * from (null when none was live), whose handle is refused from now on.
     */
    Handle add(T* object, T*& replaced)
    {
        replaced = mLive;
        ++mGeneration;
        // Aligned, never null, and far below any address an object can have.
        mLiveHandle = reinterpret_cast<Handle>(static_cast<uintptr_t>(mGeneration) << 4);
        mLive = object;
        return mLiveHandle;
    }

    /** The instance behind `handle` when it is the live handle; null otherwise. */
    T* find(Handle handle) const { return handle != nullptr && handle == mLiveHandle ? mLive : nullptr; }

    /** Ends the live handle when it is `handle` and returns its instance; null otherwise. */
    T* remove(Handle handle)
    {
        T* object = find(handle);
        if (object != nullptr)
        {
            mLive = nullptr;
            mLiveHandle = nullptr;
        }
        return object;
    }

private:
    uint64_t mGeneration = 0;
    Handle mLiveHandle = nullptr;
    T* mLive = nullptr;
};
} // namespace Tessaline
