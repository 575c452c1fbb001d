#include "Params/ParamNames.h"

namespace Quilvane::WrapperLib::ParamNames
{
std::string GetSlotParamPrefix(std::uint32_t slot)
{
    return slot == 0 ? std::string() : "_Slot" + std::to_string(slot) + "_";
}

std::string MakeSlotParamName(std::uint32_t slot, std::string_view name)
{
    std::string text = GetSlotParamPrefix(slot);
    text.append(name);
    return text;
}
} // namespace Quilvane::WrapperLib::ParamNames
