// The parameter-bound buttons built on the controlled button: the modulable
// button toggles its modulation amount in modulation mode and follows its
// feedback parameter; the confirmation button acts only after "Ok" in the
// shared message popup. And the style record of the result lists.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "ControlsFixture.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/SignalType.h"
#include "widgets/buttons/ConfirmationButton.h"
#include "widgets/buttons/ModulableButton.h"
#include "widgets/lists/ResultListStyle.h"

#include <string>
#include <vector>

namespace
{
using namespace widgetstest;
using namespace Quilvane::JuceQuilvaneLib;

class ControlledButtonsTest : public ControlsFixture
{
protected:
    void Click(juce::Component& component)
    {
        const juce::Point<float> centre = component.getBounds().getCentre().toFloat();
        Pointer(*mRoot->getPeer(), centre, true);
        Pointer(*mRoot->getPeer(), centre, false);
    }
};

const char* const kModButton = R"(<modbutton title="Mod" param="Volume" x="10" y="10" w="40" h="20"
        bg-color="FF202020"><params param="Amount"/><params param="Feedback"/></modbutton>)";

TEST_F(ControlledButtonsTest, TheModulableButtonTogglesTheAmountInModulationMode)
{
    ASSERT_TRUE(BuildText(kModButton)) << mBuilder->GetBuildError();
    auto& button = BuiltAs<ModulableButton>("Mod");
    std::vector<int> told;
    ui::SignalInfo info;
    ASSERT_TRUE(button.GetSignal("HasModulation", info));
    boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([&told](int v) { told.push_back(v); });
    ShowInWindow();

    // An assign source drives the button: it is disabled and ignores clicks.
    mBuilder->Controller(kFeedback)->Change(1.0f / 4.0f);
    EXPECT_EQ(button.GetFeedbackState(), 1);
    EXPECT_FALSE(button.isEnabled());
    mCalls.clear();
    Click(button);
    EXPECT_TRUE(mCalls.empty());

    button.SetModulationMode(true);
    EXPECT_TRUE(button.isEnabled());
    Click(button);
    EXPECT_FLOAT_EQ(mBuilder->Controller(kAmount)->mValue, 1.0f);
    mBuilder->Controller(kAmount)->Change(1.0f);
    Click(button);
    EXPECT_FLOAT_EQ(mBuilder->Controller(kAmount)->mValue, 0.0f);
    mBuilder->Controller(kAmount)->Change(0.0f);
    EXPECT_TRUE(Kinds(kVolume).empty());

    button.SetModulationMode(false);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(told, (std::vector<int>{0, 1, 0, 0}));

    // Back to the button's own value once no source drives it.
    mBuilder->Controller(kFeedback)->Change(0.0f);
    EXPECT_TRUE(button.isEnabled());
    mCalls.clear();
    Click(button);
    EXPECT_FLOAT_EQ(mBuilder->Controller(kVolume)->mValue, 1.0f);
    EXPECT_TRUE(Kinds(kAmount).empty());
    EXPECT_TRUE(Kinds(kFeedback).empty());
}

TEST_F(ControlledButtonsTest, TheModulableButtonsTooltipTellsWhoDrivesItAndTheAmount)
{
    ASSERT_TRUE(BuildText(kModButton)) << mBuilder->GetBuildError();
    auto& button = BuiltAs<ModulableButton>("Mod");
    const auto lines = [&button] {
        std::vector<Quilvane::JuceQuilvaneLib::TooltipEntry> entries(3);
        button.FillTooltipEntries(entries);
        std::vector<std::string> texts;
        for (const auto& entry : entries)
            texts.push_back(std::to_string(entry.mParamId) + " " + entry.mTitle + ": " + entry.mText);
        return texts;
    };
    mBuilder->Controller(kVolume)->Change(1.0f);
    const std::string own = std::to_string(kVolume) + " p" + std::to_string(kVolume) + ": ";
    EXPECT_EQ(lines(), std::vector<std::string>{own + mBuilder->Controller(kVolume)->GetValueText()});
    mBuilder->Controller(kFeedback)->Change(1.0f / 4.0f);
    EXPECT_EQ(lines(), std::vector<std::string>{own + "Off (Controlled by an ASSIGN source)"});
    mBuilder->Controller(kFeedback)->Change(2.0f / 4.0f);
    EXPECT_EQ(lines(), std::vector<std::string>{own + "On (Controlled by an ASSIGN source)"});
    button.SetModulationMode(true);
    const std::string amount = std::to_string(kAmount) + " p" + std::to_string(kAmount) + ": ";
    EXPECT_EQ(lines(), (std::vector<std::string>{own + "On", amount + "Off"}));
    mBuilder->Controller(kAmount)->Change(1.0f);
    EXPECT_EQ(lines(), (std::vector<std::string>{own + "On", amount + "On"}));
}

TEST_F(ControlledButtonsTest, TheModulableButtonNeedsItsParameterSet)
{
    struct Case
    {
        const char* mChildren;
        const char* mError;
    };
    const Case cases[] = {
        {"", "ModulableButton need a param for the on/off value and a param for the modulation."},
        {R"(<params param="Three"/>)", "ModulableButton: Mod Amount must be a On/Off parameter."},
        {R"(<params param="Amount"/><params param="Three"/>)",
         "ModulableButton: Feedback param must have 4 discrete values"},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(BuildText(std::string(R"(<modbutton title="Mod" param="Volume" w="40" h="20">)") + c.mChildren +
                               "</modbutton>"))
            << c.mChildren;
        EXPECT_NE(mBuilder->GetBuildError().find(c.mError), std::string::npos) << mBuilder->GetBuildError();
    }
}

TEST_F(ControlledButtonsTest, TheConfirmationButtonActsOnlyAfterOk)
{
    ASSERT_TRUE(BuildText(R"(<message-popup title="MessagePopup" w="400" h="300" visible="0"/>
        <confirmationbutton title="Reset" param="Volume" info-text="Reset everything?" x="10" y="10" w="40" h="20"
            bg-color="FF202020"/>)"))
        << mBuilder->GetBuildError();
    auto& button = BuiltAs<ConfirmationButton>("Reset");
    auto* popup = dynamic_cast<IMessagePopup*>(mBuilder->FindComponent("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    ShowInWindow();
    button.toFront(false);
    mCalls.clear();

    Click(button);
    EXPECT_TRUE(popup->IsShowing());
    EXPECT_EQ(popup->GetKind(), IMessagePopup::kWarning);
    EXPECT_EQ(popup->GetMessageText(), "Reset everything?");
    EXPECT_EQ(popup->GetButtonLabel(0), "Ok");
    EXPECT_EQ(popup->GetButtonLabel(1), "Cancel");
    EXPECT_TRUE(mCalls.empty());
    EXPECT_FALSE(button.GetToggleState());

    EXPECT_TRUE(popup->OnButtonClicked(1));
    EXPECT_TRUE(mCalls.empty());
    EXPECT_FALSE(button.GetToggleState());

    // Two presses before the answer: the second one is replayed, once.
    button.toFront(false);
    Click(button);
    Click(button);
    EXPECT_TRUE(popup->OnButtonClicked(0));
    EXPECT_TRUE(button.GetToggleState());
    EXPECT_EQ(Kinds(kVolume), (std::vector<std::string>{"begin", "perform", "end"}));
    EXPECT_FALSE(button.HasPendingPress());

    EXPECT_FALSE(BuildText(R"(<confirmationbutton title="Alone" param="Volume" w="40" h="20"/>)"));
    EXPECT_NE(mBuilder->GetBuildError().find("MessagePopup"), std::string::npos) << mBuilder->GetBuildError();
}

TEST_F(ControlledButtonsTest, TheResultListStyleFallsBackToItsPredefinedStyle)
{
    ASSERT_TRUE(BuildText(R"(<smartcomponent title="Panel" w="40" h="20"/>)")) << mBuilder->GetBuildError();
    ui::SShared& shared = mBuilder->GetShared();
    // The element as the list widgets' factories see it, and its style.
    const std::string text = R"(<gui><predefined-style title="rows" row-height="2 * 11" padding-x="3"
        display-title="0" font="Mono"/><list title-color="FFFF0000" header-color="FF00FF00" bar-color="FF0000FF"
        font="Sans" fontsize-title="14" fontsize="12" scrollbar-width="8" predefined-style="rows"
        bg-hover-color="FF111111" bg-active-color="FF222222" text-hover-color="FF333333"
        text-active-color="FF444444" text-color-grey="FF555555"/></gui>)";
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    rapidxml::xml_document<> document;
    document.parse<0>(buffer.data());
    rapidxml::xml_node<>* list = document.first_node()->first_node("list");
    shared.mPredefinedStyles["rows"] = document.first_node()->first_node("predefined-style");
    ResultListStyle style;
    ResultList::ReadStyleAttributes(style, list, "List", shared);
    EXPECT_EQ(style.mTitleColour, juce::Colour(0xFFFF0000u));
    EXPECT_EQ(style.mTextGreyColour, juce::Colour(0xFF555555u));
    EXPECT_EQ(style.mFontName, "Sans");
    EXPECT_EQ(style.mTitleFontName, "Sans");
    EXPECT_FLOAT_EQ(style.mRowHeight, 22.0f);
    EXPECT_FLOAT_EQ(style.mPaddingX, 3.0f);
    EXPECT_FLOAT_EQ(style.mScrollBarWidth, 8.0f);
    // Only the element's own "display-title" counts.
    EXPECT_TRUE(style.mDisplayTitle);

    list->remove_attribute(list->first_attribute("title-color"));
    EXPECT_THROW(ResultList::ReadStyleAttributes(style, list, "List", shared), std::exception);
}
} // namespace
