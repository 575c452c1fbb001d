// MIDI input of the controller: the RPN/NRPN decoder, which host parameter
// stands for each (channel, controller), and what controller messages do once
// the host sets those helper parameters: bank select and program change reach
// the preset browser, assigned controllers reach their parameters (scaled,
// relative, RPN/NRPN), and MIDI learn moves an assignment.

#include "../../basictools/tests/AllocationCounting.h"
#include "../../basictools/tests/ResidentPages.h"
#include "ControllerModelSupport.h"
#include "PresetBrowser/PresetBrowserController.h"

#include "Midi/MidiRPN.h"
#include "Midi/MidiTakeover.h"
#include "Params/ParamIds.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/BaseController.h"
#include "VST3/ControllerLifecycle.h"
#include "VST3/ControllerLifetime.h"
#include "VST3/HardwareServices.h"
#include "VST3/IMidiControlHost.h"
#include "VST3/SlotData.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "Midi/OutputMidiManager.h"
#include "VST3/ControllerMidiState.h"
#include "Params/HostDetection.h"
#include "VST3/HostParameterContainer.h"
#include "VST3/ResourceFiles.h"

#include "Resources.h"
#include "stlutils.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerMidiControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <utility>

using namespace Quilvane::WrapperLib;
using namespace Steinberg;

// ---------------------------------------------------------------------------
// RPN/NRPN decoder

TEST(MidiRPN, AssemblesMessagesPerChannel)
{
    MidiRPN decoder;
    MidiRPN::Message message;
    struct Step
    {
        std::int32_t mController;
        std::uint8_t mValue;
        std::int32_t mChannel;
        bool mComplete;
    };
    const Step steps[] = {
        {6, 10, 0, false},                      // data entry without a number: nothing
        {38, 10, 0, false}, {101, 0, 0, false}, // RPN 0/5 on channel 0
        {100, 5, 0, false}, {101, 1, 3, false}, // another channel keeps its own state
        {6, 64, 0, false},  {38, 1, 0, true},   // complete: parameter 5, value 64 x 128 + 1
        {38, 2, 0, false},                      // a second LSB needs a new MSB first
        {6, 127, 0, false}, {38, 127, 0, true}, // the number stays selected
    };
    std::vector<MidiRPN::Message> complete;
    for (const Step& step : steps)
    {
        EXPECT_EQ(decoder.Feed(step.mController, step.mValue, step.mChannel, message), step.mComplete)
            << step.mController << "=" << int(step.mValue);
        if (step.mComplete)
            complete.push_back(message);
    }
    ASSERT_EQ(complete.size(), 2u);
    EXPECT_EQ(complete[0].mParameter, 5);
    EXPECT_EQ(complete[0].mValue, 64 * 128 + 1);
    EXPECT_FALSE(complete[0].mNrpn);
    EXPECT_EQ(complete[1].mValue, 16383);

    // NRPN: 99/98 select, 14-bit number.
    EXPECT_FALSE(decoder.Feed(99, 2, 1, message));
    EXPECT_FALSE(decoder.Feed(98, 3, 1, message));
    EXPECT_FALSE(decoder.Feed(6, 0, 1, message));
    ASSERT_TRUE(decoder.Feed(38, 0, 1, message));
    EXPECT_TRUE(message.mNrpn);
    EXPECT_EQ(message.mParameter, 2 * 128 + 3);
    EXPECT_EQ(message.mChannel, 1);
    EXPECT_FALSE(decoder.Feed(6, 0, 16, message)); // no channel 16
    EXPECT_TRUE(MidiRPN::IsRpnController(101));
    EXPECT_FALSE(MidiRPN::IsRpnController(7));
}

// ---------------------------------------------------------------------------
// The controller

namespace
{
constexpr Vst::ParamID kCutoff = 2;
constexpr Vst::ParamID kLevel = 3;
// Parameters that RPN values in the signed format reach through their mappings.
constexpr Vst::ParamID kBend = 4;      // linear over -1 to 1
constexpr Vst::ParamID kDetune = 5;    // linear over -12 to 12, RPN scale 1/8
constexpr Vst::ParamID kWave = 6;      // four named steps over 0 to 3, RPN scale 1/4
constexpr Vst::ParamID kFrequency = 7; // Exp(6) over 20 to 20000, RPN scale 1/20000
constexpr Vst::ParamID kPan = 8;       // linear over -1 to 1, flipped

/** The controller with the calls these tests make through its faces, its MIDI control and
    its MIDI configurations; its host a test chooses. */
class MidiController
{
public:
    tresult initialize(FUnknown* context) const { return mModel.Edit().initialize(context); }
    tresult terminate() const { return mModel.Edit().terminate(); }
    void SetHost(const std::string& name, std::int32_t kind) const
    {
        mModel.Lifecycle().Facts().mHostName = name;
        mModel.Lifecycle().Facts().mHostKind = kind;
    }
    tresult setComponentHandler(Vst::IComponentHandler* handler) const
    {
        return mModel.Edit().setComponentHandler(handler);
    }
    tresult setParamNormalized(Vst::ParamID id, Vst::ParamValue value) const
    {
        return mModel.Edit().setParamNormalized(id, value);
    }
    tresult getMidiControllerAssignment(int32 busIndex, int16 channel, Vst::CtrlNumber number, Vst::ParamID& id) const
    {
        return mModel.MidiMapping().getMidiControllerAssignment(busIndex, channel, number, id);
    }
    ControllerMidiControl& MidiControl() const { return mModel.MidiControl(); }
    ControllerHostParams& HostParams() const { return mModel.Face().HostParams(); }
    PresetManager* GetPresetManager() const { return mModel.Face().GetPresetManager(); }
    ParameterDescriptors& GetProductParamDescriptors() const { return mModel.ProductParamDescriptors(); }
    OutputHWManager* GetOutputHWManager() const { return mModel.HostParamsHost().GetOutputHWManager(); }
    OutputMidiManager* GetOutputMidiManager() const { return mModel.LifecycleHost().GetOutputMidiManager(); }
    BaseParameter& GetParamInterface(std::uint32_t id) const { return mModel.HostParamsHost().GetParamInterface(id); }
    std::string GetParamName(std::int32_t paramId) const { return mModel.ParamName(paramId); }
    SlotData GetSlotContext(std::int32_t slot) const { return mModel.MidiHost().GetSlotContext(slot); }
    SlotRecord& GetSlotRecord(std::int32_t slot) const
    {
        return mModel.HostParamsHost().GetSlotRecords()[static_cast<std::size_t>(slot)];
    }
    bool GetReservedInternalParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const
    {
        return mModel.Face().GetReservedInternalParamId(kind, slot, id);
    }
    bool GetReservedVstParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const
    {
        return mModel.MidiHost().GetReservedVstParamId(kind, slot, id);
    }
    bool GetInternalParamId(std::int32_t kind, std::int32_t slot, std::uint32_t& id) const
    {
        return mModel.MidiHost().GetInternalParamId(kind, slot, id);
    }
    bool IsMidiLearnOn() const { return mModel.Face().IsMidiLearnOn(); }
    void SetLastSelectedParameterId(std::int32_t paramId, bool remove, bool toggleLearn) const
    {
        mModel.Face().SetLastSelectedParameterId(paramId, remove, toggleLearn);
    }
    void SetMidiLearn(bool on) const { MidiControl().SetMidiLearn(on); }
    std::int32_t MIDICCAssignmentParamChanged() const { return MidiControl().MIDICCAssignmentParamChanged(); }
    void SelectParamForLearn(std::int32_t paramId, bool flag) const
    {
        MidiControl().SelectParamForLearn(paramId, flag);
    }
    std::int32_t GetAssignedParam(std::int32_t controller, std::int32_t channel, std::int32_t configuration) const
    {
        return MidiControl().GetAssignedParam(controller, channel, configuration);
    }
    bool SetMidiAssignment(std::int32_t paramId, std::int32_t controller, std::int32_t channel,
                           std::int32_t configuration, bool notifyHost) const
    {
        return MidiControl().SetMidiAssignment(paramId, controller, channel, configuration, notifyHost);
    }
    void RemoveConfigEntry(std::int32_t controller, std::int32_t channel, std::int32_t configuration) const
    {
        MidiControl().RemoveConfigEntry(controller, channel, configuration);
    }
    void SetAssignmentMode(std::int32_t mode, std::int32_t controller, std::int32_t channel,
                           std::int32_t configuration) const
    {
        MidiControl().SetAssignmentMode(mode, controller, channel, configuration);
    }
    void SetAssignmentRange(std::int32_t controller, std::int32_t channel, std::int32_t configuration, float minimum,
                            float maximum) const
    {
        MidiControl().SetAssignmentRange(controller, channel, configuration, minimum, maximum);
    }
    bool SetAssignmentFlag(std::uint8_t flag, std::int32_t controller, std::int32_t channel,
                           std::int32_t configuration) const
    {
        return MidiControl().SetAssignmentFlag(flag, controller, channel, configuration);
    }
    void NotifyAssignmentsReset() const { MidiControl().NotifyAssignmentsReset(); }
    void NotifyAssignmentChanged(std::int32_t paramId, std::int32_t controller, std::int32_t channel,
                                 std::int32_t configuration, float minimum, float maximum) const
    {
        MidiControl().NotifyAssignmentChanged(paramId, controller, channel, configuration, minimum, maximum);
    }
    bool HandleRpnNrpn(std::uint32_t& id, float& value, const MidiRPN::Message& message) const
    {
        return MidiControl().HandleRpnNrpn(id, value, message);
    }
    std::int32_t GetMidiLearnParamId() const { return MidiControl().GetMidiLearnParamId(); }
    std::int32_t GetAssignmentRecordParamId() const { return MidiControl().GetAssignmentRecordParamId(); }
    MidiAssignments& GetConfig(std::int32_t index) const { return Configs().GetConfig(index); }
    std::string GetCurrentConfigAsXml() const { return Configs().GetCurrentConfigAsXml(); }
    bool SetCurrentConfigFromXml(const std::string& text) const { return Configs().SetCurrentConfigFromXml(text); }
    void SetCurrentMidiConfigName(const Quilvane::JuceQuilvaneLib::MidiConfigId& id) const
    {
        Configs().SetCurrentMidiConfigName(id);
    }

private:
    /** The MIDI configurations the controller keeps. */
    Quilvane::JuceQuilvaneLib::MidiConfigManager& Configs() const { return mModel.MidiAssignments(); }

    controllertest::ModelController mModel;
};
using ControllerPtr = std::unique_ptr<MidiController>;
using controllertest::WaitFor;

namespace
{
/** Waits (bounded) until the message thread has run what was posted to it before, the learns
    a host thread queued among them. It waits on a posted job of its own, not as
    CallOnMessageThread does: the message thread sees no thread of ours waiting for it. */
bool LearnsRun()
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    if (!juce::MessageManager::callAsync([done] { done->set_value(); }))
        return false;
    return ran.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

/** On the message thread: learn on, the cutoff selected for it (and `listener`, when given,
    told of what is learned). */
void LearnCutoff(MidiController& controller, IMidiLearnListener* listener = nullptr)
{
    CallOnMessageThread([&] {
        if (listener != nullptr)
            controller.MidiControl().AddMidiLearnListener(listener);
        controller.SetMidiLearn(true);
        controller.SelectParamForLearn(static_cast<std::int32_t>(kCutoff), false);
    });
}
} // namespace

class MidiMapping : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "midi-mapping",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Cutoff\" defaultvalnorm=\"0.5\"/>\n<param name=\"Level\" defaultvalnorm=\"0.25\"/>\n"
            "<param name=\"Bend\" mapping-min=\"-1\" mapping-max=\"1\"/>\n"
            "<param name=\"Detune\" mapping-min=\"-12\" mapping-max=\"12\" rpnscalefactor=\"0.125\"/>\n"
            "<param name=\"Wave\" mapping-min=\"0\" mapping-max=\"3\" rpnscalefactor=\"0.25\"><item text=\"Sine\"/>"
            "<item text=\"Triangle\"/><item text=\"Saw\"/><item text=\"Square\"/></param>\n"
            "<param name=\"Frequency\" mapping=\"Exp(6)\" mapping-min=\"20\" mapping-max=\"20000\" "
            "rpnscalefactor=\"0.00005\"/>\n"
            "<param name=\"Pan\" mapping-min=\"-1\" mapping-max=\"1\" mapping-flipped=\"true\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n");
    }

    void SetUp() override
    {
        mController.reset(new MidiController());
        ASSERT_EQ(mController->initialize(nullptr), kResultOk);
        mBase = mController->MidiControl().GetFirstMidiHelperId();
    }

    Vst::ParamID Helper(std::int32_t channel, std::int32_t controller) const
    {
        return mBase + static_cast<Vst::ParamID>(channel * 130 + controller);
    }

    /** A parameter's value, read on the message thread that writes it. */
    float Value(Vst::ParamID id)
    {
        float value = 0.0f;
        CallOnMessageThread(
            [&] { value = mController->HostParams().GetHostParameters().getParameter(id)->GetValue().GetFloat(); });
        return value;
    }

    /** A controller message as the host delivers it: the helper parameter's new value. */
    tresult Send(std::int32_t channel, std::int32_t controller, std::int32_t value7)
    {
        return mController->setParamNormalized(Helper(channel, controller), value7 / 127.0);
    }

    std::vector<std::pair<std::string, std::int32_t>>& Selections()
    {
        return mController->GetPresetManager()->RequireBrowserController().mSelections;
    }

    ControllerPtr mController;
    std::uint32_t mBase = 0;
};
} // namespace

TEST_F(MidiMapping, AssignsHelperParametersByChannelAndController)
{
    Vst::ParamID id = 0;
    EXPECT_EQ(mController->getMidiControllerAssignment(0, 15, 127, id), kResultOk);
    EXPECT_EQ(id, mBase + 15 * 130 + 127);
    // Pitch bend and aftertouch go to the instrument's fixed routes; without MPE the
    // per-channel MPE parameters are not used.
    const std::optional<std::uint32_t> pitchBend =
        mController->GetProductParamDescriptors().FindParamId("VST3_PitchBend");
    EXPECT_EQ(mController->getMidiControllerAssignment(0, 15, 129, id), kResultOk);
    EXPECT_EQ(id, pitchBend.value_or(mBase + 15 * 130 + 129));
    const std::optional<std::uint32_t> mpeBend =
        mController->GetProductParamDescriptors().FindParamId("MPE_PitchBend_3");
    if (mpeBend)
    {
        mController->MidiControl().GetState().mMpeOn = true;
        EXPECT_EQ(mController->getMidiControllerAssignment(0, 3, 129, id), kResultOk);
        EXPECT_EQ(id, *mpeBend);
        // Upper zone with 4 note channels: channels below 11 are outside it.
        mController->MidiControl().GetState().mMpeGlobalChannel = 15;
        mController->MidiControl().GetState().mMpeNoteChannels = 4;
        EXPECT_EQ(mController->getMidiControllerAssignment(0, 10, 7, id), kResultFalse);
        EXPECT_EQ(mController->getMidiControllerAssignment(0, 11, 7, id), kResultOk);
        mController->MidiControl().GetState().mMpeOn = false;
        mController->MidiControl().GetState().mMpeGlobalChannel = 0;
    }
    EXPECT_EQ(mController->getMidiControllerAssignment(0, 0, 7, id), kResultOk);
    EXPECT_EQ(id, mBase + 7);
    const struct
    {
        std::int32_t mInputChannel;
        std::int16_t mChannel;
        std::int16_t mController;
        tresult mResult;
    } cases[] = {
        {0, 0, 130, kResultFalse}, {0, 16, 7, kResultFalse}, {0, -1, 7, kResultFalse},
        {3, 2, 7, kResultOk},      {3, 0, 7, kResultFalse},  {3, 15, 7, kResultFalse},
    };
    for (const auto& entry : cases)
    {
        mController->MidiControl().GetState().mMidiInputChannel = entry.mInputChannel;
        EXPECT_EQ(mController->getMidiControllerAssignment(0, entry.mChannel, entry.mController, id), entry.mResult)
            << entry.mInputChannel << " " << entry.mChannel << " " << entry.mController;
    }
}

TEST_F(MidiMapping, StandardControllersGoToTheParametersThatStandForThem)
{
    const auto& descriptors = mController->GetProductParamDescriptors();
    const struct
    {
        std::int16_t mController;
        const char* mName;
    } cases[] = {{123, "VST3_CtrlAllNotesOff"}, {120, "VST3_CtrlAllSoundsOff"}};
    for (const auto& entry : cases)
        for (const std::int16_t channel : {std::int16_t{0}, std::int16_t{9}, std::int16_t{15}})
        {
            SCOPED_TRACE(std::string(entry.mName) + " on channel " + std::to_string(channel));
            const std::optional<std::uint32_t> expected = descriptors.FindParamId(entry.mName);
            ASSERT_TRUE(expected);
            Vst::ParamID id = 0;
            EXPECT_EQ(mController->getMidiControllerAssignment(0, channel, entry.mController, id), kResultOk);
            EXPECT_EQ(id, *expected);
        }
    // A controller no parameter stands for keeps its helper.
    Vst::ParamID id = 0;
    EXPECT_EQ(mController->getMidiControllerAssignment(0, 2, 121, id), kResultOk);
    EXPECT_EQ(id, Helper(2, 121));
}

TEST_F(MidiMapping, BankSelectAndProgramChangeReachTheBrowser)
{
    EXPECT_EQ(Send(0, 32, 127), kResultOk);                                   // song 127
    EXPECT_EQ(mController->setParamNormalized(Helper(0, 0), 0.5), kResultOk); // 63.5 rounds up
    mController->MidiControl().GetState().mMidiInputChannel = 3;
    EXPECT_EQ(Send(0, 32, 5), kResultOk); // another channel: ignored
    EXPECT_EQ(Send(2, 32, 5), kResultOk);
    std::uint32_t programChange = 0;
    ASSERT_TRUE(mController->GetReservedVstParamId(3, 0, programChange));
    EXPECT_EQ(mController->setParamNormalized(programChange + 2, 10 / 127.0), kResultOk);
    EXPECT_EQ(mController->setParamNormalized(programChange + 1, 11 / 127.0), kResultTrue); // other channel
    const std::vector<std::pair<std::string, std::int32_t>> expected{
        {"song", 127}, {"playlist", 64}, {"song", 5}, {"preset", 10}};
    EXPECT_EQ(Selections(), expected);
    const auto& events = mController->GetPresetManager()->mStatisticEvents;
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(std::get<1>(events[events.size() - 1]), "CC Program Change");
}

TEST_F(MidiMapping, AssignedControllersReachTheirParameters)
{
    MidiAssignments& config = mController->GetConfig(0);
    ASSERT_TRUE(config.Assign(kCutoff, 7, 0));
    ASSERT_TRUE(config.Assign(kLevel, 20, 1));
    ASSERT_TRUE(config.Update(20, 1, [](MidiAssignmentCell& cell) { cell.mRelative = true; }));
    EXPECT_EQ(Send(0, 7, 96), kResultOk);
    EXPECT_TRUE(WaitFor([&] { return Value(kCutoff) == 96 / 127.0f; })) << Value(kCutoff);
    // Not assigned: nothing changes.
    EXPECT_EQ(Send(0, 8, 1), kResultOk);
    // Relative encoder: the centre leaves the value, one step above adds 1/127 of the range.
    EXPECT_EQ(Send(1, 20, 64), kResultOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(Value(kLevel), 0.25f);
    EXPECT_EQ(Send(1, 20, 65), kResultOk);
    EXPECT_TRUE(WaitFor([&] { return std::abs(Value(kLevel) - (0.25f + 1.0f / 127.0f)) < 1e-6f; })) << Value(kLevel);
    // A range of 0.2 to 0.6: the full controller range maps into it.
    ASSERT_TRUE(config.Update(7, 0, [](MidiAssignmentCell& cell) {
        cell.mMinimum = static_cast<std::uint8_t>(std::lround(0.2 * 127));
        cell.mMaximum = static_cast<std::uint8_t>(std::lround(0.6 * 127));
    }));
    const MidiAssignmentCell& cell = *config.Find(7, 0);
    EXPECT_EQ(Send(0, 7, 127), kResultOk);
    EXPECT_TRUE(WaitFor([&] { return Value(kCutoff) == cell.mMaximum / 127.0f; })) << Value(kCutoff);
}

TEST_F(MidiMapping, RpnMessagesReachTheirParameters)
{
    mController->GetConfig(1).AssignRpn(kLevel, 5, 0, false);
    mController->GetConfig(1).AssignRpn(kCutoff, 300, 2, true);
    // RPN 0/5 = 8192 on channel 0, unsigned format: 8192 x 16385 / 2^28.
    for (const auto& [controller, value] : {std::pair{101, 0}, {100, 5}, {6, 64}})
        EXPECT_EQ(Send(0, controller, value), kResultOk);
    EXPECT_EQ(Send(0, 38, 0), kResultOk);
    EXPECT_TRUE(WaitFor([&] { return Value(kLevel) == 8192.0f * (16385.0f / 268435456.0f); })) << Value(kLevel);
    // NRPN 2/44 (= 300) on channel 2 in the signed format: 16383 is just below +1.
    mController->MidiControl().GetState().mRpnFormat = MidiRPN::kSigned14Bit;
    for (const auto& [controller, value] : {std::pair{99, 2}, {98, 44}, {6, 63}, {38, 127}})
        Send(2, controller, value);
    EXPECT_TRUE(WaitFor([&] { return std::abs(Value(kCutoff) - 8191.0f / 8192.0f) < 1e-6f; })) << Value(kCutoff);
    // 8192 is the signed format's -1.0: below the parameter's range, which holds it at its minimum.
    for (const auto& [controller, value] : {std::pair{6, 64}, {38, 0}})
        Send(2, controller, value);
    EXPECT_TRUE(WaitFor([&] { return Value(kCutoff) == 0.0f; })) << Value(kCutoff);
    // An RPN that no table holds is refused.
    for (const auto& [controller, value] : {std::pair{101, 1}, {100, 1}, {6, 1}})
        Send(0, controller, value);
    EXPECT_EQ(Send(0, 38, 0), kResultFalse);
}

TEST_F(MidiMapping, RpnValuesTakeTheParameterMapping)
{
    // The signed format reads 0 as 0, 8192 as -1, 16383 as -1/8192 and 8191 as 8191/8192; the
    // value, divided by the parameter's RPN scale, is in the parameter's displayed units and
    // becomes a position through its mapping. The unsigned format is a position already.
    const auto exp6 = [](double hz) { return std::log1p((hz - 20.0) / 19980.0 * std::expm1(6.0)) / 6.0; };
    const MidiRPN::Format kOtherFormat = static_cast<MidiRPN::Format>(2);
    struct Row
    {
        Vst::ParamID mParam;
        MidiRPN::Format mFormat;
        std::uint16_t mValue;
        std::optional<double> mPosition; // none: refused
    };
    const Row rows[] = {
        {kBend, MidiRPN::kSigned14Bit, 0, 0.5},
        {kBend, MidiRPN::kSigned14Bit, 8192, 0.0},
        {kBend, MidiRPN::kSigned14Bit, 16383, (1.0 - 1.0 / 8192) / 2},
        {kBend, MidiRPN::kSigned14Bit, 8191, (1.0 + 8191.0 / 8192) / 2},
        {kDetune, MidiRPN::kSigned14Bit, 0, 0.5},
        {kDetune, MidiRPN::kSigned14Bit, 8192, 4.0 / 24}, // -8 semitones
        {kDetune, MidiRPN::kSigned14Bit, 16383, (12.0 - 8.0 / 8192) / 24},
        {kWave, MidiRPN::kSigned14Bit, 0, 0.0},
        {kWave, MidiRPN::kSigned14Bit, 4096, 2.0 / 3}, // the third step
        {kWave, MidiRPN::kSigned14Bit, 8191, 1.0},     // 3.9995 is held at the last step
        {kWave, MidiRPN::kSigned14Bit, 8192, 0.0},     // -4 is held at the first
        {kWave, MidiRPN::kSigned14Bit, 16383, 0.0},
        {kFrequency, MidiRPN::kSigned14Bit, 0, 0.0}, // 0 Hz is held at 20 Hz
        {kFrequency, MidiRPN::kSigned14Bit, 4096, exp6(10000.0)},
        {kFrequency, MidiRPN::kSigned14Bit, 8191, exp6(20000.0 * 8191 / 8192)},
        {kFrequency, MidiRPN::kSigned14Bit, 8192, 0.0},
        {kFrequency, MidiRPN::kSigned14Bit, 16383, 0.0},
        {kPan, MidiRPN::kSigned14Bit, 0, 0.5},
        {kPan, MidiRPN::kSigned14Bit, 8192, 1.0},
        {kPan, MidiRPN::kSigned14Bit, 8191, 1.0 - (1.0 + 8191.0 / 8192) / 2},
        {kFrequency, MidiRPN::kSigned14Bit, 16384, std::nullopt}, // no 14-bit value
        {kFrequency, MidiRPN::kUnsigned14Bit, 0, 0.0},
        {kFrequency, MidiRPN::kUnsigned14Bit, 8192, 8192.0 * 16385 / 268435456},
        {kFrequency, MidiRPN::kUnsigned14Bit, 16383, 1.0},
        {kFrequency, MidiRPN::kUnsigned14Bit, 16384, 1.0},
        {kBend, kOtherFormat, 8192, std::nullopt},
    };
    MidiAssignments& config = mController->GetConfig(1);
    for (const Vst::ParamID param : {kBend, kDetune, kWave, kFrequency, kPan})
        config.AssignRpn(param, static_cast<std::int32_t>(param) + 1000, 3, false);
    for (const Row& row : rows)
    {
        mController->MidiControl().GetState().mRpnFormat = row.mFormat;
        const MidiRPN::Message message{static_cast<std::uint16_t>(row.mParam + 1000), row.mValue, false, 3};
        std::uint32_t id = 0xFFFFFFFFu;
        float value = -1.0f;
        const bool handled = mController->HandleRpnNrpn(id, value, message);
        EXPECT_EQ(handled, row.mPosition.has_value()) << row.mParam << " " << row.mFormat << " " << row.mValue;
        if (handled && row.mPosition)
        {
            EXPECT_EQ(id, row.mParam);
            EXPECT_NEAR(value, *row.mPosition, 2e-6) << row.mParam << " " << row.mFormat << " " << row.mValue;
        }
    }
}

TEST_F(MidiMapping, LearningMovesAnAssignment)
{
    std::uint32_t recordId = 0;
    ASSERT_TRUE(mController->GetReservedInternalParamId(4, 0, recordId));
    mController->SetMidiLearn(true);
    mController->SelectParamForLearn(kCutoff, false);
    EXPECT_EQ(mController->MIDICCAssignmentParamChanged(), static_cast<std::int32_t>(kCutoff));
    EXPECT_EQ(Send(0, 10, 1), kResultOk);
    ASSERT_TRUE(LearnsRun());
    EXPECT_EQ(mController->GetAssignedParam(10, 0, 0), static_cast<std::int32_t>(kCutoff));
    // Learning the same pair again sends nothing new.
    EXPECT_FALSE(mController->SetMidiAssignment(kCutoff, 10, 0, 0, true));

    mController->SelectParamForLearn(kLevel, false);
    EXPECT_EQ(Send(0, 10, 1), kResultOk);
    ASSERT_TRUE(LearnsRun());
    EXPECT_EQ(mController->GetAssignedParam(10, 0, 0), static_cast<std::int32_t>(kLevel));
    EXPECT_TRUE(mController->GetConfig(0).PairsOf(kCutoff).empty());
    // The last record names the new assignment.
    const ParamValue& record =
        Quilvane::WrapperLib::FindParamInterface(recordId, mController->GetSlotContext(0))->GetValue();
    ASSERT_EQ(record.GetSize(), 24u);
    std::int32_t fields[3];
    std::memcpy(fields, record.GetData(), sizeof fields);
    EXPECT_EQ(fields[0], static_cast<std::int32_t>(kLevel));
    EXPECT_EQ(fields[1], 10);
    EXPECT_EQ(fields[2], 0);
    // While learning, the controller does not move the parameter.
    EXPECT_EQ(Value(kLevel), 0.25f);
    mController->SetMidiLearn(false);
    EXPECT_FALSE(mController->IsMidiLearnOn());
}

namespace
{
/** Records what the controller tells the MIDI-learn widgets. */
struct LearnListener : IMidiLearnListener
{
    void OnAssignmentsReset() override { mEvents.push_back("reset"); }
    void OnSelectionChanged(std::int32_t paramId, bool) override
    {
        mEvents.push_back("select " + std::to_string(paramId));
    }
    void OnAssignmentChanged(std::int32_t paramId, std::int32_t controller, std::int32_t channel, std::int32_t, float,
                             float) override
    {
        mEvents.push_back("assign " + std::to_string(paramId) + " " + std::to_string(controller) + " " +
                          std::to_string(channel));
    }
    void OnRangeChanged(std::int32_t controller, std::int32_t, std::int32_t, float minimum, float maximum) override
    {
        mEvents.push_back("range " + std::to_string(controller) + " " + std::to_string(minimum) + " " +
                          std::to_string(maximum));
    }
    std::vector<std::string> mEvents;
};
} // namespace

TEST_F(MidiMapping, RangeFlagAndModeSettingsShapeTheAssignedController)
{
    LearnListener listener;
    mController->MidiControl().AddMidiLearnListener(&listener);
    ASSERT_TRUE(mController->SetMidiAssignment(kCutoff, 21, 0, 0, false));
    MidiAssignments& config = mController->GetConfig(0);
    config.mModified = false;

    // 0.25 x 127 = 31.75 -> 32; a range beyond 0..1 is held at the byte's ends.
    mController->SetAssignmentRange(21, 0, 0, 0.25f, 1.5f);
    EXPECT_TRUE(config.mModified);
    ASSERT_NE(config.Find(21, 0), nullptr);
    EXPECT_EQ(config.Find(21, 0)->mMinimum, 32);
    EXPECT_EQ(config.Find(21, 0)->mMaximum, 127);
    mController->SetAssignmentRange(21, 0, 0, -0.5f, 0.5f);
    EXPECT_EQ(config.Find(21, 0)->mMinimum, 0);
    EXPECT_EQ(config.Find(21, 0)->mMaximum, 64); // 63.5 rounds away from zero
    mController->SetAssignmentRange(21, 0, 0, 0.25f, 1.0f);
    // The controller's values arrive through the message thread.
    EXPECT_EQ(Send(0, 21, 0), kResultOk);
    EXPECT_TRUE(WaitFor([&] { return Value(kCutoff) == 32.0f / 127.0f; })) << Value(kCutoff);
    EXPECT_EQ(Send(0, 21, 127), kResultOk);
    EXPECT_TRUE(WaitFor([&] { return Value(kCutoff) == 1.0f; })) << Value(kCutoff);
    // A cell that does not exist: the listeners still hear of the range, nothing is stored.
    mController->SetAssignmentRange(22, 0, 0, 0.5f, 0.5f);
    EXPECT_EQ(config.Find(22, 0), nullptr);
    ASSERT_GE(listener.mEvents.size(), 4u);
    EXPECT_EQ(listener.mEvents.back().rfind("range 22 ", 0), 0u);

    EXPECT_FALSE(mController->SetAssignmentFlag(0, 22, 0, 0));
    EXPECT_TRUE(mController->SetAssignmentFlag(0, 21, 0, 0));
    EXPECT_EQ(config.Find(21, 0)->mFlag, 0);
    mController->SetAssignmentMode(3, 21, 0, 0);
    EXPECT_EQ(config.Find(21, 0)->mTakeoverMode, 3);

    // Removing the entry also ends the learn selection. The selection is the
    // editor's, made on the message thread, which still handles the values above.
    CallOnMessageThread([&] { mController->SelectParamForLearn(kLevel, false); });
    mController->RemoveConfigEntry(21, 0, 0);
    EXPECT_EQ(config.Find(21, 0), nullptr);
    EXPECT_EQ(mController->MIDICCAssignmentParamChanged(), -1);
    mController->NotifyAssignmentsReset();
    mController->NotifyAssignmentChanged(kLevel, 5, 1, 0, 0.0f, 1.0f);
    EXPECT_EQ(listener.mEvents[listener.mEvents.size() - 2], "reset");
    EXPECT_EQ(listener.mEvents.back(), "assign 3 5 1");
}

namespace
{
} // namespace

TEST_F(MidiMapping, ALearnedMoveRemovesTheOldHolderFirstAndAsksOnlyTheRightHostsToRestart)
{
    namespace Detection = Quilvane::WrapperLib::HostDetection;
    const struct
    {
        const char* mHost;
        std::int32_t mKind;
        bool mRestarts;
    } hosts[] = {
        {"", Detection::kKindLive, false},            // Live as a VST3 keeps its own mapping
        {"VST2 Wrapper", Detection::kKindLive, true}, // through the maker's wrappers it is asked
        {"Quilvane AAX Wrapper", Detection::kKindLive, true},
        {"", Detection::kKindOther, true},
    };
    for (const auto& host : hosts)
    {
        controllertest::RecordingHandler handler;
        LearnListener listener;
        auto* raw = new MidiController();
        ControllerPtr controller(raw);
        ASSERT_EQ(controller->initialize(nullptr), kResultOk);
        controller->setComponentHandler(&handler);
        raw->SetHost(host.mHost, host.mKind);
        controller->MidiControl().AddMidiLearnListener(&listener);
        const auto send = [&] {
            EXPECT_EQ(controller->setParamNormalized(controller->MidiControl().GetFirstMidiHelperId() + 10, 1 / 127.0),
                      kResultOk);
            EXPECT_TRUE(LearnsRun());
        };
        controller->SetMidiLearn(true);
        controller->SelectParamForLearn(kCutoff, false);
        send();
        controller->SelectParamForLearn(kLevel, false);
        send();
        send(); // the same pair again for the same parameter: nothing more
        std::vector<std::string> assignments;
        for (const std::string& event : listener.mEvents)
            if (event.rfind("assign", 0) == 0)
                assignments.push_back(event);
        EXPECT_EQ(assignments, (std::vector<std::string>{"assign 2 10 0", "assign 2 -1 -1", "assign 3 10 0"}))
            << host.mHost;
        const auto restarts = std::count(handler.mRestarts.begin(), handler.mRestarts.end(),
                                         static_cast<Steinberg::int32>(Vst::kMidiCCAssignmentChanged));
        EXPECT_EQ(restarts, host.mRestarts ? 2 : 0) << host.mHost << " " << host.mKind;
        controller->setComponentHandler(nullptr);
        controller.reset();
    }
}

namespace
{
/** Records the assignments the MIDI-learn widgets hear and whether each came on the
    message thread (where the learn moves the cells and writes the editor's record). */
struct ThreadProbeListener : IMidiLearnListener
{
    void OnAssignmentsReset() override {}
    void OnSelectionChanged(std::int32_t, bool) override {}
    void OnAssignmentChanged(std::int32_t paramId, std::int32_t controller, std::int32_t channel, std::int32_t, float,
                             float) override
    {
        const juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
        const bool onMessageThread = manager != nullptr && manager->isThisTheMessageThread();
        std::lock_guard<std::mutex> lock(mMutex);
        mEvents.push_back((onMessageThread ? "" : "off the message thread: ") + std::to_string(paramId) + " " +
                          std::to_string(controller) + " " + std::to_string(channel));
    }
    void OnRangeChanged(std::int32_t, std::int32_t, std::int32_t, float, float) override {}
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEvents;
    }
    std::mutex mMutex;
    std::vector<std::string> mEvents;
};

/** Records the thread of each request to read the MIDI assignments again. */
struct RestartThreadHandler : controllertest::RecordingHandler
{
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (flags == Vst::kMidiCCAssignmentChanged)
            mThreads.push_back(std::this_thread::get_id());
        return kResultOk;
    }
    std::vector<std::thread::id> Threads()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mThreads;
    }
    std::mutex mMutex;
    std::vector<std::thread::id> mThreads;
};
} // namespace

namespace
{
/** Whether the host has heard `count` requests to read the assignments within 10 s (a
    put-off one comes from a timer). */
bool RestartsArrive(RestartThreadHandler& handler, std::size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (handler.Threads().size() < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return handler.Threads().size() == count;
}

/** The message thread's id. */
std::thread::id MessageThreadId()
{
    std::thread::id id;
    CallOnMessageThread([&] { id = std::this_thread::get_id(); });
    return id;
}
} // namespace

TEST_F(MidiMapping, ALearnHeardOnAHostThreadIsCarriedOutOnTheMessageThreadInTheOrderHeard)
{
    ThreadProbeListener listener;
    RestartThreadHandler handler;
    mController->setComponentHandler(&handler);
    const std::thread::id messageThread = MessageThreadId();
    std::uint32_t recordId = 0;
    ASSERT_TRUE(mController->GetReservedInternalParamId(4, 0, recordId));
    CallOnMessageThread([&] {
        mController->MidiControl().AddMidiLearnListener(&listener);
        mController->SetMidiLearn(true);
    });
    // The editor's record of the last assignment, read on the message thread that writes it.
    const auto record = [&] {
        std::int32_t fields[3] = {0, 0, 0};
        CallOnMessageThread([&] {
            const ParamValue& value =
                Quilvane::WrapperLib::FindParamInterface(recordId, mController->GetSlotContext(0))->GetValue();
            if (value.GetSize() >= sizeof fields)
                std::memcpy(fields, value.GetData(), sizeof fields);
        });
        return std::vector<std::int32_t>(std::begin(fields), std::end(fields));
    };
    const auto assigned = [&](std::int32_t controller, std::int32_t channel) {
        std::int32_t param = -2;
        CallOnMessageThread([&] { param = mController->GetAssignedParam(controller, channel, 0); });
        return param;
    };
    // Each step selects on the message thread (as the editor does), then a host thread of its
    // own sends the controller; once the message thread has run the learn, the assignment and
    // its record are there, and the host heard of a new one once, from the message thread.
    const struct
    {
        Vst::ParamID mSelected;
        std::int32_t mChannel;
        std::int32_t mController;
        std::vector<std::string> mHeard;
    } steps[] = {
        {kCutoff, 0, 10, {"2 10 0"}},
        {kLevel, 0, 10, {"2 -1 -1", "3 10 0"}}, // the old holder goes first
        {kCutoff, 2, 20, {"2 20 2"}},
        {kCutoff, 2, 20, {}}, // the same pair for the same parameter: nothing more
    };
    std::size_t heard = 0;
    for (const auto& step : steps)
    {
        CallOnMessageThread(
            [&] { mController->SelectParamForLearn(static_cast<std::int32_t>(step.mSelected), false); });
        const std::size_t restarts = handler.Threads().size();
        std::thread host([&] { EXPECT_EQ(Send(step.mChannel, step.mController, 1), kResultOk); });
        host.join();
        ASSERT_TRUE(LearnsRun());
        const std::vector<std::thread::id> restartThreads = handler.Threads();
        EXPECT_EQ(std::vector<std::thread::id>(restartThreads.begin() + static_cast<std::ptrdiff_t>(restarts),
                                               restartThreads.end()),
                  std::vector<std::thread::id>(step.mHeard.empty() ? 0 : 1, messageThread))
            << step.mSelected << " " << step.mController;
        EXPECT_EQ(assigned(step.mController, step.mChannel), static_cast<std::int32_t>(step.mSelected));
        const std::vector<std::string> events = listener.Events();
        EXPECT_GE(events.size(), heard);
        if (events.size() >= heard)
        {
            EXPECT_EQ(std::vector<std::string>(events.begin() + static_cast<std::ptrdiff_t>(heard), events.end()),
                      step.mHeard)
                << step.mSelected << " " << step.mController;
        }
        heard = events.size();
        EXPECT_EQ(record(), (std::vector<std::int32_t>{static_cast<std::int32_t>(step.mSelected), step.mController,
                                                       step.mChannel}));
    }
    EXPECT_EQ(assigned(10, 0), static_cast<std::int32_t>(kLevel));
    // Heard on the message thread, a learn acts at once, and the host hears of it once.
    const std::size_t restarts = handler.Threads().size();
    CallOnMessageThread([&] {
        mController->SelectParamForLearn(static_cast<std::int32_t>(kLevel), false);
        EXPECT_EQ(Send(1, 30, 1), kResultOk);
        EXPECT_EQ(mController->GetAssignedParam(30, 1, 0), static_cast<std::int32_t>(kLevel));
    });
    EXPECT_EQ(listener.Events().back(), "3 30 1");
    // (This thread waited for the message thread meanwhile: the host hears once it is done.)
    EXPECT_TRUE(RestartsArrive(handler, restarts + 1));
    const std::vector<std::thread::id> restartThreads = handler.Threads();
    EXPECT_EQ(std::vector<std::thread::id>(restartThreads.begin() + static_cast<std::ptrdiff_t>(restarts),
                                           restartThreads.end()),
              std::vector<std::thread::id>{messageThread});
    CallOnMessageThread([&] { mController->SetMidiLearn(false); });
    mController->setComponentHandler(nullptr);
}

TEST_F(MidiMapping, ALearnHeardOnAHostThreadWhileTheMessageThreadIsBusyReturnsAtOnceAndLandsAfter)
{
    testsupport::LogLinesCapture log({"internal"});
    ThreadProbeListener listener;
    RestartThreadHandler handler;
    mController->setComponentHandler(&handler);
    const std::thread::id messageThread = MessageThreadId();
    LearnCutoff(*mController, &listener);
    {
        controllertest::BusyMessageThread busy;
        // The host's calls return while the message thread is held: a moved control's stream
        // (40 on channel 2, its repeat), then another control; nothing is assigned yet.
        std::thread host([&] {
            EXPECT_EQ(Send(2, 40, 1), kResultOk);
            EXPECT_EQ(Send(2, 40, 2), kResultOk);
            EXPECT_EQ(Send(2, 41, 3), kResultOk);
        });
        host.join();
        EXPECT_EQ(listener.Events(), std::vector<std::string>{});
        EXPECT_EQ(handler.Threads(), std::vector<std::thread::id>{});
    }
    // Once the message thread is free the learns land there, in the order heard, and the host
    // hears of them once, from there.
    ASSERT_TRUE(LearnsRun());
    EXPECT_EQ(listener.Events(), (std::vector<std::string>{"2 40 2", "2 41 2"}));
    EXPECT_EQ(handler.Threads(), std::vector<std::thread::id>{messageThread});
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("Timeout waiting for the message thread").size(), 0u);
    }
    CallOnMessageThread([&] {
        EXPECT_EQ(mController->GetAssignedParam(41, 2, 0), static_cast<std::int32_t>(kCutoff));
        mController->SetMidiLearn(false);
    });
    mController->setComponentHandler(nullptr);
}

TEST_F(MidiMapping, TheHostHearsOfAQueuedLearnOnlyOnceNoThreadOfOursWaitsForTheMessageThread)
{
    ThreadProbeListener listener;
    RestartThreadHandler handler;
    mController->setComponentHandler(&handler);
    LearnCutoff(*mController, &listener);
    // A learn is queued; behind it a thread of ours waits for the message thread (as setState
    // does, perhaps holding a lock of the host's). The learn lands first, but the host hears
    // of it only after that thread's work is done.
    std::vector<std::string> heardMeanwhile;
    std::size_t restartsMeanwhile = 99;
    bool inTime = false;
    {
        controllertest::BusyMessageThread busy;
        std::thread host([&] { EXPECT_EQ(Send(2, 40, 1), kResultOk); });
        host.join();
        std::thread waiter([&] {
            inTime = CallOnMessageThreadWithin(
                [&] {
                    heardMeanwhile = listener.Events();
                    restartsMeanwhile = handler.Threads().size();
                },
                "a waiting thread", LateCall::kWithdraw);
        });
        // (Polled here: WaitFor asks the message thread, which is held.)
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!AThreadWaitsForTheMessageThread() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(AThreadWaitsForTheMessageThread());
        busy.Free();
        waiter.join();
    }
    EXPECT_TRUE(inTime);
    EXPECT_EQ(heardMeanwhile, std::vector<std::string>{"2 40 2"});
    EXPECT_EQ(restartsMeanwhile, 0u);
    EXPECT_TRUE(RestartsArrive(handler, 1));
    EXPECT_EQ(handler.Threads(), std::vector<std::thread::id>{MessageThreadId()});
    CallOnMessageThread([&] { mController->SetMidiLearn(false); });
    mController->setComponentHandler(nullptr);
}

TEST_F(MidiMapping, ARestartPutOffWhileTheWaitedWorkTurnsTheMessageLoopLetsItTurnAndArrivesOnceAfter)
{
    RestartThreadHandler handler;
    mController->setComponentHandler(&handler);
    LearnCutoff(*mController);
    // A learn is queued behind a held message thread; the work a thread of ours then waits for
    // turns the message loop itself (as a nested dialog does) and learns another control on
    // the message thread. Neither restart may reach the host while that thread waits, nor may
    // the put-off restart keep the loop from turning.
    std::size_t restartsMeanwhile = 99;
    int turns = 0;
    bool inTime = false;
    {
        controllertest::BusyMessageThread busy;
        std::thread host([&] { EXPECT_EQ(Send(2, 40, 1), kResultOk); });
        host.join();
        std::thread waiter([&] {
            inTime = CallOnMessageThreadWithin(
                [&] {
                    EXPECT_EQ(Send(2, 42, 1), kResultOk);
                    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
                    while (std::chrono::steady_clock::now() < end)
                    {
                        juce::MessageManager::callAsync([&turns] { ++turns; });
                        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
                    }
                    restartsMeanwhile = handler.Threads().size();
                },
                "a waiting thread", LateCall::kWithdraw);
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!AThreadWaitsForTheMessageThread() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        busy.Free();
        waiter.join();
    }
    EXPECT_TRUE(inTime);
    EXPECT_GT(turns, 0);
    EXPECT_EQ(restartsMeanwhile, 0u);
    // Once the wait is over the host hears once, from the message thread, of both.
    EXPECT_TRUE(RestartsArrive(handler, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(LearnsRun());
    EXPECT_EQ(handler.Threads(), std::vector<std::thread::id>{MessageThreadId()});
    CallOnMessageThread([&] {
        EXPECT_EQ(mController->GetAssignedParam(42, 2, 0), static_cast<std::int32_t>(kCutoff));
        mController->SetMidiLearn(false);
    });
    mController->setComponentHandler(nullptr);
}

TEST_F(MidiMapping, LearnsFromAHostThreadLandAgainOnceTheControllerIsInitializedAfterATerminate)
{
    // The maker's wrappers run initialize again after terminate, on the same controller.
    RestartThreadHandler handler;
    auto controller = std::make_unique<MidiController>();
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    controller->setComponentHandler(&handler);
    const Vst::ParamID helper = controller->MidiControl().GetFirstMidiHelperId() + 2 * 130 + 40;
    const auto learnOn = [&] { LearnCutoff(*controller); };
    const auto sendFromHost = [&](double value, bool initialized) {
        std::thread host([&] {
            const tresult result = controller->setParamNormalized(helper, value);
            if (initialized)
            {
                EXPECT_EQ(result, kResultOk);
            }
        });
        host.join();
        EXPECT_TRUE(LearnsRun());
        EXPECT_TRUE(LearnsRun());
    };
    const auto assigned = [&] {
        std::int32_t param = -2;
        CallOnMessageThread([&] { param = controller->GetAssignedParam(40, 2, 0); });
        return param;
    };
    learnOn();
    controller->terminate();
    ASSERT_TRUE(LearnsRun());       // the teardown runs
    sendFromHost(1 / 127.0, false); // between terminate and initialize: nothing
    EXPECT_EQ(assigned(), -1);
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    controller->setComponentHandler(&handler);
    learnOn();
    sendFromHost(2 / 127.0, true);
    EXPECT_EQ(assigned(), static_cast<std::int32_t>(kCutoff));
    CallOnMessageThread([&] { controller->SetMidiLearn(false); });
    controller->setComponentHandler(nullptr);
    controller->terminate();
    EXPECT_TRUE(LearnsRun());
}

TEST_F(MidiMapping, ALearnStillQueuedWhenTheControllerIsTornDownDoesNothing)
{
    ThreadProbeListener listener; // both outlive the controller
    RestartThreadHandler handler;
    auto controller = std::make_unique<MidiController>();
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    controller->setComponentHandler(&handler);
    const Vst::ParamID helper = controller->MidiControl().GetFirstMidiHelperId() + 2 * 130 + 40;
    LearnCutoff(*controller, &listener);
    {
        controllertest::BusyMessageThread busy;
        // The host's call queues the learn and returns; the host then lets the controller go at
        // once (its teardown is queued behind the learn and the busy work).
        std::thread host([&] { EXPECT_EQ(controller->setParamNormalized(helper, 1 / 127.0), kResultOk); });
        host.join();
        controller.reset();
    }
    // Once the message thread is free its queue runs out: the learn never comes, nor does the
    // host hear of one.
    EXPECT_TRUE(LearnsRun());
    EXPECT_TRUE(LearnsRun());
    EXPECT_EQ(listener.Events(), std::vector<std::string>{});
    EXPECT_EQ(handler.Threads(), std::vector<std::thread::id>{});
}

TEST_F(MidiMapping, ALearnQueuedWhenTheTeardownBeginsIsWithdrawnThoughTheControllerIsStillWhole)
{
    // What terminate does first, seen alone: the controller and its parameters are all still
    // there, yet the queued learn does nothing and the host hears of none.
    ThreadProbeListener listener;
    RestartThreadHandler handler;
    mController->setComponentHandler(&handler);
    LearnCutoff(*mController, &listener);
    {
        controllertest::BusyMessageThread busy;
        std::thread host([&] { EXPECT_EQ(Send(2, 40, 1), kResultOk); });
        host.join();
        mController->MidiControl().WithdrawQueuedLearns();
    }
    ASSERT_TRUE(LearnsRun());
    EXPECT_EQ(listener.Events(), std::vector<std::string>{});
    EXPECT_EQ(handler.Threads(), std::vector<std::thread::id>{});
    CallOnMessageThread([&] {
        EXPECT_EQ(mController->GetAssignedParam(40, 2, 0), -1);
        mController->SetMidiLearn(false);
    });
    mController->setComponentHandler(nullptr);
}

namespace
{
/** Every cell of a controller's current configuration, read on the message thread. */
std::vector<std::string> CellsOf(MidiController& controller)
{
    std::vector<std::string> cells;
    CallOnMessageThread([&] {
        for (std::int32_t number = 0; number < MidiAssignments::kControllersPerChannel; ++number)
            for (std::int32_t channel = 0; channel < MidiAssignments::kChannels; ++channel)
                if (const MidiAssignmentCell* cell = controller.GetConfig(0).Find(number, channel))
                    cells.push_back(std::to_string(number) + "/" + std::to_string(channel) + ": " +
                                    std::to_string(static_cast<std::int32_t>(cell->mParamId)) + " mode " +
                                    std::to_string(cell->mTakeoverMode) + (cell->mEditable ? " editable" : "") +
                                    (cell->mNonExclusive ? " shared" : "") + (cell->mIgnore ? " ignored" : ""));
    });
    return cells;
}

/** A cell set up before the learns: its parameter, controller, channel and flags. */
struct CellSetUp
{
    Vst::ParamID mParam;
    std::int32_t mController;
    std::int32_t mChannel;
    std::int32_t mMode;
    bool mEditable;
    bool mShared;
    bool mIgnored;
};

/** A controller with learn on for kCutoff and `cells` assigned. */
ControllerPtr LearningController(const std::vector<CellSetUp>& cells)
{
    auto controller = std::make_unique<MidiController>();
    EXPECT_EQ(controller->initialize(nullptr), kResultOk);
    CallOnMessageThread([&] {
        for (const CellSetUp& cell : cells)
        {
            controller->SetMidiAssignment(static_cast<std::int32_t>(cell.mParam), cell.mController, cell.mChannel, 0,
                                          false);
            controller->GetConfig(0).Update(cell.mController, cell.mChannel, [&](MidiAssignmentCell& made) {
                made.mTakeoverMode = cell.mMode;
                made.mEditable = cell.mEditable;
                made.mNonExclusive = cell.mShared;
                made.mIgnore = cell.mIgnored;
            });
        }
        controller->SetMidiLearn(true);
        controller->SelectParamForLearn(static_cast<std::int32_t>(kCutoff), false);
    });
    return controller;
}

/** Hears `pairs` on a host thread of its own while the message thread is held, then lets the
    message thread run them; the allocations that thread made after the first (which posts
    the queue's turn). */
long LearnQueuedFromAHostThread(MidiController& controller,
                                const std::vector<std::pair<std::int32_t, std::int32_t>>& pairs)
{
    long allocations = -1;
    {
        controllertest::BusyMessageThread busy;
        std::thread host([&] {
            controller.MidiControl().OnMidiControllerReceived(pairs.front().first, pairs.front().second);
            allocationcounting::AllocationWatch watch(allocationcounting::AllocationWatch::Scope::kThisThread);
            for (std::size_t index = 1; index < pairs.size(); ++index)
                controller.MidiControl().OnMidiControllerReceived(pairs[index].first, pairs[index].second);
            allocations = watch.Count();
        });
        host.join();
    }
    EXPECT_TRUE(LearnsRun());
    return allocations;
}

/** Hears `pairs` on the message thread, one learn after the other, in a posted job (no thread
    of ours waits for it: the host hears at once, and no put-off restart outlives the test). */
void LearnOnTheMessageThread(MidiController& controller,
                             const std::vector<std::pair<std::int32_t, std::int32_t>>& pairs)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    ASSERT_TRUE(juce::MessageManager::callAsync([&controller, &pairs, done] {
        for (const auto& [number, channel] : pairs)
            controller.MidiControl().OnMidiControllerReceived(number, channel);
        done->set_value();
    }));
    ASSERT_EQ(ran.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

std::vector<std::pair<std::int32_t, std::int32_t>> Alternating(std::pair<std::int32_t, std::int32_t> first,
                                                               std::pair<std::int32_t, std::int32_t> second,
                                                               std::size_t count)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    for (std::size_t index = 0; index < count; ++index)
        pairs.push_back(index % 2 == 0 ? first : second);
    return pairs;
}
} // namespace

TEST_F(MidiMapping, LearnsQueuedWhileTheMessageThreadIsHeldTakeNoMemoryAndEndAsTheSameStreamsHeardThere)
{
    // Each stream is heard twice: on a host thread while the message thread is held (queued),
    // and on the message thread, each learn at once. Both controllers end with the same cells,
    // and the host thread takes no memory past its first message. The two faders' streams
    // fill the queue, and the control heard last must still be learned. A control heard
    // before the queue is full and again after it has its earlier learn moved past: the
    // difference this accepts is stated as the one-by-one cell and the queued one.
    const auto heardAroundTheFaders = [] {
        std::vector<std::pair<std::int32_t, std::int32_t>> pairs = Alternating({10, 0}, {11, 0}, 70);
        pairs.insert(pairs.begin(), {50, 0});
        pairs.emplace_back(50, 0);
        return pairs;
    };
    const struct
    {
        const char* mName;
        std::vector<CellSetUp> mCells;
        std::vector<std::pair<std::int32_t, std::int32_t>> mPairs;
        std::vector<std::pair<std::string, std::string>> mAccepted{};
    } cases[] = {
        {"two faders moved at once", {}, Alternating({10, 0}, {11, 0}, 80)},
        {"two faders moved at once, ending on the first", {}, Alternating({10, 0}, {11, 0}, 81)},
        {"a 14-bit pair", {{kLevel, 33, 0, 1, false, false, false}}, Alternating({1, 0}, {33, 0}, 61)},
        {"a 14-bit pair on an ignored cell that carries its mode",
         {{kLevel, 33, 0, 4, false, false, true}},
         Alternating({1, 0}, {33, 0}, 4)},
        {"a pair again after another", {}, {{10, 0}, {11, 0}, {10, 0}}},
        {"again after another held by a parameter",
         {{kLevel, 11, 0, 2, false, false, false}},
         {{10, 0}, {11, 0}, {10, 0}}},
        {"again after others, cells kept and shared",
         {{kCutoff, 12, 1, 3, false, true, false}, {kLevel, 10, 1, 4, true, false, false}},
         {{10, 1}, {11, 1}, {12, 1}, {10, 1}, {11, 1}}},
        {"again among ignored and shared cells",
         {{kLevel, 20, 5, 1, false, false, true},
          {kCutoff, 21, 5, 2, false, true, false},
          {kLevel, 22, 5, 4, true, true, false}},
         {{21, 5}, {20, 5}, {21, 5}, {22, 5}, {20, 5}, {23, 5}, {22, 5}}},
        // One by one, the first learn of 50 takes the ignored cell's mode, the faders' learns
        // let that cell go, and the last learn of 50 makes a new one; queued, the last learn
        // is the first to reach the ignored cell.
        {"an ignored cell's control heard again once the queue is full",
         {{kLevel, 50, 0, 4, false, false, true}},
         heardAroundTheFaders(),
         {{"50/0: 2 mode 0", "50/0: 2 mode 4"}}},
    };
    for (const auto& test : cases)
    {
        ControllerPtr queued = LearningController(test.mCells);
        ControllerPtr direct = LearningController(test.mCells);
        EXPECT_EQ(LearnQueuedFromAHostThread(*queued, test.mPairs), 0) << test.mName;
        LearnOnTheMessageThread(*direct, test.mPairs);
        const std::vector<std::string> cells = CellsOf(*direct);
        EXPECT_FALSE(cells.empty()) << test.mName;
        std::vector<std::string> expected = cells;
        for (const auto& [heard, queuedCell] : test.mAccepted)
        {
            const auto found = std::find(expected.begin(), expected.end(), heard);
            ASSERT_NE(found, expected.end()) << test.mName << ": " << heard;
            *found = queuedCell;
        }
        EXPECT_EQ(CellsOf(*queued), expected) << test.mName;
        EXPECT_EQ(queued->GetAssignedParam(test.mPairs.back().first, test.mPairs.back().second, 0),
                  static_cast<std::int32_t>(kCutoff))
            << test.mName;
        for (MidiController* controller : {queued.get(), direct.get()})
        {
            CallOnMessageThread([&] { controller->SetMidiLearn(false); });
            controller->terminate();
        }
        EXPECT_TRUE(LearnsRun());
    }
}

TEST_F(MidiMapping, RandomLearnStreamsQueuedFromAHostThreadEndAsWhenHeardOneByOneOnTheMessageThread)
{
    // Random cells on four controls (free or held by one of three parameters, any takeover
    // mode and flags) and a random stream over them, heard both ways. Most streams are short
    // and end exactly as heard one by one. Every fourth is long enough to fill the queue,
    // where an earlier learn moved past may leave a cell's mode and flags and the widget's
    // last event otherwise: there every cell is still held by the same parameter, and the
    // control heard last is learned.
    const std::int32_t numbers[] = {10, 11, 12, 13};
    const Vst::ParamID params[] = {kCutoff, kLevel, kBend};
    const auto heldBy = [](std::vector<std::string> cells) {
        for (std::string& cell : cells)
            cell.erase(cell.find(" mode"));
        return cells;
    };
    std::mt19937 random(146);
    const auto below = [&random](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    for (int round = 0; round < 60; ++round)
    {
        std::vector<CellSetUp> cells;
        for (std::int32_t number : numbers)
            if (below(4) != 0)
                cells.push_back({params[below(3)], number, 0, below(5), below(2) == 0, below(2) == 0, below(3) == 0});
        const bool fills = round % 4 == 3;
        std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
        for (int count = fills ? 70 + below(60) : 2 + below(6); count > 0; --count)
        {
            std::int32_t number = numbers[below(4)];
            // A long stream's repeats of the pair before are skipped: it has none, so it fills.
            while (fills && !pairs.empty() && pairs.back().first == number)
                number = numbers[below(4)];
            pairs.emplace_back(number, 0);
        }
        ThreadProbeListener queuedListener; // both outlive the controllers
        ThreadProbeListener directListener;
        ControllerPtr queued = LearningController(cells);
        ControllerPtr direct = LearningController(cells);
        CallOnMessageThread([&] {
            queued->MidiControl().AddMidiLearnListener(&queuedListener);
            direct->MidiControl().AddMidiLearnListener(&directListener);
        });
        LearnQueuedFromAHostThread(*queued, pairs);
        LearnOnTheMessageThread(*direct, pairs);
        if (fills)
        {
            EXPECT_EQ(heldBy(CellsOf(*queued)), heldBy(CellsOf(*direct))) << "round " << round;
            EXPECT_EQ(queued->GetAssignedParam(pairs.back().first, 0, 0), static_cast<std::int32_t>(kCutoff))
                << "round " << round;
        }
        else
        {
            EXPECT_EQ(CellsOf(*queued), CellsOf(*direct)) << "round " << round;
            const std::vector<std::string> heard = directListener.Events();
            const std::vector<std::string> heardQueued = queuedListener.Events();
            EXPECT_EQ(heardQueued.empty(), heard.empty()) << "round " << round;
            if (!heard.empty() && !heardQueued.empty())
            {
                EXPECT_EQ(heardQueued.back(), heard.back()) << "round " << round;
            }
        }
        for (MidiController* controller : {queued.get(), direct.get()})
        {
            CallOnMessageThread([&] { controller->SetMidiLearn(false); });
            controller->terminate();
        }
        EXPECT_TRUE(LearnsRun());
    }
}

TEST_F(MidiMapping, AHostThreadLearnWhoseTurnWasRefusedAtTerminateLetsLaterOnesLandAfterInitialize)
{
    RestartThreadHandler handler;
    auto controller = std::make_unique<MidiController>();
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    controller->setComponentHandler(&handler);
    const Vst::ParamID helpers = controller->MidiControl().GetFirstMidiHelperId() + 2 * 130;
    const auto learnOn = [&] { LearnCutoff(*controller); };
    const auto sendFromHost = [&](std::int32_t number) {
        std::thread host(
            [&] { controller->setParamNormalized(helpers + static_cast<Vst::ParamID>(number), 1 / 127.0); });
        host.join();
    };
    const auto assigned = [&](std::int32_t number) {
        std::int32_t param = -2;
        CallOnMessageThread([&] { param = controller->GetAssignedParam(number, 2, 0); });
        return param;
    };
    learnOn();
    {
        // The learn's turn is posted, then the teardown begins before it comes.
        controllertest::BusyMessageThread busy;
        sendFromHost(40);
        controller->terminate();
    }
    ASSERT_TRUE(LearnsRun());
    ASSERT_TRUE(LearnsRun());
    EXPECT_EQ(assigned(40), -1);
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    controller->setComponentHandler(&handler);
    learnOn();
    sendFromHost(41);
    EXPECT_TRUE(LearnsRun());
    EXPECT_TRUE(LearnsRun());
    EXPECT_EQ(assigned(41), static_cast<std::int32_t>(kCutoff));
    CallOnMessageThread([&] { controller->SetMidiLearn(false); });
    controller->setComponentHandler(nullptr);
    controller->terminate();
    EXPECT_TRUE(LearnsRun());
}

TEST_F(MidiMapping, LearnsBeyondTheQueuesRoomAreDroppedAndLoggedOncePerTurn)
{
    testsupport::LogLinesCapture log({"midi"});
    // Seventy controls heard at once while the message thread is held: the first 64 are
    // learned, as if heard alone, and the message thread logs the rest once.
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    for (std::int32_t number = 10; number < 80; ++number)
        pairs.emplace_back(number, 3);
    const std::vector<std::pair<std::int32_t, std::int32_t>> kept(pairs.begin(), pairs.begin() + 64);
    ControllerPtr queued = LearningController({});
    ControllerPtr direct = LearningController({});
    LearnOnTheMessageThread(*direct, kept);
    EXPECT_EQ(LearnQueuedFromAHostThread(*queued, pairs), 0);
    EXPECT_EQ(CellsOf(*queued), CellsOf(*direct));
    EXPECT_EQ(queued->GetAssignedParam(73, 3, 0), static_cast<std::int32_t>(kCutoff));
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("controls heard at once").size(), 1u);
    }
    // The next full queue is logged again; a turn that drops nothing logs nothing.
    EXPECT_EQ(LearnQueuedFromAHostThread(*queued, pairs), 0);
    EXPECT_EQ(LearnQueuedFromAHostThread(*queued, kept), 0);
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("controls heard at once").size(), 2u);
    }
    for (MidiController* controller : {queued.get(), direct.get()})
    {
        CallOnMessageThread([&] { controller->SetMidiLearn(false); });
        controller->terminate();
    }
    EXPECT_TRUE(LearnsRun());
}

namespace
{
/** A host whose request to read the assignments again runs `mOnRestart` (once). */
struct ReleasingHandler : RestartThreadHandler
{
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override
    {
        RestartThreadHandler::restartComponent(flags);
        if (std::function<void()> release = std::exchange(mOnRestart, nullptr))
            release();
        return kResultOk;
    }
    std::function<void()> mOnRestart;
};

/** A learn widget that runs `mOnChange` (once) when it hears of an assignment. */
struct ReleasingListener : ThreadProbeListener
{
    void OnAssignmentChanged(std::int32_t paramId, std::int32_t controller, std::int32_t channel,
                             std::int32_t configuration, float minimum, float maximum) override
    {
        ThreadProbeListener::OnAssignmentChanged(paramId, controller, channel, configuration, minimum, maximum);
        if (std::function<void()> release = std::exchange(mOnChange, nullptr))
            release();
    }
    std::function<void()> mOnChange;
};
} // namespace

TEST_F(MidiMapping, AControllerLetGoFromInsideTheCallsOfAQueuedLearnIsTouchedNoMore)
{
    // Three learns are queued behind a held message thread; while the message thread runs
    // them, the host (in its restart) or a learn widget (hearing the first) lets the
    // controller go. The message thread goes on turning, and what is left is not carried out.
    // A learn heard on the message thread itself ends the same way when the host lets go in
    // the restart it asks for at once.
    const struct
    {
        const char* mName;
        bool mInListener;
        bool mOnMessageThread;
        std::vector<CellSetUp> mCells;
        std::vector<std::string> mHeard;
        std::size_t mRestarts;
    } cases[] = {
        {"the host's restart", false, false, {}, {"2 40 2", "2 41 2", "2 42 2"}, 1},
        {"a learn widget", true, false, {}, {"2 40 2"}, 0},
        {"a learn widget told the old holder lost it",
         true,
         false,
         {{kLevel, 40, 2, 0, false, false, false}},
         {"3 -1 -1"},
         0},
        {"the host's restart, heard on the message thread", false, true, {}, {"2 40 2"}, 1},
    };
    for (const auto& test : cases)
    {
        ReleasingHandler handler; // both outlive the controller
        ReleasingListener listener;
        ControllerPtr controller = LearningController(test.mCells);
        controller->setComponentHandler(&handler);
        const Vst::ParamID helpers = controller->MidiControl().GetFirstMidiHelperId() + 2 * 130;
        CallOnMessageThread([&] { controller->MidiControl().AddMidiLearnListener(&listener); });
        (test.mInListener ? listener.mOnChange : handler.mOnRestart) = [&controller] { controller.reset(); };
        if (test.mOnMessageThread)
        {
            // A posted job: no thread of ours waits, so the host is asked at once.
            MidiController* const raw = controller.get();
            ASSERT_TRUE(juce::MessageManager::callAsync(
                [raw, helpers] { EXPECT_EQ(raw->setParamNormalized(helpers + 40, 1 / 127.0), kResultOk); }));
        }
        else
        {
            controllertest::BusyMessageThread busy;
            std::thread host([&] {
                for (std::int32_t number : {40, 41, 42})
                    EXPECT_EQ(controller->setParamNormalized(helpers + static_cast<Vst::ParamID>(number), 1 / 127.0),
                              kResultOk);
            });
            host.join();
        }
        ASSERT_TRUE(LearnsRun()) << test.mName;
        EXPECT_TRUE(LearnsRun()) << test.mName;
        EXPECT_EQ(controller, nullptr) << test.mName;
        EXPECT_EQ(listener.Events(), test.mHeard) << test.mName;
        EXPECT_EQ(handler.Threads().size(), test.mRestarts) << test.mName;
    }
}

namespace
{
/** A learn widget that holds the first assignment it hears: it says so, waits until let go
    (10 s at most), then runs `mThen`. */
struct HoldingListener : ThreadProbeListener
{
    void OnAssignmentChanged(std::int32_t paramId, std::int32_t controller, std::int32_t channel,
                             std::int32_t configuration, float minimum, float maximum) override
    {
        ThreadProbeListener::OnAssignmentChanged(paramId, controller, channel, configuration, minimum, maximum);
        if (mHolding.exchange(true))
            return;
        mHeard.set_value();
        mLetGo.get_future().wait_for(std::chrono::seconds(10));
        mThen();
    }
    std::atomic<bool> mHolding{false};
    std::promise<void> mHeard;
    std::promise<void> mLetGo;
    std::function<void()> mThen;
};

/** Once the controller's destruction waits for the learn work (10 s at most), lets the widget
    go and joins the thread that lets the controller go. The message thread is held by the
    widget meanwhile: this thread looks for itself. */
void LetTheWidgetGoOnceTheLearnWorkStops(const ControllerMidiControl& midi, HoldingListener& widget,
                                         std::thread& destroyer)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!midi.LearnWorkStopped() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(midi.LearnWorkStopped());
    widget.mLetGo.set_value();
    destroyer.join();
}
} // namespace

TEST_F(MidiMapping, AControllerLetGoOnAnotherThreadWithoutTerminateWaitsForItsLearnOnTheMessageThreadFirst)
{
    // Two learns queued by a host thread run on the message thread, where a learn widget holds
    // the first. Meanwhile another thread of the host lets the controller go without
    // terminate. Its destruction waits before it takes anything down: the widget, let go
    // later, turns the message loop and still finds the controller whole, and the second
    // learn is not carried out.
    RestartThreadHandler handler; // both outlive the controller
    HoldingListener listener;
    auto* controller = new Quilvane::WrapperLib::BaseController(); // the host's one reference
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    controller->setComponentHandler(&handler);
    const Vst::ParamID helpers = controller->MidiControl().GetFirstMidiHelperId() + 2 * 130;
    CallOnMessageThread([&] {
        controller->MidiControl().AddMidiLearnListener(&listener);
        controller->SetMidiLearn(true);
        controller->SelectParamForLearn(static_cast<std::int32_t>(kCutoff), false);
    });
    const std::int32_t parameters = controller->getParameterCount();
    ASSERT_GT(parameters, 0);
    std::atomic<bool> destroyed{false};
    bool destroyedMeanwhile = true;
    bool runningMeanwhile = false;
    std::int32_t parametersMeanwhile = -1;
    listener.mThen = [&] {
        // The learn turns the message loop, as a host's restart or a modal loop may: calls the
        // destroyer sends to the message thread run meanwhile, and it must still wait.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
        destroyedMeanwhile = destroyed.load();
        if (destroyedMeanwhile)
            return;
        runningMeanwhile = RunningControllers::Contains(controller);
        parametersMeanwhile = controller->getParameterCount();
    };
    std::future<void> heard = listener.mHeard.get_future();
    {
        controllertest::BusyMessageThread busy;
        std::thread host([&] {
            for (std::int32_t number : {40, 41})
                EXPECT_EQ(controller->setParamNormalized(helpers + static_cast<Vst::ParamID>(number), 1 / 127.0),
                          kResultOk);
        });
        host.join();
    }
    ASSERT_EQ(heard.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The MIDI control is there until the learn ends, whatever its owner's destruction does.
    const ControllerMidiControl& midi = controller->MidiControl();
    std::thread destroyer([&] {
        controller->release();
        destroyed.store(true);
    });
    LetTheWidgetGoOnceTheLearnWorkStops(midi, listener, destroyer);
    EXPECT_TRUE(LearnsRun());
    EXPECT_FALSE(destroyedMeanwhile);
    EXPECT_TRUE(runningMeanwhile);
    EXPECT_EQ(parametersMeanwhile, parameters);
    EXPECT_EQ(listener.Events(), std::vector<std::string>{"2 40 2"});
    EXPECT_EQ(handler.Threads(), std::vector<std::thread::id>{});
}

namespace
{
/** A learn panel of a derived controller: it hands what it hears to a test's widget, then
    counts it. It says when it is taken down. */
struct ForwardingPanel : IMidiLearnListener
{
    ForwardingPanel(IMidiLearnListener& to, std::atomic<bool>& gone) : mTo(to), mGone(gone) {}
    ~ForwardingPanel() override { mGone.store(true); }
    void OnAssignmentsReset() override {}
    void OnSelectionChanged(std::int32_t, bool) override {}
    void OnAssignmentChanged(std::int32_t paramId, std::int32_t controller, std::int32_t channel,
                             std::int32_t configuration, float minimum, float maximum) override
    {
        mTo.OnAssignmentChanged(paramId, controller, channel, configuration, minimum, maximum);
        ++mHeard;
    }
    void OnRangeChanged(std::int32_t, std::int32_t, std::int32_t, float, float) override {}
    IMidiLearnListener& mTo;
    std::atomic<bool>& mGone;
    int mHeard = 0;
};

/** A derived controller that owns a learn panel and takes it down in its own destructor. */
class PanelController : public Quilvane::WrapperLib::BaseController
{
public:
    PanelController(IMidiLearnListener& to, std::atomic<bool>& gone)
        : mPanel(std::make_unique<ForwardingPanel>(to, gone))
    {
    }
    ~PanelController() override { mPanel.reset(); }
    void OpenPanel() { MidiControl().AddMidiLearnListener(mPanel.get()); }

private:
    std::unique_ptr<ForwardingPanel> mPanel;
};
} // namespace

TEST_F(MidiMapping, ADerivedControllerLetGoOnAnotherThreadTakesItsPanelDownOnlyOnceItsLearnHasEnded)
{
    // A derived controller's destructor runs before the base controller's. This one takes
    // down a learn panel of its own, in which a learn queued by a host thread runs on the
    // message thread, held by the widget the panel hands it to. Meanwhile another thread of
    // the host lets the controller go without terminate: the panel goes only once the learn
    // has left it.
    RestartThreadHandler handler; // both outlive the controller
    HoldingListener listener;
    std::atomic<bool> panelGone{false};
    auto* controller = new PanelController(listener, panelGone); // the host's one reference
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    controller->setComponentHandler(&handler);
    const Vst::ParamID helpers = controller->MidiControl().GetFirstMidiHelperId() + 2 * 130;
    CallOnMessageThread([&] {
        controller->OpenPanel();
        controller->SetMidiLearn(true);
        controller->SelectParamForLearn(static_cast<std::int32_t>(kCutoff), false);
    });
    bool goneMeanwhile = true;
    // A destruction that did not wait has taken the panel down before the widget is let go.
    listener.mThen = [&] { goneMeanwhile = panelGone.load(); };
    std::future<void> heard = listener.mHeard.get_future();
    {
        controllertest::BusyMessageThread busy;
        std::thread host([&] { EXPECT_EQ(controller->setParamNormalized(helpers + 40, 1 / 127.0), kResultOk); });
        host.join();
    }
    ASSERT_EQ(heard.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const ControllerMidiControl& midi = controller->MidiControl(); // there until the learn ends
    std::thread destroyer([&] { controller->release(); });
    LetTheWidgetGoOnceTheLearnWorkStops(midi, listener, destroyer);
    EXPECT_TRUE(LearnsRun());
    EXPECT_FALSE(goneMeanwhile);
    EXPECT_TRUE(panelGone.load());
    EXPECT_EQ(listener.Events(), std::vector<std::string>{"2 40 2"});
    EXPECT_EQ(handler.Threads(), std::vector<std::thread::id>{});
}

TEST_F(MidiMapping, RestartsPutOffTogetherWhileAThreadOfOursWaitsStartOneRetryChainAndReachTheHostOnce)
{
    RestartThreadHandler handler;
    mController->setComponentHandler(&handler);
    LearnCutoff(*mController);
    // The work this thread waits for learns eight controls in turn on the message thread:
    // each would tell the host, and each is put off while this thread waits.
    const std::size_t chains = mController->MidiControl().RestartRetryChains();
    std::size_t restartsMeanwhile = 99;
    const bool inTime = CallOnMessageThreadWithin(
        [&] {
            for (std::int32_t number = 50; number < 58; ++number)
                mController->MidiControl().OnMidiControllerReceived(number, 4);
            restartsMeanwhile = handler.Threads().size();
        },
        "a waiting thread", LateCall::kWithdraw);
    EXPECT_TRUE(inTime);
    EXPECT_EQ(restartsMeanwhile, 0u);
    EXPECT_EQ(mController->MidiControl().RestartRetryChains(), chains + 1);
    // Once the wait is over the host hears once, from the message thread.
    EXPECT_TRUE(RestartsArrive(handler, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(LearnsRun());
    EXPECT_EQ(handler.Threads(), std::vector<std::thread::id>{MessageThreadId()});
    EXPECT_EQ(mController->MidiControl().RestartRetryChains(), chains + 1);
    CallOnMessageThread([&] {
        EXPECT_EQ(mController->GetAssignedParam(57, 4, 0), static_cast<std::int32_t>(kCutoff));
        mController->SetMidiLearn(false);
    });
    mController->setComponentHandler(nullptr);
}

TEST_F(MidiMapping, SelectingAParameterDrivesLearnAndUnassignment)
{
    testsupport::LogLinesCapture log({"midi"});
    const std::int32_t learnId = mController->GetMidiLearnParamId();
    ASSERT_NE(learnId, -1);
    ASSERT_NE(mController->GetAssignmentRecordParamId(), -1);
    EXPECT_EQ(mController->GetParamName(static_cast<std::int32_t>(kCutoff)), "Cutoff");
    EXPECT_EQ(mController->GetParamName(4000000), "");

    // Learn off and no toggle: nothing is selected.
    mController->SetLastSelectedParameterId(static_cast<std::int32_t>(kCutoff), false, false);
    EXPECT_FALSE(mController->IsMidiLearnOn());
    EXPECT_EQ(mController->MIDICCAssignmentParamChanged(), -1);
    // Toggle: the selection turns learn on and selects.
    mController->SetLastSelectedParameterId(static_cast<std::int32_t>(kCutoff), false, true);
    EXPECT_TRUE(mController->IsMidiLearnOn());
    EXPECT_EQ(mController->MIDICCAssignmentParamChanged(), static_cast<std::int32_t>(kCutoff));
    // Selecting the learn switch itself clears the selection and refreshes the hardware.
    const std::int32_t resends = mController->GetOutputHWManager()->GetResendCount();
    mController->SetLastSelectedParameterId(learnId, false, false);
    EXPECT_EQ(mController->MIDICCAssignmentParamChanged(), -1);
    EXPECT_EQ(mController->GetOutputHWManager()->GetResendCount(), resends + 1);

    // A parameter that is not MIDI-learnable is ignored.
    ParameterDescriptor& level = mController->GetProductParamDescriptors().mVstParamDescriptors[kLevel];
    const std::uint64_t flags = level.mFlags;
    level.mFlags &= ~static_cast<std::uint64_t>(ParameterDescriptor::kMidiAssignable);
    mController->SetLastSelectedParameterId(static_cast<std::int32_t>(kLevel), false, false);
    level.mFlags = flags;
    EXPECT_EQ(mController->MIDICCAssignmentParamChanged(), -1);

    // Removal: the assignment goes (record with controller -1); with toggle, learn ends first.
    ASSERT_TRUE(mController->SetMidiAssignment(kLevel, 30, 2, 0, false));
    mController->SetLastSelectedParameterId(static_cast<std::int32_t>(kLevel), true, false);
    EXPECT_EQ(mController->GetAssignedParam(30, 2, 0), -1);
    ASSERT_TRUE(mController->SetMidiAssignment(kLevel, 30, 2, 0, false));
    mController->SetLastSelectedParameterId(static_cast<std::int32_t>(kLevel), true, true);
    EXPECT_FALSE(mController->IsMidiLearnOn());
    EXPECT_EQ(mController->GetAssignedParam(30, 2, 0), static_cast<std::int32_t>(kLevel));

    // An internal parameter (negative as a signed id) is only logged.
    std::uint32_t loading = 0;
    ASSERT_TRUE(mController->GetInternalParamId(4, 0, loading));
    ASSERT_TRUE(IsInternalParamId(loading));
    ParameterDescriptor& internal =
        mController->GetProductParamDescriptors().mInternalParamDescriptors[IndexOfParamId(loading)];
    const std::uint64_t internalFlags = internal.mFlags;
    internal.mFlags |= ParameterDescriptor::kMidiAssignable;
    mController->SetMidiLearn(true);
    mController->SetLastSelectedParameterId(static_cast<std::int32_t>(loading), false, false);
    internal.mFlags = internalFlags;
    EXPECT_EQ(mController->MIDICCAssignmentParamChanged(), -1);
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("SetLastSelectedParameterId::Framework does not allow to perform MIDI assignment "
                                "on a internal parameter PresetLoading")
                      .size(),
                  1u);
    }

    const struct
    {
        std::int32_t mFirst;
        std::int32_t mSecond;
        bool mAftertouch;
        bool mPitchBend;
        bool mAllChannels;
    } queries[] = {{128, 0, true, false, false},
                   {129, 0, false, true, false},
                   {16, 130, false, false, true},
                   {130, 16, false, false, false},
                   {0, 0, false, false, false}};
    for (const auto& entry : queries)
    {
        EXPECT_EQ(controllertest::ModelController::IsAftertouchController(entry.mFirst), entry.mAftertouch)
            << entry.mFirst;
        EXPECT_EQ(controllertest::ModelController::IsPitchBendController(entry.mFirst), entry.mPitchBend)
            << entry.mFirst;
        EXPECT_EQ(controllertest::ModelController::IsAllChannelsProgramChange(entry.mFirst, entry.mSecond),
                  entry.mAllChannels);
    }
}

TEST_F(MidiMapping, TheLearnSelectionReadsOnlyWhatAParameterIdCanBe)
{
    testsupport::LogLinesCapture log({"midi", "internal"});
    std::uint32_t selectionId = 0;
    ASSERT_TRUE(mController->GetReservedInternalParamId(3, 0, selectionId));
    BaseParameter* selection = Quilvane::WrapperLib::FindParamInterface(selectionId, mController->GetSlotContext(0));
    ASSERT_NE(selection, nullptr);
    const std::uint8_t four[4] = {1, 2, 3, 4};
    const std::uint8_t three[3] = {1, 2, 3};
    const struct
    {
        const char* mName;
        ParamValue mValue;
        std::int32_t mExpected;
        std::size_t mDataReadLogs;
        std::size_t mSizeLogs;
    } cases[] = {
        {"no selection", ParamValue(-1.0f), -1, 0, 0},
        {"a parameter", ParamValue(7.0f), 7, 0, 0},
        // Four bytes of data are read as a float twice: two logs, and 0.
        {"four bytes of data", ParamValue(four, sizeof four), 0, 2, 0},
        {"data of another size", ParamValue(three, sizeof three), -1, 0, 1},
        {"not a number", ParamValue(std::numeric_limits<float>::quiet_NaN()), -1, 0, 0},
        {"beyond the range of ids", ParamValue(1e10f), -1, 0, 0},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.mName);
        CallOnMessageThread([&] { selection->UpdateValue(ParamValue(entry.mValue), 2, BaseParameter::kNotifyNever); });
        log.Clear();
        EXPECT_EQ(mController->MIDICCAssignmentParamChanged(), entry.mExpected);
        if (!log.Active())
            continue;
        EXPECT_EQ(log.LinesWith("GetFloat called on a ParamValue containing data.").size(), entry.mDataReadLogs);
        EXPECT_EQ(log.LinesWith("MIDICCAssignmentParamChanged - current id selected has a size which is different "
                                "of 4")
                      .size(),
                  entry.mSizeLogs);
    }
}

TEST(MidiTakeover, LegacyRelativeStepsBecomeValuesAroundTheCentre)
{
    // The value carries a 7-bit sign-magnitude code n = value x 128 (truncated, held to 0..127).
    const struct
    {
        float mIncoming;
        float mExpected;
    } cases[] = {
        {0.0f, 64.0f / 127.0f},
        {1.0f / 128.0f, 65.0f / 127.0f},
        {63.0f / 128.0f, 1.0f},
        {64.0f / 128.0f, 64.0f / 127.0f},
        {65.0f / 128.0f, 63.0f / 127.0f},
        {1.0f, 1.0f / 127.0f},
        {3.0f, 1.0f / 127.0f},
        {-0.5f, 64.0f / 127.0f},
        {std::numeric_limits<float>::quiet_NaN(), 64.0f / 127.0f},
    };
    for (const auto& entry : cases)
        EXPECT_FLOAT_EQ(MidiTakeoverMemory::LegacyRelativeValue(entry.mIncoming), entry.mExpected) << entry.mIncoming;
}

TEST_F(MidiMapping, LegacyRelativeEncodersGiveTheirParameterTheStepAroundTheCentre)
{
    ASSERT_TRUE(mController->SetMidiAssignment(kCutoff, 40, 0, 0, false));
    mController->SetAssignmentMode(MidiTakeoverMemory::kLegacyRelative, 40, 0, 0);
    // Code 1 is one step up, 65 one step down, 0 no step; 127 is the largest step down.
    const struct
    {
        std::int32_t mCode;
        float mExpected;
    } steps[] = {{1, 65.0f / 127.0f}, {65, 63.0f / 127.0f}, {127, 1.0f / 127.0f}, {63, 1.0f}, {0, 64.0f / 127.0f}};
    for (const auto& step : steps)
    {
        EXPECT_EQ(Send(0, 40, step.mCode), kResultOk);
        EXPECT_NEAR(Value(kCutoff), step.mExpected, 1e-6f) << "code " << step.mCode;
    }
    // The code is read from the value scaled into the assignment's range: the top of a
    // range of 0 to 32/127 is code 32, one of 32 steps up.
    mController->SetAssignmentRange(40, 0, 0, 0.0f, 0.25f);
    EXPECT_EQ(Send(0, 40, 127), kResultOk);
    EXPECT_NEAR(Value(kCutoff), 96.0f / 127.0f, 1e-6f);
}

// The transport start, another current configuration, and an assignment made
// or removed for a controller make controllers take their parameter over
// afresh, on the host's road and on the processing road alike; the other
// controllers keep holding theirs.
TEST_F(MidiMapping, WhatMakesControllersTakeOverAgainOnBothRoads)
{
    constexpr std::int32_t kCc = 41;
    // A configuration text holding the hook assignment, as a restored state carries it.
    ASSERT_TRUE(mController->SetMidiAssignment(kCutoff, kCc, 0, 0, false));
    std::string hookText = mController->GetCurrentConfigAsXml();
    const std::size_t element = hookText.find("<assignment ");
    ASSERT_NE(element, std::string::npos) << hookText;
    hookText.insert(element + std::strlen("<assignment "), "takeover=\"hook\" ");

    // The processing thread asks the controller for the assignment and the takeover of each value.
    const auto processingMove = [&](float incoming, float current) {
        bool taken = false;
        std::thread([&] {
            MidiAssignment assignment;
            float out = 0.0f;
            if (mController->MidiControl().LookupMidiAssignment(kCc, 0, assignment))
                taken = mController->MidiControl().ApplyMidiTakeover(assignment, assignment.mTakeoverMode, incoming,
                                                                     current, out);
        }).join();
        return taken;
    };
    std::int32_t names = 0;
    const struct
    {
        const char* mName;
        std::function<void()> mEvent;
        bool mKnobStillHolds;
    } cases[] = {
        {"nothing happens", [] {}, true},
        // The processing thread reports the transport start.
        {"the transport starts",
         [&] { std::thread([&] { mController->MidiControl().ResetMidiTakeoverMemory(); }).join(); }, false},
        {"a configuration is read from a state", [&] { EXPECT_TRUE(mController->SetCurrentConfigFromXml(hookText)); },
         false},
        {"another configuration is selected",
         [&] {
             mController->SetCurrentMidiConfigName({"Other " + std::to_string(++names), false});
         },
         false},
        {"another controller is assigned and removed",
         [&] {
             EXPECT_TRUE(mController->SetMidiAssignment(kLevel, 42, 0, 0, false));
             EXPECT_TRUE(mController->SetMidiAssignment(kLevel, -1, -1, 0, false));
         },
         true},
        {"the controller is assigned",
         [&] {
             mController->GetConfig(0).Remove(kCc, 0);
             EXPECT_TRUE(mController->SetMidiAssignment(kCutoff, kCc, 0, 0, false));
         },
         false},
        {"the parameter's controllers are removed",
         [&] { EXPECT_TRUE(mController->SetMidiAssignment(kCutoff, -1, -1, 0, false)); }, false},
        {"the controller's cell is removed", [&] { mController->RemoveConfigEntry(kCc, 0, 0); }, false},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.mName);
        // Direct edits of the table: they ask for no takeover reset themselves.
        const auto assignHook = [&] {
            mController->GetConfig(0).Assign(kCutoff, kCc, 0);
            mController->SetAssignmentMode(MidiTakeoverMemory::kHook, kCc, 0, 0);
        };
        assignHook();
        EXPECT_EQ(mController->setParamNormalized(kCutoff, 0.5), kResultOk);
        ASSERT_TRUE(WaitFor([&] { return Value(kCutoff) == 0.5f; })) << Value(kCutoff);
        // On both roads the knob reaches the parameter's value: it takes the parameter and holds it.
        EXPECT_EQ(Send(0, kCc, 64), kResultOk);
        ASSERT_FLOAT_EQ(Value(kCutoff), 64.0f / 127.0f);
        ASSERT_TRUE(processingMove(64.0f / 127.0f, 64.0f / 127.0f));

        entry.mEvent();
        assignHook();
        // A knob that still holds the parameter moves it; one that starts over must reach it first.
        EXPECT_EQ(Send(0, kCc, 115), kResultOk);
        EXPECT_FLOAT_EQ(Value(kCutoff), entry.mKnobStillHolds ? 115.0f / 127.0f : 64.0f / 127.0f);
        EXPECT_EQ(processingMove(115.0f / 127.0f, 64.0f / 127.0f), entry.mKnobStillHolds);
    }
}

// When the hardware controller's description asks for it, every controller
// move clears the editors' tooltip and message and is reported to the
// hardware output, taken over or not.
TEST_F(MidiMapping, ControllerMovesAreReportedWhenTheHardwareAsksForIt)
{
    struct View : ISlotUIBuilder
    {
        std::int32_t GetSlot() const override { return 0; }
        void ResetTooltipAndMessage() override { ++mResets; }
        std::int32_t mResets = 0;
    };
    auto* view = new View();
    mController->GetSlotRecord(0).mInstrumentUI.reset(view);
    OutputHWManager& hardware = *mController->GetOutputHWManager();
    ASSERT_TRUE(mController->SetMidiAssignment(kCutoff, 43, 0, 0, false));
    mController->SetAssignmentMode(MidiTakeoverMemory::kHook, 43, 0, 0);
    EXPECT_EQ(mController->setParamNormalized(kCutoff, 0.5), kResultOk);
    ASSERT_TRUE(WaitFor([&] { return Value(kCutoff) == 0.5f; }));

    EXPECT_EQ(Send(0, 43, 127), kResultOk); // the description does not ask: nothing
    EXPECT_EQ(view->mResets, 0);
    EXPECT_TRUE(hardware.GetParameterPayload().empty());

    // Each report is what the hardware screen shows of the moved parameter: a value the
    // takeover has not caught yet is starred, the control and its 7-bit value close it.
    mController->GetOutputMidiManager()->mReportMidiChanges = true;
    const std::string name = mController->GetParamInterface(kCutoff).GetName();
    const auto expectShown = [&](bool knob, bool taken, int value7) {
        EXPECT_EQ(hardware.GetDisplayedParamName(), name);
        EXPECT_EQ(!hardware.GetDisplayedValueText().empty() && hardware.GetDisplayedValueText().back() == '*', !taken);
        EXPECT_EQ(hardware.IsMode4Display(), knob);
        const std::string payload = hardware.GetParameterPayload();
        ASSERT_GE(payload.size(), 4u);
        EXPECT_EQ(payload.substr(0, 1 + name.substr(0, 16).size()), "\x01" + name.substr(0, 16));
        if (value7 >= 0)
        {
            EXPECT_EQ(payload.substr(payload.size() - 5), std::string("c\x2B") + char(value7) + ";" + '\0');
        }
    };
    EXPECT_EQ(Send(0, 43, 127), kResultOk); // far from the value: not taken over
    expectShown(false, false, -1);
    EXPECT_EQ(Send(0, 43, 64), kResultOk); // reaches it: taken
    expectShown(false, true, static_cast<int>(64.0f / 127.0f * 127.0f));
    mController->SetAssignmentMode(MidiTakeoverMemory::kKnob, 43, 0, 0);
    EXPECT_EQ(Send(0, 43, 10), kResultOk);
    expectShown(true, true, static_cast<int>(10.0f / 127.0f * 127.0f));
    const std::string lastPayload = hardware.GetParameterPayload();
    EXPECT_EQ(Send(0, 44, 10), kResultOk); // not assigned: not reported
    EXPECT_EQ(hardware.GetParameterPayload(), lastPayload);
    EXPECT_EQ(view->mResets, 3);
    EXPECT_FLOAT_EQ(Value(kCutoff), 10.0f / 127.0f);
}

// ---------------------------------------------------------------------------
// The assignment table the processing thread reads

namespace
{
/** The whole published table agrees with the cells: same keys, every field. */
void ExpectPublishedMatchesCells(const MidiAssignments& config, const std::string& step)
{
    for (std::int32_t channel = 0; channel < MidiAssignments::kChannels; ++channel)
        for (std::int32_t controller = 0; controller < MidiAssignments::kControllersPerChannel; ++controller)
        {
            const MidiAssignmentCell* cell = config.Find(controller, channel);
            MidiAssignmentEntry entry;
            const bool published = config.ReadPublished(controller, channel, entry);
            ASSERT_EQ(published, cell != nullptr) << step << ": cc " << controller << " ch " << channel;
            if (cell == nullptr)
                continue;
            EXPECT_EQ(entry.mParamId, cell->mParamId) << step;
            EXPECT_EQ(entry.mEnabled, cell->mFlag != 0) << step;
            EXPECT_EQ(entry.mMinimum, cell->mMinimum) << step;
            EXPECT_EQ(entry.mMaximum, cell->mMaximum) << step;
            EXPECT_EQ(entry.mTakeoverMode, cell->mTakeoverMode) << step;
            EXPECT_EQ(entry.mRelative, cell->mRelative) << step;
            EXPECT_EQ(entry.mSkipEqual, cell->mSkipEqual) << step;
        }
}

/** Whether the controller's processing-thread lookup answers the parameter (-1: no assignment). */
std::int32_t LookedUp(const MidiController& controller, std::int32_t cc, std::int32_t channel)
{
    MidiAssignment found;
    return controller.MidiControl().LookupMidiAssignment(cc, channel, found) ? found.mParamId : -1;
}
} // namespace

// Every way the cells change is published: a table of steps, each followed by
// a comparison of all 2080 entries with the cells.
TEST(MidiAssignmentTable, EveryChangeOfTheCellsIsPublished)
{
    MidiAssignments config;
    MidiAssignments loaded;
    ASSERT_TRUE(loaded.Assign(40, 1, 15));
    ASSERT_TRUE(loaded.Update(1, 15, [](MidiAssignmentCell& cell) {
        cell.mMinimum = 3;
        cell.mMaximum = 4;
        cell.mTakeoverMode = 5;
        cell.mSkipEqual = true;
    }));
    const struct
    {
        const char* mName;
        std::function<void()> mChange;
        std::vector<std::pair<std::int32_t, std::int32_t>> mPresent; // (controller, channel)
    } steps[] = {
        {"empty", [] {}, {}},
        {"assign", [&] { config.Assign(10, 7, 0); }, {{7, 0}}},
        {"assign other", [&] { config.Assign(11, 129, 15); }, {{7, 0}, {129, 15}}},
        {"reassign moves the parameter", [&] { config.Assign(10, 8, 2); }, {{8, 2}, {129, 15}}},
        {"pair taken by another parameter", [&] { config.Assign(12, 8, 2); }, {{8, 2}, {129, 15}}},
        {"update every field",
         [&] {
             config.Update(8, 2, [](MidiAssignmentCell& cell) {
                 cell.mFlag = 0;
                 cell.mMinimum = 127;
                 cell.mMaximum = 0;
                 cell.mTakeoverMode = 4;
                 cell.mRelative = true;
             });
         },
         {{8, 2}, {129, 15}}},
        {"unassign by parameter", [&] { config.Assign(11, -1, -1); }, {{8, 2}}},
        {"remove", [&] { config.Remove(8, 2); }, {}},
        {"load", [&] { config = loaded; }, {{1, 15}}},
        {"reset", [&] { config = MidiAssignments(); }, {}},
        {"swap", [&] { std::swap(config, loaded); }, {{1, 15}}},
    };
    for (const auto& step : steps)
    {
        step.mChange();
        ExpectPublishedMatchesCells(config, step.mName);
        std::size_t present = 0;
        for (std::int32_t key = 0; key < MidiAssignments::kControllersPerChannel * MidiAssignments::kChannels; ++key)
            present += config.Find(key % 130, key / 130) != nullptr ? 1 : 0;
        EXPECT_EQ(present, step.mPresent.size()) << step.mName;
        for (const auto& [controller, channel] : step.mPresent)
            EXPECT_NE(config.Find(controller, channel), nullptr) << step.mName;
    }
    // The swap's other side was republished too.
    ExpectPublishedMatchesCells(loaded, "swapped away");
    EXPECT_FALSE(loaded.Lookup(1, 15).has_value());
    // Pairs outside the MIDI range are never answered.
    MidiAssignmentEntry entry;
    for (const auto& [controller, channel] : {std::pair{-1, 0}, {130, 0}, {0, 16}, {0, -1}})
        EXPECT_FALSE(config.ReadPublished(controller, channel, entry)) << controller << "/" << channel;
}

// The published tables hold memory only for the pages of the keys and RPN slots
// that ever held an assignment: a configuration of a few controllers on one channel
// (as the factory's are) leaves the other channels' pages unwritten.
TEST(MidiAssignmentTable, OnlyThePagesOfPublishedAssignmentsAreWritten)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    constexpr std::size_t kRpnBytes = MidiAssignments::kPublishedRpns * sizeof(std::uint64_t);
    const auto ownPages = [](const MidiAssignments& table) {
        return std::pair{residentpages::OwnPages(table.PublishedCellsBlock(), MidiAssignments::kPublishedCellsBytes),
                         residentpages::OwnPages(table.PublishedRpnsBlock(), kRpnBytes)};
    };
    // The pages that channel 0's keys (0 to 129) and one RPN slot lie on.
    const std::size_t channelZeroPages =
        (MidiAssignments::kControllersPerChannel * sizeof(std::uint64_t) - 1) / page + 1;

    // Every page is mapped (the system's zero page under the unwritten ones, read when the
    // tables are published on the building thread), so that a delivery thread's first read
    // of any key takes no fault.
    const auto mappedPages = [](const void* block, std::size_t bytes) {
        bool failed = false;
        const auto begin = reinterpret_cast<std::uintptr_t>(block);
        const std::size_t pages = residentpages::ResidentPages(begin, begin + bytes, failed);
        EXPECT_FALSE(failed);
        return pages;
    };
    const auto wholePages = [page](std::size_t bytes) { return (bytes + page - 1) / page; };

    MidiAssignments config;
    ASSERT_TRUE(config.KeepsPublishedTables());
    EXPECT_EQ(ownPages(config), std::pair(std::size_t{0}, std::size_t{0})) << "built";
    EXPECT_EQ(mappedPages(config.PublishedCellsBlock(), MidiAssignments::kPublishedCellsBytes),
              wholePages(MidiAssignments::kPublishedCellsBytes));
    EXPECT_EQ(mappedPages(config.PublishedRpnsBlock(), kRpnBytes), wholePages(kRpnBytes));
    for (const auto& [paramId, controller] : {std::pair{4347u, 7}, {1283u, 74}, {1284u, 71}, {3874u, 93}})
        ASSERT_TRUE(config.Assign(paramId, controller, 0));
    config.AssignRpn(55, 6, 0, false);
    config.UpdateRpn(6, 0, false, [](MidiRpnAssignment&) {});
    ExpectPublishedMatchesCells(config, "channel 0");
    std::uint32_t rpnParam = 0;
    ASSERT_TRUE(config.ReadPublishedRpn(6, 0, false, rpnParam));
    EXPECT_EQ(rpnParam, 55u);
    EXPECT_EQ(ownPages(config), std::pair(channelZeroPages, std::size_t{1})) << "channel 0";

    // A copy and a reset write no other page: the words they would store are already there.
    MidiAssignments copy(config);
    EXPECT_EQ(mappedPages(copy.PublishedCellsBlock(), MidiAssignments::kPublishedCellsBytes),
              wholePages(MidiAssignments::kPublishedCellsBytes));
    EXPECT_EQ(mappedPages(copy.PublishedRpnsBlock(), kRpnBytes), wholePages(kRpnBytes));
    ExpectPublishedMatchesCells(copy, "copy");
    EXPECT_EQ(ownPages(copy), std::pair(channelZeroPages, std::size_t{1})) << "copy";
    copy = MidiAssignments();
    ExpectPublishedMatchesCells(copy, "reset");
    EXPECT_FALSE(copy.ReadPublishedRpn(6, 0, false, rpnParam));
    EXPECT_EQ(ownPages(copy), std::pair(channelZeroPages, std::size_t{1})) << "reset";
    copy = config;
    ExpectPublishedMatchesCells(copy, "assigned again");
    EXPECT_EQ(ownPages(copy), std::pair(channelZeroPages, std::size_t{1})) << "assigned again";
}

// The controller's processing-thread lookup follows its own editing paths and
// the global takeover mode, and allocates nothing.
TEST_F(MidiMapping, TheProcessingLookupFollowsEveryEditAndAllocatesNothing)
{
    ASSERT_TRUE(mController->SetMidiAssignment(kCutoff, 21, 3, 0, false));
    EXPECT_EQ(LookedUp(*mController, 21, 3), static_cast<std::int32_t>(kCutoff));
    mController->SetAssignmentRange(21, 3, 0, 0.25f, 0.5f);
    EXPECT_TRUE(mController->SetAssignmentFlag(0, 21, 3, 0));
    mController->SetAssignmentMode(MidiTakeoverMemory::kGlobal, 21, 3, 0);
    mController->MidiControl().GetState().mGlobalTakeoverMode = 2;
    MidiAssignment found;
    {
        allocationcounting::AllocationWatch watch;
        ASSERT_TRUE(mController->MidiControl().LookupMidiAssignment(21, 3, found));
        EXPECT_FALSE(mController->MidiControl().LookupMidiAssignment(22, 3, found) ||
                     mController->MidiControl().LookupMidiAssignment(21, 16, found));
        EXPECT_EQ(watch.Count(), 0);
    }
    ASSERT_TRUE(mController->MidiControl().LookupMidiAssignment(21, 3, found));
    EXPECT_EQ(found.mParamId, static_cast<std::int32_t>(kCutoff));
    EXPECT_FALSE(found.mEnabled);
    EXPECT_EQ(found.mMinimum, 32.0f / 127.0f);
    EXPECT_EQ(found.mMaximum, 64.0f / 127.0f);
    EXPECT_EQ(found.mTakeoverMode, 2);
    EXPECT_EQ(found.mController, 21);
    EXPECT_EQ(found.mChannel, 3);
    // A cell without a mode of its own follows the global one too; a mode of its own stands.
    for (const auto& [mode, expected] : {std::pair{MidiTakeoverMemory::kNone, 2}, {MidiTakeoverMemory::kHook, 1}})
    {
        mController->SetAssignmentMode(mode, 21, 3, 0);
        ASSERT_TRUE(mController->MidiControl().LookupMidiAssignment(21, 3, found));
        EXPECT_EQ(found.mTakeoverMode, expected) << mode;
    }

    // Learning moves the controller to another parameter.
    mController->SetMidiLearn(true);
    mController->SelectParamForLearn(kLevel, false);
    EXPECT_EQ(Send(3, 21, 1), kResultOk);
    ASSERT_TRUE(LearnsRun());
    mController->SetMidiLearn(false);
    EXPECT_EQ(LookedUp(*mController, 21, 3), static_cast<std::int32_t>(kLevel));
    // Removal, then a loaded configuration replacing the current one.
    mController->RemoveConfigEntry(21, 3, 0);
    EXPECT_EQ(LookedUp(*mController, 21, 3), -1);
    MidiAssignments loaded;
    ASSERT_TRUE(loaded.Assign(kLevel, 5, 9));
    mController->GetConfig(0) = loaded;
    EXPECT_EQ(LookedUp(*mController, 5, 9), static_cast<std::int32_t>(kLevel));
    // Swapping in the second (empty) configuration, then resetting.
    std::swap(mController->GetConfig(0), mController->GetConfig(1));
    EXPECT_EQ(LookedUp(*mController, 5, 9), -1);
    std::swap(mController->GetConfig(0), mController->GetConfig(1));
    EXPECT_EQ(LookedUp(*mController, 5, 9), static_cast<std::int32_t>(kLevel));
    mController->GetConfig(0) = MidiAssignments();
    EXPECT_EQ(LookedUp(*mController, 5, 9), -1);
}

// One thread keeps changing, removing and reloading an assignment while
// another keeps looking it up: every answer is one whole cell. The writer
// keeps all fields of a cell derived from one value v, so a mix of two cells
// breaks the relation.
TEST_F(MidiMapping, ConcurrentLookupsSeeOnlyWholeAssignments)
{
    constexpr std::int32_t kCc = 7;
    constexpr std::int32_t kChannel = 4;
    const auto shape = [](MidiAssignmentCell& cell, std::uint32_t v) {
        cell.mParamId = 1000 + v;
        cell.mMinimum = static_cast<std::uint8_t>(v);
        cell.mMaximum = static_cast<std::uint8_t>(127 - v);
        cell.mTakeoverMode = static_cast<std::int32_t>(v % 5);
        cell.mRelative = v % 2 == 1;
        cell.mFlag = (v / 2) % 2;
    };
    MidiAssignments reloaded;
    ASSERT_TRUE(reloaded.Assign(1000, kCc, kChannel));
    reloaded.Update(kCc, kChannel, [&](MidiAssignmentCell& cell) { shape(cell, 0); });
    MidiAssignments& config = mController->GetConfig(0);
    config = reloaded;

    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::atomic<long> torn{0};
    std::atomic<long> seen{0};
    std::thread reader([&] {
        MidiAssignment found;
        started = true;
        while (!done.load(std::memory_order_acquire))
        {
            if (!mController->MidiControl().LookupMidiAssignment(kCc, kChannel, found))
                continue;
            const std::int32_t v = static_cast<std::int32_t>(std::lround(found.mMinimum * 127.0f));
            const bool whole = found.mParamId == 1000 + v && std::lround(found.mMaximum * 127.0f) == 127 - v &&
                               found.mTakeoverMode == v % 5 && found.mRelative == (v % 2 == 1) &&
                               found.mEnabled == ((v / 2) % 2 == 1);
            torn.fetch_add(whole ? 0 : 1, std::memory_order_relaxed);
            seen.fetch_add(1, std::memory_order_relaxed);
        }
    });
    while (!started.load())
        std::this_thread::yield();
    for (std::uint32_t i = 0; i < 20000; ++i)
    {
        const std::uint32_t v = i % 120;
        if (i % 50 == 0)
            config.Remove(kCc, kChannel);
        else if (i % 50 == 25)
            config = reloaded;
        else
            config.Update(kCc, kChannel, [&](MidiAssignmentCell& cell) { shape(cell, v); });
    }
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(seen.load(), 0);
}
