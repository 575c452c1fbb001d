// The file-system column browser on real files made with mkdir, touch and
// ln -s: what it lists, what a deletion may remove (checked with test -e),
// and the user-folder list it writes to the user's data folder (read back
// with jq).

#include "../GuiToolkitEnvironment.h"

#include "../DataParameterFake.h"
#include "CException.h"
#include "ExternalTool.h"
#include "DeclarativeUI/ITextInputPopup.h"
#include "MCBTestTemplates.h"
#include "MultiColumnBrowser/MCBFileBrowser.h"
#include "Preset/ISamplesManager.h"
#include "Resources.h"
#include "Utils/SShared.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace MCBFileBrowserTest
{
namespace lib = Quilvane::JuceQuilvaneLib;
namespace ui = lib::DeclarativeUI;
namespace fs = std::filesystem;
using lib::MCBFileBrowserTreeNode;
using lib::MCBTreeNode;
using testsupport::ShellQuote;

// Opens the deletion step itself to the tests.
class Browser : public lib::MCBFileBrowser
{
public:
    using MCBFileBrowser::DeleteItem;
    using MCBFileBrowser::MCBFileBrowser;
};

// The name question: what it was opened with, and its answer callback.
class NamePopup : public lib::ITextInputPopup
{
public:
    void Open(Validation validate, const std::string& initialText, const std::string& title,
              const std::string& /*titleIcon*/, int maxLength) override
    {
        mValidate = std::move(validate);
        mInitialText = initialText;
        mTitle = title;
        mMaxLength = maxLength;
    }
    Validation mValidate;
    std::string mInitialText;
    std::string mTitle;
    int mMaxLength = 0;
};

class FileBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        mFolder = fs::temp_directory_path() / ("mcb_file_browser_" + std::string(info->name()));
        fs::remove_all(mFolder);
        const std::string s = Q("res/Samples");
        ASSERT_EQ(testsupport::RunCommand("mkdir -p " + s + "/Loops " + s + "/.git " + s + "/Full " + s + "/EmptyDir " +
                                          Q("outside") + " " + Q("mine/Kits") + " && touch " + s + "/KICK.WAV " + s +
                                          "/notes.txt " + s + "/Loops/loop.aif " + s + "/.git/hidden.wav " + s +
                                          "/Full/a.wav " + Q("outside/inside.wav") + " " + Q("mine/Kits/snare.wav") +
                                          " && ln -s " + Q("outside") + " " + s + "/LinkDir && ln -s " + s +
                                          "/KICK.WAV " + s + "/Link.wav"),
                  0);
        if (const char* data = std::getenv("XDG_DATA_HOME"))
            mDataBefore = data;
        ::setenv("XDG_DATA_HOME", (mFolder / "data").c_str(), 1);
        mResourcesBefore = Quilvane::Resources::GetInstance()->GetResourcesFolder();
        Quilvane::Resources::GetInstance()->SetResourcesFolder((mFolder / "res").string());
    }
    void TearDown() override
    {
        mBrowser.reset();
        if (mDataBefore)
            ::setenv("XDG_DATA_HOME", mDataBefore->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        if (!mResourcesBefore.empty())
            Quilvane::Resources::GetInstance()->SetResourcesFolder(mResourcesBefore);
        fs::remove_all(mFolder);
    }

    std::string Q(const std::string& relative) const { return ShellQuote((mFolder / relative).string()); }
    bool Exists(const std::string& relative) const
    {
        return testsupport::RunCommand("test -e " + Q(relative) + " || test -L " + Q(relative)) == 0;
    }
    std::string ListFile() const { return (mFolder / "data/Quilvane/folders.json").string(); }
    std::string Jq(const std::string& filter) const
    {
        return testsupport::CommandOutput("jq -c " + ShellQuote(filter) + " " + ShellQuote(ListFile()) + " 2>&1");
    }

    void Open(const char* xml =
                  R"(<MCBFileBrowser uses-factory-user-path="false" root-folder="Samples" extensions=".wav;.aif")"
                  R"( user-folders-file="folders.json"/>)")
    {
        mXml = xml;
        mDocument.parse<0>(mXml.data());
        mBrowser = std::make_unique<Browser>(mDocument.first_node(), "Files", &mShared);
        mBrowser->SetMessagePopup(&mPopup);
        mTemplates.Attach(*mBrowser);
        mBrowser->RefreshData();
    }
    std::vector<std::string> FirstColumn() const
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; mBrowser->GetRoot() != nullptr && i < mBrowser->GetRoot()->GetChildCount(); ++i)
            names.emplace_back(mBrowser->GetRoot()->GetChild(i)->GetName());
        return names;
    }
    MCBTreeNode* NodeAt(const std::string& relative) const
    {
        const std::string wanted = (mFolder / relative).string();
        MCBTreeNode* found = nullptr;
        mBrowser->GetRoot()->Visit(found, [&](MCBTreeNode*& out, MCBTreeNode& node) {
            if (out == nullptr && node.GetParent() != nullptr && node.GetPath(false) == wanted)
                out = &node;
        });
        return found;
    }
    /** A node the disk scan never makes (links are not listed), under a first-column folder. */
    MCBTreeNode* Attach(MCBTreeNode& parent, const std::string& name, bool isLeaf)
    {
        auto node = std::make_unique<MCBFileBrowserTreeNode>(name, name, isLeaf);
        node->SetProtected(false);
        MCBTreeNode* raw = node.get();
        parent.AddChild(std::move(node));
        return raw;
    }

    /** A first-column entry the disk scan never makes: relocated, named by its full path. */
    MCBTreeNode* AttachFirstColumn(const std::string& relative, bool isLeaf)
    {
        const fs::path path = mFolder / relative;
        auto node = std::make_unique<MCBFileBrowserTreeNode>(path.filename().string(), path.string(), isLeaf);
        node->SetRelocated(true);
        node->SetProtected(false);
        MCBTreeNode* raw = node.get();
        mBrowser->GetRoot()->AddChild(std::move(node));
        return raw;
    }

    fs::path mFolder;
    std::optional<std::string> mDataBefore;
    std::string mResourcesBefore;
    ui::SShared mShared;
    std::string mXml;
    rapidxml::xml_document<> mDocument;
    MCBTestTemplates::Popup mPopup;
    MCBTestTemplates::Templates mTemplates{mShared};
    std::unique_ptr<Browser> mBrowser;
};

// What a browser tells the dispatcher that holds it: its signals, in order.
class SignalRecorder : public lib::IMCBBrowser::Listener
{
public:
    void OnBrowserSignal(lib::IMCBBrowser&, const std::string& signal, const std::string& value) override
    {
        mSignals.emplace_back(signal, value);
    }
    void OnBrowserClicked(lib::IMCBBrowser&) override {}
    void OnBrowserHideRequested(lib::IMCBBrowser&) override {}
    std::vector<std::pair<std::string, std::string>> mSignals;
};

/** The parameter a generator made for an id. */
testsupport::DataController& Made(testsupport::DataGenerator& generator, unsigned id)
{
    for (testsupport::DataController* controller : generator.mMade)
        if (controller->mId == id)
            return *controller;
    throw std::runtime_error("no parameter " + std::to_string(id));
}

TEST_F(FileBrowser, ListsAcceptedFilesAndFoldersButNoTextFilesDotFoldersOrLinks)
{
    Open();
    const std::string samples = (mFolder / "res/Samples").string();
    // Folders first, then files; the empty folder is dropped.
    EXPECT_EQ(FirstColumn(), (std::vector<std::string>{"Full", "Loops", "KICK.WAV"}));
    ASSERT_NE(NodeAt("res/Samples/Loops/loop.aif"), nullptr);
    EXPECT_TRUE(NodeAt("res/Samples/Loops/loop.aif")->IsLeaf());
    EXPECT_EQ(NodeAt("res/Samples/KICK.WAV")->GetDisplayName(), "KICK");
    for (const char* absent :
         {"res/Samples/notes.txt", "res/Samples/.git", "res/Samples/.git/hidden.wav", "res/Samples/LinkDir",
          "res/Samples/LinkDir/inside.wav", "res/Samples/Link.wav", "res/Samples/EmptyDir"})
        EXPECT_EQ(NodeAt(absent), nullptr) << absent;
}

TEST_F(FileBrowser, DeletesOnlyAFileOrAnEmptyFolderInsideItsRootAndNeverThroughALink)
{
    Open();
    MCBTreeNode* full = NodeAt("res/Samples/Full");
    ASSERT_NE(full, nullptr);
    struct Case
    {
        const char* what;
        std::function<MCBTreeNode*()> node;
        bool removed;
        std::vector<const char*> stays;
        std::vector<const char*> goes;
    };
    const std::vector<Case> cases{
        {"a folder with entries", [&] { return NodeAt("res/Samples/Full"); }, false, {"res/Samples/Full/a.wav"}, {}},
        {"a protected file",
         [&] {
             MCBTreeNode* node = NodeAt("res/Samples/Full/a.wav");
             node->SetProtected(true);
             return node;
         },
         false,
         {"res/Samples/Full/a.wav"},
         {}},
        {"a link to a folder outside",
         [&] { return AttachFirstColumn("res/Samples/LinkDir", false); },
         false,
         {"res/Samples/LinkDir", "outside", "outside/inside.wav"},
         {}},
        {"a file reached through that link",
         [&] { return Attach(*NodeAt("res/Samples/LinkDir"), "inside.wav", true); },
         false,
         {"outside/inside.wav"},
         {}},
        {"a file outside the root",
         [&] { return AttachFirstColumn("outside/inside.wav", true); },
         false,
         {"outside/inside.wav"},
         {}},
        {"a file",
         [&] { return NodeAt("res/Samples/KICK.WAV"); },
         true,
         {"res/Samples/Link.wav"},
         {"res/Samples/KICK.WAV"}},
        {"a file in a folder",
         [&] { return NodeAt("res/Samples/Loops/loop.aif"); },
         true,
         {"res/Samples/Loops"},
         {"res/Samples/Loops/loop.aif"}},
        {"the folder, now empty",
         [&] { return NodeAt("res/Samples/Loops"); },
         true,
         {"res/Samples"},
         {"res/Samples/Loops"}},
    };
    for (const Case& c : cases)
    {
        MCBTreeNode* node = c.node();
        ASSERT_NE(node, nullptr) << c.what;
        EXPECT_EQ(mBrowser->DeleteItem(node), c.removed) << c.what;
        for (const char* path : c.stays)
            EXPECT_TRUE(Exists(path)) << c.what << ": " << path;
        for (const char* path : c.goes)
            EXPECT_FALSE(Exists(path)) << c.what << ": " << path;
    }
}

TEST_F(FileBrowser, AnAddedUserFolderIsListedOnceAndRemovingItLeavesTheFolder)
{
    SKIP_WITHOUT_TOOL("jq");
    Open();
    const std::string mine = (mFolder / "mine").string();
    mBrowser->AddUserPath(mine);
    mBrowser->AddUserPath(mine + "/");
    mBrowser->AddUserPath((mFolder / "mine/Kits/..").string());
    EXPECT_EQ(Jq(R"(.["user-folders"])"), "[\"" + mine + "\"]\n");
    EXPECT_FALSE(mPopup.IsShowing());
    ASSERT_NE(NodeAt("mine"), nullptr);
    // Sorted in among the root's folders by its display name.
    EXPECT_EQ(FirstColumn(), (std::vector<std::string>{"Full", "Loops", mine, "KICK.WAV"}));
    auto* userFolder = dynamic_cast<MCBFileBrowserTreeNode*>(NodeAt("mine"));
    ASSERT_NE(userFolder, nullptr);
    EXPECT_TRUE(userFolder->mIsUserFolder);

    // Nothing inside a user folder is deleted, and the folder itself only leaves the list.
    EXPECT_FALSE(mBrowser->DeleteItem(NodeAt("mine/Kits/snare.wav")));
    EXPECT_TRUE(Exists("mine/Kits/snare.wav"));
    EXPECT_TRUE(mBrowser->DeleteItem(userFolder));
    EXPECT_EQ(Jq(R"(.["user-folders"])"), "[]\n");
    EXPECT_TRUE(Exists("mine/Kits/snare.wav"));
    mBrowser->RefreshData();
    EXPECT_EQ(NodeAt("mine"), nullptr);
}

TEST_F(FileBrowser, AFolderThatIsNoFolderAndAListThatCannotBeWrittenAreShown)
{
    Open();
    mBrowser->AddUserPath((mFolder / "res/Samples/KICK.WAV").string());
    EXPECT_TRUE(mPopup.IsShowing());
    EXPECT_EQ(mPopup.GetTitleText(), "User Folder Error");
    EXPECT_EQ(mPopup.GetMessageText(),
              "Hard drives cannot be added as a user folder.\nOnly folders containing audio files can be added.");
    EXPECT_TRUE(mBrowser->GetUserFolders().empty());
    mPopup.Hide();

    // The list's place is taken by a folder: the write fails, the user is told,
    // and the folder stays listed instead of vanishing at the next build.
    fs::create_directories(ListFile());
    mBrowser->AddUserPath((mFolder / "mine").string());
    EXPECT_TRUE(mPopup.IsShowing());
    EXPECT_EQ(mPopup.GetMessageText(), "Could not open user folder list JSON file folders.json for saving");
    mBrowser->RefreshData();
    EXPECT_EQ(mBrowser->GetUserFolders(), (std::vector<std::string>{(mFolder / "mine").string()}));
    EXPECT_NE(NodeAt("mine"), nullptr);
    EXPECT_EQ(mBrowser->GetUserFoldersFile(), fs::path(ListFile()));
}

std::string Contents(const fs::path& path)
{
    return testsupport::ReadFileBytes(path.string());
}

TEST_F(FileBrowser, SaveAsNamesANewFileInTheUserDirectoryAndAsksBeforeReplacing)
{
    ASSERT_EQ(testsupport::RunCommand("mkdir -p " + Q("res/Samples/Factory") + " " + Q("res/Samples/User") +
                                      " && touch " + Q("res/Samples/Factory/f.wav")),
              0);
    Open(R"(<MCBFileBrowser root-folder="Samples" extensions=".wav;.aif" uses-factory-user-path="true")"
         R"( create-user-directory="true"/>)");
    const fs::path userDirectory = mFolder / "res/Samples/User/User";
    EXPECT_EQ(fs::path(mBrowser->GetUserDirectory()).lexically_normal(), userDirectory);
    EXPECT_TRUE(Exists("res/Samples/User/User"));
    NamePopup names;
    mBrowser->SetTextInputPopup(&names);
    std::vector<std::string> saved;
    std::string written = "first";
    ui::SignalInfo info;
    ASSERT_TRUE(mBrowser->GetSignal("SaveFile", info));
    boost::any_cast<ui::SignalOf<void(const std::string&)>*>(info.mObject)->connect([&](const std::string& path) {
        saved.push_back(path);
        std::ofstream(path) << written;
    });

    mBrowser->SaveAs();
    EXPECT_EQ(names.mTitle, "Save As");
    EXPECT_EQ(names.mMaxLength, 32);
    ASSERT_TRUE(names.mValidate);
    for (const char* refused : {"", " Take", "Take.", "../Take", "a/b"})
        EXPECT_FALSE(names.mValidate(refused)) << refused;
    EXPECT_TRUE(saved.empty());

    EXPECT_TRUE(names.mValidate("Take 1"));
    const std::string take = (userDirectory / "Take 1.wav").string();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(fs::path(saved[0]).lexically_normal(), fs::path(take));
    EXPECT_EQ(Contents(take), "first");
    ASSERT_NE(mBrowser->GetRoot(), nullptr);
    EXPECT_FALSE(mPopup.IsShowing());

    // The same name again: a question first, and Cancel leaves the disk as it was.
    written = "second";
    EXPECT_TRUE(names.mValidate("Take 1"));
    EXPECT_TRUE(mPopup.IsShowing());
    EXPECT_EQ(mPopup.GetMessageText(), "File 'Take 1' already exists. Do you want to replace it?");
    EXPECT_EQ(mPopup.GetButtonLabel(0), "Ok");
    EXPECT_EQ(mPopup.GetButtonLabel(1), "Cancel");
    EXPECT_TRUE(mPopup.OnButtonClicked(1));
    EXPECT_EQ(saved.size(), 1u);
    EXPECT_EQ(Contents(take), "first");
    EXPECT_TRUE(names.mValidate("Take 1"));
    EXPECT_TRUE(mPopup.OnButtonClicked(0));
    EXPECT_EQ(saved.size(), 2u);
    EXPECT_EQ(Contents(take), "second");
}

TEST_F(FileBrowser, ColumnsSortFactoryFirstUserLastFoldersBeforeFilesInNaturalOrder)
{
    const std::string s = Q("res/Drums");
    ASSERT_EQ(testsupport::RunCommand("mkdir -p " + s + "/Factory/User " + s + "/Factory/Factory " + s +
                                      "/Factory/Zeta " + s + "/User && touch " + s + "/Factory/User/u.wav " + s +
                                      "/Factory/Factory/f.wav " + s + "/Factory/Zeta/z.wav " + s +
                                      "/Factory/Alpha.wav " + s + "/User/'Kit 2.wav' " + s + "/User/'kit 10.wav' " + s +
                                      "/User/'Kit 1.wav' " + s + "/User/Snare.old.wav"),
              0);
    // Without the attribute a root folder holds a Factory and a User folder too.
    Open(R"(<MCBFileBrowser root-folder="Drums" extensions=".wav"/>)");
    EXPECT_EQ(mBrowser->GetRootFolders(), (std::vector<std::string>{"Drums/Factory", "Drums/User"}));
    Open(R"(<MCBFileBrowser root-folder="Drums" uses-factory-user-path="true" extensions=".wav"/>)");
    EXPECT_EQ(mBrowser->GetRootFolders(), (std::vector<std::string>{"Drums/Factory", "Drums/User"}));
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < mBrowser->GetRoot()->GetChildCount(); ++i)
        shown.push_back(mBrowser->GetRoot()->GetChild(i)->GetDisplayName());
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Factory", "Zeta", "Alpha", "Kit 1", "Kit 2", "kit 10", "Snare.old", "User"}));
    // A folder under a Factory folder is protected, and everything in it.
    EXPECT_TRUE(NodeAt("res/Drums/Factory/Factory/f.wav")->IsProtected());
    EXPECT_FALSE(NodeAt("res/Drums/User/Snare.old.wav")->IsProtected());
}

TEST_F(FileBrowser, LegacyWildcardsGiveTheExtensions)
{
    Open(R"(<MCBFileBrowser uses-factory-user-path="false" root-folder="Samples" wildcards="*.wav;aif;*"/>)");
    EXPECT_EQ(mBrowser->GetExtensions(), (std::vector<std::string>{".wav", ""}));
    EXPECT_EQ(FirstColumn(), (std::vector<std::string>{"Full", "KICK.WAV"})); // Loops holds only an .aif
}

TEST_F(FileBrowser, ChoosingAFileSignalsItsPathAndRemovingAUserFolderAsksFirst)
{
    SignalRecorder recorder;
    Open();
    mBrowser->AddUserPath((mFolder / "mine").string());
    mBrowser->SetListener(&recorder);
    const std::string snare = (mFolder / "mine/Kits/snare.wav").string();
    mBrowser->SelectNode(NodeAt("mine/Kits/snare.wav"), false, false);
    EXPECT_EQ(recorder.mSignals,
              (std::vector<std::pair<std::string, std::string>>{{"ParentItemNameChanged", "Kits"},
                                                                {"FirstColumnItemNameChanged", "mine"},
                                                                {"ItemNameChanged", "snare"},
                                                                {"ItemPathChanged", snare}}));

    // Inside a user folder nothing is offered for deletion; the folder itself is only dropped from the list.
    mBrowser->DeleteItemWithConfirmation(NodeAt("mine/Kits/snare.wav"));
    EXPECT_FALSE(mPopup.IsShowing());
    mBrowser->DeleteItemWithConfirmation(NodeAt("mine"));
    ASSERT_TRUE(mPopup.IsShowing());
    EXPECT_EQ(mPopup.GetTitleText(), "Remove Folder");
    EXPECT_EQ(mPopup.GetMessageText(),
              "Are you sure you want to remove this folder (it will not be deleted from the disk) ?");
    EXPECT_TRUE(mPopup.OnButtonClicked(1));
    EXPECT_EQ(mBrowser->GetUserFolders().size(), 1u);
    mBrowser->DeleteItemWithConfirmation(NodeAt("mine"));
    EXPECT_TRUE(mPopup.OnButtonClicked(0));
    EXPECT_TRUE(mBrowser->GetUserFolders().empty());
    EXPECT_EQ(NodeAt("mine"), nullptr);
    EXPECT_TRUE(Exists("mine/Kits/snare.wav"));
}

TEST_F(FileBrowser, TheDefaultItemIsTheBoundPathOrNameElseTheFirstFile)
{
    const std::string samples = (mFolder / "res/Samples").string();
    struct Case
    {
        const char* what;
        const char* xml;
        std::string bound; // the first parameter's text
        std::string selected;
        bool fallback;
    };
    const std::vector<Case> cases{
        {"a bound path",
         R"(<MCBFileBrowser uses-factory-user-path="false" root-folder="Samples" extensions=".wav;.aif">)"
         R"(<params param="1" title="selected-item"/></MCBFileBrowser>)",
         samples + "//Loops/loop.aif" + std::string(4, '\0'), samples + "/Loops/loop.aif", false},
        {"an unknown path",
         R"(<MCBFileBrowser uses-factory-user-path="false" root-folder="Samples" extensions=".wav;.aif">)"
         R"(<params param="1" title="selected-item"/></MCBFileBrowser>)",
         samples + "/gone.wav", samples + "/Full/a.wav", true},
        {"an empty path and a default item",
         R"(<MCBFileBrowser uses-factory-user-path="false" root-folder="Samples" extensions=".wav;.aif" default-item="Samples/KICK.WAV">)"
         R"(<params param="1" title="selected-item"/></MCBFileBrowser>)",
         "", samples + "/KICK.WAV", false},
        {"a bound name",
         R"(<MCBFileBrowser uses-factory-user-path="false" root-folder="Samples" extensions=".wav;.aif">)"
         R"(<params param="1" title="selected-item-name"/></MCBFileBrowser>)",
         "loop", samples + "/Loops/loop.aif", false},
        {"nothing bound",
         R"(<MCBFileBrowser uses-factory-user-path="false" root-folder="Samples" extensions=".wav;.aif"/>)", "",
         samples + "/Full/a.wav", true},
    };
    for (const Case& c : cases)
    {
        testsupport::DataGenerator generator;
        mShared.mParamGenerator = &generator;
        mXml = c.xml;
        mDocument.clear();
        mDocument.parse<0>(mXml.data());
        mBrowser = std::make_unique<Browser>(mDocument.first_node(), "Files", &mShared);
        mShared.mParamGenerator = nullptr;
        for (testsupport::DataController* controller : generator.mMade)
            if (controller->mId == 1)
                controller->mBytes = c.bound;
        mTemplates.Attach(*mBrowser);
        mBrowser->RefreshData();
        ASSERT_NE(mBrowser->GetSelectedNode(), nullptr) << c.what;
        EXPECT_EQ(mBrowser->GetSelectedNode()->GetPath(false), c.selected) << c.what;
        EXPECT_EQ(mBrowser->IsFallback(), c.fallback) << c.what;
        mBrowser.reset();
    }
    // Nothing bound and a default item: the root itself, nothing below it chosen.
    Open(
        R"(<MCBFileBrowser uses-factory-user-path="false" root-folder="Samples" extensions=".wav;.aif" default-item="Samples/KICK.WAV"/>)");
    EXPECT_EQ(mBrowser->GetSelectedNode(), mBrowser->GetRoot());
}

TEST_F(FileBrowser, OverTheSamplesFolderTheFactoryAndUserRootsLieUnderIt)
{
    const std::string s = Q("samples");
    ASSERT_EQ(testsupport::RunCommand("mkdir -p " + s + "/Factory/Keys/Pianos " + s + "/User/Keys && touch " + s +
                                      "/Factory/Keys/Pianos/Grand.sfz " + s + "/User/Keys/Mine.sfz " + s +
                                      "/User/Keys/Mine.wav " + Q("mine/Kits/Kit.sfz")),
              0);
    MCBTestTemplates::Samples samples((mFolder / "samples").string());
    mShared.mSamplesManager = static_cast<lib::ISamplesManager*>(&samples);
    Open(R"(<MCBFileBrowser root-folder="Keys" uses-sample-folder="true" uses-factory-user-path="true")"
         R"( extensions=".sfz" user-folders-file="folders.json" create-user-directory="true"/>)");
    mShared.mSamplesManager = nullptr;
    EXPECT_EQ(mBrowser->GetBaseFolder(), (mFolder / "samples").string() + "/");
    EXPECT_EQ(mBrowser->GetRootFolders(), (std::vector<std::string>{"Factory/Keys", "User/Keys"}));
    EXPECT_EQ(fs::path(mBrowser->GetUserDirectory()).lexically_normal(), mFolder / "samples/User/Keys/User");
    mBrowser->AddUserPath((mFolder / "mine").string());
    EXPECT_EQ(FirstColumn(), (std::vector<std::string>{(mFolder / "mine").string(), "Pianos", "Mine.sfz"}));
    EXPECT_NE(NodeAt("samples/Factory/Keys/Pianos/Grand.sfz"), nullptr);
    EXPECT_EQ(NodeAt("samples/User/Keys/Mine.wav"), nullptr);
    EXPECT_NE(NodeAt("mine/Kits/Kit.sfz"), nullptr);
    EXPECT_EQ(NodeAt("mine/Kits/snare.wav"), nullptr);
}

TEST_F(FileBrowser, ANewBoundPathSelectsItsFileAndSignalsItOnceElseItsName)
{
    const std::string samples = (mFolder / "res/Samples").string();
    testsupport::DataGenerator generator;
    mShared.mParamGenerator = &generator;
    Open(
        R"(<MCBFileBrowser uses-factory-user-path="false" root-folder="Samples" extensions=".wav;.aif" pre-selection="false">)"
        R"(<params param="1" title="selected-item"/></MCBFileBrowser>)");
    mShared.mParamGenerator = nullptr;
    testsupport::DataController& path = Made(generator, 1);
    SignalRecorder recorder;
    mBrowser->SetListener(&recorder);
    using Signals = std::vector<std::pair<std::string, std::string>>;

    // Another view names a file: it is selected, and the signals carry its path and names.
    path.SetData(samples + "/Loops/loop.aif", true);
    ASSERT_NE(mBrowser->GetSelectedNode(), nullptr);
    EXPECT_EQ(mBrowser->GetSelectedNode()->GetPath(false), samples + "/Loops/loop.aif");
    EXPECT_EQ(recorder.mSignals, (Signals{{"ItemPathChanged", samples + "/Loops/loop.aif"},
                                          {"ItemNameChanged", "loop"},
                                          {"ParentItemNameChanged", "Loops"},
                                          {"FirstColumnItemNameChanged", "Loops"}}));

    // A path the tree does not hold: the first file, and only the name the path would show.
    recorder.mSignals.clear();
    path.SetData(samples + "/Gone/Old Take.wav", true);
    EXPECT_TRUE(mBrowser->IsFallback());
    EXPECT_EQ(mBrowser->GetSelectedNode()->GetPath(false), samples + "/Full/a.wav");
    EXPECT_EQ(recorder.mSignals, (Signals{{"ItemPathChanged", ""},
                                          {"ItemNameChanged", "Old Take"},
                                          {"ParentItemNameChanged", ""},
                                          {"FirstColumnItemNameChanged", ""}}));

    // A file chosen in the browser writes its path, which the browser does not read back as a new one.
    recorder.mSignals.clear();
    const int writes = path.mWrites;
    mBrowser->SelectNode(NodeAt("res/Samples/KICK.WAV"), false, false);
    EXPECT_EQ(path.mWrites, writes + 1);
    EXPECT_EQ(path.mBytes, samples + "/KICK.WAV");
    ASSERT_EQ(recorder.mSignals.size(), 4u);
    EXPECT_EQ(recorder.mSignals.front().first, "ParentItemNameChanged");
}

TEST_F(FileBrowser, AnEmptyBoundPathSelectsThePlaceholderEntry)
{
    testsupport::DataGenerator generator;
    mShared.mParamGenerator = &generator;
    Open(
        R"(<MCBFileBrowser uses-factory-user-path="false" root-folder="Samples" extensions=".wav;.aif" dummy-item="None">)"
        R"(<params param="1" title="selected-item"/></MCBFileBrowser>)");
    mShared.mParamGenerator = nullptr;
    ASSERT_NE(mBrowser->GetSelectedNode(), nullptr);
    EXPECT_TRUE(mBrowser->GetSelectedNode()->IsDummy());
    EXPECT_EQ(mBrowser->GetSelectedNode()->GetDisplayName(), "None");
    EXPECT_FALSE(mBrowser->IsFallback());
    // Listed among the files of the first column, and choosing it writes an empty path.
    testsupport::DataController& path = Made(generator, 1);
    path.mBytes = "x";
    mBrowser->SelectNode(mBrowser->GetSelectedNode(), false, false);
    EXPECT_EQ(path.mBytes, "");
}

TEST_F(FileBrowser, SavingWithOnlyANameBoundWritesTheNameAndSelectsTheSavedFile)
{
    ASSERT_EQ(testsupport::RunCommand("mkdir -p " + Q("res/Samples/Factory") + " " + Q("res/Samples/User") +
                                      " && touch " + Q("res/Samples/Factory/f.wav")),
              0);
    testsupport::DataGenerator generator(std::map<unsigned, int>{{2, 8}});
    mShared.mParamGenerator = &generator;
    Open(R"(<MCBFileBrowser root-folder="Samples" extensions=".wav" uses-factory-user-path="true")"
         R"( create-user-directory="true"><params param="2" title="selected-item-name"/></MCBFileBrowser>)");
    mShared.mParamGenerator = nullptr;
    testsupport::DataController& name = Made(generator, 2);
    NamePopup names;
    mBrowser->SetTextInputPopup(&names);
    ui::SignalInfo info;
    ASSERT_TRUE(mBrowser->GetSignal("SaveFile", info));
    boost::any_cast<ui::SignalOf<void(const std::string&)>*>(info.mObject)->connect([&](const std::string& path) {
        std::ofstream(path) << "take";
    });
    mBrowser->SaveAs();
    ASSERT_TRUE(names.mValidate);
    EXPECT_TRUE(names.mValidate("Take 2"));
    EXPECT_EQ(name.mBytes, "Take 2");
    ASSERT_NE(mBrowser->GetSelectedNode(), nullptr);
    EXPECT_EQ(mBrowser->GetSelectedNode()->GetDisplayName(), "Take 2");
    // The name is cut to the parameter's size.
    EXPECT_TRUE(names.mValidate("A Longer Take"));
    EXPECT_EQ(name.mBytes, "A Longer");
}

TEST_F(FileBrowser, AttributeMistakesFailTheBuild)
{
    for (const char* xml : {"<MCBFileBrowser uses-factory-user-path=\"false\" extensions=\".wav\"/>",
                            "<MCBFileBrowser uses-factory-user-path=\"false\" root-folder=\"Samples\" "
                            "extensions=\".wav\" wildcards=\"*.wav\"/>"})
    {
        mXml = xml;
        rapidxml::xml_document<> document;
        document.parse<0>(mXml.data());
        EXPECT_THROW(Browser(document.first_node(), "Files", &mShared), Quilvane::CException) << xml;
    }
}
} // namespace MCBFileBrowserTest
