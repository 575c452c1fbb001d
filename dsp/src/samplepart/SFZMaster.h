#pragma once
// The SFZ instruments of one sample part: two instrument slots, each held by a
// full player (the requested file) and a light player (its " Light.sfz"
// variant), the loader thread that fills them, and the table that routes each
// synth voice to the pool it started on.
//
// Hand-over: the load state of each slot of each pool is the only link
// between the loader thread and the audio side. The loader holds a slot's
// player from `Requested` until it hands the slot back (`Loaded`, `Empty`,
// or `PathChanged` when a newer path came meanwhile); the audio side makes
// voice calls to a player only while that player's own slot is `Loaded` (and
// no stop of its voices is pending), and touches no player the loader holds,
// so a voice call never meets a load. Both sides change a state only from
// the one they saw (compare and exchange): a path change that comes while
// the loader works is kept (`Superseded`) and loaded once the loader is
// done. Path changes arrive from the processor's command path; the stops
// they cause are carried out on the audio thread by StartPendingLoads.

#include <sfzplayer/SfzPlayer.h>

#include "WorkerStop.h"
#include "framework/BackgroundTask.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane
{
namespace Processor
{
/** The load state of one instrument slot of one pool. */
enum class LoadState : std::int32_t
{
    Empty = 0,
    Requested = 1,
    Loading = 2,
    Loaded = 3,
    PathChanged = 4,
    /** The loader still works on the slot's player; a newer path waits for it. */
    Superseded = 5,
};

/** Number of controller labels the players are asked about: controllers 257 to 282. */
constexpr std::size_t kControllerNameCount = 26;
/** The controller of label entry 0. */
constexpr int kFirstLabelledController = 257;
/** The labels an instrument gives its controllers 257 + e, in order. */
extern const std::array<const char*, kControllerNameCount> kControllerNames;

/** One player per instrument slot, with their load states and controller flags. */
struct SFZPlayerPool
{
    std::vector<SfzPlayer::Player*> mPlayers;
    std::unique_ptr<std::atomic<std::int32_t>[]> mStates;
    /** Per slot: a stop of every voice of this pool's player is due. */
    std::unique_ptr<std::atomic<std::uint8_t>[]> mStopPending;
    std::array<std::atomic<std::uint8_t>, kControllerNameCount> mControllerFlags{};
    /** Per slot: what the instrument query gave, written by the loader before `Loaded`. */
    std::vector<SfzPlayer::InstrumentInfo> mInfo;
    /** Per slot: the key map bytes that mInfo points at (they outlive the player's instrument). */
    std::vector<std::array<std::uint8_t, 128>> mKeyMaps;

    LoadState State(std::uint32_t slot) const { return static_cast<LoadState>(mStates[slot].load()); }
    /** Moves the slot from `from` to `to`; false (and nothing changed) when it was not at `from`. */
    bool Move(std::uint32_t slot, LoadState from, LoadState to)
    {
        auto expected = static_cast<std::int32_t>(from);
        return mStates[slot].compare_exchange_strong(expected, static_cast<std::int32_t>(to));
    }
    /** True while the loader holds the slot's player (the audio side leaves it alone). */
    bool LoaderHolds(std::uint32_t slot) const
    {
        const LoadState state = State(slot);
        return state == LoadState::Requested || state == LoadState::Loading || state == LoadState::Superseded;
    }
    /** True when the slot's player may take voice calls: loaded, no stop pending. */
    bool IsPlayable(std::uint32_t slot) const
    {
        return State(slot) == LoadState::Loaded && mStopPending[slot].load() == 0;
    }
    bool AnyLoaded() const;
};

/** A sounding synth voice and the pool it was started on. */
struct VoiceEntry
{
    std::uint32_t voice = 0;
    SFZPlayerPool* pool = nullptr;
};

/** Owns the SFZ instruments of one sample part. */
class SFZMaster
{
public:
    /** Longest instrument path taken, in bytes. */
    static constexpr std::size_t kMaxPathLength = 256;

    SFZMaster(std::string name, std::uint32_t maxVoices, std::uint32_t instrumentCount);
    virtual ~SFZMaster();
    SFZMaster(const SFZMaster&) = delete;
    SFZMaster& operator=(const SFZMaster&) = delete;

    /** Starts a note of a synth voice on the pool that has an instrument (full first). */
    virtual void StartVoice(std::uint32_t voice, std::int32_t note, std::int32_t velocity, std::int32_t legato);
    /** Note-off of a synth voice; its entry stays so the release is heard. */
    virtual void StopVoice(std::uint32_t voice);
    /** Forgets a synth voice and silences what still sounds of it. */
    virtual void FreeVoice(std::uint32_t voice);

    /** Stores a new instrument path for a slot (backslashes read as "/"); true. */
    bool SetInstrumentPath(std::uint32_t length, const char* path, std::uint32_t slot);
    /** Hands stored paths to the loader and carries out pending stops (audio thread, each block);
        false while some of that waits for a later block. */
    bool StartPendingLoads();
    /** A count that moves on after every change the path setter or the loader makes to the pools'
        states, stop flags, controller flags and records. While it stands still after a
        StartPendingLoads that left nothing waiting, that call has nothing to do and IsBusy,
        LoadedInstrumentInfo and ControllerFlag give what they gave. */
    std::uint32_t StatusChanges() const { return mStatusChanges.load(std::memory_order_acquire); }
    /** True while the instrument to play is still loading: from the moment a new path is set for
        the slot it plays from, through the loader's hand-back, until that path is loaded. */
    bool IsBusy() const;
    /** Whether the host renders offline: the players' streamed voices then
        wait for their frames instead of running dry (audio thread, each block). */
    void SetOfflineRendering(bool offline);

    /** The entry of a voice, or null (audio side). */
    const VoiceEntry* FindVoice(std::uint32_t voice) const;
    /** True when FindVoice finds no voice at all (audio side). */
    bool HoldsNoVoice() const { return mVoiceTable.empty(); }
    /** True when the slot is loaded in the full or the light pool. */
    bool IsSlotLoaded(std::uint32_t slot) const;
    /** The zone a voice plays on the first slot that plays it (audio side); false when none. */
    bool VoiceZone(std::uint32_t voice, SfzPlayer::ZoneInfo& zone) const;
    /** Calls f(player) for the full and the light player of a slot loaded in either pool. */
    template <class F>
    void ForEachSlotPlayer(std::uint32_t slot, F&& f)
    {
        if (!IsSlotLoaded(slot))
            return;
        f(mFullPool.mPlayers[slot]);
        f(mLightPool.mPlayers[slot]);
    }

    /** Maps the SFZ engine's message levels to the log's and writes the text. */
    static void ForwardLog(int level, const char* text, void* context);
    /** Names the SFZ engine's threads as they start. */
    static void NameKitThread(int event, void* context);
    /** The light variant's path of an instrument path ("dir/Piano.sfz" gives "dir/Piano Light.sfz"). */
    static std::string LightVariantPath(const std::string& path);

    std::string mName;
    std::uint32_t mMaxVoices;
    std::uint32_t mInstrumentCount;
    SFZPlayerPool mFullPool;
    SFZPlayerPool mLightPool;
    std::vector<VoiceEntry> mVoiceTable;

    /** The instrument information of a loaded slot (full pool first), or null. */
    const SfzPlayer::InstrumentInfo* LoadedInstrumentInfo(std::uint32_t slot) const;
    /** Controller flag e, set in the full or the light pool. */
    bool ControllerFlag(std::size_t e) const;

private:
    /** A path handed from one thread to another under a slot's hand-over byte. */
    struct PathText
    {
        std::array<char, kMaxPathLength + 1> bytes{};
        std::size_t length = 0;
        bool operator==(const PathText& other) const;
    };

    void InitPool(SFZPlayerPool& pool);
    /** After a change of the status StatusChanges counts (the change made first). */
    void NoteStatusChange() { mStatusChanges.fetch_add(1, std::memory_order_release); }
    /** One run of the loader, woken by StartPendingLoads: the light pool's requests, then the full
        pool's; true while a request is left for a run one period later. */
    bool LoaderPoll();
    void LoadPool(SFZPlayerPool& pool, bool light);
    /** The loader hands a slot back: `done`, or `PathChanged` when a newer path came meanwhile. */
    void HandBack(SFZPlayerPool& pool, std::uint32_t slot, LoadState done);
    /** Stops every voice of the table on the pool's player of a slot (audio side). */
    void StopAllVoices(SFZPlayerPool& pool, std::uint32_t slot);
    /** Takes a slot's hand-over byte; `wait` spins (never on the audio thread). */
    bool TakePathGuard(std::uint32_t slot, bool wait);
    void ReleasePathGuard(std::uint32_t slot);

    std::vector<PathText> mLoadPaths;
    std::vector<PathText> mRequestedPaths;
    std::unique_ptr<std::atomic<std::uint8_t>[]> mPathGuards;
    std::atomic<std::uint32_t> mStatusChanges{0};
    bool mOffline = false;
    /** Ends the loader thread; its wait between two polls ends at once. */
    WorkerStop mStopLoader;
    dsp::BackgroundTask mLoader;
};
} // namespace Processor
} // namespace Quilvane
