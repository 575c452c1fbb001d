// Where a composed slider wants its tooltip (at the fader handle when its
// features track it, else where the XML put it), and the image text slider's
// hit test on the alpha of its shown frame.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "KnobAndStripFixture.h"

#include "widgets/sliders/views/ImageSlider.h"
#include "widgets/sliders/views/ImageTextSlider.h"

#include <climits>
#include <string>
#include <vector>

namespace
{
using namespace knobstest;
using ViewHitAndTooltipTest = KnobAndStripFixture;

const juce::Point<int> kNoPosition{INT_MAX, INT_MAX};

TEST_F(ViewHitAndTooltipTest, TheTooltipGoesWhereTheFeaturesOrTheElementWantIt)
{
    ASSERT_TRUE(BuildComponents(
        R"(<softbar title="Track" param="Volume" type="fader" w="40" h="200" fader-size="20" fader-padding-width="3"
                    fader-tooltip-tracking="1" popup-position="5,7"/>
           <softknob title="Placed" param="Volume" type="fader" w="40" h="200" fader-size="20" popup-position="5,7"/>
           <textslider title="Plain" param="Volume" type="ghost" w="40" h="20"/>
           <softbar title="Lone" param="Volume" w="40" h="200" popup-position="-3,12"/>)"))
        << mModel->GetBuildError();
    // The tooltip display asks the component, not the slider.
    const auto tooltipOf = [this](const char* name) {
        const ui::SmartComponent& component = Built<lib::ISlider>(name);
        return component.GetTooltipPosition();
    };
    auto& track = Built<lib::ISlider>("Track");
    dynamic_cast<ModelController&>(track.Controller(-1)).Change(0.5f);
    EXPECT_EQ(tooltipOf("Track"), juce::Point<int>(37, 100));
    dynamic_cast<ModelController&>(track.Controller(-1)).Change(0.75f);
    EXPECT_EQ(tooltipOf("Track"), track.GetFeaturesTooltipPosition());
    EXPECT_LT(tooltipOf("Track").y, 100);

    EXPECT_EQ(tooltipOf("Placed"), juce::Point<int>(5, 7)); // the fader does not track: the element's place
    EXPECT_EQ(tooltipOf("Plain"), kNoPosition);
    EXPECT_EQ(tooltipOf("Lone"), juce::Point<int>(-3, 12));
}

/** One 8 x 12 white PNG per frame, its left and right halves of the given
    alphas, packed into `<folder>/<strip>`. */
bool MakeHalvesStrip(const std::string& folder, const std::string& strip,
                     const std::vector<std::pair<juce::uint8, juce::uint8>>& halves)
{
    std::vector<std::string> pngs;
    for (std::size_t index = 0; index < halves.size(); ++index)
    {
        juce::Image frame(juce::Image::ARGB, 8, 12, true);
        frame.clear({0, 0, 4, 12}, juce::Colours::white.withAlpha(halves[index].first));
        frame.clear({4, 0, 4, 12}, juce::Colours::white.withAlpha(halves[index].second));
        pngs.push_back(folder + "/" + strip + std::to_string(index) + ".png");
        const juce::File file(pngs.back());
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat png;
        if (!out.openedOk() || !png.writeImageToStream(frame, out))
            return false;
    }
    return imagestest::RunStripTool(folder + "/" + strip, pngs) == 0;
}

/** Thirteen glyphs; the glyph of "0" is clear on its left half. */
bool MakeHalfClearDigits(const std::string& folder)
{
    std::vector<std::pair<juce::uint8, juce::uint8>> halves(13, {255, 255});
    halves[0] = {0, 255};
    return MakeHalvesStrip(folder, "half.qstr", halves);
}

TEST_F(ViewHitAndTooltipTest, AnImageSliderHitsFromAnAlphaOf64)
{
    // Two frames: the first of alpha 63 on its left and 64 on its right.
    ASSERT_TRUE(MakeHalvesStrip(mFolder, "edge_2.qstr", {{63, 64}, {255, 255}}));
    ASSERT_TRUE(BuildComponents(R"(<imageslider title="I" param="Volume" image="edge_2.qstr" w="64" h="12"/>
           <imageslider title="F" param="Volume" type="ghost" image="edge_2.qstr" w="64" h="12"/>)"))
        << mModel->GetBuildError();
    for (const char* name : {"I", "F"})
    {
        auto& slider = Built<lib::ImageSlider>(name);
        dynamic_cast<ModelController&>(slider.Controller(-1)).Change(0.0f);
        ASSERT_EQ(slider.GetCurrentFrame(), 1) << name;
        EXPECT_FALSE(slider.hitTest(31, 6)) << name;
        EXPECT_TRUE(slider.hitTest(32, 6)) << name;
        dynamic_cast<ModelController&>(slider.Controller(-1)).Change(1.0f);
        ASSERT_EQ(slider.GetCurrentFrame(), 2) << name;
        EXPECT_TRUE(slider.hitTest(31, 6)) << name;
    }
}

TEST_F(ViewHitAndTooltipTest, AnImageTextSliderHitsOnlyWhereItsShownGlyphIsOpaque)
{
    ASSERT_TRUE(MakeHalfClearDigits(mFolder));
    ASSERT_TRUE(BuildComponents(R"(<imagetextslider title="D" param="Volume" image="half.qstr" w="64" h="12"/>
           <imagetextslider title="G" param="Volume" type="ghost" image="half.qstr" w="64" h="12"/>
           <imagetextslider title="All" param="Volume" image="half.qstr" w="64" h="12" alpha-hit-test="0"/>)"))
        << mModel->GetBuildError();
    for (const char* name : {"D", "G"})
    {
        auto& digits = Built<lib::ImageTextSlider>(name);
        EXPECT_EQ(digits.GetCurrentFrame(), 1) << name;
        // The glyph is stretched over the slider: x 0..31 falls on its clear half.
        EXPECT_FALSE(digits.hitTest(10, 6)) << name;
        EXPECT_FALSE(digits.hitTest(31, 0)) << name;
        EXPECT_TRUE(digits.hitTest(32, 6)) << name;
        EXPECT_TRUE(digits.hitTest(63, 11)) << name;
        // A new value does not change the frame the hit test reads.
        dynamic_cast<ModelController&>(digits.Controller(-1)).Change(0.9f);
        EXPECT_FALSE(digits.hitTest(10, 6)) << name;
        EXPECT_FALSE(digits.hitTest(64, 6)) << name; // outside the bounds
    }
    // Without the alpha hit test, a composed slider is hit everywhere.
    EXPECT_TRUE(Built<lib::ImageTextSlider>("All").hitTest(10, 6));
}
} // namespace
