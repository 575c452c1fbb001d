// The controller's reserved ids by name (the tables are the slot engines').

#include "VST3/BaseController.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerSlotEngines.h"

#include <optional>
#include <string>

namespace Quilvane::WrapperLib
{
std::optional<std::uint32_t> BaseController::GetReservedParamId(const std::string& name) const
{
    return GetReservedParamId(ReservedName(name));
}

std::optional<std::uint32_t> BaseController::GetReservedParamId(const ReservedName& name) const
{
    const std::optional<ReservedKindPlace>& place = name.GetPlace();
    if (!place)
        return std::nullopt;
    const auto index = static_cast<std::int32_t>(place->mIndex);
    if (place->mTable == 0)
        return mSlotEngines->GetGeneralParamId(index, 0);
    if (place->mTable == 1)
        return mSlotEngines->GetReservedVstParamId(index, 0);
    return mSlotEngines->GetReservedInternalParamId(index, 0);
}
} // namespace Quilvane::WrapperLib
