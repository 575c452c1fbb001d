#include "primitives/ModOsc.h"

#include "framework/ModuleModel.h"
#include "primitives/PolyBlepMath.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace Quilvane::dsp
{
namespace
{
/** 1/12 in single precision: semitones to octaves. */
constexpr float kOctavesPerSemitone = 0.083333336f;

/** The oscillator's records before its constructor maps them, made once per
    process (every voice's oscillators copy them). */
const std::vector<ModuleParam>& ModOscRecords()
{
    static const std::vector<ModuleParam> records =
        SharedContinuousRecords({"Freq", "Semitone", "Finetune", "Phase", "Waveform", "HardSyncMaster"});
    return records;
}

/** A sub-module as every oscillator holds it: built, then its positions
    stored in order. */
template <class T>
T ModOscPart(const char* moduleName, std::initializer_list<std::pair<std::uint32_t, float>> positions)
{
    T module(moduleName);
    for (const auto& [index, position] : positions)
        module.SetParameter(index, position);
    return module;
}

/** ModOscPart for a shape: the oscillator only prepares, resets and runs
    its shapes and stores into none of their records, so every copy reads
    the records of the one kept for the process. */
template <class T>
T FrozenModOscPart(const char* moduleName, std::initializer_list<std::pair<std::uint32_t, float>> positions)
{
    T module = ModOscPart<T>(moduleName, positions);
    module.FreezeRecords();
    return module;
}
} // namespace

float ModOsc::Ratio(std::int64_t index)
{
    return kRatioTable[std::size_t(std::clamp<std::int64_t>(index, 0, kRatioCount - 1))];
}

ModOsc::ModOsc(std::string moduleName)
    : StartPhaseLeaf(std::move(moduleName), 2, 3, ModOscRecords()), mPhaseGen(ProcessModel([] {
          return ModOscPart<PhaseGen>("PolyBlepPhaseGen", {{PhaseGen::kOn, 1.0f}});
      })),
      mSine(ProcessModel([] {
          return FrozenModOscPart<Sine>("PolyBlepSine", {{Sine::kOn, 1.0f}, {Sine::kAAOn, 0.0f}});
      })),
      mSquare(ProcessModel([] {
          return FrozenModOscPart<Square>("PolyBlepSquare",
                                          {{Square::kOn, 1.0f}, {Square::kAAOn, 1.0f}, {Square::kPulseWidth, 0.5f}});
      })),
      mSaw(ProcessModel([] {
          return FrozenModOscPart<Saw>("PolyBlepSaw", {{Saw::kOn, 1.0f}, {Saw::kAAOn, 1.0f}});
      })),
      mTriangle(ProcessModel([] {
          return FrozenModOscPart<Triangle>(
              "PolyBlepTriangle", {{Triangle::kOn, 1.0f}, {Triangle::kAAOn, 1.0f}, {Triangle::kPulseWidth, 0.5f}});
      }))
{
    SetParamMapping(kFreq, 1, false, 0.01f, 40000.0f, 1.0f, 0.5f);
    SetParamStepped(kWaveform, 10, 0.0f, 1.0f);

    mNoise.SetParameterValue(NoiseGenerator::kNoiseType, 1.0f);
}

void ModOsc::FreezeRecordsForCopiesThatWrite()
{
    UnitModule::FreezeRecordsForCopiesThatWrite();
    mPhaseGen.FreezeRecordsForCopiesThatWrite();
}

ModOsc ModOsc::CopyWithOwnNoise(const ModOsc& model)
{
    ModOsc copy(model);
    copy.mNoise.Reseed(0);
    return copy;
}

void ModOsc::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mMaxFrames = maxFrames;
    mPhaseGen.Prepare(maxFrames, sampleRate);
    mSine.Prepare(maxFrames, sampleRate);
    mSquare.Prepare(maxFrames, sampleRate);
    mSaw.Prepare(maxFrames, sampleRate);
    mTriangle.Prepare(maxFrames, sampleRate);
    mNoise.Prepare(maxFrames, sampleRate);
    mCapacity = static_cast<std::uint32_t>(RoundUpToFour(maxFrames));
    ResizeZeroed(mScratch, 4 * std::size_t(mCapacity));
    mWaveRowUsed = false;
}

void ModOsc::ResetImpl(bool hard)
{
    mPhaseGen.Reset(hard);
    mSine.Reset(hard);
    mSquare.Reset(hard);
    mSaw.Reset(hard);
    mTriangle.Reset(hard);
    mNoise.Reset(hard);
    // A wave row still as prepared holds zeros already: left unwritten, the
    // rows of an oscillator that never plays stay out of memory.
    if (mCapacity > 0 && mWaveRowUsed)
        std::fill_n(mScratch.data() + 2 * std::size_t(mCapacity), mCapacity, 0.0f);
    mWaveRowUsed = false;
}

bool ModOsc::ControlPass(const ProcessContext&)
{
    if (!anyChanged)
        return true;
    if (changed[kWaveform])
    {
        // A stored value outside the ten shapes selects the nearest one.
        const float value = params[kWaveform].GetValue();
        mWaveform =
            polyblep::TruncateIndex(value, kSine, kLastWaveform, value >= float(kLastWaveform) ? kLastWaveform : kSine);
    }
    if (changed[kFreq] || changed[kSemitone] || changed[kFinetune])
        mFrequency = params[kFreq].GetValue() *
                     std::exp2((params[kSemitone].GetValue() + params[kFinetune].GetValue()) * kOctavesPerSemitone);
    if (changed[kPhase])
    {
        mPhaseGen.SetStartPhase(mStartPhase);
        mPhaseGen.ResetImpl(false);
        mPhaseGen.resetPending = true;
    }
    if (changed[kHardSyncMaster])
        mPhaseGen.SetParameter(decltype(mPhaseGen)::kHSMaster, params[kHardSyncMaster].GetNormalized());
    return true;
}

bool ModOsc::AudioPass(const ProcessContext& context)
{
    const std::uint32_t frames = context.frameCount;
    if (frames == 0)
        return true;
    if (mCapacity == 0)
    {
        // Never prepared: silence with no discontinuity known.
        for (std::uint32_t c = 0; c < 3; ++c)
            if (float* out = context.Output(c))
                std::fill(out, out + frames, c == 2 ? polyblep::kNoDiscontinuity : 0.0f);
        return true;
    }

    float frequency = mFrequency;
    if (context.IsInputLive(0) || context.IsInputLive(1))
    {
        const float semitone = params[kSemitone].GetModulatedValue(context, 0);
        const float finetune = params[kFinetune].GetModulatedValue(context, 1);
        frequency = params[kFreq].GetValue() * std::exp2((semitone + finetune) * kOctavesPerSemitone);
    }
    frequency = polyblep::ClampNaNLow(frequency, 0.01f, 40000.0f);
    mPhaseGen.SetParameterValue(decltype(mPhaseGen)::kFrequency, frequency);

    // The scratch buffers hold the prepared block length; a longer block is
    // rendered in chunks rather than past their end.
    for (std::uint32_t start = 0; start < frames; start += mCapacity)
        RenderChunk(context, start, std::min(mCapacity, frames - start));
    return true;
}

void ModOsc::RenderChunk(const ProcessContext& context, std::uint32_t start, std::uint32_t count)
{
    float* phase = mScratch.data();
    float* increment = phase + mCapacity;
    float* wave = increment + mCapacity;
    float* spare = wave + mCapacity;
    mWaveRowUsed = true;
    auto offset = [&](std::uint32_t channel) {
        float* out = context.Output(channel);
        return out != nullptr ? out + start : nullptr;
    };

    float* genIn[4] = {spare, spare, spare, spare};
    float* genOut[5] = {phase, increment, offset(1), spare, offset(2)};
    ProcessContext genContext = context.WithChannels(genIn, 4, genOut, 5);
    genContext.frameCount = count;
    RunModule(mPhaseGen, genContext);

    float* waveIn[6] = {phase, increment, spare, spare, spare, spare};
    float* waveOut[1] = {wave};
    ProcessContext waveContext = context.WithChannels(waveIn, 5, waveOut, 1);
    waveContext.frameCount = count;
    switch (mWaveform)
    {
    case kSine:
        RunModule(mSine, waveContext);
        break;
    case kTriangle:
        waveContext.inputCount = 6;
        RunModule(mTriangle, waveContext);
        break;
    case kFallingSaw:
    case kRisingSaw:
        RunModule(mSaw, waveContext);
        break;
    case kSquare:
        waveContext.inputCount = 6;
        RunModule(mSquare, waveContext);
        break;
    default:
        mNoise.SetParameterValue(NoiseGenerator::kNoiseType, float(mWaveform - kFirstNoise));
        {
            ProcessContext noiseContext = context.WithChannels(nullptr, 0, waveOut, 1);
            noiseContext.frameCount = count;
            RunModule(mNoise, noiseContext);
            break;
        }
    }
    if (mWaveform == kFallingSaw)
        polyblep::ForEachGroup(
            count,
            [&](std::uint32_t n) { _mm_storeu_ps(wave + n, _mm_xor_ps(_mm_loadu_ps(wave + n), _mm_set1_ps(-0.0f))); },
            [&](std::uint32_t n) { wave[n] = -wave[n]; });
    if (float* out = offset(0))
        std::copy(wave, wave + count, out);
}

template class StartPhaseLeaf<3>;
} // namespace Quilvane::dsp
