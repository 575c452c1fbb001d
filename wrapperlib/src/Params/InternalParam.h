#pragma once
// A parameter the host never sees: its value lives only in the wrapper.

#include "Params/BaseParameter.h"

namespace Quilvane::WrapperLib
{
class InternalParam : public BaseParameter
{
public:
    /** Starts at the given value (a float or data). */
    InternalParam(std::uint32_t id, InternedText name, bool isList, const std::vector<std::string>* items,
                  InternedText unit, const ParamValue& startValue, ParamListenerRegistry* registry);

    /** Nothing to pass on: no host sees this parameter. */
    void SetValue(const ParamValue& value, std::int32_t changeSource) override;
};
} // namespace Quilvane::WrapperLib
