#include "Midi/Controllers/Talvex3/Screens/Tvx3EditPresetScreen.h"

#include "Midi/Controllers/MidiControllerBrowser.h"

#include "CLog.h"
#include "LogLocation.h"

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::uint8_t kEditIcon = 77;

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

void Tvx3EditPresetScreen::SetActiveControl(std::uint32_t control)
{
    if (control < kControls)
        mActiveControl = control;
}

std::uint32_t Tvx3EditPresetScreen::GetControlActiveParam(std::uint32_t control) const
{
    return control < kControls ? mActiveParam[control] : kParams;
}

void Tvx3EditPresetScreen::SetControlActiveParam(std::uint32_t control, std::uint32_t param)
{
    if (control < kControls && param < kParams)
        mActiveParam[control] = param;
}

bool Tvx3EditPresetScreen::IsControlAtTop(std::uint32_t control) const
{
    return control < kControls && mActiveParam[control] == 0;
}

std::string Tvx3EditPresetScreen::GetControlName(std::uint32_t control) const
{
    return control < kControls ? mControlText[control] : std::string();
}

void Tvx3EditPresetScreen::SetControlName(std::uint32_t control, const std::string& text)
{
    if (control >= kControls || text == mControlText[control])
        return;
    mControlText[control] = text;
    if (control == mActiveControl)
        mLine1.text = Tvx3Format::FirstLineOf(text);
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

void Tvx3EditPresetScreen::UpdateScreenContent(bool display)
{
    if (mActiveControl >= kControls)
        return;
    const std::uint32_t param = mActiveParam[mActiveControl];
    if (param == 0)
    {
        mLeftIcon = kEditIcon;
        mLine1 = {"EDIT PRESET", mTitleColor.color, mTitleColor.hasColor};
        mLine2 = {Tvx3Format::FirstLineOf(mActiveControl == 2 ? "EDITING MASTER"
                                                              : "EDITING PART " + std::to_string(mActiveControl + 1)),
                  0, false};
    }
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
} // namespace Quilvane::WrapperLib
