// The editor's keyboard shortcuts over a GUI that holds the preset browser on
// its second page, with presets of one user bank in the browser's database:
// each shortcut is pressed as the toolkit hands it to the editor view and its
// effect read back from the page, the browser and the loaded preset; the
// messages of undo, redo and the session logs go to the editor's message
// line; a rebuild of the GUI marks the build and reads the tags again. The
// developer aids beside them: the preset manager's NKS2 viewer writes the
// controller's layout file, the builder's parameter dump writes "param.txt";
// with the debug marker, Shift+D opens the debug window, whose Alt-click picks
// the cutoff knob, whose repaint zones come and go and whose "Rebuild" rebuilds
// the GUI and reopens the window.

#include "ControllerModelSupport.h"

#include "GUI/DadarBaseView.h"
#include "GUI/DadarViewComp.h"
#include "Macros/ParamMappingMgr.h"
#include "Preset/PresetManager.h"
#include "Processing/MessageThreadCall.h"
#include "Undo/UndoSystem.h"
#include "Params/InstrumentParamDescArray.h"
#include "VST3/DadarUIBuilder.h"
#include "VST3/ProductVersion.h"
#include "VST3/HardwareServices.h"

#include "DeclarativeUI/MessageManager.h"
#include "DeclarativeUI/UIBuilder.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Midi/MidiConfigXml.h"
#include "Preset/PresetData.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/TagsAndPlaylists.h"
#include "PresetBrowser/gui/SmartSearchBarPresetBrowser.h"
#include "debug/DebugWindow.h"
#include "debug/WidgetEditor.h"
#include "widgets/buttons/Button.h"
#include "widgets/text/Combobox.h"
#include "widgets/sliders/Slider.h"
#include "widgets/text/TextBox.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

using namespace Quilvane::WrapperLib;
using namespace Steinberg;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;
namespace jql = Quilvane::JuceQuilvaneLib;

namespace
{
/** The presets of the bank, in the list's order; the second one liked. */
const std::vector<std::string> kPresets = {"Amber Lead", "Cold Bass", "Dawn Pad", "Night Pad"};

class EditorShortcuts : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "editor-shortcuts",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Cutoff\" defaultvalnorm=\"0.25\"/>\n"
            "<param name=\"Osc Wave\"><item text=\"Sine\"/><item text=\"Saw Up\"/></param>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n",
            std::string(" instrument_version_generated=\"") + kProductVersion + "\"");
        std::string path;
        ASSERT_TRUE(Quilvane::Resources::GetInstance()->FindFile(
            Quilvane::stlutils::RemoveExtension(CurrentModuleName()) + "_gui.xml", path, false, true));
        std::ofstream(path) << Quilvane::stlutils::ReadFile(std::string(ORVELLA_TEST_DATA_DIR) +
                                                            "/editor/shortcuts_gui.xml");
        // The user bank the browser's fill finds at the controller's start.
        const std::string bank = std::string(std::getenv("XDG_DATA_HOME")) + "/Quilvane/preset/Orvella/User/My Bank";
        std::filesystem::create_directories(bank);
        for (const std::string& name : kPresets)
        {
            jql::PresetData preset;
            preset.id = jql::PresetDataId("My Bank", name, name.substr(name.find(' ') + 1), "Someone", 0);
            preset.id.instrumentIndex = jql::PresetBrowserController::kProductKey;
            preset.id.instrumentVersion = "1.0";
            preset.id.isFavorite = name == kPresets[1];
            ASSERT_TRUE(jql::WritePresetFile(bank + "/" + name, preset));
        }
    }

protected:
    void SetUp() override
    {
        // In the maker's standalone host (where undo and redo have their keys), recording what
        // a GUI build finds of its own mark and of the mappings' display mode.
        controllertest::ControllerHooks hooks;
        hooks.mBeforeLoadGUI = [this](controllertest::ModelController& model) {
            mBuildMarks.push_back(model.IsGUIBusy(0));
            mDisplayModes.push_back(model.Face().FindParamMappingMgr()->GetDisplayMode());
        };
        mController = std::make_unique<controllertest::ModelController>("Standalone Quilvane", std::move(hooks));
        mView = dynamic_cast<DadarBaseView*>(mController->Edit().createView("editor"));
        ASSERT_NE(mView, nullptr);
        ASSERT_NE(mView->GetBuilder(), nullptr);
        ASSERT_EQ(mView->GetBuilder()->GetBuildError(), "");
        // On the desktop, so that its widgets show and take the keyboard focus; the
        // browser lists the bank (once its database has arrived).
        ASSERT_TRUE(controllertest::WaitForPresetDatabase(Browser()));
        CallOnMessageThread([this] {
            mView->setVisible(true);
            mView->addToDesktop(0);
            Browser().Fill().populateDatabase();
            Browser().RunFilterQuery(true, true);
        });
        ASSERT_TRUE(controllertest::WaitFor([this] { return mView->isShowing(); }));
    }
    void TearDown() override
    {
        if (mView != nullptr)
        {
            CallOnMessageThread([this] { mView->removeFromDesktop(); });
            mView->release();
            EXPECT_TRUE(controllertest::WaitFor([&] { return mController->Face().GetPlugView() == nullptr; }));
        }
        mController.reset();
    }

    /** Gives the view's window the X server's focus and waits for it, as a window has it
        when its user types (the toolkit asks for it only while the window is viewable, which
        the server may not have made it yet: asked again until it holds). */
    bool FocusTheWindow()
    {
        return controllertest::WaitFor([this] {
            juce::ComponentPeer* peer = mView->getPeer();
            if (peer != nullptr && !peer->isFocused())
                peer->grabFocus();
            return peer != nullptr && peer->isFocused();
        });
    }
    /** The key as the toolkit hands it to the view; whether it was consumed. */
    bool Press(const juce::KeyPress& key)
    {
        bool consumed = false;
        CallOnMessageThread([&] { consumed = mView->keyPressed(key); });
        return consumed;
    }
    template <class T = ui::SmartComponent>
    T* Find(const std::string& name)
    {
        return dynamic_cast<T*>(mView->GetBuilder()->FindComponent(name));
    }
    jql::PresetBrowserController& Browser()
    {
        return mController->Face().GetPresetManager()->RequireBrowserController();
    }
    std::vector<std::string> Rows()
    {
        std::vector<std::string> names;
        CallOnMessageThread([&] {
            for (const auto& row : Browser().GetModel().mRows)
                names.push_back(row.mId.name);
        });
        return names;
    }
    /** The name of the preset the controller holds, once it is `expected` (or the wait
        is over). */
    std::string LoadedPreset(const std::string& expected)
    {
        PresetManager& manager = *mController->Face().GetPresetManager();
        std::string name;
        controllertest::WaitFor([&] {
            name = manager.GetCurrentPresetData().id.name;
            return name == expected && !manager.IsLoading();
        });
        return name;
    }
    bool IsOn(const std::string& button)
    {
        bool on = false;
        CallOnMessageThread([&] { on = Find<jql::Button>(button)->GetToggleState(); });
        return on;
    }
    bool Visible(const std::string& name)
    {
        bool visible = false;
        CallOnMessageThread([&] { visible = Find(name)->isVisible(); });
        return visible;
    }

    /** The lines of a file on the user's desktop. */
    static std::vector<std::string> DesktopFile(const std::string& name)
    {
        std::ifstream in(std::string(std::getenv("HOME")) + "/Desktop/" + name);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    static std::uint32_t Index(const char* name)
    {
        return InstrumentParamDescArray::GetInstance()->FindParamIdByName(controllertest::kProduct, name).first;
    }

    std::vector<bool> mBuildMarks;
    std::vector<std::int32_t> mDisplayModes;
    std::unique_ptr<controllertest::ModelController> mController;
    DadarBaseView* mView = nullptr;
};

constexpr auto kCtrl = juce::ModifierKeys::ctrlModifier;
constexpr auto kAlt = juce::ModifierKeys::altModifier;
constexpr auto kShift = juce::ModifierKeys::shiftModifier;
} // namespace

TEST_F(EditorShortcuts, SearchOpensTheBrowserPageOnItsSearchBar)
{
    ASSERT_EQ(Rows(), kPresets);
    ASSERT_FALSE(Visible("Browser Page"));
    ASSERT_TRUE(FocusTheWindow());
    EXPECT_TRUE(Press(juce::KeyPress('F', kCtrl, 'f')));
    EXPECT_TRUE(Visible("Browser Page"));
    EXPECT_FALSE(Visible("Mix Page"));
    EXPECT_TRUE(IsOn("Main Tab 2"));
    EXPECT_FALSE(IsOn("Main Tab 1"));
    // The search bar of the focused window takes the keyboard (once the browser
    // page it is on shows).
    const bool editing = controllertest::WaitFor([&] { return Find<jql::TextBox>("searchbar")->IsEditorFocused(); });
    EXPECT_TRUE(editing) << "the search bar's text is edited";
}

// At rest the opened editor holds no toolkit text editor (while one exists, the desktop asks
// the display server for the pointer ten times a second): its text boxes draw their text
// themselves, and the search bar makes its editor when it takes the keyboard.
TEST_F(EditorShortcuts, AtRestNoTextEditorExistsUntilTheSearchBarTakesTheKeyboard)
{
    const auto textEditors = [&] {
        int count = 0;
        CallOnMessageThread([&] {
            std::function<void(juce::Component&)> walk = [&](juce::Component& c) {
                count += dynamic_cast<juce::TextEditor*>(&c) != nullptr ? 1 : 0;
                for (juce::Component* child : c.getChildren())
                    walk(*child);
            };
            juce::Desktop& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                walk(*desktop.getComponent(i));
        });
        return count;
    };
    // (Past the message-loop turn on which an editor made while building would go.)
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(textEditors(), 0);
    ASSERT_TRUE(FocusTheWindow());
    EXPECT_TRUE(Press(juce::KeyPress('F', kCtrl, 'f')));
    const bool editing = controllertest::WaitFor([&] { return Find<jql::TextBox>("searchbar")->IsEditorFocused(); });
    ASSERT_TRUE(editing);
    EXPECT_EQ(textEditors(), 1) << "the search bar's";
}

TEST_F(EditorShortcuts, ClearingTheSearchBringsEveryPresetBackOnTheBrowserPage)
{
    CallOnMessageThread([&] {
        Find<jql::TextBox>("searchbar")->SetText("Pad");
        Browser().SetSearchText("Pad");
        Browser().RunFilterQuery(true, true);
    });
    ASSERT_EQ(Rows(), (std::vector<std::string>{"Dawn Pad", "Night Pad"}));
    EXPECT_TRUE(Press(juce::KeyPress('l', kAlt | kCtrl, 'l')));
    EXPECT_EQ(Rows(), kPresets);
    EXPECT_EQ(Browser().GetSearchText(), "");
    std::string shown = "?";
    CallOnMessageThread([&] { shown = Find<jql::TextBox>("searchbar")->GetText(); });
    EXPECT_EQ(shown, "");
    EXPECT_TRUE(Visible("Browser Page"));
}

TEST_F(EditorShortcuts, DigitsChooseTheBrowsersModes)
{
    struct Case
    {
        juce::KeyPress mKey;
        std::vector<std::string> mRows;
        const char* mOn;
    };
    const Case cases[] = {
        {juce::KeyPress('2', kAlt | kCtrl, '2'), {kPresets[1]}, "Liked Sounds Button"},
        {juce::KeyPress('1', kAlt | kCtrl, '1'), kPresets, "All Sounds Button"},
        {juce::KeyPress(juce::KeyPress::numberPad2, kAlt | kCtrl, '2'), {kPresets[1]}, "Liked Sounds Button"},
        // The browser has two modes: a third changes nothing.
        {juce::KeyPress('3', kAlt | kCtrl, '3'), {kPresets[1]}, "Liked Sounds Button"},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(Press(c.mKey)) << c.mKey.getTextDescription();
        EXPECT_EQ(Rows(), c.mRows) << c.mKey.getTextDescription();
        EXPECT_TRUE(IsOn(c.mOn)) << c.mKey.getTextDescription();
        EXPECT_TRUE(Visible("Browser Page"));
    }
}

TEST_F(EditorShortcuts, BrowseStepsLoadTheNextPresetAndShiftTheOneBefore)
{
    CallOnMessageThread([&] { ASSERT_TRUE(Browser().Stepping().LoadPresetAtIndex(1)); });
    ASSERT_EQ(LoadedPreset(kPresets[1]), kPresets[1]);
    EXPECT_TRUE(Press(juce::KeyPress('s', kAlt | kCtrl, 's')));
    EXPECT_EQ(LoadedPreset(kPresets[2]), kPresets[2]);
    EXPECT_TRUE(Press(juce::KeyPress('S', kAlt | kCtrl | kShift, 'S')));
    EXPECT_EQ(LoadedPreset(kPresets[1]), kPresets[1]);
}

TEST_F(EditorShortcuts, UndoRedoAndTheSessionLogsShowTheirMessagesForTwoSeconds)
{
    UndoSystem& history = *mController->Face().GetUndoSystem();
    CallOnMessageThread([&] {
        history.BeginTransaction("Cutoff", false);
        history.AddChange([] { return true; }, [] { return true; }, "Cutoff");
        history.EndTransaction(false);
    });
    ui::MessageManager* messages = mView->GetBuilder()->GetMessageManager();
    ASSERT_NE(messages, nullptr);
    struct Case
    {
        juce::KeyPress mKey;
        const char* mMessage;
    };
    const Case cases[] = {{juce::KeyPress('z', kCtrl, 'z'), "\"Cutoff\" Undone !"},
                          {juce::KeyPress('y', kCtrl, 'y'), "\"Cutoff\" Redone !"},
                          {juce::KeyPress('l', kAlt, 'l'), "Logs activated on this session."}};
    for (const Case& c : cases)
    {
        CallOnMessageThread([&] { messages->stopTimer(ui::MessageManager::kTimedMessageTimer); });
        EXPECT_TRUE(Press(c.mKey)) << c.mMessage;
        EXPECT_EQ(mView->GetLastMessage(), c.mMessage);
        bool shown = false;
        int duration = 0;
        CallOnMessageThread([&] {
            shown = messages->isTimerRunning(ui::MessageManager::kTimedMessageTimer);
            duration = messages->getTimerInterval(ui::MessageManager::kTimedMessageTimer);
        });
        EXPECT_TRUE(shown) << c.mMessage;
        EXPECT_EQ(duration, 2000) << c.mMessage;
    }
}

TEST_F(EditorShortcuts, ARebuildMarksTheBuildAndReadsTheTagsAgain)
{
    jql::PresetBrowserController& browser = Browser();
    CallOnMessageThread([&] { browser.GetModel().TagRows().InsertTag("Late", "Late", 99, true, "FF00FF00"); });
    const auto listed = [&] {
        bool found = false;
        CallOnMessageThread([&] {
            const auto& tags = browser.mTagsController->mTags;
            found = std::any_of(tags.begin(), tags.end(), [](const auto& tag) { return tag.name == "Late"; });
        });
        return found;
    };
    ASSERT_FALSE(listed());
    mBuildMarks.clear();
    mDisplayModes.clear();
    int built = 0;
    CallOnMessageThread([&] { built = mView->ReloadGUI(); });
    EXPECT_EQ(built, 1);
    EXPECT_EQ(mBuildMarks, std::vector<bool>{true});
    EXPECT_EQ(mDisplayModes, std::vector<std::int32_t>{1});
    EXPECT_FALSE(mController->IsGUIBusy(0));
    EXPECT_EQ(mController->Face().FindParamMappingMgr()->GetDisplayMode(), 0);
    EXPECT_TRUE(listed());
    // The rebuilt GUI is the view's, its shortcuts at work.
    EXPECT_TRUE(Press(juce::KeyPress('F', kCtrl, 'f')));
    EXPECT_TRUE(Visible("Browser Page"));
}

TEST_F(EditorShortcuts, TheNKS2ViewerWritesTheControllersLayoutOnTheDesktop)
{
    std::filesystem::create_directories(std::string(std::getenv("HOME")) + "/Desktop");
    MidiConfigEntry pocora;
    pocora.mName = "Pocora 3";
    pocora.mAssignments.Assign(Index("Cutoff"), 74, 0);
    mController->MidiAssignments().mConfigList.push_back(pocora);
    const std::string file =
        jql::InstrumentCatalog::GetDisplayName(jql::InstrumentCatalog::kProductIndex, true) + "_NKS2.txt";
    std::filesystem::remove(std::string(std::getenv("HOME")) + "/Desktop/" + file);
    CallOnMessageThread([&] {
        mController->Face().GetPresetManager()->ShowNKS2Viewer();
        juce::PopupMenu::dismissAllActiveMenus();
    });
    const std::vector<std::string> lines = DesktopFile(file);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "# PERFORMANCE");
    EXPECT_EQ(lines[1], "--- " + std::to_string(Index("Cutoff")) + " Cutoff");
    EXPECT_EQ(lines[2], "# GROUPS");
}

TEST_F(EditorShortcuts, TheParameterDumpListsIdsValuesAndValueTexts)
{
    std::filesystem::create_directories(std::string(std::getenv("HOME")) + "/Desktop");
    auto* builder = dynamic_cast<DadarUIBuilder*>(mView->GetBuilder());
    ASSERT_NE(builder, nullptr);
    const auto helpers = [](const std::vector<std::string>& lines) {
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.rfind("Param: MIDI CC helper ", 0) == 0; });
    };
    const auto find = [](const std::vector<std::string>& lines, const std::string& start) {
        return std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    CallOnMessageThread([&] { builder->DumpParameters(false); });
    const std::vector<std::string> lines = DesktopFile("param.txt");
    EXPECT_EQ(helpers(lines), 0);
    // Name, id and value, each padded to its column; then the value texts.
    std::ostringstream cutoff;
    cutoff << "Param: Cutoff               - Id:" << std::left << std::setw(6) << Index("Cutoff") << " - Val: 0.25  ";
    EXPECT_NE(std::find(lines.begin(), lines.end(), cutoff.str()), lines.end()) << cutoff.str();
    const auto wave = find(lines, "Param: Osc Wave ");
    ASSERT_NE(wave, lines.end());
    ASSERT_GE(lines.end() - wave, 3);
    EXPECT_EQ(*(wave + 1), " ---- Sine");
    EXPECT_EQ(*(wave + 2), " ---- Saw Up");
    // The internal parameters follow, their ids with the internal bit, as signed numbers.
    const auto loading = find(lines, "Param: PresetLoading ");
    ASSERT_NE(loading, lines.end());
    EXPECT_GT(loading, wave);
    const std::uint32_t internal =
        InstrumentParamDescArray::GetInstance()->FindParamIdByName(controllertest::kProduct, "PresetLoading").first;
    EXPECT_NE(loading->find("- Id:" + std::to_string(static_cast<std::int32_t>(internal))), std::string::npos)
        << *loading;

    CallOnMessageThread([&] { builder->DumpParameters(true); });
    const std::vector<std::string> all = DesktopFile("param.txt");
    // Sixteen channels of 128 controllers at the least.
    EXPECT_GE(helpers(all), 16 * 128);
    EXPECT_EQ(all.size(), lines.size() + static_cast<std::size_t>(helpers(all))) << "the file is written anew";
}

namespace
{
/** The debug marker file while it lives; none before and after. */
class DebugMarker
{
public:
    DebugMarker() : mPath(std::string(std::getenv("XDG_DATA_HOME")) + "/Quilvane/debugmode.txt")
    {
        std::filesystem::create_directories(std::filesystem::path(mPath).parent_path());
        std::ofstream(mPath) << "1";
    }
    ~DebugMarker() { std::filesystem::remove(mPath); }
    static void Remove()
    {
        std::filesystem::remove(std::string(std::getenv("XDG_DATA_HOME")) + "/Quilvane/debugmode.txt");
    }

private:
    std::string mPath;
};

/** A click on the centre of a component through its window, with the modifiers. */
void ClickThroughPeer(juce::Component& component, juce::ModifierKeys mods)
{
    juce::ComponentPeer* peer = component.getPeer();
    ASSERT_NE(peer, nullptr);
    const juce::Point<float> at =
        peer->getComponent().getLocalPoint(&component, component.getLocalBounds().getCentre()).toFloat();
    static juce::int64 time = juce::Time::currentTimeMillis();
    time += 1000;
    // The keys held, as the windowing system records them for the toolkit.
    juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                           mods.withFlags(juce::ModifierKeys::leftButtonModifier),
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           time + 20);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
}
} // namespace

TEST_F(EditorShortcuts, ShiftDOpensAndClosesTheDebugWindowOnlyWhileTheMarkerExists)
{
    DebugMarker::Remove();
    ui::UIBuilder* builder = mView->GetBuilder();
    const auto window = [&] {
        juce::Component* open = nullptr;
        CallOnMessageThread([&] { open = builder->DebugTools().GetDebugWindow(); });
        return open;
    };
    EXPECT_FALSE(Press(juce::KeyPress('D', kShift, 'D')));
    EXPECT_EQ(window(), nullptr);
    {
        DebugMarker marker;
        EXPECT_TRUE(Press(juce::KeyPress('D', kShift, 'D')));
        ASSERT_NE(window(), nullptr);
        EXPECT_EQ(window()->getName(), "Debug Tool Window");
        bool keepsKeys = false;
        CallOnMessageThread([&] { keepsKeys = mView->hasKeyboardFocus(true); });
        EXPECT_TRUE(keepsKeys) << "the editor view takes the keys back";
        EXPECT_TRUE(Press(juce::KeyPress('d', kShift, 'd')));
        EXPECT_EQ(window(), nullptr);
    }
    EXPECT_FALSE(Press(juce::KeyPress('D', kShift, 'D')));
    EXPECT_EQ(window(), nullptr);
}

TEST_F(EditorShortcuts, TheDebugWindowPicksTheCutoffKnobAndRebuildsTheGuiWithItsBindings)
{
    DebugMarker marker;
    ASSERT_TRUE(Press(juce::KeyPress('D', kShift, 'D')));
    using jql::Debug::DebugWindow;
    const auto window = [this] {
        DebugWindow* open = nullptr;
        CallOnMessageThread(
            [&] { open = dynamic_cast<DebugWindow*>(mView->GetBuilder()->DebugTools().GetDebugWindow()); });
        return open;
    };
    DebugWindow* debug = window();
    ASSERT_NE(debug, nullptr);
    std::string title, bounds, param, value;
    CallOnMessageThread([&] {
        auto* knob = Find<jql::Slider>("Cutoff Knob");
        ASSERT_NE(knob, nullptr);
        ClickThroughPeer(*knob, juce::ModifierKeys::altModifier);
        auto& mover = debug->GetController().GetComponentMover();
        auto& params = debug->GetController().GetParamEditor();
        title = mover.GetRowText("title");
        bounds = mover.GetRowText("x") + "," + mover.GetRowText("y") + "," + mover.GetRowText("w") + "," +
                 mover.GetRowText("h");
        param = params.GetRowText("param");
        value = params.GetRowText("val");
    });
    EXPECT_EQ(title, "Cutoff Knob");
    EXPECT_EQ(bounds, "20,40,60,60");
    EXPECT_EQ(param, "Cutoff");
    EXPECT_EQ(value, "0.2500");

    // The repaint zones show while the button is on; off, they go.
    bool shownOn = false, shownOff = true;
    CallOnMessageThread([&] {
        jql::Button& zones = debug->GetController().GetRepaintZonesButton();
        ClickThroughPeer(zones, {});
        shownOn = mView->GetRoot()->IsRepaintHighlight();
        ClickThroughPeer(zones, {});
        shownOff = mView->GetRoot()->IsRepaintHighlight();
    });
    EXPECT_TRUE(shownOn);
    EXPECT_FALSE(shownOff);

    const juce::Rectangle<int> moved(140, 120, 500, 680);
    // The new window may take the old one's address: the old one is followed until it is gone.
    juce::Component::SafePointer<DebugWindow> old;
    CallOnMessageThread([&] {
        old = debug;
        debug->setBounds(moved);
        ClickThroughPeer(debug->GetController().GetRebuildButton(), {});
    });
    // The rebuild waits a little, then replaces the window by a new one at the same place
    // (the whole GUI is built again in between: a loaded machine takes its time).
    ASSERT_TRUE(controllertest::WaitFor(
        [&] {
            bool replaced = false;
            CallOnMessageThread(
                [&] { replaced = old == nullptr && mView->GetBuilder()->DebugTools().GetDebugWindow() != nullptr; });
            return replaced;
        },
        std::chrono::seconds(30)));
    juce::Rectangle<int> reopened;
    unsigned bound = 0;
    CallOnMessageThread([&] {
        reopened = window()->getBounds();
        bound = Find<jql::Slider>("Cutoff Knob")->GetParamIdFromIdx(0);
    });
    EXPECT_EQ(reopened, moved);
    EXPECT_EQ(bound, Index("Cutoff"));
    EXPECT_TRUE(Press(juce::KeyPress('D', kShift, 'D')));
    EXPECT_EQ(window(), nullptr);
}

TEST_F(EditorShortcuts, TheWidgetEditorPreviewsAListThroughTheProductsBuilderAndLeavesTheParametersAsTheyWere)
{
    DebugMarker marker;
    // The widget editor's own GUI, and a catalog of a list of the instrument's wave.
    const std::filesystem::path gui =
        std::filesystem::path(Quilvane::Resources::GetInstance()->GetResourcesFolder()) / "gui_xml";
    std::filesystem::create_directories(gui / "widgetEditorTemplatesGenerated" / "lists");
    std::filesystem::copy_file(
        std::filesystem::path(ORVELLA_SOURCE_DIR) / "orvella/resources/gui_xml/gui-widget-editor-generated.xml",
        gui / "gui-widget-editor-generated.xml", std::filesystem::copy_options::overwrite_existing);
    std::ofstream(gui / "widgetEditorTemplatesGenerated" / "lists" / "wave.xml")
        << "<combobox title=\"Wave List\" x=\"0\" y=\"0\" w=\"96\" h=\"20\" param=\"Osc Wave\" "
           "text-color=\"FFE4E7EB\" bg-color=\"FF202428\"/>\n";
    const auto values = [this] {
        std::vector<double> all;
        CallOnMessageThread([&] {
            for (int32 i = 0; i < mController->Edit().getParameterCount(); ++i)
            {
                Vst::ParameterInfo info{};
                mController->Edit().getParameterInfo(i, info);
                all.push_back(mController->Edit().getParamNormalized(info.id));
            }
        });
        return all;
    };
    const std::vector<double> before = values();
    ASSERT_FALSE(before.empty());

    // Shift+Ctrl+D opens the widget editor with the debug window.
    ASSERT_TRUE(Press(juce::KeyPress('D', kShift | kCtrl, 'D')));
    const auto click = [](ui::SmartComponent& component) {
        for (ui::ISmartComponentListener* listener : std::set<ui::ISmartComponentListener*>(component.GetListeners()))
            listener->OnClick(&component);
    };
    std::vector<std::string> items;
    std::string previewedBy, catalogName;
    bool painted = false;
    CallOnMessageThread([&] {
        auto* debug = dynamic_cast<jql::Debug::DebugWindow*>(mView->GetBuilder()->DebugTools().GetDebugWindow());
        ASSERT_NE(debug, nullptr);
        jql::Debug::WidgetEditorWindow* window = debug->GetController().GetWidgetEditorWindow();
        ASSERT_NE(window, nullptr);
        jql::Debug::WidgetEditorCatalogPanel* catalog = window->GetWidgetEditor().GetCatalogPanel();
        std::vector<jql::Debug::WidgetTemplateComponent*> tiles = catalog->GetVisibleTiles();
        ASSERT_EQ(tiles.size(), 1u);
        catalogName = tiles[0]->GetEntry().mName;
        EXPECT_EQ(tiles[0]->GetPreview().getNumChildComponents(), 1) << "the category's tile previews the list";
        click(*tiles[0]);
        click(*catalog->GetVisibleTiles().at(0));
        jql::Debug::WidgetEditorAdvancedPanel* advanced = window->GetWidgetEditor().GetAdvancedPanel();
        ui::SmartComponent* preview = advanced->GetPreviewComponent();
        ASSERT_EQ(preview->getNumChildComponents(), 1) << preview->GetText();
        auto* list = dynamic_cast<jql::Combobox*>(preview->getChildComponent(0));
        ASSERT_NE(list, nullptr);
        items = list->GetValueTexts();
        ui::UIBuilder* builder = advanced->GetPreviewer()->GetPreviewBuilder();
        previewedBy = builder != nullptr ? typeid(*builder).name() : "";
        const juce::Image shown = preview->createComponentSnapshot(preview->getLocalBounds());
        const juce::Colour first = shown.getPixelAt(0, 0);
        for (int y = 0; y < shown.getHeight() && !painted; ++y)
            for (int x = 0; x < shown.getWidth() && !painted; ++x)
                painted = shown.getPixelAt(x, y) != first;
        juce::FileOutputStream png(
            juce::File(std::string(std::getenv("HOME"))).getChildFile("widget-list-preview.png"));
        juce::PNGImageFormat().writeImageToStream(shown, png);
    });
    EXPECT_EQ(catalogName, "lists");
    EXPECT_EQ(items, (std::vector<std::string>{"Sine", "Saw Up"})) << "the list shows the instrument's values";
    EXPECT_EQ(previewedBy, typeid(DadarUIBuilder).name()) << "a new builder of the product built the preview";
    EXPECT_TRUE(painted);
    EXPECT_EQ(values(), before) << "previews leave the instrument's parameters as they were";
    EXPECT_TRUE(Press(juce::KeyPress('D', kShift, 'D')));
}
