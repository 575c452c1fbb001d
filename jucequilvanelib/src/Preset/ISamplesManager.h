#pragma once
// The face of a samples manager that the editor sees: the ids of the samples
// it handles, the file extensions it accepts, its samples folder, and the
// setting of a sample's path. Listeners learn the status of each sample
// (0, 7 and 9: nothing to locate; any other: the file is missing) and when a
// manager goes away or is replaced.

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

    /** SetSamplePath's statuses. */
    enum Status : std::int32_t
    {
        kAccepted = 0,
        kUnknownId = 1,
        kEmptyPath = 9,
        kPathTooLong = 10
    };

    virtual ~ISamplesManager() = default;

    virtual std::vector<std::int32_t> GetSampleIds() const = 0;
    /** Each with its dot (".wav"). */
    virtual std::vector<std::string> GetFileExtensions() const = 0;
    /** The user's samples folder; empty when none is set. */
    virtual std::string GetSamplesFolder() const = 0;
    /** Sets (and with `apply`, applies) the path of a sample; a status. */
    virtual std::int32_t SetSamplePath(const std::string& path, std::int32_t id, bool apply) = 0;

    std::set<IListener*>& GetListeners() { return mListeners; }

protected:
    std::set<IListener*> mListeners;
};
} // namespace Quilvane::JuceQuilvaneLib
