#include "Preset/PresetData.h"

#include "Preset/PresetLayerTables.h"

#include "stlutils.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <tuple>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** The archived and mirrored members, in archive order, for comparison. */
auto StoredMembers(const PresetDataId& id)
{
    return std::tie(id.name, id.packName, id.instrumentIndex, id.soundDesigner, id.legacyType, id.legacyCharacteristics,
                    id.isFactory, id.isFavorite, id.comment, id.lastSaveTime, id.instrumentVersion, id.flagA, id.flagB,
                    id.flagC, id.mode, id.variationIndex, id.productIds, id.auxiliaryText, id.metadata,
                    id.playlistPreset, id.instrumentPart1, id.instrumentPart2, id.instVersionPart1, id.instVersionPart2,
                    id.instrumentPart1VariationIdx, id.instrumentPart2VariationIdx, id.pwVersionFirst, id.pwVersionLast,
                    id.originalPackName, id.originalPresetName, id.originalFactory, id.artist, id.subtype, id.type,
                    id.characteristics, id.hardwareVersion, id.isInitPreset);
}

void SetOrErase(std::map<std::string, std::string>& map, const std::string& key, bool present, std::string text)
{
    if (present)
        map[key] = std::move(text);
    else
        map.erase(key);
}

/** The text under `key`, or nullptr. */
const std::string* Find(const std::map<std::string, std::string>& map, const std::string& key)
{
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

std::int32_t ReadInt(const std::map<std::string, std::string>& map, const std::string& key, std::int32_t absent)
{
    const std::string* text = Find(map, key);
    return text == nullptr ? absent : std::stoi(*text);
}

std::uint32_t ReadUnsigned(const std::map<std::string, std::string>& map, const std::string& key)
{
    const std::string* text = Find(map, key);
    if (text == nullptr)
        return 0;
    const unsigned long value = std::stoul(*text);
    // stoul takes "-1" as the largest value: a negative text is out of range too.
    if (value > std::numeric_limits<std::uint32_t>::max())
        throw std::out_of_range("stoul");
    return static_cast<std::uint32_t>(value);
}

std::string ReadText(const std::map<std::string, std::string>& map, const std::string& key)
{
    const std::string* text = Find(map, key);
    return text == nullptr ? std::string() : *text;
}
} // namespace

PresetDataId::PresetDataId(std::string pack, std::string presetName, std::string presetType, std::string designer,
                           std::int32_t presetMode)
    : name(std::move(presetName)), packName(std::move(pack)), soundDesigner(std::move(designer)), mode(presetMode),
      type(std::move(presetType))
{
}

bool PresetDataId::operator==(const PresetDataId& other) const
{
    return StoredMembers(*this) == StoredMembers(other);
}

std::map<std::string, std::string> PresetDataId::SyncedMetadata() const
{
    using Key = PresetIdOptionalKey;
    std::map<std::string, std::string> synced = metadata;
    synced.erase(OptionalKey(Key::Tags));
    SetOrErase(synced, OptionalKey(Key::PlaylistPreset), playlistPreset > 0, std::to_string(playlistPreset));
    SetOrErase(synced, OptionalKey(Key::InstrumentPart1), instrumentPart1 != 0, std::to_string(instrumentPart1));
    SetOrErase(synced, OptionalKey(Key::InstrumentPart2), instrumentPart2 != 0, std::to_string(instrumentPart2));
    SetOrErase(synced, OptionalKey(Key::InstVersionPart1), instrumentPart1 != 0, instVersionPart1);
    SetOrErase(synced, OptionalKey(Key::InstVersionPart2), instrumentPart2 != 0, instVersionPart2);
    SetOrErase(synced, OptionalKey(Key::InstrumentPart1VariationIdx), instrumentPart1VariationIdx != -1,
               std::to_string(instrumentPart1VariationIdx));
    SetOrErase(synced, OptionalKey(Key::InstrumentPart2VariationIdx), instrumentPart2VariationIdx != -1,
               std::to_string(instrumentPart2VariationIdx));
    for (const auto& [key, text] :
         {std::pair{Key::PwVersionFirst, &pwVersionFirst}, std::pair{Key::PwVersionLast, &pwVersionLast},
          std::pair{Key::OriginalPackName, &originalPackName}, std::pair{Key::OriginalPresetName, &originalPresetName},
          std::pair{Key::Artist, &artist}, std::pair{Key::Subtype, &subtype}, std::pair{Key::Type, &type}})
        SetOrErase(synced, OptionalKey(key), !text->empty(), *text);
    SetOrErase(synced, OptionalKey(Key::OriginalFactory), originalFactory, "1");
    SetOrErase(synced, OptionalKey(Key::Characteristics), !characteristics.empty(),
               EncodeCharacteristics(characteristics));
    SetOrErase(synced, OptionalKey(Key::HardwareVersion), hardwareVersion != -1, std::to_string(hardwareVersion));
    SetOrErase(synced, OptionalKey(Key::IsInitPreset), isInitPreset != -1, std::to_string(isInitPreset));
    return synced;
}

void PresetDataId::SyncMetadata()
{
    metadata = SyncedMetadata();
}

void PresetDataId::ReadMirroredMembers()
{
    using Key = PresetIdOptionalKey;
    playlistPreset = ReadInt(metadata, OptionalKey(Key::PlaylistPreset), 0);
    instrumentPart1 = ReadUnsigned(metadata, OptionalKey(Key::InstrumentPart1));
    instrumentPart2 = ReadUnsigned(metadata, OptionalKey(Key::InstrumentPart2));
    instVersionPart1 = ReadText(metadata, OptionalKey(Key::InstVersionPart1));
    instVersionPart2 = ReadText(metadata, OptionalKey(Key::InstVersionPart2));
    instrumentPart1VariationIdx = ReadInt(metadata, OptionalKey(Key::InstrumentPart1VariationIdx), -1);
    instrumentPart2VariationIdx = ReadInt(metadata, OptionalKey(Key::InstrumentPart2VariationIdx), -1);
    pwVersionFirst = ReadText(metadata, OptionalKey(Key::PwVersionFirst));
    pwVersionLast = ReadText(metadata, OptionalKey(Key::PwVersionLast));
    originalPackName = ReadText(metadata, OptionalKey(Key::OriginalPackName));
    originalPresetName = ReadText(metadata, OptionalKey(Key::OriginalPresetName));
    originalFactory = ReadInt(metadata, OptionalKey(Key::OriginalFactory), 0) > 0;
    artist = ReadText(metadata, OptionalKey(Key::Artist));
    subtype = ReadText(metadata, OptionalKey(Key::Subtype));
    type = ReadText(metadata, OptionalKey(Key::Type));
    characteristics.clear();
    if (const std::string* text = Find(metadata, OptionalKey(Key::Characteristics)))
        DecodeCharacteristics(*text, characteristics);
    hardwareVersion = ReadInt(metadata, OptionalKey(Key::HardwareVersion), -1);
    isInitPreset = ReadInt(metadata, OptionalKey(Key::IsInitPreset), -1);
}

std::string PresetDataId::EncodeCharacteristics(const std::map<std::string, std::vector<std::string>>& map)
{
    const PresetIdListSeparators& separators = PresetIdListSeparatorTexts();
    std::string text;
    for (const auto& [key, list] : map)
    {
        text += key + separators.name;
        for (std::size_t i = 0; i < list.size(); ++i)
            text += (i == 0 ? "" : separators.value) + list[i];
        text += separators.entry;
    }
    return text;
}

void PresetDataId::DecodeCharacteristics(const std::string& text, std::map<std::string, std::vector<std::string>>& map)
{
    const PresetIdListSeparators& separators = PresetIdListSeparatorTexts();
    std::vector<std::string> entries;
    stlutils::Split(text, entries, separators.entry, false);
    for (const std::string& entry : entries)
    {
        std::vector<std::string> pieces;
        stlutils::Split(entry, pieces, separators.name, false);
        if (pieces.empty())
            continue; // an entry of separators only
        std::vector<std::string> list;
        if (pieces.size() > 1)
            stlutils::Split(pieces[1], list, separators.value, false);
        map[pieces[0]] = std::move(list);
    }
}

bool PresetData::operator==(const PresetData& other) const
{
    return values == other.values && textValues == other.textValues && id == other.id && parts == other.parts &&
           subParts == other.subParts;
}

void PresetData::CleanValues()
{
    for (auto& entry : values)
        if (!std::isfinite(entry.second))
            entry.second = 0.0f;
}

void PresetData::PrepareForArchive()
{
    CleanValues();
    id.SyncMetadata();
    for (PresetDataId& part : parts)
        part.SyncMetadata();
    for (std::vector<PresetDataId>& list : subParts)
        for (PresetDataId& part : list)
            part.SyncMetadata();
}
} // namespace Quilvane::JuceQuilvaneLib
