#pragma once
// The third-generation controller's list screens: a list model whose window
// of at most seven rows the device holds, kept in step with the title, the
// rows that enter the window at its top or bottom, or a bare cursor update.

#include "Midi/Controllers/SysexScreen.h"
#include "Midi/Controllers/Talvex3/Tvx3Format.h"

#include <boost/signals2/signal.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Quilvane::WrapperLib
{
namespace Tvx3Format
{
/** One row of a list and what it carries. */
template <class Payload>
struct ListItem
{
    std::string text;
    Payload payload{};
    std::optional<std::uint16_t> icon;
};

/** The state of one list. */
template <class Payload>
struct ListModel
{
    std::string title;
    std::optional<std::uint16_t> titleIcon;
    std::optional<std::uint16_t> defaultIcon;
    std::vector<ListItem<Payload>> items;
    /** While false, a full refresh sends nothing. */
    bool shown = true;
    bool hasIcons = false;
    std::optional<std::size_t> activeIndex;
    std::size_t cursor = 0;
    std::function<void(const Bytes&)> send;
    boost::signals2::signal<void(std::size_t, std::size_t)> SelectionChanged;
};

/** The rows the device holds for a cursor: [first, second[, at most seven. */
std::pair<std::size_t, std::size_t> VisibleWindow(std::size_t rows, std::size_t cursor);
} // namespace Tvx3Format

template <class Payload>
class Tvx3ListView : public SysexScreen
{
public:
    using Item = Tvx3Format::ListItem<Payload>;

    Tvx3ListView(std::string_view name, std::string title, OutputHWManager& manager);

    void DisplayImpl() override { FullRefresh(); }
    /** Encoder turns move the cursor, a released click chooses the row; both are taken. */
    bool HandleEvent(const HardwareEvent& event) override;
    void UpdateScreenContent(bool display) override { (void)display; }
    /** The row chosen with the encoder; true when it acted. */
    virtual bool SelectElement(std::size_t index)
    {
        (void)index;
        return false;
    }

    /** The title and the visible rows, each with the cursor. */
    void FullRefresh();
    /** Brings the device from the old cursor to the new one (already stored) with the fewest messages. */
    void ScrollMsg(std::size_t oldCursor, std::size_t newCursor);
    void TitleMsg();
    void AppendMsg(std::size_t index, const Item& item, std::optional<std::size_t> cursor);
    void PrependMsg(std::size_t index, const Item& item, std::optional<std::size_t> cursor);
    /** Appends a row; a row entering the visible window refreshes the list. */
    void AppendItem(Item item);

    Tvx3Format::ListModel<Payload>& GetModel() { return mModel; }

private:
    void RowMsg(std::uint8_t layout, std::size_t index, const Item& item, std::optional<std::size_t> cursor);

    Tvx3Format::ListModel<Payload> mModel;
    JuceQuilvaneLib::DeclarativeUI::SignalOf<void()> mCloseRequested;
};

extern template class Tvx3ListView<std::monostate>;
extern template class Tvx3ListView<std::function<bool()>>;
} // namespace Quilvane::WrapperLib
