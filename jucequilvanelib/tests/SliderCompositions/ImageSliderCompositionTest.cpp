// The composed image sliders over a five-frame strip: the frame shown follows
// the value whatever the type, and a new value repaints only when it shows
// another frame, unless a feature draws over the frame.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "KnobAndStripFixture.h"
#include "RepaintCounter.h"

#include "widgets/sliders/views/ImageSlider.h"

#include <string>
#include <vector>

namespace
{
using namespace knobstest;
using ImageSliderCompositionTest = KnobAndStripFixture;

using compositionstest::RepaintCounter;

/** The values in frame order, with a second value inside each frame. */
struct Step
{
    float mValue;
    int mFrame;
    bool mNewFrame;
};
const std::vector<Step> kImageSteps = {{0.0f, 1, true},  {0.1f, 1, false}, {0.2f, 2, true},  {0.39f, 2, false},
                                       {0.4f, 3, true},  {0.5f, 3, false}, {0.75f, 4, true}, {0.79f, 4, false},
                                       {0.95f, 5, true}, {1.0f, 5, false}, {0.3f, 2, true}};

TEST_F(ImageSliderCompositionTest, TheFrameFollowsTheValueAndOnlyANewFrameRepaints)
{
    std::vector<std::string> types = BuiltTypeNames("imageslider");
    types.insert(types.begin(), "");
    std::string components;
    for (std::size_t index = 0; index < types.size(); ++index)
        components += Element("imageslider", types[index], "I" + std::to_string(index), "", "20", "20");
    ASSERT_TRUE(BuildComponents(components)) << mModel->GetBuildError();
    int checked = 0;
    for (std::size_t index = 0; index < types.size(); ++index)
    {
        SCOPED_TRACE("'" + types[index] + "'");
        auto& slider = Built<lib::ImageSlider>("I" + std::to_string(index));
        // The count comes from the strip's name.
        ASSERT_EQ(slider.GetFrameCount(), 5);
        RepaintCounter* counter = new RepaintCounter;
        slider.setCachedComponentImage(counter);
        slider.setVisible(true);
        for (const Step& step : kImageSteps)
        {
            counter->mRepaints = 0;
            dynamic_cast<ModelController&>(*slider.GetParamController(0)).Change(step.mValue);
            EXPECT_EQ(slider.GetCurrentFrame(), step.mFrame) << step.mValue;
            if (slider.HasPaintingFeatures())
            {
                EXPECT_GE(counter->mRepaints, 1) << step.mValue;
            }
            else
            {
                EXPECT_EQ(counter->mRepaints, step.mNewFrame ? 1 : 0) << step.mValue;
            }
            // The snapshot shows that frame where no feature draws over it.
            slider.setCachedComponentImage(nullptr);
            if (!slider.HasPaintingFeatures() && slider.GetMainValueDisplayState() == 0)
            {
                EXPECT_EQ(PixelOf(slider, {10.0f, 10.0f}).getARGB(),
                          mFrames[static_cast<std::size_t>(step.mFrame - 1)].mArgb)
                    << step.mValue;
            }
            counter = new RepaintCounter;
            slider.setCachedComponentImage(counter);
        }
        slider.setCachedComponentImage(nullptr);
        ++checked;
    }
    EXPECT_EQ(checked, static_cast<int>(types.size()));
}

TEST_F(ImageSliderCompositionTest, EveryTypeHitsWhereTheFrameShownIsOpaqueEnough)
{
    // Frame 1 at alpha 64 is a hit, frame 2 at alpha 63 is not.
    ASSERT_TRUE(imagestest::MakeStrip(mFolder, "alpha", {{10, 10, 0x40FF0000u}, {10, 10, 0x3FFF0000u}},
                                      mFolder + "/alpha_2.qstr"));
    std::vector<std::string> types = BuiltTypeNames("imageslider");
    types.insert(types.begin(), "");
    std::string components;
    for (std::size_t index = 0; index < types.size(); ++index)
    {
        components += "<imageslider title=\"A" + std::to_string(index) + "\" param=\"Volume\" w=\"30\" h=\"30\"" +
                      " image=\"alpha_2.qstr\" fader-size=\"4\"" +
                      (types[index].empty() ? std::string() : " type=\"" + types[index] + "\"") + ">" + kFeatureParams +
                      "</imageslider>";
        components += "<imageslider title=\"B" + std::to_string(index) + "\" param=\"Volume\" w=\"30\" h=\"30\"" +
                      " image=\"alpha_2.qstr\" fader-size=\"4\" alpha-hit-test=\"0\"" +
                      (types[index].empty() ? std::string() : " type=\"" + types[index] + "\"") + ">" + kFeatureParams +
                      "</imageslider>";
    }
    ASSERT_TRUE(BuildComponents(components)) << mModel->GetBuildError();
    for (std::size_t index = 0; index < types.size(); ++index)
    {
        SCOPED_TRACE("'" + types[index] + "'");
        auto& slider = Built<lib::ImageSlider>("A" + std::to_string(index));
        auto& anywhere = Built<lib::ImageSlider>("B" + std::to_string(index));
        for (const float value : {0.0f, 1.0f})
        {
            dynamic_cast<ModelController&>(*slider.GetParamController(0)).Change(value);
            dynamic_cast<ModelController&>(*anywhere.GetParamController(0)).Change(value);
            EXPECT_EQ(slider.hitTest(15, 15), value == 0.0f) << value;
            EXPECT_TRUE(anywhere.hitTest(15, 15)) << value;
        }
    }
}

TEST_F(ImageSliderCompositionTest, AStripWithoutAFrameCountInItsNameNeedsOne)
{
    ASSERT_TRUE(imagestest::MakeStrip(mFolder, "plain", mFrames, mFolder + "/dial.qstr"));
    EXPECT_FALSE(BuildComponents(R"(<imageslider title="I" param="Volume" type="fader" image="dial.qstr"/>)"));
    EXPECT_NE(mModel->GetBuildError().find("image-nb"), std::string::npos) << mModel->GetBuildError();
    ASSERT_TRUE(BuildComponents(R"(<imageslider title="I" param="Volume" type="fader" fader-size="4"
                                                image="dial.qstr" image-nb="5"/>)"))
        << mModel->GetBuildError();
    EXPECT_EQ(Built<lib::ImageSlider>("I").GetFrameCount(), 5);
}
} // namespace
