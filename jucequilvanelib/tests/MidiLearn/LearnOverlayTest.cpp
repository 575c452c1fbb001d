// The learn overlay of the controls while MIDI learn is on, read from their
// snapshots: a bound button (controlled or parameter-bound) is tinted
// blue-violet without an assignment and red with one, the selected one is
// outlined in black along its edges, 2 pixels deep, under the tint; nothing
// shows once learn is off, on a parameter MIDI learn may not assign, or on a
// disabled control. The soft bar and soft knob tint their shapes the same
// way, the image slider its frame, the first-generation knob its bounds, and
// the OpenGL knob hands the render thread the tint and the outline. Drags
// edit nothing during learn.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "LearnFixture.h"
#include "../Images/ImagesTestSupport.h"

#include "widgets/buttons/ButtonControlled.h"
#include "widgets/buttons/common/IButton.h"
#include "widgets/sliders/OpenGLSlider.h"
#include "widgets/sliders/Slider.h"
#include "widgets/sliders/common/ISlider.h"

#include <string>
#include <vector>

namespace learnoverlaytest
{
using namespace midilearntest;

const juce::Colour kBackground(0xFF202020u);
const juce::Colour kBlack(lib::MidiAssignable::kOutlineColour);

class LearnOverlayTest : public LearnFixture
{
};

TEST_F(LearnOverlayTest, ABoundButtonShowsTheTintOfItsAssignmentAndTheSelectedOneIsOutlined)
{
    ASSERT_TRUE(BuildText(R"(<buttoncontrolled title="Btn" param="Volume" x="10" y="10" w="40" h="20"
                                 bg-color="FF202020"/>
                             <buttoncontrolled title="Fixed" param="Pan" x="60" y="10" w="40" h="20"
                                 bg-color="FF202020"/>
                             <ibutton title="IB" param="Volume" x="110" y="10" w="40" h="20" bg-color="FF202020"/>)"))
        << mBuilder->GetBuildError();
    auto& button = BuiltAs<lib::ButtonControlled>("Btn");
    auto& fixed = BuiltAs<lib::ButtonControlled>("Fixed");
    auto& ibutton = BuiltAs<lib::IButton>("IB");
    EXPECT_EQ(mManager.mRecords.GetCount(), 3u);

    struct Case
    {
        const char* mWhat;
        bool mLearn;
        int mSelected;
        int mController;
        juce::Colour mTint;
        bool mOutlined;
    };
    const juce::Colour none(lib::MidiAssignable::kNoTint);
    const Case cases[] = {
        {"learn off", false, -1, -1, none, false},
        {"learn on, no controller", true, -1, -1, kViolet, false},
        {"controller 0 on channel 0", true, -1, 0, kRed, false},
        {"selected", true, static_cast<int>(kVolume), 0, kRed, true},
        {"selected, unassigned", true, static_cast<int>(kVolume), -1, kViolet, true},
        {"learn off again", false, static_cast<int>(kVolume), -1, none, true},
    };
    for (const Case& c : cases)
    {
        mManager.mRecords.SetMidiLearnModeOn(c.mLearn);
        mManager.mRecords.SetSelectedParam(c.mSelected);
        mManager.mRecords.ApplyAssignment({static_cast<std::int32_t>(kVolume), c.mController, c.mController});
        const juce::Colour inside = kBackground.overlaidWith(c.mTint);
        for (juce::Component* shown : {static_cast<juce::Component*>(&button), static_cast<juce::Component*>(&ibutton)})
        {
            const juce::Image image = Snapshot(*shown);
            EXPECT_TRUE(Near(image.getPixelAt(20, 10), inside))
                << shown->getName() << ", " << c.mWhat << ": " << Text(image.getPixelAt(20, 10));
            // The outline covers the two outermost pixels of each edge; the third is tinted only.
            const bool outline = c.mOutlined && c.mLearn;
            for (const juce::Point<int> edge :
                 {juce::Point<int>(1, 10), juce::Point<int>(38, 10), juce::Point<int>(20, 0), juce::Point<int>(20, 18)})
                EXPECT_TRUE(Near(image.getPixelAt(edge.x, edge.y), outline ? kBlack.overlaidWith(c.mTint) : inside, 8))
                    << c.mWhat << " at " << edge.x << "," << edge.y << ": " << Text(image.getPixelAt(edge.x, edge.y));
            EXPECT_TRUE(Near(image.getPixelAt(3, 10), inside)) << c.mWhat << ": " << Text(image.getPixelAt(3, 10));
        }
        // A parameter MIDI learn may not assign shows nothing, and the mouse still edits it.
        EXPECT_TRUE(Near(Snapshot(fixed).getPixelAt(20, 10), kBackground)) << c.mWhat;
        EXPECT_EQ(button.GetMidiLearn().IsLearnActive(-1), c.mLearn) << c.mWhat;
        EXPECT_FALSE(fixed.GetMidiLearn().IsLearnActive(-1)) << c.mWhat;
    }

    // A disabled parent hides the overlay: the button looks as it does outside learn.
    mRoot->setEnabled(false);
    mManager.mRecords.SetMidiLearnModeOn(false);
    const juce::Colour disabled = Snapshot(button).getPixelAt(20, 10);
    mManager.mRecords.SetMidiLearnModeOn(true);
    EXPECT_EQ(Snapshot(button).getPixelAt(20, 10), disabled);
    EXPECT_EQ(button.GetMidiLearn().Find(-1)->GetLearnOverlayColour(), juce::Colour(lib::MidiAssignable::kNoTint));
    mRoot->setEnabled(true);
    EXPECT_NE(Snapshot(button).getPixelAt(20, 10), disabled);

    // Learn holds the parameter of the bound button: its presses go to the controller.
    EXPECT_TRUE(ibutton.GetMidiLearn().IsLearnActive(-1));
    mRoot.reset();
    EXPECT_EQ(mManager.mRecords.GetCount(), 0u);
}

TEST_F(LearnOverlayTest, TheSoftBarAndSoftKnobTintTheirShapes)
{
    ASSERT_TRUE(BuildText(R"(<softbar title="Bar" param="Volume" x="10" y="10" w="100" h="20" bg-color="FF202020"
                                 fg-color="FF808080"/>
                             <softknob title="Knob" param="Param1" x="10" y="40" w="100" h="100" bg-color="FF202020"
                                 fg-color="FF808080"/>)"))
        << mBuilder->GetBuildError();
    auto& bar = BuiltAs<lib::ISlider>("Bar");
    auto& knob = BuiltAs<lib::ISlider>("Knob");
    mBuilder->Controller(kVolume)->Change(0.5f);
    const juce::Image barOff = Snapshot(bar);
    const juce::Image knobOff = Snapshot(knob);

    for (const auto& [controller, tint] : {std::pair<int, juce::Colour>{-1, kViolet}, {3, kRed}})
    {
        mManager.mRecords.SetMidiLearnModeOn(true);
        mManager.mRecords.ApplyAssignment({-1, controller, 0});
        EXPECT_EQ(bar.GetPaintedLearnColour(), tint);
        const juce::Image barOn = Snapshot(bar);
        // The empty and the filled half of the bar, under the tint.
        for (const int x : {25, 75})
            EXPECT_TRUE(Near(barOn.getPixelAt(x, 10), barOff.getPixelAt(x, 10).overlaidWith(tint)))
                << x << ": " << Text(barOn.getPixelAt(x, 10)) << " over " << Text(barOff.getPixelAt(x, 10));
        // The knob's ring takes the tint wherever the ring is drawn.
        const juce::Image knobOn = Snapshot(knob);
        int tinted = 0;
        for (int y = 0; y < knobOff.getHeight(); ++y)
            for (int x = 0; x < knobOff.getWidth(); ++x)
            {
                const juce::Colour before = knobOff.getPixelAt(x, y);
                if (before.getAlpha() == 255 && Near(knobOn.getPixelAt(x, y), before.overlaidWith(tint)) &&
                    !Near(before, before.overlaidWith(tint)))
                    ++tinted;
            }
        EXPECT_GT(tinted, 100) << Text(tint);
    }
    mManager.mRecords.SetMidiLearnModeOn(false);
    EXPECT_EQ(Snapshot(bar).getPixelAt(25, 10), barOff.getPixelAt(25, 10));
    EXPECT_EQ(Snapshot(bar).getPixelAt(75, 10), barOff.getPixelAt(75, 10));
}

TEST_F(LearnOverlayTest, WhileLearnHoldsASliderAPressIsTheControllersAndADragEditsNothing)
{
    ASSERT_TRUE(BuildText(R"(<softbar title="Bar" param="Volume" x="10" y="10" w="100" h="20"/>
                             <softbar title="Fixed" param="Pan" x="10" y="40" w="100" h="20"/>)"))
        << mBuilder->GetBuildError();
    ShowInWindow();
    // Left and down: a lower value whichever way the bar lies.
    const auto drag = [this](float y) { Drag({60.0f, y}, {20.0f, y + 30.0f}); };
    mManager.mRecords.SetMidiLearnModeOn(true);
    mBuilder->Controller(kVolume)->Change(0.5f);
    mBuilder->Controller(kPan)->Change(0.5f);
    mCalls.clear();
    drag(20.0f);
    drag(50.0f);
    EXPECT_FLOAT_EQ(mBuilder->Controller(kVolume)->mValue, 0.5f);
    EXPECT_EQ(mBuilder->Controller(kVolume)->mPresses, std::vector<bool>{false});
    EXPECT_LT(mBuilder->Controller(kPan)->mValue, 0.5f);

    mManager.mRecords.SetMidiLearnModeOn(false);
    drag(20.0f);
    EXPECT_LT(mBuilder->Controller(kVolume)->mValue, 0.5f);
    mRoot->removeFromDesktop();
}

TEST_F(LearnOverlayTest, TheFirstGenerationKnobIsTintedOverItsBoundsAndDragsEditNothingDuringLearn)
{
    ASSERT_TRUE(BuildText(R"(<knob title="K" param="Volume" x="10" y="10" w="40" h="40"/>)"))
        << mBuilder->GetBuildError();
    auto& knob = BuiltAs<lib::Slider>("K");
    mBuilder->Controller(kVolume)->Change(0.5f);
    const juce::Image off = Snapshot(knob);
    mManager.mRecords.SetMidiLearnModeOn(true);
    const juce::Image on = Snapshot(knob);
    for (const juce::Point<int> point : {juce::Point<int>(2, 2), juce::Point<int>(20, 20), juce::Point<int>(37, 37)})
        EXPECT_TRUE(Near(on.getPixelAt(point.x, point.y), off.getPixelAt(point.x, point.y).overlaidWith(kViolet)))
            << point.x << "," << point.y << ": " << Text(on.getPixelAt(point.x, point.y));

    ShowInWindow();
    const auto drag = [this] { Drag({30.0f, 30.0f}, {30.0f, 10.0f}); };
    drag();
    EXPECT_FLOAT_EQ(mBuilder->Controller(kVolume)->mValue, 0.5f);
    EXPECT_EQ(mBuilder->Controller(kVolume)->mPresses.size(), 1u);
    mManager.mRecords.SetMidiLearnModeOn(false);
    drag();
    EXPECT_GT(mBuilder->Controller(kVolume)->mValue, 0.5f);
    mRoot->removeFromDesktop();
}

TEST_F(LearnOverlayTest, TheImageSliderWashesItsFrameWithTheTint)
{
    const std::string folder = testsupport::FreshScratchFolder("midilearn-strip");
    const std::vector<imagestest::Frame> frames = imagestest::FiveRedFrames();
    ASSERT_TRUE(imagestest::MakeStrip(folder, "frame", frames, folder + "/dial_5.qstr"));
    Quilvane::Resources::GetInstance()->SetResourcesFolder(folder + "/");
    ASSERT_TRUE(BuildText(
        R"(<imageslider title="Strip" param="Volume" image="dial_5.qstr" x="0" y="0" w="20" h="20"/>)", folder + "/"))
        << mBuilder->GetBuildError();
    auto& strip = BuiltAs<lib::ISlider>("Strip");
    mBuilder->Controller(kVolume)->Change(0.5f);
    const juce::Colour plain = Snapshot(strip).getPixelAt(10, 10);
    EXPECT_EQ(plain.getARGB(), frames[2].mArgb);
    mManager.mRecords.SetMidiLearnModeOn(true);
    EXPECT_TRUE(Near(Snapshot(strip).getPixelAt(10, 10), plain.overlaidWith(kViolet)))
        << Text(Snapshot(strip).getPixelAt(10, 10));
    mManager.mRecords.SetMidiLearnModeOn(false);
    EXPECT_EQ(Snapshot(strip).getPixelAt(10, 10), plain);
}

TEST_F(LearnOverlayTest, TheOpenGLKnobHandsTheRenderThreadItsTintAndOutline)
{
    ASSERT_TRUE(BuildText(R"(<opengl_knob title="GL" param="Volume" x="10" y="10" w="64" h="64"/>)"))
        << mBuilder->GetBuildError();
    auto& knob = BuiltAs<Quilvane::OpenGLSlider>("GL");
    const auto alpha = [&knob] { return juce::Colour(knob.GetRenderedLearnColour()).getAlpha(); };
    EXPECT_EQ(alpha(), 0);
    mManager.mRecords.SetMidiLearnModeOn(true);
    EXPECT_EQ(knob.GetRenderedLearnColour(), lib::MidiAssignable::kUnassignedTint);
    EXPECT_FALSE(knob.GetRenderedLearnOutline());
    mManager.mRecords.SetSelectedParam(static_cast<int>(kVolume));
    mManager.mRecords.ApplyAssignment({static_cast<std::int32_t>(kVolume), 7, 1});
    EXPECT_EQ(knob.GetRenderedLearnColour(), lib::MidiAssignable::kAssignedTint);
    EXPECT_TRUE(knob.GetRenderedLearnOutline());
    mRoot->setEnabled(false);
    EXPECT_EQ(alpha(), 0);
    EXPECT_FALSE(knob.GetRenderedLearnOutline());
    mRoot->setEnabled(true);
    EXPECT_TRUE(knob.GetRenderedLearnOutline());
    mManager.mRecords.SetMidiLearnModeOn(false);
    EXPECT_EQ(alpha(), 0);
    EXPECT_FALSE(knob.GetRenderedLearnOutline());
}
} // namespace learnoverlaytest
