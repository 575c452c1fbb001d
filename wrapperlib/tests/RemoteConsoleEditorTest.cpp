// The console's GUI commands on the editor of a real controller, in a window
// of a virtual display: mouse events and clicks on components found by name.

#include "ControllerModelSupport.h"
#include "GUI/DadarBaseView.h"
#include "GUI/DadarViewComp.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Processing/IProcessDataController.h"
#include "Processing/MessageThreadCall.h"
#include "Remote/RemoteController.h"
#include "RemoteConsole.h"
#include "VST3/BaseController.h"
#include "VST3/ControllerLifecycle.h"
#include "VST3/DadarUIBuilder.h"
#include "VST3/IControllerFace.h"

#include "DeclarativeUI/SmartComponent.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/TagsAndPlaylists.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/gui/EditableButton.h"
#include "PresetBrowser/gui/PlaylistsMenu.h"
#include "PresetBrowser/gui/SmartFilledComponent.h"
#include "widgets/text/TextBox.h"

#include "../../basictools/tests/ScratchFolder.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;

namespace
{
class RemoteConsoleEditor : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "remote-console-editor",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Gain\" defaultvalnorm=\"0\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n");
        std::string path;
        ASSERT_TRUE(Quilvane::Resources::GetInstance()->FindFile(
            Quilvane::stlutils::RemoveExtension(CurrentModuleName()) + "_gui.xml", path, false, true));
        std::ofstream(path) << Quilvane::stlutils::ReadFile(std::string(ORVELLA_TEST_DATA_DIR) +
                                                            "/remote/console_gui.xml");
    }

protected:
    void SetUp() override
    {
        mRuntime = testsupport::ShortScratchFolder();
        ::setenv("XDG_RUNTIME_DIR", mRuntime.c_str(), 1);
        mController = std::make_unique<controllertest::ModelController>("Standalone Quilvane");
        CallOnMessageThread([this] {
            BaseController& owner = *mController->Owner();
            const ConsoleFaces faces{owner,
                                     owner.StandaloneHost(),
                                     owner,
                                     owner.Lifecycle().Performance(),
                                     owner.SlotEngines(),
                                     owner.GetCommonNoteParamBase(),
                                     [&owner] { return owner.Editor().GetRootView(); }};
            mConsole = std::make_unique<RemoteController>(ConsolePartsOf(faces), "Editor.console");
        });
    }
    void TearDown() override
    {
        CallOnMessageThread([this] { mConsole.reset(); });
        if (mView != nullptr)
        {
            mView->release();
            EXPECT_TRUE(controllertest::WaitFor([&] { return mController->Face().GetPlugView() == nullptr; }));
        }
        mController.reset();
        ::unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(mRuntime);
    }

    void OpenEditor()
    {
        mView = dynamic_cast<DadarBaseView*>(mController->Edit().createView("editor"));
        ASSERT_NE(mView, nullptr);
        mBuilder = mController->UIBuilder();
        ASSERT_NE(mBuilder, nullptr);
    }

    std::string Run(const std::string& line)
    {
        std::string reply;
        CallOnMessageThread([&] { reply = mConsole->ExecuteCommand(line); });
        return reply;
    }

    float Gain() const
    {
        const auto [index, found] =
            InstrumentParamDescArray::GetInstance()->FindParamIdByName(controllertest::kProduct, "Gain");
        EXPECT_TRUE(found);
        return mController->ProcessData().GetParamNormalized(ParamIdInSlot(index, 0));
    }

    Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent* Component(const std::string& name) const
    {
        const auto& components = mBuilder->GetShared().mComponents;
        const auto found = components.find(name);
        return found != components.end() ? found->second : nullptr;
    }

    std::string mRuntime;
    std::unique_ptr<controllertest::ModelController> mController;
    std::unique_ptr<RemoteController> mConsole;
    DadarBaseView* mView = nullptr;
    DadarUIBuilder* mBuilder = nullptr;
};
} // namespace

TEST_F(RemoteConsoleEditor, WithoutAnEditorTheGuiCommandsSaySo)
{
    const std::pair<std::string, std::string> cases[] = {
        {"mouse down x Power", "Error: Component doesn't exist Power"},
        {"mouse down Power", "Error: incorrect number of arguments in command 'mouse'.\n"},
        {"click Power", "Error: UIBuilder not ready yet"},
        {"click", "Error: UIBuilder not ready yet"},
        {"signal SwitchOn Power", "Error: BaseController or UIBuilder not ready yet"},
        {"signal SwitchOn", "Error: incorrect number of arguments in command 'signal'.\n"},
        {"debug_repaint 1", ""},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(Run(line), reply) << line;
}

TEST_F(RemoteConsoleEditor, ClicksAndMouseEventsReachTheNamedWidgets)
{
    OpenEditor();
    ASSERT_NE(Component("Power"), nullptr);
    ASSERT_NE(Component("Plain"), nullptr);
    EXPECT_EQ(Gain(), 0.0f);

    // A click presses and releases the button, which switches its parameter, and leaves no hover look.
    EXPECT_EQ(Run("click Power"), "MouseClick Power");
    EXPECT_EQ(Gain(), 1.0f);
    EXPECT_FALSE(Component("Power")->IsHovered());
    EXPECT_EQ(Run("click Power"), "MouseClick Power");
    EXPECT_EQ(Gain(), 0.0f);

    const std::pair<std::string, std::string> cases[] = {
        {"click Nothing", "Error: Component doesn't exists "},
        {"click Power again", "Error: incorrect number of arguments in command 'click'.\n"},
        {"click textbox Box", "Error: incorrect number of arguments in command 'textbox'.\n"},
        {"click textbox Plain word", "Error: Component Plain doesn't exists"},
        {"click textbox Nothing word", "Error: Component Nothing doesn't exists"},
        {"mouse press x Power", "Error:  Action not found press"},
        {"mouse press x Nothing", "Error: Component doesn't exist Nothing"},
        {"mouse hover true Plain", "Simulated hover"},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(Run(line), reply) << line;
    EXPECT_TRUE(Component("Plain")->IsHovered());
    // A text box takes the whole text, blanks included when it is quoted on the line.
    EXPECT_EQ(Run("click textbox Box \"two words\""), "Box");
    auto* box = dynamic_cast<Quilvane::JuceQuilvaneLib::TextBox*>(Component("Box"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetText(), "two words");
    EXPECT_EQ(Run("mouse hover TRUE Plain"), "Simulated hover");
    EXPECT_FALSE(Component("Plain")->IsHovered());

    // A press and a release sent one by one make the same click.
    EXPECT_EQ(Run("mouse down - Power"), "Simulated down");
    EXPECT_EQ(Run("mouse up - Power"), "Simulated up");
    EXPECT_EQ(Gain(), 1.0f);
}

TEST_F(RemoteConsoleEditor, SignalsRunANamedSlotOfAWidgetOncePerCommand)
{
    OpenEditor();
    EXPECT_EQ(Run("signal SwitchOn Power"), "SwitchOnPower");
    EXPECT_EQ(Gain(), 1.0f);
    EXPECT_EQ(Run("signal SwitchOff Power"), "SwitchOffPower");
    EXPECT_EQ(Gain(), 0.0f);
    // The connection went with the command: a second one runs the slot again.
    EXPECT_EQ(Run("signal SwitchOn Power"), "SwitchOnPower");
    EXPECT_EQ(Gain(), 1.0f);
    const std::pair<std::string, std::string> cases[] = {
        {"signal SwitchOn Nothing", "Error while sending signal : Nothing"},
        {"signal NoSuchSlot Power", "Error"},
        {"signal SwitchOn Power extra", "Error: incorrect number of arguments in command 'signal'.\n"},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(Run(line), reply) << line;
    EXPECT_EQ(Gain(), 1.0f);
}

TEST_F(RemoteConsoleEditor, ShowsAndHidesTheRepaintZonesOfTheEditor)
{
    OpenEditor();
    DadarViewComp* root = mController->RootView();
    ASSERT_NE(root, nullptr);
    const std::pair<std::string, bool> cases[] = {
        {"debug_repaint 1", true}, {"debug_repaint true", false}, {"debug_repaint 1", true},
        {"debug_repaint", false},  {"debug_repaint 0", false},
    };
    for (const auto& [line, on] : cases)
    {
        EXPECT_EQ(Run(line), "") << line;
        EXPECT_EQ(root->IsRepaintHighlight(), on) << line;
    }
}

TEST_F(RemoteConsoleEditor, ClicksTheItemsOfAFilterGridAndTheirFirstChildren)
{
    using Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent;
    OpenEditor();
    auto* grid = dynamic_cast<Quilvane::JuceQuilvaneLib::SmartFilledComponent*>(Component("Grid"));
    ASSERT_NE(grid, nullptr);
    auto child = std::make_unique<SmartComponent>("Grid child");
    CallOnMessageThread([&] {
        grid->SetItems({"Warm", "Cold", "Dark"}, false, false);
        ASSERT_EQ(grid->GetItemCount(), 3u);
        grid->GetItem(2)->addChildComponent(child.get());
        grid->GetItem(2)->AddChildEntry(child.get());
    });
    const std::string second = grid->GetItem(1)->GetName();

    // A click on an item selects its value, as the musician's click does.
    EXPECT_EQ(Run("click smartfilled Grid 1"), "MouseClick " + second);
    EXPECT_TRUE(grid->IsItemSelected("Cold"));
    EXPECT_FALSE(grid->GetItem(1)->IsHovered());
    EXPECT_EQ(Run("click smartfilledchild Grid 2"), "MouseClick Grid child");
    EXPECT_FALSE(child->IsHovered());
    const std::pair<std::string, std::string> cases[] = {
        {"click smartfilled Grid 3", "Error: Component doesn't exists "},
        {"click smartfilled Grid -1", "Error: Component doesn't exists "},
        {"click smartfilled Grid x", "Error: Wrong indexx"},
        {"click smartfilled Grid 99999999999", "Error: Wrong index99999999999"},
        {"click smartfilled Nothing 0", "Error: Component Nothing doesn't exists"},
        {"click smartfilled Power 0", "Error: Component Power doesn't exists"},
        {"click smartfilled Grid", "Error: incorrect number of arguments in command 'smartfilled'.\n"},
        {"click smartfilledchild Grid 3", "Error: Component not found"},
        {"click smartfilledchild Grid 0", "Error: Component doesn't exists "},
        {"click smartfilledchild Grid x", "Error: Wrong index x"},
        {"click smartfilledchild Plain 0", "Error: Component Plain doesn't exists"},
        {"click smartfilledchild Grid 0 1", "Error: incorrect number of arguments in command 'smartfilledchild'.\n"},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(Run(line), reply) << line;
    CallOnMessageThread([&] {
        grid->GetItem(2)->ForgetChildEntry(child.get());
        child.reset();
    });
}

TEST_F(RemoteConsoleEditor, SelectsAPlaylistOfThePlaylistsMenuByItsPlace)
{
    OpenEditor();
    auto* menu = dynamic_cast<Quilvane::JuceQuilvaneLib::PlaylistsMenu*>(Component("Playlist Titles"));
    ASSERT_NE(menu, nullptr);
    Quilvane::JuceQuilvaneLib::PresetBrowserController* browser =
        mController->Face().GetPresetManager()->GetBrowserController();
    ASSERT_NE(browser, nullptr);
    auto* playlists = dynamic_cast<Quilvane::JuceQuilvaneLib::PlaylistController*>(browser->GetPlaylistController());
    ASSERT_NE(playlists, nullptr);
    CallOnMessageThread([&] {
        for (std::string name : {"First", "Second"})
        {
            std::string error;
            ASSERT_TRUE(playlists->CreatePlaylist(name, error, false, {})) << error;
        }
    });
    const std::vector<std::string> names = playlists->GetPlaylistNames();
    ASSERT_EQ(names.size(), 2u);

    EXPECT_EQ(Run("click playlist 1"), "Selected playlist 1");
    EXPECT_EQ(playlists->GetCurrentPlaylistName(), names[1]);
    EXPECT_EQ(Run("click playlist 0"), "Selected playlist 0");
    EXPECT_EQ(playlists->GetCurrentPlaylistName(), names[0]);
    // A place without a playlist selects nothing and still answers.
    EXPECT_EQ(Run("click playlist 7"), "Selected playlist 7");
    EXPECT_EQ(playlists->GetCurrentPlaylistName(), names[0]);
    const std::pair<std::string, std::string> cases[] = {
        {"click playlist 12", "Error, should be a number between 0-9"},
        {"click playlist x", "Error: Wrong index"},
        {"click playlist \"\"", "Error: Wrong index"},
        {"click playlist", "Error: incorrect number of arguments in command 'playlist'"},
        {"click playlist 1 2", "Error: incorrect number of arguments in command 'playlist'"},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(Run(line), reply) << line;
}

namespace
{
/** A widget whose press closes it, as a button that closes its page. */
class ClosedByItsPress : public Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    void mouseDown(const juce::MouseEvent& /*event*/) override { delete this; }
};
} // namespace

TEST_F(RemoteConsoleEditor, AClickThatClosesItsWidgetTouchesItNoMore)
{
    std::string reply;
    CallOnMessageThread([&] { RemoteController::SimulateClick(reply, new ClosedByItsPress("Closing")); });
    EXPECT_EQ(reply, "MouseClick Closing");
}
