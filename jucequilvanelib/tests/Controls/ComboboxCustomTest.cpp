// The custom combobox: its popup's item buttons are found by name, a click
// on one writes that value and closes the popup (or, with
// "close-on-double-click", keeps it open with the new choice lit), the close
// button and any hiding close it without writing, and the popup opens placed
// by the combobox's rule.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "TextComboSupport.h"

#include "DeclarativeUI/ReferencePosition.h"
#include "widgets/buttons/Button.h"
#include "widgets/text/ComboboxCustom.h"

#include "CException.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::Button;
using Quilvane::JuceQuilvaneLib::ComboboxCustom;

const char* const kPopup = "<message-popup title=\"Choice MessagePopup\" w=\"120\" h=\"120\">"
                           "<button title=\"Choice MessagePopup_%1\" w=\"120\" h=\"30\"/>"
                           "<button title=\"Choice MessagePopup_%2\" y=\"30\" w=\"120\" h=\"30\"/>"
                           "<button title=\"Choice MessagePopup_%3\" y=\"60\" w=\"120\" h=\"30\"/>"
                           "<button title=\"Choice MessagePopup_Close\" y=\"90\" w=\"120\" h=\"30\"/>"
                           "</message-popup>";

std::string Popup(const std::string& a, const std::string& b, const std::string& c)
{
    std::string text = kPopup;
    for (const auto& [mark, name] : {std::pair{"%1", a}, std::pair{"%2", b}, std::pair{"%3", c}})
        text.replace(text.find(mark), 2, name);
    return text;
}

class ComboboxCustomTest : public TextComboFixture
{
protected:
    ComboboxCustom& Picker(const std::string& attributes, const std::string& popup = Popup("Item1", "Item2", "Item3"))
    {
        EXPECT_TRUE(BuildText(popup +
                              "<combobox-custom title=\"Picker\" param=\"Mode\" custom-comp=\"Choice "
                              "MessagePopup\" x=\"10\" y=\"150\" w=\"100\" h=\"20\" " +
                              attributes + "/>"))
            << mBuilder->GetBuildError();
        ComboboxCustom& picker = BuiltAs<ComboboxCustom>("Picker");
        ui::SignalInfo info;
        EXPECT_TRUE(picker.GetSignal("ClickOnItem", info));
        boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([this](int i) { mClicked.push_back(i); });
        return picker;
    }
    void Open(ComboboxCustom& picker)
    {
        ui::SignalInfo info;
        ASSERT_TRUE(picker.GetSlot("OpenCustomCompVoid", info));
        boost::any_cast<ui::SlotFunction<void()>>(info.mObject)();
    }
    Button& Item(const std::string& suffix) { return BuiltAs<Button>("Choice MessagePopup_" + suffix); }

    std::vector<int> mClicked;
};

TEST_F(ComboboxCustomTest, AnItemClickWritesItsValueAndClosesThePopup)
{
    ComboboxCustom& picker = Picker("");
    ASSERT_EQ(picker.GetItems().size(), 3u);
    EXPECT_EQ(picker.GetCloseButton(), &Item("Close"));
    Open(picker);
    EXPECT_TRUE(picker.IsOpen());
    EXPECT_TRUE(picker.GetCustomComp()->isVisible());
    EXPECT_TRUE(Item("Item1").GetToggleState());
    EXPECT_FALSE(Item("Item2").GetToggleState());

    picker.OnClick(&Item("Item2"));
    EXPECT_EQ(Edits(kMode), (std::vector<std::pair<std::string, float>>{{"set", 0.5f}}));
    EXPECT_EQ(mClicked, std::vector<int>{1});
    EXPECT_FALSE(picker.IsOpen());
    EXPECT_FALSE(picker.GetCustomComp()->isVisible());
    EXPECT_EQ(picker.GetText(), "Saw");

    // Closed: a later item click does nothing until it opens again.
    picker.OnClick(&Item("Item3"));
    EXPECT_EQ(mCalls.size(), 1u);
    Open(picker);
    EXPECT_TRUE(Item("Item2").GetToggleState());
    EXPECT_FALSE(Item("Item1").GetToggleState());
}

TEST_F(ComboboxCustomTest, TheCloseButtonAndHidingCloseWithoutWriting)
{
    ComboboxCustom& picker = Picker("");
    Open(picker);
    picker.OnClick(&Item("Close"));
    EXPECT_FALSE(picker.IsOpen());
    EXPECT_FALSE(picker.GetCustomComp()->isVisible());
    Open(picker);
    picker.GetCustomComp()->setVisible(false);
    EXPECT_FALSE(picker.IsOpen());
    picker.OnClick(&Item("Item3"));
    EXPECT_TRUE(mCalls.empty());
    EXPECT_TRUE(mClicked.empty());
}

TEST_F(ComboboxCustomTest, WithCloseOnDoubleClickASingleClickKeepsThePopupOpen)
{
    ComboboxCustom& picker = Picker("close-on-double-click=\"1\"");
    Open(picker);
    picker.OnClick(&Item("Item3"));
    EXPECT_EQ(Performed(kMode).size(), 0u);
    EXPECT_EQ(Edits(kMode).back(), (std::pair<std::string, float>{"set", 1.0f}));
    EXPECT_TRUE(picker.IsOpen());
    EXPECT_TRUE(Item("Item3").GetToggleState());
    EXPECT_FALSE(Item("Item1").GetToggleState());
    picker.OnDoubleClick(&Item("Item1"));
    EXPECT_FALSE(picker.IsOpen());
    EXPECT_EQ(mClicked, (std::vector<int>{2, 0}));
}

TEST_F(ComboboxCustomTest, ItemsNamedAfterTheValueTextsAndMissingOnesKeepTheirIndex)
{
    ComboboxCustom& texts = Picker("item-use-text-array=\"1\"", Popup("Sine", "Other", "Square"));
    ASSERT_EQ(texts.GetItems().size(), 3u);
    EXPECT_EQ(texts.GetItems()[0], &Item("Sine"));
    EXPECT_EQ(texts.GetItems()[1], nullptr);
    EXPECT_EQ(texts.GetItems()[2], &Item("Square"));
    Open(texts);
    texts.OnClick(&Item("Square"));
    EXPECT_EQ(mClicked, std::vector<int>{2});
}

TEST_F(ComboboxCustomTest, ThePopupOpensWhereTheRulePutsIt)
{
    ComboboxCustom& picker = Picker("rf-alignment=\"BOLO\"");
    Open(picker);
    // Top at the combobox's bottom; right edge at its left (limited to the parent).
    EXPECT_EQ(picker.GetCustomComp()->getPosition(), juce::Point<int>(0, 170));

    ComboboxCustom& right = Picker("rf-alignment=\"TORO\"");
    Open(right);
    // Left edge at the combobox's right, unless the popup would leave its parent.
    const int height = right.GetCustomComp()->getHeight();
    const int width = right.GetCustomComp()->getWidth();
    EXPECT_EQ(right.GetCustomComp()->getPosition(), juce::Point<int>(std::min(110, 400 - width), 150 - height));

    // Without an alignment the popup stands on the combobox's left edge, just above it.
    ComboboxCustom& plain = Picker("");
    Open(plain);
    EXPECT_EQ(plain.GetCustomComp()->getPosition(), juce::Point<int>(10, 150 - height));
}

TEST_F(ComboboxCustomTest, AlignmentTexts)
{
    using ui::ParseReferenceAlignment;
    EXPECT_EQ(ParseReferenceAlignment("0"), 128);
    EXPECT_EQ(ParseReferenceAlignment("C"), 0);
    EXPECT_EQ(ParseReferenceAlignment("TOLI"), 1 | 16);
    EXPECT_EQ(ParseReferenceAlignment("BIRO"), 4 | 32);
    EXPECT_EQ(ParseReferenceAlignment("CRI"), 24);
    for (const char* bad : {"", "X", "TOX"})
    {
        try
        {
            ParseReferenceAlignment(bad);
            ADD_FAILURE() << bad;
        }
        catch (const Quilvane::CException& error)
        {
            EXPECT_NE(std::string(error.what())
                          .find("bad alignment syntax for reference position: \"" + std::string(bad) + "\""),
                      std::string::npos);
        }
    }
}

TEST_F(ComboboxCustomTest, APopupThatIsMissingOrCannotBePlacedFailsTheBuild)
{
    ExpectBuildError("<smartcomponent title=\"Other\"/><combobox-custom title=\"P\" param=\"Mode\" "
                     "custom-comp=\"Absent\"/>",
                     "The custom component Absent has not been found.");
    ExpectBuildError("<smartcomponent title=\"Plain\"/><combobox-custom title=\"P\" param=\"Mode\" "
                     "custom-comp=\"Plain\"/>",
                     "The window associated to ComboboxCustom P needs to be a ReferencePositionHandler.");
    ExpectBuildError("<smartcomponent title=\"Plain\"/><combobox-custom title=\"P\" param=\"Mode\"/>",
                     "Attribute (custom-comp) required not defined");
    ExpectBuildError(Popup("Item1", "Item2", "Item3") +
                         "<combobox-custom title=\"P\" param=\"Mode\" custom-comp=\"Choice MessagePopup\" "
                         "rf-alignment=\"TO\" rf-x=\"3\"/>",
                     "P : rf-alignment is not compatible with rf-{x|y}[-rel]");
}
} // namespace
