#pragma once
// The listener base of the hardware-controller screens: it shows a parameter's
// value as text, the way the controller's display needs it.

#include "Params/IParamListener.h"
#include "Params/ParameterDescriptor.h"

#include <cstdint>
#include <string>

namespace Quilvane::WrapperLib
{
/** A value of the descriptor's parameter as text (see GetValueText). */
std::string DescriptorValueText(const ParameterDescriptor& descriptor, const ParamValue& value, bool withUnit);

class IMidiControllerParamListener : public IParamListener
{
public:
    /** The value as text: the item text of a list parameter, else the mapped
        value formatted with the mapping's precision; with `withUnit` and a unit,
        " " + unit is appended. */
    std::string GetValueText(std::uint32_t id, const ParamValue& value, bool withUnit) const;

protected:
    /** The descriptor of a parameter (given by the controller the listener holds). */
    virtual const ParameterDescriptor& GetParamDescriptor(std::uint32_t id) const = 0;
};
} // namespace Quilvane::WrapperLib
