#pragma once
// The sound designers' clean-up of macros before a pack ships: removing the
// stored data of macros, and the slot whose prefix a preset's macro names take.

#include "Preset/PresetData.h"

#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
/** Erases the stored data of macro macroIndex + 1 (with `singleMacro`) or of all four macros
    under the slot's prefix; with `keepAssigned` the macros' own values and names and every
    assigned destination stay. Without either flag the mapping tables go too. False when
    nothing was erased, or (logged) for a macro index of 4 or more with `singleMacro`. */
bool RemoveMacrosParameters(PresetData& record, std::uint32_t slot, bool keepAssigned, std::int32_t macroIndex,
                            bool singleMacro);

/** The default display name of macro index + 1: "Brightness", "Timbre", "Time", "Movement",
    then "Macro 5", "Macro 6"... */
std::string DefaultMacroName(std::size_t index);

/** The slot whose prefix the preset's macro names take: 0, or the part of a preset-player
    preset that holds an instrument. */
std::uint32_t MacroSlotOf(const PresetData& record);
} // namespace Quilvane::JuceQuilvaneLib
