// An insert effect chosen on a fresh instance is heard: the instance starts
// from its init preset, and the host then picks an effect type in the first
// insert slot of both layers (whichever layer the preset plays). Each type
// changes what comes out in its own measurable way, compared with the same
// note through the empty slot: the reverb takes most of the steady level
// into its tail, the auto-pan and the octaver move part of a centred sound
// to the sides.

#include "HostTools.h"
#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "../../tools/vst3host/tests/HostOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{
using testsupport::ShellQuote;

using orvellatests::kBundle;
using orvellatests::kVst3Host;
constexpr double kHostRate = 48000.0;

/** The item positions of the slot's effect types (17 items). */
constexpr double kTypeSteps = 16.0;
constexpr int kAutoPan = 8;
constexpr int kReverbItem = 11;
constexpr int kOctaver = 13;

/** The host's command line with user-data folders of its own. */
std::string HostCommand(const std::string& folder, const std::string& arguments)
{
    const std::string home = folder + "/home";
    std::filesystem::create_directories(home);
    return "HOME=" + ShellQuote(home) + " XDG_DATA_HOME=" + ShellQuote(home + "/data") + " " + ShellQuote(kVst3Host) +
           " " + arguments;
}

/** Mid (L + R) and side (L - R) levels in dB of the held part of a note. */
struct Heard
{
    double mMid = -300.0;
    double mSide = -300.0;
};

double Db(double sumOfSquares, std::size_t count)
{
    return 10.0 * std::log10(sumOfSquares / static_cast<double>(count) + 1e-30);
}

class OrvellaInsertEffect : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sFolder = testsupport::FreshScratchFolder("insert-effect");
        const testsupport::CommandResult listed =
            testsupport::RunCapturingOutputWithoutErrors(HostCommand(sFolder, "params " + ShellQuote(kBundle)));
        for (testsupport::HostFields& fields : testsupport::HostRecords(listed.out, "param"))
            sIds[fields["name"]] = fields["id"];
    }

    void SetUp() override
    {
        SKIP_WITHOUT_TOOL("sox");
        for (const char* name : {"Layer A Insert 1 Type", "Layer B Insert 1 Type"})
            ASSERT_EQ(sIds.count(name), 1u) << name;
    }

    /** A3 held for a second after the host chose the type in both layers' first slot (-1: nothing chosen). */
    static Heard Render(int type)
    {
        std::string changes;
        if (type >= 0)
            for (const char* name : {"Layer A Insert 1 Type", "Layer B Insert 1 Type"})
                changes += " --param " + sIds.at(name) + "=" + std::to_string(type / kTypeSteps) + "@0";
        const std::string wav = sFolder + "/type" + std::to_string(type) + ".wav";
        const int status =
            testsupport::RunCapturingOutputWithoutErrors(
                HostCommand(sFolder, "render " + ShellQuote(kBundle) + " --rate 48000 --block 512 --seconds 1" +
                                         " --note 0:57:100:1" + changes + " --out " + ShellQuote(wav) + " >/dev/null"))
                .status;
        EXPECT_EQ(status, 0);
        const testsupport::HostWav file = testsupport::ReadHostWav(wav);
        Heard heard;
        const auto from = static_cast<std::size_t>(0.25 * kHostRate);
        const auto to = std::min(static_cast<std::size_t>(0.95 * kHostRate), file.left.size());
        if (to <= from)
            return heard;
        double mid = 0.0;
        double side = 0.0;
        for (std::size_t i = from; i < to; ++i)
        {
            mid += (file.left[i] + file.right[i]) * (file.left[i] + file.right[i]) * 0.25;
            side += (file.left[i] - file.right[i]) * (file.left[i] - file.right[i]) * 0.25;
        }
        heard.mMid = Db(mid, to - from);
        heard.mSide = Db(side, to - from);
        return heard;
    }

    static inline std::string sFolder;
    static inline std::map<std::string, std::string> sIds;
};
} // namespace

TEST_F(OrvellaInsertEffect, AChosenTypeIsHeardOnTheInitSound)
{
    const Heard dry = Render(-1);
    ASSERT_GT(dry.mMid, -40.0) << "the init sound is not heard";
    // The side level each type adds above the dry sound's, and how far its steady level falls.
    const struct
    {
        int mType;
        const char* mName;
        double mSideRise;
        double mMidFall;
    } cases[] = {
        {kAutoPan, "auto-pan", 10.0, 0.0},
        {kReverbItem, "reverb", 0.0, 10.0},
        {kOctaver, "octaver", 10.0, 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        const Heard wet = Render(c.mType);
        if (c.mSideRise > 0.0)
        {
            EXPECT_GT(wet.mSide, std::max(dry.mSide, wet.mMid - 40.0) + c.mSideRise)
                << "side " << wet.mSide << " dB against " << dry.mSide << " dB dry";
        }
        if (c.mMidFall > 0.0)
        {
            EXPECT_LT(wet.mMid, dry.mMid - c.mMidFall) << "level " << wet.mMid << " dB against " << dry.mMid << " dB";
        }
    }
}
