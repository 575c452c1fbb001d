// The MIDI configuration toolbar built from GUI XML: its name label with "*"
// while the configuration has unsaved changes, the save popup's Ok saving
// under the typed name, a disabled entry doing nothing, import and export
// through the file choosers, and the questions of the message popup (unsaved
// changes, delete, overwrite) with the empty-name hint.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "FakeMidiConfigAccess.h"
#include "LearnFixture.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "widgets/lists/QuilvaneToolbarMidiConfig.h"
#include "Utils/FileChoosers.h"
#include "widgets/text/Combobox.h"
#include "widgets/text/TextBox.h"

#include <boost/any.hpp>

#include <chrono>

#include <string>
#include <vector>

namespace configtoolbartest
{
using namespace midilearntest;
using Entry = lib::MidiConfigMenuEntry;
using fakemidiconfigaccess::FakeMidiConfigAccess;

class ConfigToolbarTest : public LearnFixture
{
protected:
    ConfigToolbarTest() { mManager.mConfigAccess = &mAccess; }
    ~ConfigToolbarTest() override
    {
        // The widgets leave the configuration's listeners before it goes.
        mBuilder.reset();
        mRoot.reset();
    }

    lib::QuilvaneToolbarMidiConfig& BuildToolbar(const std::string& more = "")
    {
        EXPECT_TRUE(BuildText(
            more + R"(<toolbar_midiconfig title="MIDI Toolbar" x="0" y="0" w="400" h="30" extension="prefmidi">
              <smartcomponent title="Toolbar_MidiConfig_MidiMenu" x="0" y="0" w="30" h="30"/>
              <label title="Toolbar_MidiConfig_ConfigName" x="40" y="0" w="200" h="30"/>
            </toolbar_midiconfig>
            <smartcomponent title="MidiSavePopup" x="0" y="40" w="300" h="100">
              <label title="Save MidiConfig Name Label" x="0" y="70" w="200" h="20" text="Name"/>
              <textbox title="Save MidiConfig Name Editor" x="0" y="0" w="200" h="30" editable="true"/>
              <smartcomponent title="MidiConfig Save Buttons Ok" x="0" y="40" w="60" h="30"/>
              <smartcomponent title="MidiConfig Save Buttons Cancel" x="70" y="40" w="60" h="30"/>
              <smartcomponent title="MidiConfig Save Buttons Discard" x="140" y="40" w="60" h="30"/>
              <label title="MidiConfig_Save Title" x="0" y="90" w="200" h="10" text="Save Config"/>
            </smartcomponent>
            <message-popup title="MessagePopup" w="300" h="160" visible="false"/>)"));
        return BuiltAs<lib::QuilvaneToolbarMidiConfig>("MIDI Toolbar");
    }

    std::string Label(const lib::QuilvaneToolbarMidiConfig& toolbar) const
    {
        return toolbar.GetConfigNameLabel() != nullptr ? toolbar.GetConfigNameLabel()->GetText() : "<none>";
    }

    FakeMidiConfigAccess mAccess;
};

void RunLoopUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition() && std::chrono::steady_clock::now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
}

juce::Component* OpenMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (juce::Component* component = desktop.getComponent(i);
            component->getName() == "menu" && component->isShowing())
            return component;
    return nullptr;
}

/** The ten controller models the chooser shows first, and one more the list holds. */
const std::vector<std::string> kChooserEntries{
    "Talvex",      "Generic MIDI Controller", "Pocora",           "Other Brand", "Talvex mk3",
    "Talvex mkII", "Talvex Essential mk3",    "Talvex Essential", "Pocora 3",    "Pocora mkII",
    "Velkira"};
constexpr unsigned kChooserParam = kFirstNumbered + 20;
const char* const kChooser =
    R"(<combobox title="Midi_Settings_Select_MidiController" param="Param20" x="0" y="200" w="140" h="30"/>)";

TEST_F(ConfigToolbarTest, LabelShowsTheStarUntilSavedUnderATypedName)
{
    auto& toolbar = BuildToolbar();
    EXPECT_EQ(Label(toolbar), "Generic");
    mAccess.mModified = true;
    mAccess.Put(74, 1, 10);
    mAccess.SetAssignmentRange(74, 1, false, 0.2f, 0.8f);
    EXPECT_EQ(Label(toolbar), "Generic*");

    // A factory configuration cannot be saved in place: the entry does nothing.
    toolbar.RunMenuAction(Entry::kSave);
    EXPECT_TRUE(std::find(mAccess.mCalls.begin(), mAccess.mCalls.end(), "save Generic") == mAccess.mCalls.end());

    toolbar.RunMenuAction(Entry::kSaveAs);
    auto& popup = BuiltAs<ui::SmartComponent>("MidiSavePopup");
    EXPECT_TRUE(popup.isVisible());
    auto& editor = BuiltAs<lib::TextBox>("Save MidiConfig Name Editor");
    EXPECT_EQ(editor.GetText(), "Generic");
    editor.SetTextBoxText("Live Set");
    toolbar.OnClick(&BuiltAs<ui::SmartComponent>("MidiConfig Save Buttons Ok"));
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(mAccess.mCalls.back(), "save as Live Set");
    EXPECT_EQ(Label(toolbar), "Live Set");
}

// A save-as whose files cannot be written is logged; the name stays current in memory. Opening
// the configurations menu lists the current configuration's cells in the log.
TEST_F(ConfigToolbarTest, AFailedSaveAsIsLoggedAndTheMenuLogsTheCurrentCells)
{
    auto& toolbar = BuildToolbar();
    testsupport::LogLinesCapture log({"gui", "midi"});
    REQUIRE_LOG_LINES(log);
    mAccess.Put(74, 1, 10);
    mAccess.Put(129, 15, 12);
    mAccess.Put(7, 0, -1);
    toolbar.OnClick(&BuiltAs<ui::SmartComponent>("Toolbar_MidiConfig_MidiMenu"));
    EXPECT_EQ(log.LinesWith("[Current midi config] CC").size(), 2u);
    EXPECT_EQ(log.LinesWith("[Current midi config] CC74-Ch1:Param 10").size(), 1u);
    EXPECT_EQ(log.LinesWith("[Current midi config] CC129-Ch15:Param 12").size(), 1u);
    juce::PopupMenu::dismissAllActiveMenus();

    mAccess.mSaveSucceeds = false;
    toolbar.RunMenuAction(Entry::kSaveAs);
    BuiltAs<lib::TextBox>("Save MidiConfig Name Editor").SetTextBoxText("Live Set");
    toolbar.OnClick(&BuiltAs<ui::SmartComponent>("MidiConfig Save Buttons Ok"));
    EXPECT_EQ(mAccess.mCalls.back(), "save as Live Set");
    EXPECT_EQ(log.LinesWith("Cannot save MIDI configs").size(), 1u);

    mAccess.mSaveSucceeds = true;
    toolbar.RunMenuAction(Entry::kSaveAs);
    BuiltAs<lib::TextBox>("Save MidiConfig Name Editor").SetTextBoxText("Live Set");
    toolbar.OnClick(&BuiltAs<ui::SmartComponent>("MidiConfig Save Buttons Ok"));
    EXPECT_EQ(log.LinesWith("Cannot save MIDI configs").size(), 1u);
    EXPECT_EQ(Label(toolbar), "Live Set");
}

TEST_F(ConfigToolbarTest, ChosenConfigurationBecomesCurrent)
{
    mAccess.mUserNames = {"Live"};
    auto& toolbar = BuildToolbar();
    const auto menu = toolbar.CurrentMenu();
    const auto live = std::find_if(menu.begin(), menu.end(), [](const Entry& e) { return e.mConfigName == "Live"; });
    ASSERT_NE(live, menu.end());
    toolbar.RunMenuAction(live->mId);
    EXPECT_EQ(mAccess.mCurrentName, "Live");
    EXPECT_FALSE(mAccess.mCurrentFactory);
    EXPECT_EQ(Label(toolbar), "Live");
}

TEST_F(ConfigToolbarTest, ImportAndExportGoThroughTheFileChoosers)
{
    auto& toolbar = BuildToolbar();
    const std::string path = testsupport::ScratchRoot() + "/exported.prefmidi";
    lib::FileChoosers::AnswerNextWith({{path}, {}, {path}});
    toolbar.RunMenuAction(Entry::kImport);
    EXPECT_EQ(mAccess.mCalls.back(), "import " + path);
    EXPECT_EQ(mAccess.mCurrentName, "Imported");
    // A cancelled chooser does nothing.
    const std::size_t before = mAccess.mCalls.size();
    toolbar.RunMenuAction(Entry::kExport);
    EXPECT_EQ(mAccess.mCalls.size(), before);
    toolbar.RunMenuAction(Entry::kExport);
    EXPECT_EQ(mAccess.mCalls.back(), "export " + path);
    EXPECT_EQ(lib::FileChoosers::AnswersLeft(), 0u);
}

std::vector<std::string> ButtonLabels(const lib::IMessagePopup& popup)
{
    std::vector<std::string> labels;
    for (int i = 0; i < 3; ++i)
        labels.push_back(popup.IsButtonVisible(i) ? popup.GetButtonLabel(i) : "-");
    return labels;
}

TEST_F(ConfigToolbarTest, UnsavedChangesAreWarnedOfBeforeAnotherConfigurationIsChosen)
{
    mAccess.mUserNames = {"Live"};
    auto& toolbar = BuildToolbar();
    ASSERT_NE(toolbar.GetMessagePopup(), nullptr);
    lib::IMessagePopup& popup = *toolbar.GetMessagePopup();
    mAccess.mModified = true;
    const auto menu = toolbar.CurrentMenu();
    const auto live = std::find_if(menu.begin(), menu.end(), [](const Entry& e) { return e.mConfigName == "Live"; });
    ASSERT_NE(live, menu.end());
    const int liveId = live->mId;

    struct Answer
    {
        int button;
        const char* current;
        bool savePopupShown;
    };
    // "Cancel" and "Save As" keep the configuration; "Discard" chooses once the warning closed.
    for (const Answer& answer : {Answer{2, "Generic", false}, Answer{0, "Generic", true}, Answer{1, "Live", false}})
    {
        SCOPED_TRACE(answer.button);
        BuiltAs<ui::SmartComponent>("MidiSavePopup").setVisible(false);
        toolbar.RunMenuAction(liveId);
        ASSERT_TRUE(popup.IsShowing());
        EXPECT_EQ(popup.GetKind(), lib::IMessagePopup::kWarning);
        EXPECT_EQ(popup.GetMessageText(), "Unsaved changes on the current MIDI config will be lost. "
                                          "Would you like to save your current MIDI config?");
        EXPECT_EQ(ButtonLabels(popup), (std::vector<std::string>{"Save As", "Discard", "Cancel"}));
        EXPECT_EQ(mAccess.mCurrentName, "Generic");
        EXPECT_TRUE(popup.OnButtonClicked(answer.button));
        EXPECT_FALSE(popup.IsShowing());
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        EXPECT_EQ(mAccess.mCurrentName, answer.current);
        EXPECT_EQ(BuiltAs<ui::SmartComponent>("MidiSavePopup").isVisible(), answer.savePopupShown);
    }
    // Without changes the choice needs no question.
    mAccess.mModified = false;
    toolbar.RunMenuAction(toolbar.CurrentMenu().back().mId);
    EXPECT_FALSE(popup.IsShowing());
}

TEST_F(ConfigToolbarTest, DeletingAndOverwritingAreConfirmedAndAnEmptyNameIsHinted)
{
    mAccess.mUserNames = {"Live", "Set"};
    mAccess.mCurrentName = "Live";
    mAccess.mCurrentFactory = false;
    auto& toolbar = BuildToolbar();
    lib::IMessagePopup& popup = *toolbar.GetMessagePopup();

    toolbar.RunMenuAction(Entry::kDelete);
    ASSERT_TRUE(popup.IsShowing());
    EXPECT_EQ(popup.GetTitleText(), "Delete Current Config");
    EXPECT_EQ(popup.GetMessageText(), "Are you sure you want to delete this config?");
    EXPECT_EQ(ButtonLabels(popup), (std::vector<std::string>{"Ok", "Cancel", "-"}));
    popup.OnButtonClicked(1);
    EXPECT_TRUE(mAccess.mCalls.empty());
    toolbar.RunMenuAction(Entry::kDelete);
    popup.OnButtonClicked(0);
    EXPECT_EQ(mAccess.mCalls, std::vector<std::string>{"delete Live"});

    // Save as: an empty name keeps the popup open with its hint.
    auto& savePopup = BuiltAs<ui::SmartComponent>("MidiSavePopup");
    auto& editor = BuiltAs<lib::TextBox>("Save MidiConfig Name Editor");
    auto& hint = BuiltAs<ui::SmartComponent>("Save MidiConfig Name Label");
    toolbar.RunMenuAction(Entry::kSaveAs);
    editor.SetTextBoxText("");
    toolbar.SaveCurrentConfig_Ok();
    EXPECT_TRUE(savePopup.isVisible());
    EXPECT_EQ(hint.GetText(), "Please enter a name for this config");
    EXPECT_EQ(mAccess.mCalls.size(), 1u);

    // The name of another user configuration is asked about; Cancel goes back to the editor.
    editor.SetTextBoxText("Set");
    toolbar.SaveCurrentConfig_Ok();
    ASSERT_TRUE(popup.IsShowing());
    EXPECT_EQ(popup.GetMessageText(), "This config name is already in use. Overwrite ?");
    EXPECT_EQ(ButtonLabels(popup), (std::vector<std::string>{"Overwrite", "Cancel", "-"}));
    popup.OnButtonClicked(1);
    EXPECT_TRUE(savePopup.isVisible());
    EXPECT_EQ(mAccess.mCalls.size(), 1u);
    toolbar.SaveCurrentConfig_Ok();
    popup.OnButtonClicked(0);
    EXPECT_FALSE(savePopup.isVisible());
    EXPECT_EQ(mAccess.mCalls.back(), "save as Set");

    // The popup opens again with its own hint text; a factory configuration's name is no user one.
    toolbar.RunMenuAction(Entry::kSaveAs);
    EXPECT_EQ(hint.GetText(), "Name");
    editor.SetTextBoxText("Generic");
    toolbar.SaveCurrentConfig_Ok();
    EXPECT_FALSE(popup.IsShowing());
    EXPECT_EQ(mAccess.mCalls.back(), "save as Generic");
}
TEST_F(ConfigToolbarTest, TheControllerChooserShowsTheKnownModelsFirstAndAPickSelectsTheirConfiguration)
{
    mValueNames[kChooserParam] = kChooserEntries;
    auto& toolbar = BuildToolbar(kChooser);
    auto& chooser = BuiltAs<lib::Combobox>("Midi_Settings_Select_MidiController");
    ASSERT_EQ(toolbar.GetControllerChooser(), &chooser);
    // The manager's order, then "Other Brand".
    EXPECT_EQ(chooser.GetDisplayToParam(), (std::vector<int>{1, 4, 5, 0, 6, 7, 8, 9, 2, 10, 3}));
    std::vector<std::string> shown;
    chooser.SetMenuObserver([&shown](juce::PopupMenu& menu) {
        for (juce::PopupMenu::MenuItemIterator item(menu); item.next();)
            if (item.getItem().itemID > 0)
                shown.push_back(item.getItem().text.toStdString());
    });
    ShowInWindow();
    const juce::Point<float> centre = chooser.getBounds().getCentre().toFloat();
    // The window is brought to the front with the keyboard focus, as a user's click does: a
    // menu of a process that is not in the foreground closes as soon as it opens.
    mRoot->toFront(true);
    RunLoopUntil([this] { return mRoot->hasKeyboardFocus(true); });

    struct Case
    {
        bool modified;
        int warningButton;  // -1: no warning expected
        const char* picked; // nullptr: the list does not open
    };
    // Unmodified: the list opens at once. Modified: "Cancel" opens nothing, "Discard" opens it
    // once the warning closed.
    for (const Case& test : {Case{false, -1, "Talvex mk3"}, Case{true, 2, nullptr}, Case{true, 1, "Talvex mk3"}})
    {
        SCOPED_TRACE(std::to_string(test.modified) + " " + std::to_string(test.warningButton));
        mAccess.mModified = test.modified;
        mAccess.mCalls.clear();
        shown.clear();
        Drag(centre, centre);
        lib::IMessagePopup& popup = *toolbar.GetMessagePopup();
        if (test.warningButton >= 0)
        {
            ASSERT_TRUE(popup.IsShowing());
            EXPECT_EQ(OpenMenuWindow(), nullptr);
            popup.OnButtonClicked(test.warningButton);
        }
        RunLoopUntil([] { return OpenMenuWindow() != nullptr; });
        juce::Component* menu = OpenMenuWindow();
        if (test.picked == nullptr)
        {
            EXPECT_EQ(menu, nullptr);
            EXPECT_TRUE(mAccess.mCalls.empty());
            continue;
        }
        ASSERT_NE(menu, nullptr) << "the chooser's list did not open";
        EXPECT_EQ(shown.front(), "Generic MIDI Controller");
        EXPECT_EQ(shown.back(), "Other Brand");
        // The second entry, picked from the keyboard as a user would.
        for (const int key : {juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey})
            menu->keyPressed(juce::KeyPress(key));
        RunLoopUntil([this] { return !mAccess.mCalls.empty(); });
        EXPECT_EQ(mAccess.mCalls, std::vector<std::string>{std::string("controller ") + test.picked});
        EXPECT_EQ(chooser.GetDisplayedValueText(), test.picked);
        EXPECT_EQ(Label(toolbar), "Generic");
    }
    juce::PopupMenu::dismissAllActiveMenus();
}

TEST_F(ConfigToolbarTest, AChooserWithoutAKnownModelIsLoggedAndTheToolbarStillWorks)
{
    REQUIRE_LOG_LINES(mLog);
    std::vector<std::string> entries = kChooserEntries;
    entries.erase(std::find(entries.begin(), entries.end(), "Velkira"));
    mValueNames[kChooserParam] = entries;
    auto& toolbar = BuildToolbar(kChooser);
    const auto lines = mLog.LinesWith("The MIDI Controller expected name Velkira defined in MidiAssignmentManager "
                                      "has not been found on controllers.pref.xml");
    EXPECT_EQ(lines.size(), 1u);
    // The list keeps its own order; the label, the popups and the assignments are set up.
    auto& chooser = BuiltAs<lib::Combobox>("Midi_Settings_Select_MidiController");
    EXPECT_EQ(chooser.GetDisplayToParam(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_NE(toolbar.GetMessagePopup(), nullptr);
    EXPECT_EQ(Label(toolbar), "Generic");
    EXPECT_EQ(mAccess.mPublished, 1);
}

TEST_F(ConfigToolbarTest, ShowHideFaderFollowsTheControllerModel)
{
    mAccess.mControllerName = "Pocora";
    auto& toolbar = BuildToolbar();
    ui::SignalInfo info;
    ASSERT_TRUE(toolbar.GetSignal("ShowHideFader", info));
    ASSERT_TRUE(toolbar.GetSignal("ShowHideMidiAssign", info));
    std::vector<int> sent;
    toolbar.GetSignal("ShowHideFader", info);
    boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([&sent](int shown) { sent.push_back(shown); });
    for (const char* controller : {"Pocora mkII", "Pocora 3", "Pocora", "Generic MIDI Controller", "Pocora mk"})
        mAccess.ChangeController(controller);
    EXPECT_EQ(sent, (std::vector<int>{0, 1, 0, 1, 1}));
}

TEST_F(ConfigToolbarTest, TheSavePopupOpensAsTheXmlMadeItAndItsTimersStartEditing)
{
    auto& toolbar = BuildToolbar();
    auto& savePopup = BuiltAs<ui::SmartComponent>("MidiSavePopup");
    auto& title = BuiltAs<ui::SmartComponent>("MidiConfig_Save Title");
    auto& hint = BuiltAs<ui::SmartComponent>("Save MidiConfig Name Label");
    auto& discard = BuiltAs<ui::SmartComponent>("MidiConfig Save Buttons Discard");
    auto& editor = BuiltAs<lib::TextBox>("Save MidiConfig Name Editor");
    ShowInWindow();

    title.SetText("Something else");
    hint.SetText("Please enter a name for this config");
    discard.setVisible(true);
    toolbar.RunMenuAction(Entry::kSaveAs);
    EXPECT_TRUE(savePopup.isVisible());
    EXPECT_EQ(title.GetText(), "Save Config");
    EXPECT_EQ(hint.GetText(), "Name");
    EXPECT_FALSE(discard.isVisible());
    EXPECT_EQ(editor.GetText(), "Generic");
    // Half a second later the name is ready for typing.
    EXPECT_TRUE(toolbar.isTimerRunning(lib::QuilvaneToolbarMidiConfig::kEditNameTimer));
    RunLoopUntil([&] { return !toolbar.isTimerRunning(lib::QuilvaneToolbarMidiConfig::kEditNameTimer); });
    EXPECT_TRUE(editor.IsEditing());

    // Discard closes the popup and saves nothing; Cancel stops the pending timer.
    discard.setVisible(true);
    toolbar.OnClick(&discard);
    EXPECT_FALSE(savePopup.isVisible());
    EXPECT_TRUE(mAccess.mCalls.empty());
    toolbar.RunMenuAction(Entry::kSaveAs);
    toolbar.OnClick(&BuiltAs<ui::SmartComponent>("MidiConfig Save Buttons Cancel"));
    EXPECT_FALSE(toolbar.isTimerRunning(lib::QuilvaneToolbarMidiConfig::kEditNameTimer));
    EXPECT_FALSE(savePopup.isVisible());

    // Return in the name editor is Ok; Escape empties it and closes.
    toolbar.RunMenuAction(Entry::kSaveAs);
    editor.SetTextBoxText("Stage");
    toolbar.textEditorReturnKeyPressed(editor.GetEditor());
    EXPECT_EQ(mAccess.mCalls.back(), "save as Stage");
    toolbar.RunMenuAction(Entry::kSaveAs);
    toolbar.textEditorEscapeKeyPressed(editor.GetEditor());
    EXPECT_FALSE(savePopup.isVisible());
    EXPECT_EQ(editor.GetText(), "");

    // The menu closing starts the timer that clears the button's hover look.
    auto& menuButton = BuiltAs<ui::SmartComponent>("Toolbar_MidiConfig_MidiMenu");
    const juce::Point<float> centre = menuButton.getBounds().getCentre().toFloat();
    Drag(centre, centre);
    RunLoopUntil([] { return OpenMenuWindow() != nullptr; });
    ASSERT_NE(OpenMenuWindow(), nullptr);
    juce::PopupMenu::dismissAllActiveMenus();
    RunLoopUntil([&] { return toolbar.isTimerRunning(lib::QuilvaneToolbarMidiConfig::kMenuClosedTimer); });
    EXPECT_TRUE(toolbar.isTimerRunning(lib::QuilvaneToolbarMidiConfig::kMenuClosedTimer));
    RunLoopUntil([&] { return !toolbar.isTimerRunning(lib::QuilvaneToolbarMidiConfig::kMenuClosedTimer); });
    EXPECT_FALSE(toolbar.isTimerRunning(lib::QuilvaneToolbarMidiConfig::kMenuClosedTimer));
}
} // namespace configtoolbartest
