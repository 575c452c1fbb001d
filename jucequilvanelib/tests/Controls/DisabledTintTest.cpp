// A component's disabled tint ("disable-color", a translucent grey unless
// given; transparent white for none) lies over the sliders while they or an
// ancestor are disabled: over the first-generation knob's frame, the image
// slider's frame, the soft bar's inner rectangle, the soft knob's ring, the
// text slider and a fader's handle. A text box that cannot be edited fills
// itself with that tint: a frame laid over other widgets hides them only
// when its tint is opaque.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "StripFixture.h"

#include "DeclarativeUI/ComponentColours.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace slidertest;
using DisabledTintTest = controlsmoretest::StripFixture;

TEST_F(DisabledTintTest, TheTintLiesOverEveryDisabledSlider)
{
    // Each slider three times: the default tint, a tint of its own, and none.
    std::string components;
    const std::vector<std::string> tints = {"", R"( disable-color="FF00FF00")", R"( disable-color="00FFFFFF")"};
    for (std::size_t i = 0; i < tints.size(); ++i)
    {
        const std::string y = std::to_string(100 * i);
        const std::string index = std::to_string(i);
        components +=
            R"(<knob title="Old)" + index + R"(" param="Volume" image="dial_5.qstr" y=")" + y + "\"" + tints[i] + "/>";
        components += R"(<imageslider title="Strip)" + index + R"(" param="Volume" image="dial_5.qstr" x="100" y=")" +
                      y + R"(" w="20" h="20")" + tints[i] + "/>";
        components += R"(<softbar title="Bar)" + index + R"(" param="Volume" x="200" y=")" + y +
                      R"(" w="20" h="60" bg-color="FF000000")" + tints[i] + "/>";
        components += R"(<softknob title="Knob)" + index + R"(" param="Volume" x="300" y=")" + y +
                      R"(" w="60" h="60" bg-color="FF000000")" + tints[i] + "/>";
        components += R"(<textslider title="Text)" + index + R"(" param="Volume" x="0" y=")" +
                      std::to_string(50 + 100 * i) + R"(" w="60" h="20" bg-color="FF000000")" + tints[i] + "/>";
        // The handle is drawn after the bar's own tint: black on black unless tinted itself.
        components += R"(<softbar title="Fader)" + index +
                      R"(" param="Volume" type="fader" horizontal="1" fader-size="10"
                              fader-color="FF000000" x="100" y=")" +
                      std::to_string(50 + 100 * i) + R"(" w="100" h="20" bg-color="FF000000")" + tints[i] + "/>";
    }
    ASSERT_TRUE(BuildText(components, "", mFolder)) << mModel->GetBuildError();
    // The points read: a frame's middle, the bar's empty top, the knob's ring at its right.
    struct Read
    {
        const char* mSlider;
        juce::Point<float> mAt;
        juce::uint32 mEnabled;
    };
    const juce::uint32 frame = mFrames[1].mArgb; // the value 0.25
    for (const Read& r : {Read{"Old", {10.0f, 10.0f}, frame}, Read{"Strip", {10.0f, 10.0f}, frame},
                          Read{"Bar", {10.0f, 5.0f}, 0xFF000000u}, Read{"Knob", {54.0f, 30.0f}, 0xFF000000u},
                          Read{"Text", {5.0f, 5.0f}, 0xFF000000u}, Read{"Fader", {25.0f, 10.0f}, 0xFF000000u}})
    {
        for (std::size_t i = 0; i < tints.size(); ++i)
        {
            juce::Component& slider = *mModel->FindComponent(r.mSlider + std::to_string(i));
            EXPECT_EQ(PixelOf(slider, r.mAt).getARGB(), r.mEnabled) << r.mSlider << i;
            slider.setEnabled(false);
            const juce::Colour shown = PixelOf(slider, r.mAt);
            slider.setEnabled(true);
            const std::string what = r.mSlider + std::to_string(i);
            if (i == 0) // the default grey darkens and greys the colour
            {
                EXPECT_EQ(lib::DeclarativeUI::GetDisabledTint(slider).getARGB(), 0xD4555555u);
                EXPECT_NE(shown.getARGB(), r.mEnabled) << what;
                EXPECT_LE(std::abs(shown.getRed() - shown.getGreen()), 16) << what;
            }
            else if (i == 1) // an opaque green tint covers it
            {
                EXPECT_EQ(shown.getARGB(), 0xFF00FF00u) << what;
            }
            else // no tint: unchanged
            {
                EXPECT_EQ(shown.getARGB(), r.mEnabled) << what;
            }
        }
    }
}

TEST_F(DisabledTintTest, AFrameThatCannotBeEditedFillsItselfWithItsTint)
{
    // A red widget under three frames: the default tint, the frame's own
    // colour as its tint, and none; a fourth frame can be edited.
    const std::vector<std::string> tints = {"", R"( disable-color="FF2A2F36")", R"( disable-color="00FFFFFF")",
                                            R"( editable="true" disable-color="FF00FF00")"};
    std::string components =
        R"(<textbox title="Beneath" x="0" y="0" w="400" h="100" editable="true" bg-color="FFFF0000"/>)";
    for (std::size_t i = 0; i < tints.size(); ++i)
    {
        const std::string index = std::to_string(i);
        components += R"(<smartcomponent title="Overlay)" + index + R"(" x=")" + std::to_string(10 + 90 * i) +
                      R"(" y="10" w="80" h="60"><textbox title="Frame)" + index +
                      R"(" x="0" y="0" w="80" h="60" bg-color="FF2A2F36")" +
                      (i == 3 ? std::string() : std::string(R"( editable="false")")) + tints[i] + "/></smartcomponent>";
    }
    ASSERT_TRUE(BuildText(components, "", mFolder)) << mModel->GetBuildError();
    juce::Component& page = *mModel->FindComponent("Beneath")->getParentComponent();
    const juce::Image shown = page.createComponentSnapshot(page.getLocalBounds(), true, 1.0f);
    const auto at = [&](std::size_t frame, int x, int y) {
        return shown.getPixelAt(10 + 90 * static_cast<int>(frame) + x, 10 + y).getARGB();
    };
    // Outside the frames the widget beneath still draws.
    EXPECT_EQ(shown.getPixelAt(5, 90).getARGB(), 0xFFFF0000u);
    EXPECT_EQ(shown.getPixelAt(395, 5).getARGB(), 0xFFFF0000u);
    for (const juce::Point<int> p : {juce::Point<int>(40, 30), juce::Point<int>(10, 50), juce::Point<int>(70, 8)})
    {
        // The default grey lets the red through; an opaque tint hides it; no
        // tint leaves it as it is; an editable box shows its own colour.
        const juce::Colour mixed(at(0, p.x, p.y));
        EXPECT_NE(mixed.getARGB(), 0xFFFF0000u);
        EXPECT_GT(mixed.getRed(), mixed.getGreen() + 8) << "the default tint is translucent";
        EXPECT_EQ(at(1, p.x, p.y), 0xFF2A2F36u) << p.toString();
        EXPECT_EQ(at(2, p.x, p.y), 0xFFFF0000u) << p.toString();
        EXPECT_EQ(at(3, p.x, p.y), 0xFF2A2F36u) << p.toString();
    }
    // Disabled, the editable box takes its own tint too.
    mModel->FindComponent("Frame3")->setEnabled(false);
    EXPECT_EQ(PixelOf(*mModel->FindComponent("Frame3"), {40.0f, 30.0f}).getARGB(), 0xFF00FF00u);
}
} // namespace
