#pragma once
// The texts of the sound designers' preset validation: the message shown for
// each issue code and the description of each automatic fix code.

#include <optional>
#include <string>
#include <unordered_map>

namespace Quilvane::JuceQuilvaneLib::PresetValidationTexts
{
using TextTable = std::unordered_map<int, std::string>;

/** Issue code to the message shown for a preset with that issue (codes 0 to 47 but 41). */
const TextTable& IssueTexts();
/** Fix code to the description of the automatic fix (codes 10 to 14). */
const TextTable& FixTexts();

/** The message of an issue code; none for a code without one. */
std::optional<std::string> GetIssueText(int code);
/** The description of a fix code; none for a code without one. */
std::optional<std::string> GetFixText(int code);
} // namespace Quilvane::JuceQuilvaneLib::PresetValidationTexts
