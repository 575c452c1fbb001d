// The OpenGL knob: built from GUI XML against recorded parameters, then drawn
// with Mesa's software GL under a virtual X server and checked by the pixels
// of its ring, gap, dots, value arc and pointer.

#include "GLTestSupport.h"

#include "../Widgets/ParamFixture.h"

#include "graphics/OpenGLGraphicalUtility.h"
#include "widgets/sliders/OpenGLSlider.h"

#include <cmath>

namespace gltest
{
namespace
{
using Quilvane::OpenGLSlider;
using namespace juce::gl;

constexpr float kPi = juce::MathConstants<float>::pi;

class OpenGLSliderTest : public widgetstest::WidgetFixture
{
protected:
    OpenGLSliderTest() : mWindow(128, 128) {}

    OpenGLSlider& Knob(const std::string& name) { return BuiltAs<OpenGLSlider>(name); }

    /** Draws the knob as the views' pass does and reads the pixels at the
        points (counted from the bottom left). */
    std::vector<Pixel> Render(OpenGLSlider& knob, const std::vector<juce::Point<int>>& points)
    {
        std::vector<Pixel> pixels;
        EXPECT_TRUE(mWindow.Run([&] {
            glLoadIdentity();
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
            knob.RenderOpenGLWithinParentContext();
            for (const auto& point : points)
                pixels.push_back(GLWindow::ReadPixel(point.x, point.y));
            Quilvane::JuceQuilvaneLib::OpenGLGraphicalUtility::CheckGLError(__FILE__, __LINE__);
        }));
        return pixels;
    }

    GLWindow mWindow;
};

/** A point at an angle and radius (in 256ths of the 128-pixel knob) from the knob's centre. */
juce::Point<int> At(float angle, float radius)
{
    const float r = radius / 2.0f;
    return {static_cast<int>(std::lround(64.0f + r * std::cos(angle))),
            static_cast<int>(std::lround(68.5f + r * std::sin(angle)))};
}

juce::Colour ColourOf(const Pixel& pixel)
{
    return juce::Colour(static_cast<juce::uint8>(pixel.r), static_cast<juce::uint8>(pixel.g),
                        static_cast<juce::uint8>(pixel.b), static_cast<juce::uint8>(pixel.a));
}

std::string Hex(const Pixel& pixel)
{
    return ColourOf(pixel).toDisplayString(true).toStdString();
}

bool Near(const Pixel& pixel, juce::uint32 argb)
{
    const juce::Colour expected(argb);
    return std::abs(pixel.r - expected.getRed()) <= 3 && std::abs(pixel.g - expected.getGreen()) <= 3 &&
           std::abs(pixel.b - expected.getBlue()) <= 3 && std::abs(pixel.a - expected.getAlpha()) <= 3;
}

TEST_F(OpenGLSliderTest, TheTagBuildsAKnobWithItsColourAndPolarity)
{
    ASSERT_TRUE(Build("opengl-knobs.xml")) << mBuilder->GetBuildError();
    EXPECT_EQ(Knob("plain").mDiscColour.getARGB(), 0xFFFF0000u);
    EXPECT_FALSE(Knob("plain").mBipolar);
    EXPECT_TRUE(Knob("plain").RendersWithOpenGL());
    // A style gives what the element lacks; any value other than 0 is bipolar.
    EXPECT_EQ(Knob("styled").mDiscColour.getARGB(), 0xFFFF0000u);
    EXPECT_TRUE(Knob("styled").mBipolar);
    EXPECT_FALSE(Knob("unipolar").mBipolar);
    EXPECT_EQ(Knob("unipolar").mDiscColour.getARGB(), 0u);
    EXPECT_FALSE(Build("opengl-knob-bad-bipolar.xml"));
}

TEST_F(OpenGLSliderTest, TheValueArcAndPointerFollowTheParametersValue)
{
    ASSERT_TRUE(Build("opengl-knobs.xml")) << mBuilder->GetBuildError();
    auto& unipolar = Knob("plain");
    auto& bipolar = Knob("styled");
    unipolar.setTopLeftPosition(0, 0);
    bipolar.setTopLeftPosition(0, 0);
    const auto ring = OpenGLSlider::kRingColour;
    const auto gap = OpenGLSlider::kGapColour;
    const juce::uint32 red = 0xFFFF0000u;
    const juce::uint32 none = 0x00000000u;
    struct Case
    {
        OpenGLSlider* mKnob;
        unsigned mParam;
        float mValue;
        juce::uint32 mLeft, mBottom, mRight, mCentreDot, mPointerAtStart;
    };
    const Case cases[] = {
        // At 0 no value arc: the ring shows all round and the pointer sits just past the start.
        {&unipolar, widgetstest::kVolume, 0.0f, ring, ring, ring, none, red},
        {&unipolar, widgetstest::kVolume, 0.5f, red, red, ring, none, ring},
        {&unipolar, widgetstest::kVolume, 1.0f, red, red, red, none, ring},
        // Bipolar: the arc runs from the middle (the bottom); at 0.5 only the pointer is there.
        {&bipolar, widgetstest::kPan, 0.5f, ring, ring, ring, red, ring},
        {&bipolar, widgetstest::kPan, 0.25f, ring, red, ring, red, ring},
        {&bipolar, widgetstest::kPan, 0.0f, red, red, ring, red, red},
    };
    const float outerBand = 88.0f;
    for (const Case& c : cases)
    {
        mBuilder->Controller(c.mParam)->Change(c.mValue);
        ASSERT_FLOAT_EQ(c.mKnob->GetRenderedValue(), c.mValue);
        const auto pixels = Render(*c.mKnob, {At(kPi, outerBand),
                                              At(1.5f * kPi - 0.3f, outerBand),
                                              At(0.0f, outerBand),
                                              {64, 5},
                                              At(2.0f * kPi / 3.0f + 0.06f, 68.0f),
                                              At(kPi / 2.0f, 72.0f),
                                              {31, 117}});
        const std::string what = c.mKnob->GetName() + " at " + std::to_string(c.mValue);
        EXPECT_TRUE(Near(pixels[0], c.mLeft)) << what << " left " << Hex(pixels[0]);
        EXPECT_TRUE(Near(pixels[1], c.mBottom)) << what << " bottom " << Hex(pixels[1]);
        EXPECT_TRUE(Near(pixels[2], c.mRight)) << what << " right " << Hex(pixels[2]);
        EXPECT_TRUE(Near(pixels[3], c.mCentreDot)) << what << " centre dot " << Hex(pixels[3]);
        EXPECT_TRUE(Near(pixels[4], c.mPointerAtStart)) << what << " pointer " << Hex(pixels[4]);
        EXPECT_TRUE(Near(pixels[5], gap)) << what << " gap " << Hex(pixels[5]);
        EXPECT_TRUE(Near(pixels[6], red)) << what << " start dot " << Hex(pixels[6]);
    }
}

TEST_F(OpenGLSliderTest, ReversedKnobsDrawTheMirroredValue)
{
    ASSERT_TRUE(Build("opengl-knobs.xml")) << mBuilder->GetBuildError();
    for (auto* controller : mBuilder->mMade)
        controller->Change(0.2f);
    EXPECT_NEAR(Knob("reversed").GetRenderedValue(), 0.8f, 1e-6f);
    EXPECT_NEAR(Knob("unipolar").GetRenderedValue(), 0.2f, 1e-6f);
}

TEST(OpenGLSliderAngles, ArcAndPointerStayInsideTheSweep)
{
    const float start = 2.0f * kPi / 3.0f;
    const float end = 7.0f * kPi / 3.0f;
    const float k = 2.0f * kPi / 50.0f;
    EXPECT_NEAR(OpenGLSlider::ValueArc(1.0f, false).second, end, 1e-5f);
    EXPECT_NEAR(OpenGLSlider::Pointer(0.0f).first, start, 1e-5f);
    EXPECT_NEAR(OpenGLSlider::Pointer(0.0f).second, start + k, 1e-5f);
    EXPECT_NEAR(OpenGLSlider::Pointer(1.0f).first, end - k, 1e-5f);
    EXPECT_NEAR(OpenGLSlider::Pointer(1.0f).second, end, 1e-5f);
    const auto [from, to] = OpenGLSlider::Pointer(0.5f);
    EXPECT_NEAR((from + to) / 2.0f, 1.5f * kPi, 1e-5f);
    const auto middle = OpenGLSlider::ValueArc(0.5f, true);
    EXPECT_FALSE(middle.first < middle.second);
    EXPECT_NEAR(OpenGLSlider::ValueArc(0.25f, true).first, start + 0.25f * 5.0f * kPi / 3.0f, 1e-5f);
    EXPECT_NEAR(OpenGLSlider::ValueArc(0.25f, true).second, 1.5f * kPi, 1e-5f);
}
} // namespace
} // namespace gltest
