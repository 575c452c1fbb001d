#pragma once
// The block record of one processor slot together with the one buffer block
// that holds its lists. The host side fills such a record before a block, the
// processor reads and writes it, and the host side empties it afterwards; the
// record is built once and reused for every block, so nothing is allocated
// while processing.

#include "QuilvaneProcessData.h"

#include <cstdint>
#include <memory>

namespace Quilvane::WrapperLib
{
using Processor::DataPacket;
using Processor::MidiRecord;
using Processor::ParameterChange;
using Processor::PartNotes;
using Processor::QuilvaneProcessData;

/** How many entries each list of a block record can hold. */
struct ProcessDataCapacity
{
    static constexpr std::uint32_t kMidiInput = 1024;
    static constexpr std::uint32_t kMidiOutput = 1024;
    static constexpr std::uint32_t kSlotMidiOutputLists = 4;
    static constexpr std::uint32_t kSlotMidiOutput = 1024;
    /** Room for a whole state of the product (18,835 values) and some 1,600 of the host's
        beside it: a restored state reaches the engine in one block. */
    static constexpr std::uint32_t kParameterInput = 20480;
    static constexpr std::uint32_t kParameterOutput = 4096;
    static constexpr std::uint32_t kDataInput = 4096;
};

/** Puts a record into its fresh state: every count 0, 44100 Hz and 120 BPM in
    both the header and the transport block, no channel arrays, no lists. */
void InitialiseProcessData(QuilvaneProcessData& record);

/** A block record that owns the storage of its lists. The record's list
    pointers start at that storage; the processor may point an output list at
    its own memory during a block (the record then reads it until the next
    block), and RestoreOwnLists puts them back. */
class ProcessDataWithBuffers : public QuilvaneProcessData
{
public:
    ProcessDataWithBuffers();
    ~ProcessDataWithBuffers();

    ProcessDataWithBuffers(const ProcessDataWithBuffers&) = delete;
    ProcessDataWithBuffers& operator=(const ProcessDataWithBuffers&) = delete;

    /** Writable views of the record's own list storage. */
    MidiRecord* MidiInputStorage();
    MidiRecord* MidiOutputStorage();
    ParameterChange* ParameterInputStorage();
    ParameterChange* ParameterOutputStorage();
    DataPacket* DataInputStorage();
    MidiRecord* SlotMidiOutputStorage(std::uint32_t list);
    PartNotes* SlotMidiOutputList(std::uint32_t list);

    /** Points every list at the record's own storage again (counts unchanged). Inline
        where called: the rebufferizer calls it before every slice. */
    [[gnu::always_inline]] inline void RestoreOwnLists();

private:
    /** Every list of one record in one allocation; the slot lists' headers, which
        are written at once, come first and share one page. */
    struct Block
    {
        PartNotes mSlotLists[ProcessDataCapacity::kSlotMidiOutputLists];
        PartNotes* mSlotListPointers[ProcessDataCapacity::kSlotMidiOutputLists];
        DataPacket mDataInput[ProcessDataCapacity::kDataInput];
        MidiRecord mMidiInput[ProcessDataCapacity::kMidiInput];
        MidiRecord mMidiOutput[ProcessDataCapacity::kMidiOutput];
        MidiRecord mSlotMidiOutput[ProcessDataCapacity::kSlotMidiOutputLists][ProcessDataCapacity::kSlotMidiOutput];
        ParameterChange mParameterInput[ProcessDataCapacity::kParameterInput];
        ParameterChange mParameterOutput[ProcessDataCapacity::kParameterOutput];
    };
    /** The lists' storage in fresh pages, read as zeros. */
    static Block* MapBlock();
    struct UnmapBlock
    {
        void operator()(Block* block) const noexcept;
    };
    std::unique_ptr<Block, UnmapBlock> mBlock;
};

void ProcessDataWithBuffers::RestoreOwnLists()
{
    Block& block = *mBlock;
    midiIn.records = block.mMidiInput;
    parametersIn.records = block.mParameterInput;
    dataIn.records = block.mDataInput;
    parametersOut.records = block.mParameterOutput;
    dataOut.records = nullptr;
    midiOut.records = block.mMidiOutput;
    for (std::uint32_t list = 0; list < ProcessDataCapacity::kSlotMidiOutputLists; ++list)
    {
        block.mSlotLists[list].records = block.mSlotMidiOutput[list];
        block.mSlotListPointers[list] = &block.mSlotLists[list];
    }
    parts = block.mSlotListPointers;
}

// ---- Appending to the lists of any record. The host side's records point
// their lists at writable storage of their own (a ProcessDataWithBuffers), so
// the entries may be written through the record's pointers.

/** Appends when the list holds fewer than `capacity` entries; false when full. */
bool AppendMidi(Processor::RecordList<const MidiRecord>& list, std::uint32_t capacity, const MidiRecord& entry);
bool AppendParameter(Processor::RecordList<const ParameterChange>& list, std::uint32_t capacity,
                     const ParameterChange& entry);
bool AppendParameter(Processor::RecordList<ParameterChange>& list, std::uint32_t capacity,
                     const ParameterChange& entry);
bool AppendSlotMidi(PartNotes& list, std::uint32_t capacity, const MidiRecord& entry);

/** A three-byte channel message with its sample offset. */
MidiRecord MakeMidiRecord(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::int32_t sampleOffset);
} // namespace Quilvane::WrapperLib
