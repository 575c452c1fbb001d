// The factory sample banks the bundle carries: three small banks of WAV files
// that sox reads as the generator meant them, each with one SFZ instrument
// naming exactly its own files; the generator writes the same bytes on every
// run; installing them below the user's samples folder keeps the user's files.

#include "HostTools.h"

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ScratchFolder.h"

#include "Preset/FactoryBankSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace Quilvane;
namespace stdfs = std::filesystem;
using orvellatests::kBundle;
using testsupport::CommandOutput;
using testsupport::ShellQuote;

const std::string kSamples = kBundle + "/Contents/Resources/" + WrapperLib::kFactorySamplesResourceFolder;

std::vector<stdfs::path> FilesBelow(const std::string& folder)
{
    std::vector<stdfs::path> files;
    for (const auto& entry : stdfs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(stdfs::relative(entry.path(), folder));
    std::sort(files.begin(), files.end());
    return files;
}

/** The files an SFZ file's "sample=" opcodes name. */
std::set<std::string> NamedSamples(const stdfs::path& sfz)
{
    std::set<std::string> names;
    std::ifstream in(sfz);
    std::string word;
    while (in >> word)
        if (word.rfind("sample=", 0) == 0)
            names.insert(word.substr(7));
    return names;
}

/** The factory wavetables' folder beside the sample banks, written by their own generator. */
const stdfs::path kWavetables = "Wavetables";

/** A value of sox's "stat" or "stats" output, by the label its line starts with. */
double SoxValue(const std::string& output, const std::string& label)
{
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(label, 0) == 0)
            return std::stod(line.substr(line.find_last_of(' ') + 1));
    ADD_FAILURE() << label << " not in " << output;
    return 0.0;
}
} // namespace

TEST(OrvellaFactorySamples, TheBundleCarriesThreeSmallBanksEachWithOneInstrumentOverItsOwnFiles)
{
    ASSERT_TRUE(testsupport::ToolToCheckWith("sox"));
    std::vector<std::string> banks;
    for (const auto& entry : stdfs::directory_iterator(kSamples))
        if (entry.path().filename() != kWavetables)
            banks.push_back(entry.path().filename().string());
    std::sort(banks.begin(), banks.end());
    ASSERT_EQ(banks, (std::vector<std::string>{"Drums", "Keys", "Textures"}));
    for (const std::string& bank : banks)
    {
        const stdfs::path folder = stdfs::path(kSamples) / bank;
        std::set<std::string> wavs;
        std::vector<std::string> others;
        for (const auto& entry : stdfs::directory_iterator(folder))
        {
            if (entry.path().extension() == ".wav")
                wavs.insert(entry.path().filename().string());
            else
                others.push_back(entry.path().filename().string());
        }
        EXPECT_GE(wavs.size(), 6u) << bank;
        EXPECT_LE(wavs.size(), 10u) << bank;
        ASSERT_EQ(others, (std::vector<std::string>{bank + ".sfz"})) << bank;
        EXPECT_EQ(NamedSamples(folder / (bank + ".sfz")), wavs) << bank;
        for (const std::string& wav : wavs)
        {
            const std::string path = (folder / wav).string();
            EXPECT_EQ(CommandOutput("soxi -r " + ShellQuote(path)), "44100\n") << wav;
            EXPECT_EQ(CommandOutput("soxi -c " + ShellQuote(path)), "1\n") << wav;
            const std::string stats = CommandOutput("sox " + ShellQuote(path) + " -n stats 2>&1");
            EXPECT_NEAR(SoxValue(stats, "Pk lev dB"), -1.0, 0.2) << wav;
            EXPECT_GT(SoxValue(stats, "Length s"), 0.05) << wav;
        }
    }
}

TEST(OrvellaFactorySamples, TheGeneratorWritesTheBundlesFilesByteForByte)
{
    const std::string out = testsupport::FreshScratchFolder("factory-samples-again");
    ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 " +
                                      ShellQuote(ORVELLA_SOURCE_DIR "/tools/gen_factory_samples.py") + " " +
                                      ShellQuote(out)),
              0);
    std::vector<stdfs::path> files = FilesBelow(kSamples);
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const stdfs::path& file) { return *file.begin() == kWavetables; }),
                files.end());
    ASSERT_EQ(FilesBelow(out), files);
    for (const stdfs::path& file : files)
        EXPECT_EQ(testsupport::ReadFileBytes(out + "/" + file.string()),
                  testsupport::ReadFileBytes(kSamples + "/" + file.string()))
            << file;
}

TEST(OrvellaFactorySamples, InstallingThemKeepsTheUsersFiles)
{
    const std::string root = testsupport::FreshScratchFolder("factory-samples-install") + "/Samples/";
    const std::vector<stdfs::path> files = FilesBelow(kSamples);
    ASSERT_FALSE(files.empty());
    const stdfs::path mine = stdfs::path(root) / "Factory" / files.front();
    stdfs::create_directories(mine.parent_path());
    testsupport::WriteFileBytes(mine.string(), "my own edit");
    EXPECT_EQ(WrapperLib::InstallFactorySamples(kSamples, root), files.size() - 1);
    EXPECT_EQ(testsupport::ReadFileBytes(mine.string()), "my own edit");
    EXPECT_EQ(WrapperLib::InstallFactorySamples(kSamples, root), 0u);
    EXPECT_EQ(FilesBelow(root + "Factory"), files);
    EXPECT_EQ(WrapperLib::InstallFactorySamples(kSamples, ""), 0u) << "no samples folder, nothing written";
}

TEST(OrvellaFactorySamples, EachFileLandsAtItsOwnPlaceBelowTheTargetHoweverTheSourceIsSpelled)
{
    // A small source with nested folders and one file that is a link to a file outside it.
    const std::string scratch = testsupport::FreshScratchFolder("factory-samples-spellings");
    const stdfs::path source = stdfs::path(scratch) / "bank";
    const stdfs::path outside = stdfs::path(scratch) / "elsewhere" / "far.wav";
    const std::vector<std::pair<stdfs::path, std::string>> files = {
        {"top.wav", "top"}, {"Keys/a.wav", "a"}, {"Keys/Soft/b.wav", "b"}, {"Drums/c.sfz", "c"}};
    for (const auto& [file, bytes] : files)
    {
        stdfs::create_directories((source / file).parent_path());
        testsupport::WriteFileBytes((source / file).string(), bytes);
    }
    stdfs::create_directories(outside.parent_path());
    testsupport::WriteFileBytes(outside.string(), "far");
    stdfs::create_symlink(outside, source / "Keys" / "linked.wav");
    stdfs::create_directory_symlink(source, stdfs::path(scratch) / "through-link");

    struct Spelling
    {
        const char* name;
        std::string folder;
    };
    const std::vector<Spelling> spellings = {
        {"plain", source.string()},
        {"trailing slash", source.string() + "/"},
        {"a dot folder inside", scratch + "/./bank"},
        {"a parent step inside", scratch + "/elsewhere/../bank"},
        {"through a linked folder", scratch + "/through-link"},
        {"relative to the working folder", source.lexically_relative(stdfs::current_path()).string()},
    };
    for (const Spelling& spelling : spellings)
    {
        SCOPED_TRACE(spelling.name);
        const std::string root = scratch + "/installed-" + std::to_string(&spelling - spellings.data());
        EXPECT_EQ(WrapperLib::InstallFactorySamples(spelling.folder, root), files.size() + 1);
        std::vector<stdfs::path> expected = {"Keys/linked.wav"};
        for (const auto& [file, bytes] : files)
        {
            expected.push_back(file);
            EXPECT_EQ(testsupport::ReadFileBytes(root + "/Factory/" + file.string()), bytes) << file;
        }
        std::sort(expected.begin(), expected.end());
        std::vector<stdfs::path> top;
        for (const auto& entry : stdfs::directory_iterator(root))
            top.push_back(entry.path().filename());
        EXPECT_EQ(top, std::vector<stdfs::path>{"Factory"}) << "only the Factory folder is written";
        EXPECT_EQ(FilesBelow(root + "/Factory"), expected);
        EXPECT_EQ(testsupport::ReadFileBytes(root + "/Factory/Keys/linked.wav"), "far")
            << "the link's file is placed under its own name";
        EXPECT_EQ(stdfs::symlink_status(root + "/Factory/Keys/linked.wav").type(), stdfs::file_type::regular)
            << "the link's file is copied, not linked";
        EXPECT_EQ(WrapperLib::InstallFactorySamples(spelling.folder, root), 0u) << "nothing missing the second time";
    }
    EXPECT_EQ(FilesBelow(scratch + "/elsewhere"), std::vector<stdfs::path>{"far.wav"})
        << "nothing is written beside the link's target";
}
