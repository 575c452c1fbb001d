#include "Params/ParamListenerRegistry.h"

#include "Params/IParamListener.h"
#include "Params/ParamIds.h"
#include "Params/ParamLog.h"

#include <algorithm>

namespace Quilvane::WrapperLib
{
ParamListenerRegistry::ParamListenerRegistry() = default;

ParamListenerRegistry::~ParamListenerRegistry()
{
    Clear();
}

ParamListenerRegistry::Table& ParamListenerRegistry::TableOf(std::uint32_t id)
{
    return mSlots[SlotOfParamId(id)].mTables[IsInternalParamId(id) ? 1 : 0];
}

const ParamListenerRegistry::Listeners* ParamListenerRegistry::Find(std::uint32_t id) const
{
    const auto slot = mSlots.find(SlotOfParamId(id));
    if (slot == mSlots.end())
        return nullptr;
    // An id is only ever filed in the table of its kind (TableOf).
    const Table& table = slot->second.mTables[IsInternalParamId(id) ? 1 : 0];
    const auto found = table.find(id);
    return found != table.end() ? &found->second : nullptr;
}

void ParamListenerRegistry::AddListener(std::uint32_t id, IParamListener* listener)
{
    if (listener == nullptr)
        return;
    Listeners& listeners = TableOf(id)[id];
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
    listener->mRegistrations[id] = this;
}

void ParamListenerRegistry::RemoveListener(std::uint32_t id, IParamListener* listener)
{
    if (mClearing)
        return;
    const auto slot = mSlots.find(SlotOfParamId(id));
    if (slot != mSlots.end())
    {
        for (Table& table : slot->second.mTables)
        {
            const auto found = table.find(id);
            if (found == table.end())
                continue;
            Listeners& listeners = found->second;
            const auto position = std::find(listeners.begin(), listeners.end(), listener);
            if (position == listeners.end())
                continue;
            listeners.erase(position);
            if (listeners.empty())
                table.erase(found);
            if (!listener->mDestroying)
                listener->mRegistrations.erase(id);
            return;
        }
    }
    QUILVANE_LOG_LOCATED("internal", CLog::kWarning, "RemoveListener", "Param ", id,
                         ":could not find listener to remove ");
}

void ParamListenerRegistry::Notify(std::uint32_t id, const ParamValue& value, std::int32_t changeSource)
{
    const Listeners* registered = Find(id);
    if (registered == nullptr)
        return;
    ++mNotifyDepth;
    // A copy, so that listeners may unregister during the call.
    const Listeners listeners = *registered;
    for (IParamListener* listener : listeners)
    {
        // One removed by an earlier listener (possibly destroyed) is skipped.
        if (!IsRegistered(id, listener))
            continue;
        listener->ParamChanged(id, value, changeSource);
    }
    --mNotifyDepth;
}

bool ParamListenerRegistry::IsRegistered(std::uint32_t id, const IParamListener* listener) const
{
    const Listeners* listeners = Find(id);
    return listeners != nullptr && std::find(listeners->begin(), listeners->end(), listener) != listeners->end();
}

std::size_t ParamListenerRegistry::GetListenerCount(std::uint32_t id) const
{
    const Listeners* listeners = Find(id);
    return listeners ? listeners->size() : 0;
}

void ParamListenerRegistry::ForgetRegistrations(SlotTables& tables)
{
    for (Table& table : tables.mTables)
    {
        for (auto& [id, listeners] : table)
        {
            for (IParamListener* listener : listeners)
            {
                if (listener->mDestroying)
                    continue;
                const auto entry = listener->mRegistrations.find(id);
                if (entry != listener->mRegistrations.end() && entry->second == this)
                    listener->mRegistrations.erase(entry);
            }
        }
    }
}

void ParamListenerRegistry::Clear()
{
    mClearing = true;
    for (auto& [slot, tables] : mSlots)
        ForgetRegistrations(tables);
    mSlots.clear();
    mClearing = false;
}

void ParamListenerRegistry::ClearSlot(std::uint32_t slot)
{
    const auto found = mSlots.find(slot);
    if (found == mSlots.end())
        return;
    mClearing = true;
    ForgetRegistrations(found->second);
    mSlots.erase(found);
    mClearing = false;
}
} // namespace Quilvane::WrapperLib
