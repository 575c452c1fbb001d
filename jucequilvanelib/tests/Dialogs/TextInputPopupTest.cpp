// The text-input popup: Open prepares one question, "Ok" hands the trimmed
// text to the validation callback and Return the text as typed, a refused
// text keeps the popup open, "Cancel" and Escape close it, a cancel callback
// lasts one use, the text box starts editing half a second after Show unless
// the popup hid before, and the box refuses what the name rule does not allow.

#include "DialogsTestSupport.h"

#include "dialogs/TextInputPopup.h"

namespace dialogstest
{
namespace
{
class TextInputPopupTest : public DialogsFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Build("popups.xml")) << mBuilder->GetBuildError();
        mPopup = &Find<jql::TextInputPopup>("TextInputPopup");
        mBox = &Find<jql::TextBox>("TextInputPopup Text Entry");
    }

    /** Opens the popup with a callback that records the texts and answers
        `accept`. */
    void Open(const std::string& text, bool accept = true, int maxLength = 32)
    {
        mPopup->Open(
            [this, accept](const std::string& entered) {
                mEntered.push_back(entered);
                return accept;
            },
            text, "Rename", "\xEF\x81\x80", maxLength);
        mPopup->Show();
    }

    jql::Button& Button(int number) { return Find<jql::Button>("TextInputPopup Buttons " + std::to_string(number)); }

    jql::TextInputPopup* mPopup = nullptr;
    jql::TextBox* mBox = nullptr;
    std::vector<std::string> mEntered;
};

TEST_F(TextInputPopupTest, OpenSetsTheTitleIconAndTextAndOkAndCancelAreThere)
{
    Open("Pad 1");
    EXPECT_EQ(Find<ui::SmartComponent>("TextInputPopup Title").GetText(), "Rename");
    EXPECT_EQ(Find<ui::SmartComponent>("TextInputPopup Title Icon").GetText(), "\xEF\x81\x80");
    EXPECT_EQ(mBox->GetText(), "Pad 1");
    EXPECT_EQ(Button(1).GetText(), "Ok");
    EXPECT_EQ(Button(2).GetText(), "Cancel");
    EXPECT_TRUE(Button(2).isVisible());
}

TEST_F(TextInputPopupTest, OkHandsTheTrimmedTextAndReturnTheTextAsTyped)
{
    Open("  My Preset  ");
    Click(Button(1));
    EXPECT_EQ(mEntered, std::vector<std::string>{"My Preset"});
    EXPECT_FALSE(mPopup->IsShowing());

    mEntered.clear();
    Open("  My Preset  ");
    mPopup->OnReturnKeyPressed(mBox);
    EXPECT_EQ(mEntered, std::vector<std::string>{"  My Preset  "});
    EXPECT_FALSE(mPopup->IsShowing());

    // Return reported by another component is not the text box's.
    mEntered.clear();
    Open("x");
    mPopup->OnReturnKeyPressed(&Button(1));
    EXPECT_TRUE(mEntered.empty());
    EXPECT_TRUE(mPopup->IsShowing());
}

TEST_F(TextInputPopupTest, ARefusedTextKeepsThePopupOpenAndOkAsksAgain)
{
    Open("Taken", false);
    Click(Button(1));
    EXPECT_TRUE(mPopup->IsShowing());
    EXPECT_EQ(mBox->GetText(), "Taken");
    Click(Button(1));
    EXPECT_EQ(mEntered, (std::vector<std::string>{"Taken", "Taken"}));
    EXPECT_TRUE(mPopup->IsShowing());
    // A click on the text box is no button click.
    Click(*mBox);
    EXPECT_EQ(mEntered.size(), 2u);
}

TEST_F(TextInputPopupTest, ACancelCallbackLastsOneUseAndEscapeNeverCallsIt)
{
    int cancels = 0;
    Open("a");
    mPopup->SetCancelCallback([&cancels] { ++cancels; });
    Click(Button(2));
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(mPopup->IsShowing());

    Open("b");
    Click(Button(2));
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(mPopup->IsShowing());

    Open("c");
    mPopup->SetCancelCallback([&cancels] { ++cancels; });
    EXPECT_TRUE(mPopup->OnEscapeKeyPressed(mBox));
    EXPECT_FALSE(mPopup->IsShowing());
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(mEntered.empty());
}

TEST_F(TextInputPopupTest, TheTextBoxStartsEditingHalfASecondAfterShowUnlessThePopupHid)
{
    PutOnDesktop();
    Open("Bass");
    mPopup->Hide();
    RunMessageLoop(800);
    EXPECT_FALSE(mBox->IsEditing());

    Open("Bass");
    RunMessageLoop(200);
    EXPECT_FALSE(mBox->IsEditing());
    ASSERT_TRUE(RunMessageLoopUntil([this] { return mBox->IsEditing(); }, 3000));
    EXPECT_EQ(mBox->GetEditor().getCaretPosition(), 4);
    EXPECT_FALSE(mBox->GetEditor().getHighlightedRegion().getLength() > 0);
    mPopup->Hide();
    EXPECT_FALSE(mBox->IsEditing());
}

TEST_F(TextInputPopupTest, TheTextBoxRefusesCharactersBeyondTheLengthAndOutsideTheNameRule)
{
    Open("", true, 24);
    mBox->GetEditor().insertTextAtCaret(std::string(25, 'a'));
    EXPECT_EQ(mBox->GetText(), std::string(24, 'a'));

    Open("", true, 256);
    mBox->GetEditor().insertTextAtCaret(juce::String::fromUTF8("a/b:c\xC3\xA9 (d)[e]{f}&g'h.i_j-k"));
    EXPECT_EQ(mBox->GetText(), "abc (d)[e]{f}&g'h.i_j-k");
}
} // namespace
} // namespace dialogstest
