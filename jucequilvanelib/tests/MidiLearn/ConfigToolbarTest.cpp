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
#include "widgets/text/TextBox.h"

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

    lib::QuilvaneToolbarMidiConfig& BuildToolbar()
    {
        EXPECT_TRUE(
            BuildText(R"(<toolbar_midiconfig title="MIDI Toolbar" x="0" y="0" w="400" h="30" extension="prefmidi">
              <smartcomponent title="Toolbar_MidiConfig_MidiMenu" x="0" y="0" w="30" h="30"/>
              <label title="Toolbar_MidiConfig_ConfigName" x="40" y="0" w="200" h="30"/>
            </toolbar_midiconfig>
            <smartcomponent title="MidiSavePopup" x="0" y="40" w="300" h="100">
              <label title="Save MidiConfig Name Label" x="0" y="70" w="200" h="20" text="Name"/>
              <textbox title="Save MidiConfig Name Editor" x="0" y="0" w="200" h="30" editable="true"/>
              <smartcomponent title="MidiConfig Save Buttons Ok" x="0" y="40" w="60" h="30"/>
              <smartcomponent title="MidiConfig Save Buttons Cancel" x="70" y="40" w="60" h="30"/>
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
} // namespace configtoolbartest
