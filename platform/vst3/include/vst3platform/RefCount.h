#pragma once

// The reference count of an object that several threads hold at once (the
// host's threads and the plug-in's own message thread add and release
// references of the controller and of the editor's view). Each change
// answers the count its own change left. The SDK's Linux FUnknownPrivate::
// atomicAdd adds atomically but then reads the count again, so a release
// may see another thread's change: two last releases could both see 0 and
// destroy the object twice, or neither.

#include "pluginterfaces/base/ftypes.h"

#include <atomic>

namespace Quilvane {
namespace Vst3Platform {

class RefCount
{
public:
    // The count after this reference was added.
    Steinberg::uint32 Add ()
    {
        return static_cast<Steinberg::uint32> (count.fetch_add (1, std::memory_order_relaxed) + 1);
    }
    // The count this release left: 0 for the last reference, whose holder
    // then destroys the object (everything done through the other
    // references happened before). Only that first last release answers 0:
    // the count then stays far below 0, so a reference added and released
    // again while the object is being destroyed cannot answer 0 a second time.
    Steinberg::uint32 Release ()
    {
        Steinberg::int32 current = count.load (std::memory_order_relaxed);
        Steinberg::int32 next = 0;
        do
            next = current == 1 ? kDying : current - 1;
        while (!count.compare_exchange_weak (current, next, std::memory_order_acq_rel, std::memory_order_relaxed));
        return current == 1 ? 0 : static_cast<Steinberg::uint32> (next);
    }

private:
    static constexpr Steinberg::int32 kDying = -1000000;
    std::atomic<Steinberg::int32> count{1};
};

} // namespace Vst3Platform
} // namespace Quilvane
