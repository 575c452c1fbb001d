// MIDI panic through the real plug-in in the command-line VST3 host, heard in
// what it renders: all notes off (CC 123 or the host's "All Notes Off"
// parameter) lets 61 held notes ring out through their release, all sound
// off (CC 120 or the host's "All Sounds Off" parameter) silences them and the
// master delay's echoes at once, and reset all controllers (CC 121) takes the
// pitch bend back to the centre and lets go of the sustain pedal. Each message
// comes inside a host block, where a host's MIDI comes.

#include "../../basictools/tests/ScratchFolder.h"
#include "../../tools/vst3host/tests/HostOutput.h"
#include "HeldNoteLevel.h"
#include "HostTools.h"
#include "RenderPitch.h"
#include "SharedRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

// Named: the product tests compile in batches, which share one unnamed namespace.
namespace orvellapanic
{
using testsupport::LevelDb;
using testsupport::ShellQuote;

using namespace orvellatests;

constexpr double kRate = 48000.0;
/** When the message comes: 1.3 s is frame 62400, inside the host's block 121. */
constexpr double kAt = 1.3;
/** Quieter than any sound: what an exact silence or a denormal tail measures. */
constexpr double kSilentDb = -120.0;

std::size_t Frame(double seconds)
{
    return static_cast<std::size_t>(std::lround(seconds * kRate));
}

std::string At(double seconds)
{
    return std::to_string(seconds);
}

/** The keys 36 to 96 held from the start for 3 s. */
std::string HeldChord()
{
    std::string notes;
    for (int key = 36; key <= 96; ++key)
        notes += " --note 0:" + std::to_string(key) + ":100:3";
    return notes;
}

/** The mono mix of [from, to) seconds. */
std::vector<double> Mono(const testsupport::HostWav& wav, double from, double to)
{
    std::vector<double> mono;
    for (std::size_t i = Frame(from); i < std::min(Frame(to), wav.left.size()); ++i)
        mono.push_back(0.5 * (static_cast<double>(wav.left[i]) + wav.right[i]));
    return mono;
}

class OrvellaPanic : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const ToolRun listed = sharedruns::SharedParameterListingRun("panic-params");
        ASSERT_EQ(listed.mStatus, 0) << listed.mOut.substr(0, 2000);
        for (testsupport::HostFields& fields : testsupport::HostRecords(listed.mOut, "param"))
            sIds[fields["name"]] = fields["id"];
    }

    void SetUp() override { mFolder = testsupport::FreshScratchFolder("orvella-panic"); }

    /** The host id of the parameter the host lists under `title`. */
    static std::string Id(const std::string& title)
    {
        const auto found = sIds.find(title);
        EXPECT_NE(found, sIds.end()) << title;
        return found != sIds.end() ? found->second : "0";
    }

    /** A change of the host parameter listed under `title` at `seconds`. */
    static std::string Param(const std::string& title, double value, double seconds = 0.0)
    {
        return " --param " + Id(title) + "=" + std::to_string(value) + "@" + At(seconds);
    }

    /** What one render plays: `seconds` at 48 kHz in blocks of 512 frames. */
    struct Play
    {
        std::string name;
        double seconds;
        std::string play;
    };

    /** The renders, each of a fresh instance, in one run of the host. */
    std::vector<testsupport::HostWav> Render(const std::vector<Play>& renders)
    {
        std::string arguments = "render " + ShellQuote(kBundle);
        for (std::size_t r = 0; r < renders.size(); ++r)
            arguments += std::string(r == 0 ? "" : " --then") + " --rate 48000 --block 512 --seconds " +
                         std::to_string(renders[r].seconds) + renders[r].play + " --out " +
                         ShellQuote(mFolder + "/" + std::to_string(r) + ".wav");
        const ToolRun run = RunTool(kVst3Host, arguments, "panic-home");
        EXPECT_EQ(run.mStatus, 0) << renders.front().name << "\n" << run.mOut;
        std::vector<testsupport::HostWav> wavs;
        for (std::size_t r = 0; r < renders.size(); ++r)
            wavs.push_back(testsupport::ReadHostWav(mFolder + "/" + std::to_string(r) + ".wav"));
        return wavs;
    }

    static inline std::map<std::string, std::string> sIds;
    std::string mFolder;
};

TEST_F(OrvellaPanic, AllNotesOffLetsSixtyOneHeldNotesRingOutAndAllSoundOffCutsThem)
{
    const struct
    {
        const char* mName;
        std::string mMessage;
        bool mAtOnce;
    } cases[] = {
        {"CC 123", " --midi " + At(kAt) + ":176:123:0", false},
        {"CC 123 on channel 10", " --midi " + At(kAt) + ":185:123:0", false},
        {"the host's All Notes Off", Param("VST3_CtrlAllNotesOff", 1.0, kAt), false},
        {"CC 120", " --midi " + At(kAt) + ":176:120:0", true},
        {"CC 120 on channel 16", " --midi " + At(kAt) + ":191:120:0", true},
        {"the host's All Sounds Off", Param("VST3_CtrlAllSoundsOff", 1.0, kAt), true},
    };
    // The chord held, then with each message.
    std::vector<Play> plays = {{"held", 2.8, HeldChord()}};
    for (const auto& c : cases)
        plays.push_back({c.mName, 2.8, HeldChord() + c.mMessage});
    const std::vector<testsupport::HostWav> rendered = Render(plays);
    const testsupport::HostWav& held = rendered.front();
    const double before = LevelDb(held, Frame(kAt - 0.3), Frame(kAt - 0.05));
    ASSERT_GT(before, -40.0) << "the chord is not heard";
    ASSERT_GT(LevelDb(held, Frame(kAt + 0.9), Frame(kAt + 1.2)), before - 10.0) << "the chord does not hold";

    for (std::size_t k = 0; k < std::size(cases); ++k)
    {
        const auto& c = cases[k];
        SCOPED_TRACE(c.mName);
        const testsupport::HostWav& heard = rendered[k + 1];
        EXPECT_NEAR(LevelDb(heard, Frame(kAt - 0.3), Frame(kAt - 0.05)), before, 0.1) << "changed before the message";
        // Within a block of the message (and the slice the plug-in holds back).
        const double soon = LevelDb(heard, Frame(kAt + 0.03), Frame(kAt + 0.06));
        const double later = LevelDb(heard, Frame(kAt + 0.15), Frame(kAt + 0.25));
        const double end = LevelDb(heard, Frame(kAt + 0.9), Frame(kAt + 1.2));
        if (c.mAtOnce)
        {
            EXPECT_LT(soon, kSilentDb);
            EXPECT_LT(end, kSilentDb);
        }
        else
        {
            // The release: still heard at first, falling, then gone.
            EXPECT_GT(soon, before - 20.0);
            EXPECT_LT(later, soon - 6.0);
            EXPECT_LT(end, kSilentDb);
        }
    }
}

TEST_F(OrvellaPanic, AllSoundOffClearsTheMasterDelaysEchoes)
{
    // A 0.1 s note into a master delay of some 700 ms with 80 % feedback: its
    // echoes go on for seconds.
    const std::string delay = Param("FX Enable", 1.0) + Param("Master Delay Time", 0.7) +
                              Param("Master Delay Feedback", 0.8) + Param("Master Delay Mix", 0.5) +
                              " --note 0.05:57:100:0.1";
    const std::vector<testsupport::HostWav> rendered =
        Render({{"echoes", 2.9, delay}, {"cleared", 2.9, delay + " --midi " + At(kAt) + ":176:120:0"}});
    const testsupport::HostWav& echoes = rendered[0];
    const testsupport::HostWav& cleared = rendered[1];
    ASSERT_GT(LevelDb(echoes, Frame(kAt + 0.1), Frame(2.9)), -60.0) << "no echo after the message's time";
    EXPECT_NEAR(LevelDb(cleared, Frame(0.7), Frame(kAt - 0.05)), LevelDb(echoes, Frame(0.7), Frame(kAt - 0.05)), 0.1);
    EXPECT_LT(LevelDb(cleared, Frame(kAt + 0.03), Frame(2.9)), kSilentDb);
}

TEST_F(OrvellaPanic, ResetAllControllersCentresThePitchBendAndReleasesTheSustainPedal)
{
    // Key 57 (220 Hz) bent fully up half a second in; a short note held by the
    // sustain pedal, which rings until the reset lets go of it.
    const std::string bent = " --note 0:57:100:2.5 --midi 0.5:224:127:127";
    const std::string sustained = " --midi 0.05:176:64:127 --note 0.1:57:100:0.2";
    const std::vector<testsupport::HostWav> rendered =
        Render({{"bent", 2.5, bent},
                {"bend-reset", 2.5, bent + " --midi " + At(kAt) + ":176:121:0"},
                {"sustained", 2.5, sustained},
                {"sustain-reset", 2.5, sustained + " --midi " + At(kAt) + ":176:121:0"}});
    const testsupport::HostWav& stays = rendered[0];
    const double bentFrequency = testsupport::DominantFrequency(Mono(stays, 0.8, kAt - 0.05));
    ASSERT_GT(bentFrequency, 230.0);
    EXPECT_NEAR(testsupport::DominantFrequency(Mono(stays, kAt + 0.3, 2.3)), bentFrequency, 1.0);
    EXPECT_NEAR(testsupport::DominantFrequency(Mono(rendered[1], kAt + 0.3, 2.3)), 220.0, 2.2);

    const testsupport::HostWav& held = rendered[2];
    const double ringing = LevelDb(held, Frame(kAt - 0.3), Frame(kAt - 0.05));
    ASSERT_GT(ringing, -50.0) << "the pedal does not hold the note";
    EXPECT_GT(LevelDb(held, Frame(kAt + 0.9), Frame(2.5)), ringing - 10.0);
    EXPECT_LT(LevelDb(rendered[3], Frame(kAt + 0.9), Frame(2.5)), kSilentDb);
}
} // namespace orvellapanic
