// What features draw into a soft knob: a span is a band of the inner ring
// thickness in the middle of the ring, its mirrored side takes the side
// opacity, a guide line runs along the rest of the ring when the span
// outline is shown (also through its slot), a marker span fades around its
// marker, and the settings are in the map.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "SliderFixture.h"

#include "DeclarativeUI/SignalType.h"
#include "widgets/sliders/views/SoftKnob.h"

#include <boost/any.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
using namespace slidertest;
using SoftKnobHooksTest = SliderFixture;

/** The pixel at a radius and an angle (degrees clockwise from the top) of a
    100 x 100 image. */
juce::Colour At(const juce::Image& image, float radius, float degrees)
{
    const float angle = degrees * juce::MathConstants<float>::pi / 180.0f;
    return image.getPixelAt(static_cast<int>(50.0f + radius * std::sin(angle)),
                            static_cast<int>(50.0f - radius * std::cos(angle)));
}

/** The knob's hook drawn alone into a clear image. */
template <class Draw>
juce::Image Drawn(Draw draw)
{
    juce::Image image(juce::Image::ARGB, 100, 100, true);
    juce::Graphics g(image);
    draw(g);
    return image;
}

// 100 x 100 with the default ring (0.4) and inner ring (0.133): the ring
// covers radii 30..50, a span band 36.7..43.3. The value 0.55 lies about 15
// degrees right of the top.
TEST_F(SoftKnobHooksTest, ASpanIsABandInTheMiddleOfTheRing)
{
    ASSERT_TRUE(BuildText(R"(<softknob title="K" param="Volume" w="100" h="100" bipolar-side-opacity="0.5"/>)"))
        << mModel->GetBuildError();
    auto& knob = Built<lib::SoftKnob>("K");
    const juce::Colour red(0xFFFF0000u);
    const juce::Colour none(0x00FFFFFFu);
    juce::Image image = Drawn([&](juce::Graphics& g) { knob.DrawValueSpan(g, red, none, false, 0.5f, 0.2f); });
    EXPECT_EQ(At(image, 40.0f, 15.0f).getARGB(), 0xFFFF0000u);
    EXPECT_EQ(At(image, 48.0f, 15.0f).getAlpha(), 0);  // the outer part of the ring stays clear
    EXPECT_EQ(At(image, 32.0f, 15.0f).getAlpha(), 0);  // and the inner part
    EXPECT_EQ(At(image, 40.0f, -15.0f).getAlpha(), 0); // no mirrored side

    image = Drawn([&](juce::Graphics& g) { knob.DrawValueSpan(g, red, none, true, 0.5f, 0.2f); });
    EXPECT_EQ(At(image, 40.0f, 15.0f).getAlpha(), 255);
    EXPECT_NEAR(At(image, 40.0f, -15.0f).getAlpha(), 128, 2); // the mirrored side at half opacity
    EXPECT_EQ(At(image, 40.0f, 0.0f).getAlpha(), 0);          // a gap at the start
}

TEST_F(SoftKnobHooksTest, TheSpanOutlineRunsAlongTheRestOfTheRing)
{
    ASSERT_TRUE(BuildText(R"(<softknob title="K" param="Volume" w="100" h="100"/>)")) << mModel->GetBuildError();
    auto& knob = Built<lib::SoftKnob>("K");
    const juce::Colour red(0xFFFF0000u);
    const auto guideAt = [](const juce::Image& image, float degrees) {
        int alpha = 0;
        for (const float radius : {39.0f, 40.0f, 41.0f})
            alpha = std::max(alpha, static_cast<int>(At(image, radius, degrees).getAlpha()));
        return alpha;
    };
    const auto draw = [&] {
        return Drawn(
            [&](juce::Graphics& g) { knob.DrawValueSpan(g, red, juce::Colour(0x00FFFFFFu), false, 0.5f, 0.0f); });
    };
    EXPECT_EQ(guideAt(draw(), -90.0f), 0); // no outline, and a span of length 0 draws nothing
    ui::SignalInfo slot;
    ASSERT_TRUE(knob.GetSlot("ShowSpanOutline", slot));
    boost::any_cast<ui::SlotFunction<void(int)>>(slot.mObject)(1);
    const juce::Image image = draw();
    EXPECT_GT(guideAt(image, -90.0f), 100);
    EXPECT_GT(guideAt(image, 90.0f), 100);
    EXPECT_EQ(guideAt(image, 0.0f), 0);                // open at the span's start
    EXPECT_EQ(At(image, 46.0f, -90.0f).getAlpha(), 0); // one pixel wide
}

TEST_F(SoftKnobHooksTest, TheHookSettingsAreInTheMap)
{
    ASSERT_TRUE(BuildText(R"(<softknob title="K" param="Volume" w="100" h="100" span-glow="2"
        show-span-outline="1" value-marker-rounded="1" hover-color-on-ring="0" bipolar-side-opacity="0.25"/>)"))
        << mModel->GetBuildError();
    auto& knob = Built<lib::SoftKnob>("K");
    const ui::AttributesMap& map = knob.GetAttributesMap();
    const auto get = [&](const char* name) { return map.FindAttribute(name).mGetter(knob); };
    EXPECT_TRUE(get("show-span-outline").ToBool());
    EXPECT_FLOAT_EQ(get("span-hover-glow").ToFloat(), 2.0f); // follows "span-glow" when absent
    EXPECT_TRUE(get("value-marker-rounded").ToBool());
    EXPECT_FALSE(get("hover-color-on-ring").ToBool());
    EXPECT_FLOAT_EQ(get("bipolar-side-opacity").ToFloat(), 0.25f);
    EXPECT_FALSE(get("center-text-value-unit-display").ToBool());
    EXPECT_TRUE(get("center-text-value-display-mapping").ToBool());
}

TEST_F(SoftKnobHooksTest, AMarkerSpanFadesInTowardsTheMarkerAndOutTowardsItsEnd)
{
    ASSERT_TRUE(BuildText(R"(<softknob title="K" param="Volume" w="100" h="100"/>)")) << mModel->GetBuildError();
    auto& knob = Built<lib::SoftKnob>("K");
    // From 0.1 (clear) through the marker at 0.5 (opaque) to 0.9 (half).
    lib::SliderMarkerRecord record{0.1f, 0.9f, 0.5f, 0.0f, 0.5f}; // low, high, marker, alphas at low and high
    const juce::Image image = Drawn([&](juce::Graphics& g) {
        knob.DrawMarkerAt(g, record, juce::Colour(0xFFFF0000u), juce::Colour(0x00FFFFFFu), -1);
    });
    const auto alphaAt = [&image](float value) {
        return static_cast<int>(At(image, 40.0f, (value * 2.0f - 1.0f) * 153.0f).getAlpha());
    };
    EXPECT_EQ(alphaAt(0.5f), 255); // the marker
    EXPECT_LT(alphaAt(0.15f), 60); // nearly clear at the low end
    EXPECT_GT(alphaAt(0.3f), alphaAt(0.15f));
    EXPECT_NEAR(alphaAt(0.85f), 140, 30); // towards half at the high end
    EXPECT_EQ(alphaAt(0.05f), 0);         // outside the span
    EXPECT_EQ(alphaAt(0.95f), 0);

    // High below low: only the marker.
    std::swap(record.mLow, record.mHigh);
    const juce::Image markerOnly = Drawn([&](juce::Graphics& g) {
        knob.DrawMarkerAt(g, record, juce::Colour(0xFFFF0000u), juce::Colour(0x00FFFFFFu), -1);
    });
    EXPECT_EQ(At(markerOnly, 40.0f, 0.0f).getAlpha(), 255);
    EXPECT_EQ(At(markerOnly, 40.0f, 60.0f).getAlpha(), 0);
}
} // namespace

namespace
{
TEST_F(SoftKnobHooksTest, ASignedPercentInTheCentreReadsTheValuesDistanceFromTheMiddle)
{
    for (const auto& [value, text] : std::vector<std::pair<float, std::string>>{{0.5f, "0 %"},
                                                                                {0.625f, "+25 %"},
                                                                                {0.2f, "-60 %"},
                                                                                {1.0f, "+100 %"},
                                                                                {0.0f, "-100 %"},
                                                                                {0.5024f, "0 %"},
                                                                                {0.5026f, "+1 %"},
                                                                                {1.5f, "+100 %"},
                                                                                {-1.0f, "-100 %"}})
        EXPECT_EQ(lib::SoftKnob::SignedPercentText(value), text) << value;

    ASSERT_TRUE(BuildText(R"(<softknob title="K" param="Volume" w="100" h="100" bipolar="true")"
                          R"( center-text-display="true" center-text-signed-percent="true" center-text-size="20")"
                          R"( center-text-color="FFFF0000"/>)"))
        << mModel->GetBuildError();
    auto& knob = Built<lib::SoftKnob>("K");
    // Volume starts at 0.25; the text follows the parameter.
    EXPECT_EQ(knob.CenterText(), "-50 %");
    mModel->Controller(kVolume).Change(0.625f);
    EXPECT_EQ(knob.CenterText(), "+25 %");
    // It is drawn in the centre, in its colour.
    knob.setBounds(0, 0, 100, 100);
    const juce::Image image = Drawn([&](juce::Graphics& g) { knob.PaintBackground(g); });
    int red = 0;
    for (int y = 35; y < 65; ++y)
        for (int x = 20; x < 80; ++x)
        {
            const juce::Colour p = image.getPixelAt(x, y);
            red += p.getRed() > 0xC0 && p.getGreen() < 0x40 && p.getBlue() < 0x40 ? 1 : 0;
        }
    EXPECT_GT(red, 20) << "no text in the centre";
    // Without the flag the fixed text stays (none here).
    ASSERT_TRUE(BuildText(R"(<softknob title="K" param="Volume" w="100" h="100" center-text-display="true"/>)"))
        << mModel->GetBuildError();
    EXPECT_EQ(Built<lib::SoftKnob>("K").CenterText(), "");
}
} // namespace
