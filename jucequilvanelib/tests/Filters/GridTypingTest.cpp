// Typing a new name into an editable grid with key presses that the window's
// peer delivers, as a keyboard does, on a virtual X server: a click on the
// add item opens its editor, the typed name is added and selected on Return,
// Escape adds nothing, and a name holding a separator of the preset files is
// refused with the name message.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "FilterGridTestSupport.h"
#include "KeyTyping.h"

#include "PresetBrowser/gui/SmartFilledComponent.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "widgets/text/TextBox.h"

namespace gridtypingtest
{
using namespace gridtest;

class GridTypingTest : public GridFixture
{
protected:
    GridTypingTest()
    {
        EXPECT_TRUE(Build("editable.xml")) << mBuilder->GetBuildError();
        Slot(Editor(), "FillWithNames", std::string("Warm, + "));
        // The fill switched on both items, the add item as if edited: start from none on.
        Slot(Editor(), "ClearSelection");
        ShowInWindow();
        // The window takes the keyboard, as the editor's window does when clicked.
        juce::ComponentPeer& peer = *mRoot->getPeer();
        peer.grabFocus();
        for (int i = 0; i < 100 && !peer.isFocused(); ++i)
            Pump();
        Listen(Editor());
    }

    qj::EditableSmartFilledComponent& Editor() { return Grid<qj::EditableSmartFilledComponent>("Styles Editor"); }

    /** A click on the add item; answers whether its editor took the keyboard. */
    bool OpenAddItem()
    {
        qj::EditableButton& add = *Editor().GetItem(Editor().GetShownCount() - 1);
        if (add.GetFullText() != " + ")
            return false;
        Click(add);
        for (int i = 0; i < 100 && (add.GetEditor() == nullptr || !add.GetEditor()->GetEditor().hasKeyboardFocus(true));
             ++i)
            Pump();
        return add.GetEditor() != nullptr && add.GetEditor()->GetEditor().hasKeyboardFocus(true);
    }

    void TypeKeys(const std::string& text) { filtermoretest::TypeKeys(*mRoot->getPeer(), text); }
    void PressKey(int code)
    {
        mRoot->getPeer()->handleKeyPress(juce::KeyPress(code, {}, 0));
        Pump();
    }
};

TEST_F(GridTypingTest, AKeyedNameIsAddedOnReturnAndNothingOnEscape)
{
    ASSERT_TRUE(OpenAddItem());
    EXPECT_EQ(Editor().GetItem(1)->getWidth(), 150) << "the add item widens while edited";
    TypeKeys("Dark Air");
    EXPECT_EQ(Editor().GetItem(1)->GetEditor()->GetEditor().getText().toStdString(), "Dark Air");
    PressKey(juce::KeyPress::returnKey);
    EXPECT_EQ(Texts(Editor()), (std::vector<std::string>{"Warm", "Dark Air", " + "}));
    EXPECT_EQ(Editor().GetSelectedItems(), (std::vector<std::string>{"Dark Air"}));
    EXPECT_EQ(mSignalLog.With("AddOrRemoveNames"), (std::vector<std::string>{"AddOrRemoveNames(Dark Air,1)"}));

    ASSERT_TRUE(OpenAddItem());
    TypeKeys("Cold");
    PressKey(juce::KeyPress::escapeKey);
    EXPECT_EQ(Texts(Editor()), (std::vector<std::string>{"Warm", "Dark Air", " + "}));
    qj::EditableButton& add = *Editor().GetItem(2);
    EXPECT_LT(add.getWidth(), 150) << "the add item is narrow again";
    EXPECT_EQ(mSignalLog.With("AddOrRemoveNames").size(), 1u);
}

TEST_F(GridTypingTest, AKeyedNameWithASeparatorIsRefusedWithTheNameMessage)
{
    auto* popup = dynamic_cast<qj::IMessagePopup*>(mBuilder->FindComponent("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    for (const char* typed : {"Warm;Dark", "Soft,Airy", "Low|High"})
    {
        ASSERT_TRUE(OpenAddItem()) << typed;
        TypeKeys(typed);
        EXPECT_EQ(Editor().GetItem(1)->GetEditor()->GetEditor().getText().toStdString(), typed);
        PressKey(juce::KeyPress::returnKey);
        EXPECT_EQ(Texts(Editor()), (std::vector<std::string>{"Warm", " + "})) << typed;
        EXPECT_TRUE(popup->IsShowing()) << typed;
        EXPECT_EQ(popup->GetMessageText(), "This characteristic name is not allowed.") << typed;
        popup->Hide();
    }
    EXPECT_TRUE(mSignalLog.With("AddOrRemoveNames").empty());
}
} // namespace gridtypingtest
