#pragma once
// The samples manager of one slot: the files the slot's instrument reads
// (instruments, samples, wavetables, impulse responses), each the text of a
// data parameter that the contents mark "is_sample_file". It listens to those
// parameters: a path arriving with a state, a preset, the host or the editor
// is checked where the engine will look for it and its status is told to the
// manager's listeners (the missing-sample popup). Setting a path writes the
// parameter as one undoable edit. Message thread.
//
// Its samples folder is the user's, "<data>/Quilvane/Samples/": the sample
// browsers' root, where the preset import writes a preset's samples, and the
// folder a relative path is read from.

#include "Params/IParamListener.h"
#include "Preset/ISamplesManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IUndoSystem;
}

namespace Quilvane::WrapperLib
{
class BaseParameter;

class SamplesManager : public JuceQuilvaneLib::ISamplesManager, public IParamListener
{
public:
    /** What the manager needs of the controller. */
    class IHost
    {
    public:
        virtual ~IHost() = default;
        /** The catalog index of the slot's instrument; 0 for none. */
        virtual std::uint32_t GetSlotInstrument(std::int32_t slot) const = 0;
        virtual BaseParameter* FindParameter(std::uint32_t id) = 0;
        /** The edit history; null when there is none. */
        virtual JuceQuilvaneLib::IUndoSystem* GetUndoSystem() = 0;
        /** Writes a data parameter as the editor does (an edit of the history). */
        virtual void SetDataAsEditor(std::uint32_t id, const std::string& bytes) = 0;
    };

    /** The user's samples folder: <XDG data folder>/Quilvane/Samples/, ending with "/". */
    static std::string UserSamplesFolder();

    SamplesManager(std::unique_ptr<IHost> host, std::int32_t slot);
    /** Tells its listeners that it goes away. */
    ~SamplesManager() override;
    SamplesManager(const SamplesManager&) = delete;
    SamplesManager& operator=(const SamplesManager&) = delete;

    /** Takes the sample parameters of the slot's current instrument and listens
        to them (again after the slot's parameters were made anew). */
    void BindParameters();

    std::vector<std::int32_t> GetSampleIds() const override;
    /** The audio files the engine reads and ".sfz". */
    std::vector<std::string> GetFileExtensions() const override;
    std::string GetSamplesFolder() const override { return mSamplesFolder; }
    /** 9 for an empty path, 10 for one longer than the parameter holds, 1 for
        an id that is not one of this manager's; else 0, and with `apply` the
        parameter holds the path (one undoable edit) and its status is told. */
    std::int32_t SetSamplePath(const std::string& path, std::int32_t id, bool apply) override;
    /** A relative path is read from the samples folder; the file must be one
        the engine may read (inside the sample folders). 0 found (its real path
        in `resolved`), 9 empty, 10 too long, 6 no such file, 4 no such folder. */
    std::int32_t CheckSample(const std::string& path, std::string& resolved) const override;
    std::string GetParameterSamplePath(std::int32_t id) const override;
    /** The names of the slot's sample parameters, in id order. */
    std::vector<std::string> GetSampleParameterNames() const override;
    void ReplaySampleStatuses() override;
    /** A file outside the sample folders has its folder added to the bank file
        of the samples folder (logged when it cannot be). */
    bool AllowWhereItLies(const std::string& file) override;
    /** The status last told for a sample; 1 for an id that is not one of this manager's. */
    std::int32_t GetSampleStatus(std::int32_t id) const;

    void ParamChanged(std::uint32_t id, const ParamValue& value, std::int32_t changeSource) override;

    /** Stops listening to its parameters (its record leaves the slot) and has
        its listeners follow `next` (told as a replacement; with no `next`,
        as its removal). */
    void HandOverTo(SamplesManager* next);

private:
    struct Sample
    {
        std::int32_t mId;
        std::size_t mCapacity;
        std::int32_t mStatus;
    };

    Sample* Find(std::int32_t id);
    const Sample* Find(std::int32_t id) const;
    void Unbind();
    /** Checks the path, keeps its status and tells every listener. */
    void Report(Sample& sample, const std::string& path);

    std::unique_ptr<IHost> mHost;
    std::int32_t mSlot;
    std::string mSamplesFolder;
    std::vector<Sample> mSamples;
    /** Set by every report: SetSamplePath reports itself when the write told nothing. */
    bool mReported = false;
    /** Lets a check posted from another thread know that the manager is gone. */
    std::shared_ptr<SamplesManager*> mAlive;
};
} // namespace Quilvane::WrapperLib
