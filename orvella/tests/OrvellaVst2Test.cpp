// The bundle's VST2 entry as a VST2 host loads it (our command-line VST2 host
// opens the module and calls VSTPluginMain): the module exports it beside the
// VST3 entry, renders a C major chord at 44.1 and 48 kHz, carries its chunk to
// and from the VST3 entry, refuses bad chunk bytes and stays playable, and
// answers the NKS vendor requests and can-do texts.

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "../../tools/vst3host/tests/EditorRuns.h"
#include "../../tools/vst3host/tests/HostOutput.h"
#include "HeldNoteLevel.h"
#include "HostTools.h"
#include "RenderPitch.h"
#include "SharedRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <future>
#include <string>
#include <vector>

namespace
{
using testsupport::ShellQuote;

using namespace orvellatests;

ToolRun RunVst2Tool(const std::string& tool, const std::string& arguments)
{
    return orvellatests::RunTool(tool, arguments, "vst2-home");
}

ToolRun Vst2(const std::string& arguments)
{
    return RunVst2Tool(kVst2Host, arguments);
}

/** The VST2 host's listing of a fresh effect's parameters, made once for the program's tests. */
const ToolRun& Vst2Listing()
{
    static const ToolRun run = Vst2("params " + ShellQuote(kModule));
    return run;
}

/** A fresh effect's chunk, saved once for the program's tests (its file only read). */
const std::string& DefaultVst2Chunk()
{
    static const std::string file = [] {
        const std::string path = testsupport::FreshScratchFolder("orvella-vst2-default") + "/default.chunk";
        const ToolRun saved = Vst2("chunk-save " + ShellQuote(kModule) + " " + ShellQuote(path));
        EXPECT_EQ(saved.mStatus, 0) << saved.mOut;
        return saved.mStatus == 0 ? path : std::string();
    }();
    return file;
}

testsupport::HostFields First(const std::string& out, const std::string& kind)
{
    const auto records = testsupport::HostRecords(out, kind);
    return records.empty() ? testsupport::HostFields{} : records.front();
}

/** Parameter values by a field of the "param" lines of either host (a VST2 index, a VST3 id). */
std::map<std::string, double> ValuesBy(const std::string& out, const char* key)
{
    std::map<std::string, double> values;
    for (testsupport::HostFields& fields : testsupport::HostRecords(out, "param"))
        values[fields[key]] = std::stod(fields["value"]);
    return values;
}

constexpr const char* kChord = " --note 0:60:100:1.5 --note 0:64:100:1.5 --note 0:67:100:1.5";
// The VST3 ids of "Vibrato LFO Rate" and "Layer A Filter Cutoff", set away from their
// defaults (exact in a float).
constexpr const char* kVibratoRate = "8";
constexpr const char* kCutoff = "1283";

/** Whether a "hostparam" line's flags offer the parameter to a VST2 host: automatable. */
bool OfferedToVst2(testsupport::HostFields& fields)
{
    return (std::stoul(fields["flags"], nullptr, 16) & 1u) != 0;
}

/** The VST2 index of the parameter with that VST3 id: the VST2 list is the controller's
    automatable parameters, in the order it lists them (the VST3 host's list, read once). */
std::string Vst2IndexOf(const std::string& id)
{
    static const std::vector<testsupport::HostFields> listed =
        testsupport::HostRecords(sharedruns::SharedParameterListingRun("vst2-vst3-params").mOut, "hostparam");
    int index = 0;
    for (testsupport::HostFields fields : listed)
    {
        if (!OfferedToVst2(fields))
            continue;
        if (fields["id"] == id)
            return std::to_string(index);
        ++index;
    }
    ADD_FAILURE() << "no host parameter " << id;
    return "-1";
}

class OrvellaVst2 : public ::testing::Test
{
protected:
    void SetUp() override { mFolder = testsupport::FreshScratchFolder("orvella-vst2"); }

    /** Renders the chord at each rate, each in a fresh effect, in one run of the host; the render lines' fields. */
    std::vector<testsupport::HostFields> RenderChords(const std::vector<double>& rates)
    {
        std::string arguments = "render " + ShellQuote(kModule);
        std::vector<std::string> wavs;
        for (const double rate : rates)
        {
            wavs.push_back(mFolder + "/chord-" + std::to_string(static_cast<int>(rate)) + ".wav");
            arguments += std::string(wavs.size() == 1 ? "" : " --then") + " --rate " + std::to_string(rate) +
                         " --block 512 --seconds 2" + kChord + " --out " + ShellQuote(wavs.back());
        }
        const ToolRun run = Vst2(arguments);
        EXPECT_EQ(run.mStatus, 0) << run.mOut;
        for (const std::string& wav : wavs)
            EXPECT_TRUE(std::filesystem::exists(wav)) << wav;
        std::vector<testsupport::HostFields> renders = testsupport::HostRecords(run.mOut, "render");
        EXPECT_EQ(renders.size(), rates.size()) << run.mOut;
        renders.resize(rates.size());
        return renders;
    }

    static void ExpectChordSounds(testsupport::HostFields render)
    {
        ASSERT_FALSE(render.empty());
        EXPECT_EQ(render["nonfinite"], "0");
        EXPECT_EQ(render["channels"], "2");
        EXPECT_GT(std::stod(render["peak_db"]), -30.0) << "silent";
        EXPECT_LT(std::stod(render["peak_db"]), 0.1);
        // The chord's three tones stand far above the semitones next to them: the
        // plug-in plays at the host's rate.
        EXPECT_GT(std::stod(render["tones_db"]) - std::stod(render["between_db"]), 20.0);
    }

    std::string mFolder;
};

TEST_F(OrvellaVst2, ModuleExportsTheVst2EntryBesideTheVst3Entry)
{
    const testsupport::CommandResult nm =
        testsupport::RunCapturingOutput("nm -D --defined-only " + ShellQuote(kModule));
    ASSERT_EQ(nm.status, 0);
    for (const char* entry : {" VSTPluginMain", " GetPluginFactory", " ModuleEntry", " ModuleExit"})
        EXPECT_NE(nm.out.find(std::string(entry) + "\n"), std::string::npos) << entry;
}

TEST_F(OrvellaVst2, EffectRecordDescribesASynthWithAnEditor)
{
    const ToolRun run = Vst2("info " + ShellQuote(kModule));
    ASSERT_EQ(run.mStatus, 0) << run.mOut;
    testsupport::HostFields effect = First(run.mOut, "effect");
    EXPECT_EQ(effect["magic"], "0x56737450");
    EXPECT_EQ(effect["unique"], "0x5a515254"); // 'ZQRT'
    EXPECT_EQ(effect["category"], "2");        // synthesizer
    EXPECT_EQ(effect["vstversion"], "2400");
    // The product version 2.0.2.6369, in the effect record and as the vendor version.
    EXPECT_EQ(effect["version"], "2029");
    EXPECT_EQ(effect["vendorversion"], "2029");
    EXPECT_EQ(effect["outputs"], "2");
    EXPECT_GT(std::stoi(effect["params"]), 100);
    // Has an editor, processes replacing, keeps its state in chunks, is a synthesizer.
    EXPECT_EQ(std::stoul(effect["flags"], nullptr, 16) & 0x131u, 0x131u);
    testsupport::HostFields names = First(run.mOut, "names");
    EXPECT_EQ(names["effect"], "Orvella");
    EXPECT_EQ(names["vendor"], "Quilvane");
    EXPECT_EQ(First(run.mOut, "midi")["inputs"], "16");
}

TEST_F(OrvellaVst2, ParametersAreTheControllersAutomatableOnesInItsOrder)
{
    const ToolRun vst3 = sharedruns::SharedParameterListingRun("vst2-vst3-params");
    const ToolRun& vst2 = Vst2Listing();
    ASSERT_EQ(vst3.mStatus, 0);
    ASSERT_EQ(vst2.mStatus, 0);
    // The controller's own order ("hostparam"; the toolkit's list goes by unit), with the
    // macros first.
    std::vector<std::string> controllerOrder;
    std::set<std::string> readOnlyFlagged, notOffered;
    for (testsupport::HostFields& fields : testsupport::HostRecords(vst3.mOut, "hostparam"))
    {
        controllerOrder.push_back(fields["name"]);
        if ((std::stoul(fields["flags"], nullptr, 16) & 2u) != 0)
            readOnlyFlagged.insert(fields["name"]);
        if (!OfferedToVst2(fields))
            notOffered.insert(fields["name"]);
    }
    std::vector<std::string> offered;
    for (testsupport::HostFields& fields : testsupport::HostRecords(vst2.mOut, "param"))
        offered.push_back(fields["name"]);
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered.front(), "Macro 1");
    // The hardware controller's read-only parameters, which a VST2 host could only write.
    const std::set<std::string> readOnly = {"Select Preset Timeout",
                                            "Navigate through presets",
                                            "Select Preset",
                                            "Navigate through filters",
                                            "Add/Remove selected filter",
                                            "Select Multi Filter",
                                            "Clear Filters",
                                            "Active Filter Preset",
                                            "Active Filter Category",
                                            "Browse Back",
                                            "SendValuesToMIDIController",
                                            "Previous Preset",
                                            "Next Preset",
                                            "HW Controller Shift",
                                            "Select TalvexMk2 Filter",
                                            "Oct Minus",
                                            "Oct Plus",
                                            "Saves the current preset",
                                            "Undo the last action",
                                            "Redo the last action",
                                            "HardwareDisplayControl1",
                                            "HardwareDisplayControl2",
                                            "HardwareDisplayControl3",
                                            "HardwareDisplayControl4",
                                            "HardwareDisplayControl5",
                                            "HardwareDisplayControl6",
                                            "HardwareDisplayControl7",
                                            "HardwareDisplayControl8",
                                            "HardwareBackControl"};
    for (const std::string& name : readOnly)
        EXPECT_EQ(readOnlyFlagged.count(name), 1u) << name;
    // And the values only the engine sets.
    EXPECT_EQ(readOnlyFlagged.count("LFO 1 Gate In"), 1u);
    // Read-only or not automatable, none is offered (the chunk carries them).
    for (const std::string& name : readOnlyFlagged)
        EXPECT_EQ(notOffered.count(name), 1u) << name;
    std::vector<std::string> expected;
    for (const std::string& name : controllerOrder)
        if (notOffered.count(name) == 0)
            expected.push_back(name);
    ASSERT_EQ(offered.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(offered[i], expected[i].substr(0, offered[i].size())) << "VST2 index " << i;
}

TEST_F(OrvellaVst2, RendersACMajorChordAtBothRates)
{
    const std::vector<double> rates = {44100.0, 48000.0};
    const std::vector<testsupport::HostFields> renders = RenderChords(rates);
    for (std::size_t r = 0; r < rates.size(); ++r)
    {
        SCOPED_TRACE(rates[r]);
        ExpectChordSounds(renders[r]);
    }
}

TEST_F(OrvellaVst2, ChunkSavedThroughVst2RestoresThroughVst3)
{
    const std::string chunk = mFolder + "/vst2.chunk";
    const ToolRun saved = Vst2("chunk-save " + ShellQuote(kModule) + " " + ShellQuote(chunk) + " --param " +
                               Vst2IndexOf(kVibratoRate) + "=0.3125 --param " + Vst2IndexOf(kCutoff) + "=0.8125");
    ASSERT_EQ(saved.mStatus, 0) << saved.mOut;
    const ToolRun loaded =
        RunVst2Tool(kVst3Host, "state-load " + ShellQuote(kBundle) + " " + ShellQuote(chunk) + " --raw");
    ASSERT_EQ(loaded.mStatus, 0) << loaded.mOut;
    const auto values = ValuesBy(loaded.mOut, "id");
    ASSERT_TRUE(values.count(kVibratoRate) && values.count(kCutoff)) << loaded.mOut.substr(0, 2000);
    EXPECT_DOUBLE_EQ(values.at(kVibratoRate), 0.3125);
    EXPECT_DOUBLE_EQ(values.at(kCutoff), 0.8125);
}

TEST_F(OrvellaVst2, ChunkSavedThroughVst3RestoresThroughVst2)
{
    const std::string chunk = mFolder + "/vst3.chunk";
    const ToolRun saved =
        RunVst2Tool(kVst3Host, "state-save " + ShellQuote(kBundle) + " " + ShellQuote(chunk) + " --param " +
                                   kVibratoRate + "=0.3125 --param " + kCutoff + "=0.8125 --raw");
    ASSERT_EQ(saved.mStatus, 0) << saved.mOut;
    const ToolRun loaded = Vst2("params " + ShellQuote(kModule) + " --chunk-in " + ShellQuote(chunk));
    ASSERT_EQ(loaded.mStatus, 0) << loaded.mOut;
    EXPECT_EQ(First(loaded.mOut, "chunk")["accepted"], "1");
    const auto values = ValuesBy(loaded.mOut, "index");
    const std::string rate = Vst2IndexOf(kVibratoRate), cutoff = Vst2IndexOf(kCutoff);
    ASSERT_TRUE(values.count(rate) && values.count(cutoff));
    EXPECT_DOUBLE_EQ(values.at(rate), 0.3125);
    EXPECT_DOUBLE_EQ(values.at(cutoff), 0.8125);
}

TEST_F(OrvellaVst2, BadChunkBytesAreRefusedAndTheInstrumentStaysPlayable)
{
    std::mt19937 random(7);
    std::string noise(4096, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random() & 0xFF);
    const std::string good = DefaultVst2Chunk();
    ASSERT_FALSE(good.empty());
    const std::string goodBytes = testsupport::ReadFileBytes(good);
    // Lengths and counts far beyond the bytes that follow them.
    std::string hugeName = goodBytes;
    // The length of the preset's name, the first text after the archive's header.
    const std::string header = "serialization::archive 10 0 7 0 7 ";
    const std::size_t headerAt = hugeName.find(header);
    ASSERT_NE(headerAt, std::string::npos) << "the default chunk starts with the archive header";
    const std::size_t lengthAt = headerAt + header.size();
    const std::size_t lengthEnd = hugeName.find(' ', lengthAt);
    ASSERT_NE(lengthEnd, std::string::npos);
    hugeName.replace(lengthAt, lengthEnd - lengthAt, "2147483647");
    std::string bigNoise(50u << 20, '\0');
    for (char& byte : bigNoise)
        byte = static_cast<char>(random() & 0xFF);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"noise", noise},
        {"truncated", goodBytes.substr(0, goodBytes.size() / 3)},
        {"one byte", std::string(1, '\x01')},
        {"huge name length", hugeName},
        {"signature and a huge count", "22 serialization::archive 10 0 7 0 7 4000000000 STATE" + noise},
        {"50 MB of noise", bigNoise},
    };
    // Each case in a fresh effect, all in one run of the host.
    std::string arguments = "render " + ShellQuote(kModule);
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const std::string file = mFolder + "/bad-" + std::to_string(i) + ".chunk";
        testsupport::WriteFileBytes(file, cases[i].second);
        arguments += std::string(i == 0 ? "" : " --then") + " --rate 48000 --seconds 1" + kChord + " --chunk-in " +
                     ShellQuote(file) + " --out " + ShellQuote(mFolder + "/after-bad-" + std::to_string(i) + ".wav");
    }
    const ToolRun run = Vst2(arguments);
    ASSERT_EQ(run.mStatus, 0) << run.mOut;
    const auto chunks = testsupport::HostRecords(run.mOut, "chunk");
    const auto renders = testsupport::HostRecords(run.mOut, "render");
    ASSERT_EQ(chunks.size(), cases.size()) << run.mOut;
    ASSERT_EQ(renders.size(), cases.size()) << run.mOut;
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].first);
        EXPECT_EQ(chunks[i].at("accepted"), "0");
        EXPECT_EQ(renders[i].at("nonfinite"), "0");
        EXPECT_GT(std::stod(renders[i].at("peak_db")), -30.0) << "silent after a refused chunk";
    }
}

TEST_F(OrvellaVst2, RandomAutomationOfEveryParameterWhileNotesPlayLeavesItPlayable)
{
    const std::string plain = DefaultVst2Chunk();
    ASSERT_FALSE(plain.empty());
    const ToolRun& listed = Vst2Listing();
    ASSERT_EQ(listed.mStatus, 0);
    // What a state does not carry: the host's bypass switch and the MIDI controllers,
    // which the host sets back itself (the bend centred).
    const std::map<std::string, std::string> hostOwned = {{"Bypass", "0"},
                                                          {"VST3_CtrlAllSoundsOff", "0"},
                                                          {"VST3_CtrlAllNotesOff", "0"},
                                                          {"VST3_CtrlModWheel", "0"},
                                                          {"Pitch Bend", "0.5"},
                                                          {"VST3_AfterTouch", "0"},
                                                          {"VST3_CtrlSustainOnOff", "0"}};
    std::string reset;
    for (testsupport::HostFields& fields : testsupport::HostRecords(listed.mOut, "param"))
        if (const auto found = hostOwned.find(fields["name"]); found != hostOwned.end())
            reset += " --param-at 2.5:" + fields["index"] + "=" + found->second;
    ASSERT_FALSE(reset.empty());

    // A later note, middle C, held from 3 s; compared from 3.1 to 3.7 s.
    const std::string late = " --note 3:60:100:0.9";
    constexpr double kMiddleC = 261.6256;
    const auto heldPart = [](const testsupport::HostWav& wav) {
        return std::make_pair(static_cast<std::size_t>(3.1 * wav.rate), static_cast<std::size_t>(3.7 * wav.rate));
    };
    const auto pitchOf = [&heldPart](const testsupport::HostWav& wav) {
        const auto [from, to] = heldPart(wav);
        const std::vector<double> left(wav.left.begin() + static_cast<std::ptrdiff_t>(std::min(from, wav.left.size())),
                                       wav.left.begin() + static_cast<std::ptrdiff_t>(std::min(to, wav.left.size())));
        return testsupport::DominantFrequency(left, wav.rate);
    };
    // The fresh instance's render, then the automated ones, each of a fresh
    // effect; the seeds in two runs of the host side by side (each in a home
    // of its own), their reports read in the seeds' order.
    const std::string reference = mFolder + "/reference.wav";
    constexpr int kSeeds = 40;
    const auto automatedFile = [this](int seed) { return mFolder + "/automated-" + std::to_string(seed) + ".wav"; };
    // Seeds 12, 17 and 22 leave an envelope's velocity scaling on, then off with the
    // chunk. In about half of the seeds the automation lowers the polyphony under the
    // held chord, whose keys then go up without a voice.
    const auto renderings = [&](int first, int last, bool withReference) {
        std::string arguments = "render " + ShellQuote(kModule);
        if (withReference)
            arguments += " --rate 48000 --seconds 4" + late + " --out " + ShellQuote(reference) + " --then";
        for (int seed = first; seed <= last; ++seed)
            // 200 random values a block for 2.4 s under a held chord, then the plain chunk.
            arguments += std::string(seed == first ? "" : " --then") + " --rate 48000 --seconds 4" +
                         std::string(kChord) + late + " --automate " + std::to_string(seed) +
                         ":200:2.4 --chunk-at 2.5:" + ShellQuote(plain) + reset + " --out " +
                         ShellQuote(automatedFile(seed));
        return arguments;
    };
    std::future<ToolRun> later = std::async(std::launch::async, [&] {
        return orvellatests::RunTool(kVst2Host, renderings(kSeeds / 2 + 1, kSeeds, false), "vst2-automation-home");
    });
    const ToolRun first = Vst2(renderings(1, kSeeds / 2, true));
    const ToolRun second = later.get();
    ASSERT_EQ(first.mStatus, 0) << first.mOut;
    ASSERT_EQ(second.mStatus, 0) << second.mOut;
    const ToolRun run{0, first.mOut + second.mOut};
    const auto renders = testsupport::HostRecords(run.mOut, "render");
    const auto chunks = testsupport::HostRecords(run.mOut, "chunk");
    const auto automated = testsupport::HostRecords(run.mOut, "automate");
    ASSERT_EQ(renders.size(), kSeeds + 1u) << run.mOut;
    ASSERT_EQ(chunks.size(), static_cast<std::size_t>(kSeeds)) << run.mOut;
    ASSERT_EQ(automated.size(), static_cast<std::size_t>(kSeeds)) << run.mOut;
    const testsupport::HostWav fresh = testsupport::ReadHostWav(reference);
    const double expected = testsupport::LevelDb(fresh, heldPart(fresh).first, heldPart(fresh).second);
    ASSERT_GT(expected, -60.0);
    ASSERT_NEAR(pitchOf(fresh), kMiddleC, 1.0);
    for (int seed = 1; seed <= kSeeds; ++seed)
    {
        SCOPED_TRACE(seed);
        const auto at = static_cast<std::size_t>(seed - 1);
        EXPECT_EQ(renders[at + 1].at("nonfinite"), "0");
        EXPECT_EQ(chunks[at].at("accepted"), "1");
        EXPECT_GT(std::stoll(automated[at].at("changes")), 40000);
        // The note after it plays as the same note does in a fresh instance: the chunk
        // restored everything the automation changed, and nothing the automation did
        // to the voices lingers.
        const testsupport::HostWav wav = testsupport::ReadHostWav(automatedFile(seed));
        EXPECT_NEAR(testsupport::LevelDb(wav, heldPart(wav).first, heldPart(wav).second), expected, 0.2);
        EXPECT_NEAR(pitchOf(wav), kMiddleC, 1.0);
    }
}

TEST_F(OrvellaVst2, AValueTheHostSetsReachesTheSoundAtTheNextBlockWhereverItsParameterStands)
{
    // A parameter near the start of the host's list and the last one, each silencing the
    // held chord once set.
    const std::vector<std::pair<std::string, std::string>> cases = {{"Master Volume", "0"}, {"Bypass", "1"}};
    const ToolRun& listed = Vst2Listing();
    ASSERT_EQ(listed.mStatus, 0);
    std::map<std::string, std::string> indexOf;
    for (testsupport::HostFields& fields : testsupport::HostRecords(listed.mOut, "param"))
        indexOf[fields["name"]] = fields["index"];
    std::string arguments = "render " + ShellQuote(kModule);
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        ASSERT_EQ(indexOf.count(cases[i].first), 1u) << cases[i].first;
        arguments += std::string(i == 0 ? "" : " --then") + " --rate 48000 --seconds 1.5" + kChord +
                     " --param-at 0.75:" + indexOf[cases[i].first] + "=" + cases[i].second + " --out " +
                     ShellQuote(mFolder + "/set-" + std::to_string(i) + ".wav");
    }
    const ToolRun run = Vst2(arguments);
    ASSERT_EQ(run.mStatus, 0) << run.mOut;
    ASSERT_EQ(testsupport::HostRecords(run.mOut, "render").size(), cases.size()) << run.mOut;
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].first);
        const testsupport::HostWav wav = testsupport::ReadHostWav(mFolder + "/set-" + std::to_string(i) + ".wav");
        const auto frame = [&wav](double seconds) { return static_cast<std::size_t>(seconds * wav.rate); };
        EXPECT_GT(testsupport::LevelDb(wav, frame(0.4), frame(0.7)), -40.0) << "silent before the value";
        // A block and the engine's smoothing after the value, nothing is heard.
        EXPECT_LT(testsupport::LevelDb(wav, frame(0.85), frame(1.45)), -90.0) << "the value did not reach the sound";
    }
}

TEST_F(OrvellaVst2, LoadsThroughTheLinkInTheVst2Folder)
{
    // The installed layout: ~/.vst3/Orvella.vst3 and ~/.vst/Orvella.so linking into it.
    const std::string home = mFolder + "/home";
    std::filesystem::create_directories(home + "/.vst3");
    std::filesystem::create_directories(home + "/.vst");
    std::filesystem::create_directory_symlink(kBundle, home + "/.vst3/Orvella.vst3");
    std::filesystem::create_symlink(home + "/.vst3/Orvella.vst3/Contents/x86_64-linux/Orvella.so",
                                    home + "/.vst/Orvella.so");
    const std::string wav = mFolder + "/linked.wav";
    const ToolRun run = Vst2("render " + ShellQuote(home + "/.vst/Orvella.so") + " --rate 44100 --seconds 1" + kChord +
                             " --out " + ShellQuote(wav));
    ASSERT_EQ(run.mStatus, 0) << run.mOut;
    ExpectChordSounds(First(run.mOut, "render"));
    // The module names the installed bundle's library folder for the libraries it carries.
    const testsupport::CommandResult dynamic = testsupport::RunCapturingOutput("readelf -d " + ShellQuote(kModule));
    EXPECT_NE(dynamic.out.find("$ORIGIN/../.vst3/Orvella.vst3/Contents/x86_64-linux"), std::string::npos);
}

TEST_F(OrvellaVst2, VendorRequestsAndCanDoTextsAnswerAsNksHostsExpect)
{
    const ToolRun run = Vst2("query " + ShellQuote(kModule) +
                             // 'Ni' 32 and 22: size and settable flag in the host's 16-byte record; 19: unknown.
                             " --vendor 0x4E690020:0:16 --vendor 0x4E690016:0:16 --vendor 0x4E690013:0:16"
                             // 'NI' 12 and 28 answer values; 32 without a record answers 0.
                             " --vendor 0x4E49000C:0:4 --vendor 0x4E49001C:0:1 --vendor 0x4E490020:0"
                             // 'ni' 13 with the wrong size; 'stCA' 'FUID' and 'stCa' 'Whee'.
                             " --vendor 0x6E69000D:2:4 --vendor \"'stCA':'FUID':16\" --vendor \"'stCa':'Whee'\""
                             " --can-do NKSCallbacks --can-do nkscallbacks --can-do receiveVstMidiEvent"
                             " --can-do sendVstMidiEvent");
    ASSERT_EQ(run.mStatus, 0) << run.mOut;
    const auto vendor = testsupport::HostRecords(run.mOut, "vendor");
    ASSERT_EQ(vendor.size(), 9u) << run.mOut;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"1", "080000000000000001eeeeeeeeeeeeee"},
        {"1", "010000000000000000eeeeeeeeeeeeee"},
        {"0", "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},
        {"1", "03000000"},
        {"1", "01"},
        {"0", ""},
        {"0", "eeeeeeee"},
        {"1", "516c766e4455 5a495a51525450726f63"},
        {"1", ""},
    };
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(vendor[i].at("index"));
        std::string data = expected[i].second;
        data.erase(std::remove(data.begin(), data.end(), ' '), data.end());
        EXPECT_EQ(vendor[i].at("answer"), expected[i].first);
        EXPECT_EQ(vendor[i].at("data"), data);
    }
    const auto canDo = testsupport::HostRecords(run.mOut, "can-do");
    ASSERT_EQ(canDo.size(), 4u);
    EXPECT_EQ(canDo[0].at("answer"), "1");
    EXPECT_EQ(canDo[1].at("answer"), "0");
    EXPECT_EQ(canDo[2].at("answer"), "1");
    EXPECT_EQ(canDo[3].at("answer"), "-1"); // no MIDI output bus
}

TEST_F(OrvellaVst2, HostViewModeAndVersionAreAcknowledged)
{
    // The host's record holds the marker bytes 0xEE: a mode that is neither 1 nor 2.
    const ToolRun run = Vst2("query " + ShellQuote(kModule) + " --vendor 0x6E69000D:4:4 --vendor 0x6E690020:8:8");
    ASSERT_EQ(run.mStatus, 0) << run.mOut;
    const auto vendor = testsupport::HostRecords(run.mOut, "vendor");
    ASSERT_EQ(vendor.size(), 2u);
    EXPECT_EQ(vendor[0].at("answer"), "1");
    EXPECT_EQ(vendor[1].at("answer"), "1");
    EXPECT_NE(run.mOut.find("Set the plugin to not embedded view\n"), std::string::npos);
    EXPECT_NE(run.mOut.find("Current host version is: -1229782938247303442\n"), std::string::npos);
}
} // namespace

namespace
{
/** The editor command on a virtual X server of its own, in a fresh home where the plug-in never
    started (its standard error kept, for a failure's message). */
testsupport::HostRun Editor(const std::string& options, const std::string& name)
{
    return testsupport::RunEditor(kVst2Host, kModule, options, name, "ASAN_OPTIONS=detect_leaks=0",
                                  [](const std::string&) {});
}

TEST_F(OrvellaVst2, AnNksHostHearsEveryKeyColourOnceAfterTheEditorOpens)
{
    SKIP_WITHOUT_X_SERVER();
    const testsupport::HostRun nks = Editor("--host-can-do NIMKPIVendorSpecificCallbacks --wait 2", "vst2-nks");
    ASSERT_EQ(nks.result.status, 0) << nks.result.out << nks.errors;
    const auto messages = testsupport::HostRecords(nks.result.out, "host-vendor");
    ASSERT_EQ(messages.size(), 128u) << nks.result.out.substr(0, 2000);
    std::set<std::string> keys;
    for (const auto& message : messages)
    {
        EXPECT_EQ(message.at("index"), "0x4b490014"); // a key colour
        EXPECT_EQ(message.at("size"), "2");
        keys.insert(message.at("data").substr(0, 2));
        // Without split, bass or MIDI-mode settings every key has the default colour.
        EXPECT_EQ(message.at("data").substr(2), "10");
    }
    EXPECT_EQ(keys.size(), 128u);

    // A host without the NKS callbacks hears nothing, and still gets its editor.
    const testsupport::HostRun plain = Editor("--wait 1", "vst2-plain");
    ASSERT_EQ(plain.result.status, 0) << plain.result.out << plain.errors;
    EXPECT_TRUE(testsupport::HostRecords(plain.result.out, "host-vendor").empty());
    EXPECT_NE(plain.result.out.find("editor\topened=1"), std::string::npos) << plain.result.out;
}
} // namespace
