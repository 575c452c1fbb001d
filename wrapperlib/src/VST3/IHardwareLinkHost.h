#pragma once
// What the hardware controller's link asks of its owner beyond the parameters
// (IControllerFace): the reserved ids by name and the browser's controller text.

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

protected:
    ~IHardwareLinkHost() = default;
};
} // namespace Quilvane::WrapperLib
