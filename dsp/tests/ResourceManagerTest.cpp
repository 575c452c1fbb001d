// ResourceManager: objects handed to the audio side are freed on the worker,
// the worker drains its queue, and teardown discards queued commands.

#include "framework/ResourceManager.h"

#include "../../basictools/tests/ThreadCounting.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Quilvane::dsp::ResourceManager;

namespace
{
using Manager = ResourceManager<64, 12>;

// Remembers events from any thread and lets the test wait for them, with a
// generous limit so that a fault fails the test instead of hanging it.
class Events
{
public:
    void Note(const std::string& what)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mList.push_back(what);
            mThreads.push_back(std::this_thread::get_id());
        }
        mChanged.notify_all();
    }

    bool WaitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(20), [&] { return mList.size() >= count; });
    }

    std::vector<std::string> List()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mList;
    }

    std::thread::id ThreadOf(std::size_t index)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mThreads.at(index);
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::string> mList;
    std::vector<std::thread::id> mThreads;
};

// A loaded object that reports where and when it dies.
struct Loaded
{
    Loaded(Events& events, std::string name) : mEvents(events), mName(std::move(name)) {}
    ~Loaded() { mEvents.Note("freed " + mName); }
    Events& mEvents;
    std::string mName;
};

// The audio side: slots that receive objects through the audio queue.
struct AudioSide
{
    std::shared_ptr<Loaded> mSlots[2];
    void SetSlot(unsigned slot, std::shared_ptr<Loaded> object) { mSlots[slot] = std::move(object); }
};

// The worker side: builds objects as resources and hands them over.
struct Loader
{
    Manager& mManager;
    AudioSide& mAudio;
    Events& mEvents;
    void Load(unsigned slot, const char* name)
    {
        auto object = mManager.CreateResource<Loaded>(mEvents, name);
        while (!mManager.AudioQueue().Enqueue(mAudio, &AudioSide::SetSlot, slot, std::move(object)))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        mEvents.Note(std::string("loaded ") + name);
    }
    void Mark(std::string what) { mEvents.Note(what); }
};

std::thread::id WorkerThreadOf(Manager& manager, Events& events, Loader& loader)
{
    const std::size_t index = events.List().size();
    EXPECT_TRUE(manager.WorkerQueue().Enqueue(loader, &Loader::Mark, "worker"));
    EXPECT_TRUE(events.WaitFor(index + 1));
    return events.ThreadOf(index);
}

TEST(ResourceManagerTest, HandsObjectsToTheAudioSideAndFreesThemOnTheWorker)
{
    Events events;
    AudioSide audio;
    Manager manager(1);
    Loader loader{manager, audio, events};
    const std::thread::id worker = WorkerThreadOf(manager, events, loader);
    ASSERT_NE(worker, std::this_thread::get_id());

    ASSERT_TRUE(manager.WorkerQueue().Enqueue(loader, &Loader::Load, 0, "first"));
    ASSERT_TRUE(events.WaitFor(2));
    manager.AudioQueue().Drain(); // the audio thread installs it
    ASSERT_TRUE(audio.mSlots[0]);
    EXPECT_EQ(audio.mSlots[0]->mName, "first");

    ASSERT_TRUE(manager.WorkerQueue().Enqueue(loader, &Loader::Load, 0, "second"));
    ASSERT_TRUE(events.WaitFor(3));
    // Installing the replacement drops the audio side's last owner of
    // "first"; freeing it is left to the worker.
    manager.AudioQueue().Drain();
    EXPECT_EQ(audio.mSlots[0]->mName, "second");
    ASSERT_TRUE(events.WaitFor(4));

    const auto list = events.List();
    EXPECT_EQ(list[3], "freed first");
    // Freed by a round of the worker task, which runs on any of the shared
    // threads, never on the audio side's thread.
    EXPECT_NE(events.ThreadOf(3), std::this_thread::get_id());
    EXPECT_EQ(manager.ResourceCount(), 1u);
}

TEST(ResourceManagerTest, KeepsWhatAnyoneHoldsAndFreesWhatOnlyItHolds)
{
    Events events;
    Manager manager(1);
    auto held = manager.CreateResource<Loaded>(events, "held");
    auto dropped = manager.CreateResource<Loaded>(events, "dropped");
    auto alsoHeld = manager.CreateResource<Loaded>(events, "also held");
    EXPECT_EQ(held.use_count(), 2);

    dropped.reset();
    ASSERT_TRUE(events.WaitFor(1));
    EXPECT_EQ(events.List()[0], "freed dropped");
    EXPECT_NE(events.ThreadOf(0), std::this_thread::get_id());
    EXPECT_EQ(manager.ResourceCount(), 2u);

    // An object added from outside is collected the same way.
    manager.AddResource(std::make_shared<Loaded>(events, "added"));
    ASSERT_TRUE(events.WaitFor(2));
    EXPECT_EQ(events.List()[1], "freed added");
    EXPECT_EQ(manager.ResourceCount(), 2u);
    EXPECT_EQ(held->mName, "held");
    EXPECT_EQ(alsoHeld->mName, "also held");
}

TEST(ResourceManagerTest, WorkerNamesItselfResourceWorker)
{
    Manager manager(1);
    std::mutex mutex;
    std::condition_variable done;
    std::string name;
    ASSERT_TRUE(manager.WorkerQueue().Enqueue(
        [&] {
            char buffer[32] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
            std::lock_guard<std::mutex> lock(mutex);
            name = buffer;
            done.notify_all();
        },
        [] {}));
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(20), [&] { return !name.empty(); }));
    EXPECT_EQ(name, "Resource worker");
}

// Waits until the manager's first round has run and every shared "Resource
// worker" thread sleeps: with a long period the manager's task then waits
// out its period. The first round runs at once on a shared thread, before or
// after the marker queued here: a marker that missed it waits out the period,
// so the worker also counts as resting once its threads have all slept for a
// tenth of a second on end (a thread woken for the round runs until the round
// ends).
bool WaitUntilWorkerSleeps(Manager& manager)
{
    std::atomic<bool> marked{false};
    if (!manager.WorkerQueue().Enqueue([&marked] { marked.store(true); }, [] {}))
        return false;
    using Clock = std::chrono::steady_clock;
    const auto limit = Clock::now() + std::chrono::seconds(20);
    // When the workers were first seen asleep; the epoch while they are not.
    Clock::time_point asleepSince{};
    while (Clock::now() < limit)
    {
        int workers = 0;
        bool asleep = true;
        for (const pid_t task : threads::TaskIds())
            if (threads::Name(task) == "Resource worker")
            {
                ++workers;
                asleep = asleep && threads::State(task) == 'S';
            }
        asleep = asleep && workers > 0;
        if (asleep && marked.load())
            return true;
        if (!asleep)
            asleepSince = {};
        else if (asleepSince == Clock::time_point{})
            asleepSince = Clock::now();
        else if (Clock::now() - asleepSince > std::chrono::milliseconds(100))
            return true;
        std::this_thread::yield();
    }
    return false;
}

// With a period longer than any test, the worker sleeps after its first pass:
// whatever is queued then stays queued until the manager is destroyed, and
// the destruction does not wait for the period to end.
TEST(ResourceManagerTest, TeardownDiscardsQueuedCommandsThenFreesResourcesLastToFirst)
{
    for (const std::int64_t period : {std::int64_t{3600 * 1000}, std::numeric_limits<std::int64_t>::max()})
    {
        SCOPED_TRACE(period);
        Events events;
        AudioSide audio;
        int ran = 0;
        {
            Manager manager(period);
            ASSERT_TRUE(WaitUntilWorkerSleeps(manager));

            std::vector<std::shared_ptr<Loaded>> objects;
            for (const char* name : {"a", "b", "c"})
                objects.push_back(manager.CreateResource<Loaded>(events, name));
            // The worker queue holds the owners now; the test lets go.
            auto owners = std::make_shared<std::vector<std::shared_ptr<Loaded>>>(std::move(objects));
            ASSERT_TRUE(manager.WorkerQueue().Enqueue([owners, &ran] { ++ran; }, [owners, &ran] { ++ran; }));
            ASSERT_TRUE(manager.AudioQueue().Enqueue(audio, &AudioSide::SetSlot, 1, (*owners)[0]));
            owners.reset();
        }
        EXPECT_EQ(ran, 0);
        EXPECT_FALSE(audio.mSlots[1]);
        EXPECT_EQ(events.List(), (std::vector<std::string>{"freed c", "freed b", "freed a"}));
    }
}
} // namespace
