// The partial selector: item statuses follow the current-partial and
// in-selection parameters, a selection writes them, blinking counts down
// only for the twelve blink slots, and image mode needs its default suffix.

#include "ParamFixture.h"

#include "graphics/ADrawable.h"
#include "widgets/buttons/Button.h"
#include "widgets/lists/PartialSelector.h"

#include <boost/any.hpp>

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::Button;
using Quilvane::JuceQuilvaneLib::PartialSelector;

constexpr unsigned kCurrentId = kFirstNumbered;

class PartialSelectorTest : public WidgetFixture
{
protected:
    PartialSelector& Selector()
    {
        EXPECT_TRUE(Build("partialselector.xml")) << mBuilder->GetBuildError();
        auto& selector = BuiltAs<PartialSelector>("P");
        ui::SignalInfo info;
        EXPECT_TRUE(selector.GetSignal("PartialSelect_ItemStatus", info));
        boost::any_cast<ui::SignalOf<void(int, int)>*>(info.mObject)->connect([this](int item, int status) {
            mStatus[item] = status;
        });
        // The current partial is a discrete parameter of 4 steps (none, 1, 2, 3).
        mBuilder->Controller(kCurrentId)->mSteps = 4;
        return selector;
    }
    juce::Colour Fill(int n)
    {
        return BuiltAs<Button>("P_Item_" + std::to_string(n)).GetDrawable().GetBackground().GetColour();
    }

    std::map<int, int> mStatus;
};

TEST_F(PartialSelectorTest, StatusesFollowTheParameters)
{
    PartialSelector& selector = Selector();
    mBuilder->Controller(kCurrentId)->Change(2.0f / 3.0f); // partial 2 is current
    EXPECT_EQ(mStatus[1], PartialSelector::kCurrent);
    EXPECT_EQ(Fill(2), juce::Colour(0xFF404040u));
    mBuilder->Controller(kFirstNumbered + 1)->Change(1.0f); // partial 1 in the selection
    EXPECT_EQ(mStatus[0], PartialSelector::kInSelection);
    EXPECT_EQ(Fill(1), juce::Colour(0xFF303030u));
    selector.UpdateItem(2);
    EXPECT_EQ(mStatus[2], PartialSelector::kNormal);
    EXPECT_EQ(Fill(3), juce::Colour(0xFF101010u));
    // Out of range: nothing.
    selector.UpdateItem(3);
    selector.UpdateItem(-1);
    EXPECT_EQ(mStatus.size(), 3u);
}

TEST_F(PartialSelectorTest, SelectingWritesTheCurrentPartialAndTheFlags)
{
    PartialSelector& selector = Selector();
    selector.SetLastActive(2, false);
    mCalls.clear();
    selector.Select(2);
    EXPECT_FLOAT_EQ(mBuilder->Controller(kCurrentId)->mValue, 1.0f);
    EXPECT_FLOAT_EQ(mBuilder->Controller(kFirstNumbered + 3)->mValue, 1.0f);
    EXPECT_FLOAT_EQ(mBuilder->Controller(kFirstNumbered + 1)->mValue, 0.0f);
    // An index past the partials does nothing.
    mCalls.clear();
    selector.Select(3);
    EXPECT_TRUE(mCalls.empty());
}

TEST_F(PartialSelectorTest, OnlyTheTwelveBlinkSlotsBlink)
{
    PartialSelector& selector = Selector();
    ui::SignalInfo slot;
    ASSERT_TRUE(selector.GetSlot("PartialSelect_Blink", slot));
    auto blink = boost::any_cast<ui::SlotFunction<void(int)>>(slot.mObject);
    blink(12);
    blink(-1);
    for (std::size_t i = 0; i < PartialSelector::kBlinkSlots; ++i)
        EXPECT_EQ(selector.GetBlinkCountdown(i), 0);
    blink(1);
    EXPECT_EQ(selector.GetBlinkCountdown(1), 800);
    // The 200 ms ticks count it down; then the normal look returns.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1200);
    EXPECT_LE(selector.GetBlinkCountdown(1), 0);
    // The current partial beyond the slots: "BlinkActive" is ignored.
    ASSERT_TRUE(selector.GetSlot("PartialSelect_BlinkActive", slot));
    mBuilder->Controller(kCurrentId)->mSteps = 0;
    boost::any_cast<ui::SlotFunction<void()>>(slot.mObject)();
}

TEST_F(PartialSelectorTest, ImageModeNeedsItsDefaultSuffix)
{
    EXPECT_FALSE(Build("partialselector-no-default-img.xml"));
    EXPECT_NE(mBuilder->GetBuildError().find("Partial Editor - Missing default image suffix"), std::string::npos)
        << mBuilder->GetBuildError();
}
} // namespace
