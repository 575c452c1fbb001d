// The parameters behind the reserved ids (ReservedParamInterfaces.h).

#include "VST3/ReservedParamInterfaces.h"

#include "Params/IParamListener.h"
#include "Params/ParamValue.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/IReservedIds.h"
#include "VST3/ReservedParameters.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace Quilvane::WrapperLib
{
namespace
{
/** The values the controller sets itself are changes of the host (source 2). */
constexpr std::int32_t kSourceOfOwnValues = 2;

std::string ReservedKindName(const ReservedKind* kinds, std::size_t count, std::int32_t kind)
{
    return kind >= 0 && static_cast<std::size_t>(kind) < count ? kinds[kind].mName : std::string("?");
}

/** Drops the listener's registration on `id` when it holds one. */
void ForgetRegistration(IParamInterfaceSource& source, std::uint32_t id, IParamListener* listener)
{
    if (listener != nullptr && listener->mRegistrations.count(id) != 0)
        source.HostParams().RemoveParamListener(id, listener);
}
} // namespace

ReservedParamInterfaces::ReservedParamInterfaces(const IReservedIds& ids, IParamInterfaceSource& source)
    : mIds(ids), mSource(source)
{
}

std::pair<bool, BaseParameter*>
ReservedParamInterfaces::GetReservedInternalInterfaceFor(std::int32_t kind, std::int32_t slot, IParamListener* listener)
{
    const std::optional<std::uint32_t> id = mIds.GetReservedInternalParamId(kind, slot);
    if (!id)
        return {false, nullptr};
    return {true, mSource.GetParamInterfaceForSlot(*id, listener)};
}

std::pair<bool, BaseParameter*> ReservedParamInterfaces::GetGeneralInterfaceFor(std::int32_t kind, std::int32_t slot,
                                                                                IParamListener* listener)
{
    const std::optional<std::uint32_t> id = mIds.GetGeneralParamId(kind, slot);
    if (!id)
        return {false, nullptr};
    return {true, mSource.GetParamInterfaceForSlot(*id, listener)};
}

bool ReservedParamInterfaces::ForgetReservedInternalListener(std::int32_t kind, std::int32_t slot,
                                                             IParamListener* listener)
{
    const std::optional<std::uint32_t> id = mIds.GetReservedInternalParamId(kind, slot);
    if (id)
        ForgetRegistration(mSource, *id, listener);
    return id.has_value();
}

bool ReservedParamInterfaces::ForgetGeneralListener(std::int32_t kind, std::int32_t slot, IParamListener* listener)
{
    const std::optional<std::uint32_t> id = mIds.GetGeneralParamId(kind, slot);
    if (id)
        ForgetRegistration(mSource, *id, listener);
    return id.has_value();
}

BaseParameter* ReservedParamInterfaces::FindGeneralInterface(std::int32_t kind, std::int32_t slot)
{
    const std::optional<std::uint32_t> id = mIds.GetGeneralParamId(kind, slot);
    return id ? mSource.GetParamInterfaceForSlot(*id, nullptr) : nullptr;
}

BaseParameter* ReservedParamInterfaces::GetReservedInternalInterface(std::int32_t kind, std::int32_t slot)
{
    const std::optional<std::uint32_t> id = mIds.GetReservedInternalParamId(kind, slot);
    if (!id)
        throw std::out_of_range("ParamInterface for reserved internal " +
                                ReservedKindName(kReservedTableC.data(), kReservedTableC.size(), kind) + " not found");
    return mSource.GetParamInterfaceForSlot(*id, nullptr);
}

BaseParameter* ReservedParamInterfaces::GetReservedVstInterface(std::int32_t kind, std::int32_t slot)
{
    const std::optional<std::uint32_t> id = mIds.GetReservedVstParamId(kind, slot);
    if (!id)
        throw std::out_of_range("ParamInterface for reserved vst " +
                                ReservedKindName(kReservedTableB.data(), kReservedTableB.size(), kind) + " not found");
    return mSource.GetParamInterfaceForSlot(*id, nullptr);
}

void ReservedParamInterfaces::SetReservedInternalFloat(std::int32_t kind, float value)
{
    std::uint32_t id = 0;
    if (mIds.GetReservedInternalParamId(kind, 0, id))
        mSource.HostParams().SetParamDataNow(kSourceOfOwnValues, id, ParamValue(value));
}
} // namespace Quilvane::WrapperLib
