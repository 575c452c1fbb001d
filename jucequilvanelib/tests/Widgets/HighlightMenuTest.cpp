// The sound-design tips menu: its items follow the show and edit parameters,
// the chosen item sets them, "Remove All" asks for a confirmation before it
// sends its signal, and the pointer over the watched button previews the tips.

#include "ParamFixture.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "widgets/buttons/Button.h"
#include "widgets/highlights/HighlightMenu.h"

#include <boost/any.hpp>

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::Button;
using Quilvane::JuceQuilvaneLib::HighlightMenu;
using Quilvane::JuceQuilvaneLib::IMessagePopup;

constexpr unsigned kMenuShowId = kFirstNumbered + 1;
constexpr unsigned kMenuEditId = kFirstNumbered + 2;
constexpr unsigned kMenuHoverId = kFirstNumbered + 3;

class HighlightMenuTest : public WidgetFixture
{
protected:
    HighlightMenu& Menu()
    {
        EXPECT_TRUE(Build("highlightmenu.xml")) << mBuilder->GetBuildError();
        auto& menu = BuiltAs<HighlightMenu>("Tips");
        ui::SignalInfo signal;
        EXPECT_TRUE(menu.GetSignal("RemoveAll", signal));
        boost::any_cast<ui::SignalOf<void()>*>(signal.mObject)->connect([this] { ++mRemoved; });
        return menu;
    }
    float Value(unsigned id) { return mBuilder->Controller(id)->mValue; }
    void Move(juce::ComponentPeer& peer, juce::Point<float> position, bool down)
    {
        Pointer(peer, position, down);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }

    int mRemoved = 0;
};

/** The items' names and ticks, in order. */
std::vector<std::pair<std::string, bool>> Items(const juce::PopupMenu& menu)
{
    std::vector<std::pair<std::string, bool>> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.isSeparator)
            items.emplace_back("-", false);
        else
            items.emplace_back(item.text.toStdString(), item.isTicked);
    }
    return items;
}

TEST_F(HighlightMenuTest, TheItemsAreTickedAboveHalf)
{
    HighlightMenu& menu = Menu();
    mBuilder->Controller(kMenuShowId)->mValue = 0.5f;
    mBuilder->Controller(kMenuEditId)->mValue = 0.75f;
    const std::vector<std::pair<std::string, bool>> expected = {{"Sound Design Tips", false},
                                                                {"Show Tips", false},
                                                                {"(Advanced) Edit Tips", true},
                                                                {"-", false},
                                                                {"Remove All", false}};
    EXPECT_EQ(Items(menu.BuildMenu()), expected);
}

struct ChoiceCase
{
    float mShow;
    float mEdit;
    int mItem;
    float mShowAfter;
    float mEditAfter;
};

TEST_F(HighlightMenuTest, TheChosenItemSetsTheParameters)
{
    HighlightMenu& menu = Menu();
    const ChoiceCase cases[] = {
        {0.0f, 0.0f, HighlightMenu::kEditTips, 1.0f, 1.0f}, // editing also shows the tips
        {0.3f, 1.0f, HighlightMenu::kEditTips, 0.3f, 0.0f}, // leaving the edit mode keeps show
        {0.5f, 0.0f, HighlightMenu::kShowTips, 1.0f, 0.0f}, // 0.5 counts as off
        {1.0f, 0.0f, HighlightMenu::kShowTips, 0.0f, 0.0f}, {1.0f, 1.0f, HighlightMenu::kDismissed, 1.0f, 1.0f},
    };
    for (const ChoiceCase& c : cases)
    {
        mBuilder->Controller(kMenuShowId)->mValue = c.mShow;
        mBuilder->Controller(kMenuEditId)->mValue = c.mEdit;
        mCalls.clear();
        menu.ApplyChoice(c.mItem);
        EXPECT_FLOAT_EQ(Value(kMenuShowId), c.mShowAfter) << c.mItem << " " << c.mShow << " " << c.mEdit;
        EXPECT_FLOAT_EQ(Value(kMenuEditId), c.mEditAfter) << c.mItem << " " << c.mShow << " " << c.mEdit;
        // Each change is one host edit.
        for (const Call& call : mCalls)
            EXPECT_EQ(call.mWhat, "set");
    }
}

TEST_F(HighlightMenuTest, RemoveAllAsksFirstAndSendsOnceOnOk)
{
    HighlightMenu& menu = Menu();
    auto& popup = dynamic_cast<IMessagePopup&>(*mBuilder->FindComponent("MessagePopup"));
    menu.ApplyChoice(HighlightMenu::kRemoveAll);
    EXPECT_EQ(popup.GetKind(), IMessagePopup::kDelete);
    EXPECT_EQ(popup.GetMessageText(), HighlightMenu::kRemoveMessage);
    EXPECT_EQ(popup.GetButtonLabel(0), "Ok");
    EXPECT_EQ(popup.GetButtonLabel(1), "Cancel");
    EXPECT_TRUE(popup.IsShowing());
    EXPECT_TRUE(popup.OnButtonClicked(1));
    EXPECT_EQ(mRemoved, 0);
    EXPECT_FALSE(popup.IsShowing());

    menu.ApplyChoice(HighlightMenu::kRemoveAll);
    EXPECT_TRUE(popup.OnButtonClicked(0));
    EXPECT_EQ(mRemoved, 1);
    EXPECT_FALSE(popup.IsShowing());
}

TEST_F(HighlightMenuTest, ThePointerOverTheWatchedButtonPreviewsTheTips)
{
    HighlightMenu& menu = Menu();
    juce::ComponentPeer& peer = ShowInWindow();
    ASSERT_EQ(menu.GetWatchedButton(), mBuilder->FindComponent("Watched"));
    ASSERT_EQ(mRoot->getComponentAt(30, 210), mBuilder->FindComponent("Watched"))
        << mRoot->getComponentAt(30, 210)->getName();
    // The menu also tells of the pointer entering and leaving, once asked.
    std::vector<int> told;
    ui::SignalInfo discrete;
    ASSERT_TRUE(menu.GetSignal("DiscreteParameterValueChanged", discrete));
    boost::signals2::scoped_connection connection =
        boost::any_cast<ui::SignalOf<void(int)>*>(discrete.mObject)->connect([&told](int on) { told.push_back(on); });
    Move(peer, {30.0f, 210.0f}, false);
    EXPECT_FLOAT_EQ(Value(kMenuHoverId), 1.0f);
    Move(peer, {30.0f, 100.0f}, false);
    EXPECT_FLOAT_EQ(Value(kMenuHoverId), 0.0f);
    EXPECT_EQ(told, (std::vector<int>{1, 0}));

    // A click copies the show state into the hover parameter.
    mBuilder->Controller(kMenuShowId)->mValue = 0.8f;
    Move(peer, {30.0f, 210.0f}, false);
    Move(peer, {30.0f, 210.0f}, true);
    Move(peer, {30.0f, 210.0f}, false);
    EXPECT_FLOAT_EQ(Value(kMenuHoverId), 0.8f);
}

TEST_F(HighlightMenuTest, DeclarationFaultsAreNamed)
{
    const std::pair<const char*, const char*> cases[] = {
        {"highlightmenu-missing-role.xml", "Tips: Missing required parameter ."},
        {"highlightmenu-bad-role.xml", "Tips : unsupported parameter highlight-onn"},
        {"highlightmenu-no-button.xml", "button"},
    };
    for (const auto& [file, text] : cases)
    {
        MakeBuilder();
        EXPECT_FALSE(Build(file)) << file;
        EXPECT_NE(mBuilder->GetBuildError().find(text), std::string::npos) << mBuilder->GetBuildError();
    }
}
} // namespace
