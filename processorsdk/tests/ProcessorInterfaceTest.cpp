// The processor interface's binary order: every slot is called through the raw
// interface table by its number, as a host built against another copy of the
// headers would call it, and must reach the operation of that name.

#include "ProcessorInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <type_traits>

using namespace Quilvane::Processor;

namespace
{
/** The interface table of a polymorphic object. */
void** Table(const void* object)
{
    return *static_cast<void** const*>(object);
}

/** Calls slot `slot` of `object` as a function of the given signature. */
template <class TResult, class... TArgs>
TResult CallSlot(void* object, int slot, TArgs... args)
{
    using Function = TResult (*)(void*, TArgs...);
    return reinterpret_cast<Function>(Table(object)[slot])(object, args...);
}

/** A processor that records which operation ran and with which first argument. */
class RecordingProcessor final : public IProcessor_V9
{
public:
    std::string call;
    uint64_t argument = 0;
    std::string* destroyed = nullptr; // set by the destructor

    ~RecordingProcessor() override
    {
        if (destroyed != nullptr)
            *destroyed = "~IProcessor";
    }

    Info* GetInfo() override { return Note("GetInfo", 0, &mInfo); }
    int32_t ProcessLevel1(QuilvaneProcessData* d) override { return Note("ProcessLevel1", d, 0); }
    bool SetupProcessing(const float* r) override { return Note("SetupProcessing", r, true); }
    bool Initialize(IProcessorHandler* h) override { return Note("Initialize", h, true); }
    bool Terminate() override { return Note("Terminate", 0, true); }
    bool Unused5() override { return Note("Unused5", 0, true); }
    bool Unused6() override { return Note("Unused6", 0, true); }
    bool GetParameterValue(uint32_t id, float*) override { return Note("GetParameterValue", id, true); }
    bool SetParameterValue(uint32_t id, float) override { return Note("SetParameterValue", id, true); }
    bool GetDataParameter(uint32_t id, void*, uint32_t*) override { return Note("GetDataParameter", id, true); }
    bool SetDataParameter(uint32_t id, const void*, uint32_t*) override { return Note("SetDataParameter", id, true); }
    bool GetParameterInfo(uint32_t id, ParameterInfoRecord*) override { return Note("GetParameterInfo", id, true); }
    bool GetParameterInfoWithId(uint32_t id, uint32_t*, ParameterInfoRecord*) override
    {
        return Note("GetParameterInfoWithId", id, true);
    }
    uint32_t GetLevel() override { return Note("GetLevel", 0, 9u); }
    uint32_t GetParameterCount() override { return Note("GetParameterCount", 0, 1u); }
    int32_t ProcessLevel2(QuilvaneProcessData* d) override { return Note("ProcessLevel2", d, 0); }
    bool QueueMidiMessage(const MidiRecord* m) override { return Note("QueueMidiMessage", m, true); }
    bool Unused19() override { return Note("Unused19", 0, true); }
    bool Unused20() override { return Note("Unused20", 0, true); }
    bool Unused21() override { return Note("Unused21", 0, false); }
    bool ClearEvents() override { return Note("ClearEvents", 0, true); }
    bool ParametersDelivered() override { return Note("ParametersDelivered", 0, true); }
    bool TakeParameterChanges(const ParameterChange** l, int32_t*) override
    {
        return Note("TakeParameterChanges", l, true);
    }
    bool TakeDataPackets(const DataPacket** l, int32_t*) override { return Note("TakeDataPackets", l, true); }
    bool TakeMidiOutput(const MidiRecord** l, int32_t*) override { return Note("TakeMidiOutput", l, true); }
    uint32_t GetSliceSize(float rate) override { return Note("GetSliceSize", static_cast<uint64_t>(rate), 4u); }
    int32_t ProcessLevel3(QuilvaneProcessData* d) override { return Note("ProcessLevel3", d, 0); }
    int32_t ProcessLevel4(QuilvaneProcessData* d) override { return Note("ProcessLevel4", d, 0); }
    uint32_t GetLatency() override { return Note("GetLatency", 0, 0u); }
    uint32_t GetExtraLatency() override { return Note("GetExtraLatency", 0, 0u); }
    int32_t ProcessLevel6(QuilvaneProcessData* d) override { return Note("ProcessLevel6", d, 0); }
    void EnterCache() override { Note("EnterCache", 0, 0); }
    void LeaveCache() override { Note("LeaveCache", 0, 0); }
    Info_V6* GetInfoV6() override { return Note("GetInfoV6", 0, &mInfo); }
    bool IsBusy() override { return Note("IsBusy", 0, false); }
    void RunPendingCommands() override { Note("RunPendingCommands", 0, 0); }
    bool Process(QuilvaneProcessData* d) override { return Note("Process", d, true); }

private:
    template <class TArg, class TResult>
    TResult Note(const char* name, TArg arg, TResult result)
    {
        call = name;
        if constexpr (std::is_pointer_v<TArg>)
            argument = reinterpret_cast<uintptr_t>(arg);
        else
            argument = static_cast<uint64_t>(arg);
        return result;
    }

    Info_V6 mInfo{};
};

struct SlotCase
{
    int slot;
    const char* name;
    uint64_t argument; // what the operation must receive as its first argument
    std::function<void(void*)> call;
};

/** Every slot of IProcessor_V9 but the destructors, called by number. */
std::vector<SlotCase> ProcessorSlots()
{
    static QuilvaneProcessData data{};
    static const float rate = 48000.0f;
    static const MidiRecord midi{};
    static const ParameterChange* changes = nullptr;
    static const DataPacket* packets = nullptr;
    static const MidiRecord* midiOut = nullptr;
    const auto address = [](const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); };
    using Data = QuilvaneProcessData*;
    return {
        {0, "GetInfo", 0, [](void* p) { CallSlot<Info*>(p, 0); }},
        {1, "ProcessLevel1", address(&data), [](void* p) { CallSlot<int32_t, Data>(p, 1, &data); }},
        {2, "SetupProcessing", address(&rate), [](void* p) { CallSlot<bool, const float*>(p, 2, &rate); }},
        {3, "Initialize", 0, [](void* p) { CallSlot<bool, IProcessorHandler*>(p, 3, nullptr); }},
        {4, "Terminate", 0, [](void* p) { CallSlot<bool>(p, 4); }},
        {5, "Unused5", 0, [](void* p) { CallSlot<bool>(p, 5); }},
        {6, "Unused6", 0, [](void* p) { CallSlot<bool>(p, 6); }},
        {7, "GetParameterValue", 7007,
         [](void* p) {
             float v = 0;
             CallSlot<bool, uint32_t, float*>(p, 7, 7007, &v);
         }},
        {8, "SetParameterValue", 8008, [](void* p) { CallSlot<bool, uint32_t, float>(p, 8, 8008, 0.5f); }},
        {9, "GetDataParameter", 9009,
         [](void* p) {
             uint32_t s = 0;
             CallSlot<bool, uint32_t, void*, uint32_t*>(p, 9, 9009, nullptr, &s);
         }},
        {10, "SetDataParameter", 10010,
         [](void* p) {
             uint32_t s = 0;
             CallSlot<bool, uint32_t, const void*, uint32_t*>(p, 10, 10010, nullptr, &s);
         }},
        {11, "GetParameterInfo", 11011,
         [](void* p) { CallSlot<bool, uint32_t, ParameterInfoRecord*>(p, 11, 11011, nullptr); }},
        {12, "GetParameterInfoWithId", 12012,
         [](void* p) { CallSlot<bool, uint32_t, uint32_t*, ParameterInfoRecord*>(p, 12, 12012, nullptr, nullptr); }},
        {15, "GetLevel", 0, [](void* p) { CallSlot<uint32_t>(p, 15); }},
        {16, "GetParameterCount", 0, [](void* p) { CallSlot<uint32_t>(p, 16); }},
        {17, "ProcessLevel2", address(&data), [](void* p) { CallSlot<int32_t, Data>(p, 17, &data); }},
        {18, "QueueMidiMessage", address(&midi), [](void* p) { CallSlot<bool, const MidiRecord*>(p, 18, &midi); }},
        {19, "Unused19", 0, [](void* p) { CallSlot<bool>(p, 19); }},
        {20, "Unused20", 0, [](void* p) { CallSlot<bool>(p, 20); }},
        {21, "Unused21", 0, [](void* p) { CallSlot<bool>(p, 21); }},
        {22, "ClearEvents", 0, [](void* p) { CallSlot<bool>(p, 22); }},
        {23, "ParametersDelivered", 0, [](void* p) { CallSlot<bool>(p, 23); }},
        {24, "TakeParameterChanges", address(&changes),
         [](void* p) {
             int32_t n = 0;
             CallSlot<bool, const ParameterChange**, int32_t*>(p, 24, &changes, &n);
         }},
        {25, "TakeDataPackets", address(&packets),
         [](void* p) {
             int32_t n = 0;
             CallSlot<bool, const DataPacket**, int32_t*>(p, 25, &packets, &n);
         }},
        {26, "TakeMidiOutput", address(&midiOut),
         [](void* p) {
             int32_t n = 0;
             CallSlot<bool, const MidiRecord**, int32_t*>(p, 26, &midiOut, &n);
         }},
        {27, "GetSliceSize", 96000, [](void* p) { CallSlot<uint32_t, float>(p, 27, 96000.0f); }},
        {28, "ProcessLevel3", address(&data), [](void* p) { CallSlot<int32_t, Data>(p, 28, &data); }},
        {29, "ProcessLevel4", address(&data), [](void* p) { CallSlot<int32_t, Data>(p, 29, &data); }},
        {30, "GetLatency", 0, [](void* p) { CallSlot<uint32_t>(p, 30); }},
        {31, "GetExtraLatency", 0, [](void* p) { CallSlot<uint32_t>(p, 31); }},
        {32, "ProcessLevel6", address(&data), [](void* p) { CallSlot<int32_t, Data>(p, 32, &data); }},
        {33, "EnterCache", 0, [](void* p) { CallSlot<void>(p, 33); }},
        {34, "LeaveCache", 0, [](void* p) { CallSlot<void>(p, 34); }},
        {35, "GetInfoV6", 0, [](void* p) { CallSlot<Info_V6*>(p, 35); }},
        {36, "IsBusy", 0, [](void* p) { CallSlot<bool>(p, 36); }},
        {37, "RunPendingCommands", 0, [](void* p) { CallSlot<void>(p, 37); }},
        {38, "Process", address(&data), [](void* p) { CallSlot<bool, Data>(p, 38, &data); }},
    };
}
} // namespace

TEST(ProcessorInterface, EverySlotNumberReachesItsOperation)
{
    RecordingProcessor processor;
    for (const SlotCase& slot : ProcessorSlots())
    {
        SCOPED_TRACE(slot.slot);
        processor.call.clear();
        processor.argument = ~0ull;
        slot.call(&processor);
        EXPECT_EQ(processor.call, slot.name);
        EXPECT_EQ(processor.argument, slot.argument);
    }
}

TEST(ProcessorInterface, SlotsThirteenAndFourteenAreTheDestructors)
{
    std::string destroyed;
    alignas(RecordingProcessor) unsigned char storage[sizeof(RecordingProcessor)];
    auto* inPlace = new (storage) RecordingProcessor();
    inPlace->destroyed = &destroyed;
    CallSlot<void>(inPlace, 13); // complete-object destructor: no free
    EXPECT_EQ(destroyed, "~IProcessor");

    destroyed.clear();
    auto* onHeap = new RecordingProcessor();
    onHeap->destroyed = &destroyed;
    CallSlot<void>(onHeap, 14); // deleting destructor: destroys and frees
    EXPECT_EQ(destroyed, "~IProcessor");
}

TEST(ProcessorInterface, BasePointersOfEveryGenerationShareOneTable)
{
    RecordingProcessor processor;
    QuilvaneProcessData data{};
    // Each generation's own render entry, called through that generation's
    // face, and the same object seen from the first generation.
    static_cast<IProcessor*>(&processor)->ProcessLevel1(&data);
    EXPECT_EQ(processor.call, "ProcessLevel1");
    static_cast<IProcessor_V2*>(&processor)->ProcessLevel2(&data);
    EXPECT_EQ(processor.call, "ProcessLevel2");
    static_cast<IProcessor_V3*>(&processor)->ProcessLevel3(&data);
    EXPECT_EQ(processor.call, "ProcessLevel3");
    static_cast<IProcessor_V4*>(&processor)->ProcessLevel4(&data);
    EXPECT_EQ(processor.call, "ProcessLevel4");
    static_cast<IProcessor_V5*>(&processor)->GetLatency();
    EXPECT_EQ(processor.call, "GetLatency");
    static_cast<IProcessor_V6*>(&processor)->ProcessLevel6(&data);
    EXPECT_EQ(processor.call, "ProcessLevel6");
    static_cast<IProcessor_V7*>(&processor)->IsBusy();
    EXPECT_EQ(processor.call, "IsBusy");
    static_cast<IProcessor_V8*>(&processor)->Process(&data);
    EXPECT_EQ(processor.call, "Process");
    IProcessor* first = &processor;
    EXPECT_EQ(static_cast<void*>(first), static_cast<void*>(static_cast<IProcessor_V9*>(&processor)));
    EXPECT_EQ(Table(first), Table(static_cast<IProcessor_V9*>(&processor)));
}

// Which generation introduces which operation: a host of a generation may call
// only what that generation declares.
#define DEFINE_HAS(Name)                                                                                               \
    template <class T, class = void>                                                                                   \
    struct Has##Name : std::false_type                                                                                 \
    {                                                                                                                  \
    };                                                                                                                 \
    template <class T>                                                                                                 \
    struct Has##Name<T, std::void_t<decltype(&T::Name)>> : std::true_type                                              \
    {                                                                                                                  \
    };
DEFINE_HAS(GetParameterCount)
DEFINE_HAS(ProcessLevel2)
DEFINE_HAS(GetSliceSize)
DEFINE_HAS(ProcessLevel3)
DEFINE_HAS(ProcessLevel4)
DEFINE_HAS(GetExtraLatency)
DEFINE_HAS(ProcessLevel6)
DEFINE_HAS(GetInfoV6)
DEFINE_HAS(RunPendingCommands)
DEFINE_HAS(Process)
#undef DEFINE_HAS

static_assert(HasGetParameterCount<IProcessor>::value, "generation 1 ends with slot 16");
static_assert(!HasProcessLevel2<IProcessor>::value && HasProcessLevel2<IProcessor_V2>::value, "slot 17");
static_assert(!HasGetSliceSize<IProcessor>::value && HasGetSliceSize<IProcessor_V2>::value, "slot 27");
static_assert(!HasProcessLevel3<IProcessor_V2>::value && HasProcessLevel3<IProcessor_V3>::value, "slot 28");
static_assert(!HasProcessLevel4<IProcessor_V3>::value && HasProcessLevel4<IProcessor_V4>::value, "slot 29");
static_assert(!HasGetExtraLatency<IProcessor_V4>::value && HasGetExtraLatency<IProcessor_V5>::value, "slot 31");
static_assert(!HasProcessLevel6<IProcessor_V5>::value && HasProcessLevel6<IProcessor_V6>::value, "slot 32");
static_assert(!HasGetInfoV6<IProcessor_V5>::value && HasGetInfoV6<IProcessor_V6>::value, "slot 35");
static_assert(!HasRunPendingCommands<IProcessor_V6>::value && HasRunPendingCommands<IProcessor_V7>::value, "slot 37");
static_assert(!HasProcess<IProcessor_V7>::value && HasProcess<IProcessor_V8>::value, "slot 38");
static_assert(std::is_base_of_v<IProcessor_V8, IProcessor_V9>, "generation 9 keeps generation 8's table");

namespace
{
/** Implements only what has no default, to exercise the defaults that
    IProcessor_V6 carries. */
class DefaultsProcessor final : public IProcessor_V9
{
public:
    bool infoAnswer = true;
    int infoCalls = 0;
    Info_V6 info{};

    Info* GetInfo() override { return &info; }
    int32_t ProcessLevel1(QuilvaneProcessData*) override { return 0; }
    bool SetupProcessing(const float*) override { return true; }
    bool Initialize(IProcessorHandler*) override { return true; }
    bool Terminate() override { return true; }
    bool Unused5() override { return true; }
    bool Unused6() override { return true; }
    bool GetParameterValue(uint32_t, float*) override { return false; }
    bool SetParameterValue(uint32_t, float) override { return false; }
    bool GetParameterInfo(uint32_t, ParameterInfoRecord*) override
    {
        ++infoCalls;
        return infoAnswer;
    }
    uint32_t GetLevel() override { return 6; }
    uint32_t GetParameterCount() override { return 0; }
    int32_t ProcessLevel2(QuilvaneProcessData*) override { return 0; }
    bool QueueMidiMessage(const MidiRecord*) override { return true; }
    bool Unused19() override { return true; }
    bool Unused20() override { return true; }
    bool Unused21() override { return false; }
    bool ClearEvents() override { return true; }
    bool ParametersDelivered() override { return true; }
    int32_t ProcessLevel3(QuilvaneProcessData*) override { return 0; }
    int32_t ProcessLevel4(QuilvaneProcessData*) override { return 0; }
    uint32_t GetLatency() override { return 0; }
    uint32_t GetExtraLatency() override { return 0; }
    int32_t ProcessLevel6(QuilvaneProcessData*) override { return 0; }
    void EnterCache() override {}
    void LeaveCache() override {}
    Info_V6* GetInfoV6() override { return &info; }
    bool IsBusy() override { return false; }
    void RunPendingCommands() override {}
    bool Process(QuilvaneProcessData*) override { return true; }
};
} // namespace

TEST(ProcessorInterface, DefaultListsAreEmptyAndAnswerTrue)
{
    DefaultsProcessor processor;
    IProcessor_V9& face = processor;
    ParameterChange change{};
    DataPacket packet{};
    MidiRecord midi{};
    const ParameterChange* changes = &change;
    const DataPacket* packets = &packet;
    const MidiRecord* midiOut = &midi;
    int32_t count = 7;
    EXPECT_TRUE(face.TakeParameterChanges(&changes, &count));
    EXPECT_EQ(changes, nullptr);
    EXPECT_EQ(count, 0);
    count = 7;
    EXPECT_TRUE(face.TakeDataPackets(&packets, &count));
    EXPECT_EQ(packets, nullptr);
    EXPECT_EQ(count, 0);
    count = 7;
    EXPECT_TRUE(face.TakeMidiOutput(&midiOut, &count));
    EXPECT_EQ(midiOut, nullptr);
    EXPECT_EQ(count, 0);
}

TEST(ProcessorInterface, DefaultDataSlotsAnswerFalse)
{
    DefaultsProcessor processor;
    IProcessor_V9& face = processor;
    char buffer[8] = {};
    uint32_t size = sizeof(buffer);
    EXPECT_FALSE(face.GetDataParameter(3, buffer, &size));
    EXPECT_FALSE(face.SetDataParameter(3, buffer, &size));
}

TEST(ProcessorInterface, DefaultSliceSizeIsThePlainRecordsSliceSize)
{
    DefaultsProcessor processor;
    processor.info.sliceSize = 96;
    EXPECT_EQ(static_cast<IProcessor_V9&>(processor).GetSliceSize(44100.0f), 96u);
}

TEST(ProcessorInterface, DefaultInfoWithIdWritesTheIdOnlyAfterSuccess)
{
    DefaultsProcessor processor;
    IProcessor_V9& face = processor;
    ParameterInfoRecord record{};
    uint32_t id = 12345;

    processor.infoAnswer = false;
    EXPECT_FALSE(face.GetParameterInfoWithId(5, &id, &record));
    EXPECT_EQ(id, 12345u);
    EXPECT_EQ(processor.infoCalls, 1);

    processor.infoAnswer = true;
    EXPECT_TRUE(face.GetParameterInfoWithId(5, &id, &record));
    EXPECT_EQ(id, 5u);
    EXPECT_EQ(processor.infoCalls, 2);
}

namespace
{
struct RecordingHandler final : IProcessorHandler
{
    std::string call;
    uint64_t argument = 0;
    std::string* destroyed = nullptr;

    ~RecordingHandler() override
    {
        if (destroyed != nullptr)
            *destroyed = "~IProcessorHandler";
    }
    void Log(const char* text, int32_t type) override
    {
        call = std::string("Log:") + text;
        argument = static_cast<uint64_t>(type);
    }
    void DumpData(const void*, uint64_t size) override
    {
        call = "DumpData";
        argument = size;
    }
};

struct RecordingFactory final : IProcessorFactory
{
    std::string call;
    std::string* destroyed = nullptr;

    ~RecordingFactory() override
    {
        if (destroyed != nullptr)
            *destroyed = "~IProcessorFactory";
    }
    int32_t GetInterfaceLevel() override
    {
        call = "GetInterfaceLevel";
        return 9;
    }
    IProcessor* CreateProcessor() override
    {
        call = "CreateProcessor";
        return nullptr;
    }
};

struct RecordingInfo final : Info_V6
{
    std::string* destroyed = nullptr;
    ~RecordingInfo() override
    {
        if (destroyed != nullptr)
            *destroyed = "~Info";
    }
};

/** Slot 2 is the complete destructor, slot 3 the deleting one (slots 0 and 1
    for the information record, which has no other operation). */
template <class T>
void ExpectDestructorSlots(int completeSlot, const std::string& expected)
{
    std::string destroyed;
    alignas(T) unsigned char storage[sizeof(T)];
    T* inPlace = new (storage) T();
    inPlace->destroyed = &destroyed;
    CallSlot<void>(inPlace, completeSlot);
    EXPECT_EQ(destroyed, expected);

    destroyed.clear();
    T* onHeap = new T();
    onHeap->destroyed = &destroyed;
    CallSlot<void>(onHeap, completeSlot + 1);
    EXPECT_EQ(destroyed, expected);
}
} // namespace

TEST(ProcessorInterface, HandlerSlots)
{
    RecordingHandler handler;
    CallSlot<void, const char*, int32_t>(&handler, 0, "hello", 2);
    EXPECT_EQ(handler.call, "Log:hello");
    EXPECT_EQ(handler.argument, 2u);
    CallSlot<void, const void*, uint64_t>(&handler, 1, "x", 42);
    EXPECT_EQ(handler.call, "DumpData");
    EXPECT_EQ(handler.argument, 42u);
    ExpectDestructorSlots<RecordingHandler>(2, "~IProcessorHandler");
}

TEST(ProcessorInterface, FactorySlots)
{
    RecordingFactory factory;
    EXPECT_EQ((CallSlot<int32_t>(&factory, 0)), 9);
    EXPECT_EQ(factory.call, "GetInterfaceLevel");
    EXPECT_EQ((CallSlot<IProcessor*>(&factory, 1)), nullptr);
    EXPECT_EQ(factory.call, "CreateProcessor");
    ExpectDestructorSlots<RecordingFactory>(2, "~IProcessorFactory");
}

TEST(ProcessorInterface, InformationRecordHasOnlyItsDestructors)
{
    ExpectDestructorSlots<RecordingInfo>(0, "~Info");
}

TEST(ProcessorInterface, PlainRecordSitsAfterTheInterfaceTable)
{
    Info_V6 record{};
    record.parameterCount = 20178;
    record.maxSampleRate = 384000.0f;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    // What a level-1 host receives from GetInfo is the record's plain part.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(static_cast<Info*>(&record)), bytes + 8);
    int32_t count = 0;
    std::memcpy(&count, bytes + 8, sizeof(count));
    EXPECT_EQ(count, 20178);
    // A new record's unset bytes (flag padding and tail) are zero.
    for (size_t offset : {37u, 38u, 39u, 52u, 53u, 54u, 55u})
        EXPECT_EQ(bytes[offset], 0) << offset;
}
