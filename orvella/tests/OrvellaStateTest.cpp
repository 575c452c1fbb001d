// The real bundle's state in the command-line host: a state saved by one
// instance restores every parameter in another and saves again identically;
// an archive behind foreign bytes and a VST2 bank chunk restore like the
// plug-in's own chunk; truncated and random chunks are refused without harm, and
// the host reports each refusal; a factory preset file is the plug-in's own
// chunk, not a state in the host's form.

#include "HostTools.h"
#include "Preset/PresetData.h"
#include "VST3/StateStream.h"
#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "../../tools/vst3host/tests/HostOutput.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using testsupport::ShellQuote;

using orvellatests::kVst3Host;
/** ORVELLA_TEST_BUNDLE names another build of the bundle to check (a copy with another engine). */
const std::string kCheckedBundle =
    std::getenv("ORVELLA_TEST_BUNDLE") != nullptr ? std::getenv("ORVELLA_TEST_BUNDLE") : ORVELLA_BUNDLE;

struct StateResult
{
    int mStatus = -1;
    std::string mOut;
};

/** Runs the host with its own user-data folders inside the scratch folder; its standard
    error goes to the test's own (a sanitizer's report is read there). */
StateResult RunStateHost(const std::string& arguments)
{
    const std::string home = testsupport::ScratchRoot() + "/home";
    std::filesystem::create_directories(home);
    // Leaks are the load-and-unload cycle test's subject; here the host's status reports the
    // state handling (any memory fault in the sanitizer build ends it with a failure).
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 HOME=" + ShellQuote(home) +
                                " XDG_DATA_HOME=" + ShellQuote(home + "/data") + " " + ShellQuote(kVst3Host) + " " +
                                arguments;
    const testsupport::CommandResult run = testsupport::RunCapturingOutput(command);
    return {run.status, run.out};
}

/** Renders, each of a fresh instance, in one run of the host (it loads the
    toolkit and the module once): each render's options without the bundle.
    The output is cut into one piece per render, from its "render" line on. */
struct RendersResult
{
    int mStatus = -1;
    std::vector<std::string> mOuts;
    /** The whole output (a render's "state" lines come before its "render" line). */
    std::string mAll;
};

RendersResult RunRenders(const std::vector<std::string>& renders)
{
    std::string arguments = "render " + ShellQuote(kCheckedBundle);
    for (std::size_t i = 0; i < renders.size(); ++i)
        arguments += (i == 0 ? " " : " --then ") + renders[i];
    const StateResult run = RunStateHost(arguments);
    RendersResult result{run.mStatus, {}, run.mOut};
    std::istringstream lines(run.mOut);
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.rfind("render\t", 0) == 0)
            result.mOuts.emplace_back();
        if (!result.mOuts.empty())
            result.mOuts.back() += line + "\n";
    }
    return result;
}

/** Parameter id → normalised value text, from the host's "param" lines. */
std::map<std::string, std::string> ParamValues(const std::string& out)
{
    std::map<std::string, std::string> values;
    for (testsupport::HostFields& fields : testsupport::HostRecords(out, "param"))
        values[fields["id"]] = fields["value"];
    return values;
}

/** The ids whose values differ, for failure messages. */
std::string Differences(const std::map<std::string, std::string>& actual,
                        const std::map<std::string, std::string>& expected)
{
    std::string text;
    for (const auto& [id, value] : expected)
    {
        const auto found = actual.find(id);
        if (found == actual.end() || found->second != value)
            text += " " + id + ": " + (found == actual.end() ? "missing" : found->second) + " != " + value;
    }
    return text.empty() && actual.size() != expected.size() ? " extra ids" : text;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string BigEndian(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

class OrvellaState : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sFolder = testsupport::FreshScratchFolder("orvella-state");
        const StateResult defaults = RunStateHost("params " + ShellQuote(kCheckedBundle));
        if (defaults.mStatus != 0)
        {
            sUnavailable = "the bundle does not load in the host (its engine fails): " + kCheckedBundle;
            return;
        }
        sListing = defaults.mOut;
        sDefaults = ParamValues(defaults.mOut);
        // The host shows display names.
        sVolumeId = IdOf(defaults.mOut, "Master Volume");
        sCutoffId = IdOf(defaults.mOut, "Layer A Filter Cutoff");
        ASSERT_FALSE(sVolumeId.empty() || sCutoffId.empty()) << defaults.mOut.substr(0, 2000);
        // The master volume and a filter cutoff away from their defaults.
        const StateResult saved = RunStateHost("state-save " + ShellQuote(kCheckedBundle) + " " +
                                               ShellQuote(sFolder + "/chunk.bin") + ChangedParams() + " --raw");
        ASSERT_EQ(saved.mStatus, 0) << saved.mOut;
        sChunk = ReadAll(sFolder + "/chunk.bin");
        sExpected = sDefaults;
        sExpected[sVolumeId] = "0.3125";
        sExpected[sCutoffId] = "0.8125";
    }

    /** The host's id of a parameter, by name, from its "param" lines. */
    static std::string IdOf(const std::string& out, const std::string& name)
    {
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line))
            if (line.rfind("param\t", 0) == 0 && line.find("\tname=" + name + "\t") != std::string::npos)
            {
                const std::size_t at = line.find("\tid=") + 4;
                return line.substr(at, line.find('\t', at) - at);
            }
        return {};
    }

    static std::string ChangedParams() { return " --param " + sVolumeId + "=0.3125 --param " + sCutoffId + "=0.8125"; }

    void SetUp() override
    {
        if (!sUnavailable.empty())
            GTEST_SKIP() << sUnavailable;
    }

    /** Loads `bytes` as the plug-in's own chunk into a fresh instance; its parameters after. */
    static StateResult LoadRaw(const std::string& name, const std::string& bytes)
    {
        const std::string path = sFolder + "/" + name;
        WriteAll(path, bytes);
        return RunStateHost("state-load " + ShellQuote(kCheckedBundle) + " " + ShellQuote(path) + " --raw");
    }

    /** A render's options that load each of `states` as the plug-in's own chunk, in
        turn, into its fresh instance, and list its parameters after (RunRenders). */
    static std::string LoadingRaw(const std::vector<std::string>& states, const std::string& wav)
    {
        std::string options = "--seconds 0.05 --list-params";
        for (const std::string& state : states)
            options += " --state-in-raw " + ShellQuote(state);
        return options + " --out " + ShellQuote(sFolder + "/" + wav + ".wav");
    }

    static inline std::string sVolumeId;
    static inline std::string sCutoffId;
    static std::string sUnavailable;
    static std::string sFolder;
    static std::string sChunk;
    /** The fresh instance's parameter listing ("params"). */
    static inline std::string sListing;
    static std::map<std::string, std::string> sDefaults;
    static std::map<std::string, std::string> sExpected;
};
std::string OrvellaState::sUnavailable;
std::string OrvellaState::sFolder;
std::string OrvellaState::sChunk;
std::map<std::string, std::string> OrvellaState::sDefaults;
std::map<std::string, std::string> OrvellaState::sExpected;
} // namespace

TEST_F(OrvellaState, RoundTripsThroughTheHostAndSavesAgainIdentically)
{
    // The preset record's archive: header of library version 10, then tracking flag and class
    // version of the record and of its identity.
    ASSERT_EQ(sChunk.substr(0, 36), "22 serialization::archive 10 0 7 0 7") << sChunk.substr(0, 60);
    ASSERT_NE(sDefaults.at(sCutoffId), sExpected.at(sCutoffId));

    // The host's own wrapped state, saved by one process and loaded by another.
    const std::string wrapped = sFolder + "/wrapped.state";
    ASSERT_EQ(
        RunStateHost("state-save " + ShellQuote(kCheckedBundle) + " " + ShellQuote(wrapped) + ChangedParams()).mStatus,
        0);
    const StateResult loaded = RunStateHost("state-load " + ShellQuote(kCheckedBundle) + " " + ShellQuote(wrapped));
    ASSERT_EQ(loaded.mStatus, 0) << loaded.mOut.substr(0, 2000);
    EXPECT_TRUE(ParamValues(loaded.mOut) == sExpected) << Differences(ParamValues(loaded.mOut), sExpected);

    // Restored, then saved again: the same parameters. The restore brings the record's identity
    // up to date (category renames), so from the first restore on the saved state stays the
    // same, byte for byte. Each restore and save in a fresh instance, the second from the
    // file the first saved.
    const std::string again = sFolder + "/again.state";
    const std::string third = sFolder + "/third.state";
    const auto restoreAndSave = [&](const std::string& in, const std::string& out) {
        return "--seconds 0.05 --state-in " + ShellQuote(in) + " --state-out " + ShellQuote(out) + " --out " +
               ShellQuote(sFolder + "/silence.wav");
    };
    const RendersResult saves = RunRenders({restoreAndSave(wrapped, again), restoreAndSave(again, third)});
    ASSERT_EQ(saves.mStatus, 0) << saves.mOuts.size() << " renders made";
    ASSERT_EQ(saves.mOuts.size(), 2u);
    const StateResult reloaded = RunStateHost("state-load " + ShellQuote(kCheckedBundle) + " " + ShellQuote(again));
    ASSERT_EQ(reloaded.mStatus, 0);
    EXPECT_TRUE(ParamValues(reloaded.mOut) == sExpected) << Differences(ParamValues(reloaded.mOut), sExpected);
    EXPECT_EQ(ReadAll(third), ReadAll(again));

    // The raw chunk restores the same values.
    const StateResult raw = LoadRaw("raw.bin", sChunk);
    ASSERT_EQ(raw.mStatus, 0);
    EXPECT_TRUE(ParamValues(raw.mOut) == sExpected) << Differences(ParamValues(raw.mOut), sExpected);
}

// The editor's size in the state is its list's normalised value, the list named beside it:
// a state of a build whose list ended at 100 % (no list named) keeps its size, 100 % and
// 90 %, instead of reading 200 % and 125 % in today's six sizes; a state of today's keeps
// the larger sizes.
TEST_F(OrvellaState, AnOlderStatesEditorSizeIsTheSizeItWasSavedAt)
{
    using Quilvane::JuceQuilvaneLib::PresetData;
    namespace states = Quilvane::WrapperLib::StateStream;
    const std::string key = "__STATE__RESERVED__GUI_SIZES";
    PresetData saved;
    states::ReadFromArchiveText(saved, sChunk);
    ASSERT_EQ(saved.textValues.count(key), 1u);
    EXPECT_EQ(saved.textValues.at(key), "75%|90%|100%|125%|150%|200%");
    ASSERT_EQ(saved.values.count("GUI Size"), 1u);

    const struct
    {
        const char* name;
        bool older;
        float written;
        float read;
    } cases[] = {{"older-100", true, 1.0f, 0.4f},
                 {"older-90", true, 0.5f, 0.2f},
                 {"older-75", true, 0.0f, 0.0f},
                 {"today-200", false, 1.0f, 1.0f},
                 {"today-125", false, 0.6f, 0.6f}};
    std::vector<std::string> renders;
    for (const auto& c : cases)
    {
        PresetData state = saved;
        state.values["GUI Size"] = c.written;
        if (c.older)
            state.textValues.erase(key);
        WriteAll(sFolder + "/" + c.name + ".bin", states::ToArchiveText(state));
        renders.push_back("--seconds 0.05 --state-in-raw " + ShellQuote(sFolder + "/" + c.name + ".bin") +
                          " --state-out-raw " + ShellQuote(sFolder + "/" + c.name + "-again.bin") + " --out " +
                          ShellQuote(sFolder + "/" + c.name + ".wav"));
    }
    const RendersResult run = RunRenders(renders);
    ASSERT_EQ(run.mStatus, 0) << run.mAll.substr(0, 2000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PresetData again;
        states::ReadFromArchiveText(again, ReadAll(sFolder + "/" + c.name + "-again.bin"));
        EXPECT_FLOAT_EQ(again.values.at("GUI Size"), c.read);
        EXPECT_EQ(again.textValues.at(key), "75%|90%|100%|125%|150%|200%");
    }
}

TEST_F(OrvellaState, ForeignFormsRestoreLikeTheOwnChunk)
{
    std::string bank = "CcnK" + BigEndian(static_cast<std::uint32_t>(152 + sChunk.size())) + "FBCh" + BigEndian(2) +
                       "Qlvn" + BigEndian(1) + BigEndian(1) + std::string(128, '\0') +
                       BigEndian(static_cast<std::uint32_t>(sChunk.size())) + sChunk;
    const struct
    {
        const char* mName;
        std::string mBytes;
    } cases[] = {
        {"prefixed.bin", std::string("\x7f\x00junk before the archive", 24) + sChunk},
        {"bank.fxb", bank},
        {"wrapped-bank.fxb", "VstW" + BigEndian(8) + BigEndian(1) + BigEndian(0) + bank},
    };
    // Each form into a fresh instance, all in one run of the host.
    std::vector<std::string> loads;
    for (const auto& entry : cases)
    {
        WriteAll(sFolder + "/" + entry.mName, entry.mBytes);
        loads.push_back(LoadingRaw({sFolder + "/" + entry.mName}, entry.mName));
    }
    const RendersResult result = RunRenders(loads);
    ASSERT_EQ(result.mStatus, 0) << "after " << result.mOuts.size() << " forms";
    ASSERT_EQ(result.mOuts.size(), std::size(cases));
    for (std::size_t i = 0; i < result.mOuts.size(); ++i)
        EXPECT_TRUE(ParamValues(result.mOuts[i]) == sExpected)
            << cases[i].mName << Differences(ParamValues(result.mOuts[i]), sExpected);
}

TEST_F(OrvellaState, TruncatedAndRandomChunksAreRefusedCleanly)
{
    std::mt19937 random(7);
    std::string noise(3000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    const struct
    {
        const char* mName;
        std::string mBytes;
    } cases[] = {
        {"truncated.bin", sChunk.substr(0, sChunk.size() * 2 / 3)},
        {"random.bin", noise},
        {"signature-only.bin", "22 serialization::archive 10 1 999999999999 x"},
        {"header-only.bin", sChunk.substr(0, 36)},
        {"cut-in-the-identity.bin", sChunk.substr(0, 60)},
        {"cut-before-the-end.bin", sChunk.substr(0, sChunk.size() - 12)},
        {"random-behind-the-signature.bin", sChunk.substr(0, 29) + noise},
        {"random-behind-the-header.bin", sChunk.substr(0, 37) + noise.substr(0, 500)},
    };
    // Each case into a fresh instance, and after a good state into another one, all in
    // one run of the host. The sanitizer build ends the process with a failure status on
    // any memory fault.
    std::vector<std::string> loads;
    for (const auto& entry : cases)
    {
        const std::string file = sFolder + "/" + entry.mName;
        WriteAll(file, entry.mBytes);
        loads.push_back(LoadingRaw({file}, entry.mName));
        loads.push_back(LoadingRaw({sFolder + "/chunk.bin", file}, std::string("refused-") + entry.mName));
    }
    // Every refusal is reported where it came, and the run ends with a failure status after
    // all its renders.
    const RendersResult result = RunRenders(loads);
    EXPECT_EQ(result.mStatus, 1);
    ASSERT_EQ(result.mOuts.size(), 2 * std::size(cases))
        << "in " << cases[std::min(result.mOuts.size() / 2, std::size(cases) - 1)].mName;
    std::map<std::string, int> refused;
    std::size_t loaded = 0;
    for (testsupport::HostFields& state : testsupport::HostRecords(result.mAll, "state"))
    {
        if (state.count("refused") != 0)
        {
            ++refused[state["file"]];
            EXPECT_EQ(state["result"], "1") << state["file"];
        }
        else
        {
            EXPECT_EQ(state["file"], sFolder + "/chunk.bin");
            ++loaded;
        }
    }
    EXPECT_EQ(loaded, std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].mName);
        EXPECT_EQ(refused[sFolder + "/" + cases[i].mName], 2);
        const std::map<std::string, std::string> alone = ParamValues(result.mOuts[2 * i]);
        EXPECT_TRUE(alone == sDefaults) << Differences(alone, sDefaults);
        // Refused after a good state, the instrument keeps that state's values.
        const std::map<std::string, std::string> after = ParamValues(result.mOuts[2 * i + 1]);
        EXPECT_TRUE(after == sExpected) << Differences(after, sExpected);
    }
}

TEST_F(OrvellaState, ControllerMessagesReachTheirParametersThroughTheHost)
{
    // The host asks the plug-in's MIDI mapping which parameter stands for each controller:
    // pitch bend goes to the instrument's pitch-bend parameter, a plain controller to its
    // MIDI CC helper parameter, which the controller then handles.
    std::string pitchBend;
    std::string helper;
    std::istringstream lines(sListing);
    std::string line;
    while (std::getline(lines, line))
    {
        const auto field = [&line](const std::string& key) {
            const std::size_t at = line.find("\t" + key + "=");
            if (at == std::string::npos)
                return std::string();
            const std::size_t start = at + key.size() + 2;
            return line.substr(start, line.find('\t', start) - start);
        };
        if (field("name") == "Pitch Bend") // the display name of "VST3_PitchBend"
            pitchBend = field("id");
        if (helper.empty() && field("name").rfind("MIDI CC helper ", 0) == 0)
            helper = field("id"); // channel 1, controller 0 comes first
    }
    ASSERT_FALSE(helper.empty()) << sListing.substr(0, 500);
    const std::string controller7 = std::to_string(std::stoul(helper) + 7);

    const StateResult render = RunStateHost("render " + ShellQuote(kCheckedBundle) + " --seconds 0.1 --block 256" +
                                            " --midi 0.01:176:7:100 --midi 0.02:224:0:96 --list-params --out " +
                                            ShellQuote(sFolder + "/midi.wav"));
    ASSERT_EQ(render.mStatus, 0) << render.mOut.substr(0, 1000);
    const std::map<std::string, std::string> after = ParamValues(render.mOut);
    ASSERT_EQ(after.count(controller7), 1u);
    EXPECT_NEAR(std::stod(after.at(controller7)), 100.0 / 127.0, 1e-6);
    if (!pitchBend.empty())
    {
        EXPECT_NE(after.at(pitchBend), sDefaults.at(pitchBend)) << "pitch bend " << pitchBend;
    }
}

TEST_F(OrvellaState, TheLastRestoredStateIsWhatPlaysWhateverCameBefore)
{
    // The installed defaults' chunk beside the one with a lower master volume and cutoff.
    const std::string defaults = sFolder + "/defaults.bin";
    ASSERT_EQ(RunStateHost("state-save " + ShellQuote(kCheckedBundle) + " " + ShellQuote(defaults) + " --raw").mStatus,
              0);
    const std::map<char, std::string> files{{'D', defaults}, {'B', sFolder + "/chunk.bin"}};
    // The level of a held note after the states of each sequence were restored in a row.
    const std::vector<std::string> sequences = {"D", "B", "DB", "BD"};
    std::vector<std::string> renders;
    for (const std::string& sequence : sequences)
    {
        std::string states;
        for (const char state : sequence)
            states += " --state-in-raw " + ShellQuote(files.at(state));
        renders.push_back("--seconds 0.4 --note 0.05:60:100:0.35" + states + " --out " +
                          ShellQuote(sFolder + "/sequence-" + sequence + ".wav"));
    }
    const RendersResult rendered = RunRenders(renders);
    ASSERT_EQ(rendered.mStatus, 0) << rendered.mOuts.size() << " renders made";
    ASSERT_EQ(rendered.mOuts.size(), sequences.size());
    std::map<std::string, double> level;
    for (std::size_t i = 0; i < sequences.size(); ++i)
        level[sequences[i]] = std::stod(testsupport::HostRecords(rendered.mOuts[i], "render").front()["rms"]);
    const double fresh[2] = {level.at("D"), level.at("B")};
    ASSERT_GT(fresh[0], 2.0 * fresh[1]) << "the lower master volume is heard";
    for (const std::string sequence : {"DB", "BD"})
    {
        const double expected = fresh[sequence.back() == 'D' ? 0 : 1];
        EXPECT_NEAR(level.at(sequence), expected, expected * 1e-3) << sequence;
    }
}

TEST_F(OrvellaState, AFactoryPresetFileRestoresAsTheOwnChunkAndIsNoStateInTheHostsForm)
{
    // A preset file of the bundle's factory bank is the preset record's archive, as the
    // plug-in's own chunk is. This preset sets Layer B's first insert to the Ensemble.
    const std::string preset = kCheckedBundle + "/Contents/Resources/presets/Factory/Factory/Dusk Strings Pad";
    const std::string bytes = ReadAll(preset);
    ASSERT_EQ(bytes.rfind("22 serialization::archive 10 0 7 0 7", 0), 0u) << bytes.substr(0, 60);
    ASSERT_NE(bytes.find("LayerB_InsertFx1_ModuleType 4.375000000e-01"), std::string::npos);
    const std::string insertId = IdOf(sListing, "Layer B Insert 1 Type");
    ASSERT_FALSE(insertId.empty());
    ASSERT_EQ(sDefaults.at(insertId), "0");

    const RendersResult raw = RunRenders({LoadingRaw({preset}, "preset-raw")});
    ASSERT_EQ(raw.mStatus, 0);
    const std::vector<testsupport::HostFields> loads = testsupport::HostRecords(raw.mAll, "state");
    ASSERT_EQ(loads.size(), 1u) << raw.mAll.substr(0, 2000);
    EXPECT_EQ(loads[0].at("loaded"), std::to_string(bytes.size()));
    ASSERT_EQ(raw.mOuts.size(), 1u);
    EXPECT_EQ(ParamValues(raw.mOuts[0]).at(insertId), "0.4375");

    // Given as a state in the host's own form, it is a failure before anything renders: the
    // toolkit passes nothing of such bytes to the plug-in and answers nothing.
    const StateResult wrapped =
        RunStateHost("render " + ShellQuote(kCheckedBundle) + " --seconds 0.05 --list-params --state-in " +
                     ShellQuote(preset) + " --out " + ShellQuote(sFolder + "/preset-wrapped.wav"));
    EXPECT_EQ(wrapped.mStatus, 1);
    EXPECT_TRUE(testsupport::HostRecords(wrapped.mOut, "state").empty()) << wrapped.mOut.substr(0, 2000);
    EXPECT_TRUE(testsupport::HostRecords(wrapped.mOut, "render").empty());
}
