// The MIDI assignments: selecting a parameter for learn and unassignment, what
// a parameter id can be, legacy relative encoders, what makes controllers take
// over again, the moves reported to the hardware, and the processing side's
// assignment table: every change published, only its written pages, lookups
// that allocate nothing and see only whole assignments.

#include "MidiMappingSupport.h"

using namespace midimappingtest;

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
