// The preset toolbar beside a browser whose page is built when it is first
// shown: the opening leaves the page waiting (the toolbar asks for nothing on
// it); the save popup and the preset information's background are taken when
// the page is built, whatever builds it; a save as, and the browser's
// shortcuts through its controller, build the page when they need it; a
// preset loaded while the page waits is the row the list selects once built;
// the browser's filter mode is set at the opening, and a mode chosen before
// the page is built stays when it is, whatever maker of the view another GUI
// or owner left with the controller.

#include "PresetToolbarTestSupport.h"

#include "PresetBrowser/PresetBrowserController.h"
#include "Utils/QuilvaneImageManager.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

using namespace toolbartest;

namespace
{
class PresetToolbarWaitingBrowser : public ToolbarFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(Build("toolbar-waiting-browser.xml")) << mBuilder->GetBuildError(); }
    /** The GUI built anew (the controller and its presets stay). */
    void Rebuild()
    {
        mBuilder.reset();
        mRoot.reset();
        SetUp();
    }
    /** Whether the browser's page is built (asks the table without building it). */
    bool PageBuilt() const { return mBuilder->GetShared().mComponents.HasBuilt("PRL Body"); }
    ui::SmartComponent& Page() const { return *mBuilder->GetShared().mComponents.find("Browser Page")->second; }
    /** A component of the built page. */
    ui::SmartComponent* Built(const std::string& name) const
    {
        return mBuilder->GetShared().mComponents.HasBuilt(name) ? mBuilder->GetShared().mComponents.find(name)->second
                                                                : nullptr;
    }
    qj::PresetBrowserController& Controller() const { return *mBrowser->AsController(); }
};
} // namespace

TEST_F(PresetToolbarWaitingBrowser, TheOpeningLeavesThePageWaitingAndItsBuildHandsTheToolbarItsComponents)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    EXPECT_FALSE(PageBuilt()) << "the toolbar's look-ups built the browser's page at the opening";
    EXPECT_EQ(mBrowser->View().GetBrowserView(), nullptr);
    EXPECT_EQ(toolbar.mSavePopup, nullptr);
    EXPECT_EQ(toolbar.mPresetBackground, nullptr);
    // A load while the page waits: the toolbar shows it, with no view to tell.
    LoadRow(2);
    EXPECT_EQ(NameShown(), "Gamma");
    EXPECT_FALSE(PageBuilt());

    Page().setVisible(true);
    ASSERT_TRUE(PageBuilt());
    ASSERT_NE(mBrowser->View().GetBrowserView(), nullptr);
    EXPECT_EQ(toolbar.mSavePopup, Built("PresetSavePopup"));
    EXPECT_NE(toolbar.mSavePopup, nullptr);
    EXPECT_EQ(toolbar.mPresetBackground, Built("preset info viewer image background"));
    EXPECT_NE(toolbar.mPresetBackground, nullptr);
    EXPECT_EQ(mBrowser->View().GetBrowserView()->GetSelectedRows(), std::vector<std::int32_t>{2})
        << "the list selects the preset loaded while its page waited";

    // Built, the page's view follows the toolbar's loads.
    LoadRow(1);
    EXPECT_EQ(NameShown(), "Beta");
    EXPECT_EQ(mBrowser->View().GetBrowserView()->GetSelectedRows(), std::vector<std::int32_t>{1});
}

TEST_F(PresetToolbarWaitingBrowser, TheOpeningSetsTheFilterModeAndThePageBuiltLaterKeepsTheModeChosenSince)
{
    struct Case
    {
        const char* mName;
        std::function<void()> mBuild;
    };
    const Case cases[] = {
        {"shown", [this] { Page().setVisible(true); }},
        {"asked for", [this] { Controller().View().MakeBrowserView(); }},
    };
    for (const Case& c : cases)
    {
        mManager.mFilterModeParameter = 0.5f;
        Rebuild();
        ASSERT_FALSE(PageBuilt()) << c.mName;
        // As a panel built with the GUI: the browser opens on its filtered results.
        EXPECT_EQ(mManager.mFilterModeParameter, 1.0f) << c.mName;
        // A controller chosen with SHIFT held sets the filters' mode before the page is built.
        mManager.SetFilterModeParameter(0.0f);
        c.mBuild();
        ASSERT_TRUE(PageBuilt()) << c.mName;
        EXPECT_EQ(mManager.mFilterModeParameter, 0.0f)
            << c.mName << ": the page's build reset the mode chosen before it";
    }
}

TEST_F(PresetToolbarWaitingBrowser, WhetherThePanelSetsTheFilterModeIsOfItsOwnPage)
{
    // The controller's maker of the browser's view is not this page's: its page waits, and
    // another owner has taken the maker over (or none is left). The page's build keeps the
    // mode chosen since the opening.
    ASSERT_FALSE(PageBuilt());
    int other = 0;
    Controller().View().SetBrowserViewMaker(nullptr, &other);
    mManager.SetFilterModeParameter(0.0f);
    Page().setVisible(true);
    ASSERT_TRUE(PageBuilt());
    EXPECT_EQ(mManager.mFilterModeParameter, 0.0f) << "the page's build reset the mode chosen before it";

    // A GUI made before the last one goes (a rebuild), its browser built with it: the last
    // GUI's toolbar left its maker for its own waiting page, and this panel sets the mode.
    Rebuild();
    ASSERT_TRUE(Controller().View().HasBrowserViewMaker());
    std::unique_ptr<ui::SmartComponent> firstRoot = std::move(mRoot);
    std::unique_ptr<ui::UIBuilder> firstBuilder = std::move(mBuilder);
    mManager.SetFilterModeParameter(0.0f);
    std::string text;
    {
        std::ifstream waiting(DataFolder() + "toolbar-waiting-browser.xml");
        text.assign(std::istreambuf_iterator<char>(waiting), std::istreambuf_iterator<char>());
    }
    // The same GUI with the page built with it, less the search bar (its dialog is not there).
    for (const std::string cut :
         {R"( build-when-shown="1")", R"(<smartsearchbarpresetbrowser title="searchbar" w="200" h="20"/>)"})
    {
        const auto at = text.find(cut);
        ASSERT_NE(at, std::string::npos) << cut;
        text.erase(at, cut.size());
    }
    const std::string eager = mFolder + "/toolbar-eager-browser.xml";
    std::ofstream(eager) << text;
    mRoot = std::make_unique<ui::SmartComponent>("root");
    mRoot->setSize(800, 600);
    mBuilder = std::make_unique<ui::UIBuilder>(&mManager, &mMidi, mRoot.get(), 0);
    ASSERT_TRUE(mBuilder->BuildUI(eager, "", "", true, nullptr)) << mBuilder->GetBuildError();
    ASSERT_TRUE(PageBuilt());
    EXPECT_EQ(mManager.mFilterModeParameter, 1.0f) << "the panel took another GUI's maker for its own page's";
    firstBuilder.reset();
    firstRoot.reset();
}

TEST_F(PresetToolbarWaitingBrowser, ASaveAsOpensThePopupWhetherItsPageWaitsOrIsBuilt)
{
    for (const bool builtFirst : {false, true})
    {
        Rebuild();
        qj::BrowserToolbarPreset& toolbar = Toolbar();
        if (builtFirst)
        {
            Page().setVisible(true);
            Page().setVisible(false);
            ASSERT_TRUE(PageBuilt());
        }
        ASSERT_EQ(PageBuilt(), builtFirst);
        qj::SaveRequest request;
        request.saveAs = true;
        toolbar.Save(request);
        EXPECT_TRUE(PageBuilt()) << "built first: " << builtFirst;
        ASSERT_NE(toolbar.mSavePopup, nullptr) << "built first: " << builtFirst;
        EXPECT_EQ(toolbar.mSavePopup, Built("PresetSavePopup"));
        EXPECT_TRUE(toolbar.mSavePopup->isVisible()) << "built first: " << builtFirst;
    }
}

TEST_F(PresetToolbarWaitingBrowser, TheBrowsersShortcutsBuildTheWaitingPageAndBringItForward)
{
    struct Case
    {
        const char* mName;
        std::function<void(qj::PresetBrowserController&)> mPress;
    };
    const Case cases[] = {
        {"search", [](qj::PresetBrowserController& browser) { browser.OpenSearch(); }},
        {"clear", [](qj::PresetBrowserController& browser) { browser.ClearSearchAndSelection(); }},
        {"entry", [](qj::PresetBrowserController& browser) { browser.SelectBrowserEntry(0); }},
    };
    for (const Case& c : cases)
        for (const bool builtFirst : {false, true})
        {
            Rebuild();
            if (builtFirst)
            {
                Page().setVisible(true);
                Page().setVisible(false);
            }
            ASSERT_EQ(PageBuilt(), builtFirst) << c.mName;
            ASSERT_FALSE(Page().isVisible()) << c.mName;
            c.mPress(Controller());
            EXPECT_TRUE(PageBuilt()) << c.mName << ", built first: " << builtFirst;
            EXPECT_TRUE(Page().isVisible()) << c.mName << ", built first: " << builtFirst;
            EXPECT_NE(mBrowser->View().GetBrowserView(), nullptr) << c.mName;
        }
}

TEST_F(PresetToolbarWaitingBrowser, WithTheEditorGoneTheControllerBuildsNothing)
{
    ASSERT_FALSE(PageBuilt());
    mBuilder.reset();
    mRoot.reset();
    // The toolbar took its maker along: SHIFT's release reads it as an editor being open.
    EXPECT_FALSE(Controller().View().HasBrowserViewMaker());
    EXPECT_EQ(Controller().View().MakeBrowserView(), nullptr);
    EXPECT_FALSE(Controller().OpenSearch());
    // The next editor's toolbar sets its own.
    ASSERT_TRUE(Build("toolbar-waiting-browser.xml")) << mBuilder->GetBuildError();
    EXPECT_FALSE(PageBuilt());
    EXPECT_NE(Controller().View().MakeBrowserView(), nullptr);
    EXPECT_TRUE(PageBuilt());
}

TEST_F(PresetToolbarWaitingBrowser, AnEditorThatGoesLeavesTheMakerOfTheOneOpenedAfterIt)
{
    // A rebuild makes the next GUI before the last one goes.
    std::unique_ptr<ui::SmartComponent> firstRoot = std::move(mRoot);
    std::unique_ptr<ui::UIBuilder> firstBuilder = std::move(mBuilder);
    SetUp();
    ASSERT_FALSE(PageBuilt());
    firstBuilder.reset();
    firstRoot.reset();
    EXPECT_NE(Controller().View().MakeBrowserView(), nullptr) << "the first toolbar took the second one's maker along";
    EXPECT_TRUE(PageBuilt());
}

TEST_F(PresetToolbarWaitingBrowser, ThePageBuiltLaterShowsTheCurrentPresetsBackground)
{
    LoadRow(1);
    // The background folder holds the default image only: every preset shows it.
    const std::string resources = testsupport::FreshScratchFolder("toolbar-waiting-background");
    Quilvane::JuceQuilvaneLib::QuilvaneImageManager::GetInstance()->SetImageSize("100");
    const std::filesystem::path folder =
        std::filesystem::path(resources) / "images/qz8_images/bmp" /
        Quilvane::JuceQuilvaneLib::QuilvaneImageManager::GetInstance()->GetImageSize() / "preset_bg/Default";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "PRESET-INFO.png") << "png";
    Quilvane::Resources::GetInstance()->SetResourcesFolder(resources + "/");
    ASSERT_FALSE(PageBuilt());
    Page().setVisible(true);
    Quilvane::Resources::GetInstance()->SetResourcesFolder(DataFolder());
    ASSERT_NE(Toolbar().mPresetBackground, nullptr);
    const std::string shown = Toolbar().mPresetBackground->GetImages().GetImagePath("bg-image");
    EXPECT_NE(shown.find("preset_bg/Default/PRESET-INFO.png"), std::string::npos) << shown;
}

TEST_F(PresetToolbarWaitingBrowser, WithTheBuilderGoneBeforeItsComponentsNothingLooksTheTableUp)
{
    // The editor's close destroys the builder (and its table) before the component tree:
    // a view asked for, or a save as, in between finds the page waiting and builds nothing.
    // Only the sanitizer tree sees a read of the freed table: in Release a fault here passes.
    for (const bool saveAs : {false, true})
    {
        Rebuild();
        ASSERT_FALSE(PageBuilt()) << "save as: " << saveAs;
        qj::BrowserToolbarPreset& toolbar = Toolbar();
        mBuilder.reset();
        if (saveAs)
        {
            qj::SaveRequest request;
            request.saveAs = true;
            toolbar.Save(request);
            EXPECT_EQ(toolbar.mSavePopup, nullptr);
        }
        else
            EXPECT_EQ(Controller().View().MakeBrowserView(), nullptr);
        mRoot.reset();
    }
}
