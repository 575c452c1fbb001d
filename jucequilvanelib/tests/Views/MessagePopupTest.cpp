// The generic message popup: made by the widget factory from its tag, hidden
// until shown, buttons by index with callbacks that decide whether it closes,
// and clicks outside its box that close it unless it closes only through a
// button.

#include "ViewsTestSupport.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "dialogs/MessagePopup.h"
#include "widgets/buttons/Button.h"
#include "widgets/text/PopupControls.h"

#include <stdexcept>

namespace viewstest
{
namespace
{
using Quilvane::JuceQuilvaneLib::IMessagePopup;
using Quilvane::JuceQuilvaneLib::MessagePopup;

class MessagePopupTest : public ViewsFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Build("message-popup.xml")) << mBuilder->GetBuildError();
        mPopup = dynamic_cast<MessagePopup*>(mBuilder->FindComponent("MessagePopup"));
        ASSERT_NE(mPopup, nullptr);
    }

    /** Clicks button `index` as the toolkit reports a click to the button. */
    void ClickButton(int index)
    {
        Quilvane::JuceQuilvaneLib::Button& button = mPopup->GetButton(index);
        button.mouseUp(ClickAt(button, {2.0f, 2.0f}));
    }

    /** A click on the darkened area outside the box. */
    void ClickOutside()
    {
        mPopup->GetTransparentPanel().mouseDown(ClickAt(mPopup->GetTransparentPanel(), {2.0f, 2.0f}));
    }

    MessagePopup* mPopup = nullptr;
};

TEST_F(MessagePopupTest, BuildsHiddenAsAnInfoPopupWithOneOkButton)
{
    EXPECT_EQ(mPopup->GetTypeName(), "MessagePopup");
    EXPECT_FALSE(mPopup->IsShowing());
    EXPECT_EQ(mPopup->GetTitleText(), "Info");
    EXPECT_EQ(mPopup->GetButtonLabel(0), "Ok");
    EXPECT_TRUE(mPopup->IsButtonVisible(0));
    EXPECT_FALSE(mPopup->IsButtonVisible(1));
    EXPECT_FALSE(mPopup->IsButtonVisible(2));
    EXPECT_EQ(dynamic_cast<IMessagePopup*>(mRoot->FindChild("MessagePopup", true)), mPopup);
}

TEST_F(MessagePopupTest, TypeSetsTheTitleAndResetsEverythingElse)
{
    const std::vector<std::pair<int, std::string>> titles{{0, "Save"},  {1, "Delete"},  {2, "Info"}, {3, "Info"},
                                                          {4, "Error"}, {5, "Warning"}, {6, "Info"}, {-1, "Info"}};
    for (const auto& [kind, title] : titles)
    {
        mPopup->SetMessage("text");
        mPopup->SetButton(
            2, "Third", [] { return false; }, true);
        mPopup->SetCloseOnlyThroughButton(true);
        mPopup->SetType(kind);
        EXPECT_EQ(mPopup->GetTitleText(), title) << kind;
        EXPECT_EQ(mPopup->GetMessageText(), "");
        EXPECT_EQ(mPopup->GetButtonLabel(2), "");
        EXPECT_FALSE(mPopup->IsButtonVisible(2));
        EXPECT_FALSE(mPopup->IsCloseOnlyThroughButton());
    }
}

TEST_F(MessagePopupTest, ButtonCallbacksDecideWhetherThePopupCloses)
{
    struct Case
    {
        bool mAnswer;
        bool mCloses;
        bool mShowingAfter;
    };
    for (const Case c : {Case{true, true, false}, Case{false, true, true}, Case{true, false, true}})
    {
        int calls = 0;
        mPopup->SetType(IMessagePopup::kWarning);
        mPopup->SetButton(
            1, "Second",
            [&calls, &c] {
                ++calls;
                return c.mAnswer;
            },
            true, c.mCloses);
        mPopup->Show();
        ASSERT_TRUE(mPopup->IsShowing());
        EXPECT_EQ(mPopup->GetButton(1).GetText(), "Second");
        ClickButton(1);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(mPopup->IsShowing(), c.mShowingAfter) << c.mAnswer << c.mCloses;
        mPopup->Hide();
    }
}

TEST_F(MessagePopupTest, OutsideClicksCloseUnlessOnlyButtonsMayClose)
{
    mPopup->SetMessage("A message long enough to be wrapped over more than one line of the popup's box, "
                       "so that the box grows with it.");
    mPopup->Show();
    ASSERT_TRUE(mPopup->IsShowing());
    const auto box = mPopup->GetBoxBounds();
    const juce::Component& parent = *mPopup->getParentComponent();
    EXPECT_TRUE(parent.getLocalBounds().contains(box));
    EXPECT_EQ(box.getCentre(), parent.getLocalBounds().getCentre());
    EXPECT_TRUE(mPopup->getLocalBounds().contains(mPopup->GetButton(0).getBounds()));
    // The darkened area covers the parent, below the box.
    EXPECT_TRUE(mPopup->GetTransparentPanel().isVisible());
    EXPECT_EQ(mPopup->GetTransparentPanel().getBounds(), parent.getLocalBounds());
    EXPECT_EQ(mPopup->GetOverlayColour(), juce::Colour(0x80000000));

    // Inside the box: nothing happens.
    mPopup->mouseUp(ClickAt(*mPopup, mPopup->getLocalBounds().getCentre().toFloat()));
    EXPECT_TRUE(mPopup->IsShowing());

    mPopup->SetCloseOnlyThroughButton(true);
    ClickOutside();
    EXPECT_TRUE(mPopup->IsShowing());
    ClickButton(0);
    EXPECT_FALSE(mPopup->IsShowing());
    EXPECT_FALSE(mPopup->GetTransparentPanel().isVisible());

    mPopup->SetCloseOnlyThroughButton(false);
    mPopup->Show();
    ClickOutside();
    EXPECT_FALSE(mPopup->IsShowing());
}

TEST_F(MessagePopupTest, ItsButtonsAreDrawnOnTheBoxAndTakeThePointer)
{
    mPopup->SetButton(1, "Cancel", nullptr, true);
    mPopup->Show();
    ASSERT_TRUE(mPopup->IsShowing());
    const juce::Image shot = mPopup->createComponentSnapshot(mPopup->getLocalBounds());
    const juce::Colour box = shot.getPixelAt(2, mPopup->getHeight() / 2);
    for (int index : {0, 1})
    {
        SCOPED_TRACE(index);
        Quilvane::JuceQuilvaneLib::Button& button = mPopup->GetButton(index);
        ASSERT_TRUE(button.isVisible());
        const juce::Point<int> centre = button.getBounds().getCentre();
        EXPECT_TRUE(button.hitTest(button.getWidth() / 2, button.getHeight() / 2));
        // The button's face, beside its text, is not the box's fill.
        const juce::Colour face = shot.getPixelAt(button.getX() + 3, centre.y);
        EXPECT_NE(face.getARGB(), box.getARGB());
        EXPECT_EQ(mPopup->getComponentAt(centre), &button);
    }
}

TEST_F(MessagePopupTest, ReturnAndEscapeAnswerWithTheFirstAndTheLastShownButton)
{
    struct Case
    {
        int mKey;
        bool mSecondShown;
        int mExpected; // the button that runs; -1 none
    };
    const Case cases[] = {{juce::KeyPress::returnKey, false, 0},
                          {juce::KeyPress::escapeKey, false, 0},
                          {juce::KeyPress::returnKey, true, 0},
                          {juce::KeyPress::escapeKey, true, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mKey) + (c.mSecondShown ? " two buttons" : " one button"));
        int ran = -1;
        const auto recording = [&ran](int index) {
            return [&ran, index] {
                ran = index;
                return true;
            };
        };
        mPopup->SetType(IMessagePopup::kError);
        mPopup->SetButton(0, "Ok", recording(0), true);
        if (c.mSecondShown)
            mPopup->SetButton(1, "Cancel", recording(1), true);
        mPopup->Show();
        ASSERT_TRUE(mPopup->IsShowing());
        EXPECT_TRUE(mPopup->getWantsKeyboardFocus());
        EXPECT_TRUE(mPopup->keyPressed(juce::KeyPress(c.mKey)));
        EXPECT_EQ(ran, c.mExpected);
        EXPECT_FALSE(mPopup->IsShowing());
    }
    // A box without a shown button closes on either key.
    for (const int key : {juce::KeyPress::returnKey, juce::KeyPress::escapeKey})
    {
        mPopup->SetType(IMessagePopup::kInfo);
        mPopup->SetButton(0, "", nullptr, false);
        mPopup->Show();
        EXPECT_TRUE(mPopup->keyPressed(juce::KeyPress(key)));
        EXPECT_FALSE(mPopup->IsShowing());
    }
}

TEST_F(MessagePopupTest, TheBoxGrowsWithTheMessage)
{
    mPopup->Show();
    const int empty = mPopup->GetBoxBounds().getHeight();
    mPopup->SetMessage("One line.");
    const int oneLine = mPopup->GetBoxBounds().getHeight();
    mPopup->SetMessage(std::string(400, 'x').replace(50, 1, " ").replace(120, 1, " ").replace(200, 1, " "));
    const int manyLines = mPopup->GetBoxBounds().getHeight();
    EXPECT_LT(empty, oneLine);
    EXPECT_LT(oneLine, manyLines);
}

TEST_F(MessagePopupTest, ACallbackThatThrowsLeavesThePopupOpen)
{
    mPopup->SetButton(
        0, "Fails", []() -> bool { throw std::runtime_error("callback failed"); }, true);
    mPopup->Show();
    EXPECT_NO_THROW(ClickButton(0));
    EXPECT_TRUE(mPopup->IsShowing());
    EXPECT_EQ(mLog.LinesWith("MessagePopup button: callback failed").size(), 1u);
}

TEST_F(MessagePopupTest, ACallbackMaySetItsOwnButtonAgain)
{
    mPopup->SetButton(
        0, "Again",
        [this] {
            mPopup->SetButton(0, "Replaced", nullptr, true);
            return true;
        },
        true);
    mPopup->Show();
    ClickButton(0);
    EXPECT_EQ(mPopup->GetButtonLabel(0), "Replaced");
    EXPECT_FALSE(mPopup->IsShowing());
}
} // namespace
} // namespace viewstest
