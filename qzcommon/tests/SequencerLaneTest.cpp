// The sequencer lane built from GUI XML as the product declares it: sixteen
// bar sliders over their background buttons, two lengths, a length selector
// and a play position, driven by pointer events in a window.

#include "CollectionFixture.h"

#include "widgets/buttons/Button.h"
#include "widgets/sliders/views/SoftBar.h"

#include "CException.h"

namespace collectiontest
{
namespace
{
using lib::ChromalyShared::ADNSequencer;

constexpr int kStepWidth = 40;
constexpr int kHeight = 200;

class SequencerLaneTest : public CollectionFixture
{
protected:
    SequencerLaneTest()
    {
        mModel.Add("Length", 16, 15.0f / 15.0f);
        mModel.Add("Length2", 16, 7.0f / 15.0f);
        mModel.Add("Selector", 2);
        mModel.Add("Play", 16);
        for (int k = 1; k <= 16; ++k)
            mModel.Add("Step" + std::to_string(k), 0, 0.5f).mDefault = 0.25f;
    }

    static std::string Lane(int missingBackground = 0, int params = 4)
    {
        std::string text = R"(<adn_seq title="Lane" x="0" y="0" w="640" h="200" max-steps="16" )"
                           R"(bar-color="FFFFFFFF" bar-handle="1">)";
        const char* names[] = {"Length", "Length2", "Selector", "Play"};
        for (int p = 0; p < params; ++p)
            text +=
                R"(<multiple_params param=")" + std::string(names[p]) + R"(" title="p)" + std::to_string(p) + R"("/>)";
        for (int k = 1; k <= 16; ++k)
        {
            const std::string x = std::to_string((k - 1) * kStepWidth);
            const std::string step = "Lane_Step" + std::to_string(k);
            if (k != missingBackground)
                text += R"(<button title=")" + step + R"(_Bg" x=")" + x +
                        R"(" y="0" w="40" h="200" bg-color="FF305070" border-color="FF000000" border-thickness="1" )"
                        R"(border-active-color="FFFFFFFF"/>)";
            text += R"(<softbar title=")" + step + R"(" x=")" + std::to_string((k - 1) * kStepWidth + 2) +
                    R"(" y="2" w="36" h="196" param="Step)" + std::to_string(k) +
                    R"(" horizontal="0" bg-color="00000000" fg-color="FFD8DCE0"/>)";
        }
        return text + "</adn_seq>";
    }

    ADNSequencer& Make()
    {
        EXPECT_TRUE(Build(Lane())) << BuildError();
        return Built<ADNSequencer>("Lane");
    }

    static juce::Point<float> At(int step, float y)
    {
        return {static_cast<float>(step * kStepWidth + kStepWidth / 2), y};
    }
    float Value(int k) { return mModel["Step" + std::to_string(k)].mValue; }
};

TEST_F(SequencerLaneTest, TheLengthShowsItsStepsDarkensTheOthersAndPlacesTheBar)
{
    ADNSequencer& lane = Make();
    mModel.Change("Length", mModel.Index("Length", 3));
    EXPECT_EQ(lane.GetLastActiveStep(), 3u);
    const juce::Colour base(0xFF305070u);
    const juce::Colour dark(0xFF28425Du);
    const juce::Colour light(0xFF395876u);
    EXPECT_EQ(lane.GetBaseColour(), base);
    EXPECT_EQ(lane.GetDarkColour(), dark);
    for (std::size_t i = 0; i < 16; ++i)
    {
        SCOPED_TRACE(i);
        const bool active = i <= 3;
        EXPECT_EQ(lane.GetStep(i)->isVisible(), active);
        EXPECT_EQ(lane.GetStep(i)->isEnabled(), active);
        EXPECT_EQ(lane.GetBackground(i)->GetDrawable().IsBorderVisible(), active);
        EXPECT_EQ(lane.GetBackground(i)->GetStateBackgroundColour(true), active ? base : dark);
        EXPECT_EQ(lane.GetBackground(i)->GetStateBackgroundColour(false), active ? base : dark);
    }
    // The bar is centred on the right edge of step 3's slider (122 + 36).
    EXPECT_EQ(lane.GetBar()->getBounds(), juce::Rectangle<int>(158 - 8, 0, 16, kHeight));
    EXPECT_TRUE(lane.GetBar()->isVisible());
    // Groups of four alternate the base colour and a lighter one.
    mModel.Change("Length", 1.0f);
    EXPECT_EQ(lane.GetBackground(4)->GetStateBackgroundColour(false), light);
    EXPECT_EQ(lane.GetBackground(8)->GetStateBackgroundColour(false), base);
    EXPECT_EQ(lane.GetBackground(12)->GetStateBackgroundColour(false), light);
    EXPECT_EQ(lane.GetBackground(13)->GetStateBackgroundColour(true), base);
}

TEST_F(SequencerLaneTest, TheSelectorChoosesWhichLengthCounts)
{
    ADNSequencer& lane = Make();
    EXPECT_EQ(lane.GetLastActiveStep(), 15u);
    mModel.Change("Selector", 0.5f);
    EXPECT_TRUE(lane.IsSecondLengthSelected());
    EXPECT_EQ(lane.GetLastActiveStep(), 7u);
    mModel.Change("Length", mModel.Index("Length", 2));
    EXPECT_EQ(lane.GetLastActiveStep(), 7u);
    mModel.Change("Selector", 0.0f);
    EXPECT_EQ(lane.GetLastActiveStep(), 2u);
}

TEST_F(SequencerLaneTest, ThePlayPositionLightsOneBackgroundAndDisablingLightsNone)
{
    ADNSequencer& lane = Make();
    mModel.Change("Play", mModel.Index("Play", 7));
    EXPECT_TRUE(lane.GetBackground(7)->GetToggleState());
    mModel.Change("Play", mModel.Index("Play", 8));
    EXPECT_FALSE(lane.GetBackground(7)->GetToggleState());
    EXPECT_TRUE(lane.GetBackground(8)->GetToggleState());
    // The lit step's outline shows its switched-on colour.
    const juce::Image picture = lane.createComponentSnapshot(lane.getLocalBounds(), true, 1.0f);
    EXPECT_GT(picture.getPixelAt(8 * kStepWidth, kHeight / 2).getBrightness(), 0.9f);
    EXPECT_LT(picture.getPixelAt(7 * kStepWidth, kHeight / 2).getBrightness(), 0.3f);
    lane.DisableSeq(1);
    EXPECT_FALSE(lane.GetBar()->isVisible());
    EXPECT_FALSE(lane.GetStep(0)->isVisible());
    mModel.Change("Play", mModel.Index("Play", 9));
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_FALSE(lane.GetBackground(i)->GetToggleState()) << i;
    lane.DisableSeq(0);
    EXPECT_TRUE(lane.GetBackground(9)->GetToggleState());
    EXPECT_TRUE(lane.GetStep(0)->isVisible());
}

TEST_F(SequencerLaneTest, ThroughItsImageTheLaneLooksAsPaintedDirectlyWhileTheLightMovesAndStepsChange)
{
    ADNSequencer& lane = Make();
    const auto index = [this](const char* name, int step) { return mModel.Index(name, step); };
    // Each change, then the lane as its parent paints it (through the lane's
    // image, kept looks and all) against the lane painted on its own.
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"the light on step 8", [&] { mModel.Change("Play", index("Play", 7)); }},
        {"the light on step 9", [&] { mModel.Change("Play", index("Play", 8)); }},
        {"back on step 8", [&] { mModel.Change("Play", index("Play", 7)); }},
        {"step 9 raised while unlit", [&] { mModel.Change("Step9", 0.9f); }},
        {"the light on step 9 again", [&] { mModel.Change("Play", index("Play", 8)); }},
        {"step 9 lowered while lit", [&] { mModel.Change("Step9", 0.1f); }},
        {"the light off step 9", [&] { mModel.Change("Play", index("Play", 7)); }},
        {"the light back on step 9", [&] { mModel.Change("Play", index("Play", 8)); }},
        {"a length of 6 steps", [&] { mModel.Change("Length", index("Length", 5)); }},
        {"the light on an inactive step", [&] { mModel.Change("Play", index("Play", 12)); }},
        {"the light on step 4", [&] { mModel.Change("Play", index("Play", 3)); }},
        {"the whole length again", [&] { mModel.Change("Length", index("Length", 15)); }},
        {"the light on step 13", [&] { mModel.Change("Play", index("Play", 12)); }},
        {"disabled", [&] { lane.DisableSeq(1); }},
        {"the light moving while disabled", [&] { mModel.Change("Play", index("Play", 2)); }},
        {"enabled", [&] { lane.DisableSeq(0); }},
    };
    for (const float scale : {1.0f, 1.5f})
        for (const auto& [what, change] : changes)
        {
            SCOPED_TRACE(what + " at scale " + std::to_string(scale));
            change();
            const juce::Image through = mRoot->createComponentSnapshot(lane.getBounds(), true, scale);
            const juce::Image direct = lane.createComponentSnapshot(lane.getLocalBounds(), true, scale);
            ASSERT_EQ(through.getBounds(), direct.getBounds());
            int differing = 0;
            for (int y = 0; y < direct.getHeight(); ++y)
                for (int x = 0; x < direct.getWidth(); ++x)
                    differing += through.getPixelAt(x, y) != direct.getPixelAt(x, y) ? 1 : 0;
            EXPECT_EQ(differing, 0);
        }
}

TEST_F(SequencerLaneTest, ADragAcrossTheStepsPaintsEachAtThePointersHeight)
{
    Make();
    juce::ComponentPeer& peer = ShowInWindow();
    Pointer(peer, At(1, 100.0f), true);
    // Steps 2 to 6 (indexes 1 to 5) at falling heights, as the pointer passes.
    const float heights[] = {150.0f, 130.0f, 110.0f, 90.0f, 70.0f};
    for (int i = 0; i < 5; ++i)
        Pointer(peer, At(1 + i, heights[i]), true);
    Pointer(peer, At(5, 70.0f), false);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(Value(2 + i), (kHeight - heights[i]) / kHeight, 0.01f);
        EXPECT_GT(mModel["Step" + std::to_string(2 + i)].mEdits, 0);
    }
    // Every gesture begun on a step is ended with the drag: the pressed
    // step's as well as those of the steps painted.
    for (int k = 1; k <= 16; ++k)
    {
        SCOPED_TRACE(k);
        const ModelParam& step = mModel["Step" + std::to_string(k)];
        EXPECT_EQ(step.mBegins, step.mEnds);
    }
    // Steps the pointer did not reach keep their values.
    EXPECT_FLOAT_EQ(Value(1), 0.5f);
    EXPECT_FLOAT_EQ(Value(8), 0.5f);
}

TEST_F(SequencerLaneTest, TheStepUnderThePointerAndTheDraggedOneShowTheirValueOverTheLane)
{
    ADNSequencer& lane = Make();
    mModel.Change("Step3", 0.75f);
    juce::ComponentPeer& peer = ShowInWindow();
    // The lane as its parent paints it (through the lane's image), and the
    // pixels of an area that differ from the lane before any readout.
    const auto snapshot = [&] { return mRoot->createComponentSnapshot(lane.getBounds(), true, 1.0f); };
    const juce::Image before = snapshot();
    const auto changed = [&](juce::Rectangle<int> area) {
        const juce::Image now = snapshot();
        int differing = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                differing += now.getPixelAt(x, y) != before.getPixelAt(x, y) ? 1 : 0;
        return differing;
    };
    EXPECT_EQ(lane.GetReadout(), "");
    // Hovering step 3: its number and its value's text, over the step.
    Pointer(peer, At(2, 150.0f), false);
    Pointer(peer, At(2, 140.0f), false);
    const std::string hovered = lane.GetReadout();
    EXPECT_EQ(hovered.rfind("Step 3: ", 0), 0u) << hovered;
    EXPECT_GT(hovered.size(), std::string("Step 3: ").size()) << hovered;
    EXPECT_TRUE(lane.GetReadoutArea().contains(At(2, 8.0f).toInt())) << lane.GetReadoutArea().toString();
    const juce::Rectangle<int> shown = lane.GetReadoutArea();
    EXPECT_GT(changed(shown), shown.getWidth() * shown.getHeight() / 2) << "the readout's box is drawn";
    // Dragging from step 4 to step 6: the readout follows the painted step,
    // with its new value.
    Pointer(peer, At(3, 100.0f), true);
    Pointer(peer, At(4, 60.0f), true);
    Pointer(peer, At(5, 40.0f), true);
    const std::string dragged = lane.GetReadout();
    EXPECT_EQ(dragged.rfind("Step 6: ", 0), 0u) << dragged;
    Pointer(peer, At(5, 180.0f), true);
    EXPECT_NE(lane.GetReadout(), dragged) << "the readout shows the value as it is dragged";
    Pointer(peer, At(5, 180.0f), false);
    EXPECT_EQ(lane.GetReadout().rfind("Step 6: ", 0), 0u) << lane.GetReadout();
    // Away from the lane, no readout is left over it.
    Pointer(peer, {700.0f, 100.0f}, false);
    EXPECT_EQ(lane.GetReadout(), "");
    EXPECT_TRUE(lane.GetReadoutArea().isEmpty());
    EXPECT_EQ(changed(shown), 0) << "the readout is painted away";
}

TEST_F(SequencerLaneTest, AShiftDragMovesEveryStepByTheDraggedStepsChange)
{
    Make();
    mModel.Change("Step4", 0.95f);
    juce::ComponentPeer& peer = ShowInWindow();
    Pointer(peer, At(1, 100.0f), true, true);
    for (int y = 95; y >= 60; y -= 5)
        Pointer(peer, At(1, static_cast<float>(y)), true, true);
    Pointer(peer, At(1, 60.0f), false, true);
    const float delta = Value(2) - 0.5f;
    ASSERT_GT(delta, 0.05f);
    for (int k = 1; k <= 16; ++k)
    {
        SCOPED_TRACE(k);
        if (k == 4)
            EXPECT_FLOAT_EQ(Value(k), std::min(0.95f + delta, 1.0f));
        else
            EXPECT_NEAR(Value(k), 0.5f + delta, 0.001f);
    }
}

TEST_F(SequencerLaneTest, DraggingTheBarSetsTheLengthToTheNearestStepEnd)
{
    ADNSequencer& lane = Make();
    mModel.Change("Length", mModel.Index("Length", 3));
    juce::ComponentPeer& peer = ShowInWindow();
    Pointer(peer, {160.0f, 5.0f}, true);
    Pointer(peer, {200.0f, 5.0f}, true);
    // Between the ends of steps 5 and 6 (240 and 280), nearer to step 5's.
    Pointer(peer, {250.0f, 5.0f}, true);
    Pointer(peer, {250.0f, 5.0f}, false);
    EXPECT_FLOAT_EQ(mModel["Length"].mValue, 5.0f / 16.0f);
    mModel.Change("Length", mModel["Length"].mValue);
    EXPECT_EQ(lane.GetLastActiveStep(), 5u);
}

TEST_F(SequencerLaneTest, ResetPutsEveryStepBackToItsDefault)
{
    ADNSequencer& lane = Make();
    ui::SignalInfo slot;
    ASSERT_TRUE(lane.GetSlot("Reset", slot));
    boost::any_cast<ui::SlotFunction<void()>>(slot.mObject)();
    for (int k = 1; k <= 16; ++k)
        EXPECT_FLOAT_EQ(Value(k), 0.25f) << k;
}

TEST_F(SequencerLaneTest, AMissingChildOrTooFewParametersFailTheBuild)
{
    EXPECT_FALSE(Build(Lane(3)));
    EXPECT_NE(BuildError().find("Sequencer : component Lane_Step3_Bgis missing or is not a button."), std::string::npos)
        << BuildError();
    EXPECT_FALSE(Build(Lane(0, 3)));
    EXPECT_NE(BuildError().find("needs at least 4 params"), std::string::npos) << BuildError();
    mModel["Play"].mValues = 12;
    EXPECT_FALSE(Build(Lane()));
    EXPECT_NE(BuildError().find("Incorrect range for step param"), std::string::npos) << BuildError();
}
} // namespace
} // namespace collectiontest
