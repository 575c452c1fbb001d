#pragma once
// The name rules of the bulk renames, on byte strings (only ASCII letters change case).

#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
/** Adding puts the affix before (prefix) or after the name; removing erases its first
    occurrence anywhere in the name (an empty affix changes nothing). */
std::string AffixedName(const std::string& name, const std::string& affix, bool prefix, bool add);
/** A capital letter after another letter of its word becomes small; words end at blanks and
    underscores only ("DEEP BASS" -> "Deep Bass", "ABC-DEF" -> "Abc-def"). */
std::string CaseConvertedName(const std::string& name);
/** The first catalog row whose name is exactly the text; 0 when none is. */
std::int32_t InstrumentIndexOfName(const std::string& name);
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
