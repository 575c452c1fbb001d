// MIDI input of the controller: the RPN/NRPN decoder, which host parameter
// stands for each (channel, controller), and what controller messages do once
// the host sets those helper parameters: bank select and program change reach
// the preset browser, assigned controllers reach their parameters (scaled,
// relative, RPN/NRPN), and MIDI learn moves an assignment. Learns heard on host
// threads are in MidiLearnThreadsTest.cpp; the learn selection, take-over, the
// hardware's reports and the processing side's table in MidiAssignmentTest.cpp.

#include "MidiMappingSupport.h"

using namespace midimappingtest;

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
