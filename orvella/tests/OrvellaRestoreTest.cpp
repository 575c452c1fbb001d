// A note played at once after the host restores a state, through the real
// VST3 host and through the VST2 entry with a chunk: it rings for its whole
// length as loud as the same note without the restore. Applying a state
// leaves alone the inputs the voices drive themselves (gates, frequencies,
// notes), which would otherwise reach every sounding voice.

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "../../tools/vst3host/tests/HostOutput.h"
#include "HeldNoteLevel.h"
#include "HostTools.h"
#include "SharedRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{
using testsupport::ShellQuote;

using namespace orvellatests;

constexpr double kWindow = 0.1;
/** One note of 1.5 s from the first sample; the render goes on 0.5 s after it. */
constexpr const char* kNote = " --note 0:60:100:1.5";
constexpr double kNoteSeconds = 1.5;

ToolRun RunTool(const std::string& tool, const std::string& arguments)
{
    return orvellatests::RunTool(tool, arguments, "restore-home");
}

/** The installed defaults as a fresh instance saves them, made once per program and restored by the
    tests as a host restores a project saved right after it loaded the plug-in: the VST3 host's state
    ("state"), the plug-in's own chunk through the VST3 host ("raw") and through the VST2 entry ("vst2").
    "" when the host failed (a failure of the test that asked). */
std::string DefaultsSaved(const std::string& form)
{
    static std::map<std::string, std::string> saved;
    if (const auto found = saved.find(form); found != saved.end())
        return found->second;
    const std::string folder = testsupport::ScratchRoot() + "/restore-defaults";
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/" + form + ".chunk";
    const ToolRun run = form == "vst2"
                            ? RunTool(kVst2Host, "chunk-save " + ShellQuote(kModule) + " " + ShellQuote(file))
                            : RunTool(kVst3Host, "state-save " + ShellQuote(kBundle) + " " + ShellQuote(file) +
                                                     (form == "raw" ? " --raw" : ""));
    EXPECT_EQ(run.mStatus, 0) << form << "\n" << run.mOut.substr(0, 2000);
    if (run.mStatus != 0)
        return {};
    return saved[form] = file;
}

/** RMS of both channels in consecutive windows of `kWindow` seconds. */
std::vector<double> WindowLevels(const std::string& wavFile)
{
    const testsupport::HostWav wav = testsupport::ReadHostWav(wavFile);
    const auto size = static_cast<std::size_t>(kWindow * wav.rate);
    std::vector<double> levels;
    for (std::size_t begin = 0; size > 0 && begin + size <= wav.left.size(); begin += size)
    {
        double sum = 0.0;
        for (std::size_t i = begin; i < begin + size; ++i)
            sum += static_cast<double>(wav.left[i]) * wav.left[i] + static_cast<double>(wav.right[i]) * wav.right[i];
        levels.push_back(std::sqrt(sum / (2.0 * static_cast<double>(size))));
    }
    return levels;
}

/** Each window from `from` to `to` seconds within 6 dB of the reference's. */
void ExpectRingsLikeTheReference(const std::vector<double>& levels, const std::vector<double>& reference,
                                 double from = 0.0, double to = kNoteSeconds)
{
    const auto first = static_cast<std::size_t>(std::lround(from / kWindow));
    const auto end = static_cast<std::size_t>(std::lround(to / kWindow));
    ASSERT_GE(reference.size(), end);
    ASSERT_EQ(levels.size(), reference.size());
    for (std::size_t w = first; w < end; ++w)
    {
        ASSERT_GT(reference[w], 1e-3) << "the reference note is silent at " << static_cast<double>(w) * kWindow << " s";
        // The first window where it fails tells enough.
        ASSERT_GT(levels[w], 0.5 * reference[w]) << "the note died at " << static_cast<double>(w) * kWindow
                                                 << " s: " << levels[w] << " against " << reference[w];
    }
}

class OrvellaRestore : public ::testing::Test
{
protected:
    void SetUp() override { mFolder = testsupport::FreshScratchFolder("orvella-restore"); }

    /** A render's name (of its file) and the options before its play. */
    using Rendered = std::pair<std::string, std::string>;

    /** The window levels of renders through the VST3 host, each of a fresh
        instance, in one run of the host (its output into `out`; its status `status`). */
    std::vector<std::vector<double>> Vst3Renders(const std::vector<Rendered>& renders,
                                                 const std::string& play = std::string(" --seconds 2") + kNote,
                                                 std::string* out = nullptr, int status = 0)
    {
        const std::vector<std::string> wavs =
            RenderAll(kVst3Host, "render " + ShellQuote(kBundle), " --rate 48000 --block 512 --preroll 0" + play,
                      renders, out, status);
        std::vector<std::vector<double>> levels;
        for (std::size_t r = 0; r < wavs.size(); ++r)
        {
            const testsupport::HostWav samples = testsupport::ReadHostWav(wavs[r]);
            for (const std::vector<float>* channel : {&samples.left, &samples.right})
                EXPECT_TRUE(std::all_of(channel->begin(), channel->end(), [](float x) { return std::isfinite(x); }))
                    << renders[r].first;
            levels.push_back(WindowLevels(wavs[r]));
        }
        return levels;
    }

    /** The same through the VST2 entry. */
    std::vector<std::vector<double>> Vst2Renders(const std::vector<Rendered>& renders,
                                                 const std::string& play = std::string(" --seconds 2") + kNote)
    {
        std::string out;
        const std::vector<std::string> wavs =
            RenderAll(kVst2Host, "render " + ShellQuote(kModule), " --rate 48000 --block 512" + play, renders, &out);
        const auto records = testsupport::HostRecords(out, "render");
        EXPECT_EQ(records.size(), renders.size()) << out;
        for (const auto& record : records)
            EXPECT_EQ(record.at("nonfinite"), "0") << out;
        std::vector<std::vector<double>> levels;
        for (const std::string& wav : wavs)
            levels.push_back(WindowLevels(wav));
        return levels;
    }

    /** The files of the renders, one per name, made by `head` in one run of `host`, which
        ends with `status`. */
    std::vector<std::string> RenderAll(const std::string& host, const std::string& head, const std::string& play,
                                       const std::vector<Rendered>& renders, std::string* out = nullptr, int status = 0)
    {
        std::string arguments = head;
        std::vector<std::string> wavs;
        for (const auto& [name, extra] : renders)
        {
            wavs.push_back(mFolder + "/" + name + ".wav");
            arguments +=
                std::string(wavs.size() == 1 ? "" : " --then") + play + extra + " --out " + ShellQuote(wavs.back());
        }
        const ToolRun run = RunTool(host, arguments);
        EXPECT_EQ(run.mStatus, status) << run.mOut;
        if (out != nullptr)
            *out = run.mOut;
        return wavs;
    }

    std::string mFolder;
};

TEST_F(OrvellaRestore, ANoteRightAfterAVst3RestoreRingsForItsWholeLength)
{
    const std::string state = DefaultsSaved("state");
    const std::string raw = DefaultsSaved("raw");
    ASSERT_FALSE(state.empty() || raw.empty());
    const std::vector<Rendered> renders = {
        {"reference", ""},
        {"host state", " --state-in " + ShellQuote(state)},
        {"component chunk", " --state-in-raw " + ShellQuote(raw)},
        {"two restores in a row", " --state-in " + ShellQuote(state) + " --state-in-raw " + ShellQuote(raw)},
    };
    const std::vector<std::vector<double>> levels = Vst3Renders(renders);
    for (std::size_t r = 1; r < renders.size(); ++r)
    {
        SCOPED_TRACE(renders[r].first);
        ExpectRingsLikeTheReference(levels[r], levels.front());
    }
}

TEST_F(OrvellaRestore, ANoteRightAfterAVst2ChunkRingsForItsWholeLength)
{
    const std::string vst2Chunk = DefaultsSaved("vst2");
    const std::string vst3Chunk = DefaultsSaved("raw");
    ASSERT_FALSE(vst2Chunk.empty() || vst3Chunk.empty());
    const std::vector<std::vector<double>> levels =
        Vst2Renders({{"reference", ""},
                     {"after-vst2-chunk", " --chunk-in " + ShellQuote(vst2Chunk)},
                     {"after-vst3-chunk", " --chunk-in " + ShellQuote(vst3Chunk)}});
    for (std::size_t r = 1; r < levels.size(); ++r)
    {
        SCOPED_TRACE(r == 1 ? vst2Chunk : vst3Chunk);
        ExpectRingsLikeTheReference(levels[r], levels.front());
    }
}

TEST_F(OrvellaRestore, ValuesTheVoicesDriveAreNotAppliedFromAState)
{
    const ToolRun listed = sharedruns::SharedParameterListingRun("restore-vst3-params");
    ASSERT_EQ(listed.mStatus, 0);
    std::map<std::string, testsupport::HostFields> byName;
    for (testsupport::HostFields& fields : testsupport::HostRecords(listed.mOut, "param"))
        byName[fields["name"]] = fields;
    // A setting next to them restores; the voices' own inputs keep their defaults.
    const std::string setting = "Synth 1 Amp Env Attack";
    const std::vector<std::string> driven = {"Synth 1 Amp Env Gate In", "Synth 1 Amp Env Generator Gate In",
                                             "Synth 1 VA Freq", "Sample 1 Midi Note", "Synth 1 Velocity"};
    ASSERT_TRUE(byName.count(setting)) << listed.mOut.substr(0, 2000);
    std::string changes = " --param " + byName[setting]["id"] + "=0.75";
    for (const std::string& name : driven)
    {
        ASSERT_TRUE(byName.count(name)) << name;
        changes += " --param " + byName[name]["id"] + "=0.75";
    }
    const std::string raw = mFolder + "/changed.chunk";
    ASSERT_EQ(
        RunTool(kVst3Host, "state-save " + ShellQuote(kBundle) + " " + ShellQuote(raw) + changes + " --raw").mStatus,
        0);
    const ToolRun loaded = RunTool(kVst3Host, "state-load " + ShellQuote(kBundle) + " " + ShellQuote(raw) + " --raw");
    ASSERT_EQ(loaded.mStatus, 0) << loaded.mOut;
    std::map<std::string, std::string> values;
    for (testsupport::HostFields& fields : testsupport::HostRecords(loaded.mOut, "param"))
        values[fields["name"]] = fields["value"];
    EXPECT_EQ(values[setting], "0.75");
    for (const std::string& name : driven)
        EXPECT_EQ(values[name], byName[name]["default"]) << name;
}
TEST_F(OrvellaRestore, RestoresWhileANoteIsHeldLeaveItRinging)
{
    const std::string state = DefaultsSaved("state");
    const std::string raw = DefaultsSaved("raw");
    ASSERT_FALSE(state.empty() || raw.empty());
    const std::string held = " --seconds 3 --note 0:60:100:3";
    // One restore, then three in a row a block apart, of the state the instrument has.
    const std::string restores = " --state-at 0.5:" + ShellQuote(state) + " --state-at-raw 1.0:" + ShellQuote(raw) +
                                 " --state-at 1.011:" + ShellQuote(state) + " --state-at-raw 1.022:" + ShellQuote(raw);
    const std::vector<std::vector<double>> vst3 =
        Vst3Renders({{"held-reference", ""}, {"held-restored", restores}}, held);
    ExpectRingsLikeTheReference(vst3[1], vst3[0], 0.0, 2.9);

    // The same through the VST2 entry, with its chunk.
    const std::string chunk = DefaultsSaved("vst2");
    ASSERT_FALSE(chunk.empty());
    const std::string chunks = " --chunk-at 0.5:" + ShellQuote(chunk) + " --chunk-at 1.0:" + ShellQuote(chunk) +
                               " --chunk-at 1.011:" + ShellQuote(chunk) + " --chunk-at 1.022:" + ShellQuote(raw);
    const std::vector<std::vector<double>> vst2 =
        Vst2Renders({{"held-reference-vst2", ""}, {"held-restored-vst2", chunks}}, held);
    ExpectRingsLikeTheReference(vst2[1], vst2[0], 0.0, 2.9);
}

TEST_F(OrvellaRestore, RestoresOfOtherAndBrokenStatesWhileNotesPlayLeaveTheInstrumentPlayable)
{
    const std::string plain = DefaultsSaved("raw");
    const std::string changed = mFolder + "/changed.chunk";
    ASSERT_FALSE(plain.empty());
    const ToolRun listed = sharedruns::SharedParameterListingRun("restore-vst3-params");
    std::string changes;
    for (testsupport::HostFields& fields : testsupport::HostRecords(listed.mOut, "param"))
        if (fields["name"] == "Master Volume" || fields["name"] == "Layer A Filter Cutoff" ||
            fields["name"] == "Synth 1 Amp Env Release")
            changes += " --param " + fields["id"] + "=0.2";
    ASSERT_FALSE(changes.empty()) << listed.mOut.substr(0, 2000);
    ASSERT_EQ(RunTool(kVst3Host, "state-save " + ShellQuote(kBundle) + " " + ShellQuote(changed) + changes + " --raw")
                  .mStatus,
              0);
    const std::string plainBytes = testsupport::ReadFileBytes(plain);
    const std::string truncated = mFolder + "/truncated.chunk";
    testsupport::WriteFileBytes(truncated, plainBytes.substr(0, plainBytes.size() / 2));
    const std::string noise = mFolder + "/noise.chunk";
    std::string noiseBytes(65536, '\0');
    unsigned seed = 11;
    for (char& byte : noiseBytes)
        byte = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    testsupport::WriteFileBytes(noise, noiseBytes);

    // A chord through all the restores, the last one the plain state; then one note.
    const std::string play =
        " --seconds 3 --note 0:60:100:1.9 --note 0.1:64:100:1.8 --note 0.2:67:100:1.7 --note 2.2:60:100:0.8";
    std::string restores;
    const std::pair<double, std::string> sequence[] = {{0.3, changed},  {0.6, truncated}, {0.9, plain}, {1.2, noise},
                                                       {1.21, changed}, {1.5, truncated}, {1.8, plain}};
    for (const auto& [time, file] : sequence)
        restores += " --state-at-raw " + std::to_string(time) + ":" + ShellQuote(file);
    // The broken ones are reported as refused where they came, the others as loaded, and
    // the run ends with a failure status after its renders.
    std::string out;
    const std::vector<std::vector<double>> levels = Vst3Renders({{"plain", ""}, {"restored", restores}}, play, &out, 1);
    std::map<std::string, int> refused;
    std::size_t loaded = 0;
    for (testsupport::HostFields& state : testsupport::HostRecords(out, "state"))
    {
        if (state.count("refused") != 0)
            ++refused[state["file"]];
        else
            ++loaded;
    }
    EXPECT_EQ(loaded, 4u) << out;
    EXPECT_EQ(refused[truncated], 2) << out;
    EXPECT_EQ(refused[noise], 1) << out;
    // The note after them sounds as it does without any restore.
    ExpectRingsLikeTheReference(levels[1], levels[0], 2.3, 2.9);
}

// A state holds more values than one block hands the engine: a note in the
// first block after the restore waits until all of them are there, and then
// sounds as in an instance that had the restored state from the start.
TEST_F(OrvellaRestore, ANoteInTheFirstBlockAfterARestorePlaysWithTheRestoredValuesOnly)
{
    const ToolRun listed = sharedruns::SharedParameterListingRun("restore-vst3-params");
    ASSERT_EQ(listed.mStatus, 0);
    std::map<std::string, std::string> idOf;
    for (testsupport::HostFields& fields : testsupport::HostRecords(listed.mOut, "param"))
        idOf[fields["name"]] = fields["id"];
    // State A: a slow attack, the arpeggiator on and a long delay with feedback; state B: none of them.
    const auto save = [&](const std::string& name, const std::vector<std::pair<std::string, double>>& values) {
        std::string changes;
        for (const auto& [title, value] : values)
        {
            EXPECT_EQ(idOf.count(title), 1u) << title;
            changes += " --param " + idOf[title] + "=" + std::to_string(value);
        }
        const std::string file = mFolder + "/" + name + ".chunk";
        EXPECT_EQ(RunTool(kVst3Host, "state-save " + ShellQuote(kBundle) + " " + ShellQuote(file) + changes + " --raw")
                      .mStatus,
                  0);
        return file;
    };
    const std::string a = save("a", {{"Synth 1 Amp Env Attack", 0.9},
                                     {"Arp On", 1.0},
                                     {"FX Enable", 1.0},
                                     {"Master Delay Time", 0.7},
                                     {"Master Delay Feedback", 0.8},
                                     {"Master Delay Mix", 0.5}});
    const std::string b = save("b", {{"Synth 1 Amp Env Attack", 0.0}, {"Arp On", 0.0}, {"Master Delay Mix", 0.0}});

    const auto onsetLevels = [](const testsupport::HostWav& heard) {
        std::size_t onset = 47616;
        while (onset < heard.left.size() && std::fabs(heard.left[onset]) < 0.01f &&
               std::fabs(heard.right[onset]) < 0.01f)
            ++onset;
        // From the note's first sound: 5 ms steps, then its body.
        std::vector<double> levels;
        for (const auto& [from, to] : std::vector<std::pair<double, double>>{
                 {0.0, 0.005}, {0.005, 0.01}, {0.01, 0.02}, {0.02, 0.04}, {0.04, 0.08}, {0.1, 0.9}})
            levels.push_back(testsupport::LevelDb(heard, onset + static_cast<std::size_t>(from * 48000.0),
                                                  onset + static_cast<std::size_t>(to * 48000.0)));
        return levels;
    };
    // The host restores B before its block at 0.992 s (frame 47616), where the note starts; a note
    // under A goes into its delay. Each render of a fresh instance, in one run of the host.
    const std::string note = " --note 0.992:60:100:1";
    const std::string restore = " --state-in-raw " + ShellQuote(a) + " --state-at-raw 0.99:" + ShellQuote(b);
    const std::vector<std::string> wavs =
        RenderAll(kVst3Host, "render " + ShellQuote(kBundle), " --rate 48000 --block 512 --preroll 0 --seconds 2.2",
                  {{"b-only", " --state-in-raw " + ShellQuote(b) + note},
                   {"a-then-b", restore + note},
                   {"a-echoes", restore + " --note 0.2:48:100:0.1"}});
    const std::vector<double> reference = onsetLevels(testsupport::ReadHostWav(wavs[0]));
    ASSERT_GT(reference.back(), -40.0) << "the note is not heard";
    const std::vector<double> restored = onsetLevels(testsupport::ReadHostWav(wavs[1]));
    ASSERT_EQ(restored.size(), reference.size());
    for (std::size_t w = 0; w < reference.size(); ++w)
        EXPECT_NEAR(restored[w], reference[w], 1.0) << "window " << w;

    // After the restore nothing of the echoes of the note under A is heard.
    const testsupport::HostWav echoes = testsupport::ReadHostWav(wavs[2]);
    EXPECT_GT(testsupport::LevelDb(echoes, 43000, 47000), -60.0) << "no echo before the restore";
    EXPECT_LT(testsupport::LevelDb(echoes, 48640, 105600), -120.0);
}
} // namespace

namespace
{
/** What is heard of a stretch of a render: the RMS of each channel and of their difference
    (the stereo part of the sound, zero when both channels are the same). */
struct HeardLevels
{
    double mLeft = 0.0;
    double mRight = 0.0;
    double mSide = 0.0;
};

HeardLevels LevelsBetween(const std::string& wavFile, double from, double to)
{
    const testsupport::HostWav wav = testsupport::ReadHostWav(wavFile);
    const auto begin = static_cast<std::size_t>(from * wav.rate);
    const std::size_t end = std::min(static_cast<std::size_t>(to * wav.rate), wav.left.size());
    HeardLevels levels;
    if (end <= begin)
        return levels;
    for (std::size_t i = begin; i < end; ++i)
    {
        const double left = wav.left[i];
        const double right = wav.right[i];
        levels.mLeft += left * left;
        levels.mRight += right * right;
        levels.mSide += (left - right) * (left - right);
    }
    const auto count = static_cast<double>(end - begin);
    levels.mLeft = std::sqrt(levels.mLeft / count);
    levels.mRight = std::sqrt(levels.mRight / count);
    levels.mSide = std::sqrt(levels.mSide / count);
    return levels;
}

/** Each level within 2 % (0.2 dB) of the reference's. Both channels of the reference must
    be heard; a centred sound has no left minus right, and then neither may the other. */
void ExpectHeardAsTheReference(const HeardLevels& levels, const HeardLevels& reference)
{
    const struct
    {
        const char* mName;
        double mLevel;
        double mReference;
        bool mMayBeSilent;
    } rows[] = {
        {"left", levels.mLeft, reference.mLeft, false},
        {"right", levels.mRight, reference.mRight, false},
        {"left minus right", levels.mSide, reference.mSide, true},
    };
    for (const auto& row : rows)
    {
        if (row.mMayBeSilent && row.mReference <= 1e-3)
        {
            EXPECT_LE(row.mLevel, 1e-3) << row.mName << " where the reference has none";
            continue;
        }
        ASSERT_GT(row.mReference, 1e-3) << "the reference is silent: " << row.mName;
        EXPECT_NEAR(row.mLevel, row.mReference, 0.02 * row.mReference) << row.mName;
    }
}

/** The values of every host parameter of a fresh instance that loaded a chunk. */
std::map<std::string, std::string> ValuesAfterChunk(const std::string& chunk)
{
    const ToolRun listed = RunTool(kVst2Host, "params " + ShellQuote(kModule) + " --chunk-in " + ShellQuote(chunk));
    EXPECT_EQ(listed.mStatus, 0) << listed.mOut.substr(0, 2000);
    std::map<std::string, std::string> values;
    for (testsupport::HostFields& fields : testsupport::HostRecords(listed.mOut, "param"))
        values[fields["name"]] = fields["value"];
    return values;
}
} // namespace

class OrvellaRestoreSound : public OrvellaRestore
{
protected:
    /** Renders of 5 s, each of a fresh instance, in one run of the host (through the VST2 entry,
        or the VST3 host with `vst3`); the levels of what each makes heard from 4.1 to 4.7 s. */
    std::vector<HeardLevels> Heard(const std::vector<Rendered>& renders, bool vst3 = false)
    {
        const std::vector<std::string> wavs =
            vst3 ? RenderAll(kVst3Host, "render " + ShellQuote(kBundle),
                             " --rate 48000 --block 512 --preroll 0 --seconds 5", renders)
                 : RenderAll(kVst2Host, "render " + ShellQuote(kModule), " --rate 48000 --block 512 --seconds 5",
                             renders);
        std::vector<HeardLevels> levels;
        for (const std::string& wav : wavs)
            levels.push_back(LevelsBetween(wav, 4.1, 4.7));
        return levels;
    }
};

TEST_F(OrvellaRestoreSound, ANoteAfterARestoreSoundsAsInAFreshInstanceWhateverPlayedBefore)
{
    const std::string plain = DefaultsSaved("vst2");
    ASSERT_FALSE(plain.empty());
    const std::string note = " --note 4:60:100:0.9";
    const std::string restore = " --chunk-at 2.5:" + ShellQuote(plain);
    const struct
    {
        const char* mName;
        std::string mBefore;
    } cases[] = {
        {"nothing played before", ""},
        {"one note before", " --note 0:60:100:1"},
        {"a chord before", " --note 0:60:100:1 --note 0:64:100:1 --note 0:67:100:1"},
        {"a note held through the restore", " --note 0:48:100:2.6"},
    };
    std::vector<Rendered> renders = {{"fresh", note}};
    for (std::size_t c = 0; c < std::size(cases); ++c)
        renders.push_back({"case-" + std::to_string(c), cases[c].mBefore + restore + note});
    const std::vector<HeardLevels> heard = Heard(renders);
    ASSERT_EQ(heard.size(), renders.size());
    for (std::size_t c = 0; c < std::size(cases); ++c)
    {
        SCOPED_TRACE(cases[c].mName);
        ExpectHeardAsTheReference(heard[c + 1], heard[0]);
    }
    // Through the VST3 host, with its component state.
    const std::string raw = DefaultsSaved("raw");
    ASSERT_FALSE(raw.empty());
    const std::vector<HeardLevels> vst3 = Heard(
        {{"vst3-restored", " --note 0:60:100:1 --state-at-raw 2.5:" + ShellQuote(raw) + note}, {"vst3-fresh", note}},
        true);
    ASSERT_EQ(vst3.size(), 2u);
    ExpectHeardAsTheReference(vst3[0], vst3[1]);
}

TEST_F(OrvellaRestoreSound, ARestoreAfterRandomAutomationBringsBackEveryStoredValue)
{
    const std::string plain = DefaultsSaved("vst2");
    ASSERT_FALSE(plain.empty());
    const std::map<std::string, std::string> stored = ValuesAfterChunk(plain);
    ASSERT_FALSE(stored.empty());
    // Seed 4 sets the sequencer's lane generators among its values. Seed 12's restore comes while
    // the engine still sends values it made before playing the state: none of them may win over
    // the restored ones.
    for (const char* seed : {"4", "12"})
    {
        SCOPED_TRACE(std::string("seed ") + seed);
        // Random values for every parameter, among them the sequencer's actions; the state
        // restored well after them, read back at the end.
        const std::string after = mFolder + "/after-" + seed + ".chunk";
        const ToolRun run =
            RunTool(kVst2Host, "render " + ShellQuote(kModule) + " --rate 48000 --block 512 --seconds 3.2 --automate " +
                                   seed + ":200:2 --chunk-at 3:" + ShellQuote(plain) + " --chunk-out " +
                                   ShellQuote(after) + " --out " + ShellQuote(mFolder + "/auto.wav"));
        ASSERT_EQ(run.mStatus, 0) << run.mOut;
        const std::map<std::string, std::string> values = ValuesAfterChunk(after);
        ASSERT_EQ(values.size(), stored.size());
        std::string differing;
        for (const auto& [name, value] : stored)
            if (values.at(name) != value)
                differing += name + " (" + values.at(name) + " instead of " + value + "); ";
        EXPECT_TRUE(differing.empty()) << differing;
    }
}
