// The pack-selector popup: "Ok" and Return hand the typed name, or the
// default name when none was typed, to the accept callback and close the
// popup; Return counts only from the popup or the combobox's text box;
// Escape with a modifier held does nothing; only the first two buttons run;
// the text box starts editing half a second after Show unless the popup hid.

#include "DialogsTestSupport.h"

#include "dialogs/BrowserComboboxMessagePopup.h"

namespace dialogstest
{
namespace
{
class BrowserComboboxPopupTest : public DialogsFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Build("popups.xml")) << mBuilder->GetBuildError();
        mPopup = &Find<jql::BrowserComboboxMessagePopup>("BrowserComboboxMessagePopup");
        mBox = &Find<jql::TextBox>("Pack Name");
        mPopup->SetDefaultName("User Pack");
        mPopup->SetAcceptCallback([this](const std::string& name) { mAccepted.push_back(name); });
    }

    jql::Button& Button(int number)
    {
        return Find<jql::Button>("BrowserComboboxMessagePopup Buttons " + std::to_string(number));
    }

    jql::BrowserComboboxMessagePopup* mPopup = nullptr;
    jql::TextBox* mBox = nullptr;
    std::vector<std::string> mAccepted;
};

TEST_F(BrowserComboboxPopupTest, OkAndReturnHandTheTypedOrTheDefaultName)
{
    struct Case
    {
        const char* mTyped;
        int mWay; // 0 "Ok", 1 Return on the popup, 2 Return in the text box
        const char* mAccepted;
    };
    const Case cases[] = {{"", 0, "User Pack"},      {"", 1, "User Pack"},      {"", 2, "User Pack"},
                          {"Strings", 0, "Strings"}, {"Strings", 1, "Strings"}, {"Strings", 2, "Strings"}};
    for (const Case& c : cases)
    {
        mAccepted.clear();
        mBox->SetText(c.mTyped);
        mPopup->Show();
        if (c.mWay == 0)
            Click(Button(1));
        else if (c.mWay == 1)
            EXPECT_TRUE(mPopup->keyPressed(Key(juce::KeyPress::returnKey)));
        else
            mPopup->OnReturnKeyPressed(mBox);
        EXPECT_EQ(mAccepted, std::vector<std::string>{c.mAccepted}) << c.mTyped << " " << c.mWay;
        EXPECT_FALSE(mPopup->IsShowing());
    }
}

TEST_F(BrowserComboboxPopupTest, OtherComponentsReturnCancelEscapeWithModifiersAndAThirdButtonDoNothing)
{
    mPopup->Show();
    mPopup->OnReturnKeyPressed(&Find<ui::SmartComponent>("BrowserComboboxMessagePopup Save Pack Selector"));
    EXPECT_FALSE(mPopup->keyPressed(Key(juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier)));
    Button(3).setVisible(true);
    Click(Button(3));
    EXPECT_TRUE(mPopup->IsShowing());
    EXPECT_TRUE(mAccepted.empty());

    Click(Button(2));
    EXPECT_FALSE(mPopup->IsShowing());
    EXPECT_TRUE(mAccepted.empty());

    mPopup->Show();
    EXPECT_TRUE(mPopup->keyPressed(Key(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(mPopup->IsShowing());
    EXPECT_TRUE(mAccepted.empty());
}

TEST_F(BrowserComboboxPopupTest, TheTextBoxStartsEditingAfterShowUnlessThePopupHidAndTakesThirtyTwoCharacters)
{
    PutOnDesktop();
    mPopup->Show();
    mPopup->Hide();
    RunMessageLoop(800);
    EXPECT_FALSE(mBox->IsEditing());

    mPopup->Show();
    ASSERT_TRUE(RunMessageLoopUntil([this] { return mBox->IsEditing(); }, 3000));
    EXPECT_TRUE(RunMessageLoopUntil([this] { return mPopup->hasKeyboardFocus(false); }, 3000));

    mBox->SetText("");
    mBox->GetEditor().insertTextAtCaret(juce::String(std::string(40, 'p')) + "/");
    EXPECT_EQ(mBox->GetText(), std::string(32, 'p'));
    mPopup->Hide();
    // Hiding keeps what was typed.
    EXPECT_EQ(mBox->GetText(), std::string(32, 'p'));
}
} // namespace
} // namespace dialogstest
