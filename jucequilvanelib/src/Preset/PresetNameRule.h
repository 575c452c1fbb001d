#pragma once
// The one check of a name the user types for a preset, bank, tag or playlist,
// so that it can name a file on every system the presets travel to, with its
// messages; and the one-line summary of a preset that log lines carry.

#include <string>

namespace Quilvane::JuceQuilvaneLib
{
struct PresetDataId;
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::JuceQuilvaneLib::PresetNameRule
{
/** The result of a name check. */
enum NameCheck
{
    kNameValid = 0,
    kNameEmpty = 1,
    kNameSpaceAtEnd = 2,
    kNameDotAtEnd = 3,
    kNameReserved = 4,
    /** Never produced by the check: callers pass it to get its message. */
    kNameExists = 5,
};

/** 0 when the name is valid, else the NameCheck it breaks: empty, a device name the system
    reserves (the name up to its first dot, in upper case), a space or a dot as first or last
    character. */
int ValidateName(const std::string& name);
/** The message of a check code, with the kind word ("preset", "bank", or empty) inserted as
    given; empty for 0. */
std::string GetNameErrorMessage(const std::string& kind, int code);
/** The summary line of a preset for logs (GetIdentitySummary). */
std::string GetPresetSummary(const PresetDataId& id);
} // namespace Quilvane::JuceQuilvaneLib::PresetNameRule
