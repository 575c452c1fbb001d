// One folder scan of the preset database's fill: the decision for each file and
// the names its presets use.

#include "PresetBrowser/PresetScan.h"

#include <boost/filesystem/path.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace Quilvane::JuceQuilvaneLib
{
namespace fs = std::filesystem;

namespace
{
template <typename Map, typename Key>
std::int32_t KeyOf(Map& map, const Key& key)
{
    // A name the tables do not hold is entered with key 0 for the rest of the scan.
    return map.emplace(key, 0).first->second;
}

/** The key of a preset's variation row, written when it is new. */
std::int32_t VariationKey(PresetBrowserModel& model, std::int32_t variationIndex, std::int32_t instrument)
{
    const std::int32_t key = model.InsertOrUpdateVariation(variationIndex, instrument, true);
    return key != 0 ? key : model.InsertOrUpdateVariation(variationIndex, instrument, false);
}
} // namespace

PresetScan::PresetScan(PresetBrowserModel& model) : mModel(model)
{
}

std::int64_t PresetScan::LastWriteSeconds(const std::string& path)
{
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) != 0)
        throw fs::filesystem_error("last_write_time", path, std::error_code(errno, std::generic_category()));
    return static_cast<std::int64_t>(status.st_mtime);
}

bool PresetScan::NamesItsParts(std::int32_t instrumentKey)
{
    static constexpr std::int32_t kMultiInstruments[] = {1, 50, 60};
    return std::find(std::begin(kMultiInstruments), std::end(kMultiInstruments), instrumentKey) !=
           std::end(kMultiInstruments);
}

bool PresetScan::ReadIdentity(const std::string& path, PresetDataId& id, bool isNew)
{
    // The fill only reads: a file whose stored name or pack differs from its place (a signed
    // factory file among them) is listed by its place and left as it is.
    if (!PresetData::ReadPresetId(path, id, PresetData::kNameFromPlace | PresetData::kApplyCategoryRenames))
        return false;
    if (isNew && id.soundDesigner.empty())
        id.soundDesigner = fs::path(path).filename().string();
    mNames.instruments.insert(id.instrumentIndex);
    if (NamesItsParts(id.instrumentIndex))
    {
        if (id.instrumentPart1 != 0)
            mNames.instruments.insert(static_cast<std::int32_t>(id.instrumentPart1));
        if (id.instrumentPart2 != 0)
            mNames.instruments.insert(static_cast<std::int32_t>(id.instrumentPart2));
    }
    mNames.packs.emplace(id.packName, id.isFactory);
    mNames.types.insert(id.type);
    mNames.legacyTypes.insert(id.legacyType);
    for (const auto& [type, values] : id.characteristics)
        mNames.characteristics[type].insert(values.begin(), values.end());
    mNames.soundDesigners.insert(id.soundDesigner);
    if (!id.artist.empty())
        mNames.artists.insert(id.artist);
    mNames.subtypes.emplace(id.subtype, id.type);
    return true;
}

void PresetScan::WriteNames()
{
    mModel.InsertInstruments(mNames.instruments);
    mModel.InsertTypesV2(mNames.types);
    mModel.InsertTypes(mNames.legacyTypes);
    mModel.InsertSubtypes(mNames.subtypes);
    mModel.InsertSoundDesigners(mNames.soundDesigners);
    std::set<std::string> artists = mNames.artists;
    mModel.InsertArtists(artists);
    mModel.InsertPacks(mNames.packs);
    mModel.InsertCharacteristics(mNames.characteristics);
}

bool PresetScan::Consider(const std::string& path, bool insidePlaylists, PresetBrowserModel::PathStamps& stamps)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return false;
    if (const std::string fileName = fs::path(path).filename().string();
        fileName.size() >= 2 && fileName.front() == '.')
        return false;
    const std::int64_t stamp = LastWriteSeconds(path);
    const auto known = stamps.find(path);
    if (known != stamps.end())
    {
        const std::string& stored = known->second.first;
        if (stored.empty() || !std::all_of(stored.begin(), stored.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        if (std::strtoull(stored.c_str(), nullptr, 10) == static_cast<std::uint64_t>(stamp))
            return true;
        try
        {
            PresetDataId id;
            if (!ReadIdentity(path, id, false))
            {
                stamps.erase(known);
                return false;
            }
            mUpdates.push_back({std::move(id), known->second.second, stamp, insidePlaylists});
            return true;
        }
        catch (const std::logic_error&)
        {
            return false;
        }
    }
    PresetDataId id;
    if (!ReadIdentity(path, id, true))
        return false;
    mAdditions.push_back({std::move(id), path, stamp, insidePlaylists});
    return true;
}

void PresetScan::WriteChangedRow(PresetBrowserModel& model, const PresetDataId& id, const std::string& key,
                                 PresetBrowserModel::LookupTables& tables, std::int64_t stamp, bool hidden)
{
    PresetBrowserModel::PresetUpdate update;
    update.key = key;
    update.packKey = std::to_string(KeyOf(tables.mPacks, std::make_pair(id.packName, id.isFactory)));
    update.soundDesignerKey = std::to_string(KeyOf(tables.mSoundDesigners, id.soundDesigner));
    update.artistKey = std::to_string(KeyOf(tables.mArtists, id.artist));
    const std::int32_t typeKey = KeyOf(tables.mTypesV2, id.type);
    update.typeKey = std::to_string(typeKey);
    update.subtypeKey = std::to_string(KeyOf(tables.mSubtypesV2, std::make_pair(id.subtype, typeKey)));
    update.variationKey = std::to_string(VariationKey(model, id.variationIndex, id.instrumentIndex));
    update.part1Index = static_cast<std::int32_t>(id.instrumentPart1);
    update.part2Index = static_cast<std::int32_t>(id.instrumentPart2);
    update.part1VariationKey = VariationKey(model, id.instrumentPart1VariationIdx, update.part1Index);
    update.part2VariationKey = VariationKey(model, id.instrumentPart2VariationIdx, update.part2Index);
    update.timeLastSave = static_cast<std::uint64_t>(stamp);
    update.favorite = id.isFavorite;
    update.writeFavorite = true;
    update.comment = id.comment;
    update.writeComment = true;
    update.mode = std::to_string(id.mode);
    update.instrumentIndex = id.instrumentIndex;
    update.version = id.instrumentVersion;
    update.part1Version = id.instVersionPart1;
    update.part2Version = id.instVersionPart2;
    update.hidden = hidden;
    model.UpdatePresetRow(update);
    model.LinkPresetToCharacteristics(id.characteristics, key, tables.mCharacteristics);
}

std::int32_t PresetScan::WriteNewRow(PresetBrowserModel& model, const PresetDataId& id, const std::string& path,
                                     PresetBrowserModel::LookupTables& tables, std::int64_t stamp, bool hidden)
{
    PresetBrowserModel::PresetRow row;
    row.packKey = KeyOf(tables.mPacks, std::make_pair(id.packName, id.isFactory));
    row.soundDesignerKey = KeyOf(tables.mSoundDesigners, id.soundDesigner);
    row.artistKey = KeyOf(tables.mArtists, id.artist);
    row.legacyType = KeyOf(tables.mTypes, id.legacyType);
    row.typeKey = KeyOf(tables.mTypesV2, id.type);
    row.subtypeKey = KeyOf(tables.mSubtypesV2, std::make_pair(id.subtype, row.typeKey));
    row.variationKey = VariationKey(model, id.variationIndex, id.instrumentIndex);
    row.part1Index = static_cast<std::int32_t>(id.instrumentPart1);
    row.part2Index = static_cast<std::int32_t>(id.instrumentPart2);
    row.part1VariationKey = VariationKey(model, id.instrumentPart1VariationIdx, row.part1Index);
    row.part2VariationKey = VariationKey(model, id.instrumentPart2VariationIdx, row.part2Index);
    row.name = id.name;
    row.path = path;
    row.timeLastSave = static_cast<std::uint64_t>(stamp);
    row.comment = id.comment;
    row.mode = std::to_string(id.mode);
    row.favorite = id.isFavorite;
    row.hidden = hidden;
    row.instrumentIndex = id.instrumentIndex;
    row.version = id.instrumentVersion;
    row.part1Version = id.instVersionPart1;
    row.part2Version = id.instVersionPart2;
    row.metadata = id.metadata;
    const std::int32_t key = model.InsertPresetRow(row);
    model.LinkPresetToCharacteristics(id.characteristics, std::to_string(key), tables.mCharacteristics);
    return key;
}
} // namespace Quilvane::JuceQuilvaneLib
