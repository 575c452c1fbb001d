#include "Preset/PresetMacroEdits.h"

#include "InstrumentCatalog/CatalogVariations.h"
#include "InstrumentCatalog/SoundTaxonomy.h"

#include "LogLocation.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr int kMacros = 4;
constexpr int kDestinations = 36;
constexpr int kEnvelopePoints = 32;
constexpr int kMappingTables = 20;
const std::array<const char*, kMacros> kDefaultMacroNames{"Brightness", "Timbre", "Time", "Movement"};

std::string Prefix(std::uint32_t slot, std::int32_t instrument)
{
    if (slot == 0)
        return {};
    return InstrumentCatalog::GetSlotParamPrefix(slot, static_cast<std::uint32_t>(instrument)).first;
}

std::string MacroName(const std::string& prefix, int macro)
{
    return prefix + "__Macro" + std::to_string(macro) + "_Name";
}

bool IsAssigned(const PresetData& record, const std::string& mappedName)
{
    const auto found = record.textValues.find(mappedName);
    if (found == record.textValues.end() || found->second.size() < sizeof(std::int32_t))
        return false;
    std::int32_t reference = 0;
    std::memcpy(&reference, found->second.data(), sizeof reference);
    return reference != -1;
}

/** The macros an operation handles: macroIndex + 1 alone, or all four. */
std::vector<int> HandledMacros(std::int32_t macroIndex, bool singleMacro)
{
    if (!singleMacro)
        return {1, 2, 3, 4};
    if (macroIndex < 0 || macroIndex >= kMacros)
        return {};
    return {macroIndex + 1};
}

SoundFamily FamilyOfId(const PresetDataId& id)
{
    return SoundTaxonomy::FamilyOf(static_cast<std::uint32_t>(id.instrumentIndex));
}
} // namespace

std::string DefaultMacroName(std::size_t index)
{
    return index < kDefaultMacroNames.size() ? std::string(kDefaultMacroNames[index])
                                             : "Macro " + std::to_string(index + 1);
}

std::uint32_t MacroSlotOf(const PresetData& record)
{
    const PresetDataId& id = record.id;
    const std::int32_t index = id.instrumentIndex;
    if (index != 1 && index != 50 && index != 60)
        return 0;
    if (id.mode == 1 && (index == 1 || index == 60) && id.instrumentPart1 != 0 && id.instrumentPart2 != 0)
        return 0;
    if (id.instrumentPart1 != 0)
        return 1;
    if (id.instrumentPart2 != 0)
        return 2;
    if (record.parts.size() >= 2)
    {
        if (record.parts[0].instrumentIndex != 0)
            return 1;
        if (record.parts[1].instrumentIndex != 0)
            return 2;
    }
    return 0;
}

bool RemoveMacrosParameters(PresetData& record, std::uint32_t slot, bool keepAssigned, std::int32_t macroIndex,
                            bool singleMacro)
{
    if (singleMacro && macroIndex >= kMacros)
    {
        QUILVANE_LOG_AT("preset", CLog::kError, "RemoveMacrosParameters", "Cannot remove macro at index ", macroIndex);
        return false;
    }
    const std::string prefix = Prefix(slot, record.id.instrumentIndex);
    std::vector<std::string> values;
    std::vector<std::string> texts;
    for (const int macro : HandledMacros(macroIndex, singleMacro))
    {
        const std::string head = prefix + "Macro" + std::to_string(macro);
        if (!keepAssigned)
        {
            values.push_back(prefix + "__Macro" + std::to_string(macro));
            texts.push_back(MacroName(prefix, macro));
        }
        for (int destination = 1; destination <= kDestinations; ++destination)
        {
            const std::string number = std::to_string(destination);
            const std::string mapped = head + "_Mapped" + number;
            if (keepAssigned && IsAssigned(record, mapped))
                continue;
            texts.push_back(mapped);
            // A row keeps its values under the row's own name; presets stored before
            // then hold them under the macro's name and the row's number.
            for (const char* field : {"_Amount", "_Base", "_Current", "_RangeStart", "_RangeEnd"})
                values.push_back(mapped + field);
            for (const char* field : {"_Amount", "_MinValue", "_MaxValue", "_BaseValue", "_TotalValue"})
                values.push_back(head + field + number);
            const std::string envelope = head + "_Env" + number;
            values.push_back(envelope + "_LastActivePointIndex");
            for (int point = 1; point <= kEnvelopePoints; ++point)
            {
                values.push_back(envelope + "_PointX" + std::to_string(point));
                values.push_back(envelope + "_PointY" + std::to_string(point));
            }
        }
    }
    if (!singleMacro && !keepAssigned)
    {
        for (int table = 0; table < kMappingTables; ++table)
        {
            texts.push_back(prefix + "__HW_Mapped__" + std::to_string(table));
            texts.push_back(prefix + "__Mapped__" + std::to_string(table));
        }
    }
    return PresetData::RemoveParameters(record, values, texts);
}

bool PresetData::SetDefaultMacroNames(PresetData& record, std::int32_t macroIndex, bool singleMacro)
{
    const std::string prefix = Prefix(MacroSlotOf(record), record.id.instrumentIndex);
    for (const int macro : HandledMacros(macroIndex, singleMacro))
        record.textValues[MacroName(prefix, macro)] = DefaultMacroName(static_cast<std::size_t>(macro - 1));
    return true;
}

bool PresetData::NormalizeMacroNames(PresetData& record)
{
    const std::string prefix = Prefix(MacroSlotOf(record), record.id.instrumentIndex);
    for (int macro = 1; macro <= kMacros; ++macro)
    {
        const auto found = record.textValues.find(MacroName(prefix, macro));
        if (found == record.textValues.end())
            continue;
        std::string name = found->second;
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "fx")
            name = "FX";
        else if (!name.empty())
            name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        found->second = name;
    }
    return true;
}

bool PresetDataId::FilterCharacteristics()
{
    characteristics = SoundTaxonomy::KeepAllowedDescriptors(FamilyOfId(*this), characteristics);
    return true;
}

bool PresetDataId::FixTypeFromSubtype()
{
    for (const auto& [candidate, subtypes] : SoundTaxonomy::GetTypeTable(FamilyOfId(*this)))
    {
        if (candidate == type || std::find(subtypes.begin(), subtypes.end(), subtype) == subtypes.end())
            continue;
        type = candidate;
        return true;
    }
    return false;
}
} // namespace Quilvane::JuceQuilvaneLib
