// The operations that look into the slots of a preset and rewrite them: the
// instrument and version a slot holds, the effect selectors of a
// preset-player multi, the replacement of one of its slots by a single preset
// of the product, and the application of one part's parameters.

#include "Preset/IPresetManager.h"
#include "Preset/IPresetParamWrapper.h"
#include "Preset/PresetData.h"

#include "InstrumentCatalog/CatalogVariations.h"
#include "InstrumentCatalog/InstrumentCatalog.h"

#include "CLog.h"
#include "LogLocation.h"

#include <algorithm>
#include <type_traits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kLogCategory = "preset";
/** The preset-player instrument, whose multi presets hold two slots. */
constexpr std::int32_t kPlayerInstrument = 60;
constexpr unsigned kPlayerSlots = 2;
constexpr std::int32_t kMultiMode = 1;

/** The identity of the slot, or null (logged) when the preset has no such slot. */
const PresetDataId* SlotIdentity(const PresetData& record, unsigned slot)
{
    if (slot == 0)
        return &record.id;
    if (slot <= record.parts.size())
        return &record.parts[slot - 1];
    CLog::LogParts(kLogCategory, CLog::kInfo, "Cannot get instrument on slot ", slot, " - only ", record.parts.size(),
                   " slots availables");
    return nullptr;
}
} // namespace

std::int32_t PresetData::GetInstrumentIndexOnSlot(const PresetData& record, unsigned slot)
{
    const PresetDataId* id = SlotIdentity(record, slot);
    return id != nullptr ? id->instrumentIndex : 0;
}

std::string PresetData::GetVersionTextOnSlot(const PresetData& record, unsigned slot)
{
    const PresetDataId* id = SlotIdentity(record, slot);
    return id != nullptr ? id->instrumentVersion : std::string();
}

stlutils::Version PresetData::GetVersionOnSlot(const PresetData& record, unsigned slot)
{
    std::string text = GetVersionTextOnSlot(record, slot);
    if (text.empty())
        return {};
    // At most three numbers are read.
    while (std::count(text.begin(), text.end(), '.') > 2)
        text.erase(text.rfind('.'));
    return stlutils::Version(text);
}

bool PresetData::SetFxSelectorsFromSlots(PresetData& record)
{
    if (record.id.instrumentIndex != kPlayerInstrument || record.parts.empty())
        return false;
    const auto [first, second] =
        InstrumentCatalog::GetDefaultFxSelectors(static_cast<std::uint32_t>(record.parts.front().instrumentIndex));
    const float twelfth = 1.0f / 12.0f;
    record.values["FX1_SELECTOR"] = static_cast<float>(first) * twelfth;
    record.values["FX2_SELECTOR"] = static_cast<float>(second) * twelfth;
    return true;
}

bool ReplacePatchwellSlotWithPluginSingle(PresetData& multi, const PresetData& single, unsigned slot)
{
    const auto refuse = [&multi](CLog::Level level, const char* text) {
        QUILVANE_LOG_AT(kLogCategory, level, "ReplacePatchwellSlotWithPluginSingle", text,
                        GetIdentitySummary(multi.id));
        return false;
    };
    if (slot == 0)
        return refuse(CLog::kInfo, "Cannot load a preset on slot 0 ");
    if (slot > kPlayerSlots)
        return refuse(CLog::kError, "Cannot convert on slot bigger than 2 (patchwell slots nb)");
    if (multi.id.instrumentIndex != kPlayerInstrument)
        return refuse(CLog::kError, "Cannot replace a slot in a preset that is not an patchwell preset.");
    if (single.id.instrumentIndex == kPlayerInstrument)
        return refuse(CLog::kError, "Must replace an patchwell slot with a single instrument preset data source.");
    if (multi.id.mode != kMultiMode)
        return refuse(CLog::kError, "Patchwell presets must have eMode_Multi.");

    if (multi.parts.size() < kPlayerSlots)
        multi.parts.resize(kPlayerSlots);
    if (multi.subParts.size() < kPlayerSlots)
        multi.subParts.resize(kPlayerSlots);
    multi.parts[slot - 1] = single.id;
    multi.subParts[slot - 1] = single.parts;
    PresetDataId& id = multi.id;
    (slot == 1 ? id.instrumentPart1 : id.instrumentPart2) = static_cast<std::uint32_t>(single.id.instrumentIndex);
    (slot == 1 ? id.instrumentPart1VariationIdx : id.instrumentPart2VariationIdx) = single.id.variationIndex;
    (slot == 1 ? id.instVersionPart1 : id.instVersionPart2) = single.id.instrumentVersion;
    id.instrumentVersion = std::to_string(InstrumentCatalog::GetEntry(kPlayerInstrument).majorVersion);

    const std::string prefix = InstrumentCatalog::GetSlotParamPrefix(slot, kPlayerInstrument).first;
    const auto prefixed = [&prefix](const auto& map) {
        std::vector<std::string> names;
        for (const auto& entry : map)
            if (entry.first.compare(0, prefix.size(), prefix) == 0)
                names.push_back(entry.first);
        return names;
    };
    PresetData::RemoveParameters(multi, prefixed(multi.values), prefixed(multi.textValues));
    for (const auto& [name, value] : single.values)
        multi.values[prefix + name] = value;
    for (const auto& [name, text] : single.textValues)
        multi.textValues[prefix + name] = text;
    return true;
}

std::vector<std::uint32_t> PresetData::GetParamIndexesForPart(IPresetParamWrapper& wrapper, std::int32_t group,
                                                              std::int32_t part, std::int32_t selector)
{
    std::vector<std::uint32_t> ids;
    for (const std::uint32_t id : wrapper.GetPartParameterIds(part, selector))
        if (wrapper.GetParameterGroup(id) == group)
            ids.push_back(id);
    return ids;
}

void PresetData::RenumberPart(PresetData& record, std::int32_t from, std::int32_t to)
{
    if (from == to)
    {
        CLog::LogParts(kLogCategory, CLog::kInfo, "Do not convert when src and dest are identical");
        return;
    }
    const auto index = static_cast<std::uint32_t>(std::max(0, record.id.instrumentIndex));
    const std::string source = InstrumentCatalog::GetSlotParamPrefix(static_cast<std::uint32_t>(from), index).first;
    const std::string target = InstrumentCatalog::GetSlotParamPrefix(static_cast<std::uint32_t>(to), index).first;
    if (source == target)
        return;
    const auto rename = [&](auto& map) {
        std::decay_t<decltype(map)> renamed;
        for (auto& [name, value] : map)
        {
            if (!source.empty() && name.compare(0, source.size(), source) == 0)
                renamed[target + name.substr(source.size())] = value;
            else if (source.empty())
                renamed[target + name] = value;
            else
                renamed[name] = value;
        }
        map.swap(renamed);
    };
    rename(record.values);
    rename(record.textValues);
}

void PresetData::ApplyPartParameters(IPresetParamWrapper& wrapper, const std::vector<std::uint32_t>& ids,
                                     PresetData& record, std::int32_t part, std::int32_t selector,
                                     IPresetManager* manager)
{
    if (part >= 1 && static_cast<std::size_t>(part) <= record.parts.size())
    {
        const PresetDataId& id = record.parts[static_cast<std::size_t>(part) - 1];
        if (id.name.empty() || id.packName.empty())
            return;
    }
    for (const std::uint32_t id : ids)
        wrapper.ApplyParameter(record, id, selector);
    wrapper.ApplyPartIndex(record, part, selector);
    (manager != nullptr ? *manager : BasicPresetManager::Default()).UpdatePresetNames(wrapper, record);
}

bool BasicPresetParamWrapper::ApplyPart(PresetData& preset, std::int32_t part, std::int32_t selector)
{
    const std::int32_t index = preset.id.instrumentIndex;
    const bool playerSingle = (index == 1 || index == 50 || index == kPlayerInstrument) && preset.id.mode == 0;
    const std::vector<std::uint32_t> ids = GetPartParameterIds(playerSingle ? 0 : part, selector);
    PresetData::ApplyPartParameters(*this, ids, preset, part, selector);
    for (const std::uint32_t id : ids)
        ApplyParameterFromPreset(preset, id, selector);
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib
