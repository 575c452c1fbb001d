// Saving a preset record under the place its identity gives, as the save
// popup's listeners and the edit commands do.

#include "Preset/IPresetManager.h"
#include "Preset/PresetLibrary.h"

#include "CLog.h"

#include <boost/filesystem.hpp>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kPresetCategory = "preset";
} // namespace

bool IPresetManager::SaveToFileFromFullPath(PresetData& preset, std::int32_t part, bool keepNames, std::int32_t refresh)
{
    PresetData record = preset;
    if (part > 0)
    {
        if (static_cast<std::size_t>(part) > record.parts.size())
        {
            CLog::LogParts(kPresetCategory, CLog::kError, "could not save to file : no part ", part);
            return false;
        }
        record.id = record.parts[static_cast<std::size_t>(part - 1)];
        record.parts.clear();
        record.subParts.clear();
    }
    if (!keepNames)
        if (IPresetParamWrapper* wrapper = FindPresetParamWrapper())
            UpdatePresetNames(*wrapper, record);
    PresetData::SetVariationIndexFromParameter(record, 0);
    if (record.id.name.empty() || record.id.packName.empty())
    {
        CLog::LogParts(kPresetCategory, CLog::kError,
                       "can not save a preset that has no pack nor preset name : ", GetIdentitySummary(record.id));
        return false;
    }
    // The pack and the name become folder and file names: one safe component each.
    for (const auto& [name, kind] : {std::pair(record.id.packName, "bank"), std::pair(record.id.name, "preset")})
        if (const std::string reason = CheckPathComponent(name, kind); !reason.empty())
        {
            CLog::LogParts(kPresetCategory, CLog::kError, "could not save to file ", name, ": ", reason);
            return false;
        }
    if (GetPresetFolder().empty())
    {
        CLog::LogParts(kPresetCategory, CLog::kError, "can not save a preset with an empty path");
        return false;
    }
    const boost::filesystem::path path =
        boost::filesystem::path(GetPresetFolder()) / PresetData::GetPresetRelativePath(record.id);
    boost::system::error_code error;
    boost::filesystem::create_directories(path.parent_path(), error);
    if (error || !WritePresetFile(path, record))
    {
        CLog::LogParts(kPresetCategory, CLog::kError, "could not save to file ", path.string());
        return false;
    }
    IPresetLibrary* library = FindPresetLibrary(*this);
    if (library != nullptr)
        library->AddImportedPreset(record.id, path.string());
    const bool skip = mSkipBrowserRefresh;
    mSkipBrowserRefresh = false;
    if (library != nullptr && !skip && !IsLoading())
        library->RefreshAfterSave(refresh != 0);
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib
