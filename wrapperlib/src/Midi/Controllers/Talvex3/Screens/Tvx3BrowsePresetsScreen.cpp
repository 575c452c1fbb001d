#include "Midi/Controllers/Talvex3/Screens/Tvx3BrowsePresetsScreen.h"

#include "Midi/Controllers/MidiControllerBrowser.h"
#include "Midi/Controllers/SysexUIBuilderUtils.h"
#include "Midi/OutputHWManager.h"

namespace Quilvane::WrapperLib
{
namespace
{
namespace UI = JuceQuilvaneLib::DeclarativeUI;
} // namespace

Tvx3BrowsePresetsScreen::Tvx3BrowsePresetsScreen(std::string_view name, OutputHWManager& manager)
    : Tvx3Screen2L(name, manager), mManager(manager)
{
    RegisterSlot("SetSelectedIcon", UI::e_void_int, UI::SlotFunction<void(int)>([this](int value) {
                     mSelection = static_cast<std::uint32_t>(value) <= 2 ? static_cast<std::uint16_t>(value) : 0;
                     Display(false);
                 }));
    GetBrowser().ConnectPresetChanged([this] {
        Refresh();
        Display(false);
    });
    GetBrowser().ConnectFilterInfoChanged([this](const FilterInfo&) {
        RefreshName();
        Display(false);
    });
}

void Tvx3BrowsePresetsScreen::SetBrowseAttributes(const rapidxml::xml_node<>& element, SysexShared& shared)
{
    SetScreenAttributes(element, shared);
    mIsHotswapSlot = SysexUIBuilderUtils::GetBool(&element, "is-hotswap-slot", shared, false);
}

void Tvx3BrowsePresetsScreen::RefreshName()
{
    const JuceQuilvaneLib::PresetData& shown = mManager.GetShownPreset();
    std::string name = mManager.GetPresetDisplayName(shown);
    if (!mManager.IsShownNotLoaded() && mManager.Lights().IsPresetModified())
        name += "*";
    mLine1.text = Tvx3Format::FirstLineOf(name);
}

void Tvx3BrowsePresetsScreen::Refresh()
{
    RefreshName();
    const auto [part1, part2] = mManager.GetPartTypes();
    mLeftIcon = Tvx3Format::InstrumentIcon(static_cast<std::uint32_t>(part1));
    mRightIcon = Tvx3Format::InstrumentIcon(static_cast<std::uint32_t>(part2));
    if (mIsHotswapSlot && !mRightIcon)
        mRightIcon = mLeftIcon;
    if (mIsHotswapSlot)
        return;
    const JuceQuilvaneLib::PresetDataId& shown = mManager.GetShownPreset().id;
    mLine2.text = mSplitShortcutShown ? std::string(kSplitPrompt)
                                      : Tvx3Format::FirstLineOf(shown.subtype.empty() ? shown.type : shown.subtype);
}

void Tvx3BrowsePresetsScreen::UpdateScreenContent(bool display)
{
    Refresh();
    if (display)
        Display(false);
}

bool Tvx3BrowsePresetsScreen::HandleEvent(const HardwareEvent& event)
{
    if (event.kind == HardwareEvent::kEncoderTurn)
    {
        mManager.SelectAdjacentPreset(event.steps, false);
        return true;
    }
    if (event.kind != HardwareEvent::kEncoderClick)
        return false;
    if (!event.on)
    {
        if (mIsHotswapSlot)
            mManager.OnBrowsePress(false);
        else
            mManager.SelectAdjacentPreset(0, true);
    }
    return true;
}
} // namespace Quilvane::WrapperLib
