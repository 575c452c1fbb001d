// The fader: its handle drawn where the value is, its hit test, the jump of
// a click beside the handle (one host edit), the drag sensitivity of stepped
// parameters and the errors of its attributes.

#include "BareXServer.h"

#include "FeatureFixture.h"

#include "widgets/sliders/features/WithFader.h"

#include "CException.h"

#include <gtest/gtest.h>

namespace
{
using namespace featuretest;
using lib::WithFader;
using Fader = Composed<lib::ISlider, WithFader>;

constexpr juce::uint32 kRed = 0xFFFF0000u;

class WithFaderTest : public FeatureFixture
{
protected:
    std::string ErrorOf(const std::string& xml)
    {
        try
        {
            Make<Fader>(xml);
        }
        catch (const Quilvane::CException& error)
        {
            return error.what();
        }
        return "";
    }
};

TEST_F(WithFaderTest, SteppedVerticalFadersDragAtHalfAPixelOverTheHeight)
{
    Fader& stepped = Make<Fader>(R"(<slider param="Five" fader-size="20" fader-color="#FFFF0000" w="40" h="200"/>)");
    const juce::MouseEvent plain = EventAt(stepped, {20.0f, 100.0f});
    EXPECT_FLOAT_EQ(stepped.GetDragSensitivity(plain, kFive), 0.0025f);
    EXPECT_FLOAT_EQ(stepped.ComputeDragSensitivity(plain, kFive), 0.0025f);
    // Fine tune, a continuous parameter, a horizontal slider and follow-mouse
    // leave the sensitivity to the slider.
    const juce::MouseEvent fine =
        EventAt(stepped, {20.0f, 100.0f}, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ(stepped.GetDragSensitivity(fine, kFive), SliderFeature::kNoSensitivity);
    Fader& continuous = Make<Fader>(R"(<slider param="Volume" fader-size="20" w="40" h="200"/>)");
    EXPECT_EQ(continuous.GetDragSensitivity(plain, kVolume), SliderFeature::kNoSensitivity);
    Fader& horizontal = Make<Fader>(R"(<slider param="Five" horizontal="1" fader-size="20" w="200" h="40"/>)");
    EXPECT_EQ(horizontal.GetDragSensitivity(plain, kFive), SliderFeature::kNoSensitivity);
    Fader& follow = Make<Fader>(R"(<slider param="Five" follow-mouse="1" fader-size="20" w="40" h="200"/>)");
    EXPECT_EQ(follow.GetDragSensitivity(plain, kFive), SliderFeature::kNoSensitivity);
}

TEST_F(WithFaderTest, TheHandleIsDrawnAtTheValue)
{
    Fader& fader = Make<Fader>(R"(<slider param="Volume" fader-size="20" fader-color="#FFFF0000" w="40" h="200"/>)");
    Param(kVolume).Change(0.5f);
    fader.UpdateViewFromModel(0);
    // (1 - 0.5) x (200 - 20) = 90: the handle covers rows 90 to 109.
    EXPECT_EQ(Painted(fader, 20, 100).getARGB(), kRed);
    EXPECT_EQ(Painted(fader, 20, 91).getARGB(), kRed);
    EXPECT_NE(Painted(fader, 20, 85).getARGB(), kRed);
    EXPECT_NE(Painted(fader, 20, 115).getARGB(), kRed);
    Param(kVolume).Change(1.0f);
    EXPECT_EQ(Painted(fader, 20, 5).getARGB(), kRed);
}

TEST_F(WithFaderTest, WithItsHitTestOnlyTheHandleIsHit)
{
    Fader& fader = Make<Fader>(
        R"(<slider param="Volume" fader-size="20" fader-hit-box-expand="10" enable-hit-test="1" fader-color="#FFFF0000" w="40" h="200"/>)");
    Param(kVolume).Change(0.0f);
    // Thickness 30 at the bottom: rows 170 to 199.
    EXPECT_TRUE(fader.hitTest(20, 175));
    EXPECT_FALSE(fader.hitTest(20, 165));
    Fader& invisible = Make<Fader>(R"(<slider param="Volume" fader-size="20" enable-hit-test="1" w="40" h="200"/>)");
    EXPECT_FALSE(invisible.hitTest(20, 195));
    Fader& open = Make<Fader>(R"(<slider param="Volume" fader-size="20" w="40" h="200"/>)");
    EXPECT_TRUE(open.hitTest(20, 5));
}

TEST_F(WithFaderTest, AClickBesideTheHandleJumpsThereInOneHostEdit)
{
    Make<Fader>(R"(<slider param="Volume" fader-size="20" fader-color="#FFFF0000" w="40" h="200"/>)");
    juce::ComponentPeer& peer = ShowInWindow();
    Param(kVolume).Change(0.0f);
    mCalls.clear();
    Pointer(peer, {20.0f, 50.0f}, true);
    Pointer(peer, {20.0f, 50.0f}, false);
    EXPECT_EQ(Kinds(kVolume), (std::vector<std::string>{"begin", "perform", "end"}));
    EXPECT_FLOAT_EQ(Param(kVolume).mValue, 0.75f);

    // A press on the handle (now rows 45 to 64) starts an ordinary drag.
    mCalls.clear();
    Pointer(peer, {20.0f, 55.0f}, true);
    EXPECT_FLOAT_EQ(Param(kVolume).mValue, 0.75f);
    Pointer(peer, {20.0f, 55.0f}, false);
}

TEST_F(WithFaderTest, NoJumpWhenTheOptionIsOff)
{
    Make<Fader>(R"(<slider param="Volume" fader-size="20" jump-to-mouse="0" w="40" h="200"/>)");
    juce::ComponentPeer& peer = ShowInWindow();
    Param(kVolume).Change(0.0f);
    Pointer(peer, {20.0f, 50.0f}, true);
    Pointer(peer, {20.0f, 50.0f}, false);
    EXPECT_FLOAT_EQ(Param(kVolume).mValue, 0.0f);
}

TEST_F(WithFaderTest, BadAttributesNameTheComponent)
{
    struct Case
    {
        const char* mXml;
        const char* mMessage;
    };
    for (const Case& c : {
             Case{R"(<slider param="Volume" w="40" h="200"/>)", "Fader slider needs a fader-image or a fader-size"},
             Case{R"(<slider param="Volume" fader-size="9" fader-shape="star"/>)",
                  "slider: Fader shape star doesn't exist."},
             Case{R"(<slider param="Volume" fader-size="9" fader-image-hover="a.png"/>)",
                  "Fader slider needs a fader-image to have a fader-image-hover"},
             Case{R"(<slider param="Volume" fader-image="missing.png"/>)", "Fader image missing.png doesn't exist."},
             Case{R"(<slider param="Volume" fader-size="9" fader-with-text="1" fader-with-static-text="1"/>)",
                  "slider: cannot have both fader-display-text and fader-display-static-text."},
         })
        EXPECT_NE(ErrorOf(c.mXml).find(c.mMessage), std::string::npos) << c.mXml << " -> " << ErrorOf(c.mXml);
}

TEST_F(WithFaderTest, AGlowSizeSwitchesTheGlowOnUnlessTheGlowIsSwitchedOff)
{
    EXPECT_TRUE(Make<Fader>(R"(<slider param="Volume" fader-size="9" fader-glow-size="4"/>)").mGlow);
    Fader& off = Make<Fader>(R"(<slider param="Volume" fader-size="9" fader-glow-size="4" fader-glow="0"/>)");
    EXPECT_FALSE(off.mGlow);
    EXPECT_FLOAT_EQ(off.mGlowSize, 4.0f);
    Fader& none = Make<Fader>(R"(<slider param="Volume" fader-size="9"/>)");
    EXPECT_FALSE(none.mGlow);
    EXPECT_FLOAT_EQ(none.mGlowSize, 17.0f);
}

TEST_F(WithFaderTest, TheReleasePositionFollowsTheResetUnlessTheElementSetsIt)
{
    EXPECT_EQ(Make<Fader>(R"(<slider param="Volume" fader-size="9"/>)").mDragReleasePos,
              lib::ISliderAttribute::DragReleasePos::Value);
    EXPECT_EQ(Make<Fader>(R"(<slider param="Volume" fader-size="9" automatic-reset-ms="100"/>)").mDragReleasePos,
              lib::ISliderAttribute::DragReleasePos::Middle);
    EXPECT_EQ(
        Make<Fader>(R"(<slider param="Volume" fader-size="9" drag-release-pos="clip-to-bounds"/>)").mDragReleasePos,
        lib::ISliderAttribute::DragReleasePos::ClipToBounds);
}

TEST_F(WithFaderTest, TheTooltipFollowsTheHandle)
{
    Fader& fader = Make<Fader>(
        R"(<slider param="Volume" fader-size="20" fader-padding-width="3" fader-tooltip-tracking="1" w="40" h="200"/>)");
    Param(kVolume).Change(0.5f);
    EXPECT_EQ(fader.FeaturesTooltipPosition(), juce::Point<int>(37, 100));
    Fader& still = Make<Fader>(R"(<slider param="Volume" fader-size="20" w="40" h="200"/>)");
    EXPECT_EQ(still.FeaturesTooltipPosition(), SliderFeature::NoTooltipPosition());
}

TEST_F(WithFaderTest, TheMapReadsAndWritesTheFields)
{
    Fader& fader = Make<Fader>(R"(<slider param="Volume" fader-size="20" w="40" h="200"/>)");
    const lib::DeclarativeUI::AttributesMap map = Fader::FeaturesMap();
    const auto& shape = map.FindAttribute("fader-shape");
    shape.mSetter(fader, shape.Parse("circle"));
    EXPECT_EQ(fader.mShape, WithFader::SShape::Circle);
    EXPECT_THROW(shape.Parse("star"), Quilvane::CException);
    const auto& size = map.FindAttribute("fader-size");
    EXPECT_FLOAT_EQ(size.mGetter(fader).ToFloat(), 20.0f);
    EXPECT_THROW(map.FindAttribute("fader-hover-color"), std::out_of_range);
}

TEST_F(WithFaderTest, ColourSlotsReadHexadecimalText)
{
    Fader& fader = Make<Fader>(R"(<slider param="Volume" fader-size="20" w="40" h="200"/>)");
    ui::SignalInfo info;
    ASSERT_TRUE(fader.GetSlot("SetFaderColor", info));
    boost::any_cast<ui::SlotFunction<void(const std::string&)>>(info.mObject)("0xFF00FF00zz");
    EXPECT_EQ(fader.mColour.getARGB(), 0xFF00FF00u);
}
} // namespace
