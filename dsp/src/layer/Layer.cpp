#include "layer/Layer.h"

#include "effects/EffectTools.h"
#include "modsystem/PolyModulations.h"
#include "primitives/GainRamp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

template class ::Quilvane::dsp::ModuleContainer<QUILVANE_LAYER_CHILDREN>;

namespace Quilvane::Processor
{
namespace
{
using dsp::ModuleParam;

constexpr float kSilentDb = -70.0f;
/** The curve of the parts' volumes under the decibel morph law. */
constexpr float kMorphDbCurve = -4.7341f;
/** π/2 as the sine law of the part volumes uses it. */
constexpr float kLayerHalfPi = 1.5707964f;
/** Layer ids where each child's parameters begin. */
constexpr std::uint32_t kVoiceFilterFirstId = 5;

/** Per-voice matrix destinations of layer 0 (layer i adds 12·i). */
constexpr std::uint32_t kFirstVoiceDestination = 45;
constexpr std::uint32_t kVoiceDestinationStride = 12;
/** Mono matrix destinations of layer 0 (layer i adds 17·i). */
constexpr std::uint32_t kFirstMonoDestination = 123;
constexpr std::uint32_t kMonoDestinationStride = 17;
/** The keyboard source of the matrix. */
constexpr std::uint32_t kKeyboardSource = 1;

/** A decibel gain whose range bottom is silence. */
float DecibelGain(float decibels)
{
    return decibels == kSilentDb ? 0.0f : DecibelsToGain(decibels);
}

/** Sets a one-pole smoother's target when it moved (its threshold follows). */
void Aim(dsp::SmootherLPF& smoother, float target)
{
    if (static_cast<double>(target) != smoother.mTarget)
        smoother.SetTarget(target);
}

/** Voice filter inputs fed by per-voice destination k. */
struct FilterWire
{
    std::uint32_t input;
    std::uint32_t k;
};
constexpr FilterWire kFilterWires[] = {{FilterVariant::kResonanceInput, 1},
                                       {FilterVariant::kSurgeonWidthInput, 1},
                                       {FilterVariant::kCombGainInput, 1},
                                       {FilterVariant::kPhaserFeedbackInput, 1},
                                       {FilterVariant::kFormantQInput, 1},
                                       {FilterVariant::kCombKbdAmountInput, 2},
                                       {FilterVariant::kFormantVowelInput, 2},
                                       {FilterVariant::kCombDampingFreqInput, 3},
                                       {FilterVariant::kCombAllPassFreqInput, 4},
                                       {VCF::kVolumeInput, 6},
                                       {VCF::kCutoffInput, 0},
                                       {VCF::kEnvelopeAmountInput, 5}};

/** Insert slot inputs fed by the slot's mono destination d_k. */
struct InsertWire
{
    std::uint8_t input;
    std::uint8_t k;
};
constexpr InsertWire kInsertWires[] = {{2, 0},  {3, 1},  {4, 2},  {5, 0},  {6, 1},  {7, 2},  {8, 3},  {9, 4},  {10, 5},
                                       {21, 3}, {22, 1}, {23, 2}, {26, 1}, {27, 4}, {29, 2}, {30, 3}, {31, 1}, {32, 2},
                                       {33, 4}, {35, 3}, {38, 1}, {39, 2}, {41, 1}, {42, 0}, {44, 1}, {45, 2}, {46, 3},
                                       {48, 1}, {49, 2}, {50, 3}, {56, 1}, {57, 2}, {58, 3}, {59, 4}, {61, 5}, {63, 1},
                                       {64, 2}, {65, 3}, {66, 4}, {67, 5}, {68, 6}, {70, 7}, {71, 1}, {72, 4}, {73, 2},
                                       {74, 3}, {78, 1}, {80, 1}, {81, 2}, {82, 3}, {83, 4}, {84, 5}};

/** The insert slot id each display destination k shows per effect type;
    -1 for none. Type-dependent choices of destination 1 are made in code. */
constexpr std::int16_t kFxDisplay[8][FXVariant::kTypeCount] = {
    {429, 429, 20, 429, 429, 429, 429, 429, 233, 429, 429, 429, 429, 429, 429, 429, 429},
    {-1, 15, 37, 53, 111, 135, -1, -1, 205, 241, -1, 318, -1, -1, -1, 400, 418},
    {-1, 16, 38, 54, 116, 136, 154, -1, -1, 267, -1, 319, 324, 373, 386, -1, 415},
    {-1, -1, 39, 55, 118, 144, -1, -1, -1, 265, -1, 308, 326, 377, 383, -1, 419},
    {-1, -1, 40, -1, -1, 140, -1, -1, -1, -1, -1, -1, 327, 378, 385, -1, 421},
    {-1, -1, 41, -1, -1, -1, -1, -1, -1, -1, -1, -1, 334, 374, -1, -1, 422},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 376, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 382, -1, -1, -1}};

/** One voice's pan mixer given a part's stereo state (0 or 1), written only
    where it differs. */
void SetCloneStereo(PanMixer& mixer, std::uint32_t id, float stereo)
{
    if (mixer.GetParameterValue(id) != stereo)
        mixer.SetParameter(id, stereo);
}
} // namespace

Layer::Layer(std::string moduleName, std::uint32_t layerIndex)
    : ModuleContainer(std::move(moduleName), kInputCount, 2, std::make_tuple(), std::make_tuple(std::string()),
                      std::make_tuple(), std::make_tuple(std::string()), std::make_tuple(std::string("VuL")),
                      std::make_tuple(std::string("VuR"))),
      mLayerIndex(layerIndex)
{
    using dsp::fx::kExponentialMapping;
    using dsp::fx::kLinearMapping;
    AddOwnParameter(ModuleParam::InitMapped("Volume", kExponentialMapping, false, kSilentDb, 12.0f, -2.0f, 0.5f));
    AddOwnParameter(ModuleParam::InitMapped("Part1Volume", kLinearMapping, false, 0.0f, 1.0f, 1.0f, 0.5f));
    AddOwnParameter(ModuleParam::InitMapped("Part2Volume", kLinearMapping, false, 0.0f, 1.0f, 1.0f, 0.5f));
    // The audio pass re-forms the parts' volumes for the decibel law: its
    // shape is made here, so that the switch finds it without a lock.
    static_cast<void>(
        ModuleParam::InitMapped("Part1Volume", kExponentialMapping, false, kSilentDb, 0.0f, kMorphDbCurve, 0.5f));
    for (const char* paramName : {"FilterOn1", "FilterOn2", "FX_Enable"})
        AddOwnParameter(ModuleParam::InitStepped(paramName, 2, 0.0f, 1.0f));
    AddOwnParameter(ModuleParam::InitMapped("Tuning", kLinearMapping, false, -24.0f, 24.0f, 1.0f, 0.5f));
    AddOwnParameter(ModuleParam::InitStepped("Morph_Mode", 3, 0.0f, 1.0f));
    for (dsp::SmootherLPF* smoother : {&mVolume, &mPartGain[0], &mPartGain[1], &mFade})
        smoother->mTime = 0.01;
    SetParameterValue(kVolumeId, 0.0f);
    SetParameterValue(kPart1VolumeId, 0.0f);
    SetParameterValue(kPart2VolumeId, 0.0f);
}

void Layer::SetPart(std::uint32_t slot, ILayerPart* part, float** inputs, std::uint32_t inputCount)
{
    if (slot < mParts.size())
        mParts[slot] = PartSlot{part, part != nullptr ? inputs : nullptr, part != nullptr ? inputCount : 0};
    mRestFrames = 0;
}

float* Layer::VoiceBuffer(std::uint32_t set, std::uint32_t voice, std::uint32_t channel)
{
    if (mVoiceBlocks.empty())
        return nullptr;
    const std::size_t block = (static_cast<std::size_t>(set) * kVoices + voice) * 2 + channel;
    return mVoiceBlocks.data() + block * mStride;
}

float* Layer::VoiceDestination(std::uint32_t voice, std::uint32_t k) const
{
    return mMatrix != nullptr ? mMatrix->GetVoiceDestinationBuffer(voice, kFirstVoiceDestination +
                                                                              kVoiceDestinationStride * mLayerIndex + k)
                              : nullptr;
}

float* Layer::MonoDestination(std::uint32_t k) const
{
    return mMatrix != nullptr
               ? mMatrix->GetDestinationBuffer(kFirstMonoDestination + kMonoDestinationStride * mLayerIndex + k)
               : nullptr;
}

// ---------------------------------------------------------------------------
// Preparation and control

void Layer::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mFoldHoldLongest = static_cast<std::uint32_t>(std::max(0.0f, sampleRate));
    mFoldQuietLongest = static_cast<std::uint32_t>(std::ceil(dsp::CombFilter::LongestLoop(std::max(0.0f, sampleRate))));
    mStride = (maxFrames + 3u) & ~3u;
    dsp::ResizeZeroed(mPlanes, static_cast<std::size_t>(kPlaneCount) * mStride);
    mPartPlanes = {};
    dsp::ResizeZeroed(mVoiceBlocks, static_cast<std::size_t>(4) * kVoices * 2 * mStride);
    dsp::ResizeZeroed(mHeldBack, static_cast<std::size_t>(kVoices) * 2 * mStride);
    mStartDelay.fill(0);
    mHeldPending.fill(false);
    mHeardInPlace = false;
    if (mStride == 0)
    {
        dsp::AlignedFloatVector().swap(mPlanes);
        dsp::AlignedFloatVector().swap(mVoiceBlocks);
        dsp::AlignedFloatVector().swap(mHeldBack);
    }
    else
    {
        mPlanes.shrink_to_fit();
        mVoiceBlocks.shrink_to_fit();
        mHeldBack.shrink_to_fit();
    }

    mPanInputs.fill(nullptr);
    mPanOutputs.fill(nullptr);
    mFilterInputs.fill(nullptr);
    mFilterOutputs.fill(nullptr);
    const bool ready = mStride != 0;
    for (std::uint32_t v = 0; v < kVoices; ++v)
    {
        float** pan = &mPanInputs[8 * v];
        pan[4] = ready ? PlaneAt(kPart1Plane) : nullptr;
        pan[5] = ready ? PlaneAt(kPart2Plane) : nullptr;
        pan[6] = VoiceDestination(v, 7);
        pan[7] = VoiceDestination(v, 8);

        float** filter = &mFilterInputs[VCF::kInputCount * v];
        for (const FilterWire& wire : kFilterWires)
            filter[wire.input] = VoiceDestination(v, wire.k);
        filter[FilterVariant::kCombKeyboardInput] =
            mMatrix != nullptr ? mMatrix->GetVoiceSourceBuffer(v, kKeyboardSource) : nullptr;

        for (std::uint32_t channel = 0; channel < 2; ++channel)
        {
            mKillerChannels[2 * v + channel] = VoiceBuffer(3, v, channel);
            mInPlaceChannels[2 * v + channel] = VoiceBuffer(3, v, channel);
            mPartOutputs[0][2 * v + channel] = VoiceBuffer(0, v, channel);
            mPartOutputs[1][2 * v + channel] = VoiceBuffer(1, v, channel);
        }
    }
    WireInserts();
    for (dsp::SmootherLPF* smoother : {&mVolume, &mPartGain[0], &mPartGain[1], &mFade})
    {
        smoother->mSampleRate = sampleRate;
        smoother->mStepCount = 1;
        smoother->UpdateCoefficients();
    }
    Route();
}

void Layer::WireInserts()
{
    mInsertInputs.fill(nullptr);
    for (std::uint32_t slot = 0; slot < 2; ++slot)
    {
        float** block = &mInsertInputs[InsertFxs::kSlotInputs * slot];
        for (const InsertWire& wire : kInsertWires)
            block[wire.input] = MonoDestination(8 * slot + wire.k);
    }
    if (mStride != 0)
    {
        mInsertInputs[0] = PlaneAt(kMixLeft);
        mInsertInputs[1] = PlaneAt(kMixRight);
    }
}

float Layer::PartGain(float value) const
{
    if (mMorphLaw < 2)
        return std::sin(value * kLayerHalfPi);
    if (mMorphLaw == 2)
        return DecibelGain(value);
    return 0.0f;
}

void Layer::ResetImpl(bool)
{
    for (const PartSlot& slot : mParts)
        if (slot.part != nullptr)
            for (std::uint32_t v = 0; v < kVoices; ++v)
                slot.part->EndVoice(v);
    mFoldHeld.fill(0);
    mFoldWroteEqual.fill(false);
    mFoldQuiet.fill(0);
    mStartDelay.fill(0);
    mHeldPending.fill(false);
    std::fill(mHeldBack.begin(), mHeldBack.end(), 0.0f);
    for (std::uint32_t v = 0; v < kVoices; ++v)
        GetVoiceFilters().Clone(v).WatchShutSides(false);
    mVolume.Reset(DecibelGain(GetParameterValue(kVolumeId)));
    mPartGain[0].Reset(PartGain(GetParameterValue(kPart1VolumeId)));
    mPartGain[1].Reset(PartGain(GetParameterValue(kPart2VolumeId)));
    mFade.Reset(mEffectsOn ? 1.0f : 0.0f);
}

bool Layer::ControlPass(const dsp::ProcessContext& context)
{
    const std::uint32_t childTotal = GetChildParameterCount();
    const auto own = [&](std::uint32_t id) -> ModuleParam& { return mOwnParams[id - childTotal]; };
    const auto changed = [&](std::uint32_t id) { return IsOwnChanged(id - childTotal); };

    Aim(mVolume, DecibelGain(own(kVolumeId).GetModulatedValue(context, 16)));
    Aim(mPartGain[0], PartGain(own(kPart1VolumeId).GetModulatedValue(context, 17)));
    Aim(mPartGain[1], PartGain(own(kPart2VolumeId).GetModulatedValue(context, 18)));

    if (changed(kFilterOn1Id) || changed(kFilterOn2Id))
    {
        mFilterOn[0] = own(kFilterOn1Id).GetValue() > 0.5f;
        mFilterOn[1] = own(kFilterOn2Id).GetValue() > 0.5f;
        // Filters switched off run no block: where a fold waits, the count
        // of close outputs starts afresh once they run again.
        if (!mFilterOn[0] && !mFilterOn[1])
            mFoldQuiet.fill(0);
        Route();
    }
    if (changed(kFxEnableId))
    {
        const float enable = own(kFxEnableId).GetValue();
        mEffectsOn = enable > 0.5f;
        mEffectsResetPending = enable <= 0.5f;
    }
    Aim(mFade, mEffectsOn ? 1.0f : 0.0f);

    const float tuning = own(kTuningId).GetModulatedValue(context, 19);
    mRestTuning = tuning;
    for (const PartSlot& slot : mParts)
        if (slot.part != nullptr)
            slot.part->SetLayerTuning(tuning);

    if (changed(kMorphModeId))
    {
        mMorphLaw = static_cast<std::int32_t>(own(kMorphModeId).GetValue());
        ApplyMorphLaw();
    }
    return true;
}

void Layer::ApplyMorphLaw()
{
    if (mMorphLaw > 2)
        return;
    for (const std::uint32_t id : {kPart1VolumeId, kPart2VolumeId})
    {
        ModuleParam& param = mOwnParams[id - GetChildParameterCount()];
        const float position = param.GetNormalized();
        if (mMorphLaw < 2)
            param.Remap(dsp::fx::kLinearMapping, false, 0.0f, 1.0f, 1.0f, 0.5f);
        else
            param.Remap(dsp::fx::kExponentialMapping, false, kSilentDb, 0.0f, kMorphDbCurve, 0.5f);
        param.StorePosition(position);
        MarkOwnChanged(id - GetChildParameterCount());
    }
}

void Layer::Route()
{
    const bool one = mFilterOn[0];
    const bool two = mFilterOn[1];
    mMixesInPlace = false;
    if (mVoiceBlocks.empty())
        return;
    for (std::uint32_t v = 0; v < kVoices; ++v)
    {
        float* a[2] = {VoiceBuffer(0, v, 0), VoiceBuffer(0, v, 1)};
        float* b[2] = {VoiceBuffer(1, v, 0), VoiceBuffer(1, v, 1)};
        float* c[2] = {VoiceBuffer(2, v, 0), VoiceBuffer(2, v, 1)};
        float* d[2] = {VoiceBuffer(3, v, 0), VoiceBuffer(3, v, 1)};
        float* const* filterIn = nullptr;
        float* const* filterOut = nullptr;
        float* const* pan1 = a;
        float* const* pan2 = b;
        float* const* panOut = d;
        if (one && two)
        {
            filterIn = c;
            filterOut = d;
            panOut = c;
        }
        else if (one)
        {
            filterIn = a;
            filterOut = c;
            pan1 = c;
        }
        else if (two)
        {
            filterIn = b;
            filterOut = c;
            pan2 = c;
        }
        for (std::uint32_t ch = 0; ch < 2; ++ch)
        {
            mFilterInputs[VCF::kInputCount * v + ch] = filterIn != nullptr ? filterIn[ch] : nullptr;
            mFilterOutputs[2 * v + ch] = filterOut != nullptr ? filterOut[ch] : nullptr;
            mPanInputs[8 * v + ch] = pan1[ch];
            mPanInputs[8 * v + 2 + ch] = pan2[ch];
            mPanOutputs[2 * v + ch] = panOut[ch];
            // The mixer may write its sum over its first input, each group
            // of frames after reading it: with one filter the filter's
            // buffer, without one the first part's.
            mInPlaceChannels[2 * v + ch] = one != two ? c[ch] : !one ? a[ch] : d[ch];
        }
    }
    mMixesInPlace = !(one && two);
}

bool Layer::AudioPass(const dsp::ProcessContext&)
{
    return true;
}

// ---------------------------------------------------------------------------
// Rendering

std::uint32_t Layer::SelectVoices(const VoiceIndexList& active, std::uint32_t* out)
{
    // Whether a part sounds at all does not depend on the voice; a part
    // that plays no voice keeps none.
    ILayerPart* sounding[2] = {};
    for (std::uint32_t slot = 0; slot < 2; ++slot)
    {
        ILayerPart* part = mParts[slot].part;
        sounding[slot] = part != nullptr && !part->IsFullyBypassed() && !part->PlaysNoVoice() ? part : nullptr;
    }
    if (sounding[0] == nullptr && sounding[1] == nullptr)
        return 0;
    std::uint32_t count = 0;
    for (const std::uint32_t v : active)
    {
        if (v >= kVoices || count >= kVoices)
            continue;
        bool keep = false;
        for (ILayerPart* part : sounding)
            keep = keep || (part != nullptr && !part->HasVoiceEnded(v));
        if (keep)
            out[count++] = v;
    }
    return count;
}

dsp::ProcessContext Layer::PartContext(const dsp::ProcessContext& context, std::uint32_t slot)
{
    return context.WithChannels(mParts[slot].inputs, mParts[slot].inputCount, mPartOutputs[slot].data(), 2 * kVoices);
}

void Layer::PrepareVoiceChain(const dsp::ProcessContext& context, const VoiceIndexList& voices)
{
    for (std::uint32_t slot = 0; slot < 2; ++slot)
    {
        const std::uint32_t id = slot == 0 ? PanMixer::kPart1Stereo : PanMixer::kPart2Stereo;
        const float stereo = (mParts[slot].part != nullptr && mParts[slot].part->IsStereo()) ? 1.0f : 0.0f;
        if (stereo != mLastPartStereo[slot])
        {
            GetPanMixers().SetParameter(id, stereo);
            mLastPartStereo[slot] = stereo;
        }
    }
    // Each listed voice's mixer and filter take the voice's own state once
    // it rendered (`TakeVoiceStereo`), in sequential blocks as in jobs.
    const std::uint32_t frames = std::min(context.frameCount, mStride);
    FillPartGains(0, frames);
    FillPartGains(1, frames);
}

void Layer::FillPartGains(std::uint32_t slot, std::uint32_t frames)
{
    // A settled gain writes its target into every frame: a plane that holds
    // that value (to the bit) in as many frames already is left as it is.
    dsp::SmootherLPF& gain = mPartGain[slot];
    const auto value = static_cast<float>(gain.mTarget);
    SettledPlane& held = mPartPlanes[slot];
    const bool settled = IsSettled(gain);
    if (settled && held.frames >= frames && std::memcmp(&held.value, &value, sizeof(value)) == 0)
        return;
    FillGainRamp(gain, PlaneAt(slot == 0 ? kPart1Plane : kPart2Plane), frames);
    held = settled ? SettledPlane{value, frames} : SettledPlane{};
}

bool Layer::RepeatsRest(const dsp::ProcessContext& context)
{
    // The block would see what the resting one saw: its own values (no
    // change, no live modulation) and inserts that are still transparent.
    if (mRestFrames == 0 || mRestFrames != context.frameCount || resetPending || IsAnyOwnChanged())
        return false;
    for (std::uint32_t input = kVoices; input < kInputCount; ++input)
        if (context.IsInputLive(input))
            return false;
    if (mEffectsOn)
    {
        float* outputs[2] = {context.Output(0), context.Output(1)};
        return GetInsertFxs().IsTransparent(
            context.WithChannels(mInsertInputs.data(), static_cast<std::uint32_t>(mInsertInputs.size()), outputs, 2));
    }
    return true;
}

bool Layer::EndsAtRest(const dsp::ProcessContext& context)
{
    // Nothing that a block without voices runs moves any more: the mix was
    // silence, the gains and the fade sit on their targets. The meters may
    // still fall: a repeat runs them on the same silence.
    return mMixedSilence && !mEffectsResetPending && IsSettled(mVolume) && IsSettled(mFade) &&
           context.Output(0) != nullptr && context.Output(1) != nullptr;
}

void Layer::ResendRestTuning()
{
    for (const PartSlot& slot : mParts)
        if (slot.part != nullptr)
            slot.part->SetLayerTuning(mRestTuning);
}

void Layer::RepeatRest(const dsp::ProcessContext& context)
{
    // What the control pass hands on every block, and the block's output:
    // silence, as the resting block wrote it.
    ResendRestTuning();
    dsp::FinishModuleBlock(*this);
    std::fill(context.Output(0), context.Output(0) + context.frameCount, 0.0f);
    std::fill(context.Output(1), context.Output(1) + context.frameCount, 0.0f);
    // Meters resting on 0 stay there through silence; falling ones fall on.
    if (Child<4>().RestsAtZero() && Child<5>().RestsAtZero())
        return;
    float* left[1] = {context.Output(0)};
    float* right[1] = {context.Output(1)};
    dsp::RunMeterPair(Child<4>(), Child<5>(), context.WithChannels(left, 1, nullptr, 0),
                      context.WithChannels(right, 1, nullptr, 0), true);
}

bool Layer::ProcessBlock(const dsp::ProcessContext& context, const VoiceIndexList& voices)
{
    if (voices.Empty() && RepeatsRest(context))
    {
        RepeatRest(context);
        mRestedStill = Child<4>().RestsAtZero() && Child<5>().RestsAtZero();
        return true;
    }
    mRestFrames = 0;
    mRestedStill = false;
    dsp::RunModule(*this, context);
    if (!voices.Empty() && mStride != 0)
    {
        for (std::uint32_t slot = 0; slot < 2; ++slot)
            if (mParts[slot].part != nullptr)
                mParts[slot].part->ProcessVoices(PartContext(context, slot), voices);
        PrepareVoiceChain(context, voices);
        for (const std::uint32_t v : voices)
            if (v < kVoices)
                TakeVoiceStereo(v, context.frameCount, true);
        for (std::uint32_t v = 0; v < kVoices; ++v)
            mFilterInputs[VCF::kInputCount * v + VCF::kEnvelopeInput] = context.Input(v);

        // Unless both filters are on, the mixer writes its sum over its
        // first input (the filter's buffer, or without a filter the first
        // part's), which it reads first in each group of four frames: one
        // buffer pair less per voice. Only where that input was written in
        // this block (a first part to write it) and the mixer writes every
        // frame of the block (whole groups of four within the buffers);
        // otherwise its own buffers keep what it leaves unwritten, as ever.
        const bool inPlace = mMixesInPlace && (mFilterOn[0] || mFilterOn[1] || mParts[0].part != nullptr) &&
                             context.frameCount != 0 && context.frameCount <= mStride && (context.frameCount & 3u) == 0;
        float** heard = inPlace ? mInPlaceChannels.data() : mKillerChannels.data();
        mHeardInPlace = inPlace;
        const dsp::ProcessContext pan = context.WithChannels(
            mPanInputs.data(), 8 * kVoices, inPlace ? mInPlaceChannels.data() : mPanOutputs.data(), 2 * kVoices);
        const dsp::ProcessContext filter =
            context.WithChannels(mFilterInputs.data(), VCF::kInputCount * kVoices, mFilterOutputs.data(), 2 * kVoices);
        if (mFilterOn[0] == mFilterOn[1])
        {
            GetPanMixers().ProcessVoices(pan, voices.Size(), voices.voices);
            if (mFilterOn[0])
            {
                for (const std::uint32_t v : voices)
                    if (v < kVoices)
                        TakeMixedStereo(v, context.frameCount);
                RunVoiceFilters(filter, voices);
            }
        }
        else
        {
            RunVoiceFilters(filter, voices);
            GetPanMixers().ProcessVoices(pan, voices.Size(), voices.voices);
        }
        GetVoiceKillers().ProcessVoices(context.WithChannels(heard, 2 * kVoices, heard, 2 * kVoices), voices.Size(),
                                        voices.voices);
    }
    MixVoices(context, voices);
    UpdateMeters(context);
    // A block without voices that leaves everything at rest repeats itself
    // while nothing it reads changes: those blocks only write its silence.
    if (voices.Empty() && EndsAtRest(context))
        mRestFrames = context.frameCount;
    return true;
}

bool Layer::RenderModuleJob(const dsp::ProcessContext& context, const VoiceIndexList& voices)
{
    mRestFrames = 0;
    mRestedStill = false;
    if (!ControlPass(context) || numInputs < context.inputCount || numOutputs < context.outputCount)
        return false;
    AudioPass(context);
    // The voices' jobs write the mixer's own buffers.
    mHeardInPlace = false;
    if (voices.Empty() || mStride == 0)
        return true;
    for (std::uint32_t slot = 0; slot < 2; ++slot)
        if (mParts[slot].part != nullptr)
            mParts[slot].part->PrepareVoices(PartContext(context, slot), voices);
    PrepareVoiceChain(context, voices);
    return true;
}

void Layer::TakeVoiceStereo(std::uint32_t voice, std::uint32_t frames, bool partsRendered)
{
    // A voice's own state, since in jobs other voices may still be
    // rendering. Where the part is stereo and this voice mono, its right
    // channel is a copy of its left: mixed as mono it gives the bits the
    // stereo mix gives.
    PanMixer& mixer = GetPanMixers().Clone(voice);
    for (std::uint32_t slot = 0; slot < 2; ++slot)
    {
        const std::uint32_t id = slot == 0 ? PanMixer::kPart1Stereo : PanMixer::kPart2Stereo;
        ILayerPart* part = mParts[slot].part;
        // A part mono as a whole after the render has no stereo voice.
        const bool asked = part != nullptr && (!partsRendered || mLastPartStereo[slot] != 0.0f);
        SetCloneStereo(mixer, id, (asked && part->IsVoiceStereo(voice)) ? 1.0f : 0.0f);
    }
    // A filter before the mixer takes the mixer's state as it stands
    // (stereo wherever a part of its is) and folds at once: a mixer told
    // mono reads no right input from this block on. One after it takes
    // what the mixer wrote (`TakeMixedStereo`).
    if (mFilterOn[0] != mFilterOn[1])
        SetFilterStereo(voice, mixer.IsStereo(), frames, false);
}

void Layer::TakeMixedStereo(std::uint32_t voice, std::uint32_t frames)
{
    SetFilterStereo(voice, GetPanMixers().Clone(voice).WroteStereo(), frames, true);
}

void Layer::SetFilterStereo(std::uint32_t voice, bool stereo, std::uint32_t frames, bool hold)
{
    VCF& filter = GetVoiceFilters().Clone(voice);
    std::uint32_t& held = mFoldHeld[voice];
    if (hold && !stereo && filter.GetParameterValue(VCF::kIsStereoId) > 0.5f)
    {
        // Told mono while stereo: the inputs are equal from here on and the
        // channels' states converge; the fold waits for them.
        FilterVariant& variant = filter.Variant();
        const bool equal =
            (mFoldWroteEqual[voice] && variant.EqualOutputsMeanStatesMet()) || variant.ChannelStatesEqual();
        // Past the longest hold a tail may still sound apart: the fold
        // waits until the outputs have been close for long enough.
        if (!equal && (held < mFoldHoldLongest || mFoldQuiet[voice] < mFoldQuietLongest))
        {
            if (held == 0)
                mFoldQuiet[voice] = 0;
            held = std::max<std::uint32_t>(std::min(held + std::max<std::uint32_t>(frames, 1), mFoldHoldLongest), 1);
            // A volume shut to silence hides the outputs: the filter
            // compares them itself before it silences them.
            filter.WatchShutSides(true, kFoldQuietLevel);
            return;
        }
    }
    if (held != 0)
    {
        held = 0;
        filter.WatchShutSides(false);
    }
    mFoldWroteEqual[voice] = false;
    const float value = stereo ? 1.0f : 0.0f;
    if (filter.GetParameterValue(VCF::kIsStereoId) != value)
        filter.SetParameter(VCF::kIsStereoId, value);
}

void Layer::CompareFilterOutputs(std::uint32_t voice, std::uint32_t frames)
{
    const float* left = mFilterOutputs[2 * voice];
    const float* right = mFilterOutputs[2 * voice + 1];
    // The outputs are compared in the filter's own scale, before its volume.
    // A volume shut to silence hides how far apart the two sides are: the
    // filter compared them before it wrote the silence (a ramp closing onto
    // silence compared nothing). Both judge alike, through CompareSides;
    // before the hold's end only equal outputs count.
    const VCF& filter = GetVoiceFilters().Clone(voice);
    const float gain = filter.LeastGain();
    const bool pastHold = mFoldHeld[voice] >= mFoldHoldLongest;
    VCF::ShutSides sides = VCF::ShutSides::kUnseen;
    if (left != nullptr && right != nullptr)
        sides = gain > 0.0f ? VCF::CompareSides(left, right, frames, pastHold ? kFoldQuietLevel * gain : -1.0f)
                            : filter.LastShutSides();
    mFoldWroteEqual[voice] = sides == VCF::ShutSides::kEqual;
    if (!pastHold)
        return;
    std::uint32_t& quiet = mFoldQuiet[voice];
    const bool close = sides == VCF::ShutSides::kEqual || sides == VCF::ShutSides::kClose;
    quiet = close ? std::min(quiet + frames, mFoldQuietLongest) : 0;
}

void Layer::RunPanMixer(const dsp::ProcessContext& context, std::uint32_t voice)
{
    dsp::RunModule(GetPanMixers().Clone(voice),
                   context.WithChannels(&mPanInputs[8 * voice], 8, &mPanOutputs[2 * voice], 2));
}

void Layer::RunVoiceFilter(const dsp::ProcessContext& context, std::uint32_t voice)
{
    dsp::RunModule(GetVoiceFilters().Clone(voice),
                   context.WithChannels(&mFilterInputs[VCF::kInputCount * voice], VCF::kInputCount,
                                        &mFilterOutputs[2 * voice], 2));
    TakeFilterOutputs(voice, context.frameCount);
}

void Layer::RunVoiceFilters(const dsp::ProcessContext& context, const VoiceIndexList& voices)
{
    mSideBySide.Open();
    for (const std::uint32_t v : voices)
        if (v < kVoices)
            GetVoiceFilters().Clone(v).ShareRecursions(&mSideBySide);
    GetVoiceFilters().ProcessVoices(context, voices.Size(), voices.voices);
    mSideBySide.Flush();
    for (const std::uint32_t v : voices)
        if (v < kVoices)
        {
            GetVoiceFilters().Clone(v).ShareRecursions(nullptr);
            TakeFilterOutputs(v, context.frameCount);
        }
}

void Layer::RunVoiceKiller(const dsp::ProcessContext& context, std::uint32_t voice)
{
    dsp::RunModule(GetVoiceKillers().Clone(voice),
                   context.WithChannels(&mKillerChannels[2 * voice], 2, &mKillerChannels[2 * voice], 2));
}

bool Layer::RenderVoiceJob(const dsp::ProcessContext& context, std::uint32_t voice)
{
    if (voice >= kVoices || mStride == 0)
        return true;
    for (std::uint32_t slot = 0; slot < 2; ++slot)
        if (mParts[slot].part != nullptr)
            mParts[slot].part->RenderOneVoice(PartContext(context, slot), voice);
    TakeVoiceStereo(voice, context.frameCount, false);
    mFilterInputs[VCF::kInputCount * voice + VCF::kEnvelopeInput] = context.Input(voice);
    if (mFilterOn[0] == mFilterOn[1])
    {
        RunPanMixer(context, voice);
        if (mFilterOn[0])
        {
            TakeMixedStereo(voice, context.frameCount);
            RunVoiceFilter(context, voice);
        }
    }
    else
    {
        RunVoiceFilter(context, voice);
        RunPanMixer(context, voice);
    }
    RunVoiceKiller(context, voice);
    return true;
}

bool Layer::FinishParallelBlock(const dsp::ProcessContext& context, const VoiceIndexList& voices, bool meters)
{
    MixVoices(context, voices);
    if (meters)
        UpdateMeters(context);
    for (dsp::Module* cloner :
         {static_cast<dsp::Module*>(&GetPanMixers()), static_cast<dsp::Module*>(&GetVoiceFilters()),
          static_cast<dsp::Module*>(&GetVoiceKillers())})
    {
        cloner->resetPending = false;
        cloner->ClearChanged(false);
    }
    for (const PartSlot& slot : mParts)
        if (slot.part != nullptr)
            slot.part->ClearChangedFlags();
    resetPending = false;
    ClearChanged(false);
    return true;
}

bool Layer::MixVoices(const dsp::ProcessContext& context, const VoiceIndexList& voices)
{
    float* outLeft = context.Output(0);
    float* outRight = context.Output(1);
    mMixedSilence = false;
    if (mStride == 0 || outLeft == nullptr || outRight == nullptr)
        return true;
    const std::uint32_t frames = std::min(context.frameCount, mStride);
    // Without effects and with their fade at rest, the voices are summed
    // straight into the outputs.
    const bool direct = !mEffectsOn && IsSettled(mFade);
    float* mixLeft = direct ? outLeft : PlaneAt(kMixLeft);
    float* mixRight = direct ? outRight : PlaneAt(kMixRight);
    // The first voice is added to silence as it is written (0 + x), the
    // others to the sum.
    bool summed = false;
    for (const std::uint32_t v : voices)
    {
        if (v >= kVoices)
            continue;
        const float* left = Heard()[2 * v];
        const float* right = Heard()[2 * v + 1];
        if (mStartDelay[v] != 0)
        {
            DelayVoice(v, frames);
            left = PlaneAt(kLateLeft);
            right = PlaneAt(kLateRight);
        }
        if (summed)
            for (std::uint32_t i = 0; i < frames; ++i)
            {
                mixLeft[i] += left[i] * kVoiceSumGain;
                mixRight[i] += right[i] * kVoiceSumGain;
            }
        else
            for (std::uint32_t i = 0; i < frames; ++i)
            {
                mixLeft[i] = 0.0f + left[i] * kVoiceSumGain;
                mixRight[i] = 0.0f + right[i] * kVoiceSumGain;
            }
        summed = true;
    }
    if (FlushEndedVoices(voices, frames, mixLeft, mixRight, summed))
        summed = true;
    if (!summed)
    {
        std::fill(mixLeft, mixLeft + frames, 0.0f);
        std::fill(mixRight, mixRight + frames, 0.0f);
    }

    // A settled fade's ramp would only repeat its value: the direct sum needs none.
    // Silence in, through no effect and a finite fade: +0 out, whatever the
    // settled volume (at least 0) makes of it.
    bool silentPath = false;
    float* fade = PlaneAt(kFadePlane);
    if (!direct)
        FillGainRamp(mFade, fade, frames);
    if (!mEffectsOn && IsSettled(mFade))
    {
        if (!direct)
        {
            std::memcpy(outLeft, mixLeft, sizeof(float) * frames);
            std::memcpy(outRight, mixRight, sizeof(float) * frames);
        }
        if (mEffectsResetPending)
        {
            GetInsertFxs().Reset(false);
            mEffectsResetPending = false;
        }
        silentPath = true;
    }
    else
    {
        float* outputs[2] = {outLeft, outRight};
        const dsp::ProcessContext inserts =
            context.WithChannels(mInsertInputs.data(), static_cast<std::uint32_t>(mInsertInputs.size()), outputs, 2);
        if (context.frameCount <= mStride && GetInsertFxs().IsTransparent(inserts))
        {
            // Slots without an effect hand their input on as it is.
            std::memmove(outLeft, inserts.Input(0), sizeof(float) * frames);
            std::memmove(outRight, inserts.Input(1), sizeof(float) * frames);
            silentPath = true;
        }
        else if (!dsp::RunModule(GetInsertFxs(), inserts))
        {
            // Effects that produced nothing contribute silence, never an old block.
            std::fill(outLeft, outLeft + frames, 0.0f);
            std::fill(outRight, outRight + frames, 0.0f);
        }
        for (std::uint32_t i = 0; i < frames; ++i)
        {
            outLeft[i] = mixLeft[i] + (outLeft[i] - mixLeft[i]) * fade[i];
            outRight[i] = mixRight[i] + (outRight[i] - mixRight[i]) * fade[i];
        }
    }

    if (IsSettled(mVolume))
    {
        const auto g = static_cast<float>(mVolume.mCurrent);
        mMixedSilence = !summed && silentPath && context.frameCount <= mStride && g >= 0.0f;
        if (g == 1.0f)
            return true;
        for (std::uint32_t i = 0; i < frames; ++i)
        {
            outLeft[i] = g == 0.0f ? 0.0f : outLeft[i] * g;
            outRight[i] = g == 0.0f ? 0.0f : outRight[i] * g;
        }
        return true;
    }
    float* volume = PlaneAt(kVolumePlane);
    FillGainRamp(mVolume, volume, frames);
    MultiplyByGains(outLeft, volume, frames);
    MultiplyByGains(outRight, volume, frames);
    return true;
}

void Layer::StartVoiceAt(std::uint32_t voice, std::uint32_t frame)
{
    if (voice >= kVoices || mStride == 0)
        return;
    mStartDelay[voice] = std::min(frame, mStride - 1);
    mHeldPending[voice] = false;
    std::fill(HeldBackFrames(voice, 0), HeldBackFrames(voice, 0) + 2 * static_cast<std::size_t>(mStride), 0.0f);
}

void Layer::DelayVoice(std::uint32_t voice, std::uint32_t frames)
{
    // The voice renders on from where it was; what is heard of it is its rendering of
    // `delay` frames before. The held frames come first, the block's last `delay` frames
    // are held for the next block.
    const std::uint32_t delay = mStartDelay[voice];
    mHeldPending[voice] = true;
    for (std::uint32_t channel = 0; channel < 2; ++channel)
    {
        const float* rendered = Heard()[2 * voice + channel];
        float* held = HeldBackFrames(voice, channel);
        float* heard = PlaneAt(channel == 0 ? kLateLeft : kLateRight);
        if (frames >= delay)
        {
            std::copy(held, held + delay, heard);
            std::copy(rendered, rendered + (frames - delay), heard + delay);
            std::copy(rendered + (frames - delay), rendered + frames, held);
        }
        else
        {
            std::copy(held, held + frames, heard);
            std::copy(held + frames, held + delay, held);
            std::copy(rendered, rendered + frames, held + (delay - frames));
        }
    }
}

bool Layer::FlushEndedVoices(const VoiceIndexList& voices, std::uint32_t frames, float* mixLeft, float* mixRight,
                             bool summed)
{
    // Mostly no voice holds frames back: sixteen flags read as two words.
    static_assert(sizeof(mHeldPending) == 2 * sizeof(std::uint64_t));
    std::uint64_t pending[2];
    std::memcpy(pending, mHeldPending.data(), sizeof pending);
    if ((pending[0] | pending[1]) == 0)
        return false;
    bool added = false;
    for (std::uint32_t v = 0; v < kVoices; ++v)
    {
        if (!mHeldPending[v] || std::find(voices.begin(), voices.end(), v) != voices.end())
            continue;
        // The voice has ended: its last frames are heard now, after which it holds none.
        const std::uint32_t delay = mStartDelay[v];
        const std::uint32_t count = std::min(delay, frames);
        if (!summed && !added)
        {
            std::fill(mixLeft, mixLeft + frames, 0.0f);
            std::fill(mixRight, mixRight + frames, 0.0f);
        }
        added = true;
        float* held[2] = {HeldBackFrames(v, 0), HeldBackFrames(v, 1)};
        float* mix[2] = {mixLeft, mixRight};
        for (std::uint32_t channel = 0; channel < 2; ++channel)
        {
            for (std::uint32_t i = 0; i < count; ++i)
                mix[channel][i] += held[channel][i] * kVoiceSumGain;
            std::copy(held[channel] + count, held[channel] + delay, held[channel]);
        }
        mStartDelay[v] = delay - count;
        mHeldPending[v] = mStartDelay[v] != 0;
    }
    return added;
}

bool Layer::UpdateMeters(const dsp::ProcessContext& context)
{
    float* left[1] = {context.Output(0)};
    float* right[1] = {context.Output(1)};
    dsp::RunMeterPair(Child<4>(), Child<5>(), context.WithChannels(left, 1, nullptr, 0),
                      context.WithChannels(right, 1, nullptr, 0));
    return true;
}

// ---------------------------------------------------------------------------
// Queries

bool Layer::IsVoiceFinished(std::uint32_t voice)
{
    if (voice >= kVoices)
        return true;
    if (GetVoiceKillers().Clone(voice).GetParameterValue(engine::VoiceKiller::kState) == 2.0f)
        return true;
    const PartSlot& first = mParts[0];
    if (first.part != nullptr && !first.part->IsDoneWithVoice(voice))
        return false;
    const PartSlot& second = mParts[1];
    return second.part == nullptr || second.part->IsDoneWithVoice(voice);
}

float Layer::GetVoiceDestinationPosition(std::uint32_t k)
{
    VCF& filter = GetVoiceFilters().Clone(0);
    FilterVariant& variant = filter.Variant();
    const std::uint64_t type = variant.PeekInEffect();
    const auto variantPosition = [&](std::uint32_t id) { return variant.GetParameter(id); };
    switch (k)
    {
    case 0:
        return variantPosition(type == FilterVariant::kCombType      ? FilterVariant::kCombFreqInternalId
                               : type == FilterVariant::kFormantType ? FilterVariant::kFormantShiftInternalId
                                                                     : FilterVariant::kCutoffId);
    case 1:
    {
        constexpr std::uint32_t kResonanceByType[FilterVariant::kTypeCount] = {
            FilterVariant::kResonanceId, FilterVariant::kResonanceId,    FilterVariant::kWidthInternalId,
            FilterVariant::kCombGain,    FilterVariant::kPhaserFeedback, FilterVariant::kFormantQ};
        return type < FilterVariant::kTypeCount ? variantPosition(kResonanceByType[type]) : 0.0f;
    }
    case 2:
        return type == FilterVariant::kCombType      ? variantPosition(FilterVariant::kCombKbdAmount)
               : type == FilterVariant::kFormantType ? variantPosition(FilterVariant::kFormantVowel)
                                                     : 0.0f;
    case 3:
        return type == FilterVariant::kCombType ? variantPosition(FilterVariant::kCombDampingFreq) : 0.0f;
    case 4:
        return type == FilterVariant::kCombType ? variantPosition(FilterVariant::kCombAllPassFreq) : 0.0f;
    case 5:
        return GetVoiceFilters().GetParameter(VCF::kEnvelopeAmountId);
    case 6:
        return GetVoiceFilters().GetParameter(VCF::kVolumeId);
    case 7:
        return GetPanMixers().GetParameter(PanMixer::kPart1Pan);
    case 8:
        return GetPanMixers().GetParameter(PanMixer::kPart2Pan);
    case 11:
        return GetParameter(kTuningId);
    default:
        return 0.0f;
    }
}

float Layer::GetFxDestinationPosition(std::uint32_t u)
{
    if (u == 16)
        return GetParameter(kVolumeId);
    if (u >= 16)
        return 0.0f;
    FXVariant& slot = GetInsertFxs().Slot(u / 8);
    const std::uint32_t k = u % 8;
    const std::uint64_t type = slot.PeekInEffect();
    if (type >= FXVariant::kTypeCount)
        return 0.0f;
    std::int32_t id = kFxDisplay[k][type];
    if (k == 1)
    {
        switch (type)
        {
        case FXVariant::kChorus:
            id = slot.GetParameterValue(159) >= 0.5f ? 161 : 153;
            break;
        case FXVariant::kDelay:
            id = slot.GetParameter(331) != 0.0f ? 333 : 323;
            break;
        case FXVariant::kOctaver:
            id = slot.GetParameter(379) != 0.0f ? 372 : 371;
            break;
        case FXVariant::kTapeEcho:
        {
            // The echo's delay-time type is 0 while its time runs free.
            const std::uint32_t timeType =
                FXVariant::kFirstIds[FXVariant::kTapeEcho] + dsp::SpaceEchoLite::kDelayTimeType;
            id = slot.GetParameterValue(timeType) != 0.0f ? 389 : 384;
            break;
        }
        default:
            break;
        }
    }
    return id >= 0 ? slot.GetParameter(static_cast<std::uint32_t>(id)) : 0.0f;
}
} // namespace Quilvane::Processor
