#include "modsystem/DspScheduler.h"

#include "ThreadName.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace Quilvane::dsp
{
/** The work of one order computation over a graph, in storage sized once
    for the graph's node count: a computation allocates nothing, so that an
    offline block can run it on the audio thread. */
class Scheduler::OrderComputation
{
public:
    explicit OrderComputation(std::uint32_t nodeCount) : mN(nodeCount)
    {
        const std::size_t count = static_cast<std::size_t>(nodeCount) + 1;
        mGroupOf.resize(count);
        mGroups.reserve(count);
        mMembers.reserve(count);
        mCounts.resize(count);
        mIndex.resize(count);
        mLow.resize(count);
        mOnStack.resize(count);
        mStack.reserve(count);
        mGroupCounted.reserve(count);
        mSorted.reserve(count);
        mOrdered.reserve(count);
        mAdded.reserve(count);
        mEmitted.resize(count);
        mGroupDone.reserve(count);
    }

    /** The order of `matrix` ((N + 1) x N bytes) into `order`, which must hold
        room for N nodes; false, with `order` of no use, when `stopped`
        answers true between the phases. */
    bool Run(const std::uint8_t* matrix, std::vector<std::uint32_t>& order, const std::function<bool()>& stopped)
    {
        const auto stop = [&stopped] { return stopped && stopped(); };
        mMatrix = matrix;
        FindCycles();
        if (stop())
            return false;
        OrderGroups();
        if (stop())
            return false;
        OrderNodes(order);
        return true;
    }

private:
    /** A loop's members: mMembers[first] to mMembers[first + size - 1]. */
    struct Group
    {
        std::uint32_t first;
        std::uint32_t size;
    };

    /** True when `x` depends on `i` (i runs before x). */
    bool DependsOn(std::uint32_t x, std::uint32_t i) const { return mMatrix[x * mN + i] != 0; }

    const std::uint32_t* MembersBegin(const Group& group) const { return mMembers.data() + group.first; }
    const std::uint32_t* MembersEnd(const Group& group) const { return mMembers.data() + group.first + group.size; }

    /** Finds the loops: the nodes that lie on common loops form a group (the
        strongly connected parts of the graph with more than one node, or one
        node that depends on itself). Linear in the graph's size, however many
        loops there are. */
    void FindCycles()
    {
        const std::size_t count = static_cast<std::size_t>(mN) + 1;
        mGroupOf.assign(count, -1);
        mGroups.clear();
        mMembers.clear();
        mIndex.assign(count, -1);
        mLow.assign(count, 0);
        mOnStack.assign(count, 0);
        mStack.clear();
        mNextIndex = 0;
        Connect(mN);
        // Groups in the order of their smallest member (the first: members
        // ascend, and no two groups share one).
        std::sort(mGroups.begin(), mGroups.end(),
                  [this](const Group& a, const Group& b) { return mMembers[a.first] < mMembers[b.first]; });
        for (std::size_t g = 0; g < mGroups.size(); ++g)
            for (const std::uint32_t* member = MembersBegin(mGroups[g]); member != MembersEnd(mGroups[g]); ++member)
                mGroupOf[*member] = static_cast<int>(g);
    }

    /** Puts each group's members in the order they are emitted in reverse:
        the member most nodes outside the group depend on first. */
    void OrderGroups()
    {
        std::fill(mCounts.begin(), mCounts.end(), 0);
        for (std::size_t g = 0; g < mGroups.size(); ++g)
            for (const std::uint32_t* member = MembersBegin(mGroups[g]); member != MembersEnd(mGroups[g]); ++member)
                mCounts[*member] = CountDependents(*member, static_cast<int>(g));
        for (Group& group : mGroups)
            OrderGroup(group);
    }

    /** The emission from the root: every node after what it depends on, each
        group as a block after everything it depends on from outside. */
    void OrderNodes(std::vector<std::uint32_t>& order)
    {
        mEmitted.assign(static_cast<std::size_t>(mN) + 1, 0);
        mGroupDone.assign(mGroups.size(), 0);
        mEmission = &order;
        order.clear();
        Order(mN);
        mEmission = nullptr;
    }

    void Connect(std::uint32_t x)
    {
        mIndex[x] = mLow[x] = mNextIndex++;
        mStack.push_back(x);
        mOnStack[x] = 1;
        for (std::uint32_t i = 0; i < mN; ++i)
        {
            if (!DependsOn(x, i))
                continue;
            if (mIndex[i] < 0)
            {
                Connect(i);
                mLow[x] = std::min(mLow[x], mLow[i]);
            }
            else if (mOnStack[i] != 0)
            {
                mLow[x] = std::min(mLow[x], mIndex[i]);
            }
        }
        if (mLow[x] != mIndex[x])
            return;
        // The part's members go to the end of the members' list; they stay
        // there when they make a group.
        const auto first = static_cast<std::uint32_t>(mMembers.size());
        std::uint32_t member = 0;
        do
        {
            member = mStack.back();
            mStack.pop_back();
            mOnStack[member] = 0;
            mMembers.push_back(member);
        } while (member != x);
        const auto size = static_cast<std::uint32_t>(mMembers.size()) - first;
        const bool loop = size > 1 || (x < mN && DependsOn(x, x));
        if (loop && x < mN)
        {
            std::sort(mMembers.begin() + first, mMembers.end());
            mGroups.push_back({first, size});
        }
        else
            mMembers.resize(first);
    }

    /** Distinct dependents of x outside its group; the members of another
        group count once together. */
    int CountDependents(std::uint32_t x, int group)
    {
        int count = 0;
        mGroupCounted.assign(mGroups.size(), 0);
        for (std::uint32_t y = 0; y < mN; ++y)
        {
            if (!DependsOn(y, x) || mGroupOf[y] == group)
                continue;
            if (mGroupOf[y] < 0)
                ++count;
            else if (mGroupCounted[mGroupOf[y]] == 0)
            {
                mGroupCounted[mGroupOf[y]] = 1;
                ++count;
            }
        }
        return count;
    }

    void SortByCount(std::vector<std::uint32_t>& nodes) const
    {
        std::sort(nodes.begin(), nodes.end(), [this](std::uint32_t a, std::uint32_t b) {
            return mCounts[a] != mCounts[b] ? mCounts[a] > mCounts[b] : a < b;
        });
    }

    void OrderGroup(Group& group)
    {
        mSorted.assign(MembersBegin(group), MembersEnd(group));
        SortByCount(mSorted);
        mOrdered.clear();
        for (std::uint32_t member : mSorted)
        {
            if (mCounts[member] == mCounts[mSorted.front()])
                mOrdered.push_back(member);
        }
        // Walk the list: each member brings in the members it depends on.
        for (std::size_t walk = 0; walk < mOrdered.size(); ++walk)
        {
            mAdded.clear();
            for (std::uint32_t z : mSorted)
            {
                if (DependsOn(mOrdered[walk], z) && std::find(mOrdered.begin(), mOrdered.end(), z) == mOrdered.end())
                    mAdded.push_back(z);
            }
            SortByCount(mAdded);
            mOrdered.insert(mOrdered.end(), mAdded.begin(), mAdded.end());
        }
        // Never longer than the group: each member comes in once.
        std::copy(mOrdered.begin(), mOrdered.end(), mMembers.begin() + group.first);
        group.size = static_cast<std::uint32_t>(mOrdered.size());
    }

    void Emit(std::uint32_t x)
    {
        if (x < mN && mEmitted[x] == 0)
        {
            mEmitted[x] = 1;
            mEmission->push_back(x);
        }
    }

    void Order(std::uint32_t x)
    {
        // A node already emitted has had everything it depends on emitted.
        if (x < mN && mEmitted[x] != 0)
            return;
        for (std::uint32_t i = 0; i < mN; ++i)
        {
            if (!DependsOn(x, i))
                continue;
            const int g = mGroupOf[i];
            if (g < 0)
            {
                Order(i);
                continue;
            }
            if (mGroupDone[g] != 0)
                continue;
            mGroupDone[g] = 1;
            const Group& group = mGroups[g];
            for (const std::uint32_t* member = MembersBegin(group); member != MembersEnd(group); ++member)
                for (std::uint32_t c = 0; c < mN; ++c)
                    if (DependsOn(*member, c) && mGroupOf[c] != g)
                        Order(c);
            for (const std::uint32_t* member = MembersEnd(group); member != MembersBegin(group);)
                Emit(*--member);
        }
        Emit(x);
    }

    const std::uint8_t* mMatrix = nullptr;
    std::uint32_t mN;
    std::vector<int> mGroupOf;
    std::vector<Group> mGroups;
    /** The groups' members, group after group. */
    std::vector<std::uint32_t> mMembers;
    std::vector<int> mCounts;
    // Scratch of the loop search.
    std::vector<int> mIndex;
    std::vector<int> mLow;
    std::vector<std::uint8_t> mOnStack;
    std::vector<std::uint32_t> mStack;
    int mNextIndex = 0;
    // Scratch of the groups' ordering.
    std::vector<std::uint8_t> mGroupCounted;
    std::vector<std::uint32_t> mSorted;
    std::vector<std::uint32_t> mOrdered;
    std::vector<std::uint32_t> mAdded;
    // Scratch of the emission.
    std::vector<std::uint8_t> mEmitted;
    std::vector<std::uint8_t> mGroupDone;
    std::vector<std::uint32_t>* mEmission = nullptr;
};

/** An offline pass's copy of the graph, the computation's storage and the
    order it made. */
struct Scheduler::OfflineOrdering
{
    OfflineOrdering(std::uint32_t nodeCount, std::size_t cells) : computation(nodeCount), graph(cells, 0)
    {
        order.reserve(static_cast<std::size_t>(nodeCount) + 1);
    }

    OrderComputation computation;
    std::vector<std::uint8_t> graph;
    std::vector<std::uint32_t> order;
};

namespace
{
// A run comes when the audio pass publishes a graph; the period never applies (each run rests after).
constexpr auto kRunPeriod = std::chrono::milliseconds(10);
} // namespace

std::vector<std::uint32_t> Scheduler::ComputeOrder(const std::vector<std::uint8_t>& matrix, std::uint32_t nodeCount,
                                                   const std::function<bool()>& stopped)
{
    if (matrix.size() < static_cast<std::size_t>(nodeCount + 1) * nodeCount)
        return {};
    OrderComputation computation(nodeCount);
    std::vector<std::uint32_t> order;
    order.reserve(nodeCount);
    if (!computation.Run(matrix.data(), order, stopped))
        return {};
    return order;
}

Scheduler::Scheduler(std::uint32_t nodeCount)
    : UnitModule("Scheduler", 0, 0, std::vector<std::string>{}), mNodeCount(nodeCount), mRowCount(nodeCount + 1),
      mPublished(static_cast<std::size_t>(mRowCount) * nodeCount, 0),
      mEdited(static_cast<std::size_t>(mRowCount) * nodeCount),
      mOffline(std::make_unique<OfflineOrdering>(nodeCount, static_cast<std::size_t>(mRowCount) * nodeCount))
{
    // The root depends on every node, so every node is ordered.
    for (std::size_t i = 0; i < mEdited.size(); ++i)
        mEdited[i].store(i >= static_cast<std::size_t>(nodeCount) * nodeCount ? 1 : 0, std::memory_order_relaxed);
    mResultOrder.reserve(mRowCount);
    mActiveOrder.reserve(mRowCount);
    for (std::uint32_t node = 0; node < nodeCount; ++node)
        mActiveOrder.push_back(node);
    mWorker.StartOnDemand([this] { return Poll(); }, kRunPeriod);
}

Scheduler::~Scheduler()
{
    Stop();
}

void Scheduler::Terminate()
{
    Stop();
}

void Scheduler::Stop()
{
    mState.exchange(kStopped);
    mWorker.Stop();
}

bool Scheduler::AudioPass(const ProcessContext& context)
{
    if (context.offline != 0)
        OrderNow();
    else
        Publish();
    return true;
}

void Scheduler::Publish()
{
    std::int32_t state = mState.load();
    if (state == kRequested || state == kStopped || !mDirty.exchange(false))
        return;
    // The request replaces an untaken result, one to drop included: its
    // own result is the graph as it is now.
    mDropResult = false;
    // An edit landing during the copy marks the graph dirty again, so the
    // next pass publishes it: no edit is ever lost.
    for (std::size_t i = 0; i < mPublished.size(); ++i)
        mPublished[i] = mEdited[i].load();
    // Only a stop can have changed the state meanwhile; it must stay.
    if (mState.compare_exchange_strong(state, kRequested))
        mWorker.Signal();
}

void Scheduler::OrderNow()
{
    std::int32_t state = mState.load();
    if (state == kStopped)
        return;
    // An order under way on the thread (a real-time block asked for it) is
    // ordered here too, unless this order already follows the graph it has.
    const bool underWay = state == kRequested && !mDropResult;
    if (!mDirty.exchange(false) && !underWay)
        return;
    std::vector<std::uint8_t>& graph = mOffline->graph;
    for (std::size_t i = 0; i < graph.size(); ++i)
        graph[i] = mEdited[i].load();
    mOffline->computation.Run(graph.data(), mOffline->order, {});
    mOfflineOrdered = true;
    // An older order, finished or under way, must not replace this one.
    state = mState.load();
    if (state == kResultReady)
    {
        mState.compare_exchange_strong(state, kIdle);
        mDropResult = false;
    }
    else if (state == kRequested)
        mDropResult = true;
}

bool Scheduler::TakeResult()
{
    if (mOfflineOrdered)
    {
        mOfflineOrdered = false;
        mOffline->order.swap(mActiveOrder);
        return true;
    }
    std::int32_t state = kResultReady;
    if (mState.load() != kResultReady)
        return false;
    if (mDropResult)
    {
        // The order of a graph the active order has already followed.
        mDropResult = false;
        mState.compare_exchange_strong(state, kIdle);
        return false;
    }
    mResultOrder.swap(mActiveOrder);
    mState.compare_exchange_strong(state, kIdle);
    return true;
}

void Scheduler::SetDependency(std::uint32_t dependent, std::uint32_t dependency, bool on)
{
    if (dependent >= mRowCount || dependency >= mNodeCount)
        return;
    std::atomic<std::uint8_t>& edge = mEdited[static_cast<std::size_t>(dependent) * mNodeCount + dependency];
    const std::uint8_t value = on ? 1 : 0;
    if (edge.exchange(value) != value)
        mDirty.store(true);
}

bool Scheduler::GetDependency(std::uint32_t dependent, std::uint32_t dependency) const
{
    if (dependent >= mRowCount || dependency >= mNodeCount)
        return false;
    return mEdited[static_cast<std::size_t>(dependent) * mNodeCount + dependency].load() != 0;
}

bool Scheduler::Poll()
{
    std::int32_t state = mState.load();
    if (state != kRequested)
        return false;
    // The computation (it allocates) runs under the scheduler's own name, so
    // that it is told apart from the loaders' work on the shared thread.
    struct Named
    {
        Named() { SetCurrentThreadName("DSP Scheduler"); }
        ~Named() { SetCurrentThreadName(BackgroundTask::kThreadName); }
    } named;
    std::vector<std::uint32_t> order =
        ComputeOrder(mPublished, mNodeCount, [this] { return mState.load() == kStopped; });
    // The result vector is the audio thread's old order: reuse its room.
    mResultOrder.assign(order.begin(), order.end());
    // A stop that came meanwhile wins over the result.
    mState.compare_exchange_strong(state, kResultReady);
    return false;
}

int GetModuleFromModSrc(std::uint32_t source)
{
    return source >= 5 && source <= 24 ? static_cast<int>(source) : -1;
}

int GetModuleFromModDest(std::uint32_t destination)
{
    static constexpr int kFirstDestinations[8] = {18, 19, 17, 20, 21, 22, 23, 24};
    struct Range
    {
        std::uint32_t first;
        std::uint32_t last;
        int node;
    };
    static constexpr Range kRanges[] = {{69, 71, 5},   {72, 74, 6},    {75, 78, 7},    {79, 82, 8},
                                        {83, 84, 9},   {85, 86, 10},   {87, 92, 11},   {93, 98, 12},
                                        {99, 104, 13}, {105, 110, 14}, {111, 116, 15}, {117, 122, 16}};
    if (destination < 8)
        return kFirstDestinations[destination];
    for (const Range& range : kRanges)
    {
        if (destination >= range.first && destination <= range.last)
            return range.node;
    }
    return -1;
}

template <std::uint32_t S, std::uint32_t D, int (*SourceNode)(std::uint32_t), int (*DestinationNode)(std::uint32_t)>
void ModulationsScheduler<S, D, SourceNode, DestinationNode>::OnModulationChanged(std::uint32_t source,
                                                                                  std::uint32_t destination,
                                                                                  bool connected)
{
    if (source >= S || destination >= D)
        return;
    const int sourceNode = SourceNode(source);
    const int destinationNode = DestinationNode(destination);
    if (sourceNode < 0 || destinationNode < 0)
        return;
    const std::uint64_t bit = std::uint64_t(1) << (destination & 63);
    const auto dependent = static_cast<std::uint32_t>(destinationNode);
    const auto dependency = static_cast<std::uint32_t>(sourceNode);
    if (connected)
    {
        mRoutes[source][destination >> 6].fetch_or(bit);
        SetDependency(dependent, dependency, true);
        return;
    }
    mRoutes[source][destination >> 6].fetch_and(~bit);
    // Two threads may edit routes between the same nodes at once: the edge
    // is stored, then checked against the route sets again, so the last
    // writer always leaves the edge the route sets call for.
    for (;;)
    {
        const bool linked = StillLinked(source, destinationNode);
        SetDependency(dependent, dependency, linked);
        if (StillLinked(source, destinationNode) == linked)
            return;
    }
}

template <std::uint32_t S, std::uint32_t D, int (*SourceNode)(std::uint32_t), int (*DestinationNode)(std::uint32_t)>
bool ModulationsScheduler<S, D, SourceNode, DestinationNode>::StillLinked(std::uint32_t source, int node) const
{
    for (std::uint32_t w = 0; w < kWords; ++w)
    {
        for (std::uint64_t bits = mRoutes[source][w].load(); bits != 0; bits &= bits - 1)
        {
            const std::uint32_t other = w * 64 + static_cast<std::uint32_t>(__builtin_ctzll(bits));
            if (DestinationNode(other) == node)
                return true;
        }
    }
    return false;
}

template class ModulationsScheduler<30, 172, GetModuleFromModSrc, GetModuleFromModDest>;
} // namespace Quilvane::dsp
