// Controller descriptions read from files, their actions run on a recording
// port: the bytes a device receives, and the words of each refusal.

#include "Midi/ActionSender.h"
#include "Midi/ControllerDescriptions.h"
#include "RecordingPort.h"

#include "../../../basictools/tests/LogLinesCapture.h"
#include "../../../basictools/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace ControllerActionsTest
{
using namespace Quilvane::WrapperLib;

/** Parameters the descriptions may name: "Mode" has five item names (discrete). */
const std::map<std::string, std::int32_t> kParamIds = {{"Mode", 12}, {"Level", 13}, {"Colour", 14}, {"Screen", 15}};

ParamFacts FactsOf(std::uint32_t id)
{
    if (id == 12)
        return {5, true, 5};
    return {};
}

ControllerDescriptions MakeDescriptions()
{
    return ControllerDescriptions(
        [](const std::string& name) {
            const auto found = kParamIds.find(name);
            return found == kParamIds.end() ? -1 : found->second;
        },
        FactsOf);
}

std::string WriteFile(const std::string& folder, const std::string& name, const std::string& text)
{
    const std::string path = folder + "/" + name;
    std::ofstream(path) << text;
    return path;
}

/** A main file with one controller "Pad" holding the given attributes and children. */
std::string MainFile(const std::string& folder, const std::string& controllerAttributes, const std::string& children)
{
    return WriteFile(folder, "controllers.prefmidi.xml",
                     "<rootnode><defaultcontroller name=\"Pad\"/><controller name=\"Pad\" " + controllerAttributes +
                         ">" + children + "</controller></rootnode>");
}

/** The message of the load's exception, "" when the load succeeds. */
std::string LoadError(ControllerDescriptions& descriptions, const std::string& path)
{
    try
    {
        descriptions.LoadMIDIControllersFile(path);
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
    return {};
}

MidiBytes Hex(const std::string& text)
{
    MidiBytes bytes;
    for (std::size_t at = 0; at + 1 < text.size(); at += 3)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(at, 2), nullptr, 16)));
    return bytes;
}

struct ByteCase
{
    const char* name;
    const char* action;
    float value;
    std::vector<const char*> messages;
};

// References printed by sysex_references.py (written from the message layouts).
const std::vector<ByteCase> kByteCases = {
    {"discrete 1.0",
     R"(<action type="set_value" version="1" param="Mode" itemid="9" senddiscreteval="1"/>)",
     1.0f,
     {"F0 00 7D 2A 02 02 03 09 04 F7"}},
    {"discrete 0.99",
     R"(<action type="set_value" version="1" param="Mode" itemid="9" senddiscreteval="1"/>)",
     0.99f,
     {"F0 00 7D 2A 02 02 03 09 04 F7"}},
    {"discrete 0.2",
     R"(<action type="set_value" version="1" param="Mode" itemid="9" senddiscreteval="1"/>)",
     0.2f,
     {"F0 00 7D 2A 02 02 03 09 01 F7"}},
    {"value 1.0",
     R"(<action type="set_value" version="1" param="Level" itemid="9"/>)",
     1.0f,
     {"F0 00 7D 2A 02 02 03 09 7F F7"}},
    {"value 0.5",
     R"(<action type="set_value" version="1" param="Level" itemid="9"/>)",
     0.5f,
     {"F0 00 7D 2A 02 02 03 09 40 F7"}},
    {"value 1.5",
     R"(<action type="set_value" version="1" param="Level" itemid="9"/>)",
     1.5f,
     {"F0 00 7D 2A 02 02 03 09 7F F7"}},
    {"value -0.5",
     R"(<action type="set_value" version="1" param="Level" itemid="9"/>)",
     -0.5f,
     {"F0 00 7D 2A 02 02 03 09 00 F7"}},
    {"onvalue 0",
     R"(<action type="set_value" version="1" param="Level" itemid="9" onvalue="0"/>)",
     0.9f,
     {"F0 00 7D 2A 02 02 03 09 00 F7"}},
    {"wide 0.5",
     R"(<action type="set_value_wide" version="2" param="Level" itemid="9"/>)",
     0.5f,
     {"F0 00 7D 2A 7F 42 0A 05 00 09 40 00 F7"}},
    {"wide 1.0",
     R"(<action type="set_value_wide" version="2" param="Level" itemid="9"/>)",
     1.0f,
     {"F0 00 7D 2A 7F 42 0A 05 00 09 7F 7F F7"}},
    {"led 0.51",
     R"(<action type="set_led" version="1" param="Level" itemid="4"/>)",
     0.51f,
     {"F0 00 7D 2A 02 08 03 04 7F F7"}},
    {"led 0.5",
     R"(<action type="set_led" version="1" param="Level" itemid="4"/>)",
     0.5f,
     {"F0 00 7D 2A 02 08 03 04 00 F7"}},
    {"colour string",
     R"(<action type="set_led_color_string" version="3" param="Colour" itemid="2">
                           <value string="#FF8000,3"/></action>)",
     0.0f,
     {"F0 00 7D 2A 7F 42 00 06 03 02 7F 40 01 03 F7"}},
    {"black",
     R"(<action type="set_led_color_string" version="3" param="Colour" itemid="2">
                   <value string="000000"/></action>)",
     0.0f,
     {"F0 00 7D 2A 7F 42 00 06 03 02 01 01 01 00 F7"}},
    {"soft connect 0.999",
     R"(<action type="soft_connect" version="3" param="Level" subcommandid="0x21"/>)",
     0.999f,
     {"F0 00 7D 2A 7F 42 00 06 21 00 F7"}},
    {"soft connect 1.0",
     R"(<action type="soft_connect" version="3" param="Level" subcommandid="0x21"/>)",
     1.0f,
     {"F0 00 7D 2A 7F 42 00 06 21 01 F7"}},
    {"rpn", R"(<action type="rpn" param="Level" itemid="7"/>)", 1.0f, {}},
    // Items 3, 0, 5 at 0.5: position 1 is "all off", so 3 and 5 go off and nothing goes on.
    {"all off",
     R"(<action type="set_led" version="1" param="Level"><item itemid="3"/><item all_items_off="1"/>
                     <item itemid="5"/></action>)",
     0.5f,
     {"F0 00 7D 2A 02 08 03 03 00 F7", "F0 00 7D 2A 02 08 03 05 00 F7"}},
    {"one on",
     R"(<action type="set_led" version="1" param="Level"><item itemid="3"/><item all_items_off="1"/>
                    <item itemid="5"/></action>)",
     0.9f,
     {"F0 00 7D 2A 02 08 03 03 00 F7", "F0 00 7D 2A 02 08 03 05 00 F7", "F0 00 7D 2A 02 08 03 05 7F F7"}},
};

TEST(ControllerActionsTest, EachActionSendsItsBytes)
{
    const std::string folder = testsupport::FreshScratchFolder("controller-actions-bytes");
    for (const ByteCase& item : kByteCases)
    {
        SCOPED_TRACE(item.name);
        ControllerDescriptions descriptions = MakeDescriptions();
        ASSERT_EQ(LoadError(descriptions, MainFile(folder, R"(midiname="Pad" patchid_setvalues="5" patchid_global="6")",
                                                   item.action)),
                  "");
        const ControllerDescription& pad = descriptions.FindController("Pad");
        ASSERT_EQ(pad.paramActions.size(), 1u);
        ActionSender sender;
        auto port = std::make_unique<RecordingPort>();
        RecordingPort& recorder = *port;
        sender.SetPort(std::move(port));
        sender.SetDeviceBytes(pad.patchIdSetValues, pad.patchIdGlobal);
        sender.ExecuteAction(pad.paramActions.begin()->second, ParamValue(item.value));
        std::vector<MidiBytes> expected;
        for (const char* message : item.messages)
            expected.push_back(Hex(message));
        EXPECT_EQ(recorder.mSent, expected);
    }
}

/** An lcd action of the given version, run with a text. */
std::vector<MidiBytes> SendText(int version, const std::string& text, const std::string& folder)
{
    ControllerDescriptions descriptions = MakeDescriptions();
    const std::string action =
        "<action type=\"lcd\" version=\"" + std::to_string(version) + "\" param=\"Screen\" subcommandid=\"0x1F\"/>";
    EXPECT_EQ(LoadError(descriptions, MainFile(folder, R"(midiname="Pad" patchid_global="6")", action)), "");
    ActionSender sender;
    auto port = std::make_unique<RecordingPort>();
    RecordingPort& recorder = *port;
    sender.SetPort(std::move(port));
    sender.SetDeviceBytes(0, 6);
    sender.ExecuteAction(descriptions.FindController("Pad").paramActions.at(15), ParamValue(text.data(), text.size()));
    return recorder.mSent;
}

TEST(ControllerActionsTest, TextsAreCutForTheSecondProtocolAndEveryByteStaysBelow80)
{
    const std::string folder = testsupport::FreshScratchFolder("controller-actions-texts");
    const std::vector<MidiBytes> long2 = SendText(2, std::string(120, 'a'), folder);
    ASSERT_EQ(long2.size(), 1u);
    EXPECT_EQ(long2[0].size(), 10u + 99u);
    EXPECT_EQ(MidiBytes(long2[0].begin(), long2[0].begin() + 9), Hex("F0 00 7D 2A 7F 42 04 06 60"));

    // A byte C3 (the first of an accented letter) reaches the device as 43 in both protocols.
    for (const int version : {2, 3})
    {
        SCOPED_TRACE(version);
        const std::vector<MidiBytes> sent = SendText(version, "\xC3\xA9t\xC3\xA9", folder);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].front(), 0xF0);
        EXPECT_EQ(sent[0].back(), 0xF7);
        for (std::size_t at = 1; at + 1 < sent[0].size(); ++at)
            EXPECT_LT(sent[0][at], 0x80) << "byte " << at;
        EXPECT_EQ(sent[0][sent[0].size() - 6], 0x43);
    }
    EXPECT_EQ(SendText(3, "ab", folder)[0], Hex("F0 00 7D 2A 7F 42 00 06 1F 61 62 F7"));
    // A first byte 00 followed by a non-zero byte is a text; 00 00 is none.
    EXPECT_EQ(SendText(2, std::string("\0b", 2), folder).size(), 1u);
    EXPECT_TRUE(SendText(2, std::string("\0\0", 2), folder).empty());
}

TEST(ControllerActionsTest, ItemIdsAndWideValuesAreMaskedToSevenBits)
{
    const std::string folder = testsupport::FreshScratchFolder("controller-actions-mask");
    ControllerDescriptions descriptions = MakeDescriptions();
    ASSERT_EQ(LoadError(descriptions, MainFile(folder, R"(midiname="Pad" patchid_setvalues="0x85")",
                                               R"(<action type="set_value" version="2" param="Level" itemid="200"/>)")),
              "");
    ActionSender sender;
    auto port = std::make_unique<RecordingPort>();
    RecordingPort& recorder = *port;
    sender.SetPort(std::move(port));
    sender.SetDeviceBytes(0x85, 0);
    sender.ExecuteAction(descriptions.FindController("Pad").paramActions.at(13), ParamValue(1.0f));
    ASSERT_EQ(recorder.mSent.size(), 1u);
    EXPECT_EQ(recorder.mSent[0], Hex("F0 00 7D 2A 7F 42 02 05 00 48 7F F7"));
}

TEST(ControllerActionsTest, ExecuteActionRecordsTheLastValueOnlyForKnownVersions)
{
    ActionSender sender;
    sender.SetPort(std::make_unique<RecordingPort>());
    ActionEntry action;
    action.type = kSetValue;
    action.version = 4;
    action.paramId = 13;
    sender.ExecuteAction(action, ParamValue(0.25f));
    EXPECT_EQ(sender.lastSentValues.count(13), 0u);
    action.type = kSetLedColor;
    action.version = 1; // no builder for this version: logged, the value still recorded
    sender.ExecuteAction(action, ParamValue(0.25f));
    EXPECT_TRUE(sender.lastSentValues.at(13).EqualsFloat(0.25f));
}

struct RefusalCase
{
    const char* name;
    const char* attributes;
    const char* children;
    const char* message;
};

const std::vector<RefusalCase> kRefusals = {
    {"forward", R"(midiname="P" midiforward="x")", "", ": midiforward: expected (0/1/all/parts), got 'x'."},
    {"forward 2", R"(midiname="P" midiforward="2")", "", ": midiforward: expected (0/1/all/parts), got '2'."},
    {"inputs", R"(midiname="P" midiname="Q" inputname="I")", "",
     ": Pad : there must be as much midi input names as output names."},
    {"device one name", "", R"(<device outputname="O"/>)",
     ": Pad : In device nodes, you must give both outputname and inputname, or just midiname by itself."},
    {"device midi input", "", R"(<device midiname="O" inputname="I"/>)",
     ": Pad : In device nodes, you must give both outputname and inputname, or just midiname by itself."},
    {"device empty", "", R"(<device midiname=""/>)", ": Pad : output name required in device node."},
    {"no output", "", "", ": Pad : You must give at least 1 output name"},
    {"outputname", R"(outputname="O")", "", ": Pad : outputname is not supported on the main <controller> node."},
    {"version 3", R"(midiname="P")", R"(<action type="set_value" version="3" param="Level" itemid="1"/>)",
     "Pad: Action 'set_value' not supported by protocol version 3"},
    {"version 0", R"(midiname="P")", R"(<action type="set_value" version="0" param="Level" itemid="1"/>)",
     "Pad: Bad version for action node: '0'. Max version is 3"},
    {"version word", R"(midiname="P")", R"(<action type="set_value" version="two" param="Level" itemid="1"/>)",
     "Pad: Bad version for action node: 'two'"},
    {"capital type", R"(midiname="P")", R"(<action type="Set_value" version="1" param="Level" itemid="1"/>)",
     "Pad: Unknown midi message type 'Set_value'"},
    {"onvalue 128", R"(midiname="P")",
     R"(<action type="set_value" version="1" param="Level" itemid="1" onvalue="128"/>)",
     "Pad: onvalue must be between 0 and 127."},
    {"onvalue lcd", R"(midiname="P")", R"(<action type="lcd" version="2" param="Screen" onvalue="1"/>)",
     "Pad: lcd: can't have 'onvalue' attribute."},
    {"unknown param", R"(midiname="P")", R"(<action type="set_value" version="1" param="Nope" itemid="1"/>)",
     "Pad: bad parameter name: Nope"},
    {"no trigger", R"(midiname="P")", R"(<action type="set_value" version="1" itemid="1"/>)",
     "single action node requires \"init\" \"on_close\" or \"param\" attribute."},
    {"twice", R"(midiname="P")",
     R"(<action type="set_value" version="1" param="Level" itemid="1"/>
        <actions type="set_led" version="1"><param param="Level" itemid="2"/></actions>)",
     "Pad: paramid 13 have been assigned two times."},
    {"cc twice", R"(midiname="P")",
     R"(<actions type="set_led" version="1"><control control="7+1" itemid="2"/><control control="8" itemid="3"/></actions>)",
     "Pad: cc 8 has been assigned twice."},
    {"items count", R"(midiname="P")",
     R"(<action type="set_led" version="1" param="Mode"><item itemid="1"/><item itemid="2"/></action>)",
     "Pad: nb items (2) MUST BE EQUAL to param nb items (5)"},
    {"item zero", R"(midiname="P")", R"(<action type="set_led" version="1" param="Level"><item itemid="0"/></action>)",
     "Pad: cannot have itemid=0."},
    {"all off true", R"(midiname="P")",
     R"(<action type="set_led" version="1" param="Level"><item all_items_off="true"/></action>)",
     "Pad: noitem=1 is the only syntax enabled with attribute all_items_off"},
    {"onlyfromcc", R"(midiname="P")",
     R"(<action type="set_led" version="1" param="Level" itemid="1" onlyfromcc="1" transmitfromother="0"/>)",
     "Pad: onlyfromcc can't be used with transmitfromcc, transmitfromrpn or transmitfromother."},
    {"lcd init", R"(midiname="P")", R"(<action type="lcd" version="2" init="1"/>)",
     "Pad: lcd or soft_connect action can't be done at init."},
};

TEST(ControllerActionsTest, DescriptionErrorsNameTheFileAndTheController)
{
    const std::string folder = testsupport::FreshScratchFolder("controller-actions-refusals");
    for (const RefusalCase& item : kRefusals)
    {
        SCOPED_TRACE(item.name);
        ControllerDescriptions descriptions = MakeDescriptions();
        const std::string path = MainFile(folder, item.attributes, item.children);
        const std::string error = LoadError(descriptions, path);
        EXPECT_NE(error.find(item.message), std::string::npos) << error;
        if (std::string(item.message).rfind(": ", 0) == 0)
        {
            EXPECT_EQ(error.rfind(path, 0), 0u) << error;
        }
    }
}

TEST(ControllerActionsTest, ADescriptionReadsItsPortsActionsAndFlags)
{
    const std::string folder = testsupport::FreshScratchFolder("controller-actions-read");
    ControllerDescriptions descriptions = MakeDescriptions();
    const std::string path =
        MainFile(folder, R"(midiname="X" midiname="Y" substr="1" midiforward="parts" sleep_between_messages="0")",
                 R"(<device inputname="I" outputname="O"/>
           <actions type="rpn"><control control="7+1" itemid="3"/><control control="9" itemid="4" onlyifchanged="0"/></actions>
           <action type="rpn" param="Level" itemid="7" version="garbage"/>
           <action type="send_current_values" init="1"/>
           <flags display_values="1" singleinstance_link="1"/><flags display_values="0"/>)");
    ASSERT_EQ(LoadError(descriptions, path), "");
    const ControllerDescription& pad = descriptions.FindController("Pad");
    EXPECT_EQ(pad.outputNames, (std::vector<std::string>{"X", "Y", "O"}));
    EXPECT_EQ(pad.inputNames, (std::vector<std::string>{"X", "Y", "I"}));
    EXPECT_EQ(pad.midiForward, 2);
    EXPECT_FALSE(pad.sleepBetweenMessages);
    EXPECT_EQ(pad.flags, kSingleInstanceLink);
    EXPECT_TRUE(pad.controlActions.at(8).onlyIfChanged);
    EXPECT_EQ(pad.controlActions.at(8).index, 255);
    EXPECT_FALSE(pad.controlActions.at(9).onlyIfChanged);
    EXPECT_EQ(pad.paramActions.at(13).version, 1u);
    ASSERT_EQ(pad.initActions.size(), 1u);
    EXPECT_EQ(pad.initActions[0].type, kSendCurrentValues);
    const ActionEntry& rpn = pad.paramActions.at(13);
    EXPECT_TRUE(rpn.transmitFromOther);
    EXPECT_FALSE(rpn.transmitFromCC);

    std::vector<std::string> connected;
    descriptions.GetConnectedControllers({"KB", "My X Port", "O"}, connected);
    EXPECT_EQ(connected, (std::vector<std::string>{"Pad", "Pad"}));
    // Without substring matching only the whole name matches.
    EXPECT_EQ(&descriptions.FindController("Nobody"), &descriptions.FindController("Other"));
    EXPECT_TRUE(descriptions.FindController("Nobody").name.empty());
}

TEST(ControllerActionsTest, TheDefaultControllerExistsAndTheFirstMatchingDescriptionTakesAPort)
{
    const std::string folder = testsupport::FreshScratchFolder("controller-actions-default");
    const std::string path = WriteFile(folder, "controllers.prefmidi.xml",
                                       R"(<rootnode><defaultcontroller name="Generic MIDI Controller"/>
        <controller name="A" midiname="KB" substr="1"/><controller name="B" midiname="KB Mk3 MIDI"/></rootnode>)");
    ControllerDescriptions descriptions = MakeDescriptions();
    ASSERT_EQ(LoadError(descriptions, path), "");
    const ControllerDescription& generic = descriptions.FindController("Generic MIDI Controller");
    EXPECT_EQ(generic.name, "Generic MIDI Controller");
    EXPECT_TRUE(generic.outputNames.empty());
    EXPECT_TRUE(generic.openOutput);
    std::string output;
    const ControllerDescription* found =
        descriptions.FindControllerForInputPort("KB Mk3 MIDI", {"Other", "KB Mk3 MIDI"}, output);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, "A");
    EXPECT_EQ(output, "KB Mk3 MIDI");
    EXPECT_EQ(descriptions.FindControllerForInputPort("Nothing", {}, output), nullptr);
}

TEST(ControllerActionsTest, StandaloneSettingsAndTheirConflicts)
{
    const std::string folder = testsupport::FreshScratchFolder("controller-actions-standalone");
    const auto load = [&](const std::string& standalone, std::string& error) {
        ControllerDescriptions descriptions = MakeDescriptions();
        error =
            LoadError(descriptions, WriteFile(folder, "c.xml",
                                              "<rootnode><defaultcontroller name=\"P\" "
                                              "standaloneopenallinputs=\"1\"/>" +
                                                  standalone + "<controller name=\"P\" midiname=\"P\"/></rootnode>"));
        return descriptions.GetStandaloneSettings();
    };
    std::string error;
    StandaloneSettings settings = load(R"(<standalone openalloutputs="1" midiinputs="A,B"/>)", error);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(settings.openAllInputs);
    EXPECT_TRUE(settings.openAllOutputs);
    EXPECT_TRUE(settings.enableMidiOutput);
    EXPECT_EQ(settings.midiInputs, (std::vector<std::string>{"A", "B"}));
    load(R"(<standalone openallports="1" openallinputs="0"/>)", error);
    EXPECT_NE(error.find("<standalone> node : Can't use both openallports and (openallinputs or openalloutputs)"),
              std::string::npos);
    load(R"(<standalone openalloutputs="1" enablemidioutput="0"/>)", error);
    EXPECT_NE(error.find("<standalone> node : openalloutputs=\"1\" and enablemidioutput=\"0\" are incompatible."),
              std::string::npos);
}

TEST(ControllerActionsTest, IncludedFilesAreReadOnceAndACycleIsLogged)
{
    testsupport::LogLinesCapture log({"midi"});
    const std::string folder = testsupport::FreshScratchFolder("controller-actions-include");
    WriteFile(folder, "more.xml",
              R"(<rootnode><controller name="B" midiname="B"/><controller name="A" midiname="A2"/>
                 <include controllers="more.xml"/><include controllers="controllers.prefmidi.xml"/></rootnode>)");
    const std::string main = WriteFile(folder, "controllers.prefmidi.xml",
                                       R"(<rootnode><defaultcontroller name="A"/><controller name="A" midiname="A"/>
           <controller name="C" midiname="C"/><controller name="C" midiname="C2"/>
           <include controllers="more.xml"/><include controllers="more.xml"/><include controllers="self.xml"/>
           </rootnode>)");
    WriteFile(folder, "self.xml", R"(<rootnode><controller name="S" midiname="S"/>
                                     <include controllers="self.xml"/></rootnode>)");
    ControllerDescriptions descriptions = MakeDescriptions();
    EXPECT_EQ(descriptions.ParseControllerNames(main, true), (std::vector<std::string>{"A", "C", "C", "B", "S"}));
    if (log.Active())
    {
        EXPECT_FALSE(log.LinesWith("is included again; it is read once.").empty());
    }
    ASSERT_EQ(LoadError(descriptions, main), "");
    std::vector<std::string> loaded;
    for (const ControllerDescription& description : descriptions.GetDescriptions())
        loaded.push_back(description.name);
    EXPECT_EQ(loaded, (std::vector<std::string>{"A", "C", "C", "B", "A", "S"}));
}
} // namespace ControllerActionsTest
