// The hardware output manager's work on the controller: the undo, redo and
// save lamps of the reserved parameters, the display refresh through the
// preset manager and the soft connection's reserved value. Its class is
// declared with the other hardware services (standins/HardwareServices.h);
// this part sits beside the controller it reads.

#include "DeclarativeUI/IUndoSystem.h"
#include "Params/BaseParameter.h"
#include "Params/ParamValue.h"
#include "Preset/PresetManager.h"
#include "Undo/UndoSystem.h"
#include "VST3/IControllerFace.h"
#include "VST3/ReservedParameters.h"
#include "VST3/standins/HardwareServices.h"

#include "CLog.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace Quilvane::WrapperLib
{
OutputHWManager::OutputHWManager(IControllerFace* controller) : mController(controller)
{
}

void OutputHWManager::Init()
{
}

void OutputHWManager::RefreshUndoIndicators()
{
    if (mController == nullptr || mController->GetUndoSystem() == nullptr)
        return;
    const JuceQuilvaneLib::IUndoSystem& undo = *mController->GetUndoSystem();
    const auto show = [this](const char* name, bool on) { ShowLed(name, on); };
    // Told from inside the history's own changes: a missing LED parameter must not escape into it.
    try
    {
        show("HardwareRedoLEDControl", undo.CanRedo());
        show("HardwareUndoLEDControl", undo.CanUndo());
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("midi", CLog::kError, "[HW] Undo indicators: ", error.what());
    }
}

void OutputHWManager::ShowLed(const char* name, bool on)
{
    for (std::size_t kind = 0; kind < kReservedTableA.size(); ++kind)
        if (std::string(kReservedTableA[kind].mName) == name)
            if (BaseParameter* led = mController->FindGeneralInterface(static_cast<std::int32_t>(kind), 0))
                led->UpdateValue(ParamValue(on ? 1.0f : 0.0f), 2, BaseParameter::kNotifyIfChanged);
}

void OutputHWManager::ApplyHardwareChange(std::int32_t kind)
{
    if (kind != 0 || mController == nullptr)
        return;
    try
    {
        ShowLed("HardwareSaveLEDControl", mModified);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("midi", CLog::kError, "[HW] Save indicator: ", error.what());
    }
}

void OutputHWManager::RefreshDisplay(bool full)
{
    (void)full;
    PresetManager* presets = mController != nullptr ? mController->GetPresetManager() : nullptr;
    if (presets == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    presets->RequireBrowserController();
}

void OutputHWManager::SendSoftConnect(bool active)
{
    CLog::LogParts("midi", CLog::kNotice, "[HW] Soft connect ", active ? "activated" : "deactivated");
    mSoftConnected = active;
    if (mController != nullptr)
        mController->SetReservedInternalFloat(IControllerFace::kTableCSendSoftConnect, active ? 1.0f : 0.0f);
}
} // namespace Quilvane::WrapperLib
