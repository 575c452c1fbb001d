#pragma once
// What the editor's host view (GUI/DadarBaseView.h) asks of the controller that
// created it beyond the controller's face: the edit controller it is the view of,
// the GUI builds it starts and marks, the slots' builders it hands over and the
// editor's visibility.

#include "VST3/IHostParamsHost.h"

#include <array>
#include <cstdint>

namespace Steinberg::Vst
{
class EditController;
}

namespace Quilvane::WrapperLib
{
class IControllerFace;
class ControllerSlotEngines;
class HardwareControllerLink;

/** The controller as its editor view calls it (message thread). */
class IEditorViewHost
{
public:
    /** The edit controller the view belongs to (the host's IPlugView owner). */
    virtual Steinberg::Vst::EditController* ViewOwner() = 0;
    /** The controller's face, which the view's parts (computer keyboard, shortcuts) use. */
    virtual IControllerFace& ViewFace() = 0;

    /** Marks slot 0's GUI as being built unless a build is marked already; true when this
        call marked it. */
    virtual bool BeginGUIBuild() = 0;
    /** Clears slot 0's build mark. */
    virtual void EndGUIBuild() = 0;
    /** Builds slot 0's GUI from the product's description; true when it was built. */
    virtual bool LoadGUI(bool light) = 0;
    /** Gives back what a slot's view lent to the main editor and deletes its builder. */
    virtual bool UnloadSlotGUI(std::int32_t slot, bool notify) = 0;
    /** The owner of the slots' records (their builders among them). */
    virtual ControllerSlotEngines& SlotEngines() = 0;
    /** The hardware controller's link (the reload builds its screens again). */
    virtual HardwareControllerLink& Hardware() = 0;
    /** Whether the product is an effect (its editor's Alt+Ctrl+digit then selects no browser entry). */
    virtual bool IsEffect() const = 0;
    /** Records whether the editor is on screen. */
    virtual void SetGUIVisible(bool visible) = 0;
    /** Message thread, at each frame of the open editor's window (its display's vertical blank,
        which the toolkit ticks anyway while the window exists). */
    virtual void OnEditorFrame() {}

protected:
    ~IEditorViewHost() = default;
};
} // namespace Quilvane::WrapperLib
