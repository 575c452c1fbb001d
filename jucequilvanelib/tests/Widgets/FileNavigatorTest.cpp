// The file navigator with a stand-in for the operating system's chooser: the
// chosen file's folder goes into the data parameter (256 bytes, zero padded)
// and comes back as the next start location, the signals carry the chosen
// paths, and a navigator without "param" writes nothing.

#include "ParamFixture.h"

#include "Utils/FileChoosers.h"
#include "widgets/files/FileNavigator.h"

#include <boost/any.hpp>

#include <cstring>

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::FileNavigator;

class FileNavigatorTest : public WidgetFixture
{
protected:
    FileNavigatorTest()
    {
        mFolder = juce::File::createTempFile("navigator");
        mFolder.createDirectory();
        mFile = mFolder.getChildFile("c.wav");
        mFile.replaceWithText("x");
        mOther = mFolder.getChildFile("d.wav");
        mOther.replaceWithText("y");
        Build("flex.xml");
    }
    ~FileNavigatorTest() override { mFolder.deleteRecursively(); }

    /** A navigator from the attributes; with `standIn` its chooser is the fixture's. */
    std::unique_ptr<FileNavigator> Make(const std::string& attributes, bool standIn = true)
    {
        mXml = "<file_navigator " + attributes + "/>";
        mDocument.parse<0>(mXml.data());
        auto made =
            FileNavigator::Create(mDocument.first_node(), "Nav", const_cast<ui::SShared&>(mBuilder->GetShared()));
        std::unique_ptr<FileNavigator> navigator(dynamic_cast<FileNavigator*>(made.release()));
        if (standIn)
            navigator->SetChooser([this](const FileNavigator::ChooserRequest& request) {
                mRequests.push_back(request);
                return mAnswer;
            });
        for (const char* name : {"FileChanged", "MultiFileChanged", "FolderChanged"})
        {
            ui::SignalInfo signal;
            EXPECT_TRUE(navigator->GetSignal(name, signal));
            boost::any_cast<ui::SignalOf<void(const std::string&)>*>(signal.mObject)
                ->connect(
                    [this, name](const std::string& text) { mSignals.push_back(std::string(name) + " " + text); });
        }
        ui::SignalInfo done;
        EXPECT_TRUE(navigator->GetSignal("FileChangedVoid", done));
        boost::any_cast<ui::SignalOf<void()>*>(done.mObject)->connect([this] { mSignals.push_back("void"); });
        return navigator;
    }
    std::string Path(const juce::File& file) const { return file.getFullPathName().toStdString(); }
    std::string StoredFolder(unsigned id)
    {
        const std::string& bytes = mBuilder->Controller(id)->mData;
        return std::string(bytes.c_str());
    }

    juce::File mFolder, mFile, mOther;
    std::string mXml;
    rapidxml::xml_document<> mDocument;
    std::vector<FileNavigator::ChooserRequest> mRequests;
    juce::Array<juce::File> mAnswer;
    std::vector<std::string> mSignals;
};

TEST_F(FileNavigatorTest, AChosenFileSetsTheFolderParameterAndTheSignals)
{
    auto navigator = Make("param=\"Data1\" wildcard=\"*.wav\"");
    mAnswer = {mFile};
    EXPECT_TRUE(navigator->OpenFileBrowser(true));
    ASSERT_EQ(mRequests.size(), 1u);
    EXPECT_EQ(mRequests[0].mTitle, "Please select a file to load...");
    EXPECT_EQ(mRequests[0].mPatterns, "*.wav");
    EXPECT_EQ(mRequests[0].mFlags, 5);
    EXPECT_EQ(mBuilder->Controller(kFirstData + 1)->mData.size(), FileNavigator::kFolderBlockSize);
    EXPECT_EQ(StoredFolder(kFirstData + 1), Path(mFolder));
    // The parameter's change makes the folder the next start location.
    EXPECT_EQ(navigator->GetCurrentLocation(), mFolder);
    EXPECT_EQ(mSignals, (std::vector<std::string>{"FileChanged " + Path(mFile), "void"}));
    EXPECT_EQ(navigator->GetCurrentPath(), Path(mFile));

    // A folder is not a file: nothing is emitted.
    mSignals.clear();
    mAnswer = {mFolder};
    EXPECT_FALSE(navigator->OpenFileBrowser(true));
    EXPECT_TRUE(mSignals.empty());
    EXPECT_EQ(navigator->GetCurrentPath(), Path(mFile));
    EXPECT_TRUE(navigator->OpenFolderBrowser(true));
    EXPECT_EQ(mRequests.back().mFlags, 9);
    EXPECT_EQ(mSignals, (std::vector<std::string>{"FolderChanged " + Path(mFolder), "void"}));

    // Cancelled: nothing.
    mSignals.clear();
    mAnswer.clear();
    EXPECT_FALSE(navigator->OpenFileBrowser(true));
    EXPECT_TRUE(mSignals.empty());
}

TEST_F(FileNavigatorTest, SeveralFilesAreJoinedAndAFolderAmongThemRefusesAll)
{
    auto navigator = Make("param=\"Data1\"");
    mAnswer = {mFile, mOther};
    EXPECT_TRUE(navigator->OpenMultiFileBrowser(true));
    EXPECT_EQ(mRequests.back().mFlags, 21);
    EXPECT_EQ(mSignals,
              (std::vector<std::string>{"MultiFileChanged " + Path(mFile) + ";" + Path(mOther) + ";", "void"}));
    mSignals.clear();
    mAnswer = {mFile, mFolder};
    EXPECT_FALSE(navigator->OpenMultiFileBrowser(true));
    EXPECT_TRUE(mSignals.empty());
}

TEST_F(FileNavigatorTest, TheFirstExistingDefaultPathIsUsedOnRequest)
{
    auto navigator = Make("param=\"Data1\" default-path=\"/no/such/folder\" default-path=\"" + Path(mFolder) + "\"");
    EXPECT_EQ(navigator->GetDefaultLocation(), mFolder);
    ui::SignalInfo slot;
    ASSERT_TRUE(navigator->GetSlot("UseDefaultPath", slot));
    auto use = boost::any_cast<ui::SlotFunction<void(int)>>(slot.mObject);
    use(1);
    EXPECT_EQ(navigator->GetStartLocation(), mFolder);
    use(-1);
    EXPECT_EQ(navigator->GetStartLocation(), juce::File::getSpecialLocation(juce::File::userHomeDirectory));
    // An empty parameter text does not move the current location.
    mBuilder->Controller(kFirstData + 1)->SetData(std::string(256, '\0'), true);
    EXPECT_EQ(navigator->GetCurrentLocation(), juce::File::getSpecialLocation(juce::File::userHomeDirectory));
}

TEST_F(FileNavigatorTest, WithoutParamNothingIsWritten)
{
    auto navigator = Make("");
    mCalls.clear();
    mAnswer = {mFile};
    EXPECT_TRUE(navigator->OpenFileBrowser(true));
    EXPECT_TRUE(mCalls.empty());
    EXPECT_EQ(mSignals.front(), "FileChanged " + Path(mFile));
}

// A test host cannot operate the modal dialog: the answers it hands the
// process come back from the navigator's own chooser, one per opening.
TEST_F(FileNavigatorTest, ItsOwnChooserGivesATestHostsAnswersInOrder)
{
    namespace FileChoosers = Quilvane::JuceQuilvaneLib::FileChoosers;
    auto navigator = Make("param=\"Data1\"", false);
    FileChoosers::AnswerNextWith({{Path(mFile)}, {}, {Path(mFile), Path(mOther)}});
    EXPECT_EQ(FileChoosers::AnswersLeft(), 3u);
    EXPECT_TRUE(navigator->OpenFileBrowser(true));
    // The empty answer is a cancelled chooser.
    EXPECT_FALSE(navigator->OpenFileBrowser(true));
    EXPECT_TRUE(navigator->OpenMultiFileBrowser(true));
    EXPECT_EQ(FileChoosers::AnswersLeft(), 0u);
    EXPECT_EQ(mSignals,
              (std::vector<std::string>{"FileChanged " + Path(mFile), "void",
                                        "MultiFileChanged " + Path(mFile) + ";" + Path(mOther) + ";", "void"}));
    EXPECT_EQ(StoredFolder(kFirstData + 1), Path(mFolder));
}

TEST(FileNavigatorBlocks, FoldersAreCutAndPadded)
{
    EXPECT_EQ(FileNavigator::ParentFolder("/a/b/c.wav"), "/a/b");
    EXPECT_EQ(FileNavigator::ParentFolder("/a//c.wav"), "/a");
    EXPECT_EQ(FileNavigator::ParentFolder("c.wav"), "");
    const std::string block = FileNavigator::FolderBlock("/a/b");
    EXPECT_EQ(block.size(), 256u);
    EXPECT_EQ(std::string(block.c_str()), "/a/b");
    EXPECT_EQ(block[4], '\0');
    const std::string longPath(300, 'x');
    EXPECT_EQ(FileNavigator::FolderBlock(longPath), std::string(256, 'x'));
}
} // namespace
