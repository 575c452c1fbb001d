#pragma once
// The listeners of the parameters of a controller, by parameter id. Each slot
// keeps two tables: one for its VST parameters and one for its internal ones.

#include "Params/ParamValue.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Quilvane::WrapperLib
{
class IParamListener;

class ParamListenerRegistry
{
public:
    ParamListenerRegistry();
    /** Leaves the listeners still registered without a pointer back to it. */
    ~ParamListenerRegistry();
    ParamListenerRegistry(const ParamListenerRegistry&) = delete;
    ParamListenerRegistry& operator=(const ParamListenerRegistry&) = delete;

    /** Registers the listener for the id (once) and records the registration in
        the listener. */
    void AddListener(std::uint32_t id, IParamListener* listener);
    /** Unregisters the listener from the id; logs a warning (category
        "internal") when it is not registered. Does nothing while the registry
        is being cleared. */
    void RemoveListener(std::uint32_t id, IParamListener* listener);
    /** Calls ParamChanged of every listener of the id, in registration order.
        Listeners may register and unregister (themselves or others) during the
        call; one removed before its turn is not called. */
    void Notify(std::uint32_t id, const ParamValue& value, std::int32_t changeSource);
    /** Unregisters every listener. */
    void Clear();
    /** Unregisters every listener of one slot's parameters (host and internal). */
    void ClearSlot(std::uint32_t slot);

    /** True when the listener is registered for the id. */
    bool IsRegistered(std::uint32_t id, const IParamListener* listener) const;
    /** Number of listeners of the id. */
    std::size_t GetListenerCount(std::uint32_t id) const;
    /** True while a notification runs. */
    bool IsBusy() const { return mNotifyDepth > 0; }

private:
    using Listeners = std::vector<IParamListener*>;
    using Table = std::unordered_map<std::uint32_t, Listeners>;
    struct SlotTables
    {
        Table mTables[2]; // VST ids, internal ids
    };

    /** The listeners of an id, or null. */
    const Listeners* Find(std::uint32_t id) const;
    Table& TableOf(std::uint32_t id);
    /** Makes the listeners of the slot's tables forget their entries that point here. */
    void ForgetRegistrations(SlotTables& tables);

    std::unordered_map<std::uint32_t, SlotTables> mSlots;
    int mNotifyDepth = 0;
    bool mClearing = false;
};
} // namespace Quilvane::WrapperLib
