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
    // references happened before).
    Steinberg::uint32 Release ()
    {
        return static_cast<Steinberg::uint32> (count.fetch_sub (1, std::memory_order_acq_rel) - 1);
    }

private:
    std::atomic<Steinberg::int32> count{1};
};

} // namespace Vst3Platform
} // namespace Quilvane
