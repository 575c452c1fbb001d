#include "oscillators/VA3Osc.h"

#include "DspMath.h"
#include "SimdMath.h"
#include "oscillators/OscillatorSupport.h"
#include "framework/ModuleModel.h"
#include "framework/UnitModule.h"
#include "tables/OscillatorUnitTables.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <type_traits>
#include <utility>
#include <immintrin.h>
#include <xmmintrin.h>

namespace Quilvane::dsp
{
namespace
{
const std::vector<std::string>& OwnParameterNames()
{
    static const std::vector<std::string> names(OscillatorUnitTables::kVA3OscParameterNames.begin(),
                                                OscillatorUnitTables::kVA3OscParameterNames.end());
    return names;
}

/** The own parameters' records, made once per process (every voice's
    oscillator copies them). */
const std::vector<ModuleParam>& Va3OwnRecords()
{
    static const std::vector<ModuleParam> records = SharedContinuousRecords(OwnParameterNames());
    return records;
}

/** A wave of every slot as built: anti-aliasing is always on. */
template <class Wave>
Wave Va3AntiAliasedWave(const char* moduleName)
{
    Wave wave(moduleName);
    wave.SetParameter(Wave::kAAOn, 1.0f);
    return wave;
}

constexpr std::uint32_t kVa3LinearMapping = 1;
constexpr float kVa3OneTwelfth = 0.083333336f;
constexpr float kVa3MinFrequency = 0.01f;
constexpr float kVa3MaxFrequency = 40000.0f;

/** Pulse width: 0.5 .. 0.975 crossed in 25 ms. */
constexpr float kPulseWidthTime = 0.025f;
constexpr float kPulseWidthSpan = 0.475f;
constexpr float kLevelTime = 0.005f;

/** out += a x b x c, four samples at a time. */
void AddProduct(float* out, const float* a, const float* b, const float* c, std::uint32_t groups)
{
    for (std::uint32_t g = 0; g < groups; ++g)
    {
        const std::uint32_t n = 4 * g;
        const __m128 p = _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(a + n), _mm_loadu_ps(b + n)), _mm_loadu_ps(c + n));
        _mm_storeu_ps(out + n, _mm_add_ps(_mm_loadu_ps(out + n), p));
    }
}

/** out += a x s x c, four samples at a time. */
void AddScaledProduct(float* out, const float* a, float s, const float* c, std::uint32_t groups)
{
    const __m128 scale = _mm_set1_ps(s);
    for (std::uint32_t g = 0; g < groups; ++g)
    {
        const std::uint32_t n = 4 * g;
        const __m128 p = _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(a + n), scale), _mm_loadu_ps(c + n));
        _mm_storeu_ps(out + n, _mm_add_ps(_mm_loadu_ps(out + n), p));
    }
}

/** PolyBlepPostFilter::FilterLanes over eight outputs from p[0 .. 16): each
    output's sums in the same order, so the same result to the bit as two
    four-lane sums. */
[[gnu::always_inline, gnu::target("avx")]] inline __m256 FilterEightLanes(const float* p)
{
    const auto& taps = PolyBlepPostFilter::kTaps;
    __m256 s = _mm256_mul_ps(_mm256_set1_ps(taps[0]), _mm256_add_ps(_mm256_loadu_ps(p + 8), _mm256_loadu_ps(p)));
    s = _mm256_add_ps(
        s, _mm256_mul_ps(_mm256_set1_ps(taps[1]), _mm256_add_ps(_mm256_loadu_ps(p + 7), _mm256_loadu_ps(p + 1))));
    s = _mm256_add_ps(
        s, _mm256_mul_ps(_mm256_set1_ps(taps[2]), _mm256_add_ps(_mm256_loadu_ps(p + 6), _mm256_loadu_ps(p + 2))));
    s = _mm256_add_ps(
        s, _mm256_mul_ps(_mm256_set1_ps(taps[3]), _mm256_add_ps(_mm256_loadu_ps(p + 5), _mm256_loadu_ps(p + 3))));
    return _mm256_add_ps(s, _mm256_mul_ps(_mm256_set1_ps(taps[4]), _mm256_loadu_ps(p + 4)));
}

/** Lanes' filtered saws from their windows, scaled by the level (steady,
    or the ramp's sample when `ramp` is given) and added lane after lane
    into both channels with each lane's gains. The `Clear` forms add them to
    +0 instead of reading the channels: what adding into cleared channels
    gives, for a first write. */
struct LaneMix
{
    const float* const* windows;
    const float* const* left;
    const float* const* right;
    float level;
    const float* ramp;
    float* out0;
    float* out1;
};

template <std::size_t Count, bool Clear = false>
[[gnu::always_inline]] inline void MixLanesFrom(const LaneMix& mix, std::size_t m, std::size_t frames)
{
    const __m128 steady = _mm_set1_ps(mix.level);
    for (; m < frames; m += 4)
    {
        __m128 sum0 = Clear ? _mm_setzero_ps() : _mm_loadu_ps(mix.out0 + m);
        __m128 sum1 = Clear ? _mm_setzero_ps() : _mm_loadu_ps(mix.out1 + m);
        const __m128 scale = mix.ramp != nullptr ? _mm_load_ps(mix.ramp + m) : steady;
        for (std::size_t l = 0; l < Count; ++l)
        {
            const __m128 scaled = _mm_mul_ps(PolyBlepPostFilter::FilterLanes(mix.windows[l] + m), scale);
            sum0 = _mm_add_ps(sum0, _mm_mul_ps(scaled, _mm_loadu_ps(mix.left[l] + m)));
            sum1 = _mm_add_ps(sum1, _mm_mul_ps(scaled, _mm_loadu_ps(mix.right[l] + m)));
        }
        _mm_storeu_ps(mix.out0 + m, sum0);
        _mm_storeu_ps(mix.out1 + m, sum1);
    }
}

template <std::size_t Count>
void MixLanesPlain(const LaneMix& mix, std::size_t frames)
{
    MixLanesFrom<Count>(mix, 0, frames);
}

/** MixLanesFrom's step over the eight samples from m with AVX (the same
    operations on each sample). */
template <std::size_t Count, bool Clear = false>
[[gnu::always_inline, gnu::target("avx")]] inline void MixEightAt(const LaneMix& mix, std::size_t m)
{
    __m256 sum0 = Clear ? _mm256_setzero_ps() : _mm256_loadu_ps(mix.out0 + m);
    __m256 sum1 = Clear ? _mm256_setzero_ps() : _mm256_loadu_ps(mix.out1 + m);
    const __m256 scale = mix.ramp != nullptr ? _mm256_loadu_ps(mix.ramp + m) : _mm256_set1_ps(mix.level);
    for (std::size_t l = 0; l < Count; ++l)
    {
        const __m256 scaled = _mm256_mul_ps(FilterEightLanes(mix.windows[l] + m), scale);
        sum0 = _mm256_add_ps(sum0, _mm256_mul_ps(scaled, _mm256_loadu_ps(mix.left[l] + m)));
        sum1 = _mm256_add_ps(sum1, _mm256_mul_ps(scaled, _mm256_loadu_ps(mix.right[l] + m)));
    }
    _mm256_storeu_ps(mix.out0 + m, sum0);
    _mm256_storeu_ps(mix.out1 + m, sum1);
}

/** From m on, eight samples at a time with AVX and a last four without
    (the same operations on each sample). */
template <std::size_t Count, bool Clear = false>
[[gnu::always_inline, gnu::target("avx")]] inline void MixLanesEightFrom(const LaneMix& mix, std::size_t m,
                                                                         std::size_t frames)
{
    for (; m + 8 <= frames; m += 8)
        MixEightAt<Count, Clear>(mix, m);
    MixLanesFrom<Count, Clear>(mix, m, frames);
}

template <std::size_t Count>
[[gnu::target("avx")]] void MixLanesAvx(const LaneMix& lanes, std::size_t frames)
{
    // A copy that the channels' stores cannot reach: its fields stay in
    // registers.
    const LaneMix mix = lanes;
    MixLanesEightFrom<Count>(mix, 0, frames);
}

/** polyblep::StepResidual4 on eight lanes: the same operations per lane. */
[[gnu::always_inline, gnu::target("avx")]] inline __m256 StepResidualEight(__m256 t)
{
    const auto& terms = polyblep::kStepResidualTerms;
    __m256 y = _mm256_set1_ps(terms[0]);
    for (std::size_t i = 1; i < std::size(terms); ++i)
        y = _mm256_add_ps(_mm256_mul_ps(y, t), _mm256_set1_ps(terms[i]));
    return y;
}

/** polyblep::SawLanes<true> on eight lanes. A lane far from the wrap gives
    its naive ramp whether or not another lane of the register needed the
    residuals (the ramp is never -0, so adding the masked +0 leaves it as it
    is): each lane the same result as in a register of four. */
[[gnu::always_inline, gnu::target("avx")]] inline __m256 SawLanesEight(__m256 phi, __m256 d, __m256 invD)
{
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 twoD = _mm256_add_ps(d, d);
    const __m256 rest = _mm256_sub_ps(one, phi);
    const __m256 naive = _mm256_sub_ps(_mm256_add_ps(phi, phi), one);
    const __m256 nearBehind = _mm256_cmp_ps(phi, twoD, _CMP_LT_OS);
    const __m256 nearAhead = _mm256_cmp_ps(rest, twoD, _CMP_LT_OS);
    if (_mm256_movemask_ps(_mm256_or_ps(nearBehind, nearAhead)) == 0)
        return naive;
    const __m256 behind = _mm256_and_ps(nearBehind, StepResidualEight(_mm256_mul_ps(phi, invD)));
    const __m256 ahead = _mm256_and_ps(nearAhead, StepResidualEight(_mm256_mul_ps(rest, invD)));
    return _mm256_add_ps(naive, _mm256_sub_ps(ahead, behind));
}

[[gnu::always_inline, gnu::target("avx")]] inline __m256 Pair(__m128 low, __m128 high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

/** The free-running saws of `Count` generators (steps in [0, 1)) into their
    windows (`windows[l] + 8 + n`), two generators per register: each one's
    phase recursion and saw take the same operations as in a register of its
    own, so that every sample and the phase left behind are the same to the
    bit. An odd last generator fills both halves of its register and stores
    one. */
template <std::size_t Count, bool Negated>
[[gnu::target("avx")]] void DrawSawsEight(PolyBlepPhaseGenBase<true>* const* gens, const float* increments,
                                          float* const* windows, std::size_t groups)
{
    constexpr std::size_t kPairs = (Count + 1) / 2;
    __m256 lanes[kPairs], last[kPairs], step[kPairs], threshold[kPairs], d[kPairs], invD[kPairs];
    for (std::size_t p = 0; p < kPairs; ++p)
    {
        const std::size_t a = 2 * p;
        const std::size_t b = 2 * p + 1 < Count ? 2 * p + 1 : a;
        const auto first = gens[a]->StartFreeRunning();
        const auto second = b != a ? gens[b]->StartFreeRunning() : first;
        lanes[p] = Pair(first.lanes, second.lanes);
        last[p] = lanes[p];
        step[p] = Pair(first.step, second.step);
        threshold[p] = Pair(first.threshold, second.threshold);
        d[p] = Pair(_mm_set1_ps(increments[a]), _mm_set1_ps(increments[b]));
        invD[p] = Pair(_mm_set1_ps(polyblep::SafeReciprocal(increments[a])),
                       _mm_set1_ps(polyblep::SafeReciprocal(increments[b])));
    }
    const __m256 one = _mm256_set1_ps(1.0f);
    for (std::size_t n = 0; n < 4 * groups; n += 4)
        for (std::size_t p = 0; p < kPairs; ++p)
        {
            __m256 y = SawLanesEight(lanes[p], d[p], invD[p]);
            if (Negated)
                y = _mm256_xor_ps(y, _mm256_set1_ps(-0.0f));
            _mm_store_ps(windows[2 * p] + 8 + n, _mm256_castps256_ps128(y));
            if (2 * p + 1 < Count)
                _mm_store_ps(windows[2 * p + 1] + 8 + n, _mm256_extractf128_ps(y, 1));
            last[p] = lanes[p];
            const __m256 wrap = _mm256_and_ps(_mm256_cmp_ps(lanes[p], threshold[p], _CMP_GE_OS), one);
            lanes[p] = _mm256_sub_ps(_mm256_add_ps(lanes[p], step[p]), wrap);
        }
    for (std::size_t p = 0; p < kPairs; ++p)
    {
        const __m128 low = _mm256_castps256_ps128(last[p]);
        const __m128 high = _mm256_extractf128_ps(last[p], 1);
        gens[2 * p]->FinishFreeRunning(_mm_cvtss_f32(_mm_shuffle_ps(low, low, _MM_SHUFFLE(3, 3, 3, 3))));
        if (2 * p + 1 < Count)
            gens[2 * p + 1]->FinishFreeRunning(_mm_cvtss_f32(_mm_shuffle_ps(high, high, _MM_SHUFFLE(3, 3, 3, 3))));
    }
}

/** One free-running saw (a step in [0, 1)) drawn into its window
    (`window + 8` on) and, sixteen samples behind the drawing, filtered,
    scaled by the level (steady, or the ramp's sample when `ramp` is given)
    and added into both channels with its gains, eight samples at a time:
    two groups' phases, each from the one before as four at a time, make one
    register of saw samples, and every sample takes the same operations as
    four at a time (a last group of four takes the four-lane forms).
    `frames` is whole groups. `Clear`: the channels are written as adding
    into cleared ones would give. */
template <bool Negated, bool Clear>
[[gnu::target("avx")]] void DrawAndMixSawEight(PolyBlepPhaseGenBase<true>& gen, float increment, float* window,
                                               std::size_t frames, const LaneMix& lane)
{
    const LaneMix mix = lane;
    const auto start = gen.StartFreeRunning();
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 lanes = start.lanes;
    __m128 last = lanes;
    const auto advance = [&]() __attribute__((always_inline))
    {
        last = lanes;
        const __m128 wrap = _mm_and_ps(_mm_cmpge_ps(lanes, start.threshold), one);
        lanes = _mm_sub_ps(_mm_add_ps(lanes, start.step), wrap);
        return last;
    };
    const float inverse = polyblep::SafeReciprocal(increment);
    const __m256 d = _mm256_set1_ps(increment);
    const __m256 invD = _mm256_set1_ps(inverse);
    float* samples = window + 8;
    constexpr std::size_t kLag = 16;
    std::size_t mixed = 0;
    std::size_t n = 0;
    for (; n + 8 <= frames; n += 8)
    {
        const __m128 first = advance();
        const __m128 second = advance();
        __m256 y = SawLanesEight(Pair(first, second), d, invD);
        if (Negated)
            y = _mm256_xor_ps(y, _mm256_set1_ps(-0.0f));
        _mm256_storeu_ps(samples + n, y);
        if (n < kLag)
            continue;
        MixEightAt<1, Clear>(mix, mixed);
        mixed += 8;
    }
    if (n < frames)
    {
        __m128 y = polyblep::SawLanes<true>(advance(), _mm_set1_ps(increment), _mm_set1_ps(inverse));
        if (Negated)
            y = _mm_xor_ps(y, _mm_set1_ps(-0.0f));
        _mm_store_ps(samples + n, y);
    }
    // The groups still to mix, eight and then four at a time.
    MixLanesEightFrom<1, Clear>(mix, mixed, frames);
    gen.FinishFreeRunning(_mm_cvtss_f32(_mm_shuffle_ps(last, last, _MM_SHUFFLE(3, 3, 3, 3))));
}

/** out = a x s, four samples at a time. */
void ScaleGroups(float* out, const float* a, float s, std::uint32_t groups)
{
    const __m128 scale = _mm_set1_ps(s);
    for (std::uint32_t g = 0; g < groups; ++g)
        _mm_storeu_ps(out + 4 * g, _mm_mul_ps(_mm_loadu_ps(a + 4 * g), scale));
}
} // namespace

VA3Osc::VA3Osc(std::string moduleName, std::uint32_t seed)
    : OscUnisonContainer(std::move(moduleName), kNumInputs, 3, Va3OwnRecords(), kMaxVoices),
      mPhaseGens(
          CopiesOf(ProcessModel([] { return FrozenModel([] { return PhaseGen("PolyBlepPhaseGen"); }); }), kEverySlot)),
      mSines(CopiesOf(ProcessModel([] { return FrozenModel([] { return Va3AntiAliasedWave<Sine>("PolyBlepSine"); }); }),
                      kEverySlot)),
      mSquares(CopiesOf(
          ProcessModel([] { return FrozenModel([] { return Va3AntiAliasedWave<Square>("PolyBlepSquare"); }); }),
          kEverySlot)),
      mSaws(CopiesOf(ProcessModel([] { return FrozenModel([] { return Va3AntiAliasedWave<Saw>("PolyBlepSaw"); }); }),
                     kEverySlot)),
      mTriangles(CopiesOf(
          ProcessModel([] { return FrozenModel([] { return Va3AntiAliasedWave<Triangle>("PolyBlepTriangle"); }); }),
          kEverySlot)),
      mPostFilters(
          CopiesOf(ProcessModel([] { return FrozenModel([] { return PolyBlepPostFilter("PolyBlepPostFilter"); }); }),
                   kEverySlot)),
      mNoise(seed), mPulseWidthControl{SmootherSRL(kPulseWidthTime), SmootherSRL(kPulseWidthTime),
                                       SmootherSRL(kPulseWidthTime)},
      mPulseWidthSample{SmootherSRL(kPulseWidthTime), SmootherSRL(kPulseWidthTime), SmootherSRL(kPulseWidthTime)}
{
    // xorshift never leaves 0, so a clock reading of 0 must not become the state.
    mRandom = seed != 0 ? seed : ClockSeed();
    if (mRandom == 0)
        mRandom = 0x9E3779B9u;

    for (std::uint32_t i = 0; i < kOscCount; ++i)
    {
        for (SmootherSRL* s : {&mPulseWidthControl[i], &mPulseWidthSample[i]})
        {
            s->mDistance = kPulseWidthSpan;
            s->mStepCount = 1;
        }
    }
    for (SmootherInterpLPF* s : {&mLevel[0], &mLevel[1], &mLevel[2], &mNoiseLevel})
    {
        s->mTime = kLevelTime;
        s->mStepCount = 1;
        s->SetInterpolationLength(1);
    }

    SetParamMapping(OwnPosition(kFreq), kVa3LinearMapping, false, kVa3MinFrequency, kVa3MaxFrequency, 1.0f, 0.5f);
    SetParamMapping(OwnPosition(kMasterTuneFactor), kVa3LinearMapping, false, 0.0f, 2.0f, 1.0f, 0.5f);
    SetParameterValue(OwnPosition(kMasterTuneFactor), 1.0f);
    SetParamStepped(OwnPosition(kScale), 4096, 0.0f, 1.0f);
    SetParameterValue(OwnPosition(kScale), 4095.0f);
    mNoise.SetParamStepped(NoiseGenerator::kNoiseType, 6, 0.0f, 1.0f);
    mNoise.SetParameterValue(NoiseGenerator::kNoiseType, float(NoiseGenerator::Morph));
    for (std::uint32_t i = 0; i < kOscCount; ++i)
    {
        SetParamStepped(OwnPosition(kOsc1Wave + i), 5, 0.0f, 1.0f);
        SetParamStepped(OwnPosition(kOsc1Range + i), 7, -3.0f, 1.0f);
    }
    for (std::uint32_t p : {kOsc2FreqOffset, kOsc3FreqOffset})
        SetParamMapping(OwnPosition(p), kVa3LinearMapping, false, -15.0f, 15.0f, 1.0f, 0.5f);

    mGenOnSent.fill(-1);
    mPwmSent.fill(-1);
    mFmOnSent.fill(-1);
}

template <class F>
void VA3Osc::ForEachSubModule(F&& f)
{
    for (std::uint32_t s = 0; s < kSlots; ++s)
    {
        f(mPhaseGens[s]);
        f(mSines[s]);
        f(mSquares[s]);
        f(mSaws[s]);
        f(mTriangles[s]);
        f(mPostFilters[s]);
    }
}

std::uint32_t VA3Osc::NextRandom()
{
    mRandom ^= mRandom << 13;
    mRandom ^= mRandom >> 17;
    mRandom ^= mRandom << 5;
    return mRandom;
}

void VA3Osc::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mSampleRate = sampleRate;
    mMaxFrames = maxFrames;
    mHeld.valid = false;
    ForEachSubModule([&](UnitModule& m) { m.Prepare(maxFrames, sampleRate); });
    mNoise.Prepare(maxFrames, sampleRate);

    const std::uint32_t block = std::max<std::uint32_t>(maxFrames, 1);
    for (SmootherInterpLPF* s : {&mLevel[0], &mLevel[1], &mLevel[2], &mNoiseLevel})
    {
        s->mSampleRate = sampleRate;
        s->mStepCount = 1;
        s->UpdateCoefficients();
        s->SetInterpolationLength(block);
    }
    for (std::uint32_t i = 0; i < kOscCount; ++i)
    {
        mPulseWidthSample[i].mSampleRate = sampleRate;
        mPulseWidthSample[i].mStepCount = 1;
        mPulseWidthSample[i].UpdateCoefficients();
        // The control-rate smoother steps once per control pass.
        mPulseWidthControl[i].mSampleRate = sampleRate;
        mPulseWidthControl[i].mStepCount = block;
        mPulseWidthControl[i].UpdateCoefficients();
    }

    mBufferLength = static_cast<std::uint32_t>(RoundUpToFour(maxFrames));
    ResizeZeroed(mScratch, std::size_t(kBufferCount) * mBufferLength);
    ResizeZeroed(mLaneWindows, std::size_t(kLanesTogether) * (std::size_t(mBufferLength) + 8));
    mGenIn = {Buf(2), Buf(3), Buf(4), Buf(7)};
    mGenOut = {Buf(0), Buf(1), Buf(2), Buf(3), Buf(4)};
    mWaveIn = {Buf(0), Buf(1), Buf(2), Buf(3), Buf(4), nullptr};
    mWaveOut = {Buf(5)};
    mNoiseOut = {Buf(6)};

    const ModuleParam& volume = GetOwnParam(kOsc1Volume);
    mVolumeFloor = DecibelsToGain(std::min(volume.Low(), volume.High()));
}

void VA3Osc::ResetImpl(bool hard)
{
    const float drift = OwnValue(kPitchDriftST);
    for (std::uint32_t i = 0; i < kOscCount; ++i)
    {
        if (drift == 0.0f)
        {
            for (std::uint32_t k = 0; k < kMaxVoices; ++k)
                PhaseGenerator(k, i).SetStartPhase(UnisonStartPhase(k));
            mOsc[i].drift = 0.0f;
            continue;
        }
        for (std::uint32_t k = 0; k < kMaxVoices; ++k)
            PhaseGenerator(k, i).SetStartPhase(float(NextRandom()) * 0x1p-32f);
        mOsc[i].drift = (float(NextRandom()) * 0x1p-31f - 1.0f) * drift;
    }
    // Master and slave start together. The parameter is read here, not the
    // control pass's copy, so that this holds from the very first reset.
    if (OwnValue(kHardSync) != 0.0f)
        for (std::uint32_t k = 0; k < kMaxVoices; ++k)
            PhaseGenerator(k, 1).SetStartPhase(PhaseGenerator(k, 0).StartPhase());
    mFrequenciesDirty = true;
    mHeld.valid = false;

    ForEachSubModule([&](UnitModule& m) { m.Reset(hard); });
    for (std::uint32_t i = 0; i < kOscCount; ++i)
        mLevel[i].Reset(DecibelsToGain(OwnValue(kOsc1Volume + i)));
    mNoiseLevel.Reset(DecibelsToGain(OwnValue(kNoiseGain)));
    mNoise.Reset(hard);
    if (!mScratch.empty())
    {
        std::fill(Buf(5), Buf(5) + mBufferLength, 0.0f);
        std::fill(Buf(6), Buf(6) + mBufferLength, 0.0f);
    }
}

void VA3Osc::BuildScaleTable(std::int32_t mask)
{
    // Anything but a 12-bit mask with a note in it means the root alone.
    mScale.SetScale(mask > 0 ? static_cast<std::uint32_t>(mask) : 0u);
}

void VA3Osc::ComputeFrequency(std::uint32_t i)
{
    OscState& o = mOsc[i];
    const bool follows = mKeyTrack && (i == 0 || o.key);
    const float note = follows ? OwnValue(kFreq) : kUntrackedFrequency;
    o.base = mMasterTune * note;
    const bool offsetMode = i != 0 && o.offsetMode;
    const float semitones = mCoarse + mFine + (offsetMode ? 0.0f : o.detune) + o.range + o.drift;
    o.frequency = std::exp2(semitones * kVa3OneTwelfth) * o.base + (offsetMode ? o.offset : 0.0f);
}

bool VA3Osc::ControlPass(const ProcessContext& context)
{
    if (resetPending)
    {
        for (std::uint32_t i = 0; i < kOscCount; ++i)
        {
            const float v = Own(kOsc1PulseWidth + i).GetModulatedValue(context, kInOsc1PulseWidth + i);
            mPulseWidthControl[i].Reset(v);
            mPulseWidthSample[i].Reset(v);
        }
    }

    const bool any = IsAnyOwnChanged();
    if (any)
    {
        if (Changed(kModMix))
        {
            mMix = OwnValue(kModMix);
            mMixComplement = 1.0f - mMix;
        }
        if (Changed(kFMGain))
            mFMGain = OwnValue(kFMGain) * 20000.0f;
        if (Changed(kHardSync))
        {
            mHardSync = OwnValue(kHardSync) != 0.0f;
            const float x = mHardSync ? 1.0f : 0.0f;
            for (std::uint32_t k = 0; k < kMaxVoices; ++k)
            {
                PhaseGenerator(k, 0).SetParameterValue(PhaseGen::kHSMaster, x);
                PhaseGenerator(k, 1).SetParameterValue(PhaseGen::kHSSlave, x);
                SineModule(k, 1).SetParameterValue(Sine::kHSSlave, x);
                SquareModule(k, 1).SetParameterValue(Square::kHSSlave, x);
                SawModule(k, 1).SetParameterValue(Saw::kHSSlave, x);
                TriangleModule(k, 1).SetParameterValue(Triangle::kHSSlave, x);
            }
        }
        if (Changed(kFineTune))
            mFine = OwnValue(kFineTune);
        if (Changed(kCoarseTune))
            mCoarse = OwnValue(kCoarseTune);
    }

    for (std::uint32_t i = 0; i < kOscCount; ++i)
    {
        OscState& o = mOsc[i];
        SmootherSRL& width = mPulseWidthControl[i];
        const bool widthChanged = any && Changed(kOsc1PulseWidth + i);
        if (widthChanged)
            width.SetTarget(OwnValue(kOsc1PulseWidth + i));
        if (widthChanged || width.mTarget != width.mCurrent)
        {
            o.pulseWidth = width.Next();
            for (std::uint32_t k = 0; k < kMaxVoices; ++k)
            {
                SquareModule(k, i).SetParameter(Square::kPulseWidth, o.pulseWidth);
                TriangleModule(k, i).SetParameter(Triangle::kPulseWidth, o.pulseWidth);
            }
        }
        if (!any)
            continue;
        if (Changed(kOsc1Range + i))
            o.range = OwnValue(kOsc1Range + i);
        if (Changed(kOsc1Wave + i))
        {
            o.wave = std::clamp(static_cast<std::int32_t>(OwnValue(kOsc1Wave + i)), std::int32_t(kSine),
                                std::int32_t(kPulse));
            const auto on = [](bool b) { return b ? 1.0f : 0.0f; };
            for (std::uint32_t k = 0; k < kMaxVoices; ++k)
            {
                SineModule(k, i).SetParameter(Sine::kOn, on(o.wave == kSine));
                SawModule(k, i).SetParameter(Saw::kOn, on(o.wave == kSawFalling || o.wave == kSawRising));
                SquareModule(k, i).SetParameter(Square::kOn, on(o.wave == kPulse));
                TriangleModule(k, i).SetParameter(Triangle::kOn, on(o.wave == kTriangle));
                PostFilter(k, i).SetParameter(PolyBlepPostFilter::kOn, on(o.wave != kSine));
            }
        }
        if (Changed(kOsc1FM + i))
            o.fm = OwnSwitch(kOsc1FM + i);
    }

    if (!any)
    {
        if (mFrequenciesDirty)
        {
            for (std::uint32_t i = 0; i < kOscCount; ++i)
                ComputeFrequency(i);
            mFrequenciesDirty = false;
        }
        return true;
    }

    for (std::uint32_t i = 1; i < kOscCount; ++i)
        if (Changed(kOsc1Key + i))
            mOsc[i].key = OwnSwitch(kOsc1Key + i);
    if (Changed(kKeyTrack))
        mKeyTrack = OwnSwitch(kKeyTrack);
    for (std::uint32_t i = 1; i < kOscCount; ++i)
    {
        if (Changed(kOsc1Detune + i))
            mOsc[i].detune = OwnValue(kOsc1Detune + i);
        if (Changed(kOsc2FreqOffset + i - 1))
            mOsc[i].offset = OwnValue(kOsc2FreqOffset + i - 1);
    }
    for (std::uint32_t i = 1; i < kOscCount; ++i)
        if (Changed(kOsc2FreqOffsetMode + i - 1))
            mOsc[i].offsetMode = OwnSwitch(kOsc2FreqOffsetMode + i - 1);
    if (Changed(kMasterTuneFactor))
        mMasterTune = OwnValue(kMasterTuneFactor);

    const bool common = Changed(kMasterTuneFactor) || Changed(kFreq) || Changed(kFineTune) || Changed(kCoarseTune) ||
                        Changed(kKeyTrack);
    for (std::uint32_t i = 0; i < kOscCount; ++i)
    {
        bool recompute = mFrequenciesDirty || common || Changed(kOsc1Range + i);
        if (i != 0)
        {
            const OscState& o = mOsc[i];
            recompute = recompute || Changed(kOsc2FreqOffsetMode + i - 1) || Changed(kOsc1Key + i) ||
                        (!o.offsetMode && Changed(kOsc1Detune + i)) ||
                        (o.offsetMode && Changed(kOsc2FreqOffset + i - 1));
        }
        if (recompute)
            ComputeFrequency(i);
    }
    mFrequenciesDirty = false;

    if (Changed(kNoiseType))
        mNoise.SetParameter(NoiseGenerator::kNoiseColor, Own(kNoiseType).GetNormalized());
    if (Changed(kModOscOn))
        mModOsc = OwnSwitch(kModOscOn);
    if (Changed(kQuantize))
        mQuantize = OwnSwitch(kQuantize);
    if (Changed(kScale))
        BuildScaleTable(static_cast<std::int32_t>(OwnValue(kScale)));
    if (Changed(kCrossModConnected))
        mCrossMod = OwnSwitch(kCrossModConnected);
    return true;
}

float VA3Osc::QuantizedCoarse(float modulated)
{
    const float base = OwnValue(kCoarseTune);
    const auto offset = static_cast<std::int32_t>(std::round(modulated - base));
    return base + float(mScale.Quantize(offset));
}

[[gnu::always_inline]] inline VA3Osc::SawPasses VA3Osc::RunSawControlPasses(const ProcessContext& genContext,
                                                                            const ProcessContext& wave, std::uint32_t k,
                                                                            std::uint32_t i)
{
    PhaseGen& gen = PhaseGenerator(k, i);
    Saw& saw = SawModule(k, i);
    PolyBlepPostFilter& post = PostFilter(k, i);
    SawPasses passes;
    passes.gen = RunExactControlPass(gen, genContext);
    passes.saw = RunExactControlPass(saw, wave);
    passes.post = RunExactControlPass(post, wave.WithChannels(mWaveOut.data(), 1, mWaveOut.data(), 1));
    passes.free = passes.gen && passes.saw && passes.post && std::fabs(gen.FreeRunningIncrement()) > 0.0f &&
                  saw.DrawsFreeRunning() && post.Filters() && wave.frameCount % 4 == 0;
    return passes;
}

bool VA3Osc::RenderSaw(SawPasses passes, const ProcessContext& genContext, const ProcessContext& wave, std::uint32_t k,
                       std::uint32_t i, const DirectMix* mix)
{
    PhaseGen& gen = PhaseGenerator(k, i);
    Saw& saw = SawModule(k, i);
    PolyBlepPostFilter& post = PostFilter(k, i);
    const ProcessContext postContext = wave.WithChannels(mWaveOut.data(), 1, mWaveOut.data(), 1);
    const bool genRuns = passes.gen;
    const bool sawRuns = passes.saw;
    const bool postRuns = passes.post;
    const std::uint32_t frames = wave.frameCount;
    const float increment = gen.FreeRunningIncrement();
    const bool falling = mOsc[i].wave == kSawFalling;
    float* out = Buf(5);
    if (passes.free)
    {
        // The common free-running saw in one pass from phase to wave, with
        // no timing stream: the generator's, the saw's and the post filter's
        // audio passes, the same to the bit. The saw's samples go behind the
        // post filter's line, over stream buffers the generator leaves unused
        // here (0 onwards, contiguous and long enough for 8 + frames).
        float* window = Buf(0);
        post.CopyLine(window);
        const float d = std::fabs(increment);
        const __m128 lanesD = _mm_set1_ps(d);
        const __m128 invD = _mm_set1_ps(polyblep::SafeReciprocal(d));
        float* samples = window + 8;
        // One loop each for the rising and the falling saw.
        auto render = [&](auto negated) __attribute__((always_inline))
        {
            auto saw4 = [&](__m128 phases) __attribute__((always_inline))
            {
                const __m128 y = polyblep::SawLanes<true>(phases, lanesD, invD);
                return negated ? _mm_xor_ps(y, _mm_set1_ps(-0.0f)) : y;
            };
            if (mix == nullptr)
            {
                gen.AdvanceFreeRunning(
                    frames / 4, [&](std::size_t n, __m128 phases)
                                    __attribute__((always_inline)) { _mm_store_ps(samples + n, saw4(phases)); });
                post.FilterWindow(window, out, frames);
                return;
            }
            // Straight into both channels, as the steady or gliding mix after
            // the block would add it. Each group is filtered and mixed four
            // groups after its saw samples were stored, beside the phase
            // recursion rather than after it, and far enough behind that the
            // filter's unaligned reads, each across two stored groups, find
            // them written rather than waiting on the stores.
            const float* left = UnisonLeftGains(k);
            const float* right = UnisonRightGains(k);
            float* out0 = mix->out0;
            float* out1 = mix->out1;
            if (simd::ProcessorHasAvx() && gen.StepsBelowOne())
            {
                const LaneMix lane{&window, &left, &right, mix->level, mix->ramp, out0, out1};
                // The first write into the block's channels clears them.
                if (mChannelsPending)
                    DrawAndMixSawEight<decltype(negated)::value, true>(gen, d, window, frames, lane);
                else
                    DrawAndMixSawEight<decltype(negated)::value, false>(gen, d, window, frames, lane);
                mChannelsPending = false;
                post.SetLine(window + frames);
                return;
            }
            ClearPendingChannels(frames);
            // The level, steady or gliding, is chosen once for the block.
            auto mixBlock = [&](auto scale) __attribute__((always_inline))
            {
                auto mixGroup = [&](std::size_t m) __attribute__((always_inline))
                {
                    const __m128 scaled = scale(PolyBlepPostFilter::FilterLanes(window + m), m);
                    _mm_storeu_ps(out0 + m,
                                  _mm_add_ps(_mm_loadu_ps(out0 + m), _mm_mul_ps(scaled, _mm_loadu_ps(left + m))));
                    _mm_storeu_ps(out1 + m,
                                  _mm_add_ps(_mm_loadu_ps(out1 + m), _mm_mul_ps(scaled, _mm_loadu_ps(right + m))));
                };
                constexpr std::size_t kLag = 16;
                gen.AdvanceFreeRunning(
                    frames / 4, [&](std::size_t n, __m128 phases) __attribute__((always_inline)) {
                        _mm_store_ps(samples + n, saw4(phases));
                        if (n >= kLag)
                            mixGroup(n - kLag);
                    });
                for (std::size_t m = frames >= kLag ? frames - kLag : 0; m < frames; m += 4)
                    mixGroup(m);
            };
            if (const float* ramp = mix->ramp)
            {
                mixBlock([ramp](__m128 y, std::size_t m) { return _mm_mul_ps(y, _mm_load_ps(ramp + m)); });
            }
            else
            {
                const __m128 level = _mm_set1_ps(mix->level);
                mixBlock([level](__m128 y, std::size_t) { return _mm_mul_ps(y, level); });
            }
            post.SetLine(window + frames);
        };
        if (falling)
            render(std::true_type{});
        else
            render(std::false_type{});
        FinishExactUnitBlock(gen);
        FinishExactUnitBlock(saw);
        FinishExactUnitBlock(post);
        return mix != nullptr;
    }
    if (genRuns)
    {
        gen.AudioPass(genContext);
        FinishExactUnitBlock(gen);
    }
    if (sawRuns)
    {
        saw.AudioPass(wave);
        FinishExactUnitBlock(saw);
    }
    if (falling)
        ScaleGroups(out, out, -1.0f, frames / 4);
    if (postRuns)
    {
        post.AudioPass(postContext);
        FinishExactUnitBlock(post);
    }
    return false;
}

template <std::size_t Count>
void VA3Osc::RenderSawsTogether(const std::uint32_t* ks, std::uint32_t i, std::uint32_t frames, const DirectMix& mix)
{
    // Each lane's saw samples go behind its post filter's line in a window of
    // its own; then every group is filtered, scaled and added lane after
    // lane, in the order the lanes would be mixed one by one, into both
    // channels, which are read and written once per group.
    PhaseGen* gens[Count];
    PolyBlepPostFilter* posts[Count];
    float* windows[Count];
    const float* left[Count];
    const float* right[Count];
    __m128 d[Count];
    __m128 invD[Count];
    float increments[Count];
    bool stepsBelowOne = true;
    for (std::size_t l = 0; l < Count; ++l)
    {
        gens[l] = &PhaseGenerator(ks[l], i);
        posts[l] = &PostFilter(ks[l], i);
        windows[l] = mLaneWindows.data() + l * (std::size_t(mBufferLength) + 8);
        posts[l]->CopyLine(windows[l]);
        const float increment = std::fabs(gens[l]->FreeRunningIncrement());
        increments[l] = increment;
        stepsBelowOne = stepsBelowOne && gens[l]->StepsBelowOne();
        d[l] = _mm_set1_ps(increment);
        invD[l] = _mm_set1_ps(polyblep::SafeReciprocal(increment));
        left[l] = UnisonLeftGains(ks[l]);
        right[l] = UnisonRightGains(ks[l]);
    }
    auto draw = [&](auto negated) __attribute__((always_inline))
    {
        PhaseGen::AdvanceFreeRunningTogether<Count>(
            gens, frames / 4, [&](std::size_t l, std::size_t n, __m128 phases) __attribute__((always_inline)) {
                const __m128 y = polyblep::SawLanes<true>(phases, d[l], invD[l]);
                _mm_store_ps(windows[l] + 8 + n, negated ? _mm_xor_ps(y, _mm_set1_ps(-0.0f)) : y);
            });
    };
    const bool falling = mOsc[i].wave == kSawFalling;
    if (simd::ProcessorHasAvx() && stepsBelowOne && frames >= 4)
    {
        if (falling)
            DrawSawsEight<Count, true>(gens, increments, windows, frames / 4);
        else
            DrawSawsEight<Count, false>(gens, increments, windows, frames / 4);
    }
    else if (falling)
        draw(std::true_type{});
    else
        draw(std::false_type{});
    const LaneMix lanes{windows, left, right, mix.level, mix.ramp, mix.out0, mix.out1};
    if (simd::ProcessorHasAvx())
        MixLanesAvx<Count>(lanes, frames);
    else
        MixLanesPlain<Count>(lanes, frames);
    for (std::size_t l = 0; l < Count; ++l)
    {
        posts[l]->SetLine(windows[l] + frames);
        FinishExactUnitBlock(*gens[l]);
        FinishExactUnitBlock(SawModule(ks[l], i));
        FinishExactUnitBlock(*posts[l]);
    }
}

[[gnu::always_inline]] inline bool VA3Osc::PrepareOscillator(const ProcessContext& context, std::uint32_t k,
                                                             std::uint32_t i)
{
    const OscState& o = mOsc[i];
    const bool shaped = o.wave == kPulse || o.wave == kTriangle;
    const bool pwm = shaped && context.IsInputLive(kInOsc1PulseWidth + i);
    if (std::int8_t& sent = mPwmSent[k * kOscCount + i]; sent != std::int8_t(pwm))
    {
        SquareModule(k, i).SetParameter(Square::kPWMOn, pwm ? 1.0f : 0.0f);
        TriangleModule(k, i).SetParameter(Triangle::kPWMOn, pwm ? 1.0f : 0.0f);
        sent = std::int8_t(pwm);
    }
    mWaveIn[5] = pwm ? Buf(14 + i) : nullptr;

    float f = (o.pitchModulated ? o.blockFrequency : o.frequency) * UnisonRatio(k);
    f = f <= kVa3MinFrequency ? kVa3MinFrequency : (f >= kVa3MaxFrequency ? kVa3MaxFrequency : f);
    // A held pitch hands the generator the value it holds: nothing to store.
    SetValueUnlessHeld(PhaseGenerator(k, i), PhaseGen::kFrequency, f);
    return pwm;
}

VA3Osc::DirectMix VA3Osc::SawMix(const ProcessContext& context, std::uint32_t i)
{
    const OscState& o = mOsc[i];
    DirectMix mix;
    mix.out0 = context.Output(0);
    mix.out1 = context.Output(1);
    mix.level = o.steady ? static_cast<float>(mLevel[i].mCurrent) : 0.0f;
    mix.ramp = o.steady ? nullptr : Buf(10 + i);
    return mix;
}

void VA3Osc::RenderOscillator(const ProcessContext& context, std::uint32_t k, std::uint32_t i, bool modulator)
{
    const OscState& o = mOsc[i];
    const bool pwm = PrepareOscillator(context, k, i);
    const ProcessContext genContext = context.WithChannels(mGenIn.data(), 4, mGenOut.data(), 5);
    const ProcessContext wave = context.WithChannels(mWaveIn.data(), pwm ? 6 : 5, mWaveOut.data(), 1);
    if (o.wave == kSawRising || o.wave == kSawFalling)
    {
        // A heard saw that modulates nothing may go straight into both
        // channels.
        const DirectMix mix = SawMix(context, i);
        const bool direct = !modulator && o.active && mix.out0 != nullptr && mix.out1 != nullptr;
        if (RenderSaw(RunSawControlPasses(genContext, wave, k, i), genContext, wave, k, i, direct ? &mix : nullptr))
            return;
    }
    else
        RunModule(PhaseGenerator(k, i), genContext);
    switch (o.wave)
    {
    case kSawFalling:
    case kSawRising:
        break;
    case kSine:
        RunModule(SineModule(k, i), wave);
        break;
    case kTriangle:
        RunModule(TriangleModule(k, i), wave);
        break;
    default:
        RunModule(SquareModule(k, i), wave);
        break;
    }
    if (o.wave != kSine && o.wave != kSawRising && o.wave != kSawFalling)
        RunModule(PostFilter(k, i), context.WithChannels(mWaveOut.data(), 1, mWaveOut.data(), 1));
    MixOscillator(context, k, i, modulator);
}

void VA3Osc::RenderSawLanes(const ProcessContext& context, std::uint32_t i, std::uint32_t voices)
{
    ClearPendingChannels(context.frameCount);
    const ProcessContext genContext = context.WithChannels(mGenIn.data(), 4, mGenOut.data(), 5);
    const ProcessContext wave = context.WithChannels(mWaveIn.data(), 5, mWaveOut.data(), 1);
    const DirectMix mix = SawMix(context, i);
    std::uint32_t ks[4];
    std::uint32_t count = 0;
    auto flush = [&] {
        switch (count)
        {
        case 1:
            RenderSaw(SawPasses{true, true, true, true}, genContext, wave, ks[0], i, &mix);
            break;
        case 2:
            RenderSawsTogether<2>(ks, i, context.frameCount, mix);
            break;
        case 3:
            RenderSawsTogether<3>(ks, i, context.frameCount, mix);
            break;
        case 4:
            RenderSawsTogether<4>(ks, i, context.frameCount, mix);
            break;
        default:
            break;
        }
        count = 0;
    };
    for (std::uint32_t k = 0; k < voices; ++k)
    {
        // A saw's pulse width is not modulated: the wave takes five inputs.
        PrepareOscillator(context, k, i);
        const SawPasses passes = RunSawControlPasses(genContext, wave, k, i);
        if (passes.free)
        {
            ks[count++] = k;
            if (count == kLanesTogether)
                flush();
            continue;
        }
        // A lane that does not run free is mixed after those before it.
        flush();
        if (!RenderSaw(passes, genContext, wave, k, i, &mix))
            MixOscillator(context, k, i, false);
    }
    flush();
}

void VA3Osc::MixOscillator(const ProcessContext& context, std::uint32_t k, std::uint32_t i, bool modulator)
{
    const OscState& o = mOsc[i];
    const std::uint32_t frames = context.frameCount;
    const std::uint32_t groups = frames / 4;
    float* out = Buf(5);
    if (modulator)
    {
        // The modulator: this voice's oscillator 3 mixed with the shared noise.
        float* mod = Buf(8);
        const __m128 dry = _mm_set1_ps(mMixBlockComplement);
        const __m128 wet = _mm_set1_ps(mMixBlock);
        const __m128 depth = _mm_set1_ps(mFMBlock);
        const float* noise = Buf(6);
        float* fm = Buf(7);
        for (std::uint32_t g = 0; g < groups; ++g)
        {
            const std::uint32_t n = 4 * g;
            const __m128 m = _mm_add_ps(_mm_mul_ps(_mm_load_ps(out + n), dry), _mm_mul_ps(_mm_load_ps(noise + n), wet));
            _mm_store_ps(mod + n, m);
            _mm_store_ps(fm + n, _mm_mul_ps(m, depth));
        }
        if (float* out2 = context.Output(2); k == 0 && out2 != nullptr)
            std::copy(mod, mod + frames, out2);
    }

    if (!o.active)
        return;
    ClearPendingChannels(frames);
    const float* left = UnisonLeftGains(k);
    const float* right = UnisonRightGains(k);
    float* out0 = context.Output(0);
    float* out1 = context.Output(1);
    if (o.steady)
    {
        const float c = static_cast<float>(mLevel[i].mCurrent);
        if (out0 != nullptr)
            AddScaledProduct(out0, out, c, left, groups);
        if (out1 != nullptr)
            AddScaledProduct(out1, out, c, right, groups);
        return;
    }
    const float* ramp = Buf(10 + i);
    if (out0 != nullptr)
        AddProduct(out0, out, ramp, left, groups);
    if (out1 != nullptr)
        AddProduct(out1, out, ramp, right, groups);
}

void VA3Osc::ClearPendingChannels(std::uint32_t frames)
{
    if (!mChannelsPending)
        return;
    mChannelsPending = false;
    std::fill(mPendingOut0, mPendingOut0 + frames, 0.0f);
    std::fill(mPendingOut1, mPendingOut1 + frames, 0.0f);
}

float VA3Osc::LevelGain::Of(float level)
{
    if (level != decibels)
    {
        decibels = level;
        gain = DecibelsToGain(level);
    }
    return gain;
}

bool VA3Osc::DeriveLevels(const ProcessContext& context, std::uint32_t frames)
{
    mNoiseLevel.SetTarget(mLevelGains[kOscCount].Of(Own(kNoiseGain).GetModulatedValue(context, kInNoiseGain)));
    const bool noiseSteady = mNoiseLevel.mTarget == mNoiseLevel.mCurrent;
    mNoiseActive = !noiseSteady || float(mNoiseLevel.mCurrent) != mVolumeFloor;
    bool steady = noiseSteady;

    for (std::uint32_t i = 0; i < kOscCount; ++i)
    {
        OscState& o = mOsc[i];
        SmootherInterpLPF& level = mLevel[i];
        level.SetTarget(mLevelGains[i].Of(Own(kOsc1Volume + i).GetModulatedValue(context, kInOsc1Volume + i)));
        o.steady = level.mTarget == level.mCurrent;
        if (o.steady)
        {
            o.active = float(level.mCurrent) != mVolumeFloor;
            continue;
        }
        o.active = true;
        steady = false;
        level.Process(Buf(10 + i), frames);
    }
    return steady;
}

void VA3Osc::SendSwitches(std::uint32_t voices)
{
    for (std::uint32_t k = 0; k < voices; ++k)
        for (std::uint32_t i = 0; i < kOscCount; ++i)
        {
            const bool on = mOsc[i].rendered;
            if (std::int8_t& sent = mGenOnSent[k * kOscCount + i]; sent != std::int8_t(on))
            {
                PhaseGenerator(k, i).SetParameter(PhaseGen::kOn, on ? 1.0f : 0.0f);
                sent = std::int8_t(on);
            }
        }

    for (std::uint32_t k = 0; k < voices; ++k)
    {
        for (std::uint32_t i = 0; i < 2; ++i)
        {
            const bool on = mFMActive && mOsc[i].fm;
            std::int8_t& sent = mFmOnSent[k * kOscCount + i];
            if (sent == std::int8_t(on))
                continue;
            sent = std::int8_t(on);
            const float x = on ? 1.0f : 0.0f;
            if (PhaseGenerator(k, i).GetParameterValue(PhaseGen::kFMOn) == x)
                continue;
            PhaseGenerator(k, i).SetParameterValue(PhaseGen::kFMOn, x);
            SineModule(k, i).SetParameterValue(Sine::kFMOn, x);
            SquareModule(k, i).SetParameterValue(Square::kFMOn, x);
            SawModule(k, i).SetParameterValue(Saw::kFMOn, x);
            TriangleModule(k, i).SetParameterValue(Triangle::kFMOn, x);
        }
    }
}

void VA3Osc::DeriveBlockPitch(const ProcessContext& context, std::uint32_t frames, bool needModulator,
                              bool mixModulated)
{
    const bool depthModulated = context.IsInputLive(kInFMGain);
    if (needModulator)
    {
        mMixBlock = mixModulated ? Own(kModMix).GetModulatedValue(context, kInModMix) : mMix;
        mMixBlockComplement = 1.0f - mMixBlock;
        if (mFMActive)
            mFMBlock = depthModulated ? Own(kFMGain).GetModulatedValue(context, kInFMGain) * 20000.0f : mFMGain;
    }

    // Block pitch.
    const bool fineModulated = context.IsInputLive(kInFineTune);
    mFineBlock = fineModulated ? Own(kFineTune).GetModulatedValue(context, kInFineTune) : mFine;
    const bool coarseModulated = context.IsInputLive(kInCoarseTune);
    mCoarseBlock = mCoarse;
    if (coarseModulated)
    {
        const float modulated = Own(kCoarseTune).GetModulatedValue(context, kInCoarseTune);
        mCoarseBlock = mQuantize ? QuantizedCoarse(modulated) : modulated;
    }
    for (std::uint32_t i = 0; i < kOscCount; ++i)
    {
        OscState& o = mOsc[i];
        if (!o.rendered)
            continue;
        const bool shaped = o.wave == kPulse || o.wave == kTriangle;
        if (shaped && context.IsInputLive(kInOsc1PulseWidth + i))
        {
            SmootherSRL& width = mPulseWidthSample[i];
            width.SetTarget(Own(kOsc1PulseWidth + i).GetModulatedValue(context, kInOsc1PulseWidth + i));
            width.Process(Buf(14 + i), frames);
        }
        const float range = Own(kOsc1Range + i).GetModulatedValue(context, kInOsc1Range + i);
        const bool rangeModulated = context.IsInputLive(kInOsc1Range + i);
        if (i == 0)
        {
            o.pitchModulated = rangeModulated || fineModulated || coarseModulated;
            if (o.pitchModulated)
                o.blockFrequency = std::exp2((mCoarseBlock + mFineBlock + range + o.drift) * kVa3OneTwelfth) * o.base;
            continue;
        }
        const std::uint32_t detuneInput = kInOsc2Detune + i - 1;
        const std::uint32_t offsetInput = kInOsc2FreqOffset + i - 1;
        o.pitchModulated = rangeModulated || coarseModulated || context.IsInputLive(detuneInput) || fineModulated ||
                           context.IsInputLive(offsetInput);
        if (!o.pitchModulated)
            continue;
        const float detune = Own(kOsc1Detune + i).GetModulatedValue(context, detuneInput);
        const float offset = Own(kOsc2FreqOffset + i - 1).GetModulatedValue(context, offsetInput);
        o.blockFrequency =
            o.offsetMode ? std::exp2((mCoarseBlock + mFineBlock + range + o.drift) * kVa3OneTwelfth) * o.base + offset
                         : std::exp2((mCoarseBlock + mFineBlock + detune + range + o.drift) * kVa3OneTwelfth) * o.base;
    }
}

bool VA3Osc::AudioPass(const ProcessContext& context)
{
    const std::uint32_t frames = context.frameCount;
    float* out0 = context.Output(0);
    float* out1 = context.Output(1);
    // A block longer than prepared would overrun the scratch buffers: silence.
    // Its changes are cleared with the block without being derived, so the
    // next block derives everything again.
    if (frames == 0 || frames > mBufferLength)
    {
        mHeld.valid = false;
        if (out0 != nullptr)
            std::fill(out0, out0 + frames, 0.0f);
        if (out1 != nullptr)
            std::fill(out1, out1 + frames, 0.0f);
        return true;
    }
    const std::uint32_t groups = frames / 4;

    if (resetPending)
    {
        for (std::uint32_t i = 0; i < kOscCount; ++i)
            mLevel[i].Reset(DecibelsToGain(Own(kOsc1Volume + i).GetModulatedValue(context, kInOsc1Volume + i)));
        mNoiseLevel.Reset(DecibelsToGain(Own(kNoiseGain).GetModulatedValue(context, kInNoiseGain)));
    }

    // The unison is this container's own child of its exact type: its passes
    // are called straight and its flags cleared only when one may be set.
    const std::uint32_t unisonInputs = ChannelsFrom(context, kInUnison, 5);
    const ProcessContext unisonContext =
        context.WithChannels(unisonInputs != 0 ? context.inputs + kInUnison : nullptr, unisonInputs, nullptr, 0);
    if (Unison& unison = GetUnison(); RunExactControlPass(unison, unisonContext))
    {
        unison.Unison::AudioPass(unisonContext);
        FinishExactUnitBlock(unison);
    }
    const std::uint32_t voices = UnisonVoiceCount();

    // A block with no input live, no own parameter changed and no reset
    // pending derives from the same values as the last such block: when that
    // one's levels stood still, on as many voices and frames, the flags it
    // derived hold as they are and their derivation is skipped.
    const bool quiet = !resetPending && !IsAnyOwnChanged() && !mCrossMod && !context.AnyInputLiveFrom(0);
    const bool held = quiet && mHolding && mHeld.valid && mHeld.frames == frames && mHeld.voices == voices;
    mHeld.valid = false;
    bool needModulator = mHeld.needModulator;
    bool noiseForMix = mHeld.noiseForMix;
    bool mixModulated = false;
    bool levelsSteady = held;
    if (!held)
    {
        levelsSteady = DeriveLevels(context, frames);
        // FM activity is settled before the rendered flags, so that
        // oscillator 3 already runs in the first block in which it modulates.
        mixModulated = context.IsInputLive(kInModMix);
        const bool depthModulated = context.IsInputLive(kInFMGain);
        mFMActive = mFMGain > 0.0f || depthModulated;
        needModulator = mFMActive || mModOsc;

        mOsc[0].rendered = mOsc[0].active || mHardSync;
        mOsc[1].rendered = mOsc[1].active;
        mOsc[2].rendered = mOsc[2].active || (!mCrossMod && needModulator);
        noiseForMix = !mCrossMod && needModulator && (mMix > 0.0f || mixModulated);
    }
    const auto keep = [&] {
        mHeld.valid = quiet && levelsSteady;
        mHeld.frames = frames;
        mHeld.voices = voices;
        mHeld.needModulator = needModulator;
        mHeld.noiseForMix = noiseForMix;
    };

    // With both channels, they are cleared by the first write into them
    // (or at the end of the block): a lone saw then writes them as adding
    // into cleared channels would give.
    mPendingOut0 = out0;
    mPendingOut1 = out1;
    mChannelsPending = out0 != nullptr && out1 != nullptr;
    if (!mChannelsPending)
    {
        if (out0 != nullptr)
            std::fill(out0, out0 + frames, 0.0f);
        if (out1 != nullptr)
            std::fill(out1, out1 + frames, 0.0f);
    }
    if (!mOsc[0].active && !mOsc[1].active && !mOsc[2].active && !mNoiseActive && !mModOsc)
    {
        ClearPendingChannels(frames);
        keep();
        return true;
    }

    if (!held)
        SendSwitches(voices);
    keep();

    if (mNoiseActive || noiseForMix)
    {
        const float colour = context.IsInputLive(kInNoiseType)
                                 ? Own(kNoiseType).GetModulatedValue(context, kInNoiseType)
                                 : OwnValue(kNoiseType);
        mNoise.SetParameterValue(NoiseGenerator::kNoiseColor, colour);
        RunModule(mNoise, context.WithChannels(nullptr, 0, mNoiseOut.data(), 1));
    }
    if (!held)
        DeriveBlockPitch(context, frames, needModulator, mixModulated);

    // An external modulator is the same for every voice: filled once, before
    // any oscillator reads it. A missing input 24 modulates with silence.
    if (mCrossMod)
    {
        const float* external = context.Input(kInCrossMod);
        float* fm = Buf(7);
        float* out2 = context.Output(2);
        if (external != nullptr)
        {
            ScaleGroups(fm, external, mFMBlock, groups);
            if (out2 != nullptr)
                std::copy(external, external + frames, out2);
        }
        else
        {
            std::fill(fm, fm + frames, 0.0f);
            if (out2 != nullptr)
                std::fill(out2, out2 + frames, 0.0f);
        }
    }

    // One heard saw alone, modulating nothing, in unison: its lanes are
    // mixed one after the other with nothing in between, so that up to four
    // of them run together.
    std::uint32_t rendered = 0;
    std::uint32_t only = 0;
    for (std::uint32_t i = 0; i < kOscCount; ++i)
        if (mOsc[i].rendered)
        {
            ++rendered;
            only = i;
        }
    const OscState& alone = mOsc[only];
    if (mLanesTogether && voices > 1 && rendered == 1 && (alone.wave == kSawRising || alone.wave == kSawFalling) &&
        alone.active && !(only == 2 && !mCrossMod && needModulator) && out0 != nullptr && out1 != nullptr)
    {
        RenderSawLanes(context, only, voices);
    }
    else
    {
        static constexpr std::uint32_t kOrder[kOscCount] = {2, 0, 1};
        for (std::uint32_t k = 0; k < voices; ++k)
            for (const std::uint32_t i : kOrder)
                if (mOsc[i].rendered)
                    RenderOscillator(context, k, i, i == 2 && !mCrossMod && needModulator);
    }

    ClearPendingChannels(frames);
    if (mNoiseActive)
    {
        float* gain = Buf(13);
        mNoiseLevel.Process(gain, frames);
        const float* noise = Buf(6);
        for (float* out : {out0, out1})
        {
            if (out == nullptr)
                continue;
            for (std::uint32_t g = 0; g < groups; ++g)
            {
                const std::uint32_t n = 4 * g;
                _mm_storeu_ps(out + n, _mm_add_ps(_mm_loadu_ps(out + n),
                                                  _mm_mul_ps(_mm_load_ps(gain + n), _mm_load_ps(noise + n))));
            }
        }
    }

    // The flag is stored where it moves (or was written elsewhere since).
    const float stereo = UnisonStereo() || context.IsInputLive(kInUnison) ? 1.0f : 0.0f;
    if (!OwnHoldsPosition(kIsStereo, stereo))
        SetParameter(OwnPosition(kIsStereo), stereo);
    return true;
}
} // namespace Quilvane::dsp
