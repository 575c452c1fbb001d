// The other slider views: the sliding knob's thumb, the curve slope's control
// point, the digit glyphs of the image text slider, the soft image knob's
// centre picture, and the slider that keeps its own value.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "../Images/ImagesTestSupport.h"
#include "SliderFixture.h"

#include "widgets/sliders/IUncontrolledSlider.h"
#include "widgets/sliders/Joystick.h"
#include "widgets/sliders/views/CurveSlopeSlider.h"
#include "widgets/sliders/views/ImageTextSlider.h"
#include "widgets/sliders/views/SlidingKnob.h"
#include "widgets/sliders/views/SoftBar.h"
#include "widgets/sliders/views/SoftImageKnob.h"
#include "widgets/sliders/views/SoftKnob.h"
#include "widgets/sliders/views/TextSlider.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace slidertest;
using MoreSliderViewsTest = SliderFixture;

TEST_F(MoreSliderViewsTest, TheThumbOfASlidingKnobSitsByItsPosition)
{
    ASSERT_TRUE(BuildText(R"(<slidingknob title="S" param="Volume" w="60" h="60"/>
                             <slidingknob title="L" param="Volume" w="60" h="60" thumb-position="left"/>
                             <slidingknob title="C" param="Volume" w="60" h="60" thumb-position="centered"/>)"))
        << mModel->GetBuildError();
    const float l = 0.15707964f / (2.0f * 2.670354f);
    struct Case
    {
        const char* mKnob;
        float mValue;
        float mStart;
    };
    for (const Case c : {Case{"S", 0.5f, 0.5f - 0.5f * l}, Case{"S", 0.0f, 0.0f}, Case{"S", 1.0f, 1.0f - l},
                         Case{"L", 0.5f, 0.5f - l}, Case{"C", 0.0f, -l / 2.0f}})
    {
        const auto [start, length] = Built<lib::SlidingKnob>(c.mKnob).ThumbSpan(c.mValue);
        EXPECT_NEAR(start, c.mStart, 1e-5f) << c.mKnob << " " << c.mValue;
        EXPECT_NEAR(length, l, 1e-6f);
    }
    EXPECT_NEAR(l, 0.0294f, 1e-4f);

    for (const auto& [attributes, text] :
         {std::pair{R"(thumb-position="Centered")", "S: thumb-position unknown: 'Centered'."},
          std::pair{R"(bipolar="1")", "S: SlidingKnob can't be bipolar."}})
    {
        EXPECT_FALSE(BuildText(std::string(R"(<slidingknob title="S" param="Volume" )") + attributes + "/>"));
        EXPECT_NE(mModel->GetBuildError().find(text), std::string::npos) << mModel->GetBuildError();
    }
}

TEST_F(MoreSliderViewsTest, TheCurveBendsTowardItsCornersAndRisingReversesTheDrag)
{
    ASSERT_TRUE(BuildText(R"(<curveslopeslider title="R" param="Volume" w="100" h="60" reverse="0"/>
                             <curveslopeslider title="F" param="Pan" w="100" h="60" rising="0" reverse="1"/>)"))
        << mModel->GetBuildError();
    lib::CurveSlopeSlider& rising = Built<lib::CurveSlopeSlider>("R");
    lib::CurveSlopeSlider& falling = Built<lib::CurveSlopeSlider>("F");
    EXPECT_EQ(rising.GetSquare(), juce::Rectangle<float>(26.0f, 6.0f, 48.0f, 48.0f));
    EXPECT_TRUE(rising.mReverse);
    EXPECT_FALSE(falling.mReverse);
    struct Case
    {
        lib::CurveSlopeSlider* mSlider;
        float mValue;
        juce::Point<float> mControl;
    };
    for (const Case c :
         {Case{&rising, 0.0f, {26.0f, 6.0f}}, Case{&rising, 1.0f, {74.0f, 54.0f}}, Case{&rising, 0.5f, {50.0f, 30.0f}},
          Case{&falling, 0.0f, {26.0f, 54.0f}}, Case{&falling, 1.0f, {74.0f, 6.0f}}})
    {
        dynamic_cast<ModelController&>(c.mSlider->Controller(-1)).Change(c.mValue);
        EXPECT_EQ(c.mSlider->GetControlPoint(), c.mControl) << c.mSlider->GetName() << " " << c.mValue;
    }
}

class GlyphTest : public SliderFixture
{
protected:
    void SetUp() override
    {
        const std::string folder = testsupport::FreshScratchFolder("glyphs");
        std::vector<imagestest::Frame> frames;
        for (juce::uint32 index = 0; index < 13; ++index)
            frames.push_back({8, 12, 0xFF000000u | (index + 1) << 16});
        ASSERT_TRUE(imagestest::MakeStrip(folder, "glyph", frames, folder + "/digits.qstr"));
        Quilvane::Resources::GetInstance()->SetResourcesFolder(folder + "/");
        ASSERT_TRUE(BuildText(R"(<imagetextslider title="D" param="Gain" image="digits.qstr" w="60" h="12"/>
                                 <imagetextslider title="Five" param="Gain" image="digits.qstr" nb-digits="5"/>
                                 <imagetextslider title="U" param="Gain" image="digits.qstr" signed-digits="0"/>)",
                              "", folder))
            << mModel->GetBuildError();
    }
};

TEST_F(GlyphTest, ValuesAreWrittenWithDigitGlyphsAndAPoint)
{
    constexpr int kBlank = lib::ImageTextSlider::kBlankFrame;
    constexpr int kMinus = lib::ImageTextSlider::kMinusFrame;
    struct Case
    {
        const char* mSlider;
        double mValue;
        std::vector<int> mFrames;
        int mPoint;
    };
    // Digit d is frame d + 1.
    for (const Case& c :
         {Case{"D", 5.0, {kBlank, 6, 1}, 2}, Case{"D", -2.5, {kMinus, 3, 6}, 2},
          Case{"Five", 0.0, {kBlank, kBlank, kMinus, kBlank, kBlank}, -1}, Case{"U", 123.4, {2, 3, 4}, -1}})
    {
        const lib::ImageTextSlider::GlyphRow row = Built<lib::ImageTextSlider>(c.mSlider).GlyphsOf(c.mValue, nullptr);
        EXPECT_EQ(row.mFrames, c.mFrames) << c.mSlider << " " << c.mValue;
        EXPECT_EQ(row.mPointIndex, c.mPoint) << c.mSlider << " " << c.mValue;
    }
    // The glyphs are painted from the strip: 0.5 is a blank, "0", "5" with
    // the point between the last two places (frame f is coloured f << 16).
    lib::ImageTextSlider& digits = Built<lib::ImageTextSlider>("D");
    dynamic_cast<ModelController&>(digits.Controller(-1)).Change(0.5f);
    const juce::Image snapshot = digits.createComponentSnapshot(digits.getLocalBounds(), true, 1.0f);
    const auto frameAt = [&](int x) { return static_cast<int>((snapshot.getPixelAt(x, 6).getARGB() >> 16) & 0xFF); };
    EXPECT_EQ(frameAt(8), kBlank);
    EXPECT_EQ(frameAt(29), 1);
    EXPECT_EQ(frameAt(38), lib::ImageTextSlider::kPointFrame);
    EXPECT_EQ(frameAt(51), 6);
}

TEST_F(MoreSliderViewsTest, ASoftImageKnobNeedsACentreImage)
{
    EXPECT_FALSE(BuildText(R"(<softimageknob title="K" param="Volume"/>)"));
    EXPECT_NE(mModel->GetBuildError().find("Can't find center-hover-image  for component K"), std::string::npos)
        << mModel->GetBuildError();
}

/** A slider that keeps its value in the base's field. */
class OwnValueSlider : public lib::IUncontrolledSlider
{
public:
    OwnValueSlider(bool bipolar) : IUncontrolledSlider("Own") { mBipolar = bipolar; }
    float GetValue() const override { return mValue; }
    void SetValue(float value) override { mValue = value; }
};

TEST_F(MoreSliderViewsTest, AnUncontrolledSliderDragsItsOwnValue)
{
    OwnValueSlider slider(false);
    slider.setBounds(0, 0, 20, 100);
    slider.SetValue(0.5f);
    const auto event = [&](float y) {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, y},
                                juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider,
                                juce::Time::getCurrentTime(), {10.0f, 50.0f}, juce::Time::getCurrentTime(), 1, true);
    };
    slider.mouseDrag(event(20.0f));
    EXPECT_FLOAT_EQ(slider.GetValue(), 0.5f) << "no drag without a press";
    slider.mouseDown(event(50.0f));
    slider.mouseDrag(event(20.0f));
    EXPECT_NEAR(slider.GetValue(), 0.8f, 1e-5f);
    slider.mouseDrag(event(-30.0f));
    EXPECT_FLOAT_EQ(slider.GetValue(), 1.0f);
    slider.mouseDrag(event(-29.0f));
    EXPECT_NEAR(slider.GetValue(), 0.99f, 1e-5f) << "a pixel back lowers the value at once";
    slider.mouseUp(event(-29.0f));

    OwnValueSlider bipolar(true);
    bipolar.setBounds(0, 0, 20, 100);
    slider.mouseDown(event(0.0f));
    bipolar.mouseDown(event(0.0f));
    bipolar.mouseDrag(event(300.0f));
    EXPECT_FLOAT_EQ(bipolar.GetValue(), -1.0f);
}
TEST_F(MoreSliderViewsTest, FeaturesPaintSpansMarkersAndRangesInTheBarsStyle)
{
    ASSERT_TRUE(BuildText(R"(<softbar title="B" param="Volume" horizontal="1" w="200" h="20" marker-size="4"/>
                             <softbar title="G" param="Volume" horizontal="1" w="200" h="20" span-gap="8"/>)"))
        << mModel->GetBuildError();
    lib::SoftBar& bar = Built<lib::SoftBar>("B");
    const juce::Colour red(0xFFFF0000u);
    const juce::Colour none(0x00000000u);
    const auto paint = [](lib::SoftBar& target, auto draw) {
        juce::Image image(juce::Image::ARGB, target.getWidth(), target.getHeight(), true);
        juce::Graphics g(image);
        draw(g);
        return image;
    };
    const auto lit = [](const juce::Image& image, int x) { return image.getPixelAt(x, 10).getAlpha() != 0; };

    // A span from 0.25 over 0.5 of the range.
    juce::Image span = paint(bar, [&](juce::Graphics& g) { bar.DrawValueSpan(g, red, none, false, 0.25f, 0.5f); });
    EXPECT_FALSE(lit(span, 45));
    EXPECT_TRUE(lit(span, 55));
    EXPECT_TRUE(lit(span, 145));
    EXPECT_FALSE(lit(span, 155));
    // Mirrored, the other side of the start is painted too.
    span = paint(bar, [&](juce::Graphics& g) { bar.DrawValueSpan(g, red, none, true, 0.5f, 0.25f); });
    EXPECT_TRUE(lit(span, 60));
    // No length and no gap: only a marker of its size at the start.
    span = paint(bar, [&](juce::Graphics& g) { bar.DrawValueSpan(g, red, none, false, 0.5f, 0.0f); });
    EXPECT_TRUE(lit(span, 99));
    EXPECT_FALSE(lit(span, 104));
    lib::SoftBar& gapped = Built<lib::SoftBar>("G");
    span = paint(gapped, [&](juce::Graphics& g) { gapped.DrawValueSpan(g, red, none, false, 0.5f, 0.0f); });
    for (int x = 0; x < 200; x += 10)
        EXPECT_FALSE(lit(span, x)) << x;

    // A marker at 1 sits flush with the right end; positions beyond are clamped.
    EXPECT_EQ(bar.GetMarkerRect(1.0f), juce::Rectangle<float>(196.0f, 0.0f, 4.0f, 20.0f));
    EXPECT_EQ(bar.GetMarkerRect(1.7f), bar.GetMarkerRect(1.0f));
    EXPECT_EQ(bar.GetMarkerRect(-1.0f).getX(), 0.0f);

    // A range is an outline: its edges are painted, its inside is not.
    const juce::Image range = paint(bar, [&](juce::Graphics& g) { bar.DrawValueRange(g, red, none, 0, 0.25f, 0.75f); });
    EXPECT_NE(range.getPixelAt(50, 10).getAlpha(), 0);
    EXPECT_EQ(range.getPixelAt(100, 10).getAlpha(), 0);
    EXPECT_NE(range.getPixelAt(100, 0).getAlpha(), 0);
}

TEST_F(MoreSliderViewsTest, TheKnobsGeometryHitAreaAndCentreZone)
{
    ASSERT_TRUE(BuildText(R"(<softknob title="K" param="Volume" w="100" h="100" hittest-radius="0.5"/>
                             <softknob title="W" param="Volume" w="100" h="60"/>
                             <softknob title="C" param="Volume" w="100" h="100" center-color="FF404040"/>)"))
        << mModel->GetBuildError();
    lib::SoftKnob& knob = Built<lib::SoftKnob>("K");
    EXPECT_TRUE(knob.hitTest(50, 75));
    for (const int y : {76, 90, 100})
        EXPECT_FALSE(knob.hitTest(50, y)) << y;
    EXPECT_EQ(knob.GetPositionForValue(1.7f, 10.0f, 0.0f), knob.GetPositionForValue(1.0f, 10.0f, 0.0f));
    EXPECT_EQ(knob.GetPositionForValue(-0.5f, 10.0f, 0.0f), knob.GetPositionForValue(0.0f, 10.0f, 0.0f));
    knob.setInterceptsMouseClicks(false, false);
    EXPECT_FALSE(knob.hitTest(50, 50));

    // A knob 100 by 60 has a half size of 30: the ring spans radii 18 to 30.
    lib::SoftKnob& wide = Built<lib::SoftKnob>("W");
    EXPECT_FLOAT_EQ(wide.HalfSize(), 30.0f);
    EXPECT_FLOAT_EQ(wide.HalfSize() * wide.EffectiveRadius() * (1.0f - wide.EffectiveRingThickness()), 18.0f);
    // Without a centre colour the mouse zone never splits and features keep the mouse.
    EXPECT_TRUE(wide.FeaturesHandleMouse());
    EXPECT_EQ(wide.GetHoverZone(), 2);
    // A centre colour gives the default centre of 0.94 - 0.4 of the ring radius.
    EXPECT_FLOAT_EQ(Built<lib::SoftKnob>("C").EffectiveCenterSize(), 0.54f);
}

TEST_F(MoreSliderViewsTest, ADiscreteRingIsDrawnAsDotsUpToTheValue)
{
    ASSERT_TRUE(BuildText(R"(<softknob title="D" param="Volume" w="100" h="100" radius="0.8" ring-discrete="1"
                                       ring-discrete-nb-values="5" fg-color="FF00FF00" bg-color="FF0000FF"/>)"))
        << mModel->GetBuildError();
    lib::SoftKnob& knob = Built<lib::SoftKnob>("D");
    dynamic_cast<ModelController&>(knob.Controller(-1)).Change(0.5f);
    const auto at = [&knob](float value) {
        const float angle = knob.AngleOf(value);
        return PixelOf(knob, {50.0f + 40.0f * std::sin(angle), 50.0f - 40.0f * std::cos(angle)});
    };
    EXPECT_EQ(at(0.0f), juce::Colour(0xFF00FF00u));
    EXPECT_EQ(at(0.5f), juce::Colour(0xFF00FF00u));
    EXPECT_EQ(at(0.75f), juce::Colour(0xFF0000FFu)) << "a dot past the value shows the ring's colour";
    EXPECT_EQ(at(0.125f).getAlpha(), 0) << "nothing between the dots";
}

TEST_F(MoreSliderViewsTest, TextSliderTextsForValuesNamesAndPositions)
{
    ASSERT_TRUE(BuildText(R"(<textslider title="F" param="Volume" text-for-value="0;Off" text-for-value="1;Full"
                                         precision-displayed="2"/>
                             <textslider title="P" param="Volume" display-mapping="0" precision-displayed="1"
                                         text-prefix="at "/>
                             <textslider title="N" param="Steps"/>)"))
        << mModel->GetBuildError();
    lib::TextSlider& fixed = Built<lib::TextSlider>("F");
    auto& volume = dynamic_cast<ModelController&>(fixed.Controller(-1));
    for (const auto& [value, text] : {std::pair{0.0f, "Off"}, std::pair{1.0f, "Full"}, std::pair{0.5f, "0.50"}})
    {
        volume.Change(value);
        EXPECT_EQ(fixed.GetText(), text) << value;
    }
    lib::TextSlider& position = Built<lib::TextSlider>("P");
    dynamic_cast<ModelController&>(position.Controller(-1)).Change(0.25f);
    EXPECT_EQ(position.GetText(), "at 0.2");
    lib::TextSlider& names = Built<lib::TextSlider>("N");
    dynamic_cast<ModelController&>(names.Controller(-1)).Change(0.5f);
    EXPECT_EQ(names.GetText(), "v4");

    EXPECT_FALSE(BuildText(R"(<textslider title="B" param="Volume" text-for-value="0.5"/>)"));
    EXPECT_NE(mModel->GetBuildError().find("text-for-value attribute malformed in B. Should be 'value_in_float;text'."),
              std::string::npos)
        << mModel->GetBuildError();
}

class JoystickTest : public SliderFixture
{
protected:
    void SetUp() override
    {
        mFolder = testsupport::FreshScratchFolder("joystick");
        std::vector<imagestest::Frame> frames;
        for (juce::uint32 index = 0; index < 16; ++index)
            frames.push_back({4, 4, 0xFF000000u | (index + 1) << 16});
        ASSERT_TRUE(imagestest::MakeStrip(mFolder, "cell", frames, mFolder + "/ball_16.qstr"));
        Quilvane::Resources::GetInstance()->SetResourcesFolder(mFolder + "/");
        ASSERT_TRUE(BuildText(R"(<joystick title="J" param="Volume" w="40" h="40" image="ball_16.qstr">
                                   <multiple_params param="Pan"/></joystick>
                                 <joystick title="R" param="Volume" w="40" h="40" image="ball_16.qstr" rotate="1">
                                   <multiple_params param="Pan"/></joystick>)",
                              "", mFolder))
            << mModel->GetBuildError();
    }
    juce::MouseEvent Event(lib::Joystick& joystick, juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        mTime += 20;
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                mods.withFlags(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                &joystick, &joystick, juce::Time(mTime), {20.0f, 20.0f}, juce::Time(mTime), 1,
                                at != juce::Point<float>(20.0f, 20.0f));
    }
    ModelController& X(lib::Joystick& joystick)
    {
        return dynamic_cast<ModelController&>(*joystick.GetParamController(0));
    }
    ModelController& Y(lib::Joystick& joystick)
    {
        return dynamic_cast<ModelController&>(*joystick.GetParamController(1));
    }

    std::string mFolder;
};

TEST_F(JoystickTest, TheFrameIsTheGridCellOfBothValues)
{
    lib::Joystick& plain = Built<lib::Joystick>("J");
    lib::Joystick& rotated = Built<lib::Joystick>("R");
    struct Case
    {
        lib::Joystick* mJoystick;
        float mX;
        float mY;
        int mFrame;
    };
    // A 4 x 4 grid, rows counted from the top.
    for (const Case c : {Case{&plain, 0.0f, 1.0f, 1}, Case{&plain, 1.0f, 0.0f, 16}, Case{&plain, 0.5f, 0.5f, 11},
                         Case{&rotated, 0.5f, 0.5f, 11}, Case{&rotated, 1.0f, 0.0f, 3}})
    {
        X(*c.mJoystick).Change(c.mX);
        Y(*c.mJoystick).Change(c.mY);
        EXPECT_EQ(c.mJoystick->GetImageFrame(), c.mFrame) << c.mJoystick->GetName() << " " << c.mX << "," << c.mY;
        const juce::Image shot = c.mJoystick->createComponentSnapshot(c.mJoystick->getLocalBounds(), true, 1.0f);
        EXPECT_EQ(static_cast<int>((shot.getPixelAt(20, 20).getARGB() >> 16) & 0xFF), c.mFrame);
    }
}

TEST_F(JoystickTest, ADragEditsBothParametersInOneGestureEach)
{
    lib::Joystick& joystick = Built<lib::Joystick>("J");
    const juce::Point<float> centre(20.0f, 20.0f);
    X(joystick).Change(0.0f);
    Y(joystick).Change(0.5f);
    mCalls.clear();
    joystick.mouseDown(Event(joystick, centre));
    joystick.mouseDrag(Event(joystick, centre.translated(125.0f, -50.0f)));
    joystick.mouseDrag(Event(joystick, centre.translated(250.0f, -50.0f)));
    joystick.mouseUp(Event(joystick, centre.translated(250.0f, -50.0f)));
    EXPECT_FLOAT_EQ(X(joystick).mValue, 1.0f);
    EXPECT_FLOAT_EQ(Y(joystick).mValue, 0.7f);
    for (unsigned id : {kVolume, kPan})
    {
        EXPECT_EQ(Count(id, "begin"), 1);
        EXPECT_EQ(Count(id, "end"), 1);
        EXPECT_EQ(Count(id, "set"), 0);
    }

    // With ctrl, 4000 pixels span the range.
    X(joystick).Change(0.0f);
    joystick.mouseDown(Event(joystick, centre, juce::ModifierKeys::ctrlModifier));
    joystick.mouseDrag(Event(joystick, centre.translated(400.0f, 0.0f), juce::ModifierKeys::ctrlModifier));
    joystick.mouseUp(Event(joystick, centre.translated(400.0f, 0.0f)));
    EXPECT_NEAR(X(joystick).mValue, 0.1f, 1e-5f);

    // Turned by 45 degrees, straight up raises X and lowers Y.
    lib::Joystick& rotated = Built<lib::Joystick>("R");
    X(rotated).Change(0.5f);
    Y(rotated).Change(0.5f);
    rotated.mouseDown(Event(rotated, centre));
    rotated.mouseDrag(Event(rotated, centre.translated(0.0f, -25.0f)));
    rotated.mouseUp(Event(rotated, centre.translated(0.0f, -25.0f)));
    EXPECT_GT(X(rotated).mValue, 0.5f);
    EXPECT_LT(Y(rotated).mValue, 0.5f);
}

TEST_F(JoystickTest, ADoubleClickCentresBothAndCtrlKeepsThem)
{
    lib::Joystick& joystick = Built<lib::Joystick>("J");
    X(joystick).Change(0.9f);
    Y(joystick).Change(0.1f);
    joystick.mouseDoubleClick(Event(joystick, {20.0f, 20.0f}, juce::ModifierKeys::ctrlModifier));
    EXPECT_FLOAT_EQ(X(joystick).mValue, 0.9f);
    joystick.mouseDoubleClick(Event(joystick, {20.0f, 20.0f}));
    EXPECT_FLOAT_EQ(X(joystick).mValue, 0.5f);
    EXPECT_FLOAT_EQ(Y(joystick).mValue, 0.5f);

    EXPECT_FALSE(
        BuildText(R"(<joystick title="B" param="Volume" image="ball.png"><multiple_params param="Pan"/></joystick>)"));
    EXPECT_NE(mModel->GetBuildError().find("Attribute (image-nb) required not defined"), std::string::npos)
        << mModel->GetBuildError();
}
TEST_F(MoreSliderViewsTest, TheSoftKnobsCentreHasItsShadowOutlineGradientAndNoise)
{
    const std::string folder = testsupport::FreshScratchFolder("softknob-centre");
    ASSERT_TRUE(imagestest::WritePng(folder + "/noise.png", {200, 200, 0xFFFF0000u}));
    ASSERT_TRUE(BuildText(R"(<softknob title="Shadowed" param="Volume" x="0" y="0" w="100" h="100" center-size="0.5"
            center-color="FF0000FF" center-outline="0.1" center-outline-gradient="0" center-outline-color="FFFFFF00"
            center-shadow="1" shadow-color="FF000000" center-shadow-size="4"/>
        <softknob title="Graded" param="Volume" x="100" y="0" w="100" h="100" center-size="0.5"
            center-color="FFFFFFFF" center-gradient="1" center-gradient-color="0.0,FFFF0000;1.0,FF0000FF"/>
        <softknob title="Noisy" param="Volume" x="200" y="0" w="100" h="100" center-size="0.5"
            center-color="FF0000FF" center-noise="1" center-noise-texture="noise.png"/>)",
                          "", folder))
        << mModel->GetBuildError();
    // The disc has a radius of 25 around (50, 50); the ring has no colour.
    auto& shadowed = Built<lib::SoftKnob>("Shadowed");
    EXPECT_EQ(PixelOf(shadowed, {50.0f, 50.0f}), juce::Colour(0xFF0000FFu));
    const juce::Colour outline = PixelOf(shadowed, {50.0f, 25.0f});
    EXPECT_GT(outline.getRed(), 200);
    EXPECT_GT(outline.getGreen(), 200);
    EXPECT_LT(outline.getBlue(), 60);
    // The shadow falls towards the offset (down and to the right).
    const float d = 28.0f / std::sqrt(2.0f);
    EXPECT_GT(PixelOf(shadowed, {50.0f + d, 50.0f + d}).getAlpha(),
              PixelOf(shadowed, {50.0f - d, 50.0f - d}).getAlpha());
    EXPECT_GT(PixelOf(shadowed, {50.0f + d, 50.0f + d}).getAlpha(), 0);

    auto& graded = Built<lib::SoftKnob>("Graded");
    const juce::Colour top = PixelOf(graded, {50.0f, 30.0f});
    const juce::Colour bottom = PixelOf(graded, {50.0f, 70.0f});
    EXPECT_GT(top.getRed(), top.getBlue());
    EXPECT_GT(bottom.getBlue(), bottom.getRed());

    const juce::Colour noisy = PixelOf(Built<lib::SoftKnob>("Noisy"), {50.0f, 50.0f});
    EXPECT_EQ(noisy, juce::Colour(0xFFFF0000u));
}

TEST_F(MoreSliderViewsTest, TheSoftKnobsThreeDimensionalOutlineFadesAtAQuarterOfTheSweep)
{
    ASSERT_TRUE(BuildText(R"(<softknob title="Knob" param="Volume" x="0" y="0" w="100" h="100" bg-color="FF202020"
            ring-outline-thickness="0.05" ring-outline-3D="1" ring-outline-color="FFFF0000"/>)"))
        << mModel->GetBuildError();
    auto& knob = Built<lib::SoftKnob>("Knob");
    // The lit band lies along the ring's inner edge, radii 27.5..30.
    const auto at = [&knob](float value) {
        const float angle = knob.AngleOf(value);
        return juce::Point<float>(50.0f + 28.75f * std::sin(angle), 50.0f - 28.75f * std::cos(angle));
    };
    const juce::Colour middle = PixelOf(knob, at(0.5f));
    EXPECT_GT(middle.getRed(), 200);
    EXPECT_LT(middle.getGreen(), 60);
    const juce::Colour quarter = PixelOf(knob, at(0.25f));
    EXPECT_LT(quarter.getAlpha(), 60);
    // The ring itself is unchanged.
    EXPECT_EQ(PixelOf(knob, {50.0f, 50.0f - 40.0f}), juce::Colour(0xFF202020u));
}

TEST_F(MoreSliderViewsTest, TheSoftKnobsMapReachesItsCentreOutlinesAndShadow)
{
    ASSERT_TRUE(BuildText(R"(<softknob title="Knob" param="Volume" w="100" h="100" center-outer-outline="0.2"
            center-shadow="1"/>)"))
        << mModel->GetBuildError();
    auto& knob = Built<lib::SoftKnob>("Knob");
    const auto& map = knob.GetAttributesMap();
    EXPECT_FLOAT_EQ(map.FindAttribute("center-outer-outline").mGetter(knob).ToFloat(), 0.2f);
    EXPECT_FLOAT_EQ(map.FindAttribute("center-outer-outline-contrast").mDefault.ToFloat(), 0.1f);
    EXPECT_TRUE(map.FindAttribute("center-outline-gradient").mDefault.ToBool());
    EXPECT_FALSE(map.FindAttribute("center-extra-outline-gradient").mDefault.ToBool());
    map.FindAttribute("center-extra-outline-color")
        .mSetter(knob, ui::AttributeValue(ui::AttributeValue::Colour{0xFF112233u}));
    EXPECT_EQ(map.FindAttribute("center-extra-outline-color").mGetter(knob).ToColour(), 0xFF112233u);
    EXPECT_TRUE(map.FindAttribute("center-shadow").mGetter(knob).ToBool());
    EXPECT_EQ(map.FindAttribute("center-position").mDefault.ToInt(), 2);
}

TEST_F(MoreSliderViewsTest, TheSoftKnobsRingCastsItsDropShadowBelowItself)
{
    ASSERT_TRUE(BuildText(R"(<softknob title="Shadowed" param="Volume" x="0" y="0" w="100" h="100" radius="0.8"
            bg-color="FF202020" ring-drop-shadow="1" ring-drop-shadow-color="FF000000" ring-drop-shadow-radius="3"
            ring-drop-shadow-offset="0,4"/>
        <softknob title="Plain" param="Volume" x="100" y="0" w="100" h="100" radius="0.8" bg-color="FF202020"/>)"))
        << mModel->GetBuildError();
    // The ring covers radii 24..40 around (50, 50).
    auto& shadowed = Built<lib::SoftKnob>("Shadowed");
    auto& plain = Built<lib::SoftKnob>("Plain");
    EXPECT_EQ(PixelOf(shadowed, {18.0f, 50.0f}), juce::Colour(0xFF202020u));
    EXPECT_GT(PixelOf(shadowed, {8.0f, 53.0f}).getAlpha(), 0);
    EXPECT_EQ(PixelOf(plain, {8.0f, 53.0f}).getAlpha(), 0);
    EXPECT_FALSE(BuildText(R"(<softknob title="Bad" param="Volume" w="100" h="100" ring-drop-shadow-position="x"/>)"));
    EXPECT_NE(mModel->GetBuildError().find("softknob: unknown ring shadow position : 'x'"), std::string::npos)
        << mModel->GetBuildError();
}

TEST_F(MoreSliderViewsTest, ASoftBarWithAGradientButNoColoursFadesFromItsFullEnd)
{
    ASSERT_TRUE(BuildText(R"(<softbar title="Bar" param="Volume" horizontal="1" x="0" y="0" w="100" h="20"
            fg-color="FF20C020" fg-gradient="true"/>)"))
        << mModel->GetBuildError();
    mModel->Controller(kVolume).Change(1.0f);
    auto& bar = Built<lib::SoftBar>("Bar");
    const juce::Colour full = PixelOf(bar, {97.0f, 10.0f});
    const juce::Colour start = PixelOf(bar, {2.0f, 10.0f});
    EXPECT_GT(full.getAlpha(), 230);
    EXPECT_GT(full.getGreen(), 170);
    EXPECT_LT(start.getAlpha(), 30);
}

TEST_F(MoreSliderViewsTest, AnUnknownCentrePositionFailsTheBuild)
{
    EXPECT_FALSE(BuildText(R"(<softknob title="Knob" param="Volume" w="100" h="100" center-position="above"/>)"));
    EXPECT_NE(mModel->GetBuildError().find("softknob: unknown center-shadow-position : 'above'"), std::string::npos)
        << mModel->GetBuildError();
}
TEST_F(MoreSliderViewsTest, TheSoftBarsShadowsFollowTheirLayerAndItsGradientColoursCanChange)
{
    ASSERT_TRUE(BuildText(R"(<softbar title="Bar" param="Volume" horizontal="1" x="0" y="0" w="100" h="30"
            inner-height="10" fg-color="FF20C020" bar-drop-shadow="1" bar-drop-shadow-color="FF000000"
            bar-drop-shadow-radius="3" bar-drop-shadow-offset="0,4" bar-drop-shadow-position="foreground"/>
        <softbar title="Plain" param="Volume" horizontal="1" x="0" y="40" w="100" h="30" inner-height="10"
            fg-color="FF20C020"/>)"))
        << mModel->GetBuildError();
    mModel->Controller(kVolume).Change(0.5f);
    auto& bar = Built<lib::SoftBar>("Bar");
    auto& plain = Built<lib::SoftBar>("Plain");
    // The bar fills 10..20 of the height over the left half; its shadow falls below it.
    EXPECT_EQ(PixelOf(bar, {25.0f, 15.0f}), juce::Colour(0xFF20C020u));
    EXPECT_GT(PixelOf(bar, {25.0f, 22.0f}).getAlpha(), 40);
    EXPECT_EQ(PixelOf(bar, {75.0f, 22.0f}).getAlpha(), 0);
    EXPECT_EQ(PixelOf(plain, {25.0f, 22.0f}).getAlpha(), 0);
    // The map reaches the shadows: without its radius the drop shadow is gone.
    const auto& map = bar.GetAttributesMap();
    EXPECT_FLOAT_EQ(map.FindAttribute("bar-drop-shadow-radius").mGetter(bar).ToFloat(), 3.0f);
    EXPECT_EQ(map.FindAttribute("bar-drop-shadow-position").mGetter(bar).ToInt(), 1);
    map.FindAttribute("bar-drop-shadow-radius").mSetter(bar, ui::AttributeValue(0.0f));
    EXPECT_EQ(PixelOf(bar, {25.0f, 22.0f}).getAlpha(), 0);

    bar.SetForegroundGradientColor("0.0,FFFF0000;1.0,FF0000FF");
    const auto& stops = bar.GetDrawable().GetForeground().GetGradient().mStops;
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[1].colour, juce::Colour(0xFF0000FFu));
    bar.SetForegroundGradientColor("0.0,nocolour");
    EXPECT_EQ(bar.GetDrawable().GetForeground().GetGradient().mStops.size(), 2u);
    EXPECT_FALSE(mLog.LinesWith("Error on parsing gradient color 0.0,nocolour").empty());

    EXPECT_FALSE(BuildText(R"(<softbar title="Bad" param="Volume" w="100" h="30" bar-inner-shadow-position="top"/>)"));
    EXPECT_NE(mModel->GetBuildError().find("softbar: unknown shadow position : 'top'"), std::string::npos)
        << mModel->GetBuildError();
}
} // namespace
