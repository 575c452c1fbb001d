// Importing exported presets and banks: the archive's presets go to the user
// library and the preset database, the files attached to them land only below
// the folders the manager accepts, and a pack or preset name that could leave
// its folder refuses that preset.

#include "Preset/IPresetManager.h"
#include "Preset/PresetExport.h"
#include "Preset/PresetLibrary.h"

#include "LogLocation.h"
#include "Resources.h"
#include "ZipFile.h"

#include <boost/filesystem/operations.hpp>

#include <fstream>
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

/** The place of an attached file: a relative path below the first accepted folder (the
    samples folder), an absolute one only inside an accepted folder; no ".." anywhere. Throws
    the reason. */
fs::path ResolveAttachedFile(const std::string& name, const std::vector<std::string>& folders)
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
        if (!folder.empty() && IsBelow(target, fs::path(folder).lexically_normal()))
            return target;
    throw std::runtime_error("the attached file \"" + name + "\" lies outside the preset, picture and sample folders");
}

void WriteAttachedFile(const fs::path& target, const std::string& content)
{
    boost::system::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error)
    {
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, "Import",
                        "Additional file: could not creat folder for :", target.string());
        return;
    }
    std::ofstream out(target.string(), std::ios::binary | std::ios::trunc);
    if (!out || !out.write(content.data(), static_cast<std::streamsize>(content.size())))
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, "Import", "Couldn't import additional file:", target.string());
}

/** The user folder of a pack: <presets>/<instrument>/User/<pack>. */
fs::path UserPackFolder(const IPresetManager& manager, PresetDataId id, const std::string& pack)
{
    id.packName = pack;
    id.isFactory = false;
    return (fs::path(manager.GetPresetFolder()) / PresetData::GetPresetRelativePath(id)).parent_path();
}

/** The pack name itself when it is free, else the name without its numeric suffix, cut to
    fit, followed by "_1", "_2", ... up to the first free one. */
std::string FreePackName(const IPresetManager& manager, IPresetLibrary* library, const PresetDataId& id)
{
    const auto taken = [&](const std::string& name) {
        boost::system::error_code ignored;
        return (library != nullptr && library->HasUserPack(name)) ||
               fs::exists(UserPackFolder(manager, id, name), ignored);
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

    const ImportFilesCallback callback = MakeImportFilesCallback(*this);
    std::optional<std::string> picture;
    bool allImported = true;
    const std::size_t first = presets.size();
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
        PresetData preset;
        try
        {
            PresetData::ReadFromArchiveStream(preset, in);
            std::vector<FileToImport> files;
            in >> std::ws;
            if (in.peek() != std::char_traits<char>::eof() && !PresetData::ReadFilesToImport(in, files))
                throw std::runtime_error("the list of its attached files cannot be read");
            for (const auto& [value, kind] :
                 {std::pair(preset.id.packName, "bank"), std::pair(preset.id.name, "preset")})
            {
                const std::string reason = CheckPathComponent(value, kind);
                if (!reason.empty())
                    throw std::runtime_error("\"" + value + "\": " + reason);
            }
            callback(preset, files);
            // Every place is checked before anything of this preset is written.
            std::vector<std::pair<fs::path, const std::string*>> targets;
            const std::vector<std::string> folders = GetImportFolders(preset.id);
            for (const FileToImport& file : files)
                targets.emplace_back(ResolveAttachedFile(file.path.string(), folders), &file.content);
            for (const auto& [target, content] : targets)
                WriteAttachedFile(target, *content);
            presets.push_back(std::move(preset));
        }
        catch (const std::exception& error)
        {
            allImported = false;
            refused.push_back(preset.id);
            QUILVANE_LOG_AT(kLogCategory, CLog::kError, "Import", "Couldn't import file: ", name,
                            " With error : ", "preset \"", preset.id.name, "\" of bank \"", preset.id.packName,
                            "\" refused: ", error.what());
        }
    }
    if (picture && presets.size() > first && !GetPackImagesFolder().empty())
        WriteAttachedFile(fs::path(GetPackImagesFolder()) / kBankImageName, *picture);

    std::vector<PresetData> imported(presets.begin() + static_cast<std::ptrdiff_t>(first), presets.end());
    AddPresetsToDataBase(imported, 0);
    std::move(imported.begin(), imported.end(), presets.begin() + static_cast<std::ptrdiff_t>(first));
    return allImported && presets.size() > first;
}

void IPresetManager::ImportFile(std::vector<PresetData>& presets, bool flag)
{
    AddPresetsToDataBase(presets, flag ? 1 : 0);
}

void IPresetManager::AddPresetsToDataBase(std::vector<PresetData>& presets, std::int32_t /*value*/)
{
    if (presets.empty())
        return;
    IPresetLibrary* library = FindPresetLibrary(*this);
    std::map<std::string, std::string> packs;
    for (PresetData& preset : presets)
    {
        preset.id.isFactory = false;
        auto pack = packs.find(preset.id.packName);
        if (pack == packs.end())
            pack = packs.emplace(preset.id.packName, FreePackName(*this, library, preset.id)).first;
        preset.id.packName = pack->second;
    }
    // The packs are named before any file is written, so that the presets of one pack stay together.
    for (PresetData& preset : presets)
    {
        const fs::path path = fs::path(GetPresetFolder()) / PresetData::GetPresetRelativePath(preset.id);
        boost::system::error_code error;
        if (fs::exists(path, error))
        {
            QUILVANE_LOG_AT(kLogCategory, CLog::kError, "AddPresetsToDataBase",
                            "an imported preset of that name is already in the bank, not written: ", path.string());
            continue;
        }
        fs::create_directories(path.parent_path(), error);
        if (error || !WritePresetFile(path, preset))
            continue;
        if (library != nullptr)
            library->AddImportedPreset(preset.id, path.string());
    }
    const std::string pictures = GetPackImagesFolder();
    const fs::path bankImage = fs::path(pictures) / kBankImageName;
    boost::system::error_code error;
    if (!pictures.empty() && fs::exists(bankImage, error))
    {
        const std::string name = presets.front().id.packName + ".png";
        fs::rename(bankImage, fs::path(pictures) / name, error);
        if (error)
            QUILVANE_LOG_AT(kLogCategory, CLog::kError, "AddPresetsToDataBase", "could not rename bank png file to ",
                            name, " ", error.message());
    }
    NotifyDatabaseChanged();
}
} // namespace Quilvane::JuceQuilvaneLib
