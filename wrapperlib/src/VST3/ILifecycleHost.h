#pragma once
// What the controller's initialisation and termination (ControllerLifecycle.h)
// ask of their controller beyond its faces: the steps that build and take down
// its parts, the description files it found and the records those steps fill.

#include "VST3/IHostParamsHost.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
class ControllerEditor;
class ControllerStateStore;
class OutputMidiManager;
struct SlotData;
struct SlotRecord;
/** A parameter name to its id in a slot (0xFFFFFFFF for an unknown name). */
using ParamNameToId = std::function<std::uint32_t(const std::string&)>;

class ILifecycleHost
{
public:
    // ---- The description files and the records the steps fill
    virtual const std::string& GetParamXML() const = 0;
    virtual const std::string& GetControllersXML() const = 0;
    virtual const std::string& GetGUIXML() const = 0;
    virtual const std::string& GetAccessibilityStatePath() const = 0;
    virtual ControllerStateStore& StateStore() = 0;

    // ---- The steps of initialize

    // ---- The steps of terminate
    /** The editor, closed at terminate. */
    virtual ControllerEditor& Editor() = 0;

protected:
    ~ILifecycleHost() = default;
};
} // namespace Quilvane::WrapperLib
