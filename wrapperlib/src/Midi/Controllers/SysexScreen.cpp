#include "Midi/Controllers/SysexScreen.h"

#include "Midi/OutputHWManager.h"

#include "CException.h"

namespace Quilvane::WrapperLib
{
SysexScreen::SysexScreen(std::string_view name, const OutputHWManager& manager)
    : SysexComponent(name), mBrowser(manager.ScreenModel().GetSysexBrowser())
{
    if (mBrowser == nullptr)
        QUILVANE_THROW("[SYXML] Controller browser not initialized ");
    namespace UI = JuceQuilvaneLib::DeclarativeUI;
    RegisterSlot("DisplayScreen", UI::e_void_void, UI::SlotFunction<void()>([this] { Display(true); }));
    RegisterSlot("UpdateScreenContent", UI::e_void_void,
                 UI::SlotFunction<void()>([this] { UpdateScreenContent(false); }));
    RegisterSlot("UpdateScreenContentAndDisplay", UI::e_void_void,
                 UI::SlotFunction<void()>([this] { UpdateScreenContent(true); }));
}
} // namespace Quilvane::WrapperLib
