// The MIDI configuration toolbar built from GUI XML: its name label with "*"
// while the configuration has unsaved changes, the save popup's Ok saving
// under the typed name, a disabled entry doing nothing, and import and export
// through the file choosers.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "FakeMidiConfigAccess.h"
#include "LearnFixture.h"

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
              <textbox title="Save MidiConfig Name Editor" x="0" y="0" w="200" h="30" editable="true"/>
              <smartcomponent title="MidiConfig Save Buttons Ok" x="0" y="40" w="60" h="30"/>
              <smartcomponent title="MidiConfig Save Buttons Cancel" x="70" y="40" w="60" h="30"/>
            </smartcomponent>)"));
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
} // namespace configtoolbartest
