#include "Processing/ProcessDataWithBuffers.h"

#include "Memory/FreshPages.h"

#include <new>
#include <type_traits>

namespace Quilvane::WrapperLib
{
using Capacity = ProcessDataCapacity;

// The lists live in fresh anonymous pages: they read as zeros and take memory
// only where a block has written entries (most blocks fill a few of the 16,384
// parameter entries, and a record is held per slot and per rebuffering stage).
ProcessDataWithBuffers::Block* ProcessDataWithBuffers::MapBlock()
{
    static_assert(std::is_trivially_default_constructible_v<Block> && std::is_trivially_destructible_v<Block>,
                  "the record's lists are plain values that start as zeros");
    return ::new (MapFreshPages(sizeof(Block))) Block;
}

void ProcessDataWithBuffers::UnmapBlock::operator()(Block* block) const noexcept
{
    UnmapFreshPages(block, sizeof(Block));
}

void InitialiseProcessData(QuilvaneProcessData& record)
{
    record = QuilvaneProcessData{};
    record.header.sampleRate = 44100.0f;
    record.header.tempo = 120.0f;
    record.sampleRate = 44100.0f;
    record.tempo = 120.0f;
}

ProcessDataWithBuffers::ProcessDataWithBuffers() : mBlock(MapBlock())
{
    InitialiseProcessData(*this);
    RestoreOwnLists();
}

ProcessDataWithBuffers::~ProcessDataWithBuffers() = default;

MidiRecord* ProcessDataWithBuffers::MidiInputStorage()
{
    return mBlock->mMidiInput;
}

MidiRecord* ProcessDataWithBuffers::MidiOutputStorage()
{
    return mBlock->mMidiOutput;
}

ParameterChange* ProcessDataWithBuffers::ParameterInputStorage()
{
    return mBlock->mParameterInput;
}

ParameterChange* ProcessDataWithBuffers::ParameterOutputStorage()
{
    return mBlock->mParameterOutput;
}

DataPacket* ProcessDataWithBuffers::DataInputStorage()
{
    return mBlock->mDataInput;
}

MidiRecord* ProcessDataWithBuffers::SlotMidiOutputStorage(std::uint32_t list)
{
    return mBlock->mSlotMidiOutput[list];
}

PartNotes* ProcessDataWithBuffers::SlotMidiOutputList(std::uint32_t list)
{
    return &mBlock->mSlotLists[list];
}

namespace
{
template <class List, class Entry>
bool AppendEntry(List& list, std::uint32_t capacity, const Entry& entry)
{
    if (list.count >= capacity || list.records == nullptr)
        return false;
    const_cast<Entry*>(list.records)[list.count++] = entry;
    return true;
}
} // namespace

bool AppendMidi(Processor::RecordList<const MidiRecord>& list, std::uint32_t capacity, const MidiRecord& entry)
{
    return AppendEntry(list, capacity, entry);
}

bool AppendParameter(Processor::RecordList<const ParameterChange>& list, std::uint32_t capacity,
                     const ParameterChange& entry)
{
    return AppendEntry(list, capacity, entry);
}

bool AppendParameter(Processor::RecordList<ParameterChange>& list, std::uint32_t capacity, const ParameterChange& entry)
{
    return AppendEntry(list, capacity, entry);
}

bool AppendSlotMidi(PartNotes& list, std::uint32_t capacity, const MidiRecord& entry)
{
    if (list.count < 0 || static_cast<std::uint32_t>(list.count) >= capacity || list.records == nullptr)
        return false;
    const_cast<MidiRecord*>(list.records)[list.count++] = entry;
    return true;
}

MidiRecord MakeMidiRecord(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::int32_t sampleOffset)
{
    MidiRecord record{};
    record.bytes[0] = status;
    record.bytes[1] = data1;
    record.bytes[2] = data2;
    record.sampleOffset = sampleOffset;
    record.length = 3;
    return record;
}
} // namespace Quilvane::WrapperLib
