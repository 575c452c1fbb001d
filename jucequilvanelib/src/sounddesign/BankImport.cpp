// The imports of presets made elsewhere into the factory content of the
// instrument being authored: as its "Default" template, or as a factory bank
// whose presets have their sample references checked first.

#include "sounddesign/SoundDesignerModeController.h"

#include "Preset/IPresetManager.h"
#include "Preset/PresetLibrary.h"

#include "CLog.h"
#include "Resources.h"
#include "stlutils.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <fstream>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
namespace
{
constexpr const char* kImportLogCategory = "preset";

/** Why the preset's name or bank cannot name its file and folder; empty when they can. */
std::string RefusalOf(const PresetDataId& id)
{
    std::string refusal = CheckPathComponent(id.name, "preset");
    if (refusal.empty())
        refusal = CheckPathComponent(id.packName, "bank");
    return refusal;
}

/** The names, separated by commas. */
std::string NameList(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + name;
    return list;
}

/** The status line naming the presets of an import file that the import refused. */
std::string RefusedMessage(const std::string& fileName, const std::vector<std::string>& refused)
{
    return "Presets refused in " + fileName + ": " + NameList(refused) + " (see the logs)";
}
} // namespace

SampleCheckFolders SoundDesignerModeController::GetSampleCheckFolders() const
{
    Resources& resources = *CSingleton<Resources>::GetInstance();
    return {stlutils::GetParentPath(resources.GetWorkingCopyFolder()), resources.GetResourcesFolder()};
}

void SoundDesignerModeController::CheckPresetSamples(std::string& report, PresetData& preset, bool& changed)
{
    report = SoundDesignManager::CheckPresetSamples(preset, changed, GetSampleCheckFolders());
}

std::optional<std::vector<PresetData>> SoundDesignerModeController::ReadImportFile(const std::string& file,
                                                                                   std::vector<std::string>& refused)
{
    std::vector<PresetData> presets;
    std::vector<PresetDataId> refusedIds;
    // The import registers the presets with the user's content and the database: the
    // message thread's work.
    if (!WithMessageThreadLock([&] { mPresetManager.Import(file, presets, refusedIds); }))
        return std::nullopt;
    // A preset the import refused (logged with its entry) leaves the others to be written.
    refused.clear();
    for (const PresetDataId& id : refusedIds)
        refused.push_back(id.name);
    if (!presets.empty())
        return presets;
    // A file that opens but gives no preset (an empty archive) ends the import as clearly,
    // before anything is written.
    const std::string fileName = boost::filesystem::path(file).filename().string();
    boost::system::error_code error;
    if (!refused.empty())
        SetStatus(RefusedMessage(fileName, refused), StatusKind::Error);
    else if (boost::filesystem::is_regular_file(file, error) && std::ifstream(file, std::ios::binary).good())
        SetStatus("No preset found in " + fileName, StatusKind::Error);
    else
        SetStatus("Error when trying to open file", StatusKind::Error);
    return std::nullopt;
}

bool SoundDesignerModeController::WriteImportedPreset(PresetData& preset)
{
    // The name and the bank become a file and a folder name: checked before anything is written.
    const std::string refusal = RefusalOf(preset.id);
    if (!refusal.empty())
    {
        CLog::LogParts(kImportLogCategory, CLog::kError, "Cannot import preset ", preset.id.name, ": ", refusal);
        return false;
    }
    // The new file replaces an earlier one only once it is whole.
    const boost::filesystem::path path =
        boost::filesystem::path(mPresetManager.GetPresetFolder()) / PresetData::GetPresetRelativePath(preset.id);
    boost::system::error_code error;
    boost::filesystem::create_directories(path.parent_path(), error);
    if (error)
    {
        CLog::LogParts(kImportLogCategory, CLog::kError, "Cannot create the folder of ", path.string(), ": ",
                       error.message());
        return false;
    }
    return WritePresetFile(path, preset);
}

void SoundDesignerModeController::ImportAsDefaultBank()
{
    const std::string file = mImportFilePath;
    SetStatus("Importing as default bank " + mImportBankName, StatusKind::Info);
    std::vector<std::string> refused;
    std::optional<std::vector<PresetData>> presets = ReadImportFile(file, refused);
    if (!presets)
        return;
    if (presets->size() + refused.size() != 1)
    {
        SetStatus("Should have only one preset", StatusKind::Error);
        return;
    }
    PresetData& preset = presets->front();
    preset.id.name = "Default";
    preset.id.packName = "Factory";
    preset.id.isFactory = true;
    preset.id.isFavorite = false;
    preset.id.subtype.clear();
    preset.id.type = "Template";
    preset.id.characteristics.clear();
    if (WriteImportedPreset(preset))
        SetStatus("Successfully imported as Default preset", StatusKind::Success);
    else
        SetStatus("Cannot write Default preset", StatusKind::Error);
}

void SoundDesignerModeController::ImportAsFactoryBank()
{
    const std::string file = mImportFilePath;
    const std::string bank = mImportBankName;
    SetStatus("Importing as factory bank " + bank, StatusKind::Info);
    std::vector<std::string> refused;
    std::optional<std::vector<PresetData>> presets = ReadImportFile(file, refused);
    if (!presets)
        return;
    bool incomplete = false;
    std::vector<std::string> unwritten;
    const double step = presets->empty() ? 0.0 : 1.0 / static_cast<double>(presets->size());
    for (PresetData& preset : *presets)
    {
        std::string report;
        bool changed = false;
        if (preset.id.instrumentIndex == 60)
        {
            // A multi preset: each part is checked as the single it holds.
            for (std::int32_t slot = 1; slot <= 2; ++slot)
            {
                PresetData single = preset;
                if (!mPresetManager.ConvertPatchwellSlotToPluginSingle(single, slot, false))
                {
                    SetStatus("Invalid Slot " + std::to_string(slot) + "  for preset " + preset.id.name,
                              StatusKind::Error);
                    return;
                }
                CheckPresetSamples(report, single, changed);
                incomplete = incomplete || !report.empty();
                if (changed)
                    ReplacePatchwellSlotWithPluginSingle(preset, single, static_cast<unsigned>(slot));
            }
        }
        else
        {
            CheckPresetSamples(report, preset, changed);
            incomplete = incomplete || !report.empty();
        }
        preset.id.isFactory = true;
        preset.id.isFavorite = false;
        preset.id.packName = bank;
        if (!WriteImportedPreset(preset))
            unwritten.push_back(preset.id.name);
        if (IsStopRequested())
        {
            SetProgress(1.0);
            SetStatus("Import cancelled", StatusKind::Warning);
            return;
        }
        AddProgress(step);
    }
    std::string failures;
    if (!refused.empty())
        failures = RefusedMessage(boost::filesystem::path(file).filename().string(), refused);
    if (!unwritten.empty())
        failures +=
            (failures.empty() ? "" : " - ") + std::string("Cannot write imported presets: ") + NameList(unwritten);
    if (!failures.empty())
        SetStatus(failures, StatusKind::Error);
    else if (incomplete)
        SetStatus("Samples not found in imported presets, please check the logs", StatusKind::Warning);
    else
        SetStatus("Successfully imported as Factory", StatusKind::Success);
}
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
