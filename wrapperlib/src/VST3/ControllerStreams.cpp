// The audio streams of the processors: each stream parameter of an instrument
// names a stream id, and binding hands the parameter (and through it the
// engine) the address of the slot's stream buffer of that id.

#include "VST3/BaseController.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Processing/PlugInsManager.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::int32_t kSourceEngine = 3;

/** The descriptor of a slot-free id in its list, or null. */
const ParameterDescriptor* FindStreamDescriptor(const ParameterDescriptors& set, std::uint32_t slotFreeId)
{
    const std::uint32_t index = slotFreeId & ~kInternalParamFlag;
    const auto& list = IsInternalParamId(slotFreeId) ? set.mInternalParamDescriptors : set.mVstParamDescriptors;
    return index < list.size() ? &list[index] : nullptr;
}

/** The descriptor set of an instrument; an unknown one has no streams. */
const ParameterDescriptors* StreamsOf(std::int32_t instrumentId)
{
    if (instrumentId <= 0)
        return nullptr;
    return InstrumentParamDescArray::GetInstance()->FindDescriptorSet(static_cast<std::uint32_t>(instrumentId));
}

/** Calls `fn(instrument, slot)` for slot 0, then for each further slot of the
    plug-ins manager whose record holds an instrument. */
template <class Fn>
void ForEachStreamSlot(const std::array<SlotRecord, BaseController::kSlotCount>& records, const PlugInsManager* manager,
                       Fn&& fn)
{
    fn(records[0].mInstrumentIndex, 0);
    const std::size_t slots =
        std::min<std::size_t>(manager != nullptr ? manager->GetSlotCount() : 0, BaseController::kSlotCount);
    for (std::size_t slot = 1; slot < slots; ++slot)
        if (records[slot].mInstrumentIndex != 0)
            fn(records[slot].mInstrumentIndex, static_cast<std::int32_t>(slot));
}
} // namespace

void BaseController::BindSlotStreams(std::int32_t instrumentId, std::int32_t slot)
{
    const ParameterDescriptors* set = StreamsOf(instrumentId);
    if (set == nullptr || slot < 0 || slot >= kSlotCount)
        return;
    const std::vector<FeedbackQueueEntry>* buffers =
        mProcessDataManager != nullptr
            ? &mProcessDataManager->GetSlotQueues(static_cast<std::uint32_t>(slot)).mFeedbackQueues
            : nullptr;
    std::vector<std::int32_t> usedIds;
    for (const std::uint32_t slotFreeId : set->mStreamParams)
    {
        const ParameterDescriptor* descriptor = FindStreamDescriptor(*set, slotFreeId);
        if (descriptor == nullptr)
        {
            CLog::LogParts("parameters", CLog::kError, "Can't send engine value to controller: param ", slotFreeId,
                           " doesn't exist in slot ", slot);
            return;
        }
        const std::int32_t streamId = descriptor->mStreamId;
        if (std::find(usedIds.begin(), usedIds.end(), streamId) != usedIds.end())
            throw CException("Multiple streams define the same id for their \"stream\" attribute.", "BaseController",
                             __LINE__);
        usedIds.push_back(streamId);

        const std::uint32_t id = ParamIdInSlot(slotFreeId, static_cast<std::uint32_t>(slot));
        std::uint32_t size = 0;
        const std::uint8_t* data = nullptr;
        GetInternalParamDataNoFlag(id, size, data);
        if (buffers == nullptr || streamId < 0 || static_cast<std::size_t>(streamId) >= buffers->size())
            continue;
        const SampleFifo* buffer = (*buffers)[static_cast<std::size_t>(streamId)].mRing.get();
        // The parameter's own data holds the address at once; the road of a value
        // stores it again and carries it to the engine, which writes into the
        // buffer.
        if (data != nullptr && size >= sizeof buffer)
            std::memcpy(const_cast<std::uint8_t*>(data), &buffer, sizeof buffer);
        SetParamData(kSourceEngine, id, ParamValue(&buffer, sizeof buffer));
    }
}

void BaseController::UnbindSlotStreams(std::int32_t instrumentId, std::int32_t slot)
{
    const ParameterDescriptors* set = StreamsOf(instrumentId);
    if (set == nullptr || slot < 0 || slot >= kSlotCount)
        return;
    const std::uint8_t none[8] = {};
    for (const std::uint32_t slotFreeId : set->mStreamParams)
        if (FindStreamDescriptor(*set, slotFreeId) != nullptr)
            SetParamData(kSourceEngine, ParamIdInSlot(slotFreeId, static_cast<std::uint32_t>(slot)),
                         ParamValue(none, sizeof none));
}

void BaseController::PrepareStreamsForRate(float rate)
{
    if (mProcessDataManager == nullptr)
        return;
    for (std::uint32_t list = 0; list < ProcessDataManager::kSlotIndexCount; ++list)
        for (FeedbackQueueEntry& stream : mProcessDataManager->GetSlotQueues(list).mFeedbackQueues)
            stream.mRing->SetSampleRate(rate);
    ForEachStreamSlot(mSlot, mPlugInsManager.get(),
                      [this](std::int32_t instrument, std::int32_t slot) { BindSlotStreams(instrument, slot); });
}

void BaseController::UnbindAllSlotStreams()
{
    ForEachStreamSlot(mSlot, mPlugInsManager.get(),
                      [this](std::int32_t instrument, std::int32_t slot) { UnbindSlotStreams(instrument, slot); });
}
} // namespace Quilvane::WrapperLib
