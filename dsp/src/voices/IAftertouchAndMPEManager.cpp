#include "voices/IAftertouchAndMPEManager.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Quilvane::engine
{
namespace
{
/** Sets a slew-rate smoother's target and the rate that reaches it in the
    smoother's time from where it is now. */
void Retarget(dsp::SmootherSRL& smoother, float target)
{
    smoother.SetTarget(target);
    smoother.mDistance = std::fabs(smoother.mTarget - smoother.mCurrent);
    smoother.UpdateCoefficients();
}

void Prepare(dsp::SmootherSRL& smoother, std::uint32_t blockSize, float sampleRate)
{
    smoother.mSampleRate = sampleRate;
    smoother.mStepCount = blockSize;
    smoother.UpdateCoefficients();
}

float ClampUnit(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}
} // namespace

bool VoiceIndexList::Contains(std::uint32_t voice) const
{
    return std::find(begin(), end(), voice) != end();
}

bool VoiceIndexList::Append(std::uint32_t voice)
{
    if (mCount >= kCapacity)
        return false;
    mItems[mCount++] = static_cast<std::uint8_t>(voice);
    return true;
}

bool VoiceIndexList::Remove(std::uint32_t voice)
{
    std::uint8_t* found = std::find(mItems, mItems + mCount, voice);
    if (found == mItems + mCount)
        return false;
    std::copy(found + 1, mItems + mCount, found);
    --mCount;
    return true;
}

template <std::size_t N>
IAftertouchAndMPEManager<N>::IAftertouchAndMPEManager() = default;

template <std::size_t N>
void IAftertouchAndMPEManager<N>::PrepareExpression(std::uint32_t blockSize, float sampleRate)
{
    Prepare(mChannelPressure, blockSize, sampleRate);
    Prepare(mPitchBend, blockSize, sampleRate);
    for (IndexedSmoother& smoother : mPressure)
        Prepare(smoother, blockSize, sampleRate);
    for (std::size_t channel = 0; channel < kChannelCount; ++channel)
    {
        Prepare(mBrightness[channel], blockSize, sampleRate);
        Prepare(mChannelPitch[channel], blockSize, sampleRate);
    }
}

template <std::size_t N>
void IAftertouchAndMPEManager<N>::ResetExpression()
{
    // The channel pressure glides back to 0 (with a rate for this distance, so
    // that it also arrives when its last rate was 0).
    Retarget(mChannelPressure, 0.0f);
    mPitchBend.mCurrent = mPitchBend.mTarget;
    mGlobalBrightness = 0.0f;
    if (mMpeEnabled)
    {
        for (std::size_t channel = 0; channel < kChannelCount; ++channel)
        {
            mPressure[channel].Reset(0.0f);
            mBrightness[channel].Reset(0.0f);
            mChannelPitch[channel].Reset(0.0f);
        }
    }
    std::fill(std::begin(mPitchOffsets), std::end(mPitchOffsets), 0.0f);
    for (VoiceIndexList& list : mChannelVoices)
        list.Clear();
    std::fill(std::begin(mVoiceActive), std::end(mVoiceActive), std::uint8_t(0));
}

template <std::size_t N>
void IAftertouchAndMPEManager<N>::OnChannelPressure(float value)
{
    Retarget(mChannelPressure, value);
    if (mMpeEnabled)
        return;
    mChannelPressureMode = true;
    SetPressureShared(true);
}

template <std::size_t N>
void IAftertouchAndMPEManager<N>::OnPitchBend(float semitones)
{
    Retarget(mPitchBend, semitones);
}

template <std::size_t N>
void IAftertouchAndMPEManager<N>::OnGlobalBrightness(float value)
{
    if (!mMpeEnabled)
        return;
    mGlobalBrightness = value;
    for (std::uint32_t channel = 0; channel < kChannelCount; ++channel)
        SendChannelBrightness(channel);
}

template <std::size_t N>
void IAftertouchAndMPEManager<N>::OnChannelPitchBend(std::uint32_t channel, float semitones)
{
    if (channel < kChannelCount)
        Retarget(mChannelPitch[channel], semitones);
}

template <std::size_t N>
void IAftertouchAndMPEManager<N>::OnChannelAftertouch(std::uint32_t channel, float value)
{
    if (channel >= kChannelCount)
        return;
    mPressure[channel].Reset(value);
    SendChannelPressure(channel);
}

template <std::size_t N>
void IAftertouchAndMPEManager<N>::OnChannelBrightness(std::uint32_t channel, float value)
{
    if (channel < kChannelCount)
        Retarget(mBrightness[channel], value);
}

template <std::size_t N>
bool IAftertouchAndMPEManager<N>::SetMpeEnabled(bool on)
{
    const bool changed = on != mMpeEnabled;
    if (changed)
        ResetExpression();
    mMpeEnabled = on;
    if (on)
    {
        mChannelPressureMode = false;
        SetPressureShared(false);
    }
    return changed;
}

template <std::size_t N>
void IAftertouchAndMPEManager<N>::SendChannelPressure(std::uint32_t channel)
{
    const float value = ClampUnit(mPressure[channel].mCurrent + mChannelPressure.mCurrent);
    for (std::uint8_t voice : mChannelVoices[channel])
        SetVoicePressure(voice, value);
}

template <std::size_t N>
void IAftertouchAndMPEManager<N>::SendChannelBrightness(std::uint32_t channel)
{
    const float value = ClampUnit(mBrightness[channel].mCurrent + mGlobalBrightness);
    for (std::uint8_t voice : mChannelVoices[channel])
        SetVoiceBrightness(voice, value);
}

template <std::size_t N>
void IAftertouchAndMPEManager<N>::SendChannelPitch(std::uint32_t channel)
{
    const float offset = mChannelPitch[channel].mCurrent + mPitchBend.mCurrent;
    for (std::uint8_t voice : mChannelVoices[channel])
    {
        if (voice < N)
            mPitchOffsets[voice] = offset;
    }
}

template <std::size_t N>
void IAftertouchAndMPEManager<N>::OnVoiceStart(std::uint32_t voice, std::uint8_t channel, bool legato,
                                               const NoteExpression& expression)
{
    if (voice >= N || channel >= kChannelCount)
        return;
    if (legato)
    {
        // A legato restart on another channel moves the voice over.
        for (std::uint32_t other = 0; other < kChannelCount; ++other)
        {
            if (other != channel && mChannelVoices[other].Remove(voice))
                break;
        }
    }
    if (!mChannelVoices[channel].Contains(voice))
        mChannelVoices[channel].Append(voice);
    mVoiceActive[voice] = 1;

    if (!mMpeEnabled)
    {
        mPressure[voice].Reset(0.0f);
        SetVoicePressure(voice, 0.0f);
        if (mChannelPressureMode)
            SetGlobalPressure(mChannelPressure.mTarget);
        return;
    }
    mChannelPitch[channel].Reset(expression.channelPitchRange * expression.channelPitchBend);
    mPitchBend.Reset(expression.pitchBendRange * expression.pitchBend);
    mBrightness[channel].Reset(expression.channelBrightness);
    mGlobalBrightness = expression.globalBrightness;
    SendChannelPitch(channel);
    SendChannelBrightness(channel);
    mPressure[channel].Reset(expression.channelAftertouch);
    SendChannelPressure(channel);
}

template <std::size_t N>
void IAftertouchAndMPEManager<N>::OnVoiceFreed(std::uint32_t voice)
{
    if (voice >= N)
        return;
    mVoiceActive[voice] = 0;
    if (!mMpeEnabled)
        return;
    for (VoiceIndexList& list : mChannelVoices)
        list.Remove(voice);
}

template <std::size_t N>
void IAftertouchAndMPEManager<N>::OnPolyPressure(std::uint8_t note, std::uint8_t channel, std::uint8_t data2)
{
    mChannelPressureMode = false;
    SetPressureShared(false);
    const float pressure = static_cast<float>(data2) * 0.00787402f;
    VoiceIndexList voices;
    CollectVoicesForNote(note, channel, voices);
    for (std::uint8_t voice : voices)
    {
        if (voice < N)
            Retarget(mPressure[voice], pressure);
    }
}

template <std::size_t N>
void IAftertouchAndMPEManager<N>::AdvanceMoving(const std::uint8_t* active, std::size_t activeCount)
{
    if (!mMpeEnabled && !mChannelPressureMode)
    {
        for (std::size_t i = 0; i < activeCount; ++i)
        {
            const std::uint8_t voice = active[i];
            if (voice < N && IsMoving(mPressure[voice]))
                SetVoicePressure(voice, mPressure[voice].Next());
        }
    }

    // Whether the shared smoothers moved is judged before they advance.
    const bool channelPressureMoving = IsMoving(mChannelPressure);
    if (channelPressureMoving)
    {
        const float value = mChannelPressure.Next();
        if (!mMpeEnabled && mChannelPressureMode)
            SetGlobalPressure(value);
    }
    const bool pitchBendMoving = IsMoving(mPitchBend);
    if (pitchBendMoving)
        mPitchBend.Next();

    if (!mMpeEnabled)
    {
        for (std::size_t i = 0; i < activeCount; ++i)
        {
            if (active[i] < N)
                mPitchOffsets[active[i]] = mPitchBend.mCurrent;
        }
        return;
    }
    for (std::uint32_t channel = 0; channel < kChannelCount; ++channel)
    {
        if (channelPressureMoving || IsMoving(mPressure[channel]))
        {
            mPressure[channel].Next();
            SendChannelPressure(channel);
        }
        if (IsMoving(mBrightness[channel]))
        {
            mBrightness[channel].Next();
            SendChannelBrightness(channel);
        }
        if (pitchBendMoving || IsMoving(mChannelPitch[channel]))
        {
            mChannelPitch[channel].Next();
            SendChannelPitch(channel);
        }
    }
}

template class IAftertouchAndMPEManager<16>;
} // namespace Quilvane::engine
