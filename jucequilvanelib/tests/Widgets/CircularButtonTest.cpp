// The button that steps a discrete parameter: each click is one host edit of
// the next index's value, wrapping or stopping at the ends, never landing on
// a skipped index; it lights only while pressed and leaves a press that the
// parameter takes alone.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "SliderFixture.h"

#include "DeclarativeUI/SignalType.h"
#include "widgets/buttons/CircularButton.h"

#include <boost/any.hpp>

#include <string>
#include <vector>

namespace
{
using namespace slidertest;
using CircularButtonTest = SliderFixture;

TEST_F(CircularButtonTest, EachClickStepsToTheNextValueAndWraps)
{
    ASSERT_TRUE(
        BuildText(R"(<circularbutton title="C" param="Five" x="10" y="10" w="40" h="20" bg-color="FF202020"/>)"))
        << mModel->GetBuildError();
    auto& button = Built<lib::CircularButton>("C");
    std::vector<std::pair<int, float>> told;
    ui::SignalInfo info;
    ASSERT_TRUE(button.GetSignal("ParameterValueChangedWithParamId", info));
    boost::any_cast<ui::SignalOf<void(int, float)>*>(info.mObject)->connect([&told](int id, float value) {
        told.emplace_back(id, value);
    });
    juce::ComponentPeer& peer = ShowInWindow();
    const juce::Point<float> centre(30.0f, 20.0f);
    std::vector<float> values;
    for (int click = 0; click < 5; ++click)
    {
        mCalls.clear();
        Pointer(peer, centre, true);
        EXPECT_TRUE(button.GetToggleState()); // lit while pressed
        EXPECT_TRUE(mCalls.empty());          // the step comes with the release
        Pointer(peer, centre, false);
        EXPECT_FALSE(button.GetToggleState());
        EXPECT_EQ(Kinds(kFive), (std::vector<std::string>{"begin", "perform", "end"}));
        values.push_back(mModel->Controller(kFive).mValue);
    }
    EXPECT_EQ(values, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 0.0f}));
    ASSERT_EQ(told.size(), 5u);
    EXPECT_EQ(told.back(), std::make_pair(static_cast<int>(kFive), 0.0f));

    // A parameter change does not light the button.
    mModel->Controller(kFive).Change(0.5f);
    EXPECT_FALSE(button.GetToggleState());
}

TEST_F(CircularButtonTest, StepsWrapsAndSkippedValuesChooseTheNextIndex)
{
    ASSERT_TRUE(BuildText(R"(<circularbutton title="Up2" param="Five" step="2" wrap="0"/>
        <circularbutton title="Down" param="Five" step="-1"/>
        <circularbutton title="Skip" param="Five" values-skipped="1,2"/>
        <circularbutton title="SkipDown" param="Five" step="-1" values-skipped="4, 3"/>
        <circularbutton title="End" param="Five" wrap="0" values-skipped="4"/>)"))
        << mModel->GetBuildError();
    const struct
    {
        const char* mButton;
        int mFrom;
        int mTo;
    } cases[] = {
        {"Up2", 0, 2},      {"Up2", 3, 4},      {"Up2", 4, 4}, // stops at the last value
        {"Down", 0, 4},     {"Down", 3, 2},                    // wraps downwards
        {"Skip", 0, 3},     {"Skip", 4, 0},                    // jumps over 1 and 2
        {"SkipDown", 0, 2}, {"SkipDown", 1, 0},                // 4 and 3 are passed downwards
        {"End", 3, 4},      {"End", 4, 4},                     // no progress at the end: it stays on the skipped index
    };
    for (const auto& c : cases)
        EXPECT_EQ(Built<lib::CircularButton>(c.mButton).NextIndex(c.mFrom, 5), c.mTo)
            << c.mButton << " from " << c.mFrom;
    EXPECT_EQ(Built<lib::CircularButton>("SkipDown").GetSkippedValues().size(), 2u);

    // The button writes the index's value from where the parameter is.
    auto& skip = Built<lib::CircularButton>("Skip");
    auto& five = dynamic_cast<ModelController&>(*skip.GetParamController(0));
    five.Change(0.0f);
    skip.StepValue();
    EXPECT_FLOAT_EQ(five.mValue, 0.75f);

    // "SetValueSkipped" adds and removes an index.
    ui::SignalInfo slot;
    ASSERT_TRUE(skip.GetSlot("SetValueSkipped", slot));
    const auto setSkipped = boost::any_cast<ui::SlotFunction<void(int, int)>>(slot.mObject);
    setSkipped(3, 1);
    EXPECT_EQ(skip.NextIndex(0, 5), 4);
    setSkipped(1, 0);
    setSkipped(7, 0); // absent: nothing
    EXPECT_EQ(skip.NextIndex(0, 5), 1);
}

TEST_F(CircularButtonTest, APressThatTheParameterTakesStepsNothing)
{
    ASSERT_TRUE(
        BuildText(R"(<circularbutton title="C" param="Five" x="10" y="10" w="40" h="20" bg-color="FF202020"/>)"))
        << mModel->GetBuildError();
    auto& button = Built<lib::CircularButton>("C");
    juce::ComponentPeer& peer = ShowInWindow();
    dynamic_cast<ModelController&>(*button.GetParamController(0)).mTakesPresses = true;
    mCalls.clear();
    Pointer(peer, {30.0f, 20.0f}, true);
    EXPECT_FALSE(button.GetToggleState());
    Pointer(peer, {30.0f, 20.0f}, false);
    EXPECT_TRUE(Kinds(kFive).empty());
}

TEST_F(CircularButtonTest, AButtonMustLeaveAValueToLandOn)
{
    const struct
    {
        const char* mXml;
        const char* mError;
    } cases[] = {
        {R"(<circularbutton title="C" param="Five" values-skipped="0,1,2,3,4"/>)",
         "[CircularButton] You should not skip as many values as the number of discrete values of the parameter "
         "controlled"},
        {R"(<circularbutton title="C" param="Volume"/>)", // not discrete: no value at all
         "[CircularButton] You should not skip as many values as the number of discrete values"},
        {R"(<circularbutton title="C" param="Five" values-skipped="1,x"/>)",
         "circularbutton C: values-skipped item 'x' is not a number"},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(BuildText(c.mXml)) << c.mXml;
        EXPECT_NE(mModel->GetBuildError().find(c.mError), std::string::npos) << mModel->GetBuildError();
    }
    // Duplicates collapse: three distinct of five are fine.
    EXPECT_TRUE(BuildText(R"(<circularbutton title="C" param="Five" values-skipped="1,1,2,3"/>)"))
        << mModel->GetBuildError();
}
} // namespace
