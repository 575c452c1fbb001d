// What the message popups share, seen on a message popup whose parts the GUI
// XML declares: the texts and buttons shown in the parts, the checkbox
// action, the height that follows the message, the keyboard focus taken and
// given back, and which popups close on Escape.

#include "DialogsTestSupport.h"

#include "dialogs/BrowserComboboxMessagePopup.h"
#include "dialogs/ProgressBarPopup.h"
#include "dialogs/TextInputPopup.h"
#include "dialogs/MessagePopup.h"

namespace dialogstest
{
namespace
{
using jql::IMessagePopup;

class MessagePopupFamilyTest : public DialogsFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Build("popups.xml")) << mBuilder->GetBuildError();
        mPopup = &Find<jql::MessagePopup>("Confirm MessagePopup");
    }

    ui::SmartComponent& Part(const std::string& part)
    {
        return Find<ui::SmartComponent>("Confirm MessagePopup " + part);
    }

    jql::MessagePopup* mPopup = nullptr;
};

TEST_F(MessagePopupFamilyTest, TheDeclaredPartsShowTheTitleIconMessageAndButtons)
{
    EXPECT_FALSE(mPopup->HasOwnParts());
    EXPECT_EQ(Part("Title").GetText(), "Info");
    EXPECT_EQ(Part("Title Icon").GetText(), "\xEE\xA4\x8E"); // U+E90E
    EXPECT_EQ(Part("Message").GetText(), "");
    EXPECT_EQ(Part("Buttons 1").GetText(), "Ok");
    EXPECT_TRUE(Part("Buttons 1").isVisible());
    EXPECT_FALSE(Part("Buttons 2").isVisible());
    EXPECT_FALSE(Part("Buttons 3").isVisible());
    EXPECT_FALSE(Part("Checkbox Container").isVisible());

    mPopup->SetType(IMessagePopup::kError);
    mPopup->SetMessage("Disk full.");
    EXPECT_EQ(Part("Title").GetText(), "Error");
    EXPECT_EQ(Part("Title Icon").GetText(), "\xEE\xA4\x8E");
    EXPECT_EQ(Part("Message").GetText(), "Disk full.");

    int calls = 0;
    mPopup->SetButton(
        1, "Retry",
        [&calls] {
            ++calls;
            return true;
        },
        true);
    EXPECT_EQ(Part("Buttons 2").GetText(), "Retry");
    EXPECT_TRUE(Part("Buttons 2").isVisible());
    mPopup->Show();
    ASSERT_TRUE(mPopup->IsShowing());
    // A click on a part that is no button does nothing.
    Click(Part("Title"));
    EXPECT_TRUE(mPopup->IsShowing());
    Click(Part("Buttons 2"));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(mPopup->IsShowing());
}

TEST_F(MessagePopupFamilyTest, EachTypeShowsItsTitleAndTheIconFontsGlyph)
{
    struct Case
    {
        int mType;
        const char* mTitle;
        const char* mGlyph;
    };
    const Case cases[] = {
        {IMessagePopup::kSave, "Save", "\xEE\xA8\x9C"},   {IMessagePopup::kDelete, "Delete", "\xEE\xA8\x8A"},
        {IMessagePopup::kError, "Error", "\xEE\xA4\x8E"}, {IMessagePopup::kWarning, "Warning", "\xEE\xA4\x8E"},
        {IMessagePopup::kInfo, "Info", "\xEE\xA4\x8E"},   {3, "Info", "\xEE\xA4\x8E"},
    };
    for (const Case& type : cases)
    {
        mPopup->SetType(type.mType);
        EXPECT_EQ(Part("Title").GetText(), type.mTitle) << type.mType;
        EXPECT_EQ(Part("Title Icon").GetText(), type.mGlyph) << type.mType;
    }
}

TEST_F(MessagePopupFamilyTest, TheCheckboxActionRunsBeforeTheCallbackOfItsButtonsWhenTicked)
{
    struct Case
    {
        bool mTicked;
        int mButton;
        std::vector<std::string> mRun;
    };
    const Case cases[] = {
        {true, 0, {"action", "ok"}}, {false, 0, {"ok"}}, {true, 1, {"cancel"}}, {false, 1, {"cancel"}}};
    for (const Case& c : cases)
    {
        std::vector<std::string> run;
        mPopup->SetType(IMessagePopup::kWarning);
        mPopup->SetButton(
            0, "Ok",
            [&run] {
                run.push_back("ok");
                return true;
            },
            true);
        mPopup->SetButton(
            1, "Cancel",
            [&run] {
                run.push_back("cancel");
                return true;
            },
            true);
        mPopup->SetCheckbox("Do not ask again", [&run] { run.push_back("action"); }, {0});
        EXPECT_TRUE(Part("Checkbox Container").isVisible());
        EXPECT_EQ(Part("Checkbox Text").GetText(), "Do not ask again");
        if (c.mTicked)
            Click(Part("Checkbox"));
        mPopup->Show();
        Click(Part(c.mButton == 0 ? "Buttons 1" : "Buttons 2"));
        EXPECT_EQ(run, c.mRun) << c.mTicked << " " << c.mButton;
    }
    // A reset clears and hides the checkbox and forgets its action.
    std::vector<std::string> run;
    mPopup->SetCheckbox("Again", [&run] { run.push_back("action"); }, {0});
    Click(Part("Checkbox"));
    mPopup->SetType(IMessagePopup::kInfo);
    EXPECT_FALSE(Part("Checkbox Container").isVisible());
    EXPECT_FALSE(Find<jql::Button>("Confirm MessagePopup Checkbox").GetToggleState());
    mPopup->Show();
    Click(Part("Buttons 1"));
    EXPECT_TRUE(run.empty());
}

// A message popup declared without parts makes its own: the title's icon sits
// at the right end of the title's row and shows the glyph of the popup's type
// or the one given.
TEST_F(MessagePopupFamilyTest, APopupWithItsOwnPartsShowsTheTitleIconBesideTheTitle)
{
    auto& plain = Find<jql::MessagePopup>("Plain MessagePopup");
    ASSERT_TRUE(plain.HasOwnParts());
    plain.SetTitle("Welcome");
    plain.SetTitleIcon("\xEE\xA4\x80");
    plain.SetMessage("Hello");
    plain.Show();
    ASSERT_NE(plain.GetTitleIconComponent(), nullptr);
    const ui::SmartComponent& icon = *plain.GetTitleIconComponent();
    const ui::SmartComponent& title = *plain.GetTitleComponent();
    EXPECT_EQ(icon.GetText(), "\xEE\xA4\x80");
    EXPECT_TRUE(icon.isVisible());
    EXPECT_EQ(icon.getY(), title.getY());
    EXPECT_EQ(icon.getHeight(), title.getHeight());
    EXPECT_EQ(icon.getX(), title.getRight());
    EXPECT_EQ(icon.getRight(), plain.getWidth() - 16) << "inside the box's padding";
    EXPECT_GT(icon.getWidth(), 0);
    plain.Hide();
}

TEST_F(MessagePopupFamilyTest, ThePopupGrowsWithItsMessageAndKeepsItsHeightBesidesIt)
{
    mPopup->LayoutChildren();
    const int besides = mPopup->GetHeightBesidesMessage();
    EXPECT_EQ(besides, 160 - 40);
    const int buttonY = Part("Buttons 1").getY();
    mPopup->SetMessage(std::string(60, 'x') + " " + std::string(60, 'y') + " " + std::string(60, 'z') + " " +
                       std::string(60, 'w'));
    const int message = Part("Message").getHeight();
    EXPECT_GT(message, 40);
    EXPECT_EQ(mPopup->getHeight(), besides + message);
    EXPECT_EQ(Part("Buttons 1").getY(), buttonY + message - 40);
    EXPECT_EQ(mPopup->GetHeightBesidesMessage(), besides);
    EXPECT_FALSE(mPopup->IsResizingToMessage());
}

TEST_F(MessagePopupFamilyTest, ShowTakesTheKeyboardFocusAboveTheDarkenedParentAndHideGivesItBack)
{
    PutOnDesktop();
    auto& opener = Find<jql::Button>("Opener");
    opener.setWantsKeyboardFocus(true);
    opener.grabKeyboardFocus();
    ASSERT_TRUE(RunMessageLoopUntil([&opener] { return opener.hasKeyboardFocus(false); }, 3000));

    mPopup->Show();
    ASSERT_TRUE(RunMessageLoopUntil([this] { return mPopup->hasKeyboardFocus(true); }, 3000));
    const juce::Component& panel = mPopup->GetTransparentPanel();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.getBounds(), mPopup->getParentComponent()->getLocalBounds());
    EXPECT_EQ(mPopup->getBounds().getCentre(), panel.getBounds().getCentre());
    EXPECT_TRUE(mPopup->isAlwaysOnTop());

    // The panel darkens the parent; the popup lies above it.
    const juce::Image shot = mRoot->createComponentSnapshot(mRoot->getLocalBounds());
    const juce::Colour corner = shot.getPixelAt(790, 590);
    EXPECT_LT(corner.getBrightness(), 0.6f) << corner.toDisplayString(true);

    mPopup->Hide();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(mPopup->isAlwaysOnTop());
    EXPECT_TRUE(RunMessageLoopUntil([&opener] { return opener.hasKeyboardFocus(false); }, 3000));
}

TEST_F(MessagePopupFamilyTest, OnlyPopupsThatCloseOnEscapeHideOnIt)
{
    struct Case
    {
        const char* mName;
        bool mHides;
    };
    // A message box answers Escape with its last shown button (here the one
    // "Ok", which closes it).
    for (const Case c : {Case{"Confirm MessagePopup", true}, Case{"Export ProgressBarPopup", false},
                         Case{"TextInputPopup", false}, Case{"BrowserComboboxMessagePopup", true}})
    {
        auto& popup = Find<jql::TopLevelMessagePopup>(c.mName);
        popup.Show();
        EXPECT_EQ(popup.keyPressed(Key(juce::KeyPress::escapeKey)), c.mHides) << c.mName;
        EXPECT_EQ(popup.IsShowing(), !c.mHides) << c.mName;
        popup.Hide();
    }
}
} // namespace
} // namespace dialogstest
