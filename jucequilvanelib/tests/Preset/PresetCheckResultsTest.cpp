// The check results of the sound designers' pack checks, and the record
// version probe of preset files.

#include "Preset/PresetCheckResults.h"
#include "Preset/PresetTextArchive.h"

#include "ExternalTool.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>

using namespace Quilvane::JuceQuilvaneLib;
using testsupport::WriteFileBytes;

namespace
{
PresetData Preset(const std::string& pack, const std::string& name, bool factory)
{
    PresetData preset;
    preset.id = PresetDataId(pack, name, "Keys", "Mira Solberg", 0);
    preset.id.instrumentIndex = 101;
    preset.id.isFactory = factory;
    return preset;
}

std::vector<std::string> ReportedPaths(const PresetCheckResultContainer& results, std::int32_t code)
{
    std::vector<std::string> paths;
    const auto found = results.GetResults().find(code);
    if (found != results.GetResults().end())
        for (const PresetCheckResult& entry : found->second)
            paths.push_back(entry.reportedPath);
    return paths;
}

TEST(PresetCheckResults, EntriesCarryThePresetAndItsPath)
{
    PresetCheckResultContainer results;
    results.SetRootFolder("/packs");
    PresetData preset = Preset("P", "A", true);
    preset.values["Volume"] = 0.5f;
    const PresetCheckResult& entry = results.AddEntry(8, "label", preset);
    EXPECT_EQ(entry.code, 8);
    EXPECT_EQ(entry.message, "label");
    EXPECT_EQ(entry.currentPath, "/packs/Orvella/Factory/P/A");
    EXPECT_EQ(entry.reportedPath, entry.currentPath);
    EXPECT_EQ(entry.preset, preset);

    const PresetCheckResult& message = results.AddMessage(34, "/some/file");
    EXPECT_EQ(message.currentPath, "");
    EXPECT_EQ(message.preset, PresetData());
    // Two entries of one code for one preset are both kept, in order.
    results.AddEntry(8, "second", preset);
    ASSERT_EQ(results.Count(8), 2u);
    EXPECT_EQ(results.GetResults().at(8)[1].message, "second");
}

TEST(PresetCheckResults, MarkFixedDropsTheEntryAndMovesTheOthersToTheNewPath)
{
    PresetCheckResultContainer results;
    results.SetRootFolder("/packs");
    const PresetData a = Preset("P", "a", false);
    const PresetData b = Preset("P", "B", false);
    results.AddEntry(5, "a", a);
    results.AddEntry(5, "b", b);
    results.AddEntry(8, "a", a);
    results.AddEntry(9, "a", a);
    results.AddMessage(9, "no preset");

    PresetCheckResult fixed = results.GetResults().at(5)[0];
    fixed.preset.id.name = "A";
    fixed.currentPath = "/packs/Orvella/User/P/A";
    results.MarkFixed(fixed);
    EXPECT_EQ(ReportedPaths(results, 5), std::vector<std::string>{"/packs/Orvella/User/P/B"});
    for (const std::int32_t code : {8, 9})
    {
        const PresetCheckResult& moved = results.GetResults().at(code)[0];
        EXPECT_EQ(moved.currentPath, "/packs/Orvella/User/P/A");
        EXPECT_EQ(moved.reportedPath, "/packs/Orvella/User/P/A");
        EXPECT_EQ(moved.preset.id.name, "A");
    }
    EXPECT_EQ(results.GetResults().at(9)[1].reportedPath, "");

    // A second fix finds the moved entry by its new path; the last entry of a code takes the
    // code with it; a code without entries still updates the others.
    PresetCheckResult again = results.GetResults().at(8)[0];
    results.MarkFixed(again);
    EXPECT_EQ(results.GetResults().count(8), 0u);
    PresetCheckResult unknown = again;
    unknown.code = 77;
    unknown.currentPath = "/packs/Orvella/User/P/A2";
    results.MarkFixed(unknown);
    EXPECT_EQ(results.GetResults().at(9)[0].reportedPath, "/packs/Orvella/User/P/A2");
}

class PresetArchiveProbe : public ::testing::Test
{
protected:
    std::string File(const std::string& name, const std::string& bytes)
    {
        const std::string path = mFolder + "/" + name;
        WriteFileBytes(path, bytes);
        return path;
    }

    std::string mFolder = testsupport::FreshScratchFolder("probe-" + std::to_string(::getpid()));
    PresetCheckResultContainer mResults;
};

TEST_F(PresetArchiveProbe, ReadsTheRecordVersionOfOurFiles)
{
    std::ostringstream written;
    {
        PresetTextOArchive ar(written);
        PresetData preset;
        PresetData::SaveToArchive(ar, preset);
    }
    EXPECT_EQ(PresetData::ProbeArchiveVersion(mResults, File("current", written.str())), 7);
    EXPECT_TRUE(mResults.IsEmpty());
}

TEST_F(PresetArchiveProbe, FirstLinesAgainstVersionAndCodes)
{
    struct Case
    {
        const char* bytes;
        std::int32_t version;
        bool code38;
    };
    const Case cases[] = {
        {"22 serialization::archive 10 0 9 rest\n", 9, false},
        {"22 serialization::archive 10 0 9\r\nsecond line\r\n", 9, false},
        {"22 serialization::archive 10 0 5", 5, false},
        {"this is a text file and not an 3 archive\n", 3, true},
        {"22 serialization::archive 10 0 x\n", -1, false},
        {"22 serialization::archive 10 0 \n", -1, false},
        {"22 serialization::archive 10 1 7\n", 7, true},
        {"short\n", -1, true},
        {"", -1, true},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        mResults.Clear();
        const std::string path = File("case" + std::to_string(n++), c.bytes);
        EXPECT_EQ(PresetData::ProbeArchiveVersion(mResults, path), c.version) << c.bytes;
        EXPECT_EQ(mResults.Count(38), c.code38 ? 1u : 0u) << c.bytes;
        EXPECT_EQ(mResults.Count(34), 0u);
        if (c.code38)
        {
            const std::string line = std::string(c.bytes).substr(0, std::string(c.bytes).find('\n')).substr(0, 32);
            EXPECT_EQ(mResults.GetResults().at(38)[0].message, path + " : " + line);
        }
    }
}

TEST_F(PresetArchiveProbe, AFileThatCannotBeOpenedFilesBothCodes)
{
    const std::string path = mFolder + "/missing";
    EXPECT_EQ(PresetData::ProbeArchiveVersion(mResults, path), -1);
    ASSERT_EQ(mResults.Count(34), 1u);
    EXPECT_EQ(mResults.GetResults().at(34)[0].message, path);
    ASSERT_EQ(mResults.Count(38), 1u);
    EXPECT_EQ(mResults.GetResults().at(38)[0].message, path + " : ");
}
} // namespace
