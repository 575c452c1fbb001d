// The file column browser built by the GUI builder from fixture GUI XML, over
// a scratch samples folder made with mkdir and touch, in a window on a virtual
// X server: its columns list the ".sfz" files and a user folder (read from the
// window's pixels), and a file clicked with real pointer events is chosen and
// signalled with its path.

#include "../GuiToolkitEnvironment.h"

#include "BareXServer.h"
#include "BuilderTestSupport.h"
#include "ExternalTool.h"
#include "MCBTestTemplates.h"
#include "ScratchFolder.h"

#include "DeclarativeUI/UIBuilder.h"
#include "MultiColumnBrowser/MCBBrowserListContainer.h"
#include "MultiColumnBrowser/MCBFileBrowser.h"
#include "Utils/SShared.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace MCBFileBrowserScreenTest
{
namespace lib = Quilvane::JuceQuilvaneLib;
namespace ui = lib::DeclarativeUI;
using testsupport::ShellQuote;

constexpr juce::uint32 kEntry = 0xFF000000u;
constexpr juce::uint32 kChosen = 0xFF00C000u;
constexpr int kRowH = 20;
constexpr int kColumnW = 160;

const char* const kGui = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <components w="320" h="120">
    <MCBFileBrowser title="Files" x="0" y="0" w="320" h="120" root-folder="Keys" uses-sample-folder="true"
                    uses-factory-user-path="true" extensions=".sfz" user-folders-file="folders.json"
                    zoomable-component="Files View" list-container="Files Row" item-template="Files Item"
                    animation-duration-ms="0" close-on-click="false">
      <zoomablecomponent title="Files View" x="0" y="0" w="320" h="120" attached_comp="Files Row" zooming="false"
                         button-combos="false">
        <smartcomponent title="Files Row" x="0" y="0" w="320" h="120">
          <MCBBrowserlistcontainer title="Files First" x="0" y="0" w="160" h="120"/>
          <MCBBrowserlistcontainer title="Files Second" x="160" y="0" w="160" h="120"/>
        </smartcomponent>
      </zoomablecomponent>
      <MCBBrowsertextitem title="Files Item" x="0" y="0" w="160" h="20" text-fontsize="13" text-justify="l"
                          text-color="FFFFFFFF" text-color-active="FFFFFFFF" bg-color="FF000000"
                          bg-active-color="FF00C000"/>
    </MCBFileBrowser>
  </components>
</rootnode>
)";

class FileBrowserScreen : public ::testing::Test
{
protected:
    FileBrowserScreen() : mFolder(testsupport::FreshScratchFolder("mcb-file-browser-screen")) {}
    void SetUp() override
    {
        const std::string s = ShellQuote(mFolder + "/samples");
        ASSERT_EQ(testsupport::RunCommand("mkdir -p " + s + "/Factory/Keys " + s + "/User/Keys " +
                                          ShellQuote(mFolder + "/mine") + " && touch " + s +
                                          "/Factory/Keys/Grand.sfz " + s + "/User/Keys/Mine.sfz " + s +
                                          "/User/Keys/Mine.wav " + ShellQuote(mFolder + "/mine/Kit.sfz")),
                  0);
        if (const char* data = std::getenv("XDG_DATA_HOME"))
            mDataBefore = data;
        ::setenv("XDG_DATA_HOME", (mFolder + "/data").c_str(), 1);
        std::ofstream(mFolder + "/gui.xml") << kGui;
    }
    void TearDown() override
    {
        if (mRoot != nullptr)
            mRoot->removeFromDesktop();
        mBuilder.reset();
        mRoot.reset();
        if (mDataBefore)
            ::setenv("XDG_DATA_HOME", mDataBefore->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    static void Pump(int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }

    /** The GUI built and shown in a window, the browser opened as its slot opens it. */
    lib::MCBFileBrowser& Build()
    {
        testsupport::CreateWindowManagerAtoms();
        mRoot = std::make_unique<ui::SmartComponent>("root");
        mRoot->setSize(320, 120);
        mBuilder = std::make_unique<ui::UIBuilder>(&mPresets, &mMidi, mRoot.get(), 0);
        mBuilder->GetShared().mSamplesManager = static_cast<lib::ISamplesManager*>(&mSamples);
        EXPECT_TRUE(mBuilder->BuildUI(mFolder + "/gui.xml", "", "", true, nullptr)) << mBuilder->GetBuildError();
        auto* browser = dynamic_cast<lib::MCBFileBrowser*>(mBuilder->FindComponent("Files"));
        if (browser == nullptr)
            throw std::runtime_error("no file browser built");
        mRoot->addToDesktop(0);
        mRoot->setVisible(true);
        Pump(50);
        return *browser;
    }

    juce::Image Shot()
    {
        Pump(30);
        return mRoot->createComponentSnapshot(mRoot->getLocalBounds());
    }

    /** Pixels of the text colour in a row of a column (the entries' white text). */
    static int TextPixels(const juce::Image& shot, int column, int row)
    {
        int count = 0;
        for (int y = row * kRowH + 2; y < (row + 1) * kRowH - 2; ++y)
            for (int x = column * kColumnW + 2; x < (column + 1) * kColumnW - 2; ++x)
            {
                const juce::Colour c = shot.getPixelAt(x, y);
                if (c.getRed() > 180 && c.getGreen() > 180 && c.getBlue() > 180)
                    ++count;
            }
        return count;
    }
    /** The background of a row, beside its text. */
    static juce::uint32 Background(const juce::Image& shot, int column, int row)
    {
        return shot.getPixelAt((column + 1) * kColumnW - 4, row * kRowH + kRowH / 2).getARGB();
    }

    void Click(int column, int row)
    {
        const juce::Point<float> at(static_cast<float>(column * kColumnW + 40),
                                    static_cast<float>(row * kRowH + kRowH / 2));
        const juce::ModifierKeys none;
        const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
        juce::int64 time = juce::Time::currentTimeMillis();
        for (const juce::ModifierKeys& mods : {none, left, none})
            mRoot->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                               juce::MouseInputSource::defaultPressure,
                                               juce::MouseInputSource::defaultOrientation, time += 300);
    }

    std::string mFolder;
    std::optional<std::string> mDataBefore;
    MCBTestTemplates::Samples mSamples{mFolder + "/samples"};
    buildertest::FakePresetManager mPresets;
    buildertest::FakeMidiLayout mMidi;
    std::unique_ptr<ui::SmartComponent> mRoot;
    std::unique_ptr<ui::UIBuilder> mBuilder;
};

TEST_F(FileBrowserScreen, TheColumnsListTheSfzFilesAndAUserFolderAndAClickedFileIsSignalledWithItsPath)
{
    lib::MCBFileBrowser& browser = Build();
    std::vector<std::string> paths;
    ui::SignalInfo info;
    ASSERT_TRUE(browser.GetSignal("ItemPathChanged", info));
    boost::any_cast<ui::SignalOf<void(const std::string&)>*>(info.mObject)->connect([&](const std::string& path) {
        paths.push_back(path);
    });
    browser.AddUserPath(mFolder + "/mine");
    browser.Show();
    const juce::Image open = Shot();
    if (auto out = juce::File(mFolder + "/open.png").createOutputStream())
        juce::PNGImageFormat().writeImageToStream(open, *out);

    // The first column: the user folder (chosen: its file is the first one), then the two .sfz files of
    // the Factory and User roots merged; not the .wav. The second column: the user folder's file.
    const std::vector<std::string> first{"mine", "Grand", "Mine"};
    for (std::size_t row = 0; row < first.size(); ++row)
    {
        EXPECT_EQ(browser.GetItemInfo(0, row).mText, first[row]) << row;
        EXPECT_GT(TextPixels(open, 0, static_cast<int>(row)), 20) << "first column, row " << row;
    }
    EXPECT_EQ(Background(open, 0, 0), kChosen);
    EXPECT_EQ(Background(open, 0, 1), kEntry);
    EXPECT_EQ(Background(open, 0, 2), kEntry);
    EXPECT_EQ(TextPixels(open, 0, 3), 0) << "no fourth entry";
    EXPECT_EQ(browser.GetItemInfo(1, 0).mText, "Kit");
    EXPECT_GT(TextPixels(open, 1, 0), 20);
    EXPECT_EQ(Background(open, 1, 0), kChosen);
    EXPECT_EQ(TextPixels(open, 1, 1), 0);

    // A click on the User root's file chooses it: its row turns to the chosen colour, the user
    // folder's row goes back, and the path is signalled.
    Click(0, 2);
    const juce::Image chosen = Shot();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.back(), mFolder + "/samples/User/Keys/Mine.sfz");
    EXPECT_EQ(Background(chosen, 0, 2), kChosen);
    EXPECT_EQ(Background(chosen, 0, 0), kEntry);
    if (auto out = juce::File(mFolder + "/chosen.png").createOutputStream())
        juce::PNGImageFormat().writeImageToStream(chosen, *out);
}
} // namespace MCBFileBrowserScreenTest
