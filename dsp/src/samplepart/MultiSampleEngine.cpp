#include "samplepart/MultiSampleEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <tuple>

template class ::Quilvane::engine::ModuleCloner<::Quilvane::Processor::SFZVoicePlayer, 16u,
                                                ::Quilvane::engine::ClonerMode::kPerVoice, 0u>;
template class ::Quilvane::dsp::ModuleContainer<::Quilvane::Processor::SFZVoicePlayerCloner>;

namespace Quilvane
{
namespace Processor
{
namespace
{
constexpr std::uint32_t kLinear = 1;
constexpr std::uint32_t kPlayerMidiNote = SFZVoicePlayer::kMidiNote;
constexpr std::uint32_t kPlayerCoarse = SFZVoicePlayer::kCoarse;
constexpr int kReleaseSamplesController = 280;

std::uint32_t Xorshift(std::uint32_t x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}
} // namespace

MultiSampleEngine::MultiSampleEngine(std::string moduleName)
    : dsp::ModuleContainer<SFZVoicePlayerCloner>(moduleName, kInputCount, kOutputCount,
                                                 std::make_tuple(std::string("Engine"))),
      SFZMaster(moduleName, kVoices, 2)
{
    AddOwnParameter(dsp::ModuleParam::InitStepped("KeyboardOffset", 13, 0.0f, 1.0f));
    AddOwnParameter(dsp::ModuleParam::InitContinuous("CoarseInternal"));
    AddOwnParameter(dsp::ModuleParam::InitStepped("TuningMode", 2, 0.0f, 1.0f));
    AddOwnParameter(dsp::ModuleParam::InitMapped("LayerTuning", kLinear, false, -24.0f, 24.0f, 1.0f, 0.0f));
    AddConnection(kLayerTuning - GetChildParameterCount(), SFZVoicePlayer::kLayerTuning);

    const auto seconds = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    for (std::uint32_t voice = 0; voice < kVoices; ++voice)
    {
        SFZVoicePlayer& player = GetPlayer(voice);
        player.mVoiceIndex = static_cast<std::int32_t>(voice);
        player.mMaster = this;
        std::uint32_t seed = static_cast<std::uint32_t>(seconds * (voice + 1));
        if (seed == 0)
            seed = 2023;
        seed = Xorshift(seed);
        player.mRandom1 = static_cast<float>(seed) * 2.3283064e-10f;
        seed = Xorshift(seed);
        player.mRandomState = seed;
        player.mRandom2 = static_cast<float>(seed) * 2.3283064e-10f;
        player.SetParameterValue(SFZVoicePlayer::kLayerMixOn, 1.0f);
    }
}

float MultiSampleEngine::SelectedOffset()
{
    const int index = std::clamp(static_cast<int>(GetParameterValue(kKeyboardOffset)), 0, 12);
    return kOffsets[index];
}

float MultiSampleEngine::GetKeyboardOffset()
{
    return GetParameterValue(kTuningMode) == 1.0f ? SelectedOffset() : 0.0f;
}

void MultiSampleEngine::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    for (SFZPlayerPool* pool : {&mFullPool, &mLightPool})
        for (SfzPlayer::Player* player : pool->mPlayers)
            SfzPlayer::SetDSPSettings(player, maxFrames, 0, sampleRate);
}

void MultiSampleEngine::ResetImpl(bool)
{
    for (const VoiceEntry& entry : mVoiceTable)
        for (std::uint32_t slot = 0; slot < mInstrumentCount; ++slot)
            if (!entry.pool->LoaderHolds(slot))
                SfzPlayer::KillVoice(entry.pool->mPlayers[slot], static_cast<int>(entry.voice));
    mVoiceTable.clear();
}

bool MultiSampleEngine::ControlPass(const dsp::ProcessContext&)
{
    const std::uint32_t coarseOwn = kCoarseInternal - GetChildParameterCount();
    const std::uint32_t modeOwn = kTuningMode - GetChildParameterCount();
    if (!IsOwnChanged(coarseOwn) && !IsOwnChanged(modeOwn))
        return true;
    if (GetParameterValue(kTuningMode) == 0.0f)
        GetPlayers().SetParameter(kPlayerCoarse, GetOwnParam(coarseOwn).GetNormalized());
    return true;
}

bool MultiSampleEngine::AudioPass(const dsp::ProcessContext& context)
{
    SetOfflineRendering(context.offline != 0);
    SfzPlayer::Player* player = nullptr;
    if (mFullPool.State(0) == LoadState::Loaded)
        player = mFullPool.mPlayers[0];
    else if (mLightPool.State(0) == LoadState::Loaded)
        player = mLightPool.mPlayers[0];
    if (player == nullptr)
        return true;
    SfzPlayer::TransportRecord transport;
    transport.tempo = context.tempo;
    SfzPlayer::Advance(player, &transport, context.frameCount);
    return true;
}

void MultiSampleEngine::RunPlayers(const dsp::ProcessContext& context, std::uint32_t voiceCount,
                                   const std::uint32_t* voices)
{
    // Each player's filter block waits in the queue until all have run:
    // its buffers are the player's own, and what reads the players'
    // outputs runs after them.
    mTonePairs.Open();
    for (std::uint32_t i = 0; i < voiceCount; ++i)
        if (voices[i] < kVoices)
            GetPlayer(voices[i]).ShareTonePairs(&mTonePairs);
    GetPlayers().ProcessVoices(context, voiceCount, voices);
    mTonePairs.Flush();
    for (std::uint32_t i = 0; i < voiceCount; ++i)
        if (voices[i] < kVoices)
            GetPlayer(voices[i]).ShareTonePairs(nullptr);
}

void MultiSampleEngine::ProcessVoices(const dsp::ProcessContext& context, std::uint32_t voiceCount,
                                      const std::uint32_t* voices)
{
    RunPlayers(context, voiceCount, voices);
}

bool MultiSampleEngine::ProcessPartBlock(const dsp::ProcessContext& context, const VoiceIndexList& voices)
{
    dsp::RunModule(*this, context);
    RunPlayers(context, voices.count, voices.voices);
    return true;
}

void MultiSampleEngine::PreparePartBlock(const dsp::ProcessContext& context, const VoiceIndexList&)
{
    AudioPass(context);
    ControlPass(context);
    GetPlayers().ControlPass(context);
}

bool MultiSampleEngine::RenderPartVoice(const dsp::ProcessContext& context, std::uint32_t voice)
{
    if (voice >= kVoices)
        return true;
    const dsp::ProcessContext slice =
        context.WithChannels(context.inputs != nullptr ? context.inputs + SFZVoicePlayer::kInputCount * voice : nullptr,
                             SFZVoicePlayer::kInputCount, context.outputs + SFZVoicePlayer::kOutputCount * voice,
                             SFZVoicePlayer::kOutputCount);
    while (mVoiceRenderLock.exchange(1, std::memory_order_acquire) != 0)
    {
    }
    const bool result = dsp::RunModule(GetPlayer(voice), slice);
    mVoiceRenderLock.store(0, std::memory_order_release);
    return result;
}

bool MultiSampleEngine::IsVoicePlaying(std::uint32_t voice) const
{
    const VoiceEntry* entry = FindVoice(voice);
    if (entry == nullptr || entry->pool == nullptr)
        return false;
    bool finished = true;
    for (std::uint32_t slot = 0; slot < mInstrumentCount; ++slot)
        if (entry->pool->IsPlayable(slot))
            finished = SfzPlayer::IsVoiceFinished(entry->pool->mPlayers[slot], static_cast<int>(voice)) && finished;
    return !finished;
}

bool MultiSampleEngine::HasPartVoiceEnded(std::uint32_t voice, const VoiceFinishedTest& test)
{
    return !IsVoicePlaying(voice) || test(voice);
}

bool MultiSampleEngine::IsPartStereo()
{
    for (std::uint32_t slot = 0; slot < mInstrumentCount; ++slot)
        if (const SfzPlayer::InstrumentInfo* info = LoadedInstrumentInfo(slot);
            info != nullptr && info->channelCount >= 2)
            return true;
    return false;
}

void MultiSampleEngine::ClearPartFlags()
{
    resetPending = false;
    ClearChanged(false);
    GetPlayers().resetPending = false;
    GetPlayers().ClearChanged(false);
}

float MultiSampleEngine::PartDestinationValue(std::uint32_t type, VCACloner& amplifiers)
{
    switch (type)
    {
    case 0:
        return GetPlayers().GetParameter(SFZVoicePlayer::kCoarse);
    case 1:
        return GetPlayers().GetParameter(SFZVoicePlayer::kFine);
    case 2:
        return GetPlayers().GetParameter(SFZVoicePlayer::kLayerMix);
    case 3:
        return amplifiers.GetParameter(VCA::kVolume);
    case 4:
        return GetPlayers().GetParameter(SFZVoicePlayer::kLayerTremoloRate);
    case 5:
        return GetPlayers().GetParameter(SFZVoicePlayer::kLayerTremoloDepth);
    case 6:
        return GetPlayers().GetParameter(SFZVoicePlayer::kMidSideMix);
    case 7:
        return GetPlayer(0).GetParameter(4);
    default:
        return 0.0f;
    }
}

void MultiSampleEngine::StartVoice(std::uint32_t voice, std::int32_t note, std::int32_t velocity, std::int32_t legato)
{
    if (voice >= kVoices)
        return;
    SFZVoicePlayer& player = GetPlayer(voice);
    const float controllers[3] = {player.Value(SFZVoicePlayer::kReleaseSamplesOnOff),
                                  player.Value(SFZVoicePlayer::kLayerTremoloRate),
                                  player.Value(SFZVoicePlayer::kLayerTremoloDepth)};
    for (std::uint32_t slot = 0; slot < mInstrumentCount; ++slot)
        ForEachSlotPlayer(slot, [&](SfzPlayer::Player* p) {
            for (int c = 0; c < 3; ++c)
                SfzPlayer::SetController(p, static_cast<int>(voice), kReleaseSamplesController + c, controllers[c]);
        });

    const bool shifted = GetParameterValue(kTuningMode) == 1.0f;
    const float offset = SelectedOffset();
    const int shiftedNote = std::clamp(note + (shifted ? static_cast<int>(offset) : 0), 0, 127);
    const int playedVelocity = velocity < 2 ? 1 : velocity;
    SFZMaster::StartVoice(voice, shiftedNote, playedVelocity, legato);
    if (legato != 0)
        return;
    ++mStartedNotes;
    if (SfzPlayer::ZoneInfo zone; VoiceZone(voice, zone) && zone.samplePath != nullptr)
    {
        PlayedZoneRecord& played = mLastZone;
        played.samplePath.fill('\0');
        for (std::size_t i = 0; i + 1 < played.samplePath.size() && zone.samplePath[i] != '\0'; ++i)
            played.samplePath[i] = zone.samplePath[i];
        played.sampleFrames = zone.sampleFrames;
        played.offset = zone.offset;
        played.end = zone.end;
        played.loopStart = zone.loopStart;
        played.loopEnd = zone.loopEnd;
        played.sampleRate = zone.sampleRate;
        played.loopMode = zone.loopMode;
        played.keyCenter = zone.keyCenter;
        played.loKey = zone.loKey;
        played.hiKey = zone.hiKey;
    }
    player.Reset(false);
    player.SetParameterValue(kPlayerMidiNote, static_cast<float>(shiftedNote));
    if (shifted)
        player.SetParameterValue(kPlayerCoarse, offset);
}

void MultiSampleEngine::StopVoice(std::uint32_t voice)
{
    SFZMaster::StopVoice(voice);
}

void MultiSampleEngine::FreeVoice(std::uint32_t voice)
{
    SFZMaster::FreeVoice(voice);
}
} // namespace Processor
} // namespace Quilvane
