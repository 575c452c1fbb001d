// The output manager on a loopback port factory naming an authored device: the
// controller is found, selected and left with its init and close actions, and
// parameter changes are paced by a timer and a clock the test drives; the audio
// side's pushes wake the send thread without allocating.

#include "Midi/MidiAssignments.h"
#include "Midi/MidiConfigManager.h"
#include "Midi/OutputMidiManager.h"
#include "RecordingPort.h"
#include "ManualTimer.h"

#include "../../../basictools/tests/AllocationCounting.h"
#include "../../../basictools/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace OutputMidiManagerTest
{
using namespace Quilvane::WrapperLib;
using TimePoint = std::chrono::steady_clock::time_point;

const std::map<std::string, std::int32_t> kIds = {{"Level", 13}, {"Cutoff", 14}, {"Mode", 15}, {"Other", 16}};

const char* const kDescriptions = R"(<rootnode>
  <defaultcontroller name="Generic MIDI Controller"/>
  <controller name="Generic MIDI Controller" midiname="none" openoutput="0"/>
  <controller name="Pad One" midiname="Pad One MIDI">
    <action type="set_led" version="1" init="1" itemid="1"/>
    <action type="set_led" version="1" on_close="1" itemid="2"/>
    <action type="set_value" version="1" param="Level" itemid="10" onlyifchanged="1"/>
    <action type="set_value" version="1" param="Cutoff" itemid="11"/>
    <action type="set_value" version="1" param="Mode" itemid="12" async="1"/>
    <actions type="set_value" version="1"><control control="20" itemid="30"/></actions>
  </controller>
  <controller name="Pad Two" midiname="Pad Two" sleep_between_messages="0">
    <action type="set_value" version="1" param="Level" itemid="10"/>
    <action type="set_value" version="1" param="Cutoff" itemid="11"/>
  </controller>
</rootnode>)";

class OutputManager : public ::testing::Test
{
protected:
    OutputManager()
    {
        auto factory = std::make_unique<LoopbackPortFactory>(std::vector<std::string>{"Other Keys", "Pad One MIDI"});
        mFactory = factory.get();
        auto timer = std::make_unique<ManualTimer>();
        mTimer = timer.get();
        OutputMidiServices services;
        services.listOutputDevices = [this] { return mFactory->mDevices; };
        services.controllerChanged = [this](const std::string& name) { mChanged.push_back(name); };
        services.currentValue = [](std::uint32_t id) { return ParamValue(id == 13 ? 1.0f : 0.0f); };
        mManager = std::make_unique<OutputMidiManager>(
            std::move(factory), std::move(services),
            [](const std::string& name) {
                const auto found = kIds.find(name);
                return found == kIds.end() ? -1 : found->second;
            },
            nullptr, std::move(timer), [this] { return mNow; });
        const std::string folder = testsupport::FreshScratchFolder("output-midi-manager");
        mPath = folder + "/controllers.prefmidi.xml";
        std::ofstream(mPath) << kDescriptions;
    }

    /** The item bytes (item, value) of what went out since the last call. */
    std::vector<std::pair<int, int>> TakeSent()
    {
        std::vector<std::pair<int, int>> items;
        for (const MidiBytes& message : mFactory->mSent)
            items.emplace_back(message[7], message[8]);
        mFactory->mSent.clear();
        return items;
    }

    void Tick()
    {
        if (mTimer->mRunning)
            mManager->timerCallback();
    }

    LoopbackPortFactory* mFactory = nullptr;
    ManualTimer* mTimer = nullptr;
    TimePoint mNow = TimePoint{} + std::chrono::hours(1);
    std::vector<std::string> mChanged;
    std::unique_ptr<OutputMidiManager> mManager;
    std::string mPath;
};

TEST_F(OutputManager, TheAuthoredDeviceIsFoundSelectedAndLeft)
{
    ASSERT_TRUE(mManager->LoadMIDIControllersFile(mPath));
    EXPECT_EQ(mManager->GetCurrentController(), "Generic MIDI Controller");
    EXPECT_TRUE(mFactory->mOpened.empty()); // the generic controller opens no port
    std::vector<std::string> connected;
    mManager->GetConnectedControllers(connected);
    EXPECT_EQ(connected, std::vector<std::string>{"Pad One"});

    ASSERT_TRUE(mManager->SelectController("Pad One"));
    EXPECT_EQ(mFactory->mOpened, std::vector<std::int32_t>{1});
    EXPECT_EQ(mManager->GetOutputDeviceName(), "Pad One MIDI");
    EXPECT_EQ(TakeSent(), (std::vector<std::pair<int, int>>{{1, 127}})); // init: LED 1 on

    // Pad Two's device is not connected: no port, result 2, and Pad One's close action went out.
    EXPECT_TRUE(mManager->SelectController("Pad Two"));
    EXPECT_EQ(TakeSent(), (std::vector<std::pair<int, int>>{{2, 0}}));
    EXPECT_FALSE(mManager->HasPort());
    EXPECT_EQ(mChanged.back(), "Pad Two");

    // A failing port is reported as such.
    mFactory->mFailing = true;
    EXPECT_FALSE(mManager->SelectController("Pad One"));
    EXPECT_EQ(mManager->GetRequestedOutputName(), "Pad One MIDI");
}

TEST_F(OutputManager, ChangesArePacedOnePerTick)
{
    ASSERT_TRUE(mManager->LoadMIDIControllersFile(mPath));
    ASSERT_TRUE(mManager->SelectController("Pad One"));
    TakeSent();
    mManager->ParamChanged(13, ParamValue(0.5f), 1);
    mManager->ParamChanged(14, ParamValue(1.0f), 1);
    mManager->ParamChanged(15, ParamValue(0.0f), 1);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_TRUE(mTimer->mRunning);
    EXPECT_EQ(mTimer->mInterval, 1);
    Tick();
    EXPECT_EQ(TakeSent(), (std::vector<std::pair<int, int>>{{10, 64}}));
    Tick();
    EXPECT_EQ(TakeSent(), (std::vector<std::pair<int, int>>{{11, 127}}));
    Tick();
    EXPECT_EQ(TakeSent(), (std::vector<std::pair<int, int>>{{12, 0}}));
    Tick();
    EXPECT_FALSE(mTimer->mRunning);
    EXPECT_EQ(mManager->GetPendingCount(), 0u);

    // The same value again: the onlyifchanged action sends nothing, the other one sends.
    mManager->ParamChanged(13, ParamValue(0.5f), 1);
    mManager->ParamChanged(14, ParamValue(1.0f), 1);
    Tick();
    Tick();
    EXPECT_EQ(TakeSent(), (std::vector<std::pair<int, int>>{{11, 127}}));
}

TEST_F(OutputManager, AChangeHeardOnAnotherThreadIsRoutedOnTheMessageThreadWhileTheManagerLives)
{
    ASSERT_TRUE(mManager->LoadMIDIControllersFile(mPath));
    ASSERT_TRUE(mManager->SelectController("Pad One"));
    TakeSent();
    // This thread plays the message thread; what is posted to it waits here.
    const std::thread::id messageThread = std::this_thread::get_id();
    std::mutex postedMutex;
    std::vector<std::function<void()>> posted;
    mManager->Services().isMessageThread = [messageThread] { return std::this_thread::get_id() == messageThread; };
    mManager->Services().postToMessageThread = [&](std::function<void()> call) {
        std::lock_guard<std::mutex> lock(postedMutex);
        posted.push_back(std::move(call));
    };
    const auto fromAnotherThread = [this](float value, std::int32_t origin) {
        std::thread([this, value, origin] { mManager->ParamChanged(14, ParamValue(value), origin); }).join();
    };

    fromAnotherThread(1.0f, 1);
    EXPECT_FALSE(mTimer->mRunning) << "routed on the thread that heard it";
    ASSERT_EQ(posted.size(), 1u);
    posted[0]();
    EXPECT_TRUE(mTimer->mRunning);
    Tick();
    EXPECT_EQ(TakeSent(), (std::vector<std::pair<int, int>>{{11, 127}}));
    // What the send thread's drains report is dropped there, as on any thread.
    fromAnotherThread(0.5f, OutputMidiManager::kOriginOutputRing);
    EXPECT_EQ(posted.size(), 1u);
    // A change still on its way when the manager goes finds no manager.
    fromAnotherThread(0.25f, 1);
    ASSERT_EQ(posted.size(), 2u);
    mManager.reset();
    mFactory = nullptr;
    posted[1]();
}

TEST_F(OutputManager, AsyncChangesKeepTheLatestValueAndOthersKeepEach)
{
    ASSERT_TRUE(mManager->LoadMIDIControllersFile(mPath));
    ASSERT_TRUE(mManager->SelectController("Pad One"));
    TakeSent();
    mManager->ParamChanged(15, ParamValue(0.25f), 1);
    mManager->ParamChanged(15, ParamValue(0.75f), 1);
    mManager->ParamChanged(14, ParamValue(0.25f), 1);
    mManager->ParamChanged(14, ParamValue(0.75f), 1);
    for (int tick = 0; tick < 5; ++tick)
        Tick();
    EXPECT_EQ(TakeSent(), (std::vector<std::pair<int, int>>{{12, 96}, {11, 32}, {11, 96}}));
}

TEST_F(OutputManager, AValueFromTheDeviceIsNotEchoedFor50Milliseconds)
{
    ASSERT_TRUE(mManager->LoadMIDIControllersFile(mPath));
    ASSERT_TRUE(mManager->SelectController("Pad One"));
    TakeSent();
    mManager->ParamChanged(14, ParamValue(0.5f), OutputMidiManager::kOriginMidiCC);
    EXPECT_FALSE(mTimer->mRunning);
    mNow += std::chrono::milliseconds(50);
    mManager->ParamChanged(14, ParamValue(0.6f), 1);
    Tick();
    EXPECT_TRUE(TakeSent().empty());
    mNow += std::chrono::nanoseconds(1);
    mManager->ParamChanged(14, ParamValue(0.6f), 1);
    Tick();
    EXPECT_EQ(TakeSent(), (std::vector<std::pair<int, int>>{{11, 76}}));
    Tick();
    ASSERT_FALSE(mTimer->mRunning);
    // Origins 0 and 6 never reach an action.
    mManager->ParamChanged(14, ParamValue(0.9f), 0);
    mManager->ParamChanged(14, ParamValue(0.9f), OutputMidiManager::kOriginOutputRing);
    EXPECT_FALSE(mTimer->mRunning);
}

TEST_F(OutputManager, WithoutPausesEverythingPendingGoesInOneTickAndCurrentValuesAreSent)
{
    mFactory->mDevices.push_back("Pad Two");
    ASSERT_TRUE(mManager->LoadMIDIControllersFile(mPath));
    ASSERT_TRUE(mManager->SelectController("Pad Two"));
    mManager->ParamChanged(13, ParamValue(0.5f), 1);
    mManager->ParamChanged(14, ParamValue(1.0f), 1);
    Tick();
    EXPECT_EQ(TakeSent(), (std::vector<std::pair<int, int>>{{10, 64}, {11, 127}}));
    mManager->SendCurrentValues();
    std::vector<std::pair<int, int>> sent = TakeSent();
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{10, 127}, {11, 0}}));
}

TEST_F(OutputManager, LearnedControllersBindTheirActions)
{
    ASSERT_TRUE(mManager->LoadMIDIControllersFile(mPath));
    ASSERT_TRUE(mManager->SelectController("Pad One"));
    TakeSent();
    mManager->SyncControllerAssignments([](std::int32_t number) { return number == 20 ? 16 : -1; }, -1);
    EXPECT_EQ(mManager->GetListenedParameters().count(16), 1u);
    mManager->ParamChanged(16, ParamValue(1.0f), 1);
    Tick();
    EXPECT_EQ(TakeSent(), (std::vector<std::pair<int, int>>{{30, 127}}));
}

TEST_F(OutputManager, TheConfigurationsRpnAssignmentsBecomeActionsOfItsController)
{
    ASSERT_TRUE(mManager->LoadMIDIControllersFile(mPath));
    // "Level" (13) has its own action; 16 and 17 have none; an editable assignment that drives
    // nothing makes no action.
    MidiAssignments config;
    config.AssignRpn(13, 300, 0, false);
    config.AssignRpn(16, 5, 2, false);
    config.AssignRpn(17, 12, 0, true);
    config.AssignRpn(0xFFFFFFFFu, 13, 0, true).mEditable = true;
    const MidiRpnTable& rpn = config.RpnTable(false);
    const MidiRpnTable& nrpn = config.RpnTable(true);
    mManager->AddRpnAssignmentsAsActions("No Such Controller", rpn, nrpn);
    for (const ControllerDescription& description : mManager->GetDescriptions().GetDescriptions())
        EXPECT_EQ(description.paramActions.count(16) + description.paramActions.count(17), 0u) << description.name;

    mManager->AddRpnAssignmentsAsActions("Pad One", rpn, nrpn);
    const ControllerDescription& pad = mManager->FindController("Pad One");
    EXPECT_EQ(pad.paramActions.at(13).type, kSetValue);
    EXPECT_EQ(pad.paramActions.at(13).itemId, 10);
    const ActionEntry& first = pad.paramActions.at(16);
    EXPECT_EQ(first.type, kRpn);
    EXPECT_EQ(first.version, 1u);
    EXPECT_EQ(first.paramId, 16);
    EXPECT_EQ(first.itemId, 5);
    EXPECT_FALSE(first.transmitFromCC);
    EXPECT_EQ(pad.paramActions.at(17).type, kNrpn);
    EXPECT_EQ(pad.paramActions.at(17).itemId, 12);
    EXPECT_EQ(pad.paramActions.count(0xFFFFFFFFu), 0u);
    EXPECT_EQ(mManager->FindController("Pad Two").paramActions.count(16), 0u);
    // Bound, they are listened to, and an "rpn" action sends nothing.
    mManager->RegisterParamListeners();
    EXPECT_EQ(mManager->GetListenedParameters().count(16), 1u);
    ASSERT_TRUE(mManager->SelectController("Pad One"));
    TakeSent();
    mManager->ParamChanged(16, ParamValue(1.0f), 1);
    Tick();
    EXPECT_TRUE(TakeSent().empty());
}

TEST(AuthoredControllers, TheProductsDescriptionsLoadAndTheThirdGenerationIsDriven)
{
    // The reader-added hardware parameters the product's descriptions use.
    const std::map<std::string, std::int32_t> ids = {{"HW Controller Shift", 40},
                                                     {"Oct Minus", 41},
                                                     {"Oct Plus", 42},
                                                     {"Select Preset Timeout", 43},
                                                     {"Hardware Display", 44}};
    auto factory = std::make_unique<LoopbackPortFactory>(std::vector<std::string>{"Midi Through", "Talvex mk3 MIDI 1"});
    LoopbackPortFactory& loopback = *factory;
    auto timer = std::make_unique<ManualTimer>();
    ManualTimer& ticks = *timer;
    OutputMidiServices services;
    services.listOutputDevices = [&loopback] { return loopback.mDevices; };
    OutputMidiManager manager(
        std::move(factory), std::move(services),
        [&ids](const std::string& name) {
            const auto found = ids.find(name);
            return found == ids.end() ? -1 : found->second;
        },
        nullptr, std::move(timer), [] { return TimePoint{} + std::chrono::hours(1); });
    const std::string path = ORVELLA_SOURCE_DIR "/orvella/resources/controllers/controllers.prefmidi.xml";
    // The models the MIDI configurations know by name come first, in the order of their
    // chooser, so that the chooser needs no other list; other controllers follow.
    std::vector<std::string> described = Quilvane::JuceQuilvaneLib::MidiConfigManager::KnownControllerNames();
    described.emplace_back("Generic MIDI Keyboard");
    EXPECT_EQ(manager.GetDescriptions().ParseControllerNames(path, true), described);
    ASSERT_TRUE(manager.LoadMIDIControllersFile(path));
    std::set<std::uint64_t> versions;
    for (const ControllerDescription& description : manager.GetDescriptions().GetDescriptions())
        for (const auto& [id, action] : description.paramActions)
            versions.insert(action.version);
    EXPECT_EQ(versions, (std::set<std::uint64_t>{1, 2, 3}));
    std::vector<std::string> connected;
    manager.GetConnectedControllers(connected);
    EXPECT_EQ(connected, std::vector<std::string>{"Talvex mk3"});
    // Each model's port names that model alone, also where one model's name starts another's.
    for (const auto& [port, model] :
         std::vector<std::pair<std::string, std::string>>{{"Talvex MIDI", "Talvex"},
                                                          {"Talvex mkII", "Talvex mkII"},
                                                          {"Talvex Essential MIDI", "Talvex Essential"},
                                                          {"Talvex Essential mk3 MIDI", "Talvex Essential mk3"},
                                                          {"Pocora MIDI", "Pocora"},
                                                          {"Pocora mkII", "Pocora mkII"},
                                                          {"Pocora 3", "Pocora 3"},
                                                          {"Velkira", "Velkira"}})
    {
        std::vector<std::string> found;
        manager.GetDescriptions().GetConnectedControllers({port}, found);
        EXPECT_EQ(found, std::vector<std::string>{model}) << port;
    }

    ASSERT_TRUE(manager.SelectController("Talvex mk3"));
    EXPECT_EQ(manager.GetOutputDeviceName(), "Talvex mk3 MIDI 1");
    manager.ParamChanged(40, ParamValue(1.0f), 1);
    ASSERT_TRUE(ticks.mRunning);
    manager.timerCallback();
    manager.SelectController("Generic MIDI Controller");
    EXPECT_EQ(loopback.mSent,
              (std::vector<MidiBytes>{
                  {0xF0, 0x00, 0x7D, 0x2A, 0x7F, 0x42, 0x00, 0x02, 0x40, 0x01, 0xF7},
                  {0xF0, 0x00, 0x7D, 0x2A, 0x7F, 0x42, 0x00, 0x02, 0x03, 0x2E, 0x7F, 0x7F, 0x7F, 0x01, 0xF7},
                  {0xF0, 0x00, 0x7D, 0x2A, 0x7F, 0x42, 0x00, 0x02, 0x40, 0x00, 0xF7}}));
}

TEST_F(OutputManager, TheSendThreadForwardsWhatTheAudioSideQueued)
{
    ASSERT_TRUE(mManager->LoadMIDIControllersFile(mPath));
    ASSERT_TRUE(mManager->SelectController("Pad One"));
    TakeSent();
    mManager->SetActive(true);
    mManager->SetMode(1);
    const std::uint64_t before = mManager->GetDrainPasses();
    mManager->SendNote(60, 100, true, 1, 2);
    mManager->Wake();
    while (mManager->GetDrainPasses() == before)
        std::this_thread::yield();
    mManager->StopSendThread();
    ASSERT_EQ(mFactory->mSent.size(), 1u);
    EXPECT_EQ(mFactory->mSent[0], (MidiBytes{0x92, 60, 100}));
}
TEST_F(OutputManager, NoWakeUpIsLostWhileTheSendThreadDrains)
{
    ASSERT_TRUE(mManager->LoadMIDIControllersFile(mPath));
    ASSERT_TRUE(mManager->SelectController("Pad One"));
    TakeSent();
    mManager->SetActive(true);
    constexpr int kWords = 5000;
    long allocations = -1;
    std::thread audio([this, &allocations] {
        allocations = allocationcounting::CountOnThisThread([this] {
                          for (int n = 0; n < kWords; ++n)
                          {
                              const OutputMidiManager::NoteWord word{{0x90, static_cast<std::uint8_t>(n >> 7 & 0x7F),
                                                                      static_cast<std::uint8_t>(n & 0x7F)}};
                              while (!mManager->mNoteQueue.Push(word))
                                  std::this_thread::yield();
                              mManager->Wake();
                          }
                      }).allocations;
    });
    audio.join();
    // The audio side's pushes and wake-ups allocate nothing.
    EXPECT_EQ(allocations, 0);
    // Every word reaches the port, whatever moment each wake-up met the send thread at.
    while (!mManager->mNoteQueue.IsEmpty())
        std::this_thread::yield();
    mManager->StopSendThread();
    ASSERT_EQ(mFactory->mSent.size(), static_cast<std::size_t>(kWords));
    for (int n = 0; n < kWords; ++n)
        ASSERT_EQ(
            mFactory->mSent[static_cast<std::size_t>(n)][1] << 7 | mFactory->mSent[static_cast<std::size_t>(n)][2], n);
}
} // namespace OutputMidiManagerTest
