// The sample browsers built from GUI XML over a sample root made on disk: the
// folder explorer opens the folders it had open after its tree is rebuilt
// and logs a folder it cannot list, keeping its rows; a
// delete or an import that fails shows the loading-failed popup naming the
// file while the lists keep showing the disk; an imported instrument loads
// where it lies, its folder joining the bank file; removing a row in folder
// mode only edits the bank file; the first generation lists every bank in one
// list and steps across banks; in their scroll containers the lists take
// their rows' height, so the wheel reaches the last of many rows, and a click
// on the loaded row loads nothing again.

#include "../../Builder/ActionsTestSupport.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "Preset/ISamplesManager.h"
#include "SampleBrowser/NewSampleBrowser.h"
#include "SampleBrowser/SampleLibrary.h"
#include "widgets/layout/ZoomableComponent.h"

#include "LogLinesCapture.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace samplebrowserwidgetstest
{
namespace fs = std::filesystem;
namespace jql = Quilvane::JuceQuilvaneLib;
using namespace buildertest;

::testing::Environment* const kToolkit = ::testing::AddGlobalTestEnvironment(new guitest::ToolkitEnvironment);

class RootFolder : public jql::ISamplesManager
{
public:
    std::vector<std::int32_t> GetSampleIds() const override { return {}; }
    std::vector<std::string> GetFileExtensions() const override { return {".wav", ".sfz"}; }
    std::string GetSamplesFolder() const override { return mFolder; }
    std::int32_t SetSamplePath(const std::string&, std::int32_t, bool) override { return 0; }
    std::string mFolder;
};

void Touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "RIFF";
}

class SampleBrowserWidgets : public ActionsFixture
{
protected:
    SampleBrowserWidgets()
        : mScratch(testsupport::FreshScratchFolder("sample-browser-widgets")), mRootFolder(mScratch + "/Samples")
    {
        Touch(mRootFolder + "/Factory/Keys/Drums/Kicks/kick.wav");
        Touch(mRootFolder + "/Factory/Keys/Drums/snare.wav");
        Touch(mRootFolder + "/Factory/Keys/Piano/piano.sfz");
        Touch(mRootFolder + "/Factory/Keys/keys.sfz");
        Touch(mRootFolder + "/Factory/Pads/pad.wav");
        Touch(mRootFolder + "/User/Mine/mine.wav");
        Touch(mScratch + "/Elsewhere/Strings/strings.sfz");
        Touch(mScratch + "/Elsewhere/Strings/violin.wav");
        mSamples.mFolder = mRootFolder;
        MakeParamBuilder();
        for (const auto& [name, id] : {std::pair<const char*, unsigned>{"Path", 40},
                                       {"OldPath", 41},
                                       {"SlotPath1", 42},
                                       {"SlotPath2", 43},
                                       {"ScrolledPath", 44},
                                       {"IgnoringPath", 45},
                                       {"UnlitPath", 46}})
        {
            FakeParameter& path = Builder().AddParameter(name, id, {});
            path.mHoldsData = true;
        }
        // The slot shown is the editor's own parameter: an internal one, whose
        // id has bit 31 set.
        Builder().AddParameter("Slot", kSlot, {"Slot 1", "Slot 2"});
        Shared().mSamplesManager = &mSamples;
        EXPECT_TRUE(mBuilder->BuildUI(DataFolder() + "browser.xml", "", "", true, nullptr))
            << mBuilder->GetBuildError();
    }

    jql::NewSampleBrowser& Browser(const std::string& name = "Instrument")
    {
        return dynamic_cast<jql::NewSampleBrowser&>(*mBuilder->FindComponent(name));
    }
    jql::IMessagePopup& Popup() { return dynamic_cast<jql::IMessagePopup&>(*mBuilder->FindComponent("MessagePopup")); }
    std::string Path(unsigned id) const
    {
        const auto& data = Builder().mParameters.at(id)->mData;
        return std::string(data.begin(), data.end());
    }
    const ParamBuilder& Builder() const { return static_cast<const ParamBuilder&>(*mBuilder); }
    using ActionsFixture::Builder;

    /** The rows of a list: each as its indentation (two spaces a level) and text. */
    static std::vector<std::string> Rows(const jql::SampleBrowserList& list)
    {
        std::vector<std::string> rows;
        for (std::size_t i = 0; i < list.GetRowCount(); ++i)
            rows.push_back(std::string(2 * static_cast<std::size_t>(list.GetRow(i)->GetDepth()), ' ') +
                           list.GetRow(i)->GetRowText());
        return rows;
    }
    static const jql::SampleBrowserItem& Row(const jql::SampleBrowserList& list, const std::string& text)
    {
        for (std::size_t i = 0; i < list.GetRowCount(); ++i)
            if (list.GetRow(i)->GetRowText() == text)
                return *list.GetRow(i);
        throw std::runtime_error("no row " + text);
    }
    static void RunMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil(50); }

    /** Puts the root on the (virtual) display, so that pointer events reach
        whatever component lies under them. */
    void ShowRoot()
    {
        mRoot->setTopLeftPosition(0, 0);
        mRoot->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        mRoot->setVisible(true);
        RunMessages();
    }
    /** A press and release at a point of the root, through its window. */
    void ClickAt(juce::Point<int> at)
    {
        juce::ComponentPeer& peer = *mRoot->getPeer();
        const juce::Point<float> point = at.toFloat();
        mTime += 1000;
        peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, point,
                              juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                              juce::MouseInputSource::defaultOrientation, mTime);
        mTime += 20;
        peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, point, {},
                              juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                              mTime);
    }
    /** One notch of the wheel towards the end, at a point of the root. */
    void WheelDownAt(juce::Point<int> at)
    {
        juce::MouseWheelDetails wheel{};
        wheel.deltaY = -0.5f;
        mTime += 50;
        mRoot->getPeer()->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), mTime, wheel);
    }
    /** The area of the root where the container shows its content. */
    juce::Rectangle<int> VisibleArea(jql::ZoomableComponent& box) const
    {
        juce::Viewport& viewport = box.GetViewport();
        return mRoot->getLocalArea(&viewport, juce::Rectangle<int>(viewport.getViewWidth(), viewport.getViewHeight()));
    }
    juce::Point<int> CentreInRoot(const juce::Component& component) const
    {
        return mRoot->getLocalPoint(&component, component.getLocalBounds().getCentre());
    }

    static constexpr unsigned kSlot = 0x80000010u;
    std::string mScratch;
    std::string mRootFolder;
    RootFolder mSamples;
    std::int64_t mTime = juce::Time::currentTimeMillis();
};

TEST_F(SampleBrowserWidgets, AChosenSampleGoesToTheSlotShown)
{
    jql::NewSampleBrowser& browser = Browser("Slots");
    const std::string kick = mRootFolder + "/Factory/Keys/Drums/Kicks/kick.wav";
    Builder().mParameters.at(kSlot)->Set(1.0f);
    browser.AddSample(kick);
    EXPECT_EQ(Path(42), "") << "slot 1 is not shown";
    EXPECT_NE(Path(43), "") << "slot 2 is shown";
    Builder().mParameters.at(kSlot)->Set(0.0f);
    browser.AddSample(mRootFolder + "/Factory/Pads/pad.wav");
    EXPECT_NE(Path(42), "");
    EXPECT_NE(Path(42), Path(43));
}

TEST_F(SampleBrowserWidgets, TheExplorerOpensItsFoldersAgainAfterARebuild)
{
    jql::NewSampleBrowser& browser = Browser();
    jql::SampleList& list = *browser.GetSampleList();
    browser.UpdateLists(true, true);
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"Drums", "Piano", "keys"}));
    list.SelectItem(Row(list, "Drums"), false);
    list.SelectItem(Row(list, "Kicks"), false);
    EXPECT_EQ(dynamic_cast<jql::SampleFolderExplorer&>(list).GetOpenFolderChain(),
              (std::vector<std::string>{"Drums", "Kicks"}));
    const std::vector<std::string> open{"Drums", "  Kicks", "    kick", "  snare", "Piano", "keys"};
    EXPECT_EQ(Rows(list), open);
    browser.UpdateLists(true, true);
    EXPECT_EQ(Rows(list), open);
    // Closing a folder takes its rows and those of the folders open in it.
    list.SelectItem(Row(list, "Drums"), false);
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"Drums", "Piano", "keys"}));

    // A folder gone from the disk since it was listed: its opening is logged
    // and adds nothing; the rows listed stay.
    const std::string piano = mRootFolder + "/Factory/Keys/Piano";
    fs::remove_all(piano);
    Touch(piano);
    testsupport::LogLinesCapture log({"sample"});
    list.SelectItem(Row(list, "Piano"), false);
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"Drums", "Piano", "keys"}));
    EXPECT_EQ(log.LinesWith("Cannot list the samples of " + piano).size(), 1u);

    // A sample row loads its file into the slot; the name follows.
    list.SelectItem(Row(list, "keys"), true);
    EXPECT_EQ(Path(40), mRootFolder + "/Factory/Keys/keys.sfz");
    EXPECT_EQ(browser.GetLoadedPath(), mRootFolder + "/Factory/Keys/keys.sfz");
}

// Free instruments come one folder each: the explorer's next and previous
// step into the folders, in the order its tree shows them (a folder's
// sub-folders before its own files), across the banks.
TEST_F(SampleBrowserWidgets, TheExplorersNextAndPreviousStepIntoItsFolders)
{
    jql::NewSampleBrowser& browser = Browser();
    browser.UpdateLists(true, true);
    const std::string keys = mRootFolder + "/Factory/Keys";
    const std::vector<std::string> order{keys + "/Drums/Kicks/kick.wav", keys + "/Drums/snare.wav",
                                         keys + "/Piano/piano.sfz", keys + "/keys.sfz",
                                         mRootFolder + "/Factory/Pads/pad.wav"};
    for (const std::string& expected : order)
    {
        browser.LoadRelative(1);
        EXPECT_EQ(Path(40), expected);
    }
    for (auto expected = order.rbegin() + 1; expected != order.rend(); ++expected)
    {
        browser.LoadRelative(-1);
        EXPECT_EQ(Path(40), *expected);
    }
}

TEST_F(SampleBrowserWidgets, AFailedDeleteOrCopyShowsThePopupNamingTheFileAndTheListsShowTheDisk)
{
    jql::NewSampleBrowser& browser = Browser("Old");
    // A link in the user's bank to a file outside the root is refused.
    Touch(mScratch + "/outside.wav");
    fs::create_symlink(mScratch + "/outside.wav", mRootFolder + "/User/Mine/link.wav");
    browser.OnBankSelected("Mine", false);
    const std::string link = mRootFolder + "/User/Mine/link.wav";
    browser.OnSampleDeleted(link);
    RunMessages();
    EXPECT_TRUE(Popup().IsShowing());
    EXPECT_EQ(Popup().GetTitleText(), "Loading failed");
    EXPECT_NE(Popup().GetMessageText().find(link), std::string::npos) << Popup().GetMessageText();
    EXPECT_TRUE(fs::exists(mScratch + "/outside.wav"));
    EXPECT_TRUE(fs::is_symlink(link));
    // Nor is it listed: what a link reaches outside the bank is not the library's.
    EXPECT_EQ(Rows(*browser.GetSampleList()), (std::vector<std::string>{"mine"}));

    // A file that cannot be copied: the popup names it, nothing is listed for it.
    Popup().Hide();
    const std::string missing = mScratch + "/missing.wav";
    browser.AddSample(missing);
    EXPECT_TRUE(Popup().IsShowing());
    EXPECT_NE(Popup().GetMessageText().find(missing), std::string::npos) << Popup().GetMessageText();
    EXPECT_EQ(Rows(*browser.GetSampleList()), (std::vector<std::string>{"mine"}));
    EXPECT_EQ(Path(41), "");

    // A delete that succeeds is seen once the posted rebuild has run.
    Popup().Hide();
    browser.OnSampleDeleted(mRootFolder + "/User/Mine/mine.wav");
    RunMessages();
    EXPECT_FALSE(Popup().IsShowing());
    EXPECT_FALSE(fs::exists(mRootFolder + "/User/Mine/mine.wav"));
    EXPECT_TRUE(Rows(*browser.GetSampleList()).empty());
}

TEST_F(SampleBrowserWidgets, AnImportedInstrumentLoadsWhereItLies)
{
    jql::NewSampleBrowser& browser = Browser();
    const std::string instrument = mScratch + "/Elsewhere/Strings/strings.sfz";
    browser.AddSample(instrument);
    EXPECT_EQ(Path(40), instrument);
    EXPECT_EQ(jql::SampleLibrary::ReadBankFile(mRootFolder),
              (std::vector<std::string>{mScratch + "/Elsewhere/Strings"}));
    // Nothing was copied into the user's banks.
    for (const auto& entry : fs::recursive_directory_iterator(mRootFolder + "/User"))
        EXPECT_NE(entry.path().filename(), "strings.sfz");
    EXPECT_TRUE(browser.IsShowingFolders());
    EXPECT_EQ(browser.GetShownBank(), mScratch + "/Elsewhere/Strings");
    EXPECT_EQ(Rows(*browser.GetSampleList()), (std::vector<std::string>{"strings", "violin"}));
    // The same folder again is listed once.
    browser.AddFolder(mScratch + "/Elsewhere/Strings");
    EXPECT_EQ(jql::SampleLibrary::ReadBankFile(mRootFolder).size(), 1u);
}

TEST_F(SampleBrowserWidgets, RemovingARowInFolderModeOnlyEditsTheBankFile)
{
    jql::NewSampleBrowser& browser = Browser();
    const std::string folder = mScratch + "/Elsewhere/Strings";
    browser.AddFolder(folder);
    ASSERT_TRUE(browser.IsShowingFolders());
    jql::SampleBankList& banks = *browser.GetCurrentBankList();
    EXPECT_EQ(Rows(banks), (std::vector<std::string>{"My Samples", "Mine", "Strings"}));
    // A user bank is no row of the bank file: it has no remove button.
    EXPECT_FALSE(banks.IsRemovable(Row(banks, "Mine")));
    ASSERT_TRUE(banks.IsRemovable(Row(banks, "Strings")));
    banks.AskRemoval(Row(banks, "Strings"));
    ASSERT_TRUE(Popup().IsShowing());
    Popup().OnButtonClicked(0);
    RunMessages();
    EXPECT_TRUE(jql::SampleLibrary::ReadBankFile(mRootFolder).empty());
    EXPECT_TRUE(fs::exists(folder + "/strings.sfz"));
    EXPECT_TRUE(fs::exists(folder + "/violin.wav"));
    EXPECT_EQ(Rows(*browser.GetCurrentBankList()), (std::vector<std::string>{"My Samples", "Mine"}));

    // A sample row of a shown folder goes nowhere on the disk either.
    browser.AddFolder(folder);
    browser.OnSampleDeleted(folder + "/violin.wav");
    RunMessages();
    EXPECT_TRUE(fs::exists(folder + "/violin.wav"));
    EXPECT_EQ(jql::SampleLibrary::ReadBankFile(mRootFolder), (std::vector<std::string>{folder}));
}

TEST_F(SampleBrowserWidgets, TheBankListsLeaveOutTheIgnoredBanksAndAskBeforeARemoval)
{
    // "ignore-banks" names folders split at ",": an empty name hides nothing,
    // a blank is part of a name, so " Mine" hides the folder " Mine" only.
    Touch(mRootFolder + "/User/ Mine/blank.wav");
    Touch(mRootFolder + "/User/Nothing/n.wav");
    jql::NewSampleBrowser& browser = Browser("Ignoring");
    auto& factory = *dynamic_cast<jql::SampleBankList*>(browser.FindChild("Ignoring_FactoryBankList", true));
    auto& user = *dynamic_cast<jql::SampleBankList*>(browser.FindChild("Ignoring_UserBankList", true));
    browser.ViewFactoryBankList(1);
    browser.UpdateLists(true, true);
    EXPECT_EQ(Rows(factory), (std::vector<std::string>{"Keys"}));
    browser.ViewFactoryBankList(0);
    browser.UpdateLists(true, true);
    EXPECT_EQ(Rows(user), (std::vector<std::string>{"My Samples", "Mine"}));
    // Every other list shows them all: the first generation's one list too.
    Browser("Old").UpdateLists(true, true);
    EXPECT_EQ(Rows(*Browser("Old").GetCurrentBankList()),
              (std::vector<std::string>{"Keys", "Pads", "My Samples", " Mine", "Mine", "Nothing"}));

    // The removal question names the bank's contents by the list's
    // "sample-type"; the first generation's has a blank before its question
    // mark. It is what the popup asks.
    EXPECT_EQ(factory.GetDeleteMessage(Row(factory, "Keys")),
              "Are you sure you want to delete bank Keys? All presets using waves coming from this bank will be "
              "affected.\nIf any waves of this bank were used in the current preset, they will be removed from "
              "their slots.");
    jql::SampleBankList& old = *Browser("Old").GetCurrentBankList();
    EXPECT_EQ(old.GetDeleteMessage(Row(old, "Mine")),
              "Are you sure you want to delete bank Mine ? All presets using samples coming from this bank will be "
              "affected.\nIf any samples of this bank were used in the current preset, they will be removed from "
              "their slots.");
    // A folder of the bank file only leaves the list: its question says so.
    browser.AddFolder(mScratch + "/Elsewhere/Strings");
    ASSERT_TRUE(browser.IsShowingFolders());
    jql::SampleBankList& folders = *browser.GetCurrentBankList();
    folders.AskRemoval(Row(folders, "Strings"));
    ASSERT_TRUE(Popup().IsShowing());
    EXPECT_EQ(Popup().GetMessageText(),
              "Remove the folder " + mScratch + "/Elsewhere/Strings from the list? Its files stay on the disk.");
    Popup().OnButtonClicked(1);
}

TEST_F(SampleBrowserWidgets, TheLineUnderTheLastRowTakesTheLoadedTextColourWhileTheLastRowIsLoaded)
{
    // With a border of 2 the lists draw a line along the top of every row and
    // one under the last: faint text colour, or the loaded text colour (red)
    // under a loaded last row unless "highlight-last-line" is false.
    Touch(mRootFolder + "/User/Mine/a.wav");
    Touch(mRootFolder + "/User/Mine/b.wav");
    const auto lineUnderLastRow = [](const jql::SampleBrowserList& list) {
        const juce::Image image =
            const_cast<jql::SampleBrowserList&>(list).createComponentSnapshot(list.getLocalBounds(), true, 1.0f);
        const juce::Rectangle<int> last = list.GetRow(list.GetRowCount() - 1)->getBounds();
        const juce::Rectangle<int> second = list.GetRow(1)->getBounds();
        return std::vector<juce::Colour>{image.getPixelAt(last.getX() + 10, last.getBottom()),
                                         image.getPixelAt(last.getX() + 10, last.getBottom() + 1),
                                         image.getPixelAt(last.getX() + 10, last.getBottom() + 2),
                                         image.getPixelAt(second.getX() + 10, second.getY())};
    };
    const juce::Colour red{0xFFFF0000}, faint{juce::Colour(0xFF00FF00).withAlpha(static_cast<juce::uint8>(0x1A))};
    const juce::Colour none{};
    const struct
    {
        const char* browser;
        const char* loaded;
        std::vector<juce::Colour> expected;
    } cases[] = {
        {"Ignoring", "mine", {red, red, none, faint}},
        {"Ignoring", "a", {faint, faint, none, faint}},
        {"Unlit", "mine", {faint, faint, none, faint}},
    };
    for (const auto& c : cases)
    {
        jql::NewSampleBrowser& browser = Browser(c.browser);
        browser.OnBankSelected("Mine", false);
        jql::SampleBrowserList& list = *browser.GetSampleList();
        ASSERT_EQ(Rows(list), (std::vector<std::string>{"a", "b", "mine"})) << c.browser;
        ASSERT_TRUE(list.MarkItem(c.loaded, false));
        const std::vector<juce::Colour> seen = lineUnderLastRow(list);
        for (std::size_t i = 0; i < seen.size(); ++i)
        {
            // A faint pixel comes back from its premultiplied form a little off.
            const auto near = [](juce::uint8 a, juce::uint8 b) { return std::abs(int(a) - int(b)) <= 12; };
            const juce::Colour& want = c.expected[i];
            EXPECT_TRUE(seen[i].getAlpha() == want.getAlpha() &&
                        (want.getAlpha() == 0 ||
                         (near(seen[i].getRed(), want.getRed()) && near(seen[i].getGreen(), want.getGreen()) &&
                          near(seen[i].getBlue(), want.getBlue()))))
                << c.browser << " " << c.loaded << " pixel " << i << ": " << seen[i].toDisplayString(true);
        }
    }
}

TEST_F(SampleBrowserWidgets, TheFirstGenerationListsEveryBankAndStepsAcrossThem)
{
    jql::NewSampleBrowser& browser = Browser("Old");
    browser.UpdateLists(true, true);
    EXPECT_EQ(Rows(*browser.GetCurrentBankList()), (std::vector<std::string>{"Keys", "Pads", "My Samples", "Mine"}));
    // Keys holds no WAV at its top level: next goes to Pads, then wraps past
    // the empty default bank to Mine and back to Pads.
    browser.LoadRelative(1);
    EXPECT_EQ(Path(41), mRootFolder + "/Factory/Pads/pad.wav");
    browser.LoadRelative(1);
    EXPECT_EQ(Path(41), mRootFolder + "/User/Mine/mine.wav");
    browser.LoadRelative(1);
    EXPECT_EQ(Path(41), mRootFolder + "/Factory/Pads/pad.wav");
    browser.LoadRelative(-1);
    EXPECT_EQ(Path(41), mRootFolder + "/User/Mine/mine.wav");
}

TEST_F(SampleBrowserWidgets, TheWheelReachesTheLastOfManySamplesAndAClickOnTheLoadedRowLoadsNothing)
{
    for (int i = 0; i < 60; ++i)
        Touch(mRootFolder + "/User/Many/take" + std::to_string(100 + i).substr(1) + ".wav");
    ShowRoot();
    jql::NewSampleBrowser& browser = Browser("Scrolled");
    browser.Show();
    browser.OnBankSelected("Many", false);
    RunMessages();
    jql::SampleList& list = *browser.GetSampleList();
    ASSERT_EQ(list.GetRowCount(), 60u);
    jql::ZoomableComponent* box = list.GetScrollContainer();
    ASSERT_NE(box, nullptr) << "the list is the attached component of its container";
    const jql::SampleBrowserItem& last = *list.GetRow(59);
    ASSERT_EQ(last.GetRowText(), "take59");
    // The list takes its rows' height and one empty row below them; the
    // container shows a part of it.
    EXPECT_EQ(list.getHeight(), last.getBottom() + last.getHeight());
    EXPECT_GT(list.getHeight(), 5 * box->getHeight());
    EXPECT_FALSE(VisibleArea(*box).contains(CentreInRoot(last)));

    // The wheel over the list scrolls it down to its last row.
    const juce::Point<int> over = VisibleArea(*box).getCentre();
    for (int i = 0; i < 400 && !VisibleArea(*box).contains(CentreInRoot(last)); ++i)
        WheelDownAt(over);
    ASSERT_TRUE(VisibleArea(*box).contains(CentreInRoot(last)));
    EXPECT_EQ(mRoot->getComponentAt(CentreInRoot(last)), &last);

    FakeParameter& path = *Builder().mParameters.at(44);
    ClickAt(CentreInRoot(last));
    EXPECT_EQ(Path(44), mRootFolder + "/User/Many/take59.wav");
    EXPECT_EQ(list.GetIndex(true), 59);
    // The loaded row again: nothing is loaded, nothing written.
    const int writes = path.mDataWrites;
    ClickAt(CentreInRoot(*list.GetRow(59)));
    EXPECT_EQ(path.mDataWrites, writes);
    EXPECT_EQ(Path(44), mRootFolder + "/User/Many/take59.wav");
    // Another row loads its file.
    ClickAt(CentreInRoot(*list.GetRow(58)));
    EXPECT_EQ(Path(44), mRootFolder + "/User/Many/take58.wav");
    EXPECT_GT(path.mDataWrites, writes);

    // Shown again from the top, the list brings its loaded row into view.
    box->GetViewport().setViewPosition(0, 0);
    ASSERT_FALSE(VisibleArea(*box).contains(CentreInRoot(*list.GetRow(58))));
    browser.Hide();
    browser.Show();
    const jql::SampleBrowserItem& loaded = *list.GetRow(static_cast<std::size_t>(list.GetIndex(true)));
    EXPECT_EQ(loaded.GetRowText(), "take58");
    EXPECT_TRUE(VisibleArea(*box).contains(mRoot->getLocalArea(&list, loaded.getBounds())))
        << "the loaded row lies wholly inside the visible area";

    // The bank lists show and hide together with their containers: the
    // hidden one's container takes no clicks over the shown one.
    jql::SampleBankList& factory =
        *dynamic_cast<jql::SampleBankList*>(browser.FindChild("Scrolled_FactoryBankList", true));
    ASSERT_NE(factory.GetScrollContainer(), nullptr);
    browser.ViewFactoryBankList(1);
    ASSERT_EQ(browser.GetCurrentBankList(), &factory);
    EXPECT_TRUE(factory.GetScrollContainer()->isVisible());
    jql::SampleBankList& user = *dynamic_cast<jql::SampleBankList*>(browser.FindChild("Scrolled_UserBankList", true));
    EXPECT_FALSE(user.GetScrollContainer()->isVisible());
    RunMessages();
    ASSERT_GE(factory.GetRowCount(), 2u);
    const jql::SampleBrowserItem& pads = Row(factory, "Pads");
    EXPECT_EQ(mRoot->getComponentAt(CentreInRoot(pads)), &pads);
    ClickAt(CentreInRoot(pads));
    EXPECT_EQ(browser.GetShownBank(), "Pads");
}

TEST_F(SampleBrowserWidgets, TheLoadedRowTakesTheSelectedColoursWhichTheListsSlotsChange)
{
    jql::NewSampleBrowser& browser = Browser("Scrolled");
    browser.Show();
    jql::SampleBankList& banks = *browser.GetCurrentBankList();
    ASSERT_EQ(Rows(banks), (std::vector<std::string>{"Keys", "Pads"}));
    ASSERT_EQ(banks.GetIndex(true), 0) << "the default bank is the loaded row";
    // The sizes: rows 12 px narrower than the list, 4 px apart.
    const jql::SampleBrowserItem& keys = *banks.GetRow(0);
    const jql::SampleBrowserItem& pads = *banks.GetRow(1);
    EXPECT_EQ(keys.getBounds(), juce::Rectangle<int>(0, 0, banks.getWidth() - 12, 20));
    EXPECT_EQ(pads.getY(), 24);
    EXPECT_FLOAT_EQ(banks.GetRowStyle().mFontSize, 17.0f);

    // The loaded row's fill and border, as drawn.
    const auto pixel = [](const jql::SampleBrowserItem& row, int x, int y) {
        auto& drawn = const_cast<jql::SampleBrowserItem&>(row);
        return drawn.createComponentSnapshot(drawn.getLocalBounds(), false).getPixelAt(x, y).getARGB();
    };
    EXPECT_EQ(pixel(keys, 0, 0), 0xFF445566u) << "border";
    EXPECT_EQ(pixel(keys, keys.getWidth() - 3, 3), 0xFF778899u) << "fill";
    EXPECT_NE(pixel(pads, pads.getWidth() - 3, 3), 0xFF778899u);
    EXPECT_EQ(banks.GetRowStyle().mTextMarked.getARGB(), 0xFF112233u);

    // The three slots change the colours; a text that names no colour changes nothing.
    const auto call = [&banks](const char* slot, const std::string& text) {
        CallSlot<void(const std::string&)>(banks, slot, text);
    };
    call("SetBgColorSelected", "0xFF00FF00");
    call("SetBorderColorSelected", "0xFFFF0000");
    call("SetTextColorSelected", "0xFF0000FF");
    EXPECT_EQ(pixel(keys, keys.getWidth() - 3, 3), 0xFF00FF00u);
    EXPECT_EQ(pixel(keys, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(banks.GetRowStyle().mTextMarked.getARGB(), 0xFF0000FFu);
    testsupport::LogLinesCapture log({"gui"});
    call("SetBgColorSelected", "no colour at all");
    EXPECT_EQ(banks.GetRowStyle().mMarked.getARGB(), 0xFF00FF00u);
    EXPECT_EQ(log.LinesWith("SetBgColorSelected").size(), 1u);
}

/** A row's part as (name, glyph), or "none". */
std::string PartOf(const jql::SampleBrowserItem& row, const jql::SampleRowGlyph* part)
{
    return part == nullptr ? std::string("none") : part->getName().toStdString() + " " + part->GetGlyph();
}

// The rows' icons of the icon font: a bank's logo is the factory or the
// user bank glyph, a folder's and a sample's those of the list ("folder-icon",
// "sample-icon", by default U+E9F2 and U+EA16); rows of shown folders have the
// explorer's icon and a folder's arrow instead (drawn in the folder marker's
// place, pointing at the name when closed and down when open), and no remove
// button;
// "display-icon" false shows none. A removable row's remove button (U+EA0A)
// shows while the pointer is over the row. The glyphs are drawn, left of the
// text. The first generation's rows show the factory bank logo only.
TEST_F(SampleBrowserWidgets, RowsShowTheirIconsAndTheirRemoveButtonUnderThePointer)
{
    const std::string sampleGlyph = "\xEE\xA8\x96", folderGlyph = "\xEE\xA7\xB2";
    jql::NewSampleBrowser& browser = Browser();
    browser.UpdateLists(true, true);
    const jql::SampleBrowserItem& keys = Row(*browser.GetCurrentBankList(), "Keys");
    EXPECT_EQ(PartOf(keys, keys.GetLogo()), "Keys_Logo \xEE\xA4\x80") << "the factory bank glyph";
    EXPECT_EQ(PartOf(keys, keys.GetRemoveButton()), "none") << "a factory row stays";
    const jql::SampleList& samples = *browser.GetSampleList();
    EXPECT_EQ(PartOf(Row(samples, "Drums"), Row(samples, "Drums").GetLogo()), "Drums_Logo " + folderGlyph);
    EXPECT_EQ(PartOf(Row(samples, "keys"), Row(samples, "keys").GetLogo()), "keys_Logo " + sampleGlyph);
    EXPECT_EQ(PartOf(Row(samples, "keys"), Row(samples, "keys").GetExplorerIcon()), "none");

    // Shown folders: user bank rows and the explorer's icons.
    Touch(mScratch + "/Elsewhere/Strings/Sections/cello.wav");
    browser.AddFolder(mScratch + "/Elsewhere/Strings");
    ASSERT_TRUE(browser.IsShowingFolders());
    jql::SampleBankList& banks = *browser.GetCurrentBankList();
    const jql::SampleBrowserItem& strings = Row(banks, "Strings");
    EXPECT_EQ(PartOf(strings, strings.GetLogo()), "Strings_Logo \xEE\xAA\x82") << "the user bank glyph";
    ASSERT_NE(strings.GetRemoveButton(), nullptr);
    EXPECT_EQ(PartOf(strings, strings.GetRemoveButton()), "Strings_Remove \xEE\xA8\x8A");
    EXPECT_FALSE(strings.GetRemoveButton()->isVisible()) << "away from the pointer";
    EXPECT_EQ(strings.GetRemoveButton()->getBounds(), juce::Rectangle<int>(strings.getWidth() - strings.getHeight(), 0,
                                                                           strings.getHeight(), strings.getHeight()));
    EXPECT_EQ(PartOf(Row(banks, "Mine"), Row(banks, "Mine").GetRemoveButton()), "none");
    const jql::SampleBrowserItem& sections = Row(*browser.GetSampleList(), "Sections");
    const jql::SampleBrowserItem& violin = Row(*browser.GetSampleList(), "violin");
    EXPECT_EQ(PartOf(sections, sections.GetExplorerIcon()), "Sections_ExplorerIcon " + folderGlyph);
    EXPECT_EQ(PartOf(sections, sections.GetFolderIcon()), "Sections_FolderIcon ");
    EXPECT_EQ(PartOf(violin, violin.GetExplorerIcon()), "violin_ExplorerIcon " + sampleGlyph);
    EXPECT_EQ(PartOf(violin, violin.GetFolderIcon()), "violin_FolderIcon ");
    const int h = sections.getHeight();
    EXPECT_EQ(sections.GetExplorerIcon()->getBounds(), juce::Rectangle<int>(h / 2, 0, h, h));
    EXPECT_EQ(violin.GetExplorerIcon()->getBounds(), juce::Rectangle<int>(0, 0, h, h));
    for (const jql::SampleBrowserItem* row : {&sections, &violin})
    {
        EXPECT_EQ(row->GetLogo(), nullptr);
        EXPECT_EQ(row->GetRemoveButton(), nullptr) << "no remove button beside the explorer's icons";
    }

    // The pointer over the row shows its remove button, which is drawn; away, it goes.
    ShowRoot();
    const auto drawnIn = [](const jql::SampleBrowserItem& row, juce::Rectangle<int> box) {
        auto& drawn = const_cast<jql::SampleBrowserItem&>(row);
        const juce::Image image = drawn.createComponentSnapshot(drawn.getLocalBounds(), true);
        const juce::Colour ground = image.getPixelAt(box.getX() + 1, box.getY() + 1);
        int count = 0;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                count += image.getPixelAt(x, y) != ground ? 1 : 0;
        return count;
    };
    const juce::Rectangle<int> remove = strings.GetRemoveButton()->getBounds();
    const int idle = drawnIn(strings, remove);
    const auto moveTo = [this](juce::Point<int> at) {
        mTime += 50;
        mRoot->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), {},
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, mTime);
        RunMessages();
    };
    moveTo(CentreInRoot(strings));
    EXPECT_TRUE(strings.GetRemoveButton()->isVisible());
    EXPECT_GT(drawnIn(strings, remove), idle + 10) << "the remove glyph is drawn under the pointer";
    moveTo({mRoot->getWidth() - 2, mRoot->getHeight() - 2});
    EXPECT_FALSE(strings.GetRemoveButton()->isVisible());
    // A folder's arrow: drawn in the marker's place, left of its folder icon,
    // pointing right while closed (more of it in its left half) and down once
    // open (more of it in its upper half).
    const juce::Rectangle<int> marker(0, 0, h / 2, h);
    const auto halves = [&](const jql::SampleBrowserItem& row, bool upper) {
        const juce::Rectangle<int> box = marker.reduced(1);
        return upper ? std::pair{drawnIn(row, box.withHeight(box.getHeight() / 2)),
                                 drawnIn(row, box.withTrimmedTop(box.getHeight() / 2))}
                     : std::pair{drawnIn(row, box.withWidth(box.getWidth() / 2)),
                                 drawnIn(row, box.withTrimmedLeft(box.getWidth() / 2))};
    };
    const auto [closedLeft, closedRight] = halves(sections, false);
    EXPECT_GT(closedLeft, closedRight + 2) << "closed: the arrow points at the name";
    EXPECT_FALSE(sections.IsExpanded());
    const_cast<jql::SampleList&>(*browser.GetSampleList()).SelectItem(sections, false);
    const jql::SampleBrowserItem& opened = Row(*browser.GetSampleList(), "Sections");
    ASSERT_TRUE(opened.IsExpanded());
    const auto [openTop, openBottom] = halves(opened, true);
    EXPECT_GT(openTop, openBottom + 2) << "open: the arrow points down at its rows";
    // The logo's glyph is drawn, and the text starts past it.
    const juce::Rectangle<int> logo = strings.GetLogo()->getBounds();
    EXPECT_GT(drawnIn(strings, logo.reduced(logo.getWidth() / 5)), 10);
    EXPECT_GE(strings.GetTextX(), logo.getCentreX() + static_cast<int>(strings.GetLogo()->GetGlyphSize() / 2.0f));

    // The first generation: a logo on the factory banks only, no explorer icons.
    jql::NewSampleBrowser& old = Browser("Old");
    old.UpdateLists(true, true);
    const jql::SampleBankList& oldBanks = *old.GetCurrentBankList();
    EXPECT_EQ(PartOf(Row(oldBanks, "Keys"), Row(oldBanks, "Keys").GetLogo()), "Keys_Logo \xEE\xA4\x80");
    EXPECT_EQ(Row(oldBanks, "Mine").GetLogo(), nullptr);
    EXPECT_EQ(Row(oldBanks, "Mine").GetRemoveButton(), nullptr);

    // The list's attributes: no icons, or glyphs of its own.
    jql::NewSampleBrowser& scrolled = Browser("Scrolled");
    scrolled.Show();
    const jql::SampleBrowserItem& plain = *scrolled.GetCurrentBankList()->GetRow(0);
    EXPECT_EQ(plain.GetLogo(), nullptr) << "display-icon false";
    const jql::SampleBrowserItem& drums = Row(*scrolled.GetSampleList(), "Drums");
    EXPECT_EQ(PartOf(drums, drums.GetLogo()), "Drums_Logo \xEE\xA9\x86") << "folder-icon";
}

TEST_F(SampleBrowserWidgets, AListOutsideAScrollContainerOrWithoutThePopupFailsTheBuild)
{
    const struct
    {
        const char* mFile;
        const char* mError;
    } cases[] = {{"unscrolled.xml", "Parent of SampleBrowserList \"Loose Banks\" should be a zoomablecomponent"},
                 {"nopopup.xml", "Mandatory component MessagePopup not found"}};
    for (const auto& c : cases)
    {
        MakeParamBuilder();
        Shared().mSamplesManager = &mSamples;
        EXPECT_FALSE(mBuilder->BuildUI(DataFolder() + c.mFile, "", "", true, nullptr)) << c.mFile;
        EXPECT_NE(mBuilder->GetBuildError().find(c.mError), std::string::npos)
            << c.mFile << ": " << mBuilder->GetBuildError();
    }
}
} // namespace samplebrowserwidgetstest
