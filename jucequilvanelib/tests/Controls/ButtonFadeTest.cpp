// A parameter-bound button with "automatic-reset-ms": a turn-off of its
// parameter fades it out and then shows it off at full opacity; without the
// attribute it shows off at once; a turn-on stops a fade.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "TextComboSupport.h"

#include "widgets/buttons/ButtonControlled.h"

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::ButtonControlled;

class ButtonFadeTest : public TextComboFixture
{
protected:
    void RunFor(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }
};

TEST_F(ButtonFadeTest, ATurnOffFadesTheButtonOutThenShowsItOff)
{
    ASSERT_TRUE(BuildText("<buttoncontrolled title=\"Fade\" param=\"Volume\" automatic-reset-ms=\"200\" w=\"40\" "
                          "h=\"20\"/><buttoncontrolled title=\"Now\" param=\"Pan\" w=\"40\" h=\"20\"/>"))
        << mBuilder->GetBuildError();
    auto& fade = BuiltAs<ButtonControlled>("Fade");
    EXPECT_EQ(fade.GetResetMs(), 200);
    FakeController& volume = *Builder().Controller(kVolume);
    volume.Change(1.0f);
    EXPECT_TRUE(fade.GetToggleState());
    volume.Change(0.0f);
    EXPECT_TRUE(fade.IsFading());
    EXPECT_TRUE(fade.GetToggleState());
    // Still on while the opacity falls; off at full opacity once it is below half.
    bool sawFading = false;
    for (int waited = 0; waited < 5000 && fade.GetToggleState(); waited += 5)
    {
        RunFor(5);
        if (fade.GetToggleState() && fade.getAlpha() < 1.0f)
        {
            sawFading = true;
            EXPECT_GE(fade.getAlpha(), 0.5f);
        }
    }
    EXPECT_TRUE(sawFading);
    EXPECT_FALSE(fade.GetToggleState());
    EXPECT_EQ(fade.getAlpha(), 1.0f);

    // A turn-on stops the fade and brings the full opacity back.
    volume.Change(1.0f);
    volume.Change(0.0f);
    while (fade.getAlpha() >= 1.0f && fade.IsFading())
        RunFor(5);
    volume.Change(1.0f);
    EXPECT_FALSE(fade.IsFading());
    EXPECT_TRUE(fade.GetToggleState());
    EXPECT_EQ(fade.getAlpha(), 1.0f);

    // Without the attribute the button shows off at once; the parameter is never written.
    auto& now = BuiltAs<ButtonControlled>("Now");
    FakeController& pan = *Builder().Controller(kPan);
    pan.Change(1.0f);
    pan.Change(0.0f);
    EXPECT_FALSE(now.GetToggleState());
    EXPECT_FALSE(now.IsFading());
    EXPECT_TRUE(mCalls.empty());
}
} // namespace
