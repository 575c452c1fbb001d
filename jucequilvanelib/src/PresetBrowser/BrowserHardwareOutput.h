#pragma once
// What the preset browser sends to the hardware controller's output: the
// presets it browses and loads, the part it edits, its display. Nothing is
// sent while no output is bound (no hardware controller chosen).

#include "PresetBrowser/BrowserInterfaces.h"

#include <cstdint>

namespace Quilvane::JuceQuilvaneLib
{
struct PresetDataId;

class BrowserHardwareOutput
{
public:
    /** The bound output, or null. */
    IOutputHWManager* GetOutputHWManager() const { return mOutput; }
    /** Binds the output (null: none); the owner of the output unbinds it before it goes. */
    void SetOutputHWManager(IOutputHWManager* output) { mOutput = output; }

    void SendCurrentPresetToHardware(bool flag);
    /** A preset browsed to: its identity goes to the hardware. */
    void SendPresetToHardware(const PresetDataId& id);
    void SelectHardwarePart(std::int32_t part);
    void RefreshHardwarePartState();
    void ForwardHardwarePartBrowse();
    void ShowOnHardwareDisplay(const HardwareDisplayInfo& info);
    /** Asks the hardware controller, when there is one, to show its display again. */
    void RefreshHardwareDisplay(bool full);

private:
    IOutputHWManager* mOutput = nullptr;
};
} // namespace Quilvane::JuceQuilvaneLib
