// Edits of whole preset records that the controller and the preset code share:
// the instruments a preset uses, erasing entries by name, dropping the host
// state's reserved entries, the conversions run on a freshly read preset and
// the path of the user's default preset file.

#include "Preset/PresetData.h"

#include "InstrumentCatalog/InstrumentCatalog.h"

#include "Resources.h"
#include "stlutils.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** What every reserved entry of the host state's text map holds in its key. */
constexpr const char* kReservedStateMarker = "__STATE__RESERVED__";
/** Catalog category of effect products: their default preset file names carry a suffix. */
constexpr std::int32_t kEffectCategory = 9;
} // namespace

std::vector<std::int32_t> PresetData::GetInstrumentIndexes(const PresetData& record)
{
    std::vector<std::int32_t> indexes;
    indexes.reserve(record.parts.size() + 1);
    indexes.push_back(record.id.instrumentIndex);
    for (const PresetDataId& part : record.parts)
        indexes.push_back(part.instrumentIndex);
    return indexes;
}

bool PresetData::RemoveParameters(PresetData& record, const std::vector<std::string>& valueNames,
                                  const std::vector<std::string>& textValueNames)
{
    bool removed = false;
    for (const std::string& name : valueNames)
        removed = record.values.erase(name) > 0 || removed;
    for (const std::string& name : textValueNames)
        removed = record.textValues.erase(name) > 0 || removed;
    return removed;
}

bool PresetData::RemoveReservedStateValues(PresetData& record)
{
    std::vector<std::string> reserved;
    for (const auto& [key, text] : record.textValues)
        if (key.find(kReservedStateMarker) != std::string::npos)
            reserved.push_back(key);
    return RemoveParameters(record, {}, reserved);
}

bool PresetData::ApplyLegacyConversions(PresetData& record)
{
    record.id.ApplyCategoryRenames();
    MigrateParametersByVersion(record, 0);
    for (PresetDataId& part : record.parts)
        part.ApplyCategoryRenames();
    // The parts of this instrument's presets keep no parts of their own.
    constexpr std::int32_t kFlatPartsInstrument = 58;
    if (record.id.instrumentIndex == kFlatPartsInstrument && record.id.mode == 0)
    {
        record.subParts.clear();
        record.subParts.shrink_to_fit();
        while (!record.parts.empty())
            record.parts.pop_back();
    }
    else if (record.id.instrumentIndex == 60 && record.id.mode == 1 && record.parts.size() >= 2 &&
             record.subParts.size() >= 2)
    {
        for (std::size_t part = 0; part < 2; ++part)
            if (record.parts[part].instrumentIndex == kFlatPartsInstrument)
                record.subParts[part].clear();
    }
    for (unsigned pass = 1; pass <= record.parts.size(); ++pass)
        MigrateParametersByVersion(record, pass);
    return true;
}

std::string PresetData::GetDefaultPresetPath(const std::string& suffix)
{
    const bool effect = InstrumentCatalog::GetCategoryCode(InstrumentCatalog::kProductIndex) == kEffectCategory;
    return Resources::GetUserTemporaryFolder(Resources::GetInstance()->GetResourcesFolder()) + "/defaultpreset" +
           (effect ? suffix : std::string()) + ".pref";
}
} // namespace Quilvane::JuceQuilvaneLib
