// The export archive of presets and banks, the files attached to an exported
// preset, and the reading of those files on import. Reports are log lines of
// category "preset" in the located form ("file:line [tag] ...").

#include "Preset/PresetExport.h"
#include "Preset/FileToImport.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetLayerTables.h"
#include "Preset/PresetTextArchive.h"

#include "InstrumentCatalog/InstrumentCatalog.h"

#include "LogLocation.h"
#include "ZipFile.h"

#include <boost/filesystem/operations.hpp>
#include <boost/serialization/vector.hpp>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
namespace fs = boost::filesystem;

constexpr const char* kLogCategory = "preset";
constexpr const char* kExportTag = "Export";
constexpr const char* kAddFilesTag = "AddFilesToStream";
/** The preset-player instrument whose single-mode presets are exported as their first slot. */
constexpr std::int32_t kPlayerInstrument = 60;
constexpr std::size_t kReadChunk = 8192;

ExportResult Failed(std::string message)
{
    return ExportResult{false, std::move(message)};
}

/** The whole file, read in chunks; throws std::runtime_error when a chunk comes short. */
std::string ReadWholeFile(std::ifstream& in)
{
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    std::string bytes;
    if (size <= 0)
        return bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    char chunk[kReadChunk];
    while (in && bytes.size() < static_cast<std::size_t>(size))
    {
        const std::size_t wanted = std::min(kReadChunk, static_cast<std::size_t>(size) - bytes.size());
        in.read(chunk, static_cast<std::streamsize>(wanted));
        if (static_cast<std::size_t>(in.gcount()) != wanted)
            throw std::runtime_error("Failed to read file.");
        bytes.append(chunk, wanted);
    }
    return bytes;
}

/** A preset becomes the user preset that remembers the factory preset it was. */
void MakeUserPreset(PresetDataId& id)
{
    if (!id.isFactory)
        return;
    id.originalFactory = true;
    id.originalPackName = id.packName;
    id.originalPresetName = id.name;
    id.isFactory = false;
}

/** The entry of a preset: its instrument's catalog name as the folder, then the user path. */
std::string EntryNameOf(const PresetDataId& id)
{
    const std::string root = id.instrumentIndex < 0
                                 ? std::string()
                                 : InstrumentCatalog::GetName(static_cast<std::uint32_t>(id.instrumentIndex));
    return PresetData::GetPresetFilePath(root, id, id.isFactory).generic_string();
}

/** Adds the bank picture of `packName` when the pack pictures folder holds one. */
void AddBankPicture(ZipFile& zip, const std::string& folder, const std::string& packName)
{
    const std::string name = packName + ".png";
    try
    {
        const std::string picture = folder + "/" + name;
        if (folder.empty() || !fs::is_regular_file(picture))
            return;
        std::stringstream stream;
        AddFilesToStream(stream, {FileToExport{picture, name, {}}});
        if (!zip.AddFile(name, stream))
            QUILVANE_LOG_AT(kLogCategory, CLog::kError, kExportTag, "Bank image ", name,
                            " could not be exported in the zip");
    }
    catch (const std::exception& error)
    {
        QUILVANE_LOG_AT(kLogCategory, CLog::kDebug, kExportTag, "No bank image found in path : ", name,
                        ". error : ", error.what());
    }
}

/** Writes the archive to a fresh file beside the target and puts it in the target's place
    only once it is complete; on failure the target stays as it was. */
ExportResult WriteArchiveReplacing(const fs::path& target, const ZipFile& zip)
{
    boost::system::error_code error;
    const fs::path temporary =
        target.parent_path() / fs::unique_path(target.filename().string() + ".%%%%%%%%.tmp", error);
    if (error)
        return Failed("Cannot write the export file " + target.string());
    try
    {
        {
            std::ofstream out(temporary.string(), std::ios::binary | std::ios::trunc);
            if (!out.is_open())
                return Failed("Cannot write the export file " + target.string());
            zip.Write(out);
            out.flush();
            out.close();
            if (!out)
                throw std::runtime_error("the archive could not be written whole");
        }
        fs::rename(temporary, target);
        return ExportResult{true, {}};
    }
    catch (const std::exception& failure)
    {
        fs::remove(temporary, error);
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, kExportTag, "Cannot write the export file ", target.string(), " : ",
                        failure.what());
        return Failed("Cannot write the export file " + target.string());
    }
}
} // namespace

void AddFilesToStream(std::ostream& out, const std::vector<FileToExport>& files)
{
    std::vector<FileToImport> read;
    for (const FileToExport& file : files)
    {
        if (!fs::exists(file.sourcePath))
            QUILVANE_LOG_AT(kLogCategory, CLog::kError, kAddFilesTag,
                            "Couldn't find file to export: ", file.sourcePath);
        std::ifstream in(file.sourcePath, std::ios::binary);
        if (!in.is_open())
            continue;
        try
        {
            FileToImport entry;
            entry.path = file.archivePath;
            entry.content = ReadWholeFile(in);
            read.push_back(std::move(entry));
        }
        catch (const std::exception&)
        {
            QUILVANE_LOG_AT(kLogCategory, CLog::kError, kAddFilesTag,
                            "Failed to read file for export: ", file.sourcePath);
        }
    }
    if (read.empty())
        return;
    PresetTextOArchive ar(out);
    const std::vector<FileToImport>& written = read;
    ar << written;
}

bool PresetData::ReadFilesToImport(std::istream& in, std::vector<FileToImport>& files)
{
    try
    {
        // The preset's archive ends with a line break that its reader leaves in the stream.
        in >> std::ws;
        PresetTextIArchive ar(in);
        FileToImport::LoadList(ar, files);
        return true;
    }
    catch (const std::exception& error)
    {
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, "operator()",
                        "Failed to read bank image in imported archive. With error : ", error.what());
    }
    return false;
}

ExportResult PresetData::Export(const std::string& zipPath, std::vector<PresetData>& presets,
                                const std::function<void(PresetData&, std::vector<FileToExport>&)>& collectFiles,
                                IPresetManager* manager)
{
    IPresetManager& converter = manager != nullptr ? *manager : BasicPresetManager::Default();
    const fs::path target(zipPath);
    boost::system::error_code statusError;
    const fs::file_status existing = fs::symlink_status(target, statusError);
    if (fs::is_directory(existing))
    {
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, kExportTag, "Cannot export over a folder: ", zipPath);
        return Failed("Cannot export over a folder: " + zipPath);
    }
    if (fs::exists(existing))
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, kExportTag,
                        "This file is already existing, delete it before exporting: ", zipPath);
    if (presets.empty())
    {
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, kExportTag, "Cannot export an empty preset list", zipPath);
        return Failed("Cannot export an empty preset list");
    }

    try
    {
        ZipFile zip;
        for (PresetData& preset : presets)
        {
            if (preset.id.instrumentIndex == kPlayerInstrument && preset.id.mode == 0)
                converter.ConvertPatchwellSlotToPluginSingle(preset, 1, false);
            MakeUserPreset(preset.id);
            const std::string entryName = EntryNameOf(preset.id);

            std::vector<FileToExport> files;
            if (collectFiles)
                collectFiles(preset, files);

            std::stringstream stream;
            {
                PresetTextOArchive ar(stream);
                SaveToArchive(ar, preset);
            }
            AddFilesToStream(stream, files);
            if (zip.AddFile(entryName, stream))
                continue;
            if (zip.GetDatas().count(entryName) != 0)
            {
                CLog::LogWarning("common", "This file " + entryName + " is already in the ZipFile");
                continue;
            }
            QUILVANE_LOG_AT(kLogCategory, CLog::kError, kExportTag, "Preset ", entryName,
                            " could not be exported in the zip");
            return Failed("Cannot export preset " + preset.id.name);
        }
        AddBankPicture(zip, converter.GetPackImagesFolder(), presets.front().id.packName);
        return WriteArchiveReplacing(target, zip);
    }
    catch (const std::exception& error)
    {
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, kExportTag, "Export to ", zipPath, " failed : ", error.what());
        return Failed("Cannot export to " + zipPath);
    }
}
} // namespace Quilvane::JuceQuilvaneLib
