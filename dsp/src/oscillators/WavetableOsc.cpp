#include "oscillators/WavetableOsc.h"

#include "DspMath.h"
#include "oscillators/OscillatorSupport.h"
#include "oscillators/WavetableOutputs.h"
#include "oscillators/WavetablePhases.h"
#include "oscillators/WavetableReads.h"
#include "dsp/WavetableShapes.h"
#include "framework/ModuleModel.h"
#include "framework/UnitModule.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

namespace Quilvane::dsp
{
namespace
{
const std::vector<std::string>& WavetableParameterNames()
{
    static const std::vector<std::string> names = {"Freq",
                                                   "Coarse",
                                                   "Quantize",
                                                   "Scale",
                                                   "Fine",
                                                   "FrameIndex",
                                                   "Morph",
                                                   "ModOscWf",
                                                   "ModOscTuningMode",
                                                   "ModOscCoarse",
                                                   "ModOscFreq",
                                                   "ModOscFine",
                                                   "ModOscRatio",
                                                   "FreqCoeff",
                                                   "FMAmount",
                                                   "RMAmount",
                                                   "ModType",
                                                   "Phase",
                                                   "PMAmount",
                                                   "PhaseTransform",
                                                   "PhaseDist",
                                                   "PDAmount",
                                                   "Fold",
                                                   "FoldAmount",
                                                   "FoldSourceIndex",
                                                   "Sync",
                                                   "MainVolume",
                                                   "ModOscVolume",
                                                   "MasterTuneFactor",
                                                   "KeyTrack",
                                                   "IsStereo",
                                                   "CrossModConnected",
                                                   "DoubleCrossModConnected"};
    return names;
}

/** The own parameters' records, made once per process (every voice's
    oscillator copies them). */
const std::vector<ModuleParam>& WavetableOwnRecords()
{
    static const std::vector<ModuleParam> records = SharedContinuousRecords(WavetableParameterNames());
    return records;
}

constexpr std::uint32_t kWtLinearMapping = 1;
constexpr std::uint32_t kWtExponentialMapping = 4;
constexpr float kWtMinFrequency = 0.01f;
constexpr float kWtMaxFrequency = 40000.0f;
constexpr float kTableSize = 2048.0f;
constexpr std::uint32_t kTableMask = kWavetableFrameSize - 1;
/** 10^(3/20) - 1: ring modulation at full depth gains 3 dB. */
constexpr float kRingBoost = 0.41253754f;
/** +6 dB: the limit of the ring-modulated signal under double cross-modulation. */
constexpr float kDoubleCrossLimit = 1.9952623f;

using wavetablephases::WrapPhase;

/** The constant phase-transform and fold tables, shared read-only by every
    oscillator and by the editor's wavetable views. */
const WavetableShapes::Detail::Tables& Shapes()
{
    return WavetableShapes::Detail::Shared();
}

/** A linear read of a 2049-entry shape table at x in [0, 2048]. */
inline float ReadShape(const float* table, float x)
{
    std::int32_t j = static_cast<std::int32_t>(x);
    j = std::clamp<std::int32_t>(j, 0, 2047);
    return table[j] + (table[j + 1] - table[j]) * (x - float(j));
}

/** Copies n floats of `from` into the rows of buffers first+1 .. first+count-1. */
void CopyToRows(float* base, std::uint32_t rowLength, std::uint32_t first, std::uint32_t count, std::uint32_t n)
{
    const float* source = base + first * rowLength;
    for (std::uint32_t r = 1; r < count; ++r)
        std::copy(source, source + n, base + (first + r) * rowLength);
}
} // namespace

const float* WTOsc::PhaseTransformTable(std::uint32_t t)
{
    return WavetableShapes::PhaseTransformTable(t);
}

const float* WTOsc::FoldTable(std::uint32_t g)
{
    return WavetableShapes::FoldTable(g);
}

WTOsc::WTOsc(std::uint32_t seed)
    : OscUnisonContainer("WTOsc", kNumInputs, 3, WavetableOwnRecords(), kMaxVoices),
      mModOscs(CopiesOf(ProcessModel([] {
                            ModOsc osc("ModOsc");
                            osc.SetParamMapping(ModOsc::kFinetune, kWtLinearMapping, false, -1.0f, 1.0f, 1.0f, 0.5f);
                            osc.SetParamStepped(ModOsc::kSemitone, 73, -36.0f, 1.0f);
                            osc.FreezeRecordsForCopiesThatWrite();
                            return osc;
                        }),
                        std::make_index_sequence<kMaxVoices>{}, ModOsc::CopyWithOwnNoise)),
      mDistortion(0.005f), mDistortionMod(0.05f)
{
    SetRandomSeed(seed != 0 ? seed : ClockSeed());
    // The frame list never grows past the largest table: no allocation when
    // a table is handed over between blocks.
    mFrames.reserve(kMaxWavetableFrames);
    (void)Shapes();

    const std::pair<SmootherInterpLPF*, double> interpolating[] = {
        {&mMainGain, 0.01}, {&mModGain, 0.01},       {&mPMSmoother, 0.005},  {&mFoldSmoother, 0.005},
        {&mFoldMod, 0.01},  {&mFrameSmoother, 0.02}, {&mRingSmoother, 0.001}};
    for (const auto& [smoother, time] : interpolating)
    {
        smoother->mTime = time;
        smoother->mStepCount = 1;
        smoother->SetInterpolationLength(1);
    }
    mPhaseSmoother.mTime = 0.12;
    for (SmootherSRL* s : {&mDistortion, &mDistortionMod})
    {
        s->mDistance = 1.0f;
        s->mStepCount = 1;
    }

    SetParamMapping(OwnPosition(kFine), kWtLinearMapping, false, -1.0f, 1.0f, 1.0f, 0.5f);
    SetParamStepped(OwnPosition(kMorph), 2, 0.0f, 1.0f);
    SetParamStepped(OwnPosition(kModOscTuningMode), 4, 0.0f, 1.0f);
    SetParamStepped(OwnPosition(kFoldSourceIndex), 3, 0.0f, 1.0f);
    SetParamStepped(OwnPosition(kModType), 3, 0.0f, 1.0f);
    SetParamMapping(OwnPosition(kFreq), kWtLinearMapping, false, kWtMinFrequency, kWtMaxFrequency, 1.0f, 0.5f);
    SetParamMapping(OwnPosition(kPhase), kWtLinearMapping, false, 0.0f, 2048.0f, 1.0f, 0.5f);
    SetParamStepped(OwnPosition(kSync), 4, 0.0f, 1.0f);
    SetParamStepped(OwnPosition(kScale), 4096, 0.0f, 1.0f);
    SetParamStepped(OwnPosition(kPhaseTransform), 7, 0.0f, 1.0f);
    SetParamMapping(OwnPosition(kMasterTuneFactor), kWtLinearMapping, false, 0.0f, 2.0f, 1.0f, 0.5f);
    SetParameterValue(OwnPosition(kMasterTuneFactor), 1.0f);
    SetParamStepped(OwnPosition(kModOscWf), 10, 0.0f, 1.0f);
    SetParamMapping(OwnPosition(kModOscFreq), kWtExponentialMapping, false, 20.0f, 20000.0f, 4.85547f, 0.5f);
    SetParamMapping(OwnPosition(kModOscFine), kWtLinearMapping, false, -1.0f, 1.0f, 1.0f, 0.5f);
    SetParamStepped(OwnPosition(kModOscRatio), std::uint32_t(ModOsc::kRatioCount), 0.0f, 1.0f);
    SetParamMapping(OwnPosition(kRMAmount), kWtExponentialMapping, false, 0.0f, 1.0f, 1.0f, 0.5f);
    BuildScaleTable(0);
}

void WTOsc::SetRandomSeed(std::uint32_t seed)
{
    mRandom = seed != 0 ? seed : 0x9E3779B9u;
}

std::uint32_t WTOsc::NextRandom()
{
    mRandom ^= mRandom << 13;
    mRandom ^= mRandom >> 17;
    mRandom ^= mRandom << 5;
    return mRandom;
}

void WTOsc::SetWavetable(const MipMapFrame* first, const MipMapFrame* last)
{
    const std::size_t count =
        first != nullptr && last > first ? std::min<std::size_t>(std::size_t(last - first), kMaxWavetableFrames) : 0;
    mTable = count != 0 ? first : nullptr;
    mFrames.resize(count);
    for (std::size_t f = 0; f < count; ++f)
        mFrames[f] = first[f].Level(0);
    mTableChanged = true;
}

void WTOsc::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    for (ModOsc& part : mModOscs)
        part.Prepare(maxFrames, sampleRate);
    mStep = sampleRate > 0.0f ? 1024.0f / sampleRate : 0.0f;

    mBufferLength = maxFrames == 0 ? 0 : ((maxFrames - 1) & ~3u) + 4;
    mDoubledLength = maxFrames == 0 ? 0 : ((2 * maxFrames - 1) & ~3u) + 4;
    ResizeFresh(mScratch, std::size_t(kBufferCount) * mBufferLength);
    ResizeZeroed(mDoubled, std::size_t(4) * mDoubledLength);
    ResizeZeroed(mVoicePhases, std::size_t(kMaxVoices) * mDoubledLength);

    const std::uint32_t block = std::max<std::uint32_t>(maxFrames, 1);
    for (SmootherInterpLPF* s :
         {&mMainGain, &mModGain, &mPMSmoother, &mFoldSmoother, &mFoldMod, &mFrameSmoother, &mRingSmoother})
    {
        s->mSampleRate = sampleRate;
        s->UpdateCoefficients();
        s->SetInterpolationLength(block);
    }
    mPhaseSmoother.mSampleRate = sampleRate;
    mPhaseSmoother.UpdateCoefficients();
    for (SmootherSRL* s : {&mDistortion, &mDistortionMod})
    {
        s->mSampleRate = sampleRate;
        s->UpdateCoefficients();
    }

    const ModuleParam& fold = GetOwnParam(kFold);
    mFoldOffset = std::max(fold.Low(), fold.High());
    const ModuleParam& main = GetOwnParam(kMainVolume);
    const ModuleParam& mod = GetOwnParam(kModOscVolume);
    mMainFloor = DecibelsToGain(std::min(main.Low(), main.High()));
    mModFloor = DecibelsToGain(std::min(mod.Low(), mod.High()));
}

void WTOsc::ResetImpl(bool hard)
{
    mPhases[0] = 0.0f;
    mPhases[8] = OwnValue(kSync) == float(kSyncRandomStart) ? 2047.0f * float(NextRandom()) * 0x1p-32f : 0.0f;
    mSyncMasterPhases[0] = 0.0f;
    for (std::uint32_t v = 1; v < kMaxVoices; ++v)
    {
        const float start = 2048.0f * UnisonStartPhase(v);
        mPhases[v] = start;
        mPhases[8 + v] = start;
        mSyncMasterPhases[v] = start;
    }
    mLeftState = wavetableoutputs::DecimatorState{};
    mRightState = wavetableoutputs::DecimatorState{};

    mDistortion.Reset(OwnPositionOf(kPhaseDist));
    mDistortionMod.Reset(OwnValue(kPDAmount));
    mRingSmoother.Reset(OwnValue(kRMAmount));

    for (std::uint32_t v = 0; v < kMaxVoices; ++v)
    {
        if (v != 0)
            mModOscs[v].SetStartPhase(UnisonStartPhase(v));
        mModOscs[v].Reset(hard);
    }
    mSyncPending.fill(0);
}

void WTOsc::ComputeBaseFrequency()
{
    mKeyTrack = OwnSwitch(kKeyTrack);
    mMasterTune = OwnValue(kMasterTuneFactor);
    const float key = mKeyTrack ? OwnValue(kFreq) : kUntrackedFrequency;
    mBaseFrequency = key * mMasterTune * std::exp2((OwnValue(kCoarse) + OwnValue(kFine)) / 12.0f);
    mSyncMasterIncrement = 2.0f * mBaseFrequency * mStep;
}

void WTOsc::BuildScaleTable(std::int32_t mask)
{
    // Anything but a 12-bit mask with a note in it means the root alone;
    // the root is always a member.
    if (mask <= 0 || mask > 4095)
        mask = 1;
    mask |= 1;
    for (std::int32_t c = 0; c < 12; ++c)
    {
        std::int32_t entry = 0;
        for (std::int32_t d = 0; d < 12; ++d)
        {
            // Downwards first: the upward member wins only when strictly nearer.
            const std::int32_t down = (c - d + 12) % 12;
            const std::int32_t up = (c + d) % 12;
            if ((mask >> down) & 1)
            {
                entry = down;
                break;
            }
            if ((mask >> up) & 1)
            {
                entry = up;
                break;
            }
        }
        mScaleTable[c] = entry;
    }
}

std::int32_t WTOsc::QuantizeSemitones(std::int32_t q) const
{
    if (q >= 0)
        return q - q % 12 + mScaleTable[q % 12];
    const std::int32_t a = -q;
    return -12 * ((a - 1) / 12) - 12 + mScaleTable[(12 - a % 12) % 12];
}

bool WTOsc::ControlPass(const ProcessContext&)
{
    if (!IsAnyOwnChanged())
        return true;
    const auto changed = [this](std::uint32_t p) { return IsOwnChanged(p); };

    if (changed(kFreq) || changed(kCoarse) || changed(kFine) || changed(kMasterTuneFactor) || changed(kKeyTrack))
        ComputeBaseFrequency();
    if (changed(kModType))
        mModType = static_cast<std::int32_t>(OwnValue(kModType));
    if (changed(kModOscWf))
        for (ModOsc& part : mModOscs)
            part.SetParameter(ModOsc::kWaveform, OwnPositionOf(kModOscWf));
    if (changed(kModOscTuningMode))
    {
        mTuningMode = static_cast<std::int32_t>(OwnValue(kModOscTuningMode));
        // Fixed-frequency and ratio tuning play the modulators without
        // their own semitone offset.
        const float semitone = mTuningMode >= 2 ? 0.5f : OwnPositionOf(kModOscCoarse);
        for (ModOsc& part : mModOscs)
            part.SetParameter(ModOsc::kSemitone, semitone);
    }
    if (changed(kModOscCoarse) && mTuningMode < 2)
        for (ModOsc& part : mModOscs)
            part.SetParameter(ModOsc::kSemitone, OwnPositionOf(kModOscCoarse));
    if (changed(kModOscFine))
        for (ModOsc& part : mModOscs)
            part.SetParameter(ModOsc::kFinetune, OwnPositionOf(kModOscFine));
    if (changed(kMorph))
        mMorph = OwnValue(kMorph) > 0.5f;
    if (changed(kPhaseTransform))
    {
        mPhaseTransform = static_cast<std::int32_t>(OwnValue(kPhaseTransform));
        if (mPhaseTransform > 0)
            mTransformIndex = mPhaseTransform - 1;
    }
    if (changed(kFoldSourceIndex))
        mFoldSource = std::clamp(static_cast<std::int32_t>(OwnValue(kFoldSourceIndex)), 0, 2);
    if (changed(kSync))
    {
        mSyncMode = static_cast<std::int32_t>(OwnValue(kSync));
        const float master = mSyncMode == kSyncToModOsc ? 1.0f : 0.0f;
        for (ModOsc& part : mModOscs)
            part.SetParameter(ModOsc::kHardSyncMaster, master);
    }
    if (changed(kQuantize))
        mQuantize = OwnSwitch(kQuantize);
    if (changed(kScale))
        BuildScaleTable(static_cast<std::int32_t>(OwnValue(kScale)));
    if (changed(kCrossModConnected))
        mCrossMod = OwnSwitch(kCrossModConnected);
    if (changed(kDoubleCrossModConnected))
        mDoubleCrossMod = OwnSwitch(kDoubleCrossModConnected);
    return true;
}

float WTOsc::AddedPosition(const ProcessContext& context, std::uint32_t p, std::uint32_t input)
{
    const float m = context.IsInputLive(input) ? context.inputs[input][0] : 0.0f;
    return std::clamp(OwnPositionOf(p) + m, 0.0f, 1.0f);
}

float WTOsc::Modulated(const ProcessContext& context, std::uint32_t p, std::uint32_t input)
{
    return Own(p).GetModulatedValue(context, input);
}

float WTOsc::FramePosition(const ProcessContext& context)
{
    const float n = float(FrameCount());
    const float w = Modulated(context, kFrameIndex, kInFrameIndex);
    if (mMorph)
        return w * (n - 1.0f);
    return std::min(n - 1.0f, std::floor(w * n) + 0.5f);
}

float WTOsc::BlockFrequency(const ProcessContext& context, float keyFrequency)
{
    const bool coarseLive = context.IsInputLive(kInCoarse);
    if (!coarseLive && !context.IsInputLive(kInFine))
        return mBaseFrequency;
    float coarse = Modulated(context, kCoarse, kInCoarse);
    const float fine = Modulated(context, kFine, kInFine);
    if (coarseLive && mQuantize)
    {
        const float base = OwnValue(kCoarse);
        coarse = base + float(QuantizeSemitones(static_cast<std::int32_t>(std::round(coarse - base))));
    }
    return keyFrequency * mMasterTune * std::exp2((coarse + fine) / 12.0f);
}

void WTOsc::RenderModulators(const ProcessContext& context, std::uint32_t voices, float blockFrequency,
                             float keyFrequency)
{
    const std::uint32_t frames = context.frameCount;
    if (mCrossMod)
    {
        // The owner connects input 20 whenever cross-modulation is on;
        // without it the modulator is silence.
        const float* external = context.Input(kInCrossMod);
        for (std::uint32_t v = 0; v < voices; ++v)
        {
            float* m = Buf(kBufModulator + v);
            if (external != nullptr)
                std::copy(external, external + frames, m);
            else
                std::fill(m, m + frames, 0.0f);
        }
        return;
    }

    mModOscInputs = {context.Input(kInModOscPitch), context.Input(kInModOscFine)};
    float s = blockFrequency;
    switch (mTuningMode)
    {
    case 3:
        mModOscInputs[0] = nullptr;
        s = ModOsc::Ratio(static_cast<std::int64_t>(Modulated(context, kModOscRatio, kInModOscPitch))) * blockFrequency;
        break;
    case 2:
        mModOscInputs[0] = nullptr;
        s = mMasterTune * Modulated(context, kModOscFreq, kInModOscPitch);
        break;
    case 1:
        s = keyFrequency * mMasterTune;
        break;
    default:
        break;
    }
    for (std::uint32_t v = 0; v < voices; ++v)
    {
        ModOsc& part = mModOscs[v];
        part.SetParameterValue(ModOsc::kFreq, std::clamp(UnisonRatio(v) * s, kWtMinFrequency, kWtMaxFrequency));
        mModOscOutputs = {Buf(kBufModulator + v), Buf(kBufSyncFlag + v), Buf(kBufSyncOffset + v)};
        RunModule(part, context.WithChannels(mModOscInputs.data(), 2, mModOscOutputs.data(), 3));
    }
}

void WTOsc::ComputeVoiceBuffers(std::uint32_t v, std::uint32_t frames, float base, float fmDepth)
{
    const float* m = Buf(kBufModulator + v);
    float* increment = Buf(kBufIncrement + v);
    float* level = Buf(kBufLevel + v);

    const bool fm = fmDepth >= 1e-6f && mModType != kRingModulation;
    if (fm && mModType == kLinearFM)
    {
        const float depth = 4000.0f * fmDepth;
        for (std::uint32_t i = 0; i < frames; ++i)
            increment[i] = (m[i] * depth + base) * mStep;
    }
    else if (fm)
    {
        float* x = Buf(kBufExpFM);
        for (std::uint32_t i = 0; i < frames; ++i)
            x[i] = 0.5f + 0.5f * fmDepth * m[i];
        Own(kFreqCoeff).MapBlock(x, x, frames);
        for (std::uint32_t i = 0; i < frames; ++i)
            increment[i] = x[i] * base * mStep;
    }
    else
    {
        std::fill(increment, increment + frames, base * mStep);
    }

    wavetablephases::MipLevels(increment, level, frames);

    // Phase offsets become per-sample deltas of the running phase.
    wavetablephases::OffsetDeltas(Buf(kBufPhaseOffset + v), m, Buf(kBufPMDepth), UnisonStartPhase(v), mPhases[v],
                                  frames);

    const float* pd = Buf(kBufPDDepth);
    float* distortion = Buf(kBufDistortion + v);
    for (std::uint32_t i = 0; i < frames; ++i)
        distortion[i] = std::clamp(m[i] * pd[i] + distortion[i], 0.0f, 1.0f);

    const float* fa = Buf(kBufFoldDepth);
    float* fold = Buf(kBufFold + v);
    for (std::uint32_t i = 0; i < frames; ++i)
        fold[i] = std::clamp(m[i] * fa[i] + fold[i], 0.0f, 1.0f);
    Own(kFold).MapBlock(fold, fold, frames);
}

void WTOsc::MixModulators(const ProcessContext& context, std::uint32_t voices, bool stereo)
{
    const std::uint32_t frames = context.frameCount;
    float* out0 = context.Output(0);
    float* out1 = context.Output(1);
    const bool settled = mModGain.mTarget == mModGain.mCurrent;
    if (mCrossMod || (settled && float(mModGain.mCurrent) == mModFloor))
        return;
    // The outputs are zero here: each sample is the voices' products added
    // in voice order, then the gain.
    const float constant = float(mModGain.mCurrent);
    float* gain = nullptr;
    if (!settled || constant != 1.0f)
    {
        gain = Buf(kBufModGain);
        if (settled)
            std::fill(gain, gain + frames, constant);
        else
            mModGain.Process(gain, frames);
    }
    const float* m[kMaxVoices] = {};
    const float* lefts[kMaxVoices] = {};
    const float* rights[kMaxVoices] = {};
    for (std::uint32_t v = 0; v < voices; ++v)
    {
        m[v] = Buf(kBufModulator + v);
        lefts[v] = UnisonLeftGains(v);
        rights[v] = stereo ? UnisonRightGains(v) : lefts[v];
    }
    if (out0 != nullptr)
        wavetableoutputs::AddVoiceProducts(out0, m, lefts, voices, gain, frames);
    if (out1 != nullptr)
        wavetableoutputs::AddVoiceProducts(out1, m, rights, voices, gain, frames);
}

float WTOsc::ReadTable(float x, float distortion, float frame, std::uint32_t level) const
{
    if (mPhaseTransform > 0)
    {
        const float y = ReadShape(Shapes().transforms[std::uint32_t(mTransformIndex)].data(), x);
        x = WrapPhase((y * kTableSize - x) * distortion + x);
    }
    else if (distortion > 0.0f)
    {
        // The first half cycle squeezed into [0, lo], the second into
        // [hi, 2048); the gap between them reads silence.
        const float e = 1023.98975f * distortion;
        const float hi = 1024.0f + e;
        const float lo = 1024.0f - e;
        if (x > lo && x < hi)
            return 0.0f;
        const float q = x / hi;
        const float whole = float(static_cast<std::int64_t>(q));
        x = WrapPhase(((q - whole) * hi / lo + whole) * 0.5f * kTableSize);
    }

    return wavetablereads::PlainRead(ReadView(), x, frame, level);
}

wavetablereads::TableView WTOsc::ReadView() const
{
    return {mFrames.data(), FrameCount(), mMorph};
}

void WTOsc::ComputeFreePhases(std::uint32_t first, std::uint32_t count, std::uint32_t frames)
{
    using wavetablephases::kMostVoices;
    float running[kMostVoices] = {};
    float ratios[kMostVoices] = {};
    const float* increments[kMostVoices] = {};
    const float* deltas[kMostVoices] = {};
    float* rows[kMostVoices] = {};
    count = std::min(count, kMostVoices);
    for (std::uint32_t l = 0; l < count; ++l)
    {
        const std::uint32_t v = first + l;
        running[l] = mPhases[8 + v];
        ratios[l] = UnisonRatio(v);
        increments[l] = Buf(kBufIncrement + v);
        deltas[l] = Buf(kBufPhaseOffset + v);
        rows[l] = VoicePhases(v);
    }
    wavetablephases::RunFreePhases(running, ratios, increments, deltas, rows, count, frames);
    for (std::uint32_t l = 0; l < count; ++l)
        mPhases[8 + first + l] = running[l];
}

void WTOsc::ComputeSyncedPhases(std::uint32_t v, std::uint32_t frames)
{
    const float ratio = UnisonRatio(v);
    const float* increment = Buf(kBufIncrement + v);
    const float* delta = Buf(kBufPhaseOffset + v);
    const float* syncFlag = Buf(kBufSyncFlag + v);
    const float* syncOffset = Buf(kBufSyncOffset + v);
    float* row = VoicePhases(v);

    float running = mPhases[8 + v];
    const float offset = mPhases[v];
    float& master = mSyncMasterPhases[v];
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        const float inc = increment[i];
        if (mSyncMode == kSyncToBasePitch && mSyncPending[v] != 0)
        {
            const float since = mSyncMasterIncrement > 0.0f ? master / (mSyncMasterIncrement * ratio) : 0.0f;
            running = WrapPhase(offset + 2048.0f + inc * 2.0f * ratio * since);
            mSyncPending[v] = 0;
        }
        else if (mSyncMode == kSyncToModOsc && syncFlag[i] > 0.0f)
        {
            running = WrapPhase(offset + 2048.0f + inc * 2.0f * ratio * syncOffset[i]);
        }

        row[2 * i] = running;
        running = WrapPhase(running + 4096.0f + inc * ratio + delta[i]);
        row[2 * i + 1] = running;
        running = WrapPhase(running + 4096.0f + inc * ratio + delta[i]);

        if (mSyncMode == kSyncToBasePitch)
        {
            const float y = mSyncMasterIncrement * ratio + master;
            master = WrapPhase(y);
            mSyncPending[v] = master != y ? 1 : 0;
        }
    }
    mPhases[8 + v] = running;
}

bool WTOsc::PlainReadsOnly(std::uint32_t voices, std::uint32_t frames)
{
    if (mPhaseTransform != 0 || mModType == kRingModulation)
        return false;
    for (std::uint32_t v = 0; v < voices; ++v)
    {
        const float* distortion = Buf(kBufDistortion + v);
        const float* foldDrive = Buf(kBufFold + v);
        bool shaped = false;
        for (std::uint32_t i = 0; i < frames; ++i)
            shaped |= (distortion[i] > 0.0f) | (foldDrive[i] > 0.0f);
        if (shaped)
            return false;
    }
    return true;
}

void WTOsc::SumVoicesTogether(std::uint32_t voices, std::uint32_t frames, bool stereo)
{
    wavetablereads::VoiceRows rows[kMaxVoices];
    for (std::uint32_t v = 0; v < voices; ++v)
        rows[v] = {VoicePhases(v), Buf(kBufLevel + v), UnisonLeftGains(v), UnisonRightGains(v)};
    wavetablereads::SumPlainReads(ReadView(), Buf(kBufFrame), rows, voices, Doubled(0), stereo ? Doubled(1) : nullptr,
                                  frames);
}

void WTOsc::RenderVoice(std::uint32_t v, std::uint32_t frames, bool stereo)
{
    const float* phaseRow = VoicePhases(v);
    const float* level = Buf(kBufLevel + v);
    const float* distortion = Buf(kBufDistortion + v);
    const float* foldDrive = Buf(kBufFold + v);
    const float* frame = Buf(kBufFrame);
    const float* ring = Buf(kBufRing);
    const float* m = Buf(kBufModulator + v);
    const float* left = UnisonLeftGains(v);
    const float* right = UnisonRightGains(v);
    const float* fold = Shapes().folds[std::uint32_t(mFoldSource)].data();
    float* sumLeft = Doubled(0);
    float* sumRight = Doubled(1);

    for (std::uint32_t i = 0; i < frames; ++i)
    {
        const float d = distortion[i];
        if (mPhaseTransform == 0 && d >= 0.99999f)
            continue;
        const std::uint32_t k = static_cast<std::uint32_t>(level[i]);
        const float df = foldDrive[i];
        for (std::uint32_t j = 0; j < 2; ++j)
        {
            float s = ReadTable(phaseRow[2 * i + j], d, frame[i], k);
            if (df >= 1.0f)
            {
                const float y = (s * 0.5f * df + 1.0f + mFoldOffset) * kTableSize;
                const float f = std::floor(y);
                const std::uint32_t h = static_cast<std::uint32_t>(static_cast<std::int64_t>(f)) & kTableMask;
                s = fold[h] + (fold[h + 1] - fold[h]) * (y - f);
            }
            else if (df > 0.0f)
            {
                const float y = 1024.0f * s + 4096.0f;
                const float f = std::floor(y);
                const std::uint32_t h = static_cast<std::uint32_t>(static_cast<std::int64_t>(f)) & kTableMask;
                s += (fold[h] + (fold[h + 1] - fold[h]) * (y - f) - s) * df;
            }
            if (mModType == kRingModulation)
            {
                const float r = ring[i];
                s = (1.0f + kRingBoost * r) * s * (m[i] * r + 1.0f - r);
                if (mDoubleCrossMod)
                    s = std::clamp(s, -kDoubleCrossLimit, kDoubleCrossLimit);
            }
            sumLeft[2 * i + j] += left[i] * s;
            if (stereo)
                sumRight[2 * i + j] += right[i] * s;
        }
    }
}

void WTOsc::Decimate(float* out0, float* out1, std::uint32_t frames, bool stereo)
{
    const float* sumLeft = Doubled(0);
    const float* sumRight = Doubled(1);
    const float* gain = Buf(kBufMainGain);
    if (stereo)
    {
        wavetableoutputs::DecimateStereo(mLeftState, mRightState, sumLeft, sumRight, gain, out0, out1, frames);
        return;
    }
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        const float y = wavetableoutputs::DecimatorStep(mLeftState, sumLeft[2 * i]);
        wavetableoutputs::DecimatorStep(mLeftState, sumLeft[2 * i + 1]);
        if (out0 != nullptr)
            out0[i] += y * gain[i];
        if (out1 != nullptr)
            out1[i] += y * gain[i];
    }
    // In mono the right filter follows the left, so that a later switch to
    // stereo starts from the same state.
    mRightState = mLeftState;
}

bool WTOsc::AudioPass(const ProcessContext& context)
{
    const std::uint32_t frames = context.frameCount;
    float* out0 = context.Output(0);
    float* out1 = context.Output(1);
    float* out2 = context.Output(2);
    for (float* out : {out0, out1, out2})
        if (out != nullptr)
            std::fill(out, out + frames, 0.0f);
    // Without a table, or for a block longer than prepared (it would overrun
    // the scratch buffers), the oscillator is silent.
    if (frames == 0 || frames > mBufferLength || mFrames.empty())
        return true;

    // First block after Prepare or Reset: the smoothers jump.
    if (resetPending)
    {
        mMainGain.Reset(DecibelsToGain(Modulated(context, kMainVolume, kInMainVolume)));
        mModGain.Reset(DecibelsToGain(Modulated(context, kModOscVolume, kInModOscVolume)));
        mFrameSmoother.Reset(FramePosition(context));
        mPhaseSmoother.Reset(0.5f * AddedPosition(context, kPhase, kInPhase));
        mPMSmoother.Reset(Modulated(context, kPMAmount, kInPMAmount));
        mFoldSmoother.Reset(AddedPosition(context, kFold, kInFold));
        mFoldMod.Reset(Modulated(context, kFoldAmount, kInFoldAmount));
        mRingSmoother.Reset(Modulated(context, kRMAmount, kInFMRMAmount));
    }
    // A new table: the frame position jumps.
    if (mTableChanged)
    {
        mFrameSmoother.Reset(FramePosition(context));
        mTableChanged = false;
    }

    // The unison.
    const std::uint32_t unisonInputs = ChannelsFrom(context, kInUnison, 5);
    RunModule(GetUnison(),
              context.WithChannels(unisonInputs != 0 ? context.inputs + kInUnison : nullptr, unisonInputs, nullptr, 0));
    const std::uint32_t voices = UnisonVoiceCount();
    const std::uint32_t newVoices = std::min(GetUnison().newVoices, voices);
    const bool stereo = UnisonStereo();

    // New voices join in step with voice 0, apart from their own offset.
    for (std::uint32_t v = voices - newVoices; v < voices; ++v)
        if (v != 0)
            mPhases[8 + v] = FractionTrunc((mPhases[8] + 4096.0f - mPhases[0] + mPhases[v]) / kTableSize) * kTableSize;

    // Block pitch.
    const float key = mKeyTrack ? OwnValue(kFreq) : kUntrackedFrequency;
    const float f = BlockFrequency(context, key);

    // Modulators; output 2 carries voice 0's.
    RenderModulators(context, voices, f, key);
    if (out2 != nullptr)
        std::copy(Buf(kBufModulator), Buf(kBufModulator) + frames, out2);

    // Main and modulator gains.
    mMainGain.SetTarget(DecibelsToGain(Modulated(context, kMainVolume, kInMainVolume)));
    float* mainGain = Buf(kBufMainGain);
    mMainSilent = mMainGain.mTarget == mMainGain.mCurrent && float(mMainGain.mCurrent) == mMainFloor;
    if (mMainSilent)
        std::fill(mainGain, mainGain + frames, 0.0f);
    else
        mMainGain.Process(mainGain, frames);
    mModGain.SetTarget(DecibelsToGain(Modulated(context, kModOscVolume, kInModOscVolume)));

    // Frequency factor, ring modulation, frame position.
    const float coefficient = Modulated(context, kFreqCoeff, kInFreqCoeff);
    const bool ringModulation = mModType == kRingModulation;
    mRingSmoother.SetTarget(ringModulation ? Modulated(context, kRMAmount, kInFMRMAmount) : 0.0f);
    if (ringModulation)
        mRingSmoother.Process(Buf(kBufRing), frames);
    mFrameSmoother.SetTarget(FramePosition(context));
    mFrameSmoother.Process(Buf(kBufFrame), frames);

    // Phase, distortion and fold controls, filled for voice 0 and copied.
    mPhaseSmoother.SetTarget(0.5f * AddedPosition(context, kPhase, kInPhase));
    float* phase = Buf(kBufPhaseOffset);
    for (std::uint32_t i = 0; i < frames; ++i)
        phase[i] = mPhaseSmoother.Next();
    CopyToRows(mScratch.data(), mBufferLength, kBufPhaseOffset, voices, frames);
    mPMSmoother.SetTarget(Modulated(context, kPMAmount, kInPMAmount));
    mPMSmoother.Process(Buf(kBufPMDepth), frames);
    mDistortion.SetTarget(AddedPosition(context, kPhaseDist, kInPhaseDist));
    mDistortion.Process(Buf(kBufDistortion), frames);
    CopyToRows(mScratch.data(), mBufferLength, kBufDistortion, voices, frames);
    mDistortionMod.SetTarget(Modulated(context, kPDAmount, kInPDAmount));
    mDistortionMod.Process(Buf(kBufPDDepth), frames);
    mFoldSmoother.SetTarget(AddedPosition(context, kFold, kInFold));
    mFoldSmoother.Process(Buf(kBufFold), frames);
    CopyToRows(mScratch.data(), mBufferLength, kBufFold, voices, frames);
    mFoldMod.SetTarget(Modulated(context, kFoldAmount, kInFoldAmount));
    mFoldMod.Process(Buf(kBufFoldDepth), frames);
    const float fmDepth = Modulated(context, kFMAmount, kInFMRMAmount);

    // Per-voice buffers.
    const float base = coefficient * f;
    for (std::uint32_t v = 0; v < voices; ++v)
        ComputeVoiceBuffers(v, frames, base, fmDepth);

    // The modulators' direct signal.
    MixModulators(context, voices, stereo);

    // The doubled-rate phases of every voice; without sync they run together.
    if (mSyncMode != kSyncToBasePitch && mSyncMode != kSyncToModOsc)
        for (std::uint32_t v = 0; v < voices; v += wavetablephases::kMostVoices)
            ComputeFreePhases(v, std::min(wavetablephases::kMostVoices, voices - v), frames);
    else
        for (std::uint32_t v = 0; v < voices; ++v)
            ComputeSyncedPhases(v, frames);
    // The doubled-rate read of every voice: plain reads all in one pass.
    if (mReadTogether && PlainReadsOnly(voices, frames))
    {
        SumVoicesTogether(voices, frames, stereo);
    }
    else
    {
        std::fill(Doubled(0), Doubled(0) + 2 * frames, 0.0f);
        if (stereo)
            std::fill(Doubled(1), Doubled(1) + 2 * frames, 0.0f);
        for (std::uint32_t v = 0; v < voices; ++v)
            RenderVoice(v, frames, stereo);
    }

    // Decimation.
    Decimate(out0, out1, frames, stereo);

    // Stereo report.
    const bool stereoOut = stereo || context.IsInputLive(kInUnison);
    SetParameter(OwnPosition(kIsStereo), stereoOut ? 1.0f : 0.0f);
    return true;
}
} // namespace Quilvane::dsp
