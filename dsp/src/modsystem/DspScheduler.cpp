#include "modsystem/DspScheduler.h"

#include "ThreadName.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace Quilvane::dsp
{
namespace
{
/** The work of one order computation over a published graph. */
class OrderComputation
{
public:
    OrderComputation(const std::vector<std::uint8_t>& matrix, std::uint32_t nodeCount)
        : mMatrix(matrix), mN(nodeCount), mGroupOf(nodeCount + 1, -1)
    {
    }

    /** True when `x` depends on `i` (i runs before x). */
    bool DependsOn(std::uint32_t x, std::uint32_t i) const { return mMatrix[x * mN + i] != 0; }

    /** Finds the loops: the nodes that lie on common loops form a group (the
        strongly connected parts of the graph with more than one node, or one
        node that depends on itself). Linear in the graph's size, however many
        loops there are. */
    void FindCycles()
    {
        const std::uint32_t count = mN + 1;
        mIndex.assign(count, -1);
        mLow.assign(count, 0);
        mOnStack.assign(count, 0);
        mStack.clear();
        mNextIndex = 0;
        Connect(mN);
        // Groups in the order of their smallest member, members ascending.
        std::sort(mGroups.begin(), mGroups.end());
        for (std::size_t g = 0; g < mGroups.size(); ++g)
            for (std::uint32_t member : mGroups[g])
                mGroupOf[member] = static_cast<int>(g);
    }

    /** Puts each group's members in the order they are emitted in reverse:
        the member most nodes outside the group depend on first. */
    void OrderGroups()
    {
        mCounts.assign(mN, 0);
        for (std::size_t g = 0; g < mGroups.size(); ++g)
            for (std::uint32_t member : mGroups[g])
                mCounts[member] = CountDependents(member, static_cast<int>(g));
        for (std::vector<std::uint32_t>& group : mGroups)
            OrderGroup(group);
    }

    /** The emission from the root: every node after what it depends on, each
        group as a block after everything it depends on from outside. */
    std::vector<std::uint32_t> OrderNodes()
    {
        mEmitted.assign(mN + 1, 0);
        mGroupDone.assign(mGroups.size(), 0);
        mEmission.clear();
        Order(mN);
        return mEmission;
    }

private:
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
        std::vector<std::uint32_t> part;
        std::uint32_t member = 0;
        do
        {
            member = mStack.back();
            mStack.pop_back();
            mOnStack[member] = 0;
            part.push_back(member);
        } while (member != x);
        const bool loop = part.size() > 1 || (x < mN && DependsOn(x, x));
        if (loop && x < mN)
        {
            std::sort(part.begin(), part.end());
            mGroups.push_back(std::move(part));
        }
    }

    /** Distinct dependents of x outside its group; the members of another
        group count once together. */
    int CountDependents(std::uint32_t x, int group) const
    {
        int count = 0;
        std::vector<std::uint8_t> groupCounted(mGroups.size(), 0);
        for (std::uint32_t y = 0; y < mN; ++y)
        {
            if (!DependsOn(y, x) || mGroupOf[y] == group)
                continue;
            if (mGroupOf[y] < 0)
                ++count;
            else if (groupCounted[mGroupOf[y]] == 0)
            {
                groupCounted[mGroupOf[y]] = 1;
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

    void OrderGroup(std::vector<std::uint32_t>& group) const
    {
        std::vector<std::uint32_t> members = group;
        SortByCount(members);
        group.clear();
        for (std::uint32_t member : members)
        {
            if (mCounts[member] == mCounts[members.front()])
                group.push_back(member);
        }
        // Walk the list: each member brings in the members it depends on.
        for (std::size_t walk = 0; walk < group.size(); ++walk)
        {
            std::vector<std::uint32_t> added;
            for (std::uint32_t z : members)
            {
                if (DependsOn(group[walk], z) && std::find(group.begin(), group.end(), z) == group.end())
                    added.push_back(z);
            }
            SortByCount(added);
            group.insert(group.end(), added.begin(), added.end());
        }
    }

    void Emit(std::uint32_t x)
    {
        if (x < mN && mEmitted[x] == 0)
        {
            mEmitted[x] = 1;
            mEmission.push_back(x);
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
            const std::vector<std::uint32_t>& group = mGroups[g];
            for (std::uint32_t member : group)
                for (std::uint32_t c = 0; c < mN; ++c)
                    if (DependsOn(member, c) && mGroupOf[c] != g)
                        Order(c);
            for (auto member = group.rbegin(); member != group.rend(); ++member)
                Emit(*member);
        }
        Emit(x);
    }

    const std::vector<std::uint8_t>& mMatrix;
    std::uint32_t mN;
    std::vector<int> mGroupOf;
    std::vector<std::vector<std::uint32_t>> mGroups;
    std::vector<int> mCounts;
    // Scratch of the loop search.
    std::vector<int> mIndex;
    std::vector<int> mLow;
    std::vector<std::uint8_t> mOnStack;
    std::vector<std::uint32_t> mStack;
    int mNextIndex = 0;
    // Scratch of the emission.
    std::vector<std::uint8_t> mEmitted;
    std::vector<std::uint8_t> mGroupDone;
    std::vector<std::uint32_t> mEmission;
};

// A run comes when the audio pass publishes a graph; the period never applies (each run rests after).
constexpr auto kRunPeriod = std::chrono::milliseconds(10);
} // namespace

std::vector<std::uint32_t> Scheduler::ComputeOrder(const std::vector<std::uint8_t>& matrix, std::uint32_t nodeCount,
                                                   const std::function<bool()>& stopped)
{
    const auto stop = [&stopped] { return stopped && stopped(); };
    if (matrix.size() < static_cast<std::size_t>(nodeCount + 1) * nodeCount)
        return {};
    OrderComputation computation(matrix, nodeCount);
    computation.FindCycles();
    if (stop())
        return {};
    computation.OrderGroups();
    if (stop())
        return {};
    return computation.OrderNodes();
}

Scheduler::Scheduler(std::uint32_t nodeCount)
    : UnitModule("Scheduler", 0, 0, std::vector<std::string>{}), mNodeCount(nodeCount), mRowCount(nodeCount + 1),
      mPublished(static_cast<std::size_t>(mRowCount) * nodeCount, 0),
      mEdited(static_cast<std::size_t>(mRowCount) * nodeCount)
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

bool Scheduler::AudioPass(const ProcessContext&)
{
    std::int32_t state = mState.load();
    if (state == kRequested || state == kStopped || !mDirty.exchange(false))
        return true;
    // An edit landing during the copy marks the graph dirty again, so the
    // next pass publishes it: no edit is ever lost.
    for (std::size_t i = 0; i < mPublished.size(); ++i)
        mPublished[i] = mEdited[i].load();
    // Only a stop can have changed the state meanwhile; it must stay.
    if (mState.compare_exchange_strong(state, kRequested))
        mWorker.Signal();
    return true;
}

bool Scheduler::TakeResult()
{
    std::int32_t state = kResultReady;
    if (mState.load() != kResultReady)
        return false;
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
