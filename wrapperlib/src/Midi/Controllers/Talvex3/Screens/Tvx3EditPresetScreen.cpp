#include "Midi/Controllers/Talvex3/Screens/Tvx3EditPresetScreen.h"

#include "Midi/Controllers/MidiControllerBrowser.h"
#include "Midi/OutputHWManager.h"

#include "CLog.h"
#include "LogLocation.h"

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::uint8_t kEditIcon = 77;
constexpr std::uint8_t kSettingsIcon = 66;

} // namespace

Tvx3ParamControlScreen::Tvx3ParamControlScreen(std::string_view name, OutputHWManager& manager)
    : Tvx3Screen2L(name, manager)
{
    namespace UI = JuceQuilvaneLib::DeclarativeUI;
    RegisterSlot("SetActiveControl", UI::e_void_int, UI::SlotFunction<void(int)>([this](int control) {
                     const auto index = static_cast<std::uint32_t>(control);
                     if (index >= GetControlCount())
                     {
                         QUILVANE_LOG_AT(kSysexLogCategory, CLog::kError, "SetActiveControl",
                                         "[SYXML] Tvx3 Param Control Screen ", GetName(),
                                         " - Trying to update the active control with a non existing value ", control);
                         return;
                     }
                     SetActiveControl(index);
                     UpdateScreenContent(true);
                 }));
    RegisterSlot("SetControlActiveParam", UI::e_void_int_int,
                 UI::SlotFunction<void(int, int)>([this](int control, int param) {
                     if (static_cast<std::uint32_t>(control) >= GetControlCount() ||
                         static_cast<std::uint32_t>(param) >= GetParamCount())
                     {
                         QUILVANE_LOG_AT(kSysexLogCategory, CLog::kError, "SetControlActiveParam",
                                         "[SYXML] Tvx3 Param Control Screen ", GetName(),
                                         " - Trying to set an active parameter that does not exists ", param,
                                         " for control ", control);
                         return;
                     }
                     SetControlActiveParam(static_cast<std::uint32_t>(control), static_cast<std::uint32_t>(param));
                     UpdateScreenContent(true);
                 }));
    RegisterSlot(
        "SetParamValue", UI::e_void_string_int_int,
        UI::SlotFunction<void(const std::string&, int, int)>([this](const std::string& text, int control, int param) {
            const auto index = static_cast<std::uint32_t>(control);
            if (GetControlActiveParam(index) == static_cast<std::uint32_t>(param) + 1)
                SetControlName(index, text);
        }));
}

void Tvx3ParamControlScreen::OnBuildFinished(SysexShared& shared)
{
    (void)shared;
    mTitleColor = mLine1;
    mParamColor = mLine2;
}

bool Tvx3ParamControlScreen::HandleEvent(const HardwareEvent& event)
{
    const bool turnOrClick = event.kind == HardwareEvent::kEncoderTurn || event.kind == HardwareEvent::kEncoderClick;
    if (turnOrClick && IsControlAtTop(GetActiveControl()))
        return true;
    if (event.kind == HardwareEvent::kBackButton && event.on && mBackReturnsToBrowse)
    {
        GetBrowser().EnterRootState();
        return true;
    }
    return false;
}

Tvx3StoredControlsScreen::Tvx3StoredControlsScreen(std::string_view name, OutputHWManager& manager,
                                                   std::uint32_t controls)
    : Tvx3ParamControlScreen(name, manager), mActiveParam(controls, 0), mControlText(controls)
{
}

void Tvx3StoredControlsScreen::SetActiveControl(std::uint32_t control)
{
    if (control < GetControlCount())
        mActiveControl = control;
}

std::uint32_t Tvx3StoredControlsScreen::GetControlActiveParam(std::uint32_t control) const
{
    return control < GetControlCount() ? mActiveParam[control] : kParams;
}

void Tvx3StoredControlsScreen::SetControlActiveParam(std::uint32_t control, std::uint32_t param)
{
    if (control < GetControlCount() && param < kParams)
        mActiveParam[control] = param;
}

bool Tvx3StoredControlsScreen::IsControlAtTop(std::uint32_t control) const
{
    return control < GetControlCount() && mActiveParam[control] == 0;
}

std::string Tvx3StoredControlsScreen::GetControlName(std::uint32_t control) const
{
    return control < GetControlCount() ? mControlText[control] : std::string();
}

void Tvx3StoredControlsScreen::SetControlName(std::uint32_t control, const std::string& text)
{
    if (control >= GetControlCount() || text == mControlText[control])
        return;
    mControlText[control] = text;
    if (control == mActiveControl)
        mLine1.text = Tvx3Format::FirstLineOf(text);
    Display(false);
}

void Tvx3StoredControlsScreen::UpdateScreenContent(bool display)
{
    if (mActiveControl >= GetControlCount())
        return;
    const std::uint32_t param = mActiveParam[mActiveControl];
    if (param == 0)
        FillTopPage(mActiveControl);
    else
    {
        mLeftIcon.reset();
        mLine1 = {Tvx3Format::FirstLineOf(mControlText[mActiveControl]), 0, false};
        mLine2 = {Tvx3Format::FirstLineOf(GetParamName(mActiveControl, param)), mParamColor.color,
                  mParamColor.hasColor};
    }
    mValueMode = param != 0;
    if (display)
        Display(false);
}

std::string Tvx3EditPresetScreen::GetParamName(std::uint32_t control, std::uint32_t param) const
{
    static const std::array<const char*, kParams> kPartParams = {"", "PAN", "VOLUME", "", ""};
    static const std::array<const char*, kParams> kMasterParams = {"", "BASS", "MID", "TREBLE", "VOLUME"};
    if (control >= kControls || param >= kParams)
        return {};
    return control == 2 ? kMasterParams[param] : kPartParams[param];
}

void Tvx3EditPresetScreen::FillTopPage(std::uint32_t control)
{
    mLeftIcon = kEditIcon;
    mLine1 = {"EDIT PRESET", mTitleColor.color, mTitleColor.hasColor};
    mLine2 = {control == 2 ? "EDITING MASTER" : "EDITING PART " + std::to_string(control + 1), 0, false};
}

Tvx3KeyboardSettingsScreen::Tvx3KeyboardSettingsScreen(std::string_view name, OutputHWManager& manager)
    : Tvx3StoredControlsScreen(name, manager, kControls), mManager(manager)
{
    mBackReturnsToBrowse = false;
}

std::string Tvx3KeyboardSettingsScreen::GetParamName(std::uint32_t control, std::uint32_t param) const
{
    static const std::array<const char*, kParams> kNames = {"", "LOW KEY", "HIGH KEY", "TRANSPOSE", "OCTAVE"};
    (void)control;
    return param < kParams ? kNames[param] : std::string();
}

void Tvx3KeyboardSettingsScreen::FillTopPage(std::uint32_t control)
{
    mLeftIcon = kSettingsIcon;
    mLine1 = {"KEYBOARD SETTINGS", mTitleColor.color, mTitleColor.hasColor};
    std::string second = "EDITING PRESET";
    if (mSplitShortcutShown)
        second = kSplitPrompt;
    else if (MidiControllerBrowser::IsTwoPartMulti(mManager.GetShownPreset().id))
        second = "EDITING PART " + std::to_string(control + 1);
    mLine2 = {second, 0, false};
}
} // namespace Quilvane::WrapperLib
