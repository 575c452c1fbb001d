// The parameter slider ("fader", "knob") built from GUI XML: a drag with the
// pointer, delivered through the window as the toolkit delivers it, is one
// host gesture whose values follow the drag (250 pixels span the range); a
// change of the parameter from elsewhere moves the painted bar.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "ParamFixture.h"

#include "widgets/sliders/Slider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::Slider;

// The fader's colours in sliders.xml.
constexpr juce::uint32 kTrackColour = 0xFF202428u;
constexpr juce::uint32 kFillColour = 0xFFD8DCE0u;

class SliderTest : public WidgetFixture
{
protected:
    Slider& Built(const std::string& name) { return BuiltAs<Slider>(name); }

    /** Presses in the middle of the slider, drags `up` pixels upwards in four
        steps and releases there. */
    void DragUp(juce::ComponentPeer& peer, Slider& slider, float up)
    {
        const juce::Point<float> start = slider.getBounds().getCentre().toFloat();
        Pointer(peer, start, true);
        for (int step = 1; step <= 4; ++step)
            Pointer(peer, start.translated(0.0f, -up * static_cast<float>(step) / 4.0f), true);
        Pointer(peer, start.translated(0.0f, -up), false);
    }
};

TEST_F(SliderTest, FaderAndKnobAreSlidersThatDoNotBuildTheirChildren)
{
    ASSERT_TRUE(Build("sliders.xml")) << mBuilder->GetBuildError();
    EXPECT_EQ(Built("Fader").GetParamIdFromIdx(0), kVolume);
    EXPECT_EQ(Built("Knob").GetParamIdFromIdx(0), kPan);
    EXPECT_EQ(Built("Knob").getNumChildComponents(), 0);
    EXPECT_EQ(mBuilder->FindComponent("NotBuilt"), nullptr);
    EXPECT_TRUE(mCalls.empty());
}

TEST_F(SliderTest, ADragIsOneGestureWhoseValuesFollowTheDrag)
{
    ASSERT_TRUE(Build("sliders.xml")) << mBuilder->GetBuildError();
    juce::ComponentPeer& peer = ShowInWindow();
    struct Case
    {
        const char* mName;
        unsigned mParamId;
        float mUp;
        float mExpected;
    };
    // 125 pixels up from 0 reach one half; past the top stays at 1.
    for (const Case c :
         {Case{"Fader", kVolume, 125.0f, 0.5f}, Case{"Knob", kPan, 80.0f, 0.32f}, Case{"Fader", kVolume, 400.0f, 1.0f}})
    {
        mCalls.clear();
        Slider& slider = Built(c.mName);
        mBuilder->Controller(c.mParamId)->mValue = 0.0f;
        slider.UpdateViewFromModel(0);
        DragUp(peer, slider, c.mUp);

        const std::vector<std::string> kinds = Kinds(c.mParamId);
        ASSERT_GE(kinds.size(), 3u) << c.mName;
        EXPECT_EQ(kinds.front(), "begin");
        EXPECT_EQ(kinds.back(), "end");
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "begin"), 1);
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "end"), 1);
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "set"), 0);
        const std::vector<float> values = Performed(c.mParamId);
        ASSERT_FALSE(values.empty());
        for (std::size_t index = 0; index < values.size(); ++index)
        {
            EXPECT_GT(values[index], index == 0 ? 0.0f : values[index - 1]) << c.mName << " step " << index;
            EXPECT_LE(values[index], 1.0f);
        }
        EXPECT_NEAR(values.back(), c.mExpected, 0.01f) << c.mName;
        EXPECT_NEAR(slider.GetDisplayedValue(), c.mExpected, 0.01f) << c.mName;
    }
}

TEST_F(SliderTest, ADragGoesOnFromTheValueAtThePress)
{
    ASSERT_TRUE(Build("sliders.xml")) << mBuilder->GetBuildError();
    juce::ComponentPeer& peer = ShowInWindow();
    Slider& fader = Built("Fader");
    mBuilder->Controller(kVolume)->Change(0.75f);
    DragUp(peer, fader, -100.0f);
    ASSERT_FALSE(Performed(kVolume).empty());
    EXPECT_NEAR(Performed(kVolume).back(), 0.35f, 0.01f);
    EXPECT_EQ(Kinds(kVolume).back(), "end");
}

TEST_F(SliderTest, AChangeOfTheParameterMovesThePaintedBar)
{
    ASSERT_TRUE(Build("sliders.xml")) << mBuilder->GetBuildError();
    Slider& fader = Built("Fader");
    ASSERT_EQ(fader.getHeight(), 200);
    const auto pixel = [&fader](int y) {
        const juce::Image snapshot = fader.createComponentSnapshot(fader.getLocalBounds(), true, 1.0f);
        return snapshot.getPixelAt(fader.getWidth() / 2, y).getARGB();
    };
    EXPECT_EQ(pixel(80), kTrackColour);
    EXPECT_EQ(pixel(190), kTrackColour);

    FakeController& volume = *mBuilder->Controller(kVolume);
    volume.mValue = 0.75f;
    EXPECT_EQ(pixel(80), kFillColour) << "the paint reads the parameter's value";
    volume.Change(0.75f);
    EXPECT_EQ(pixel(40), kTrackColour);
    EXPECT_EQ(pixel(80), kFillColour);
    EXPECT_EQ(pixel(190), kFillColour);

    volume.Change(0.25f);
    EXPECT_EQ(pixel(80), kTrackColour);
    EXPECT_EQ(pixel(160), kFillColour);
    EXPECT_TRUE(mCalls.empty()) << "a change from the host is not edited back";
}

TEST_F(SliderTest, AGestureOpenWhenTheSliderGoesIsEnded)
{
    ASSERT_TRUE(Build("sliders.xml")) << mBuilder->GetBuildError();
    juce::ComponentPeer& peer = ShowInWindow();
    Slider& knob = Built("Knob");
    Pointer(peer, knob.getBounds().getCentre().toFloat(), true);
    Pointer(peer, knob.getBounds().getCentre().toFloat().translated(0.0f, -10.0f), true);
    ASSERT_EQ(Kinds(kPan).front(), "begin");
    ASSERT_NE(Kinds(kPan).back(), "end");
    mRoot->removeFromDesktop();
    mBuilder.reset();
    mRoot.reset();
    EXPECT_EQ(Kinds(kPan).back(), "end");
}

TEST_F(SliderTest, AnElementWithoutAKnownParameterFailsTheBuild)
{
    struct Case
    {
        const char* mFile;
        const char* mComponent;
        const char* mText;
    };
    for (const Case c : {Case{"sliders-no-param.xml", "Fader", "Fader: Attribute (param) required not defined"},
                         Case{"sliders-unknown-param.xml", "Knob", "Knob: parameter Nowhere not found"}})
    {
        MakeBuilder();
        EXPECT_FALSE(Build(c.mFile)) << c.mFile;
        EXPECT_NE(mBuilder->GetBuildError().find(c.mText), std::string::npos) << mBuilder->GetBuildError();
        EXPECT_EQ(mBuilder->FindComponent(c.mComponent), nullptr);
        EXPECT_EQ(mRoot->getNumChildComponents(), 0);
    }
}
} // namespace
