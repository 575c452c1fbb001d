// The preset browser's messages to the hardware controller's output.

#include "PresetBrowser/BrowserHardwareOutput.h"

#include "Preset/PresetData.h"

namespace Quilvane::JuceQuilvaneLib
{
void BrowserHardwareOutput::SendCurrentPresetToHardware(bool flag)
{
    if (mOutput != nullptr)
        mOutput->SendCurrentPreset(flag);
}

void BrowserHardwareOutput::SendPresetToHardware(const PresetDataId& id)
{
    if (mOutput != nullptr)
    {
        PresetData preset;
        preset.id = id;
        mOutput->SendPresetData(preset, 0, 0);
    }
}

void BrowserHardwareOutput::SelectHardwarePart(std::int32_t part)
{
    if (mOutput != nullptr)
        mOutput->SelectPart(part);
}

void BrowserHardwareOutput::RefreshHardwarePartState()
{
    if (mOutput != nullptr)
        mOutput->ReselectCurrentPart();
}

void BrowserHardwareOutput::ForwardHardwarePartBrowse()
{
    if (mOutput != nullptr)
        mOutput->AddOrReplacePart();
}

void BrowserHardwareOutput::ShowOnHardwareDisplay(const HardwareDisplayInfo& info)
{
    if (mOutput != nullptr)
        mOutput->ShowDisplayInfo(info);
}

void BrowserHardwareOutput::RefreshHardwareDisplay(bool full)
{
    if (mOutput != nullptr)
        mOutput->RefreshDisplay(full);
}
} // namespace Quilvane::JuceQuilvaneLib
