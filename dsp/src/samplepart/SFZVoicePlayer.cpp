#include "samplepart/SFZVoicePlayer.h"

#include "DspMath.h"
#include "samplepart/SFZMaster.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <tuple>

template class ::Quilvane::dsp::ModuleContainer<::Quilvane::dsp::StereoEnhancer, ::Quilvane::dsp::StereoEnhancer,
                                                ::Quilvane::dsp::BipolarFilter>;

namespace Quilvane
{
namespace Processor
{
namespace
{
constexpr std::uint32_t kSfzLinear = 1;
constexpr std::uint32_t kPolynomial = 2;
constexpr std::uint32_t kSfzExponential = 4;

/** The controllers through which parameters reach the players (forwarded on change). */
struct ForwardedParameter
{
    std::uint32_t position;
    int controller;
};
constexpr ForwardedParameter kForwarded[] = {
    {SFZVoicePlayer::kDynamics, 262},
    {SFZVoicePlayer::kTremoloAmount, 260},
    {SFZVoicePlayer::kTremoloRate, 261},
    {SFZVoicePlayer::kAmpAttack, 263},
    {SFZVoicePlayer::kAmpDecay, 264},
    {SFZVoicePlayer::kAmpSustain, 265},
    {SFZVoicePlayer::kAmpRelease, 266},
    {SFZVoicePlayer::kFilterAttack, 267},
    {SFZVoicePlayer::kFilterDecay, 268},
    {SFZVoicePlayer::kFilterSustain, 269},
    {SFZVoicePlayer::kFilterRelease, 270},
    {SFZVoicePlayer::kEnvFilterAmount, 271},
    {SFZVoicePlayer::kEQ1Freq, 272},
    {SFZVoicePlayer::kEQ2Freq, 273},
    {SFZVoicePlayer::kEQ3Freq, 274},
    {SFZVoicePlayer::kEQ1Gain, 275},
    {SFZVoicePlayer::kEQ2Gain, 276},
    {SFZVoicePlayer::kEQ3Gain, 277},
    {SFZVoicePlayer::kPitchRandom, 278},
    {SFZVoicePlayer::kFilterVelTrack, 279},
    {SFZVoicePlayer::kReleaseSamplesOnOff, 280},
};
constexpr int kSampleStartController = 257;
constexpr int kCutoffController = 258;
constexpr int kResonanceController = 259;
constexpr int kLayerTremoloRateController = 281;
constexpr int kLayerTremoloDepthController = 282;

/** Modulation inputs whose activity is remembered, and their flag slots. */
enum ActivityFlag : std::size_t
{
    kCoarseInput = 0,
    kFineInput,
    kCutoffInput,
    kResonanceInput,
    kTremoloRateInput,
    kTremoloDepthInput
};

std::vector<dsp::ModuleParam> MakeOwnParameters()
{
    using dsp::ModuleParam;
    auto plain = [](const char* name) { return ModuleParam::InitContinuous(name); };
    auto linear = [](const char* name, float low, float high) {
        return ModuleParam::InitMapped(name, kSfzLinear, false, low, high, 1.0f, 0.0f);
    };
    auto poly4 = [](const char* name) {
        return ModuleParam::InitMapped(name, kPolynomial, false, 0.00005f, 1.0f, 4.0f, 0.0f);
    };
    auto exp = [](const char* name, float low, float high, float order) {
        return ModuleParam::InitMapped(name, kSfzExponential, false, low, high, order, 0.0f);
    };
    return {
        linear("Freq", 0.01f, 40000.0f),
        ModuleParam::InitStepped("MidiNote", 128, 0.0f, 1.0f),
        linear("Coarse", -24.0f, 24.0f),
        linear("Fine", -1.0f, 1.0f),
        plain("SampleStartRandAmount"),
        exp("FilterCutoff", 20.0f, 20000.0f, 7.1f),
        plain("FilterRes"),
        plain("Dynamics"),
        poly4("AmpAttack"),
        poly4("AmpDecay"),
        plain("AmpSustain"),
        poly4("AmpRelease"),
        poly4("FilterAttack"),
        poly4("FilterDecay"),
        plain("FilterSustain"),
        poly4("FilterRelease"),
        plain("EnvFilterAmount"),
        plain("Tremolo Amount"),
        plain("Tremolo Rate"),
        exp("EQ1_Freq", 0.0f, 1.0f, 6.0f),
        exp("EQ2_Freq", 0.0f, 1.0f, 6.0f),
        exp("EQ3_Freq", 0.0f, 1.0f, 6.0f),
        plain("EQ1_Gain"),
        plain("EQ2_Gain"),
        plain("EQ3_Gain"),
        plain("PitchRandom"),
        plain("FilterVelTrack"),
        plain("ReleaseSamplesOnOff"),
        exp("Layer1_Volume", -70.0f, 12.0f, -2.0f),
        exp("Layer2_Volume", -70.0f, 12.0f, -2.0f),
        ModuleParam::InitStepped("Layer1_Bypass", 2, 0.0f, 1.0f),
        ModuleParam::InitStepped("Layer2_Bypass", 2, 0.0f, 1.0f),
        ModuleParam::InitStepped("NbActiveLayers", 2, 1.0f, 1.0f),
        plain("LayerMix"),
        plain("LayerMixOn"),
        plain("LayerTremoloRate"),
        plain("LayerTremoloDepth"),
        plain("MidSideMix"),
        linear("LayerTuning", -24.0f, 24.0f),
    };
}

/** A copy of the records every voice player starts with, made once per process. */
std::vector<dsp::ModuleParam> OwnParameters()
{
    static const std::vector<dsp::ModuleParam> records = MakeOwnParameters();
    return records;
}

/** 440 Hz at note 69, equal temperament. */
const std::array<float, 128>& NoteFrequencies()
{
    static const std::array<float, 128> table = [] {
        std::array<float, 128> t{};
        for (int n = 0; n < 128; ++n)
            t[static_cast<std::size_t>(n)] = static_cast<float>(440.0 * std::exp2((n - 69) / 12.0));
        return t;
    }();
    return table;
}

bool IsMoving(const dsp::SmootherLPF& s)
{
    return s.mCurrent != s.mTarget;
}
} // namespace

SFZVoicePlayer::SFZVoicePlayer()
    : dsp::ModuleContainer<dsp::StereoEnhancer, dsp::StereoEnhancer, dsp::BipolarFilter>(
          "SFZVoicePlayer", kInputCount, kOutputCount, std::make_tuple(std::string("Layer1")),
          std::make_tuple(std::string("Layer2")), std::make_tuple(std::string("BipolarFilter")))
{
    AddOwnRecords(OwnParameters());
    AddConnection(Own(kMidSideMix), kLayer1MidSideMix);
    AddConnection(Own(kMidSideMix), kLayer2MidSideMix);

    SetParameterValue(kLayer1Volume, 0.0f);
    SetParameterValue(kLayer2Volume, 0.0f);
    SetParameterValue(kNbActiveLayers, 1.0f);
    SetParameterValue(kCoarse, 0.0f);
    SetParameterValue(kFine, 0.0f);
    SetParameter(kFilterCutoff, 1.0f);
    SetParameter(kSampleStartRandAmount, 1.0f);
    SetParameter(kFilterStereo, 1.0f);

    mRandomState = static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
    if (mRandomState == 0)
        mRandomState = 2023;
}

float SFZVoicePlayer::DrawRandom()
{
    std::uint32_t x = mRandomState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    mRandomState = x;
    return static_cast<float>(x) * 2.3283064e-10f;
}

float SFZVoicePlayer::FastLog2(float x)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const std::uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F000000u;
    float m = 0.0f;
    std::memcpy(&m, &mantissaBits, sizeof m);
    return static_cast<float>(bits) * 1.1920929e-7f - 124.22552f - 1.4980303f * m - 1.72588f / (0.35208872f + m);
}

float SFZVoicePlayer::CutoffControllerValue(float hertz)
{
    return std::clamp(12.0f * FastLog2(hertz * 0.05f), 0.0f, 120.0f) / 120.0f;
}

std::array<float, 2> SFZVoicePlayer::CrossfadeGains(float mix, float activeLayers, float mixOn)
{
    auto curve = [](float y) { return (-0.3826f * y + 1.383f) * y; };
    const float h = (activeLayers - 1.0f) * mix;
    const bool on = mixOn > 0.0f;
    const float first = !on || h * h > 1.0f ? 1.0f : curve(1.0f - std::fabs(h));
    float second = 1.0f;
    if (on)
    {
        const float k = h - 1.0f;
        second = k * k > 1.0f ? 1.0f : curve(1.0f - std::fabs(k));
    }
    return {first, second};
}

void SFZVoicePlayer::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mStride = (maxFrames + 3u) & ~3u;
    dsp::ResizeZeroed(mWork, static_cast<std::size_t>(mStride) * 16u);
    for (dsp::SmootherLPF& s : mVolume)
    {
        s.mSampleRate = sampleRate;
        s.UpdateCoefficients();
    }
    for (auto* group : {&mGate, &mCrossfade})
        for (dsp::SmootherSRL& s : *group)
        {
            s.mSampleRate = sampleRate;
            s.UpdateCoefficients();
        }
}

void SFZVoicePlayer::JumpLayerLevels(std::uint32_t layer)
{
    const bool second = layer == 1;
    mVolume[layer].Reset(dsp::DecibelsToGain(Value(second ? kLayer2Volume : kLayer1Volume)));
    const float active = Value(kNbActiveLayers);
    const bool bypassed = Value(second ? kLayer2Bypass : kLayer1Bypass) != 0.0f;
    mGate[layer].Reset(active > (second ? 1.0f : 0.0f) && !bypassed ? 1.0f : 0.0f);
}

void SFZVoicePlayer::ResetImpl(bool)
{
    mRandom1 = DrawRandom();
    JumpLayerLevels(0);
    mRandom2 = DrawRandom();
    JumpLayerLevels(1);
}

void SFZVoicePlayer::SendController(int controller, float value)
{
    if (mMaster == nullptr || mVoiceIndex < 0)
        return;
    for (std::uint32_t slot = 0; slot < mMaster->mInstrumentCount; ++slot)
        mMaster->ForEachSlotPlayer(
            slot, [&](SfzPlayer::Player* player) { SfzPlayer::SetController(player, mVoiceIndex, controller, value); });
}

bool SFZVoicePlayer::UpdateActivity(const dsp::ProcessContext& context, std::uint32_t input, std::size_t flag)
{
    const bool active = context.IsInputLive(input);
    const bool wasActive = mWasActive[flag];
    mWasActive[flag] = active;
    return active || wasActive;
}

float SFZVoicePlayer::ComputePitchCents(const dsp::ProcessContext& context)
{
    const float coarse = GetOwnParam(Own(kCoarse)).GetModulatedValue(context, 0);
    const float fine = GetOwnParam(Own(kFine)).GetModulatedValue(context, 1);
    const int note = std::clamp(static_cast<int>(Value(kMidiNote)), 0, 127);
    const float noteFrequency = NoteFrequencies()[static_cast<std::size_t>(note)];
    const float semitones = std::clamp(coarse + Value(kLayerTuning), -24.0f, 24.0f);
    return (semitones + 12.0f * FastLog2(Value(kFreq) / noteFrequency) + fine) * 100.0f;
}

bool SFZVoicePlayer::ControlPass(const dsp::ProcessContext& context)
{
    const bool forced = resetPending;
    const VoiceEntry* entry =
        mMaster != nullptr && mVoiceIndex >= 0 ? mMaster->FindVoice(static_cast<std::uint32_t>(mVoiceIndex)) : nullptr;

    // Pitch.
    // Both inputs' activity is brought up to date, whichever of them changed.
    const bool coarseInput = UpdateActivity(context, 0, kCoarseInput);
    const bool fineInput = UpdateActivity(context, 1, kFineInput);
    const bool pitchInputs = coarseInput || fineInput;
    if (forced || pitchInputs || Changed(kCoarse) || Changed(kFine) || Changed(kFreq) || Changed(kMidiNote) ||
        Changed(kLayerTuning))
    {
        const float cents = ComputePitchCents(context);
        if (entry != nullptr)
            for (std::uint32_t slot = 0; slot < mMaster->mInstrumentCount; ++slot)
                if (entry->pool->IsPlayable(slot))
                    SfzPlayer::SetVoicePitch(entry->pool->mPlayers[slot], mVoiceIndex, cents);
    }

    // Filter cutoff and resonance.
    if (UpdateActivity(context, 3, kCutoffInput) || Changed(kFilterCutoff))
        SendController(kCutoffController,
                       CutoffControllerValue(GetOwnParam(Own(kFilterCutoff)).GetModulatedValue(context, 3)));
    if (UpdateActivity(context, 4, kResonanceInput) || Changed(kFilterRes))
        SendController(kResonanceController, GetOwnParam(Own(kFilterRes)).GetModulatedValue(context, 4));

    // Random sample start, one draw per layer.
    if (forced || Changed(kSampleStartRandAmount))
    {
        const float amount = Value(kSampleStartRandAmount);
        const float draws[2] = {mRandom1, mRandom2};
        for (std::uint32_t slot = 0;
             slot < std::min<std::uint32_t>(2, mMaster != nullptr ? mMaster->mInstrumentCount : 0); ++slot)
            mMaster->ForEachSlotPlayer(slot, [&](SfzPlayer::Player* player) {
                SfzPlayer::SetController(player, mVoiceIndex, kSampleStartController, amount * draws[slot]);
            });
    }

    // Layer tremolo.
    if (UpdateActivity(context, 7, kTremoloRateInput) || forced || Changed(kLayerTremoloRate))
        SendController(kLayerTremoloRateController, GetOwnParam(Own(kLayerTremoloRate)).GetModulatedValue(context, 7));
    if (UpdateActivity(context, 8, kTremoloDepthInput) || forced || Changed(kLayerTremoloDepth))
        SendController(kLayerTremoloDepthController,
                       GetOwnParam(Own(kLayerTremoloDepth)).GetModulatedValue(context, 8));

    // Crossfade between the layers.
    if (Changed(kLayerMix) || Changed(kNbActiveLayers) || Changed(kLayerMixOn) || context.IsInputLive(2))
    {
        const std::array<float, 2> gains = CrossfadeGains(GetOwnParam(Own(kLayerMix)).GetModulatedValue(context, 2),
                                                          Value(kNbActiveLayers), Value(kLayerMixOn));
        for (std::uint32_t layer = 0; layer < 2; ++layer)
        {
            if (forced)
                mCrossfade[layer].Reset(gains[layer]);
            else
                mCrossfade[layer].SetTarget(gains[layer]);
        }
    }

    // Everything else that changed.
    if (IsAnyOwnChanged())
    {
        for (const ForwardedParameter& forwarded : kForwarded)
            if (Changed(forwarded.position))
                SendController(forwarded.controller, Value(forwarded.position));
        const bool layersChanged = Changed(kNbActiveLayers);
        for (std::uint32_t layer = 0; layer < 2; ++layer)
        {
            const bool second = layer == 1;
            if (Changed(second ? kLayer2Volume : kLayer1Volume))
                mVolume[layer].SetTarget(dsp::DecibelsToGain(Value(second ? kLayer2Volume : kLayer1Volume)));
            if (layersChanged || Changed(second ? kLayer2Bypass : kLayer1Bypass))
            {
                const bool bypassed = Value(second ? kLayer2Bypass : kLayer1Bypass) != 0.0f;
                mGate[layer].SetTarget(Value(kNbActiveLayers) > (second ? 1.0f : 0.0f) && !bypassed ? 1.0f : 0.0f);
            }
        }
    }
    return true;
}

bool SFZVoicePlayer::RenderInto(const dsp::ProcessContext& context, std::uint32_t layer, std::uint32_t frames)
{
    float* left = Buffer(2 * layer);
    float* right = Buffer(2 * layer + 1);
    bool ok = true;
    const VoiceEntry* entry =
        mMaster != nullptr && mVoiceIndex >= 0 ? mMaster->FindVoice(static_cast<std::uint32_t>(mVoiceIndex)) : nullptr;
    if (entry != nullptr && layer < mMaster->mInstrumentCount && entry->pool->IsPlayable(layer))
        ok = SfzPlayer::RenderVoice(entry->pool->mPlayers[layer], mVoiceIndex, left, right, frames);
    else
    {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
    }
    float* inputs[3] = {left, right, context.Input(5)};
    float* outputs[2] = {Buffer(4 + 2 * layer), Buffer(5 + 2 * layer)};
    const dsp::ProcessContext enhancerContext = context.WithChannels(inputs, 3, outputs, 2);
    dsp::StereoEnhancer& enhancer = layer == 0 ? Child<0>() : Child<1>();
    return dsp::RunModule(enhancer, enhancerContext) && ok;
}

bool SFZVoicePlayer::RenderLayer(const dsp::ProcessContext& context, std::uint32_t layer, std::uint32_t frames)
{
    dsp::SmootherLPF& volume = mVolume[layer];
    dsp::SmootherSRL& gate = mGate[layer];
    dsp::SmootherSRL& crossfade = mCrossfade[layer];
    float* volumeRamp = Buffer(10 + layer);
    float* gateRamp = Buffer(12 + layer);
    float* crossfadeRamp = Buffer(14 + layer);
    float* mixLeft = Buffer(8);
    float* mixRight = Buffer(9);

    auto advanceVolume = [&] {
        for (std::uint32_t i = 0; i < frames; ++i)
            volumeRamp[i] = volume.Next();
    };
    const bool volumeMoving = IsMoving(volume);
    const bool gateMoving = IsMoving(gate);
    const bool crossfadeMoving = IsMoving(crossfade);

    // Silent layers are not rendered; their smoothers still move.
    if (!volumeMoving && volume.mCurrent == 0.0)
    {
        if (gateMoving)
            gate.Process(gateRamp, frames);
        if (crossfadeMoving)
            crossfade.Process(crossfadeRamp, frames);
        return true;
    }
    if ((!gateMoving && gate.mCurrent == 0.0f) || (!crossfadeMoving && crossfade.mCurrent == 0.0f))
    {
        if (volumeMoving)
            advanceVolume();
        if (gateMoving)
            gate.Process(gateRamp, frames);
        if (crossfadeMoving)
            crossfade.Process(crossfadeRamp, frames);
        return true;
    }

    const float* enhancedLeft = Buffer(4 + 2 * layer);
    const float* enhancedRight = Buffer(5 + 2 * layer);
    if (!volumeMoving && !gateMoving && !crossfadeMoving)
    {
        const float g = gate.mCurrent * static_cast<float>(volume.mCurrent) * crossfade.mCurrent;
        if (g == 0.0f)
            return true;
        const bool ok = RenderInto(context, layer, frames);
        for (std::uint32_t i = 0; i < frames; ++i)
        {
            mixLeft[i] += enhancedLeft[i] * g;
            mixRight[i] += enhancedRight[i] * g;
        }
        return ok;
    }

    const bool ok = RenderInto(context, layer, frames);
    advanceVolume();
    gate.Process(gateRamp, frames);
    crossfade.Process(crossfadeRamp, frames);
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        const float g = gateRamp[i] * volumeRamp[i] * crossfadeRamp[i];
        mixLeft[i] += enhancedLeft[i] * g;
        mixRight[i] += enhancedRight[i] * g;
    }
    return ok;
}

bool SFZVoicePlayer::AudioPass(const dsp::ProcessContext& context)
{
    const std::uint32_t frames = std::min(context.frameCount, mStride);
    for (std::uint32_t channel = 0; channel < 2; ++channel)
        if (float* out = context.Output(channel))
            std::fill(out, out + context.frameCount, 0.0f);
    std::fill(Buffer(8), Buffer(8) + frames, 0.0f);
    std::fill(Buffer(9), Buffer(9) + frames, 0.0f);

    bool ok = RenderLayer(context, 0, frames);
    ok = RenderLayer(context, 1, frames) && ok;

    float* inputs[3] = {Buffer(8), Buffer(9), context.Input(6)};
    const dsp::ProcessContext filterContext = context.WithChannels(inputs, 3, context.outputs, context.outputCount);
    dsp::RunModule(Child<2>(), filterContext);
    return ok;
}
} // namespace Processor
} // namespace Quilvane
