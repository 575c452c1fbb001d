#pragma once
// The menu of the parameters a musician may learn. A product offers thousands
// of them; one flat menu of them would be taller than any screen. Names that
// share their first words go into a sub-menu titled with those words ("Layer
// A" > "Filter" > "Cutoff"), as deep as needed for a menu to hold a handful of
// entries; a menu that still holds too many is cut into consecutive parts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
struct ParameterMenuEntry
{
    /** An item's name within its menu, or a sub-menu's title. */
    std::string mText;
    /** An item's place in the names laid out; -1 for a sub-menu. */
    std::int32_t mIndex = -1;
    /** A sub-menu's entries. */
    std::vector<ParameterMenuEntry> mEntries;
};

/** The most entries a menu below the top one holds. */
constexpr std::size_t kParameterMenuEntries = 30;

/** The menu of the names, in their order. Up to `maxEntries` names make one flat menu of
    the whole names. Otherwise names are grouped by their first words: a group of one is an
    item named by its words past the menu's title, a larger group a sub-menu titled by the
    words all its names share. Words of one digit string or one capital letter stay with the
    word before them ("Layer A", "LFO 1"). A sub-menu of more than `maxEntries` entries holds
    parts of `maxEntries` entries instead, each titled by its first and last entries; a top
    menu of too many entries lists its sub-menus, then its items in such parts. Every name is
    an item exactly once. */
std::vector<ParameterMenuEntry> LayOutParameterMenu(const std::vector<std::string>& names,
                                                    std::size_t maxEntries = kParameterMenuEntries);
} // namespace Quilvane::JuceQuilvaneLib
