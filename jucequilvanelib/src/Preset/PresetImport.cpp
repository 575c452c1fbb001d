// Importing exported presets and banks: the archive's presets go to the user
// library and the preset database, the files attached to them land only below
// the folders the manager accepts (never through a link that leads out of one),
// never over an existing file, and a pack or preset name that could leave its
// folder refuses that preset.

#include "Preset/FileToImport.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetExport.h"
#include "Preset/PresetLibrary.h"

#include "LogLocation.h"
#include "Resources.h"
#include "ZipFile.h"
#include "stlutils.h"

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
namespace fs = boost::filesystem;

constexpr const char* kLogCategory = "preset";
constexpr const char* kBankImageName = "__Bank_Image";
constexpr std::size_t kMaxPackNameLength = 24;

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

/** True when `path` (lexically normal, absolute) lies strictly below `folder`. */
bool IsBelow(const fs::path& path, const fs::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
    {
        if (f->empty() || *f == ".")
            continue;
        if (p == path.end() || *p != *f)
            return false;
    }
    return p != path.end();
}

/** Where an attached file goes: the accepted folder it must stay in, and its place there. */
struct AttachedPlace
{
    fs::path folder;
    fs::path target;
};

/** Throws unless every folder that already exists on the way from `folder` down to `target`
    really lies inside the folder: a link among them may point elsewhere in the folder, never
    out of it. */
void CheckRealPlace(const AttachedPlace& place, const std::string& name)
{
    boost::system::error_code error;
    const fs::path realFolder = fs::weakly_canonical(place.folder, error);
    if (error)
        throw std::runtime_error("the folder of the attached file \"" + name + "\" cannot be resolved");
    fs::path way = place.folder;
    auto part = place.target.begin();
    for (const fs::path& step : place.folder)
        if (!step.empty() && step != ".")
            ++part;
    for (; part != place.target.end(); ++part)
    {
        if (std::next(part) == place.target.end())
            break;
        way /= *part;
        const fs::file_status status = fs::symlink_status(way, error);
        if (!fs::exists(status))
            break; // the rest is made by the import itself
        const fs::path real = fs::canonical(way, error);
        if (error || !fs::is_directory(real, error) || (real != realFolder && !IsBelow(real, realFolder)))
            throw std::runtime_error("the attached file \"" + name + "\" leaves its folder through \"" + way.string() +
                                     "\"");
    }
}

/** The place of an attached file: a relative path below the first accepted folder (the
    samples folder), an absolute one only inside an accepted folder; no ".." anywhere, and
    no link on the way that leads out of the folder. Throws the reason. */
AttachedPlace ResolveAttachedFile(const std::string& name, const std::vector<std::string>& folders)
{
    const fs::path path(name);
    if (name.empty() || folders.empty() || (!path.is_absolute() && folders.front().empty()))
        throw std::runtime_error("an attached file has no place to go: \"" + name + "\"");
    for (const fs::path& part : path)
        if (part == "..")
            throw std::runtime_error("the attached file \"" + name + "\" leaves its folder");
    const fs::path target =
        path.is_absolute() ? path.lexically_normal() : (fs::path(folders.front()) / path).lexically_normal();
    for (const std::string& folder : folders)
    {
        const fs::path normal = fs::path(folder).lexically_normal();
        if (!folder.empty() && IsBelow(target, normal))
        {
            AttachedPlace place{normal, target};
            CheckRealPlace(place, name);
            return place;
        }
    }
    throw std::runtime_error("the attached file \"" + name + "\" lies outside the preset, picture and sample folders");
}

bool HoldsBytes(const fs::path& file, const std::string& content)
{
    boost::system::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(file, error)) || fs::file_size(file, error) != content.size() || error)
        return false;
    std::ifstream in(file.string(), std::ios::binary);
    const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return held == content;
}

/** `target`'s name with "_<n>" before its extension. */
fs::path NumberedName(const fs::path& target, unsigned n)
{
    if (n == 0)
        return target;
    return target.parent_path() / (target.stem().string() + "_" + std::to_string(n) + target.extension().string());
}

/** Writes `content` as a new file: at `target` when nothing is there, else beside it under the
    first free name "<stem>_1<extension>", "_2", ...; a regular file there that holds the same
    bytes already is taken as it is. Never writes over a file nor through a link. The file
    that holds the content, or nothing (logged) when it could not be written. */
struct WrittenFile
{
    fs::path path;
    bool created = false;
};

std::optional<WrittenFile> WriteAttachedFile(const fs::path& target, const std::string& content)
{
    boost::system::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error)
    {
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, "Import",
                        "Additional file: could not creat folder for :", target.string());
        return std::nullopt;
    }
    for (unsigned n = 0;; ++n)
    {
        const fs::path candidate = NumberedName(target, n);
        const int file = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (file < 0 && errno == EEXIST)
        {
            if (HoldsBytes(candidate, content))
                return WrittenFile{candidate, false};
            continue;
        }
        bool written = file >= 0 && stlutils::WriteAll(file, content.data(), content.size());
        if (file >= 0 && ::close(file) != 0)
            written = false;
        if (written)
            return WrittenFile{candidate, true};
        if (file >= 0)
            ::unlink(candidate.c_str());
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, "Import", "Couldn't import additional file:", candidate.string());
        return std::nullopt;
    }
}

/** The user folder of a pack: <presets>/<instrument>/User/<pack>. */
fs::path UserPackFolder(const IPresetManager& manager, PresetDataId id, const std::string& pack)
{
    id.packName = pack;
    id.isFactory = false;
    return (fs::path(manager.GetPresetFolder()) / PresetData::GetPresetRelativePath(id)).parent_path();
}

/** An entry of `folder` whose name differs from `name` at most in letter case. */
std::optional<fs::path> FindIgnoringCase(const fs::path& folder, const std::string& name)
{
    boost::system::error_code error;
    if (!fs::is_directory(folder, error))
        return std::nullopt;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        if (EqualIgnoringCase(entry->path().filename().string(), name))
            return entry->path();
    return std::nullopt;
}

/** The pack name itself when it is free, else the name without its numeric suffix, cut to
    fit, followed by "_1", "_2", ... up to the first free one. A name is taken by a pack of
    the library, by a bank folder or a bank picture of that name, or by a name `chosen`
    already, in any letter case. */
std::string FreePackName(const IPresetManager& manager, IPresetLibrary* library, const PresetDataId& id,
                         const std::vector<std::string>& chosen)
{
    const std::string pictures = manager.GetPackImagesFolder();
    const auto taken = [&](const std::string& name) {
        const fs::path folder = UserPackFolder(manager, id, name);
        return (library != nullptr && library->HasUserPack(name)) ||
               std::any_of(chosen.begin(), chosen.end(),
                           [&name](const std::string& other) { return EqualIgnoringCase(other, name); }) ||
               FindIgnoringCase(folder.parent_path(), name).has_value() ||
               (!pictures.empty() && FindIgnoringCase(pictures, name + ".png").has_value());
    };
    if (!taken(id.packName))
        return id.packName;
    const std::string base = StripNumericSuffix(id.packName);
    for (unsigned n = 1;; ++n)
    {
        const std::string suffix = "_" + std::to_string(n);
        const std::string name =
            base.substr(0, kMaxPackNameLength > suffix.size() ? kMaxPackNameLength - suffix.size() : 0) + suffix;
        if (!taken(name))
            return name;
    }
}

/** Gives every pack of the presets its free name (the presets of one pack stay together) and
    makes them user presets. The names as they were, by preset. */
std::vector<std::string> NameImportedPacks(const IPresetManager& manager, IPresetLibrary* library,
                                           std::vector<PresetData*>& presets)
{
    std::map<std::string, std::string> packs;
    std::vector<std::string> chosen;
    std::vector<std::string> former;
    for (PresetData* preset : presets)
    {
        preset->id.isFactory = false;
        auto pack = packs.find(preset->id.packName);
        if (pack == packs.end())
        {
            pack = packs.emplace(preset->id.packName, FreePackName(manager, library, preset->id, chosen)).first;
            chosen.push_back(pack->second);
        }
        former.push_back(preset->id.packName);
        preset->id.packName = pack->second;
    }
    return former;
}

/** An imported preset with the files that travel with it, and where each goes. */
struct ImportEntry
{
    std::string entryName;
    PresetData preset;
    std::vector<FileToImport> files;
    std::vector<fs::path> targets;
};

/** Writes the entry's files (existing files kept, see WriteAttachedFile) and points the
    preset's texts that named a file written under another name at that name. False (the
    files written for it removed again) when one could not be written. */
bool WriteEntryFiles(ImportEntry& entry)
{
    std::vector<fs::path> created;
    for (std::size_t i = 0; i < entry.files.size(); ++i)
    {
        const fs::path& target = entry.targets[i];
        const std::optional<WrittenFile> written = WriteAttachedFile(target, entry.files[i].content);
        boost::system::error_code error;
        if (!written)
        {
            for (const fs::path& file : created)
                fs::remove(file, error);
            return false;
        }
        if (written->created)
            created.push_back(written->path);
        if (written->path == target)
            continue;
        const fs::path& named = entry.files[i].path;
        const std::string renamed = named.is_absolute()
                                        ? written->path.string()
                                        : (named.parent_path() / written->path.filename()).generic_string();
        for (auto& [key, value] : entry.preset.textValues)
            if (value == named.string() || value == named.generic_string())
                value = renamed;
    }
    return true;
}
} // namespace

std::vector<std::string> IPresetManager::GetImportFolders(const PresetDataId& id) const
{
    std::vector<std::string> folders{GetSamplesFolder()};
    if (!GetPresetFolder().empty())
        folders.push_back(UserPackFolder(*this, id, "pack").parent_path().string());
    const std::string pictures = GetPackImagesFolder();
    if (!pictures.empty())
        folders.push_back(pictures);
    return folders;
}

std::string IPresetManager::GetSamplesFolder() const
{
    return mSamplesManager != nullptr ? mSamplesManager->GetSamplesFolder() : std::string();
}

std::string IPresetManager::GetPackImagesFolder() const
{
    if (!mPackImagesFolder.empty())
        return mPackImagesFolder;
    try
    {
        return Resources::GetInstance()->GetPackImagesFolder();
    }
    catch (const std::exception&)
    {
        return std::string();
    }
}

bool IPresetManager::Import(const std::string& zipPath, std::vector<PresetData>& presets,
                            std::vector<PresetDataId>& refused)
{
    boost::system::error_code statusError;
    if (!fs::is_regular_file(fs::path(zipPath), statusError))
    {
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, "Import", "can only import regular files :", zipPath);
        return false;
    }
    ZipFile zip;
    try
    {
        std::ifstream in(zipPath, std::ios::binary);
        zip.Read(in);
    }
    catch (const std::exception& error)
    {
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, "Import", "Couldn't import file: ", zipPath,
                        " With error : ", error.what());
        return false;
    }

    bool allImported = true;
    const auto refuse = [&](const std::string& entryName, const PresetDataId& id, const std::string& reason) {
        allImported = false;
        refused.push_back(id);
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, "Import", "Couldn't import file: ", entryName,
                        " With error : ", "preset \"", id.name, "\" of bank \"", id.packName, "\" refused: ", reason);
    };
    const ImportFilesCallback callback = MakeImportFilesCallback(*this);
    std::optional<std::string> picture;
    std::vector<ImportEntry> entries;
    for (const auto& [name, data] : zip.GetDatas())
    {
        // Archivers such as zip also list the folders.
        if (EndsWith(name, "/"))
            continue;
        std::istringstream in(data);
        if (EndsWith(name, ".png"))
        {
            std::vector<FileToImport> files;
            if (PresetData::ReadFilesToImport(in, files) && !files.empty())
                picture = files.back().content;
            continue;
        }
        ImportEntry entry;
        entry.entryName = name;
        try
        {
            PresetData::ReadFromArchiveStream(entry.preset, in);
            in >> std::ws;
            if (in.peek() != std::char_traits<char>::eof() && !PresetData::ReadFilesToImport(in, entry.files))
                throw std::runtime_error("the list of its attached files cannot be read");
            for (const auto& [value, kind] :
                 {std::pair(entry.preset.id.packName, "bank"), std::pair(entry.preset.id.name, "preset")})
            {
                const std::string reason = CheckPathComponent(value, kind);
                if (!reason.empty())
                    throw std::runtime_error("\"" + value + "\": " + reason);
            }
            callback(entry.preset, entry.files);
            entries.push_back(std::move(entry));
        }
        catch (const std::exception& error)
        {
            refuse(name, entry.preset.id, error.what());
        }
    }

    // The packs are named first: a file bound for the user presets goes into its preset's own
    // bank, under the name that bank gets.
    IPresetLibrary* library = FindPresetLibrary(*this);
    std::vector<PresetData*> named;
    for (ImportEntry& entry : entries)
        named.push_back(&entry.preset);
    const std::vector<std::string> formerPacks = NameImportedPacks(*this, library, named);
    std::vector<PresetData> accepted;
    for (std::size_t e = 0; e < entries.size(); ++e)
    {
        ImportEntry& entry = entries[e];
        PresetDataId asArchived = entry.preset.id;
        asArchived.packName = formerPacks[e];
        try
        {
            // Every place is checked before anything of this preset is written.
            const fs::path archivedBank = UserPackFolder(*this, entry.preset.id, formerPacks[e]);
            const fs::path ownBank = UserPackFolder(*this, entry.preset.id, entry.preset.id.packName);
            const std::vector<std::string> folders = GetImportFolders(entry.preset.id);
            for (const FileToImport& file : entry.files)
            {
                AttachedPlace place = ResolveAttachedFile(file.path.string(), folders);
                if (!GetPresetFolder().empty() && place.folder == archivedBank.parent_path().lexically_normal())
                {
                    if (!IsBelow(place.target, archivedBank.lexically_normal()))
                        throw std::runtime_error("the attached file \"" + file.path.string() +
                                                 "\" lies in another bank");
                    place.target = ownBank / place.target.lexically_relative(archivedBank.lexically_normal());
                }
                entry.targets.push_back(place.target);
            }
            if (!WriteEntryFiles(entry))
                throw std::runtime_error("one of its attached files could not be written");
            accepted.push_back(std::move(entry.preset));
        }
        catch (const std::exception& error)
        {
            refuse(entry.entryName, asArchived, error.what());
        }
    }
    const std::string pictures = GetPackImagesFolder();
    if (picture && !accepted.empty() && !pictures.empty())
    {
        // A picture left behind by an earlier import is ours to replace; a link there is removed, not followed.
        boost::system::error_code ignored;
        fs::remove(fs::path(pictures) / kBankImageName, ignored);
        WriteAttachedFile(fs::path(pictures) / kBankImageName, *picture);
    }

    const std::vector<bool> stored = StoreImportedPresets(accepted, false);
    for (std::size_t i = 0; i < accepted.size(); ++i)
    {
        if (stored[i])
            presets.push_back(std::move(accepted[i]));
        else
        {
            allImported = false;
            refused.push_back(accepted[i].id);
        }
    }
    return allImported && !accepted.empty();
}

void IPresetManager::ImportFile(std::vector<PresetData>& presets, bool flag)
{
    AddPresetsToDataBase(presets, flag ? 1 : 0);
}

void IPresetManager::AddPresetsToDataBase(std::vector<PresetData>& presets, std::int32_t /*value*/)
{
    StoreImportedPresets(presets, true);
}

std::vector<bool> IPresetManager::StoreImportedPresets(std::vector<PresetData>& presets, bool namePacks)
{
    std::vector<bool> stored(presets.size(), false);
    if (presets.empty())
        return stored;
    IPresetLibrary* library = FindPresetLibrary(*this);
    if (namePacks)
    {
        std::vector<PresetData*> named;
        for (PresetData& preset : presets)
            named.push_back(&preset);
        NameImportedPacks(*this, library, named);
    }
    std::string firstPack;
    for (std::size_t i = 0; i < presets.size(); ++i)
    {
        PresetData& preset = presets[i];
        preset.id.isFactory = false;
        const fs::path path = fs::path(GetPresetFolder()) / PresetData::GetPresetRelativePath(preset.id);
        boost::system::error_code error;
        if (const std::optional<fs::path> there = FindIgnoringCase(path.parent_path(), path.filename().string()))
        {
            QUILVANE_LOG_AT(kLogCategory, CLog::kError, "AddPresetsToDataBase",
                            *there == path ? std::string("an imported preset of that name is already in the bank, "
                                                         "not written: ")
                                           : "an imported preset whose name differs only in case from \"" +
                                                 there->filename().string() + "\" is not written: ",
                            path.string());
            continue;
        }
        fs::create_directories(path.parent_path(), error);
        if (error || !WritePresetFile(path, preset))
        {
            QUILVANE_LOG_AT(kLogCategory, CLog::kError, "AddPresetsToDataBase",
                            "an imported preset could not be written: ", path.string(),
                            error ? " " + error.message() : std::string());
            continue;
        }
        stored[i] = true;
        if (firstPack.empty())
            firstPack = preset.id.packName;
        if (library != nullptr)
            library->AddImportedPreset(preset.id, path.string());
    }
    const std::string pictures = GetPackImagesFolder();
    const fs::path bankImage = fs::path(pictures) / kBankImageName;
    boost::system::error_code error;
    if (!pictures.empty() && !firstPack.empty() && fs::exists(fs::symlink_status(bankImage, error)))
    {
        // A picture of that name stays as it is.
        const std::string name = firstPack + ".png";
        if (::renameat2(AT_FDCWD, bankImage.c_str(), AT_FDCWD, (fs::path(pictures) / name).c_str(), RENAME_NOREPLACE) !=
            0)
        {
            QUILVANE_LOG_AT(kLogCategory, CLog::kError, "AddPresetsToDataBase", "could not rename bank png file to ",
                            name, " ", std::strerror(errno));
            fs::remove(bankImage, error);
        }
    }
    NotifyDatabaseChanged();
    return stored;
}
} // namespace Quilvane::JuceQuilvaneLib
