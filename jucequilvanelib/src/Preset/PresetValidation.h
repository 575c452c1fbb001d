#pragma once
// The sound designers' checks of a pack's presets. Every broken rule files one
// entry into a PresetCheckResultContainer (the error or the warning one) and
// the checks go on: none stops at the first problem, none throws for bad data.
// The pack rules are in PresetPackValidation.cpp, the name, referenced-file and
// spelling checks in PresetNameChecks.cpp.

#include "Preset/PresetCheckResults.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class ISpellChecker;

namespace PresetValidation
{
using AcceptedValues = std::map<std::string, std::vector<std::string>>;

/** Words that may begin with a lower-case letter in preset and pack names. */
inline constexpr std::array<std::string_view, 32> NameSmallWords{
    "and", "to",   "in", "of",   "is", "as", "at",  "a",  "an", "it", "of", "or",  "on",  "the", "&",  "n",
    "for", "into", "w",  "with", "m7", "m9", "bpm", "la", "du", "le", "un", "les", "des", "ne",  "de", "it)"};
/** Characters a name word or a comment may begin with besides an upper-case letter. */
inline constexpr std::string_view NameLeadingCharacters = "0123456789'\"";
/** A comment word loses its last character when it is one of these. */
inline constexpr std::string_view PresetCommentEndPunctuation = "?,;:!+&-;.";
/** The maker's name, which preset names must not carry (compared in lower case). */
inline constexpr std::string_view ProtectedBrandWord = "quilvane";
/** The one preset name that may carry it. */
inline constexpr std::string_view BrandExemptPresetName = "Quilvane Signature";

/** What a range or switch rule needs: the preset, where to report and the preset's label. */
struct CheckContext
{
    const PresetData& preset;
    PresetCheckResultContainer& results;
    const std::string& label;
};

/** The label of a preset in messages: instrument display name, "/", then Factory or User,
    pack and name. */
std::string FileLabel(const PresetDataId& id);

/** The pack rules of one preset (types, designers, artists, characteristics, pack, comment,
    names, mappings, part switches). Trims the preset's comment; sets `modified` for a preset
    that is no factory preset, a favourite, or of a pack no table accepts. */
void ValidatePackPreset(PresetCheckResultContainer& errors, PresetCheckResultContainer& warnings, PresetData& preset,
                        const AcceptedValues& acceptedTypes, const AcceptedValues& acceptedCharacteristics,
                        const std::vector<std::string>& extraPacks, bool& modified, bool checkDesigner);
/** Whether the stored variation of the preset (0) or of part 1 or 2 agrees with its
    variation parameter. */
bool CheckVariation(const PresetData& preset, int part);
/** Whether the index names a variation of the instrument (always, for one without). */
bool IsVariationIndexValid(std::int32_t instrument, std::int32_t variation);
/** Code 12 for each macro bound of the preset (0) or of part 1 or 2 outside 0 to 1. */
void CheckMappedParameterRanges(const CheckContext& context, int part);
/** Code 14 when part 1 or 2 is switched off. */
void CheckPartSwitchedOn(const CheckContext& context, int part);
/** Code 12 when the named value lies outside 0 to 1 by more than a rounding error. */
void CheckParameterRange(const CheckContext& context, const std::string& name);

/** The length, name rule and characters of a preset's stored name and of its file name. */
void CheckPresetName(const PresetData& preset, PresetCheckResultContainer& results, const std::string& fileName,
                     bool checkLength);
/** A file the preset refers to: it must exist with the letter case written (code 28 when
    it is missing, 33 when it exists in another case), and its name follow the name rule
    and the accepted characters. */
void CheckReferencedFile(PresetCheckResultContainer& results, const PresetData& preset, const std::string& path,
                         const std::string& nameToCheck);
/** Code 44 for each misspelled word of the comment, with the checker's suggestions. */
void CheckCommentSpelling(PresetCheckResultContainer& results, const PresetData& preset, ISpellChecker& speller);
} // namespace PresetValidation
} // namespace Quilvane::JuceQuilvaneLib
