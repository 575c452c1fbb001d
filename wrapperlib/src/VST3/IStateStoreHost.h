#pragma once
// What the controller's state store (ControllerStateStore.h) asks of the controller
// itself: the rest it reaches through the collaborators it is handed.

#include <cstdint>
#include <string>

namespace Steinberg::Vst
{
class IComponentHandler;
}

namespace Quilvane::WrapperLib
{
class ParameterDescriptor;
class ParamValue;

/** What only the controller answers for its state store: its edit path, its messages and its host's handler. */
class IStateStoreHost
{
public:
    /** A change through the controller's edit path (its listeners, the engine, the host). */
    virtual bool SetParamData(std::int32_t changeKind, std::uint32_t id, ParamValue value) = 0;
    /** Queues a message for the controller's message thread. */
    virtual void PostControllerMessage(std::int32_t kind, std::int32_t value, float floatValue) = 0;
    virtual Steinberg::Vst::IComponentHandler* GetComponentHandler() const = 0;
    /** Selects the "MIDI Controller" entry matching a hardware controller's name and shows the name. */
    virtual void ForwardBrowserText(const std::string& text) = 0;
    /** Loads a featured default preset by name (the product's); true when found. */
    virtual bool LoadDefaultPreset(const std::string& name) = 0;

protected:
    ~IStateStoreHost() = default;
};
} // namespace Quilvane::WrapperLib
