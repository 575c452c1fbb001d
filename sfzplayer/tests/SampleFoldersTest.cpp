// The user's sample folders without a configured list: the maker's data
// folder and the folders the user added to the sample browser, as the bank
// file of the samples folder lists them. A program of its own: a configured
// list (the other sfzplayer tests set one) replaces them for the process.

#include "sfzplayer/SampleFolders.h"

#include "LogLinesCapture.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace
{
namespace fs = std::filesystem;
using Quilvane::SfzPlayer::ReadSampleBankFile;
using Quilvane::SfzPlayer::ResolveInsideSampleFolders;
using Quilvane::SfzPlayer::SampleFolderView;

void Write(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string BankFile(const std::vector<std::string>& folders)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n";
    for (const std::string& folder : folders)
        text += "\t<folderpath path=\"" + folder + "\"/>\n";
    return text + "</rootnode>\n";
}

class SampleFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mHome = testsupport::FreshScratchFolder("sample-folders");
        ::setenv("XDG_DATA_HOME", (mHome + "/data").c_str(), 1);
        mBankFile = mHome + "/data/Quilvane/Samples/folder_explorer_path.xml";
        mMakerFile = mHome + "/data/Quilvane/Samples/Factory/a.sfz";
        mAddedFile = mHome + "/elsewhere/My Samples/b.sfz";
        mOtherFile = mHome + "/other/c.sfz";
        for (const std::string& file : {mMakerFile, mAddedFile, mOtherFile})
            Write(file, "<region> sample=x.wav\n");
    }

    /** Rewrites the bank file so that its change is seen even on a coarse clock. */
    void WriteBankFile(const std::string& text)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Write(mBankFile, text);
    }

    std::string mHome, mBankFile, mMakerFile, mAddedFile, mOtherFile;
};
} // namespace

TEST_F(SampleFolders, AFolderTheUserAddedIsASampleFolderUntilRemoved)
{
    EXPECT_TRUE(ResolveInsideSampleFolders(mMakerFile));
    EXPECT_FALSE(ResolveInsideSampleFolders(mAddedFile)) << "not added yet";

    WriteBankFile(BankFile({mHome + "/elsewhere/My Samples"}));
    const auto resolved = ResolveInsideSampleFolders(mAddedFile);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(*resolved, fs::canonical(mAddedFile).string());
    EXPECT_TRUE(ResolveInsideSampleFolders(mMakerFile)) << "the maker's folder stays";
    EXPECT_FALSE(ResolveInsideSampleFolders(mOtherFile));
    // A path that climbs out of the added folder is refused.
    EXPECT_FALSE(ResolveInsideSampleFolders(mHome + "/elsewhere/My Samples/../../other/c.sfz"));

    // Removed from the bank file: refused again.
    WriteBankFile(BankFile({}));
    EXPECT_FALSE(ResolveInsideSampleFolders(mAddedFile));
}

TEST_F(SampleFolders, RelativeMissingAndMalformedEntriesAddNothing)
{
    testsupport::LogLinesCapture capture({"internal"});
    // A relative entry would depend on the host's current folder.
    WriteBankFile(BankFile({"elsewhere/My Samples", mHome + "/missing", ""}));
    EXPECT_FALSE(ResolveInsideSampleFolders(mAddedFile));

    WriteBankFile("<rootnode><folderpath path=\"" + mHome + "/elsewhere/My Samples\"></rootnode>");
    EXPECT_FALSE(ResolveInsideSampleFolders(mAddedFile));
    EXPECT_TRUE(ResolveInsideSampleFolders(mMakerFile));
    if (capture.Active())
    {
        const auto lines = capture.LinesWith("Cannot parse folder_explorer_path.xml file.");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(mBankFile), std::string::npos) << "names the file";
    }
}

TEST(SampleBankFile, ReadsTheEntriesFromTheFirstFolderPathOn)
{
    const std::string file = testsupport::FreshScratchFolder("sample-bank-file") + "/bank.xml";
    Write(file, "<?xml version=\"1.0\"?>\n<rootnode><other path=\"/x\"/><folderpath path=\"/a &amp; b\"/>"
                "<note path=\"/c\"/><folderpath/></rootnode>");
    EXPECT_EQ(ReadSampleBankFile(file), (std::vector<std::string>{"/a & b", "/c", ""}));
    EXPECT_TRUE(ReadSampleBankFile(file + ".missing").empty());
    Write(file, "<other><folderpath path=\"/a\"/></other>");
    EXPECT_TRUE(ReadSampleBankFile(file).empty()) << "no rootnode";
}

// A load's view answers as each file resolved alone would, through links and ".." of its
// folders and files, and keeps the folder list it was made with.
TEST_F(SampleFolders, ALoadsViewAnswersAsEachFileResolvedAlone)
{
    WriteBankFile(BankFile({mHome + "/elsewhere/My Samples"}));
    const std::string maker = mHome + "/data/Quilvane/Samples/Factory";
    Write(maker + "/Keys/k1.wav", "x");
    Write(mHome + "/other/Outside/o1.wav", "x");
    fs::create_symlink(mHome + "/other/Outside", maker + "/LinkedOut");
    fs::create_symlink(mHome + "/elsewhere/My Samples", maker + "/LinkedAdded");
    fs::create_symlink(maker + "/Keys/k1.wav", maker + "/k1-link.wav");
    fs::create_symlink(mHome + "/other/Outside/o1.wav", maker + "/o1-link.wav");
    fs::create_directories(maker + "/Folder.wav");
    const std::vector<std::string> paths{
        maker + "/Keys/k1.wav",
        maker + "/Keys/../Keys/k1.wav",
        maker + "/Keys/./k1.wav",
        maker + "/k1-link.wav",
        maker + "/o1-link.wav",
        maker + "/LinkedOut/o1.wav",
        maker + "/LinkedOut/../Keys/k1.wav",
        maker + "/LinkedAdded/b.sfz",
        maker + "/Keys/missing.wav",
        maker + "/Missing/k1.wav",
        maker + "/Folder.wav",
        maker + "/Keys/k1.wav/",
        maker + "/Keys/..",
        maker + "/../../../../other/c.sfz",
        mAddedFile,
        mOtherFile,
        "relative/k1.wav",
        "",
    };
    SampleFolderView view;
    // Asked twice, the second time from the folders it resolved the first time.
    for (int round = 0; round < 2; ++round)
        for (const std::string& path : paths)
            EXPECT_EQ(ResolveInsideSampleFolders(path), view.Resolve(path)) << path << " (round " << round << ")";
    EXPECT_TRUE(view.Resolve(maker + "/Keys/k1.wav"));
    EXPECT_FALSE(view.Resolve(maker + "/LinkedOut/o1.wav"));
    EXPECT_EQ(view.Resolve(maker + "/k1-link.wav"), fs::canonical(maker + "/Keys/k1.wav").string());
    EXPECT_EQ(view.Resolve(maker + "/LinkedAdded/b.sfz"), fs::canonical(mAddedFile).string());

    // The added folder removed: the view made before keeps it, a new one does not.
    WriteBankFile(BankFile({}));
    EXPECT_TRUE(view.Resolve(mAddedFile));
    EXPECT_FALSE(SampleFolderView().Resolve(mAddedFile));
    EXPECT_TRUE(SampleFolderView().Resolve(maker + "/Keys/k1.wav"));
}
