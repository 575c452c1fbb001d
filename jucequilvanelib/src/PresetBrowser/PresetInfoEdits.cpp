// The information panel's edits: the check of an edit before anything of it is
// written, and the edit of one preset, whose file is the reference: it is read,
// changed and written back (under its new name, or into its new bank's folder)
// before its database row follows. The typed name and bank become path
// components, so each must be one safe folder name, and an edit never writes
// over another preset's file.

#include "PresetBrowser/PresetInfoEdits.h"

#include "PresetBrowser/BrowserInterfaces.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetFillThread.h"
#include "PresetBrowser/PresetStepping.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/PresetInfoRecord.h"
#include "PresetBrowser/PresetLookups.h"
#include "PresetBrowser/TagsAndPlaylists.h"
#include "PresetBrowser/BrowserViewState.h"

#include "CLog.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetLibrary.h"
#include "Preset/PresetNameRule.h"

#include <boost/filesystem/path.hpp>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
namespace fs = std::filesystem;
constexpr const char* kPresetCategory = "preset";

/** The key text as a 32-bit number: leading white space skipped, reading stops at the first
    non-digit ("12abc" is 12). Empty with the reason in `error` when no number can be read. */
std::optional<std::int32_t> ReadKey(const std::string& text, std::string& error)
{
    try
    {
        return std::stoi(text);
    }
    catch (const std::exception& failure)
    {
        error = failure.what();
        return std::nullopt;
    }
}

bool SameFile(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    return fs::exists(a, error) && fs::exists(b, error) && fs::equivalent(a, b, error);
}
} // namespace

PresetInfoEdits::PresetInfoEdits(PresetBrowserModel& model, PresetLookups& lookups, PresetStepping& stepping,
                                 BrowserViewState& view, IPresetInfoEditsHost& host, IPresetRowWrites& rows)
    : mModel(model), mLookups(lookups), mStepping(stepping), mView(view), mHost(host), mRows(rows)
{
}

bool PresetInfoEdits::EditPresetInfo(const PresetInfoRecord& edits, const std::string& key, bool takeCharacteristics,
                                     std::string* refusal)
{
    PresetBrowserModel& model = mModel;
    IPresetManager* const manager = mHost.GetPresetManager();
    IPlaylistController* const playlists = mHost.GetPlaylistController();
    const auto refuse = [refusal](const std::string& message) {
        if (refusal != nullptr)
            *refusal = message;
        return false;
    };
    std::string conversionError;
    const std::optional<std::int32_t> number = ReadKey(key, conversionError);
    if (!number)
    {
        CLog::LogParts("Preset", CLog::kError, "Failed to convert '", key, "' to an int. ", conversionError);
        return refuse("The preset cannot be found.");
    }
    const std::string keyText = std::to_string(*number);
    PresetInfoRecord current;
    PresetBrowserModel::LoadInfoForKey(current, *number, mModel.GetDatabase());
    std::error_code error;
    const fs::path path =
        current.filePath.empty() ? fs::path() : fs::weakly_canonical(fs::path(current.filePath), error);

    // The typed names become path components: refused before anything is registered or written.
    const bool several = edits.keys.size() >= 2;
    const bool renamed = !edits.name.empty() && edits.name != current.name;
    for (const auto& [value, kind] :
         {std::pair(renamed ? edits.name : std::string(), "preset"), std::pair(edits.packName, "bank")})
        if (!value.empty())
            if (const std::string reason = CheckPathComponent(value, kind); !reason.empty())
                return refuse(reason);

    const std::string designerKey = std::to_string(
        model.GetOrInsertSoundDesigner(edits.soundDesigner.empty() ? current.soundDesigner : edits.soundDesigner));
    PresetBrowserModel::Characteristics linked;
    {
        PresetInfoSelection selection{&mModel, &mRows, PresetInfoRecord()};
        selection.record.keys = {keyText};
        PresetBrowserModel::GetCharacteristicsList(selection, linked, 0);
    }

    PresetData preset;
    if (path.empty() || !ReadPresetFile(preset, path.string(), 0))
    {
        CLog::LogParts(kPresetCategory, CLog::kError, "Error Can't read preset File ", path.string());
        return refuse("The preset file cannot be read.");
    }
    PresetDataId& id = preset.id;
    if (manager != nullptr && manager->IsSoundDesignMode())
        id.isFactory = true;

    bool isCurrent = false;
    if (id.playlistPreset == 0)
        isCurrent = !model.mCurrentPath.empty() && SameFile(model.mCurrentPath, path);
    else if (mHost.IsPlaylistLive() && playlists != nullptr)
    {
        const auto entries = playlists->GetEntries();
        const std::int32_t position = playlists->GetCurrentPosition();
        if (position >= 0 && static_cast<std::size_t>(position) < entries.size())
        {
            const IPlaylistController::Entry& entry = entries[static_cast<std::size_t>(position)];
            isCurrent = !entry.song && SameFile(entry.path, path);
        }
    }

    fs::path renamedPath = path;
    if (renamed)
    {
        renamedPath = path.parent_path() / edits.name;
        id.name = edits.name;
    }
    if (!edits.soundDesigner.empty())
        id.soundDesigner = edits.soundDesigner;

    std::string artistKey;
    if (edits.artistCleared)
    {
        id.artist.clear();
        artistKey = "0";
    }
    else if (!edits.artist.empty())
    {
        id.artist = edits.artist;
        artistKey = std::to_string(model.GetOrInsertArtist(edits.artist));
    }
    else if (several)
        artistKey = std::to_string(model.GetOrInsertArtist(current.artist));
    else
    {
        id.artist.clear();
        artistKey = "0";
    }

    if (!edits.typeName.empty())
    {
        // A subtype belongs to its type: a new type without a subtype has none.
        if (edits.typeName != id.type && edits.subtypeName.empty())
            id.subtype.clear();
        id.type = edits.typeName;
    }
    if (!edits.subtypeName.empty())
        id.subtype = edits.subtypeName;
    if (takeCharacteristics)
        id.characteristics = linked;
    const auto now = static_cast<std::uint64_t>(IBrowserCore::NowSeconds());
    id.lastSaveTime = now;

    bool writeComment = true;
    if (!several)
        id.comment = edits.comment;
    else if (!edits.comment.empty())
        id.comment = edits.comment;
    else
        writeComment = false;

    bool packChanged = false;
    if (!edits.packName.empty())
    {
        packChanged = edits.packName != id.packName;
        id.packName = edits.packName;
    }

    fs::path target;
    if (id.playlistPreset == 0 && packChanged)
    {
        // The file's own name places it in the new bank: it must be one safe name as well.
        if (const std::string reason = CheckPathComponent(id.name, "preset"); !reason.empty())
            return refuse(reason);
        target = fs::path(mHost.GetPresetPathForId(id));
    }
    else
        target = fs::weakly_canonical(renamedPath, error);
    // Another preset's file is never written over; the edited file itself may be.
    if (!SameFile(target, path) && fs::exists(fs::symlink_status(target, error)))
        return refuse(PresetNameRule::GetNameErrorMessage("preset", PresetNameRule::kNameExists));
    if (target.parent_path() != path.parent_path())
    {
        fs::create_directories(target.parent_path(), error);
        if (error)
            CLog::LogParts(kPresetCategory, CLog::kError, error.message());
    }
    // Written through a temporary file that replaces the target only once it reads back.
    if (!WritePresetFile(target.string(), preset))
        return refuse("The preset file cannot be written.");
    if (!SameFile(target, path))
    {
        fs::remove(path, error);
        if (error)
            CLog::LogParts(kPresetCategory, CLog::kError, error.message());
    }

    if (isCurrent)
    {
        mStepping.SetCurrentPreset(id, target.string(), -1);
        if (manager != nullptr && mView.GetBrowserView() != nullptr)
        {
            PresetData loaded = manager->GetCurrentPresetData();
            loaded.id = id;
            manager->SetCurrentPresetData(loaded);
        }
    }

    std::int64_t lastWrite = static_cast<std::int64_t>(now);
    struct stat status
    {
    };
    if (::stat(target.c_str(), &status) == 0)
        lastWrite = static_cast<std::int64_t>(status.st_mtime);

    // The row follows the file: moved onto the new path, then its columns from the written
    // identity (which registers a new bank, type or artist); the like and the comment as the
    // panel's rules say.
    const std::string oldRowPath = PresetBrowserModel::NormalizePath(current.filePath);
    const std::string newRowPath = PresetBrowserModel::NormalizePath(target.string());
    if (oldRowPath != newRowPath)
        model.UpdatePresetNameAndPath(current.filePath, id.name, newRowPath);
    mRows.AddPresetData(id, newRowPath, lastWrite, true);
    PresetBrowserModel::PresetUpdate update;
    update.key = keyText;
    update.soundDesignerKey = designerKey;
    update.artistKey = artistKey;
    update.variationKey = edits.variationKey;
    update.timeLastSave = static_cast<std::uint64_t>(lastWrite);
    // An untouched like (empty) stays as it is, as do the likes of several presets.
    update.favorite = several || edits.favourite.empty() ? current.favourite == "1" : edits.favourite == "1";
    update.writeFavorite = true;
    update.comment = id.comment;
    update.writeComment = writeComment;
    update.mode = std::to_string(id.mode);
    update.hidden = id.playlistPreset != 0;
    update.instrumentIndex = id.instrumentIndex;
    update.version = id.instrumentVersion;
    update.part1Index = static_cast<std::int32_t>(id.instrumentPart1);
    update.part2Index = static_cast<std::int32_t>(id.instrumentPart2);
    update.part1VariationKey = model.InsertOrUpdateVariation(id.instrumentPart1VariationIdx, update.part1Index, false);
    update.part2VariationKey = model.InsertOrUpdateVariation(id.instrumentPart2VariationIdx, update.part2Index, false);
    update.part1Version = id.instVersionPart1;
    update.part2Version = id.instVersionPart2;
    model.UpdatePresetRow(update);
    mRows.RemoveOrphanRows(true);

    if (TagsController* tags = mHost.GetTags(); packChanged && tags != nullptr)
        for (const std::string& tag : model.TagRows().GetPresetTags(newRowPath))
            tags->UpdatePresetPath(path.string(), target.string(), tag);
    return true;
}

std::string PresetInfoEdits::CheckPresetInfoEdit(const PresetInfoRecord& edit, const std::vector<std::string>& keys)
{
    for (const auto& [value, kind] : {std::pair(edit.packName, "bank"), std::pair(edit.name, "preset")})
        if (!value.empty())
            if (const std::string refusal = CheckPathComponent(value, kind); !refusal.empty())
                return refusal;
    const bool soundDesign = mHost.GetPresetManager() != nullptr && mHost.GetPresetManager()->IsSoundDesignMode();
    if (edit.packName == "Factory" && !soundDesign)
        return "This bank name is not allowed.";
    if (edit.name.empty() && edit.packName.empty())
        return std::string();
    namespace fs = std::filesystem;
    for (const std::string& key : keys)
    {
        if (key.empty() || key.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string oldPath = mModel.GetPresetFilePath(key);
        if (oldPath.empty())
            continue;
        PresetDataId id = mLookups.GetPresetInfoByKey(static_cast<std::uint32_t>(std::stoul(key)));
        if (!edit.name.empty())
            id.name = edit.name;
        if (!edit.packName.empty())
            id.packName = edit.packName;
        const fs::path target(mHost.GetPresetPathForId(id));
        std::error_code error;
        if (!fs::exists(fs::symlink_status(target, error)))
            continue;
        if (fs::equivalent(target, oldPath, error) && target.filename() == fs::path(oldPath).filename())
            continue;
        return keys.size() > 1 ? "You are trying to move a multiple selection, but one of the preset is already "
                                 "existing.\nOperation not permitted."
                               : "You are trying to update to an existing preset.\nOperation not permitted.";
    }
    return std::string();
}
} // namespace Quilvane::JuceQuilvaneLib
