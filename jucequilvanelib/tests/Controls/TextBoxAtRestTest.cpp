// A text box holds no toolkit text editor at rest: it draws the text its editor would show,
// pixel for pixel, makes the editor when the editing begins (a click, the keyboard focus, a
// call) and lets it go once the editing has ended and the focus is elsewhere; typing,
// Return and Escape work on the editor it made.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "TextComboSupport.h"

#include "widgets/text/TextBox.h"

#include <string>

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::TextBox;

class TextBoxAtRestTest : public TextComboFixture
{
protected:
    TextBox& Box(const std::string& attributes)
    {
        EXPECT_TRUE(BuildText("<textbox title=\"Box\" x=\"10\" y=\"10\" w=\"220\" h=\"34\" bg-color=\"FF202428\" "
                              "text-color=\"FFE4E7EB\" " +
                              attributes + "/>"))
            << mBuilder->GetBuildError();
        return BuiltAs<TextBox>("Box");
    }
    /** Runs the message loop until the box has let its editor go (at most 3 s). */
    static bool EditorGoes(TextBox& box)
    {
        for (int waited = 0; waited < 3000 && box.HasEditor(); waited += 10)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        return !box.HasEditor();
    }
    /** The pixels where the images differ, as "x,y" texts (all of them when the sizes differ). */
    static std::string DifferingPixels(const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return "sizes differ";
        std::string differing;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    differing += " " + std::to_string(x) + "," + std::to_string(y) + ":" +
                                 a.getPixelAt(x, y).toDisplayString(true).toStdString() + "/" +
                                 b.getPixelAt(x, y).toDisplayString(true).toStdString();
        return differing;
    }
    /** The root in a window of its own that has the keyboard focus, with `elsewhere` (a
        component that takes the focus) in a corner; null when the window gets no focus. */
    juce::ComponentPeer* FocusedWindowWith(juce::Component& elsewhere)
    {
        mRoot->addAndMakeVisible(elsewhere);
        elsewhere.setBounds(300, 250, 20, 20);
        juce::ComponentPeer& peer = ShowInWindow();
        peer.grabFocus();
        for (int waited = 0; waited < 3000 && !peer.isFocused(); waited += 10)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        return peer.isFocused() ? &peer : nullptr;
    }
    static int InkPixels(const juce::Image& image, juce::Colour background)
    {
        int ink = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ink += image.getPixelAt(x, y) != background ? 1 : 0;
        return ink;
    }
};

// Drawn at rest as the unfocused editor draws it: each kind of line and the empty text, at
// the sizes the editor is shown at (1x, 1.5x and 2x).
TEST_F(TextBoxAtRestTest, TheBoxDrawsWhatItsEditorWouldShow)
{
    struct Case
    {
        const char* attributes;
        const char* text;
    };
    const Case cases[] = {
        {"editable=\"1\" text-fontsize=\"14\"", "Lead Pad  2"},
        {"editable=\"1\" text-fontsize=\"26\"", "Warm Keys"},
        {"text-fontsize=\"12\"", "read only text"},
        {"editable=\"1\" text-fontsize=\"13\" text-justify=\"r\" justify-text-editor=\"true\"", "right 12"},
        {"editable=\"1\" text-fontsize=\"13\" text-justify=\"c\" justify-text-editor=\"true\"", "in the middle"},
        {"editable=\"1\" text-fontsize=\"15\" password-char=\"*\"", "two words"},
        {"editable=\"1\" text-fontsize=\"14\" empty-text=\"Search presets\"", ""},
        {"editable=\"1\" text-fontsize=\"20\" text-justify=\"r\" justify-text-editor=\"true\" empty-text=\"HEMI\"", ""},
        {"editable=\"1\" multiline=\"true\" text-fontsize=\"11\" empty-text=\"Comments\"", ""},
        {"editable=\"1\" text-fontsize=\"14\" border-color=\"FF353B43\" border-thickness=\"1\"",
         "a long name that runs on past the end of the box"},
    };
    for (const Case& c : cases)
        for (const float scale : {1.0f, 1.5f, 2.0f})
        {
            SCOPED_TRACE(std::string(c.attributes) + " '" + c.text + "' at " + std::to_string(scale));
            TextBox& box = Box(c.attributes);
            box.SetTextBoxText(c.text);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
            ASSERT_FALSE(box.HasEditor());
            const juce::Image atRest = box.createComponentSnapshot(box.getLocalBounds(), false, scale);
            EXPECT_GT(InkPixels(atRest, atRest.getPixelAt(0, atRest.getHeight() / 2)), 20) << "nothing drawn";
            box.GetEditor();
            ASSERT_TRUE(box.HasEditor());
            const juce::Image byTheEditor = box.createComponentSnapshot(box.getLocalBounds(), false, scale);
            EXPECT_EQ(DifferingPixels(atRest, byTheEditor), "");
            EXPECT_TRUE(EditorGoes(box)) << "an editor made only to be looked at stays";
        }
}

// Each kind of box makes its editor for the editing, filters what is typed, commits on
// Return, restores on Escape and lets the editor go once the focus has gone elsewhere.
TEST_F(TextBoxAtRestTest, EditingMakesTheEditorAndItsEndLetsItGo)
{
    struct Case
    {
        const char* attributes;
        const char* typed;
        const char* stored;
        /** After "9" is typed and Escape pressed: a box that stores as it is typed keeps it. */
        const char* escaped;
    };
    const Case cases[] = {
        {"editable=\"1\"", "Lead 2", "Lead 2", "9"},
        {"editable=\"1\" data-type=\"dec\"", "4x2", "42", "9"},
        {"editable=\"1\" data-type=\"hex\"", "0x1F", "0x1f", "0x9"},
        {"editable=\"1\" data-type=\"limited-string\"", "a/b", "ab", "9"},
        {"editable=\"1\" data-type=\"filename\" max-length=\"4\"", "a/b:cdef", "abcd", "9"},
        {"editable=\"1\" password-char=\"*\"", "pw", "pw", "9"},
        {"editable=\"1\" immediate-text-update=\"0\"", "later", "later", "later"},
        {"editable=\"1\" hide-editor-if-not-focused=\"true\"", "hidden", "hidden", "9"},
        {"editable=\"1\" hide-editor-if-not-focused=\"true\" immediate-text-update=\"0\"", "kept", "kept", "kept"},
    };
    juce::Component elsewhere;
    elsewhere.setWantsKeyboardFocus(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        TextBox& box = Box(c.attributes);
        juce::ComponentPeer* peer = FocusedWindowWith(elsewhere);
        ASSERT_NE(peer, nullptr);
        box.SetTextBoxText("1");
        ASSERT_FALSE(box.HasEditor());

        // Typed and committed.
        box.SetEditingState(true);
        ASSERT_TRUE(box.HasEditor());
        EXPECT_TRUE(box.IsEditorFocused());
        box.GetEditor().insertTextAtCaret(c.typed);
        box.textEditorReturnKeyPressed(box.GetEditor());
        EXPECT_EQ(box.GetText(), c.stored);
        elsewhere.grabKeyboardFocus();
        EXPECT_TRUE(EditorGoes(box));
        EXPECT_EQ(box.GetText(), c.stored);
        EXPECT_EQ(box.GetEditorText().toStdString(), c.stored) << "what the box draws at rest";

        // Typed and cancelled.
        box.SetEditingState(true);
        ASSERT_TRUE(box.HasEditor());
        box.GetEditor().insertTextAtCaret("9");
        box.textEditorEscapeKeyPressed(box.GetEditor());
        EXPECT_EQ(box.GetText(), c.escaped);
        elsewhere.grabKeyboardFocus();
        EXPECT_TRUE(EditorGoes(box));
        EXPECT_EQ(box.GetText(), c.escaped);
        EXPECT_EQ(box.GetEditorText().toStdString(), c.escaped);
        EXPECT_FALSE(box.IsWatchingTheMouse());

        // A click edits, as the box's own mouse-down makes the editor.
        Pointer(*peer, {40.0f, 27.0f}, true);
        Pointer(*peer, {40.0f, 27.0f}, false);
        EXPECT_TRUE(box.IsEditing());
        EXPECT_TRUE(box.IsEditorFocused());
        elsewhere.grabKeyboardFocus();
        box.SetEditingState(false);
        EXPECT_TRUE(EditorGoes(box));
        mRoot->removeChildComponent(&elsewhere);
        mRoot->removeFromDesktop();
    }
}

// Gaining the keyboard focus edits (a box reached by Tab, a search field given the
// keyboard), and an editor that keeps the focus stays while the box is not edited.
TEST_F(TextBoxAtRestTest, TheKeyboardFocusMakesTheEditorThatStaysWhileFocused)
{
    TextBox& box = Box("editable=\"1\"");
    juce::Component elsewhere;
    elsewhere.setWantsKeyboardFocus(true);
    ASSERT_NE(FocusedWindowWith(elsewhere), nullptr);
    box.setWantsKeyboardFocus(true);
    box.grabKeyboardFocus();
    ASSERT_TRUE(box.HasEditor());
    EXPECT_TRUE(box.IsEditorFocused());
    box.SetEditingState(false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_TRUE(box.HasEditor()) << "its editor has the keyboard";
    box.GetEditor().insertTextAtCaret("Bass");
    EXPECT_EQ(box.GetText(), "Bass");
    elsewhere.grabKeyboardFocus();
    EXPECT_TRUE(EditorGoes(box));
    EXPECT_EQ(box.GetText(), "Bass");
    mRoot->removeChildComponent(&elsewhere);
}
} // namespace
