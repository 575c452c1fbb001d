#include "EngineHost.h"

#include "DenormalFlush.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace Quilvane
{
namespace EngineDriver
{
namespace
{
using namespace Processor;

/** A NUL-terminated text of at most `size` bytes at `offset` in an object. */
std::string TextAt(const void* object, size_t offset, size_t size)
{
    const char* text = static_cast<const char*>(object) + offset;
    return std::string(text, strnlen(text, size));
}

const char* LevelName(int32_t type)
{
    switch (type)
    {
    case IProcessorHandler::kLogWarning:
        return "warning";
    case IProcessorHandler::kLogError:
        return "error";
    default:
        return "notice";
    }
}

/** What this host supplies at most: output channels, auxiliary buffers (the
    block record's limit) and per-part note lists. */
constexpr int32_t kMaxChannels = 64;
constexpr int32_t kMaxAuxiliaryBuffers = 255;
constexpr int32_t kMaxParts = 256;

/** The tempo of the transport this host reports. */
constexpr float kDefaultTempo = 120.0f;
} // namespace

MidiRecord MakeMidiMessage(uint8_t status, uint8_t data1, uint8_t data2)
{
    MidiRecord record{};
    record.bytes[0] = status;
    record.bytes[1] = data1;
    record.bytes[2] = data2;
    record.length = 3;
    return record;
}

void StderrProcessorHandler::Log(const char* text, int32_t type)
{
    std::fprintf(stderr, "[external] %s: %s\n", LevelName(type), text != nullptr ? text : "");
}

void StderrProcessorHandler::DumpData(const void*, uint64_t size)
{
    std::fprintf(stderr, "[external] notice: processor data dump of %llu bytes not kept\n",
                 static_cast<unsigned long long>(size));
}

EngineHost::EngineHost() = default;

EngineHost::~EngineHost()
{
    DestroyProcessor();
    mFactory.reset();
}

void EngineHost::DestroyProcessor()
{
    // A new processor must be prepared before it renders.
    mSliceSize = 0;
    mSampleRate = 0.0f;
    if (mProcessor == nullptr)
        return;
    mProcessor->Terminate();
    // The processor's deleting destructor frees it inside its own library.
    mProcessor.reset();
}

bool EngineHost::Fail(std::string message)
{
    mError = std::move(message);
    return false;
}

bool EngineHost::Load(const std::string& path)
{
    DestroyProcessor();
    mFactory.reset();
    if (!mLibrary.Load(path.c_str(), false))
        return Fail("cannot open " + path + ": " + mLibrary.GetLastError());
    auto entry = reinterpret_cast<GetProcessorFactoryFunction>(mLibrary.GetSymbol("GetProcessorFactory", false));
    if (entry == nullptr)
        return Fail("no GetProcessorFactory in " + path + ": " + mLibrary.GetLastError());
    mFactory.reset(entry());
    if (mFactory == nullptr)
        return Fail("GetProcessorFactory of " + path + " gave no factory");
    return true;
}

int32_t EngineHost::GetFactoryLevel() const
{
    return mFactory->GetInterfaceLevel();
}

std::string EngineHost::GetVersion() const
{
    return TextAt(mFactory.get(), kFactoryVersionOffset, kFactoryTextSize);
}

std::string EngineHost::GetVendor() const
{
    return TextAt(mFactory.get(), kFactoryVendorOffset, kFactoryTextSize);
}

std::string EngineHost::GetProductName() const
{
    return TextAt(mFactory.get(), kFactoryNameOffset, kFactoryTextSize);
}

bool EngineHost::CreateProcessor()
{
    DestroyProcessor();
    mParameters.clear();
    if (mFactory == nullptr)
        return Fail("no processor library loaded");
    if (mFactory->GetInterfaceLevel() < static_cast<int32_t>(kMinInterfaceLevel))
        return Fail("processor interface level " + std::to_string(mFactory->GetInterfaceLevel()) + " is older than " +
                    std::to_string(kMinInterfaceLevel));
    // A factory of level 8 or 9 makes processors with the level-9 slot table.
    mProcessor.reset(static_cast<IProcessor_V9*>(mFactory->CreateProcessor()));
    if (mProcessor == nullptr)
        return Fail("CreateProcessor gave no processor");
    if (!mProcessor->Initialize(&mHandler))
        return Fail("Initialize failed");

    const uint32_t count = mProcessor->GetParameterCount();
    mParameters.reserve(count);
    for (uint32_t index = 0; index < count; ++index)
    {
        // The record as the plug-in prepares it, with its defaults.
        ParameterInfoRecord record{};
        record.maximum = 1.0f;
        record.kind = ParameterInfoRecord::kValueParameter;
        uint32_t id = index;
        if (!mProcessor->GetParameterInfoWithId(index, &id, &record))
        {
            mParameters.clear();
            return Fail("ERROR : Processor Parameters info can not be accessed for idx " + std::to_string(index));
        }
        ParameterDescription description;
        description.id = id;
        description.name = TextAt(record.name, 0, sizeof(record.name));
        description.minimum = record.minimum;
        description.maximum = record.maximum;
        description.isData = record.kind == ParameterInfoRecord::kDataParameter;
        description.dataSize = record.dataSize;
        mParameters.push_back(std::move(description));
    }
    return true;
}

uint32_t EngineHost::GetProcessorLevel() const
{
    return mProcessor->GetLevel();
}

uint32_t EngineHost::GetParameterCount() const
{
    return mProcessor->GetParameterCount();
}

const Info_V6& EngineHost::GetInfo() const
{
    return *mProcessor->GetInfoV6();
}

uint32_t EngineHost::GetSliceSize(float sampleRate)
{
    return mProcessor->GetSliceSize(sampleRate);
}

bool EngineHost::AcceptsSampleRate(float sampleRate)
{
    const Info_V6& info = GetInfo();
    // Only a level-9 host reads the record's sample-rate range.
    if (mProcessor->GetLevel() >= 9 && !(sampleRate >= info.minSampleRate && sampleRate <= info.maxSampleRate))
        return false;
    const uint32_t slice = GetSliceSize(sampleRate);
    return slice > 0 && slice <= kMaxSliceSize;
}

bool EngineHost::Prepare(float sampleRate)
{
    // Until this preparation has succeeded the processor does not render.
    mSliceSize = 0;
    if (mProcessor == nullptr)
        return Fail("no processor");
    if (!AcceptsSampleRate(sampleRate))
    {
        char range[96];
        std::snprintf(range, sizeof(range), "%g Hz refused (the processor accepts %g to %g Hz)", sampleRate,
                      GetInfo().minSampleRate, GetInfo().maxSampleRate);
        return Fail(range);
    }
    const uint32_t slice = GetSliceSize(sampleRate);

    // The slice size goes back into the record the processor object points to
    // at its fixed offset, as the plug-in writes it.
    Info_V6* record = nullptr;
    std::memcpy(&record, reinterpret_cast<const char*>(mProcessor.get()) + kProcessorInfoV6Offset, sizeof(record));
    if (record == nullptr)
        return Fail("the processor has no information record");
    if (record->outputCount < 1 || record->outputCount > kMaxChannels || record->auxiliaryCount < 0 ||
        record->auxiliaryCount > kMaxAuxiliaryBuffers || record->partCount < 0 || record->partCount > kMaxParts)
        return Fail("the processor's record asks for " + std::to_string(record->outputCount) + " outputs, " +
                    std::to_string(record->auxiliaryCount) + " auxiliary buffers and " +
                    std::to_string(record->partCount) + " parts");
    record->sliceSize = static_cast<int32_t>(slice);

    if (!mProcessor->SetupProcessing(&sampleRate))
        return Fail("SetupProcessing failed");

    mSampleRate = sampleRate;
    mSliceSize = slice;
    mFramePosition = 0;
    const Info_V6& info = *record;
    mOutputs.assign(static_cast<size_t>(info.outputCount), std::vector<float>(slice, 0.0f));
    mAuxiliary.assign(static_cast<size_t>(info.auxiliaryCount), std::vector<float>(slice, 0.0f));
    mOutputPointers.clear();
    for (auto& buffer : mOutputs)
        mOutputPointers.push_back(buffer.data());
    mAuxiliaryPointers.clear();
    for (auto& buffer : mAuxiliary)
        mAuxiliaryPointers.push_back(buffer.data());
    mPartNotes.assign(static_cast<size_t>(info.partCount), PartNotes{});
    mPartPointers.clear();
    for (auto& notes : mPartNotes)
        mPartPointers.push_back(&notes);
    mParameterOut.assign(kParameterOutCapacity, ParameterChange{});
    mParameterOutCount = 0;

    mData = QuilvaneProcessData{};
    mData.header = HostTransportHeader{1, sampleRate, kDefaultTempo, 1};
    mData.outputs = mOutputPointers.data();
    mData.inputs = nullptr;
    mData.inputCount = 0;
    mData.outputCount = static_cast<uint32_t>(mOutputPointers.size());
    mData.frameCount = slice;
    mData.parametersOut.records = mParameterOut.data();
    mData.auxiliaryBuffers = mAuxiliaryPointers.data();
    mData.auxiliaryCount = static_cast<uint32_t>(mAuxiliaryPointers.size());
    // An offline render with the transport playing at the default tempo.
    mData.offline = 1;
    mData.sampleRate = sampleRate;
    mData.tempo = kDefaultTempo;
    mData.playing = 1;
    mData.parts = mPartPointers.empty() ? nullptr : mPartPointers.data();
    mData.partCount = static_cast<uint32_t>(mPartPointers.size());
    return true;
}

bool EngineHost::ProcessSlice(const ParameterChange* parameters, uint32_t parameterCount, const MidiRecord* midi,
                              uint32_t midiCount)
{
    if (mSliceSize == 0)
        return false;
    const ScopedDenormalFlush flushDenormals;
    IProcessor_V9& processor = *mProcessor;

    processor.ClearEvents();
    for (uint32_t i = 0; i < parameterCount; ++i)
    {
        if (parameters[i].id == -1)
            std::fputs("Trying to send param id -1 to engine\n", stderr);
        else
            processor.SetParameterValue(static_cast<uint32_t>(parameters[i].id), parameters[i].value);
    }
    processor.ParametersDelivered();
    for (uint32_t i = 0; i < midiCount; ++i)
        processor.QueueMidiMessage(&midi[i]);

    mData.midiIn = {midiCount, midi};
    mData.parametersIn = {parameterCount, parameters};
    mData.songPosition = static_cast<float>(static_cast<double>(mFramePosition) / mSampleRate * (kDefaultTempo / 60.0));
    const bool rendered = processor.Process(&mData);
    mFramePosition += mSliceSize;
    mMidiOut += mData.midiOut.count;

    const ParameterChange* changes = nullptr;
    int32_t changeCount = 0;
    if (processor.TakeParameterChanges(&changes, &changeCount) && changes != nullptr)
    {
        for (int32_t i = 0; i < changeCount; ++i)
        {
            if (mParameterOutCount == kParameterOutCapacity)
            {
                mBlockParametersLost += static_cast<uint64_t>(changeCount - i);
                break;
            }
            mParameterOut[mParameterOutCount++] = changes[i];
            ++mParameterChangesOut;
        }
    }
    mData.parametersOut.count = mParameterOutCount;
    return rendered;
}

bool EngineHost::SendDataParameter(uint32_t id, const void* bytes, uint32_t size)
{
    if (!mProcessor)
        return false;
    uint32_t answeredSize = size;
    return mProcessor->SetDataParameter(id, bytes, &answeredSize);
}

bool EngineHost::IsProcessorBusy()
{
    return mProcessor && mProcessor->IsBusy();
}

void EngineHost::EndBlock()
{
    if (mSliceSize == 0)
        return;
    IProcessor_V9& processor = *mProcessor;
    const DataPacket* packets = nullptr;
    int32_t packetCount = 0;
    if (processor.TakeDataPackets(&packets, &packetCount) && packetCount > 0)
        mDataPacketsOut += static_cast<uint64_t>(packetCount);
    mData.dataOut = {static_cast<uint32_t>(packetCount > 0 ? packetCount : 0), packets};
    const MidiRecord* midi = nullptr;
    int32_t midiCount = 0;
    if (processor.TakeMidiOutput(&midi, &midiCount) && midiCount > 0)
        mMidiOut += static_cast<uint64_t>(midiCount);

    // The block's parameter changes have been read: the array starts over.
    mParameterOutCount = 0;
    mData.parametersOut.count = 0;
    if (mBlockParametersLost > 0)
    {
        std::fprintf(stderr, "Failed to push parameters from engine, queue is full. %llu packets lost.\n",
                     static_cast<unsigned long long>(mBlockParametersLost));
        mParameterChangesLost += mBlockParametersLost;
        mBlockParametersLost = 0;
    }

    if (processor.IsBusy())
        processor.RunPendingCommands();
}
} // namespace EngineDriver
} // namespace Quilvane
