// The effects switches that "FX Enable" sets in the engine (both layers' and
// the master bus's) are the engine's: a host that writes their own host
// parameters, at the start or while a note plays, changes nothing of what is
// heard; so do writes of the other values the engine drives itself (an
// effect's own mix, the voices' envelope gates). Measured on a held note
// through a reverb in both layers' first slot, whose steady level lies far
// below the dry note's.

#include "HostTools.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "HeldNoteLevel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{
using testsupport::ShellQuote;

using orvellatests::kBundle;
using orvellatests::kVst3Host;

/** The reverb among the slot's 17 effect types. */
const std::string kReverbType = "0.6875";

std::string QuietHostCommand(const std::string& folder, const std::string& arguments)
{
    const std::string home = folder + "/home";
    std::filesystem::create_directories(home);
    return "HOME=" + ShellQuote(home) + " XDG_DATA_HOME=" + ShellQuote(home + "/data") + " " + ShellQuote(kVst3Host) +
           " " + arguments;
}

class OrvellaInsertSwitches : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sFolder = testsupport::FreshScratchFolder("insert-switches");
        const testsupport::CommandResult listed =
            testsupport::RunCapturingOutputWithoutErrors(QuietHostCommand(sFolder, "params " + ShellQuote(kBundle)));
        for (testsupport::HostFields& fields : testsupport::HostRecords(listed.out, "param"))
            sIds[fields["name"]] = fields["id"];
    }

    void SetUp() override
    {
        for (const char* name : {"FX Enable", "Layer A Insert 1 Type", "Layer B Insert 1 Type", "Layer A FX Enable",
                                 "Layer B FX Enable", "Master Effects"})
            ASSERT_EQ(sIds.count(name), 1u) << name;
    }

    /** The steady level (dB) of A3 held for a second with the host's changes
        ("name", "value@seconds"). */
    static double SteadyLevel(const std::string& tag, const std::vector<std::pair<std::string, std::string>>& changes)
    {
        std::string arguments;
        for (const auto& [name, value] : changes)
            arguments += " --param " + sIds.at(name) + "=" + value;
        const std::string wav = sFolder + "/" + tag + ".wav";
        const int status =
            testsupport::RunCapturingOutputWithoutErrors(
                QuietHostCommand(sFolder, "render " + ShellQuote(kBundle) + " --rate 48000 --block 512 --seconds 1" +
                                              " --note 0:57:100:1" + arguments + " --out " + ShellQuote(wav) +
                                              " >/dev/null"))
                .status;
        EXPECT_EQ(status, 0);
        // From half a second on, after the changes during the note.
        return testsupport::LevelDb(testsupport::ReadHostWav(wav), 24000, 45600);
    }

    static inline std::string sFolder;
    static inline std::map<std::string, std::string> sIds;
};
} // namespace

TEST_F(OrvellaInsertSwitches, HostWritesOfTheEngineSetSwitchesChangeNothingHeard)
{
    const std::vector<std::pair<std::string, std::string>> effects = {{"FX Enable", "1@0"},
                                                                      {"Layer A Insert 1 Type", kReverbType + "@0"},
                                                                      {"Layer B Insert 1 Type", kReverbType + "@0"}};
    const double dry = SteadyLevel("dry", {{"FX Enable", "1@0"}});
    const double wet = SteadyLevel("wet", effects);
    ASSERT_GT(dry, -40.0) << "the dry note is not heard";
    ASSERT_LT(wet, dry - 6.0) << "the reverb is not heard: " << wet << " dB against " << dry << " dB dry";

    const struct
    {
        const char* what;
        const char* value;
    } cases[] = {{"off from the start", "0@0"}, {"off while the note plays", "0@0.3"}, {"on", "1@0"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto changes = effects;
        for (const char* name : {"Layer A FX Enable", "Layer B FX Enable", "Master Effects"})
            changes.emplace_back(name, c.value);
        const double written = SteadyLevel(std::string("written-") + c.value, changes);
        EXPECT_NEAR(written, wet, 0.5) << written << " dB with the switches written, " << wet << " dB without";
    }
}

TEST_F(OrvellaInsertSwitches, HostWritesOfValuesTheEngineDrivesChangeNothingHeard)
{
    // The reverb's own mix follows its slot's; the amplitude envelopes' gates
    // follow each voice's note. A host that writes them would make the
    // reverb dry, or close the gate of the held note.
    const std::vector<std::pair<std::string, std::string>> effects = {{"FX Enable", "1@0"},
                                                                      {"Layer A Insert 1 Type", kReverbType + "@0"},
                                                                      {"Layer B Insert 1 Type", kReverbType + "@0"}};
    const double wet = SteadyLevel("driven-wet", effects);
    ASSERT_GT(wet, -60.0) << "the held note is not heard";
    const struct
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> writes;
    } cases[] = {
        {"the reverb's own mix at 0", {{"Layer B Insert 1 Reverb Mix", "0@0"}}},
        {"the synth parts' envelope gates closed while the note plays",
         {{"Synth 1 Amp Env Gate In", "0@0.3"}, {"Synth 2 Amp Env Gate In", "0@0.3"}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto changes = effects;
        for (const auto& write : c.writes)
        {
            ASSERT_EQ(sIds.count(write.first), 1u) << write.first;
            changes.push_back(write);
        }
        const double written = SteadyLevel(std::string("driven-") + std::to_string(&c - &cases[0]), changes);
        EXPECT_NEAR(written, wet, 0.5) << written << " dB with the values written, " << wet << " dB without";
    }
}
