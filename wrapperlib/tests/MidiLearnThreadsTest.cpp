// MIDI learns heard on a host thread: carried out on the message thread in the
// order heard, while it is busy, queued without memory, refused and taken up
// again around terminate and initialize, dropped beyond the queue's room, and a
// controller let go from inside or beside a queued learn touched no more.

#include "MidiMappingSupport.h"

using namespace midimappingtest;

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
        controller->MidiControl().SetMidiLearn(true);
        controller->MidiControl().SelectParamForLearn(static_cast<std::int32_t>(kCutoff), false);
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
        runningMeanwhile = RunningControllers::Contains(&controller->Lifecycle());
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
        controller->MidiControl().SetMidiLearn(true);
        controller->MidiControl().SelectParamForLearn(static_cast<std::int32_t>(kCutoff), false);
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
