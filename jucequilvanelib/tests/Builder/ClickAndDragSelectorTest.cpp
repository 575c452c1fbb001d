// The click-and-drag selector: buttons swept over take the pressed button's
// state, a release resets the selector, and the declaration checks.

#include "ActionsTestSupport.h"

#include "actions/ClickAndDragSelector.h"
#include "widgets/sliders/views/SoftKnob.h"

#include <gmock/gmock.h>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::ClickAndDragSelector;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ClickAndDragFixture : public ActionsFixture
{
protected:
    ClickAndDragFixture()
    {
        MakeParamBuilder();
        mRow = &AddWidget<ui::SmartComponent>("Row");
        mRow->setSize(400, 40);
        mRow->setVisible(true);
        for (int i = 0; i < 4; ++i)
        {
            TestButton& step = AddWidget("Step" + std::to_string(i));
            step.setBounds(100 * i, 0, 90, 40);
            mRow->addAndMakeVisible(step);
            mRow->AddChildEntry(&step);
        }
    }
    ~ClickAndDragFixture() override { mBuilder.reset(); }
    ClickAndDragSelector& Selector() { return dynamic_cast<ClickAndDragSelector&>(*Action("S")); }
    /** A drag from the pressed step to a point of the row. */
    juce::MouseEvent DragFrom(juce::Component& source, juce::Point<int> inRow)
    {
        const juce::Point<float> at = source.getLocalPoint(mRow, inRow).toFloat();
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &source, &source,
                                now, {5.0f, 5.0f}, now, 1, true);
    }
    std::vector<bool> States()
    {
        std::vector<bool> states;
        for (int i = 0; i < 4; ++i)
            states.push_back(Button("Step" + std::to_string(i)).GetToggleState());
        return states;
    }

    ui::SmartComponent* mRow = nullptr;
};

TEST_F(ClickAndDragFixture, SweptButtonsTakeThePressedState)
{
    ASSERT_EQ(BuildActions(ParseActions(R"(<actions><click_and_drag_selector title="S" parent-name="Row">
        <children component="Step0"/><children component="Step1"/><children component="Step2"/>
        <children component="Step3"/></click_and_drag_selector></actions>)")),
              "");
    Button("Step2").mToggle = true;
    Button("Step0").mToggle = true; // pressed: it switched on
    Selector().OnPressed(&Button("Step0"));
    EXPECT_FLOAT_EQ(Selector().GetTargetValue(), 1.0f);
    for (const int x : {150, 250, 350})
        Selector().OnDragged(&Button("Step0"), DragFrom(Button("Step0"), {x, 20}));
    EXPECT_THAT(States(), ElementsAre(true, true, true, true));
    Selector().OnReleased(&Button("Step0"), DragFrom(Button("Step0"), {350, 20}));
    EXPECT_FLOAT_EQ(Selector().GetTargetValue(), -1.0f);
    // Without a press recorded, a sweep switches buttons off.
    Selector().OnDragged(&Button("Step3"), DragFrom(Button("Step3"), {150, 20}));
    EXPECT_THAT(States(), ElementsAre(true, false, true, true));
}

TEST_F(ClickAndDragFixture, ASweepFromASliderDrivesTheSliderOnItsAxisUntilTheRelease)
{
    using Quilvane::JuceQuilvaneLib::SoftKnob;
    std::vector<SoftKnob*> knobs;
    for (unsigned i = 0; i < 2; ++i)
    {
        Builder().AddParameter("Knob" + std::to_string(i), 60 + i, {});
        auto knob =
            std::make_unique<SoftKnob>("Knob" + std::to_string(i), Quilvane::JuceQuilvaneLib::ISliderAttribute{},
                                       &Builder(), std::vector<unsigned>{60 + i});
        knob->setBounds(100 * static_cast<int>(i), 0, 90, 40);
        mRow->addAndMakeVisible(*knob);
        mRow->AddChildEntry(knob.get());
        knobs.push_back(knob.get());
        Shared().mComponents[knob->GetName()] = knob.get();
        mWidgets.push_back(std::move(knob));
    }
    for (TestButton* step : {&Button("Step0"), &Button("Step1")})
        step->setVisible(false);
    ASSERT_EQ(BuildActions(ParseActions(R"(<actions><click_and_drag_selector title="S" parent-name="Row">
        <children component="Knob0"/><children component="Knob1"/></click_and_drag_selector></actions>)")),
              "");
    EXPECT_FALSE(knobs[0]->mUnboundedDrag);
    Selector().OnPressed(knobs[0]);
    // Above the row, over the second knob's column: found on the press height.
    Selector().OnDragged(knobs[0], DragFrom(*knobs[0], {150, -30}));
    EXPECT_TRUE(Selector().IsDragging());
    EXPECT_TRUE(knobs[0]->IsIgnoringOwnDrags());
    EXPECT_TRUE(knobs[1]->IsIgnoringOwnDrags());
    Selector().OnReleased(knobs[0], DragFrom(*knobs[0], {150, -30}));
    EXPECT_FALSE(Selector().IsDragging());
    EXPECT_FALSE(knobs[0]->IsIgnoringOwnDrags());
    EXPECT_FALSE(knobs[1]->IsIgnoringOwnDrags());
}

TEST_F(ClickAndDragFixture, CreationErrors)
{
    EXPECT_THAT(
        BuildActions(ParseActions(R"(<actions><click_and_drag_selector title="S" parent-name="Nowhere"/></actions>)")),
        HasSubstr("Parentcomponent Nowhere not found for ClickAndDragSelector S"));
    RemoveAction("S");
    EXPECT_THAT(BuildActions(ParseActions(R"(<actions><click_and_drag_selector title="S" parent-name="Row">
        <children component="Missing"/></click_and_drag_selector></actions>)")),
                HasSubstr("Child component Missing not found for ClickAndDragSelector S"));
}
} // namespace
