// The handler's processing path: set-up for a sample rate and a host block
// size, and the per-block call that feeds the processor through the
// rebufferizer. Process and the callbacks run on the thread that processes
// the slot: they take no lock, allocate nothing and write no log line; what
// goes wrong there is counted and reported later (ReportProcessingDiagnostics).

#include "DenormalFlush.h"
#include "Processing/PlugInHandler.h"

#include "CLog.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Quilvane::WrapperLib
{
namespace
{
/** What the value callback needs: the processor and the engine id offset. */
struct ValueContext
{
    Processor::IProcessor* mProcessor;
    std::uint32_t mEngineIdOffset;
};

/** What the render callback needs. */
struct RenderContext
{
    std::uint32_t mEngineIdOffset;
    Processor::IProcessor_V2* mProcessor;
    ProcessingDiagnostics* mDiagnostics;
    /** The x87 unit checked once for the block's slices: each slice's scope leaves it as
        it found it, and the rebufferizer between them has no x87 instruction. */
    bool mX87AtDefaults;
};

float ProcessorValue(void* context, std::int32_t engineId)
{
    const auto& values = *static_cast<const ValueContext*>(context);
    float value = 0.0f;
    const std::uint32_t id = static_cast<std::uint32_t>(engineId) - values.mEngineIdOffset;
    return values.mProcessor->GetParameterValue(id, &value) ? value : 0.0f;
}

/** The render entry of each interface generation. */
template <int Level>
std::int32_t RenderEntry(Processor::IProcessor_V2& processor, QuilvaneProcessData* slice)
{
    if constexpr (Level == 2)
        return processor.ProcessLevel2(slice);
    else if constexpr (Level == 3)
        return static_cast<Processor::IProcessor_V3&>(processor).ProcessLevel3(slice);
    else if constexpr (Level <= 5)
        return static_cast<Processor::IProcessor_V4&>(processor).ProcessLevel4(slice);
    else if constexpr (Level <= 7)
        return static_cast<Processor::IProcessor_V6&>(processor).ProcessLevel6(slice);
    else
        return static_cast<Processor::IProcessor_V8&>(processor).Process(slice) ? 1 : 0;
}

/** One slice: its parameter values and MIDI, the render call, and the
    processor's parameter changes into the slice record. */
template <int Level>
std::int32_t RenderSlice(void* context, QuilvaneProcessData* slice)
{
    const auto& render = *static_cast<const RenderContext*>(context);
    Processor::IProcessor_V2& processor = *render.mProcessor;
    ScopedDenormalFlush flush(render.mX87AtDefaults);
    // The render entry of these generations reads the given bits: it runs in this
    // scope's environment and need not open a scope of its own.
    if constexpr (Level >= 8)
        slice->renderReport |= Processor::kRenderGivenFlushing;
    else
    {
        // The render entries of these generations render one slice a call.
        slice->renderReport &= ~(Processor::kRestSlicesLargest << Processor::kRenderGivenRestSlicesShift);
    }

    processor.ClearEvents();
    for (std::uint32_t index = 0; index < slice->parametersIn.count; ++index)
    {
        const ParameterChange& change = slice->parametersIn.records[index];
        if (change.id == -1)
        {
            render.mDiagnostics->Note(ProcessingDiagnostics::kParamIdMinusOne);
            continue;
        }
        if (static_cast<std::int64_t>(change.id) < static_cast<std::int64_t>(render.mEngineIdOffset))
            continue;
        processor.SetParameterValue(static_cast<std::uint32_t>(change.id) - render.mEngineIdOffset, change.value);
    }
    processor.ParametersDelivered();
    for (std::uint32_t index = 0; index < slice->midiIn.count; ++index)
        processor.QueueMidiMessage(&slice->midiIn.records[index]);

    const std::int32_t result = RenderEntry<Level>(processor, slice);

    slice->parametersOut.count = 0;
    const ParameterChange* changes = nullptr;
    std::int32_t count = 0;
    if (processor.TakeParameterChanges(&changes, &count) && slice->parametersOut.records != nullptr &&
        changes != nullptr && count > 0)
    {
        for (std::int32_t index = 0; index < count; ++index)
        {
            ParameterChange change = changes[index];
            change.id = static_cast<std::int32_t>(static_cast<std::uint32_t>(change.id) + render.mEngineIdOffset);
            if (!AppendParameter(slice->parametersOut, ProcessDataCapacity::kParameterOutput, change))
            {
                render.mDiagnostics->Note(ProcessingDiagnostics::kParameterOutputLost, count - index);
                break;
            }
        }
    }
    return result;
}

Rebufferizer::RenderCallback RenderCallbackOfLevel(std::int32_t level)
{
    // Levels 8 and 9 share one render entry (Process), so they share one callback: a
    // second one would be the same code, which the compiler's identical-code folding may turn
    // into a jump to the first.
    static constexpr Rebufferizer::RenderCallback kCallbacks[] = {&RenderSlice<2>, &RenderSlice<3>, &RenderSlice<4>,
                                                                  &RenderSlice<5>, &RenderSlice<6>, &RenderSlice<7>,
                                                                  &RenderSlice<8>, &RenderSlice<8>};
    return level >= 2 && level <= 9 ? kCallbacks[level - 2] : nullptr;
}

/** Marks the handler as processing for the scope of one block. Only the thread that holds the
    slot's processing lock writes the depth, so a load and a store take the place of a
    read-modify-write (a locked instruction each, twice a block); the callbacks that read it on
    that thread see its own stores, and another thread's read is no more ordered than before. */
class ProcessingScope
{
public:
    explicit ProcessingScope(std::atomic<int>& depth) : mDepth(depth)
    {
        mDepth.store(mDepth.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    ~ProcessingScope() { mDepth.store(mDepth.load(std::memory_order_relaxed) - 1, std::memory_order_release); }
    ProcessingScope(const ProcessingScope&) = delete;
    ProcessingScope& operator=(const ProcessingScope&) = delete;

private:
    std::atomic<int>& mDepth;
};
} // namespace

Processor::IProcessor_V2* PlugInHandler::ProcessorV2() const
{
    return static_cast<Processor::IProcessor_V2*>(mProcessor.get());
}

bool PlugInHandler::SetUpProcessing(const float* sampleRate)
{
    if (!mInitialized || !mProcessor)
    {
        CLog::LogParts("init", CLog::kError, "PlugInHandler : audio engine not yet initialized");
        return false;
    }
    if (sampleRate == nullptr)
        return false;
    ReportProcessingDiagnostics();

    const std::int32_t level = mInfo.interfaceLevel;
    if (level >= 2)
    {
        const std::uint32_t slice = ProcessorV2()->GetSliceSize(*sampleRate);
        if (level >= 4 && level <= 9)
        {
            mInfo.sliceSize = static_cast<std::int32_t>(slice);
            WriteInfoBack();
        }
        if (slice > kMaxSliceSize)
        {
            CLog::LogParts("process", CLog::kError, "New buffer size (", slice, ") is bigger than max allowed (",
                           kMaxSliceSize + 1, ")");
            return false;
        }
        mRebufferizer.SetSliceSize(slice);
        CLog::LogParts("process", CLog::kNotice, "Changed rebufferized buffer size to ", slice, " samples");
    }
    CLog::LogParts("process", CLog::kNotice, "SetUpProcessing to audio engine, samplerate=", *sampleRate);
    return mProcessor->SetupProcessing(sampleRate);
}

void PlugInHandler::WriteInfoBack()
{
    const std::int32_t level = mInfo.interfaceLevel;
    char* object = reinterpret_cast<char*>(mProcessor.get());
    // The first seven fields: the plain level-4 record inside each generation.
    auto copyFirstSeven = [this](Processor::Info_V4& to) { to = static_cast<const Processor::Info_V4&>(mInfo); };
    if (level == 4)
    {
        // Records of these generations sit at fixed places in the processor.
        Processor::Info_V4 record{};
        std::memcpy(&record, object + Processor::kProcessorInfoV4Offset, sizeof(record));
        copyFirstSeven(record);
        std::memcpy(object + Processor::kProcessorInfoV4Offset, &record, sizeof(record));
    }
    else if (level == 5)
    {
        Processor::InfoRecord_V5 record{};
        std::memcpy(&record, object + Processor::kProcessorInfoV5Offset, sizeof(record));
        copyFirstSeven(record);
        record.infoFlag = mInfo.infoFlag;
        std::memcpy(object + Processor::kProcessorInfoV5Offset, &record, sizeof(record));
    }
    else if (level >= 6 && level <= 9)
    {
        Processor::Info_V6* full = static_cast<Processor::IProcessor_V6&>(*mProcessor).GetInfoV6();
        if (full == nullptr)
            return;
        copyFirstSeven(*full);
        full->infoFlag = mInfo.infoFlag;
        full->partCount = mInfo.partCount;
        if (level == 9)
        {
            full->minSampleRate = mInfo.minSampleRate;
            full->maxSampleRate = mInfo.maxSampleRate;
        }
    }
}

bool PlugInHandler::SetHostBlockSize(const HostBlockSize& blockSize)
{
    if (blockSize.mSize <= kLargestHostBlock || !blockSize.mFixed)
    {
        mRebufferizer.SetFixedHostBlockSize(blockSize.mSize, blockSize.mFixed);
        return true;
    }
    mRebufferizer.SetFixedHostBlockSize(mRebufferizer.GetFixedHostBlockSize(), false);
    return false;
}

void PlugInHandler::Reset()
{
    mRebufferizer.Reset();
}

std::int32_t PlugInHandler::ProcessPreProcessor(QuilvaneProcessData&)
{
    return 0;
}

std::int32_t PlugInHandler::Process(QuilvaneProcessData& record)
{
    mHandedOutSilence = false;
    if (!mInitialized || !mProcessor)
        return 0;
    const std::int32_t level = mInfo.interfaceLevel;
    if (level > 9)
        return 0;
    ProcessingScope processing(mProcessingDepth);
    if (level <= 1)
    {
        ScopedDenormalFlush flush;
        return mProcessor->ProcessLevel1(&record);
    }

    // A host promises a fixed block size but may still send a shorter block
    // (at the end of a render, after a loop point): it is processed, and from
    // then on the output takes the one-slice delay.
    if (mRebufferizer.IsFixedHostBlockSize() && record.frameCount != mRebufferizer.GetFixedHostBlockSize())
        mDiagnostics.Note(ProcessingDiagnostics::kBlockSizeMismatch, 1, mRebufferizer.GetFixedHostBlockSize(),
                          record.frameCount);

    Processor::IProcessor_V2& processor = *ProcessorV2();
    const std::uint32_t offset = mRebufferizer.GetEngineIdOffset();
    if (record.dataIn.records != nullptr)
    {
        for (std::uint32_t index = 0; index < record.dataIn.count; ++index)
        {
            const DataPacket& packet = record.dataIn.records[index];
            if (static_cast<std::int64_t>(packet.id) < static_cast<std::int64_t>(offset))
                continue;
            std::uint32_t size = static_cast<std::uint32_t>(
                std::clamp<std::int64_t>(packet.size, 0, std::numeric_limits<std::uint32_t>::max()));
            processor.SetDataParameter(static_cast<std::uint32_t>(packet.id) - offset, packet.data, &size);
        }
    }

    ValueContext values{mProcessor.get(), offset};
    RenderContext render{offset, &processor, &mDiagnostics, ScopedDenormalFlush::X87AtDefaults()};
    const std::int32_t result =
        mRebufferizer.Process(record, &values, &ProcessorValue, &render, RenderCallbackOfLevel(level)) ? 1 : 0;
    mHandedOutSilence = result != 0 && mRebufferizer.HandedOutSilence();

    const DataPacket* packets = nullptr;
    std::int32_t packetCount = 0;
    if (processor.TakeDataPackets(&packets, &packetCount))
    {
        record.dataOut.records = packets;
        record.dataOut.count = packets != nullptr && packetCount > 0 ? static_cast<std::uint32_t>(packetCount) : 0;
        if (offset != 0)
        {
            // The entries belong to the processor; their ids are moved into
            // the handler's id space where they lie.
            auto* entries = const_cast<DataPacket*>(packets);
            for (std::uint32_t index = 0; index < record.dataOut.count; ++index)
                entries[index].id = static_cast<std::int32_t>(static_cast<std::uint32_t>(entries[index].id) + offset);
        }
    }

    if (mInfo.infoFlag)
        return result;

    // MIDI output handed out after the block, behind what the slices returned.
    const MidiRecord* midi = nullptr;
    std::int32_t midiCount = 0;
    if (processor.TakeMidiOutput(&midi, &midiCount) && record.midiOut.records != nullptr && midi != nullptr &&
        midiCount > 0)
    {
        for (std::int32_t index = 0; index < midiCount; ++index)
        {
            if (!AppendMidi(record.midiOut, ProcessDataCapacity::kMidiOutput, midi[index]))
            {
                mDiagnostics.Note(ProcessingDiagnostics::kMidiOutputLost, midiCount - index);
                break;
            }
        }
    }
    return result;
}
} // namespace Quilvane::WrapperLib
