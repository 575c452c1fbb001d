#pragma once

// The editor's size in a saved state. The size is kept as the normalised value
// of its list, so the value of a size depends on how many sizes the list had
// when the state was written: the state carries the list's names beside it,
// and a state read with another list (or written before the list was marked,
// when it held 75, 90 and 100 %) has its value moved to the same size in
// today's list. The preference file keeps the size the same way, its list of
// sizes beside it as a text.

#include "Params/ParameterDescriptor.h"
#include "Params/Preferences.h"
#include "Preset/PresetData.h"

#include <string>
#include <vector>

namespace Quilvane::WrapperLib::EditorSizeSteps
{
/** The state's entry naming the sizes its size value counts among. */
inline constexpr const char* kStepsKey = "__STATE__RESERVED__GUI_SIZES";

/** The sizes of the states written before they named theirs. */
const std::vector<std::string>& UnmarkedSteps();

/** The entry's text of a list of sizes: the names, "|" between them. */
std::string StepsText(const std::vector<std::string>& steps);

/** The sizes an entry's text names. */
std::vector<std::string> StepsOfText(const std::string& text);

/** The value of a size among `written`, moved to the same size in `steps` (a size
    `steps` lacks becomes the nearest one); unchanged when the lists are the same, when
    a list is empty or when no size can be read. */
float MovedValue(float value, const std::vector<std::string>& written, const std::vector<std::string>& steps);

/** Names the sizes `steps` in the record, which is to hold its size among them. */
void Mark(JuceQuilvaneLib::PresetData& record, const std::vector<std::string>& steps);

/** Moves the record's size value (under `name`) from the sizes it names (or those of an
    unmarked state) to the same size in `steps`; a size `steps` lacks becomes the nearest
    one. The record then names `steps`. Nothing changes without a size value or without
    sizes to move to. */
void BringUpToDate(JuceQuilvaneLib::PresetData& record, const std::string& name, const std::vector<std::string>& steps);
/** The sizes of a size parameter: its list's names; none for a parameter without a list. */
std::vector<std::string> StepsOf(const ParameterDescriptor& descriptor);

/** Names the sizes `steps` in the preference file, which is to hold its size among them. */
void Mark(Preferences& preferences, const std::vector<std::string>& steps);

/** A size value the preference file holds, moved from the sizes the file names (or those
    of an unmarked file) to the same size in `steps`. */
float FromPreferences(const Preferences& preferences, float value, const std::vector<std::string>& steps);
} // namespace Quilvane::WrapperLib::EditorSizeSteps
