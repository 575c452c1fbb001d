#pragma once
// What the hardware controller's link asks of its owner beyond the parameters
// (IControllerFace): the reserved ids by name, the browser's controller text,
// the MPE settings and the accessibility state the commands change.

#include "VST3/ReservedParameters.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Quilvane::WrapperLib
{
class IHardwareLinkHost
{
public:
    /** Slot 0's reserved parameter of that kind name, from whichever table names it. */
    virtual std::optional<std::uint32_t> GetReservedParamId(const std::string& name) const = 0;
    /** The same by a name whose place was found once. */
    virtual std::optional<std::uint32_t> GetReservedParamId(const ReservedName& name) const = 0;
    /** Selects the "MIDI Controller" entry matching a hardware controller's name. */
    virtual void ForwardBrowserText(const std::string& text) = 0;
    /** Follows an MPE setting parameter of slot 0; true when the setting changed. */
    virtual bool UpdateMpeState(std::uint32_t id) = 0;
    /** Stores the accessibility choice and switches accessibility. */
    virtual void SaveAccessibilityState(bool enabled) = 0;

protected:
    ~IHardwareLinkHost() = default;
};
} // namespace Quilvane::WrapperLib
