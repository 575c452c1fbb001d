#pragma once
// The controller's two outputs to the hardware controllers: the output MIDI
// manager (the ports, the descriptions and the values sent) and the hardware
// output manager (screens, lights, part pages), made by initialize with the
// services they ask of the controller and taken down on the message thread by
// terminate. The collaborators that read them are handed where they are held.

#include <memory>

namespace Quilvane::WrapperLib
{
class ControllerLifecycle;
class HardwareControllerLink;
class IControllerFace;
class IHostParamsHost;
class IMidiOutputPortFactory;
class IProductHooks;
class OutputHWManager;
class OutputMidiManager;
class PresetManager;
struct OutputMidiServices;

class ControllerHardwareOutputs
{
public:
    /** What the managers' services reach: the parameters, the slots' records and the undo
        history, the hardware controller's link, the preset manager (with its browser), the
        lifecycle (the message thread's queue, the host's name) and the product's hooks (the
        output ports). Those the controller makes later are reached through where it holds
        them. */
    struct Parts
    {
        IControllerFace& mFace;
        IHostParamsHost& mParams;
        const std::unique_ptr<HardwareControllerLink>& mHardware;
        const std::unique_ptr<PresetManager>& mPresetManager;
        ControllerLifecycle& mLifecycle;
        IProductHooks& mHooks;
    };

    explicit ControllerHardwareOutputs(const Parts& parts);
    ~ControllerHardwareOutputs();
    ControllerHardwareOutputs(const ControllerHardwareOutputs&) = delete;
    ControllerHardwareOutputs& operator=(const ControllerHardwareOutputs&) = delete;

    /** Makes the output MIDI manager on the product's ports. */
    void CreateOutputMidiManager();
    /** Makes the hardware output manager (again: the previous one stops listening to the
        undo history) and connects the preset browser to it. */
    void CreateOutputHWManager();
    /** Takes the hardware side down: the hardware output manager (with its screens), then the
        output MIDI manager. Their timers run on the message thread, where this is called. */
    void ReleaseHardwareManagers();

    /** Null before initialisation and after termination. */
    OutputMidiManager* GetOutputMidiManager() const { return mOutputMidiManager.get(); }
    OutputHWManager* GetOutputHWManager() const { return mOutputHWManager.get(); }
    /** Where the managers are held, for the collaborators that read them as they are remade. */
    const std::unique_ptr<OutputMidiManager>& OutputMidiManagerHeld() const { return mOutputMidiManager; }
    const std::unique_ptr<OutputHWManager>& OutputHWManagerHeld() const { return mOutputHWManager; }

private:
    /** Replaces the output MIDI manager by one on these ports, with these services and the
        controller's own (the screen model of a newly selected controller, the thread check). */
    void InstallOutputMidiManager(std::unique_ptr<IMidiOutputPortFactory> factory, OutputMidiServices services);

    Parts mParts;
    std::unique_ptr<OutputMidiManager> mOutputMidiManager;
    std::unique_ptr<OutputHWManager> mOutputHWManager;
};
} // namespace Quilvane::WrapperLib
