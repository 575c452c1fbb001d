// The first-generation sliders ("knob", "fader", "double_knob",
// "hoverable_knob") against the model's parameters: what a drag, a
// double-click, a release and a typed value write, how the styles paint and
// where the knobs accept presses.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "../Images/ImagesTestSupport.h"
#include "SliderFixture.h"

#include "widgets/sliders/DoubleSlider.h"
#include "widgets/sliders/HoverableSlider.h"
#include "widgets/sliders/Slider.h"

#include <string>
#include <vector>

namespace
{
using namespace slidertest;
using lib::DoubleSlider;
using lib::HoverableSlider;
using lib::Slider;

class FirstGenerationSliderTest : public SliderFixture
{
protected:
    /** The pointer at `position` with the given buttons and keys. */
    void Mouse(juce::ComponentPeer& peer, juce::Point<float> position, juce::ModifierKeys mods)
    {
        mTime += 20;
        // The toolkit takes the keys from its global state, the buttons from the event.
        juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
        peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, mods,
                              juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                              mTime);
    }
    /** Presses in the middle, drags `up` pixels in steps with `keys` held and releases. */
    void DragWith(juce::ComponentPeer& peer, juce::Component& widget, float up, int keys)
    {
        const juce::ModifierKeys down(juce::ModifierKeys::leftButtonModifier | keys);
        const juce::Point<float> start = widget.getBounds().getCentre().toFloat();
        Mouse(peer, start, down);
        for (int step = 1; step <= 5; ++step)
            Mouse(peer, start.translated(0.0f, -up * static_cast<float>(step) / 5.0f), down);
        Mouse(peer, start.translated(0.0f, -up), juce::ModifierKeys(keys));
    }
    ~FirstGenerationSliderTest() override { juce::ModifierKeys::currentModifiers = {}; }
    void DoubleClick(juce::ComponentPeer& peer, juce::Component& widget, int keys = 0)
    {
        // Far enough in time from an earlier press not to count with it.
        mTime += 2000;
        const juce::Point<float> at = widget.getBounds().getCentre().toFloat();
        for (int click = 0; click < 2; ++click)
        {
            Mouse(peer, at, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | keys));
            Mouse(peer, at, juce::ModifierKeys(keys));
        }
    }
};

TEST_F(FirstGenerationSliderTest, ADragMovesTheValueByThePixelsOverTheSensitivity)
{
    struct Case
    {
        const char* mAttributes;
        int mKeys;
        float mUp;
        float mChange;
    };
    // 250 pixels span the range; 4000 with ctrl; the component's height with
    // "follow-mouse"; twice the height for a discrete vertical fader.
    for (const Case c :
         {Case{"", 0, 50.0f, 50.0f / 250.0f}, Case{"", juce::ModifierKeys::ctrlModifier, 150.0f, 150.0f / 4000.0f},
          Case{"fine-tune=\"0\"", juce::ModifierKeys::ctrlModifier, 50.0f, 50.0f / 250.0f},
          Case{"follow-mouse=\"1\"", 0, 50.0f, 50.0f / 100.0f}})
    {
        ASSERT_TRUE(BuildText(std::string("<knob title=\"K\" param=\"Volume\" x=\"10\" y=\"150\" w=\"40\" h=\"100\" ") +
                              c.mAttributes + "/>"))
            << mModel->GetBuildError();
        juce::ComponentPeer& peer = ShowInWindow();
        Slider& knob = Built<Slider>("K");
        mModel->Controller(kVolume).Change(0.25f);
        mCalls.clear();
        DragWith(peer, knob, c.mUp, c.mKeys);
        EXPECT_NEAR(mModel->Controller(kVolume).mValue, 0.25f + c.mChange, 1e-4f) << c.mAttributes;
        EXPECT_EQ(Count(kVolume, "begin"), 1) << c.mAttributes;
        EXPECT_EQ(Count(kVolume, "end"), 1) << c.mAttributes;
        EXPECT_EQ(Kinds(kVolume).back(), "end");
        EXPECT_FALSE(knob.IsGestureOpen());
        mRoot->removeFromDesktop();
    }
}

TEST_F(FirstGenerationSliderTest, ThePressIsOfferedToTheParameterAndTheDragGoesOnWhateverItAnswers)
{
    ASSERT_TRUE(BuildText(R"(<knob title="K" param="Volume" x="10" y="150" w="40" h="100"/>)"))
        << mModel->GetBuildError();
    juce::ComponentPeer& peer = ShowInWindow();
    Slider& knob = Built<Slider>("K");
    auto& controller = mModel->Controller(kVolume);
    controller.Change(0.25f);
    controller.mTakesPresses = true;
    DragWith(peer, knob, 50.0f, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ(controller.mPresses, std::vector<bool>{true});
    EXPECT_GT(controller.mValue, 0.25f);
}

TEST_F(FirstGenerationSliderTest, ADiscreteFaderNeedsTwiceItsHeightAndWritesSteps)
{
    ASSERT_TRUE(BuildText("<fader title=\"F\" param=\"Five\" style=\"kVerticalFader\" x=\"10\" y=\"100\" w=\"20\" "
                          "h=\"50\"/>"))
        << mModel->GetBuildError();
    juce::ComponentPeer& peer = ShowInWindow();
    Slider& fader = Built<Slider>("F");
    EXPECT_EQ(fader.GetNbSteps(), 5);
    DragWith(peer, fader, 50.0f, 0);
    EXPECT_FLOAT_EQ(mModel->Controller(kFive).mValue, 0.5f);
}

TEST_F(FirstGenerationSliderTest, DiscreteValuesAreWrittenAsStepsInTheSlidersDirection)
{
    struct Case
    {
        const char* mReverse;
        float mGui;
        float mWritten;
    };
    for (const Case c : {Case{"0", 0.5f, 0.5f}, Case{"1", 0.5f, 0.5f}, Case{"1", 0.25f, 0.75f}, Case{"0", 0.99f, 1.0f}})
    {
        ASSERT_TRUE(BuildText(std::string("<knob title=\"K\" param=\"Five\" style-reverse=\"") + c.mReverse +
                              "\" x=\"0\" y=\"0\" w=\"20\" h=\"20\"/>"))
            << mModel->GetBuildError();
        Slider& knob = Built<Slider>("K");
        knob.SetGuiValue(c.mGui);
        EXPECT_FLOAT_EQ(mModel->Controller(kFive).mValue, c.mWritten) << c.mReverse << " " << c.mGui;
    }
}

TEST_F(FirstGenerationSliderTest, ADoubleClickResetsToTheDefaultAsOneEdit)
{
    ASSERT_TRUE(BuildText("<knob title=\"K\" param=\"Volume\" x=\"10\" y=\"100\" w=\"40\" h=\"40\"/>"))
        << mModel->GetBuildError();
    juce::ComponentPeer& peer = ShowInWindow();
    Slider& knob = Built<Slider>("K");
    mModel->Controller(kVolume).Change(0.9f);
    mCalls.clear();
    DoubleClick(peer, knob);
    EXPECT_FLOAT_EQ(mModel->Controller(kVolume).mValue, 0.25f);
    EXPECT_FALSE(knob.IsGestureOpen());
    EXPECT_EQ(Count(kVolume, "begin"), Count(kVolume, "end"));
}

TEST_F(FirstGenerationSliderTest, MappingPrecisionKeepsTheFineResidualWhileDragging)
{
    ASSERT_TRUE(BuildText("<knob title=\"K\" param=\"Volume\" mapping=\"linear\" mapping-min=\"0\" mapping-max=\"1\" "
                          "mapping-precision=\"1\" mapping-precision-finetune=\"3\" x=\"10\" y=\"100\" w=\"40\" "
                          "h=\"40\"/>"))
        << mModel->GetBuildError();
    juce::ComponentPeer& peer = ShowInWindow();
    Slider& knob = Built<Slider>("K");
    mModel->Controller(kVolume).Change(0.123f);
    DragWith(peer, knob, 25.0f, 0);
    EXPECT_NEAR(mModel->Controller(kVolume).mValue, 0.223f, 1e-4f);
    EXPECT_EQ(knob.GetValueText(-1), "0.223");
    // ctrl + double-click keeps the value at its coarse precision.
    DoubleClick(peer, knob, juce::ModifierKeys::ctrlModifier);
    EXPECT_NEAR(mModel->Controller(kVolume).mValue, 0.2f, 1e-4f);
}

TEST_F(FirstGenerationSliderTest, ACircularDragPastTheTopGoesOnFromTheBottom)
{
    ASSERT_TRUE(BuildText("<knob title=\"K\" param=\"Volume\" circular=\"1\" x=\"10\" y=\"100\" w=\"40\" h=\"40\"/>"))
        << mModel->GetBuildError();
    juce::ComponentPeer& peer = ShowInWindow();
    Slider& knob = Built<Slider>("K");
    mModel->Controller(kVolume).Change(0.9f);
    DragWith(peer, knob, 50.0f, 0);
    EXPECT_NEAR(mModel->Controller(kVolume).mValue, 0.1f, 1e-4f) << "past 1 goes on from 0";
}

TEST_F(FirstGenerationSliderTest, AfterAReleaseTheValueSpringsBackToTheDefault)
{
    ASSERT_TRUE(BuildText("<knob title=\"K\" param=\"Volume\" automatic-reset-ms=\"100\" x=\"10\" y=\"100\" "
                          "w=\"40\" h=\"40\"/>"))
        << mModel->GetBuildError();
    juce::ComponentPeer& peer = ShowInWindow();
    Slider& knob = Built<Slider>("K");
    DragWith(peer, knob, 100.0f, 0);
    EXPECT_NEAR(mModel->Controller(kVolume).mValue, 0.65f, 1e-4f);
    EXPECT_TRUE(knob.IsTimerResetRunning());
    for (int wait = 0; wait < 100 && knob.IsTimerResetRunning(); ++wait)
        Pump(10);
    EXPECT_FALSE(knob.IsTimerResetRunning());
    EXPECT_FLOAT_EQ(mModel->Controller(kVolume).mValue, 0.25f);
}

TEST_F(FirstGenerationSliderTest, ATypedValueIsWrittenAndTextThatIsNoNumberKeepsTheValue)
{
    ASSERT_TRUE(BuildText("<knob title=\"T\" param=\"Gain\" style=\"kDraggableText\" type-value=\"1\" "
                          "mapping=\"linear\" mapping-min=\"0\" mapping-max=\"10\" x=\"10\" y=\"100\" w=\"60\" "
                          "h=\"20\"/>"))
        << mModel->GetBuildError();
    juce::ComponentPeer& peer = ShowInWindow();
    Slider& text = Built<Slider>("T");
    ASSERT_NE(text.GetTextEditor(), nullptr);
    struct Case
    {
        const char* mTyped;
        float mExpected;
    };
    for (const Case c : {Case{"3.5", 0.35f}, Case{"abc", 0.35f}, Case{"-", 0.35f}, Case{"12", 1.0f}})
    {
        DoubleClick(peer, text);
        ASSERT_TRUE(text.GetTextEditor()->isVisible()) << c.mTyped;
        text.GetTextEditor()->setText(c.mTyped, false);
        text.OnEditorReturn();
        EXPECT_NEAR(mModel->Controller(kGain).mValue, c.mExpected, 1e-4f) << c.mTyped;
        EXPECT_FALSE(text.GetTextEditor()->isVisible()) << c.mTyped;
    }
    EXPECT_FALSE(mLog.LinesWith("\"abc\" is not a number").empty());
}

TEST_F(FirstGenerationSliderTest, ADoubleSliderEditsItsSecondParameterWithTheModifier)
{
    ASSERT_TRUE(BuildText("<double_knob title=\"D\" param=\"Volume\" x=\"10\" y=\"100\" w=\"40\" "
                          "h=\"40\"><multiple_params param=\"Pan\"/></double_knob>"))
        << mModel->GetBuildError();
    juce::ComponentPeer& peer = ShowInWindow();
    DoubleSlider& slider = Built<DoubleSlider>("D");
    ASSERT_EQ(slider.GetParamCount(), 2u);
    struct Case
    {
        int mKeys;
        float mVolume;
        float mPan;
    };
    // A plain drag moves the first parameter, shift the second; ctrl the
    // second at the fine sensitivity.
    for (const Case c : {Case{0, 0.45f, 0.5f}, Case{juce::ModifierKeys::shiftModifier, 0.25f, 0.7f},
                         Case{juce::ModifierKeys::ctrlModifier, 0.25f, 0.5125f}})
    {
        mModel->Controller(kVolume).Change(0.25f);
        mModel->Controller(kPan).Change(0.5f);
        mCalls.clear();
        DragWith(peer, slider, 50.0f, c.mKeys);
        EXPECT_NEAR(mModel->Controller(kVolume).mValue, c.mVolume, 1e-4f) << c.mKeys;
        EXPECT_NEAR(mModel->Controller(kPan).mValue, c.mPan, 1e-4f) << c.mKeys;
        const unsigned edited = c.mKeys == 0 ? kVolume : kPan;
        EXPECT_EQ(Count(edited, "begin"), 1) << c.mKeys;
        EXPECT_EQ(Count(edited, "end"), 1) << c.mKeys;
        EXPECT_EQ(Kinds(c.mKeys == 0 ? kPan : kVolume).size(), 0u) << c.mKeys;
        EXPECT_EQ(slider.GetActiveEntry(), 0u) << "the first parameter is shown again after the release";
    }
    mModel->Controller(kVolume).Change(0.9f);
    mModel->Controller(kPan).Change(0.9f);
    DoubleClick(peer, slider);
    EXPECT_FLOAT_EQ(mModel->Controller(kVolume).mValue, 0.25f);
    EXPECT_FLOAT_EQ(mModel->Controller(kPan).mValue, 0.5f);
}

TEST_F(FirstGenerationSliderTest, AKnobShowsTheStripFrameOfItsValue)
{
    const std::string folder = testsupport::FreshScratchFolder("first-slider-strip");
    const std::vector<imagestest::Frame> frames = imagestest::FiveRedFrames();
    ASSERT_TRUE(imagestest::MakeStrip(folder, "frame", frames, folder + "/knob_5.qstr"));
    Quilvane::Resources::GetInstance()->SetResourcesFolder(folder + "/");
    ASSERT_TRUE(BuildText("<knob title=\"K\" param=\"Pan\" image=\"knob_5.qstr\" x=\"0\" y=\"0\"/>", "", folder))
        << mModel->GetBuildError();
    Slider& knob = Built<Slider>("K");
    EXPECT_EQ(knob.GetImageNb(), 5);
    EXPECT_EQ(knob.getWidth(), 20) << "sized from one frame";
    for (int k = 1; k <= 5; ++k)
    {
        mModel->Controller(kPan).Change(static_cast<float>(k - 1) / 4.0f);
        EXPECT_EQ(knob.GetImageFrame(), k);
        EXPECT_EQ(PixelOf(knob, {10.0f, 10.0f}).getARGB(), frames[static_cast<std::size_t>(k - 1)].mArgb) << k;
    }
    // A knob's image without a frame count in its name needs "image-nb".
    ASSERT_TRUE(imagestest::MakeStrip(folder, "plain", frames, folder + "/plain.qstr"));
    EXPECT_FALSE(BuildText("<knob title=\"P\" param=\"Pan\" image=\"plain.qstr\"/>", "", folder));
    EXPECT_NE(mModel->GetBuildError().find("Attribute (image-nb) required not defined"), std::string::npos)
        << mModel->GetBuildError();
}

TEST_F(FirstGenerationSliderTest, BarsFillFromTheirOriginWithTheirInnerWidth)
{
    ASSERT_TRUE(BuildText("<fader title=\"V\" param=\"Volume\" style=\"kVerticalBar\" inner-width=\"0.5\" "
                          "bg-color=\"FF000080\" fg-color=\"FF00FF00\" x=\"0\" y=\"0\" w=\"20\" h=\"100\"/>"
                          "<fader title=\"H\" param=\"Pan\" style=\"kHorizontalBar\" origin=\"0.5\" "
                          "bg-color=\"FF000080\" fg-color=\"FF00FF00\" x=\"50\" y=\"0\" w=\"100\" h=\"20\"/>"))
        << mModel->GetBuildError();
    Slider& vertical = Built<Slider>("V");
    Slider& horizontal = Built<Slider>("H");
    mModel->Controller(kVolume).Change(0.5f);
    mModel->Controller(kPan).Change(0.25f);
    const juce::uint32 fill = 0xFF00FF00u;
    const juce::uint32 track = 0xFF000080u;
    // 10 pixels wide from x = 5, up to half the height.
    EXPECT_EQ(PixelOf(vertical, {6.0f, 80.0f}).getARGB(), fill);
    EXPECT_EQ(PixelOf(vertical, {13.0f, 80.0f}).getARGB(), fill);
    EXPECT_NE(PixelOf(vertical, {2.0f, 80.0f}).getARGB(), fill);
    EXPECT_NE(PixelOf(vertical, {17.0f, 80.0f}).getARGB(), fill);
    EXPECT_EQ(PixelOf(vertical, {10.0f, 40.0f}).getARGB(), track);
    // From a quarter to the half of the width.
    EXPECT_EQ(PixelOf(horizontal, {20.0f, 10.0f}).getARGB(), track);
    EXPECT_EQ(PixelOf(horizontal, {30.0f, 10.0f}).getARGB(), fill);
    EXPECT_EQ(PixelOf(horizontal, {45.0f, 10.0f}).getARGB(), fill);
    EXPECT_EQ(PixelOf(horizontal, {60.0f, 10.0f}).getARGB(), track);
}

TEST_F(FirstGenerationSliderTest, AHoverableKnobGrowsUnderTheMouseAndTakesPressesInsideItsDisc)
{
    const std::string folder = testsupport::FreshScratchFolder("first-slider-hover");
    ASSERT_TRUE(imagestest::MakeStrip(folder, "small", {{80, 80, 0xFF400000u}, {80, 80, 0xFF500000u}},
                                      folder + "/small_2.qstr"));
    ASSERT_TRUE(imagestest::MakeStrip(folder, "big", {{100, 100, 0xFF004000u}, {100, 100, 0xFF005000u}},
                                      folder + "/big_2.qstr"));
    Quilvane::Resources::GetInstance()->SetResourcesFolder(folder + "/");
    ASSERT_TRUE(BuildText("<hoverable_knob title=\"H\" param=\"Pan\" image=\"small_2.qstr\" "
                          "hover-image=\"big_2.qstr\" x=\"0\" y=\"0\"/>"
                          "<hoverable_knob title=\"W\" param=\"Pan\" image=\"small_2.qstr\" "
                          "hover-image=\"big_2.qstr\" hit-radius=\"2\" x=\"150\" y=\"0\"/>",
                          "", folder))
        << mModel->GetBuildError();
    HoverableSlider& knob = Built<HoverableSlider>("H");
    ASSERT_EQ(knob.getWidth(), 100);
    EXPECT_EQ(knob.GetFrameArea(), juce::Rectangle<int>(10, 10, 80, 80));
    EXPECT_EQ(PixelOf(knob, {5.0f, 5.0f}).getAlpha(), 0);
    EXPECT_EQ(PixelOf(knob, {50.0f, 50.0f}).getARGB(), 0xFF500000u) << "the second frame at one half";
    const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {50.0f, 50.0f}, {}, 0.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &knob, &knob, juce::Time::getCurrentTime(), {50.0f, 50.0f},
                                 juce::Time::getCurrentTime(), 1, false);
    knob.mouseEnter(event);
    EXPECT_EQ(knob.GetFrameArea(), juce::Rectangle<int>(0, 0, 100, 100));
    EXPECT_EQ(PixelOf(knob, {5.0f, 5.0f}).getARGB(), 0xFF005000u);
    knob.mouseExit(event);
    EXPECT_EQ(knob.GetCurrentImageKey(), "image");

    EXPECT_TRUE(knob.hitTest(50, 50));
    EXPECT_FALSE(knob.hitTest(2, 2));
    EXPECT_TRUE(Built<HoverableSlider>("W").hitTest(10, 10));
    EXPECT_FALSE(Built<HoverableSlider>("W").hitTest(0, 0));

    EXPECT_FALSE(BuildText("<hoverable_knob title=\"M\" param=\"Pan\" image=\"small_2.qstr\"/>", "", folder));
    EXPECT_NE(mModel->GetBuildError().find("Attribute (hover-image) required not defined"), std::string::npos)
        << mModel->GetBuildError();
}

TEST_F(FirstGenerationSliderTest, NoExceptionLeavesTheHandlersOfASliderWithoutItsParameter)
{
    Slider knob("Stray", Slider::SSliderAttribute{}, mModel.get(), {999});
    knob.setBounds(0, 0, 40, 40);
    const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {20.0f, 20.0f},
                                 juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &knob, &knob,
                                 juce::Time::getCurrentTime(), {20.0f, 20.0f}, juce::Time::getCurrentTime(), 1, false);
    EXPECT_NO_THROW(knob.mouseDown(event));
    EXPECT_NO_THROW(knob.mouseDrag(event.withNewPosition(juce::Point<float>(20.0f, 0.0f))));
    EXPECT_NO_THROW(knob.mouseUp(event));
    EXPECT_NO_THROW(knob.mouseDoubleClick(event));
    EXPECT_NO_THROW(knob.createComponentSnapshot(knob.getLocalBounds()));
    EXPECT_TRUE(mCalls.empty());
    EXPECT_FALSE(mLog.LinesWith("Slider Stray: no parameter bound").empty());
}
} // namespace
