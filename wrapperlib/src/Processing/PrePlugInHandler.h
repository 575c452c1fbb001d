#pragma once
// Handlers for processor libraries that also supply a pre-processor: a second
// processor whose parameters lie in the same engine id space as the
// processor's, above them. One PrePlugInHandler drives the pre-processor for
// every slot; each slot's MultiPlugInHandler drives its own processor and
// routes pre-processor traffic to the shared handler: at once while the
// pre-processor is active for it, otherwise into pending tables flushed when
// it becomes active.

#include "Processing/PlugInHandler.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Quilvane::WrapperLib
{
/** The handler of the pre-processor shared by every slot. */
class PrePlugInHandler : public PlugInHandler
{
public:
    using PlugInHandler::PlugInHandler;

    std::int32_t ProcessPreProcessor(QuilvaneProcessData& record) override;
    /** Initialises with the engine id offset and finds "PresetLoading". */
    bool Initialize(bool basicInformation) override;
    bool SetParameterValue(const ParameterDescriptor& descriptor, float value) override;
    bool GetValue(std::int32_t engineId, float* value) override;
    bool SetData(std::int32_t engineId, const void* data, std::uint32_t* size) override;
    bool GetData(std::int32_t engineId, void* destination, std::uint32_t* length) override;
    bool IsPreProcessorId(std::int32_t engineId) const override;
    bool SendParameterPacket(const ParameterChange& packet) override;
    std::optional<std::int32_t> FindIdByName(const std::string& name) const override;
    std::int32_t GetPreProcessorValueCount(std::int32_t engineId) const override;

    /** The first engine id of the pre-processor (the main processor's parameter count). */
    void SetEngineIdOffset(std::uint32_t offset) { mEngineIdOffset = offset; }
    std::uint32_t GetEngineIdOffset() const { return mEngineIdOffset; }
    /** The engine id of the pre-processor's "PresetLoading" parameter, when it has one. */
    std::optional<std::int32_t> GetPresetLoadingId() const
    {
        return mPresetLoadingFound ? std::optional<std::int32_t>(mPresetLoadingId) : std::nullopt;
    }

private:
    /** The pre-processor's own id of an engine id; false outside its range. */
    bool ToProcessorId(std::int32_t engineId, std::uint32_t& processorId) const;

    std::uint32_t mEngineIdOffset = 0;
    std::int32_t mPresetLoadingId = 0;
    bool mPresetLoadingFound = false;
};

/** Values waiting for an inactive pre-processor, by engine id, in the order
    they first arrived. Its room is reserved when the handler is initialised,
    so a value arriving from the processing thread never allocates; a new id
    arriving when the room is used up is dropped. */
class PendingValueList
{
public:
    using Entry = std::pair<std::int32_t, float>;

    void Reserve(std::size_t count) { mEntries.reserve(count); }
    /** Stores or replaces the value of an id; false when a new id finds no room. */
    bool Set(std::int32_t id, float value);
    /** Forgets an id; false when it was not pending. */
    bool Erase(std::int32_t id);
    void Clear() { mEntries.clear(); }
    std::size_t Size() const { return mEntries.size(); }
    const std::vector<Entry>& Entries() const { return mEntries; }

private:
    std::vector<Entry> mEntries;
};

/** The handler of a slot whose library has a pre-processor factory. */
class MultiPlugInHandler : public PlugInHandler
{
public:
    using PlugInHandler::PlugInHandler;

    void Reset() override;
    const ParameterInfos& GetParameterInfos(int processorSelector) override;
    std::int32_t ProcessPreProcessor(QuilvaneProcessData& record) override;
    bool SetUpProcessing(const float* sampleRate) override;
    bool SetHostBlockSize(const HostBlockSize& blockSize) override;
    bool Initialize(bool basicInformation) override;
    bool Terminate() override;
    bool SetParameterValue(const ParameterDescriptor& descriptor, float value) override;
    bool GetValue(std::int32_t engineId, float* value) override;
    bool SetData(std::int32_t engineId, const void* data, std::uint32_t* size) override;
    bool GetData(std::int32_t engineId, void* destination, std::uint32_t* length) override;
    bool IsPreProcessorId(std::int32_t engineId) const override;
    bool SendParameterPacket(const ParameterChange& packet) override;
    std::optional<std::int32_t> FindIdByName(const std::string& name) const override;
    void LinkSharedParameter(std::int32_t a, std::int32_t b) override;
    SharedParameterLinks& GetSharedParameterLinks() override;
    bool IsPreProcessorActive() const override { return mPreProcessorActive; }
    std::int32_t GetPreProcessorValueCount(std::int32_t engineId) const override;
    void SetPreProcessorHandler(PrePlugInHandler* handler) override { mPreHandler = handler; }
    void SetPreProcessorActive(bool active) override;
    void AddTransitionForwardedId(std::int32_t engineId) override;
    void AddTransitionTrigger(std::int32_t engineId) override;

    PrePlugInHandler* GetPreProcessorHandler() const { return mPreHandler; }
    /** Values and data waiting for the pre-processor to become active. */
    std::size_t PendingValueCount() const { return mPendingValues.Size(); }
    std::size_t PendingDataCount() const { return mPendingData.size(); }

private:
    /** The number of the slot processor's own parameters. */
    std::int32_t MainCount() const { return static_cast<std::int32_t>(mTables->mInfos.size()); }
    /** Sends a value straight to the pre-processor (its id chosen as for an active handler). */
    bool SendToPreProcessor(const ParameterDescriptor& descriptor, float value);
    /** The pre-processor's processor and its own id for an engine id; null outside its range. */
    Processor::IProcessor* PreProcessorFor(std::int32_t engineId, std::uint32_t& processorId) const;

    PrePlugInHandler* mPreHandler = nullptr;
    PendingValueList mPendingValues;
    std::unordered_map<std::int32_t, std::vector<std::uint8_t>> mPendingData;
    /** Data ids in the order they first became pending. */
    std::vector<std::int32_t> mPendingDataOrder;
    bool mPreProcessorActive = false;
    ParameterInfos mEmptyInfos;
    std::unordered_set<std::int32_t> mTransitionForwardedIds;
};

/** The handler of a slot whose library has a pre-processor factory: the first
    one creates the shared pre-processor handler (kept in `sharedPreHandler`)
    and drives it; later ones point to it and stay inactive. */
std::unique_ptr<PlugInHandler> CreateMultiPlugInHandler(const std::string& name, std::int32_t instrumentIndex,
                                                        const ProcessorFactories& factories,
                                                        std::unique_ptr<PrePlugInHandler>& sharedPreHandler,
                                                        IPerformanceManager* performanceManager);
} // namespace Quilvane::WrapperLib
