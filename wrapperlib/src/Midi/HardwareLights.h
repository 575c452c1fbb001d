#pragma once
// The hardware controller's lights: the undo and redo LEDs (the undo system's
// listener), the save light, the screen buttons' LEDs, the split-point mode and the
// Talvex mk3's part shortcuts with their octave and transpose colours. Each light is a
// reserved parameter of slot 0; message thread only.

#include "DeclarativeUI/IUndoSystem.h"
#include "Midi/OutputHWServices.h"

#include <cstdint>

namespace Quilvane::WrapperLib
{
class BaseParameter;
class IControllerFace;

class HardwareLights : public JuceQuilvaneLib::IUndoSystem::Listener
{
public:
    /** The lights of `controller`'s reserved parameters (or of `services`' when it gives them). */
    HardwareLights(IControllerFace* controller, const OutputHWServices& services);
    HardwareLights(const HardwareLights&) = delete;
    HardwareLights& operator=(const HardwareLights&) = delete;

    /** Shows the undo system's undo and redo availability on the hardware LEDs
        ("HardwareUndoLEDControl", "HardwareRedoLEDControl"), neither pressed. */
    void UpdateUndoRedoLEDs();
    void OnUndoSystemChanged() override { UpdateUndoRedoLEDs(); }
    /** One side's LED: 0 unavailable, 1 available, 2 available and pressed, as a fraction of
        the LED's value names (0 for a single name, on/off without names); written only when
        the state changes. */
    void UpdateUndoRedoLED(bool undoSide, bool pressed);
    /** The Talvex mk3's save light ("HardwareSaveLEDControl"): half lit (full when
        `highlighted`) while the modified preset can be saved in place, else off. */
    void ApplyHardwareParamChange(bool highlighted);
    /** The controller's notice of the preset's modified mark (the save light reads it). */
    void SetPresetModified(bool modified) { mPresetModified = modified; }
    bool IsPresetModified() const { return mPresetModified; }
    /** Takes the preset manager's modified mark. */
    void CopyPresetModified();
    /** The LED of screen button 0..3 ("HardwareDisplayLEDControl1" ..): state / 4 of its four
        value names; another count is logged and nothing is written. */
    void SetHardwareScreenButtonLEDState(std::uint32_t index, std::uint32_t state);
    /** The split point mode of the keyboard ("SplitPointMode"). */
    void SetSplitPointMode(bool on);
    /** The Talvex mk3's octave and transpose lights of the shortcut part. */
    void UpdateTransposeOctaveLEDColors();
    void SetControlPartShortcuts(std::int32_t part, bool on);
    /** The Talvex mk3's two-part mode (its part shortcuts on) and the part it is on (0 part 1,
        1 part 2). */
    bool IsTwoPartMode() const { return mShortcutsOn; }
    std::int32_t GetShortcutsPart() const { return mShortcutsPart; }
    /** Sets a general reserved LED parameter of slot 0, when the product has it. */
    void ShowLed(const char* name, bool on);
    /** The general reserved parameter of slot 0 of that name; null when the product has none. */
    BaseParameter* FindLed(const char* name);
    /** Part `part`'s parameter of the two names (part 1's, part 2's); null for another part. */
    BaseParameter* FindPartParameter(std::int32_t part, const char* first, const char* second);

private:
    bool IsTalvexMk3() const;
    void SetShortcutLEDColor(BaseParameter* source, const char* ledName, bool plus);

    IControllerFace* mController;
    const OutputHWServices& mServices;
    std::int32_t mUndoLEDState = 0;
    std::int32_t mRedoLEDState = 0;
    bool mPresetModified = false;
    std::int32_t mShortcutsPart = 0;
    bool mShortcutsOn = false;
};
} // namespace Quilvane::WrapperLib
