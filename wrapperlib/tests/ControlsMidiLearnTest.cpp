// MIDI learn from a control to the controller's assignment table: the learn
// record of a control bound to a parameter hears of the learn mode, is
// selected by a press on the control, and shows the controller that the next
// controller message assigned, which the current configuration then holds; a
// popup-menu press removes the assignment again.

#include "ControllerModelSupport.h"

#include "DeclarativeUI/SmartComponent.h"
#include "Midi/MidiAssignable.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/DadarGuiParamController.h"
#include "VST3/ControllerMidiControl.h"
#include "VST3/HardwareServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <utility>
#include <vector>

using namespace Quilvane::WrapperLib;
using namespace Steinberg;

namespace
{
constexpr Vst::ParamID kLearnCutoff = 2;

using controllertest::WaitFor;

class ControlsMidiLearn : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "controls-midi-learn",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Cutoff\" defaultvalnorm=\"0.5\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n");
    }

    void SetUp() override
    {
        mController = std::make_unique<controllertest::ModelController>();
        ASSERT_EQ(mController->Edit().initialize(nullptr), kResultOk);
        CallOnMessageThread([this] {
            mOwner = std::make_unique<Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent>("Cutoff knob");
            mCutoff = std::make_unique<DadarGuiParamController>(mController->Face(), kLearnCutoff);
            mRecord = std::make_unique<Quilvane::JuceQuilvaneLib::MidiAssignable>();
            mRecord->Init(&mController->MidiAssignments(), mOwner.get(), mCutoff.get());
        });
    }

    void TearDown() override
    {
        CallOnMessageThread([this] {
            mRecord.reset();
            mCutoff.reset();
            mOwner.reset();
        });
    }

    /** A controller message as the host delivers it: the helper parameter's new value. */
    tresult Send(std::int32_t channel, std::int32_t controller, std::int32_t value7)
    {
        const Vst::ParamID helper =
            mController->MidiControl().GetFirstMidiHelperId() + static_cast<Vst::ParamID>(channel * 130 + controller);
        return mController->Edit().setParamNormalized(helper, value7 / 127.0);
    }

    bool Press(bool popupMenuClick)
    {
        bool taken = false;
        CallOnMessageThread([&] { taken = mCutoff->HandlePress(popupMenuClick); });
        return taken;
    }

    std::pair<int, int> Shown()
    {
        std::pair<int, int> shown;
        CallOnMessageThread([&] { shown = {mRecord->GetAssignedController(), mRecord->GetAssignedChannel()}; });
        return shown;
    }

    std::unique_ptr<controllertest::ModelController> mController;
    std::unique_ptr<Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent> mOwner;
    std::unique_ptr<DadarGuiParamController> mCutoff;
    std::unique_ptr<Quilvane::JuceQuilvaneLib::MidiAssignable> mRecord;
};
} // namespace

TEST_F(ControlsMidiLearn, ALearnedControllerReachesTheAssignmentTableAndTheControlsRecord)
{
    EXPECT_TRUE(mCutoff->IsMidiAssignable());
    EXPECT_EQ(mController->MidiAssignments().GetLearnRecords().GetCount(), 1u);
    // Outside learn the press is the widget's.
    EXPECT_FALSE(Press(false));
    EXPECT_EQ(mController->MidiControl().MIDICCAssignmentParamChanged(), -1);

    mController->MidiControl().SetMidiLearn(true);
    EXPECT_TRUE(WaitFor([this] { return mRecord->IsMidiLearnModeOn() && mRecord->IsAssignModeActive(); }));
    EXPECT_TRUE(WaitFor([this] {
        return mRecord->GetLearnOverlayColour() ==
               juce::Colour(Quilvane::JuceQuilvaneLib::MidiAssignable::kUnassignedTint);
    }));

    EXPECT_TRUE(Press(false));
    EXPECT_EQ(mController->MidiControl().MIDICCAssignmentParamChanged(), static_cast<std::int32_t>(kLearnCutoff));
    EXPECT_TRUE(WaitFor([this] { return mRecord->IsSelectedForMidiAssignment(); }));

    ASSERT_EQ(Send(2, 74, 1), kResultOk);
    // Heard on this thread, the learn is carried out on the message thread: wait for it to
    // have run what was posted before.
    {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> ran = done->get_future();
        ASSERT_TRUE(juce::MessageManager::callAsync([done] { done->set_value(); }));
        ASSERT_EQ(ran.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
    EXPECT_EQ(mController->MidiAssignments().GetConfig(0).PairsOf(kLearnCutoff),
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{74, 2}}));
    EXPECT_EQ(mController->MidiControl().GetAssignedParam(74, 2, 0), static_cast<std::int32_t>(kLearnCutoff));
    EXPECT_TRUE(WaitFor([this] { return Shown() == std::make_pair(74, 2); })) << Shown().first;
    EXPECT_TRUE(WaitFor([this] {
        return mRecord->GetLearnOverlayColour() ==
               juce::Colour(Quilvane::JuceQuilvaneLib::MidiAssignable::kAssignedTint);
    }));
    // A record attached afresh finds the assignment in the table.
    CallOnMessageThread([this] { mRecord->Attach(mCutoff.get()); });
    EXPECT_EQ(Shown(), std::make_pair(74, 2));

    // A popup-menu press removes the parameter's assignment.
    EXPECT_TRUE(Press(true));
    EXPECT_TRUE(mController->MidiAssignments().GetConfig(0).PairsOf(kLearnCutoff).empty());
    EXPECT_TRUE(WaitFor([this] { return Shown() == std::make_pair(-1, -1); })) << Shown().first;

    mController->MidiControl().SetMidiLearn(false);
    EXPECT_TRUE(WaitFor([this] { return !mRecord->IsMidiLearnModeOn() && !mRecord->HasLearnState(); }));
    EXPECT_FALSE(Press(false));
}

TEST_F(ControlsMidiLearn, AControlThatSwitchesMidiAssignSwitchesLearnAndIsNotAssignableItself)
{
    const std::int32_t learnId = mController->MidiControl().GetMidiLearnParamId();
    ASSERT_NE(learnId, -1);
    std::unique_ptr<DadarGuiParamController> learn;
    CallOnMessageThread([&] { learn = std::make_unique<DadarGuiParamController>(mController->Face(), learnId); });
    EXPECT_FALSE(learn->IsMidiAssignable());
    CallOnMessageThread([&] { learn->SetNormalizedValue(1.0f); });
    EXPECT_TRUE(WaitFor([this] { return mRecord->IsMidiLearnModeOn(); }));
    EXPECT_TRUE(mController->Face().MidiControl().IsMidiLearnOn());
    CallOnMessageThread([&] { learn->SetNormalizedValue(0.0f); });
    EXPECT_TRUE(WaitFor([this] { return !mRecord->IsMidiLearnModeOn(); }));
    EXPECT_FALSE(mController->Face().MidiControl().IsMidiLearnOn());
    CallOnMessageThread([&] { learn.reset(); });
}
