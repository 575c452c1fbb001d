// A soft knob bound to the controller's own parameter model, driven by
// pointer events on the message thread: a drag is one host gesture whose
// value moves by the pixels times the sensitivity, a double-click returns to
// the parameter's default, the wheel steps, and the host hears every edit.

#include "ControllerModelSupport.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/DadarUIBuilder.h"
#include "widgets/sliders/views/SoftKnob.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Quilvane::WrapperLib;
using controllertest::RecordingHandler;
namespace lib = Quilvane::JuceQuilvaneLib;

namespace
{
using controllertest::kProduct;

class SliderOnTheModel : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "slider-on-the-model",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Gain\" defaultvalnorm=\"0.25\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n");
    }

protected:
    void SetUp() override
    {
        mController = std::make_unique<controllertest::ModelController>("Slider Host");
        mController->Edit().setComponentHandler(&mHandler);
        CallOnMessageThread([&] {
            auto* builder = mController->CreateUIBuilder();
            ASSERT_NE(builder, nullptr);
            const auto [index, found] = InstrumentParamDescArray::GetInstance()->FindParamIdByName(kProduct, "Gain");
            ASSERT_TRUE(found);
            mGain = ParamIdInSlot(index, 0);
            lib::ISliderAttribute settings;
            settings.mUseWheel = true;
            mKnob = std::make_unique<lib::SoftKnob>("Knob", settings, builder, std::vector<unsigned>{mGain});
            mKnob->setBounds(0, 0, 100, 100);
        });
    }
    void TearDown() override
    {
        CallOnMessageThread([&] {
            mKnob.reset();
            mController->ReleaseUIBuilder();
        });
        mController->Edit().setComponentHandler(nullptr);
        mController.reset();
    }

    juce::MouseEvent Event(juce::Point<float> at, juce::Point<float> down, int clicks = 1)
    {
        mTime += 20;
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, mKnob.get(),
                                mKnob.get(), juce::Time(mTime), down, juce::Time(mTime), clicks, at != down);
    }
    long Count(char kind) const
    {
        return std::count_if(mHandler.mCalls.begin(), mHandler.mCalls.end(), [&](const RecordingHandler::Call& call) {
            return call.mKind == kind && call.mId == mGain;
        });
    }

    std::unique_ptr<controllertest::ModelController> mController;
    RecordingHandler mHandler;
    std::unique_ptr<lib::SoftKnob> mKnob;
    std::uint32_t mGain = 0;
    juce::int64 mTime = juce::Time::currentTimeMillis();
};
} // namespace

TEST_F(SliderOnTheModel, ADragIsOneHostGestureOfPixelsTimesSensitivity)
{
    CallOnMessageThread([&] {
        const juce::Point<float> press(50.0f, 50.0f);
        mHandler.mCalls.clear();
        mKnob->mouseDown(Event(press, press));
        for (int step = 1; step <= 5; ++step)
            mKnob->mouseDrag(Event(press.translated(0.0f, -10.0f * static_cast<float>(step)), press));
        mKnob->mouseUp(Event(press.translated(0.0f, -50.0f), press));
    });
    EXPECT_EQ(Count('b'), 1);
    EXPECT_EQ(Count('e'), 1);
    EXPECT_EQ(Count('p'), 5);
    ASSERT_FALSE(mHandler.mCalls.empty());
    EXPECT_EQ(mHandler.mCalls.front().mKind, 'b');
    EXPECT_EQ(mHandler.mCalls.back().mKind, 'e');
    EXPECT_NEAR(mController->Edit().getParamNormalized(mGain), 0.25 + 50 * 0.004, 1e-5);
    CallOnMessageThread([&] { EXPECT_NEAR(mKnob->GetPaintedPosition(), 0.45f, 1e-5f); });
}

TEST_F(SliderOnTheModel, ADoubleClickReturnsToTheDefaultAndTheHostHearsIt)
{
    mController->Edit().setParamNormalized(mGain, 0.9);
    CallOnMessageThread([&] {
        const juce::Point<float> press(50.0f, 50.0f);
        mHandler.mCalls.clear();
        mKnob->mouseDown(Event(press, press));
        mKnob->mouseUp(Event(press, press));
        mKnob->mouseDown(Event(press, press, 2));
        mKnob->mouseDoubleClick(Event(press, press, 2));
        mKnob->mouseUp(Event(press, press, 2));
    });
    EXPECT_NEAR(mController->Edit().getParamNormalized(mGain), 0.25, 1e-6);
    EXPECT_EQ(Count('b'), Count('e'));
}

TEST_F(SliderOnTheModel, TheWheelDragsTwentyPixelsPerUnitOfDelta)
{
    CallOnMessageThread([&] {
        const juce::Point<float> at(50.0f, 50.0f);
        mKnob->mouseEnter(Event(at, at));
        juce::MouseWheelDetails wheel{};
        wheel.deltaY = 0.5f;
        mKnob->mouseWheelMove(Event(at, at), wheel);
        mKnob->mouseWheelMove(Event(at, at), wheel);
    });
    EXPECT_NEAR(mController->Edit().getParamNormalized(mGain), 0.25 + 10 * 0.004, 1e-5);
    EXPECT_EQ(Count('b'), Count('e'));
}
