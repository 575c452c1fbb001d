#pragma once
// The controller's first base (its process-wide bookkeeping: ControllerLifetime.h).

#include <cstdint>

namespace Quilvane::WrapperLib
{
/** The first base of the controller: counts the controllers of the process,
    each holding one reference on the plug-in's message loop; the first one
    starts the toolkit's message manager and message thread, the last one
    destroyed deletes the toolkit's shut-down objects and the message manager. */
class BaseControllerInitFirst
{
public:
    BaseControllerInitFirst();
    ~BaseControllerInitFirst();
    BaseControllerInitFirst(const BaseControllerInitFirst&) = delete;
    BaseControllerInitFirst& operator=(const BaseControllerInitFirst&) = delete;

    /** Living controllers of the process. */
    static std::int32_t GetControllerCount();
};
} // namespace Quilvane::WrapperLib
