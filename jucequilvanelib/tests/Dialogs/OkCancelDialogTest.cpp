// The OK/Cancel dialog on a virtual X server's desktop, driven inside its own
// modal loop: OK refuses an empty or reserved name with the reason in the
// description and OK disabled, Return with a valid name accepts it, Escape
// cancels and the close button ends with -1; the layout of the button row.

#include "DialogsTestSupport.h"

#include "dialogs/OkCancelDialog.h"

#include <gmock/gmock.h>

#include <functional>
#include <vector>

namespace
{
using namespace dialogstest;
using jql::OkCancelDialog;

/** Runs the steps one after the other, each on its own turn of the message loop
    (what a step posts runs before the next step). */
void RunSteps(std::vector<std::function<void()>> steps, std::size_t first = 0)
{
    if (first >= steps.size())
        return;
    juce::MessageManager::callAsync([steps, first] {
        steps[first]();
        RunSteps(steps, first + 1);
    });
}

class OkCancelDialogTest : public DialogsFixture
{
protected:
    OkCancelDialogTest()
        : mDialog(std::make_unique<OkCancelDialog>("Save current velocity curve", "Name the curve",
                                                   [this](jql::QuilvaneDialog* dialog) {
                                                       mAccepted.push_back(dialog->GetAttributeValue("Name"));
                                                       return true;
                                                   }))
    {
        mDialog->AddNameEditor("Name", "Name", "");
        mGuard.mDialog = mDialog.get();
        mGuard.startTimer(20000);
    }
    /** Closes a dialog that no step closed, so that a fault cannot hang the test. */
    struct Guard : juce::Timer
    {
        void timerCallback() override
        {
            stopTimer();
            mDialog->Hide();
        }
        OkCancelDialog* mDialog = nullptr;
    };
    juce::TextEditor& Editor() { return mDialog->GetTextEditor(0); }
    void Type(const juce::String& text)
    {
        Editor().setText(text, true);
        Editor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    }
    std::string Description() { return mDialog->GetDescriptionLabel().getText().toStdString(); }

    std::unique_ptr<OkCancelDialog> mDialog;
    std::vector<std::string> mAccepted;
    Guard mGuard;
};

TEST_F(OkCancelDialogTest, RefusesEmptyAndReservedNamesAndAcceptsAValidOneWithReturn)
{
    std::vector<std::string> seen;
    RunSteps({
        [&] {
            // Return in an empty editor does nothing; OK refuses the empty name.
            Type("");
            mDialog->buttonClicked(&mDialog->GetOkButton());
            seen.push_back(Description());
            EXPECT_FALSE(mDialog->GetOkButton().isEnabled());
            EXPECT_TRUE(mDialog->IsOpen());
        },
        [&] { Type(".."); },
        // The editor reports Return on a later turn, and the click it makes comes after that.
        [] {},
        [] {},
        [&] {
            seen.push_back(Description());
            EXPECT_FALSE(mDialog->GetOkButton().isEnabled());
            EXPECT_EQ(mDialog->GetDescriptionLabel().findColour(juce::Label::textColourId), juce::Colour(0xFFFF0000u));
            EXPECT_TRUE(mDialog->GetDescriptionLabel().getFont().isBold());
            Type("Pad 1");
        },
    });
    const int result = mDialog->OpenInTempDialog();
    EXPECT_EQ(result, OkCancelDialog::kOk);
    EXPECT_THAT(seen,
                ::testing::ElementsAre("Please enter a name for this config", "The name cannot be \".\" or \"..\""));
    EXPECT_THAT(mAccepted, ::testing::ElementsAre("Pad 1"));
    EXPECT_EQ(mDialog->GetAttributeValue("Name"), "Pad 1");
    EXPECT_FALSE(mDialog->IsOpen());
}

TEST_F(OkCancelDialogTest, EscapeCancelsAndTheCloseButtonEndsWithMinusOne)
{
    RunSteps({[&] {
        Editor().setText("Kept", true);
        Editor().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    }});
    EXPECT_EQ(mDialog->OpenInTempDialog(), OkCancelDialog::kCancel);
    EXPECT_TRUE(mAccepted.empty());
    EXPECT_EQ(mDialog->GetAttributeValue("Name"), "Kept");

    int closes = 0;
    ui::SignalInfo info;
    ASSERT_TRUE(mDialog->GetSignal("ButtonClosePressed", info));
    boost::any_cast<ui::SignalOf<void()>*>(info.mObject)->connect([&closes] { ++closes; });
    RunSteps({[&] { mDialog->GetWindow()->closeButtonPressed(); }});
    EXPECT_EQ(mDialog->OpenInTempDialog(), OkCancelDialog::kClosed);
    EXPECT_EQ(closes, 1);
}

TEST_F(OkCancelDialogTest, TheButtonRowAndTheEditorsAreLaidOutInTheDialog)
{
    EXPECT_EQ(mDialog->getWidth(), 600);
    EXPECT_EQ(mDialog->getHeight(), 130);
    const int xs[] = {300, 400, 500};
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(mDialog->GetButton(i).getBounds(), juce::Rectangle<int>(xs[i], 103, 80, 22)) << i;
    }
    EXPECT_FALSE(mDialog->GetButton(OkCancelDialog::kExtra).isVisible());
    EXPECT_EQ(Editor().getBounds(), juce::Rectangle<int>(20, 60, 560, 25));
    EXPECT_EQ(mDialog->GetDescriptionLabel().getBounds(), juce::Rectangle<int>(10, 5, 580, 50));
    // Six buttons in a narrower dialog share its width.
    jql::QuilvaneDialog narrow("Narrow", 400, 130, nullptr, false);
    for (int i = 0; i < 6; ++i)
        narrow.AddButton("B" + juce::String(i), &jql::AlwaysAccept);
    EXPECT_EQ(narrow.GetButton(0).getWidth(), 400 / 6 - 20);
}
} // namespace
