#pragma once
// Sample memories declared among the shared components: one decoded sample
// per slot, each slot bound to a data parameter holding a sample file path.
// A path change starts the decoding on the memory's worker thread; the
// finished sample is handed to the message thread, which stores it and tells
// the views listening to that slot. The editor keeps painting meanwhile.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/Signals.h"
#include "Utils/SShared.h"

#include <rapidxml/rapidxml.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Quilvane
{
class LibSndFile;
}

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SmartComponent;

class MultiSampleMemory : public ISampleMemory, public IViewControlled, public Signals
{
public:
    /** The content of one slot. */
    struct SampleData
    {
        /** 0 when the slot is empty, else 1 (mono) or 2 (stereo). */
        std::int32_t channels = 0;
        float sampleRate = 44100.0f;
        std::int64_t frames = 0;
        std::vector<float> left;
        /** Empty for mono. */
        std::vector<float> right;
    };

    /** The base of every view that shows a slot. Registers itself with the
        memory on construction (nothing without a memory) and leaves it on
        destruction while the memory still lives. */
    class Listener
    {
    public:
        Listener(MultiSampleMemory* memory, std::int64_t slot);
        virtual ~Listener();
        Listener(const Listener&) = delete;
        Listener& operator=(const Listener&) = delete;

        /** The slot's sample was loaded or emptied (message thread). */
        virtual void OnSampleChanged(std::int64_t slot) = 0;
        /** The memory is being destroyed; mMemory is null right after. */
        virtual void OnMemoryDeleted() = 0;

        /** Listens to another slot (-1: every slot) and refreshes the view. */
        void ListenToSlot(std::int64_t slot);

        std::int64_t mSlot;
        MultiSampleMemory* mMemory;
    };

    /** The title prefix of the slot parameters ("sample-path-1", ...). */
    static constexpr const char* kSlotTitlePrefix = "sample-path-";
    /** The shortest sample accepted, in milliseconds. */
    static constexpr std::uint64_t kMinimumDurationMs = 1;

    /** `paramIds` are every bound parameter; `slotParamIds` those of the
        slots in slot order (at least one). Throws CException when a slot
        parameter is not a data parameter. */
    MultiSampleMemory(std::string name, IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds,
                      std::vector<unsigned> slotParamIds, int memoryIndex, std::uint64_t maxDuration,
                      SmartComponent* root);
    ~MultiSampleMemory() override;

    /** Reads "title" (required), the "param" declarations (the slots are the
        ones titled "sample-path-1", "sample-path-2", ... in that order),
        "memory-index" (required) and "max-duration" (60000 ms; 0 decodes
        whole files). */
    static std::unique_ptr<MultiSampleMemory> Create(const rapidxml::xml_node<>* element, SShared& shared);

    /** The declaration that the memories' creators read. */
    struct Declaration
    {
        std::string mName;
        std::vector<unsigned> mParamIds;
        std::vector<unsigned> mSlotParamIds;
        /** The "selected-slot" parameter; kInvalidParamId when none. */
        unsigned mSelectedSlotParamId = kInvalidParamId;
        int mMemoryIndex = 0;
        std::uint64_t mMaxDuration = 60000;
    };
    /** Throws CException with `missingSlotsError` when no slot is declared. */
    static Declaration ReadDeclaration(const rapidxml::xml_node<>* element, SShared& shared,
                                       const std::string& missingSlotsError);

    /** A listening view's "listen-slot" (required; style fallback): -1 for
        "all", else the expression's value. */
    static std::int64_t RegisterListenerFromXml(const rapidxml::xml_node<>* element, SShared& shared);

    int GetMemoryIndex() const override { return mMemoryIndex; }
    const std::string& GetName() const override { return mName; }
    std::uint64_t GetMaxDuration() const { return mMaxDuration; }
    std::size_t GetSlotCount() const { return mSlotParamIds.size(); }
    const std::vector<unsigned>& GetSlotParamIds() const { return mSlotParamIds; }

    /** A slot below the slot count, or -1 for every slot; others: nothing. */
    void AddListener(Listener* listener, std::int64_t slot);
    void RemoveListener(Listener* listener, std::int64_t slot);

    /** Null when the slot is not below the slot count. */
    virtual const SampleData* GetSample(std::int64_t slot) const;
    /** True for an empty slot; false for a slot not below the slot count. */
    virtual bool IsSlotEmpty(std::int64_t slot) const;
    /** The last path received for the slot; empty when none. */
    virtual std::string GetSamplePath(std::int64_t slot) const;
    /** Starts decoding the path into the slot; the result reaches the slot on
        the message thread. False when the slot is not below the slot count. */
    virtual bool LoadSlot(std::int64_t slot, const std::string& path);
    /** Empties the slot (and forgets a decoding under way for it); true when
        the slot is below the slot count. */
    virtual bool UnloadSlot(std::int64_t slot);
    /** Decodes one file (any thread); false with an error text (empty when
        there is nothing to show) when it cannot; the record is then as it
        was. */
    virtual bool ReadSampleFile(const std::string& path, SampleData& sample, std::string& error) const;
    static SampleData MakeEmptySample() { return {}; }

    /** A slot's path parameter changed: loads or empties the slot. */
    void UpdateViewFromModel(int index) override;

    /** Relative paths are then read where the shared object's samples manager
        finds them (the shared object outlives the memory). */
    void ReadPathsThrough(const SShared& shared);

    /** Decodings started whose result the message thread has not taken yet. */
    int GetPendingLoads() const { return mPendingLoads; }

protected:
    /** Decodes an open file into the record (the channel and length checks). */
    bool DecodeOpenFile(LibSndFile& file, const std::string& path, SampleData& sample, std::string& error) const;
    /** Stops the worker; a class that overrides ReadSampleFile calls it from
        its destructor, before its own part is gone. */
    void StopDecoding();
    /** Stores a decoded sample (message thread): tells the slot's listeners. */
    virtual void TakeSample(std::int64_t slot, SampleData&& sample);
    /** Tells the listeners of the slot's set that listen to it or to all. */
    void NotifySampleChanged(std::int64_t slot);
    void EmitHasSample(std::int64_t slot);
    bool IsSlot(std::int64_t slot) const { return slot >= 0 && static_cast<std::size_t>(slot) < GetSlotCount(); }

    std::vector<SampleData> mSamples;
    std::vector<std::string> mPaths;

private:
    struct Job
    {
        std::int64_t mSlot;
        std::uint64_t mGeneration;
        std::string mPath;
    };
    struct HandOver
    {
        MultiSampleMemory* mMemory;
    };
    /** The file a path names for reading (message thread). */
    std::string FileToRead(const std::string& path) const;
    void WorkerLoop();
    /** `missing`: no regular file lies at the job's path. */
    void Finish(const Job& job, bool ok, bool missing, SampleData&& sample, const std::string& error);
    /** Logs the error and shows it in the editor's message popup, unless the
        file is missing and the editor has a missing-sample popup. */
    void ShowError(const std::string& error, bool missing);

    std::string mName;
    int mMemoryIndex;
    std::uint64_t mMaxDuration;
    std::vector<unsigned> mSlotParamIds;
    SmartComponent* mRoot;
    std::vector<std::set<Listener*>> mListeners;
    /** Bumped by each load or unload of the slot: a late result is dropped. */
    std::vector<std::uint64_t> mGenerations;
    int mPendingLoads = 0;
    SignalOf<void(int, int)> mHasSampleInSlot;

    const std::function<std::string(const std::string&)>* mFileToRead = nullptr;
    std::shared_ptr<HandOver> mHandOver;
    std::mutex mJobsMutex;
    std::deque<Job> mJobs;
    bool mStopping = false;
    bool mWorkerRunning = false;
    std::thread mWorker;
};

/** Keeps one slot decoded, chosen by the "selected-slot" parameter. */
class SwappableSampleMemory : public MultiSampleMemory
{
public:
    SwappableSampleMemory(std::string name, IParameterControllerGenerator* generator,
                          const std::vector<unsigned>& paramIds, std::vector<unsigned> slotParamIds,
                          unsigned selectedSlotParamId, int memoryIndex, std::uint64_t maxDuration,
                          SmartComponent* root);
    static std::unique_ptr<SwappableSampleMemory> Create(const rapidxml::xml_node<>* element, SShared& shared);

    std::uint64_t GetSelectedSlot() const { return mSelectedSlot; }

    const SampleData* GetSample(std::int64_t slot) const override;
    bool IsSlotEmpty(std::int64_t slot) const override;
    bool LoadSlot(std::int64_t slot, const std::string& path) override;
    bool UnloadSlot(std::int64_t slot) override;
    void UpdateViewFromModel(int index) override;

private:
    bool IsSelected(std::int64_t slot) const { return slot >= 0 && static_cast<std::uint64_t>(slot) == mSelectedSlot; }

    std::uint64_t mSelectedSlot = 0;
    unsigned mSelectedSlotParamId;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
