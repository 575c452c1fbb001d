#pragma once
// The parameters behind the reserved ids: found by table and kind, with or
// without a listener's registration, and the internal values the controller
// sets itself. The ids come from their tables' owner (IReservedIds, the slot
// engines); the parameters and their registrations from the controller's
// parameter look-up (IParamInterfaceSource).

#include <cstdint>
#include <utility>

namespace Quilvane::WrapperLib
{
class BaseParameter;
class ControllerHostParams;
class IParamListener;
class IReservedIds;

/** Where the parameters of ids are found and their listeners registered. */
class IParamInterfaceSource
{
public:
    /** The parameter of an id in its slot's context, `listener` (if any) registered on it;
        throws std::out_of_range when there is none. */
    virtual BaseParameter* GetParamInterfaceForSlot(std::uint32_t id, IParamListener* listener) = 0;
    /** The host parameters, through which the controller's own values are set and the
        listeners' registrations dropped. */
    virtual ControllerHostParams& HostParams() = 0;

protected:
    ~IParamInterfaceSource() = default;
};

class ReservedParamInterfaces
{
public:
    ReservedParamInterfaces(const IReservedIds& ids, IParamInterfaceSource& source);
    ReservedParamInterfaces(const ReservedParamInterfaces&) = delete;
    ReservedParamInterfaces& operator=(const ReservedParamInterfaces&) = delete;

    /** The parameter of a reserved internal or general id with `listener` registered;
        {false, null} when the id is absent. */
    std::pair<bool, BaseParameter*> GetReservedInternalInterfaceFor(std::int32_t kind, std::int32_t slot,
                                                                    IParamListener* listener);
    std::pair<bool, BaseParameter*> GetGeneralInterfaceFor(std::int32_t kind, std::int32_t slot,
                                                           IParamListener* listener);
    /** Drops the listener's registration on a reserved internal or general id; false when
        the id is absent. */
    bool ForgetReservedInternalListener(std::int32_t kind, std::int32_t slot, IParamListener* listener);
    bool ForgetGeneralListener(std::int32_t kind, std::int32_t slot, IParamListener* listener);
    /** The parameter of a general id; null when absent. */
    BaseParameter* FindGeneralInterface(std::int32_t kind, std::int32_t slot);
    /** The parameter of a reserved id; throws std::out_of_range
        "ParamInterface for reserved internal|vst <name> not found" when absent. */
    BaseParameter* GetReservedInternalInterface(std::int32_t kind, std::int32_t slot);
    BaseParameter* GetReservedVstInterface(std::int32_t kind, std::int32_t slot);
    /** Sets a reserved internal parameter of slot 0 as a change of the host when it exists. */
    void SetReservedInternalFloat(std::int32_t kind, float value);

private:
    const IReservedIds& mIds;
    IParamInterfaceSource& mSource;
};
} // namespace Quilvane::WrapperLib
