#include "Midi/Controllers/Talvex3/Screens/Tvx3Popup.h"

#include "Midi/Controllers/MidiControllerBrowser.h"
#include "Midi/Controllers/SysexUIBuilderUtils.h"
#include "Midi/HardwareScreen.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace Quilvane::WrapperLib
{
namespace
{
/** A base-16 number as the colour slot reads it; white when the text holds none or is too big. */
std::uint32_t HexColourOf(const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (end == text.c_str() || errno == ERANGE)
        return 0xFFFFFF;
    return static_cast<std::uint32_t>(value & 0xFFFFFFFFul);
}
} // namespace

Tvx3Popup::Tvx3Popup(std::string_view name, OutputHWManager& manager) : Tvx3Screen2L(name, manager)
{
    namespace UI = JuceQuilvaneLib::DeclarativeUI;
    SetOnRequestDisplay(true);
    RegisterSlot("SetParamValueColor", UI::e_void_string,
                 UI::SlotFunction<void(const std::string&)>(
                     [this](const std::string& text) { mParamValueColor = HexColourOf(text); }));
    RegisterSlot("DisplayPopup", UI::e_void_void, UI::SlotFunction<void()>([this] { Request(); }));
    mParamValueColor = GetBrowser().GetSlotColour(0);
}

int Tvx3Popup::EventTypeOfName(const std::string& name)
{
    static const std::array<std::pair<const char*, int>, 3> kTypes = {
        {{"param-value", kParamValue}, {"split-point", kSplitPoint}, {"transpose-event", kTranspose}}};
    return Tvx3Format::FindNamed(kTypes, name).value_or(kNone);
}

void Tvx3Popup::SetPopupAttributes(const rapidxml::xml_node<>& element, SysexShared& shared)
{
    SetScreenAttributes(element, shared);
    mEventType = EventTypeOfName(SysexUIBuilderUtils::GetText(&element, "event-type", shared));
}

void Tvx3Popup::Request()
{
    SetDisplayRequested(true);
    Display(true);
}

bool Tvx3Popup::HandleEvent(const HardwareEvent& event)
{
    if (mEventType == kParamValue && event.kind == HardwareEvent::kParamDisplay)
    {
        if (event.request == nullptr)
            return false;
        mParamDisplay = {event.request->notMode4, std::string(event.request->name),
                         std::string(event.request->valueText), event.request->value};
    }
    else if (mEventType == kSplitPoint && event.kind == HardwareEvent::kSplitPoint)
    {
        mSplitNote = event.note;
        mLine2.text = event.on ? "ON" : "OFF";
    }
    else if (mEventType == kTranspose && event.kind == HardwareEvent::kTranspose)
        mPartEdit = {event.index, std::string(event.text), event.on, event.steps};
    else
        return false;
    Request();
    return true;
}

void Tvx3Popup::DisplayImpl()
{
    if (mEventType == kParamValue)
        SendPayload(Tvx3Format::TextPairMsg(mParamDisplay.valueText, mParamDisplay.name,
                                            static_cast<std::uint8_t>(mParamDisplay.value), mParamValueColor,
                                            mParamDisplay.notMode4 ? 29 : 28));
    else if (mEventType == kSplitPoint)
    {
        Tvx3Format::TextLine first = mLine1;
        first.text =
            Tvx3Format::FirstLineOf(mLine1.text + " " + (mSplitNote < 128 ? NoteName(mSplitNote) : std::string()));
        SendPayload(Tvx3Format::TwoLineMsg(24, first, mLine2));
    }
    else if (mEventType == kTranspose)
    {
        Tvx3Format::TextLine first = mLine1;
        first.text = Tvx3Format::FirstLineOf("Part " + std::to_string(mPartEdit.part) +
                                             (mPartEdit.transpose ? " - Transp" : " - Oct"));
        const Tvx3Format::TextLine second{Tvx3Format::FirstLineOf(mPartEdit.text),
                                          GetBrowser().GetSlotColour(mPartEdit.part), true};
        const std::uint8_t arrow = mPartEdit.value < 0    ? kArrowNegative
                                   : mPartEdit.value == 0 ? kArrowZero
                                                          : kArrowPositive;
        SendPayload(Tvx3Format::TwoLineIconMsg(27, first, second, arrow));
    }
    else
        SendPayload(Tvx3Format::TwoLineMsg(24, mLine1, mLine2));
}
} // namespace Quilvane::WrapperLib
