#include "Params/InternalParam.h"

namespace Quilvane::WrapperLib
{
// Every instance holds some 12,000 parameters the host never sees.
static_assert(sizeof(void*) != 8 || sizeof(InternalParam) <= 56, "an internal parameter stays compact");

InternalParam::InternalParam(std::uint32_t id, InternedText name, bool isList, const std::vector<std::string>* items,
                             InternedText unit, const ParamValue& startValue, ParamListenerRegistry* registry)
    : BaseParameter(id, name, isList, items, unit, startValue.IsFloat() ? startValue.GetFloat() : 0.0f, registry)
{
    mValue = startValue;
}

void InternalParam::SetValue(const ParamValue& /*value*/, std::int32_t /*changeSource*/)
{
}
} // namespace Quilvane::WrapperLib
