// The slider base and its views built from GUI XML and driven through a
// window as the toolkit delivers pointer events: a drag is one host gesture
// whose value moves by the pixels times the sensitivity, a double-click
// resets, the wheel steps; the views paint the value where it belongs; the
// text slider shows mapped values and writes typed ones.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "../Images/ImagesTestSupport.h"
#include "SliderFixture.h"

#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/views/ImageSlider.h"
#include "widgets/sliders/views/SoftBar.h"
#include "widgets/sliders/views/SoftKnob.h"
#include "widgets/sliders/views/TextSlider.h"

#include "CException.h"
#include "LinearPotardMapping.h"
#include "ScratchFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace slidertest;
using SliderViewsTest = SliderFixture;

TEST_F(SliderViewsTest, ADragMovesTheValueByThePixelsTimesTheSensitivityInOneGesture)
{
    BuildViews();
    juce::ComponentPeer& peer = ShowInWindow();
    struct Case
    {
        const char* mName;
        float mUp;
        float mExpected;
    };
    // From the default 0.25: 50 px at 0.004 and at 0.01 per pixel, and 50 px down.
    for (const Case c : {Case{"Knob", 50.0f, 0.45f}, Case{"FastKnob", 50.0f, 0.75f}, Case{"Knob", -50.0f, 0.05f}})
    {
        lib::SoftKnob& knob = Built<lib::SoftKnob>(c.mName);
        auto& model = dynamic_cast<ModelController&>(knob.Controller(-1));
        model.Change(0.25f);
        mCalls.clear();
        DragUp(peer, knob, c.mUp);
        EXPECT_EQ(Count(kVolume, "begin"), 1) << c.mName;
        EXPECT_EQ(Count(kVolume, "end"), 1) << c.mName;
        EXPECT_EQ(Count(kVolume, "set"), 0) << c.mName;
        ASSERT_FALSE(Kinds(kVolume).empty());
        EXPECT_EQ(Kinds(kVolume).front(), "begin");
        EXPECT_EQ(Kinds(kVolume).back(), "end");
        EXPECT_NEAR(model.mValue, c.mExpected, 1e-4f) << c.mName;
        EXPECT_NEAR(knob.GetPaintedPosition(), c.mExpected, 1e-4f) << c.mName;
    }
}

TEST_F(SliderViewsTest, ADoubleClickResetsToTheDefault)
{
    BuildViews();
    juce::ComponentPeer& peer = ShowInWindow();
    ModelController& volume = mModel->Controller(kVolume);
    volume.Change(0.8f);
    const juce::Point<float> centre = Built<lib::SoftKnob>("Knob").getBounds().getCentre().toFloat();
    for (int click = 0; click < 2; ++click)
    {
        Pointer(peer, centre, true);
        Pointer(peer, centre, false);
    }
    EXPECT_FLOAT_EQ(volume.mValue, 0.25f);
    EXPECT_EQ(Count(kVolume, "begin"), Count(kVolume, "end"));
}

TEST_F(SliderViewsTest, AReleaseGlidesBackToTheDefaultInTenSteps)
{
    BuildViews();
    juce::ComponentPeer& peer = ShowInWindow();
    lib::SoftKnob& spring = Built<lib::SoftKnob>("Spring");
    auto& model = dynamic_cast<ModelController&>(spring.Controller(-1));
    DragUp(peer, spring, 25.0f);
    EXPECT_NEAR(model.mValue, 0.35f, 1e-4f);
    const long before = Count(kVolume, "set");
    Pump(600);
    EXPECT_FLOAT_EQ(model.mValue, 0.25f);
    EXPECT_EQ(Count(kVolume, "set") - before, 10);
}

TEST_F(SliderViewsTest, TheWheelStepsAsTheSettingsSay)
{
    BuildViews();
    juce::ComponentPeer& peer = ShowInWindow();
    // A discrete wheel on a 9-value parameter moves one item (1/8) per notch.
    lib::SoftKnob& steps = Built<lib::SoftKnob>("Steps");
    const juce::Point<float> overSteps = steps.getBounds().getCentre().toFloat();
    Pointer(peer, overSteps, false);
    Wheel(peer, overSteps, 1.0f);
    EXPECT_FLOAT_EQ(mModel->Controller(kSteps).mValue, 0.125f);
    Wheel(peer, overSteps, 1.0f, true);
    EXPECT_FLOAT_EQ(mModel->Controller(kSteps).mValue, 0.125f) << "the same time stamp counts once";
    Wheel(peer, overSteps, 1.0f);
    EXPECT_FLOAT_EQ(mModel->Controller(kSteps).mValue, 0.25f);

    // A continuous wheel drags 20 px per unit of delta; the first step after
    // the pointer came in only restarts the drag.
    lib::SoftKnob& knob = Built<lib::SoftKnob>("Knob");
    ModelController& volume = mModel->Controller(kVolume);
    const juce::Point<float> overKnob = knob.getBounds().getCentre().toFloat();
    Pointer(peer, overKnob, false);
    Wheel(peer, overKnob, 0.5f);
    EXPECT_FLOAT_EQ(volume.mValue, 0.25f);
    Wheel(peer, overKnob, 0.5f);
    EXPECT_NEAR(volume.mValue, 0.25f + 10.0f * 0.004f, 1e-4f);
    Wheel(peer, overKnob, -1.0f);
    EXPECT_NEAR(volume.mValue, 0.25f - 10.0f * 0.004f, 1e-4f);
    EXPECT_EQ(Count(kVolume, "begin"), 0) << "wheel steps are single edits";

    // The bar does not use the wheel.
    const float pan = mModel->Controller(kPan).mValue;
    const juce::Point<float> overBar = Built<lib::SoftBar>("Bar").getBounds().getCentre().toFloat();
    Pointer(peer, overBar, false);
    Wheel(peer, overBar, 1.0f);
    Wheel(peer, overBar, 1.0f);
    EXPECT_FLOAT_EQ(mModel->Controller(kPan).mValue, pan);
}

TEST_F(SliderViewsTest, TheKnobsSpanRunsBetweenItsAnglesForZeroAndOne)
{
    BuildViews();
    lib::SoftKnob& knob = Built<lib::SoftKnob>("Knob");
    ModelController& volume = mModel->Controller(kVolume);
    const juce::Colour span(0xFF20C020u);
    const juce::Colour ring(0xFF202020u);
    // The ring covers radii 30..50 around (50, 50); sample its middle.
    const auto at = [](float angle) {
        return juce::Point<float>(50.0f + 40.0f * std::sin(angle), 50.0f - 40.0f * std::cos(angle));
    };
    EXPECT_FLOAT_EQ(knob.AngleOf(0.0f), -2.670354f);
    EXPECT_FLOAT_EQ(knob.AngleOf(1.0f), 2.670354f);
    volume.Change(1.0f);
    for (const float angle : {-2.6f, -1.0f, 0.0f, 1.0f, 2.6f})
        EXPECT_EQ(PixelOf(knob, at(angle)), span) << angle;
    EXPECT_EQ(PixelOf(knob, at(3.1f)).getAlpha(), 0) << "nothing below the ends";
    volume.Change(0.0f);
    for (const float angle : {-2.6f, 0.0f, 2.6f})
        EXPECT_EQ(PixelOf(knob, at(angle)), ring) << angle;
    volume.Change(0.5f);
    EXPECT_EQ(PixelOf(knob, at(-0.2f)), span);
    EXPECT_EQ(PixelOf(knob, at(0.2f)), ring);
}

TEST_F(SliderViewsTest, ABarAtOneHalfFillsHalfItsWidth)
{
    BuildViews();
    lib::SoftBar& bar = Built<lib::SoftBar>("Bar");
    mModel->Controller(kPan).Change(0.5f);
    const juce::Colour fill(0xFF2020C0u);
    const juce::Colour track(0xFF202020u);
    for (const float x : {2.0f, 50.0f, 98.0f})
        EXPECT_EQ(PixelOf(bar, {x, 10.0f}), fill) << x;
    for (const float x : {102.0f, 150.0f, 198.0f})
        EXPECT_EQ(PixelOf(bar, {x, 10.0f}), track) << x;
}

TEST_F(SliderViewsTest, ABarsTrackFillsItsInsideAsOneRectangle)
{
    // The track's inside is a plain rectangle; only its rounded rim is
    // filled as a path.
    struct CountingRenderer : juce::LowLevelGraphicsSoftwareRenderer
    {
        using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
        void fillRect(const juce::Rectangle<int>& r, bool replace) override
        {
            ++mRectangles;
            juce::LowLevelGraphicsSoftwareRenderer::fillRect(r, replace);
        }
        int mRectangles = 0;
    };
    BuildViews();
    lib::SoftBar& bar = Built<lib::SoftBar>("Bar");
    mModel->Controller(kPan).Change(0.5f);
    juce::Image image(juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true, juce::SoftwareImageType());
    CountingRenderer renderer(image);
    {
        juce::Graphics g(renderer);
        bar.paintEntireComponent(g, false);
    }
    EXPECT_GE(renderer.mRectangles, 1);
}

TEST_F(SliderViewsTest, TheTextSliderShowsTheMappedValueWithItsUnit)
{
    BuildViews();
    lib::TextSlider& gain = Built<lib::TextSlider>("Gain");
    struct Case
    {
        float mValue;
        const char* mText;
    };
    for (const Case c : {Case{0.75f, "12 dB"}, Case{0.0f, "-24 dB"}, Case{0.5f, "0 dB"}})
    {
        mModel->Controller(kGain).Change(c.mValue);
        EXPECT_EQ(gain.GetText(), c.mText);
    }
}

TEST_F(SliderViewsTest, ATypedValueIsWrittenThroughTheMappingAndTextThatIsNoNumberKeepsTheValue)
{
    BuildViews();
    juce::ComponentPeer& peer = ShowInWindow();
    lib::TextSlider& gain = Built<lib::TextSlider>("Gain");
    ModelController& model = mModel->Controller(kGain);
    const juce::Point<float> centre = gain.getBounds().getCentre().toFloat();
    const auto arm = [&] {
        mTime += 1000; // one click, never half of a double-click
        Pointer(peer, centre, true);
        Pointer(peer, centre, false);
        Pump(20);
    };
    // Keys go where the keyboard focus is, as the window delivers them.
    const auto press = [&](const juce::KeyPress& key) {
        juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
        (focused != nullptr ? focused : &gain)->keyPressed(key);
        Pump(10);
    };
    const auto type = [&](const std::string& text) {
        for (const char character : text)
            press(juce::KeyPress(character, juce::ModifierKeys(), character));
    };

    arm();
    ASSERT_TRUE(gain.IsArmed());
    type("3.5");
    EXPECT_TRUE(gain.IsEditing());
    EXPECT_EQ(gain.GetEditor().getText().toStdString(), "3.5");
    press(juce::KeyPress(juce::KeyPress::returnKey));
    Pump(20);
    EXPECT_FALSE(gain.IsEditing());
    EXPECT_NEAR(model.mValue, (3.5f + 24.0f) / 48.0f, 1e-5f);
    EXPECT_EQ(gain.GetText(), "4 dB");

    // Letters leave the editor closed and the value as it was.
    const float kept = model.mValue;
    arm();
    type("abc");
    EXPECT_FALSE(gain.IsEditing());
    EXPECT_FLOAT_EQ(model.mValue, kept);

    // A typed text without a number keeps the value and says so.
    arm();
    type("-");
    ASSERT_TRUE(gain.IsEditing());
    press(juce::KeyPress(juce::KeyPress::returnKey));
    Pump(20);
    EXPECT_FLOAT_EQ(model.mValue, kept);
    EXPECT_FALSE(mLog.LinesWith("'-' is not a number; the value is kept").empty());
    EXPECT_TRUE(mLog.LinesWith("Exception").empty());
}

TEST_F(SliderViewsTest, TheInPlaceEditorOpensAfterAPressHeldStillHoweverLong)
{
    const struct
    {
        const char* mWhat;
        int mHoldMs;
        float mAway;
        bool mOpens;
    } cases[] = {{"100 ms", 100, 0.0f, false},
                 {"200 ms", 200, 0.0f, true},
                 {"600 ms", 600, 0.0f, true},
                 {"3 s, 2 px off and back", 3000, 2.0f, true},
                 {"600 ms, 10 px away and back", 600, 10.0f, false}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(BuildText(R"(<textslider title="T" param="Gain" x="20" y="20" w="120" h="30"
                                     kbd-editable="1" show-text-editor-on-click="1"/>)"))
            << mModel->GetBuildError();
        juce::ComponentPeer& peer = ShowInWindow();
        lib::TextSlider& slider = Built<lib::TextSlider>("T");
        const juce::Point<float> at = slider.getBounds().getCentre().toFloat();
        HeldPress(peer, at, c.mHoldMs, c.mAway);
        EXPECT_EQ(slider.IsEditing(), c.mOpens) << c.mWhat;
    }
}

/** A knob whose mouse hook hands the slider a parameter it does not hold. */
class StrayKnob : public lib::SoftKnob
{
public:
    using SoftKnob::SoftKnob;
    bool HandleMouseEvent(int, const juce::MouseEvent&, int& paramId) override
    {
        paramId = 999;
        return false;
    }
};

TEST_F(SliderViewsTest, AParameterTheSliderDoesNotHoldIsCaughtAtTheWidgetBoundary)
{
    lib::ISliderAttribute settings;
    StrayKnob knob("Stray", settings, mModel.get(), {kVolume});
    knob.setBounds(0, 0, 60, 60);
    const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {30.0f, 30.0f},
                                 juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &knob, &knob,
                                 juce::Time::getCurrentTime(), {30.0f, 30.0f}, juce::Time::getCurrentTime(), 1, false);
    EXPECT_NO_THROW(knob.mouseDown(event));
    EXPECT_NO_THROW(knob.mouseDrag(event.withNewPosition(juce::Point<float>(30.0f, 10.0f))));
    EXPECT_NO_THROW(knob.mouseUp(event));
    EXPECT_NO_THROW(knob.mouseDoubleClick(event));
    EXPECT_TRUE(mCalls.empty());
    EXPECT_FALSE(mLog.LinesWith("does not have its IParameterController param_id 999").empty());
}

TEST_F(SliderViewsTest, AnImageSliderShowsFrameKAtTheValueKMinusOneQuarters)
{
    const std::string folder = testsupport::FreshScratchFolder("slider-strip");
    const std::vector<imagestest::Frame> frames = imagestest::FiveRedFrames();
    ASSERT_TRUE(imagestest::MakeStrip(folder, "frame", frames, folder + "/dial_5.qstr"));
    {
        std::ofstream xml(folder + "/strip.xml");
        xml << "<rootnode><components w=\"400\" h=\"300\">"
               "<imageslider title=\"Strip\" param=\"Pan\" image=\"dial_5.qstr\" x=\"0\" y=\"0\" w=\"20\" h=\"20\"/>"
               "</components></rootnode>";
    }
    Quilvane::Resources::GetInstance()->SetResourcesFolder(folder + "/");
    ASSERT_TRUE(BuildFile(folder + "/strip.xml")) << mModel->GetBuildError();
    lib::ImageSlider& strip = Built<lib::ImageSlider>("Strip");
    EXPECT_EQ(strip.GetFrameCount(), 5);
    for (int k = 1; k <= 5; ++k)
    {
        mModel->Controller(kPan).Change(static_cast<float>(k - 1) / 4.0f);
        EXPECT_EQ(strip.GetCurrentFrame(), k);
        EXPECT_EQ(PixelOf(strip, {10.0f, 10.0f}).getARGB(), frames[static_cast<std::size_t>(k - 1)].mArgb) << k;
    }
}

TEST_F(SliderViewsTest, FrameCountsComeFromTheStripsFileName)
{
    EXPECT_EQ(lib::ImageSlider::FrameCountFromName("knob_64.png"), 64);
    EXPECT_EQ(lib::ImageSlider::FrameCountFromName("dir/knob_5.qstr"), 5);
    EXPECT_EQ(lib::ImageSlider::FrameCountFromName("knob.png"), -1);
    EXPECT_EQ(lib::ImageSlider::FrameCountFromName("knob_x5.png"), -1);
}
} // namespace
