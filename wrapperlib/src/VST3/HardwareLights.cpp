// The hardware controller's lights.

#include "Midi/HardwareLights.h"

#include "Params/BaseParameter.h"
#include "Params/ParamValue.h"
#include "Undo/UndoSystem.h"
#include "VST3/IControllerFace.h"
#include "VST3/ReservedParamInterfaces.h"
#include "VST3/ReservedParameters.h"

#include "CLog.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
namespace lightsparts
{
const char* PartParameterName(std::int32_t part, const char* first, const char* second)
{
    return part == 1 ? first : (part == 2 ? second : nullptr);
}
} // namespace lightsparts

HardwareLights::HardwareLights(IControllerFace* controller, const OutputHWServices& services)
    : mController(controller), mServices(services)
{
}

bool HardwareLights::IsTalvexMk3() const
{
    return mServices.currentControllerName && mServices.currentControllerName() == "Talvex mk3";
}

void HardwareLights::UpdateUndoRedoLEDs()
{
    // Told from inside the history's own changes: a failing LED parameter must not escape into it.
    try
    {
        UpdateUndoRedoLED(false, false);
        UpdateUndoRedoLED(true, false);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("midi", CLog::kError, "[HW] Undo indicators: ", error.what());
    }
}

void HardwareLights::UpdateUndoRedoLED(bool undoSide, bool pressed)
{
    if (mController == nullptr || mController->GetUndoSystem() == nullptr)
        return;
    const JuceQuilvaneLib::IUndoSystem& undo = *mController->GetUndoSystem();
    const bool available = undoSide ? undo.CanUndo() : undo.CanRedo();
    const std::int32_t state = !available ? 0 : (pressed ? 2 : 1);
    std::int32_t& cached = undoSide ? mUndoLEDState : mRedoLEDState;
    if (state == cached)
        return;
    BaseParameter* led = FindLed(undoSide ? "HardwareUndoLEDControl" : "HardwareRedoLEDControl");
    if (led == nullptr)
        return;
    cached = state;
    const std::size_t names = led->GetItemCount();
    const float value = names == 0   ? (state > 0 ? 1.0f : 0.0f)
                        : names == 1 ? 0.0f
                                     : static_cast<float>(state) / static_cast<float>(names - 1);
    led->UpdateValue(ParamValue(value), 2, BaseParameter::kNotifyIfChanged);
}

void HardwareLights::SetHardwareScreenButtonLEDState(std::uint32_t index, std::uint32_t state)
{
    if (index > 3)
        return;
    const std::string name = "HardwareDisplayLEDControl" + std::to_string(index + 1);
    BaseParameter* led = FindLed(name.c_str());
    if (led == nullptr)
        return;
    if (led->GetItemCount() != 4)
    {
        CLog::LogParts("midi", CLog::kError,
                       "OutputHWManager hardware screen button LED States don't match with parameter values items nb "
                       "for ",
                       led->GetName());
        return;
    }
    led->UpdateValue(ParamValue(static_cast<float>(state) * 0.25f), 2, BaseParameter::kNotifyIfChanged);
}

void HardwareLights::SetSplitPointMode(bool on)
{
    ShowLed("SplitPointMode", on);
}

BaseParameter* HardwareLights::FindLed(const char* name)
{
    if (mServices.reservedParameter)
        return mServices.reservedParameter(name);
    if (mController == nullptr)
        return nullptr;
    for (std::size_t kind = 0; kind < kReservedTableA.size(); ++kind)
        if (std::string(kReservedTableA[kind].mName) == name)
            return mController->ReservedParams().FindGeneralInterface(static_cast<std::int32_t>(kind), 0);
    return nullptr;
}

void HardwareLights::ShowLed(const char* name, bool on)
{
    if (BaseParameter* led = FindLed(name))
        led->UpdateValue(ParamValue(on ? 1.0f : 0.0f), 2, BaseParameter::kNotifyIfChanged);
}

void HardwareLights::ApplyHardwareParamChange(bool highlighted)
{
    if (!IsTalvexMk3())
        return;
    BaseParameter* led = FindLed("HardwareSaveLEDControl");
    if (led == nullptr)
        return;
    float value = 0.0f;
    if (mServices.canSaveInPlace && mServices.canSaveInPlace())
    {
        const bool marked = (mServices.presetModified && mServices.presetModified()) ||
                            (mServices.secondSaveFlag && mServices.secondSaveFlag());
        if (marked && mPresetModified)
            value = highlighted ? 1.0f : 0.5f;
    }
    led->UpdateValue(ParamValue(value), 2, BaseParameter::kNotifyIfChanged);
}

void HardwareLights::CopyPresetModified()
{
    if (mServices.presetModified)
        mPresetModified = mServices.presetModified();
}

void HardwareLights::SetShortcutLEDColor(BaseParameter* source, const char* ledName, bool plus)
{
    BaseParameter* led = FindLed(ledName);
    if (source == nullptr || led == nullptr || led->GetItemCount() == 0)
        return;
    const std::vector<std::string>& names = source->GetItems();
    const int count = static_cast<int>(names.size());
    int colour = 0;
    const auto zero = std::find(names.begin(), names.end(), "0");
    if (count > 0 && zero != names.end())
    {
        const int index =
            std::clamp(static_cast<int>(source->GetValue().GetFloat() * static_cast<float>(count)), 0, count - 1);
        const int zeroIndex = static_cast<int>(zero - names.begin());
        colour = (plus ? zeroIndex < index : index < zeroIndex) ? 2 : 0;
    }
    led->UpdateValue(ParamValue(static_cast<float>(colour + mShortcutsPart) / static_cast<float>(led->GetItemCount())),
                     2, BaseParameter::kNotifyIfChanged);
}

void HardwareLights::UpdateTransposeOctaveLEDColors()
{
    if (!IsTalvexMk3())
        return;
    BaseParameter* shortcuts = FindLed("ControlPartShortcuts");
    if (shortcuts == nullptr || shortcuts->GetValue().GetFloat() <= 0.5f)
        return;
    const std::int32_t part = mShortcutsPart + 1;
    BaseParameter* octave = FindPartParameter(part, "Slot1_TransposeOctave", "Slot2_TransposeOctave");
    BaseParameter* transpose = FindPartParameter(part, "Slot1_Transpose", "Slot2_Transpose");
    SetShortcutLEDColor(octave, "HWOctaveMinusLEDColor", false);
    SetShortcutLEDColor(octave, "HWOctavePlusLEDColor", true);
    SetShortcutLEDColor(transpose, "HWTransposeMinusLEDColor", false);
    SetShortcutLEDColor(transpose, "HWTransposePlusLEDColor", true);
}

void HardwareLights::SetControlPartShortcuts(std::int32_t part, bool on)
{
    if (!IsTalvexMk3())
        return;
    ShowLed("ControlPartShortcuts", on);
    mShortcutsOn = on;
    if (part < 2)
        mShortcutsPart = part;
    UpdateTransposeOctaveLEDColors();
}

BaseParameter* HardwareLights::FindPartParameter(std::int32_t part, const char* first, const char* second)
{
    const char* name = lightsparts::PartParameterName(part, first, second);
    return name != nullptr ? FindLed(name) : nullptr;
}
} // namespace Quilvane::WrapperLib
