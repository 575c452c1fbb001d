// The highlighted region held by an 8-byte data parameter: shown and edited
// as its switch parameters allow, a drag moves one edge (keeping the region
// at least 0.05 wide inside the travel), a double-click and the highlight
// container put a default region at the value, and "HasHighlight" tells when
// an editable or hovered region appears and goes.

#include "SecondGroupSupport.h"

#include "widgets/sliders/features/WithHighlightedRegion.h"

#include "CException.h"

#include <gtest/gtest.h>

namespace
{
using namespace featuretest;
using RegionSlider = Composed<lib::ISlider, lib::WithHighlightedRegion>;
constexpr unsigned kRegion = 70;
constexpr unsigned kShortData = 71;

/** Volume is the value, 70 the region, Pan switches editing, Gain hovering. */
const char* const kEditable = R"(<slider param="Volume" unbounded-drag="0" w="40" h="250">
    <multiple_params param="70" title="highlighted-region"/><multiple_params param="Pan" title="highlight-edit"/>
    <multiple_params param="Gain" title="highlight-hover"/></slider>)";

class HighlightedRegionFeatureTest : public FeatureFixture
{
protected:
    HighlightedRegionFeatureTest()
    {
        mBlocks[kRegion] = RegionBytes(-1.0f, -1.0f);
        mBlocks[kShortData] = std::string(4, '\0');
    }

    RegionSlider& MakeRegion(const std::string& xml)
    {
        RegionSlider& slider = Make<RegionSlider>(xml);
        slider.mHasHighlightSignal.connect([this](int value) { mSent.push_back(value); });
        return slider;
    }
    std::pair<float, float> Region() { return RegionOf(Data(kRegion).mBlock); }
    void Drag(RegionSlider& slider, float fromY, float toY, juce::ModifierKeys mods)
    {
        const juce::Point<float> press(20.0f, fromY);
        slider.mouseDown(DragEvent(slider, press, press, mods));
        slider.mouseDrag(DragEvent(slider, {20.0f, toY}, press, mods));
        slider.mouseUp(DragEvent(slider, {20.0f, toY}, press, mods));
    }

    std::vector<int> mSent;
};

TEST_F(HighlightedRegionFeatureTest, ADragMovesOneEdgeAndKeepsTheRegionWide)
{
    RegionSlider& slider = MakeRegion(kEditable);
    Data(kRegion).ChangeBlock(RegionBytes(0.4f, 0.6f));
    Param(kPan).Change(1.0f); // editing on
    const juce::ModifierKeys left = juce::ModifierKeys::leftButtonModifier;
    const juce::ModifierKeys shift(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    const struct
    {
        juce::ModifierKeys mMods;
        float mPixelsUp;
        float mStart;
        float mEnd;
    } steps[] = {
        {left, 25.0f, 0.4f, 0.7f},    // the end moves up by 0.1
        {shift, -25.0f, 0.3f, 0.7f},  // the start moves down by 0.1
        {left, -125.0f, 0.15f, 0.2f}, // the end pushes the start down with it
        {left, -100.0f, 0.0f, 0.05f}, // once the start is at 0 the end stays at 0.05
        {shift, 250.0f, 0.95f, 1.0f}, // the start pushes the end up, to the top
    };
    for (const auto& step : steps)
    {
        Drag(slider, 125.0f, 125.0f - step.mPixelsUp, step.mMods);
        EXPECT_NEAR(Region().first, step.mStart, 1e-5f) << step.mPixelsUp;
        EXPECT_NEAR(Region().second, step.mEnd, 1e-5f) << step.mPixelsUp;
    }
    // The value did not move, and the region's writes were edits of their own.
    EXPECT_FLOAT_EQ(Param(kVolume).mValue, 0.25f);
    EXPECT_EQ(Count(kVolume, "perform"), 0);
    EXPECT_EQ(Count(kRegion, "begin"), 5);
    EXPECT_EQ(Count(kRegion, "end"), 5);
}

TEST_F(HighlightedRegionFeatureTest, ShiftInTheMiddleOfADragMovesTheStartWithoutAJump)
{
    RegionSlider& slider = MakeRegion(kEditable);
    Data(kRegion).ChangeBlock(RegionBytes(0.4f, 0.6f));
    Param(kPan).Change(1.0f);
    const juce::ModifierKeys left = juce::ModifierKeys::leftButtonModifier;
    const juce::ModifierKeys shift(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    const juce::Point<float> press(20.0f, 125.0f);
    slider.mouseDown(DragEvent(slider, press, press, left));
    slider.mouseDrag(DragEvent(slider, {20.0f, 100.0f}, press, left));
    EXPECT_NEAR(Region().second, 0.7f, 1e-5f);
    slider.mouseDrag(DragEvent(slider, {20.0f, 90.0f}, press, shift)); // the start edge from here
    EXPECT_NEAR(Region().first, 0.4f, 1e-5f);
    slider.mouseDrag(DragEvent(slider, {20.0f, 80.0f}, press, shift));
    EXPECT_NEAR(Region().first, 0.44f, 1e-5f);
    EXPECT_NEAR(Region().second, 0.7f, 1e-5f);
    slider.mouseUp(DragEvent(slider, {20.0f, 80.0f}, press, shift));
}

TEST_F(HighlightedRegionFeatureTest, WithoutEditingTheMouseMovesTheValue)
{
    RegionSlider& slider = MakeRegion(R"(<slider param="Volume" unbounded-drag="0" w="40" h="250">
        <multiple_params param="70" title="highlighted-region"/></slider>)");
    Data(kRegion).ChangeBlock(RegionBytes(0.4f, 0.6f));
    Drag(slider, 125.0f, 100.0f, juce::ModifierKeys::leftButtonModifier);
    EXPECT_NEAR(Param(kVolume).mValue, 0.35f, 1e-5f);
    EXPECT_EQ(Region(), std::make_pair(0.4f, 0.6f));
    if (mLog.Active())
    {
        EXPECT_EQ(mLog.LinesWith("'highlight-edit'").size(), 1u);
    }

    // Editable, but no region: the value moves and a double-click resets it.
    RegionSlider& empty = MakeRegion(kEditable);
    Data(kRegion).ChangeBlock(RegionBytes(-1.0f, -1.0f));
    Param(kPan).Change(1.0f);
    Param(kVolume).mValue = 0.9f;
    empty.mouseDoubleClick(DragEvent(empty, {20.0f, 10.0f}, {20.0f, 10.0f}));
    EXPECT_FLOAT_EQ(Param(kVolume).mValue, 0.25f);
    EXPECT_EQ(Region(), std::make_pair(-1.0f, -1.0f));
}

TEST_F(HighlightedRegionFeatureTest, DefaultRegionsStartAtTheValue)
{
    RegionSlider& slider = MakeRegion(kEditable);
    lib::Highlightable& highlightable = slider;
    EXPECT_EQ(highlightable.GetRegionParamId(), static_cast<int>(kRegion));
    Data(kRegion).ChangeBlock(RegionBytes(-1.0f, -1.0f));
    const struct
    {
        float mValue;
        float mStart;
        float mEnd;
    } cases[] = {{0.5f, 0.5f, 0.75f}, {0.8f, 0.8f, 1.0f}, {0.97f, 0.95f, 1.0f}};
    for (const auto& c : cases)
    {
        Data(kRegion).ChangeBlock(RegionBytes(-1.0f, -1.0f));
        Param(kVolume).mValue = c.mValue;
        highlightable.CreateDefaultRegion();
        EXPECT_EQ(Region(), std::make_pair(c.mStart, c.mEnd)) << c.mValue;
    }
    highlightable.CreateDefaultRegion(); // a region is there: nothing changes
    EXPECT_EQ(Region(), std::make_pair(0.95f, 1.0f));

    // A double-click while editable replaces the region.
    Param(kPan).Change(1.0f);
    for (const auto& c :
         {std::make_pair(0.5f, std::make_pair(0.5f, 0.75f)), std::make_pair(0.8f, std::make_pair(0.95f, 1.0f))})
    {
        Param(kVolume).mValue = c.first;
        slider.mouseDoubleClick(DragEvent(slider, {20.0f, 10.0f}, {20.0f, 10.0f}));
        EXPECT_EQ(Region(), c.second) << c.first;
    }
    CallSlot<void()>(slider, "RemoveHighlight");
    EXPECT_EQ(Region(), std::make_pair(-1.0f, -1.0f));
}

TEST_F(HighlightedRegionFeatureTest, HasHighlightTellsWhenAShownRegionComesAndGoes)
{
    RegionSlider& slider = MakeRegion(kEditable);
    Param(kGain).Change(0.0f);
    Data(kRegion).ChangeBlock(RegionBytes(0.2f, 0.4f)); // neither editable nor hovered
    EXPECT_TRUE(mSent.empty());
    Param(kGain).Change(0.3f); // hovered
    EXPECT_EQ(mSent, std::vector<int>{1});
    Param(kPan).Change(1.0f); // editable too: nothing new to tell
    EXPECT_EQ(mSent, std::vector<int>{1});
    slider.RemoveHighlight();
    EXPECT_EQ(mSent, std::vector<int>{1}); // told at the next update
    Param(kGain).Change(0.0f);
    EXPECT_EQ(mSent, (std::vector<int>{1, 0}));
}

TEST_F(HighlightedRegionFeatureTest, TheViewDrawsTheShownRegion)
{
    /** A view that records what it is asked to draw. */
    struct Recording : lib::ISlider
    {
        using ISlider::ISlider;
        void PaintHighlightedRegion(juce::Graphics&, juce::Colour colour, juce::Colour, bool extremities, bool hovered,
                                    float start, float end) override
        {
            mDrawn.push_back({colour.getARGB(), extremities, hovered, start, end});
        }
        struct Drawn
        {
            juce::uint32 mColour;
            bool mExtremities;
            bool mHovered;
            float mStart;
            float mEnd;
        };
        std::vector<Drawn> mDrawn;
    };
    using Drawing = Composed<Recording, lib::WithHighlightedRegion>;
    Drawing& slider = Make<Drawing>(R"(<slider param="Volume" highlight-color="ff112233" w="40" h="250">
        <multiple_params param="70" title="highlighted-region"/><multiple_params param="Pan" title="highlight-on"/>
        <multiple_params param="Gain" title="highlight-edit"/></slider>)");
    Data(kRegion).ChangeBlock(RegionBytes(0.2f, 0.4f));
    Param(kPan).Change(0.0f); // hidden
    Painted(slider, 1, 1);
    EXPECT_TRUE(slider.mDrawn.empty());
    Param(kPan).Change(1.0f);
    Param(kGain).Change(1.0f);
    Painted(slider, 1, 1);
    ASSERT_EQ(slider.mDrawn.size(), 1u);
    EXPECT_EQ(slider.mDrawn[0].mColour, 0xFF112233u);
    EXPECT_TRUE(slider.mDrawn[0].mExtremities);
    EXPECT_FALSE(slider.mDrawn[0].mHovered);
    EXPECT_FLOAT_EQ(slider.mDrawn[0].mStart, 0.2f);
    EXPECT_FLOAT_EQ(slider.mDrawn[0].mEnd, 0.4f);
}

TEST_F(HighlightedRegionFeatureTest, TheRegionParameterMustBeEightBytesOfData)
{
    const struct
    {
        const char* mXml;
        const char* mMessage;
    } cases[] = {
        {R"(<slider param="Volume"><multiple_params param="Pan" title="highlight-on"/></slider>)",
         "WithHighlightedRegion: Can't find highlighted-region parameter for component slider"},
        {R"(<slider param="Volume"><multiple_params param="Pan" title="highlighted-region"/></slider>)",
         "WithHighlightedRegion: highlighted-region parameter must be a data of size 8. (min value & max value)slider"},
        {R"(<slider param="Volume"><multiple_params param="71" title="highlighted-region"/></slider>)",
         "WithHighlightedRegion: highlighted-region parameter must be a data of size 8. (min value & max value)slider"},
    };
    for (const auto& c : cases)
        ExpectRefused([&] { MakeRegion(c.mXml); }, c.mMessage);
}
} // namespace
