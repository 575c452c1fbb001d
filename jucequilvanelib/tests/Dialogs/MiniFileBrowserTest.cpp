// The mini file browser over a scratch folder, with the shared popups it
// asks for: its menu lists the folder's files of its extensions ("Default"
// first), "prev" and "next" step through them, Delete asks and removes the
// current file, Save As announces a file of the folder and refuses names that
// would lead out of it, and wrong folders stop the GUI build.

#include "../DataParameterFake.h"
#include "DialogsTestSupport.h"
#include "ScratchFolder.h"

#include "dialogs/MessagePopup.h"
#include "dialogs/TextInputPopup.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "widgets/files/MiniFileBrowser.h"

#include <boost/any.hpp>
#include <boost/signals2.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dialogstest
{
namespace
{
using jql::MiniFileBrowser;
using Entry = MiniFileBrowser::MenuEntry;
namespace fs = std::filesystem;

class MiniFileBrowserTest : public DialogsFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Build("minibrowser.xml")) << mBuilder->GetBuildError();
        mFolder = testsupport::FreshScratchFolder("minibrowser") + "/files";
        fs::create_directories(mFolder);
        for (const char* name : {"b.wav", "Default.wav", "A.WAV", ".DS_Store", "x.txt"})
            std::ofstream(mFolder + "/" + name) << "x";
        std::vector<Entry> entries;
        entries.push_back({Entry::kFolder, mFolder, "", 0});
        entries.push_back({Entry::kSeparator, "", "", 0});
        entries.push_back({Entry::kSave, "Save", "", 0});
        entries.push_back({Entry::kSaveAs, "Save as...", ".wav", 0});
        entries.push_back({Entry::kDelete, "Delete", "", 0});
        mBrowser = std::make_unique<MiniFileBrowser>("Files", std::move(entries), std::vector<std::string>{".wav"},
                                                     "(none)", &mBuilder->GetShared());
        mBrowser->InitAfterAllGUILoaded(mBuilder->GetShared());
        ConnectSignal("SaveFile", mSaved);
        ConnectSignal("FilePathChanged", mPaths);
    }

    void ConnectSignal(const std::string& name, std::vector<std::string>& into)
    {
        ui::SignalInfo info;
        ASSERT_TRUE(mBrowser->GetSignal(name, info));
        boost::any_cast<ui::SignalOf<void(const std::string&)>*>(info.mObject)
            ->connect([&into](const std::string& text) { into.push_back(text); });
    }

    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const auto& item : mBrowser->BuildMenu())
            texts.push_back(item.mSeparator ? "-" : item.mText);
        return texts;
    }

    void Choose(const std::string& text)
    {
        for (const auto& item : mBrowser->BuildMenu())
            if (!item.mSeparator && item.mText == text)
            {
                item.mAction();
                return;
            }
        ADD_FAILURE() << "no menu item " << text;
    }

    std::string mFolder;
    std::unique_ptr<MiniFileBrowser> mBrowser;
    std::vector<std::string> mSaved;
    std::vector<std::string> mPaths;
};

TEST_F(MiniFileBrowserTest, TheMenuListsTheFolderFilesDefaultFirst)
{
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Default", "A", "b", "-", "Save as..."}));
    Choose("b");
    EXPECT_EQ(mBrowser->GetFilePath(), mFolder + "/b.wav");
    EXPECT_EQ(mBrowser->GetText(), "b");
    // A current file brings Save and Delete.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Default", "A", "b", "-", "Save", "Save as...", "Delete"}));
}

TEST_F(MiniFileBrowserTest, PrevAndNextStepInPathOrder)
{
    mBrowser->SetFile("next");
    EXPECT_EQ(mBrowser->GetFilePath(), mFolder + "/A.WAV");
    mBrowser->SetFile("next");
    EXPECT_EQ(mBrowser->GetFilePath(), mFolder + "/Default.wav");
    mBrowser->SetFile("next");
    mBrowser->SetFile("next");
    EXPECT_EQ(mBrowser->GetFilePath(), mFolder + "/A.WAV");
    mBrowser->SetFile("prev");
    EXPECT_EQ(mBrowser->GetFilePath(), mFolder + "/b.wav");
}

TEST_F(MiniFileBrowserTest, DeleteAndOkRemovesTheCurrentFile)
{
    Choose("b");
    Choose("Delete");
    auto& popup = Find<jql::MessagePopup>("MessagePopup");
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.GetMessageText(), "Are you sure you want to remove this file?");
    Click(Find<ui::SmartComponent>("MessagePopup Buttons 1"));
    EXPECT_FALSE(fs::exists(mFolder + "/b.wav"));
    EXPECT_EQ(mBrowser->GetFilePath(), "");
    EXPECT_EQ(mBrowser->GetText(), "(none)");
    EXPECT_EQ(mPaths.back(), "");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Default", "A", "-", "Save as..."}));
}

TEST_F(MiniFileBrowserTest, DeleteAndCancelKeepsTheFile)
{
    Choose("A");
    Choose("Delete");
    Click(Find<ui::SmartComponent>("MessagePopup Buttons 2"));
    EXPECT_TRUE(fs::exists(mFolder + "/A.WAV"));
    EXPECT_EQ(mBrowser->GetFilePath(), mFolder + "/A.WAV");
}

TEST_F(MiniFileBrowserTest, AFileOutsideTheFolderIsNeverRemoved)
{
    const std::string outside = fs::path(mFolder).parent_path().string() + "/keep.wav";
    std::ofstream(outside) << "x";
    mBrowser->ApplyFilePath(outside);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Default", "A", "b", "-", "Save", "Save as..."}));
    // Even asked directly, the browser leaves it.
    mBrowser->OnDeleteSelected();
    Click(Find<ui::SmartComponent>("MessagePopup Buttons 1"));
    EXPECT_TRUE(fs::exists(outside));
}

TEST_F(MiniFileBrowserTest, SaveAsAnnouncesAFileOfTheFolder)
{
    Choose("Save as...");
    auto& input = Find<jql::TextInputPopup>("TextInputPopup");
    EXPECT_TRUE(input.isVisible());
    EXPECT_TRUE(mBrowser->AcceptSaveAsName("song", ".wav"));
    EXPECT_EQ(mSaved, std::vector<std::string>{mFolder + "/song.wav"});
    EXPECT_EQ(mBrowser->GetFilePath(), mFolder + "/song.wav");
}

TEST_F(MiniFileBrowserTest, SaveAsOverAnExistingFileAsksFirst)
{
    EXPECT_TRUE(mBrowser->AcceptSaveAsName("b", ".wav"));
    EXPECT_TRUE(mSaved.empty());
    auto& popup = Find<jql::MessagePopup>("MessagePopup");
    EXPECT_EQ(popup.GetMessageText(), "File 'b' already exists. Do you want to replace it?");
    Click(Find<ui::SmartComponent>("MessagePopup Buttons 1"));
    EXPECT_EQ(mSaved, std::vector<std::string>{mFolder + "/b.wav"});
}

TEST_F(MiniFileBrowserTest, SaveAsRefusesNamesThatLeadOutOfTheFolder)
{
    const std::string parent = fs::path(mFolder).parent_path().string();
    for (const std::string name :
         {"../x", "a/b", "a\\b", "a..b", "..", "x/../../y", "", " x", "x.", "CON", "nul", "con.txt"})
    {
        EXPECT_FALSE(mBrowser->AcceptSaveAsName(name, ".wav")) << name;
    }
    EXPECT_TRUE(mSaved.empty());
    EXPECT_FALSE(fs::exists(parent + "/x.wav"));
}

TEST_F(MiniFileBrowserTest, WrongFoldersStopTheBuild)
{
    const struct
    {
        const char* mFile;
        const char* mText;
    } cases[] = {
        {"bad-minibrowser-file-folder.xml", "popups.xml is not a directory."},
        {"bad-minibrowser-missing-folder.xml", "no-such-folder doesn't exist. Add create-if-doesnt-exist=\"1\""},
        {"bad-minibrowser-sub-node.xml", "MiniFileBrowser : invalid sub-node rename"},
    };
    for (const auto& c : cases)
    {
        auto root = std::make_unique<ui::SmartComponent>("other root");
        root->setSize(400, 300);
        ui::UIBuilder builder(&mPresets, &mMidi, root.get(), 0);
        EXPECT_FALSE(builder.BuildUI(DataFolder() + c.mFile, "", "", true, nullptr)) << c.mFile;
        EXPECT_NE(builder.GetBuildError().find(c.mText), std::string::npos) << builder.GetBuildError();
    }
}
using DataController = testsupport::DataController;
// The parameter of id 2 holds 16 bytes.
class DataGenerator : public testsupport::DataGenerator
{
public:
    DataGenerator() : testsupport::DataGenerator({{2u, 16}}) {}
};

TEST_F(MiniFileBrowserTest, ABoundBrowserFollowsItsParametersInsideItsFolderOnly)
{
    DataGenerator generator;
    ui::SShared& shared = mBuilder->GetShared();
    ui::IParameterControllerGenerator* saved = shared.mParamGenerator;
    shared.mParamGenerator = &generator;
    ui::ParametersAttributes declared;
    declared.mParamIds = {1, 2};
    declared.mParamTitles = {"file-path", "file-name"};
    std::vector<Entry> entries;
    entries.push_back({Entry::kFolder, mFolder, "", 0});
    jql::MiniFileBrowserControlled browser("Bound", std::move(entries), {".wav"}, "(none)", &shared, declared);
    shared.mParamGenerator = saved;
    ASSERT_EQ(generator.mMade.size(), 2u);
    DataController& path = *generator.mMade[0];
    DataController& name = *generator.mMade[1];

    // Selecting writes the path (its bytes exactly) and the widget follows;
    // the name goes into its 16 bytes, zero padded.
    browser.SelectFile(mFolder + "/b.wav");
    EXPECT_EQ(path.mBytes, mFolder + "/b.wav");
    EXPECT_EQ(browser.GetFilePath(), mFolder + "/b.wav");
    EXPECT_EQ(name.mBytes, std::string("b") + std::string(15, '\0'));

    // A path from the parameter outside the folder is refused: nothing moves.
    const int nameWrites = name.mWrites;
    for (const std::string& outside : {std::string("/etc/passwd"), mFolder + "/../x.wav", std::string("b.wav")})
    {
        path.SetData(outside, true);
        EXPECT_EQ(browser.GetFilePath(), mFolder + "/b.wav") << outside;
    }
    EXPECT_EQ(name.mWrites, nameWrites);
    // A file of the folder named by the parameter (a preset's) is taken.
    path.SetData(mFolder + "/A.WAV" + std::string(3, '\0'), true);
    EXPECT_EQ(browser.GetFilePath(), mFolder + "/A.WAV");
}
} // namespace
} // namespace dialogstest
