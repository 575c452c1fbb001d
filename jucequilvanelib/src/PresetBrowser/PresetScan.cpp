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
} // namespace Quilvane::JuceQuilvaneLib
