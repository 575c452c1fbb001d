#pragma once
// The third-generation controller's list of filter values: the sound types,
// the subtypes of one type, the instruments, genres or sound banks the preset
// browser lists, following the filter item the browser shows; turns and the
// press browse the browser's filters, whose item moves the cursor back here.

#include "Midi/Controllers/Talvex3/Screens/Tvx3ListView.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Quilvane::WrapperLib
{
struct FilterInfo;

class Tvx3BrowseFiltersScreen : public Tvx3ListView<std::monostate>
{
public:
    /** The filtering modes: the list of values shown. */
    enum Mode : std::int32_t
    {
        kTypes = 0,
        kSubtypes = 1,
        kInstruments = 2,
        kGenres = 3,
        kBanks = 4
    };

    Tvx3BrowseFiltersScreen(std::string_view name, OutputHWManager& manager);

    /** The rows, or "No presets found" over "CLEAR BROWSING FILTERS" for an empty result. */
    void DisplayImpl() override;
    /** Turns and the press go to the browser's filters; back validates the item. */
    bool HandleEvent(const HardwareEvent& event) override;
    /** Rebuilds the list of the mode, the row under the cursor highlighted again. */
    void UpdateScreenContent(bool display) override;
    bool SelectElement(std::size_t index) override
    {
        (void)index;
        return true;
    }

    /** The mode named by a category of the browser's filter items; a sound type in the types
        mode lists its subtypes. */
    void SetFilteringModeFromString(const std::string& category);
    /** Moves the cursor to the first row of that text. */
    void SetSelected(const std::string& text);
    /** The browser shows a filter item: its mode, then its row (or the remembered one). */
    void OnFilterInfo(const FilterInfo& item);

    std::int32_t GetMode() const { return mMode; }
    const std::string& GetSelectedType() const { return mSelectedType; }

    /** The screen icon of an instrument's name (its alias taken first); none when unknown. */
    static std::optional<std::uint8_t> InstrumentIconOfName(const std::string& name);

private:
    std::string ModeTitle() const;

    OutputHWManager& mManager;
    std::int32_t mMode = kTypes;
    std::string mSelectedType;
    bool mHasItems = false;
};
} // namespace Quilvane::WrapperLib
