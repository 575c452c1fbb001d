// The soft knob's value span painted with its ring gradient: a sweep fitted
// to the span starts at the span's start and reaches its last colour at the
// span's end; a linear one runs from the span's start point to its end
// point; read back through the knob's attribute map.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "SliderFixture.h"

#include "widgets/sliders/views/SoftKnob.h"

#include <cmath>
#include <string>

namespace
{
using namespace slidertest;
using RingGradientTest = SliderFixture;

/** The pixel on the ring's middle (radius 40 of a 100 x 100 knob) at an angle
    clockwise from the top, in degrees. */
juce::Colour RingPixel(const juce::Image& image, float degrees)
{
    const float angle = degrees * juce::MathConstants<float>::pi / 180.0f;
    return image.getPixelAt(static_cast<int>(50.0f + 40.0f * std::sin(angle)),
                            static_cast<int>(50.0f - 40.0f * std::cos(angle)));
}

bool MostlyRed(juce::Colour c)
{
    return c.getAlpha() > 200 && c.getRed() > 180 && c.getBlue() < 75;
}
bool MostlyBlue(juce::Colour c)
{
    return c.getAlpha() > 200 && c.getBlue() > 180 && c.getRed() < 75;
}

constexpr const char* kKnob = R"(<softknob title="K" param="Volume" w="100" h="100" bg-color="00000000"
    fg-color="FFFFFFFF" fg-gradient="1" ring-gradient-color="0.0,FFFF0000;1.0,FF0000FF")";

TEST_F(RingGradientTest, AFittedSweepRunsItsColoursAlongTheSpan)
{
    ASSERT_TRUE(BuildText(std::string(kKnob) + R"( ring-gradient-type="angular"/>)")) << mModel->GetBuildError();
    auto& knob = Built<lib::SoftKnob>("K");
    // The ring runs from -153 degrees (value 0) to +153 degrees (value 1).
    mModel->Controller(kVolume).Change(1.0f);
    juce::Image image = knob.createComponentSnapshot(knob.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE(MostlyRed(RingPixel(image, -148.0f))) << RingPixel(image, -148.0f).toDisplayString(true);
    EXPECT_TRUE(MostlyBlue(RingPixel(image, 148.0f))) << RingPixel(image, 148.0f).toDisplayString(true);
    const juce::Colour top = RingPixel(image, 0.0f);
    EXPECT_NEAR(top.getRed(), top.getBlue(), 40) << top.toDisplayString(true);

    // Half the travel: the span's end at the top is already blue.
    mModel->Controller(kVolume).Change(0.5f);
    image = knob.createComponentSnapshot(knob.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE(MostlyRed(RingPixel(image, -148.0f)));
    EXPECT_TRUE(MostlyBlue(RingPixel(image, -4.0f))) << RingPixel(image, -4.0f).toDisplayString(true);
    EXPECT_EQ(RingPixel(image, 40.0f).getAlpha(), 0); // past the span
}

TEST_F(RingGradientTest, AFittedLinearGradientRunsFromTheSpansStartToItsEnd)
{
    ASSERT_TRUE(BuildText(std::string(kKnob) + "/>")) << mModel->GetBuildError();
    auto& knob = Built<lib::SoftKnob>("K");
    mModel->Controller(kVolume).Change(0.5f); // from bottom left up to the top
    const juce::Image image = knob.createComponentSnapshot(knob.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE(MostlyRed(RingPixel(image, -150.0f))) << RingPixel(image, -150.0f).toDisplayString(true);
    EXPECT_TRUE(MostlyBlue(RingPixel(image, -3.0f))) << RingPixel(image, -3.0f).toDisplayString(true);

    // Without the fit the gradient keeps its own direction, top to bottom of
    // the knob: the top is red, whatever the span.
    ASSERT_TRUE(BuildText(std::string(kKnob) + R"( ring-gradient-fit="0"/>)")) << mModel->GetBuildError();
    auto& still = Built<lib::SoftKnob>("K");
    mModel->Controller(kVolume).Change(0.5f);
    const juce::Image own = still.createComponentSnapshot(still.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE(MostlyRed(RingPixel(own, -3.0f))) << RingPixel(own, -3.0f).toDisplayString(true);
}

TEST_F(RingGradientTest, TheMapReadsAndWritesTheRingGradient)
{
    ASSERT_TRUE(BuildText(std::string(kKnob) + R"( ring-gradient-type="angular" ring-gradient-size="0.5"/>)"))
        << mModel->GetBuildError();
    auto& knob = Built<lib::SoftKnob>("K");
    const ui::AttributesMap& map = knob.GetAttributesMap();
    const auto get = [&](const char* name) { return map.FindAttribute(name).mGetter(knob); };
    EXPECT_EQ(get("ring-gradient-color").ToString(), "0.000000,FFFF0000;1.000000,FF0000FF");
    EXPECT_FLOAT_EQ(get("ring-gradient-size").ToFloat(), 0.5f);
    EXPECT_EQ(get("ring-gradient-type").ToUnsigned(), 2u);
    map.FindAttribute("ring-gradient-color")
        .mSetter(knob, ui::AttributeValue(std::string("0.0,FF00FF00;1.0,FF00FF00")));
    ASSERT_EQ(knob.GetRingGradient().mStops.size(), 2u);
    EXPECT_EQ(knob.GetRingGradient().mStops[0].colour.getARGB(), 0xFF00FF00u);
}
} // namespace
