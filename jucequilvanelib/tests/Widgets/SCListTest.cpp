// The selection list over its declared items: clicks with and without
// modifiers, the arrow and page keys, the highlight of selected items, the
// clean buttons, and stacking with "fit-on-child-resize".

#include "ParamFixture.h"

#include "graphics/ADrawable.h"
#include "widgets/buttons/Button.h"
#include "widgets/lists/SCList.h"

#include <boost/any.hpp>

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::Button;
using Quilvane::JuceQuilvaneLib::SCList;

class SCListTest : public WidgetFixture
{
protected:
    SCList& List(const std::string& file, const std::string& name)
    {
        EXPECT_TRUE(Build(file)) << mBuilder->GetBuildError();
        auto& list = BuiltAs<SCList>(name);
        for (const char* signal : {"SCList_LastActive", "SCList_CleanItem"})
        {
            ui::SignalInfo info;
            EXPECT_TRUE(list.GetSignal(signal, info));
            boost::any_cast<ui::SignalOf<void(const std::string&, int)>*>(info.mObject)
                ->connect([this, signal](const std::string& owner, int index) {
                    mSignals.push_back(std::string(signal) + " " + owner + " " + std::to_string(index));
                });
        }
        return list;
    }
    juce::Colour Fill(const std::string& name)
    {
        return BuiltAs<Button>(name).GetDrawable().GetBackground().GetColour();
    }
    ui::SmartComponent* Item(const std::string& name) { return mBuilder->FindComponent(name); }

    std::vector<std::string> mSignals;
};

TEST_F(SCListTest, ItemsAreCollectedUntilTheFirstGap)
{
    SCList& list = List("sclist.xml", "L");
    EXPECT_EQ(list.GetItems().size(), 3u);
    EXPECT_EQ(list.GetCurrentIndex(), -1);
    EXPECT_EQ(SCList::FindCleanChild(Item("L_Item_1")), Item("L_Item_1_Clean"));
    EXPECT_EQ(SCList::FindCleanChild(nullptr), nullptr);
}

TEST_F(SCListTest, ClicksSelectAndHighlight)
{
    SCList& list = List("sclist.xml", "L");
    list.OnItemClicked(Item("L_Item_2"), {});
    EXPECT_EQ(list.GetCurrentIndex(), 1);
    EXPECT_EQ(Fill("L_Item_2"), juce::Colour(0xFFFF0000u));
    // Shift: the range up to the anchor, which stays current (one signal).
    mSignals.clear();
    list.OnItemClicked(Item("L_Item_3"), juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(list.GetHistory(), (std::vector<int>{2, 1}));
    EXPECT_EQ(mSignals, (std::vector<std::string>{"SCList_LastActive L 1"}));
    EXPECT_EQ(Fill("L_Item_3"), juce::Colour(0xFFFF0000u));
    // Command toggles out; the last one stays when an empty selection is not allowed.
    list.OnItemClicked(Item("L_Item_3"), juce::ModifierKeys::commandModifier);
    EXPECT_EQ(list.GetHistory(), (std::vector<int>{1}));
    EXPECT_EQ(Fill("L_Item_3"), juce::Colour(0xFF000010u));
    list.OnItemClicked(Item("L_Item_2"), juce::ModifierKeys::commandModifier);
    EXPECT_EQ(list.GetHistory(), (std::vector<int>{1}));
    // A plain click clears the others.
    list.OnItemClicked(Item("L_Item_1"), {});
    EXPECT_EQ(Fill("L_Item_2"), juce::Colour(0xFF000010u));
    EXPECT_EQ(list.GetHistory(), (std::vector<int>{0}));
    // The clean button reports its item.
    mSignals.clear();
    list.OnItemClicked(Item("L_Item_1_Clean"), {});
    EXPECT_EQ(mSignals, (std::vector<std::string>{"SCList_CleanItem L 0"}));
}

TEST_F(SCListTest, KeysMoveWithinTheItemsAndPagesAreATenth)
{
    SCList& list = List("sclist.xml", "L");
    EXPECT_TRUE(list.HandleNavigationKey(juce::KeyPress::upKey));
    EXPECT_EQ(list.GetCurrentIndex(), 0);
    for (int i = 0; i < 4; ++i)
        list.HandleNavigationKey(juce::KeyPress::downKey);
    EXPECT_EQ(list.GetCurrentIndex(), 2);
    EXPECT_EQ(mSignals.back(), "SCList_LastActive L 2");
    EXPECT_FALSE(list.HandleNavigationKey(juce::KeyPress::leftKey));

    MakeBuilder();
    mSignals.clear();
    SCList& longList = List("sclist-long.xml", "Long");
    longList.HandleNavigationKey(juce::KeyPress::upKey);
    longList.HandleNavigationKey(juce::KeyPress::pageDownKey);
    EXPECT_EQ(longList.GetCurrentIndex(), 3);
    longList.HandleNavigationKey(juce::KeyPress::upKey);
    longList.HandleNavigationKey(juce::KeyPress::pageUpKey);
    EXPECT_EQ(longList.GetCurrentIndex(), 0);
}

TEST_F(SCListTest, TheSlotClampsToTheItems)
{
    SCList& list = List("sclist.xml", "L");
    ui::SignalInfo slot;
    ASSERT_TRUE(list.GetSlot("SCList_UpdateLastActive", slot));
    boost::any_cast<ui::SlotFunction<void(int)>>(slot.mObject)(7);
    EXPECT_EQ(list.GetCurrentIndex(), 2);
    EXPECT_EQ(mSignals.back(), "SCList_LastActive L 2");
    // 7 is no item: nothing was recoloured.
    EXPECT_EQ(Fill("L_Item_3"), juce::Colour(0xFF000010u));
}

TEST_F(SCListTest, FittingStacksTheVisibleItemsAndSizesTheList)
{
    SCList& list = List("sclist.xml", "F");
    Item("F_Item_2")->setSize(50, 35);
    EXPECT_EQ(Item("F_Item_3")->getY(), 55);
    EXPECT_EQ(list.getHeight(), 75);
    Item("F_Item_2")->setVisible(false);
    list.ReorganizeToFit(0);
    EXPECT_EQ(Item("F_Item_3")->getY(), 20);
    EXPECT_EQ(list.getHeight(), 40);
    // Items take the list's width.
    list.setSize(120, list.getHeight());
    EXPECT_EQ(Item("F_Item_1")->getWidth(), 120);
    EXPECT_EQ(Item("F_Item_3")->getWidth(), 120);
    // A start past the items is refused without moving anything.
    list.ReorganizeToFit(0);
    list.ReorganizeToFit(9);
    EXPECT_EQ(Item("F_Item_3")->getY(), 20);
}
TEST_F(SCListTest, ABadBooleanStopsTheBuild)
{
    EXPECT_FALSE(Build("sclist-bad-bool.xml"));
    EXPECT_NE(mBuilder->GetBuildError().find("yes"), std::string::npos) << mBuilder->GetBuildError();
}
} // namespace
