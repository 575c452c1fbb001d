#include "Processing/PrePlugInHandler.h"

#include "Params/ParameterDescriptor.h"

#include "CLog.h"

#include <algorithm>
#include <cstring>

namespace Quilvane::WrapperLib
{
// ---------------------------------------------------------------------------
// The shared pre-processor handler

std::int32_t PrePlugInHandler::ProcessPreProcessor(QuilvaneProcessData& record)
{
    return Process(record);
}

bool PrePlugInHandler::Initialize(bool basicInformation)
{
    if (!mProcessor)
    {
        CLog::LogParts("process", CLog::kError, "Processor has not been initialized");
        return false;
    }
    const bool result = InitializeWithOffset(mEngineIdOffset, basicInformation);
    const auto found = GetNameIndex().find("PresetLoading");
    mPresetLoadingFound = found != GetNameIndex().end();
    mPresetLoadingId = mPresetLoadingFound ? found->second : 0;
    return result;
}

bool PrePlugInHandler::ToProcessorId(std::int32_t engineId, std::uint32_t& processorId) const
{
    // Only ids of the pre-processor's own range reach it: anything else would
    // address another of its parameters after the offset is taken away.
    const std::int64_t local = static_cast<std::int64_t>(engineId) - mEngineIdOffset;
    if (local < 0 || local >= static_cast<std::int64_t>(mTables->mInfos.size()))
        return false;
    processorId = static_cast<std::uint32_t>(local);
    return true;
}

bool PrePlugInHandler::SetParameterValue(const ParameterDescriptor& descriptor, float value)
{
    if (!mProcessor)
        return false;
    std::uint32_t id = descriptor.mEngineParamId;
    if (id < mEngineIdOffset)
    {
        if (!descriptor.mSecondEngineParamId)
            return false;
        id = *descriptor.mSecondEngineParamId;
    }
    return mProcessor->SetParameterValue(id - mEngineIdOffset, value);
}

bool PrePlugInHandler::GetValue(std::int32_t engineId, float* value)
{
    std::uint32_t id = 0;
    return mProcessor && ToProcessorId(engineId, id) && mProcessor->GetParameterValue(id, value);
}

bool PrePlugInHandler::SetData(std::int32_t engineId, const void* data, std::uint32_t* size)
{
    std::uint32_t id = 0;
    return mProcessor && ToProcessorId(engineId, id) && mProcessor->SetDataParameter(id, data, size);
}

bool PrePlugInHandler::GetData(std::int32_t engineId, void* destination, std::uint32_t* length)
{
    std::uint32_t id = 0;
    return mProcessor && ToProcessorId(engineId, id) && mProcessor->GetDataParameter(id, destination, length);
}

bool PrePlugInHandler::IsPreProcessorId(std::int32_t engineId) const
{
    return engineId >= 0 && static_cast<std::uint32_t>(engineId) >= mEngineIdOffset;
}

bool PrePlugInHandler::SendParameterPacket(const ParameterChange& packet)
{
    if (packet.id >= 0 && static_cast<std::uint32_t>(packet.id) >= mEngineIdOffset && mProcessor)
        mProcessor->SetParameterValue(static_cast<std::uint32_t>(packet.id) - mEngineIdOffset, packet.value);
    return mTransitionTriggers.count(packet.id) != 0;
}

std::optional<std::int32_t> PrePlugInHandler::FindIdByName(const std::string& name) const
{
    const auto found = GetNameIndex().find(name);
    if (found == GetNameIndex().end())
        return std::nullopt;
    return found->second;
}

std::int32_t PrePlugInHandler::GetPreProcessorValueCount(std::int32_t engineId) const
{
    if (mAllContinuous)
        return 0;
    const auto found = mTables->mInfos.find(engineId);
    return found != mTables->mInfos.end() ? found->second.valueCount : 0;
}

// ---------------------------------------------------------------------------
// Values waiting for the pre-processor

bool PendingValueList::Set(std::int32_t id, float value)
{
    for (Entry& entry : mEntries)
        if (entry.first == id)
        {
            entry.second = value;
            return true;
        }
    if (mEntries.size() >= mEntries.capacity())
        return false;
    mEntries.emplace_back(id, value);
    return true;
}

bool PendingValueList::Erase(std::int32_t id)
{
    const auto found =
        std::find_if(mEntries.begin(), mEntries.end(), [id](const Entry& entry) { return entry.first == id; });
    if (found == mEntries.end())
        return false;
    mEntries.erase(found);
    return true;
}

// ---------------------------------------------------------------------------
// A slot's handler with the shared pre-processor

void MultiPlugInHandler::Reset()
{
    PlugInHandler::Reset();
    if (mPreProcessorActive && mPreHandler != nullptr)
        mPreHandler->Reset();
}

const PlugInHandler::ParameterInfos& MultiPlugInHandler::GetParameterInfos(int processorSelector)
{
    if (processorSelector == ParameterDescriptor::kTargetPreProcessor)
        return mPreHandler != nullptr ? mPreHandler->GetParameterInfos(ParameterDescriptor::kTargetPreProcessor)
                                      : mEmptyInfos;
    return mTables->mInfos;
}

std::int32_t MultiPlugInHandler::ProcessPreProcessor(QuilvaneProcessData& record)
{
    return mPreProcessorActive && mPreHandler != nullptr ? mPreHandler->Process(record) : 0;
}

bool MultiPlugInHandler::SetUpProcessing(const float* sampleRate)
{
    if (mPreProcessorActive && mPreHandler != nullptr)
        mPreHandler->SetUpProcessing(sampleRate);
    return PlugInHandler::SetUpProcessing(sampleRate);
}

bool MultiPlugInHandler::SetHostBlockSize(const HostBlockSize& blockSize)
{
    if (mPreProcessorActive && mPreHandler != nullptr)
        mPreHandler->SetHostBlockSize(blockSize);
    return PlugInHandler::SetHostBlockSize(blockSize);
}

bool MultiPlugInHandler::Initialize(bool basicInformation)
{
    if (!mProcessor)
    {
        CLog::LogParts("process", CLog::kError, "Processor has not been initialized");
        return false;
    }
    bool result = InitializeWithOffset(0, basicInformation);
    if (mPreProcessorActive && mPreHandler != nullptr)
    {
        mPreHandler->SetEngineIdOffset(static_cast<std::uint32_t>(MainCount()));
        result = mPreHandler->Initialize(basicInformation) && result;
    }
    if (mPreHandler != nullptr)
    {
        const std::size_t count = mPreHandler->GetParameterInfos(ParameterDescriptor::kTargetPreProcessor).size();
        mPendingValues.Reserve(count);
        mPendingData.reserve(count);
        mPendingDataOrder.reserve(count);
    }
    return result;
}

bool MultiPlugInHandler::Terminate()
{
    const bool own = PlugInHandler::Terminate();
    if (own && mPreProcessorActive && mPreHandler != nullptr)
        return mPreHandler->Terminate();
    return false;
}

bool MultiPlugInHandler::SendToPreProcessor(const ParameterDescriptor& descriptor, float value)
{
    if (mPreHandler == nullptr || mPreHandler->GetProcessor() == nullptr)
        return false;
    std::uint32_t id = descriptor.mEngineParamId;
    if (id < mPreHandler->GetEngineIdOffset())
    {
        if (!descriptor.mSecondEngineParamId)
            return false;
        id = *descriptor.mSecondEngineParamId;
    }
    return mPreHandler->GetProcessor()->SetParameterValue(id - mPreHandler->GetEngineIdOffset(), value);
}

bool MultiPlugInHandler::SetParameterValue(const ParameterDescriptor& descriptor, float value)
{
    bool partial = true;
    if (descriptor.mTarget != ParameterDescriptor::kTargetPreProcessor)
        partial = mInitialized && mProcessor ? mProcessor->SetParameterValue(descriptor.mEngineParamId, value) : false;
    if (descriptor.mTarget == ParameterDescriptor::kTargetProcessor ||
        descriptor.mTarget == ParameterDescriptor::kTargetNotTransmitted)
        return partial;

    if (mPreProcessorActive)
        return SendToPreProcessor(descriptor, value) && partial;

    const auto key = static_cast<std::int32_t>(descriptor.mSecondEngineParamId ? *descriptor.mSecondEngineParamId
                                                                               : descriptor.mEngineParamId);
    if (mPreHandler != nullptr && descriptor.mSendToPreprocessorDuringTransition)
    {
        mPendingValues.Erase(key);
        return SendToPreProcessor(descriptor, value) && partial;
    }
    mPendingValues.Set(key, value);
    return partial;
}

Processor::IProcessor* MultiPlugInHandler::PreProcessorFor(std::int32_t engineId, std::uint32_t& processorId) const
{
    if (mPreHandler == nullptr || mPreHandler->GetProcessor() == nullptr)
        return nullptr;
    const std::int64_t local = static_cast<std::int64_t>(engineId) - mPreHandler->GetEngineIdOffset();
    const auto count =
        static_cast<std::int64_t>(mPreHandler->GetParameterInfos(ParameterDescriptor::kTargetPreProcessor).size());
    if (local < 0 || local >= count)
        return nullptr;
    processorId = static_cast<std::uint32_t>(local);
    return mPreHandler->GetProcessor();
}

bool MultiPlugInHandler::GetValue(std::int32_t engineId, float* value)
{
    if (engineId < MainCount())
        return PlugInHandler::GetValue(engineId, value);
    std::uint32_t id = 0;
    Processor::IProcessor* pre = PreProcessorFor(engineId, id);
    return pre != nullptr && pre->GetParameterValue(id, value);
}

bool MultiPlugInHandler::GetData(std::int32_t engineId, void* destination, std::uint32_t* length)
{
    if (engineId < MainCount())
        return PlugInHandler::GetData(engineId, destination, length);
    std::uint32_t id = 0;
    Processor::IProcessor* pre = PreProcessorFor(engineId, id);
    return pre != nullptr && pre->GetDataParameter(id, destination, length);
}

bool MultiPlugInHandler::SetData(std::int32_t engineId, const void* data, std::uint32_t* size)
{
    if (engineId < MainCount())
        return PlugInHandler::SetData(engineId, data, size);
    std::uint32_t id = 0;
    if (mPreProcessorActive)
    {
        Processor::IProcessor* pre = PreProcessorFor(engineId, id);
        return pre != nullptr && pre->SetDataParameter(id, data, size);
    }
    if (mPreHandler != nullptr && mTransitionForwardedIds.count(engineId) != 0)
    {
        if (mPendingData.erase(engineId) != 0)
            mPendingDataOrder.erase(std::remove(mPendingDataOrder.begin(), mPendingDataOrder.end(), engineId),
                                    mPendingDataOrder.end());
        Processor::IProcessor* pre = PreProcessorFor(engineId, id);
        return pre != nullptr && pre->SetDataParameter(id, data, size);
    }
    const std::uint32_t bytes = size != nullptr ? *size : 0;
    std::vector<std::uint8_t> copy(bytes);
    if (bytes > 0 && data != nullptr)
        std::memcpy(copy.data(), data, bytes);
    if (mPendingData.insert_or_assign(engineId, std::move(copy)).second)
        mPendingDataOrder.push_back(engineId);
    return true;
}

bool MultiPlugInHandler::IsPreProcessorId(std::int32_t engineId) const
{
    return engineId >= MainCount();
}

bool MultiPlugInHandler::SendParameterPacket(const ParameterChange& packet)
{
    if (packet.id < MainCount())
        return PlugInHandler::SendParameterPacket(packet);
    if (mPreProcessorActive)
        return mPreHandler != nullptr && mPreHandler->SendParameterPacket(packet);
    if (mPreHandler != nullptr && mTransitionForwardedIds.count(packet.id) != 0)
    {
        mPendingValues.Erase(packet.id);
        return mPreHandler->SendParameterPacket(packet);
    }
    mPendingValues.Set(packet.id, packet.value);
    return false;
}

std::optional<std::int32_t> MultiPlugInHandler::FindIdByName(const std::string& name) const
{
    if (!mPreProcessorActive || mPreHandler == nullptr)
        return std::nullopt;
    return mPreHandler->FindIdByName(name);
}

void MultiPlugInHandler::LinkSharedParameter(std::int32_t a, std::int32_t b)
{
    if (mPreProcessorActive && mPreHandler != nullptr)
        mPreHandler->LinkSharedParameter(a, b);
    else
        PlugInHandler::LinkSharedParameter(a, b);
}

PlugInHandler::SharedParameterLinks& MultiPlugInHandler::GetSharedParameterLinks()
{
    if (mPreProcessorActive && mPreHandler != nullptr)
        return mPreHandler->GetSharedParameterLinks();
    return PlugInHandler::GetSharedParameterLinks();
}

std::int32_t MultiPlugInHandler::GetPreProcessorValueCount(std::int32_t engineId) const
{
    if (mPreHandler == nullptr || mPreHandler->IsAllContinuous())
        return 0;
    const ParameterInfos& infos = mPreHandler->GetParameterInfos(ParameterDescriptor::kTargetPreProcessor);
    const auto found = infos.find(engineId);
    return found != infos.end() ? found->second.valueCount : 0;
}

void MultiPlugInHandler::SetPreProcessorActive(bool active)
{
    if (!active)
    {
        mPreProcessorActive = false;
        return;
    }
    mPreProcessorActive = mPreHandler != nullptr;
    if (mPreHandler == nullptr)
        return;
    Processor::IProcessor* pre = mPreHandler->GetProcessor();
    const std::uint32_t offset = mPreHandler->GetEngineIdOffset();
    const std::optional<std::int32_t> loading = mPreHandler->GetPresetLoadingId();
    if (pre != nullptr && loading)
        pre->SetParameterValue(static_cast<std::uint32_t>(*loading) - offset, 1.0f);
    if (pre != nullptr)
        for (const PendingValueList::Entry& entry : mPendingValues.Entries())
            pre->SetParameterValue(static_cast<std::uint32_t>(entry.first) - offset, entry.second);
    mPendingValues.Clear();
    for (const std::int32_t key : mPendingDataOrder)
    {
        auto found = mPendingData.find(key);
        if (pre == nullptr || found == mPendingData.end())
            continue;
        std::uint32_t size = static_cast<std::uint32_t>(found->second.size());
        pre->SetDataParameter(static_cast<std::uint32_t>(key) - offset, found->second.data(), &size);
    }
    mPendingData.clear();
    mPendingDataOrder.clear();
    if (pre != nullptr && loading)
        pre->SetParameterValue(static_cast<std::uint32_t>(*loading) - offset, 0.0f);
}

void MultiPlugInHandler::AddTransitionForwardedId(std::int32_t engineId)
{
    mTransitionForwardedIds.insert(engineId);
}

void MultiPlugInHandler::AddTransitionTrigger(std::int32_t engineId)
{
    if (engineId < MainCount())
        PlugInHandler::AddTransitionTrigger(engineId);
    else if (mPreHandler != nullptr)
        mPreHandler->AddTransitionTrigger(engineId);
}

// ---------------------------------------------------------------------------
// Creation

std::unique_ptr<PlugInHandler> CreateMultiPlugInHandler(const std::string& name, std::int32_t instrumentIndex,
                                                        const ProcessorFactories& factories,
                                                        std::unique_ptr<PrePlugInHandler>& sharedPreHandler,
                                                        IPerformanceManager* performanceManager)
{
    auto handler = std::make_unique<MultiPlugInHandler>(name, instrumentIndex, factories.second, performanceManager);
    if (sharedPreHandler)
    {
        handler->SetPreProcessorHandler(sharedPreHandler.get());
        return handler;
    }
    sharedPreHandler = std::make_unique<PrePlugInHandler>(name, instrumentIndex, factories.first, performanceManager);
    handler->SetPreProcessorHandler(sharedPreHandler.get());
    handler->SetPreProcessorActive(true);
    return handler;
}
} // namespace Quilvane::WrapperLib
