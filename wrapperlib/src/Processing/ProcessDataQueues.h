#pragma once
// The lock-free queues between the message thread and the processing threads,
// one set per processor slot index. Every queue is a ring of N + 1 entries
// holding at most N, with a write index advanced only by its producer and a
// read index advanced only by its consumer; pushing and popping never block
// and never allocate.

#include "LockFreeRing.h"
#include "Processing/ProcessDataWithBuffers.h"
#include "Utils/SampleFifo.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace Quilvane::WrapperLib
{
/** The buffer of one feedback stream (the GUI library's). */
using JuceQuilvaneLib::SampleFifo;

/** A single-producer single-consumer ring holding at most N entries. */
template <class T, std::size_t N>
using SpscRing = LockFreeRing<T, N>;

/** The places of a ring of at most N entries whose owner keeps them (RingOverPlaces). */
template <class T, std::size_t N>
using RingPlaces = std::array<T, N + 1>;

/** A single-producer single-consumer ring of at most N entries, as SpscRing, whose places
    its owner keeps elsewhere: the indices of several rings that a block reads then lie side
    by side, on one page, away from the large arrays of places (which a block reaches only
    for what it carries). The places outlive the ring; they are never written before an
    entry is pushed, so plain entries keep the memory of a place untouched until it is used. */
template <class T, std::size_t N>
class RingOverPlaces
{
public:
    static_assert(std::is_trivially_default_constructible_v<T>, "places built without being written");
    static constexpr std::size_t kCapacity = N;

    /** `places` may not be built yet (a later member of the owner): the ring only keeps it. */
    explicit RingOverPlaces(RingPlaces<T, N>& places) : mPlaces(places) {}
    RingOverPlaces(const RingOverPlaces&) = delete;
    RingOverPlaces& operator=(const RingOverPlaces&) = delete;

    /** Producer: false when full. */
    bool Push(const T& entry)
    {
        return mIndices.WriteUpTo(1, [&](std::size_t place, std::size_t) { mPlaces[place] = entry; }) == 1;
    }
    /** Consumer: false when empty. */
    bool Pop(T& entry)
    {
        return mIndices.ReadUpTo(1, [&](std::size_t place, std::size_t) { entry = mPlaces[place]; }) == 1;
    }
    /** Consumer: the next entry without taking it; false when empty. */
    bool Peek(T& entry) const
    {
        std::size_t next = 0;
        const bool held = mIndices.Readable(next);
        if (held)
            entry = mPlaces[next];
        return held;
    }

    bool IsEmpty() const { return mIndices.IsEmpty(); }
    bool IsFull() const { return mIndices.IsFull(); }
    std::size_t Size() const { return mIndices.Size(); }

private:
    RingPlaces<T, N>& mPlaces;
    LockFreeRingIndices<N + 1> mIndices;
};

/** A data message from the engine: parameter id, where its bytes live, size. */
struct EngineDataMessage
{
    std::int32_t mParamId;
    std::uint8_t mFromPool; // 1: the bytes are a block of the slot's message pool
    std::uint64_t mSize;
    void* mBytes;
};

/** A parameter value on its way between the engine and the controller. */
struct ParameterOutputEntry
{
    std::int32_t mParamId;
    std::int32_t mSampleOffset;
    float mValue;
};

/** A value queued by the message thread for the engine. */
struct ParameterInputEntry
{
    std::int32_t mInstrumentId;
    std::int32_t mParamId;
    float mValue;
};

/** The engine values of a whole restored state, handed to the processing
    thread at once: a state holds more values than the value queue, and the
    processing does not drain that queue while a state is being applied. A
    later state replaces an earlier one that has not started playing. Built
    and deleted on the message thread; the processing thread only reads it. */
struct ParameterSnapshot
{
    /** The value queue's entry that marks where a snapshot plays, between the
        values queued before and after it; its instrument field carries the
        snapshot's generation. */
    static constexpr std::int32_t kMarkerParamId = -1;

    /** One value of the snapshot: the instrument is the snapshot's, kept once. */
    struct Value
    {
        std::int32_t mParamId;
        float mValue;
    };

    /** A restored state holds tens of thousands of values, kept at 8 bytes each in a
        block no larger than they need. The block never changes once made, so snapshots of
        the same values (every instance of a process restores the same defaults) hold one
        block between them; the last snapshot to hold it frees it, on the message thread. */
    using Values = std::vector<Value>;

    std::uint32_t mGeneration = 0;
    std::int32_t mInstrumentId = 0;
    std::shared_ptr<const Values> mValues;
    /** One bit per engine id the values reach (made with the snapshot, on the message
        thread): set for an id that something newer than the state (the host's automation)
        gave a value while values were still left to play. Those values are not played. */
    std::vector<std::uint64_t> mSuperseded;

    bool IsSuperseded(std::uint32_t engineId) const
    {
        const std::size_t word = engineId / 64;
        return word < mSuperseded.size() && (mSuperseded[word] >> (engineId % 64) & 1u) != 0;
    }
    void Supersede(std::int32_t engineId)
    {
        const std::size_t word = static_cast<std::uint32_t>(engineId) / 64;
        if (engineId >= 0 && word < mSuperseded.size())
            mSuperseded[word] |= std::uint64_t{1} << (static_cast<std::uint32_t>(engineId) % 64);
    }
};

/** Marks on engine ids 0 to kEngineIds - 1. Each word of marks is written before it is read:
    a bit of mWritten per word says which words hold marks since the last Clear, so the words
    need no zeros to start from (the queues' fresh pages or any other memory), untouched ones
    take no memory, and clearing writes the 128 bytes of mWritten alone. */
class EngineIdMarks
{
public:
    static constexpr std::uint32_t kEngineIds = 65536;
    static constexpr std::uint32_t kWords = kEngineIds / 64;

    /** Ids outside the range are not marked. */
    void Mark(std::int32_t engineId)
    {
        const auto id = static_cast<std::uint32_t>(engineId);
        if (engineId < 0 || id >= kEngineIds)
            return;
        const std::uint32_t word = id / 64;
        const std::uint64_t bit = std::uint64_t{1} << (id % 64);
        std::uint64_t& written = mWritten[word / 64];
        const std::uint64_t wordBit = std::uint64_t{1} << (word % 64);
        if ((written & wordBit) == 0)
        {
            mMarks[word] = bit;
            written |= wordBit;
        }
        else
            mMarks[word] |= bit;
    }
    /** Takes an id's mark away; ids outside the range are never marked. */
    void Unmark(std::int32_t engineId)
    {
        const auto id = static_cast<std::uint32_t>(engineId);
        if (engineId >= 0 && id < kEngineIds && (mWritten[id / 4096] >> (id / 64 % 64) & 1u) != 0)
            mMarks[id / 64] &= ~(std::uint64_t{1} << (id % 64));
    }
    bool IsMarked(std::int32_t engineId) const
    {
        const auto id = static_cast<std::uint32_t>(engineId);
        return engineId >= 0 && id < kEngineIds && (mWritten[id / 4096] >> (id / 64 % 64) & 1u) != 0 &&
               (mMarks[id / 64] >> (id % 64) & 1u) != 0;
    }
    void Clear() { mWritten.fill(0u); }
    /** The words of marks (for the checks of the pages they take). */
    const std::uint64_t* Words() const { return mMarks.data(); }
    /** Sets, in `bits` (a bitmap of engine ids from 0), every id marked here. */
    void AddTo(std::vector<std::uint64_t>& bits) const
    {
        for (std::uint32_t group = 0; group < mWritten.size(); ++group)
            for (std::uint64_t written = mWritten[group]; written != 0; written &= written - 1)
            {
                const std::uint32_t word = group * 64 + static_cast<std::uint32_t>(__builtin_ctzll(written));
                if (word < bits.size())
                    bits[word] |= mMarks[word];
            }
    }

private:
    std::array<std::uint64_t, kWords / 64> mWritten{};
    std::array<std::uint64_t, kWords> mMarks;
};

/** A value forwarded from the processing of another slot. */
struct ForwardedParameterEntry
{
    std::int32_t mParamId;
    float mValue;
    std::int32_t mSampleOffset;
};

/** Blocks for data messages from the engine, taken on the processing thread
    and released in order on the message thread. A block may run up to 8192
    bytes past position 32768. */
class MessagePool
{
public:
    static constexpr std::size_t kWrapPosition = 32768;
    static constexpr std::size_t kMaxBlockSize = 8192;
    static constexpr std::size_t kBufferSize = 40961;

    MessagePool() = default;
    MessagePool(const MessagePool&) = delete;
    MessagePool& operator=(const MessagePool&) = delete;

    /** Processing thread: a block of `size` bytes (at most kMaxBlockSize), or
        null when the pool is full. */
    std::uint8_t* Allocate(std::size_t size)
    {
        if (size > kMaxBlockSize)
            return nullptr;
        const std::size_t release = mRelease.load(std::memory_order_acquire);
        std::size_t start;
        if (mAllocate >= release)
        {
            if (mAllocate <= kWrapPosition)
                start = mAllocate;
            else if (size < release)
                start = 0;
            else
                return nullptr;
        }
        else if (mAllocate <= kWrapPosition && mAllocate + size < release)
            start = mAllocate;
        else
            return nullptr;
        mAllocate = start + size;
        return mBuffer + start;
    }

    /** The message thread's release position (in bytes from the start). */
    std::atomic<std::size_t>& ReleasePosition() { return mRelease; }
    std::size_t AllocatePosition() const { return mAllocate; }
    std::uint8_t* Buffer() { return mBuffer; }

private:
    /** Not initialised: the engine writes a block before it is read. Held in the
        pool itself, so that in the manager's fresh pages only the bytes blocks
        reach take memory. */
    std::uint8_t mBuffer[kBufferSize];
    std::size_t mAllocate = 0;
    std::atomic<std::size_t> mRelease{0};
};

/** One audio stream of a slot: the buffer its samples go to. */
struct FeedbackQueueEntry
{
    std::unique_ptr<SampleFifo> mRing;
};

/** The queues of one slot index. */
struct SlotQueues
{
    // What the processing reads in every block comes first, side by side: the rings'
    // indices (their places are kept at the end) and the slot's small state, on a page or
    // two; the large tables after them are reached only by a block that carries something
    // for them.
    RingOverPlaces<DataPacket, 4096> mMessageInputQueue{mPlaces.mMessageInput};
    RingOverPlaces<ParameterInputEntry, 16384> mParamInputQueue{mPlaces.mParamInput};
    RingOverPlaces<ForwardedParameterEntry, 1792> mForwardQueue{mPlaces.mForward};
    RingOverPlaces<MidiRecord, 1024> mUiMidiQueue{mPlaces.mUiMidi};
    RingOverPlaces<MidiRecord, 1024> mDeferredMidiQueue{mPlaces.mDeferredMidi};
    RingOverPlaces<EngineDataMessage, 512> mMessageOutputQueue{mPlaces.mMessageOutput};
    RingOverPlaces<ParameterOutputEntry, 4096> mParameterOutputQueue{mPlaces.mParameterOutput};
    RingOverPlaces<DataPacket, 4096> mReleaseQueue{mPlaces.mRelease};
    std::vector<FeedbackQueueEntry> mFeedbackQueues;

    // A restored state's values (ParameterSnapshot).
    SlotQueues() = default;
    SlotQueues(const SlotQueues&) = delete;
    SlotQueues& operator=(const SlotQueues&) = delete;
    ~SlotQueues();
    /** Message thread to processing: the latest snapshot not yet taken. */
    std::atomic<ParameterSnapshot*> mPendingSnapshot{nullptr};
    /** Processing to message thread: snapshots played, to be deleted there. */
    SpscRing<ParameterSnapshot*, 64> mPlayedSnapshots;
    /** Processing thread: the snapshot being played and its next value. */
    ParameterSnapshot* mPlayingSnapshot = nullptr;
    std::size_t mSnapshotCursor = 0;
    /** The generation of the state mWaiting marks for (see mWaiting). */
    std::uint32_t mWaitingGeneration = 0;
    /** Processing thread: the ids of the kept values, in the order they were last kept, from
        mKeptHead to mKeptTail (kNoKeptId: none), linked through mKeptNext and mKeptPrev;
        mKeptListed marks the ids in the list. A link is written before it is read (the tail's
        next and the head's prev never are), and the list starts afresh in a block with no state
        (ForgetKeptValues), when no kept value waits to be sent again. The pages of the values
        and the links are taken when first written, on the processing thread, in the blocks
        beside a state (KeepNewerValue): one minor fault a page, at most 64 pages of values and
        32 of each link table a slot (for engine ids up to 20,177 at most 20 and 10 of each),
        plus the listed marks' 2, once per instance. */
    static constexpr std::uint32_t kNoKeptId = EngineIdMarks::kEngineIds;
    std::uint32_t mKeptHead = kNoKeptId;
    std::uint32_t mKeptTail = kNoKeptId;
    /** Processing: a snapshot played values in this block, so the block's MIDI
        waits for the next one, which the restored values precede. */
    bool mMidiWaitsForSnapshot = false;
    /** Processing: a snapshot played its last values in this block, whose first frames
        finish a slice that took its values before: the block's MIDI before this frame,
        where its first slice starts, moves to it (0: none moves). */
    std::uint32_t mMidiFromFrame = 0;
    // The engine's values produced before a restored state played are older
    // than the restored values: the processing marks in the output queue
    // where a snapshot has played (kMarkerParamId, the offset field carrying
    // its generation), and the drain drops what comes before that mark.
    /** Processing thread: the generation of a played snapshot whose mark still
        waits for room in the output queue. */
    std::uint32_t mOutputMarkerGeneration = 0;
    bool mOutputMarkerOwed = false;
    /** The generation of the last snapshot handed over (set with
        mProducerLock held) and the latest mark the drain has met (or a flush
        has given up waiting for): while they differ the engine's values are
        stale. */
    std::atomic<std::uint32_t> mOutputMarkerAwaited{0};
    std::atomic<std::uint32_t> mOutputMarkerSeen{0};
    /** Marks of the ids in the list of kept values (mKeptHead): cleared in every block
        without a state, so the words that tell which marks were written come here. */
    EngineIdMarks mKeptListed;
    /** The producing side of the value queue and the message side of the
        snapshots are used by the message thread (its timer) and by host threads
        (a restored state, a flush): they take turns with this lock. The
        processing never takes it. */
    std::mutex mProducerLock;
    /** Under mProducerLock: the generation of the last snapshot handed over,
        and whether its marker still waits for room in the value queue. */
    std::uint32_t mSnapshotGeneration = 0;
    bool mSnapshotMarkerOwed = false;
    /** Processing thread: the engine ids something newer than a restored state (the host's
        automation) gave a value while that state, of generation mWaitingGeneration, waited to
        play (behind another state still playing, or behind its own marker); the state takes
        them when it starts, and leaves their values out. */
    EngineIdMarks mWaiting;
    /** Processing thread: the last value each engine id took from something newer than a
        restored state still playing or waiting, entered in the blocks that mark it (kept for
        ids below EngineIdMarks::kEngineIds). Once a state's last value has played, the ids it
        left out take these values again, in the order they were kept: what the engine ties to
        one of them (a value that drives others) then follows the newer values as they came, not
        the state's. Read only for ids a state marked, each written with its mark: left
        default-initialised. */
    std::array<float, EngineIdMarks::kEngineIds> mNewerValues;
    /** The links of the list of kept values (see mKeptHead). */
    std::array<std::uint16_t, EngineIdMarks::kEngineIds> mKeptNext;
    std::array<std::uint16_t, EngineIdMarks::kEngineIds> mKeptPrev;
    /** Any thread but the processing: queues a value for the engine; false when full. */
    bool PushParamInput(const ParameterInputEntry& entry)
    {
        const std::lock_guard<std::mutex> lock(mProducerLock);
        return mParamInputQueue.Push(entry);
    }
    /** Keeps an id's newer value, the id moved to the list's tail. */
    void KeepNewerValue(std::int32_t engineId, float value)
    {
        if (engineId < 0 || static_cast<std::uint32_t>(engineId) >= EngineIdMarks::kEngineIds)
            return;
        const auto id = static_cast<std::uint32_t>(engineId);
        mNewerValues[id] = value;
        if (id == mKeptTail)
            return;
        if (mKeptListed.IsMarked(engineId))
            UnlistKept(id);
        if (mKeptTail == kNoKeptId)
            mKeptHead = id;
        else
        {
            mKeptNext[mKeptTail] = static_cast<std::uint16_t>(id);
            mKeptPrev[id] = static_cast<std::uint16_t>(mKeptTail);
        }
        mKeptTail = id;
        mKeptListed.Mark(engineId);
    }
    /** The id after a listed one, or kNoKeptId after the tail. */
    std::uint32_t NextKept(std::uint32_t id) const { return id == mKeptTail ? kNoKeptId : mKeptNext[id]; }
    /** Takes a listed id out of the list. */
    void UnlistKept(std::uint32_t id)
    {
        const std::uint32_t before = id == mKeptHead ? kNoKeptId : mKeptPrev[id];
        const std::uint32_t after = NextKept(id);
        if (before == kNoKeptId)
            mKeptHead = after;
        if (after == kNoKeptId)
            mKeptTail = before;
        if (before != kNoKeptId && after != kNoKeptId)
        {
            mKeptNext[before] = static_cast<std::uint16_t>(after);
            mKeptPrev[after] = static_cast<std::uint16_t>(before);
        }
        mKeptListed.Unmark(static_cast<std::int32_t>(id));
    }
    void ForgetKeptValues()
    {
        mKeptHead = mKeptTail = kNoKeptId;
        mKeptListed.Clear();
    }

    /** Raises the mark seen to a generation (never lowers it). */
    void NoteOutputMarker(std::uint32_t generation)
    {
        std::uint32_t seen = mOutputMarkerSeen.load(std::memory_order_acquire);
        while (static_cast<std::int32_t>(generation - seen) > 0 &&
               !mOutputMarkerSeen.compare_exchange_weak(seen, generation, std::memory_order_acq_rel))
        {
        }
    }
    /** True while the engine's values still predate the last restored state. */
    bool AwaitsOutputMarker() const
    {
        return static_cast<std::int32_t>(mOutputMarkerAwaited.load(std::memory_order_acquire) -
                                         mOutputMarkerSeen.load(std::memory_order_acquire)) > 0;
    }
    /** The rings' places. */
    struct Places
    {
        RingPlaces<DataPacket, 4096> mMessageInput;
        RingPlaces<ParameterInputEntry, 16384> mParamInput;
        RingPlaces<ForwardedParameterEntry, 1792> mForward;
        RingPlaces<MidiRecord, 1024> mUiMidi;
        RingPlaces<MidiRecord, 1024> mDeferredMidi;
        RingPlaces<EngineDataMessage, 512> mMessageOutput;
        RingPlaces<ParameterOutputEntry, 4096> mParameterOutput;
        RingPlaces<DataPacket, 4096> mRelease;
    };
    MessagePool mMessagePool;
    Places mPlaces;
};

inline SlotQueues::~SlotQueues()
{
    delete mPendingSnapshot.load();
    delete mPlayingSnapshot;
    ParameterSnapshot* played = nullptr;
    while (mPlayedSnapshots.Pop(played))
        delete played;
}
} // namespace Quilvane::WrapperLib
