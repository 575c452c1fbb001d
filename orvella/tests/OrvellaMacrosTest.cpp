// The four macros through the real plug-in in the command-line VST3 host: on a
// fresh instance each drives its default destinations, so turning "Time" is
// heard (a longer release) and turning it to where it starts changes nothing;
// the engine macro it drives follows it.

#include "../../basictools/tests/ScratchFolder.h"
#include "../../tools/vst3host/tests/HostOutput.h"
#include "HostTools.h"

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
        const ToolRun listed = RunTool(kVst3Host, "params " + ShellQuote(kBundle), "macros-home");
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
} // namespace orvellamacros
