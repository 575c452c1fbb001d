// The popups' checks of their GUI XML: the name form of the message popups,
// their mandatory parts and the class's own mandatory child (a missing child
// and a child of another type under that name fail alike), the missing-sample
// popup's title and parts; the top-level options each popup starts with, and
// how the features find the shared popups.

#include "DialogsTestSupport.h"

#include "dialogs/BrowserComboboxMessagePopup.h"
#include "dialogs/PopupsHelper.h"
#include "dialogs/ProgressBarPopup.h"
#include "dialogs/SampleMissingPopup.h"
#include "dialogs/TextInputPopup.h"
#include "dialogs/MessagePopup.h"

namespace dialogstest
{
namespace
{
using MandatoryChildrenTest = DialogsFixture;

TEST_F(MandatoryChildrenTest, AMissingOrMistypedChildEndsTheBuildWithItsMessageAndTheCheckingSource)
{
    struct Case
    {
        const char* mFile;
        const char* mText;
        const char* mSource;
    };
    const Case cases[] = {
        {"bad-progress-name.xml", "Popup title must have the format \"<some optional string> ProgressBarPopup\"",
         "IMessagePopup.cpp"},
        {"bad-progress-no-message.xml", "Missing mandatory component in IMessagePopup", "IMessagePopup.cpp"},
        {"bad-progress-no-bar.xml", "Missing mandatory ProgressBar in ProgressBarPopup",
         "dialogs/ProgressBarPopup.cpp"},
        {"bad-progress-bar-type.xml", "Missing mandatory ProgressBar in ProgressBarPopup",
         "dialogs/ProgressBarPopup.cpp"},
        {"bad-text-input-no-entry.xml", "Missing mandatory TextBox in TextInputPopup", "dialogs/TextInputPopup.cpp"},
        {"bad-combobox-no-selector.xml", "Missing mandatory BrowserCombobox in BrowserComboboxMessagePopup",
         "dialogs/BrowserComboboxMessagePopup.cpp"},
        {"bad-sample-missing-title.xml", "sample-missing-popup must have title=\"SampleMissingPopup\".",
         "dialogs/SampleMissingPopup.cpp"},
        {"bad-sample-missing-no-bottom.xml", "Missing mandatory Top and/or Bottom part in SampleMissingPopup",
         "dialogs/SampleMissingPopup.cpp"},
        {"bad-sample-missing-no-ok.xml", "Missing mandatory Ok Button in SampleMissingPopup",
         "dialogs/SampleMissingPopup.cpp"},
    };
    for (const Case& c : cases)
    {
        ExpectBuildError(c.mFile, c.mText);
        EXPECT_NE(mBuilder->GetBuildError().find(c.mSource), std::string::npos)
            << c.mFile << ": " << mBuilder->GetBuildError();
    }
}

TEST_F(MandatoryChildrenTest, ThePopupsBuildHiddenWithTheirTypeNamesAndDefaultOptions)
{
    ASSERT_TRUE(Build("popups.xml")) << mBuilder->GetBuildError();
    struct Case
    {
        const char* mName;
        const char* mTypeName;
        int mOptions;
    };
    for (const Case c :
         {Case{"Confirm MessagePopup", "MessagePopup", 24}, Case{"Export ProgressBarPopup", "ProgressBarPopup", 8},
          Case{"TextInputPopup", "TextInputPopup", 8},
          Case{"BrowserComboboxMessagePopup", "BrowserComboboxMessagePopup", 26}})
    {
        auto& popup = Find<jql::TopLevelMessagePopup>(c.mName);
        EXPECT_EQ(popup.GetTypeName(), c.mTypeName);
        EXPECT_EQ(popup.GetOptions(), c.mOptions) << c.mName;
        EXPECT_FALSE(popup.isVisible()) << c.mName;
        EXPECT_EQ(popup.GetTitleText(), "Info");
        EXPECT_EQ(popup.GetTitleComponent(), mBuilder->FindComponent(std::string(c.mName) + " Title"));
    }
    // The popups that find their own children: the progress bar, the text
    // box and the combobox.
    EXPECT_EQ(dynamic_cast<jql::StatusBar*>(Find<jql::ProgressBarPopup>("Export ProgressBarPopup").GetProgressBar()),
              &Find<jql::StatusBar>("Export ProgressBarPopup ProgressBar"));
    EXPECT_EQ(Find<jql::TextInputPopup>("TextInputPopup").GetTextBox(),
              &Find<jql::TextBox>("TextInputPopup Text Entry"));
    EXPECT_EQ(Find<jql::BrowserComboboxMessagePopup>("BrowserComboboxMessagePopup").GetCombobox(),
              &Find<jql::BrowserCombobox>("BrowserComboboxMessagePopup Save Pack Selector"));

    // The features find the shared ones by name.
    EXPECT_EQ(jql::PopupsHelper::GetTextInputPopup(*mRoot), &Find<jql::TextInputPopup>("TextInputPopup"));
    EXPECT_EQ(jql::PopupsHelper::GetProgressBarPopup(*mRoot, "Export "),
              &Find<jql::ProgressBarPopup>("Export ProgressBarPopup"));
    EXPECT_EQ(jql::PopupsHelper::GetProgressBarPopup(*mRoot, "Import "), nullptr);
}

TEST_F(MandatoryChildrenTest, TheMissingSamplePopupBuildsHiddenAndTheBuilderKeepsIt)
{
    ASSERT_TRUE(Build("sample-missing.xml")) << mBuilder->GetBuildError();
    auto& missing = Find<jql::SampleMissingPopup>("SampleMissingPopup");
    EXPECT_EQ(missing.GetOptions(), 24);
    EXPECT_FALSE(missing.isVisible());
    EXPECT_EQ(mBuilder->GetSampleMissingPopup(), &missing);
}
TEST_F(MandatoryChildrenTest, TopLevelAttributesChangeTheOptionsTheyName)
{
    ASSERT_TRUE(Build("toplevel-attributes.xml")) << mBuilder->GetBuildError();
    auto& first = Find<jql::ProgressBarPopup>("A ProgressBarPopup");
    auto& second = Find<jql::ProgressBarPopup>("B ProgressBarPopup");
    EXPECT_EQ(first.GetOptions(), 1 | 2);
    EXPECT_EQ(first.GetOverlayColour(), juce::Colour(0x80000000));
    EXPECT_EQ(second.GetOptions(), 8 | 16);
    EXPECT_EQ(second.GetOverlayColour(), juce::Colour(0x40FF0000));

    first.Show();
    first.GetTransparentPanel().mouseDown(ClickAt(first.GetTransparentPanel(), {1.0f, 1.0f}));
    EXPECT_FALSE(first.IsShowing());
    EXPECT_EQ(mLog.LinesWith("Click on transparent panel A ProgressBarPopup_TransparentPanel").size(), 1u);
    first.Show();
    EXPECT_TRUE(first.keyPressed(Key(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(first.IsShowing());

    // Only the second centres itself; a click outside it does not close it.
    second.Show();
    EXPECT_EQ(second.getBounds().getCentre(), juce::Point<int>(400, 300));
    second.GetTransparentPanel().mouseDown(ClickAt(second.GetTransparentPanel(), {1.0f, 1.0f}));
    EXPECT_TRUE(second.IsShowing());
}
} // namespace
} // namespace dialogstest
