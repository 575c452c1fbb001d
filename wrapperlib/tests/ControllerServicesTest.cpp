// The controller's building blocks that stand without a host: the standalone
// host mailbox and exchange, host detection, resource-file lookup, slot-context parameter
// lookup, the unit tree, the preset database configuration, the compatibility
// answer and text substitution.

#include "ParamTestSupport.h"

#include "Midi/OutputMidiManager.h"
#include "Params/ParamIds.h"
#include "Params/ParamListenerRegistry.h"
#include "VST3/StateStream.h"
#include "ControllerModelSupport.h"
#include "Utils/SShared.h"
#include "VST3/IParamAction.h"
#include "VST3/standins/SampleExportHelper.h"
#include "Params/HostDetection.h"
#include "VST3/HostParameterContainer.h"
#include "VST3/PluginCompatibility.h"
#include "VST3/PresetDatabaseConfig.h"
#include "VST3/ResourceFiles.h"
#include "VST3/SlotData.h"
#include "VST3/SampleRateSupport.h"
#include "VST3/StandaloneHostExchange.h"
#include "VST3/StandaloneHostNotifier.h"
#include "VST3/UnitList.h"

#include "CException.h"
#include "Resources.h"

#include "VST3/standins/ActionFileParsingHelper.h"
#include "pluginterfaces/base/ibstream.h"
#include "VST3/ControllerStateStore.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/ControllerSlotActions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using namespace Quilvane::WrapperLib;
using Quilvane::JuceQuilvaneLib::IStandaloneHostReceiver;
using Quilvane::JuceQuilvaneLib::PresetData;
using Quilvane::JuceQuilvaneLib::StandaloneHostNotifier;
using Quilvane::JuceQuilvaneLib::StandaloneList;
using Quilvane::JuceQuilvaneLib::StandaloneRecord;

namespace
{
struct Received
{
    std::int32_t mType;
    std::vector<std::uint8_t> mBytes;
    bool mNull;
    std::size_t mSize;
};

class RecordingReceiver : public IStandaloneHostReceiver
{
public:
    void Receive(std::int32_t type, const void* data, std::size_t size) override
    {
        Received entry{type, {}, data == nullptr, size};
        if (data != nullptr && size != kNoSize)
        {
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            entry.mBytes.assign(bytes, bytes + size);
        }
        if (data != nullptr && (type == StandaloneHostNotifier::kRecords))
            mRecordCounts.push_back(static_cast<const StandaloneList<StandaloneRecord>*>(data)->mCount);
        if (data != nullptr && size == kNoSize && type != StandaloneHostNotifier::kRecords)
        {
            // Pending payloads arrive without a size: keep the first byte for the checks.
            entry.mBytes.push_back(*static_cast<const std::uint8_t*>(data));
        }
        mMessages.push_back(entry);
    }
    std::vector<Received> OfType(std::int32_t type) const
    {
        std::vector<Received> found;
        for (const Received& message : mMessages)
            if (message.mType == type)
                found.push_back(message);
        return found;
    }
    std::vector<Received> mMessages;
    std::vector<std::int64_t> mRecordCounts;
};

void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}
} // namespace

// ---------------------------------------------------------------------------
// Standalone host notifier

TEST(StandaloneHostNotifier, KeepsOnlyTheLatestPayloadPerTypeUntilAttached)
{
    StandaloneHostNotifier notifier;
    notifier.SetOutputEnabled(1);
    notifier.SetOutputEnabled(0x102); // low byte 2 is what counts
    notifier.SetHardwareFlags(0x105, 7);
    RecordingReceiver receiver;
    notifier.Attach(&receiver);
    const auto enabled = receiver.OfType(StandaloneHostNotifier::kOutputEnabled);
    ASSERT_EQ(enabled.size(), 1u);
    EXPECT_EQ(enabled[0].mBytes.at(0), 2);
    EXPECT_EQ(enabled[0].mSize, IStandaloneHostReceiver::kNoSize); // pending messages come without a count
    ASSERT_EQ(receiver.OfType(StandaloneHostNotifier::kHardwareFlags).size(), 1u);
    EXPECT_EQ(notifier.FindPending(StandaloneHostNotifier::kOutputEnabled), nullptr);

    // Attached: straight through, with the byte count.
    notifier.SetIntValue(-5);
    const auto ints = receiver.OfType(StandaloneHostNotifier::kIntValue);
    ASSERT_EQ(ints.size(), 1u);
    ASSERT_EQ(ints[0].mBytes.size(), 4u);
    std::int32_t value = 0;
    std::memcpy(&value, ints[0].mBytes.data(), 4);
    EXPECT_EQ(value, -5);
}

TEST(StandaloneHostNotifier, TextRulesDependOnTheType)
{
    StandaloneHostNotifier notifier;
    notifier.SetOutputPortName("Port A");     // type 1, non-empty: dropped while detached
    notifier.SetInputPortName("");            // type 2, empty: held as empty
    notifier.SetHardwareOutputName("Out HW"); // type 5: held with its NUL
    ASSERT_EQ(notifier.FindPending(StandaloneHostNotifier::kOutputPortName), nullptr);
    ASSERT_NE(notifier.FindPending(StandaloneHostNotifier::kInputPortName), nullptr);
    EXPECT_TRUE(notifier.FindPending(StandaloneHostNotifier::kInputPortName)->empty());
    const auto* hardware = notifier.FindPending(StandaloneHostNotifier::kHardwareOutputName);
    ASSERT_NE(hardware, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(hardware->data())), "Out HW");
    EXPECT_EQ(hardware->size(), 7u);

    RecordingReceiver receiver;
    notifier.Attach(&receiver);
    EXPECT_TRUE(receiver.OfType(StandaloneHostNotifier::kOutputPortName).empty());
    const auto input = receiver.OfType(StandaloneHostNotifier::kInputPortName);
    ASSERT_EQ(input.size(), 1u);
    EXPECT_TRUE(input[0].mNull);
}

TEST(StandaloneHostNotifier, RecordListIsDeliveredOnceAndDetachHoldsAgain)
{
    StandaloneHostNotifier notifier;
    std::vector<StandaloneRecord> records(3);
    records[1][0] = 42;
    notifier.SetRecords(records);
    RecordingReceiver receiver;
    notifier.Attach(&receiver);
    ASSERT_EQ(receiver.mRecordCounts.size(), 1u);
    EXPECT_EQ(receiver.mRecordCounts[0], 3);
    notifier.Detach();
    receiver.mRecordCounts.clear();
    notifier.Attach(&receiver);
    EXPECT_TRUE(receiver.mRecordCounts.empty());

    notifier.Detach();
    const std::int32_t rate = 44100;
    notifier.Post(StandaloneHostNotifier::kMinSampleRate, &rate, sizeof rate);
    ASSERT_NE(notifier.FindPending(StandaloneHostNotifier::kMinSampleRate), nullptr);
    // A null receiver only clears: nothing pending is lost.
    notifier.Attach(nullptr);
    ASSERT_NE(notifier.FindPending(StandaloneHostNotifier::kMinSampleRate), nullptr);
    RecordingReceiver second;
    notifier.Attach(&second);
    EXPECT_EQ(second.OfType(StandaloneHostNotifier::kMinSampleRate).size(), 1u);
    // Types 3 and 11 are never held.
    notifier.Detach();
    notifier.PostPointer(&second);
    notifier.PostPointerAndValue(&second, 9);
    EXPECT_EQ(notifier.FindPending(StandaloneHostNotifier::kPointer), nullptr);
    EXPECT_EQ(notifier.FindPending(StandaloneHostNotifier::kPointerAndValue), nullptr);
}

// The controller's exchange with the standalone host, made alone: what the host's messages
// ask goes to the requests' owner, and without an output MIDI manager an attach hands over
// only what is pending.
namespace
{
struct RecordedRequests : IStandaloneHostRequests, IConsoleRequests
{
    void OpenRemoteConsole(const void* data) override { mConsoles.push_back(data); }
    void FocusFirstStartNotice() override { ++mFocuses; }
    std::optional<std::uint32_t> GetReservedParamId(const std::string& /*name*/) const override { return 7u; }
    BaseParameter* FindParameter(std::uint32_t /*id*/) override { return nullptr; }
    bool SetParamData(std::int32_t /*changeKind*/, std::uint32_t id, ParamValue /*value*/) override
    {
        mSet.push_back(id);
        return true;
    }
    std::vector<const void*> mConsoles;
    std::int32_t mFocuses = 0;
    std::vector<std::uint32_t> mSet;
};
} // namespace

TEST(StandaloneHostExchange, TheHostsRequestsReachTheirOwnerAndAnAttachWithoutOutputManagerHandsOverWhatIsPending)
{
    RecordedRequests requests;
    const std::unique_ptr<OutputMidiManager> noOutput;
    SampleRateSupport rates;
    rates.Adopt(22050.0f, 96000.0f);
    StandaloneHostExchange exchange(requests, requests, noOutput, rates);

    const char consoleData[] = "console";
    exchange.OnStandaloneHostMessage(2, consoleData);
    exchange.OnStandaloneHostMessage(4, nullptr);
    // A port without the manager that knows the controllers chooses nothing; unknown kinds are ignored.
    exchange.OnStandaloneHostMessage(0, "Talvex mk3 MIDI");
    exchange.OnStandaloneHostMessage(1, "Out B");
    exchange.OnStandaloneHostMessage(9, consoleData);
    ASSERT_EQ(requests.mConsoles.size(), 1u);
    EXPECT_EQ(requests.mConsoles[0], consoleData);
    EXPECT_EQ(requests.mFocuses, 1);
    EXPECT_TRUE(requests.mSet.empty());

    exchange.SetOutputEnabled(1);
    exchange.PostText(StandaloneHostNotifier::kHardwareOutputName, "Out HW");
    RecordingReceiver receiver;
    exchange.Attach(&receiver);
    EXPECT_EQ(receiver.OfType(StandaloneHostNotifier::kOutputEnabled).size(), 1u);
    EXPECT_EQ(receiver.OfType(StandaloneHostNotifier::kHardwareOutputName).size(), 1u);
    EXPECT_TRUE(receiver.OfType(StandaloneHostNotifier::kMinSampleRate).empty());
    EXPECT_TRUE(receiver.OfType(StandaloneHostNotifier::kMaxSampleRate).empty());

    // Attached, a text goes out at once with its NUL.
    exchange.PostText(StandaloneHostNotifier::kInputPortName, "In A");
    const auto inputs = receiver.OfType(StandaloneHostNotifier::kInputPortName);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].mBytes, std::vector<std::uint8_t>({'I', 'n', ' ', 'A', 0}));
}

// ---------------------------------------------------------------------------
// Host detection

TEST(HostDetection, NamesGiveCodesAndKinds)
{
    struct Case
    {
        const char* mName;
        std::int32_t mCode;
        std::int32_t mKind;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"Cubase 5", 23, 4},
        {"Steinberg CUBASE 12", 27, 4},
        {"Cubase 5 Bridged", 24, 4},
        {"Ableton Live 8", 3, 1},
        {"REAPER", 21, 10},
        {"DigitalPerformer", 14, 11},
        {"Logic Pro X", 7, 2},
        {"Mixbus 32C", 43, 0},
        {"Ardour", 8, 0},
        {"Waveform 12", 47, 0},
        {"Standalone Quilvane", 9, 0},
        {"Bitwig Studio", 10, 0},
        {"Studio One", 38, 6},
        {"Nuendo 4", 29, 0},
        {"Some Unknown Host", 0, 0},
    };
    for (const Case& c : cases)
    {
        const std::int32_t code = HostDetection::GetHostType(c.mName);
        EXPECT_EQ(code, c.mCode) << c.mName;
        EXPECT_EQ(HostDetection::HostKindFromCode(code), c.mKind) << c.mName;
    }
    EXPECT_STREQ(HostDetection::GetHostDisplayName(0), "Unknown Host");
    EXPECT_STREQ(HostDetection::GetHostDisplayName(10), "Bitwig Studio");
}

TEST(HostDetection, ExecutablesGiveCodesByPathAndName)
{
    struct Case
    {
        const char* mPath;
        std::int32_t mCode;
    };
    const Case cases[] = {
        // The version comes from the path, the product from the name.
        {"/Applications/Ableton Live 8.2/Live", 3},
        {"/Applications/Ableton/Live", 4},
        {"/opt/Live 6.0/bin/Live", 1},
        // The letters "fl" in a name win over every later pattern.
        {"/usr/bin/Flow", 15},
        {"/usr/bin/bitwig-studio", 10},
        {"/usr/bin/REAPER", 21},
        {"/usr/bin/ReApEr64", 21},
        {"/Applications/Studio One 5/Studio One", 38},
        {"/opt/Steinberg/Cubase 7/Cubase 7", 26},
        {"/opt/Steinberg/Wavelab 8/WaveLab", 35},
        {"/opt/WaveBurner", 41},
        {"/opt/Orvella", 9},
        {"/usr/bin/orvella-vst3host", 9},
        {"/usr/bin/someday", 0},
        {"", 0},
    };
    for (const Case& c : cases)
    {
        const std::string path = c.mPath;
        const std::string name = path.substr(path.rfind('/') + 1);
        EXPECT_EQ(HostDetection::GetHostTypeOf(path, name), c.mCode) << c.mPath;
    }
    EXPECT_TRUE(HostDetection::ContainsNoCase("Abc", ""));
    EXPECT_FALSE(HostDetection::ContainsNoCase("", ""));
    EXPECT_TRUE(HostDetection::ContainsNoCase("xFLy", "fl"));
    EXPECT_FALSE(HostDetection::ContainsNoCase("fx", "fl"));
    // This very process is a test program, which no pattern names.
    EXPECT_EQ(HostDetection::GetHostType(), 0);
    EXPECT_STREQ(HostDetection::GetHostDisplayName(47), "Waveform");
    EXPECT_STREQ(HostDetection::GetHostDisplayName(48), "");
    EXPECT_STREQ(HostDetection::GetHostDisplayName(-1), "");
}

// ---------------------------------------------------------------------------
// Resource files

TEST(ResourceFiles, ModuleNamesLoseOnlyALeadingLib)
{
    EXPECT_EQ(ModuleNameFromPath("/a/b/Orvella.so"), "Orvella.so");
    EXPECT_EQ(ModuleNameFromPath("/a/b/libOrvella.so"), "Orvella.so");
    EXPECT_EQ(ModuleNameFromPath("/a/lib/Orvella"), "Orvella");
    EXPECT_EQ(ModuleNameFromPath("/a/b/lib"), "");
    EXPECT_EQ(ModuleNameFromPath("/x/mylib.so"), "mylib.so");
}

TEST(ResourceFiles, FindsTheProductFilesAndTheControllerDescription)
{
    const std::string root = testsupport::FreshScratchFolder("resource-files");
    const std::string resources = root + "/Res.dir";
    WriteFile(resources + "/Product.xml", "<rootnode/>");
    WriteFile(resources + "/Product_gui.xml", "<rootnode/>");
    Quilvane::Resources::GetInstance()->SetResourcesFolder(resources);

    // No controller description, no actions file.
    ResourceFiles files = LocateResourceFiles(ModuleNameFromPath("/opt/x/libProduct.so"));
    EXPECT_EQ(files.mParamXML, resources + "/Product.xml");
    EXPECT_EQ(files.mGUIXML, resources + "/Product_gui.xml");
    EXPECT_EQ(files.mParamActionsXML, "");
    EXPECT_EQ(files.mControllersXML, "");

    // Only the common description: it is chosen.
    WriteFile(resources + "/controllers/controllers-common.prefmidi.xml", "<rootnode/>");
    WriteFile(resources + "/Product_actions.xml", "<rootnode/>");
    files = LocateResourceFiles("Product");
    EXPECT_EQ(files.mControllersXML, resources + "/controllers/controllers-common.prefmidi.xml");
    EXPECT_EQ(files.mParamActionsXML, resources + "/Product_actions.xml");
    // The product's own description wins.
    WriteFile(resources + "/controllers/controllers.prefmidi.xml", "<rootnode/>");
    files = LocateResourceFiles("Product");
    EXPECT_EQ(files.mControllersXML, resources + "/controllers/controllers.prefmidi.xml");
    // A folder with a dot does not shorten a name without extension.
    EXPECT_EQ(LocateResourceFiles("Product").mResourcesFolder, resources + "/");
}

TEST(ResourceFiles, MissingFilesAreLoggedAndLeftEmpty)
{
    testsupport::LogLinesCapture capture({"description"});
    REQUIRE_LOG_LINES(capture);
    const std::string resources = testsupport::FreshScratchFolder("resource-missing");
    Quilvane::Resources::GetInstance()->SetResourcesFolder(resources);
    const ResourceFiles files = LocateResourceFiles("Nothing.so");
    EXPECT_EQ(files.mParamXML, "");
    EXPECT_EQ(files.mGUIXML, "");
    EXPECT_FALSE(capture.LinesWith("[XML] File not found, unlock and exit.").empty());
    EXPECT_FALSE(capture.LinesWith("There's no parameter actions XML.").empty());
    EXPECT_FALSE(capture.LinesWith("filename_gui = Nothing_gui.xml").empty());
}

// ---------------------------------------------------------------------------
// Host parameter container

TEST(HostParameters, IdsFindTheirParameterWhetherOrNotTheyFollowTheIndexes)
{
    ParamListenerRegistry registry;
    const Quilvane::MappingTools::PotardMapping mapping;
    const struct
    {
        const char* mWhat;
        std::vector<std::uint32_t> mIds;
        std::vector<std::uint32_t> mAbsent;
    } cases[] = {
        {"ids are indexes", {0, 1, 2, 3}, {4, 5, 1000000, 0xffffffffu}},
        {"a gap after the first", {0, 1, 7, 3}, {2, 4, 1000000}},
        {"no id is its index", {5, 9, 1000000}, {0, 1, 2, 3}},
        {"first id past the start", {1, 2, 3}, {0, 4}},
    };
    for (const auto& entry : cases)
    {
        HostParameterContainer host;
        std::vector<VstParam*> added;
        for (const std::uint32_t id : entry.mIds)
            added.push_back(host.addParameter(
                std::make_unique<VstParam>(id, false, "P", "", 1, 0.0f, nullptr, 0, mapping, &registry)));
        ASSERT_EQ(host.getParameterCount(), static_cast<std::int32_t>(entry.mIds.size())) << entry.mWhat;
        for (std::size_t index = 0; index < entry.mIds.size(); ++index)
        {
            EXPECT_EQ(host.getParameter(entry.mIds[index]), added[index]) << entry.mWhat << " " << entry.mIds[index];
            EXPECT_EQ(host.getParameterByIndex(static_cast<std::int32_t>(index)), added[index]) << entry.mWhat;
        }
        for (const std::uint32_t id : entry.mAbsent)
            EXPECT_EQ(host.getParameter(id), nullptr) << entry.mWhat << " " << id;
        // A second parameter of an id is refused and leaves the container as it was.
        for (const std::uint32_t id : entry.mIds)
            EXPECT_ANY_THROW(host.addParameter(
                std::make_unique<VstParam>(id, false, "Again", "", 1, 0.0f, nullptr, 0, mapping, &registry)))
                << entry.mWhat << " " << id;
        EXPECT_EQ(host.getParameterCount(), static_cast<std::int32_t>(entry.mIds.size())) << entry.mWhat;
        EXPECT_EQ(host.getParameter(entry.mIds.back()), added.back()) << entry.mWhat;

        // Emptied, the container takes the ids afresh.
        host.removeAll();
        EXPECT_EQ(host.getParameterCount(), 0);
        EXPECT_EQ(host.getParameter(entry.mIds.front()), nullptr) << entry.mWhat;
        VstParam* first =
            host.addParameter(std::make_unique<VstParam>(0, false, "P", "", 1, 0.0f, nullptr, 0, mapping, &registry));
        EXPECT_EQ(host.getParameter(0), first) << entry.mWhat;
        EXPECT_EQ(host.getParameter(1), nullptr) << entry.mWhat;
    }
}

// ---------------------------------------------------------------------------
// Slot-context lookup

TEST(SlotData, IdsResolveInTheirSlotAndMissesAreLogged)
{
    testsupport::LogLinesCapture capture({"internal"});
    HostParameterContainer host;
    ParamListenerRegistry registry;
    const Quilvane::MappingTools::PotardMapping mapping;
    for (std::uint32_t i = 0; i < 4; ++i)
        host.addParameter(
            std::make_unique<VstParam>(i, false, "P" + std::to_string(i), "", 1, 0.0f, nullptr, 0, mapping, &registry));
    SlotRecord slot0;
    SlotRecord slot2;
    for (std::uint32_t i = 0; i < 6; ++i)
        slot2.mParameters.push_back(std::make_unique<VstParam>(MakeVstParamId(2, i), false, "S2_" + std::to_string(i),
                                                               "", 1, 0.0f, nullptr, 0, mapping, &registry));
    slot0.mInternalParameters.reserve(5);
    for (std::uint32_t i = 0; i < 5; ++i)
        slot0.mInternalParameters.emplace_back(MakeInternalParamId(0, i), "I" + std::to_string(i), false, nullptr, "",
                                               ParamValue(0.25f), &registry);
    slot0.mInternalParameters[4]->GetValue().SetData("abcd", 4);

    const SlotData context0{&slot0, &host, nullptr, 0, false};
    const SlotData context1{&slot2, &host, nullptr, 1, false};
    const SlotData context2{&slot2, &host, nullptr, 2, false};

    EXPECT_EQ(FindParamInterface(2000005, context2), slot2.mParameters[5].get());
    EXPECT_EQ(FindParamInterface(2000005, context1), nullptr); // a million too far in slot 1
    EXPECT_EQ(FindParamInterface(kInternalParamFlag | 3u, context0), slot0.mInternalParameters[3]);
    EXPECT_EQ(FindParamInterface(2, context0), host.getParameterByIndex(2));
    EXPECT_EQ(FindParamInterface(4, context0), nullptr); // equal to the count
    if (capture.Active())
    {
        EXPECT_EQ(capture.LinesWith("Param not found (wrong id)").size(), 2u);
        EXPECT_FALSE(capture.LinesWith("inSlotData.mVstParameters->getParameterCount() = 4").empty());
        EXPECT_FALSE(capture.LinesWith("inSlotData.mSlot->mInternalParameters.size() = 5").empty());
    }
    EXPECT_EQ(GetParamFloatInContext(kInternalParamFlag | 1u, context0), 0.25f);
    EXPECT_EQ(GetParamFloatInContext(kInternalParamFlag | 4u, context0), std::nullopt); // holds data
    EXPECT_EQ(GetParamFloatInContext(99, context0), std::nullopt);
}

// ---------------------------------------------------------------------------
// Units

TEST(UnitList, PublishesParameterGroupsWithPageUnitsAndConsecutiveIds)
{
    const std::uint32_t instrument = paramtest::FreshInstrument();
    ParameterDescriptors& set = paramtest::SetOf(instrument);
    const auto add = [&](const std::string& name, const std::string& group, const std::string& page,
                         std::int32_t vstFlags = 1, std::uint64_t flags = ParameterDescriptor::kDefaultFlags) {
        ParameterDescriptor d = paramtest::Descriptor(name, flags);
        d.mParentGroupName = group;
        d.mGroupName = page;
        d.mVstFlags = vstFlags;
        paramtest::AddVst(set, d);
    };
    add("a", "Osc", "One");                                            // 0
    add("b", "", "");                                                  // 1: Master / Main
    add("c", "Osc", "Osc Two", 0);                                     // 2: page shown as "Two"
    add("d", "Osc", "Three", 1, ParameterDescriptor::kMidiAssignable); // 3: not saved: no unit
    add("e", "Osc", "Three");                                          // 4
    add("f", "Fx", "Only", ParameterDescriptor::kVstMidiCCHelper);     // 5: helpers get no unit
    add("g", "Fx", "Only");                                            // 6

    std::vector<std::tuple<std::int32_t, std::int32_t, std::string>> added;
    std::map<std::uint32_t, std::int32_t> placed;
    UnitSink sink;
    sink.mAddUnit = [&](std::int32_t id, std::int32_t parent, std::int32_t list, const std::string& name) {
        EXPECT_EQ(list, -1);
        added.emplace_back(id, parent, name);
    };
    sink.mSetParameterUnit = [&](std::uint32_t index, std::int32_t unit) { placed[index] = unit; };
    // Master comes first although found after Osc; Osc (18) has three page units (19 to 21).
    EXPECT_EQ(PublishUnitList(GetParameterGroups(set, 7), 17, sink), 23);
    const std::vector<std::tuple<std::int32_t, std::int32_t, std::string>> expected = {
        {17, 0, "Master"}, {18, 0, "Osc"}, {19, 18, "One"}, {20, 18, "Two"}, {21, 18, "Three"}, {22, 0, "Fx"}};
    EXPECT_EQ(added, expected);
    const std::map<std::uint32_t, std::int32_t> expectedUnits = {{0, 19}, {1, 17}, {2, 20}, {4, 21}, {6, 22}};
    EXPECT_EQ(placed, expectedUnits);
}

// ---------------------------------------------------------------------------
// Parameter actions file

namespace
{
class NoAction : public IParamAction
{
public:
    void ParamChanged(std::uint32_t, const ParamValue&, std::int32_t) override {}
};

/** Records what each action node receives; "known" nodes become actions. */
class ActionsController
{
public:
    struct Seen
    {
        std::string mNode;
        std::int32_t mSyntaxVersion;
        std::map<std::string, std::string> mConstants;
    };
    std::vector<Seen> mSeen;

    ActionsController() : mModel(Hooks()) {}

    void SetResourceFiles(const std::string& moduleName) const { mModel.SetResourceFiles(moduleName); }
    const std::string& GetParamActionsXML() const { return mModel.ParamActionsXML(); }
    SlotData GetSlotContext(std::int32_t slot) const { return mModel.SlotEngines().Context(slot); }
    void CreateAndAddAllParamActions(const SlotData& context, const std::string& instrumentName) const
    {
        mModel.SlotActionBuilder().CreateAndAddAllParamActions(context, instrumentName);
    }
    const std::vector<std::unique_ptr<IParamAction>>& GetSlotActions() const { return mModel.SlotActions(); }
    bool FindSampleExportHelper(std::int32_t catalogIndex, SampleExportHelper& out) const
    {
        return mModel.FindSampleExportHelper(catalogIndex, out);
    }

private:
    controllertest::ControllerHooks Hooks()
    {
        controllertest::ControllerHooks hooks;
        hooks.mCreateProductAction = [this](const rapidxml::xml_node<char>& node,
                                            const Quilvane::JuceQuilvaneLib::DeclarativeUI::SShared& shared,
                                            const ParamNameToId&) -> std::unique_ptr<IParamAction> {
            const std::string name(node.name(), node.name_size());
            mSeen.push_back({name, shared.mSyntaxVersion, shared.mStringConstants});
            return name == "known" ? std::make_unique<NoAction>() : nullptr;
        };
        return hooks;
    }

    controllertest::ModelController mModel;
};
} // namespace

TEST(ParamActionsFile, ReadsSyntaxVersionAndConstantsAndReportsBrokenFiles)
{
    // Keeps the logger in use while the controllers of the cases come and go.
    controllertest::ControllerKeeper keeper;
    testsupport::LogLinesCapture capture({"description"});
    // A folder name that needs quoting in the error line.
    const std::string folder = testsupport::FreshScratchFolder("actions") + "/a&b\"c";
    const std::string path = folder + "/Act_actions.xml";
    WriteFile(folder + "/more.xml",
              "<rootnode><constants><string name=\"B\" value=\"two\"/>"
              "<string name=\"A\" value=\"kept\" ignore-if-exists=\"1\"/><double name=\"C\" value=\"1\"/>"
              "</constants></rootnode>");
    using Constants = std::map<std::string, std::string>;
    const struct
    {
        const char* mName;
        const char* mText; // null: no file
        std::int32_t mSyntaxVersion;
        Constants mConstants;
        const char* mError; // null: no error
    } cases[] = {
        {"no version", "<rootnode><known/><known/></rootnode>", 1, {}, nullptr},
        {"version 2 and constants",
         "<rootnode syntax_version=\"2\"><constants><string name=\"A\" value=\"one\"/>"
         "<string name=\"C\" value=\"zero\"/><xmlfile filename=\"more.xml\"/></constants><known/></rootnode>",
         2, Constants{{"A", "one"}, {"B", "two"}, {"C", "1"}}, nullptr},
        {"declaration before the root",
         "<?xml version=\"1.0\"?><rootnode syntax_version=\"1+2\"><known/></rootnode>",
         3,
         {},
         nullptr},
        {"root misnamed", "<actions><known/></actions>", 0, {}, "Node (rootnode) required not defined"},
        {"file gone", nullptr, 0, {}, "Node (rootnode) required not defined"},
        {"not parsed", "<rootnode><known></rootnode>", 0, {}, "Failed to parse file"},
        {"unknown action", "<rootnode><known/><nope/></rootnode>", 1, {}, "Unknown action: nope"},
        {"version too big",
         "<rootnode syntax_version=\"2147483648\"><known/></rootnode>",
         0,
         {},
         "attribute syntax_version too big: 2147483648 (max 2147483647)"},
        {"constant named by a number",
         "<rootnode><constants><string name=\"1st\" value=\"x\"/></constants></rootnode>",
         0,
         {},
         "Constants can't begin with a '-' or a number: 1st"},
        {"constants file missing",
         "<rootnode><constants><xmlfile filename=\"gone.xml\"/></constants><known/></rootnode>",
         0,
         {},
         "not found"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        std::filesystem::remove(path);
        if (c.mText != nullptr)
            WriteFile(path, c.mText);
        else
            WriteFile(path, "<rootnode/>"); // found at start-up, removed before the read
        Quilvane::Resources::GetInstance()->SetResourcesFolder(folder);
        auto controller = std::make_unique<ActionsController>();
        controller->SetResourceFiles("Act");
        ASSERT_EQ(controller->GetParamActionsXML(), path);
        if (c.mText == nullptr)
            std::filesystem::remove(path);
        const std::size_t linesBefore = capture.LinesWith("[XML] Error on parse file ").size();
        std::string error;
        try
        {
            controller->CreateAndAddAllParamActions(controller->GetSlotContext(0), "Act");
        }
        catch (const std::exception& thrown)
        {
            error = thrown.what();
        }
        if (c.mError == nullptr)
        {
            EXPECT_EQ(error, "");
            ASSERT_FALSE(controller->mSeen.empty());
            for (const auto& seen : controller->mSeen)
            {
                EXPECT_EQ(seen.mSyntaxVersion, c.mSyntaxVersion);
                EXPECT_EQ(seen.mConstants, c.mConstants);
            }
            // The constants node is no action.
            EXPECT_EQ(controller->GetSlotActions().size(), controller->mSeen.size());
            continue;
        }
        EXPECT_NE(error.find(c.mError), std::string::npos) << error;
        if (!capture.Active())
            continue;
        const std::vector<std::string> lines = capture.LinesWith("[XML] Error on parse file ");
        ASSERT_EQ(lines.size(), linesBefore + 1);
        EXPECT_NE(lines.back().find("/a&&b&\"c/Act_actions.xml\" : "), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find(c.mError), std::string::npos) << lines.back();
    }
}

TEST(ParamActionsFile, GivesTheSlotTheSampleExportDescriptionItDeclares)
{
    controllertest::ControllerKeeper keeper;
    const std::string folder = testsupport::FreshScratchFolder("actions-sample-export");
    const std::string path = folder + "/Act_actions.xml";
    WriteFile(path, "<rootnode><SampleExportHelper name=\"Own\" factory=\"Factory/Own\" user=\"User\"/>"
                    "<known/></rootnode>");
    Quilvane::Resources& resources = *Quilvane::Resources::GetInstance();
    const std::string previousFolder = resources.GetResourcesFolder();
    resources.SetResourcesFolder(folder);
    auto controller = std::make_unique<ActionsController>();
    controller->SetResourceFiles("Act");
    ASSERT_EQ(controller->GetParamActionsXML(), path);
    SampleExportHelper before;
    EXPECT_FALSE(controller->FindSampleExportHelper(101, before));

    controller->CreateAndAddAllParamActions(controller->GetSlotContext(0), "Act");
    // The description is no action: only "known" was built.
    ASSERT_EQ(controller->mSeen.size(), 1u);
    EXPECT_EQ(controller->mSeen[0].mNode, "known");
    EXPECT_EQ(controller->GetSlotActions().size(), 1u);
    SampleExportHelper own;
    ASSERT_TRUE(controller->FindSampleExportHelper(101, own));
    EXPECT_EQ(own.mName, "Own");
    EXPECT_EQ(own.mLists[0], std::vector<std::string>{"Factory/Own"});
    EXPECT_EQ(own.mLists[1], std::vector<std::string>{"User"});

    // Read again from a file that declares none: the old description does not stay.
    WriteFile(path, "<rootnode><known/></rootnode>");
    controller->CreateAndAddAllParamActions(controller->GetSlotContext(0), "Act");
    SampleExportHelper after;
    EXPECT_FALSE(controller->FindSampleExportHelper(101, after));
    resources.SetResourcesFolder(previousFolder);
}

// ---------------------------------------------------------------------------
// Default preset

TEST(DefaultPreset, UserFileThenFeaturedListThenFactoryFolder)
{
    testsupport::LogLinesCapture capture({"init", "state"});
    const std::string root = testsupport::FreshScratchFolder("default-preset");
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    const std::string presets = root + "/data/Quilvane/preset/";
    const std::string previousResources = Quilvane::Resources::GetInstance()->GetResourcesFolder();
    Quilvane::Resources::GetInstance()->SetResourcesFolder(root + "/app/Resources");
    const auto writePreset = [](const std::string& path, const std::string& name) {
        PresetData record;
        record.id.name = name;
        record.values["Gain"] = 0.25f;
        WriteFile(path, StateStream::ToArchiveText(record));
    };
    auto controller = std::make_unique<controllertest::ModelController>();
    const auto loads = [&](const std::string& bank) -> std::string {
        controller->StateStore().EditDefaultPresetData() = PresetData();
        controller->StateStore().EditDefaultPresetData().id.name = "<untouched>";
        return controller->LifecycleHost().StateStore().InitDefaultPreset(bank)
                   ? controller->StateStore().GetDefaultPresetData().id.name
                   : std::string("<false>");
    };

    // Nothing installed.
    EXPECT_EQ(loads(""), "<false>");
    if (capture.Active())
    {
        EXPECT_FALSE(capture.LinesWith("Load default preset failed - init preset path empty").empty());
    }

    // The factory bank folder: a hidden file and a sub-folder are skipped.
    writePreset(presets + "Orvella/Factory/Factory/.hidden", "Hidden");
    std::filesystem::create_directories(presets + "Orvella/Factory/Factory/folder");
    writePreset(presets + "Orvella/Factory/Factory/Init", "Factory Init");
    writePreset(presets + "Orvella/Factory/Pads/Pad", "Pads Folder");
    EXPECT_EQ(loads(""), "Factory Init");
    EXPECT_EQ(loads("Pads"), "Pads Folder");
    EXPECT_EQ(loads("Keys"), "<false>");
    if (capture.Active())
    {
        EXPECT_FALSE(capture.LinesWith("[InitDefaultPreset] Bank:Pads Preset:Orvella/Factory/Pads/Pad").empty());
    }

    // The featured list wins over the factory folder; the first qualifying item is taken.
    writePreset(presets + "Orvella/Factory/Keys/Grand", "Featured Keys");
    writePreset(presets + "Orvella/Factory/Pads/Warm", "Featured Pads");
    WriteFile(presets + "Orvella/presets.featured.xml",
              "<featured><item path=\"Other/Factory/Keys/Grand\"/><item/><item path=\"Orvella\"/>"
              "<item path=\"Orvella/Factory/Keys/Grand\"/><item path=\"Orvella/Factory/Pads/Warm\"/>"
              "<item path=\"Orvella/Factory/Strings/Gone\"/></featured>");
    const struct
    {
        const char* mBank;
        const char* mName;
    } featured[] = {
        {"", "Featured Keys"}, {"Keys", "Featured Keys"}, {"Pads", "Featured Pads"}, {"Strings", "<false>"}};
    for (const auto& c : featured)
        EXPECT_EQ(loads(c.mBank), c.mName) << c.mBank;
    if (capture.Active())
    {
        const std::vector<std::string> lines = capture.LinesWith("Load preset failed [File not found] ");
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find("initPresetPath = Orvella/Factory/Strings/Gone"), std::string::npos)
            << lines.back();
        EXPECT_NE(lines.back().find("path = " + presets + "/Orvella/Factory/Strings/Gone"), std::string::npos);
    }

    // The installed list writes its paths from the presets folder with a leading "/".
    WriteFile(presets + "Orvella/presets.featured.xml",
              "<rootnode><item path=\"/Other/Factory/Keys/Grand\"/><item path=\"/Orvella/Factory/Pads/Warm\"/>"
              "<item path=\"/Orvella/Factory/Keys/Grand\"/></rootnode>");
    const struct
    {
        const char* mBank;
        const char* mName;
    } rooted[] = {{"", "Featured Pads"}, {"Pads", "Featured Pads"}, {"Keys", "Featured Keys"}};
    for (const auto& c : rooted)
        EXPECT_EQ(loads(c.mBank), c.mName) << c.mBank;
    if (capture.Active())
    {
        EXPECT_FALSE(capture.LinesWith("[InitDefaultPreset] Bank:Keys Preset:/Orvella/Factory/Keys/Grand").empty());
    }

    // A broken preset: false, logged, and the record is left alone.
    WriteFile(presets + "Orvella/Factory/Pads/Warm", "22 serialization::archive 19 broken");
    EXPECT_EQ(loads("Pads"), "<false>");
    EXPECT_EQ(controller->StateStore().GetDefaultPresetData().id.name, "<untouched>");
    if (capture.Active())
    {
        EXPECT_FALSE(capture.LinesWith("Read preset failed : ").empty());
    }

    // The user's own default file, in the user's data, wins over everything, whatever the
    // bank; nothing beside the bundle's resources is read.
    writePreset(root + "/app/tmp/defaultpreset.pref", "Beside The Resources");
    EXPECT_EQ(loads("Pads"), "<false>");
    writePreset(root + "/data/Quilvane/app/tmp/defaultpreset.pref", "User Default");
    EXPECT_EQ(loads("Pads"), "User Default");
    EXPECT_EQ(controller->StateStore().GetDefaultPresetData().values.at("Gain"), 0.25f);
    Quilvane::Resources::GetInstance()->SetResourcesFolder(previousResources);
}

TEST(DefaultPreset, AMalformedFeaturedListIsLoggedWithItsLineAndTheFactoryFolderServes)
{
    testsupport::LogLinesCapture capture({"init", "state"});
    const std::string root = testsupport::FreshScratchFolder("default-preset-featured");
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    const std::string presets = root + "/data/Quilvane/preset/";
    const std::string previousResources = Quilvane::Resources::GetInstance()->GetResourcesFolder();
    Quilvane::Resources::GetInstance()->SetResourcesFolder(root + "/app/Resources");
    PresetData record;
    record.id.name = "Factory Init";
    WriteFile(presets + "Orvella/Factory/Factory/Init", StateStream::ToArchiveText(record));
    auto controller = std::make_unique<controllertest::ModelController>();

    std::string valid = "<rootnode>\n";
    for (int i = 0; i < 12; ++i)
        valid += "  <item path=\"/Orvella/Factory/Pads/Pad " + std::to_string(i) + "\"/>\n";
    valid += "</rootnode>\n";
    ASSERT_GT(valid.size(), 400u);
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<a>\n";
    const struct
    {
        const char* label;
        std::string text;
        int line;
    } cases[] = {
        {"cut at 100 bytes", valid.substr(0, 100), 3},
        {"cut at 400 bytes", valid.substr(0, 400), 10},
        {"garbage", std::string("\x01\xfe<<>>&&\"\n\x7f", 10), 1},
        {"the root alone", "<rootnode>", 1},
        {"nested 5000 deep", deep, 257},
    };
    const std::string featured = presets + "Orvella/presets.featured.xml";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        WriteFile(featured, c.text);
        capture.Clear();
        bool loaded = false;
        EXPECT_NO_THROW(loaded = controller->LifecycleHost().StateStore().InitDefaultPreset(""));
        EXPECT_TRUE(loaded);
        EXPECT_EQ(controller->StateStore().GetDefaultPresetData().id.name, "Factory Init");
        if (!capture.Active())
            continue;
        const std::vector<std::string> lines = capture.LinesWith("Featured presets list skipped: ");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("Failed to parse file: " + featured), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("at line " + std::to_string(c.line)), std::string::npos) << lines[0];
    }
    Quilvane::Resources::GetInstance()->SetResourcesFolder(previousResources);
}

// ---------------------------------------------------------------------------
// Preset database configuration

TEST(PresetDatabaseConfig, InstrumentListsFromTheGuiXml)
{
    EXPECT_EQ(SplitInstrumentNames("Orvella, Orvella"), (std::vector<std::string>{"Orvella", "Orvella"}));
    EXPECT_EQ(SplitInstrumentNames(",Orvella,,Orvella,"), (std::vector<std::string>{"Orvella", "Orvella"}));
    EXPECT_EQ(SplitInstrumentNames("Orvella ,x"), (std::vector<std::string>{"Orvella ", "x"}));
    EXPECT_TRUE(SplitInstrumentNames("").empty());

    const std::string folder = testsupport::FreshScratchFolder("dbconfig");
    const auto read = [&](const std::string& text) {
        WriteFile(folder + "/gui.xml", text);
        return ReadPresetDatabaseConfig(folder + "/gui.xml");
    };
    EXPECT_EQ(read("<rootnode><database instruments=\"Orvella, Orvella\"/></rootnode>").mInstruments.size(), 2u);
    EXPECT_TRUE(read("<rootnode><database instruments=\"\"/></rootnode>").mInstruments.empty());
    EXPECT_EQ(read("<rootnode><database/></rootnode>").mInstruments, std::vector<std::string>{"Orvella"});
    const PresetDatabaseConfig none = read("<rootnode/>");
    EXPECT_TRUE(none.mFound);
    EXPECT_EQ(none.mInstruments, std::vector<std::string>{"Orvella"});
    try
    {
        read("<rootnode><database instruments=\"Orvella ,Orvella\"/></rootnode>");
        FAIL() << "a trailing blank makes the name unknown";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_NE(std::string(error.what()).find("Error: Unknown instrument name 'Orvella ' in gui xml. "),
                  std::string::npos);
    }
    EXPECT_FALSE(ReadPresetDatabaseConfig(folder + "/absent.xml").mFound);
    EXPECT_FALSE(read("<other/>").mFound);
    EXPECT_THROW(read("<rootnode><database"), Quilvane::CException);
}

// ---------------------------------------------------------------------------
// Compatibility answer and text substitution

TEST(PluginCompatibility, AnswersTheVst2IdentityAsJson)
{
    // The SDK's conversion: "VST", the id, then the lower-case name.
    EXPECT_EQ(Vst2ClassIdText(0x5A515254, "Orvella"), "5653545A515254"
                                                      "6F7276656C6C6100"
                                                      "00");
    Steinberg::TUID id;
    std::memcpy(id, "QlvnDUZIZQRTProc", 16);
    PluginCompatibility compatibility(id, 0x5A515254, "Orvella");
    const std::string expected = "[{\"New\": \"516C766E44555A495A51525450726F63\",\"Old\": [\"5653545A515254"
                                 "6F7276656C6C610000\"],},]";
    EXPECT_EQ(compatibility.GetCompatibilityJSON(), expected);
    // Through a stream: the whole text in one write; no stream, or a stream
    // that takes less than the whole text, is a failure.
    struct Stream : Steinberg::IBStream
    {
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
        {
            *obj = nullptr;
            return Steinberg::kNoInterface;
        }
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
        Steinberg::tresult PLUGIN_API read(void*, Steinberg::int32, Steinberg::int32*) override
        {
            return Steinberg::kResultFalse;
        }
        Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 bytes, Steinberg::int32* written) override
        {
            const Steinberg::int32 taken = std::min(bytes, mLimit);
            mText.append(static_cast<const char*>(buffer), static_cast<std::size_t>(taken));
            if (written != nullptr)
                *written = taken;
            return Steinberg::kResultOk;
        }
        Steinberg::tresult PLUGIN_API seek(Steinberg::int64, Steinberg::int32, Steinberg::int64*) override
        {
            return Steinberg::kResultFalse;
        }
        Steinberg::tresult PLUGIN_API tell(Steinberg::int64*) override { return Steinberg::kResultFalse; }
        std::string mText;
        Steinberg::int32 mLimit = 1 << 20;
    };
    Stream stream;
    EXPECT_EQ(compatibility.getCompatibilityJSON(&stream), Steinberg::kResultOk);
    EXPECT_EQ(stream.mText, expected);
    EXPECT_EQ(compatibility.getCompatibilityJSON(nullptr), Steinberg::kResultFalse);
    Stream shortStream;
    shortStream.mLimit = 10;
    EXPECT_EQ(compatibility.getCompatibilityJSON(&shortStream), Steinberg::kResultFalse);
    void* face = nullptr;
    EXPECT_EQ(compatibility.queryInterface(Steinberg::IPluginCompatibility::iid, &face), Steinberg::kResultOk);
    EXPECT_EQ(face, static_cast<Steinberg::IPluginCompatibility*>(&compatibility));
    EXPECT_EQ(compatibility.release(), 1u);
}

// The actions file's constants use the GUI builder's shared object: plain
// names before syntax version 2, "${NAME}" macros from version 2 on.
TEST(SShared, SubstitutesConstantsOrMacrosByVersion)
{
    Quilvane::JuceQuilvaneLib::DeclarativeUI::SShared shared;
    shared.mStringConstants["LINK"] = "Release Link";
    shared.mStringConstants["M"] = "Mode";
    EXPECT_EQ(shared.Substitute("LINK"), "Release Link");
    shared.mSyntaxVersion = 2;
    shared.mMacroSyntax = true;
    EXPECT_EQ(shared.Substitute("Release ${M}"), "Release Mode");
    EXPECT_THROW(shared.Substitute("Release ${M"), Quilvane::CException);
}

// ---------------------------------------------------------------------------
// Parameter groups (units and NKS pages)

TEST(ParameterGroups, GroupsPagesAndShortensNames)
{
    const std::uint32_t instrument = paramtest::FreshInstrument();
    ParameterDescriptors& set = paramtest::SetOf(instrument);
    const auto add = [&](const std::string& name, const std::string& group, const std::string& page,
                         std::int32_t vstFlags = 1, std::uint64_t flags = ParameterDescriptor::kDefaultFlags) {
        ParameterDescriptor d = paramtest::Descriptor(name);
        d.mParentGroupName = group;
        d.mGroupName = page;
        d.mVstFlags = vstFlags;
        d.mFlags = flags;
        paramtest::AddVst(set, d);
    };
    add("Osc 2 Pitch Fine", "Osc 2", "Pitch");                                   // 0
    add("Osc Level", "Osc 2", "");                                               // 1: base "Osc" removed
    add("Cutoff", "Filter", "Filter Env");                                       // 2: page stored as "Env"
    add("Helper", "", "", ParameterDescriptor::kVstMidiCCHelper);                // 3: never grouped
    add("Not Saved", "", "", 1, ParameterDescriptor::kMidiAssignable);           // 4: neither 0x1 nor 0x2
    add("Volume", "", "");                                                       // 5: Master / Main, first
    add("Preset Only", "Osc 2", "Main", 0, ParameterDescriptor::kSavedInPreset); // 6
    add("Tail", "Osc 2", "Pitch", 1, ParameterDescriptor::kSavedInState);        // 7
    add("Late", "Master", "Other");                                              // 8
    add("Ignored Past Count", "", "");                                           // 9: beyond the count

    const std::vector<ParameterGroup> groups = GetParameterGroups(set, 9);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].mName, "Master");
    ASSERT_EQ(groups[0].mPages.size(), 2u);
    EXPECT_EQ(groups[0].mPages[0].mName, "Main");
    EXPECT_EQ(groups[0].mPages[0].mEntries, (std::vector<std::pair<std::uint32_t, std::string>>{{5, "Volume"}}));
    EXPECT_EQ(groups[0].mPages[1].mName, "Other");
    EXPECT_EQ(groups[1].mName, "Osc 2");
    ASSERT_EQ(groups[1].mPages.size(), 2u);
    EXPECT_EQ(groups[1].mPages[0].mName, "Main"); // inserted before "Pitch" though found later
    EXPECT_EQ(groups[1].mPages[0].mEntries,
              (std::vector<std::pair<std::uint32_t, std::string>>{{1, "Level"}, {6, "Preset Only"}}));
    EXPECT_EQ(groups[1].mPages[1].mEntries,
              (std::vector<std::pair<std::uint32_t, std::string>>{{0, "Fine"}, {7, "Tail"}}));
    EXPECT_EQ(groups[2].mName, "Filter");
    EXPECT_EQ(groups[2].mPages.at(0).mName, "Env");

    struct Prefix
    {
        const char* mName;
        const char* mPrefix;
        const char* mResult;
    };
    for (const Prefix& p :
         {Prefix{"Osc 2 Pitch Fine", "Osc 2 Pitch", "Fine"}, Prefix{"Env\t Attack \r", "Env", "Attack"},
          Prefix{"Envelope", "Env", "elope"}, Prefix{"Attack", "Env", "Attack"}, Prefix{"Env", "Env", ""},
          Prefix{" Env x", "Env", " Env x"}})
        EXPECT_EQ(RemoveNamePrefix(p.mName, p.mPrefix), p.mResult) << p.mName;
}

// ---------------------------------------------------------------------------
// Sample-export descriptions

TEST(SampleExport, ActionFilesDeclareADescriptionInTheirRootnode)
{
    testsupport::LogLinesCapture log({"description"});
    const std::string folder = testsupport::FreshScratchFolder("sample-export-files");
    const struct
    {
        const char* mFile;
        const char* mText;
        bool mFound;
        bool mLogged;
    } cases[] = {
        {"good_actions.xml",
         "<rootnode><SampleExportHelper name=\"Pads\" factory=\"Factory/Pads\" user=\"User\"/></rootnode>", true,
         false},
        {"later_actions.xml", "<?xml version=\"1.0\"?><other/><rootnode><SampleExportHelper name=\"B\"/></rootnode>",
         true, false},
        {"none_actions.xml", "<rootnode><action/></rootnode>", false, false},
        {"noroot_actions.xml", "<rootnodes><SampleExportHelper name=\"x\"/></rootnodes>", false, false},
        {"broken_actions.xml", "<rootnode><SampleExportHelper name=\"x\"></rootnode>", false, true},
        {"missing_actions.xml", nullptr, false, false},
    };
    for (const auto& entry : cases)
    {
        const std::string path = folder + "/" + entry.mFile;
        if (entry.mText != nullptr)
            WriteFile(path, entry.mText);
        log.Clear();
        SampleExportHelper helper;
        EXPECT_EQ(controllertest::ModelController::ReadSampleExportHelperFile(path, 42, helper), entry.mFound)
            << entry.mFile;
        EXPECT_EQ(helper.IsValid(), entry.mFound) << entry.mFile;
        if (log.Active())
        {
            EXPECT_EQ(log.LinesWith("[XML] Error on parse file " + path + " : ").size(), entry.mLogged ? 1u : 0u)
                << entry.mFile;
        }
    }
    SampleExportHelper good;
    ASSERT_TRUE(controllertest::ModelController::ReadSampleExportHelperFile(folder + "/good_actions.xml", 42, good));
    EXPECT_EQ(good.mName, "Pads");
    EXPECT_EQ(good.mLists[0], std::vector<std::string>{"Factory/Pads"});
    EXPECT_EQ(good.mLists[1], std::vector<std::string>{"User"});
    EXPECT_EQ(good.mCatalogIndex, 42);
}

TEST(SampleExport, TheProductAndTheSlotsAnswerFromMemoryAndPresetsUseTheirDescription)
{
    testsupport::LogLinesCapture log({"pc_comm"});
    const std::string folder = testsupport::FreshScratchFolder("sample-export-controller");
    // A file that would answer for the product if it were read.
    WriteFile(folder + "/Orvella_actions.xml", "<rootnode><SampleExportHelper name=\"FromFile\"/></rootnode>");
    Quilvane::Resources& resources = *Quilvane::Resources::GetInstance();
    const std::string previousFolder = resources.GetResourcesFolder();
    resources.SetResourcesFolder(folder);

    auto controller = std::make_unique<controllertest::ModelController>();
    const auto named = [](const char* name) {
        SampleExportHelper helper;
        helper.mName = name;
        helper.mValid = true;
        return helper;
    };
    SampleExportHelper out;
    EXPECT_FALSE(controller->FindSampleExportHelper(101, out)); // the product declared none: no file is read
    controller->SetSlotSampleExportHelper(0, 101, named("Own"));
    controller->SetSlotSampleExportHelper(1, 60, std::nullopt);
    controller->SetSlotSampleExportHelper(2, 58, named("Keys"));
    const struct
    {
        std::int32_t mIndex;
        const char* mName; // null: none
    } lookups[] = {{101, "Own"}, {60, nullptr}, {58, "Keys"}, {5, nullptr}};
    for (const auto& entry : lookups)
    {
        SampleExportHelper found;
        EXPECT_EQ(controller->FindSampleExportHelper(entry.mIndex, found), entry.mName != nullptr) << entry.mIndex;
        if (entry.mName != nullptr)
        {
            EXPECT_EQ(found.mName, entry.mName);
        }
    }

    PresetData product;
    product.id.instrumentIndex = 101;
    product.id.name = "Warm Pad";
    controller->ExportPresetSamples(product, "/export/here", true);
    controller->ImportPresetSamples(product, "/import/here", false);
    controller->PrepareToSendToHardware(product, "device", true);
    PresetData part;
    part.id.instrumentIndex = 60; // a slot's instrument without a description: nothing happens
    controller->ExportPresetSamples(part, "/export/part", true);
    controller->PrepareToSendToHardware(part, "device", false);
    EXPECT_EQ(controller->SlotSampleExportHelper(0)->mWork,
              (std::vector<std::string>{"export /export/here", "import /import/here", "hardware device"}));
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("[PrepareToSendToHardware] Need to convert preset before sending -> Warm Pad").size(),
                  1u);
    }
    resources.SetResourcesFolder(previousFolder);
}
