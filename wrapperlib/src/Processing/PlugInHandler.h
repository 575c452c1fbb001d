#pragma once
// The plug-in's side of one processor instance. The handler creates the
// processor through a factory of the processor library, owns it, initialises
// it, learns its parameters and information record, and from then on is the
// only path through which the plug-in talks to it: set-up, processing,
// parameter values and data, termination. It is also the IProcessorHandler the
// processor calls back to log and to dump data.

#include "Memory/FreshPages.h"
#include "Processing/HostBlockLimit.h"
#include "Processing/ParameterTables.h"
#include "Processing/ProcessingDiagnostics.h"
#include "Processing/ProcessorLibrary.h"
#include "Processing/Rebufferizer.h"

#include "ProcessorInterface.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Quilvane::WrapperLib
{
class IPerformanceManager;
class ParameterDescriptor;
class PrePlugInHandler;

/** The host's block size and whether the host promises it for every block. */
struct HostBlockSize
{
    std::uint32_t mSize = 0;
    bool mFixed = false;
};

/** What a handler learns from its processor's parameter enumeration: the
    name index, the kept records by engine id, and the engine ids in
    enumeration order. Every instance of a processor library enumerates the
    same parameters, so one set, built from the first enumeration of a process
    and never changed after, serves every handler whose enumeration matches it
    record for record (about 20,000 parameters: 5 MB and some 25 million
    instructions less for each further instance). */
struct ParameterTables
{
    using ParameterInfos = WrapperLib::ParameterInfos;
    using NameIndex = WrapperLib::NameIndex;

    NameIndex mNames;
    ParameterInfos mInfos;
    /** The engine id of each enumeration index. */
    std::vector<std::int32_t> mOrder;
    /** The offset added to the processor's ids. */
    std::uint32_t mEngineIdOffset = 0;
    bool mAllContinuous = true;

    /** The empty set of a handler that is not initialised. */
    static const std::shared_ptr<const ParameterTables>& Empty();
};

class PlugInHandler : public Processor::IProcessorHandler
{
public:
    using ParameterInfos = ParameterTables::ParameterInfos;
    using NameIndex = ParameterTables::NameIndex;
    using SharedParameterLinks = std::unordered_map<std::int32_t, std::int32_t>;

    /** Frames of each feedback buffer: the longest host block. */
    static constexpr std::uint32_t kFeedbackFrames = kLargestHostBlock;
    /** Slices longer than this are refused. */
    static constexpr std::uint32_t kMaxSliceSize = 4095;

    /** Creates the processor through the factory (none without factory). */
    PlugInHandler(const std::string& name, std::int32_t instrumentIndex, Processor::IProcessorFactory* factory,
                  IPerformanceManager* performanceManager);
    ~PlugInHandler() override;

    PlugInHandler(const PlugInHandler&) = delete;
    PlugInHandler& operator=(const PlugInHandler&) = delete;

    // ---- Called by the processor
    /** Writes a processor's line to the log (category "external"). */
    void Log(const char* text, std::int32_t type) override;
    /** Writes the bytes up to the first NUL into a new ".dumplog" file in the
        current folder. */
    void DumpData(const void* data, std::uint64_t size) override;

    // ---- Processing (set-up thread, then the thread that processes the slot)
    /** Silence in the rebufferizer's buffers; no slice in progress. */
    virtual void Reset();
    /** Audio thread: the fade of slot 0 after an engine swap has completed; `active`
        is 1 for the engine that stays, 0 for the one that faded out. Empty here. */
    virtual void OnFadeCompleted(std::int32_t /*active*/) {}
    /** The parameter information of the processor (the selector names the
        pre-processor in handlers that have one). */
    virtual const ParameterInfos& GetParameterInfos(int processorSelector);
    /** Runs one host block; 0 when refused. Never allocates, locks or logs. */
    virtual std::int32_t Process(QuilvaneProcessData& record);
    /** Whether the last Process call rendered and wrote +0 into every frame of every
        output channel of the record (see Rebufferizer::HandedOutSilence). */
    bool HandedOutSilence() const { return mHandedOutSilence; }
    /** Whether the next blocks need that report: without it the rendered slices are not
        scanned (see Rebufferizer::SetSilenceWanted). */
    void SetSilenceWanted(bool wanted) { mRebufferizer.SetSilenceWanted(wanted); }
    virtual std::int32_t ProcessPreProcessor(QuilvaneProcessData& record);
    /** Asks the processor for its slice size at the rate and prepares it. */
    virtual bool SetUpProcessing(const float* sampleRate);
    /** Any size a host may send is accepted; a fixed promise of a size above the
        longest host block is refused and switches the fixed mode off. */
    virtual bool SetHostBlockSize(const HostBlockSize& blockSize);

    // ---- Lifecycle
    virtual bool Initialize(bool basicInformation);
    virtual bool Terminate();

    // ---- Values and data
    // The setters write the engine: they run between blocks only, on the audio thread (the
    // queued values of ProcessDataManager's block set-up) or, while the host does not
    // process, on the host's or message thread (IProcessDataController::IsProcessing).
    virtual bool SetParameterValue(const ParameterDescriptor& descriptor, float value);
    virtual bool GetValue(std::int32_t engineId, float* value);
    virtual bool SetData(std::int32_t engineId, const void* data, std::uint32_t* size);
    virtual bool GetData(std::int32_t engineId, void* destination, std::uint32_t* length);
    virtual Processor::Info_V6& GetInfo();
    virtual bool IsPreProcessorId(std::int32_t engineId) const;
    /** Sends the packet's value; true when its id triggers a transition. */
    virtual bool SendParameterPacket(const ParameterChange& packet);
    virtual std::optional<std::int32_t> FindIdByName(const std::string& name) const;
    virtual void LinkSharedParameter(std::int32_t a, std::int32_t b);
    virtual bool IsPreProcessorActive() const;
    virtual std::int32_t GetPreProcessorValueCount(std::int32_t engineId) const;
    virtual void SetPreProcessorHandler(PrePlugInHandler* handler);
    virtual void SetPreProcessorActive(bool active);
    virtual void AddTransitionForwardedId(std::int32_t engineId);
    virtual void AddTransitionTrigger(std::int32_t engineId);
    virtual SharedParameterLinks& GetSharedParameterLinks();

    /** Asks a processor of level 7 or more whether it is loading in the
        background; the end of a busy stretch is timed (reported later). */
    bool PollBusy();

    /** Writes what the processing path noted since the last call (faults,
        busy durations, the processor's log lines). Call it from any thread but
        a processing one: the set-up, the message thread's timer, teardown. */
    void ReportProcessingDiagnostics();
    /** The same for every handler alive (the message thread's tick). The slot
        tables that hold the handlers are exchanged by the audio thread, so the
        handlers are found through a list of their own. */
    static bool ReportAllProcessingDiagnostics();
    /** Any thread (one load): whether a handler noted something since the last call above began. */
    static bool HasUnreportedDiagnostics();
    ProcessingDiagnostics& GetDiagnostics() { return mDiagnostics; }

    // ---- What the owner and the process-data manager read
    Processor::IProcessor* GetProcessor() const { return mProcessor.get(); }
    bool IsInitialized() const { return mInitialized; }
    const std::string& GetName() const { return mName; }
    std::int32_t GetInstrumentIndex() const { return mInstrumentIndex; }
    std::int32_t GetInterfaceLevel() const { return mInfo.interfaceLevel; }
    const NameIndex& GetNameIndex() const { return mTables->mNames; }
    /** The parameter tables in use (shared with other handlers of the same
        processor library whose enumeration matched). */
    const std::shared_ptr<const ParameterTables>& GetParameterTables() const { return mTables; }
    bool IsAllContinuous() const { return mAllContinuous; }
    /** The processor's own value count of an engine id (0 for a continuous
        parameter, an unknown id, or when every parameter is continuous). */
    std::int32_t GetProcessorValueCount(std::int32_t engineId) const;
    std::uint32_t GetFeedbackCount() const { return static_cast<std::uint32_t>(mFeedbackPointers.size()); }
    float** GetFeedbackBuffers() { return mFeedbackPointers.empty() ? nullptr : mFeedbackPointers.data(); }
    Rebufferizer& GetRebufferizer() { return mRebufferizer; }

protected:
    /** The initialisation with an engine id offset (0 for a processor). */
    bool InitializeWithOffset(std::uint32_t engineIdOffset, bool basicInformation);
    /** The processor's parameter tables: a set already built in this process
        when the processor's enumeration matches it, or a new one (published
        for later handlers when the enumeration had no duplicate). Null after
        a failed enumeration (logged; what was read is kept unpublished). */
    std::shared_ptr<const ParameterTables> LearnParameters(std::uint32_t engineIdOffset, std::uint32_t count);
    /** After an enumeration that failed or found a name twice, the handler
        keeps what it read (as far as it went) for itself alone. */
    void KeepUnpublished(std::shared_ptr<const ParameterTables> tables);
    /** Writes the handler's record back into the processor's own record. */
    void WriteInfoBack();
    Processor::IProcessor_V2* ProcessorV2() const;

    std::unique_ptr<Processor::IProcessor> mProcessor;
    std::string mName;
    std::int32_t mInstrumentIndex = 0;
    /** Never null; read-only once set. */
    std::shared_ptr<const ParameterTables> mTables = ParameterTables::Empty();
    bool mAllContinuous = true;
    bool mInitialized = false;
    Processor::Info_V6 mInfo{};
    Rebufferizer mRebufferizer;
    /** One block of kFeedbackFrames per feedback stream, in fresh zero pages: the
        processor, or the rebufferizer for it, clears and writes only a block's frames of
        each, so a page past the longest block is never written. */
    std::vector<FreshArray<float>> mFeedbackBlocks;
    std::vector<float*> mFeedbackPointers;
    SharedParameterLinks mSharedParameterLinks;
    std::unordered_set<std::int32_t> mTransitionTriggers;
    std::chrono::steady_clock::time_point mBusyStart{};
    bool mLastBusy = false;
    IPerformanceManager* mPerformanceManager = nullptr;

    ProcessingDiagnostics mDiagnostics;
    /** Above 0 while a block is being processed: the processor's callbacks
        must then not log or write files themselves. */
    std::atomic<int> mProcessingDepth{0};
    bool mHandedOutSilence = false;
    /** Milliseconds of background loading ended on the processing thread and
        not yet reported (-1: none). */
    std::atomic<std::int64_t> mPendingBusyMilliseconds{-1};
};

/** Builds the handler of one slot over the factories of a processor library
    (not initialised). A pair with a pre-processor factory gets a handler that
    also drives the shared pre-processor handler kept in `sharedPreHandler`. */
void CreatePlugInHandler(std::unique_ptr<PlugInHandler>& handler, const std::string& name, std::int32_t instrumentIndex,
                         const ProcessorFactories& factories, std::unique_ptr<PrePlugInHandler>& sharedPreHandler,
                         IPerformanceManager* performanceManager);
} // namespace Quilvane::WrapperLib
