// The four macros through the real plug-in in the command-line VST3 host: on a
// fresh instance each drives its default destinations, so turning "Time" is
// heard (a longer release) and turning it to where it starts changes nothing;
// the engine macro it drives follows it, and so does a matrix route from that
// engine macro: routed down to layer B's cutoff, turning "Time" closes the
// filter over the held note.

#include "../../basictools/tests/ScratchFolder.h"
#include "../../tools/vst3host/tests/HostOutput.h"
#include "HostTools.h"
#include "SharedRuns.h"
#include "Preset/PresetData.h"
#include "VST3/StateStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

// Named: the product tests compile in batches, which share one unnamed namespace.
namespace orvellamacros
{
using testsupport::ShellQuote;

using namespace orvellatests;

constexpr double kRate = 48000.0;

/** The RMS of both channels over [from, to) seconds. */
double Rms(const testsupport::HostWav& wav, double from, double to)
{
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t i = static_cast<std::size_t>(from * kRate);
         i < static_cast<std::size_t>(to * kRate) && i < wav.left.size(); ++i, ++count)
        sum += double(wav.left[i]) * wav.left[i] + double(wav.right[i]) * wav.right[i];
    return count == 0 ? 0.0 : std::sqrt(sum / (2.0 * static_cast<double>(count)));
}

class OrvellaMacros : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const ToolRun listed = sharedruns::SharedParameterListingRun("macros-params");
        ASSERT_EQ(listed.mStatus, 0) << listed.mOut.substr(0, 2000);
        for (testsupport::HostFields& fields : testsupport::HostRecords(listed.mOut, "param"))
            sIds[fields["name"]] = fields["id"];
    }

    void SetUp() override { mFolder = testsupport::FreshScratchFolder("orvella-macros"); }

    static std::string Id(const std::string& title)
    {
        const auto found = sIds.find(title);
        EXPECT_NE(found, sIds.end()) << title;
        return found != sIds.end() ? found->second : "0";
    }

    /** The brightness of both channels over [from, to) seconds: the RMS of the
        sample-to-sample difference over the RMS (a first-order high-pass's share). */
    static double Brightness(const testsupport::HostWav& wav, double from, double to)
    {
        double sum = 0.0, changes = 0.0;
        for (std::size_t i = static_cast<std::size_t>(from * kRate) + 1;
             i < static_cast<std::size_t>(to * kRate) && i < wav.left.size(); ++i)
        {
            sum += double(wav.left[i]) * wav.left[i] + double(wav.right[i]) * wav.right[i];
            const double left = double(wav.left[i]) - wav.left[i - 1];
            const double right = double(wav.right[i]) - wav.right[i - 1];
            changes += left * left + right * right;
        }
        return sum > 0.0 ? std::sqrt(changes / sum) : 0.0;
    }

    /** Renders of fresh instances: a note of 0.4 s, then its release, with `changes`. */
    std::vector<testsupport::HostWav> Render(const std::vector<std::string>& changes, std::string* out = nullptr)
    {
        std::string arguments = "render " + ShellQuote(kBundle);
        for (std::size_t r = 0; r < changes.size(); ++r)
            arguments += std::string(r == 0 ? "" : " --then") +
                         " --rate 48000 --block 512 --seconds 2.5 --note 0.05:60:100:0.4" + changes[r] +
                         " --list-params --out " + ShellQuote(mFolder + "/" + std::to_string(r) + ".wav");
        const ToolRun run = RunTool(kVst3Host, arguments, "macros-home");
        EXPECT_EQ(run.mStatus, 0) << run.mOut.substr(0, 4000);
        if (out != nullptr)
            *out = run.mOut;
        std::vector<testsupport::HostWav> wavs;
        for (std::size_t r = 0; r < changes.size(); ++r)
            wavs.push_back(testsupport::ReadHostWav(mFolder + "/" + std::to_string(r) + ".wav"));
        return wavs;
    }

    static inline std::map<std::string, std::string> sIds;
    std::string mFolder;
};

TEST_F(OrvellaMacros, TurningTimeLengthensTheReleaseAndAtItsStartChangesNothing)
{
    const std::string time = Id("Macro 3");
    const std::vector<testsupport::HostWav> wavs =
        Render({"", " --param " + time + "=1@0", " --param " + time + "=0@0"});
    ASSERT_EQ(wavs.size(), 3u);
    const double held = Rms(wavs[0], 0.1, 0.45);
    ASSERT_GT(held, 1e-3) << "the note is not heard";
    // The same note while held, a longer tail after it.
    EXPECT_NEAR(Rms(wavs[1], 0.1, 0.45) / held, 1.0, 0.5);
    const double tail = Rms(wavs[0], 0.9, 2.4);
    const double turnedTail = Rms(wavs[1], 0.9, 2.4);
    EXPECT_GT(turnedTail, 2.0 * tail + 1e-5) << tail << " " << turnedTail;
    // At 0 the macro's rows give every destination the value it had.
    ASSERT_EQ(wavs[2].left.size(), wavs[0].left.size());
    double difference = 0.0;
    for (std::size_t i = 0; i < wavs[0].left.size(); ++i)
        difference = std::max(difference, double(std::fabs(wavs[2].left[i] - wavs[0].left[i])));
    EXPECT_LT(difference, 1e-4);
}

TEST_F(OrvellaMacros, ARouteFromTimeToTheCutoffFollowsTheMacroAndClosesTheFilterOverTheHeldNote)
{
    // A fresh instance's state, and the same with the matrix route from the engine macro
    // "Time" (source 20) to the cutoff of layer B's filter, which the fresh sound goes
    // through (destination 58), at its full negative amount (0.5 is none).
    const std::string fresh = mFolder + "/fresh.state";
    ASSERT_EQ(
        RunTool(kVst3Host, "state-save " + ShellQuote(kBundle) + " " + ShellQuote(fresh) + " --raw", "macros-home")
            .mStatus,
        0);
    Quilvane::JuceQuilvaneLib::PresetData state;
    Quilvane::WrapperLib::StateStream::ReadFromArchiveText(state, testsupport::ReadFileBytes(fresh));
    const std::string route = "Modulations_Dst58_Src20_Amount";
    ASSERT_EQ(state.values.count(route), 1u);
    ASSERT_NEAR(state.values[route], 0.5f, 1e-6f);
    state.values[route] = 0.0f;
    const std::string routed = mFolder + "/routed.state";
    testsupport::WriteFileBytes(routed, Quilvane::WrapperLib::StateStream::ToArchiveText(state));

    const std::string time = Id("Macro 3");
    std::vector<std::string> changes;
    for (const std::string& file : {routed, fresh})
        for (const char* value : {"0", "1"})
            changes.push_back(" --state-in-raw " + ShellQuote(file) + " --param " + time + "=" + value + "@0");
    const std::vector<testsupport::HostWav> wavs = Render(changes);
    ASSERT_EQ(wavs.size(), 4u);
    std::vector<double> level, bright;
    for (const testsupport::HostWav& wav : wavs)
    {
        level.push_back(Rms(wav, 0.1, 0.45));
        bright.push_back(Brightness(wav, 0.1, 0.45));
    }
    ASSERT_GT(level[2], 1e-3) << "the note is not heard";
    // Routed: the macro at its start leaves the note as the fresh instance plays it; turned
    // up, the cutoff follows it down under the note's fundamental: the held note all but
    // goes. Without the route the macro's own rows leave the held note as it was.
    EXPECT_NEAR(level[0] / level[2], 1.0, 0.02) << level[0] << " " << level[2];
    EXPECT_NEAR(bright[0] / bright[2], 1.0, 0.02) << bright[0] << " " << bright[2];
    EXPECT_LT(level[1], 0.1 * level[0]) << level[1] << " " << level[0];
    EXPECT_NEAR(level[3] / level[2], 1.0, 0.1) << level[3] << " " << level[2];
    EXPECT_NEAR(bright[3] / bright[2], 1.0, 0.05) << bright[3] << " " << bright[2];
}
} // namespace orvellamacros
