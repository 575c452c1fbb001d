// Text boxes built from GUI XML on a virtual X server: the data types
// normalise what is stored, the attributes' errors fail the build, Return,
// Escape and the placeholder behave, a box bound to a parameter writes what
// is typed inside one edit gesture (and keeps the value for a text that is no
// number), and the code box colours its text.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "TextComboSupport.h"

#include "widgets/text/CodeBox.h"
#include "widgets/text/TextBox.h"
#include "widgets/text/TextBoxControlled.h"

#include <string>
#include <vector>

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::CodeBox;
using Quilvane::JuceQuilvaneLib::TextBox;
using Quilvane::JuceQuilvaneLib::TextBoxControlled;

class TextBoxTest : public TextComboFixture
{
protected:
    TextBox& Box(const std::string& attributes)
    {
        EXPECT_TRUE(BuildText("<textbox title=\"Box\" w=\"200\" h=\"30\" " + attributes + "/>"))
            << mBuilder->GetBuildError();
        return BuiltAs<TextBox>("Box");
    }
};

TEST_F(TextBoxTest, NumberBoxesStoreTheNumberTheTextBeginsWith)
{
    struct Case
    {
        const char* mType;
        const char* mText;
        const char* mStored;
        const char* mLogged;
    };
    const Case cases[] = {
        {"dec", "0042", "42", nullptr},
        {"dec", "12abc", "12", nullptr},
        {"dec", "abc", "", "the text entered in textbox is non decimal : abc"},
        {"dec", "99999999999", "4294967295", nullptr},
        {"dec", "123456789012345678901", "4294967295",
         "the integer entered in textbox is too big : 123456789012345678901."},
        {"dec", "", "", nullptr},
        {"hex", "ff", "0xff", nullptr},
        {"hex", "0x1A", "0x1a", nullptr},
        {"hex", "x", "", "the text entered in textbox is non hexadecimal : x"},
    };
    for (const Case& c : cases)
    {
        TextBox& box = Box(std::string("data-type=\"") + c.mType + "\"");
        box.SetTextBoxText("7");
        box.SetTextBoxText(c.mText);
        EXPECT_EQ(box.GetText(), c.mStored) << c.mType << " " << c.mText;
        if (c.mLogged != nullptr && mLog.Active())
        {
            EXPECT_FALSE(mLog.LinesWith(c.mLogged).empty()) << c.mLogged;
        }
    }
}

TEST_F(TextBoxTest, AFilenameBoxRemovesForbiddenCharactersAndKeepsItsLength)
{
    TextBox& box = Box("data-type=\"filename\" max-length=\"5\" editable=\"1\"");
    box.SetTextBoxText("a/b:c?d.txt");
    EXPECT_EQ(box.GetText(), "abcd.");
    // A full editor takes nothing more; typing over a selection takes as much as it frees.
    box.GetEditor().moveCaretToEnd(false);
    box.GetEditor().insertTextAtCaret("xyz");
    EXPECT_EQ(box.GetText(), "abcd.");
    box.GetEditor().setHighlightedRegion({0, 2});
    box.GetEditor().insertTextAtCaret("xyz");
    EXPECT_EQ(box.GetText(), "xycd.");
}

TEST_F(TextBoxTest, BoxesFilterTheirWholeTextEachByItsOwnRestriction)
{
    // Every box filters a new text as typed into an empty box, whatever the other boxes hold,
    // were given or typed, and whether they still exist.
    ASSERT_TRUE(BuildText("<textbox title=\"Short\" data-type=\"filename\" max-length=\"3\" editable=\"1\"/>"
                          "<textbox title=\"Long\" data-type=\"filename\" max-length=\"8\"/>"
                          "<textbox title=\"Limited\" data-type=\"limited-string\" max-length=\"6\"/>"
                          "<textbox title=\"Free\" data-type=\"string\"/>"))
        << mBuilder->GetBuildError();
    auto& shortBox = BuiltAs<TextBox>("Short");
    auto& longBox = BuiltAs<TextBox>("Long");
    auto& limited = BuiltAs<TextBox>("Limited");
    auto& plain = BuiltAs<TextBox>("Free");
    struct Case
    {
        TextBox* mBox;
        const char* mText;
        const char* mStored;
    };
    const Case cases[] = {
        {&longBox, "a/b:c?defghijk", "abcdefgh"},
        {&shortBox, "wx/yz", "wxy"},
        {&limited, "a<b>c!d%e", "abcde"},
        {&longBox, "1234567890", "12345678"},
        {&plain, "any <text> at all", "any <text> at all"},
        {&shortBox, "", ""},
        {&limited, "ab cd ef gh", "ab cd "},
        {&shortBox, "abcdef", "abc"},
    };
    for (const Case& c : cases)
    {
        c.mBox->SetTextBoxText(c.mText);
        EXPECT_EQ(c.mBox->GetText(), c.mStored) << c.mText;
    }
    // Text typed into one box's editor leaves the others' limits whole.
    shortBox.GetEditor().setText("zz", false);
    longBox.SetTextBoxText("abcdefghij");
    EXPECT_EQ(longBox.GetText(), "abcdefgh");

    // A box built once those are gone filters as well.
    ASSERT_TRUE(BuildText("<textbox title=\"Again\" data-type=\"filename\" max-length=\"4\"/>"))
        << mBuilder->GetBuildError();
    auto& again = BuiltAs<TextBox>("Again");
    again.SetTextBoxText("a:b/c?d|e");
    EXPECT_EQ(again.GetText(), "abcd");
}

TEST_F(TextBoxTest, MalformedAttributesFailTheBuild)
{
    ExpectBuildError("<textbox title=\"B\" data-type=\"Dec\"/>", "textbox: unknown data type 'Dec'");
    ExpectBuildError("<textbox title=\"B\" password-char=\"ab\"/>",
                     "textbox: password-char: must be only one unicode character.");
    ExpectBuildError("<textbox title=\"B\" password-char=\"\xF0\x9F\x8E\xB9\"/>",
                     "textbox: password-char: must be only one unicode character.");
    ExpectBuildError("<textbox title=\"B\" focused-border-color=\"00FFFFFF\"/>",
                     "Cannot use transparentwhite colour for attribute focused-border-color");
    EXPECT_TRUE(BuildText("<textbox title=\"B\" password-char=\"\xE2\x80\xA2\"/>")) << mBuilder->GetBuildError();
    EXPECT_EQ(BuiltAs<TextBox>("B").GetEditor().getPasswordCharacter(), juce::juce_wchar(0x2022));
}

TEST_F(TextBoxTest, ADefaultBoxIsNotEditableAndShowsTheDisabledColour)
{
    TextBox& box = Box("bg-color=\"FF204080\"");
    EXPECT_FALSE(box.IsEditable());
    EXPECT_FALSE(box.GetEditor().isEnabled());
    EXPECT_EQ(box.GetDrawable().GetBackground().GetColour(), juce::Colour(0xD4555555u));
    box.SetEditable(true);
    EXPECT_EQ(box.GetDrawable().GetBackground().GetColour(), juce::Colour(0xFF204080u));
    const juce::Image shot = box.createComponentSnapshot(box.getLocalBounds(), false, 1.0f);
    EXPECT_EQ(shot.getPixelAt(100, 15), juce::Colour(0xFF204080u));
}

TEST_F(TextBoxTest, ReturnEscapeAndThePlaceholder)
{
    TextBox& box = Box("editable=\"1\" immediate-text-update=\"0\" empty-text=\"Name\" force-empty-text=\"1\"");
    std::vector<std::string> validated;
    ui::SignalInfo info;
    ASSERT_TRUE(box.GetSignal("TextValidatedSuccessfully", info));
    boost::any_cast<ui::SignalOf<void(const std::string&)>*>(info.mObject)->connect([&](const std::string& t) {
        validated.push_back(t);
    });
    box.SetTextBoxText("kept");
    box.GetEditor().setText("typed", false);
    box.textEditorEscapeKeyPressed(box.GetEditor());
    EXPECT_EQ(box.GetText(), "kept");
    EXPECT_EQ(box.GetEditor().getText(), "kept");
    EXPECT_TRUE(validated.empty());

    box.GetEditor().setText("", false);
    box.textEditorReturnKeyPressed(box.GetEditor());
    EXPECT_EQ(box.GetText(), "Name");
    EXPECT_EQ(validated, std::vector<std::string>{"Name"});
    EXPECT_FALSE(box.IsEditing());
}

// The placeholder's line sits in the middle of the box for the font it is
// drawn with, whichever way the editor justifies it (it sat lower by the
// indent of the default font when a larger one was set, or by half the
// indent when the editor centred the line itself).
TEST_F(TextBoxTest, ThePlaceholderIsCentredInTheBoxForItsOwnFont)
{
    struct Case
    {
        const char* attributes;
    };
    const Case cases[] = {
        {"text-fontsize=\"26\""},
        {"text-fontsize=\"14\""},
        {"text-fontsize=\"26\" text-justify=\"r\" justify-text-editor=\"true\""},
        {"text-fontsize=\"14\" text-justify=\"r\" justify-text-editor=\"true\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        ASSERT_TRUE(BuildText(std::string("<textbox title=\"Box\" w=\"300\" h=\"40\" bg-color=\"FF000000\" "
                                          "text-color=\"FFFFFFFF\" empty-text=\"HEMI\" ") +
                              c.attributes + "/>"))
            << mBuilder->GetBuildError();
        TextBox& box = BuiltAs<TextBox>("Box");
        const juce::Image shot = box.createComponentSnapshot(box.getLocalBounds(), false, 1.0f);
        int first = -1, last = -1;
        for (int y = 0; y < shot.getHeight(); ++y)
            for (int x = 0; x < shot.getWidth(); ++x)
                if (shot.getPixelAt(x, y).getBrightness() > 0.5f)
                {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
        ASSERT_GE(first, 0) << "no placeholder drawn";
        // Capitals only: their middle is the line's middle, give or take the
        // font's ascent over its descent.
        EXPECT_NEAR((first + last) / 2.0, 20.0, 2.5) << "ink rows " << first << " to " << last;
    }
}

TEST_F(TextBoxTest, TheAttributeMapReadsAndWritesTheLiveBox)
{
    TextBox& box = Box("discrete-offset=\"7\"");
    const auto& map = box.GetAttributesMap();
    EXPECT_EQ(map.GetTypeName(), "textbox");
    EXPECT_EQ(map.FindAttribute("discrete-offset").mGetter(box).ToInt(), 7);
    map.FindAttribute("discrete-offset").mSetter(box, ui::AttributeValue(3));
    EXPECT_EQ(box.GetDiscreteOffset(), 3);
    EXPECT_EQ(map.FindAttribute("w").mGetter(box).ToInt(), 200);
}

TEST_F(TextBoxTest, BothTagsMakeATextBox)
{
    ASSERT_TRUE(BuildText("<textbox title=\"A\"/><data_message_textbox title=\"B\"/>")) << mBuilder->GetBuildError();
    BuiltAs<TextBox>("A");
    BuiltAs<TextBox>("B");
}

// ---------------------------------------------------------------- bound to a parameter

TEST_F(TextBoxTest, ATypedIndexReachesADiscreteParameterInOneGesture)
{
    ASSERT_TRUE(BuildText("<textbox title=\"Index\" param=\"Five\" data-type=\"dec\" discrete-offset=\"1\" "
                          "editable=\"1\" w=\"100\" h=\"30\"/>"))
        << mBuilder->GetBuildError();
    auto& box = BuiltAs<TextBoxControlled>("Index");
    EXPECT_EQ(box.GetText(), "1");
    box.SetTextBoxText("3");
    box.SetTextBoxText("4");
    box.textEditorReturnKeyPressed(box.GetEditor());
    using Edit = std::pair<std::string, float>;
    EXPECT_EQ(Edits(kFive),
              (std::vector<Edit>{{"begin", 0.0f}, {"perform", 0.5f}, {"perform", 0.75f}, {"end", 0.75f}}));
    EXPECT_FALSE(box.IsGestureActive());

    // Out of range: limited, and the box shows the value written.
    mCalls.clear();
    box.SetTextBoxText("9");
    EXPECT_EQ(Performed(kFive), std::vector<float>{1.0f});
    EXPECT_EQ(box.GetText(), "5");
    box.SetTextBoxText("0");
    EXPECT_EQ(Performed(kFive), (std::vector<float>{1.0f, 0.0f}));
    EXPECT_EQ(box.GetText(), "1");
    box.textEditorReturnKeyPressed(box.GetEditor());

    // A text that is no number keeps the value and shows it again.
    mCalls.clear();
    box.SetTextBoxText("x");
    EXPECT_TRUE(Performed(kFive).empty());
    EXPECT_EQ(box.GetText(), "1");
}

TEST_F(TextBoxTest, AParameterChangeShowsWithoutWritingBack)
{
    ASSERT_TRUE(BuildText("<textbox title=\"Index\" param=\"Five\" data-type=\"hex\"/>")) << mBuilder->GetBuildError();
    auto& box = BuiltAs<TextBoxControlled>("Index");
    Builder().Values(kFive)->Change(0.8f);
    EXPECT_EQ(box.GetText(), "0x4");
    EXPECT_TRUE(mCalls.empty());
}

TEST_F(TextBoxTest, DataParametersTakeTheNumberOrTheTextAsBytes)
{
    ASSERT_TRUE(BuildText("<textbox title=\"Hex\" param=\"Data\" data-type=\"hex\"/>"
                          "<textbox title=\"Name\" param=\"Text\"/>"))
        << mBuilder->GetBuildError();
    auto& hex = BuiltAs<TextBoxControlled>("Hex");
    hex.SetTextBoxText("ff");
    EXPECT_EQ(Builder().Values(kData)->mData, std::string("\xFF\0\0\0", 4));
    EXPECT_EQ(hex.GetText(), "0xff");
    Builder().Values(kData)->mData = std::string("\x01\x02", 2);
    Builder().Values(kData)->Change(0.0f);
    EXPECT_EQ(hex.GetText(), "0x201");

    auto& name = BuiltAs<TextBoxControlled>("Name");
    name.SetTextBoxText("abc");
    EXPECT_EQ(Builder().Values(kText)->mData, std::string("abc\0\0\0\0\0", 8));
    name.SetTextBoxText("0123456789");
    EXPECT_EQ(Builder().Values(kText)->mData, "01234567");
}

TEST_F(TextBoxTest, ABoundBoxRefusesParametersItCannotShow)
{
    ExpectBuildError("<textbox title=\"Level\" param=\"Volume\" data-type=\"dec\"/>",
                     "Level: TextBox parameter must be data or discrete.");
    ExpectBuildError("<textbox title=\"Index\" param=\"Five\"/>",
                     "Index: TextBox with discrete param must have data-type=\"dec\" or data-type=\"hex\".");
}

TEST_F(TextBoxTest, TheCodeBoxKeepsTheWholeTextAndShowsItInTheEditor)
{
    ASSERT_TRUE(BuildText("<codebox title=\"Code\" w=\"300\" h=\"30\"/>")) << mBuilder->GetBuildError();
    auto& code = BuiltAs<CodeBox>("Code");
    for (const std::string& text : {std::string("<a b=\"c\"/>"), std::string("<a b=\"open"), std::string("plain")})
    {
        code.SetHighlightedText(text);
        EXPECT_EQ(code.GetText(), text);
        EXPECT_EQ(code.GetEditor().getText().toStdString(), text);
    }
    EXPECT_TRUE(mCalls.empty());
}
} // namespace

namespace
{
TEST_F(TextBoxTest, AClickEditsAndAClickElsewhereEndsTheEditingAsValidated)
{
    ASSERT_TRUE(BuildText("<textbox title=\"A\" editable=\"1\" x=\"10\" y=\"10\" w=\"200\" h=\"30\"/>"
                          "<textbox title=\"B\" editable=\"1\" x=\"10\" y=\"100\" w=\"200\" h=\"30\"/>"))
        << mBuilder->GetBuildError();
    TextBox& a = BuiltAs<TextBox>("A");
    TextBox& b = BuiltAs<TextBox>("B");
    std::vector<std::string> validated;
    ui::SignalInfo info;
    ASSERT_TRUE(a.GetSignal("TextValidatedSuccessfully", info));
    boost::any_cast<ui::SignalOf<void(const std::string&)>*>(info.mObject)->connect([&](const std::string& t) {
        validated.push_back(t);
    });
    // A window that takes the keyboard focus (before the editors can).
    mRoot->setTopLeftPosition(0, 0);
    mRoot->addToDesktop(0);
    mRoot->setVisible(true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    juce::ComponentPeer& peer = *mRoot->getPeer();
    peer.grabFocus();
    for (int waited = 0; waited < 3000 && !peer.isFocused(); waited += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    ASSERT_TRUE(peer.isFocused());
    // Boxes at rest leave the desktop's mouse alone (a watch is a display-server round trip,
    // and any watch keeps the desktop asking for the pointer ten times a second).
    EXPECT_FALSE(a.IsWatchingTheMouse());
    EXPECT_FALSE(b.IsWatchingTheMouse());
    Pointer(peer, {50.0f, 25.0f}, true);
    Pointer(peer, {50.0f, 25.0f}, false);
    EXPECT_TRUE(a.IsEditing());
    EXPECT_TRUE(a.IsWatchingTheMouse());
    EXPECT_FALSE(b.IsWatchingTheMouse());
    EXPECT_TRUE(a.GetEditor().hasKeyboardFocus(true));
    a.GetEditor().insertTextAtCaret("Lead");
    EXPECT_EQ(a.GetText(), "Lead");

    // A click on the empty root ends the editing; the edit counts once the editor loses the focus.
    Pointer(peer, {300.0f, 250.0f}, true);
    Pointer(peer, {300.0f, 250.0f}, false);
    EXPECT_FALSE(a.IsEditing());
    EXPECT_TRUE(validated.empty());
    b.StartEditing();
    // The editor reports its focus loss through a message of its own.
    for (int waited = 0; waited < 3000 && validated.empty(); waited += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    EXPECT_EQ(validated, std::vector<std::string>{"Lead"});
    EXPECT_TRUE(b.GetEditor().hasKeyboardFocus(true));
    EXPECT_FALSE(a.IsWatchingTheMouse()) << "neither editing nor focused";
    EXPECT_TRUE(b.IsWatchingTheMouse());

    // The box that took the editing over ends it on a click elsewhere the same way.
    b.SetEditingState(true);
    b.GetEditor().insertTextAtCaret("Pad");
    Pointer(peer, {300.0f, 250.0f}, true);
    Pointer(peer, {300.0f, 250.0f}, false);
    EXPECT_FALSE(b.IsEditing());
    EXPECT_EQ(b.GetText(), "Pad");
    a.StartEditing();
    EXPECT_FALSE(b.IsWatchingTheMouse());
    EXPECT_TRUE(a.IsWatchingTheMouse());
}
} // namespace

namespace
{
/** Whether the image has a pixel close to the colour's hue (anti-aliased text). */
bool HasColourLike(const juce::Image& image, juce::Colour colour)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const juce::Colour pixel = image.getPixelAt(x, y);
            const auto near = [](int a, int b) { return std::abs(a - b) <= 40; };
            if (pixel.getBrightness() > 0.4f && near(pixel.getRed(), colour.getRed()) &&
                near(pixel.getGreen(), colour.getGreen()) && near(pixel.getBlue(), colour.getBlue()))
                return true;
        }
    return false;
}

TEST_F(TextBoxTest, TheCodeBoxPaintsQuotedValuesOrangeAndTheRestLightBlue)
{
    ASSERT_TRUE(BuildText("<codebox title=\"Code\" w=\"300\" h=\"40\" bg-color=\"FF000000\" font-size=\"24\"/>"))
        << mBuilder->GetBuildError();
    auto& code = BuiltAs<CodeBox>("Code");
    const juce::Colour orange(0xFFFF8C00u);
    const juce::Colour lightBlue(0xFFADD8E6u);
    code.SetHighlightedText("ab=\"cdef\"");
    juce::Image shot = code.GetEditor().createComponentSnapshot(code.GetEditor().getLocalBounds(), false);
    EXPECT_TRUE(HasColourLike(shot, orange));
    EXPECT_TRUE(HasColourLike(shot, lightBlue));
    code.SetHighlightedText("plain text");
    shot = code.GetEditor().createComponentSnapshot(code.GetEditor().getLocalBounds(), false);
    EXPECT_FALSE(HasColourLike(shot, orange));
    EXPECT_TRUE(HasColourLike(shot, lightBlue));
}
} // namespace
