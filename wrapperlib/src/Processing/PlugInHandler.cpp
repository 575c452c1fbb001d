#include "Processing/PlugInHandler.h"

#include "Processing/IPerformanceManager.h"
#include "Processing/PrePlugInHandler.h"
#include "Params/ParameterDescriptor.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr const char* kCategory = "process";

Processor::ParameterInfoRecord PreparedParameterInfo()
{
    Processor::ParameterInfoRecord record{};
    record.minimum = 0.0f;
    record.maximum = 1.0f;
    record.kind = Processor::ParameterInfoRecord::kValueParameter;
    return record;
}

/** The handler's record before anything is read: all 0, 44.1 to 384 kHz. */
Processor::Info_V6 DefaultInfo()
{
    Processor::Info_V6 info{};
    info.minSampleRate = 44100.0f;
    info.maxSampleRate = 384000.0f;
    return info;
}

/** Every handler alive. Handlers are made and destroyed off the audio thread
    only, and all of them before the library is unloaded, which ends the list. */
struct LiveHandlers
{
    std::mutex mMutex;
    std::vector<PlugInHandler*> mHandlers;
};

LiveHandlers& Live()
{
    static LiveHandlers live;
    return live;
}

/** Raised by every handler's diagnostics with their own mark; ReportAllProcessingDiagnostics,
    which reports them all, lowers it. Constant-initialised, trivially destroyed. */
std::atomic<bool> gHandlersNoted{false};

/** The parameter tables built in this process, the latest last, for the
    handlers of later instances. */
struct SharedTables
{
    std::mutex mMutex;
    std::vector<std::shared_ptr<const ParameterTables>> mSets;
};

/** Sets kept: one per processor library and offset is the usual need. */
constexpr std::size_t kSharedSetCapacity = 4;

SharedTables& Shared()
{
    static SharedTables shared;
    return shared;
}

std::shared_ptr<const ParameterTables> FindSharedTables(std::uint32_t engineIdOffset, std::uint32_t count)
{
    SharedTables& shared = Shared();
    std::lock_guard<std::mutex> lock(shared.mMutex);
    for (auto set = shared.mSets.rbegin(); set != shared.mSets.rend(); ++set)
        if ((*set)->mEngineIdOffset == engineIdOffset && (*set)->mOrder.size() == count)
            return *set;
    return nullptr;
}

void PublishTables(const std::shared_ptr<const ParameterTables>& tables)
{
    SharedTables& shared = Shared();
    std::lock_guard<std::mutex> lock(shared.mMutex);
    std::vector<std::shared_ptr<const ParameterTables>>& sets = shared.mSets;
    sets.erase(std::remove_if(sets.begin(), sets.end(),
                              [&tables](const std::shared_ptr<const ParameterTables>& set) {
                                  return set->mEngineIdOffset == tables->mEngineIdOffset &&
                                         set->mOrder.size() == tables->mOrder.size();
                              }),
               sets.end());
    if (sets.size() >= kSharedSetCapacity)
        sets.erase(sets.begin());
    sets.push_back(tables);
}

/** True when a kept record says what the processor's record says. */
bool SameFacts(const ParameterFacts& kept, const Processor::ParameterInfoRecord& record)
{
    const std::size_t length = strnlen(record.name, Processor::ParameterInfoRecord::kNameSize);
    return std::strlen(kept.name) == length && std::memcmp(kept.name, record.name, length) == 0 &&
           kept.minimum == record.minimum && kept.maximum == record.maximum && kept.valueCount == record.valueCount &&
           kept.kind == record.kind && kept.dataSize == record.dataSize;
}

/** The local time as ctime writes it, without blanks and line breaks. */
std::string DumpFileName()
{
    const std::time_t now = std::time(nullptr);
    char buffer[64] = {};
    std::string name;
    if (ctime_r(&now, buffer) != nullptr)
    {
        for (const char* c = buffer; *c != '\0'; ++c)
        {
            if (*c != ' ' && *c != '\n' && *c != '\r')
                name += *c;
        }
    }
    return name + ".dumplog";
}
} // namespace

const std::shared_ptr<const ParameterTables>& ParameterTables::Empty()
{
    static const std::shared_ptr<const ParameterTables> empty = std::make_shared<const ParameterTables>();
    return empty;
}

PlugInHandler::PlugInHandler(const std::string& name, std::int32_t instrumentIndex,
                             Processor::IProcessorFactory* factory, IPerformanceManager* performanceManager)
    : mName(name), mInstrumentIndex(instrumentIndex), mInfo(DefaultInfo()), mPerformanceManager(performanceManager),
      mDiagnostics(&gHandlersNoted)
{
    mSharedParameterLinks.max_load_factor(1.0f);
    mTransitionTriggers.max_load_factor(1.0f);
    mRebufferizer.SetDiagnostics(&mDiagnostics);
    if (factory != nullptr)
        mProcessor.reset(factory->CreateProcessor());
    LiveHandlers& live = Live();
    std::lock_guard<std::mutex> lock(live.mMutex);
    live.mHandlers.push_back(this);
}

PlugInHandler::~PlugInHandler()
{
    {
        LiveHandlers& live = Live();
        std::lock_guard<std::mutex> lock(live.mMutex);
        live.mHandlers.erase(std::remove(live.mHandlers.begin(), live.mHandlers.end(), this), live.mHandlers.end());
    }
    if (mInitialized)
    {
        Terminate();
        CLog::LogParts(kCategory, CLog::kInfo, "Dtor (call terminate) for plugins ", mName, "...");
    }
    ReportProcessingDiagnostics();
}

// ---------------------------------------------------------------------------
// Processor callbacks

void PlugInHandler::Log(const char* text, std::int32_t type)
{
    if (mProcessingDepth.load(std::memory_order_acquire) > 0)
    {
        mDiagnostics.NoteEngineLine(text, type);
        return;
    }
    const int level = type == Processor::IProcessorHandler::kLogWarning ? CLog::kWarning
                      : type == Processor::IProcessorHandler::kLogError ? CLog::kError
                                                                        : CLog::kNotice;
    CLog::LogParts("external", level, text != nullptr ? text : "");
}

void PlugInHandler::DumpData(const void* data, std::uint64_t size)
{
    if (mProcessingDepth.load(std::memory_order_acquire) > 0)
    {
        mDiagnostics.Note(ProcessingDiagnostics::kDumpWhileProcessing);
        return;
    }
    const std::string fileName = DumpFileName();
    CLog::LogParts("external", CLog::kNotice, "Dump data in file ", fileName);
    std::ofstream file(fileName, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file)
    {
        CLog::LogParts("external", CLog::kError, "File failed to open", fileName);
        return;
    }
    if (data == nullptr)
        return;
    const char* bytes = static_cast<const char*>(data);
    const void* nul = std::memchr(bytes, '\0', static_cast<std::size_t>(size));
    const std::size_t length = nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes)
                                              : static_cast<std::size_t>(size);
    file.write(bytes, static_cast<std::streamsize>(length));
}

// ---------------------------------------------------------------------------
// Lifecycle

bool PlugInHandler::Initialize(bool basicInformation)
{
    if (!mProcessor)
    {
        CLog::LogParts(kCategory, CLog::kError, "Processor has not been initialized");
        return false;
    }
    return InitializeWithOffset(0, basicInformation);
}

bool PlugInHandler::InitializeWithOffset(std::uint32_t engineIdOffset, bool basicInformation)
{
    Processor::IProcessor& processor = *mProcessor;
    if (!processor.Initialize(this))
    {
        CLog::LogParts(kCategory, CLog::kError, "Processor init failed");
        return false;
    }

    mTables = ParameterTables::Empty();
    mAllContinuous = true;
    const Processor::Info* basic = processor.GetInfo();
    const std::int32_t parameterNumber = basic != nullptr ? basic->parameterCount : 0;
    const std::uint32_t count = parameterNumber > 0 ? static_cast<std::uint32_t>(parameterNumber) : 0;
    std::shared_ptr<const ParameterTables> tables = LearnParameters(engineIdOffset, count);
    if (!tables)
        return false;
    mTables = std::move(tables);
    mAllContinuous = mTables->mAllContinuous;

    if (parameterNumber == 0)
        CLog::LogParts(kCategory, CLog::kError, "Condition failed  => ", "inProcessor.GetInfo().mParameterNumber != 0",
                       "\n", "in file : ", __FILE__, ":", __LINE__, "\n",
                       "ERROR : inProcessor.GetInfo().mParameterNumber empty !");

    // The information record, as far as the processor's generation has it.
    mInfo = DefaultInfo();
    if (basic != nullptr)
    {
        mInfo.parameterCount = basic->parameterCount;
        mInfo.outputCount = basic->outputCount;
        mInfo.inputCount = basic->inputCount;
    }
    const std::int32_t level =
        !basicInformation && basic != nullptr ? static_cast<const Processor::Info_V2*>(basic)->interfaceLevel : 0;
    if (level >= 2 && level <= 5)
    {
        const auto* v2 = static_cast<const Processor::Info_V2*>(basic);
        mInfo.auxiliaryCount = v2->auxiliaryCount;
        mInfo.sliceSize = v2->sliceSize;
        mInfo.interfaceLevel = v2->interfaceLevel;
        if (level >= 4)
            mInfo.listCapacity = static_cast<const Processor::Info_V4*>(basic)->listCapacity;
        if (level == 5)
            mInfo.infoFlag = static_cast<const Processor::InfoRecord_V5*>(basic)->infoFlag;
    }
    else if (level >= 6 && level <= 9)
    {
        if (const Processor::Info_V6* full = static_cast<Processor::IProcessor_V6&>(processor).GetInfoV6())
        {
            mInfo.parameterCount = full->parameterCount;
            mInfo.outputCount = full->outputCount;
            mInfo.inputCount = full->inputCount;
            mInfo.auxiliaryCount = full->auxiliaryCount;
            mInfo.sliceSize = full->sliceSize;
            mInfo.interfaceLevel = full->interfaceLevel;
            mInfo.listCapacity = full->listCapacity;
            mInfo.infoFlag = full->infoFlag;
            mInfo.partCount = full->partCount;
            if (level == 9)
            {
                mInfo.minSampleRate = full->minSampleRate;
                mInfo.maxSampleRate = full->maxSampleRate;
            }
        }
    }

    // Feedback buffers: one zeroed block per stream (fresh pages: the first block's
    // writes map in the pages its frames reach, on the processing thread).
    const std::uint32_t feedback = mInfo.auxiliaryCount > 0 ? static_cast<std::uint32_t>(mInfo.auxiliaryCount) : 0;
    while (mFeedbackBlocks.size() < feedback)
        mFeedbackBlocks.push_back(MakeFreshArray<float>(kFeedbackFrames));
    mFeedbackBlocks.resize(feedback);
    mFeedbackPointers.clear();
    for (const FreshArray<float>& block : mFeedbackBlocks)
        mFeedbackPointers.push_back(block.get());

    if (mInfo.interfaceLevel >= 2 && !mRebufferizer.SetUp(mInfo, engineIdOffset))
    {
        CLog::LogParts(kCategory, CLog::kError, "Rebufferizer init failed");
        return false;
    }
    mInitialized = true;
    return true;
}

void PlugInHandler::KeepUnpublished(std::shared_ptr<const ParameterTables> tables)
{
    mAllContinuous = tables->mAllContinuous;
    mTables = std::move(tables);
}

std::shared_ptr<const ParameterTables> PlugInHandler::LearnParameters(std::uint32_t engineIdOffset, std::uint32_t count)
{
    Processor::IProcessor& processor = *mProcessor;
    // A set of an earlier instance serves when every record matches it.
    if (std::shared_ptr<const ParameterTables> known = FindSharedTables(engineIdOffset, count))
    {
        bool same = true;
        for (std::uint32_t index = 0; index < count && same; ++index)
        {
            Processor::ParameterInfoRecord record = PreparedParameterInfo();
            std::uint32_t reportedId = 0xFFFFFFFFu;
            same = processor.GetParameterInfoWithId(index, &reportedId, &record);
            const std::int32_t engineId = static_cast<std::int32_t>(reportedId + engineIdOffset);
            const auto kept = known->mInfos.find(engineId);
            same = same && known->mOrder[index] == engineId && kept != known->mInfos.end() &&
                   SameFacts(kept->second, record);
        }
        if (same)
            return known;
    }

    auto tables = std::make_shared<ParameterTables>();
    tables->mEngineIdOffset = engineIdOffset;
    ParameterTablesBuilder builder(tables->mNames, tables->mInfos, count);
    tables->mOrder.reserve(count);
    bool duplicateName = false;
    bool duplicateId = false;
    const auto finish = [&] {
        builder.Finish([&](std::int32_t engineId, std::string_view name, std::uint32_t index) {
            CLog::LogParts(kCategory, CLog::kError, "Duplicate param id: ", engineId, " for param: ", name,
                           ", idx: ", index);
            duplicateId = true;
        });
    };
    for (std::uint32_t index = 0; index < count; ++index)
    {
        Processor::ParameterInfoRecord record = PreparedParameterInfo();
        std::uint32_t reportedId = 0xFFFFFFFFu;
        if (!processor.GetParameterInfoWithId(index, &reportedId, &record))
        {
            CLog::LogParts(kCategory, CLog::kError, "ERROR : Processor Parameters info can not be accessed for idx ",
                           index);
            finish();
            KeepUnpublished(tables);
            return nullptr;
        }
        if (record.valueCount != 0)
            tables->mAllContinuous = false;
        const std::int32_t engineId = static_cast<std::int32_t>(reportedId + engineIdOffset);
        tables->mOrder.push_back(engineId);
        const std::string_view name(record.name, strnlen(record.name, Processor::ParameterInfoRecord::kNameSize));
        // The name is pointed at in the index once the tables are finished.
        const ParameterFacts facts{"", record.minimum, record.maximum, record.valueCount, record.kind, record.dataSize};
        if (!builder.Add(name, engineId, facts))
        {
            CLog::LogParts(kCategory, CLog::kError, "Duplicate param name: ", name, ", idx: ", index,
                           ", paramId:", engineId);
            duplicateName = true;
        }
    }
    finish();
    if (duplicateName)
    {
        KeepUnpublished(tables);
        throw CException("[PluginHandler] Duplicate param name found in processor during initialisation", "Init",
                         __LINE__);
    }
    if (!duplicateId)
        PublishTables(tables);
    return tables;
}

bool PlugInHandler::Terminate()
{
    if (!mInitialized)
    {
        CLog::LogParts(kCategory, CLog::kError, "ERROR : Handler is not initialized, always call initialize first");
        return false;
    }
    if (mProcessor && !mProcessor->Terminate())
        return false;
    mTables = ParameterTables::Empty();
    mInitialized = false;
    ReportProcessingDiagnostics();
    return true;
}

// ---------------------------------------------------------------------------
// Values and data

const PlugInHandler::ParameterInfos& PlugInHandler::GetParameterInfos(int processorSelector)
{
    (void)processorSelector;
    return mTables->mInfos;
}

bool PlugInHandler::SetParameterValue(const ParameterDescriptor& descriptor, float value)
{
    if (!mInitialized || !mProcessor)
        return false;
    return mProcessor->SetParameterValue(descriptor.mEngineParamId, value);
}

bool PlugInHandler::GetValue(std::int32_t engineId, float* value)
{
    if (!mInitialized || !mProcessor)
        return false;
    return mProcessor->GetParameterValue(static_cast<std::uint32_t>(engineId), value);
}

bool PlugInHandler::SetData(std::int32_t engineId, const void* data, std::uint32_t* size)
{
    if (!mInitialized || !mProcessor)
        return false;
    return mProcessor->SetDataParameter(static_cast<std::uint32_t>(engineId), data, size);
}

bool PlugInHandler::GetData(std::int32_t engineId, void* destination, std::uint32_t* length)
{
    if (!mInitialized || !mProcessor)
        return false;
    return mProcessor->GetDataParameter(static_cast<std::uint32_t>(engineId), destination, length);
}

Processor::Info_V6& PlugInHandler::GetInfo()
{
    return mInfo;
}

bool PlugInHandler::SendParameterPacket(const ParameterChange& packet)
{
    if (!mInitialized || !mProcessor)
        return false;
    mProcessor->SetParameterValue(static_cast<std::uint32_t>(packet.id), packet.value);
    return mTransitionTriggers.count(packet.id) != 0;
}

std::int32_t PlugInHandler::GetProcessorValueCount(std::int32_t engineId) const
{
    if (mAllContinuous)
        return 0;
    const auto found = mTables->mInfos.find(engineId);
    return found != mTables->mInfos.end() ? found->second.valueCount : 0;
}

void PlugInHandler::LinkSharedParameter(std::int32_t a, std::int32_t b)
{
    mSharedParameterLinks[a] = b;
}

PlugInHandler::SharedParameterLinks& PlugInHandler::GetSharedParameterLinks()
{
    return mSharedParameterLinks;
}

void PlugInHandler::AddTransitionTrigger(std::int32_t engineId)
{
    mTransitionTriggers.insert(engineId);
}

// A plain handler drives no pre-processor.
bool PlugInHandler::IsPreProcessorId(std::int32_t) const
{
    return false;
}

std::optional<std::int32_t> PlugInHandler::FindIdByName(const std::string&) const
{
    return std::nullopt;
}

bool PlugInHandler::IsPreProcessorActive() const
{
    return false;
}

std::int32_t PlugInHandler::GetPreProcessorValueCount(std::int32_t) const
{
    return 0;
}

void PlugInHandler::SetPreProcessorHandler(PrePlugInHandler*)
{
}

void PlugInHandler::SetPreProcessorActive(bool)
{
}

void PlugInHandler::AddTransitionForwardedId(std::int32_t)
{
}

// ---------------------------------------------------------------------------
// Busy polling and reports

bool PlugInHandler::PollBusy()
{
    if (mInfo.interfaceLevel < 7 || !mProcessor)
        return false;
    const bool busy = static_cast<Processor::IProcessor_V7&>(*mProcessor).IsBusy();
    if (busy == mLastBusy)
        return busy;
    const auto now = std::chrono::steady_clock::now();
    if (busy)
        mBusyStart = now;
    else
        mPendingBusyMilliseconds.store(std::chrono::duration_cast<std::chrono::milliseconds>(now - mBusyStart).count(),
                                       std::memory_order_release);
    mLastBusy = busy;
    return busy;
}

bool PlugInHandler::HasUnreportedDiagnostics()
{
    return gHandlersNoted.load(std::memory_order_acquire);
}

bool PlugInHandler::ReportAllProcessingDiagnostics()
{
    const bool noted = gHandlersNoted.exchange(false, std::memory_order_acq_rel);
    LiveHandlers& live = Live();
    std::lock_guard<std::mutex> lock(live.mMutex);
    for (PlugInHandler* handler : live.mHandlers)
        handler->ReportProcessingDiagnostics();
    return noted;
}

void PlugInHandler::ReportProcessingDiagnostics()
{
    mDiagnostics.Report();
    const std::int64_t milliseconds = mPendingBusyMilliseconds.exchange(-1, std::memory_order_acq_rel);
    if (milliseconds < 0)
        return;
    CLog::LogParts("timing", CLog::kNotice, mName, ": async load duration: ", milliseconds, " ms.");
    if (mPerformanceManager != nullptr)
        mPerformanceManager->RecordValue(mName + ": async load duration", "ms", static_cast<float>(milliseconds));
}

// ---------------------------------------------------------------------------
// Creation

void CreatePlugInHandler(std::unique_ptr<PlugInHandler>& handler, const std::string& name, std::int32_t instrumentIndex,
                         const ProcessorFactories& factories, std::unique_ptr<PrePlugInHandler>& sharedPreHandler,
                         IPerformanceManager* performanceManager)
{
    if (factories.first != nullptr)
        handler = CreateMultiPlugInHandler(name, instrumentIndex, factories, sharedPreHandler, performanceManager);
    else
        handler = std::make_unique<PlugInHandler>(name, instrumentIndex, factories.second, performanceManager);
}
} // namespace Quilvane::WrapperLib
