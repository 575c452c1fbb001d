// "flash-partial": the partial selector's blinking item flashes through a
// component flasher (made through the flasher face the actions provide):
// its background turns to the flash colour at once and comes back to the
// item's own colour when the blinking ends; without the attribute there is
// no flasher.

#include "FrameWindowFixture.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "actions/ComponentFlasher.h"
#include "widgets/buttons/Button.h"
#include "widgets/lists/PartialSelector.h"

#include <boost/any.hpp>

namespace
{
using namespace framelasttest;
using Quilvane::JuceQuilvaneLib::Button;
using Quilvane::JuceQuilvaneLib::ComponentFlasher;
using Quilvane::JuceQuilvaneLib::PartialSelector;

class PartialSelectorFlashTest : public FrameWindowFixture
{
protected:
    juce::Colour Fill(int n)
    {
        return BuiltAs<Button>("P_Item_" + std::to_string(n)).GetDrawable().GetBackground().GetColour();
    }
};

TEST_F(PartialSelectorFlashTest, ABlinkingItemFlashesAndGetsItsColourBack)
{
    ASSERT_TRUE(Build("partialselector-flash.xml")) << mBuilder->GetBuildError();
    mBuilder->Controller(kFirstNumbered)->mSteps = 4;
    auto& selector = BuiltAs<PartialSelector>("P");
    auto* flasher = dynamic_cast<ComponentFlasher*>(selector.GetFlasher());
    ASSERT_NE(flasher, nullptr);
    EXPECT_EQ(flasher->GetName(), "flash-box-opt-P");
    ASSERT_EQ(Fill(2), juce::Colour(0xFF101010u));

    ui::SignalInfo slot;
    ASSERT_TRUE(selector.GetSlot("PartialSelect_Blink", slot));
    boost::any_cast<ui::SlotFunction<void(int)>>(slot.mObject)(1);
    selector.Tick();
    EXPECT_TRUE(flasher->IsFlashing());
    EXPECT_EQ(Fill(2), juce::Colour(0xFFFFFFFFu)) << "the flasher's own colour, at once";
    EXPECT_EQ(Fill(1), juce::Colour(0xFF101010u)) << "other items do not flash";
    EXPECT_TRUE(PumpUntil([&] { return !flasher->IsFlashing() && selector.GetBlinkCountdown(1) < 1; }));
    EXPECT_TRUE(PumpUntil([&] { return Fill(2) == juce::Colour(0xFF101010u); }));
}

TEST_F(PartialSelectorFlashTest, WithoutTheAttributeThereIsNoFlasher)
{
    ASSERT_TRUE(Build("partialselector-plain.xml")) << mBuilder->GetBuildError();
    EXPECT_EQ(BuiltAs<PartialSelector>("P").GetFlasher(), nullptr);
}
} // namespace
