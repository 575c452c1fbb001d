// The pack rules of the sound designers' validation, one preset at a time.

#include "Preset/PresetExport.h"
#include "NumberText.h"
#include "Preset/PresetLayerTables.h"
#include "Preset/PresetValidation.h"

#include "InstrumentCatalog/CatalogExclusions.h"
#include "InstrumentCatalog/CatalogVariations.h"
#include "InstrumentCatalog/InstrumentCatalog.h"

#include <boost/filesystem/path.hpp>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Quilvane::JuceQuilvaneLib::PresetValidation
{
namespace
{
/** The instruments some rules single out. */
constexpr std::int32_t kPlayer = 60;
constexpr std::int32_t kPlayerClassic = 1;
constexpr std::int32_t kInstrument22 = 22;
constexpr std::int32_t kInstrument26 = 26;
constexpr std::int32_t kInstrument66 = 66;
constexpr std::size_t kMaxPackNameLength = 24;
constexpr int kMacros = 4;
constexpr int kMappingsPerMacro = 36;

bool Contains(const std::string& text, std::string_view part)
{
    return text.find(part) != std::string::npos;
}

template <class List>
bool Holds(const List& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

bool IsSmallWord(const std::string& word)
{
    return std::find(NameSmallWords.begin(), NameSmallWords.end(), word) != NameSmallWords.end();
}

bool StartsWithLeadingCharacter(const std::string& word)
{
    return !word.empty() && NameLeadingCharacters.find(word.front()) != std::string_view::npos;
}

bool IsLower(char c)
{
    return c >= 'a' && c <= 'z';
}

bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

std::vector<std::string> WordsOf(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= text.size())
    {
        const std::size_t blank = text.find(' ', start);
        const std::size_t end = blank == std::string::npos ? text.size() : blank;
        if (end > start)
            words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

/** A pack word that should begin with a capital letter. */
bool IsFaultyPackWord(const std::string& word)
{
    return !IsSmallWord(word) && !StartsWithLeadingCharacter(word) && IsLower(word.front());
}

/** A preset-name word that should begin with a capital letter; "wPad", "d'Or" and "dB" pass. */
bool IsFaultyNameWord(const std::string& word)
{
    if (word.size() >= 2 && ((word[0] == 'w' && IsUpper(word[1])) || (word[0] == 'd' && word[1] == '\'') ||
                             (word[0] == 'd' && word[1] == 'B')))
        return false;
    return IsFaultyPackWord(word);
}

std::string Trimmed(const std::string& text)
{
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

std::string MappingKey(const std::string& prefix, int macro, const char* field, int mapping)
{
    return prefix + "Macro" + std::to_string(macro) + field + std::to_string(mapping);
}

/** The pack table of an instrument; none for instruments without one. */
const std::set<std::string>* PackTableFor(const PresetDataId& id)
{
    if (id.instrumentIndex == kInstrument26 && id.mode == 0)
        return &AcceptedPackNames26();
    if (id.instrumentIndex == kInstrument66)
        return &AcceptedPackNames66();
    if (id.instrumentIndex == kInstrument22)
        return &AcceptedPackNames22();
    return nullptr;
}

void CheckTypeAndSubtype(PresetCheckResultContainer& errors, const PresetData& preset,
                         const AcceptedValues& acceptedTypes, const std::string& label)
{
    const PresetDataId& id = preset.id;
    if (acceptedTypes.empty())
        return;
    const auto type = acceptedTypes.find(id.type);
    if (type == acceptedTypes.end())
    {
        errors.AddEntry(22, "Invalid Type " + id.type + " for file " + label, preset);
        return;
    }
    if (id.instrumentIndex == kInstrument26 && id.mode == 0)
        return;
    const bool valid = id.subtype.empty() ? id.type == "Template" : Holds(type->second, id.subtype);
    if (!valid)
        errors.AddEntry(11, "Invalid SubType " + id.subtype + " [Type:" + id.type + "] for file " + label, preset);
}

void CheckCharacteristics(PresetCheckResultContainer& errors, PresetCheckResultContainer& warnings,
                          const PresetData& preset, const AcceptedValues& accepted, const std::string& label)
{
    const PresetDataId& id = preset.id;
    if (id.name == "Default")
    {
        if (id.type != "Template" && InstrumentCatalog::CurrentProductCategory() != InstrumentCatalog::kEffectCategory)
            errors.AddEntry(22, "Expected Type:Template for file " + label, preset);
        if (!id.subtype.empty())
            errors.AddEntry(11, "Expected empty Subtype for file " + label, preset);
        for (const auto& [key, values] : id.characteristics)
            if (!values.empty())
                errors.AddEntry(10, "Expected empty characs for file " + label, preset);
        return;
    }
    std::size_t count = 0;
    for (const auto& [key, values] : id.characteristics)
    {
        const auto allowed = accepted.find(key);
        for (const std::string& value : values)
        {
            ++count;
            if (allowed == accepted.end() || !Holds(allowed->second, value))
                errors.AddEntry(10, key + "|" + value + " for file " + label, preset);
        }
    }
    if (count == 0)
        warnings.AddEntry(10, "No characteristic on file " + label, preset);
}

void CheckComment(PresetCheckResultContainer& warnings, PresetData& preset, const std::string& label)
{
    PresetDataId& id = preset.id;
    id.comment = Trimmed(id.comment);
    const std::string& comment = id.comment;
    if (comment.size() <= 1)
    {
        warnings.AddEntry(20, label, preset);
        return;
    }
    if (comment.size() <= 19)
        warnings.AddEntry(19, label, preset);
    const char last = comment.back();
    if (last != '.' && last != '?' && last != '!')
        warnings.AddEntry(1, label, preset);
    const char first = comment.front();
    if (!IsUpper(first) && NameLeadingCharacters.find(first) == std::string_view::npos &&
        !(id.instrumentIndex == kInstrument26 && comment.compare(0, 3, ".IN") == 0))
        warnings.AddEntry(0, label, preset);
}

void CheckNames(PresetCheckResultContainer& errors, const PresetData& preset, const std::string& label)
{
    const PresetDataId& id = preset.id;
    const std::vector<std::string> packWords = WordsOf(id.packName);
    if (std::any_of(packWords.begin(), packWords.end(), IsFaultyPackWord))
        errors.AddEntry(18, "Pack " + id.packName + " for file " + label, preset);
    if (Contains(id.packName, "_"))
        errors.AddEntry(6, id.packName, preset);
    std::string lowerName = id.name;
    std::transform(lowerName.begin(), lowerName.end(), lowerName.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (id.name != BrandExemptPresetName && Contains(lowerName, ProtectedBrandWord))
        errors.AddEntry(29, id.name, preset);
    if (id.packName.size() > kMaxPackNameLength)
        errors.AddEntry(21,
                        std::to_string(kMaxPackNameLength) + " characters max for instrument " +
                            InstrumentCatalog::GetShortName(static_cast<std::uint32_t>(id.instrumentIndex)),
                        preset);
    if (Contains(id.name, "( "))
        errors.AddEntry(2, label, preset);
    if (Contains(id.name, " )"))
        errors.AddEntry(3, label, preset);
    if (Contains(id.name, "_"))
        errors.AddEntry(4, label, preset);
    const std::vector<std::string> nameWords = WordsOf(id.name);
    if (std::any_of(nameWords.begin(), nameWords.end(), IsFaultyNameWord))
        errors.AddEntry(5, label, preset);
}

/** Code 13 for each macro mapping of a preset-player preset that names a parameter. */
void CheckMacroMappings(PresetCheckResultContainer& errors, const PresetData& preset, const std::string& label)
{
    for (int macro = 1; macro <= kMacros; ++macro)
    {
        for (int mapping = 1; mapping <= kMappingsPerMacro; ++mapping)
        {
            const std::string key = MappingKey("", macro, "_Mapped", mapping);
            const auto found = preset.textValues.find(key);
            if (found == preset.textValues.end())
                continue;
            // A mapping text too short to hold a reference maps nothing readable: reported.
            std::int32_t reference = 0;
            if (found->second.size() >= sizeof reference)
                std::memcpy(&reference, found->second.data(), sizeof reference);
            if (found->second.size() < sizeof reference || reference != -1)
                errors.AddEntry(13, key + " mapped in " + label, preset);
        }
    }
}
} // namespace

std::string FileLabel(const PresetDataId& id)
{
    return InstrumentCatalog::GetDisplayName(static_cast<std::uint32_t>(id.instrumentIndex), true) + "/" +
           PresetData::GetPresetFilePath("", id, id.isFactory).generic_string();
}

bool IsVariationIndexValid(std::int32_t instrument, std::int32_t variation)
{
    const auto found = InstrumentVariationTable().find(static_cast<std::uint32_t>(instrument));
    if (found == InstrumentVariationTable().end())
        return true;
    if (variation == -1)
        return false;
    return static_cast<std::uint32_t>(variation) < found->second.names.size();
}

bool CheckVariation(const PresetData& preset, int part)
{
    const PresetDataId& id = preset.id;
    const std::uint32_t instrument = part == 0   ? static_cast<std::uint32_t>(id.instrumentIndex)
                                     : part == 1 ? id.instrumentPart1
                                                 : id.instrumentPart2;
    const auto entry = InstrumentVariationTable().find(instrument);
    if (instrument == 0 || entry == InstrumentVariationTable().end())
        return true;
    const std::string prefix = part == 0 ? "" : "_Slot" + std::to_string(part) + "_";
    const bool playerMulti = id.mode == 1 && (id.instrumentIndex == kPlayer || id.instrumentIndex == kPlayerClassic);
    const auto value = preset.values.find(prefix + entry->second.parameterName);
    if (value == preset.values.end())
    {
        if (instrument != static_cast<std::uint32_t>(kInstrument26))
            return false;
        return playerMulti ? (id.instrumentPart1 == 0 || id.instrumentPart2 == 0) : true;
    }
    const auto count = static_cast<std::int32_t>(entry->second.names.size());
    std::int32_t index = 0;
    if (count != 0 && !std::isnan(value->second))
    {
        const float scaled = static_cast<float>(count) * value->second;
        index =
            std::clamp(static_cast<std::int32_t>(std::clamp(scaled, -1.0f, static_cast<float>(count))), 0, count - 1);
    }
    if (part == 0)
        return id.variationIndex == index && IsVariationIndexValid(static_cast<std::int32_t>(instrument), index);
    const std::int32_t stored = part == 1 ? id.instrumentPart1VariationIdx : id.instrumentPart2VariationIdx;
    if (stored != index || !IsVariationIndexValid(static_cast<std::int32_t>(instrument), index))
        return false;
    if (playerMulti && id.instrumentPart1 != 0 && id.instrumentPart2 != 0)
    {
        // A multi preset without the part's entry cannot agree with it.
        const std::size_t slot = static_cast<std::size_t>(part - 1);
        return slot < preset.parts.size() && preset.parts[slot].variationIndex == index;
    }
    return true;
}

void CheckParameterRange(const CheckContext& context, const std::string& name)
{
    const auto found = context.preset.values.find(name);
    if (found == context.preset.values.end())
        return;
    const float x = found->second;
    if (std::isnan(x) || std::fabs(x) < 1e-5f || std::fabs(x - 1.0f) < 1e-5f || (x >= 0.0f && x <= 1.0f))
        return;
    context.results.AddEntry(12, name + " " + Quilvane::FormatFixed(static_cast<double>(x)) + " in " + context.label,
                             context.preset);
}

void CheckMappedParameterRanges(const CheckContext& context, int part)
{
    const std::string prefix =
        part == 0 ? std::string() : InstrumentCatalog::GetSlotParamPrefix(static_cast<std::uint32_t>(part), 60).first;
    for (int macro = 1; macro <= kMacros; ++macro)
    {
        for (int mapping = 1; mapping <= kMappingsPerMacro; ++mapping)
        {
            const std::string row = MappingKey(prefix, macro, "_Mapped", mapping);
            if (context.preset.textValues.count(row) == 0)
                continue;
            CheckParameterRange(context, MappingKey(prefix, macro, "_MinValue", mapping));
            CheckParameterRange(context, MappingKey(prefix, macro, "_MaxValue", mapping));
            // The rows of this product's macros keep their range under the row's own name.
            CheckParameterRange(context, row + "_RangeStart");
            CheckParameterRange(context, row + "_RangeEnd");
        }
    }
}

void CheckPartSwitchedOn(const CheckContext& context, int part)
{
    const auto found = context.preset.values.find("Part" + std::to_string(part) + "_OnOff");
    if (found != context.preset.values.end() && found->second <= 0.5f)
        context.results.AddEntry(14, "Part " + std::to_string(part) + " should be ON in " + context.label,
                                 context.preset);
}

void ValidatePackPreset(PresetCheckResultContainer& errors, PresetCheckResultContainer& warnings, PresetData& preset,
                        const AcceptedValues& acceptedTypes, const AcceptedValues& acceptedCharacteristics,
                        const std::vector<std::string>& extraPacks, bool& modified, bool checkDesigner)
{
    const PresetDataId& id = preset.id;
    if (id.instrumentIndex >= 0 &&
        InstrumentCatalog::ExcludedIndexes().count(static_cast<std::uint32_t>(id.instrumentIndex)) != 0)
        return;
    const std::string label = FileLabel(id);

    if (!id.isFactory)
    {
        errors.AddEntry(8, label, preset);
        modified = true;
    }
    if (id.isFavorite)
    {
        errors.AddEntry(9, label, preset);
        modified = true;
    }
    if (id.instrumentIndex == kPlayer && id.mode == 0)
        errors.AddEntry(35, label, preset);

    if (!CheckVariation(preset, 0) || !CheckVariation(preset, 1) || !CheckVariation(preset, 2))
        errors.AddEntry(7, label, preset);

    CheckTypeAndSubtype(errors, preset, acceptedTypes, label);

    if (checkDesigner && AcceptedSoundDesigners().count(id.soundDesigner) == 0)
        errors.AddEntry(23, "Invalid Sound Designer " + id.soundDesigner + " for file " + label, preset);

    if (!id.artist.empty() && AcceptedTributeArtists().count(id.artist) == 0)
        errors.AddEntry(24, "Invalid Tribute Artist " + id.artist + " for file " + label, preset);
    else if (id.artist.empty() && Contains(id.packName, " Tribute"))
        errors.AddEntry(24, "Tribute pack " + id.packName + " have empty Tribute Artist for file" + label, preset);

    CheckCharacteristics(errors, warnings, preset, acceptedCharacteristics, label);

    const std::set<std::string>* packs = PackTableFor(id);
    if ((packs == nullptr || packs->count(id.packName) == 0) && !Holds(extraPacks, id.packName))
    {
        errors.AddEntry(25, id.packName + " for file " + label, preset);
        if (packs == nullptr)
            modified = true;
    }

    for (const auto& [key, value] : preset.textValues)
    {
        if (!Contains(key, "__STATE__RESERVED__"))
            continue;
        warnings.AddEntry(15, "Data param __STATE__RESERVED__ found for file " + label, preset);
        break;
    }

    CheckComment(warnings, preset, label);
    CheckNames(errors, preset, label);

    CheckMappedParameterRanges({preset, warnings, label}, 0);
    if (id.instrumentIndex == kPlayer)
    {
        CheckMappedParameterRanges({preset, warnings, label}, 1);
        CheckMappedParameterRanges({preset, warnings, label}, 2);
        CheckPartSwitchedOn({preset, errors, label}, 1);
        CheckPartSwitchedOn({preset, errors, label}, 2);
        if (!(id.mode == 1 && id.instrumentPart1 != 0 && id.instrumentPart2 != 0))
            CheckMacroMappings(errors, preset, label);
    }

    for (const char* flag :
         {"HardwareMappingChanged", "_Slot1_HardwareMappingChanged", "_Slot2_HardwareMappingChanged"})
    {
        const auto found = preset.values.find(flag);
        if (found != preset.values.end() && found->second == 1.0f)
            errors.AddEntry(16, "Pwv mappings changed in preset " + label, preset);
    }
}
} // namespace Quilvane::JuceQuilvaneLib::PresetValidation
