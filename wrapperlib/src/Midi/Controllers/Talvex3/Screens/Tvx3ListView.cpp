#include "Midi/Controllers/Talvex3/Screens/Tvx3ListView.h"

#include "CLog.h"
#include "LogLocation.h"

#include <algorithm>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::size_t kWindowRows = 7;
constexpr std::uint8_t kTitleLayout = 20;
constexpr std::uint8_t kTitleWithIconsLayout = 40;
constexpr std::uint8_t kAppendLayout = 21;
constexpr std::uint8_t kPrependLayout = 22;

std::uint16_t CursorValue(std::size_t cursor)
{
    return static_cast<std::uint16_t>(cursor);
}
} // namespace

std::pair<std::size_t, std::size_t> Tvx3Format::VisibleWindow(std::size_t rows, std::size_t cursor)
{
    const std::size_t end = std::min(rows, std::max<std::size_t>(cursor, 3) + 4);
    return {end > kWindowRows ? end - kWindowRows : 0, end};
}

template <class Payload>
Tvx3ListView<Payload>::Tvx3ListView(std::string_view name, std::string title, OutputHWManager& manager)
    : SysexScreen(name, manager)
{
    namespace UI = JuceQuilvaneLib::DeclarativeUI;
    mModel.title = std::move(title);
    mModel.send = [this](const Tvx3Format::Bytes& bytes) { SendPayload(bytes); };
    RegisterSignal("CloseRequested", UI::e_void_void, &mCloseRequested);
    RegisterSlot("SetScreenTitle", UI::e_void_string,
                 UI::SlotFunction<void(const std::string&)>([this](const std::string& text) {
                     mModel.title = text;
                     Display(false);
                 }));
}

template <class Payload>
bool Tvx3ListView<Payload>::HandleEvent(const HardwareEvent& event)
{
    if (event.kind == HardwareEvent::kEncoderClick)
    {
        if (!event.on)
            SelectElement(mModel.cursor);
        return true;
    }
    if (event.kind != HardwareEvent::kEncoderTurn)
        return false;
    const std::size_t rows = mModel.items.size();
    const std::size_t old = mModel.cursor;
    if (rows == 0)
        return true;
    std::size_t next = old;
    const auto steps = static_cast<std::int64_t>(event.steps);
    if (steps < 0 && static_cast<std::int64_t>(old) < -steps)
        next = 0;
    else
        next = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(old) + steps, static_cast<std::int64_t>(rows) - 1));
    if (next != old)
    {
        mModel.cursor = next;
        ScrollMsg(old, next);
        mModel.SelectionChanged(old, next);
    }
    return true;
}

template <class Payload>
void Tvx3ListView<Payload>::FullRefresh()
{
    if (!mModel.shown)
        return;
    const auto [begin, end] = Tvx3Format::VisibleWindow(mModel.items.size(), mModel.cursor);
    QUILVANE_LOG_AT(kSysexLogCategory, CLog::kDebug, "FullRefresh", "Visible range [", begin, ", ", end, "[");
    TitleMsg();
    for (std::size_t row = begin; row < end; ++row)
        AppendMsg(row, mModel.items[row], mModel.cursor);
}

template <class Payload>
void Tvx3ListView<Payload>::ScrollMsg(std::size_t oldCursor, std::size_t newCursor)
{
    if (newCursor == oldCursor)
        return;
    const std::size_t distance = newCursor > oldCursor ? newCursor - oldCursor : oldCursor - newCursor;
    if (distance >= kWindowRows)
    {
        FullRefresh();
        return;
    }
    const std::size_t rows = mModel.items.size();
    const auto [oldBegin, oldEnd] = Tvx3Format::VisibleWindow(rows, oldCursor);
    const auto [newBegin, newEnd] = Tvx3Format::VisibleWindow(rows, newCursor);
    std::optional<std::size_t> cursor = newCursor;
    if (newCursor < oldCursor && newBegin < oldBegin)
    {
        for (std::size_t row = oldBegin; row-- > newBegin; cursor.reset())
            PrependMsg(row, mModel.items[row], cursor);
        return;
    }
    if (newCursor > oldCursor && oldEnd < newEnd)
    {
        for (std::size_t row = oldEnd; row < newEnd; ++row, cursor.reset())
            AppendMsg(row, mModel.items[row], cursor);
        return;
    }
    QUILVANE_LOG_AT(kSysexLogCategory, CLog::kDebug, "ScrollMsg", "");
    mModel.send(Tvx3Format::Serialize({kAppendLayout, {{3, Tvx3Format::Field::OfValue14(CursorValue(newCursor))}}}));
}

template <class Payload>
void Tvx3ListView<Payload>::TitleMsg()
{
    const bool sideIcons = mModel.hasIcons || mModel.defaultIcon.has_value();
    QUILVANE_LOG_AT(kSysexLogCategory, CLog::kDebug, "TitleMsg", mModel.title,
                    "has side icon: ", mModel.defaultIcon ? 1 : 0);
    Tvx3Format::Message message{sideIcons ? kTitleWithIconsLayout : kTitleLayout, {}};
    message.fields[0] = Tvx3Format::Field::OfText(mModel.title);
    if (mModel.titleIcon)
        message.fields[1] = Tvx3Format::Field::OfByte(static_cast<std::uint8_t>(*mModel.titleIcon & 0xFF));
    message.fields[2] = Tvx3Format::Field::OfValue14(CursorValue(mModel.items.size()));
    mModel.send(Tvx3Format::Serialize(message));
}

template <class Payload>
void Tvx3ListView<Payload>::RowMsg(std::uint8_t layout, std::size_t index, const Item& item,
                                   std::optional<std::size_t> cursor)
{
    Tvx3Format::Message message{layout, {}};
    message.fields[0] = Tvx3Format::Field::OfText(item.text);
    if (const std::optional<std::uint16_t> icon = item.icon ? item.icon : mModel.defaultIcon)
        message.fields[1] = Tvx3Format::Field::OfByte(static_cast<std::uint8_t>(*icon & 0xFF));
    message.fields[2] = Tvx3Format::Field::OfByte(mModel.activeIndex == index ? 1 : 0);
    if (cursor)
        message.fields[3] = Tvx3Format::Field::OfValue14(CursorValue(*cursor));
    mModel.send(Tvx3Format::Serialize(message));
}

template <class Payload>
void Tvx3ListView<Payload>::AppendMsg(std::size_t index, const Item& item, std::optional<std::size_t> cursor)
{
    QUILVANE_LOG_AT(kSysexLogCategory, CLog::kDebug, "AppendMsg", item.text);
    RowMsg(kAppendLayout, index, item, cursor);
}

template <class Payload>
void Tvx3ListView<Payload>::PrependMsg(std::size_t index, const Item& item, std::optional<std::size_t> cursor)
{
    QUILVANE_LOG_AT(kSysexLogCategory, CLog::kDebug, "PrependMsg", item.text);
    RowMsg(kPrependLayout, index, item, cursor);
}

template <class Payload>
void Tvx3ListView<Payload>::AppendItem(Item item)
{
    if (item.icon)
        mModel.hasIcons = true;
    mModel.items.push_back(std::move(item));
    const std::size_t index = mModel.items.size() - 1;
    const auto [begin, end] = Tvx3Format::VisibleWindow(mModel.items.size(), mModel.cursor);
    if (index >= begin && index < end && mModel.shown)
        FullRefresh();
}

template class Tvx3ListView<std::monostate>;
template class Tvx3ListView<std::function<bool()>>;
} // namespace Quilvane::WrapperLib
