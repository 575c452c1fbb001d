// The hardware output manager's work on the controller: the display payloads,
// the undo, redo and save lamps of the reserved parameters, the display
// refresh through the preset manager and the soft connection's reserved value.

#include "DeclarativeUI/IUndoSystem.h"
#include "Params/BaseParameter.h"
#include "Params/ParamValue.h"
#include "Preset/PresetManager.h"
#include "Undo/UndoSystem.h"
#include "VST3/IControllerFace.h"
#include "VST3/ReservedParamInterfaces.h"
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
    if (const std::optional<JuceQuilvaneLib::PresetData> loaded = GetLoadedPreset())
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
    if (mScreenModel.OfferSysexSplitPoint(note, on))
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

void OutputHWManager::RefreshDisplay(bool full)
{
    mBrowserRequests.RequireBrowserController();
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
    if (mScreenModel.GetSysexBrowser() != nullptr)
        mScreenModel.GetSysexBrowser()->RefreshScreens(full);
    ShowLoadedPreset(GetTargetPart() == 0);
}

void OutputHWManager::SendSoftConnect(bool active)
{
    CLog::LogParts("controllers", CLog::kDebug, "SendSoftConnect: active=", active ? 1 : 0);
    mSoftConnected = active;
    if (mController != nullptr)
        mController->ReservedParams().SetReservedInternalFloat(IControllerFace::kTableCSendSoftConnect,
                                                               active ? 1.0f : 0.0f);
    // The standalone host keeps the device's connection itself.
    const std::string host = mServices.hostName ? mServices.hostName() : std::string();
    if (!active && host != "Standalone Quilvane" && mServices.disconnectSilentPort)
        mServices.disconnectSilentPort();
}

void OutputHWManager::OnEncoderTurn(std::int32_t steps, float value)
{
    HardwareEvent turn;
    turn.kind = HardwareEvent::kEncoderTurn;
    turn.steps = steps;
    turn.value = value;
    if (mScreenModel.OfferSysexEvent(turn))
        return;
    // Not consumed by a screen: the essential edition's state, then the controller's preset browsing.
    OnBrowseTurn(steps, value);
}
} // namespace Quilvane::WrapperLib
