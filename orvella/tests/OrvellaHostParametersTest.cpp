// The host parameters as hosts meet them, through the real plug-in: every id
// keeps the name it had (hosts keep automation by id), what a musician
// automates comes first in the order the controller lists them (a host that
// offers only the first 512 automatable parameters offers these), and every
// value a host can automate comes back when the host restores a state, through
// VST3 and through the VST2 chunk; a random slot's synced rates read as the
// note lengths its sources play. The VST2 list's order is OrvellaVst2Test's.

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "../../tools/vst3host/tests/HostOutput.h"
#include "HostTools.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
using testsupport::ShellQuote;

using namespace orvellatests;

ToolRun RunHostParametersTool(const std::string& tool, const std::string& arguments)
{
    return orvellatests::RunTool(tool, arguments, "host-parameters-home");
}

/** The controller's parameters in its own order (the order a host lists them in). */
struct ListedHostParameter
{
    std::uint32_t mId = 0;
    std::string mName;
    std::uint32_t mFlags = 0;
};

std::vector<ListedHostParameter> ControllerParameterOrder()
{
    static const std::vector<ListedHostParameter> order = [] {
        const ToolRun run = RunHostParametersTool(kVst3Host, "params " + ShellQuote(kBundle));
        EXPECT_EQ(run.mStatus, 0) << run.mOut.substr(0, 2000);
        std::vector<ListedHostParameter> parameters;
        for (testsupport::HostFields& fields : testsupport::HostRecords(run.mOut, "hostparam"))
            parameters.push_back({static_cast<std::uint32_t>(std::stoul(fields["id"])), fields["name"],
                                  static_cast<std::uint32_t>(std::stoul(fields["flags"], nullptr, 16))});
        return parameters;
    }();
    return order;
}

/** The VST3 parameters by name, their "text" and "unit" fields, after a short
    render with the `--param` options given (a scratch folder of the name takes
    its output). */
std::map<std::string, testsupport::HostFields> Vst3ParametersAfter(const std::string& values,
                                                                   const std::string& scratch)
{
    const std::string out = testsupport::FreshScratchFolder(scratch) + "/silence.wav";
    const ToolRun run = RunHostParametersTool(kVst3Host, "render " + ShellQuote(kBundle) + " --seconds 0.05" + values +
                                                             " --list-params --out " + ShellQuote(out));
    EXPECT_EQ(run.mStatus, 0) << run.mOut.substr(0, 2000);
    std::map<std::string, testsupport::HostFields> read;
    for (testsupport::HostFields& fields : testsupport::HostRecords(run.mOut, "param"))
        read[fields["name"]] = fields;
    return read;
}

/** The VST2 entry's parameters by name after the plain values given by name
    (each must be in its list) are set: their "display" and "label" fields. */
std::map<std::string, testsupport::HostFields>
Vst2ParametersAfter(const std::vector<std::pair<std::string, double>>& values)
{
    const ToolRun listed = RunHostParametersTool(kVst2Host, "params " + ShellQuote(kModule));
    EXPECT_EQ(listed.mStatus, 0);
    std::map<std::string, std::string> indexes;
    for (testsupport::HostFields& fields : testsupport::HostRecords(listed.mOut, "param"))
        indexes[fields["name"]] = fields["index"];
    std::string arguments;
    for (const auto& [name, value] : values)
    {
        EXPECT_EQ(indexes.count(name), 1u) << name;
        if (indexes.count(name) != 0)
            arguments += " --param " + indexes.at(name) + "=" + std::to_string(value);
    }
    const ToolRun run = RunHostParametersTool(kVst2Host, "params " + ShellQuote(kModule) + arguments);
    EXPECT_EQ(run.mStatus, 0) << run.mOut.substr(0, 2000);
    std::map<std::string, testsupport::HostFields> read;
    for (testsupport::HostFields& fields : testsupport::HostRecords(run.mOut, "param"))
        read[fields["name"]] = fields;
    return read;
}

constexpr std::uint32_t kHostCanAutomate = 1;

bool HostAutomatable(const ListedHostParameter& parameter)
{
    return (parameter.mFlags & kHostCanAutomate) != 0;
}

TEST(OrvellaHostParameterIds, EveryIdKeepsItsRecordedName)
{
    std::ifstream file(std::string(ORVELLA_SOURCE_DIR) + "/orvella/tests/data/host_parameter_ids.txt");
    ASSERT_TRUE(file.good());
    std::map<std::uint32_t, std::string> recorded;
    for (std::string line; std::getline(file, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        recorded[static_cast<std::uint32_t>(std::stoul(line.substr(0, tab)))] = line.substr(tab + 1);
    }
    ASSERT_GT(recorded.size(), 6000u);
    std::map<std::uint32_t, std::string> now;
    for (const ListedHostParameter& parameter : ControllerParameterOrder())
        EXPECT_TRUE(now.emplace(parameter.mId, parameter.mName).second) << "id " << parameter.mId << " twice";
    EXPECT_EQ(now, recorded);
}

TEST(OrvellaHostParameterOrder, WhatAMusicianAutomatesComesFirst)
{
    const std::vector<ListedHostParameter> order = ControllerParameterOrder();
    ASSERT_FALSE(order.empty());
    std::set<std::string> first;
    std::size_t automatable = 0;
    bool closed = false;
    for (const ListedHostParameter& parameter : order)
    {
        if (!HostAutomatable(parameter))
        {
            closed = true;
            continue;
        }
        EXPECT_FALSE(closed) << parameter.mName << " is automatable after a parameter that is not";
        if (automatable++ < 512)
            first.insert(parameter.mName);
    }
    for (const char* name : {"Macro 1",
                             "Macro 2",
                             "Macro 3",
                             "Macro 4",
                             "Morph",
                             "Colour",
                             "Time",
                             "Movement",
                             "Master Volume",
                             "Layer A Volume",
                             "Layer B Volume",
                             "Layer A Part 1 Volume",
                             "Layer A Part 2 Volume",
                             "Layer B Part 1 Volume",
                             "Layer B Part 2 Volume",
                             "Sample 1 Volume",
                             "Sample 2 Volume",
                             "Synth 1 Volume",
                             "Synth 2 Volume",
                             "Layer A Filter Cutoff",
                             "Layer A Filter Resonance",
                             "Layer B Filter Cutoff",
                             "Layer B Filter Resonance"})
        EXPECT_EQ(first.count(name), 1u) << name << " is not among the first 512 automatable parameters";
    // What only the engine sets or no musician automates: the breakpoints, the MIDI
    // controller helpers and the values the engine drives.
    for (const ListedHostParameter& parameter : order)
    {
        if (parameter.mName.rfind("Function 1 Point X", 0) == 0 || parameter.mName.rfind("MIDI CC helper", 0) == 0 ||
            parameter.mName == "VST3_CtrlModWheel" || parameter.mName == "LFO 1 Gate In" ||
            parameter.mName == "Layer A Insert 1 Filter Inner Frequency")
        {
            EXPECT_FALSE(HostAutomatable(parameter)) << parameter.mName;
        }
    }
}

/** The parameter count of the VST2 entry (its "params" line). */
std::size_t Vst2ParameterCount()
{
    const ToolRun listed = RunHostParametersTool(kVst2Host, "params " + ShellQuote(kModule));
    EXPECT_EQ(listed.mStatus, 0);
    const std::vector<testsupport::HostFields> records = testsupport::HostRecords(listed.mOut, "params");
    EXPECT_EQ(records.size(), 1u) << listed.mOut.substr(0, 2000);
    return records.empty() ? 0 : std::stoul(records.front().at("count"));
}

// Ardour makes every automatable parameter (every VST2 parameter) a control of its own and
// visits each of them whenever its transport stops or moves; before its command-line export
// it does both, and with thousands of controls that takes long enough for the track's first
// read of its region to be lost: the export is silent. With some 880 one export in ten pinned
// to one CPU still was; with fewer than 512 none.
constexpr std::size_t kMostControlsAHostMeets = 512;

TEST(OrvellaHostParameterOrder, AHostMeetsFewerThan512AutomatableParameters)
{
    std::size_t automatable = 0;
    for (const ListedHostParameter& parameter : ControllerParameterOrder())
        automatable += HostAutomatable(parameter) ? 1 : 0;
    EXPECT_LT(automatable, kMostControlsAHostMeets);
    // What a musician automates is still there: the first-512 test above names it.
    EXPECT_GT(automatable, 300u);
    // The VST2 entry offers the same ones.
    EXPECT_EQ(Vst2ParameterCount(), automatable);
}

/** A host's `restore` run: every value it set came back with the state; `expected` is the
    number of values the host could set. */
void ExpectEveryValueCameBack(const ToolRun& run, std::size_t expected)
{
    const std::vector<testsupport::HostFields> records = testsupport::HostRecords(run.mOut, "restore");
    ASSERT_EQ(records.size(), 1u) << run.mOut.substr(0, 2000);
    testsupport::HostFields counts = records.front();
    EXPECT_EQ(run.mStatus, 0) << run.mOut.substr(0, 4000);
    EXPECT_EQ(counts["notrestored"], "0");
    // The host set every one of them and each took: the restore had all of them to bring back.
    EXPECT_GT(expected, 300u);
    EXPECT_EQ(std::stoul(counts["automatable"]), expected);
    EXPECT_EQ(counts["changed"], counts["automatable"]);
}

constexpr std::uint32_t kHostBypass = 0x10000;

TEST(OrvellaHostParameterRestore, EveryAutomatableValueComesBackWithTheState)
{
    // Every automatable one but the host's bypass switch, which is not part of the state.
    std::size_t expected = 0;
    for (const ListedHostParameter& parameter : ControllerParameterOrder())
        expected += HostAutomatable(parameter) && (parameter.mFlags & kHostBypass) == 0 ? 1 : 0;
    ExpectEveryValueCameBack(RunHostParametersTool(kVst3Host, "restore " + ShellQuote(kBundle)), expected);
}

// A random slot hands its synced rate to its two sources, whose tables of
// note lengths (whole notes 8, 4, 2, 1, 1/2 ... 1/32; and every one of them
// dotted, straight and as a triplet, longest first) turn it into the rate
// they play: a host shows that length.
TEST(OrvellaHostParameterText, ARandomSlotsSyncedRatesNameTheNoteLengthsItsSourcesPlay)
{
    struct Case
    {
        const char* name;
        double value;
        const char* text;
    };
    const Case cases[] = {{"Random 1 Sync Rate", 0.0, "8/1"},
                          {"Random 1 Sync Rate", 5.0 / 8.0, "1/4"},
                          {"Random 2 Sync Rate", 1.0, "1/32"},
                          {"Random 1 Sync Rate All", 17.0 / 26.0, "1/8 D"},
                          {"Random 2 Sync Rate All", 22.0 / 26.0, "1/16"},
                          {"Random 2 Sync Rate All", 1.0, "1/32 T"}};
    std::map<std::string, std::uint32_t> ids;
    for (const ListedHostParameter& parameter : ControllerParameterOrder())
        ids[parameter.mName] = parameter.mId;
    const std::string out = testsupport::FreshScratchFolder("host-parameter-text") + "/silence.wav";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.value));
        ASSERT_EQ(ids.count(c.name), 1u);
        const std::string id = std::to_string(ids.at(c.name));
        const ToolRun run =
            RunHostParametersTool(kVst3Host, "render " + ShellQuote(kBundle) + " --seconds 0.05 --param " + id + "=" +
                                                 std::to_string(c.value) + " --list-params --out " + ShellQuote(out));
        ASSERT_EQ(run.mStatus, 0) << run.mOut.substr(0, 2000);
        std::string text;
        for (testsupport::HostFields& fields : testsupport::HostRecords(run.mOut, "param"))
            if (fields["id"] == id)
                text = fields["text"];
        EXPECT_EQ(text, c.text);
    }
}

// What a musician reads in a host's automation lane, through VST3 (the
// controller's text of a value) and through VST2 (the effect's display text):
// the value in its unit, the unit in the text, the units field then empty.
struct ValueTextCase
{
    const char* name;
    double value;
    const char* text;
    bool vst2 = true;      // a parameter the VST2 list offers
    const char* unit = ""; // the units field: empty where the text carries the unit
};
const ValueTextCase kValueTexts[] = {
    {"Layer A Part 1 Pan", 0.5, "C"},
    {"Layer A Part 2 Pan", 0.25, "L 50"},
    {"Layer B Part 1 Pan", 0.6, "R 20"},
    {"Layer A Filter Cutoff", 1.0, "20.0 kHz"},
    {"Layer A Tuning", 0.5, "0 st"},
    {"Layer B Tuning", 31.0 / 48.0, "+7 st"},
    {"Synth 1 Fine", 0.525, "+5 ct"},
    {"Sample 1 Fine", 0.45, "-10 ct"},
    {"Sample 1 Amp Env Attack", 0.5, "1.25 s"},
    {"Layer A Filter Env Release", 0.3, "163 ms"},
    {"Master Reverb Predelay", 1.0, "200 ms", false},
    {"Master Reverb Convolution Predelay", 0.25, "250 ms", false},
    {"Pitch Bend Range", 1.0 / 35.0, "2 st"},
    {"LFO 1 Rate", 1.0, "200 Hz"},
    {"Macro 1", 0.35, "35", true, "%"},
    {"Vibrato LFO Start Phase", 0.25, "90\u00B0", false},
    {"Arp Start Phase", 0.5, "180\u00B0", false},
    {"Synth 1 Velocity Mod Amount", 0.5, "50", true, "%"},
    {"Arp Clear Pitch", 1.0, "On", false},
    {"Arp Clear Randomize", 0.0, "Off", false},
    {"Arp Generate 3", 1.0, "On", false},
    {"Arp Random 2 Amount", 0.25, "25", false, "%"},
    // The random generators: the loop's flip a probability, its gate output a switch, the
    // sample and hold's rise time, smoothing and fade-in times.
    {"Random 1 Turing Flip", 0.25, "25", true, "%"},
    {"Random 2 Turing Gate Out", 1.0, "On", false},
    {"Random 1 S&H Rise Time", 1.0, "4.00 s"},
    {"Random 2 S&H Smooth", 0.0, "0 ms"},
    {"Random 1 S&H Fade", 0.5, "500 ms"},
    {"Arp Step On Off Random", 0.5, "50", false, "%"},
    // The sample player's envelope times and EQ frequencies are controllers the
    // instrument file maps: their share of the controller, on the engine's curve.
    {"Sample 1 Amp Attack", 0.5, "6.3", true, "%"},
    {"Sample 2 Amp Release", 1.0, "100", true, "%"},
    {"Sample 1 EQ 1 Freq", 0.5, "4.7", false, "%"},
    // The layer filter models' own values and the values that read bare before: the SEM
    // morph by the side it leans to, amounts and feedbacks in per cent, set-up flags as
    // switches, a function's stored source and destination by their names.
    {"Layer A Filter SEM Multi Mode", 0.5, "Notch"},
    {"Layer B Filter SEM Multi Mode", 0.3, "LP 40 %"},
    {"Layer B Filter Phaser Feedback", 0.8, "78", true, "%"},
    {"Layer A Filter Comb Gain", 0.2, "20", true, "%"},
    {"Layer A Filter Multimode Bypass On Open", 1.0, "On", false},
    {"Layer B Filter Multimode Bass Comp", 0.25, "25", false, "%"},
    {"Synth 1 Amp Env Velocity", 0.75, "75", true, "%"},
    {"Sample 2 Amp Env Scale", 1.0, "100", false, "%"},
    {"Velocity Curve Random Amount", 0.1, "10", false, "%"},
    {"Synth 2 VA FM Gain", 1.0, "100", true, "%"},
    {"Function 1 Cntrl Src", 0.0, "None", false},
    {"Function 2 Destination", 0.0, "None", false},
    {"Function 2 Cntrl Src", 6.5 / 31.0, "LFO 1", false},
    {"Function 1 Destination", 1.5 / 173.0, "Colour", false},
    {"Function 2 Gate Out", 1.0, "On", false},
    {"Master Reverb Decay Diffusion 1", 0.7, "70", false, "%"},
    {"Glider Speed", 0.5, "50", false, "%"},
    // A key by its note name, a curvature with its sign, the formant filter's dry level
    // and its vowel, an oscillator's offset in hertz.
    {"Layer A Filter Env Keyboard Note", 60.0 / 127.0, "C3", false},
    {"Synth 2 Amp Env Keyboard Note", 69.0 / 127.0, "A3", false},
    {"Synth 1 Amp Env Attack Curve", 0.5, "0", false},
    {"Layer A Filter Env Release Curve", 0.25, "-10", false},
    {"Sample 1 Amp Env Decay Curve", 0.6, "+4.0", false},
    {"Layer A Filter Formant Blend", 1.0, "0.0", true, "dB"},
    {"Layer B Filter Formant Vowel", 0.575, "I-O 30 %"},
    {"Layer A Filter Formant Vowel", 0.25, "E"},
    {"Synth 1 VA Osc 2 Freq Offset", 0.75, "1.75 Hz", false},
    {"Synth 1 Wavetable Unison Detune", 1.0, "100", true, "%"},
    {"Synth 2 VA Noise Type", 0.25, "25", false, "%"},
    {"Arp Spread", 0.5, "30", true, "%"},
    {"Synth 1 Harmonic Ratio", 0.5, "2.00", true, "x"},
    {"Layer A Insert 1 Vintage Flanger Depth", 0.4, "2.18", false, "V"},
};

TEST(OrvellaHostParameterText, ValuesReadInTheirUnitsThroughVst3AndVst2)
{
    std::map<std::string, std::uint32_t> ids;
    for (const ListedHostParameter& parameter : ControllerParameterOrder())
        ids[parameter.mName] = parameter.mId;
    std::vector<ValueTextCase> cases;
    std::string vst3Values;
    for (const ValueTextCase& c : kValueTexts)
    {
        ASSERT_EQ(ids.count(c.name), 1u) << c.name;
        cases.push_back(c);
        vst3Values += " --param " + std::to_string(ids.at(c.name)) + "=" + std::to_string(c.value);
    }
    std::map<std::string, testsupport::HostFields> vst3Read = Vst3ParametersAfter(vst3Values, "host-parameter-units");
    ASSERT_FALSE(::testing::Test::HasFailure());

    // The VST2 list names the same parameters: their texts.
    std::vector<std::pair<std::string, double>> vst2Values;
    for (const ValueTextCase& c : cases)
        if (c.vst2)
            vst2Values.emplace_back(c.name, c.value);
    std::map<std::string, testsupport::HostFields> vst2Read = Vst2ParametersAfter(vst2Values);
    ASSERT_FALSE(::testing::Test::HasFailure());

    for (const ValueTextCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.value));
        EXPECT_EQ(vst3Read[c.name]["text"], c.text);
        EXPECT_EQ(vst3Read[c.name]["unit"], c.unit);
        if (!c.vst2)
            continue;
        EXPECT_EQ(vst2Read[c.name]["display"], c.text);
        EXPECT_EQ(vst2Read[c.name]["label"], c.unit);
    }
    // A level keeps its number (one decimal) and its unit beside it, a share too (whole per cent).
    EXPECT_EQ(vst3Read["Master Volume"]["text"], "-8.0");
    EXPECT_EQ(vst3Read["Master Volume"]["unit"], "dB");
    EXPECT_EQ(vst2Read["Master Volume"]["display"], "-8.0");
    EXPECT_EQ(vst2Read["Master Volume"]["label"], "dB");
    EXPECT_EQ(vst3Read["Layer A Part 1 Volume"]["text"], "80");
    EXPECT_EQ(vst3Read["Layer A Part 1 Volume"]["unit"], "%");
    EXPECT_EQ(vst2Read["Layer A Part 1 Volume"]["display"], "80");
    EXPECT_EQ(vst2Read["Layer A Part 1 Volume"]["label"], "%");
}

TEST(OrvellaHostParameterText, AModulatorsSmoothingReadsAsAShareOfItsCycleWhileItFollowsTheRate)
{
    // While its switch links it to the rate, the engine reads a smoothing as
    // a share of the modulator's cycle; unlinked, as a time. Each modulator
    // both ways through the VST3 text call, in two runs: the switches set the
    // other way in the second. (The LFOs' smoothing runs from 0 to 5, the
    // random sources' from 0 to 4 on a curve.)
    std::map<std::string, std::uint32_t> ids;
    for (const ListedHostParameter& parameter : ControllerParameterOrder())
        ids[parameter.mName] = parameter.mId;
    struct Case
    {
        const char* smooth;
        double value;
        const char* linkedText;
        const char* unlinkedText;
    };
    const Case cases[] = {
        {"LFO 1 Smooth", 0.05, "0.25 cycles", "250 ms"},
        {"LFO 2 Smooth", 0.2, "1 cycle", "1.00 s"},
        {"Random 1 S&H Smooth", 0.5, "0.73 cycles", "730 ms"},
        {"Random 2 S&H Smooth", 0.0, "0 cycles", "0 ms"},
    };
    for (const bool firstLinked : {true, false})
    {
        SCOPED_TRACE(firstLinked ? "LFO 1 and Random 1 linked" : "LFO 2 and Random 2 linked");
        std::string values;
        for (std::size_t k = 0; k < std::size(cases); ++k)
        {
            const std::string link = std::string(cases[k].smooth) + " Rate Linked";
            ASSERT_EQ(ids.count(cases[k].smooth), 1u) << cases[k].smooth;
            ASSERT_EQ(ids.count(link), 1u) << link;
            const bool linked = (k % 2 == 0) == firstLinked;
            values += " --param " + std::to_string(ids.at(cases[k].smooth)) + "=" + std::to_string(cases[k].value) +
                      " --param " + std::to_string(ids.at(link)) + "=" + (linked ? "1" : "0");
        }
        std::map<std::string, testsupport::HostFields> read = Vst3ParametersAfter(values, "host-smooth-units");
        ASSERT_FALSE(::testing::Test::HasFailure());
        for (std::size_t k = 0; k < std::size(cases); ++k)
        {
            SCOPED_TRACE(cases[k].smooth);
            const bool linked = (k % 2 == 0) == firstLinked;
            EXPECT_EQ(read[cases[k].smooth]["text"], linked ? cases[k].linkedText : cases[k].unlinkedText);
            EXPECT_EQ(read[cases[k].smooth]["unit"], "") << "the text carries its unit";
        }
    }
    // VST2 has no switch of its own (they are not automatable): the defaults
    // link the LFOs' smoothing and leave the random sources' a time.
    std::vector<std::pair<std::string, double>> vst2Values;
    for (const Case& c : cases)
        vst2Values.emplace_back(c.smooth, c.value);
    std::map<std::string, testsupport::HostFields> vst2Read = Vst2ParametersAfter(vst2Values);
    ASSERT_FALSE(::testing::Test::HasFailure());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.smooth);
        const bool linkedByDefault = std::string(c.smooth).rfind("LFO", 0) == 0;
        EXPECT_EQ(vst2Read[c.smooth]["display"], linkedByDefault ? c.linkedText : c.unlinkedText);
        EXPECT_EQ(vst2Read[c.smooth]["label"], "");
    }
}

TEST(OrvellaHostParameterRestore, EveryAutomatableValueComesBackWithTheVst2Chunk)
{
    // The host's bypass switch is not part of the state: a host sends it again itself.
    const ToolRun listed = RunHostParametersTool(kVst2Host, "params " + ShellQuote(kModule));
    ASSERT_EQ(listed.mStatus, 0);
    std::string skip;
    for (testsupport::HostFields& fields : testsupport::HostRecords(listed.mOut, "param"))
        if (fields["name"] == "Bypass")
            skip = " --skip " + fields["index"];
    ASSERT_FALSE(skip.empty());
    ExpectEveryValueCameBack(RunHostParametersTool(kVst2Host, "restore " + ShellQuote(kModule) + skip),
                             Vst2ParameterCount() - 1);
}
/** A musician's configuration file "Host Test" of the given assignments in the user's data of
    the tools' home, the default of the generic controller the instrument starts with. */
void WriteUserMidiConfig(const std::string& home, const std::string& assignments)
{
    const std::string userFolder = testsupport::ScratchRoot() + "/" + home + "/data/Quilvane/Orvella/tmp";
    std::filesystem::create_directories(userFolder);
    std::ofstream(userFolder + "/plugin.prefmidi.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode version=\"2\">\n"
           "<defaultmidiconfig deprecated=\"1\" name=\"Host Test\" factory=\"0\"/>\n"
           "<defaultconfigcontrollers midicontrollername=\"Generic MIDI Controller\" config=\"Host Test\"/>\n"
           "<midiconfig name=\"Host Test\" factory=\"0\">\n"
        << assignments << "\n</midiconfig>\n</rootnode>\n";
}
} // namespace

// A musician's configuration file in the user's data, the default of the generic
// controller the instrument starts with: CC 74 on the third channel drives
// "Layer A Part 1 Pan" between 0.2 and 0.8. The host's writes to that controller's MIDI
// helper parameter move the pan within the range, and the state carries the
// configuration as the configuration files' XML.
TEST(OrvellaHostMidiHelpers, AUserConfigurationMovesItsParameterWithinItsRange)
{
    std::uint32_t helper = 0;
    std::uint32_t pan = 0;
    for (const ListedHostParameter& parameter : ControllerParameterOrder())
    {
        if (parameter.mName == "MIDI CC helper 74 [3]")
            helper = parameter.mId;
        if (parameter.mName == "Layer A Part 1 Pan")
            pan = parameter.mId;
    }
    ASSERT_NE(helper, 0u);
    ASSERT_NE(pan, 0u);
    const std::string home = "host-midi-config-home";
    WriteUserMidiConfig(home, "<assignment controller=\"74\" paramid=\"" + std::to_string(pan) +
                                  "\" min=\"0.2\" max=\"0.8\" channel=\"2\"/>");

    const std::string folder = testsupport::FreshScratchFolder("host-midi-config");
    for (const auto& [value, expected] : {std::pair<const char*, double>{"1.0", 102.0 / 127.0}, {"0.0", 25.0 / 127.0}})
    {
        const std::string state = folder + "/state-" + value;
        const ToolRun run = orvellatests::RunTool(kVst3Host,
                                                  "state-save " + ShellQuote(kBundle) + " " + ShellQuote(state) +
                                                      " --param " + std::to_string(helper) + "=" + value + " --raw",
                                                  home);
        ASSERT_EQ(run.mStatus, 0) << run.mOut.substr(0, 2000);
        const std::string chunk = testsupport::ReadFileBytes(state);
        const std::string key = "LayerA_Filter_Part1Pan ";
        const std::size_t at = chunk.find(key);
        ASSERT_NE(at, std::string::npos);
        EXPECT_NEAR(std::stod(chunk.substr(at + key.size(), 32)), expected, 1e-6) << value;

        const std::string text = orvellatests::MidiConfigOfState(chunk);
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.find("<midiconfig name=\"Host Test\" factory=\"0\">"), std::string::npos) << text;
        EXPECT_NE(text.find("min=\"0.196850\" max=\"0.803150\" channel=\"2\""), std::string::npos) << text;
        std::ofstream(folder + "/config-" + value + ".xml") << text;
    }
    SKIP_WITHOUT_TOOL("xmllint");
    for (const char* value : {"1.0", "0.0"})
        EXPECT_EQ(testsupport::RunCommand("xmllint --noout " + ShellQuote(folder + "/config-" + value + ".xml")), 0);
}

// The controllers 0 and 32 choose songs of the playlist and 120 up the host's programs: a
// musician's file that assigns them is told so in the log, and its other cells still drive
// their parameters.
TEST(OrvellaHostMidiHelpers, AUserFileCellOnAReservedControllerIsLogged)
{
    std::uint32_t pan = 0;
    for (const ListedHostParameter& parameter : ControllerParameterOrder())
        if (parameter.mName == "Layer A Part 1 Pan")
            pan = parameter.mId;
    ASSERT_NE(pan, 0u);
    const auto playlist = [](const char* controller) {
        return std::string(" Error : CC ") + controller +
               " is used internally for playlist/song selection. Please use another CC";
    };
    const std::string programs =
        " Error : CC >= 120 are used internally for VST3 Program Changes. Please use another CC.";
    const struct
    {
        std::int32_t mController;
        std::string mError; // empty: none
    } cases[] = {{0, playlist("0")}, {32, playlist("32")}, {120, programs}, {129, programs}, {1, ""}, {119, ""}};
    const std::string folder = testsupport::FreshScratchFolder("host-midi-reserved");
    for (const auto& c : cases)
    {
        SCOPED_TRACE("CC " + std::to_string(c.mController));
        const std::string home = "host-midi-reserved-" + std::to_string(c.mController);
        // The log's configuration that writes errors on the standard output.
        std::filesystem::create_directories(testsupport::ScratchRoot() + "/" + home + "/data/Quilvane/Orvella");
        std::ofstream(testsupport::ScratchRoot() + "/" + home + "/data/Quilvane/Orvella/log.conf")
            << "LogInRelease 1\nLogOutputColors 0\n";
        WriteUserMidiConfig(home, "<assignment controller=\"" + std::to_string(c.mController) + "\" paramid=\"" +
                                      std::to_string(pan) + "\" channel=\"0\"/>");
        const std::string state = folder + "/state-" + std::to_string(c.mController);
        const ToolRun run = orvellatests::RunTool(
            kVst3Host, "state-save " + ShellQuote(kBundle) + " " + ShellQuote(state) + " --raw", home);
        ASSERT_EQ(run.mStatus, 0) << run.mOut.substr(0, 2000);
        const bool logged = run.mOut.find(" Error : CC ") != std::string::npos;
        EXPECT_EQ(logged, !c.mError.empty()) << run.mOut.substr(0, 4000);
        if (!c.mError.empty())
        {
            // With the file and the cell's line.
            EXPECT_NE(run.mOut.find(c.mError + " (" + testsupport::ScratchRoot() + "/" + home +
                                    "/data/Quilvane/Orvella/tmp/plugin.prefmidi.xml:6)"),
                      std::string::npos)
                << run.mOut.substr(0, 4000);
        }
        // The cell is kept all the same: the state carries it.
        const std::string text = orvellatests::MidiConfigOfState(testsupport::ReadFileBytes(state));
        EXPECT_NE(text.find("<assignment controller=\"" + std::to_string(c.mController) + "\" paramid=\"" +
                            std::to_string(pan) + "\" channel=\"0\"/>"),
                  std::string::npos)
            << text;
    }
}
