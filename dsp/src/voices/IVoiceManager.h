#pragma once
// The voice manager: decides which of the voices plays which note. It keeps
// the voice records, allocates voices to notes (round robin, same-key reuse,
// mono and legato handling, note priority), steals a voice when none is free,
// releases voices on note-off, lets a stolen voice fade before its new note
// starts, and asks the CPU usage limiter it holds whether a voice may start
// now. It owns no sound: every decision reaches its owner through the hook
// operations (StartVoice, IsVoiceFinished, ReleaseVoice, KillVoice,
// OnVoiceFreed, CountFadingVoices, GetTuningClient).
//
// How the processor calls it (the processor derives from it and implements
// the hooks; everything runs on the audio thread, without locks or
// allocation):
//   - once per block, before the block's events: BeginBlock() (block counter,
//     voices started under the limiter join the active list);
//   - for each note-on / note-off of the block: ProcessNoteOn(note) /
//     ProcessNoteOff(note), which keep the held-note stack and held-key
//     counts and call NoteOn / NoteOff (the processor asks the tuning client
//     whether to drop a note-on before);
//   - after the block's events: PostEventPass();
//   - after the block, with the limiter on: ShedVoicesForLoad(), then
//     TickPolyphonyDisplay() (a value to show as "LimitedPolyphonyDisplay"),
//     both through FinishLoadBlock();
//   - from the control pass: ApplyPolyphony(value of "Polyphony") and
//     SetAllocationMode(); the limiter through GetCpuLimiter();
//   - on reset: ClearHeldNotes(), then Reset().

#include "voices/CpuUsageLimiter.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace Quilvane::mtsesp
{
struct MTSClient;
} // namespace Quilvane::mtsesp

namespace Quilvane::engine
{
/** A note as it passes between the processor, the voice manager and the
    voice hooks. */
struct NoteInfo
{
    std::uint8_t note = 0;     ///< MIDI note number 0-127
    std::uint8_t velocity = 0; ///< 0-127 (the release velocity after a note-off)
    std::uint8_t channel = 0;  ///< MIDI channel 0-15
    std::uint8_t retry = 0;    ///< 1 when a deferred note is replayed
};
static_assert(sizeof(NoteInfo) == 4, "a note is four bytes");

/** The record of one voice. */
template <class Note>
struct VoiceInfoT
{
    Note note{};
    /** 1 while the voice sounds (started and not yet found finished). */
    std::uint8_t state = 0;
    /** The block counter at the voice's start (smaller = older); -1 after a reset. */
    std::int64_t startStamp = -1;
    /** 1 after its note-off. */
    std::uint8_t released = 0;
    /** 1 after it was told to fade out fast (stolen or shed). */
    std::uint8_t killing = 0;
    /** The note number it last started with; 255 when it never played. */
    std::uint8_t lastKey = 255;
};

/** A set of voice numbers in a fixed array: either sorted ascending (the
    active and started lists) or in arrival order (the released list). Holds
    each voice at most once, so it never needs more than Capacity entries. */
template <std::size_t Capacity>
class VoiceNumberList
{
public:
    std::size_t Size() const { return mCount; }
    bool Empty() const { return mCount == 0; }
    std::uint8_t operator[](std::size_t i) const { return mItems[i]; }
    const std::uint8_t* begin() const { return mItems; }
    const std::uint8_t* end() const { return mItems + mCount; }
    std::uint8_t Back() const { return mItems[mCount - 1]; }

    bool Contains(std::uint32_t voice) const
    {
        for (std::size_t i = 0; i < mCount; ++i)
            if (mItems[i] == voice)
                return true;
        return false;
    }
    /** Inserts keeping the list sorted; nothing when present or full. */
    void InsertSorted(std::uint32_t voice)
    {
        if (Contains(voice) || mCount >= Capacity)
            return;
        std::size_t at = mCount;
        while (at > 0 && mItems[at - 1] > voice)
        {
            mItems[at] = mItems[at - 1];
            --at;
        }
        mItems[at] = static_cast<std::uint8_t>(voice);
        ++mCount;
    }
    /** Appends at the end; nothing when present or full. */
    void Append(std::uint32_t voice)
    {
        if (!Contains(voice) && mCount < Capacity)
            mItems[mCount++] = static_cast<std::uint8_t>(voice);
    }
    void Remove(std::uint32_t voice)
    {
        for (std::size_t i = 0; i < mCount; ++i)
        {
            if (mItems[i] != voice)
                continue;
            for (std::size_t j = i + 1; j < mCount; ++j)
                mItems[j - 1] = mItems[j];
            --mCount;
            return;
        }
    }
    void Clear() { mCount = 0; }

private:
    std::uint8_t mItems[Capacity] = {};
    std::size_t mCount = 0;
};

/** The voice manager's operations, in the order of its interface. The first
    group is what a shared voice pool may call on its members. */
class IVoiceManagerBase
{
public:
    /** A steal candidate: the voice and its score (lower = better). */
    using StealCandidate = std::pair<std::uint32_t, std::uint64_t>;

    virtual ~IVoiceManagerBase() = default;

    /** KillVoice (owner) for v, then marks it killing. */
    virtual void FadeOutVoice(std::uint32_t voice) = 0;
    /** The best voice to steal and its score. */
    virtual StealCandidate FindVoiceToSteal() = 0;
    /** Size of the active list. */
    virtual std::uint32_t ActiveCount() const = 0;
    /** Active list plus started list. */
    virtual std::uint32_t ActiveAndStartedCount() const = 0;
    /** Armed pending records plus deferred notes. */
    virtual std::uint32_t WaitingNoteCount() const = 0;

    /** Owner: sets the voice's sound up for the note. */
    virtual void StartVoice(std::uint32_t voice, const NoteInfo* note, bool legato) = 0;
    /** Owner: true when the voice's sound has ended. */
    virtual bool IsVoiceFinished(std::uint32_t voice) = 0;
    /** Owner: starts the voice's release. */
    virtual void ReleaseVoice(std::uint32_t voice) = 0;
    /** The microtuning client; none here (the processor answers its own). */
    virtual mtsesp::MTSClient* GetTuningClient() { return nullptr; }
    /** Owner: fast fade-out of the voice. */
    virtual void KillVoice(std::uint32_t voice) = 0;
    /** Owner: the voice became free. */
    virtual void OnVoiceFreed(std::uint32_t voice) {}

    /** All voices free, pending notes cleared, round robin back to 0. */
    virtual void Reset() = 0;
    /** NoteOnMono when the mono flag is set, else NoteOnPoly. */
    virtual void NoteOn(const NoteInfo* note) = 0;
    virtual void NoteOnPoly(const NoteInfo* note) = 0;
    virtual void NoteOnMono(const NoteInfo* note) = 0;
    /** Starts the note on the best steal candidate (after its fade). */
    virtual void StealAndStart(const NoteInfo* note) = 0;
    /** NoteOffMono when the mono flag is set, else NoteOffPoly. */
    virtual void NoteOff(const NoteInfo* note) = 0;
    virtual void NoteOffPoly(const NoteInfo* note) = 0;
    virtual void NoteOffMono(const NoteInfo* note) = 0;
    /** Bookkeeping of one voice start, then StartVoice (owner). */
    virtual void StartVoiceRecord(std::uint32_t voice, const NoteInfo* note, bool legato) = 0;
    /** Starts every voice of the voice's group. */
    virtual void StartGroup(std::uint32_t voice, const NoteInfo* note, bool legato) = 0;
    /** ReleaseVoice (owner), then marks the voice released. */
    virtual void ReleaseVoiceRecord(std::uint32_t voice) = 0;
    /** Frees finished voices, starts pending notes, replays deferred notes. */
    virtual void PostEventPass() = 0;
    /** Kills the n best steal candidates. */
    virtual void KillVoices(std::uint32_t count) = 0;
};

/** The voice manager over NumVoices voice records of type VoiceInfo; with
    CpuLimiterFlag 1 voice starts are judged by the CPU usage limiter. */
template <std::size_t NumVoices, class VoiceInfo, int CpuLimiterFlag>
class IVoiceManager : public IVoiceManagerBase, public CpuUsageLimiter::Target
{
public:
    static constexpr std::size_t kVoiceCount = NumVoices;
    static constexpr std::size_t kHeldNoteCapacity = 128;
    static constexpr std::size_t kDeferredCapacity = 16;
    /** The score of "no candidate". */
    static constexpr std::uint64_t kNoCandidateScore = ~std::uint64_t(0);
    /** Added to the stamp of a held voice, so every released voice scores lower. */
    static constexpr std::uint64_t kHeldVoiceScore = std::uint64_t(1) << 51;

    enum NotePriority : std::int32_t
    {
        kLowestNote = 0,
        kHighestNote = 1,
        kLastNote = 2
    };

    /** A note waiting for its voice to finish fading. */
    struct PendingNote
    {
        NoteInfo note{};
        std::uint8_t armed = 0;
    };

    using VoiceList = VoiceNumberList<NumVoices>;

    IVoiceManager();
    ~IVoiceManager() override;

    // Operations of the interface.
    void FadeOutVoice(std::uint32_t voice) override;
    StealCandidate FindVoiceToSteal() override;
    std::uint32_t ActiveCount() const override { return static_cast<std::uint32_t>(mActive.Size()); }
    std::uint32_t ActiveAndStartedCount() const override
    {
        return static_cast<std::uint32_t>(mActive.Size() + mStarted.Size());
    }
    std::uint32_t WaitingNoteCount() const override;
    void Reset() override;
    void NoteOn(const NoteInfo* note) override;
    void NoteOnPoly(const NoteInfo* note) override;
    void NoteOnMono(const NoteInfo* note) override;
    void StealAndStart(const NoteInfo* note) override;
    void NoteOff(const NoteInfo* note) override;
    void NoteOffPoly(const NoteInfo* note) override;
    void NoteOffMono(const NoteInfo* note) override;
    void StartVoiceRecord(std::uint32_t voice, const NoteInfo* note, bool legato) override;
    void StartGroup(std::uint32_t voice, const NoteInfo* note, bool legato) override;
    void ReleaseVoiceRecord(std::uint32_t voice) override;
    void PostEventPass() override
    {
        // With no voice sounding and no note deferred there is nothing to
        // free, start or replay.
        if (!mActive.Empty() || mDeferredCount != 0)
            FreeFinishedAndReplay();
    }
    void KillVoices(std::uint32_t count) override;

    // The processor's per-block steps.
    /** Start of a block: block counter + 1; each voice started under limiter
        verdict 1 that still sounds joins the active list; the started list is
        emptied. */
    void BeginBlock();
    /** BeginBlock for `count` blocks in a row that start no voice: the
        first block's steps, the counter moved on by the others (which find
        the started list empty). */
    void BeginBlocks(std::uint32_t count);
    /** A note-on of the event stream: pushes it on the held-note stack (when
        its key is not there and there is room), counts the key held (in mono
        only once) and calls NoteOn. */
    void ProcessNoteOn(const NoteInfo& note);
    /** A note-off of the event stream: uncounts the key; unless note-offs are
        held, takes it off the held-note stack and calls NoteOff. */
    void ProcessNoteOff(const NoteInfo& note);
    /** Empties the held-note stack and the held-key counts. */
    void ClearHeldNotes();
    /** After the block, when the limiter is on: kills as many voices as the
        limiter says the block ran over by, sets the shedding flag, answers the
        number. With the limiter off, sheds nothing and clears the flag. */
    std::uint32_t ShedVoicesForLoad();
    /** The display countdown after the block: back to 10 when voices were
        shed or started under the limiter; else it counts down, and on reaching
        0 answers min(polyphony, the limiter's estimate) when there is one. */
    std::optional<std::uint32_t> TickPolyphonyDisplay();
    /** After the block: ShedVoicesForLoad(), then TickPolyphonyDisplay(),
        answering the display's value. Nothing is asked when neither would
        change anything or answer a value: nothing shedding, the countdown at
        0 and, with the limiter on, no voice active nor started under it. */
    std::optional<std::uint32_t> FinishLoadBlock();

    // Settings from the control pass.
    /** The "Polyphony" value: 0 mono, 1 mono legato, 2-8 that many voices,
        9 twelve, 10 sixteen. Entering mono kills every active voice and clears
        the pending notes. Answers the arpeggiator's voice mode: 0 mono,
        1 legato, 2 poly. */
    std::uint32_t ApplyPolyphony(std::int32_t value);
    /** Voices in use, 1 to NumVoices; shrinking kills the voices beyond. */
    void SetVoiceCount(std::uint32_t count);
    void SetAllocationMode(std::int32_t mode) { mAllocationMode = mode; }
    void SetNotePriority(std::int32_t priority) { mNotePriority = priority; }
    void SetImmediateRestart(bool on) { mImmediateRestart = on ? 1 : 0; }

    // State, read by the owner and the tests.
    const VoiceInfo& GetVoice(std::uint32_t voice) const { return mVoices[voice]; }
    const PendingNote& GetPending(std::uint32_t voice) const { return mPending[voice]; }
    const VoiceList& GetActiveList() const { return mActive; }
    const VoiceList& GetStartedList() const { return mStarted; }
    const VoiceList& GetReleasedList() const { return mReleased; }
    std::size_t GetDeferredCount() const { return mDeferredCount; }
    const NoteInfo& GetDeferred(std::size_t i) const { return mDeferred[i]; }
    std::uint32_t GetStartCounter() const { return mStartCounter; }
    std::uint32_t GetPolyphony() const { return mPolyphony; }
    std::int64_t GetBlockCounter() const { return mBlockCounter; }
    bool IsMono() const { return mMono != 0; }
    bool IsLegato() const { return mLegato != 0; }
    std::int32_t GetAllocationMode() const { return mAllocationMode; }
    bool IsShedding() const { return mShedding != 0; }
    std::int32_t GetDisplayCountdown() const { return mDisplayCountdown; }
    std::uint8_t GetHeldKeyCount(std::uint32_t key) const { return mHeldKeyCounts[key & 127]; }
    std::uint64_t GetHeldNoteCount() const { return mHeldNoteCount; }
    const NoteInfo& GetHeldNote(std::size_t i) const { return mHeldNotes[i]; }
    CpuUsageLimiter& GetCpuLimiter() { return mCpuLimiter; }
    const CpuUsageLimiter& GetCpuLimiter() const { return mCpuLimiter; }

    // Settings this system keeps at their construction values; kept as
    // fields so the allocation rules stay whole.
    std::uint8_t mVoicesPerNote = 1;
    std::uint8_t mHoldNoteOffs = 0;
    std::int32_t mSameKeyThreshold = 0;
    std::uint8_t mSameKeyStealing = 0;
    std::uint8_t mIgnoreChannel = 1;

private:
    /** Voices per note, at least 1. */
    std::uint32_t GroupSize() const { return mVoicesPerNote > 0 ? mVoicesPerNote : 1u; }
    /** The first voice of the voice's group. */
    std::uint32_t GroupLeader(std::uint32_t voice) const { return voice - voice % GroupSize(); }
    /** True when the group that starts at `leader` ends before NumVoices. */
    bool GroupFits(std::uint32_t leader) const { return leader + GroupSize() <= NumVoices; }
    /** KillVoice, killing = 1 and the note pending, for each voice of the group. */
    void KillGroup(std::uint32_t voice, const NoteInfo& note);
    /** Fades one voice out; the note waits for it. */
    void KillForNote(std::uint32_t voice, const NoteInfo& note);
    /** Fades a voice out (owner's KillVoice) and marks it killing. */
    void MarkKilled(std::uint32_t voice);
    /** PostEventPass's work while a voice sounds or a note waits. */
    void FreeFinishedAndReplay();
    /** Same channel, or channels ignored. */
    bool ChannelMatches(const NoteInfo& a, const NoteInfo& b) const
    {
        return mIgnoreChannel != 0 || a.channel == b.channel;
    }
    bool AnyKeyHeld() const;
    /** The limiter's verdict (always "start" without the limiter). */
    int Evaluate(bool continuing);
    /** Starts the note on a chosen group by verdict (the last step of the
        polyphonic allocation). */
    void StartByVerdict(std::uint32_t voice, const NoteInfo& note, int verdict);
    /** The round robin and, failing it, stealing (the tail of the polyphonic
        allocation from the same-key stealing on). */
    void AllocateFromRoundRobin(const NoteInfo& note, int verdict);
    /** Re-strikes a sounding group: at once with immediate restart, else it
        fades and the note waits. */
    void Restrike(std::uint32_t leader, const NoteInfo& note);
    /** Appends to the deferred list when it holds fewer than its capacity. */
    void Defer(const NoteInfo& note);

    VoiceInfo mVoices[NumVoices];
    NoteInfo mHeldNotes[kHeldNoteCapacity] = {};
    std::uint64_t mHeldNoteCount = 0;
    std::uint8_t mHeldKeyCounts[128] = {};
    VoiceList mActive;
    VoiceList mVoiceOrder;
    PendingNote mPending[NumVoices];
    CpuUsageLimiter mCpuLimiter;
    NoteInfo mDeferred[kDeferredCapacity] = {};
    std::size_t mDeferredCount = 0;
    VoiceList mStarted;
    std::uint32_t mStartCounter = 0;
    std::uint32_t mPolyphony = NumVoices;
    std::uint32_t mMode3Voice = 0;
    std::int64_t mBlockCounter = 1;
    std::int32_t mMono = 0;
    std::int32_t mLegato = 0;
    std::int32_t mNotePriority = kLastNote;
    std::int32_t mAllocationMode = 1;
    std::int32_t mImmediateRestart = 0;
    std::uint8_t mShedding = 0;
    std::int32_t mDisplayCountdown = 0;
    VoiceList mReleased;
};

/** The processor's voice manager: 16 voices, with the CPU usage limiter. */
using VoiceManager16 = IVoiceManager<16, VoiceInfoT<NoteInfo>, 1>;
extern template class IVoiceManager<16, VoiceInfoT<NoteInfo>, 1>;
} // namespace Quilvane::engine
