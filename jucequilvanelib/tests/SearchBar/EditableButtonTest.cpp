// The editable button on a virtual X server: a click opens the editor over
// the label; Return and a loss of focus commit the typed name, Escape keeps
// the label; the editor takes name characters only; a long label is shown
// shortened while its full text is kept; the delete button sits at the right.

#include "SearchBarFixture.h"

#include "PresetBrowser/gui/EditableButton.h"
#include "widgets/text/TextBox.h"

namespace editablebuttontest
{
using namespace searchbartest;
using qj::EditableButton;

class EditableButtonTest : public SearchBarFixture
{
protected:
    EditableButton& BuildButton(const std::string& attributes)
    {
        EXPECT_TRUE(
            BuildText("<editablebutton title=\"Item\" x=\"20\" y=\"20\" w=\"200\" h=\"40\" bg-color=\"FF303030\" " +
                      attributes + "/><textbox title=\"Other\" x=\"20\" y=\"100\" w=\"200\" h=\"30\" editable=\"1\"/>"))
            << mBuilder->GetBuildError();
        EditableButton& button = Built<EditableButton>("Item");
        button.SetText("Warm");
        return button;
    }
    /** Opens the editor with a click on the button's label and types into it. */
    void OpenAndType(EditableButton& button, const std::string& text)
    {
        Click({120.0f, 40.0f});
        ASSERT_NE(button.GetEditor(), nullptr);
        ASSERT_TRUE(PumpUntil([&button] { return button.GetEditor()->GetEditor().hasKeyboardFocus(true); }));
        Type(button.GetEditor()->GetEditor(), text);
    }
};

TEST_F(EditableButtonTest, ReturnCommitsTheTypedName)
{
    EditableButton& button = BuildButton("editable=\"1\"");
    ShowInWindow();
    OpenAndType(button, "Dark Air");
    EXPECT_TRUE(button.IsEditing());
    EXPECT_TRUE(button.GetToggleState()) << "the click toggled the button on";
    EXPECT_EQ(button.GetText(), "Warm") << "typing alone does not rename";
    Key(juce::KeyPress::returnKey);
    ASSERT_TRUE(PumpUntil([&button] { return !button.IsEditing(); }));
    EXPECT_EQ(button.GetText(), "Dark Air");
    EXPECT_FALSE(button.GetToggleState());
    EXPECT_TRUE(button.GetDrawable().IsTextDisplayed()) << "the label shows again";
    // A second rename starts from an empty editor.
    Click({120.0f, 40.0f});
    ASSERT_TRUE(button.IsEditing());
    EXPECT_EQ(button.GetEditor()->GetEditor().getText(), "");
    // Return in the empty editor commits the empty name.
    Key(juce::KeyPress::returnKey);
    ASSERT_TRUE(PumpUntil([&button] { return !button.IsEditing(); }));
    EXPECT_EQ(button.GetText(), "");
}

TEST_F(EditableButtonTest, EscapeKeepsTheLabelAndFocusLossCommits)
{
    EditableButton& button = BuildButton("editable=\"1\"");
    ShowInWindow();
    OpenAndType(button, "Cold");
    Key(juce::KeyPress::escapeKey);
    ASSERT_TRUE(PumpUntil([&button] { return !button.IsEditing(); }));
    EXPECT_EQ(button.GetText(), "Warm");
    EXPECT_FALSE(button.GetToggleState());

    OpenAndType(button, "Bright");
    qj::TextBox& other = Built<qj::TextBox>("Other");
    other.StartEditing();
    ASSERT_TRUE(PumpUntil([&button] { return !button.IsEditing(); }));
    EXPECT_EQ(button.GetText(), "Bright") << "leaving the editor commits";
}

TEST_F(EditableButtonTest, TheEditorTakesNameCharactersOnly)
{
    EditableButton& button = BuildButton("editable=\"1\"");
    ShowInWindow();
    // ";", "," and "|" separate names in preset files: they cannot be typed.
    OpenAndType(button, "Warm;Dark,Soft|Airy/1234567890123456789012345");
    Key(juce::KeyPress::returnKey);
    ASSERT_TRUE(PumpUntil([&button] { return !button.IsEditing(); }));
    EXPECT_EQ(button.GetText(), "WarmDarkSoftAiry1234567890123456");
    EXPECT_EQ(button.GetText().size(), 32u);
}

TEST_F(EditableButtonTest, WithTheTextDisplayKeptOffAnEndedEditLeavesTheLabelEmpty)
{
    EditableButton& button = BuildButton("editable=\"1\" respect-text-display=\"1\" text-display=\"0\"");
    ShowInWindow();
    ASSERT_FALSE(button.GetDrawable().IsTextDisplayed());
    OpenAndType(button, "Typed");
    EXPECT_FALSE(button.GetDrawable().IsTextDisplayed()) << "the style's setting is kept while editing";
    Key(juce::KeyPress::escapeKey);
    ASSERT_TRUE(PumpUntil([&button] { return !button.IsEditing(); }));
    EXPECT_EQ(button.GetText(), "");
}

TEST_F(EditableButtonTest, AButtonThatIsNotEditableOnlyToggles)
{
    EditableButton& button = BuildButton("");
    ShowInWindow();
    Click({120.0f, 40.0f});
    EXPECT_TRUE(button.GetToggleState());
    EXPECT_EQ(button.GetEditor(), nullptr);
    Click({120.0f, 40.0f});
    EXPECT_FALSE(button.GetToggleState());
}

TEST_F(EditableButtonTest, ALongLabelIsShownShortenedAndKeptWhole)
{
    const struct
    {
        int maximum;
        std::string label;
        std::string shown;
    } cases[] = {
        {10, "0123456789ABCDEF", "012345...CDEF"},
        {20, "abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnop...0123"},
        {10, "0123456789", "0123456789"},
        {10, "short", "short"},
        {0, "abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwxyz0123"},
    };
    EditableButton button("Item", false);
    for (const auto& c : cases)
    {
        button.SetMaxDisplayLength(c.maximum);
        button.SetText(c.label);
        EXPECT_EQ(button.GetDisplayedText(), c.shown) << c.maximum << " " << c.label;
        EXPECT_EQ(button.GetFullText(), c.label) << c.maximum << " " << c.label;
        EXPECT_EQ(button.GetText(), c.label) << "owners compare the whole label";
    }
}

TEST_F(EditableButtonTest, TheButtonAndItsDeleteButtonHoverAsOne)
{
    EditableButton& button = BuildButton("");
    auto remove = std::make_unique<qj::Button>("Delete", false);
    remove->SetBackgroundColour(juce::Colour(0xFF800000u));
    button.SetDeleteButton(std::move(remove));
    ShowInWindow();
    const auto move = [this](juce::Point<float> position) {
        mTime += 20;
        mRoot->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, {},
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, mTime);
        Pump(30);
    };
    // (The look itself follows the system pointer, which injected events do not move.)
    move({60.0f, 40.0f});
    EXPECT_TRUE(button.IsOverGroup());
    const juce::Point<int> onDelete =
        mRoot->getLocalPoint(button.GetDeleteButton(), button.GetDeleteButton()->getLocalBounds().getCentre());
    move(onDelete.toFloat());
    EXPECT_TRUE(button.IsOverGroup()) << "onto the delete button is no exit";
    move({600.0f, 500.0f});
    EXPECT_FALSE(button.IsOverGroup());
}

TEST_F(EditableButtonTest, TheDeleteButtonSitsAtTheRightEdge)
{
    EditableButton button("Item", false);
    button.setSize(200, 40);
    button.SetDeleteButton(std::make_unique<qj::Button>("Delete", false));
    // Three quarters of the height, centred, 1.2 icon widths from the right edge.
    EXPECT_EQ(button.GetDeleteButton()->getBounds(), juce::Rectangle<int>(200 - 36 - 5, 6, 30, 30));
    button.SetIconSize(20);
    button.setSize(100, 40);
    EXPECT_EQ(button.GetDeleteButton()->getBounds(), juce::Rectangle<int>(100 - 24 - 10, 11, 20, 20));
}
} // namespace editablebuttontest
