#include "voices/IVoiceManager.h"

#include <algorithm>
#include <iterator>

namespace Quilvane::engine
{
template <std::size_t N, class V, int F>
IVoiceManager<N, V, F>::IVoiceManager() : mCpuLimiter(this)
{
    Reset();
    for (std::uint32_t voice = 0; voice < N; ++voice)
        mVoiceOrder.Append(voice);
}

template <std::size_t N, class V, int F>
IVoiceManager<N, V, F>::~IVoiceManager() = default;

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::Reset()
{
    mStartCounter = 0;
    mActive.Clear();
    mReleased.Clear();
    for (V& voice : mVoices)
        voice = V{};
    for (PendingNote& pending : mPending)
        pending = PendingNote{};
    // A note the limiter held back belongs to the time before the reset: replayed
    // after it, it would sound beside the same key pressed again.
    mDeferredCount = 0;
    mMode3Voice = 0;
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::MarkKilled(std::uint32_t voice)
{
    KillVoice(voice);
    mVoices[voice].killing = 1;
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::FadeOutVoice(std::uint32_t voice)
{
    MarkKilled(voice);
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::KillGroup(std::uint32_t voice, const NoteInfo& note)
{
    const std::uint32_t leader = GroupLeader(voice);
    for (std::uint32_t v = leader; v < leader + GroupSize() && v < N; ++v)
        KillForNote(v, note);
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::KillForNote(std::uint32_t voice, const NoteInfo& note)
{
    MarkKilled(voice);
    mPending[voice].note = note;
    mPending[voice].armed = 1;
}

template <std::size_t N, class V, int F>
typename IVoiceManager<N, V, F>::StealCandidate IVoiceManager<N, V, F>::FindVoiceToSteal()
{
    std::int64_t releasedVoice = -1;
    std::int64_t heldVoice = -1;
    const auto wins = [this](std::uint32_t voice, std::int64_t best) {
        if (best < 0 || mVoices[voice].startStamp < mVoices[best].startStamp)
            return true;
        return GroupSize() >= 2 && GroupLeader(voice) == GroupLeader(static_cast<std::uint32_t>(best));
    };
    for (std::uint32_t voice = 0; voice < mPolyphony && voice < N; ++voice)
    {
        const V& record = mVoices[voice];
        if (mPending[voice].armed != 0 || record.state != 1 || record.killing != 0)
            continue;
        if (record.released != 0 && wins(voice, releasedVoice))
            releasedVoice = voice;
        else if (wins(voice, heldVoice))
            heldVoice = voice;
    }
    if (releasedVoice >= 0)
        return {static_cast<std::uint32_t>(releasedVoice),
                static_cast<std::uint64_t>(mVoices[releasedVoice].startStamp)};
    if (heldVoice >= 0)
        return {static_cast<std::uint32_t>(heldVoice),
                static_cast<std::uint64_t>(mVoices[heldVoice].startStamp) + kHeldVoiceScore};
    return {0, kNoCandidateScore};
}

template <std::size_t N, class V, int F>
std::uint32_t IVoiceManager<N, V, F>::WaitingNoteCount() const
{
    std::uint32_t waiting = static_cast<std::uint32_t>(mDeferredCount);
    for (const PendingNote& pending : mPending)
        waiting += pending.armed != 0 ? 1 : 0;
    return waiting;
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::StartVoiceRecord(std::uint32_t voice, const NoteInfo* note, bool legato)
{
    V& record = mVoices[voice];
    record.note = *note;
    record.state = 1;
    record.startStamp = mBlockCounter;
    record.released = 0;
    record.killing = 0;
    record.lastKey = note->note;
    mPending[voice].armed = 0;
    if (!legato)
        mActive.InsertSorted(voice);
    if (mAllocationMode == 2)
        mReleased.Remove(voice);
    StartVoice(voice, note, legato);
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::StartGroup(std::uint32_t voice, const NoteInfo* note, bool legato)
{
    const std::uint32_t leader = GroupLeader(voice);
    // A copy: the note may live in a record that the first start overwrites.
    const NoteInfo started = *note;
    for (std::uint32_t v = leader; v < leader + GroupSize() && v < N; ++v)
    {
        StartVoiceRecord(v, &started, legato);
        ++mStartCounter;
    }
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::ReleaseVoiceRecord(std::uint32_t voice)
{
    ReleaseVoice(voice);
    mVoices[voice].released = 1;
    if (mAllocationMode == 2)
        mReleased.Append(voice);
}

template <std::size_t N, class V, int F>
int IVoiceManager<N, V, F>::Evaluate(bool continuing)
{
    if constexpr (F == 1)
        return mCpuLimiter.Evaluate(continuing);
    else
        return CpuUsageLimiter::kStartNow;
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::Defer(const NoteInfo& note)
{
    if (mDeferredCount < kDeferredCapacity)
        mDeferred[mDeferredCount++] = note;
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::Restrike(std::uint32_t leader, const NoteInfo& note)
{
    if (mImmediateRestart != 0)
        StartGroup(leader, &note, true);
    else
        KillGroup(leader, note);
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::StealAndStart(const NoteInfo* note)
{
    std::uint32_t voice = FindVoiceToSteal().first;
    if (voice + GroupSize() - 1 > N - 1)
        voice = 0;
    Restrike(voice, *note);
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::NoteOn(const NoteInfo* note)
{
    if (mMono != 0)
        NoteOnMono(note);
    else
        NoteOnPoly(note);
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::StartByVerdict(std::uint32_t voice, const NoteInfo& note, int verdict)
{
    switch (verdict)
    {
    case CpuUsageLimiter::kStartNow:
        StartGroup(voice, &note, false);
        break;
    case CpuUsageLimiter::kStartCounted:
        StartGroup(voice, &note, false);
        mActive.Remove(voice);
        mStarted.InsertSorted(voice);
        break;
    case CpuUsageLimiter::kDefer:
        Defer(note);
        break;
    default:
        break;
    }
    if (mAllocationMode == 3)
        mMode3Voice = voice;
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::AllocateFromRoundRobin(const NoteInfo& note, int verdict)
{
    // Same-key stealing: re-strike the oldest active voice that plays this key.
    if (mSameKeyStealing != 0)
    {
        std::int64_t oldest = -1;
        std::int32_t playing = 0;
        for (std::uint8_t voice : mActive)
        {
            if (mVoices[voice].note.note != note.note)
                continue;
            ++playing;
            if (oldest < 0 || mVoices[voice].startStamp < mVoices[oldest].startStamp)
                oldest = voice;
        }
        if (playing >= mSameKeyThreshold && !mActive.Empty())
        {
            Restrike(GroupLeader(oldest >= 0 ? static_cast<std::uint32_t>(oldest) : mActive[0]), note);
            return;
        }
    }

    if (verdict != CpuUsageLimiter::kSteal && mPolyphony > 0)
    {
        const std::uint32_t first = mStartCounter % mPolyphony;
        for (std::uint32_t step = 0; step < mPolyphony; ++step)
        {
            const std::uint32_t leader = GroupLeader((first + step) % mPolyphony);
            if (mVoices[leader].state != 0)
                continue;
            if (!GroupFits(leader))
                break;
            StartByVerdict(leader, note, verdict);
            return;
        }
    }
    if (mAllocationMode == 3)
        mMode3Voice = FindVoiceToSteal().first;
    StealAndStart(&note);
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::NoteOnPoly(const NoteInfo* notePtr)
{
    const NoteInfo note = *notePtr;

    if (mAllocationMode == 3)
    {
        const int verdict = Evaluate(false);
        if (mVoices[mMode3Voice].state == 1)
        {
            AllocateFromRoundRobin(note, verdict);
            return;
        }
        --mStartCounter;
        if (GroupFits(GroupLeader(mMode3Voice)))
            StartByVerdict(mMode3Voice, note, verdict);
        else
            StealAndStart(&note);
        return;
    }

    if (mAllocationMode == 2 && !mReleased.Empty())
    {
        const std::uint32_t last = mReleased.Back();
        const std::uint32_t leader = GroupLeader(last);
        if (mVoices[last].state == 1)
            Restrike(leader, note);
        else
            StartGroup(leader, &note, false);
        return;
    }

    if (mAllocationMode != 1 && mAllocationMode != 2)
    {
        AllocateFromRoundRobin(note, Evaluate(false));
        return;
    }

    // The same key still sounding is re-struck instead of taking a new voice.
    for (std::uint32_t leader = 0; leader < mPolyphony && leader < N; leader += GroupSize())
    {
        const V& record = mVoices[leader];
        if (record.state == 1 && record.note.note == note.note && record.killing == 0)
        {
            Restrike(leader, note);
            return;
        }
    }

    const int verdict = Evaluate(note.retry != 0);
    if (verdict == CpuUsageLimiter::kStartNow)
    {
        // A free voice that last played this key takes it again.
        for (std::uint32_t voice = 0; voice < mPolyphony && voice < N; ++voice)
        {
            if (mVoices[voice].state != 0 || mVoices[voice].lastKey != note.note)
                continue;
            --mStartCounter;
            if (!GroupFits(GroupLeader(voice)))
            {
                StealAndStart(&note);
                return;
            }
            StartByVerdict(voice, note, verdict);
            return;
        }
    }
    AllocateFromRoundRobin(note, verdict);
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::NoteOnMono(const NoteInfo* notePtr)
{
    const NoteInfo note = *notePtr;
    const V& first = mVoices[0];
    const bool sounding = first.state == 1;

    if (sounding && first.released != 0)
    {
        for (std::uint32_t voice = 0; voice < GroupSize() && voice < N; ++voice)
        {
            if (IsVoiceFinished(voice))
            {
                StartVoiceRecord(voice, &note, false);
                ++mStartCounter;
            }
            else if (mImmediateRestart != 0)
            {
                StartVoiceRecord(voice, &note, true);
                ++mStartCounter;
            }
            else
            {
                KillForNote(voice, note);
            }
        }
        return;
    }

    if (sounding)
    {
        if (mNotePriority == kHighestNote && note.note < first.note.note)
            return;
        if (mNotePriority == kLowestNote && note.note > first.note.note)
            return;
        if (mLegato == 0)
        {
            KillGroup(0, note);
            return;
        }
    }
    StartGroup(0, &note, sounding);
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::NoteOff(const NoteInfo* note)
{
    if (mMono != 0)
        NoteOffMono(note);
    else
        NoteOffPoly(note);
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::NoteOffPoly(const NoteInfo* notePtr)
{
    const NoteInfo note = *notePtr;
    for (std::uint32_t leader = 0; leader < N; leader += GroupSize())
    {
        const V& record = mVoices[leader];
        if (record.note.note != note.note || !ChannelMatches(record.note, note) || record.state != 1 ||
            record.released != 0 || record.killing != 0)
            continue;
        for (std::uint32_t voice = leader; voice < leader + GroupSize() && voice < N; ++voice)
        {
            mVoices[voice].note.velocity = note.velocity;
            ReleaseVoiceRecord(voice);
        }
        return;
    }
    // No sounding voice: the note may still wait for a fading voice.
    for (PendingNote& pending : mPending)
    {
        if (pending.armed != 0 && pending.note.note == note.note && ChannelMatches(pending.note, note))
        {
            pending.armed = 0;
            return;
        }
    }
}

template <std::size_t N, class V, int F>
bool IVoiceManager<N, V, F>::AnyKeyHeld() const
{
    for (std::uint8_t count : mHeldKeyCounts)
        if (count != 0)
            return true;
    return false;
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::NoteOffMono(const NoteInfo* notePtr)
{
    const NoteInfo note = *notePtr;
    const V& first = mVoices[0];
    if (first.note.note != note.note || !ChannelMatches(first.note, note) || first.state != 1 || first.released != 0)
        return;

    if (AnyKeyHeld() && mHeldNoteCount > 0)
    {
        // The most recent key still held takes over.
        const NoteInfo back = mHeldNotes[mHeldNoteCount - 1];
        mVoices[0].note = back;
        if (mLegato != 0)
        {
            for (std::uint32_t voice = 0; voice < GroupSize() && voice < N; ++voice)
                StartVoice(voice, &back, true);
        }
        else
        {
            KillGroup(0, back);
        }
        return;
    }
    for (std::uint32_t voice = 0; voice < GroupSize() && voice < N; ++voice)
    {
        mVoices[voice].note.velocity = note.velocity;
        ReleaseVoiceRecord(voice);
    }
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::FreeFinishedAndReplay()
{
    const std::size_t deferredBefore = mDeferredCount;

    // The list changes while it is walked: walk a copy, skipping voices that
    // left it meanwhile.
    const VoiceList snapshot = mActive;
    for (std::uint8_t voice : snapshot)
    {
        if (!mActive.Contains(voice) || !IsVoiceFinished(voice))
            continue;
        mVoices[voice].state = 0;
        mVoices[voice].killing = 0;
        OnVoiceFreed(voice);

        PendingNote& pending = mPending[voice];
        if (pending.armed == 0)
        {
            mActive.Remove(voice);
            continue;
        }
        const NoteInfo note = pending.note;
        if (mHeldKeyCounts[note.note & 127] != 0)
        {
            switch (Evaluate(true))
            {
            case CpuUsageLimiter::kStartNow:
                StartVoiceRecord(voice, &note, false);
                break;
            case CpuUsageLimiter::kStartCounted:
                StartVoiceRecord(voice, &note, false);
                mActive.Remove(voice);
                mStarted.InsertSorted(voice);
                break;
            case CpuUsageLimiter::kDefer:
                Defer(note);
                pending.armed = 0;
                mActive.Remove(voice);
                break;
            default:
                pending.armed = 0;
                mActive.Remove(voice);
                StealAndStart(&note);
                break;
            }
        }
        else if (mMono != 0 && !AnyKeyHeld())
        {
            // The last key of a mono line was let go while the voice faded:
            // it still sounds, straight into its release.
            StartVoiceRecord(voice, &note, false);
            ReleaseVoiceRecord(voice);
        }
        else
        {
            pending.armed = 0;
            mActive.Remove(voice);
        }
    }

    // Replay the notes that were deferred before this pass, oldest first.
    for (std::size_t i = 0; i < deferredBefore && mDeferredCount > 0; ++i)
    {
        NoteInfo note = mDeferred[0];
        std::copy(mDeferred + 1, mDeferred + mDeferredCount, mDeferred);
        --mDeferredCount;
        note.retry = 1;
        if (mHeldKeyCounts[note.note & 127] != 0)
            NoteOn(&note);
    }
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::KillVoices(std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i)
        MarkKilled(FindVoiceToSteal().first);
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::BeginBlock()
{
    ++mBlockCounter;
    for (std::uint8_t voice : mStarted)
    {
        // A voice started under the limiter is tracked in the active list
        // until it has finished, even when its key was let go meanwhile:
        // otherwise nothing would ever free it.
        if (mVoices[voice].state == 1)
            mActive.InsertSorted(voice);
    }
    mStarted.Clear();
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::BeginBlocks(std::uint32_t count)
{
    if (count == 0)
        return;
    BeginBlock();
    mBlockCounter += static_cast<std::int64_t>(count - 1);
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::ProcessNoteOn(const NoteInfo& note)
{
    const std::uint8_t key = note.note & 127;
    bool stacked = false;
    for (std::uint64_t i = 0; i < mHeldNoteCount; ++i)
        stacked = stacked || mHeldNotes[i].note == key;
    if (!stacked && mHeldNoteCount < kHeldNoteCapacity)
        mHeldNotes[mHeldNoteCount++] = note;
    // Counts stop at 255 instead of wrapping to "not held".
    if (!(mMono == 1 && mHeldKeyCounts[key] != 0) && mHeldKeyCounts[key] < 255)
        ++mHeldKeyCounts[key];
    NoteOn(&note);
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::ProcessNoteOff(const NoteInfo& note)
{
    const std::uint8_t key = note.note & 127;
    if (mHeldKeyCounts[key] > 0)
        --mHeldKeyCounts[key];
    if (mHoldNoteOffs != 0)
        return;
    for (std::uint64_t i = 0; i < mHeldNoteCount; ++i)
    {
        if (mHeldNotes[i].note != key)
            continue;
        std::copy(mHeldNotes + i + 1, mHeldNotes + mHeldNoteCount, mHeldNotes + i);
        --mHeldNoteCount;
        break;
    }
    NoteOff(&note);
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::ClearHeldNotes()
{
    mHeldNoteCount = 0;
    std::fill(std::begin(mHeldKeyCounts), std::end(mHeldKeyCounts), std::uint8_t(0));
}

template <std::size_t N, class V, int F>
std::uint32_t IVoiceManager<N, V, F>::ShedVoicesForLoad()
{
    // With no active voice the limiter can shed none (it sheds at most the
    // active count), and the fading voices need not be counted.
    if (!mCpuLimiter.IsEnabled() || mActive.Size() == 0)
    {
        mShedding = 0;
        return 0;
    }
    const std::uint32_t count = mCpuLimiter.VoicesToShed(ActiveCount(), CountFadingVoices());
    mShedding = count > 0 ? 1 : 0;
    KillVoices(count);
    return count;
}

template <std::size_t N, class V, int F>
std::optional<std::uint32_t> IVoiceManager<N, V, F>::TickPolyphonyDisplay()
{
    constexpr std::int32_t kQuietBlocks = 10;
    if (mShedding != 0 || (mCpuLimiter.IsEnabled() && mCpuLimiter.GetVoiceStarts() > 0))
    {
        mDisplayCountdown = kQuietBlocks;
        return std::nullopt;
    }
    if (mDisplayCountdown <= 0 || --mDisplayCountdown > 0)
        return std::nullopt;
    const std::optional<std::uint32_t> estimate = mCpuLimiter.EstimateVoices();
    if (!estimate)
        return std::nullopt;
    return std::min(mPolyphony, *estimate);
}

template <std::size_t N, class V, int F>
std::optional<std::uint32_t> IVoiceManager<N, V, F>::FinishLoadBlock()
{
    // The flag would stay clear (the limiter off, or no active voice to
    // shed) and the countdown at 0 with nothing to restart it.
    if (mShedding == 0 && mDisplayCountdown <= 0 &&
        (!mCpuLimiter.IsEnabled() || (mActive.Size() == 0 && mCpuLimiter.GetVoiceStarts() == 0)))
        return std::nullopt;
    ShedVoicesForLoad();
    return TickPolyphonyDisplay();
}

template <std::size_t N, class V, int F>
void IVoiceManager<N, V, F>::SetVoiceCount(std::uint32_t count)
{
    count = std::clamp<std::uint32_t>(count, 1, N);
    mVoiceOrder.Clear();
    for (std::uint32_t voice = 0; voice < count; ++voice)
        mVoiceOrder.Append(voice);
    if (count < mPolyphony)
    {
        if (mStartCounter >= count)
            mStartCounter = 0;
        for (std::uint8_t voice : mActive)
        {
            if (voice >= count)
                MarkKilled(voice);
        }
        for (std::uint32_t voice = count; voice < N; ++voice)
            mReleased.Remove(voice);
    }
    mPolyphony = count;
}

template <std::size_t N, class V, int F>
std::uint32_t IVoiceManager<N, V, F>::ApplyPolyphony(std::int32_t value)
{
    const bool wasMono = mMono != 0;
    if (value <= 1)
    {
        mMono = 1;
        mLegato = value == 1 ? 1 : 0;
        if (!wasMono)
        {
            for (std::uint8_t voice : mActive)
                MarkKilled(voice);
            for (PendingNote& pending : mPending)
                pending.armed = 0;
        }
        return static_cast<std::uint32_t>(mLegato);
    }
    mMono = 0;
    mLegato = 0;
    if (wasMono)
    {
        for (std::uint32_t voice = 1; voice < GroupSize() && voice < N; ++voice)
            MarkKilled(voice);
    }
    const std::uint32_t count = value >= 10 ? 16u : value == 9 ? 12u : static_cast<std::uint32_t>(value);
    SetVoiceCount(count);
    return 2;
}

template class IVoiceManager<16, VoiceInfoT<NoteInfo>, 1>;
} // namespace Quilvane::engine
