#include "Midi/Controllers/Talvex3/Screens/Tvx3BrowseFiltersScreen.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Midi/Controllers/MidiControllerBrowser.h"
#include "Midi/OutputHWManager.h"

#include "CLog.h"
#include "LogLocation.h"

#include <algorithm>
#include <map>

namespace Quilvane::WrapperLib
{
namespace
{
std::optional<std::uint16_t> WideIcon(std::optional<std::uint8_t> icon)
{
    return icon ? std::optional<std::uint16_t>(*icon) : std::nullopt;
}
} // namespace

Tvx3BrowseFiltersScreen::Tvx3BrowseFiltersScreen(std::string_view name, OutputHWManager& manager)
    : Tvx3ListView<std::monostate>(name, "TYPES", manager), mManager(manager)
{
    ShownSignal().connect([this] { UpdateScreenContent(false); });
    GetBrowser().ConnectFilterInfoChanged([this](const FilterInfo& item) { OnFilterInfo(item); });
}

std::string Tvx3BrowseFiltersScreen::ModeTitle() const
{
    switch (mMode)
    {
    case kSubtypes:
        return mSelectedType;
    case kInstruments:
        return "INSTRUMENTS";
    case kGenres:
        return "GENRES";
    case kBanks:
        return "BANKS";
    default:
        return "TYPES";
    }
}

std::optional<std::uint8_t> Tvx3BrowseFiltersScreen::InstrumentIconOfName(const std::string& name)
{
    namespace Catalog = JuceQuilvaneLib::InstrumentCatalog;
    const std::string wanted = Catalog::FindByAlias(name);
    for (std::uint32_t index = 0; index < Catalog::kRowCount; ++index)
        if (Catalog::GetDisplayName(index, false) == wanted)
            return Tvx3Format::InstrumentIcon(index);
    return Tvx3Format::InstrumentIcon(0);
}

void Tvx3BrowseFiltersScreen::UpdateScreenContent(bool display)
{
    auto& model = GetModel();
    model.title = ModeTitle();
    model.shown = false;
    const std::string kept = model.items.empty() ? std::string() : model.items[model.cursor].text;
    model.items.clear();
    model.cursor = 0;
    model.hasIcons = false;
    model.defaultIcon = mMode == kSubtypes ? WideIcon(Tvx3Format::TypeIcon(mSelectedType)) : std::nullopt;
    // A rebuild that throws leaves the list empty and not shown until the next whole one.
    const std::vector<std::string> values = mManager.BrowserRequests().GetFilterValues(mMode, mSelectedType);
    const bool hadItems = mHasItems;
    bool appended = false;
    for (const std::string& value : values)
    {
        if (value.empty())
            continue;
        std::optional<std::uint8_t> icon;
        if (mMode == kTypes)
            icon = Tvx3Format::TypeIcon(value);
        else if (mMode == kInstruments)
            icon = InstrumentIconOfName(value);
        AppendItem(Item{value, {}, WideIcon(icon)});
        appended = true;
        if (hadItems && value == kept)
            SetSelected(value);
    }
    mHasItems = appended;
    model.shown = true;
    if (display)
        Display(false);
}

void Tvx3BrowseFiltersScreen::SetSelected(const std::string& text)
{
    if (text.empty())
        return;
    auto& model = GetModel();
    const auto found =
        std::find_if(model.items.begin(), model.items.end(), [&text](const Item& item) { return item.text == text; });
    if (found == model.items.end())
    {
        QUILVANE_LOG_AT(kSysexLogCategory, CLog::kError, "SetSelected", "Filter ", text, " not found in list view");
        return;
    }
    const auto index = static_cast<std::size_t>(found - model.items.begin());
    if (index == model.cursor)
        return;
    const std::size_t old = model.cursor;
    model.cursor = std::min(index, model.items.size() - 1);
    ScrollMsg(old, model.cursor);
    model.SelectionChanged(old, model.cursor);
}

void Tvx3BrowseFiltersScreen::SetFilteringModeFromString(const std::string& category)
{
    if (category.empty())
        return;
    static const std::map<std::string, std::int32_t> kModes = {{"Types", kTypes},
                                                               {"Instruments", kInstruments},
                                                               {"Genres", kGenres},
                                                               {"Characteristics", kGenres},
                                                               {"Sound Banks", kBanks}};
    std::int32_t mode = mMode;
    if (const auto named = kModes.find(category); named != kModes.end())
        mode = named->second;
    else if (mMode == kInstruments || mMode == kGenres || mMode == kBanks)
    {
        QUILVANE_LOG_AT(kSysexLogCategory, CLog::kError, "SetFilteringModeFromString", "Cannot set filtering mode to ",
                        category, ": unknown mode");
        return;
    }
    else if (mMode == kTypes)
    {
        if (mManager.BrowserRequests().GetFilterValueIndex(kTypes, category) < 0)
        {
            QUILVANE_LOG_AT(kSysexLogCategory, CLog::kError, "SetFilteringModeFromString",
                            "Cannot set filtering mode to ", category, ": unknown type");
            return;
        }
        QUILVANE_LOG_AT(kSysexLogCategory, CLog::kDebug, "SetFilteringModeFromString",
                        "Setting selected type: ", category);
        mSelectedType = category;
        mode = kSubtypes;
    }
    if (mode == mMode)
        return;
    const bool subtypesToTypes = mMode == kSubtypes && mode == kTypes;
    mMode = mode;
    UpdateScreenContent(true);
    if (!subtypesToTypes)
        mManager.BrowserRequests().SetFilterRestorePending(true);
}

void Tvx3BrowseFiltersScreen::OnFilterInfo(const FilterInfo& item)
{
    SetFilteringModeFromString(item.second);
    if (mManager.BrowserRequests().IsFilterRestorePending())
    {
        mManager.BrowserRequests().SetFilterRestorePending(false);
        const FilterInfo* remembered = mManager.BrowserRequests().GetRememberedFilter();
        const std::string text = remembered != nullptr ? remembered->first : std::string();
        if (!text.empty() && text != item.first)
        {
            SetSelected(text);
            mManager.BrowserRequests().BrowseFilter(mManager.BrowserRequests().GetFilterValueIndex(mMode, text), 0,
                                                    0.0f);
            return;
        }
    }
    SetSelected(item.first);
}

void Tvx3BrowseFiltersScreen::DisplayImpl()
{
    if (mHasItems)
    {
        FullRefresh();
        return;
    }
    SysexComponent* parent = GetParent();
    if (parent != nullptr)
        parent->SendPayload(
            Tvx3Format::TwoLineMsg(13, {"No presets found", 0xFF000000, true}, {"CLEAR BROWSING FILTERS"}));
}

bool Tvx3BrowseFiltersScreen::HandleEvent(const HardwareEvent& event)
{
    auto& model = GetModel();
    switch (event.kind)
    {
    case HardwareEvent::kEncoderTurn:
        // The cursor follows through the filter item the browser shows next.
        mManager.BrowserRequests().BrowseFilter(event.steps, 1, event.value);
        return true;
    case HardwareEvent::kEncoderClick:
        mManager.BrowserRequests().OnFilterPress(event.on);
        if (mMode != kSubtypes && !model.items.empty() && !model.items[model.cursor].text.empty())
            if (FilterInfo* remembered = mManager.BrowserRequests().GetRememberedFilter())
                remembered->first = model.items[model.cursor].text;
        return true;
    case HardwareEvent::kBackButton:
        if (!event.on)
            return false;
        if (!mHasItems)
        {
            GetBrowser().SetState(0, true);
            GetBrowser().UndoState();
            return true;
        }
        if (mManager.ValidateBrowseItem())
            return true;
        mManager.BrowserRequests().RunFilterQuery();
        return false;
    default:
        return Tvx3ListView<std::monostate>::HandleEvent(event);
    }
}
} // namespace Quilvane::WrapperLib
