// Shadows of shapes: an inner shadow darkens the inside along the outline and
// leaves the outside alone; a drop shadow does the opposite.

#include "DrawablesTestSupport.h"

#include "graphics/PathShadow.h"

namespace
{
using namespace drawablestest;

/** A white 60 by 60 image with the shadow of the square (10, 10, 40, 40). */
juce::Image Shadowed(const PathShadow& shadow, bool ellipse = false)
{
    juce::Image image(juce::Image::ARGB, 60, 60, false);
    image.clear(image.getBounds(), juce::Colours::white);
    juce::Graphics g(image);
    if (ellipse)
        shadow.DrawForEllipse(g, {10, 10, 40, 40});
    else
        shadow.DrawForRectangle(g, {10, 10, 40, 40});
    return image;
}

TEST(PathShadow, AnInnerShadowDarkensTheInsideAlongTheOutline)
{
    const PathShadow shadow{juce::Colours::black, 8, {0, 0}, true};
    const auto image = Shadowed(shadow);
    EXPECT_LT(image.getPixelAt(11, 30).getRed(), 200);
    EXPECT_GT(image.getPixelAt(30, 30).getRed(), image.getPixelAt(11, 30).getRed() + 40);
    EXPECT_EQ(image.getPixelAt(5, 30), juce::Colours::white);
    EXPECT_EQ(image.getPixelAt(55, 55), juce::Colours::white);
}

TEST(PathShadow, AnOffsetInnerShadowFallsOnTheSideItComesFrom)
{
    const PathShadow shadow{juce::Colours::black, 6, {0, 6}, true};
    const auto image = Shadowed(shadow);
    EXPECT_LT(image.getPixelAt(30, 12).getRed(), image.getPixelAt(30, 47).getRed() - 40);
}

TEST(PathShadow, ADropShadowDarkensTheOutsideAndEllipsesFollowTheirCurve)
{
    const PathShadow shadow{juce::Colours::black, 8, {0, 0}, false};
    const auto image = Shadowed(shadow);
    EXPECT_LT(image.getPixelAt(8, 30).getRed(), 250);
    EXPECT_EQ(image.getPixelAt(0, 0), juce::Colours::white);
    const auto round = Shadowed(PathShadow{juce::Colours::black, 6, {0, 0}, true}, true);
    // The square's corner lies outside the circle: untouched.
    EXPECT_EQ(round.getPixelAt(12, 12), juce::Colours::white);
    EXPECT_LT(round.getPixelAt(11, 30).getRed(), 220);
}

TEST(PathShadow, NothingWithoutRadiusOrColour)
{
    EXPECT_EQ(
        CountNear(Shadowed(PathShadow{juce::Colours::black, 0, {}, true}), {0, 0, 60, 60}, juce::Colours::white, 0),
        3600);
    EXPECT_EQ(CountNear(Shadowed(PathShadow{juce::Colours::transparentBlack, 5, {}, true}), {0, 0, 60, 60},
                        juce::Colours::white, 0),
              3600);
}
} // namespace
