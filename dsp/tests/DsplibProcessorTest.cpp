// The processor interface's behaviour over a scripted top-level processor:
// parameter ids and values, the tooltip exchange, names, data parameters, the
// event lists, the render call, and exceptions kept inside the library.

#include "DenormalFlush.h"
#include "processor/DsplibProcessor.h"

#include "primitives/EnvelopeFollower.h"

#include "ModuleHarness.h"
#include "Sanitizers.h"

#include "../../basictools/tests/ResidentPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Quilvane::Processor;

namespace
{
/** A top-level processor whose answers the test sets and whose calls it reads. */
class ScriptedTopLevel
{
public:
    std::vector<std::string> calls; // hooks and resets, in order
    std::vector<float> positions = std::vector<float>(kEngineParameterCount, 0.0f);
    std::string name = "Module_Param"; // every parameter's name
    std::vector<unsigned char> data;   // every parameter's data
    bool throwing = false;
    bool prepareThrows = false;
    bool controlAnswer = true;
    bool busy = false;
    int controlPasses = 0;
    int audioPasses = 0;
    int endedPasses = 0;
    int32_t midiInSeen = -1;
    std::vector<EventEntry> emit; // written to the MIDI output list by the audio pass
    std::vector<ParameterChange> changes;
    std::vector<DataPacket> packets;

    void Prepare(uint32_t maxFrames, float rate)
    {
        Check();
        if (prepareThrows)
            throw std::runtime_error("no memory for the tables");
        calls.push_back("Prepare(" + std::to_string(maxFrames) + ")");
    }
    void Terminate()
    {
        Check();
        calls.push_back("Terminate");
    }
    void Reset(bool markAllChanged)
    {
        Check();
        calls.push_back(markAllChanged ? "Reset(true)" : "Reset(false)");
    }
    bool SetParameter(uint32_t id, float position)
    {
        Check();
        positions.at(id) = position;
        return true;
    }
    float GetParameter(uint32_t id)
    {
        Check();
        return positions.at(id);
    }
    void GetParameterName(uint32_t, BoundedTextWriter& out)
    {
        Check();
        out.Append(name);
    }
    uint32_t GetParameterDataSize(uint32_t)
    {
        Check();
        return static_cast<uint32_t>(data.size());
    }
    const void* GetParameterData(uint32_t) { return data.data(); }
    bool SetDataParameter(uint32_t id, const void*, uint32_t* size)
    {
        Check();
        calls.push_back("SetData(" + std::to_string(id) + "," + std::to_string(*size) + ")");
        return true;
    }
    void OnPanic() { calls.push_back("OnPanic"); }
    void OnAllNotesOff() { calls.push_back("OnAllNotesOff"); }
    void SetPresetLoading(bool loading) { calls.push_back(loading ? "Loading(true)" : "Loading(false)"); }
    void MarkPresetLoaded() { calls.push_back("PresetLoaded"); }
    void OnPresetLoading(bool loading) { calls.push_back(loading ? "Hook(true)" : "Hook(false)"); }
    bool IsBusy()
    {
        Check();
        return busy;
    }
    void RunPendingCommands()
    {
        Check();
        calls.push_back("RunPendingCommands");
    }
    bool ControlPass(const BlockContext& block)
    {
        Check();
        ++controlPasses;
        midiInSeen = block.midiIn.count;
        return controlAnswer;
    }
    bool AudioPass(const BlockContext& block)
    {
        ++audioPasses;
        for (const EventEntry& entry : emit)
            block.midiOut.entries[block.midiOut.count++] = entry;
        return true;
    }
    void EndAudioPass() { ++endedPasses; }
    uint32_t TakeParameterChanges(const ParameterChange** list)
    {
        Check();
        return Take(changes, list);
    }
    uint32_t TakeDataPackets(const DataPacket** list)
    {
        Check();
        return Take(packets, list);
    }

private:
    void Check() const
    {
        if (throwing)
            throw std::runtime_error("engine failure");
    }
    /** Moves the list into the handed-out copy, which stays valid until the
        next call, and empties it. */
    template <class T>
    static uint32_t Take(std::vector<T>& list, const T** out)
    {
        static std::vector<T> handedOut;
        handedOut = std::move(list);
        list.clear();
        *out = handedOut.data();
        return static_cast<uint32_t>(handedOut.size());
    }
};

struct RecordingHandler final : IProcessorHandler
{
    std::vector<std::pair<std::string, int32_t>> lines;
    void Log(const char* text, int32_t type) override { lines.emplace_back(text, type); }
    void DumpData(const void*, uint64_t) override {}
};

using ScriptedProcessor = DsplibProcessor<ScriptedTopLevel>;

struct ProcessorDeleter
{
    void operator()(IProcessor* processor) const { delete processor; }
};

class DsplibProcessorTest : public ::testing::Test
{
protected:
    std::unique_ptr<ScriptedProcessor, ProcessorDeleter> mProcessor{ScriptedProcessor::Create()};
    RecordingHandler mHandler;

    void SetUp() override
    {
        ASSERT_NE(mProcessor, nullptr);
        mProcessor->Initialize(&mHandler);
    }

    ScriptedTopLevel& TopLevel() { return mProcessor->GetProcessor(); }
    IProcessor_V9& Face() { return *mProcessor; }

    void Prepare(float rate = 44100.0f) { ASSERT_TRUE(Face().SetupProcessing(&rate)); }
};

/** Output and auxiliary buffers filled with a marker value. */
struct Buffers
{
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;

    Buffers(size_t count, size_t frames) : channels(count, std::vector<float>(frames, 0.25f))
    {
        for (auto& channel : channels)
            pointers.push_back(channel.data());
    }
    bool AllZero() const
    {
        for (const auto& channel : channels)
            for (float sample : channel)
                if (sample != 0.0f)
                    return false;
        return true;
    }
};

/** A block record of `frames` frames over all of the buffers. */
QuilvaneProcessData BlockOver(Buffers& outputs, Buffers& auxiliary, uint32_t frames)
{
    QuilvaneProcessData data{};
    data.outputs = outputs.pointers.data();
    data.outputCount = static_cast<uint32_t>(outputs.pointers.size());
    data.auxiliaryBuffers = auxiliary.pointers.data();
    data.auxiliaryCount = static_cast<uint32_t>(auxiliary.pointers.size());
    data.frameCount = frames;
    return data;
}

EventEntry MidiEntry(uint8_t status, uint8_t a, uint8_t b)
{
    EventEntry entry{};
    entry.kind = EventEntry::kMidi;
    entry.bytes[0] = status;
    entry.bytes[1] = a;
    entry.bytes[2] = b;
    return entry;
}
} // namespace

TEST_F(DsplibProcessorTest, ParameterValuesAnswerWhetherThereIsAValue)
{
    TopLevel().positions[12] = 0.75f;
    TopLevel().positions[13] = -1.0f;
    TopLevel().positions[14] = std::nanf("");
    struct Case
    {
        uint32_t id;
        float callerValue;
        bool answer;
        float after;
    };
    const Case cases[] = {
        {12, 0.0f, true, 0.75f},   // read from the top-level processor
        {13, 0.0f, false, -1.0f},  // -1: no value
        {20178, 0.3f, true, 0.3f}, // tooltip request: value left alone
        {20180, 0.0f, true, 0.0f}, // unknown ids judge the caller's value
        {20180, -1.0f, false, -1.0f},
    };
    for (const Case& c : cases)
    {
        float value = c.callerValue;
        EXPECT_EQ(Face().GetParameterValue(c.id, &value), c.answer) << c.id;
        EXPECT_EQ(value, c.after) << c.id;
    }
    float value = 0.0f;
    EXPECT_FALSE(Face().GetParameterValue(14, &value)) << "not a number";
    EXPECT_FALSE(Face().GetParameterValue(12, nullptr));
}

TEST_F(DsplibProcessorTest, SetParameterValueRoutesIds)
{
    EXPECT_TRUE(Face().SetParameterValue(20175, 0.4f));
    EXPECT_EQ(TopLevel().positions[20175], 0.4f);
    EXPECT_FALSE(Face().SetParameterValue(20179, 0.4f));
    EXPECT_FALSE(Face().SetParameterValue(20180, 0.4f));
    EXPECT_TRUE(TopLevel().calls.empty());
}

TEST_F(DsplibProcessorTest, PanicResetsAndMarksEverythingChanged)
{
    EXPECT_TRUE(Face().SetParameterValue(kPanicId, 0.4f));
    EXPECT_TRUE(TopLevel().calls.empty());
    EXPECT_TRUE(Face().SetParameterValue(kPanicId, 0.5f));
    EXPECT_EQ(TopLevel().calls, (std::vector<std::string>{"Reset(true)", "OnPanic"}));
}

TEST_F(DsplibProcessorTest, PresetLoadingEndResetsSoftlyAndMarksAPresetLoaded)
{
    EXPECT_TRUE(Face().SetParameterValue(kPresetLoadingId, 1.0f));
    EXPECT_EQ(TopLevel().calls, (std::vector<std::string>{"Loading(true)", "Hook(true)"}));
    TopLevel().calls.clear();
    EXPECT_TRUE(Face().SetParameterValue(kPresetLoadingId, 0.0f));
    EXPECT_EQ(TopLevel().calls,
              (std::vector<std::string>{"Loading(false)", "Reset(false)", "PresetLoaded", "Hook(false)"}));
}

TEST_F(DsplibProcessorTest, TooltipRequestIsAnsweredOnceThenOwnPacketsFollow)
{
    char bytes[4] = "abc";
    TopLevel().packets = {DataPacket{7, 0, 3, bytes}};

    // A value that is not a parameter id arms nothing.
    EXPECT_TRUE(Face().SetParameterValue(kToolTipUpdateId, 20180.0f));
    const DataPacket* list = nullptr;
    int32_t count = 0;
    EXPECT_TRUE(Face().TakeDataPackets(&list, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].id, 7);

    TopLevel().packets = {DataPacket{7, 0, 3, bytes}};
    EXPECT_TRUE(Face().SetParameterValue(kToolTipUpdateId, 12.0f));
    EXPECT_TRUE(Face().TakeDataPackets(&list, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].id, 20179);
    EXPECT_EQ(list[0].size, 256);
    EXPECT_STREQ(static_cast<const char*>(list[0].data), "");

    EXPECT_TRUE(Face().TakeDataPackets(&list, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].id, 7);
    EXPECT_FALSE(Face().TakeDataPackets(&list, &count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list, nullptr);
}

TEST_F(DsplibProcessorTest, ParameterChangesAreHandedOutOnce)
{
    TopLevel().changes = {ParameterChange{20033, 0, 0.0f}, ParameterChange{20032, 0, 0.5f}};
    const ParameterChange* list = nullptr;
    int32_t count = 0;
    EXPECT_TRUE(Face().TakeParameterChanges(&list, &count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[1].id, 20032);
    EXPECT_FALSE(Face().TakeParameterChanges(&list, &count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list, nullptr);
}

TEST_F(DsplibProcessorTest, TooltipParametersDescribeThemselves)
{
    ParameterInfoRecord record{};
    record.kind = ParameterInfoRecord::kValueParameter;
    ASSERT_TRUE(Face().GetParameterInfo(kToolTipTextId, &record));
    EXPECT_STREQ(record.name, "ToolTipText");
    EXPECT_EQ(record.kind, ParameterInfoRecord::kDataParameter);
    EXPECT_EQ(record.dataSize, 256);

    ParameterInfoRecord update{};
    update.kind = ParameterInfoRecord::kValueParameter;
    ASSERT_TRUE(Face().GetParameterInfo(kToolTipUpdateId, &update));
    EXPECT_STREQ(update.name, "ToolTipUpdate");
    EXPECT_EQ(update.kind, ParameterInfoRecord::kValueParameter);

    EXPECT_FALSE(Face().GetParameterInfo(20180, &record));
}

TEST_F(DsplibProcessorTest, ParameterNamesUpTo255CharactersAreAccepted)
{
    struct Case
    {
        size_t length;
        bool accepted;
    };
    for (const Case& c : {Case{1, true}, Case{255, true}, Case{256, false}, Case{300, false}})
    {
        mHandler.lines.clear();
        TopLevel().name = std::string(c.length, 'n');
        ParameterInfoRecord record{};
        EXPECT_EQ(Face().GetParameterInfo(5, &record), c.accepted) << c.length;
        EXPECT_EQ(std::strlen(record.name), std::min<size_t>(c.length, 255)) << c.length;
        if (c.accepted)
        {
            EXPECT_TRUE(mHandler.lines.empty());
            continue;
        }
        ASSERT_EQ(mHandler.lines.size(), 1u) << c.length;
        EXPECT_EQ(mHandler.lines[0].first, "Param name too long: (" + std::to_string(c.length + 1) +
                                               " chars instead of 256) : " + std::string(255, 'n'));
        EXPECT_EQ(mHandler.lines[0].second, 2);
    }
}

TEST_F(DsplibProcessorTest, EmptyNameIsRefused)
{
    TopLevel().name.clear();
    ParameterInfoRecord record{};
    uint32_t id = 99;
    EXPECT_FALSE(Face().GetParameterInfo(5, &record));
    EXPECT_FALSE(Face().GetParameterInfoWithId(5, &id, &record));
    EXPECT_EQ(id, 5u) << "the id is written before the name is asked for";
    EXPECT_FALSE(Face().GetParameterInfo(5, nullptr));
}

TEST_F(DsplibProcessorTest, DataParameterReportsItsKindAndSize)
{
    TopLevel().data = {1, 2, 3, 4, 5};
    ParameterInfoRecord record{};
    record.kind = ParameterInfoRecord::kValueParameter;
    ASSERT_TRUE(Face().GetParameterInfo(5, &record));
    EXPECT_EQ(record.kind, ParameterInfoRecord::kDataParameter);
    EXPECT_EQ(record.dataSize, 5);
}

TEST_F(DsplibProcessorTest, DataIsCopiedOnlyWhenItFits)
{
    unsigned char buffer[8] = {};
    uint32_t size = sizeof(buffer);
    EXPECT_FALSE(Face().GetDataParameter(5, buffer, &size)) << "no data";
    EXPECT_EQ(size, 0u);

    TopLevel().data = {1, 2, 3, 4, 5};
    size = 4;
    EXPECT_FALSE(Face().GetDataParameter(5, buffer, &size));
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(buffer[0], 0);
    size = sizeof(buffer);
    EXPECT_TRUE(Face().GetDataParameter(5, buffer, &size));
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(buffer[4], 5);

    size = 3;
    EXPECT_TRUE(Face().GetDataParameter(kToolTipTextId, buffer, &size));
    EXPECT_FALSE(Face().GetDataParameter(kToolTipUpdateId, buffer, &size));
    EXPECT_EQ(size, 3u) << "nothing written for the processor's own ids";
    EXPECT_FALSE(Face().GetDataParameter(5, buffer, nullptr));
}

TEST_F(DsplibProcessorTest, SetDataParameterRoutesIds)
{
    const char bytes[] = "/path";
    uint32_t size = sizeof(bytes);
    EXPECT_TRUE(Face().SetDataParameter(20175, bytes, &size));
    EXPECT_EQ(TopLevel().calls, (std::vector<std::string>{"SetData(20175,6)"}));
    EXPECT_FALSE(Face().SetDataParameter(kToolTipUpdateId, bytes, &size));
    EXPECT_TRUE(Face().SetDataParameter(kToolTipTextId, bytes, &size));
    EXPECT_FALSE(Face().SetDataParameter(20180, bytes, &size));
    EXPECT_EQ(TopLevel().calls.size(), 1u);
}

TEST_F(DsplibProcessorTest, FixedAnswers)
{
    QuilvaneProcessData data{};
    EXPECT_EQ(Face().ProcessLevel1(&data), 0);
    EXPECT_EQ(Face().ProcessLevel2(&data), 0);
    EXPECT_EQ(Face().ProcessLevel3(&data), 0);
    EXPECT_EQ(Face().ProcessLevel4(&data), 0);
    EXPECT_EQ(Face().ProcessLevel6(&data), 0);
    EXPECT_TRUE(Face().Unused5());
    EXPECT_TRUE(Face().Unused6());
    EXPECT_TRUE(Face().Unused19());
    EXPECT_TRUE(Face().Unused20());
    EXPECT_FALSE(Face().Unused21());
    EXPECT_TRUE(Face().ParametersDelivered());
    EXPECT_EQ(Face().GetExtraLatency(), 0u);
    const MidiRecord* midi = nullptr;
    int32_t count = 0;
    EXPECT_FALSE(Face().TakeMidiOutput(&midi, &count));
}

TEST_F(DsplibProcessorTest, BusyAndPendingCommandsReachTheTopLevel)
{
    EXPECT_FALSE(Face().IsBusy());
    TopLevel().busy = true;
    EXPECT_TRUE(Face().IsBusy());
    Face().RunPendingCommands();
    EXPECT_TRUE(Face().Terminate());
    EXPECT_EQ(TopLevel().calls, (std::vector<std::string>{"RunPendingCommands", "Terminate"}));
}

TEST_F(DsplibProcessorTest, BeforeSetupABlockOnlyClearsBuffers)
{
    Buffers outputs(2, 44), auxiliary(4, 44);
    QuilvaneProcessData data = BlockOver(outputs, auxiliary, 44);
    data.midiOut.count = 77;
    EXPECT_TRUE(Face().Process(&data));
    EXPECT_TRUE(outputs.AllZero());
    EXPECT_TRUE(auxiliary.AllZero());
    EXPECT_EQ(TopLevel().controlPasses, 0);
    EXPECT_EQ(data.midiOut.count, 77u) << "no lists written";
}

// Buffers the host gives at +0 are left as given, the others cleared; the word then holds
// only the processor's report, and a report's bits handed back give nothing. In the
// sanitizer trees a buffer given at +0 that holds anything else stops the program.
TEST_F(DsplibProcessorTest, BuffersTheHostGivesAtZeroAreLeftAndAFalseGivingStopsTheSanitizedProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Prepare();
    struct Case
    {
        const char* name;
        uint32_t given;
        const char* falseGiving; // what the sanitized program prints
    };
    const uint32_t both = kRenderGivenOutputsZero | kRenderGivenFeedbackZero;
    const Case cases[] = {
        {"nothing given", 0, nullptr},
        {"the outputs given", kRenderGivenOutputsZero,
         "given buffers 0x200 is false: output buffer 0 holds 0x3e800000"},
        {"the feedback given", kRenderGivenFeedbackZero,
         "given buffers 0x100 is false: feedback buffer 0 holds 0x3e800000"},
        {"both given", both, "given buffers 0x300 is false: feedback buffer 0 holds 0x3e800000"},
        {"a report's bits handed back", kRenderReportOutputsZero | kRenderReportFeedbackZero, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool outputsGiven = (c.given & kRenderGivenOutputsZero) != 0;
        const bool feedbackGiven = (c.given & kRenderGivenFeedbackZero) != 0;
        // Given as they are: every buffer +0 after the block.
        Buffers outputs(2, 44), feedback(4, 44);
        for (auto& channel : outputs.channels)
            std::fill(channel.begin(), channel.end(), outputsGiven ? 0.0f : 0.25f);
        for (auto& channel : feedback.channels)
            std::fill(channel.begin(), channel.end(), feedbackGiven ? 0.0f : 0.25f);
        QuilvaneProcessData data = BlockOver(outputs, feedback, 44);
        data.renderReport = c.given;
        ASSERT_TRUE(Face().Process(&data));
        EXPECT_TRUE(outputs.AllZero());
        EXPECT_TRUE(feedback.AllZero());
        EXPECT_EQ(0u, data.renderReport) << "this top-level reports nothing";

        // Given at +0 while they hold 0.25.
        Buffers loudOutputs(2, 44), loudFeedback(4, 44);
        QuilvaneProcessData loud = BlockOver(loudOutputs, loudFeedback, 44);
        loud.renderReport = c.given;
        if (c.falseGiving == nullptr)
        {
            ASSERT_TRUE(Face().Process(&loud));
            EXPECT_TRUE(loudOutputs.AllZero());
            EXPECT_TRUE(loudFeedback.AllZero());
            continue;
        }
#if defined(ORVELLA_ADDRESS_SANITIZER) || defined(ORVELLA_THREAD_SANITIZER)
        EXPECT_DEATH(Face().Process(&loud), c.falseGiving);
#else
        // Unchecked builds leave what the buffers held.
        ASSERT_TRUE(Face().Process(&loud));
        EXPECT_EQ(!outputsGiven, loudOutputs.AllZero());
        EXPECT_EQ(!feedbackGiven, loudFeedback.AllZero());
#endif
    }
}

// A host that says its call runs in the environment a denormal scope sets is believed (the
// processor then sets none of its own); in the sanitizer trees a host that says so outside
// that environment stops the program.
TEST_F(DsplibProcessorTest, AHostThatSaysTheEnvironmentIsSetIsBelievedOnlyWhereItIs)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Prepare();
    Buffers outputs(2, 44), feedback(4, 44);
    QuilvaneProcessData data = BlockOver(outputs, feedback, 44);
    {
        const Quilvane::ScopedDenormalFlush flush;
        data.renderReport = kRenderGivenFlushing;
        ASSERT_TRUE(Face().Process(&data));
        EXPECT_EQ(0u, data.renderReport) << "the given bit is not handed back";
    }
    ASSERT_FALSE(Quilvane::ScopedDenormalFlush::IsScopeEnvironment());
    data.renderReport = kRenderGivenFlushing;
#if defined(ORVELLA_ADDRESS_SANITIZER) || defined(ORVELLA_THREAD_SANITIZER)
    EXPECT_DEATH(Face().Process(&data), "given buffers: word 0x400 says the environment is set, and it is not");
#else
    ASSERT_TRUE(Face().Process(&data));
#endif
}

TEST_F(DsplibProcessorTest, BlockRunsThePassesAndReturnsMidiOutput)
{
    Prepare();
    TopLevel().emit = {MidiEntry(0x90, 60, 100), EventEntry{}, MidiEntry(0x80, 60, 0)};
    Face().ClearEvents();
    const MidiRecord noteOn{{0x90, 64, 90}, 0, 0, 3};
    Face().QueueMidiMessage(&noteOn);
    Buffers outputs(2, 44);
    QuilvaneProcessData data{};
    data.outputs = outputs.pointers.data();
    data.outputCount = 2;
    data.frameCount = 44;
    EXPECT_TRUE(Face().Process(&data));
    EXPECT_TRUE(outputs.AllZero());
    EXPECT_EQ(TopLevel().midiInSeen, 1);
    EXPECT_EQ(TopLevel().audioPasses, 1);
    EXPECT_EQ(TopLevel().endedPasses, 1);
    ASSERT_EQ(data.midiOut.count, 2u) << "only MIDI entries are handed out";
    const MidiRecord& first = data.midiOut.records[0];
    EXPECT_EQ(first.bytes[0], 0x90);
    EXPECT_EQ(first.bytes[1], 60);
    EXPECT_EQ(first.bytes[2], 100);
    EXPECT_EQ(first.zero, 0);
    EXPECT_EQ(first.sampleOffset, 0);
    EXPECT_EQ(first.length, 3);
    EXPECT_EQ(data.midiOut.records[1].bytes[0], 0x80);

    // The next slice starts with empty lists.
    Face().ClearEvents();
    TopLevel().emit.clear();
    EXPECT_TRUE(Face().Process(&data));
    EXPECT_EQ(TopLevel().midiInSeen, 0);
    EXPECT_EQ(data.midiOut.count, 0u);
}

TEST_F(DsplibProcessorTest, The257thMidiMessageOfABlockIsDropped)
{
    Prepare();
    Face().ClearEvents();
    const MidiRecord message{{0xB0, 1, 64}, 0, 0, 3};
    for (int i = 0; i < 257; ++i)
        EXPECT_TRUE(Face().QueueMidiMessage(&message)) << i;
    EXPECT_FALSE(Face().QueueMidiMessage(nullptr));
    QuilvaneProcessData data{};
    EXPECT_TRUE(Face().Process(&data));
    EXPECT_EQ(TopLevel().midiInSeen, 256);
}

TEST_F(DsplibProcessorTest, BlocksTheProcessorCannotTakeAreClearedButNotRendered)
{
    Prepare(); // 44 frames
    struct Case
    {
        const char* what;
        uint32_t outputs;
        uint32_t inputs;
        uint32_t frames;
        bool controlAnswer;
    };
    const Case cases[] = {
        {"three outputs", 3, 0, 44, true},
        {"an input", 2, 1, 44, true},
        {"control pass refuses", 2, 0, 44, false},
        {"longer than the prepared slice", 2, 0, 48, true},
    };
    for (const Case& c : cases)
    {
        TopLevel().audioPasses = 0;
        TopLevel().controlAnswer = c.controlAnswer;
        TopLevel().emit = {MidiEntry(0x90, 1, 1)};
        Face().ClearEvents();
        Buffers outputs(c.outputs, c.frames), inputs(c.inputs, c.frames);
        QuilvaneProcessData data{};
        data.outputs = outputs.pointers.data();
        data.outputCount = c.outputs;
        data.inputs = inputs.pointers.data();
        data.inputCount = c.inputs;
        data.frameCount = c.frames;
        EXPECT_TRUE(Face().Process(&data)) << c.what;
        EXPECT_TRUE(outputs.AllZero()) << c.what;
        EXPECT_EQ(TopLevel().audioPasses, 0) << c.what;
        EXPECT_NE(data.midiOut.records, nullptr) << c.what << ": MIDI output still returned";
    }
}

TEST_F(DsplibProcessorTest, FailedPreparationKeepsBlocksSilent)
{
    Prepare();
    TopLevel().prepareThrows = true;
    const float rate = 96000.0f;
    EXPECT_FALSE(Face().SetupProcessing(&rate));
    ASSERT_EQ(mHandler.lines.size(), 1u);
    EXPECT_EQ(mHandler.lines[0].first, "SetupProcessing: exception caught: no memory for the tables");
    EXPECT_EQ(mHandler.lines[0].second, 2);

    QuilvaneProcessData data{};
    EXPECT_TRUE(Face().Process(&data));
    EXPECT_EQ(TopLevel().controlPasses, 0);

    TopLevel().prepareThrows = false;
    EXPECT_TRUE(Face().SetupProcessing(&rate));
    EXPECT_TRUE(Face().Process(&data));
    EXPECT_EQ(TopLevel().controlPasses, 1);
    EXPECT_FALSE(Face().SetupProcessing(nullptr));
}

TEST_F(DsplibProcessorTest, ExceptionsNeverLeaveTheProcessor)
{
    Prepare();
    TopLevel().throwing = true;
    float value = 0.5f;
    unsigned char buffer[4];
    uint32_t size = sizeof(buffer);
    ParameterInfoRecord record{};
    uint32_t id = 0;
    const ParameterChange* changes = nullptr;
    const DataPacket* packets = nullptr;
    int32_t count = 0;
    QuilvaneProcessData data{};
    const float rate = 48000.0f;

    struct Case
    {
        const char* operation;
        std::function<bool()> call; // answers the slot's result
    };
    const Case cases[] = {
        // A block first: a failed preparation keeps later blocks silent.
        {"Process", [&] { return Face().Process(&data); }},
        {"SetupProcessing", [&] { return Face().SetupProcessing(&rate); }},
        {"Terminate", [&] { return Face().Terminate(); }},
        {"GetParameterValue", [&] { return Face().GetParameterValue(3, &value); }},
        {"SetParameterValue", [&] { return Face().SetParameterValue(3, 0.5f); }},
        {"GetDataParameter", [&] { return Face().GetDataParameter(3, buffer, &size); }},
        {"SetDataParameter", [&] { return Face().SetDataParameter(3, buffer, &size); }},
        {"GetParameterInfo", [&] { return Face().GetParameterInfo(3, &record); }},
        {"GetParameterInfoWithId", [&] { return Face().GetParameterInfoWithId(3, &id, &record); }},
        {"TakeParameterChanges", [&] { return Face().TakeParameterChanges(&changes, &count); }},
        {"TakeDataPackets", [&] { return Face().TakeDataPackets(&packets, &count); }},
        {"IsBusy", [&] { return Face().IsBusy(); }},
        {"RunPendingCommands",
         [&] {
             Face().RunPendingCommands();
             return false;
         }},
    };
    for (const Case& c : cases)
    {
        mHandler.lines.clear();
        EXPECT_FALSE(c.call()) << c.operation;
        ASSERT_EQ(mHandler.lines.size(), 1u) << c.operation;
        EXPECT_EQ(mHandler.lines[0].first, std::string(c.operation) + ": exception caught: engine failure");
        EXPECT_EQ(mHandler.lines[0].second, IProcessorHandler::kLogError);
    }
}

TEST_F(DsplibProcessorTest, ExceptionsWithoutAHandlerAreStillCaught)
{
    Face().Initialize(nullptr);
    TopLevel().throwing = true;
    EXPECT_FALSE(Face().SetParameterValue(3, 0.5f));
    EXPECT_FALSE(Face().Terminate());
}

namespace
{
int gConstructed = 0;

/** A top-level processor whose construction fails. */
struct FailingTopLevel : ScriptedTopLevel
{
    FailingTopLevel() { throw std::runtime_error("cannot start workers"); }
};

/** Counts constructions to show what Create() built. */
struct CountingTopLevel : ScriptedTopLevel
{
    CountingTopLevel() { ++gConstructed; }
    ~CountingTopLevel() { --gConstructed; }
};
} // namespace

TEST(DsplibProcessorLifetime, FailedConstructionFreesTheBlockAndPropagates)
{
    // The leak checker reports the block and the information record if either
    // survives.
    EXPECT_THROW(DsplibProcessor<FailingTopLevel>::Create(), std::runtime_error);
}

TEST(DsplibProcessorLifetime, DeletingDestructorDestroysTheTopLevelAndFreesTheBlock)
{
    IProcessor* processor = DsplibProcessor<CountingTopLevel>::Create();
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(gConstructed, 1);
    delete processor; // an aligned block returned through the class's own free
    EXPECT_EQ(gConstructed, 0);
}

TEST(DsplibProcessorLifetime, AFreshProcessorKeepsItsEmptyListsAndRecordsOutOfMemory)
{
    // The two event lists (6,148 bytes each) read as empty from the fresh
    // block: of the pages they span, only those that also hold a written
    // member (a list's count, the header, the output records) come into
    // memory.
    using Fresh = DsplibProcessor<ScriptedTopLevel>;
    IProcessor* processor = Fresh::Create();
    ASSERT_NE(processor, nullptr);
    const auto begin = reinterpret_cast<std::uintptr_t>(processor);
    bool failed = false;
    const std::size_t resident = residentpages::ResidentPages(begin, begin + sizeof(Fresh), failed);
    ASSERT_FALSE(failed);
    EXPECT_LE(resident, 3u) << "pages of " << sizeof(Fresh) << " bytes written by construction";

    // The untouched lists are empty.
    auto& face = *static_cast<Fresh*>(processor);
    float rate = 48000.0f;
    ASSERT_TRUE(face.SetupProcessing(&rate));
    Buffers outputs(2, 32);
    QuilvaneProcessData data{};
    data.outputs = outputs.pointers.data();
    data.outputCount = 2;
    data.frameCount = 32;
    EXPECT_TRUE(face.Process(&data));
    EXPECT_EQ(data.midiOut.count, 0u);
    EXPECT_EQ(face.GetProcessor().midiInSeen, 0);
    ASSERT_TRUE(face.SetParameterValue(kToolTipUpdateId, 0.0f));
    const DataPacket* packets = nullptr;
    int32_t count = 0;
    ASSERT_TRUE(face.TakeDataPackets(&packets, &count));
    ASSERT_EQ(count, 1);
    const char* text = static_cast<const char*>(packets[0].data);
    EXPECT_EQ(std::count(text, text + kToolTipTextSize, '\0'), static_cast<std::ptrdiff_t>(kToolTipTextSize));
    delete processor;
}

namespace
{
/** A top-level processor whose audio pass runs an envelope follower with its feedback
    streams on over the block's feedback buffers, as a module of the engine does, and
    reports them +0 unless the follower said it wrote them. `tellsTheReport` false leaves
    the follower's context without the flag: the report then lies. */
class FollowingTopLevel : public ScriptedTopLevel
{
public:
    bool tellsTheReport = true;

    void Prepare(uint32_t maxFrames, float rate)
    {
        ScriptedTopLevel::Prepare(maxFrames, rate);
        mFollower.Prepare(maxFrames, rate);
        for (const harness::Param& p : {harness::Value(Quilvane::dsp::EnvFollower::kEnableFeedbacks, 1.0f),
                                        harness::Value(Quilvane::dsp::EnvFollower::kRMSWindowDurationMs, 0.0f),
                                        harness::Value(Quilvane::dsp::EnvFollower::kAttack, 0.001f)})
            harness::Apply(mFollower, p);
        mInput.assign(maxFrames, 0.5f);
        mOutput.assign(maxFrames, 0.0f);
    }
    bool AudioPass(const BlockContext& block)
    {
        ScriptedTopLevel::AudioPass(block);
        mWritten.store(false, std::memory_order_relaxed);
        float* inputs[1] = {mInput.data()};
        float* outputs[1] = {mOutput.data()};
        Quilvane::dsp::ProcessContext context;
        context.inputs = inputs;
        context.inputCount = 1;
        context.outputs = outputs;
        context.outputCount = 1;
        context.auxiliaryOutputs = block.data.auxiliaryBuffers;
        context.auxiliaryCount = block.data.auxiliaryCount;
        context.frameCount = block.data.frameCount;
        context.auxiliaryWritten = tellsTheReport ? &mWritten : nullptr;
        return Quilvane::dsp::RunModule(mFollower, context);
    }
    uint32_t RenderReport() const
    {
        // The follower writes no output of the block's.
        return kRenderReportOutputsZero | (mWritten.load(std::memory_order_relaxed) ? 0u : kRenderReportFeedbackZero);
    }

private:
    Quilvane::dsp::EnvFollower mFollower{"EnvFollower", 0};
    std::vector<float> mInput;
    std::vector<float> mOutput;
    std::atomic<bool> mWritten{false};
};

using FollowingProcessor = DsplibProcessor<FollowingTopLevel>;
} // namespace

// A top-level's report reaches the block record, and in the sanitizer trees every report
// is checked against the buffers it names: a feedback writer the report was not told of
// (the follower's context without the flag) stops the program there, naming the buffer.
TEST(DsplibProcessorReport, AFeedbackStreamTheReportMissesStopsTheSanitizedProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool tells : {true, false})
    {
        SCOPED_TRACE(tells ? "the follower tells the report" : "the follower's context has no flag");
        std::unique_ptr<FollowingProcessor, ProcessorDeleter> processor{FollowingProcessor::Create()};
        ASSERT_NE(processor, nullptr);
        RecordingHandler handler;
        processor->Initialize(&handler);
        float rate = 44100.0f;
        ASSERT_TRUE(processor->SetupProcessing(&rate)); // 44 frames
        processor->GetProcessor().tellsTheReport = tells;
        Buffers outputs(2, 44), feedback(2, 44);
        QuilvaneProcessData data = BlockOver(outputs, feedback, 44);
        if (tells)
        {
            for (int block = 0; block < 4; ++block)
                ASSERT_TRUE(processor->Process(&data));
            EXPECT_EQ(kRenderReportOutputsZero, data.renderReport);
            EXPECT_TRUE(outputs.AllZero());
            EXPECT_GT(feedback.channels[0][43], 0.1f) << "the detection stream";
            EXPECT_GT(feedback.channels[1][43], 0.1f) << "the envelope stream";
            continue;
        }
#if defined(ORVELLA_ADDRESS_SANITIZER) || defined(ORVELLA_THREAD_SANITIZER)
        EXPECT_DEATH(processor->Process(&data), "render report 0x3 is false: feedback buffer 0 holds");
#else
        // Unchecked builds hand the false report on.
        ASSERT_TRUE(processor->Process(&data));
        EXPECT_EQ(kRenderReportOutputsZero | kRenderReportFeedbackZero, data.renderReport);
        EXPECT_FALSE(feedback.AllZero());
#endif
    }
}
