#include "oscillators/Unison.h"

#include "tables/UnisonChords.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>

namespace Quilvane::dsp
{
namespace
{
constexpr float kSmootherTime = 0.2f;
/** Type id of the linear potard mapping that keeps its range. */
constexpr std::uint32_t kUnisonLinearMapping = 1;
/** Half the classic detune span, in semitones, per unit of "Detune". */
constexpr float kDetuneSpan = 0.06f;

/** Pan of voice i (row) for n voices (column n - 1); column 8 repeats column
    7 so that a fractional count just below 8 can look one column ahead. */
constexpr float kPanTable[Unison::kMaxVoices][Unison::kMaxVoices + 1] = {
    {0.5f, 1.0f, 0.5f, 0.666666f, 0.5f, 0.6f, 0.5f, 0.5714286f, 0.5714286f},
    {0.0f, 0.0f, 0.0f, 0.33333334f, 0.25f, 0.4f, 0.33333334f, 0.42857143f, 0.42857143f},
    {0.0f, 0.0f, 1.0f, 1.0f, 0.75f, 0.8f, 0.6666667f, 0.71428573f, 0.71428573f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.2f, 0.16666667f, 0.2857143f, 0.2857143f},
    {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.8333333f, 0.85714287f, 0.85714287f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.14285715f, 0.14285715f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};

/** Start phases of the classic and chord modes, repeating every 8 voices. */
constexpr float kStartPhasePattern[8] = {0.0f, 0.25f, 0.375f, 0.472222f, 0.055555f, 0.483333f, 0.05f, 0.988888f};

/** Detune factors of the super mode's seven voices per unit of Detune³. */
constexpr float kSuperDetune[Unison::kSuperVoices] = {0.0f,        0.105f,      0.063f,       0.021f,
                                                      -0.0223125f, -0.0669375f, -0.111562505f};

bool Moving(const SmootherSRL& smoother)
{
    return smoother.mCurrent != smoother.mTarget;
}

float SemitonesToRatio(float semitones)
{
    return std::exp2(semitones / 12.0f);
}
} // namespace

Unison::Unison(std::uint32_t maxVoiceCount) : UnitModule("Unison", kInputCount, 0, kParamCount)
{
    Setup(maxVoiceCount);
}

Unison::Unison(const Unison& other)
    : UnitModule(other), maxVoices(other.maxVoices), activeVoices(other.activeVoices), newVoices(other.newVoices),
      ratios(other.ratios), startPhases(other.startPhases), leftGains(other.leftGains), rightGains(other.rightGains),
      stereoActive(other.stereoActive), mGainStorage(other.mGainStorage), mRowLength(other.mRowLength),
      mPreviousActive(other.mPreviousActive), mLastVoices(other.mLastVoices), mMode(other.mMode),
      mAmplitudeSmoothers(other.mAmplitudeSmoothers), mPanSmoothers(other.mPanSmoothers),
      mStereoSmoother(other.mStereoSmoother), mRandom(other.mRandom), mOn(other.mOn), mPhaseControl(other.mPhaseControl)
{
    LinkGainRows();
}

Unison& Unison::operator=(const Unison& other)
{
    if (this == &other)
        return *this;
    UnitModule::operator=(other);
    maxVoices = other.maxVoices;
    activeVoices = other.activeVoices;
    newVoices = other.newVoices;
    ratios = other.ratios;
    startPhases = other.startPhases;
    leftGains = other.leftGains;
    rightGains = other.rightGains;
    stereoActive = other.stereoActive;
    mGainStorage = other.mGainStorage;
    mRowLength = other.mRowLength;
    mPreviousActive = other.mPreviousActive;
    mLastVoices = other.mLastVoices;
    mMode = other.mMode;
    mAmplitudeSmoothers = other.mAmplitudeSmoothers;
    mPanSmoothers = other.mPanSmoothers;
    mStereoSmoother = other.mStereoSmoother;
    mRandom = other.mRandom;
    mOn = other.mOn;
    mPhaseControl = other.mPhaseControl;
    // A copy computes its ratios and gain rows afresh and keeps no block as
    // it was, as a copy-constructed one does: what this one kept them from
    // belongs to its former rows.
    mRatiosCurrent = false;
    mRowsSettled = false;
    mHeld = false;
    LinkGainRows();
    return *this;
}

void Unison::Setup(std::uint32_t maxVoiceCount)
{
    // More voices than the pan table has rows would read past it.
    maxVoices = std::clamp<std::uint32_t>(maxVoiceCount, 1, kMaxVoices);
    const auto m = static_cast<float>(maxVoices);

    params.clear();
    changed.clear();
    AddParameter(ModuleParam::InitStepped("Mode", 3, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitMapped("Voices", kUnisonLinearMapping, false, 1.0f, m, 1.0f, 0.5f));
    AddParameter(ModuleParam::InitMapped("Detune", kUnisonLinearMapping, false, 0.0f, 1.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam::InitMapped("Stereo", kUnisonLinearMapping, false, 0.0f, 1.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam::InitStepped("Chord", kUnisonChordCount, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitMapped("Mix", kUnisonLinearMapping, false, 0.0f, 1.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam::InitContinuous("On"));
    AddParameter(ModuleParam::InitContinuous("PhaseControl"));

    ratios.assign(maxVoices, 1.0f);
    startPhases.assign(maxVoices, 0.0f);
    leftGains.assign(maxVoices, nullptr);
    rightGains.assign(maxVoices, nullptr);
    mAmplitudeSmoothers.assign(maxVoices, SmootherSRL(kSmootherTime));
    mPanSmoothers.assign(maxVoices, SmootherSRL(kSmootherTime));
    mStereoSmoother.mTime = kSmootherTime;
    mStereoSmoother.mSnapThreshold = 1e-12;
    mRandom = XorShift32(0);
    mOn = true;
    mPhaseControl = 1.0f;
    SetParameter(kOn, 1.0f);
    SetParameter(kPhaseControl, 1.0f);
    mGainStorage.clear();
    LinkGainRows();
}

void Unison::LinkGainRows()
{
    mRowsSettled = false;
    mHeld = false;
    if (mGainStorage.empty())
    {
        mStereoRow = nullptr;
        std::fill(leftGains.begin(), leftGains.end(), nullptr);
        std::fill(rightGains.begin(), rightGains.end(), nullptr);
        return;
    }
    float* base = mGainStorage.data();
    mStereoRow = base;
    for (std::uint32_t k = 0; k < maxVoices; ++k)
    {
        leftGains[k] = base + static_cast<std::size_t>(1 + k) * mRowLength;
        rightGains[k] = base + static_cast<std::size_t>(1 + maxVoices + k) * mRowLength;
    }
}

void Unison::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    for (SmootherSRL& smoother : mAmplitudeSmoothers)
    {
        smoother.mSampleRate = sampleRate;
        smoother.UpdateCoefficients();
    }
    for (SmootherSRL& smoother : mPanSmoothers)
    {
        smoother.mSampleRate = sampleRate;
        smoother.UpdateCoefficients();
    }
    mStereoSmoother.mSampleRate = sampleRate;
    mStereoSmoother.SetInterpolationLength(maxFrames);
    mStereoSmoother.UpdateCoefficients();

    mRowLength = static_cast<std::uint32_t>(RoundUpToFour(maxFrames));
    ResizeZeroed(mGainStorage, static_cast<std::size_t>(1 + 2 * maxVoices) * mRowLength);
    LinkGainRows();
}

void Unison::ResetImpl(bool)
{
    mPreviousActive = 1;
    mLastVoices = 0.0f;
    std::fill(ratios.begin(), ratios.end(), 1.0f);
    mRatiosCurrent = false;
    mHeld = false;
    for (SmootherSRL& pan : mPanSmoothers)
        pan.Reset(0.5f);
    mPhaseControl = params[kPhaseControl].GetNormalized();
    mOn = params[kOn].GetNormalized() > 0.5f;
    mMode = static_cast<std::int32_t>(params[kMode].GetValue());
    ComputeStartPhases();
}

bool Unison::ControlPass(const ProcessContext&)
{
    if (changed[kOn])
        mOn = params[kOn].GetNormalized() > 0.5f;
    if (changed[kOn] || changed[kMode])
    {
        mMode = static_cast<std::int32_t>(params[kMode].GetValue());
        ComputeStartPhases();
    }
    return true;
}

void Unison::ComputeStartPhases()
{
    if (mMode == kSuperMode)
    {
        if (!mOn)
        {
            startPhases[0] = 0.0f;
            return;
        }
        for (float& phase : startPhases)
            phase = mRandom.NextUnipolar();
        return;
    }
    const float scale = mMode == kClassicMode ? mPhaseControl : 1.0f;
    for (std::uint32_t i = 0; i < maxVoices; ++i)
        startPhases[i] = kStartPhasePattern[i % 8] * scale;
}

float Unison::PanOf(std::uint32_t voice, std::uint32_t voiceCount)
{
    if (voice >= kMaxVoices || voiceCount == 0)
        return 0.5f;
    return kPanTable[voice][std::min(voiceCount, kMaxVoices) - 1];
}

float Unison::ModulatedPosition(const ProcessContext& context, Param param, Input input)
{
    float position = params[param].GetNormalized();
    if (context.IsInputLive(input))
        position += context.Input(input)[0];
    return std::clamp(position, 0.0f, 1.0f);
}

void Unison::ApplyVoiceCount(float x, bool jump)
{
    const auto c = static_cast<std::uint32_t>(x);
    const float f = x - static_cast<float>(c);
    const auto ceiling = static_cast<std::uint32_t>(std::ceil(x));
    for (std::uint32_t i = 0; i < maxVoices; ++i)
    {
        float amplitude = 0.0f;
        if (i < c)
            amplitude = 1.0f;
        else if (i == c && i < ceiling)
            amplitude = f;
        // Between the layouts of c and c + 1 voices.
        const float pan = kPanTable[i][c - 1] + (kPanTable[i][c] - kPanTable[i][c - 1]) * f;
        if (jump)
        {
            mAmplitudeSmoothers[i].Reset(amplitude);
            if (i < c)
                mPanSmoothers[i].Reset(pan);
        }
        else
        {
            mAmplitudeSmoothers[i].SetTarget(amplitude);
            mPanSmoothers[i].SetTarget(pan);
        }
    }
}

void Unison::ComputeRatios(const ProcessContext& context, std::uint32_t voices, float lastAmplitude)
{
    if (mMode == kSuperMode)
    {
        const float d = ModulatedPosition(context, kDetune, kDetuneInput);
        const float e = d * d * d;
        for (std::uint32_t j = 0; j < std::min(kSuperVoices, maxVoices); ++j)
            ratios[j] = 1.0f + kSuperDetune[j] * e;
        mRatiosCurrent = false;
        return;
    }
    if (mMode == kChordMode)
    {
        const int chord = UnisonChordIndex(params[kChord].GetModulatedValue(context, kChordInput));
        for (std::uint32_t j = 0; j < voices; ++j)
            ratios[j] = UnisonChordRatio(chord, j);
        mRatiosCurrent = false;
        return;
    }

    const float d = params[kDetune].GetModulatedValue(context, kDetuneInput);
    // The same detune, voices and fade give the same ratios as last block.
    if (mRatiosCurrent && mRatiosMode == mMode && mRatiosDetune == d && mRatiosVoices == voices &&
        mRatiosAmplitude == lastAmplitude)
        return;
    mRatiosCurrent = true;
    mRatiosMode = mMode;
    mRatiosDetune = d;
    mRatiosVoices = voices;
    mRatiosAmplitude = lastAmplitude;
    if (voices == 1)
    {
        ratios[0] = 1.0f;
        return;
    }
    const float span = kDetuneSpan * d;
    if (voices == 2)
    {
        // The second voice fades in while the first slides down to meet it.
        ratios[0] = SemitonesToRatio(-span * lastAmplitude);
        ratios[1] = SemitonesToRatio(span);
        return;
    }
    // Evenly spaced once the last voice is fully in; the inner voices spread
    // wider while it fades in.
    const auto n = static_cast<float>(voices);
    const float step = (2.0f * span / (n - 1.0f)) * (1.0f + (1.0f - lastAmplitude) / (n - 2.0f));
    ratios[0] = SemitonesToRatio(-span);
    for (std::uint32_t j = 1; j + 1 < voices; ++j)
        ratios[j] = SemitonesToRatio(static_cast<float>(j) * step - span);
    ratios[voices - 1] = SemitonesToRatio(span);
}

bool Unison::GainRowsCurrent(std::uint32_t voices, std::uint32_t n) const
{
    if (!mRowsSettled || voices != mSettledVoices || n > mSettledFrames ||
        mSettledInputs[2 * kMaxVoices] != static_cast<float>(mStereoSmoother.mTarget))
        return false;
    for (std::uint32_t k = 0; k < voices; ++k)
    {
        const SmootherSRL& amplitude = mAmplitudeSmoothers[k];
        const SmootherSRL& pan = mPanSmoothers[k];
        if (Moving(amplitude) || Moving(pan) || amplitude.mCurrent != mSettledInputs[k] ||
            pan.mCurrent != mSettledInputs[kMaxVoices + k])
            return false;
    }
    return true;
}

void Unison::ComputeGains(std::uint32_t voices, std::uint32_t n, bool stereoSettled)
{
    // Settled smoothers give the same gains block after block: the rows
    // computed from them stay as they are.
    if (stereoSettled && GainRowsCurrent(voices, n))
        return;
    bool settled = stereoSettled;
    for (std::uint32_t k = 0; k < voices; ++k)
    {
        settled = settled && !Moving(mAmplitudeSmoothers[k]) && !Moving(mPanSmoothers[k]);
        mSettledInputs[k] = mAmplitudeSmoothers[k].mCurrent;
        mSettledInputs[kMaxVoices + k] = mPanSmoothers[k].mCurrent;
    }
    mSettledInputs[2 * kMaxVoices] = static_cast<float>(mStereoSmoother.mTarget);
    mRowsSettled = settled;
    mSettledVoices = voices;
    mSettledFrames = n;

    // The smoothers' rows first (amplitudes into the left rows, pans into the
    // right rows), then the gains from them, four samples at a time.
    for (std::uint32_t k = 0; k < voices; ++k)
    {
        mAmplitudeSmoothers[k].Process(leftGains[k], n);
        mPanSmoothers[k].Process(rightGains[k], n);
    }
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 zero = _mm_setzero_ps();
    for (std::uint32_t j = 0; j < n; j += 4)
    {
        const __m128 stereo = _mm_load_ps(mStereoRow + j);
        __m128 leftSum = zero;
        __m128 rightSum = zero;
        for (std::uint32_t k = 0; k < voices; ++k)
        {
            const __m128 a2 = _mm_mul_ps(_mm_load_ps(leftGains[k] + j), two);
            const __m128 t = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(rightGains[k] + j), half), stereo);
            const __m128 left = _mm_mul_ps(_mm_sub_ps(half, t), a2);
            const __m128 right = _mm_mul_ps(_mm_add_ps(half, t), a2);
            _mm_store_ps(leftGains[k] + j, left);
            _mm_store_ps(rightGains[k] + j, right);
            leftSum = _mm_add_ps(leftSum, left);
            rightSum = _mm_add_ps(rightSum, right);
        }
        // Divide by the square root of the sums; a side whose sum is 0 (all
        // voices silent there) keeps its zeros instead of becoming NaN.
        const __m128 leftOk = _mm_cmpgt_ps(leftSum, zero);
        const __m128 rightOk = _mm_cmpgt_ps(rightSum, zero);
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 leftNorm = _mm_or_ps(_mm_and_ps(leftOk, _mm_div_ps(one, _mm_sqrt_ps(_mm_max_ps(leftSum, zero)))),
                                          _mm_andnot_ps(leftOk, one));
        const __m128 rightNorm = _mm_or_ps(
            _mm_and_ps(rightOk, _mm_div_ps(one, _mm_sqrt_ps(_mm_max_ps(rightSum, zero)))), _mm_andnot_ps(rightOk, one));
        for (std::uint32_t k = 0; k < voices; ++k)
        {
            _mm_store_ps(leftGains[k] + j, _mm_mul_ps(_mm_load_ps(leftGains[k] + j), leftNorm));
            _mm_store_ps(rightGains[k] + j, _mm_mul_ps(_mm_load_ps(rightGains[k] + j), rightNorm));
        }
    }
}

bool Unison::AudioPass(const ProcessContext& context)
{
    if (mGainStorage.empty())
        return true; // not prepared: nothing to write into
    // Blocks longer than prepared would write past the rows.
    const std::uint32_t n = std::min(context.frameCount, mRowLength);
    // Nothing the last block read has moved since: it stands as it was.
    const bool inputsLive = context.AnyInputLiveFrom(0);
    if (mHeld && !resetPending && anyChanged == 0 && n <= mSettledFrames && !inputsLive)
    {
        newVoices = 0;
        return true;
    }
    mHeld = false;
    const bool super = mMode == kSuperMode && mOn;

    // The voice count and the amplitude and pan targets it gives.
    float x = 1.0f;
    if (super)
        x = static_cast<float>(std::min(kSuperVoices, maxVoices));
    else if (mOn)
        x = params[kVoices].GetModulatedValue(context, kVoicesInput);
    x = std::clamp(x, 1.0f, static_cast<float>(maxVoices));
    const float stereoAmount = params[kStereo].GetModulatedValue(context, kStereoInput);
    if (resetPending)
    {
        ApplyVoiceCount(x, true);
        mStereoSmoother.Reset(stereoAmount);
    }
    else if (x != mLastVoices)
    {
        ApplyVoiceCount(x, false);
        mLastVoices = x;
    }

    // Voices that sound: voice 0 and every voice still audible or moving.
    std::uint32_t active = 1;
    for (std::uint32_t k = 1; k < maxVoices; ++k)
        if (mAmplitudeSmoothers[k].mCurrent > 0.0f || Moving(mAmplitudeSmoothers[k]))
            ++active;
    activeVoices = active;
    const float lastAmplitude = mAmplitudeSmoothers[active - 1].mCurrent;
    newVoices = active > mPreviousActive ? active - mPreviousActive : 0;
    mPreviousActive = active;

    // Frequency factors and whether the voices spread in stereo.
    ComputeRatios(context, active, lastAmplitude);
    stereoActive = active > 1 &&
                   (mPanSmoothers[0].mCurrent > 0.0f || Moving(mPanSmoothers[0]) || context.IsInputLive(kStereoInput));

    // The stereo amount's target.
    if (static_cast<float>(mStereoSmoother.mTarget) != stereoAmount)
        mStereoSmoother.SetTarget(stereoAmount);
    const bool stereoSettled = mStereoSmoother.mCurrent == mStereoSmoother.mTarget;

    // The super mode's centre/side mix sets the amplitudes directly.
    if (super)
    {
        const float mix = params[kMix].GetModulatedValue(context, kMixInput);
        const float side = 0.6f - 0.5f * (1.0f - mix) * (1.0f - mix);
        for (std::uint32_t k = 0; k < std::min(kSuperVoices, maxVoices); ++k)
            mAmplitudeSmoothers[k].Reset(side);
        mAmplitudeSmoothers[0].Reset(1.0f - 0.5f * mix);
    }

    // Per-sample gains. Rows computed from settled smoothers stay as they
    // are, and so does the stereo row they were computed from: a settled
    // smoother only writes its value again.
    // Held when the next block's pass would change nothing: the voice count
    // applied, the ratios current, the stereo amount and the first pan on
    // their targets, and the rows settled (a moving amplitude counts its
    // voice among the active ones, whose rows are then not settled).
    const bool held =
        !super && mRatiosCurrent && x == mLastVoices && !inputsLive && stereoSettled && !Moving(mPanSmoothers[0]);
    if (stereoSettled && GainRowsCurrent(active, n))
    {
        mHeld = held;
        return true;
    }
    mStereoSmoother.Process(mStereoRow, n);
    ComputeGains(active, n, stereoSettled);
    mHeld = held && mRowsSettled;
    return true;
}
} // namespace Quilvane::dsp
