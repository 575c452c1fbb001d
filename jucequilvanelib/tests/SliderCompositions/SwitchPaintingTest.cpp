// A composed switch slider paints its view while the switch is off, and only
// the switch image over the whole slider while it is on, whatever the view.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "KnobAndStripFixture.h"

#include <string>

namespace
{
using namespace knobstest;
using SwitchPaintingTest = KnobAndStripFixture;

TEST_F(SwitchPaintingTest, AnOnSwitchReplacesTheViewByItsImage)
{
    ASSERT_TRUE(imagestest::WritePng(mFolder + "/switch-on.png", {4, 4, 0xFF00FF00u}));
    const std::string params = R"(<multiple_params param="One" title="Switch"/>)";
    ASSERT_TRUE(BuildComponents(
        R"(<softbar title="Bar" param="Volume" type="switch" switch-img="switch-on.png" w="40" h="100"
                    bg-color="FF000000" fg-color="FFFF0000">)" +
        params +
        R"(</softbar><softknob title="Knob" param="Volume" type="switch" switch-img="switch-on.png"
                    w="60" h="60" bg-color="FF000000" fg-color="FFFF0000">)" +
        params + "</softknob>"))
        << mModel->GetBuildError();
    for (const char* name : {"Bar", "Knob"})
    {
        auto& slider = Built<lib::ISlider>(name);
        auto& switchParam = dynamic_cast<ModelController&>(
            *slider.GetParamController(static_cast<std::size_t>(slider.GetParamIdxFromId(kOne))));
        const auto snapshot = [&slider] { return slider.createComponentSnapshot(slider.getLocalBounds(), true, 1.0f); };
        switchParam.Change(0.0f);
        juce::Image image = snapshot();
        EXPECT_NE(image.getPixelAt(slider.getWidth() / 2, 2).getARGB(), 0xFF00FF00u) << name;
        EXPECT_EQ(slider.GetMainValueDisplayState(), 0) << name;

        switchParam.Change(1.0f); // on: the image covers the slider
        image = snapshot();
        EXPECT_EQ(slider.GetMainValueDisplayState(), 1) << name;
        for (const auto& [x, y] : {std::pair{1, 1}, std::pair{slider.getWidth() - 2, slider.getHeight() - 2},
                                   std::pair{slider.getWidth() / 2, slider.getHeight() / 2}})
            EXPECT_EQ(image.getPixelAt(x, y).getARGB(), 0xFF00FF00u) << name << " " << x << "," << y;

        switchParam.Change(0.0f); // off again: the view is back
        image = snapshot();
        EXPECT_NE(image.getPixelAt(slider.getWidth() / 2, 2).getARGB(), 0xFF00FF00u) << name;
    }
}
} // namespace
