// How a composed slider asks its features: two probe features that record
// every hook call show the order of the calls and which answer counts for
// each operation (all asked, first answer, last answer), and that a feature
// without a hook is not asked.

#include "widgets/sliders/SliderComposer.h"

#include "Utils/AttributesMap.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace lib = Quilvane::JuceQuilvaneLib;

/** A tooltip line of a parameter with a title. */
lib::TooltipEntry MakeEntry(int paramId, const char* title)
{
    lib::TooltipEntry entry;
    entry.mParamId = paramId;
    entry.mTitle = title;
    return entry;
}

std::vector<std::string> gCalls;

/** A feature that answers every hook as told and records each call. */
template <int N>
class Probe : public lib::SliderFeature
{
public:
    bool HitTest(int, int) const
    {
        Record("hit");
        return mHit;
    }
    void Paint(juce::Graphics&) { Record("paint"); }
    void UpdateViewFromModel(int) { Record("update"); }
    void FillTooltipEntries(std::vector<lib::TooltipEntry>& entries)
    {
        Record("tooltip");
        entries.push_back(MakeEntry(mEntryParamId, "probe"));
    }
    bool HandleMouseEvent(int, const juce::MouseEvent&, int& paramId)
    {
        Record("mouse");
        if (mRedirect != -1)
            paramId = mRedirect;
        return mTakesMouse;
    }
    float GetDragSensitivity(const juce::MouseEvent&, int) const
    {
        Record("sensitivity");
        return mSensitivity;
    }
    lib::DraggedValue ComputeDraggedValue(int, float start, float delta)
    {
        Record("dragged " + std::to_string(start) + " " + std::to_string(delta));
        return mDragged;
    }
    juce::Point<int> GetTooltipPosition() const override { return mTooltip; }
    static void AddAttributesToMap(lib::DeclarativeUI::AttributesMap& map)
    {
        lib::SliderMaps::Constant(map, "probe", std::to_string(N));
        lib::SliderMaps::Constant(map, "probe-" + std::to_string(N), "");
    }

    bool mHit = true;
    int mEntryParamId = 7;
    int mRedirect = -1;
    bool mTakesMouse = false;
    float mSensitivity = 1000.0f;
    lib::DraggedValue mDragged{-1.0f, true};
    juce::Point<int> mTooltip = NoTooltipPosition();

private:
    static void Record(const std::string& what) { gCalls.push_back(std::to_string(N) + " " + what); }
};

/** A feature that declares no hook at all. */
class Silent : public lib::SliderFeature
{
};

struct ProbeTag
{
    static constexpr std::string_view kTypeName = "probes";
};

/** The composition, with a way to set the parameter the pointer acts on. */
class Probed : public lib::SliderComposer<lib::ISlider, ProbeTag, Probe<1>, Silent, Probe<2>>
{
public:
    using SliderComposer::SliderComposer;
    void SetActiveParam(int paramId) { mMouseParamId = paramId; }
};

lib::ISliderAttribute WithoutSliderTooltip()
{
    lib::ISliderAttribute settings;
    settings.mSliderTooltip = false;
    return settings;
}

class CompositionRulesTest : public ::testing::Test
{
protected:
    CompositionRulesTest()
        : mSlider("P", WithoutSliderTooltip(), nullptr, {lib::DeclarativeUI::IViewControlled::kInvalidParamId})
    {
        mSlider.setSize(40, 40);
        gCalls.clear();
    }

    Probe<1>& First() { return mSlider; }
    Probe<2>& Second() { return mSlider; }
    juce::MouseEvent Event()
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, {}, 1.0f, 0.0f, 0.0f,
                                0.0f, 0.0f, &mSlider, &mSlider, juce::Time(), {5.0f, 5.0f}, juce::Time(), 1, false);
    }

    juce::ScopedJuceInitialiser_GUI mGui;
    Probed mSlider;
};

TEST_F(CompositionRulesTest, PaintingAndModelUpdatesAskEveryFeatureInListOrder)
{
    juce::Image image(juce::Image::ARGB, 40, 40, true);
    juce::Graphics g(image);
    mSlider.PaintBackground(g);
    mSlider.UpdateViewFromModel(0);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"1 paint", "2 paint", "1 update", "2 update"}));
}

TEST_F(CompositionRulesTest, AHitNeedsTheViewAndEveryFeatureAndAllAreAsked)
{
    EXPECT_TRUE(mSlider.hitTest(5, 5));
    First().mHit = false;
    gCalls.clear();
    EXPECT_FALSE(mSlider.hitTest(5, 5));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"1 hit", "2 hit"}));
}

TEST_F(CompositionRulesTest, TheLastTooltipPositionWinsAndNoPositionIsPassedOver)
{
    EXPECT_EQ(mSlider.GetFeaturesTooltipPosition(), lib::SliderFeature::NoTooltipPosition());
    First().mTooltip = {1, 2};
    EXPECT_EQ(mSlider.GetFeaturesTooltipPosition(), juce::Point<int>(1, 2));
    Second().mTooltip = {3, 4};
    EXPECT_EQ(mSlider.GetFeaturesTooltipPosition(), juce::Point<int>(3, 4));
    // Only both coordinates at the largest int mean none.
    Second().mTooltip = {2147483647, 0};
    EXPECT_EQ(mSlider.GetFeaturesTooltipPosition(), juce::Point<int>(2147483647, 0));
}

TEST_F(CompositionRulesTest, TooltipEntriesComeFromTheViewThenTheFeaturesAndTheActiveOneIsMarked)
{
    // The view without "slider-tooltip" empties the list; the features add.
    std::vector<lib::TooltipEntry> entries{MakeEntry(1, "old")};
    mSlider.FillTooltipEntries(entries);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"1 tooltip", "2 tooltip"}));
    ASSERT_EQ(entries.size(), 2u);
    for (const lib::TooltipEntry& entry : entries)
        EXPECT_FALSE(entry.mPreferred);
    // The first entry of the active parameter is marked, and only that one.
    Second().mEntryParamId = 8;
    mSlider.SetActiveParam(8);
    entries.clear();
    mSlider.FillTooltipEntries(entries);
    EXPECT_FALSE(entries[0].mPreferred);
    EXPECT_TRUE(entries[1].mPreferred);
    Second().mEntryParamId = 7;
    mSlider.SetActiveParam(7);
    entries.clear();
    mSlider.FillTooltipEntries(entries);
    EXPECT_TRUE(entries[0].mPreferred);
    EXPECT_FALSE(entries[1].mPreferred);
}

TEST_F(CompositionRulesTest, TheFirstFeatureThatTakesAMouseEventEndsTheRound)
{
    int paramId = 3;
    const juce::MouseEvent event = Event();
    EXPECT_FALSE(mSlider.HandleMouseEvent(lib::ISlider::kMouseDown, event, paramId));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"1 mouse", "2 mouse"}));
    // A redirection without handling reaches the later features and the caller.
    First().mRedirect = 9;
    gCalls.clear();
    EXPECT_FALSE(mSlider.HandleMouseEvent(lib::ISlider::kMouseDown, event, paramId));
    EXPECT_EQ(paramId, 9);
    First().mTakesMouse = true;
    gCalls.clear();
    EXPECT_TRUE(mSlider.HandleMouseEvent(lib::ISlider::kMouseDrag, event, paramId));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"1 mouse"}));
    // No feature has a wheel hook: the wheel is left to the slider.
    juce::MouseWheelDetails wheel{};
    EXPECT_FALSE(mSlider.HandleMouseWheel(event, wheel, paramId));
}

TEST_F(CompositionRulesTest, TheFirstSensitivityOtherThanNoAnswerWins)
{
    const juce::MouseEvent event = Event();
    EXPECT_EQ(mSlider.GetDragSensitivity(event, 0), 1000.0f);
    Second().mSensitivity = -1000.0f;
    EXPECT_EQ(mSlider.GetDragSensitivity(event, 0), -1000.0f);
    First().mSensitivity = 1000.5f;
    gCalls.clear();
    EXPECT_EQ(mSlider.GetDragSensitivity(event, 0), 1000.5f);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"1 sensitivity"}));
}

TEST_F(CompositionRulesTest, TheFirstDraggedValueWinsAndEachFeatureSeesTheSameStartAndDelta)
{
    // No answer: start + delta, unclamped, without restart.
    EXPECT_EQ(mSlider.ComputeDraggedValue(0, 0.9f, 0.3f), std::make_pair(0.9f + 0.3f, false));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"1 dragged " + std::to_string(0.9f) + " " + std::to_string(0.3f),
                                                "2 dragged " + std::to_string(0.9f) + " " + std::to_string(0.3f)}));
    Second().mDragged = {0.4f, true};
    EXPECT_EQ(mSlider.ComputeDraggedValue(0, 0.9f, 0.3f), std::make_pair(0.4f, true));
    First().mDragged = {0.2f, false};
    gCalls.clear();
    EXPECT_EQ(mSlider.ComputeDraggedValue(0, 0.9f, 0.3f), std::make_pair(0.2f, false));
    EXPECT_EQ(gCalls.size(), 1u);
}

TEST_F(CompositionRulesTest, TheMapHoldsTheViewEntriesTheTypeAndTheFeaturesInOrder)
{
    const lib::DeclarativeUI::AttributesMap& map = mSlider.GetAttributesMap();
    EXPECT_EQ(&map, &mSlider.GetAttributesMap());
    EXPECT_EQ(map.GetTypeName(), "slider");
    EXPECT_EQ(map.FindAttribute("type").mGetter(mSlider).ToString(), "probes");
    // The later feature's entry of the same name replaces the earlier one.
    EXPECT_EQ(map.FindAttribute("probe").mGetter(mSlider).ToString(), "2");
    EXPECT_NO_THROW(map.FindAttribute("probe-1"));
    EXPECT_NO_THROW(map.FindAttribute("reverse"));
    EXPECT_EQ(map.GetSize(), mSlider.ISlider::GetAttributesMap().GetSize() + 4);
}

TEST_F(CompositionRulesTest, EveryFeatureReachesTheOneSlider)
{
    lib::SliderFeature& first = First();
    lib::SliderFeature& second = Second();
    lib::SliderFeature& silent = static_cast<Silent&>(mSlider);
    const lib::ISlider* slider = &mSlider;
    EXPECT_EQ(&first.GetSlider(), slider);
    EXPECT_EQ(&second.GetSlider(), slider);
    EXPECT_EQ(&static_cast<const lib::SliderFeature&>(silent).GetSlider(), slider);
    EXPECT_EQ(mSlider.GetSliderViewName(), "slider");
    EXPECT_EQ(mSlider.GetSliderTypeName(), "probes");
}
} // namespace
