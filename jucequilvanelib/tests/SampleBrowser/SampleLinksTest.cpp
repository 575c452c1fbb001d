// Links inside a bank of the sample library: a link to a folder or file inside
// the bank is listed like what it points to; a link that leads out of the bank
// (to "/", to a file elsewhere, to the bank itself or above it) is not listed by
// the library's lists nor by the folder explorer, whatever is opened in it.

#include "../GuiToolkitEnvironment.h"

#include "SampleBrowser/SampleBrowserLists.h"
#include "SampleBrowser/SampleLibrary.h"

#include "LogLinesCapture.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace samplelinkstest
{
namespace fs = std::filesystem;
namespace jql = Quilvane::JuceQuilvaneLib;
namespace Library = jql::SampleLibrary;
const std::vector<std::string> kLinkExtensions{".wav", ".sfz"};

void MakeFile(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "RIFF";
}

/** Samples/User/Odd: a folder and a sample of its own, links inside it and links out of it. */
class SampleLinks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mScratch = testsupport::FreshScratchFolder("sample-links");
        mBank = mScratch + "/Samples/User/Odd";
        MakeFile(mBank + "/Kit/kick.wav");
        MakeFile(mBank + "/pad.wav");
        MakeFile(mScratch + "/Elsewhere/secret.wav");
        MakeFile(mScratch + "/Elsewhere/Deep/deep.wav");
        const std::vector<std::pair<std::string, std::string>> links{
            {"root", "/"},
            {"up", ".."},
            {"self", "."},
            {"elsewhere", mScratch + "/Elsewhere"},
            {"secret.wav", mScratch + "/Elsewhere/secret.wav"},
            {"dangling.wav", mScratch + "/gone.wav"},
            {"Kit Link", "Kit"},
            {"kick link.wav", "Kit/kick.wav"},
        };
        for (const auto& [name, target] : links)
            fs::create_symlink(target, mBank + "/" + name);
        // A link deeper down that climbs out again.
        fs::create_symlink("../..", mBank + "/Kit/back");
    }

    static std::vector<std::string> Names(const std::vector<std::string>& paths)
    {
        std::vector<std::string> names;
        for (const std::string& path : paths)
            names.push_back(fs::path(path).filename().string());
        return names;
    }

    std::string mScratch;
    std::string mBank;
};

TEST_F(SampleLinks, TheListsOfABankHoldOnlyWhatLiesInsideIt)
{
    EXPECT_EQ(Library::ListBankFolders(mBank, {}, mBank), (std::vector<std::string>{"Kit", "Kit Link"}));
    EXPECT_EQ(Names(Library::ListSamples(mBank, kLinkExtensions, mBank)),
              (std::vector<std::string>{"kick link.wav", "pad.wav"}));
    EXPECT_TRUE(Library::ListBankFolders(mBank + "/Kit", {}, mBank).empty()) << "Kit/back leads above the bank";
    EXPECT_EQ(Names(Library::ListSamples(mBank + "/Kit Link", kLinkExtensions, mBank)),
              (std::vector<std::string>{"kick.wav"}));

    // A folder reached outside the bank lists nothing, and says so.
    testsupport::LogLinesCapture log({"sample"});
    EXPECT_TRUE(Library::ListBankFolders(mBank + "/root", {}, mBank).empty());
    EXPECT_TRUE(Library::ListSamples(mBank + "/elsewhere", kLinkExtensions, mBank).empty());
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("lies outside " + mBank).size(), 2u);
    }

    // Unbounded, the links are followed as before (a bank may itself be a link).
    const std::vector<std::string> all = Library::ListBankFolders(mBank, {});
    EXPECT_EQ(all, (std::vector<std::string>{"Kit", "Kit Link", "elsewhere", "root", "self", "up"}));
}

TEST_F(SampleLinks, TheFolderExplorerOpensNothingOutsideTheBank)
{
    jql::SampleFolderExplorer explorer("Explorer");
    explorer.ShowFolder(mBank, true, false, false);
    const auto rows = [&explorer] {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < explorer.GetRowCount(); ++i)
            texts.push_back(std::string(2 * static_cast<std::size_t>(explorer.GetRow(i)->GetDepth()), ' ') +
                            explorer.GetRow(i)->GetRowText());
        return texts;
    };
    EXPECT_EQ(rows(), (std::vector<std::string>{"Kit", "Kit Link", "kick link", "pad"}));
    for (std::size_t i = 0; i < explorer.GetRowCount(); ++i)
        EXPECT_EQ(explorer.GetRow(i)->GetPath().rfind(mBank + "/", 0), 0u) << explorer.GetRow(i)->GetPath();
    explorer.SelectItem(*explorer.GetRow(0), false);
    explorer.SelectItem(*explorer.GetRow(2), false);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Kit", "  kick", "Kit Link", "  kick", "kick link", "pad"}));
}
} // namespace samplelinkstest
