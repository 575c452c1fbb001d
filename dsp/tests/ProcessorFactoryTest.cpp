// The library entry, the factory and a new processor instance as the bundle
// sees them: texts and records read at their byte offsets, the bundle's
// initialisation sequence, slice sizes and the aligned instance block.

#include "processor/DsplibProcessor.h"
#include "processor/ProcessorEntry.h"
#include "processor/Vornak.h"
#include "processor/VornakProcessorFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Quilvane::Processor;

namespace
{
using FactoryPtr = std::unique_ptr<IProcessorFactory>;
using ProcessorPtr = std::unique_ptr<IProcessor>;
using ProductProcessor = DsplibProcessor<Vornak>;

const unsigned char* Bytes(const void* object)
{
    return static_cast<const unsigned char*>(object);
}

template <class T>
T ReadAt(const void* object, size_t offset)
{
    T value;
    std::memcpy(&value, Bytes(object) + offset, sizeof(T));
    return value;
}

/** The processor the bundle gets: made by the exported entry's factory. */
struct Library
{
    FactoryPtr factory{GetProcessorFactory()};
    ProcessorPtr processor{factory->CreateProcessor()};

    IProcessor_V9& Face() { return *static_cast<IProcessor_V9*>(processor.get()); }
    Vornak& TopLevel() { return static_cast<ProductProcessor&>(Face()).GetProcessor(); }
};

/** The plain fields of a legacy record, read at its offset in the object. */
std::vector<int32_t> LegacyFields(const void* object, size_t offset, int count)
{
    std::vector<int32_t> fields;
    for (int i = 0; i < count; ++i)
        fields.push_back(ReadAt<int32_t>(object, offset + 4 * i));
    return fields;
}
} // namespace

static_assert(noexcept(GetProcessorFactory()), "the entry never throws");
static_assert(noexcept(std::declval<VornakProcessorFactory&>().CreateProcessor()),
              "creation failures become null, never an exception");

TEST(ProcessorFactory, EveryCallGivesANewFactoryOfLevelNine)
{
    FactoryPtr first(GetProcessorFactory());
    FactoryPtr second(GetProcessorFactory());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->GetInterfaceLevel(), 9);
    EXPECT_NE(dynamic_cast<VornakProcessorFactory*>(first.get()), nullptr);
}

TEST(ProcessorFactory, TextsLieAtTheOffsetsTheBundleReads)
{
    FactoryPtr factory(GetProcessorFactory());
    struct Field
    {
        size_t offset;
        const char* text;
    };
    for (const Field& field : {Field{8, "2.0.2.6369"}, Field{264, "Quilvane"}, Field{520, "Orvella"}})
    {
        const auto* text = reinterpret_cast<const char*>(Bytes(factory.get()) + field.offset);
        EXPECT_STREQ(text, field.text);
        // The rest of the 256-byte field, terminating NUL included, is zero.
        for (size_t i = std::strlen(field.text); i < kFactoryTextSize; ++i)
            ASSERT_EQ(text[i], '\0') << field.text << " byte " << i;
    }
}

TEST(ProcessorFactory, NewInstanceIsOneSixteenByteAlignedBlockWithItsHeader)
{
    Library library;
    ASSERT_NE(library.processor, nullptr);
    IProcessor_V9& face = library.Face();
    const void* object = &face;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(object) % 16, 0u);
    EXPECT_EQ(face.GetLevel(), 9u);

    Info_V6* info = face.GetInfoV6();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(ReadAt<Info_V6*>(object, 104), info);
    EXPECT_EQ(Bytes(face.GetInfo()), Bytes(info) + 8);
    EXPECT_EQ(info->parameterCount, 0);
    EXPECT_EQ(info->outputCount, 2);
    EXPECT_EQ(info->inputCount, 0);
    EXPECT_EQ(info->auxiliaryCount, 4);
    EXPECT_EQ(info->sliceSize, 44);
    EXPECT_EQ(info->interfaceLevel, 9);
    EXPECT_EQ(info->listCapacity, 0);
    EXPECT_FALSE(info->infoFlag);
    EXPECT_EQ(info->partCount, 0);
    EXPECT_EQ(info->minSampleRate, 44100.0f);
    EXPECT_EQ(info->maxSampleRate, 384000.0f);

    // The records older hosts read inside the object.
    EXPECT_EQ(LegacyFields(object, 8, 6), (std::vector<int32_t>{0, 2, 0, 4, 44, 3}));
    EXPECT_EQ(ReadAt<IProcessorHandler*>(object, 32), nullptr);
    EXPECT_EQ(LegacyFields(object, 40, 7), (std::vector<int32_t>{0, 2, 0, 4, 44, 4, 0}));
    EXPECT_EQ(LegacyFields(object, 68, 7), (std::vector<int32_t>{0, 2, 0, 4, 44, 5, 0}));
    EXPECT_EQ(Bytes(object)[96], 0) << "level-5 flag";
}

TEST(ProcessorFactory, InitializeSetsTheCountEverywhereAndKeepsTheHandler)
{
    struct NullHandler final : IProcessorHandler
    {
        void Log(const char*, int32_t) override {}
        void DumpData(const void*, uint64_t) override {}
    } handler;
    Library library;
    IProcessor_V9& face = library.Face();
    EXPECT_TRUE(face.Initialize(&handler));
    EXPECT_EQ(face.GetInfoV6()->parameterCount, 20180);
    EXPECT_EQ(face.GetParameterCount(), 20180u);
    for (size_t offset : {8u, 40u, 68u})
        EXPECT_EQ(ReadAt<int32_t>(&face, offset), 20180) << offset;
    EXPECT_EQ(ReadAt<IProcessorHandler*>(&face, 32), &handler);
}

TEST(ProcessorFactory, SliceSizeIsAboutOneMillisecondInGroupsOfFour)
{
    Library library;
    struct Case
    {
        float rate;
        uint32_t frames;
    };
    const float infinity = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {44100.0f, 44},
        {48000.0f, 48},
        {88200.0f, 88},
        {96000.0f, 96},
        {176400.0f, 176},
        {192000.0f, 192},
        {352800.0f, 352},
        {384000.0f, 384},
        // Outside the range: clamped to it.
        {500000.0f, 384},
        {infinity, 384},
        {22050.0f, 44},
        {0.0f, 44},
        {-48000.0f, 44},
        {std::nanf(""), 44},
    };
    for (const Case& c : cases)
        EXPECT_EQ(library.Face().GetSliceSize(c.rate), c.frames) << c.rate;
}

TEST(ProcessorFactory, SetupPreparesTheTopLevelForTheClampedRate)
{
    struct Case
    {
        float requested;
        float prepared;
        uint32_t frames;
    };
    for (const Case& c : {Case{48000.0f, 48000.0f, 48}, Case{22050.0f, 44100.0f, 44}, Case{500000.0f, 384000.0f, 384},
                          Case{std::nanf(""), 44100.0f, 44}})
    {
        Library library;
        EXPECT_TRUE(library.Face().SetupProcessing(&c.requested)) << c.requested;
        EXPECT_EQ(library.TopLevel().GetSampleRate(), c.prepared) << c.requested;
        EXPECT_EQ(library.TopLevel().GetMaxFrames(), c.frames) << c.requested;
    }
}

TEST(ProcessorFactory, LatencyFollowsTheSliceSizeTheHostWritesBack)
{
    Library library;
    IProcessor_V9& face = library.Face();
    EXPECT_EQ(face.GetLatency(), 44u);
    // The bundle writes the slice size through the pointer at offset 104.
    Info_V6* record = ReadAt<Info_V6*>(&face, 104);
    record->sliceSize = static_cast<int32_t>(face.GetSliceSize(96000.0f));
    EXPECT_EQ(face.GetLatency(), 96u);
}

TEST(ProcessorFactory, BundleInitialisationSeesEveryParameterWithAUniqueName)
{
    Library library;
    IProcessor_V9& face = library.Face();
    ASSERT_TRUE(face.Initialize(nullptr));
    std::set<std::string> names;
    const uint32_t count = static_cast<uint32_t>(face.GetInfo()->parameterCount);
    ASSERT_EQ(count, 20180u);
    for (uint32_t index = 0; index < count; ++index)
    {
        ParameterInfoRecord record{};
        record.maximum = 1.0f;
        record.kind = ParameterInfoRecord::kValueParameter;
        uint32_t id = ~0u;
        ASSERT_TRUE(face.GetParameterInfoWithId(index, &id, &record)) << index;
        ASSERT_EQ(id, index);
        ASSERT_NE(record.name[0], '\0') << index;
        ASSERT_TRUE(names.insert(record.name).second) << "duplicate name " << record.name;
    }
    EXPECT_EQ(names.count("Panic"), 1u);
    EXPECT_EQ(names.count("PresetLoading"), 1u);
    EXPECT_EQ(names.count("ToolTipUpdate"), 1u);
    EXPECT_EQ(names.count("ToolTipText"), 1u);
    uint32_t id = 7;
    ParameterInfoRecord record{};
    EXPECT_FALSE(face.GetParameterInfoWithId(count, &id, &record));
    EXPECT_EQ(id, 7u);
}

TEST(ProcessorFactory, EveryInstanceReportsTheNamesItsOwnTreeComposes)
{
    // The names are composed once per process: a later instance, whose parameters were moved
    // first, reports for every id exactly what its own tree composes.
    using Hosted = DsplibProcessor<Vornak>;
    std::unique_ptr<Hosted> first(Hosted::Create());
    std::unique_ptr<Hosted> second(Hosted::Create());
    ASSERT_TRUE(first->Initialize(nullptr));
    ASSERT_TRUE(second->Initialize(nullptr));
    for (uint32_t id = 0; id < 64; ++id)
        second->SetParameterValue(id, 0.75f);
    for (Hosted* processor : {first.get(), second.get()})
    {
        const uint32_t count = processor->GetParameterCount();
        for (uint32_t id = 0; id < count; ++id)
        {
            if (id == kToolTipUpdateId || id == kToolTipTextId)
                continue;
            ParameterInfoRecord record{};
            uint32_t reported = 0;
            ASSERT_TRUE(processor->GetParameterInfoWithId(id, &reported, &record)) << id;
            std::string composed;
            processor->GetProcessor().GetParameterName(id, composed);
            ASSERT_EQ(std::string(record.name), composed) << id;
        }
    }
}

TEST(ProcessorFactory, NewProcessorRendersSilence)
{
    Library library;
    IProcessor_V9& face = library.Face();
    const float rate = 48000.0f;
    ASSERT_TRUE(face.SetupProcessing(&rate));
    std::vector<float> left(48, 0.5f), right(48, -0.5f);
    float* outputs[] = {left.data(), right.data()};
    QuilvaneProcessData data{};
    data.outputs = outputs;
    data.outputCount = 2;
    data.frameCount = 48;
    face.ClearEvents();
    const MidiRecord noteOn{{0x90, 60, 100}, 0, 0, 3};
    EXPECT_TRUE(face.QueueMidiMessage(&noteOn));
    EXPECT_TRUE(face.Process(&data));
    EXPECT_EQ(left, std::vector<float>(48, 0.0f));
    EXPECT_EQ(right, std::vector<float>(48, 0.0f));
    EXPECT_EQ(data.midiOut.count, 0u);
    EXPECT_NE(data.midiOut.records, nullptr);
    // The first block may report parameters the arpeggiator derived while
    // it set itself up (its pitch lane); it reports them at the positions
    // the processor holds, so nothing the plug-in shows changes.
    const ParameterChange* changes = nullptr;
    int32_t count = -1;
    if (face.TakeParameterChanges(&changes, &count))
    {
        ASSERT_NE(changes, nullptr);
        for (int32_t index = 0; index < count; ++index)
        {
            float held = -1.0f;
            ASSERT_TRUE(face.GetParameterValue(static_cast<std::uint32_t>(changes[index].id), &held));
            EXPECT_EQ(changes[index].value, held) << changes[index].id;
        }
    }
    else
    {
        EXPECT_EQ(count, 0);
    }
    EXPECT_FALSE(face.IsBusy());
    EXPECT_TRUE(face.Terminate());
}
