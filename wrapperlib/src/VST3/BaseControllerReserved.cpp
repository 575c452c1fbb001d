// The controller's ways into its reserved parameters (ids by table and index,
// their parameter objects, listener registrations).

#include "VST3/BaseController.h"
#include "VST3/ControllerSlotEngines.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/HostDetection.h"

#include "CLog.h"
#include "Midi/Controllers/SysexComponent.h"
#include "Midi/OutputHWManager.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"

#include <array>
#include <cmath>
#include <map>
#include <stdexcept>

namespace Quilvane::WrapperLib
{
namespace
{
template <std::size_t N>
std::optional<std::uint32_t> Lookup(const std::array<std::array<std::int32_t, N>, kReservedSlotCount>& table,
                                    std::int32_t index, std::int32_t slot)
{
    std::uint32_t id = 0;
    if (!LookupReserved(table, index, slot, id))
        return std::nullopt;
    return id;
}

std::string KindName(const ReservedKind* kinds, std::size_t count, std::int32_t index)
{
    return index >= 0 && static_cast<std::size_t>(index) < count ? kinds[index].mName : std::string("?");
}
} // namespace

ParameterDescriptor& BaseController::DescriptorOfSlotParam(std::uint32_t id)
{
    return mSlotEngines->DescriptorOf(id);
}

std::optional<std::uint32_t> BaseController::GetGeneralParamId(std::int32_t index, std::int32_t slot) const
{
    return Lookup(mSlotEngines->ReservedTablesInUse().mTableA, index, slot);
}

std::optional<std::uint32_t> BaseController::GetReservedVstParamId(std::int32_t index, std::int32_t slot) const
{
    return Lookup(mSlotEngines->ReservedTablesInUse().mTableB, index, slot);
}

std::optional<std::uint32_t> BaseController::GetReservedInternalParamId(std::int32_t index, std::int32_t slot) const
{
    return Lookup(mSlotEngines->ReservedTablesInUse().mTableC, index, slot);
}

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
        return GetGeneralParamId(index, 0);
    if (place->mTable == 1)
        return GetReservedVstParamId(index, 0);
    return GetReservedInternalParamId(index, 0);
}

bool BaseController::HasReservedInternalParam(std::int32_t index, std::int32_t slot) const
{
    return GetReservedInternalParamId(index, slot).has_value();
}

bool BaseController::HasReservedVstParam(std::int32_t index, std::int32_t slot) const
{
    return GetReservedVstParamId(index, slot).has_value();
}

std::pair<bool, BaseParameter*> BaseController::GetReservedInternalInterfaceFor(std::int32_t index, std::int32_t slot,
                                                                                IParamListener* listener)
{
    const std::optional<std::uint32_t> id = GetReservedInternalParamId(index, slot);
    if (!id)
        return {false, nullptr};
    return {true, GetParamInterfaceForSlot(*id, listener)};
}

std::pair<bool, BaseParameter*> BaseController::GetGeneralInterfaceFor(std::int32_t index, std::int32_t slot,
                                                                       IParamListener* listener)
{
    const std::optional<std::uint32_t> id = GetGeneralParamId(index, slot);
    if (!id)
        return {false, nullptr};
    return {true, GetParamInterfaceForSlot(*id, listener)};
}

namespace
{
/** Drops the listener's registration on `id` when it holds one. */
void Forget(BaseController& controller, std::uint32_t id, IParamListener* listener)
{
    if (listener != nullptr && listener->mRegistrations.count(id) != 0)
        controller.RemoveParamListener(id, listener);
}
} // namespace

bool BaseController::ForgetReservedInternalListener(std::int32_t index, std::int32_t slot, IParamListener* listener)
{
    const std::optional<std::uint32_t> id = GetReservedInternalParamId(index, slot);
    if (id)
        Forget(*this, *id, listener);
    return id.has_value();
}

bool BaseController::ForgetGeneralListener(std::int32_t index, std::int32_t slot, IParamListener* listener)
{
    const std::optional<std::uint32_t> id = GetGeneralParamId(index, slot);
    if (id)
        Forget(*this, *id, listener);
    return id.has_value();
}

BaseParameter* BaseController::FindGeneralInterface(std::int32_t index, std::int32_t slot)
{
    const std::optional<std::uint32_t> id = GetGeneralParamId(index, slot);
    return id ? GetParamInterfaceForSlot(*id, nullptr) : nullptr;
}

BaseParameter* BaseController::FindGeneralInterfaceEx(std::int32_t index, std::int32_t slot)
{
    return FindGeneralInterface(index, slot);
}

BaseParameter* BaseController::GetReservedInternalInterface(std::int32_t index, std::int32_t slot)
{
    const std::optional<std::uint32_t> id = GetReservedInternalParamId(index, slot);
    if (!id)
        throw std::out_of_range("ParamInterface for reserved internal " +
                                KindName(kReservedTableC.data(), kReservedTableC.size(), index) + " not found");
    return GetParamInterfaceForSlot(*id, nullptr);
}

BaseParameter* BaseController::GetReservedVstInterface(std::int32_t index, std::int32_t slot)
{
    const std::optional<std::uint32_t> id = GetReservedVstParamId(index, slot);
    if (!id)
        throw std::out_of_range("ParamInterface for reserved vst " +
                                KindName(kReservedTableB.data(), kReservedTableB.size(), index) + " not found");
    return GetParamInterfaceForSlot(*id, nullptr);
}

BaseParameter* BaseController::GetReservedInternalInterfaceEx(std::int32_t index, std::int32_t slot)
{
    return GetReservedInternalInterface(index, slot);
}

BaseParameter* BaseController::GetReservedVstInterfaceEx(std::int32_t index, std::int32_t slot)
{
    return GetReservedVstInterface(index, slot);
}
} // namespace Quilvane::WrapperLib
