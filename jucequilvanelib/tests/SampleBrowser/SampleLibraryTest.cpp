// The sample library on disk: sample roots made with mkdir and Python's wave
// module; lists in `LC_ALL=C ls` order, banks with the default user bank after
// the factory banks, imports that never overwrite, deletions confined to one
// file or one bank of the root's User part (checked with find), and the bank
// file as xmllint and the engine's reader see it.

#include "SampleBrowser/SampleLibrary.h"

#include "ExternalTool.h"
#include "LogLinesCapture.h"
#include "ScratchFolder.h"

#include "sfzplayer/SampleFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace samplelibrarytest
{
namespace fs = std::filesystem;
namespace Library = Quilvane::JuceQuilvaneLib::SampleLibrary;
using testsupport::CommandOutput;
using testsupport::RunCommand;
using testsupport::ShellQuote;
const std::vector<std::string> kExtensions{".wav", ".aif", ".aiff", ".flac"};

class SampleLibraryCase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::ToolToCheckWith("xmllint"));
        mRoot = testsupport::FreshScratchFolder("sample-library");
    }

    /** Folders made with mkdir, WAV files (a few frames) with Python's wave module. */
    void Make(const std::vector<std::string>& folders, const std::vector<std::string>& wavs) const
    {
        for (const std::string& folder : folders)
            ASSERT_EQ(RunCommand("mkdir -p " + ShellQuote(mRoot + "/" + folder)), 0) << folder;
        std::string script = "import wave\nfor p in [";
        for (const std::string& wav : wavs)
            script += "'" + mRoot + "/" + wav + "',";
        script += "]:\n w = wave.open(p, 'wb'); w.setnchannels(1); w.setsampwidth(2); w.setframerate(44100);"
                  " w.writeframes(b'\\0\\0' * 8); w.close()\n";
        ASSERT_EQ(RunCommand("/usr/bin/python3 -c " + ShellQuote(script)), 0);
    }
    /** Every path below the root, as find prints it, sorted. */
    std::string Tree() const { return CommandOutput("cd " + ShellQuote(mRoot) + " && find . | LC_ALL=C sort"); }
    std::vector<std::string> NamesOf(const std::vector<std::string>& paths) const
    {
        std::vector<std::string> names;
        for (const std::string& path : paths)
            names.push_back(fs::path(path).filename().string());
        return names;
    }

    std::string mRoot;
};

TEST_F(SampleLibraryCase, SamplesListInByteOrderWithTheirExtensionInAnyCaseAndNothingElse)
{
    Make({"User/Mine", "User/Mine/Loops.wav"}, {"User/Mine/kick.wav", "User/Mine/Snare.WAV", "User/Mine/Kick.wav.bak",
                                                "User/Mine/B.Wav", "User/Mine/a.wav", "User/Mine/_hat.wav"});
    const std::vector<std::string> listed = Library::ListSamples(mRoot + "/User/Mine", kExtensions);
    // What ls shows in the C locale, less the folder and the other extension.
    std::vector<std::string> expected;
    std::string ls = CommandOutput("cd " + ShellQuote(mRoot + "/User/Mine") + " && LC_ALL=C ls -1");
    for (std::size_t start = 0, end; (end = ls.find('\n', start)) != std::string::npos; start = end + 1)
    {
        const std::string name = ls.substr(start, end - start);
        if (name != "Loops.wav" && name != "Kick.wav.bak")
            expected.push_back(name);
    }
    EXPECT_EQ(NamesOf(listed), expected);
    EXPECT_EQ(NamesOf(listed), (std::vector<std::string>{"B.Wav", "Snare.WAV", "_hat.wav", "a.wav", "kick.wav"}));
    EXPECT_EQ(listed.front(), mRoot + "/User/Mine/B.Wav");
    EXPECT_TRUE(Library::ListSamples(mRoot + "/User/Gone", kExtensions).empty()) << "nothing listed";
}

TEST_F(SampleLibraryCase, BanksListFactoryThenTheDefaultUserBankThenTheOthers)
{
    Make({"Factory/Bass", "Factory/Drums", "User/Mine"}, {"Factory/readme.wav"});
    ASSERT_EQ(RunCommand("ln -s " + ShellQuote(mRoot + "/Factory/Bass") + " " + ShellQuote(mRoot + "/User/Linked")), 0);
    const std::vector<Library::Bank> banks = Library::ListBanks(mRoot, "", "My Samples", {});
    std::vector<std::string> names;
    for (const Library::Bank& bank : banks)
        names.push_back(bank.mName);
    EXPECT_EQ(names, (std::vector<std::string>{"Bass", "Drums", "My Samples", "Linked", "Mine"}));
    EXPECT_TRUE(banks[0].mFactory);
    EXPECT_TRUE(banks[2].mDefault);
    EXPECT_FALSE(banks[2].mFactory);
    EXPECT_TRUE(fs::is_directory(mRoot + "/User/My Samples")) << "made when missing";
    EXPECT_EQ(Library::BankFolder(mRoot, "", banks[1]), mRoot + "/Factory/Drums");
    EXPECT_EQ(Library::BankFolder(mRoot, "", banks[4]), mRoot + "/User/Mine");
    // Ignored names, and byte order: upper case first.
    Make({"Factory/alpha", "Factory/Zeta"}, {});
    names.clear();
    for (const Library::Bank& bank : Library::ListBanks(mRoot, "", "", {"Drums", "Mine"}))
        names.push_back(bank.mName);
    EXPECT_EQ(names, (std::vector<std::string>{"Bass", "Zeta", "alpha", "Linked", "My Samples"}));
}

TEST_F(SampleLibraryCase, ImportsNeverOverwrite)
{
    Make({"Import/Drums/Kicks", "User/Mine"}, {"Import/kick.wav", "Import/Drums/Kicks/k.wav"});
    const struct
    {
        bool folder;
        std::string source;
        std::string target;
        std::string expected;
    } cases[] = {
        {true, mRoot + "/Import/Drums", mRoot + "/User", mRoot + "/User/Drums"},
        {true, mRoot + "/Import/Drums/", mRoot + "/User", mRoot + "/User/Drums(1)"},
        {true, mRoot + "/Import/Drums", mRoot + "/User", mRoot + "/User/Drums(2)"},
        {false, mRoot + "/Import/kick.wav", mRoot + "/User/Mine", mRoot + "/User/Mine/kick.wav"},
        {false, mRoot + "/Import/kick.wav", mRoot + "/User/Mine", mRoot + "/User/Mine/kick(1).wav"},
    };
    for (const auto& c : cases)
    {
        const auto copy =
            c.folder ? Library::ImportFolder(c.source, c.target) : Library::ImportFile(c.source, c.target);
        ASSERT_TRUE(copy.has_value()) << c.source;
        EXPECT_EQ(*copy, c.expected);
    }
    EXPECT_TRUE(fs::is_regular_file(mRoot + "/User/Drums(1)/Kicks/k.wav"));

    // A copy that fails is logged with both paths and the system's reason: a
    // file as a file, a folder as the copy of its contents.
    testsupport::LogLinesCapture log({"sample"});
    REQUIRE_LOG_LINES(log);
    EXPECT_FALSE(Library::ImportFile(mRoot + "/Import/gone.wav", mRoot + "/User/Mine"));
    EXPECT_EQ(log.LinesWith("Cannot copy file " + mRoot + "/Import/gone.wav to " + mRoot +
                            "/User/Mine/gone.wav: No such file or directory")
                  .size(),
              1u);
    EXPECT_FALSE(Library::ImportFolder(mRoot + "/Import/Gone", mRoot + "/User"));
    EXPECT_EQ(log.LinesWith("Cannot copy " + mRoot + "/Import/Gone to " + mRoot + "/User/Gone: ").size(), 1u);
    EXPECT_TRUE(log.LinesWith("Cannot copy file " + mRoot + "/Import/Gone").empty());
}

TEST_F(SampleLibraryCase, DeletionsAreConfinedToOneFileOrOneBankOfTheUserPart)
{
    Make({"Factory/Drums", "User/Mine/Sub", "User/Old", "Outside/Keep"},
         {"Factory/Drums/f.wav", "User/Mine/a.wav", "User/Mine/Sub/b.wav", "Outside/Keep/o.wav"});
    ASSERT_EQ(RunCommand("ln -s " + ShellQuote(mRoot + "/Outside/Keep/o.wav") + " " +
                         ShellQuote(mRoot + "/User/Mine/link.wav")),
              0);
    ASSERT_EQ(RunCommand("ln -s " + ShellQuote(mRoot + "/Outside/Keep") + " " + ShellQuote(mRoot + "/User/Linked")), 0);
    const std::string before = Tree();
    for (const std::string& path :
         {mRoot + "/User/Mine/link.wav", mRoot + "/Factory/Drums/f.wav", mRoot + "/User/Mine/Sub", mRoot + "/User",
          mRoot + "/User/Mine/../../Outside/Keep/o.wav", mRoot + "/User/Mine/gone.wav", std::string()})
        EXPECT_FALSE(Library::RemoveUserSample(mRoot, path)) << path;
    for (const char* name : {"", ".", "..", "Mine/Sub", "../Outside", "Gone"})
        EXPECT_FALSE(Library::RemoveUserBank(mRoot, "", name)) << name;
    EXPECT_EQ(Tree(), before) << "nothing else changed";

    EXPECT_TRUE(Library::RemoveUserSample(mRoot, mRoot + "/User/Mine/Sub/b.wav"));
    EXPECT_TRUE(Library::RemoveUserBank(mRoot, "", "Old"));
    EXPECT_TRUE(Library::RemoveUserBank(mRoot, "", "Linked"));
    EXPECT_TRUE(fs::is_regular_file(mRoot + "/Outside/Keep/o.wav")) << "a linked bank loses the link only";
    std::string after = before;
    for (const char* gone : {"./User/Mine/Sub/b.wav\n", "./User/Old\n", "./User/Linked\n"})
        after.erase(after.find(gone), std::string(gone).size());
    EXPECT_EQ(Tree(), after);
}

TEST_F(SampleLibraryCase, TheBankFileListsEachFolderOnceAsXmllintAndTheEnginesReaderSeeIt)
{
    const std::string file = mRoot + "/" + Library::kBankFileName;
    const std::vector<std::string> folders{"/data/a & b", "/data/it's \"here\"", "/data/c", "/data/c/"};
    for (const std::string& folder : folders)
        EXPECT_TRUE(Library::AddBankFolder(mRoot, folder)) << folder;
    EXPECT_TRUE(Library::AddBankFolder(mRoot, "/data/c")) << "already there";
    EXPECT_TRUE(Library::AddBankFolder(mRoot, "/data/gone"));
    EXPECT_TRUE(Library::RemoveBankFolder(mRoot, "/data/gone"));
    EXPECT_TRUE(Library::RemoveBankFolder(mRoot, "/data/never"));
    EXPECT_EQ(Library::ReadBankFile(mRoot), folders);
    EXPECT_EQ(Quilvane::SfzPlayer::ReadSampleBankFile(file), folders);
    const std::string xpath =
        CommandOutput("xmllint --xpath '//folderpath/@path' " + ShellQuote(file) + " 2>&1 | tr -d '\\n'");
    EXPECT_EQ(xpath,
              " path=\"/data/a &amp; b\" path=\"/data/it's &quot;here&quot;\" path=\"/data/c\" path=\"/data/c/\"");
    // As written: a path with a double quote between single quotes.
    EXPECT_EQ(testsupport::ReadFileBytes(file),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n\t<folderpath path=\"/data/a &amp; b\"/>\n"
              "\t<folderpath path='/data/it&apos;s \"here\"'/>\n\t<folderpath path=\"/data/c\"/>\n"
              "\t<folderpath path=\"/data/c/\"/>\n</rootnode>\n\n");
    EXPECT_FALSE(fs::exists(file + ".tmp"));

    // A malformed file is left as it is.
    testsupport::WriteFileBytes(file, "<rootnode><folderpath path=\"/x\">");
    EXPECT_FALSE(Library::AddBankFolder(mRoot, "/y"));
    EXPECT_TRUE(Library::ReadBankFile(mRoot).empty());
    EXPECT_EQ(testsupport::ReadFileBytes(file), "<rootnode><folderpath path=\"/x\">");
}

TEST(SampleLibrarySteps, NextAndPreviousWrapAcrossBanksSkippingEmptyOnes)
{
    const std::vector<std::vector<std::string>> banks{{"/b/1", "/b/2"}, {}, {"/d/1"}, {}};
    const struct
    {
        const char* current;
        int step;
        const char* expected;
    } cases[] = {
        {"/b/1", 1, "/b/2"},  {"/b/2", 1, "/d/1"},  {"/d/1", 1, "/b/1"},
        {"/b/1", -1, "/d/1"}, {"/d/1", -1, "/b/2"}, {"/elsewhere", 1, "/b/1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Library::StepSample(banks, c.current, c.step), c.expected) << c.current << " " << c.step;
    EXPECT_EQ(Library::StepSample({{}, {}}, "/b/1", 1), "");
}

TEST(SampleLibraryNames, ABankNameIsOneSafeComponent)
{
    for (const char* name : {"", ".", "..", "a/b", "/", "../x"})
        EXPECT_FALSE(Library::IsSafeName(name)) << name;
    EXPECT_FALSE(Library::IsSafeName(std::string("a\0b", 3)));
    for (const char* name : {"Drums", "My Samples", "...", ".hidden", "Drums(1)"})
        EXPECT_TRUE(Library::IsSafeName(name)) << name;
}
} // namespace samplelibrarytest
