// The progress popup: its "Cancel" button sets the cancelled flag, runs the
// cancel callback while the popup still shows and then hides it; the flag
// stays until the popup's user clears it; the bar paints the progress set.

#include "DialogsTestSupport.h"

#include "dialogs/ProgressBarPopup.h"

namespace dialogstest
{
namespace
{
class ProgressBarPopupTest : public DialogsFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Build("popups.xml")) << mBuilder->GetBuildError();
        mPopup = &Find<jql::ProgressBarPopup>("Export ProgressBarPopup");
    }

    jql::ProgressBarPopup* mPopup = nullptr;
};

TEST_F(ProgressBarPopupTest, CancelSetsTheFlagRunsTheCallbackWhileShowingThenHides)
{
    auto& cancel = Find<jql::Button>("Export ProgressBarPopup Buttons 1");
    EXPECT_EQ(cancel.GetText(), "Cancel");
    EXPECT_EQ(mPopup->GetButtonLabel(0), "Cancel");
    for (const bool withCallback : {false, true})
    {
        mPopup->SetCancelled(false);
        int calls = 0;
        bool showingInCallback = false;
        if (withCallback)
            mPopup->SetCancelCallback([this, &calls, &showingInCallback] {
                ++calls;
                showingInCallback = mPopup->IsShowing();
            });
        mPopup->Show();
        ASSERT_TRUE(mPopup->IsShowing());
        Click(cancel);
        EXPECT_TRUE(mPopup->IsCancelled()) << withCallback;
        EXPECT_FALSE(mPopup->IsShowing()) << withCallback;
        EXPECT_EQ(calls, withCallback ? 1 : 0);
        EXPECT_EQ(showingInCallback, withCallback);
        // Showing again does not clear the flag.
        mPopup->Show();
        EXPECT_TRUE(mPopup->IsCancelled());
        mPopup->Hide();
    }
}

TEST_F(ProgressBarPopupTest, TheBarPaintsTheProgressSet)
{
    auto& bar = Find<jql::StatusBar>("Export ProgressBarPopup ProgressBar");
    for (const double progress : {0.25, 0.75})
    {
        mPopup->GetProgressBar()->SetProgress(progress);
        const juce::Image shot = bar.createComponentSnapshot(bar.getLocalBounds());
        const int filledEnd = static_cast<int>(bar.getWidth() * progress);
        const juce::Colour filled = shot.getPixelAt(filledEnd - 5, 10);
        const juce::Colour empty = shot.getPixelAt(filledEnd + 5, 10);
        EXPECT_GT(filled.getBrightness(), empty.getBrightness() + 0.3f) << progress;
    }
    mPopup->GetProgressBar()->SetProgress(3.0);
    EXPECT_EQ(mPopup->GetProgressBar()->GetProgress(), 1.0);
}
} // namespace
} // namespace dialogstest
