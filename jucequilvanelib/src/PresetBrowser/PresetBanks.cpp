// The bank commands: the files and folders first, then the rows, then the
// browser's refresh.

#include "PresetBrowser/PresetBanks.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetFillThread.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/PresetLists.h"
#include "PresetBrowser/PresetLookups.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetData.h"
#include "Preset/PresetLibrary.h"
#include "Preset/PresetNameRule.h"

#include "CLog.h"
#include "InstrumentCatalog/InstrumentCatalog.h"

#include <boost/filesystem/path.hpp>
#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
namespace fs = std::filesystem;
constexpr const char* kPresetCategory = "preset";

std::string InstrumentFolder(std::int32_t instrumentIndex)
{
    return InstrumentCatalog::GetDisplayName(static_cast<std::uint32_t>(std::max(instrumentIndex, 0)), true);
}

/** Removes the empty folders below and at `folder`; a folder that still holds files is
    kept and logged. Never follows a link: `folder` itself, when it is a link, is removed as
    a link. */
void RemoveFolderUnlessItHoldsFiles(const fs::path& folder, bool top = true)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(folder, error);
    if (top && fs::is_symlink(status))
    {
        fs::remove(folder, error);
        if (error)
            CLog::LogParts(kPresetCategory, CLog::kError, "Failed to remove:`\"", folder.string(), "\"` with error:`",
                           error.message(), "`");
        return;
    }
    if (!fs::is_directory(status))
        return;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_directory(error) && !entry.is_symlink(error))
            RemoveFolderUnlessItHoldsFiles(entry.path(), false);
    if (fs::is_empty(folder, error))
        fs::remove(folder, error);
    else
        CLog::LogParts(kPresetCategory, CLog::kError, "The bank folder \"", folder.string(),
                       "\" still holds files and is kept");
}
} // namespace

PresetBanks::PresetBanks(PresetBrowserModel& model, PresetLists& lists, PresetLookups& lookups, IPresetBanksHost& host,
                         IPresetRowWrites& rows, IPresetManager* presetManager, std::string presetsFolder,
                         std::int32_t instrumentKey)
    : mModel(model), mLists(lists), mLookups(lookups), mHost(host), mRows(rows), mPresetManager(presetManager),
      mPresetsFolder(std::move(presetsFolder)), mInstrumentKey(instrumentKey)
{
}

std::string PresetBanks::CopyPresetsToBank(const std::string& bank, const std::vector<std::string>& paths)
{
    const std::string refusal = CheckPathComponent(bank, "bank");
    if (!refusal.empty())
        return refusal;
    for (const std::string& path : paths)
    {
        PresetData preset;
        if (!ReadPresetFile(preset, path, 0))
            continue;
        // The file's own name becomes the copy's file name.
        if (const std::string reason = CheckPathComponent(preset.id.name, "preset"); !reason.empty())
        {
            CLog::LogParts(kPresetCategory, CLog::kError, "Cannot copy \"", path, "\" to bank \"", bank,
                           "\": ", reason);
            continue;
        }
        // A copy is the user's own preset, whether or not the bank had presets before.
        preset.id.packName = bank;
        preset.id.isFactory = false;
        if (mLookups.PresetExists(preset.id, true))
            continue;
        const fs::path target = mHost.GetPresetPathForId(preset.id);
        // A file the database does not know yet is still the user's: never written over.
        std::error_code error;
        if (fs::exists(fs::symlink_status(target, error)))
            continue;
        fs::create_directories(target.parent_path());
        if (!WritePresetFile(target.string(), preset))
            continue;
        mModel.AddOrUpdatePreset(preset.id, target.string(), static_cast<std::uint64_t>(IBrowserCore::NowSeconds()));
    }
    mHost.OnBanksChanged(true);
    return std::string();
}

std::string PresetBanks::CreateBankAndCopy(const std::string& bank, const std::vector<std::string>& paths)
{
    try
    {
        const std::string refusal = CheckPathComponent(bank, "bank");
        if (!refusal.empty())
            return refusal;
        PresetDataId id;
        id.packName = bank;
        id.name = "x";
        id.instrumentIndex = mInstrumentKey;
        const fs::path folder = fs::path(mHost.GetPresetPathForId(id)).parent_path();
        std::error_code error;
        if (fs::exists(fs::symlink_status(folder, error)) && !fs::is_directory(fs::symlink_status(folder, error)))
            return "Cannot create pack: Path already exists and is not a directory";
        fs::create_directories(folder);
        mModel.GetOrInsertPack(bank, false);
        mHost.OnBanksChanged(false);
        return CopyPresetsToBank(bank, paths);
    }
    catch (const std::exception& exception)
    {
        return exception.what();
    }
}

bool PresetBanks::DeletePack(const std::string& pack)
{
    if (pack == "Factory" || !CheckPathComponent(pack, "bank").empty())
        return false;
    const std::vector<std::string> packs = mLists.GetPackNames(2);
    if (std::find(packs.begin(), packs.end(), pack) == packs.end())
        return false;
    try
    {
        std::set<std::string> instrumentFolders;
        for (const PresetDataId& id : mHost.GetPresetsOfPack(pack, 2))
        {
            if (id.instrumentIndex != mInstrumentKey)
                continue;
            instrumentFolders.insert(InstrumentFolder(id.instrumentIndex));
            const std::string path = mHost.GetPresetPathByIdentity(id, true);
            // The presets of a bank that is a link stay where the link points; only their rows go.
            std::error_code linkError;
            if (fs::is_symlink(fs::symlink_status(fs::path(path).parent_path(), linkError)))
                mModel.DeletePreset(mModel.GetPresetKeyFromPath(path),
                                    !mModel.GetDatabase().InTransactionOnThisThread());
            else
                mHost.DeletePreset(mModel.GetPresetKeyFromPath(path), path);
        }
        const fs::path root(mPresetsFolder);
        RemovePathIfPresent((root / (pack + ".json")).string());
        const std::string pictures = mPresetManager != nullptr ? mPresetManager->GetPackImagesFolder() : std::string();
        if (!pictures.empty())
            RemovePathIfPresent((fs::path(pictures) / (pack + ".png")).string());
        const fs::path shared = root.parent_path() / "Shared" / pack;
        std::error_code error;
        const fs::file_status sharedStatus = fs::symlink_status(shared, error);
        if (fs::is_symlink(sharedStatus))
            RemovePathIfPresent(shared.string());
        else if (fs::is_directory(sharedStatus))
        {
            fs::remove_all(shared, error);
            if (error)
                CLog::LogParts(kPresetCategory, CLog::kError, "Failed to remove:`\"", shared.string(),
                               "\"` with error:`", error.message(), "`");
        }
        for (const std::string& folder : instrumentFolders)
        {
            RemoveFolderUnlessItHoldsFiles(root / folder / "Factory" / pack);
            RemoveFolderUnlessItHoldsFiles(root / folder / "User" / pack);
        }
        mModel.GetDatabase().ExecuteBound(
            "DELETE FROM Packs WHERE name = ? AND key_id NOT IN (SELECT pack FROM Preset_Id)", {pack});
    }
    catch (const std::exception& exception)
    {
        CLog::LogParts(kPresetCategory, CLog::kError, "Failed to delete pack:`", pack, "` with error:`",
                       exception.what(), "`");
    }
    mRows.RemoveOrphanRows(true);
    mHost.OnBanksChanged(true);
    return true;
}

bool PresetBanks::IsProtectedPack(const std::string& name)
{
    // The preset player's catalog row.
    constexpr std::uint32_t kPresetPlayerIndex = 60;
    return name == "Factory" || name == "Patchwell Factory" ||
           name == InstrumentCatalog::GetDisplayName(kPresetPlayerIndex, false) + " Factory";
}

bool PresetBanks::RenamePack(const std::string& oldName, const std::string& newName, std::string* message)
{
    const auto refuse = [message](const std::string& text) {
        if (message != nullptr)
            *message = text;
        return false;
    };
    if (IsProtectedPack(oldName))
        return refuse("This bank cannot be renamed.");
    const std::string refusal = CheckPathComponent(newName, "bank");
    if (!refusal.empty() || !CheckPathComponent(oldName, "bank").empty())
        return refuse(refusal.empty() ? PresetNameRule::GetNameErrorMessage("bank", -1) : refusal);
    const std::vector<std::string> packs = mLists.GetPackNames(1);
    if (std::find(packs.begin(), packs.end(), oldName) == packs.end())
        return refuse("This bank does not exist.");
    // A factory pack's name is taken too: the rename would carry the picture over the factory
    // pack's and mix the two banks in the bank filter.
    const std::vector<std::string> all = mLists.GetPackNames(2);
    if (std::find(packs.begin(), packs.end(), newName) != packs.end() ||
        std::find(all.begin(), all.end(), newName) != all.end())
        return refuse(PresetNameRule::GetNameErrorMessage("bank", PresetNameRule::kNameExists));
    // A folder that cannot be moved stops the rename (what moved stays moved); the caller
    // is a popup's confirm callback, so the error comes back as its message.
    try
    {
        const fs::path root(mPresetsFolder);
        std::set<fs::path> moved;
        if (!mPresetsFolder.empty())
        {
            const std::string pictures =
                mPresetManager != nullptr ? mPresetManager->GetPackImagesFolder() : std::string();
            for (const PresetDataId& id : mHost.GetPresetsOfPack(oldName, 1))
            {
                const fs::path user = root / InstrumentFolder(id.instrumentIndex) / "User";
                const fs::path oldFolder = user / oldName;
                const fs::path newFolder = user / newName;
                std::error_code error;
                if (!pictures.empty() && fs::exists(fs::path(pictures) / (oldName + ".png"), error))
                {
                    fs::rename(fs::path(pictures) / (oldName + ".png"), fs::path(pictures) / (newName + ".png"), error);
                    if (error)
                        CLog::LogParts(kPresetCategory, CLog::kDebug,
                                       "No image found for this preset bank. error : ", error.message());
                }
                if (fs::exists(newFolder, error) && moved.count(newFolder) == 0)
                    return refuse(PresetNameRule::GetNameErrorMessage("bank", PresetNameRule::kNameExists));
                if (fs::is_directory(fs::symlink_status(oldFolder, error)))
                {
                    fs::rename(oldFolder, newFolder);
                    moved.insert(newFolder);
                }
                // A listed name that is no file name of the folder is left alone (its row too).
                if (const std::string reason = CheckPathComponent(id.name, "preset"); !reason.empty())
                {
                    CLog::LogParts(kPresetCategory, CLog::kError, "Not moved with bank \"", oldName, "\": \"", id.name,
                                   "\": ", reason);
                    continue;
                }
                const std::string oldPath = PresetBrowserModel::NormalizePath((oldFolder / id.name).string());
                const std::string newPath = PresetBrowserModel::NormalizePath((newFolder / id.name).string());
                PresetData preset;
                if (ReadPresetFile(preset, newPath, 0))
                {
                    preset.id.packName = newName;
                    WritePresetFile(newPath, preset);
                }
                mModel.UpdatePresetPath(oldPath, newPath);
            }
        }
        mModel.GetDatabase().ExecuteBound("UPDATE Packs SET name = ? WHERE name = ?", {newName, oldName});
        if (!mPresetsFolder.empty())
            RemoveFolderUnlessItHoldsFiles(root / "Orvella" / "User" / oldName);
    }
    catch (const std::exception& exception)
    {
        CLog::LogParts(kPresetCategory, CLog::kError, "Failed to rename pack:`", oldName, "` with error:`",
                       exception.what(), "`");
        return refuse(exception.what());
    }
    mHost.OnBanksChanged(true);
    return true;
}

std::vector<std::string> PresetBanks::GetUserBankNames()
{
    std::vector<std::string> banks;
    mModel.GetDatabase().Execute("SELECT name FROM Packs WHERE factory = 0", &Database::ReadFirstColumnTexts, &banks);
    return banks;
}

void PresetBanks::RemovePathIfPresent(const std::string& path)
{
    std::error_code error;
    if (!fs::exists(fs::symlink_status(path, error)))
        return;
    fs::remove(path, error);
    if (error)
        CLog::LogParts(kPresetCategory, CLog::kError, "Failed to remove:`\"", path, "\"` with error:`", error.message(),
                       "`");
}
} // namespace Quilvane::JuceQuilvaneLib
