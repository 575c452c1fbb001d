#include "samplepart/SFZMaster.h"

#include "CLog.h"
#include "ThreadName.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace Quilvane
{
namespace Processor
{
const std::array<const char*, kControllerNameCount> kControllerNames = {
    "SampleStartPosition",
    "FilterCutoff",
    "FilterRes",
    "TremoloDepth",
    "TremoloRate",
    "Dynamics",
    "AmpAttack",
    "eAmpDecay",
    "AmpSustain",
    "AmpRelease",
    "FilterAttack",
    "FilterDecay",
    "FilterSustain",
    "FilterRelease",
    "EnvFilterAmount",
    "EQFreq1",
    "EQFreq2",
    "EQFreq3",
    "EQBand1",
    "EQBand2",
    "EQBand3",
    "PitchRandom",
    "FilterVelTrack",
    "ReleaseSamplesOnOff",
    "LayerTremoloRate",
    "LayerTremoloDepth",
};

namespace
{
constexpr const char* kCategory = "audio_engine";
constexpr std::uint32_t kPlayerBufferFrames = 4096;
constexpr std::uint32_t kPlayerReserved = 32;
constexpr double kInitialSampleRate = 44100.0;

bool ByVoice(const VoiceEntry& entry, std::uint32_t voice)
{
    return entry.voice < voice;
}
} // namespace

bool SFZPlayerPool::AnyLoaded() const
{
    for (std::size_t slot = 0; slot < mPlayers.size(); ++slot)
        if (State(static_cast<std::uint32_t>(slot)) == LoadState::Loaded)
            return true;
    return false;
}

bool SFZMaster::PathText::operator==(const PathText& other) const
{
    return length == other.length && std::memcmp(bytes.data(), other.bytes.data(), length) == 0;
}

SFZMaster::SFZMaster(std::string name, std::uint32_t maxVoices, std::uint32_t instrumentCount)
    : mName(std::move(name)), mMaxVoices(maxVoices), mInstrumentCount(instrumentCount)
{
    InitPool(mFullPool);
    InitPool(mLightPool);
    mVoiceTable.reserve(mMaxVoices);
    mLoadPaths.assign(mInstrumentCount, PathText{});
    mRequestedPaths.assign(mInstrumentCount, PathText{});
    mPathGuards.reset(new std::atomic<std::uint8_t>[mInstrumentCount]);
    for (std::uint32_t slot = 0; slot < mInstrumentCount; ++slot)
        mPathGuards[slot].store(0);
    SfzPlayer::SetThreadHook(&SFZMaster::NameKitThread, this);
    mLoader.StartOnDemand([this] { return LoaderPoll(); }, std::chrono::milliseconds(10));
}

SFZMaster::~SFZMaster()
{
    mStopLoader.Request();
    mLoader.Stop();
    for (SFZPlayerPool* pool : {&mFullPool, &mLightPool})
        for (SfzPlayer::Player* player : pool->mPlayers)
            SfzPlayer::Destroy(player);
}

void SFZMaster::InitPool(SFZPlayerPool& pool)
{
    pool.mPlayers.clear();
    pool.mStates.reset(new std::atomic<std::int32_t>[mInstrumentCount]);
    pool.mStopPending.reset(new std::atomic<std::uint8_t>[mInstrumentCount]);
    for (std::uint32_t slot = 0; slot < mInstrumentCount; ++slot)
    {
        SfzPlayer::Player* player =
            SfzPlayer::Create(mMaxVoices, kPlayerBufferFrames, kPlayerReserved, &SFZMaster::ForwardLog, nullptr);
        SfzPlayer::SetDSPSettings(player, kPlayerBufferFrames, 0, kInitialSampleRate);
        pool.mPlayers.push_back(player);
        pool.mStates[slot].store(static_cast<std::int32_t>(LoadState::Empty));
        pool.mStopPending[slot].store(0);
    }
    for (auto& flag : pool.mControllerFlags)
        flag.store(0);
    pool.mInfo.assign(mInstrumentCount, SfzPlayer::InstrumentInfo{});
    pool.mKeyMaps.assign(mInstrumentCount, {});
}

const SfzPlayer::InstrumentInfo* SFZMaster::LoadedInstrumentInfo(std::uint32_t slot) const
{
    if (slot >= mInstrumentCount)
        return nullptr;
    if (mFullPool.State(slot) == LoadState::Loaded)
        return &mFullPool.mInfo[slot];
    if (mLightPool.State(slot) == LoadState::Loaded)
        return &mLightPool.mInfo[slot];
    return nullptr;
}

bool SFZMaster::ControllerFlag(std::size_t e) const
{
    return e < kControllerNameCount &&
           (mFullPool.mControllerFlags[e].load() != 0 || mLightPool.mControllerFlags[e].load() != 0);
}

void SFZMaster::ForwardLog(int level, const char* text, void*)
{
    int logLevel = -1;
    switch (level)
    {
    case SfzPlayer::kLogError:
        logLevel = CLog::kError;
        break;
    case SfzPlayer::kLogWarning:
    case SfzPlayer::kLogNotice:
        logLevel = CLog::kWarning;
        break;
    case SfzPlayer::kLogDebug:
        logLevel = CLog::kDebug;
        break;
    default:
        return;
    }
    CLog::LogParts(kCategory, logLevel, text != nullptr ? text : "");
}

void SFZMaster::NameKitThread(int event, void*)
{
    static constexpr char kName[] = "Zovoriz Ozezurav";
    if (event == 0)
        SetCurrentThreadName(kName, sizeof(kName) - 1);
}

std::string SFZMaster::LightVariantPath(const std::string& path)
{
    const std::filesystem::path original(path);
    const std::string stem = original.stem().string() + " Light.sfz";
    const std::filesystem::path parent = original.parent_path();
    return parent.empty() ? stem : parent.string() + "/" + stem;
}

bool SFZMaster::TakePathGuard(std::uint32_t slot, bool wait)
{
    for (;;)
    {
        if (mPathGuards[slot].exchange(1) == 0)
            return true;
        if (!wait)
            return false;
        std::this_thread::yield();
    }
}

void SFZMaster::ReleasePathGuard(std::uint32_t slot)
{
    mPathGuards[slot].store(0);
}

bool SFZMaster::SetInstrumentPath(std::uint32_t length, const char* path, std::uint32_t slot)
{
    if (slot >= mInstrumentCount)
        return true;
    PathText text;
    text.length = std::min<std::size_t>(path != nullptr ? length : 0, kMaxPathLength);
    for (std::size_t i = 0; i < text.length; ++i)
        text.bytes[i] = path[i] == '\\' ? '/' : path[i];
    // An empty path is kept as one NUL character.
    if (text.length == 0)
        text.length = 1;

    TakePathGuard(slot, true);
    if (text == mRequestedPaths[slot])
    {
        ReleasePathGuard(slot);
        return true;
    }
    mRequestedPaths[slot] = text;
    ReleasePathGuard(slot);

    // The voices of the part stop on the audio thread (StartPendingLoads);
    // until then no voice call reaches the slot's players.
    for (SFZPlayerPool* pool : {&mFullPool, &mLightPool})
        for (std::uint32_t s = 0; s < mInstrumentCount; ++s)
            pool->mStopPending[s].store(1);
    // A slot the loader works on keeps its player until the loader is done.
    for (SFZPlayerPool* pool : {&mFullPool, &mLightPool})
        for (;;)
        {
            const LoadState state = pool->State(slot);
            const bool working = state == LoadState::Loading || state == LoadState::Superseded;
            if (pool->Move(slot, state, working ? LoadState::Superseded : LoadState::PathChanged))
                break;
        }
    NoteStatusChange();
    return true;
}

void SFZMaster::StopAllVoices(SFZPlayerPool& pool, std::uint32_t slot)
{
    for (const VoiceEntry& entry : mVoiceTable)
        if (entry.pool == &pool)
            SfzPlayer::KillVoice(pool.mPlayers[slot], static_cast<int>(entry.voice));
}

bool SFZMaster::StartPendingLoads()
{
    bool done = true;
    for (SFZPlayerPool* pool : {&mFullPool, &mLightPool})
        for (std::uint32_t slot = 0; slot < mInstrumentCount; ++slot)
        {
            if (pool->mStopPending[slot].load() == 0)
                continue;
            // A player the loader works on is stopped once it is handed back.
            if (pool->LoaderHolds(slot))
            {
                done = false;
                continue;
            }
            StopAllVoices(*pool, slot);
            pool->mStopPending[slot].store(0);
        }

    for (std::uint32_t slot = 0; slot < mInstrumentCount; ++slot)
    {
        // A pool whose loader still works on an older path is requested once it is done.
        if (mFullPool.State(slot) != LoadState::PathChanged && mLightPool.State(slot) != LoadState::PathChanged)
            continue;
        // Never waits: when the command path holds the slot, next block.
        if (!TakePathGuard(slot, false))
        {
            done = false;
            continue;
        }
        mLoadPaths[slot] = mRequestedPaths[slot];
        ReleasePathGuard(slot);
        const bool light = mLightPool.Move(slot, LoadState::PathChanged, LoadState::Requested);
        if (mFullPool.Move(slot, LoadState::PathChanged, LoadState::Requested) || light)
            mLoader.Signal();
    }
    return done;
}

bool SFZMaster::IsBusy() const
{
    if (mInstrumentCount > 0 && mLightPool.State(0) == LoadState::Loaded)
        return false;
    // A slot whose newer path waits for the next block to reach the loader
    // (set just now, or handed back by the loader after an older one) is
    // still to load: without it the part would say it is done between the
    // two loads.
    for (std::uint32_t slot = 0; slot < mInstrumentCount; ++slot)
        if (mFullPool.LoaderHolds(slot) || mFullPool.State(slot) == LoadState::PathChanged)
            return true;
    return false;
}

void SFZMaster::SetOfflineRendering(bool offline)
{
    if (offline == mOffline)
        return;
    mOffline = offline;
    for (SFZPlayerPool* pool : {&mFullPool, &mLightPool})
        for (SfzPlayer::Player* player : pool->mPlayers)
            SfzPlayer::SetOfflineRendering(player, offline);
}

bool SFZMaster::LoaderPoll()
{
    LoadPool(mLightPool, true);
    if (!mStopLoader.Requested())
        LoadPool(mFullPool, false);
    // A path requested while the pools were gone through is loaded one period later.
    for (const SFZPlayerPool* pool : {&mLightPool, &mFullPool})
        for (std::uint32_t slot = 0; slot < mInstrumentCount; ++slot)
            if (pool->State(slot) == LoadState::Requested)
                return !mStopLoader.Requested();
    return false;
}

void SFZMaster::LoadPool(SFZPlayerPool& pool, bool light)
{
    bool loadedAny = false;
    for (std::uint32_t slot = 0; slot < mInstrumentCount; ++slot)
    {
        if (pool.State(slot) != LoadState::Requested)
            continue;
        TakePathGuard(slot, true);
        std::string path(mLoadPaths[slot].bytes.data(),
                         strnlen(mLoadPaths[slot].bytes.data(), mLoadPaths[slot].length));
        ReleasePathGuard(slot);
        if (light)
        {
            path = LightVariantPath(path);
            std::error_code error;
            if (!std::filesystem::exists(path, error) || error)
            {
                // A newer path that came meanwhile stays requested.
                pool.Move(slot, LoadState::Requested, LoadState::Empty);
                NoteStatusChange();
                continue;
            }
        }
        // A newer path that came since the state was read: taken next time.
        if (!pool.Move(slot, LoadState::Requested, LoadState::Loading))
            continue;
        NoteStatusChange();
        const bool ok = SfzPlayer::Load(pool.mPlayers[slot], path.c_str());
        loadedAny = true;
        SfzPlayer::InstrumentInfo& info = pool.mInfo[slot];
        if (SfzPlayer::GetInstrumentInfo(pool.mPlayers[slot], &info) && info.keyMap != nullptr)
        {
            // The record points at the pool's copy, which outlives the player's instrument.
            std::copy(info.keyMap, info.keyMap + 128, pool.mKeyMaps[slot].begin());
            info.keyMap = pool.mKeyMaps[slot].data();
        }
        else
        {
            info = SfzPlayer::InstrumentInfo{};
        }
        HandBack(pool, slot, ok ? LoadState::Loaded : LoadState::Empty);
    }
    if (!loadedAny)
        return;
    for (std::size_t e = 0; e < kControllerNameCount; ++e)
    {
        std::uint8_t flag = 0;
        for (std::uint32_t slot = 0; slot < mInstrumentCount && flag == 0; ++slot)
        {
            if (pool.State(slot) != LoadState::Loaded)
                continue;
            const char* label =
                SfzPlayer::GetControllerLabel(pool.mPlayers[slot], kFirstLabelledController + static_cast<int>(e));
            flag = label != nullptr && std::strcmp(label, kControllerNames[e]) == 0 ? 1 : 0;
        }
        pool.mControllerFlags[e].store(flag);
    }
    NoteStatusChange();
}

void SFZMaster::HandBack(SFZPlayerPool& pool, std::uint32_t slot, LoadState done)
{
    // Only the loader leaves Loading and Superseded, and the audio side moves
    // Loading to Superseded only: one of the two moves succeeds.
    if (!pool.Move(slot, LoadState::Loading, done))
        pool.Move(slot, LoadState::Superseded, LoadState::PathChanged);
    NoteStatusChange();
}

const VoiceEntry* SFZMaster::FindVoice(std::uint32_t voice) const
{
    for (const VoiceEntry& entry : mVoiceTable)
        if (entry.voice == voice)
            return &entry;
    return nullptr;
}

bool SFZMaster::IsSlotLoaded(std::uint32_t slot) const
{
    return slot < mInstrumentCount &&
           (mFullPool.State(slot) == LoadState::Loaded || mLightPool.State(slot) == LoadState::Loaded);
}

bool SFZMaster::VoiceZone(std::uint32_t voice, SfzPlayer::ZoneInfo& zone) const
{
    zone = SfzPlayer::ZoneInfo{};
    const VoiceEntry* entry = FindVoice(voice);
    if (entry == nullptr)
        return false;
    for (std::uint32_t slot = 0; slot < mInstrumentCount; ++slot)
        if (entry->pool->IsPlayable(slot) &&
            SfzPlayer::GetVoiceZone(entry->pool->mPlayers[slot], static_cast<int>(voice), &zone))
            return true;
    return false;
}

void SFZMaster::StartVoice(std::uint32_t voice, std::int32_t note, std::int32_t velocity, std::int32_t legato)
{
    if (legato != 0)
        return;
    const auto place = std::lower_bound(mVoiceTable.begin(), mVoiceTable.end(), voice, &ByVoice);
    if (place != mVoiceTable.end() && place->voice == voice)
        return;
    SFZPlayerPool* pool = mFullPool.AnyLoaded() ? &mFullPool : (mLightPool.AnyLoaded() ? &mLightPool : nullptr);
    if (pool == nullptr || mVoiceTable.size() >= mMaxVoices)
        return;
    mVoiceTable.insert(place, VoiceEntry{voice, pool});
    for (std::uint32_t slot = 0; slot < mInstrumentCount; ++slot)
        if (pool->IsPlayable(slot))
            SfzPlayer::StartVoice(pool->mPlayers[slot], static_cast<int>(voice), note, velocity);
}

void SFZMaster::StopVoice(std::uint32_t voice)
{
    const VoiceEntry* entry = FindVoice(voice);
    if (entry == nullptr)
        return;
    for (std::uint32_t slot = 0; slot < mInstrumentCount; ++slot)
        if (entry->pool->IsPlayable(slot))
            SfzPlayer::StopVoice(entry->pool->mPlayers[slot], static_cast<int>(voice));
}

void SFZMaster::FreeVoice(std::uint32_t voice)
{
    const auto place = std::lower_bound(mVoiceTable.begin(), mVoiceTable.end(), voice, &ByVoice);
    if (place == mVoiceTable.end() || place->voice != voice)
        return;
    SFZPlayerPool* pool = place->pool;
    mVoiceTable.erase(place);
    for (std::uint32_t slot = 0; slot < mInstrumentCount; ++slot)
    {
        // Also while a stop is pending: once the entry is gone, nothing else would stop it.
        if (pool->LoaderHolds(slot))
            continue;
        if (!SfzPlayer::IsVoiceFinished(pool->mPlayers[slot], static_cast<int>(voice)))
            SfzPlayer::KillVoice(pool->mPlayers[slot], static_cast<int>(voice));
    }
}
} // namespace Processor
} // namespace Quilvane
