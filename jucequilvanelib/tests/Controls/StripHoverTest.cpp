// The sliders drawn from image strips lay the component's "hover-color" over
// the frame's opaque pixels while the pointer is over them (the first-
// generation knob and the image slider), and never while they are disabled or
// when they have no hover colour.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "HoverPointer.h"
#include "StripFixture.h"

#include "widgets/sliders/Slider.h"

#include <string>
#include <vector>

namespace
{
using namespace slidertest;
using StripHoverTest = controlsmoretest::StripFixture;

TEST_F(StripHoverTest, TheHoverColourTintsTheFrameWhileThePointerIsOver)
{
    ASSERT_TRUE(BuildText(R"(<knob title="Old" param="Volume" image="dial_5.qstr" hover-color="FF00FF00"/>
                             <imageslider title="Strip" param="Volume" image="dial_5.qstr" x="100" w="20" h="20"
                                          hover-color="FF0000FF"/>
                             <imageslider title="Plain" param="Volume" image="dial_5.qstr" x="200" w="20" h="20"/>
                             <imageslider title="Off" param="Volume" image="dial_5.qstr" x="300" w="20" h="20"
                                          hover-color="FF0000FF"/>)",
                          "", mFolder))
        << mModel->GetBuildError();
    juce::Component& off = Built<lib::ISlider>("Off");
    off.setEnabled(false);
    juce::ComponentPeer& peer = ShowInWindow();
    // The value 0.25 shows the second frame.
    const juce::uint32 frame = mFrames[1].mArgb;
    struct Case
    {
        const char* mName;
        juce::Point<float> mPointer;
        juce::uint32 mAway, mOver; // 0: not the frame itself, and unchanged by the pointer
    };
    for (const Case& c :
         {Case{"Old", {10.0f, 10.0f}, frame, 0xFF00FF00u}, Case{"Strip", {110.0f, 10.0f}, frame, 0xFF0000FFu},
          Case{"Plain", {210.0f, 10.0f}, frame, frame}, Case{"Off", {310.0f, 10.0f}, 0u, 0u}})
    {
        juce::Component& slider = *mModel->FindComponent(c.mName);
        ASSERT_TRUE(controlsmoretest::MovePointerTo(*mRoot, {390.0f, 290.0f}));
        Pointer(peer, {390.0f, 290.0f}, false);
        const juce::uint32 away = PixelOf(slider, {10.0f, 10.0f}).getARGB();
        ASSERT_TRUE(controlsmoretest::MovePointerTo(*mRoot, c.mPointer));
        Pointer(peer, c.mPointer, false);
        if (&slider != &off)
        {
            ASSERT_TRUE(slider.isMouseOver(false)) << c.mName;
        }
        const juce::uint32 over = PixelOf(slider, {10.0f, 10.0f}).getARGB();
        if (c.mAway != 0u)
        {
            EXPECT_EQ(away, c.mAway) << c.mName;
            EXPECT_EQ(over, c.mOver) << c.mName;
            continue;
        }
        // Disabled: greyed, and no hover.
        EXPECT_NE(away, frame) << c.mName;
        EXPECT_EQ(over, away) << c.mName;
    }
}
} // namespace
