// The hardware output manager's work on the controller: the display payloads,
// the undo, redo and save lamps of the reserved parameters, the display
// refresh through the preset manager and the soft connection's reserved value.

#include "DeclarativeUI/IUndoSystem.h"
#include "Params/BaseParameter.h"
#include "Params/ParamValue.h"
#include "Preset/PresetManager.h"
#include "Undo/UndoSystem.h"
#include "VST3/IControllerFace.h"
#include "VST3/ReservedParameters.h"
#include "Midi/OutputHWManager.h"
#include "Midi/Controllers/MidiControllerBrowser.h"
#include "Midi/MessageThreadTimer.h"
#include "Midi/Tvxe3BrowserStates.h"

#include "CLog.h"

#include <exception>
#include <utility>
#include <stdexcept>
#include <string>

namespace Quilvane::WrapperLib
{
namespace
{
std::unique_ptr<IOutputTimer> MakeTimer(const OutputHWManager::Services& services, std::function<void()> onExpiry)
{
    if (services.makeTimer)
        return services.makeTimer(std::move(onExpiry));
    return std::make_unique<MessageThreadTimer>(std::move(onExpiry));
}
} // namespace

OutputHWManager::OutputHWManager(IControllerFace* controller, Services services)
    : mController(controller), mServices(std::move(services)),
      mScreen(mServices.writeDisplay, MakeTimer(mServices, [this] { mScreen.OnRefreshTimer(); })),
      mLastDisplayTime(mServices.now ? mServices.now() : std::chrono::steady_clock::now())
{
    for (int id = 0; id < kTimerCount; ++id)
        mTimers[id] = MakeTimer(mServices, [this, id] { OnTimer(id); });
    if (const std::optional<JuceQuilvaneLib::PresetData> loaded = LoadedPreset())
        mShownPreset = *loaded;
    // The first state stores its buttons; the lights follow from the next transition on.
    mBrowseContext = std::make_unique<Tvxe3Browser::Context>(*this, mScreenButtons);
    mBrowseContext->SetState(Tvxe3Browser::MakeState(*mBrowseContext, kBrowsingPresetsState));
}

std::string OutputHWManager::CurrentControllerName() const
{
    return mServices.currentControllerName ? mServices.currentControllerName() : std::string();
}

void OutputHWManager::ShowSplitPoint(std::uint8_t note, bool on)
{
    if (OfferSysexSplitPoint(note, on))
        return;
    const std::string noteText = !on ? std::string("Off") : NoteName(note);
    if (IsTvxe3())
        SendDisplayText(BuildTypedPayload(23, {{1, "Split Point : " + noteText}, {2, ""}, {3, std::string(1, '\0')}}),
                        true);
    else
        SendDisplayText("Split Point:\n" + noteText, true);
}

void OutputHWManager::ShowTwoLines(const std::string& first, const std::string& second, std::uint8_t icon)
{
    if (IsTvxe3())
        SendDisplayText(BuildTypedPayload(23, {{1, first}, {2, second}, {3, std::string(1, static_cast<char>(icon))}}),
                        true);
}

void OutputHWManager::ShowSplitPointSetting()
{
    if (IsTvxe3())
        SendDisplayText(BuildTypedPayload(18, {{1, "Split point setting"},
                                               {2, "Press a key to set split\nOr release button to edit"}}),
                        true);
}

std::string CentreText(const std::string& text, std::size_t width)
{
    const std::string cut = text.substr(0, width);
    const std::size_t free = width - cut.size();
    return std::string(free / 2, ' ') + cut + std::string(free / 2 + free % 2, ' ');
}

void OutputHWManager::ShowFilterInfoLines(const FilterInfo& item, bool arrows, bool centredName, std::uint8_t icon)
{
    constexpr std::size_t kLineChars = 16;
    constexpr std::size_t kBetweenArrows = 14;
    std::string group = item.second.substr(0, kLineChars);
    if (arrows)
        group = "<" + CentreText(group, kBetweenArrows) + ">";
    std::string name = ((item.highlighted ? "*" : "") + item.first).substr(0, kLineChars);
    if (centredName && !name.empty())
        name = "<" + CentreText(name, kBetweenArrows) + ">";
    else
        name = CentreText(name, kLineChars);
    KeyedFields fields = {{1, group}, {2, name}, {3, item.third.empty() ? group : item.third}};
    if (icon != 0)
        fields[4] = "i" + std::string(1, static_cast<char>(icon));
    SendDisplayText(SerializeKeyedFields(fields), true);
}

void OutputHWManager::SendDisplayQuit()
{
    if (IsPocora3())
        SendDisplayText("_Q", false);
}

void OutputHWManager::Init()
{
}

void OutputHWManager::UpdateUndoRedoLEDs()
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

void OutputHWManager::UpdateUndoRedoLED(bool undoSide, bool pressed)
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

void OutputHWManager::SetHardwareScreenButtonLEDState(std::uint32_t index, std::uint32_t state)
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

void OutputHWManager::SetSplitPointMode(bool on)
{
    ShowLed("SplitPointMode", on);
}

BaseParameter* OutputHWManager::FindLed(const char* name)
{
    if (mServices.reservedParameter)
        return mServices.reservedParameter(name);
    if (mController == nullptr)
        return nullptr;
    for (std::size_t kind = 0; kind < kReservedTableA.size(); ++kind)
        if (std::string(kReservedTableA[kind].mName) == name)
            return mController->FindGeneralInterface(static_cast<std::int32_t>(kind), 0);
    return nullptr;
}

void OutputHWManager::ShowLed(const char* name, bool on)
{
    if (BaseParameter* led = FindLed(name))
        led->UpdateValue(ParamValue(on ? 1.0f : 0.0f), 2, BaseParameter::kNotifyIfChanged);
}

void OutputHWManager::RefreshDisplay(bool full)
{
    RequireBrowserController();
    // While shift is held the display belongs to the filter being browsed (when there is one).
    if (mServices.browserShift && mServices.browserShift())
    {
        if (!mServices.filterBrowsing || !mServices.filterBrowsing() || !mServices.filterItem)
            return;
        const FilterInfo item = mServices.filterItem(0);
        if (!item.first.empty() && !item.second.empty())
            ShowFilterInfo(item);
        return;
    }
    if (mSysexBrowser != nullptr)
        mSysexBrowser->RefreshScreens(full);
    ShowLoadedPreset(TargetPart() == 0);
}

void OutputHWManager::SendSoftConnect(bool active)
{
    CLog::LogParts("controllers", CLog::kDebug, "SendSoftConnect: active=", active ? 1 : 0);
    mSoftConnected = active;
    if (mController != nullptr)
        mController->SetReservedInternalFloat(IControllerFace::kTableCSendSoftConnect, active ? 1.0f : 0.0f);
    // The standalone host keeps the device's connection itself.
    const std::string host = mServices.hostName ? mServices.hostName() : std::string();
    if (!active && host != "Standalone Quilvane" && mServices.disconnectSilentPort)
        mServices.disconnectSilentPort();
}
} // namespace Quilvane::WrapperLib
