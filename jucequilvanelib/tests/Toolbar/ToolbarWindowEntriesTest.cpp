// The window and authoring entries of the preset toolbar's settings menu, read
// back from the menu of a toolbar built in a GUI of two resolutions: the zoom
// entries with their shortcut hints, the resolutions and themes with the
// current one ticked, the sound-designer mode switch, the NKS2 viewer and the
// debug window.

#include "PresetToolbarTestSupport.h"
#include "ToolbarMenuLines.h"

#include "DeclarativeUI/UIBuilder.h"

#include "ExternalTool.h"

#include <cstdlib>
#include <fstream>

using namespace toolbartest;

namespace
{
/** The entries of the sub-menu of that name ("---" for a separator), ticked ones marked. */
std::vector<std::string> SubMenuOf(const juce::PopupMenu& menu, const std::string& name)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().text.toStdString() == name && it.getItem().subMenu != nullptr)
        {
            std::vector<std::string> entries;
            for (juce::PopupMenu::MenuItemIterator sub(*it.getItem().subMenu); sub.next();)
                entries.push_back(sub.getItem().isSeparator
                                      ? "---"
                                      : sub.getItem().text.toStdString() + (sub.getItem().isTicked ? " (ticked)" : ""));
            return entries;
        }
    return {};
}

class ToolbarWindowEntries : public ToolbarFixture
{
protected:
    void SetUp() override
    {
        // The mode marker files live in a data folder of the test's own.
        mDataHomeFolder = std::make_unique<OwnDataHome>(mFolder);
        mDataHome = mDataHomeFolder->Folder();
        ASSERT_TRUE(Build("toolbar-resolutions.xml")) << mBuilder->GetBuildError();
        LoadRow(3);
    }
    void TearDown() override
    {
        if (mBuilder != nullptr)
            mBuilder->DebugTools().CloseDebugWindow();
        mDataHomeFolder.reset();
    }

    std::unique_ptr<OwnDataHome> mDataHomeFolder;
    std::string mDataHome;
};

TEST_F(ToolbarWindowEntries, TheZoomEntriesCarryTheShortcutsOnlyInTheStandaloneAppAndHostKindOne)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    struct Case
    {
        bool standalone;
        int host;
        bool hints;
    };
    for (const Case& c : {Case{false, 0, false}, Case{true, 0, true}, Case{false, 1, true}, Case{false, 7, false}})
    {
        toolbar.mIsStandalone = c.standalone;
        toolbar.mHost = c.host;
        const std::vector<std::string> sizes = SubMenuOf(toolbar.BuildSettingsMenu(), "Resize Window");
        ASSERT_GE(sizes.size(), 2u);
        EXPECT_EQ(sizes[0], c.hints ? "Zoom Out (Cmd -)" : "Zoom Out") << c.standalone << " " << c.host;
        EXPECT_EQ(sizes[1], c.hints ? "Zoom In (Cmd +)" : "Zoom In") << c.standalone << " " << c.host;
    }
    SignalLog<void()> zoomIn(toolbar, "ZoomIn");
    SignalLog<void()> zoomOut(toolbar, "ZoomOut");
    ASSERT_TRUE(Choose(toolbar.BuildSettingsMenu(), "Zoom In"));
    EXPECT_EQ(zoomIn.mCount, 1);
    EXPECT_EQ(zoomOut.mCount, 0);
}

TEST_F(ToolbarWindowEntries, TheResolutionsFollowTheZoomEntriesWithTheCurrentOneTicked)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    mBuilder->Resolutions().SetResolution("100%");
    EXPECT_EQ(SubMenuOf(toolbar.BuildSettingsMenu(), "Resize Window"),
              (std::vector<std::string>{"Zoom Out", "Zoom In", "75%", "100% (ticked)"}));
    ASSERT_TRUE(Choose(toolbar.BuildSettingsMenu(), "75%"));
    EXPECT_EQ(mBuilder->Resolutions().GetCurrentResolutionName(), "75%");
    EXPECT_EQ(mRoot->getWidth(), 600);
    EXPECT_EQ(SubMenuOf(toolbar.BuildSettingsMenu(), "Resize Window"),
              (std::vector<std::string>{"Zoom Out", "Zoom In", "75% (ticked)", "100%"}));

    toolbar.mBuilder = nullptr;
    EXPECT_EQ(SubMenuOf(toolbar.BuildSettingsMenu(), "Resize Window"),
              (std::vector<std::string>{"Zoom Out", "Zoom In"}));
    toolbar.mBuilder = mBuilder.get();
}

TEST_F(ToolbarWindowEntries, AThemeMenuNeedsTwoSkinsAndTicksTheCurrentOne)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    ui::SShared& shared = mBuilder->GetShared();
    shared.mSkins = {{"dark", "Dark", ""}};
    shared.mCurrentSkin = "dark";
    EXPECT_FALSE(Has(Lines(toolbar.BuildSettingsMenu()), "Theme"));

    shared.mSkins = {{"dark", "Dark", ""}, {"light", "Light Grey", ""}};
    const std::vector<std::string> lines = Lines(toolbar.BuildSettingsMenu());
    const auto resize = std::find(lines.begin(), lines.end(), "Resize Window");
    const auto theme = std::find(lines.begin(), lines.end(), "Theme");
    ASSERT_NE(theme, lines.end());
    EXPECT_LT(resize, theme) << "the theme follows the window size";
    EXPECT_EQ(SubMenuOf(toolbar.BuildSettingsMenu(), "Theme"),
              (std::vector<std::string>{"Dark (ticked)", "Light Grey"}));
}

TEST_F(ToolbarWindowEntries, TheSoundDesignerSwitchNeedsItsMarkerFileAndToggles)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    for (const std::string& line : Lines(toolbar.BuildSettingsMenu()))
        EXPECT_EQ(line.find("Sound Designer Mode"), std::string::npos);

    mManager.mSoundDesignFilePresent = true;
    const std::vector<std::string> lines = Lines(toolbar.BuildSettingsMenu());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Sound Designer Mode ");
    EXPECT_EQ(*(lines.end() - 2), "---");
    ASSERT_TRUE(Choose(toolbar.BuildSettingsMenu(), "Sound Designer Mode "));
    EXPECT_TRUE(mManager.mSoundDesignMode);
    const juce::PopupMenu ticked = toolbar.BuildSettingsMenu();
    bool shownTicked = false;
    for (juce::PopupMenu::MenuItemIterator it(ticked); it.next();)
        shownTicked = shownTicked || (it.getItem().text == "Sound Designer Mode " && it.getItem().isTicked);
    EXPECT_TRUE(shownTicked);
    ASSERT_TRUE(Choose(toolbar.BuildSettingsMenu(), "Sound Designer Mode "));
    EXPECT_FALSE(mManager.mSoundDesignMode);
}

TEST_F(ToolbarWindowEntries, TheSoundDesignWindowOpensInEitherModeCentredOnTheMainDisplay)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    EXPECT_FALSE(Has(Lines(toolbar.BuildSettingsMenu()), "Open Sound Design Window "));
    // The marker file alone offers the mode switch, not the window.
    mManager.mSoundDesignFilePresent = true;
    EXPECT_FALSE(Has(Lines(toolbar.BuildSettingsMenu()), "Open Sound Design Window "));
    mManager.mSoundDesignMode = true;
    EXPECT_TRUE(Has(Lines(toolbar.BuildSettingsMenu()), "Open Sound Design Window "));
    mManager.mSoundDesignMode = false;
    mManager.mSoundDesignFilePresent = false;
    mManager.mValidatorMode = true;
    EXPECT_TRUE(Has(Lines(toolbar.BuildSettingsMenu()), "Open Sound Design Window "));

    ASSERT_TRUE(Choose(toolbar.BuildSettingsMenu(), "Open Sound Design Window "));
    auto* window = toolbar.GetSoundDesignerWindow();
    ASSERT_NE(window, nullptr);
    const juce::Displays::Display* main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(main, nullptr);
    const int w = main->userArea.getWidth();
    const int h = main->userArea.getHeight();
    EXPECT_EQ(window->getBounds(), juce::Rectangle<int>(w / 2 - 3 * w / 16, h / 2 - 7 * h / 16, 3 * w / 8, 7 * h / 8));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->getName(), "Sound Design Manager");

    ExpectXWindowOfSize("Sound Design Manager", 3 * w / 8, 7 * h / 8);

    // Opening it again leaves one window; closing it drops it.
    ASSERT_TRUE(Choose(toolbar.BuildSettingsMenu(), "Open Sound Design Window "));
    ASSERT_NE(toolbar.GetSoundDesignerWindow(), nullptr);
    toolbar.GetSoundDesignerWindow()->closeButtonPressed();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(toolbar.GetSoundDesignerWindow(), nullptr);
}

TEST_F(ToolbarWindowEntries, TheDebugWindowEntryNeedsItsModeFileAndOpensTheWindow)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    EXPECT_FALSE(Has(Lines(toolbar.BuildSettingsMenu()), "Open Debug Window "));
    std::ofstream(mDataHome + "/Quilvane/debugmode.txt") << "1";
    const std::vector<std::string> lines = Lines(toolbar.BuildSettingsMenu());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Open Debug Window ");
    ASSERT_EQ(mBuilder->DebugTools().GetDebugWindow(), nullptr);
    ASSERT_TRUE(Choose(toolbar.BuildSettingsMenu(), "Open Debug Window "));
    EXPECT_NE(mBuilder->DebugTools().GetDebugWindow(), nullptr);
}
TEST_F(ToolbarWindowEntries, TheNKS2ViewerEntryNeedsItsModeFileAndAsksTheManager)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    EXPECT_FALSE(Has(Lines(toolbar.BuildSettingsMenu()), "NKS2 Viewer "));
    std::ofstream(mDataHome + "/Quilvane/nks2mode.txt") << "1";
    std::ofstream(mDataHome + "/Quilvane/debugmode.txt") << "1";
    // Before the debug window's entry.
    const std::vector<std::string> lines = Lines(toolbar.BuildSettingsMenu());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(*(lines.end() - 2), "NKS2 Viewer ");
    EXPECT_EQ(lines.back(), "Open Debug Window ");
    ASSERT_TRUE(Choose(toolbar.BuildSettingsMenu(), "NKS2 Viewer "));
    EXPECT_EQ(mManager.mNks2Requests, 1);
    // Without a UI builder the entry is not offered.
    toolbar.mBuilder = nullptr;
    EXPECT_FALSE(Has(Lines(toolbar.BuildSettingsMenu()), "NKS2 Viewer "));
    toolbar.mBuilder = mBuilder.get();
}
} // namespace
