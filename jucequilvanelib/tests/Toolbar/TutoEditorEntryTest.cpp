// The settings menu's tutorial editor entry: offered only with its marker
// file, opening one window at 6/8 of the main display's width and 4/5 of its
// height whose controller then hears the built components and keeps a zone
// drawn with a rubber band over the editor, its panels drawn, and the
// listener cleared when the window closes.

#include "PresetToolbarTestSupport.h"
#include "ToolbarMenuLines.h"

#include "DeclarativeUI/UIBuilder.h"
#include "LogLinesCapture.h"
#include "Tutorials/TutorialWidgets.h"
#include "Tutorials/editor/TutoEditorWindow.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <initializer_list>
#include <fstream>

using namespace toolbartest;
namespace te = Quilvane::JuceQuilvaneLib::TutoEditor;

namespace
{
/** Left in the test's working folder to be looked at. */
void SaveCapture(const juce::Image& image, const char* name)
{
    juce::File capture = juce::File::getCurrentWorkingDirectory().getChildFile(name);
    capture.deleteFile();
    juce::FileOutputStream out(capture);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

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
    ExpectXWindowOfSize("Tutorial Editor", (6 * area.getWidth()) / 8, (4 * area.getHeight()) / 5);
    // A second choice opens nothing more.
    ASSERT_TRUE(Choose(toolbar.BuildSettingsMenu(), "Open Tuto Editor Window "));
    EXPECT_EQ(toolbar.GetTutoEditorWindow(), static_cast<juce::Component*>(window));
    EXPECT_EQ(EditorWindows(), 1);
    // The controller listens to the built components.
    EXPECT_EQ(mBuilder->DebugTools().GetTutoEditorListener(), &window->mController);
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

    // "Zones Editor" shows the overlay over the editor, where a rubber band
    // draws a zone; "Save Zones" keeps it with the step.
    auto* zones = dynamic_cast<qj::TutoZoneSelection*>(mBuilder->FindComponent("Tuto Zones"));
    ASSERT_NE(zones, nullptr);
    EXPECT_FALSE(zones->isVisible());
    te::TutoStepEditor& stepEditor = window->mContent.GetStepEditor();
    stepEditor.GetZonesButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(stepEditor.GetZonesButton().getButtonText(), "Save Zones");
    ASSERT_TRUE(zones->isVisible());
    mRoot->addToDesktop(0);
    mRoot->setVisible(true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    juce::int64 time = juce::Time::currentTimeMillis();
    const auto pointer = [&](juce::Point<int> at, juce::ModifierKeys mods) {
        mRoot->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), mods,
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, time += 20);
    };
    pointer({120, 200}, {});
    pointer({120, 200}, juce::ModifierKeys::leftButtonModifier);
    pointer({200, 240}, juce::ModifierKeys::leftButtonModifier);
    pointer({300, 260}, juce::ModifierKeys::leftButtonModifier);
    pointer({300, 260}, {});
    ASSERT_EQ(zones->mZones.size(), 1u);
    EXPECT_EQ(zones->mZones[0].rect, juce::Rectangle<int>(120, 200, 180, 60));
    stepEditor.GetZonesButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(stepEditor.GetZonesButton().getButtonText(), "Zones Selection");
    EXPECT_FALSE(zones->isVisible());
    ASSERT_EQ(window->mController.CurrentStep()->zones.size(), 1u);
    EXPECT_EQ(window->mController.CurrentStep()->zones[0].rect, juce::Rectangle<int>(120, 200, 180, 60));
    mRoot->removeFromDesktop();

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
    SaveCapture(image, "tuto-editor.png");

    // Closing clears the listener from the builder and every component.
    const ui::ISmartComponentListener* controller = &window->mController;
    window->closeButtonPressed();
    EXPECT_EQ(toolbar.GetTutoEditorWindow(), nullptr);
    EXPECT_EQ(mBuilder->DebugTools().GetTutoEditorListener(), nullptr);
    EXPECT_EQ(toolbar.GetListeners().count(const_cast<ui::ISmartComponentListener*>(controller)), 0u);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(EditorWindows(), 0);
}

TEST_F(TutoEditorEntry, TheWindowClosesWhenTheBuilderGoesBeforeTheToolbar)
{
    // An editor closing destroys its builder first, then the components.
    std::ofstream(mDataHome + "/Quilvane/tutoeditormode.txt") << "1";
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    ASSERT_TRUE(Choose(toolbar.BuildSettingsMenu(), "Open Tuto Editor Window "));
    ASSERT_NE(toolbar.GetTutoEditorWindow(), nullptr);
    ASSERT_EQ(EditorWindows(), 1);
    mBuilder.reset();
    EXPECT_EQ(toolbar.GetTutoEditorWindow(), nullptr);
    EXPECT_EQ(EditorWindows(), 0);
    // The toolbar goes with the components, reaching nothing of the builder.
    mRoot.reset();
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

TEST_F(TutoEditorToolbarFiles, TheToolbarsRowsFollowItsWidth)
{
    te::TutoEditorWindow window(nullptr, &action, nullptr, &shared, true, true);
    te::TutoEditorToolbar& toolbar = window.mContent.GetToolbar();
    toolbar.setSize(300, 30);
    using R = juce::Rectangle<int>;
    const std::pair<juce::Component*, R> table[] = {
        {&toolbar.GetMenuButton(), R(0, 0, 60, 30)},         {&toolbar.GetMigrationButton(), R(65, 0, 60, 30)},
        {&toolbar.GetTutoNameLabel(), R(60, 0, 180, 30)},    {&toolbar.GetSaveButton(), R(240, 0, 60, 30)},
        {&toolbar.GetDefineTitleLabel(), R(10, 0, 200, 30)}, {&toolbar.GetNameEditor(), R(200, 0, 200, 30)},
        {&toolbar.GetNameSaveButton(), R(400, 0, 60, 30)},   {&toolbar.GetNameCancelButton(), R(460, 0, 60, 30)},
        {&toolbar.GetNameExistsLabel(), R(10, 0, 200, 30)},  {&toolbar.GetYesButton(), R(200, 0, 60, 30)},
        {&toolbar.GetNoButton(), R(260, 0, 60, 30)},         {&toolbar.GetDeleteLabel(), R(10, 0, 200, 30)}};
    for (const auto& [child, bounds] : table)
        EXPECT_EQ(child->getBounds(), bounds) << child->getName() << " " << child->getBounds().toString();
    // At the start: "Menu", the empty name and, in the debug mode, "Migration".
    EXPECT_TRUE(toolbar.GetMenuButton().isVisible());
    EXPECT_TRUE(toolbar.GetMigrationButton().isVisible());
    EXPECT_TRUE(toolbar.GetTutoNameLabel().isVisible());
    EXPECT_FALSE(toolbar.GetSaveButton().isVisible());
    EXPECT_FALSE(toolbar.GetNameEditor().isVisible());
    EXPECT_EQ(Lines(toolbar.BuildMenu()),
              (std::vector<std::string>{"New", "Duplicate", "Load", "  1_Intro", "---", "Parse Google Docs", "---",
                                        "Delete", "Export", "Export All", "---", "Run Tuto"}));
    te::TutoEditorWindow plain(nullptr, &action, nullptr, &shared, true, false);
    EXPECT_FALSE(plain.mContent.GetToolbar().GetMigrationButton().isVisible()) << "debug mode only";

    // Loading from the menu names the tutorial and offers "Save".
    toolbar.MenuItemChosen(te::TutoEditorToolbar::kLoadFirst);
    EXPECT_EQ(toolbar.GetTutoNameLabel().getText(), "1_Intro");
    EXPECT_TRUE(toolbar.GetSaveButton().isVisible());
    EXPECT_FALSE(toolbar.GetMigrationButton().isVisible());
    EXPECT_EQ(window.mController.mTutoPath, installed + "/1_Intro.xml");
    testsupport::LogLinesCapture log({"TutoEditor"});
    toolbar.MenuItemChosen(te::TutoEditorToolbar::kLoadFirst + 1);
    EXPECT_EQ(log.LinesWith("[ButtonClicked] id 1 not found").size(), 1u);
    EXPECT_EQ(window.mController.mTutoPath, installed + "/1_Intro.xml");
}

TEST_F(TutoEditorToolbarFiles, TheNamingRowRefusesBadNamesAndMakesTheTutorial)
{
    te::TutoEditorWindow window(nullptr, &action, nullptr, &shared, true, false);
    window.mContent.setSize(900, 600);
    te::TutoEditorToolbar& toolbar = window.mContent.GetToolbar();
    const auto save = [&toolbar](const juce::String& name) {
        toolbar.GetNameEditor().setText(name, false);
        toolbar.buttonClicked(&toolbar.GetNameSaveButton());
    };
    toolbar.MenuItemChosen(te::TutoEditorToolbar::kNew);
    EXPECT_EQ(toolbar.GetMode(), te::TutoEditorToolbar::Naming);
    for (juce::Component* shown :
         std::initializer_list<juce::Component*>{&toolbar.GetDefineTitleLabel(), &toolbar.GetNameEditor(),
                                                 &toolbar.GetNameSaveButton(), &toolbar.GetNameCancelButton()})
        EXPECT_TRUE(shown->isVisible()) << shown->getName();
    for (juce::Component* hidden : std::initializer_list<juce::Component*>{
             &toolbar.GetMenuButton(), &toolbar.GetTutoNameLabel(), &window.mContent.GetStepListViewport(),
             &window.mContent.GetStepEditor(), &toolbar.GetNameExistsLabel(), &toolbar.GetYesButton()})
        EXPECT_FALSE(hidden->isVisible()) << hidden->getName();
    // The row takes the window's width, so that "Save" and "Cancel" are inside it.
    EXPECT_EQ(toolbar.getBounds(), juce::Rectangle<int>(0, 0, 900, 30));
    EXPECT_EQ(toolbar.GetNameCancelButton().getBounds(), juce::Rectangle<int>(580, 0, 180, 30));
    const juce::Image row = window.mContent.createComponentSnapshot({0, 0, 900, 30});
    EXPECT_EQ(row.getPixelAt(595, 15).getARGB(), row.getPixelAt(745, 15).getARGB()) << "one button's ground";
    EXPECT_NE(row.getPixelAt(595, 15).getARGB(), 0xFF27272Du) << "\"Cancel\" is drawn";
    EXPECT_EQ(row.getPixelAt(850, 15).getARGB(), 0xFF27272Du) << "the toolbar's ground past it";
    SaveCapture(row, "tuto-naming-row.png");

    for (const char* refused : {"Bad!", "a/b", "a:b", "caf\xc3\xa9"})
    {
        save(juce::String::fromUTF8(refused));
        EXPECT_EQ(toolbar.GetNameEditor().getText(), "Wrong character in tutorial name !") << refused;
        EXPECT_EQ(toolbar.GetMode(), te::TutoEditorToolbar::Naming) << refused;
    }
    EXPECT_FALSE(fs::exists(user));
    save("1_Intro");
    EXPECT_TRUE(toolbar.GetNameExistsLabel().isVisible());
    EXPECT_EQ(toolbar.GetNameExistsLabel().getText(), "Name already exists, save under another name.");
    EXPECT_EQ(toolbar.GetMode(), te::TutoEditorToolbar::Naming);
    EXPECT_FALSE(fs::exists(user + "/1_Intro.xml"));
    // "Cancel" writes nothing and closes the row with its clash.
    toolbar.buttonClicked(&toolbar.GetNameCancelButton());
    EXPECT_EQ(toolbar.GetMode(), te::TutoEditorToolbar::Main);
    EXPECT_FALSE(toolbar.GetNameExistsLabel().isVisible());
    EXPECT_TRUE(window.mContent.GetStepListViewport().isVisible());
    EXPECT_EQ(toolbar.getBounds(), juce::Rectangle<int>(0, 0, 300, 30));
    EXPECT_FALSE(fs::exists(user));

    toolbar.MenuItemChosen(te::TutoEditorToolbar::kNew);
    save("01_My Tutorial (2)");
    EXPECT_EQ(toolbar.GetMode(), te::TutoEditorToolbar::Main);
    EXPECT_TRUE(fs::exists(user + "/01_My Tutorial (2).xml"));
    EXPECT_EQ(window.mController.mTutoPath, user + "/01_My Tutorial (2).xml");
    EXPECT_EQ(window.mController.mSteps.size(), 1u);
    EXPECT_EQ(toolbar.GetTutoNameLabel().getText(), "01_My Tutorial (2)");
    EXPECT_TRUE(Has(Lines(toolbar.BuildMenu()), "  01_My Tutorial (2)"));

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
    toolbar.MenuItemChosen(te::TutoEditorToolbar::kDuplicate);
    toolbar.GetNameEditor().setText("Mine", false);
    toolbar.buttonClicked(&toolbar.GetNameSaveButton());
    ASSERT_TRUE(fs::exists(user + "/Mine.xml")) << "nothing loaded: the template";
    EXPECT_TRUE(Has(Lines(toolbar.BuildMenu()), "  Mine"));

    // "No" keeps the tour; the question and its buttons show only until answered.
    toolbar.MenuItemChosen(te::TutoEditorToolbar::kDelete);
    EXPECT_TRUE(toolbar.GetDeleteLabel().isVisible());
    EXPECT_EQ(toolbar.GetDeleteLabel().getText(), "Delete the current tutorial ?");
    EXPECT_TRUE(toolbar.GetYesButton().isVisible());
    EXPECT_FALSE(toolbar.GetMenuButton().isVisible());
    toolbar.buttonClicked(&toolbar.GetNoButton());
    EXPECT_FALSE(toolbar.GetYesButton().isVisible());
    EXPECT_TRUE(toolbar.GetMenuButton().isVisible());
    EXPECT_TRUE(fs::exists(user + "/Mine.xml"));

    toolbar.MenuItemChosen(te::TutoEditorToolbar::kDelete);
    toolbar.buttonClicked(&toolbar.GetYesButton());
    EXPECT_FALSE(fs::exists(user + "/Mine.xml"));
    EXPECT_FALSE(window.mController.mTutoLoaded);
    EXPECT_FALSE(toolbar.GetDeleteLabel().isVisible());
    EXPECT_TRUE(toolbar.GetMenuButton().isVisible());
    EXPECT_EQ(toolbar.GetTutoNameLabel().getText(), "");
    std::ifstream in(installed + "/1_Intro.xml");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kIntro);
}

TEST_F(TutoEditorToolbarFiles, TheParseDialogKeepsItsTextsAndShowsTheImportsError)
{
    te::TutoEditorWindow window(nullptr, &action, nullptr, &shared, true, false);
    window.mContent.setSize(900, 600);
    te::TutoEditorToolbar& toolbar = window.mContent.GetToolbar();
    toolbar.MenuItemChosen(te::TutoEditorToolbar::kParse);
    qj::QuilvaneDialog* dialog = toolbar.GetDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->IsOpen());
    EXPECT_EQ(dialog->GetName(), "TEST");
    EXPECT_EQ(dialog->GetWindow()->getName(), "Parse Tutorials from Google Docs");
    EXPECT_THAT(dialog->GetDescriptionLabel().getText().toStdString(),
                testing::StartsWith("WARNING ! Parsing tutorials from Google Docs will erase the current ones"));
    ASSERT_EQ(dialog->GetTextEditorCount(), 1u);
    EXPECT_EQ(dialog->GetTextEditor(0).getText(), "Tuto ID");
    ASSERT_EQ(dialog->GetButtonCount(), 1u);
    EXPECT_EQ(dialog->GetButton(0).getButtonText(), "Parse");

    // An empty id, then a missing parsing tool: the dialog stays with the error.
    dialog->GetTextEditor(0).setText("", false);
    dialog->buttonClicked(&dialog->GetButton(0));
    EXPECT_EQ(dialog->GetDescriptionLabel().getText(), "Error parsing the tutorial (internal).");
    EXPECT_TRUE(dialog->IsOpen());
    dialog->GetTextEditor(0).setText("1a2b; rm -rf x", false);
    dialog->buttonClicked(&dialog->GetButton(0));
    EXPECT_THAT(dialog->GetDescriptionLabel().getText().toStdString(),
                testing::StartsWith("The parser hasn't been found in : "));
    EXPECT_TRUE(dialog->IsOpen());
    EXPECT_FALSE(fs::exists(user)) << "nothing written";

    juce::Component& shown = *dialog->GetWindow();
    const juce::Image image = shown.createComponentSnapshot(shown.getLocalBounds());
    SaveCapture(image, "tuto-parse-dialog.png");
    int bright = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            bright += image.getPixelAt(x, y).getBrightness() > 0.7f ? 1 : 0;
    EXPECT_GT(bright, 50) << "the message and the field are drawn";

    // A second dialog replaces the first.
    toolbar.MenuItemChosen(te::TutoEditorToolbar::kParse);
    EXPECT_NE(toolbar.GetDialog(), nullptr);
    EXPECT_TRUE(toolbar.GetDialog()->IsOpen());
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
TEST_F(TutoEditorToolbarFiles, TheStepEditorsRowsFollowItsSizeAndTheZonesButtonSaysWhatItDoes)
{
    const std::string path = folder + "/five.xml";
    {
        std::ofstream out(path);
        out << "<rootnode><screen cond=\"next\" title=\"S\">";
        for (int i = 0; i < 5; ++i)
            out << "<body text=\"Paragraph " << i << "\" style=\"body\"/>";
        out << "</screen><screen cond=\"next\" title=\"T\"/></rootnode>";
    }
    te::TutoEditorWindow window(nullptr, nullptr, nullptr, &shared, true, false);
    window.mController.LoadTutoFile(path);
    window.mContent.setSize(1800, 720);
    te::TutoStepEditor& editor = window.mContent.GetStepEditor();
    ASSERT_EQ(editor.getBounds(), juce::Rectangle<int>(600, 0, 1200, 720));
    ASSERT_EQ(editor.GetSubsteps().size(), 5u);
    EXPECT_EQ(editor.GetTitleLabel().getText(), "Step 1 title ");
    EXPECT_EQ(editor.GetWarningsLabel().getText(), "Spell warnings:");

    using R = juce::Rectangle<int>;
    const int titleWidth = editor.GetTitleLabel().getWidth();
    const int warningsWidth = editor.GetWarningsLabel().getWidth();
    // 0.8333333 of 720 (600 in single precision), less the rows above and the bottom row.
    const int bodies = 600 - (115 + 20 + 30);
    const int y3 = 115 + bodies;
    const std::pair<juce::Component*, R> table[] = {
        {&editor.GetTitleLabel(), R(10, 0, titleWidth, 30)},
        {&editor.GetNameEditor(), R(20 + titleWidth, 0, 250, 30)},
        {&editor.GetPresetLabel(), R(475, 0, 250, 30)},
        {&editor.GetButton("Save current state as preloaded preset"), R(950, 0, 250, 30)},
        {&editor.GetBodiesViewport(), R(20, 115, 1170, bodies)},
        {&editor.GetBodiesList(), R(0, 0, 1160, 325)},
        {editor.GetSubsteps()[4].get(), R(0, 260, 1160, 60)},
        {&editor.GetWarningsLabel(), R(0, y3 + 10, warningsWidth, 20)},
        {&editor.GetButton("Check Spell"), R(10 + warningsWidth, y3 + 10, warningsWidth, 20)},
        {&editor.GetWarningsViewport(), R(0, y3 + 30, 1180, 720 - (y3 + 50) - 20)},
        {&editor.GetButton("Add Text"), R(0, 690, 200, 30)},
        {&editor.GetButton("Component Selection"), R(800, 690, 200, 30)},
        {&editor.GetZonesButton(), R(1000, 690, 200, 30)}};
    for (const auto& [child, bounds] : table)
        EXPECT_EQ(child->getBounds(), bounds) << child->getBounds().toString() << " for " << bounds.toString();
    EXPECT_GT(titleWidth, 10);
    EXPECT_GT(warningsWidth, 0);
    for (int row = 0; row < te::TutoEditorController::kSignalRows; ++row)
    {
        EXPECT_EQ(editor.GetSignalButton(row).getBounds(), R(20 + 160 * row, 50, 150, 30)) << row;
        EXPECT_EQ(editor.GetSignalSlotBox(row).getBounds(), R(20 + 160 * row, 80, 150, 30)) << row;
    }
    const juce::Image image = editor.createComponentSnapshot(editor.getLocalBounds());
    EXPECT_EQ(image.getPixelAt(1100, 95).getARGB(), 0xFF27272Du) << "the panel's ground";
    EXPECT_NE(image.getPixelAt(100, 65).getARGB(), 0xFF27272Du) << "the first signal row's button";
    EXPECT_NE(image.getPixelAt(100, 705).getARGB(), 0xFF27272Du) << "\"Add Text\"";
    SaveCapture(image, "tuto-step-editor.png");

    const auto click = [&editor](juce::Button& button) {
        button.setToggleState(!button.getToggleState(), juce::dontSendNotification);
        editor.buttonClicked(&button);
    };
    juce::TextButton& zones = editor.GetZonesButton();
    EXPECT_EQ(zones.getButtonText(), "Zones Editor");
    click(zones);
    EXPECT_EQ(zones.getButtonText(), "Save Zones");
    EXPECT_EQ(window.mController.mClickMode, te::TutoEditorController::Zones);
    click(zones);
    EXPECT_EQ(zones.getButtonText(), "Zones Selection");
    EXPECT_EQ(window.mController.mClickMode, te::TutoEditorController::None);
    click(zones);
    EXPECT_EQ(zones.getButtonText(), "Save Zones");
    click(editor.GetButton("Component Selection"));
    EXPECT_EQ(zones.getButtonText(), "Zones Selection");
    EXPECT_FALSE(zones.getToggleState());
    EXPECT_EQ(window.mController.mClickMode, te::TutoEditorController::Components);
}
TEST_F(TutoEditorToolbarFiles, MigrationRewritesEachStepsZonesInItsOwnScreenIntoTheUsersCopy)
{
    // The first screen closes itself: the second one's zones are the first
    // "<zone" after the first "</screen>" of the text.
    const std::string tour = "<rootnode><screen cond=\"next\" title=\"A\"/>"
                             "<screen cond=\"next\" title=\"B\"><zone x=\"10\" y=\"80\" w=\"20\" h=\"30\" id=\"1\"/>"
                             "</screen><screen cond=\"next\" title=\"C\"><zone x=\"40\" y=\"100\" w=\"20\" h=\"30\" "
                             "id=\"2\"/></screen></rootnode>";
    std::ofstream(installed + "/2_Zones.xml") << tour;
    action.ReloadTutorials(shared);
    ui::SmartComponent root("Root");
    ui::SmartComponent viewport("Main Viewport");
    root.setBounds(0, 0, 400, 300);
    root.addAndMakeVisible(viewport);
    viewport.setBounds(0, 50, 400, 250);
    shared.mRootComponent = &root;
    shared.mComponents["Main Viewport"] = &viewport;
    qj::TutoZoneSelection zones("Zones");
    te::TutoEditorWindow window(nullptr, &action, &zones, &shared, true, true);
    window.mController.SetSharedContext(shared);
    te::TutoEditorToolbar& toolbar = window.mContent.GetToolbar();
    ASSERT_TRUE(toolbar.GetMigrationButton().isVisible());

    testsupport::LogLinesCapture log({"gui"});
    toolbar.buttonClicked(&toolbar.GetMigrationButton());
    EXPECT_FALSE(toolbar.GetMigrationButton().isVisible());
    for (const char* line : {"[Migration] Start migrating tuto: 1_Intro", "[Migration] Start migrating tuto: 2_Zones",
                             "[Migration] End migration of all tuto"})
        EXPECT_EQ(log.LinesWith(line).size(), 1u) << line;

    std::ifstream in(user + "/2_Zones.xml");
    const std::string migrated(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(migrated,
              "<rootnode><screen cond=\"next\" title=\"A\"/><screen cond=\"next\" title=\"B\">"
              "<zone x=\"10\" y=\"80\" w=\"20\" h=\"30\" id=\"1\" parent=\"Main Viewport\" offset-y=\"30\"/></screen>"
              "<screen cond=\"next\" title=\"C\">"
              "<zone x=\"40\" y=\"100\" w=\"20\" h=\"30\" id=\"2\" parent=\"Main Viewport\" offset-y=\"50\"/>"
              "</screen></rootnode>");
    std::ifstream original(installed + "/2_Zones.xml");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(original), {}), tour) << "the installed file is read-only";
    EXPECT_FALSE(fs::exists(user + "/1_Intro.xml")) << "a tour without zones to move is not copied";
    shared.mComponents.erase("Main Viewport");
    shared.mRootComponent = nullptr;
}
} // namespace
