#pragma once
// The face of a samples manager that the editor sees: the ids of the samples
// it handles, the file extensions it accepts, its samples folder, the check
// and the setting of a sample's path. Listeners learn the status of each
// sample (0, 7 and 9: nothing to locate; any other: the file is missing) and
// when a manager goes away or is replaced.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class ISamplesManager
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnSampleStatusChanged(std::int32_t id, std::int32_t status, const std::string& path) = 0;
        virtual void OnSamplesManagerRemoved(ISamplesManager* manager) = 0;
        virtual void OnSamplesManagerReplaced(ISamplesManager* oldManager, ISamplesManager* newManager) = 0;
    };

    /** The statuses of SetSamplePath, CheckSample and the status reports. */
    enum Status : std::int32_t
    {
        kAccepted = 0,
        kUnknownId = 1,
        kIndexerNotFound = 2,
        kPathNotInIndexer = 3,
        kFolderNotFound = 4,
        kInvalidFolderPath = 5,
        kFileNotFound = 6,
        kInvalidFileName = 7,
        kInvalidDependency = 8,
        kEmptyPath = 9,
        kPathTooLong = 10
    };
    /** The user's text of a status ("Success" for 0); empty for any other number. */
    static std::string ErrorCodeToText(std::int32_t status);
    /** Whether a sample of this status needs locating (not 0, 7 or 9). */
    static bool NeedsLocating(std::int32_t status)
    {
        return status != kAccepted && status != kInvalidFileName && status != kEmptyPath;
    }

    /** The bytes of a file-path data parameter: the path text, NUL-padded. */
    static constexpr std::size_t kSamplePathBytes = 256;
    /** The path a file-path data parameter's bytes hold: the text up to the first NUL. */
    static std::string SamplePathFromBytes(const std::string& bytes);
    /** The bytes that store a path in a file-path data parameter: the path cut to 255 bytes,
        then NULs up to kSamplePathBytes (an empty path gives only NULs). */
    static std::string SampleBytesFromPath(const std::string& path);

    virtual ~ISamplesManager() = default;

    virtual std::vector<std::int32_t> GetSampleIds() const = 0;
    /** Each with its dot (".wav"). */
    virtual std::vector<std::string> GetFileExtensions() const = 0;
    /** The user's samples folder; empty when none is set. */
    virtual std::string GetSamplesFolder() const = 0;
    /** Sets (and with `apply`, applies) the path of a sample; a status. */
    virtual std::int32_t SetSamplePath(const std::string& path, std::int32_t id, bool apply) = 0;
    /** Whether a sample path can be read: a status, and the file's real path
        in `resolved` when found (empty otherwise). Without a check of its
        own, a manager accepts any path that is not empty. */
    virtual std::int32_t CheckSample(const std::string& path, std::string& resolved) const
    {
        resolved = path;
        return path.empty() ? kEmptyPath : kAccepted;
    }
    /** The file a sample path names: an absolute path as it stands, a relative
        one where CheckSample finds it, else joined to the samples folder (so
        that a file not there is reported missing where the user can locate it). */
    std::string FileToRead(const std::string& path) const;
    /** The names of the data parameters that hold the manager's sample paths, as presets
        store them (their texts up to the first NUL byte); none without such parameters. */
    virtual std::vector<std::string> GetSampleParameterNames() const { return {}; }
    /** The path a sample's parameter holds; empty for an id that is not one of the manager's. */
    virtual std::string GetParameterSamplePath(std::int32_t /*id*/) const { return {}; }
    /** Tells every listener the current path and status of each sample, in id order. */
    virtual void ReplaySampleStatuses() {}
    /** Lets the engine read a file the user chose where it lies: nothing to do
        when it is inside the folders the engine reads, else its folder joins
        them (the bank file of the samples folder). False for no regular file or
        a bank file that cannot take it. Without folders of its own, a manager
        has nothing to do. */
    virtual bool AllowWhereItLies(const std::string& /*file*/) { return true; }

    std::set<IListener*>& GetListeners() { return mListeners; }

protected:
    std::set<IListener*> mListeners;
};
} // namespace Quilvane::JuceQuilvaneLib
