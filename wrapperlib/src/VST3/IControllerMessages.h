#pragma once
// What the controller's mailbox (BaseControllerMessageListener.h) runs on the
// message thread for its messages and timers.

#include "Params/ParamValue.h"

#include <cstdint>
#include <functional>

namespace Quilvane::WrapperLib
{
/** The operations the mailbox's messages and timers ask of the controller (message thread). */
class IControllerMessages
{
public:
    /** Sets a parameter's value or data as a change of that kind. */
    virtual bool SetParamData(std::int32_t changeKind, std::uint32_t id, ParamValue value) = 0;
    /** The same, only when the value differs. */
    virtual bool SetParamValueIfChanged(std::int32_t changeKind, std::uint32_t id, ParamValue value) = 0;
    /** Resets the slots marked reset-pending (slot 0 or -1: every slot). */
    virtual void ResetSlots(std::int32_t slot, std::int32_t reason, const std::function<void()>& callback) = 0;
    /** Tells of a sample rate outside the accepted range. */
    virtual void NotifySamplerateUnsupported() = 0;

protected:
    ~IControllerMessages() = default;
};
} // namespace Quilvane::WrapperLib
