#pragma once
// The versioned processor interface between the plug-in bundle and a
// processor library, and the factory that the library's entry returns.
//
// The interface is a chain of single-inheritance classes; each generation adds
// its slots at the end of the table, so a host of level N calls only the slots
// that exist at level N. Slot numbers are binary interface: never reorder,
// insert or remove a declaration. Which generation introduces which slots:
//   IProcessor     slots  0-16  block processing for level 0 and 1 hosts, set-up,
//                               parameters, destructor
//   IProcessor_V2  slots 17-27  slice processing: events, output lists, slice size
//   IProcessor_V3  slot  28     level-3 render entry
//   IProcessor_V4  slot  29     level-4/5 render entry
//   IProcessor_V5  slots 30-31  latency
//   IProcessor_V6  slots 32-35  level-6/7 render entry, cache hooks, full record
//   IProcessor_V7  slots 36-37  asynchronous loading
//   IProcessor_V8  slot  38     render entry of level 8 and 9 hosts
//   IProcessor_V9  no new slot; a level-9 host also reads the sample-rate range
//                               of the information record

#include "IProcessorHandler.h"
#include "ProcessorInfo.h"
#include "ProcessorRecords.h"
#include "QuilvaneProcessData.h"

#include <cstddef>
#include <cstdint>

namespace Quilvane
{
namespace Processor
{
/** Generation 1. */
class IProcessor
{
public:
    /** Slot 0: the information record's plain part. */
    virtual Info* GetInfo() = 0;
    /** Slot 1: renders a whole host block (level 0 and 1 hosts). */
    virtual int32_t ProcessLevel1(QuilvaneProcessData* data) = 0;
    /** Slot 2: prepares for the sample rate that the host's set-up record
        starts with. */
    virtual bool SetupProcessing(const float* sampleRate) = 0;
    /** Slot 3: receives the host's callbacks; sets the parameter count. */
    virtual bool Initialize(IProcessorHandler* handler) = 0;
    /** Slot 4: stops background work before destruction. */
    virtual bool Terminate() = 0;
    /** Slots 5 and 6: no effect. */
    virtual bool Unused5() = 0;
    virtual bool Unused6() = 0;
    /** Slot 7: the normalised value of a parameter; false when it has none. */
    virtual bool GetParameterValue(uint32_t id, float* value) = 0;
    /** Slot 8: sets the normalised value of a parameter. */
    virtual bool SetParameterValue(uint32_t id, float value) = 0;
    /** Slot 9: copies a data parameter's bytes; *size is the capacity in and
        the data's size out. */
    virtual bool GetDataParameter(uint32_t id, void* buffer, uint32_t* size) = 0;
    /** Slot 10: hands a data parameter's bytes to the processor. */
    virtual bool SetDataParameter(uint32_t id, const void* bytes, uint32_t* size) = 0;
    /** Slot 11: fills the host-prepared information record of a parameter. */
    virtual bool GetParameterInfo(uint32_t id, ParameterInfoRecord* info) = 0;
    /** Slot 12: as slot 11 for the parameter at an index, writing its id. */
    virtual bool GetParameterInfoWithId(uint32_t index, uint32_t* id, ParameterInfoRecord* info) = 0;
    /** Slots 13 and 14: the deleting destructor frees the processor inside its
        own library; a host never frees a processor otherwise. */
    virtual ~IProcessor() = default;
    /** Slot 15: the interface level answered. */
    virtual uint32_t GetLevel() = 0;
    /** Slot 16: the number of parameter ids. */
    virtual uint32_t GetParameterCount() = 0;
};

/** Generation 2: slice processing. */
class IProcessor_V2 : public IProcessor
{
public:
    /** Slot 17: render entry of level-2 hosts. */
    virtual int32_t ProcessLevel2(QuilvaneProcessData* data) = 0;
    /** Slot 18: queues one MIDI message for the next render call. */
    virtual bool QueueMidiMessage(const MidiRecord* message) = 0;
    /** Slots 19 to 21: no effect. */
    virtual bool Unused19() = 0;
    virtual bool Unused20() = 0;
    virtual bool Unused21() = 0;
    /** Slot 22: empties the event lists before a slice. */
    virtual bool ClearEvents() = 0;
    /** Slot 23: called after a slice's parameter values were delivered. */
    virtual bool ParametersDelivered() = 0;
    /** Slot 24: hands out the parameter changes produced since the last call. */
    virtual bool TakeParameterChanges(const ParameterChange** list, int32_t* count) = 0;
    /** Slot 25: hands out the data packets produced since the last call. */
    virtual bool TakeDataPackets(const DataPacket** list, int32_t* count) = 0;
    /** Slot 26: hands out MIDI output produced since the last call. */
    virtual bool TakeMidiOutput(const MidiRecord** list, int32_t* count) = 0;
    /** Slot 27: frames per render call for a sample rate. */
    virtual uint32_t GetSliceSize(float sampleRate) = 0;
};

/** Generation 3. */
class IProcessor_V3 : public IProcessor_V2
{
public:
    /** Slot 28: render entry of level-3 hosts. */
    virtual int32_t ProcessLevel3(QuilvaneProcessData* data) = 0;
};

/** Generation 4. */
class IProcessor_V4 : public IProcessor_V3
{
public:
    /** Slot 29: render entry of level-4 and level-5 hosts. */
    virtual int32_t ProcessLevel4(QuilvaneProcessData* data) = 0;
};

/** Generation 5. */
class IProcessor_V5 : public IProcessor_V4
{
public:
    /** Slot 30: total latency in frames. */
    virtual uint32_t GetLatency() = 0;
    /** Slot 31: latency beyond the slice, in frames. */
    virtual uint32_t GetExtraLatency() = 0;
};

/** Generation 6. Carries defaults for processors that have no data
    parameters or output lists. */
class IProcessor_V6 : public IProcessor_V5
{
public:
    /** Slot 32: render entry of level-6 and level-7 hosts. */
    virtual int32_t ProcessLevel6(QuilvaneProcessData* data) = 0;
    /** Slots 33 and 34: the instance enters or leaves the host's engine cache. */
    virtual void EnterCache() = 0;
    virtual void LeaveCache() = 0;
    /** Slot 35: the full information record. */
    virtual Info_V6* GetInfoV6() = 0;

    bool GetDataParameter(uint32_t, void*, uint32_t*) override { return false; }
    bool SetDataParameter(uint32_t, const void*, uint32_t*) override { return false; }

    /** Asks slot 11 first and writes the id only when that succeeded. */
    bool GetParameterInfoWithId(uint32_t index, uint32_t* id, ParameterInfoRecord* info) override
    {
        if (!GetParameterInfo(index, info))
            return false;
        if (id != nullptr)
            *id = index;
        return true;
    }

    bool TakeParameterChanges(const ParameterChange** list, int32_t* count) override
    {
        return TakeNothing(list, count);
    }
    bool TakeDataPackets(const DataPacket** list, int32_t* count) override { return TakeNothing(list, count); }
    bool TakeMidiOutput(const MidiRecord** list, int32_t* count) override { return TakeNothing(list, count); }

    /** The slice size of the plain information record. */
    uint32_t GetSliceSize(float) override
    {
        const Info* info = GetInfo();
        return info != nullptr ? static_cast<uint32_t>(static_cast<const Info_V2*>(info)->sliceSize) : 0;
    }

private:
    template <class T>
    static bool TakeNothing(const T** list, int32_t* count)
    {
        if (list != nullptr)
            *list = nullptr;
        if (count != nullptr)
            *count = 0;
        return true;
    }
};

/** Generation 7: asynchronous loading. */
class IProcessor_V7 : public IProcessor_V6
{
public:
    /** Slot 36: true while content is being loaded in the background. */
    virtual bool IsBusy() = 0;
    /** Slot 37: runs the commands queued for the audio thread. */
    virtual void RunPendingCommands() = 0;
};

/** Generation 8. */
class IProcessor_V8 : public IProcessor_V7
{
public:
    /** Slot 38: renders one slice (level 8 and 9 hosts). */
    virtual bool Process(QuilvaneProcessData* data) = 0;
};

/** Generation 9: the slots of generation 8; the information record's
    sample-rate range is read by level-9 hosts. */
class IProcessor_V9 : public IProcessor_V8
{
};

/** Creates processors; the library's entry returns one per call. The object
    that implements it carries three texts right after its interface table. */
class IProcessorFactory
{
public:
    /** Slot 0: the interface level of the processors made. */
    virtual int32_t GetInterfaceLevel() = 0;
    /** Slot 1: a new processor (of the factory's level), or null when its
        memory cannot be allocated. */
    virtual IProcessor* CreateProcessor() = 0;
    /** Slots 2 and 3: the caller owns the factory and deletes it. */
    virtual ~IProcessorFactory() = default;
};

/** The layout of a factory object as the host reads it: three NUL-terminated
    texts of 256 bytes after the interface table. */
constexpr size_t kFactoryTextSize = 256;
constexpr size_t kFactoryVersionOffset = 8;
constexpr size_t kFactoryVendorOffset = kFactoryVersionOffset + kFactoryTextSize;
constexpr size_t kFactoryNameOffset = kFactoryVendorOffset + kFactoryTextSize;
constexpr size_t kFactoryObjectSize = kFactoryNameOffset + kFactoryTextSize;

/** Byte offsets inside a processor object that hosts of old levels read and
    write directly. */
constexpr size_t kProcessorInfoOffset = 8;     // level-1 to level-3 record (Info_V3)
constexpr size_t kProcessorHandlerOffset = 32; // the host's handler pointer
constexpr size_t kProcessorInfoV4Offset = 40;  // level-4 record (Info_V4)
constexpr size_t kProcessorInfoV5Offset = 68;  // level-5 record (InfoRecord_V5)
constexpr size_t kProcessorInfoV6Offset = 104; // pointer to the instance's Info_V6
constexpr size_t kProcessorHeaderSize = 112;

/** The entries a processor library exports ("GetProcessorFactory", and the
    optional "GetPreProcessorFactory"). */
using GetProcessorFactoryFunction = IProcessorFactory* (*)();

static_assert(sizeof(IProcessor) == 8 && sizeof(IProcessor_V9) == 8, "interface table only");
static_assert(sizeof(IProcessorFactory) == 8, "the factory interface has no data");
static_assert(kFactoryNameOffset == 520 && kFactoryObjectSize == 776, "factory layout");
} // namespace Processor
} // namespace Quilvane
