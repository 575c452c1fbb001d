// Playlists as ".qplst" zip archives: the export writes a playlist's folder,
// the import unpacks one below a scratch folder of its own, gives it a name no
// instrument uses, refuses another instrument's playlist and records the copies.

#include "PresetBrowser/TagsAndPlaylists.h"

#include "CLog.h"
#include "LogLocation.h"
#include "Preset/PresetData.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PlaylistLegacyImporter.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "RegularFile.h"
#include "ZipFile.h"

#include <boost/filesystem.hpp>
#include <juce_events/juce_events.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** Removes a folder with everything in it; failures are logged only. */
void ClearFolder(const fs::path& folder)
{
    std::error_code error;
    fs::remove_all(folder, error);
    if (error)
        QUILVANE_LOG_AT("playlists", CLog::kError, "ImportInNewThread", "[PlaylistController::Import] Couldn't remove ",
                        folder.string(), " : ", error.message());
}

/** Whether the path lies strictly below the folder, both taken lexically. */
bool LexicallyBelow(const fs::path& path, const fs::path& folder)
{
    const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

/** Writes every entry of the archive below the folder; throws on anything unsafe. */
void Unpack(const ZipFile& zip, const fs::path& folder)
{
    for (const auto& [name, bytes] : zip.GetDatas())
    {
        const fs::path target = folder / name;
        if (!LexicallyBelow(target, folder))
            throw std::runtime_error("unsafe entry name in zip file: " + name);
        if (!name.empty() && (name.back() == '/' || name.back() == '\\'))
        {
            fs::create_directories(target);
            continue;
        }
        fs::create_directories(target.parent_path());
        std::ofstream output(target, std::ios::binary | std::ios::trunc);
        output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!output)
            throw std::runtime_error("couldn't write " + target.string());
    }
}

/** A name no instrument's playlists folder holds: the name, else "name (N)". */
std::string UniqueFolderName(const fs::path& presetsRoot, const std::string& name)
{
    const auto taken = [&presetsRoot](const std::string& candidate) {
        std::error_code error;
        for (const fs::directory_entry& instrument : fs::directory_iterator(presetsRoot, error))
            if (instrument.is_directory() && fs::exists(instrument.path() / "Playlists" / candidate))
                return true;
        return false;
    };
    if (!taken(name))
        return name;
    for (int n = 1;; ++n)
        if (const std::string candidate = name + " (" + std::to_string(n) + ")"; !taken(candidate))
            return candidate;
}
} // namespace

bool PlaylistController::Export(const std::string& playlist, const std::string& destination, const std::string& root)
{
    const auto fail = [&destination](const std::string& detail) {
        QUILVANE_LOG_AT("playlists", CLog::kError, "Export", "[PlaylistFile::Export] Couldn't zip : ", destination,
                        detail.empty() ? "" : " : ", detail);
        return false;
    };
    if (!PlaylistExists(playlist) || !PlaylistFile::IsSafeName(root))
        return fail("no playlist " + playlist + " to export as " + root);
    const fs::path folder = Open(playlist)->Folder();
    ZipFile zip;
    try
    {
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        {
            // Links could lead out of the folder: only the folder's own files travel.
            if (it->is_symlink())
                continue;
            const std::string name = root + "/" + it->path().lexically_relative(folder).generic_string();
            if (it->is_directory())
            {
                std::istringstream empty;
                zip.AddFile(name + "/", empty, false);
            }
            else if (it->is_regular_file())
            {
                std::ifstream input(it->path(), std::ios::binary);
                if (!zip.AddFile(name, input, true))
                    return fail("couldn't add " + it->path().string());
            }
        }
        if (error)
            return fail(error.message());
        // The archive replaces the destination only once it is whole.
        const std::string partial = destination + ".partial";
        {
            std::ofstream output(partial, std::ios::binary | std::ios::trunc);
            zip.Write(output);
            output.flush();
            if (!output)
                return fs::remove(partial, error), fail("couldn't write " + partial);
        }
        fs::rename(partial, destination);
    }
    catch (const std::exception& failure)
    {
        return fail(failure.what());
    }
    return fs::exists(destination) || fail(std::string());
}

bool PlaylistController::Import(const std::string& archive)
{
    if (mImporting.exchange(true))
    {
        QUILVANE_LOG_AT("playlists", CLog::kError, "Import",
                        "[PlaylistController::Import] An import is running: refused ", archive);
        return false;
    }
    struct Done
    {
        std::atomic<bool>& flag;
        ~Done() { flag = false; }
    } done{mImporting};
    std::future<bool> job = std::async(std::launch::async, [this, path = archive] { return ImportInNewThread(path); });
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    while (job.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        if (onMessageThread)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    const bool imported = job.get();
    if (imported && mCurrentPlaylist.empty())
        BuildRows();
    return imported;
}

bool PlaylistController::ImportInNewThread(const std::string& archive)
{
    const auto fail = [](const std::string& text) {
        QUILVANE_LOG_AT("playlists", CLog::kError, "ImportInNewThread", "[PlaylistController::Import] ", text);
        return false;
    };
    if (!mBrowser->GetModel().HasDatabase())
        return fail("The preset database is not open : " + archive);
    const fs::path presetsRoot = mBrowser->GetPresetsFolder();
    const fs::path playlists = presetsRoot / mInstrumentName / "Playlists";
    fs::create_directories(playlists);
    std::string stem = fs::path(archive).stem().string();
    // A scratch folder of this import's own.
    const fs::path scratch = presetsRoot / "tmp" / ("import-" + PlaylistFile::NewUuid());
    ZipFile zip;
    try
    {
        // A FIFO or a device named as the archive is skipped (and logged), never waited on or read without end.
        std::string bytes;
        if (stlutils::ReadRegularFile(archive, bytes) != stlutils::FileRead::kRead)
            throw std::runtime_error("cannot be read as a file");
        std::istringstream input(bytes);
        zip.Read(input);
        if (zip.GetDatas().empty())
            throw std::runtime_error("no entries");
        fs::create_directories(scratch);
        Unpack(zip, scratch);
    }
    catch (const std::exception& failure)
    {
        ClearFolder(scratch);
        return fail("Couldn't unzip : " + archive + " to " + scratch.string() + " : " + failure.what());
    }
    // The folder the first entry lies in (an archive need not list its folders as entries).
    std::string first = zip.GetDatas().begin()->first;
    while (!first.empty() && (first.back() == '/' || first.back() == '\\'))
        first.pop_back();
    first = first.substr(0, first.find_first_of("/\\"));
    // The older player's form holds a folder "<stem>.qplst" with its concert.
    const auto legacy = [this, &scratch](const std::string& name, const fs::path& folder) {
        const bool imported = ImportLegacy(name, folder.string());
        ClearFolder(scratch);
        return imported;
    };
    fs::path unpacked;
    if (PlaylistFile::IsSafeName(stem) && fs::is_directory(scratch / stem))
        unpacked = scratch / stem;
    else if (PlaylistFile::IsSafeName(stem) && fs::is_directory(scratch / (stem + kExportExtension)))
        return legacy(stem, scratch / (stem + kExportExtension));
    else if (PlaylistFile::IsSafeName(first) && fs::is_directory(scratch / first))
    {
        QUILVANE_LOG_AT("playlists", CLog::kWarning, "ImportInNewThread",
                        "[PlaylistController::Import] Playlist filename has been changed from ", first, " to ", stem);
        if (fs::path(first).extension() == kExportExtension)
            return legacy(fs::path(first).stem().string(), scratch / first);
        stem = first;
        unpacked = scratch / first;
    }
    else
    {
        ClearFolder(scratch);
        return fail("Couldn't unzip to : \"" + (scratch / first).string() + "\"");
    }
    if (!fs::is_regular_file(unpacked / (stem + ".json")))
    {
        ClearFolder(scratch);
        return fail("The playlist doesn't contain any JSON file : \"" + (unpacked / (stem + ".json")).string() + "\"");
    }
    const std::string name = UniqueFolderName(presetsRoot, stem);
    std::map<std::pair<std::string, std::string>, std::string> plan;
    if (name != stem)
        for (const fs::directory_entry& song : fs::directory_iterator(unpacked))
            if (song.is_directory() && !song.is_symlink())
                for (const fs::directory_entry& entry : fs::directory_iterator(song.path()))
                    if (entry.is_directory() && !entry.is_symlink())
                        plan[{song.path().filename().string(), entry.path().filename().string()}] =
                            PlaylistFile::NewUuid();
    const fs::path target = playlists / name;
    std::error_code error;
    fs::rename(unpacked, target, error);
    ClearFolder(scratch);
    if (error || !fs::is_directory(target))
        return fail("Failed to rename  : " + unpacked.string() + " to " + target.string() +
                    (error ? " : " + error.message() : std::string()));
    const auto refuse = [&target, &fail](const std::string& text) {
        ClearFolder(target);
        return fail(text);
    };
    const fs::path json = target / (name + ".json");
    fs::rename(target / (stem + ".json"), json, error);
    if (error)
        return refuse("Failed to rename  : " + (target / (stem + ".json")).string() + " to " + json.string() + " : " +
                      error.message());
    std::string text;
    {
        std::ifstream input(json, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
    }
    nlohmann::json document;
    try
    {
        document = nlohmann::json::parse(text, nullptr, true, false);
    }
    catch (const std::exception& failure)
    {
        return refuse("Failed to load : " + json.string() + " : " + failure.what());
    }
    if (!document.is_object() || !document.contains("instrument"))
        return refuse("Invalid Json file : \"" + json.string() + "\"");
    if (!document["instrument"].is_string() || document["instrument"].get<std::string>() != mInstrumentName)
        return refuse("Wrong instrument : " + document["instrument"].dump() + " | " + mInstrumentName);

    const std::unique_ptr<PlaylistFile> file = Open(name);
    if (!file->IsUsable())
        return refuse("Refused playlist name : \"" + name + "\"");
    // The entries' paths come from elsewhere: each is put back where the copy lies in this
    // folder, and an entry without a copy there is dropped.
    PresetBrowserController* browser = mBrowser->AsController();
    for (JsonData::Song& song : file->GetData().songs)
    {
        std::vector<JsonData::SongPreset> kept;
        for (JsonData::SongPreset& entry : song.presets)
        {
            const fs::path copy = target / song.name / entry.uuid / entry.name;
            if (!PlaylistFile::IsSafeName(song.name) || !PlaylistFile::IsUuid(entry.uuid) ||
                !PlaylistFile::IsSafeName(entry.name) || !file->Holds(copy.string()) || !fs::is_regular_file(copy))
            {
                QUILVANE_LOG_AT("playlists", CLog::kWarning, "ImportInNewThread",
                                "[PlaylistController::Import] Entry skipped : ", song.name, "/", entry.uuid, "/",
                                entry.name);
                continue;
            }
            entry.path = mBrowser->GetModel().GetRelativePath(copy.string(), true);
            kept.push_back(entry);
        }
        song.presets = std::move(kept);
    }
    for (const auto& [where, uuid] : plan)
        if (file->FindSong(where.first) != nullptr && !file->UpdateUUID(where.first, where.second, uuid))
        {
            // A folder no entry names stays as it is.
            const bool named = std::any_of(
                file->GetData().songs.begin(), file->GetData().songs.end(),
                [&where = where](const JsonData::Song& song) {
                    return std::any_of(song.presets.begin(), song.presets.end(),
                                       [&where](const JsonData::SongPreset& p) { return p.uuid == where.second; });
                });
            if (named)
                return refuse("Failed to give new identifiers in " + target.string());
        }
    for (const JsonData::Song& song : file->GetData().songs)
        for (const JsonData::SongPreset& entry : song.presets)
        {
            const std::string copy = mBrowser->GetPresetsFolder() + entry.path;
            PresetData record;
            if (browser != nullptr && ReadPresetFile(record, boost::filesystem::path(copy), 0))
                browser->Fill().AddPresetData(record.id, copy, 0, true);
        }
    // The new playlist comes last in the instrument's order.
    file->GetData().idx = static_cast<std::int32_t>(LoadPlaylists().size()) - 1;
    mBrowser->GetModel().TagRows().SetPlaylistIndex(file->GetPlaylistKey(), file->GetData().idx);
    file->Save(true);
    ReloadPlaylists();
    return true;
}

bool PlaylistController::ImportLegacy(const std::string& name, const std::string& folder)
{
    const auto fail = [&folder](const std::string& text) {
        QUILVANE_LOG_AT("playlists", CLog::kError, "ImportLegacy", "[PlaylistController::ImportLegacy] ", text);
        ImportLegacyPwv::ClearPath(folder);
        return false;
    };
    if (!PlaylistFile::IsSafeName(name))
        return fail("Refused playlist name : \"" + name + "\"");
    const std::string concert = folder + "/Playlist/plugin.concert.xml";
    LegacyProjects projects;
    if (!ImportLegacyPwv(std::string(), mBrowser->GetPresetsFolder()).ImportFolder(name, folder, projects))
        return fail("Couldn't import : " + concert);
    SaveImportedPlaylists(projects);
    ReloadPlaylists();
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib
