// Preset records on streams and files: whole-record reads, the head-only
// identity read of a preset file, the repair of a file whose stored name or
// pack no longer matches its place on disk, and the favourite side files of
// factory presets. Reports are log lines of category "preset"; a path in them
// is written as boost.filesystem writes a path to a stream (in double quotes,
// with '"' and '&' inside preceded by '&').

#include "Preset/PresetData.h"
#include "Preset/PresetLayerTables.h"
#include "Preset/PresetTextArchive.h"

#include "InstrumentCatalog/FactoryPacks.h"

#include "LogLocation.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/filesystem/operations.hpp>

#include <exception>
#include <fstream>
#include <functional>
#include <sstream>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
namespace fs = boost::filesystem;
using boost::archive::archive_exception;

constexpr const char* kLogCategory = "preset";

/** The path as boost.filesystem writes it to a stream. */
std::string Quoted(const fs::path& path)
{
    std::ostringstream text;
    text << path;
    return text.str();
}

/** Reports a preset file that could not be read, with the error's text when it has one. */
void ReportUnreadable(const char* tag, const fs::path& path, const std::exception_ptr& error)
{
    try
    {
        std::rethrow_exception(error);
    }
    catch (const std::exception& thrown)
    {
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, tag, "Invalid preset : could not read data \"", Quoted(path),
                        "\" with error : ", thrown.what());
    }
    catch (...)
    {
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, tag, "Invalid preset : could not read data \"", Quoted(path), "\"");
    }
}

/** The favourite side file of the factory preset at `path`:
    <4th parent>/FactoryEdit/<3rd parent's name>/<2nd parent's name>/<pack folder>/<name>.info. */
fs::path FactoryFavoritePath(const fs::path& path)
{
    const fs::path pack = path.parent_path();
    const fs::path second = pack.parent_path();
    const fs::path third = second.parent_path();
    // The older factory pack files its side files under the main one.
    fs::path packFolder = pack.filename();
    if (packFolder == fs::path(FactoryPacks::VintageFactoryPackName))
        packFolder = FactoryPacks::FactoryPackName;
    return third.parent_path() / std::string(FactoryEditFolderName) / third.filename() / second.filename() /
           packFolder / (path.filename().string() + ".info");
}

/** Thrown when a written file does not read back as the preset that was written. */
struct ReadBackMismatch
{
};

/** Thrown when the written file cannot be read back. */
struct ReadBackFailure
{
    std::string what;
};

/** Writes one archive into `path` through a temporary file in the same folder that replaces
    the old file only once it is completely written: a failed write leaves the file as it
    was. With a tag, the opening is reported under it. Throws boost's output stream error
    when the temporary cannot be opened or written, or the filesystem error of the rename. */
void WriteArchiveFile(const fs::path& path, const char* tag, const std::function<void(PresetTextOArchive&)>& write,
                      const std::function<void(const fs::path&)>& verify = {})
{
    const fs::path temporary = path.parent_path() / fs::unique_path(path.filename().string() + ".%%%%%%%%.tmp");
    std::ofstream out(temporary.string(), std::ios::binary | std::ios::trunc);
    if (!out.is_open())
    {
        if (tag != nullptr)
            QUILVANE_LOG_AT(kLogCategory, CLog::kError, tag,
                            "could not reopen preset for save for error checking permissions: ", Quoted(path));
        throw archive_exception(archive_exception::output_stream_error);
    }
    if (tag != nullptr)
        QUILVANE_LOG_AT(kLogCategory, CLog::kNotice, tag, "save preset to file : ", Quoted(path));
    try
    {
        {
            PresetTextOArchive ar(out);
            write(ar);
        }
        // A failed write shows before close: closing would retry it, and the stream (whose
        // locale the archive has put back meanwhile) would then throw std::bad_cast.
        if (!out)
            throw archive_exception(archive_exception::output_stream_error);
        out.close();
        if (!out)
            throw archive_exception(archive_exception::output_stream_error);
        // The new file keeps the old one's permissions.
        boost::system::error_code ignored;
        const fs::file_status old = fs::status(path, ignored);
        if (fs::exists(old))
            fs::permissions(temporary, old.permissions(), ignored);
        // The written file must read back as what was meant before it replaces the old one.
        if (verify)
            verify(temporary);
        fs::rename(temporary, path);
    }
    catch (...)
    {
        // The stream closes quietly when it goes.
        boost::system::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}
/** Gives the identity the name and pack of the file's place (a playlist preset keeps the
    pack stored in it); true when that changed them. A file saved with an extension (chosen
    in a file dialog, or by another tool) is named already when its stored name is the file
    name without that extension, so that loading it does not add the extension to its name. */
bool TakeNameFromPlace(const boost::filesystem::path& path, PresetDataId& id)
{
    const std::string fileName = path.filename().string();
    const std::string stem = path.stem().string();
    const std::string packFolder = path.parent_path().filename().string();
    const bool named = id.name == fileName || (path.has_extension() && !stem.empty() && id.name == stem);
    if (named && (id.playlistPreset != 0 || id.packName == packFolder))
        return false;
    if (!named)
        id.name = fileName;
    if (id.playlistPreset == 0)
        id.packName = packFolder;
    return true;
}

} // namespace

PresetData& PresetData::ReadFromArchiveStream(PresetData& record, std::istream& in)
{
    PresetTextIArchive ar(in);
    LoadFromArchive(ar, record);
    return record;
}

bool PresetData::ReadPresetId(const boost::filesystem::path& path, PresetDataId& id, unsigned options)
{
    constexpr const char* kTag = "ReadPresetId";
    try
    {
        {
            std::ifstream in(path.string(), std::ios::binary);
            PresetTextIArchive ar(in);
            PresetDataParseHelper head;
            ar >> head;
            id = head.record.id;
        }
        if ((options & kCheckAgainstFileSystem) != 0)
            CheckPresetDataAgainstFileSystem(path, id);
        else if ((options & kNameFromPlace) != 0)
            TakeNameFromPlace(path, id);
        if (id.isFactory)
            ReadFactoryFavorite(path, id);
        if ((options & kApplyCategoryRenames) != 0)
            id.ApplyCategoryRenames();
        return true;
    }
    catch (...)
    {
        ReportUnreadable(kTag, path, std::current_exception());
    }
    return false;
}

void CheckPresetDataAgainstFileSystem(const boost::filesystem::path& path, PresetDataId& id)
{
    PresetDataId placed = id;
    if (!TakeNameFromPlace(path, placed))
        return;
    PresetData record;
    {
        std::ifstream in(path.string(), std::ios::binary);
        PresetData::ReadFromArchiveStream(record, in);
    }
    record.id.name = placed.name;
    record.id.packName = placed.packName;
    WriteArchiveFile(path, "CheckPresetDataAgainstFileSystem",
                     [&record](PresetTextOArchive& ar) { PresetData::SaveToArchive(ar, record); });
    id.name = record.id.name;
    id.packName = record.id.packName;
}

void PresetData::ReadFactoryFavorite(const boost::filesystem::path& path, PresetDataId& id)
{
    std::ifstream in(FactoryFavoritePath(path).string(), std::ios::binary);
    if (!in.is_open())
        return;
    PresetTextIArchive ar(in);
    PresetDataFactoryModified favourite;
    ar >> favourite;
    id.isFavorite = favourite.isFavorite;
}

bool PresetData::WriteFactoryFavorite(const boost::filesystem::path& path, const PresetDataId& id)
{
    const fs::path sideFile = FactoryFavoritePath(path);
    fs::create_directories(sideFile.parent_path());
    PresetDataFactoryModified favourite;
    favourite.isFavorite = id.isFavorite;
    WriteArchiveFile(sideFile, nullptr, [&favourite](PresetTextOArchive& ar) {
        const PresetDataFactoryModified& written = favourite;
        ar << written;
    });
    return true;
}

bool ReadPresetFile(PresetData& record, const boost::filesystem::path& path, std::int32_t options)
{
    constexpr const char* kTag = "ReadPresetFile";
    boost::system::error_code missing;
    if (!fs::is_regular_file(path, missing))
    {
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, kTag, "Could not read preset. File not found: ", Quoted(path));
        return false;
    }
    try
    {
        {
            std::ifstream in(path.string(), std::ios::binary);
            PresetData::ReadFromArchiveStream(record, in);
        }
        if ((options & 1) != 0)
            CheckPresetDataAgainstFileSystem(path, record.id);
        if (record.id.isFactory)
            PresetData::ReadFactoryFavorite(path, record.id);
        if ((options & 2) != 0)
            PresetData::ApplyLegacyConversions(record);
        return true;
    }
    catch (...)
    {
        ReportUnreadable(kTag, path, std::current_exception());
    }
    return false;
}

bool WritePresetFile(const boost::filesystem::path& path, PresetData& record)
{
    constexpr const char* kTag = "WritePresetFile";
    try
    {
        WriteArchiveFile(
            path, kTag, [&record](PresetTextOArchive& ar) { PresetData::SaveToArchive(ar, record); },
            [&record](const fs::path& written) {
                PresetData copy;
                try
                {
                    std::ifstream in(written.string(), std::ios::binary);
                    PresetData::ReadFromArchiveStream(copy, in);
                }
                catch (const std::exception& error)
                {
                    throw ReadBackFailure{error.what()};
                }
                catch (...)
                {
                    throw ReadBackFailure{};
                }
                if (!PresetData::IsEquivalentTo(copy, record))
                    throw ReadBackMismatch{};
            });
        return true;
    }
    catch (const ReadBackMismatch&)
    {
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, kTag, "error while writing preset ",
                        PresetData::GetSummaryText(record));
    }
    catch (const ReadBackFailure& failure)
    {
        if (failure.what.empty())
            QUILVANE_LOG_AT(kLogCategory, CLog::kError, kTag, "Failed to check for errors in file ", Quoted(path));
        else
            QUILVANE_LOG_AT(kLogCategory, CLog::kError, kTag, "Failed to check for errors in file ", Quoted(path),
                            " with error : ", failure.what);
    }
    catch (const std::exception& error)
    {
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, kTag, "Failed to write data to ", Quoted(path),
                        " with error : ", error.what());
    }
    catch (...)
    {
        QUILVANE_LOG_AT(kLogCategory, CLog::kError, kTag, "Failed to write data to ", Quoted(path));
    }
    return false;
}
} // namespace Quilvane::JuceQuilvaneLib
