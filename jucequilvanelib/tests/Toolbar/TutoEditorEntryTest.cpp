// The settings menu's tutorial editor entry: offered only with its marker
// file, opening one window at 6/8 of the main display's width and 4/5 of its
// height whose controller then hears the built components, its panels drawn,
// and the listener cleared when the window closes.

#include "PresetToolbarTestSupport.h"
#include "ToolbarMenuLines.h"

#include "DeclarativeUI/UIBuilder.h"
#include "Tutorials/editor/TutoEditorWindow.h"

#include <cstdlib>
#include <fstream>

using namespace toolbartest;
namespace te = Quilvane::JuceQuilvaneLib::TutoEditor;

namespace
{
class TutoEditorEntry : public ToolbarFixture
{
protected:
    void SetUp() override
    {
        mDataHomeFolder = std::make_unique<OwnDataHome>(mFolder);
        mDataHome = mDataHomeFolder->Folder();
        ASSERT_TRUE(Build("toolbar-resolutions.xml")) << mBuilder->GetBuildError();
    }
    void TearDown() override { mDataHomeFolder.reset(); }

    /** The desktop windows titled "Tutorial Editor". */
    static int EditorWindows()
    {
        int count = 0;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (juce::Desktop::getInstance().getComponent(i)->getName() == "Tutorial Editor")
                ++count;
        return count;
    }

    std::unique_ptr<OwnDataHome> mDataHomeFolder;
    std::string mDataHome;
};

TEST_F(TutoEditorEntry, TheEntryNeedsItsMarkerAndOpensOneWindowThatHearsTheEditor)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    EXPECT_FALSE(Has(Lines(toolbar.BuildSettingsMenu()), "Open Tuto Editor Window "));
    std::ofstream(mDataHome + "/Quilvane/tutoeditormode.txt") << "1";
    ASSERT_TRUE(Has(Lines(toolbar.BuildSettingsMenu()), "Open Tuto Editor Window "));
    ASSERT_TRUE(Choose(toolbar.BuildSettingsMenu(), "Open Tuto Editor Window "));
    auto* window = dynamic_cast<te::TutoEditorWindow*>(toolbar.GetTutoEditorWindow());
    ASSERT_NE(window, nullptr);
    const juce::Rectangle<int> area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_EQ(window->getWidth(), (6 * area.getWidth()) / 8);
    EXPECT_EQ(window->getHeight(), (4 * area.getHeight()) / 5);
    EXPECT_TRUE(window->isOnDesktop());
    EXPECT_TRUE(window->isUsingNativeTitleBar());
    EXPECT_EQ(EditorWindows(), 1);
    // A second choice opens nothing more.
    ASSERT_TRUE(Choose(toolbar.BuildSettingsMenu(), "Open Tuto Editor Window "));
    EXPECT_EQ(toolbar.GetTutoEditorWindow(), static_cast<juce::Component*>(window));
    EXPECT_EQ(EditorWindows(), 1);
    // The controller listens to the built components.
    EXPECT_EQ(mBuilder->GetTutoEditorListener(), &window->mController);
    EXPECT_TRUE(toolbar.GetListeners().count(&window->mController) == 1);
    EXPECT_EQ(window->mController.mRoot, mRoot.get());

    // A click on a built component (told to the listeners above) records it in the edited step.
    const std::string tour = mFolder + "/tour.xml";
    std::ofstream(tour) << "<rootnode><screen cond=\"next\" title=\"One\"><body text=\"Turn the filter knob\" "
                           "style=\"header\"/><body text=\"A sonud to check\" style=\"body\"/></screen>"
                           "<screen cond=\"next\" title=\"Two\"/></rootnode>";
    window->mController.LoadTutoFile(tour);
    window->mController.mClickMode = te::TutoEditorController::Components;
    window->mController.OnClick(&toolbar);
    EXPECT_EQ(window->mController.CurrentStep()->components, std::vector<std::string>{"Toolbar"});
    EXPECT_TRUE(toolbar.IsHighlighted());

    // The panels: the dark background, the step row and the step editor shown.
    window->mContent.setSize(900, 600);
    const juce::Image image = window->mContent.createComponentSnapshot(window->mContent.getLocalBounds());
    EXPECT_EQ(image.getPixelAt(150, 500).getARGB(), 0xFF1B1B20u) << "the step list's empty area";
    EXPECT_TRUE(window->mContent.GetStepEditor().isVisible());
    EXPECT_EQ(window->mContent.GetStepList().getNumChildComponents(), 2);
    EXPECT_EQ(window->mContent.GetStepEditor().GetNameEditor().getText(), "One");
    EXPECT_EQ(window->mContent.GetStepEditor().GetSubsteps().size(), 2u);
    const juce::Colour row = image.getPixelAt(30, 30 + 17);
    EXPECT_NE(row.getARGB(), 0xFF1B1B20u) << "the current step's row is drawn";
    EXPECT_GT(row.getBlue(), row.getRed()) << "in the current row's blue";
    juce::PNGImageFormat png;
    // Left in the test's working folder to be looked at.
    juce::File capture = juce::File::getCurrentWorkingDirectory().getChildFile("tuto-editor.png");
    capture.deleteFile();
    juce::FileOutputStream out(capture);
    png.writeImageToStream(image, out);

    // Closing clears the listener from the builder and every component.
    const ui::ISmartComponentListener* controller = &window->mController;
    window->closeButtonPressed();
    EXPECT_EQ(toolbar.GetTutoEditorWindow(), nullptr);
    EXPECT_EQ(mBuilder->GetTutoEditorListener(), nullptr);
    EXPECT_EQ(toolbar.GetListeners().count(const_cast<ui::ISmartComponentListener*>(controller)), 0u);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(EditorWindows(), 0);
}
} // namespace

namespace
{
/** An installed folder with the tour "1_Intro", the user's folder beside it,
    and the tutorial action reading both. */
class TutoEditorToolbarFiles : public MessageManagerTest
{
protected:
    TutoEditorToolbarFiles()
    {
        fs::create_directories(installed);
        std::ofstream(installed + "/1_Intro.xml") << kIntro;
        action.ReloadTutorials(shared);
    }

    static constexpr const char* kIntro = "<rootnode><screen cond=\"next\" title=\"Intro\"/></rootnode>";
    const std::string folder = testsupport::FreshScratchFolder("tuto-toolbar");
    const std::string installed = folder + "/installed";
    const std::string user = folder + "/user";
    ui::SShared shared;
    qj::TutorialAction action{
        "Tutorial", nullptr, {}, {}, shared, "Tutorials", false, "", {installed, user, folder + "/"}};
};

TEST_F(TutoEditorToolbarFiles, NamesAreCheckedAndFileErrorsShowInTheMessageLine)
{
    te::TutoEditorWindow window(nullptr, &action, nullptr, &shared, true, false);
    te::TutoEditorToolbar& toolbar = window.mContent.GetToolbar();
    ASSERT_EQ(toolbar.GetChooser().getNumItems(), 1);

    EXPECT_FALSE(toolbar.CreateTutorial("Bad!"));
    EXPECT_EQ(window.mContent.GetMessage().getText(), "Wrong character in tutorial name !");
    EXPECT_FALSE(fs::exists(user));
    ASSERT_TRUE(toolbar.CreateTutorial("2_My Tour"));
    EXPECT_TRUE(fs::exists(user + "/2_My Tour.xml"));
    EXPECT_EQ(window.mController.mTutoPath, user + "/2_My Tour.xml");
    EXPECT_EQ(window.mController.mSteps.size(), 1u);
    EXPECT_EQ(toolbar.GetChooser().getNumItems(), 2);
    // A name already in the list is refused in the message line.
    EXPECT_FALSE(toolbar.CreateTutorial("1_Intro"));
    EXPECT_EQ(window.mContent.GetMessage().getText(), "Name already exists, save under another name.");

    // Exporting into a folder that does not exist is shown, not thrown.
    EXPECT_FALSE(toolbar.ExportAllInto(folder + "/missing/folder"));
    EXPECT_TRUE(window.mContent.GetMessage().getText().isNotEmpty());
    fs::create_directories(folder + "/out");
    ASSERT_TRUE(toolbar.ExportAllInto(folder + "/out"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder + "/out"), fs::directory_iterator()), 2)
        << "the folder and its zip";
}

TEST_F(TutoEditorToolbarFiles, DeleteAsksFirstAndYesRemovesOnlyTheUsersTour)
{
    te::TutoEditorWindow window(nullptr, &action, nullptr, &shared, true, false);
    te::TutoEditorToolbar& toolbar = window.mContent.GetToolbar();
    window.mContent.setSize(900, 600);
    ASSERT_TRUE(toolbar.CreateTutorial("Mine", true)) << "nothing loaded: the template";
    EXPECT_EQ(toolbar.GetChooser().getNumItems(), 2);

    // "No" keeps the tour; the question and its buttons show only until answered.
    toolbar.SetConfirmingDelete(true);
    EXPECT_TRUE(toolbar.GetDeleteLabel().isVisible());
    EXPECT_EQ(toolbar.GetDeleteLabel().getText(), "Delete the current tutorial ?");
    EXPECT_TRUE(toolbar.GetYesButton().isVisible());
    EXPECT_FALSE(toolbar.GetChooser().isVisible());
    toolbar.buttonClicked(&toolbar.GetNoButton());
    EXPECT_FALSE(toolbar.GetYesButton().isVisible());
    EXPECT_TRUE(toolbar.GetChooser().isVisible());
    EXPECT_TRUE(fs::exists(user + "/Mine.xml"));

    toolbar.SetConfirmingDelete(true);
    toolbar.buttonClicked(&toolbar.GetYesButton());
    EXPECT_FALSE(fs::exists(user + "/Mine.xml"));
    EXPECT_FALSE(window.mController.mTutoLoaded);
    EXPECT_FALSE(toolbar.GetDeleteLabel().isVisible());
    EXPECT_TRUE(toolbar.GetChooser().isVisible());
    std::ifstream in(installed + "/1_Intro.xml");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kIntro);
}

TEST_F(TutoEditorToolbarFiles, SignalRowsShowTheirComponentsAndPickOneRowAtATime)
{
    const std::string path = folder + "/tour.xml";
    std::ofstream(path) << "<rootnode><screen cond=\"next\" title=\"S\">"
                           "<signal dest=\"Power\" slot=\"SwitchOff\"/></screen></rootnode>";
    ui::SmartComponent power("Power");
    shared.mComponents["Power"] = &power;
    te::TutoEditorWindow window(nullptr, nullptr, nullptr, &shared, true, false);
    te::TutoStepEditor& editor = window.mContent.GetStepEditor();
    te::TutoEditorController& controller = window.mController;
    controller.LoadTutoFile(path);

    EXPECT_EQ(editor.GetSignalButton(0).getButtonText(), "Power");
    EXPECT_TRUE(editor.GetSignalSlotBox(0).isVisible());
    EXPECT_EQ(editor.GetSignalSlotBox(0).getText(), "SwitchOff");
    for (int row = 1; row < te::TutoEditorController::kSignalRows; ++row)
    {
        EXPECT_EQ(editor.GetSignalButton(row).getButtonText(), "Select Component") << row;
        EXPECT_FALSE(editor.GetSignalSlotBox(row).isVisible()) << row;
    }
    // The slot chosen in the row's box is the step's signal.
    editor.GetSignalSlotBox(0).setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(controller.CurrentStep()->signals.at("Power"), 1);

    const auto click = [&editor](juce::Button& button) {
        button.setToggleState(!button.getToggleState(), juce::dontSendNotification);
        editor.buttonClicked(&button);
    };
    click(editor.GetSignalButton(2));
    EXPECT_EQ(controller.mClickMode, te::TutoEditorController::Signals);
    EXPECT_EQ(controller.mSignalRow, 2);
    click(editor.GetSignalButton(4));
    EXPECT_EQ(controller.mClickMode, te::TutoEditorController::Signals);
    EXPECT_EQ(controller.mSignalRow, 4);
    EXPECT_FALSE(editor.GetSignalButton(2).getToggleState());
    EXPECT_TRUE(editor.GetSignalButton(4).getToggleState());
    click(editor.GetSignalButton(4));
    EXPECT_EQ(controller.mClickMode, te::TutoEditorController::None);
    EXPECT_FALSE(editor.GetSignalButton(4).getToggleState());
    click(editor.GetSignalButton(1));
    click(editor.GetButton("Component Selection"));
    EXPECT_EQ(controller.mClickMode, te::TutoEditorController::Components);
    EXPECT_EQ(controller.mSignalRow, 0);
    EXPECT_FALSE(editor.GetSignalButton(1).getToggleState());
}
} // namespace
