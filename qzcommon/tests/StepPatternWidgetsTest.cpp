// The step sequencer, the trance gate's ring, the rhythmic pattern editor and
// the cursor overlay of the GUI library, built from fixture GUI XML over the test model (the
// product places none of them), edited by pointer events and slots.

#include "CollectionFixture.h"

#include "DeclarativeUI/Signals.h"
#include "widgets/buttons/Button.h"
#include "widgets/sequencers/Cursor.h"
#include "widgets/sequencers/RhythmicPatternEditor.h"
#include "widgets/sequencers/StepSequencer.h"
#include "widgets/sequencers/TranceGateSequencerEditor.h"
#include "widgets/sliders/Slider.h"
#include "widgets/sliders/views/SoftBar.h"

#include "../../jucequilvanelib/tests/Builder/JournalingUndo.h"
#include "ExternalTool.h"

#include "CException.h"

#include <boost/any.hpp>

#include <cmath>

namespace collectiontest
{
namespace
{
using lib::Cursor;
using lib::RhythmicPatternEditor;
using lib::StepSequencer;
using lib::TranceGateSequencerEditor;

template <class Signature>
ui::SlotFunction<Signature> SlotNamed(ui::SmartComponent& component, const std::string& name)
{
    ui::SignalInfo info;
    if (!component.GetSlot(name, info))
        throw std::runtime_error("no slot " + name);
    return boost::any_cast<ui::SlotFunction<Signature>>(info.mObject);
}

using JournalPresets = HistoryPresets<buildertest::JournalingUndo>;

/** A pointer event on a component, in its own coordinates, pressed at `down`. */
juce::MouseEvent EventOn(juce::Component& component, juce::Point<float> at, juce::Point<float> down)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                            &component, now, down, now, 1, at != down);
}

// ---------------------------------------------------------------------------
// Step sequencer: eight bars of 40 pixels over the whole height.

constexpr int kBarWidth = 40;
constexpr int kBarsHeight = 200;

class StepSequencerTest : public CollectionFixture
{
protected:
    StepSequencerTest()
    {
        mModel.Add("Count", 9, 1.0f);
        mModel.Add("Play", 8);
        for (int k = 0; k < 8; ++k)
        {
            mModel.Add("Step" + std::to_string(k), 0, 0.5f);
            mModel.Add("Link" + std::to_string(k), 2);
            mModel.Add("Accent" + std::to_string(k), 2);
        }
        mModel.Add("Across", 4).mNames = {"1", "2", "4", "8"};
        mModel.Add("Up", 3).mNames = {"1", "300", "2"};
        mModel.Add("Words", 2).mNames = {"1", "two"};
        mModel.Add("Huge", 2).mNames = {"1", "99999999999999999999"};
    }

    /** The sequencer over its step count and play position, then `more` declarations. */
    static std::string Sequencer(const std::string& attributes, const std::string& more = "", int steps = 8)
    {
        std::string text = R"(<step-sequencer title="Seq" x="0" y="0" w="320" h="200" max-step=")" +
                           std::to_string(steps) + R"(" min-step="0" )" + attributes + ">" +
                           R"(<multiple_params param="Count"/><multiple_params param="Play"/>)" + more;
        for (int k = 0; k < steps; ++k)
            text += R"(<softbar title="Seq_Step)" + std::to_string(k) + R"(" x=")" + std::to_string(k * kBarWidth) +
                    R"(" y="0" w="36" h="200" param="Step)" + std::to_string(k) +
                    R"(" horizontal="0" bg-color="FF203040" fg-color="FFD8DCE0"/>)";
        return text + "</step-sequencer>";
    }
    static std::string Block(const char* name, int count = 8)
    {
        std::string text;
        for (int k = 0; k < count; ++k)
            text += R"(<multiple_params param=")" + std::string(name) + std::to_string(k) + R"("/>)";
        return text;
    }

    StepSequencer& Make(const std::string& attributes = R"(link="0" accent="0")", const std::string& more = "")
    {
        EXPECT_TRUE(Build(Sequencer(attributes, more))) << BuildError();
        return Built<StepSequencer>("Seq");
    }
    static juce::Point<float> At(int step, float y)
    {
        return {static_cast<float>(step * kBarWidth + kBarWidth / 2), y};
    }
    float Value(int k) { return mModel["Step" + std::to_string(k)].mValue; }
};

TEST_F(StepSequencerTest, TheLineToolDrawsAStraightLineAndRewritesOnlyWhatItCovers)
{
    StepSequencer& sequencer = Make();
    SlotNamed<void(int)>(sequencer, "SelectCurrentTool")(1);
    EXPECT_EQ(sequencer.GetTool(), StepSequencer::StepTool::Line);
    juce::ComponentPeer& peer = ShowInWindow();
    // From step 2 at the top (1.0) to step 6 at the bottom (0.0).
    Pointer(peer, At(2, 0.0f), true);
    Pointer(peer, At(4, 100.0f), true);
    Pointer(peer, At(6, static_cast<float>(kBarsHeight)), true);
    const float line[] = {1.0f, 0.75f, 0.5f, 0.25f, 0.0f};
    for (int k = 2; k <= 6; ++k)
        EXPECT_NEAR(Value(k), line[k - 2], 0.01f) << "step " << k;
    // Back to step 4 at the bottom: steps 2 to 4 only.
    mModel["Step5"].mValue = 0.9f;
    mModel["Step6"].mValue = 0.9f;
    Pointer(peer, At(4, static_cast<float>(kBarsHeight)), true);
    Pointer(peer, At(4, static_cast<float>(kBarsHeight)), false);
    const float back[] = {1.0f, 0.5f, 0.0f};
    for (int k = 2; k <= 4; ++k)
        EXPECT_NEAR(Value(k), back[k - 2], 0.01f) << "step " << k;
    EXPECT_FLOAT_EQ(Value(5), 0.9f);
    EXPECT_FLOAT_EQ(Value(6), 0.9f);
    EXPECT_FLOAT_EQ(Value(1), 0.5f);
    EXPECT_FLOAT_EQ(Value(7), 0.5f);
}

TEST_F(StepSequencerTest, TheDrawToolPaintsEachStepPassedAndAPointerLeftOfTheWidgetPaintsNothing)
{
    Make();
    juce::ComponentPeer& peer = ShowInWindow();
    Pointer(peer, At(1, 50.0f), true);
    Pointer(peer, At(3, 150.0f), true);
    Pointer(peer, {-5.0f, 10.0f}, true);
    Pointer(peer, {-5.0f, 10.0f}, false);
    EXPECT_NEAR(Value(1), 0.75f, 0.01f);
    EXPECT_NEAR(Value(3), 0.25f, 0.01f);
    EXPECT_FLOAT_EQ(Value(0), 0.5f) << "left of the widget paints no step";
    EXPECT_FLOAT_EQ(Value(2), 0.5f) << "the draw tool paints where the pointer is, not between";
}

TEST_F(StepSequencerTest, ADragAndASlotAreEachOneStepOfTheEditHistory)
{
    JournalPresets presets;
    mPresetManager = &presets;
    StepSequencer& sequencer = Make();
    juce::ComponentPeer& peer = ShowInWindow();
    Pointer(peer, At(1, 50.0f), true);
    Pointer(peer, At(3, 150.0f), true);
    Pointer(peer, At(5, 100.0f), true);
    EXPECT_EQ(presets.mUndo.mOpen, 1) << "the drag's transaction stays open to the release";
    Pointer(peer, At(5, 100.0f), false);
    EXPECT_NEAR(Value(3), 0.25f, 0.01f);
    SlotNamed<void()>(sequencer, "EraseAll")();
    EXPECT_EQ(presets.mUndo.mJournal, (std::vector<std::string>{"begin Seq", "end", "begin Seq", "end"}));
    EXPECT_EQ(presets.mUndo.mOpen, 0);
}

TEST_F(StepSequencerTest, ShiftLeftRotatesTheActiveStepsOnly)
{
    struct Case
    {
        int mActive;
        std::vector<float> mAfter;
    };
    const std::vector<float> before = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    const Case cases[] = {{4, {0.2f, 0.3f, 0.4f, 0.1f, 0.5f, 0.6f, 0.7f, 0.8f}},
                          {8, {0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.1f}},
                          {1, before}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mActive);
        StepSequencer& sequencer = Make();
        for (int k = 0; k < 8; ++k)
            mModel["Step" + std::to_string(k)].mValue = before[static_cast<std::size_t>(k)];
        // min-step 0, max-step 8: the count's value is the active steps / 8.
        mModel.Change("Count", static_cast<float>(c.mActive) / 8.0f);
        EXPECT_EQ(sequencer.GetActiveSteps(), static_cast<std::uint64_t>(c.mActive));
        SlotNamed<void()>(sequencer, "ShiftLeft")();
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(Value(k), c.mAfter[static_cast<std::size_t>(k)], 1e-5f) << "step " << k;
    }
    // ShiftRight undoes ShiftLeft.
    StepSequencer& sequencer = Make();
    for (int k = 0; k < 8; ++k)
        mModel["Step" + std::to_string(k)].mValue = before[static_cast<std::size_t>(k)];
    mModel.Change("Count", 0.5f);
    SlotNamed<void()>(sequencer, "ShiftLeft")();
    SlotNamed<void()>(sequencer, "ShiftRight")();
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(Value(k), before[static_cast<std::size_t>(k)], 1e-5f) << "step " << k;
}

TEST_F(StepSequencerTest, ThePlayingStepAccentsAndLinksColourAndStretchTheSteps)
{
    StepSequencer& sequencer =
        Make(R"(link="1" accent="1" current-color="FFFF0000" accent-color="FF00FF00")",
             Block("Link") + Block("Accent") + R"(<multiple_params param="Across"/><multiple_params param="Across"/>)");
    mModel.Change("Play", mModel.Index("Play", 3));
    mModel.Change("Accent5", 1.0f);
    mModel.Change("Link1", 1.0f);
    EXPECT_EQ(sequencer.GetCurrentStep(), 3u);
    EXPECT_EQ(sequencer.GetStep(3)->GetForeground().GetColour(), juce::Colour(0xFFFF0000u));
    EXPECT_EQ(sequencer.GetStep(5)->GetForeground().GetColour(), juce::Colour(0xFF00FF00u));
    EXPECT_EQ(sequencer.GetStep(4)->GetForeground().GetColour(), juce::Colour(0xFFD8DCE0u));
    // The linked step reaches its successor's start; the others keep their widths.
    EXPECT_EQ(sequencer.GetStep(1)->getWidth(), kBarWidth);
    EXPECT_EQ(sequencer.GetStep(2)->getWidth(), kBarWidth - 4);
    mModel.Change("Link1", 0.0f);
    EXPECT_EQ(sequencer.GetStep(1)->getWidth(), kBarWidth - 4);
    // The grid choices come from the grid parameter's texts; its last at 1.0.
    EXPECT_EQ(sequencer.GetHorizontalGridChoices(), (std::vector<std::uint8_t>{1, 2, 4, 8}));
    mModel.Change("Across", 1.0f);
    EXPECT_EQ(sequencer.GetAttributes().mHorizontalGrid, 8u);
    // With 5 of 8 steps active the last three are tinted.
    mModel.Change("Count", 5.0f / 8.0f);
    EXPECT_EQ(sequencer.GetActiveSteps(), 5u);
}

TEST_F(StepSequencerTest, LayoutsTheWidgetCannotServeAreRefusedNamingTheElement)
{
    struct Case
    {
        std::string mXml;
        const char* mError;
    };
    const Case cases[] = {
        {Sequencer(R"(link="1" accent="0")", Block("Link")), "[StepSequencer] Seq: \"link\" and \"accent\""},
        {Sequencer(R"(link="0" accent="1")", Block("Accent")), "[StepSequencer] Seq: \"link\" and \"accent\""},
        {Sequencer(R"(link="0" accent="0" horizontal-grid="255")"), "[StepSequencer] Seq: grid divisions"},
        {Sequencer(R"(link="0" accent="0")", R"(<multiple_params param="Across"/><multiple_params param="Up"/>)"),
         "[StepSequencer] Seq: grid choice 300"},
        {Sequencer(R"(link="0" accent="0")", R"(<multiple_params param="Words"/><multiple_params param="Up"/>)"),
         "[StepSequencer] Seq: grid choice two is not a whole number"},
        {Sequencer(R"(link="0" accent="0")", R"(<multiple_params param="Across"/><multiple_params param="Huge"/>)"),
         "[StepSequencer] Seq: grid choice 99999999999999999999 is not a whole number"},
        {Sequencer(R"(link="0" accent="0")", "", 1), "Invalid number of steps, must be at least 2"},
        {Sequencer(R"(link="1" accent="1")", Block("Link") + Block("Accent", 7)),
         "[StepSequencer] Not enough accent parameters given"},
        {Sequencer(R"(link="1" accent="1")", Block("Link", 7)), "[StepSequencer] Not enough link parameters given"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mError);
        EXPECT_FALSE(Build(c.mXml));
        EXPECT_NE(BuildError().find(c.mError), std::string::npos) << BuildError();
    }
    // Eighteen ids (no grid parameters) are enough for eight linked and accented steps.
    EXPECT_TRUE(Build(Sequencer(R"(link="1" accent="1")", Block("Link") + Block("Accent")))) << BuildError();
}

TEST_F(StepSequencerTest, FirstGenerationFadersServeAsStepsAsTheOtherSlidersDo)
{
    // Eight vertical bar faders, the fourth reversed (1 at its bottom).
    std::string text = R"(<step-sequencer title="Seq" x="0" y="0" w="320" h="200" max-step="8" min-step="0" )"
                       R"(link="0" accent="0" current-color="FFFF0000">)"
                       R"(<multiple_params param="Count"/><multiple_params param="Play"/>)";
    for (int k = 0; k < 8; ++k)
        text += R"(<fader title="Seq_Step)" + std::to_string(k) + R"(" x=")" + std::to_string(k * kBarWidth) +
                R"(" y="0" w="36" h="200" param="Step)" + std::to_string(k) + R"(" style="kVerticalBar" )" +
                (k == 3 ? R"(style-reverse="1" )" : "") + R"(bg-color="FF203040" fg-color="FFD8DCE0"/>)";
    ASSERT_TRUE(Build(text + "</step-sequencer>")) << BuildError();
    StepSequencer& sequencer = Built<StepSequencer>("Seq");
    ASSERT_NE(dynamic_cast<lib::Slider*>(sequencer.GetStep(0)), nullptr);
    // The draw tool paints the steps passed at the pointer's height; the
    // pressed fader does not drag itself, and the reversed one takes the
    // inverted position.
    juce::ComponentPeer& peer = ShowInWindow();
    Pointer(peer, At(1, 50.0f), true);
    Pointer(peer, At(2, 100.0f), true);
    Pointer(peer, At(3, 150.0f), true);
    Pointer(peer, At(3, 150.0f), false);
    EXPECT_NEAR(Value(1), 0.75f, 0.01f);
    EXPECT_NEAR(Value(2), 0.5f, 0.01f);
    EXPECT_NEAR(Value(3), 0.75f, 0.01f) << "a reversed step holds 1 - position";
    EXPECT_FLOAT_EQ(Value(0), 0.5f);
    EXPECT_GT(mModel["Step1"].mEdits, 0);
    // Rotation reads and writes positions (the reversed step's included).
    const std::vector<float> before = {0.1f, 0.2f, 0.3f, 0.6f, 0.5f, 0.6f, 0.7f, 0.8f};
    for (int k = 0; k < 8; ++k)
        mModel["Step" + std::to_string(k)].mValue = before[static_cast<std::size_t>(k)];
    mModel.Change("Count", 4.0f / 8.0f);
    SlotNamed<void()>(sequencer, "ShiftLeft")();
    // Positions 0.1, 0.2, 0.3, 0.4 (step 3 reversed) become 0.2, 0.3, 0.4, 0.1.
    const float after[] = {0.2f, 0.3f, 0.4f, 0.9f, 0.5f, 0.6f, 0.7f, 0.8f};
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(Value(k), after[k], 1e-5f) << "step " << k;
    // The playing step takes the current colour.
    mModel.Change("Play", mModel.Index("Play", 2));
    EXPECT_EQ(sequencer.GetStep(2)->GetForeground().GetColour(), juce::Colour(0xFFFF0000u));
    EXPECT_EQ(sequencer.GetStep(1)->GetForeground().GetColour(), juce::Colour(0xFFD8DCE0u));
    // A child of another kind is still refused.
    std::string labels = R"(<step-sequencer title="Seq" x="0" y="0" w="320" h="200" max-step="2" min-step="0" )"
                         R"(link="0" accent="0"><multiple_params param="Count"/><multiple_params param="Play"/>)"
                         R"(<fader title="Seq_Step0" x="0" y="0" w="36" h="200" param="Step0" style="kVerticalBar"/>)"
                         R"(<button title="Seq_Step1" x="40" y="0" w="36" h="200"/>)";
    EXPECT_FALSE(Build(labels + "</step-sequencer>"));
    EXPECT_NE(BuildError().find("[StepSequencer] Seq: step Seq_Step1 is not a slider"), std::string::npos)
        << BuildError();
}

// ---------------------------------------------------------------------------
// Trance gate: a ring of 2 to 32 steps over two 32-byte blocks and a count.

class TranceGateTest : public CollectionFixture
{
protected:
    TranceGateTest()
    {
        mModel.Add("Steps", 0).mDataSize = 32;
        mModel.Add("Ties", 0).mDataSize = 32;
        mModel.Add("NbSteps", 31, 1.0f);
        mModel.Add("Current", 32);
        mModel.Add("RotL", 2);
        mModel.Add("RotR", 2);
        mModel["Steps"].mData.assign(32, '\0');
        mModel["Ties"].mData.assign(32, '\0');
    }
    TranceGateSequencerEditor& Make()
    {
        EXPECT_TRUE(Build(R"(<trance-gate-sequencer-editor title="Gate" x="0" y="0" w="200" h="200">)"
                          R"(<multiple_params param="Steps" title="steps"/>)"
                          R"(<multiple_params param="Ties" title="ties"/>)"
                          R"(<multiple_params param="NbSteps" title="nb-steps"/>)"
                          R"(<multiple_params param="Current" title="current-step"/>)"
                          R"(<multiple_params param="RotL" title="rotate-left"/>)"
                          R"(<multiple_params param="RotR" title="rotate-right"/>)"
                          "</trance-gate-sequencer-editor>"))
            << BuildError();
        return Built<TranceGateSequencerEditor>("Gate");
    }
    /** The middle of step k's arc of a ring of `count` steps (200 by 200, ring 196 across). */
    static juce::Point<float> Middle(int k, int count)
    {
        const float angle =
            (static_cast<float>(k) + 0.5f) * juce::MathConstants<float>::twoPi / static_cast<float>(count);
        const float radius = 0.45f * 196.0f;
        return {100.0f + radius * std::sin(angle), 100.0f - radius * std::cos(angle)};
    }
};

TEST_F(TranceGateTest, TheStepCountReadsTwoToThirtyTwoStepsAndIsWrittenAsTheSameValue)
{
    struct Case
    {
        float mValue;
        int mSteps;
    };
    std::vector<Case> cases = {{0.0f, 2}, {1.0f, 32}, {0.5f, 17}};
    for (int k = 0; k <= 30; ++k)
        cases.push_back({static_cast<float>(k) / 30.0f, k + 2});
    TranceGateSequencerEditor& gate = Make();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mValue);
        EXPECT_EQ(TranceGateSequencerEditor::ValueToStepCount(c.mValue), c.mSteps);
        mModel.Change("NbSteps", c.mValue);
        EXPECT_EQ(gate.GetDisplayedSteps(), c.mSteps);
        // The value the editor writes for a count reads back as that count.
        EXPECT_EQ(TranceGateSequencerEditor::ValueToStepCount(TranceGateSequencerEditor::StepCountToValue(c.mSteps)),
                  c.mSteps);
    }
    // "DuplicateSequence" of 16 steps gives 32 and writes the count as its value, not as a block.
    mModel.Change("NbSteps", TranceGateSequencerEditor::StepCountToValue(16));
    SlotNamed<void()>(gate, "DuplicateSequence")();
    EXPECT_EQ(gate.GetDisplayedSteps(), 32);
    EXPECT_FLOAT_EQ(mModel["NbSteps"].mValue, 1.0f);
    SlotNamed<void()>(gate, "DuplicateSequence")();
    EXPECT_EQ(gate.GetDisplayedSteps(), 32) << "above 16 steps nothing is duplicated";
}

TEST_F(TranceGateTest, AStepsBlockOf256BytesOrMoreFillsAllThirtyTwoSteps)
{
    TranceGateSequencerEditor& gate = Make();
    for (const std::size_t size : {std::size_t{256}, std::size_t{300}, std::size_t{40}})
    {
        SCOPED_TRACE(size);
        mModel.ChangeData("Steps", std::string(size, '\1'));
        for (std::size_t i = 0; i < 32; ++i)
            EXPECT_EQ(gate.GetPattern().mSteps[i], 1) << i;
        mModel.ChangeData("Steps", std::string(32, '\0'));
    }
    // A shorter block leaves the steps past it as they were.
    mModel.ChangeData("Steps", std::string(32, '\1'));
    mModel.ChangeData("Steps", std::string(4, '\0'));
    EXPECT_EQ(gate.GetPattern().mSteps[3], 0);
    EXPECT_EQ(gate.GetPattern().mSteps[4], 1);
}

TEST_F(TranceGateTest, APressSwitchesAStepOnAndRotatingWritesThePattern)
{
    TranceGateSequencerEditor& gate = Make();
    mModel.Change("NbSteps", TranceGateSequencerEditor::StepCountToValue(4));
    ASSERT_EQ(gate.GetDisplayedSteps(), 4);
    juce::ComponentPeer& peer = ShowInWindow();
    // Step 0 is the quarter from twelve to three o'clock.
    const juce::Point<float> first = Middle(0, 4);
    ASSERT_TRUE(gate.GetStepArc(0).contains(first, 1.0f));
    EXPECT_FALSE(gate.hitTest(100, 100)) << "the ring's centre lets the pointer through";
    Pointer(peer, first, true);
    Pointer(peer, first, false);
    EXPECT_EQ(mModel["Steps"].mData[0], '\1');
    SlotNamed<void()>(gate, "RotateRight")();
    EXPECT_EQ(mModel["Steps"].mData.substr(0, 4), std::string("\0\1\0\0", 4));
    EXPECT_FLOAT_EQ(mModel["NbSteps"].mValue, TranceGateSequencerEditor::StepCountToValue(4));
    // A press on the on-step and its release in the same step switch it off.
    const juce::Point<float> second = Middle(1, 4);
    Pointer(peer, second, true);
    EXPECT_EQ(mModel["Steps"].mData[1], '\1') << "an on-step stays on until the release";
    Pointer(peer, second, false);
    EXPECT_EQ(mModel["Steps"].mData[1], '\0');
}

TEST_F(TranceGateTest, TheRotateButtonsRotateOnAPressOnlyNotOnAHeldOrRestoredValue)
{
    // "rotate-left" held at 1 when the editor opens.
    mModel["RotL"].mValue = 1.0f;
    TranceGateSequencerEditor& gate = Make();
    mModel.Change("NbSteps", TranceGateSequencerEditor::StepCountToValue(4));
    mModel.ChangeData("Steps", std::string("\1", 1) + std::string(31, '\0'));
    struct Case
    {
        const char* mParam;
        float mValue;
        const char* mSteps;
    };
    // A restore or automation bringing 1 again, or 0, writes nothing; a press (0 to 1) rotates once.
    const Case cases[] = {
        {"RotL", 1.0f, "\1\0\0\0"}, {"RotL", 0.0f, "\1\0\0\0"}, {"RotL", 1.0f, "\0\0\0\1"},
        {"RotL", 1.0f, "\0\0\0\1"}, {"RotR", 1.0f, "\1\0\0\0"}, {"RotR", 1.0f, "\1\0\0\0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mParam) + " " + std::to_string(c.mValue));
        mModel.Change(c.mParam, c.mValue);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(gate.GetPattern().mSteps.data()), 4),
                  std::string(c.mSteps, 4));
    }
    EXPECT_EQ(mModel["NbSteps"].mBegins, 2) << "two presses, two writes of the pattern";
}

TEST_F(TranceGateTest, ADragGoesOnFromThePressedStepAndIsOneStepOfTheEditHistory)
{
    JournalPresets presets;
    mPresetManager = &presets;
    TranceGateSequencerEditor& gate = Make();
    mModel.Change("NbSteps", TranceGateSequencerEditor::StepCountToValue(8));
    ShowInWindow();
    // No hover before the press: the drag's first step is the one next to the pressed step.
    const juce::Point<float> pressed = Middle(2, 8);
    gate.mouseDown(EventOn(gate, pressed, pressed));
    gate.mouseDrag(EventOn(gate, Middle(3, 8), pressed));
    gate.mouseDrag(EventOn(gate, Middle(4, 8), pressed));
    EXPECT_EQ(presets.mUndo.mOpen, 1) << "the drag's transaction stays open to the release";
    gate.mouseUp(EventOn(gate, Middle(4, 8), pressed));
    EXPECT_EQ(mModel["Steps"].mData.substr(0, 6), std::string("\0\0\1\1\1\0", 6));
    EXPECT_EQ(presets.mUndo.mJournal, (std::vector<std::string>{"begin Gate", "end"}));
    // A slot's write is one step of its own.
    SlotNamed<void()>(gate, "RotateRight")();
    EXPECT_EQ(presets.mUndo.mJournal, (std::vector<std::string>{"begin Gate", "end", "begin Gate", "end"}));
    EXPECT_EQ(presets.mUndo.mOpen, 0);
}

// ---------------------------------------------------------------------------
// Rhythmic pattern editor: sixteen toggle buttons over a 17-byte block.

class RhythmicPatternTest : public CollectionFixture
{
protected:
    RhythmicPatternTest()
    {
        mModel.Add("Pattern", 0).mDataSize = 17;
        ModelParam& length = mModel.Add("Length", 4);
        length.mNames = {"4", "8", "12", "16"};
        mModel.Add("Letters", 2).mNames = {"four", "eight"};
        mModel["Pattern"].mData.assign(17, '\0');
    }
    bool MakeWith(const std::string& lengthParam)
    {
        std::string text = R"(<rhythmic-pattern-editor title="Rhythm" x="0" y="0" w="640" h="40">)"
                           R"(<multiple_params param="Pattern" title="pattern"/>)"
                           R"(<multiple_params param=")" +
                           lengthParam + R"(" title="length"/>)";
        for (int k = 0; k < 16; ++k)
            text += R"(<button title="Rhythm_Step)" + std::to_string(k) + R"(" x=")" + std::to_string(k * 40) +
                    R"(" y="0" w="40" h="40" toggle="1" bg-color="FF202020"/>)";
        return Build(text + "</rhythmic-pattern-editor>");
    }
    RhythmicPatternEditor& Make()
    {
        EXPECT_TRUE(MakeWith("Length")) << BuildError();
        return Built<RhythmicPatternEditor>("Rhythm");
    }
    /** A pattern block written by Python's struct. */
    static std::string StructBlock(const std::string& values)
    {
        const std::string hex = testsupport::CommandOutput(
            "python3 -c 'import struct,sys; sys.stdout.write(struct.pack(\"17B\", " + values + ").hex())'");
        std::string bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return bytes;
    }
};

TEST_F(RhythmicPatternTest, APatternWrittenByPythonLoadsAndAToggleWritesItBack)
{
    SKIP_WITHOUT_TOOL("python3");
    RhythmicPatternEditor& editor = Make();
    // Length 8, steps 0, 3 and 6 on; step 12 on past the length.
    const std::string pattern = StructBlock("8, 1,0,0,1, 0,0,1,0, 0,0,0,0, 1,0,0,0");
    ASSERT_EQ(pattern.size(), 17u);
    mModel.ChangeData("Pattern", pattern);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(editor.GetStepButtons()[i]->GetToggleState(), i == 0 || i == 3 || i == 6 || i == 12) << i;
    EXPECT_EQ(mModel["Length"].mBegins, 0) << "a loaded pattern edits no length";
    juce::ComponentPeer& peer = ShowInWindow();
    Pointer(peer, {2.0f * 40.0f + 20.0f, 20.0f}, true);
    Pointer(peer, {2.0f * 40.0f + 20.0f, 20.0f}, false);
    EXPECT_EQ(mModel["Pattern"].mData, StructBlock("8, 1,0,1,1, 0,0,1,0, 0,0,0,0, 1,0,0,0"));
    // A step past the length changes the editor's record but stores nothing.
    Pointer(peer, {10.0f * 40.0f + 20.0f, 20.0f}, true);
    Pointer(peer, {10.0f * 40.0f + 20.0f, 20.0f}, false);
    EXPECT_EQ(editor.GetPattern()[11], 1);
    EXPECT_EQ(mModel["Pattern"].mData, StructBlock("8, 1,0,1,1, 0,0,1,0, 0,0,0,0, 1,0,0,0"));
}

TEST_F(RhythmicPatternTest, ParameterChangesAreOnlyShownAndTheNextToggleStoresTheLength)
{
    RhythmicPatternEditor& editor = Make();
    juce::ComponentPeer& peer = ShowInWindow();
    // A loaded pattern of a length the allowed lengths lack (5): shown, nothing written.
    const std::string loaded = std::string("\x05\x01", 2) + std::string(15, '\0');
    mModel.ChangeData("Pattern", loaded);
    EXPECT_EQ(editor.GetPattern()[0], 5);
    EXPECT_EQ(mModel["Pattern"].mData, loaded);
    EXPECT_EQ(mModel["Length"].mBegins, 0);
    // A length from the host (automation, a restore): the steps within it are enabled, nothing is stored.
    mModel.Change("Length", mModel.Index("Length", 2));
    EXPECT_EQ(editor.GetPattern()[0], 12);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(editor.GetStepButtons()[i]->isEnabled(), i < 12) << i;
    EXPECT_EQ(mModel["Pattern"].mData, loaded);
    EXPECT_EQ(mModel["Length"].mBegins, 0);
    // The user's next toggle stores the whole record with the length shown.
    Pointer(peer, {2.0f * 40.0f + 20.0f, 20.0f}, true);
    Pointer(peer, {2.0f * 40.0f + 20.0f, 20.0f}, false);
    EXPECT_EQ(mModel["Pattern"].mData, std::string("\x0c\x01\x00\x01", 4) + std::string(13, '\0'));
}

TEST_F(RhythmicPatternTest, BlocksAndLengthsOutsideTheRecordStayWithinBounds)
{
    RhythmicPatternEditor& editor = Make();
    // A block of 40 bytes: its first 17 are the record.
    std::string longBlock(40, '\1');
    longBlock[0] = 16;
    mModel.ChangeData("Pattern", longBlock);
    EXPECT_EQ(editor.GetPattern()[0], 16);
    EXPECT_EQ(editor.GetPattern()[16], 1);
    EXPECT_TRUE(editor.GetStepButtons()[15]->GetToggleState());
    mModel.ChangeData("Pattern", std::string("\x05", 1) + std::string(16, '\0'));
    // An item past the allowed lengths (a parameter with more items than texts) chooses nothing.
    mModel["Length"].mValues = 6;
    mModel["Pattern"].mData.assign(17, '\0');
    mModel.Change("Length", 1.0f);
    EXPECT_EQ(editor.GetPattern()[0], 5);
    EXPECT_EQ(mModel["Pattern"].mData, std::string(17, '\0'));
    // Length texts that are no whole numbers refuse the editor.
    EXPECT_FALSE(MakeWith("Letters"));
    EXPECT_NE(
        BuildError().find("[RhythmicPatternEditor] Rhythm: the length parameter must have integer discrete values"),
        std::string::npos)
        << BuildError();
}
// ---------------------------------------------------------------------------
// Cursor overlay: a line over a discrete parameter.

class CursorTest : public CollectionFixture
{
protected:
    CursorTest() { mModel.Add("Choice", 5); }
    bool MakeWith(const std::string& attributes)
    {
        return Build(R"(<cursor title="Line" x="0" y="0" w="400" h="100" param="Choice" cursor-thickness="4" )"
                     R"(cursor-color="FFFF0000" upper-overlay-color="8000FF00" )" +
                     attributes + "/>");
    }
};

TEST_F(CursorTest, ADragAcrossAHorizontalCursorSnapsToTheValuesAndTheLineFollows)
{
    ASSERT_TRUE(MakeWith(R"(horizontal="1")")) << BuildError();
    Cursor& line = Built<Cursor>("Line");
    juce::ComponentPeer& peer = ShowInWindow();
    // Press on the line at 0, then across: 0, 0.25, 0.5, 0.75, 1 and beyond.
    Pointer(peer, {1.0f, 50.0f}, true);
    struct Step
    {
        float mX;
        float mValue;
    };
    const Step steps[] = {{40.0f, 0.0f},   {110.0f, 0.25f}, {190.0f, 0.5f},
                          {310.0f, 0.75f}, {390.0f, 1.0f},  {600.0f, 1.0f}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.mX);
        Pointer(peer, {step.mX, 50.0f}, true);
        EXPECT_FLOAT_EQ(mModel["Choice"].mValue, step.mValue);
        EXPECT_FLOAT_EQ(line.GetCursorRect().getCentreX(), step.mValue * 400.0f);
    }
    Pointer(peer, {600.0f, 50.0f}, false);
    // The overlay covers from the line to the right edge.
    mModel.Change("Choice", 0.25f);
    EXPECT_EQ(line.GetOverlayRect(), juce::Rectangle<float>(100.0f, 0.0f, 300.0f, 100.0f));
    // The same value again repaints nothing and moves nothing.
    mModel.Change("Choice", 0.25f);
    EXPECT_FLOAT_EQ(line.GetValue(), 0.25f);
    // Only the line takes the pointer.
    EXPECT_TRUE(line.hitTest(100, 50));
    EXPECT_FALSE(line.hitTest(200, 50));
}

TEST_F(CursorTest, ADragIsOneStepOfTheEditHistory)
{
    JournalPresets presets;
    mPresetManager = &presets;
    ASSERT_TRUE(MakeWith(R"(horizontal="1")")) << BuildError();
    juce::ComponentPeer& peer = ShowInWindow();
    Pointer(peer, {1.0f, 50.0f}, true);
    for (const float x : {110.0f, 190.0f, 310.0f})
        Pointer(peer, {x, 50.0f}, true);
    EXPECT_EQ(presets.mUndo.mOpen, 1) << "the drag's transaction stays open to the release";
    Pointer(peer, {310.0f, 50.0f}, false);
    EXPECT_FLOAT_EQ(mModel["Choice"].mValue, 0.75f);
    EXPECT_EQ(mModel["Choice"].mBegins, 3) << "each value a whole host edit";
    EXPECT_EQ(presets.mUndo.mJournal, (std::vector<std::string>{"begin Choice", "end"}));
}

TEST_F(CursorTest, AVerticalCursorHasItsTopValueAtTheTopMarginAndClampsToTheEdges)
{
    ASSERT_TRUE(MakeWith(R"(margin-top="10" margin-bottom="10" selector-clamp-to-edges="1")")) << BuildError();
    Cursor& line = Built<Cursor>("Line");
    mModel.Change("Choice", 1.0f);
    // Value 1 just below the top margin, pulled inside it by its half thickness.
    EXPECT_FLOAT_EQ(line.GetCursorRect().getY(), 10.0f);
    EXPECT_EQ(line.GetOverlayRect(), juce::Rectangle<float>(0.0f, 10.0f, 400.0f, 80.0f));
    mModel.Change("Choice", 0.5f);
    EXPECT_FLOAT_EQ(line.GetCursorRect().getCentreY(), 50.0f);
    EXPECT_EQ(line.GetOverlayRect(), juce::Rectangle<float>(0.0f, 50.0f, 400.0f, 40.0f));
}

TEST_F(CursorTest, MarginsAcrossTheDragDirectionAreRefused)
{
    struct Case
    {
        const char* mAttributes;
        const char* mError;
    };
    const Case cases[] = {
        {R"(horizontal="1" margin-top="2")",
         "Line: you cannot use margin-top or margin-bottom attr if cursor drag direction is horizontal"},
        {R"(margin-left="2")",
         "Line: you cannot use margin-left or margin-right attr if cursor drag direction is vertical"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mAttributes);
        EXPECT_FALSE(MakeWith(c.mAttributes));
        EXPECT_NE(BuildError().find(c.mError), std::string::npos) << BuildError();
    }
    EXPECT_TRUE(MakeWith(R"(horizontal="1" margin-top="-2")")) << "a negative margin is no margin";
}
} // namespace
} // namespace collectiontest
