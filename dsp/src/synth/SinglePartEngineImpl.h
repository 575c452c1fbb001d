#pragma once
// The member definitions of SinglePartEngine, for the one source file that
// instantiates each part type (SinglePartEngine.cpp for the synth part).

#include "synth/SinglePartEngine.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include <xmmintrin.h>

namespace Quilvane::Processor
{
template <class TEngine>
SinglePartEngine<TEngine>::SinglePartEngine(std::string moduleName)
    : Container(std::move(moduleName), kInputCount, kOutputCount, std::make_tuple(std::string()),
                std::make_tuple(std::string()))
{
    this->AddOwnParameter(dsp::ModuleParam::InitStepped("BypassInternal", 2, 0.0f, 1.0f));
    mBypassGain.Jump(0.0f);
}

template <class TEngine>
void SinglePartEngine<TEngine>::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mBlockLength = static_cast<std::uint32_t>(dsp::RoundUpToFour(maxFrames));
    dsp::ResizeZeroed(mBufferPool, 65 * static_cast<std::size_t>(mBlockLength));
    const auto block = [&](std::uint32_t k) {
        return mBufferPool.empty() ? nullptr : mBufferPool.data() + static_cast<std::size_t>(k) * mBlockLength;
    };
    for (std::uint32_t k = 0; k < kOutputCount; ++k)
    {
        mEngineOutputs[k] = block(k);
        mAmplifierOutputs[k] = block(kOutputCount + k);
    }
    mAmplified = mAmplifierOutputs;
    mGainBuffer = block(2 * kOutputCount);
    for (std::uint32_t v = 0; v < kVoiceCount; ++v)
    {
        mAmplifierInputs[4 * v] = mEngineOutputs[2 * v];
        mAmplifierInputs[4 * v + 1] = mEngineOutputs[2 * v + 1];
    }
    mBypassGain.Prepare(sampleRate);
}

template <class TEngine>
void SinglePartEngine<TEngine>::ResetImpl(bool)
{
    mBypassGain.Jump(1.0f - this->GetOwnParam(0).GetValue());
    mBlockFaded = 0;
}

template <class TEngine>
bool SinglePartEngine<TEngine>::ControlPass(const dsp::ProcessContext&)
{
    if (this->IsOwnChanged(0))
        mBypassGain.SetTarget(1.0f - this->GetOwnParam(0).GetValue());
    return true;
}

template <class TEngine>
bool SinglePartEngine<TEngine>::AudioPass(const dsp::ProcessContext&)
{
    return true;
}

template <class TEngine>
void SinglePartEngine<TEngine>::RunOwnStep(const dsp::ProcessContext& context)
{
    if (!ControlPass(context))
        return;
    if (context.inputCount > this->numInputs || context.outputCount > this->numOutputs)
        return;
    AudioPass(context);
    this->resetPending = false;
    this->ClearChanged(false);
}

template <class TEngine>
dsp::ProcessContext SinglePartEngine<TEngine>::EngineContext(const dsp::ProcessContext& context)
{
    return context.WithChannels(context.inputs, kEngineInputs, mEngineOutputs.data(), kOutputCount);
}

template <class TEngine>
dsp::ProcessContext SinglePartEngine<TEngine>::AmplifierContext(const dsp::ProcessContext& context)
{
    return context.WithChannels(mAmplifierInputs.data(), 4 * kVoiceCount, mAmplifierOutputs.data(), kOutputCount);
}

template <class TEngine>
void SinglePartEngine<TEngine>::CopyAmplifierInputs(const dsp::ProcessContext& context)
{
    for (std::uint32_t v = 0; v < kVoiceCount; ++v)
    {
        mAmplifierInputs[4 * v + 2] = context.Input(kEngineInputs + 4 * v + 2);
        mAmplifierInputs[4 * v + 3] = context.Input(kEngineInputs + 4 * v + 3);
    }
}

template <class TEngine>
void SinglePartEngine<TEngine>::CopyAmplifierInputs(const dsp::ProcessContext& context, const VoiceIndexList& voices)
{
    // The amplifiers run the listed voices alone: only their inputs are read.
    for (const std::uint32_t v : voices)
        if (v < kVoiceCount)
        {
            mAmplifierInputs[4 * v + 2] = context.Input(kEngineInputs + 4 * v + 2);
            mAmplifierInputs[4 * v + 3] = context.Input(kEngineInputs + 4 * v + 3);
        }
}

template <class TEngine>
std::uint32_t SinglePartEngine<TEngine>::GainFrames(const dsp::ProcessContext& context) const
{
    return std::min(context.frameCount, mBlockLength) & ~3u;
}

template <class TEngine>
bool SinglePartEngine<TEngine>::AmplifiesInPlace(const dsp::ProcessContext& context, const VoiceIndexList& voices) const
{
    // Every listed voice needs both its channels (an amplifier writes
    // neither when one is missing), and the block must lie within the
    // part's buffers and be whole groups of four frames, as the copy from
    // them keeps it (an amplifier writes no frame after the last group; the
    // copy fills those with silence).
    if (context.outputs == nullptr || context.outputCount < kOutputCount || context.frameCount > mBlockLength ||
        (context.frameCount & 3u) != 0)
        return false;
    for (const std::uint32_t voice : voices)
        if (voice >= kVoiceCount || context.outputs[2 * voice] == nullptr || context.outputs[2 * voice + 1] == nullptr)
            return false;
    return true;
}

template <class TEngine>
void SinglePartEngine<TEngine>::SetAmplifiersSumIntoSilence(bool on)
{
    if (mAmplifiersSumIntoSilence == static_cast<std::uint8_t>(on))
        return;
    mAmplifiersSumIntoSilence = static_cast<std::uint8_t>(on);
    for (VCA& amplifier : GetAmplifiers().Clones())
        amplifier.SetSumsIntoSilence(on);
}

template <class TEngine>
void SinglePartEngine<TEngine>::NoteAmplified(const VoiceIndexList& voices, float* const* where)
{
    for (const std::uint32_t voice : voices)
        if (voice < kVoiceCount)
        {
            mAmplified[2 * voice] = where[2 * voice];
            mAmplified[2 * voice + 1] = where[2 * voice + 1];
        }
}

template <class TEngine>
void SinglePartEngine<TEngine>::ZeroVoice(const dsp::ProcessContext& context, std::uint32_t voice)
{
    for (std::uint32_t channel = 2 * voice; channel < 2 * voice + 2; ++channel)
        if (float* out = context.Output(channel))
            std::fill(out, out + context.frameCount, 0.0f);
}

template <class TEngine>
bool SinglePartEngine<TEngine>::ProcessVoices(const dsp::ProcessContext& context, const VoiceIndexList& voices)
{
    RunOwnStep(context);
    mBlockFaded = 0;
    if (IsFullyBypassed() || mGainBuffer == nullptr)
    {
        for (const std::uint32_t voice : voices)
            ZeroVoice(context, voice);
        return true;
    }

    const bool settled = GainSettled();
    const float gain = mBypassGain.Current();
    if (TEngine::kWritesEveryListedVoice && settled && gain == 1.0f && AmplifiesInPlace(context, voices))
    {
        // The outputs would get 0 + amplified × 1: the engine writes each
        // listed voice straight into them and the amplifiers scale it there,
        // each group of four frames after reading it (adding the product to
        // silence themselves), one buffer pair per voice instead of three.
        GetEngine().ProcessPartBlock(context.WithChannels(context.inputs, kEngineInputs, context.outputs, kOutputCount),
                                     voices);
        CopyAmplifierInputs(context, voices);
        for (const std::uint32_t voice : voices)
        {
            mAmplifierInputs[4 * voice] = context.outputs[2 * voice];
            mAmplifierInputs[4 * voice + 1] = context.outputs[2 * voice + 1];
        }
        SetAmplifiersSumIntoSilence(true);
        GetAmplifiers().ProcessVoices(
            context.WithChannels(mAmplifierInputs.data(), 4 * kVoiceCount, context.outputs, kOutputCount), voices.count,
            voices.voices);
        NoteAmplified(voices, context.outputs);
        // The table keeps the engine's own buffers for every other block.
        for (const std::uint32_t voice : voices)
        {
            mAmplifierInputs[4 * voice] = mEngineOutputs[2 * voice];
            mAmplifierInputs[4 * voice + 1] = mEngineOutputs[2 * voice + 1];
        }
        return true;
    }
    GetEngine().ProcessPartBlock(EngineContext(context), voices);
    CopyAmplifierInputs(context, voices);
    if (settled && gain == 1.0f && AmplifiesInPlace(context, voices))
    {
        // The part's outputs would get 0 + amplified × 1: the amplifiers add
        // their products to that silence themselves, straight into them.
        SetAmplifiersSumIntoSilence(true);
        GetAmplifiers().ProcessVoices(
            context.WithChannels(mAmplifierInputs.data(), 4 * kVoiceCount, context.outputs, kOutputCount), voices.count,
            voices.voices);
        NoteAmplified(voices, context.outputs);
        return true;
    }
    SetAmplifiersSumIntoSilence(false);
    GetAmplifiers().ProcessVoices(AmplifierContext(context), voices.count, voices.voices);
    NoteAmplified(voices, mAmplifierOutputs.data());

    if (voices.Empty())
        return true;
    const std::uint32_t frames = GainFrames(context);
    if (settled && gain == 0.0f)
    {
        for (const std::uint32_t voice : voices)
            ZeroVoice(context, voice);
        return true;
    }
    if (!settled)
    {
        mBypassGain.Fill(mGainBuffer, frames);
        mBlockFaded = 1;
    }
    // Each listed voice's channels get the amplified voice added to silence
    // (0 + x, which turns a negative zero positive), in one pass.
    for (const std::uint32_t voice : voices)
    {
        for (std::uint32_t c = 0; c < 2; ++c)
        {
            float* out = context.Output(2 * voice + c);
            const float* amplified = mAmplifierOutputs[2 * voice + c];
            if (out == nullptr)
                continue;
            if (settled)
            {
                // Whole groups of four frames, each lane as one frame.
                const __m128 zero = _mm_setzero_ps();
                const __m128 g = _mm_set1_ps(gain);
                for (std::uint32_t i = 0; i < frames; i += 4)
                    _mm_storeu_ps(out + i, _mm_add_ps(zero, _mm_mul_ps(_mm_loadu_ps(amplified + i), g)));
            }
            else
                for (std::uint32_t i = 0; i < frames; ++i)
                    out[i] = 0.0f + amplified[i] * mGainBuffer[i];
            if (frames < context.frameCount)
                std::fill(out + frames, out + context.frameCount, 0.0f);
        }
    }
    return true;
}

template <class TEngine>
bool SinglePartEngine<TEngine>::PrepareVoices(const dsp::ProcessContext& context, const VoiceIndexList& voices)
{
    const bool silent = IsFullyBypassed() || mGainBuffer == nullptr;
    GetEngine().PreparePartBlock(EngineContext(context), voices);
    if (silent)
    {
        mSilent = 1;
        mBlockFaded = 0;
    }
    else
    {
        SetAmplifiersSumIntoSilence(false);
        mAmplified = mAmplifierOutputs;
        GetAmplifiers().ControlPass(AmplifierContext(context));
        CopyAmplifierInputs(context);
        mBlockFaded = GainSettled() ? 0 : 1;
        mBypassGain.Fill(mGainBuffer, GainFrames(context));
        mSilent = 0;
        mGainSettled = GainSettled() ? 1 : 0;
        mGainValue = mBypassGain.Current();
    }
    RunOwnStep(context);
    return true;
}

template <class TEngine>
bool SinglePartEngine<TEngine>::RenderOneVoice(const dsp::ProcessContext& context, std::uint32_t voice)
{
    if (voice >= kVoiceCount)
        return true;
    if (mSilent != 0)
    {
        ZeroVoice(context, voice);
        return true;
    }
    GetEngine().RenderPartVoice(EngineContext(context), voice);
    const dsp::ProcessContext amplifierContext = AmplifierContext(context);
    dsp::RunModule(
        GetAmplifiers().Clone(voice),
        amplifierContext.WithChannels(mAmplifierInputs.data() + 4 * voice, 4, mAmplifierOutputs.data() + 2 * voice, 2));
    const std::uint32_t frames = GainFrames(context);
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        float* out = context.Output(2 * voice + c);
        const float* amplified = mAmplifierOutputs[2 * voice + c];
        if (out == nullptr)
            continue;
        if (mGainSettled != 0 && mGainValue == 1.0f)
            std::memcpy(out, amplified, std::min(context.frameCount, mBlockLength) * sizeof(float));
        else
            for (std::uint32_t i = 0; i < frames; ++i)
                out[i] = mGainBuffer[i] * amplified[i];
    }
    return true;
}

template <class TEngine>
bool SinglePartEngine<TEngine>::ClearChangedFlags()
{
    if (mSilent != 0)
        return true;
    GetEngine().ClearPartFlags();
    GetAmplifiers().resetPending = false;
    GetAmplifiers().ClearChanged(false);
    return true;
}

template <class TEngine>
void SinglePartEngine<TEngine>::StartVoice(std::uint32_t voice, std::uint8_t note, std::uint8_t velocity, bool legato)
{
    if (voice >= kVoiceCount)
        return;
    VCA& amplifier = GetAmplifiers().Clone(voice);
    if (!legato)
    {
        amplifier.ResetImpl(false);
        amplifier.resetPending = true;
    }
    GetEngine().StartPartVoice(voice, note, velocity, legato);
    amplifier.SetParameter(VCA::kVelocity, static_cast<float>(velocity) * 0.007874016f);
}

template <class TEngine>
bool SinglePartEngine<TEngine>::HasVoiceEnded(std::uint32_t voice)
{
    return GetEngine().HasPartVoiceEnded(voice, mVoiceEndedTest);
}

template <class TEngine>
void SinglePartEngine<TEngine>::ReleaseVoice(std::uint32_t voice)
{
    GetEngine().ReleasePartVoice(voice);
}

template <class TEngine>
void SinglePartEngine<TEngine>::EndVoice(std::uint32_t voice)
{
    GetEngine().EndPartVoice(voice);
}

template <class TEngine>
bool SinglePartEngine<TEngine>::IsStereo()
{
    // A bypassed part at rest is not heard: its voices are not asked.
    if (RestsBypassed())
        return false;
    return GetEngine().IsPartStereo();
}

template <class TEngine>
bool SinglePartEngine<TEngine>::IsVoiceStereo(std::uint32_t voice)
{
    if (RestsBypassed())
        return false;
    return GetEngine().IsPartVoiceStereo(voice);
}

template <class TEngine>
bool SinglePartEngine<TEngine>::RestsBypassed()
{
    // The block in which the fade-out ends still sounds in its first
    // frames, as the part's voices do.
    return IsBypassed() && !mBypassGain.Moving() && mBlockFaded == 0;
}

template <class TEngine>
void SinglePartEngine<TEngine>::SetLayerTuning(float semitones)
{
    // The layer hands its tuning over in every control pass; the engine's
    // voices are given it only where they do not hold it already.
    GetEngine().ResendParameterValue(TEngine::kLayerTuningPosition, semitones, mTuningResent);
}

template <class TEngine>
bool SinglePartEngine<TEngine>::IsFullyBypassed()
{
    // A bypass that no control pass has seen yet leaves the gain resting at
    // 1: the part still sounds until its fade has run.
    return IsBypassed() && GainSettled() && mBypassGain.Current() == 0.0f;
}
} // namespace Quilvane::Processor
