#pragma once
// The interface through which parameter changes reach whatever reacts to them
// (parameter actions, macros, MIDI and hardware output, widgets). A listener
// remembers the registry it is registered with for each parameter id and leaves
// every one of them when it is destroyed.

#include "Params/ParamValue.h"

#include <cstdint>
#include <unordered_map>

namespace Quilvane::WrapperLib
{
class ParamListenerRegistry;

class IParamListener
{
public:
    IParamListener();
    /** Removes this listener from every registry it is still registered with. */
    virtual ~IParamListener();
    IParamListener(const IParamListener&) = delete;
    IParamListener& operator=(const IParamListener&) = delete;

    /** A parameter this listener follows changed. */
    virtual void ParamChanged(std::uint32_t id, const ParamValue& value, std::int32_t changeSource) = 0;

    /** The registry of each parameter id this listener is registered for. Kept
        by the registries as they add and remove the listener. */
    std::unordered_map<std::uint32_t, ParamListenerRegistry*> mRegistrations;
    /** Set when destruction starts; registries then leave `mRegistrations` alone. */
    bool mDestroying = false;
};
} // namespace Quilvane::WrapperLib
