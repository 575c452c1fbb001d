#pragma once
// What the controller's initialisation and termination (ControllerLifecycle.h)
// ask of their controller beyond its faces: the steps that build and take down
// its parts, the description files it found, the records those steps fill, and
// the calls into the component base that `initialize` and `terminate` make.

#include "VST3/IHostParamsHost.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Steinberg
{
class FUnknown;
}

namespace Quilvane::WrapperLib
{
class BaseControllerMessageListener;
class ContentLoader;
class ControllerEditor;
class ControllerStateStore;
class OutputMidiManager;
struct SlotData;
struct SlotRecord;
struct SlotSetUpOptions;
/** A parameter name to its id in a slot (0xFFFFFFFF for an unknown name). */
using ParamNameToId = std::function<std::uint32_t(const std::string&)>;

class ILifecycleHost
{
public:
    // ---- The component base's own calls
    /** The component base's initialisation with the host context; the host's result code. */
    virtual std::int32_t InitializeComponentBase(Steinberg::FUnknown* context) = 0;
    /** Whether the component base holds a host context (set by its initialisation, cleared by
        its termination); its initialisation refuses while it does. */
    virtual bool HoldsHostContext() const = 0;
    /** The component base's termination: the host context, the units and the program lists go. */
    virtual void TerminateComponentBase() = 0;
    virtual void RemoveAllBuses() = 0;
    /** Keeps the controller alive while its teardown waits for the message thread, and lets
        it go when the teardown ran. */
    virtual void HoldForTeardown() = 0;
    virtual void ReleaseAfterTeardown() = 0;

    // ---- The description files and the records the steps fill
    virtual const std::string& GetParamXML() const = 0;
    virtual const std::string& GetControllersXML() const = 0;
    virtual const std::string& GetGUIXML() const = 0;
    virtual const std::string& GetAccessibilityStatePath() const = 0;
    virtual OutputMidiManager* GetOutputMidiManager() const = 0;
    virtual ControllerStateStore& StateStore() = 0;

    // ---- The steps of initialize
    /** The controller's mailbox on the message thread, made anew by each initialisation. */
    virtual std::unique_ptr<BaseControllerMessageListener> CreateMessageListener() = 0;
    virtual void CreateOutputMidiManager() = 0;
    virtual void CreateOutputHWManager() = 0;
    virtual void CreatePresetBrowserController(const std::string& databasePath,
                                               const std::vector<std::string>& instruments) = 0;
    virtual std::unique_ptr<ContentLoader> CreateContentLoader(std::uint32_t instrumentIndex, std::int32_t mode,
                                                               const std::vector<std::string>& controllerNames) = 0;
    virtual void CreateParameters(const SlotData& context, std::int32_t instrumentIndex) = 0;
    virtual void CreateAndAddAllParamActions(const SlotData& context, const std::string& instrumentName) = 0;
    virtual bool InitProcessing() = 0;
    virtual bool SetUpSlotEngines(const SlotData& context, const SlotSetUpOptions& options) = 0;
    virtual void ApplySlotPreferences(std::int32_t slot) = 0;
    virtual void PublishUnits() = 0;
    /** Runs the step under the slots' swap lock (directly without slots); false when the
        lock could not be taken. */
    virtual bool WithSwapLock(const std::function<void()>& step) = 0;
    virtual ParamNameToId GetFunParamNameToId(std::int32_t slot) = 0;
    virtual std::string ChooseControllerName(const std::vector<std::string>& devices,
                                             const std::string& preference) = 0;
    virtual void SetSlotActive(std::int32_t slotNumber, std::int32_t instrumentIndex) = 0;

    // ---- The steps of terminate
    virtual void ReleaseHostParameters() = 0;
    virtual void CloseRemoteConsole() = 0;
    virtual void ReleaseProcessing() = 0;
    virtual void ReleaseHardwareManagers() = 0;
    /** The editor, closed at terminate. */
    virtual ControllerEditor& Editor() = 0;

protected:
    ~ILifecycleHost() = default;
};
} // namespace Quilvane::WrapperLib
