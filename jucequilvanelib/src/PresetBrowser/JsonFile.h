#pragma once
// Small JSON data files of the preset browser (tags, later playlists): read,
// checked and mirrored into the preset database. One object per operation:
// construction reads the file (or falls back to defaults), the data is changed
// in memory, SyncDatabase makes the database agree and Write makes the file
// agree. Files are user data: they are replaced through a temporary file and a
// rename, and a file that could not be read is kept beside the new one.

#include "PresetBrowser/Database.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class IBrowserCore;
class PresetBrowserModel;

namespace JsonFileIO
{
/** The file's text; false when it does not exist or cannot be read, or when what lies
    there is no regular file or too large (skipped without waiting on it, and logged). */
bool ReadText(const std::string& path, std::string& text);
/** The 1-based line of a byte offset of the text. */
std::size_t LineOfOffset(const std::string& text, std::size_t offset);
/** Writes the text beside the path and renames it over the path; false (logged) on failure. */
bool ReplaceFile(const std::string& path, const std::string& text);
/** Keeps an unreadable file as "<path>.unreadable" (numbered when one exists); false on failure. */
bool KeepUnreadable(const std::string& path);
void LogInvalidFile(const std::string& path, const std::string& detail);
void LogInvalidData(const std::string& path, const std::string& detail);
bool Exists(const std::string& path);
std::string WeaklyCanonical(const std::string& path);
/** The path with its folder made canonical and its last component as it stands: a file that
    is a link is written (and kept aside) as the link, never through it onto what it names. */
std::string FilePlace(const std::string& path);
std::string StemOf(const std::string& path);
/** Replaces the mirror rows of one owner in one transaction: the delete statement (its one
    value the owner's key), then the rows (`columns` values each, in order) inserted with
    `insertHead` + "(?, ...)" rows, a few hundred per statement. False on a failed insert,
    rolled back when this call began the transaction; `what` names the owner in the log. */
bool ReplaceMirrorRows(Database& database, const std::string& deleteSql, const std::string& ownerKey,
                       const std::string& insertHead, std::size_t columns, const SqlValues& rows,
                       const std::string& what);
/** A number or a flag as an int (a fraction cut toward zero); the library's type error 302
    for anything else, its out-of-range error 403 for a missing key. */
std::int32_t NumberAt(const nlohmann::json& object, const char* key);
/** A string; the library's errors as above. */
std::string TextAt(const nlohmann::json& object, const char* key);
/** An array; the library's errors as above. */
const nlohmann::json& ArrayAt(const nlohmann::json& object, const char* key);
} // namespace JsonFileIO

/** A JSON file describing one record T. ReadRecord(json, T&) and WriteRecord(const T&)
    are found by argument-dependent lookup for each T. */
template <typename T>
class JsonFile
{
public:
    JsonFile(const std::string& path, IBrowserCore* controller, PresetBrowserModel* model)
        : mController(controller), mModel(model), mName(JsonFileIO::StemOf(path)), mPath(JsonFileIO::FilePlace(path))
    {
        ParseJsonFile();
    }
    virtual ~JsonFile() = default;
    JsonFile(const JsonFile&) = delete;
    JsonFile& operator=(const JsonFile&) = delete;

    virtual void Save(bool syncDatabase) = 0;
    virtual bool SyncDatabase() = 0;

    /** Writes the record at the path (nothing when the file is missing and createIfMissing is
        clear). The old file stays as it was when the record cannot be written. */
    static bool SerializeJsonFile(const std::string& path, const T& data, bool createIfMissing)
    {
        try
        {
            const std::string text = WriteRecord(data).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
            if (!createIfMissing && !JsonFileIO::Exists(path))
                return false;
            return JsonFileIO::ReplaceFile(path, text);
        }
        catch (const std::exception& error)
        {
            JsonFileIO::LogInvalidData(path, error.what());
            return false;
        }
    }

    /** Writes the data; a file that existed but could not be read is kept aside first. */
    bool Write()
    {
        if (mUnreadable && !JsonFileIO::KeepUnreadable(mPath))
            return false;
        if (!SerializeJsonFile(mPath, mData, true))
            return false;
        mUnreadable = false;
        return true;
    }

    const std::string& GetName() const { return mName; }
    const std::string& GetPath() const { return mPath; }
    T& GetData() { return mData; }
    const T& GetData() const { return mData; }
    bool HasDocument() const { return !mDocument.is_null(); }

protected:
    /** The file existed but its data was not taken (unparsable, incomplete or rejected). */
    void MarkUnreadable() { mUnreadable = JsonFileIO::Exists(mPath); }

    IBrowserCore* mController;
    PresetBrowserModel* mModel;
    std::string mName;
    std::string mPath;
    nlohmann::json mDocument;
    T mData{};
    bool mUnreadable = false;

private:
    void ParseJsonFile()
    {
        std::string text;
        if (!JsonFileIO::ReadText(mPath, text))
        {
            // Whatever lies there instead (a FIFO, a device, a folder) is kept aside, not written over.
            MarkUnreadable();
            return;
        }
        try
        {
            mDocument = nlohmann::json::parse(text, nullptr, true, false);
        }
        catch (const nlohmann::json::parse_error& error)
        {
            mUnreadable = true;
            JsonFileIO::LogInvalidFile(mPath, "line " + std::to_string(JsonFileIO::LineOfOffset(text, error.byte)) +
                                                  ": " + error.what());
            return;
        }
        try
        {
            T read{};
            ReadRecord(mDocument, read);
            mData = std::move(read);
        }
        catch (const std::exception& error)
        {
            mUnreadable = true;
            JsonFileIO::LogInvalidFile(mPath, error.what());
        }
    }
};
} // namespace Quilvane::JuceQuilvaneLib
