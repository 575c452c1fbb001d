// The arpeggiator's step patterns: the scale and its weights, the pitch
// lane's quantisation, every lane's effective values and the generators
// behind "Randomize", "Generate", "Apply", the clear triggers, the on/off
// randomisation and preset loading. Audio thread only.

#include "arp/ArpSeq.h"

#include "arp/ArpSeqTables.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::engine
{
namespace
{
constexpr std::uint32_t kPitchClasses = 12;
} // namespace

float ArpSeq::Quantise(float pitch, bool clamp) const
{
    const auto n = static_cast<std::int32_t>(std::fabs(pitch));
    const std::int32_t k = n % 12;
    std::int32_t result = 0;
    if (pitch >= 0.0f || n == 0)
        result = n - k + static_cast<std::int32_t>(mQuantizer.map[k]);
    else
        result = -12 * ((n - 1) / 12) - 12 + static_cast<std::int32_t>(mQuantizer.map[(12 - k) % 12]);
    auto value = static_cast<float>(result);
    if (clamp)
        value = std::clamp(value, mQuantizer.lowest, mQuantizer.highest);
    return value;
}

void ArpSeq::RecomputePitch(std::uint32_t s)
{
    mQuantisedBase[s] = Quantise(mBase[s]);
    mQuantisedGenerated[s] = Quantise(mGenerated[s]);
    mUnquantisedDev[s] = (mGenerated[s] - mBase[s]) / 11.0f;
    mQuantisedDev[s] = (mQuantisedGenerated[s] - mQuantisedBase[s]) / 11.0f;
    const float shifted = mGenerated[s] + mTranspose;
    mFinal[s] = OwnValue(kScaleLock) != 0.0f ? Quantise(shifted, mTranspose == 0.0f) : shifted;
}

void ArpSeq::WritePitchParameters(std::uint32_t s, bool snapped, bool includeUnlockedBase)
{
    if (snapped)
    {
        WriteOwn(kPitch1 + s, mQuantisedBase[s]);
        WriteOwn(kPitchDev1 + s, mQuantisedDev[s]);
        WriteOwn(kPitchGen1 + s, mQuantisedGenerated[s]);
        return;
    }
    if (includeUnlockedBase)
        WriteOwn(kPitch1 + s, mBase[s]);
    WriteOwn(kPitchDev1 + s, mUnquantisedDev[s]);
    WriteOwn(kPitchGen1 + s, mGenerated[s]);
}

void ArpSeq::RebuildDistribution()
{
    const std::uint32_t count = std::min<std::uint32_t>(mQuantizer.degreeCount, kPitchClasses);
    float total = 0.0f;
    for (std::uint32_t j = 0; j < count; ++j)
        total += static_cast<float>(mWeights[mQuantizer.degrees[j] % kPitchClasses]);
    if (count == 0 || !(total > 0.0f))
        return;
    float running = 0.0f;
    for (std::uint32_t j = 0; j < count; ++j)
    {
        running += static_cast<float>(mWeights[mQuantizer.degrees[j] % kPitchClasses]);
        mQuantizer.weights[j] = running / total;
    }
}

void ArpSeq::ApplyScale()
{
    const auto index = static_cast<std::uint32_t>(std::max(OwnValue(kPitchScale), 0.0f));
    const auto userMask = static_cast<std::uint16_t>(std::clamp(OwnValue(kUserScale), 0.0f, 4095.0f));
    const arptables::ScaleEntry entry = arptables::ScaleFor(index, userMask, mWeights);
    mScaleMask = entry.mask;
    if (index != arptables::kUserScale)
        mWeights = entry.weights;
    mQuantizer.SetScale(mScaleMask);
    mQuantizer.BuildDegreeWeights();
    if (entry.rebuildDistribution)
        RebuildDistribution();
    const bool scaleLock = OwnValue(kScaleLock) > 0.5f;
    for (std::uint32_t s = 0; s < kStepCount; ++s)
    {
        RecomputePitch(s);
        if (!mLoading && !mPostLoadPitch)
            WritePitchParameters(s, scaleLock, false);
    }
    mDistributionStale = true;
    if (!mLoading)
    {
        mLaneChanged[0] = true;
        if (scaleLock)
            mScaleLockedPitches = true;
    }
}

void ArpSeq::GenerateLane(std::uint32_t lane)
{
    if (lane == kPitchLane)
        GeneratePitchLane();
    else if (lane == kTriggerLane)
        GenerateTriggerLane();
    else if (lane >= 1 && lane <= kLaneCount)
        GenerateDeviations(lane);
    else
        return;
    mLaneChanged[lane - 1] = true;
}

void ArpSeq::GeneratePitchLane()
{
    const float spread = OwnValue(kSpread);
    for (std::uint32_t s = 0; s < kStepCount; ++s)
    {
        std::array<float, kPitchClasses> cumulative{};
        const auto baseClass = static_cast<std::uint32_t>(std::max(mBase[s], 0.0f)) % kPitchClasses;
        float total = 0.0f;
        for (std::uint32_t k = 0; k < kPitchClasses; ++k)
        {
            float weight = ((mScaleMask >> k) & 1u) ? static_cast<float>(mWeights[k] - 1) * spread : 0.0f;
            if (k == baseClass)
                weight = static_cast<float>(mWeights[0]);
            total += std::max(weight, 0.0f);
            cumulative[k] = total;
        }
        const float u = mRandom.NextUnipolar();
        std::uint32_t chosen = baseClass;
        if (total > 0.0f)
        {
            for (float& c : cumulative)
                c /= total;
            const auto found = std::upper_bound(cumulative.begin(), cumulative.end(), u);
            chosen = found != cumulative.end() ? static_cast<std::uint32_t>(found - cumulative.begin()) : baseClass;
        }
        mGenerated[s] = static_cast<float>(chosen);
        RecomputePitch(s);
        if (!Locked(s))
            WritePitchParameters(s, OwnValue(kScaleLock) > 0.5f, false);
    }
}

bool ArpSeq::WantedOnOff(std::uint32_t s)
{
    return mRandomNumber[s] < 1.0f - OwnValue(kStepOnOffRandom) ? mStoredOn[s] != 0 : mCoin[s] != 0;
}

void ArpSeq::GenerateTriggerLane()
{
    for (std::uint32_t s = 0; s < kStepCount; ++s)
    {
        mCoin[s] = mRandom.NextUnipolar() >= 0.5f ? 1 : 0;
        mRandomNumber[s] = mRandom.NextUnipolar();
        if (!Locked(s))
            GetOwnParam(kOnOff1 + s).StorePosition(WantedOnOff(s) ? 1.0f : 0.0f);
    }
}

void ArpSeq::GenerateDeviations(std::uint32_t lane)
{
    const bool towardPoint = OwnValue(kRandomizeMode) >= 0.5f;
    for (std::uint32_t step = 1; step <= kStepCount; ++step)
    {
        const std::uint32_t base = LaneStepIndex(lane, step);
        float deviation = 0.0f;
        if (!towardPoint)
        {
            const float s1 = mRandom.NextBipolar();
            deviation = s1 * mRandom.NextBipolar();
        }
        else
        {
            // A move toward a random point, never leaving 0..1.
            const float e = std::clamp(OwnPosition(base), 0.0f, 1.0f);
            const float f = mRandom.NextUnipolar();
            const float target = e > f ? std::sqrt(f * e) : 1.0f - std::sqrt((1.0f - f) * (1.0f - e));
            deviation = target - e;
        }
        WriteOwn(base + kDeviationOffset, deviation);
    }
}

void ArpSeq::ApplyPatternTriggers(const dsp::ProcessContext&)
{
    const bool resetPass = resetPending;
    if (IsOwnChanged(kScaleLock) && !mLoading && !resetPass)
    {
        const bool snapped = OwnValue(kScaleLock) >= 0.5f;
        for (std::uint32_t s = 0; s < kStepCount; ++s)
            WritePitchParameters(s, snapped, true);
        mLaneChanged[0] = true;
        mScaleLockedPitches = true;
    }
    if (IsOwnChanged(kRandomize) && OwnOn(kRandomize))
    {
        for (std::uint32_t lane = 1; lane <= kLaneCount; ++lane)
            GenerateLane(lane);
    }
    for (std::uint32_t lane = 1; lane <= kLaneCount; ++lane)
    {
        if (IsOwnChanged(kGenerate1 + lane - 1) && !resetPass)
            GenerateLane(lane);
    }
    if (IsOwnChanged(kStepOnOffRandom) && !mLoading && !resetPass)
    {
        for (std::uint32_t s = 0; s < kStepCount; ++s)
        {
            if (Locked(s))
                continue;
            const float wanted = WantedOnOff(s) ? 1.0f : 0.0f;
            if (GetOwnParam(kOnOff1 + s).GetNormalized() != wanted)
            {
                GetOwnParam(kOnOff1 + s).StorePosition(wanted);
                mLaneChanged[kTriggerLane - 1] = true;
            }
        }
    }
    if (IsOwnChanged(kClearRandomize) && !resetPass)
    {
        for (std::uint32_t s = 0; s < kStepCount; ++s)
        {
            mGenerated[s] = mBase[s];
            RecomputePitch(s);
            WritePitchParameters(s, OwnValue(kScaleLock) > 0.5f, false);
            GetOwnParam(kOnOff1 + s).StorePosition(mStoredOn[s] != 0 ? 1.0f : 0.0f);
        }
        for (const std::uint32_t lane : {kOctaveLane, kVelocityLane, kGateLane, kSlideLane})
        {
            for (std::uint32_t step = 1; step <= kStepCount; ++step)
                WriteOwn(LaneStepIndex(lane, step) + kDeviationOffset, 0.0f);
        }
        mLaneChanged.fill(true);
    }
    if (IsOwnChanged(kClearPitch) && !resetPass)
    {
        for (std::uint32_t s = 0; s < kStepCount; ++s)
        {
            mGenerated[s] = 0.0f;
            RecomputePitch(s);
            WriteOwn(kPitch1 + s, 0.0f);
            WriteOwn(kPitchDev1 + s, mQuantisedDev[s]);
            WriteOwn(kPitchGen1 + s, mQuantisedGenerated[s]);
        }
        mLaneChanged[0] = true;
    }
    if (IsOwnChanged(kApply) && OwnOn(kApply))
    {
        // The played values become the steps' own values.
        const bool scaleLock = OwnValue(kScaleLock) > 0.5f;
        for (std::uint32_t s = 0; s < kStepCount; ++s)
        {
            if (Locked(s))
                continue;
            WriteOwn(kPitch1 + s, scaleLock ? mQuantisedGenerated[s] : mGenerated[s]);
            for (std::uint32_t lane = kOctaveLane; lane <= kLaneCount; ++lane)
                WriteOwn(LaneStepIndex(lane, s + 1), mEffective[lane - 1][s]);
        }
        for (std::uint32_t lane = 1; lane <= kLaneCount; ++lane)
        {
            for (std::uint32_t step = 1; step <= kStepCount; ++step)
                WriteOwn(LaneStepIndex(lane, step) + kDeviationOffset, 0.0f);
        }
        mLaneChanged.fill(true);
        for (std::uint32_t s = 0; s < kStepCount; ++s)
            mStoredOn[s] = OwnValue(kOnOff1 + s) >= 0.5f ? 1 : 0;
    }
}

void ArpSeq::ApplyPostLoadPitches()
{
    const float amount = OwnPosition(kRandomAmount1);
    const std::uint32_t count = std::max<std::uint32_t>(1, std::min<std::uint32_t>(mQuantizer.degreeCount, 12));
    for (std::uint32_t s = 0; s < kStepCount; ++s)
    {
        const auto degree = static_cast<std::uint32_t>(std::max(mQuantisedBase[s], 0.0f));
        std::uint32_t j = count - 1;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            if (mQuantizer.degrees[i] == degree)
            {
                j = i;
                break;
            }
        }
        const float lo = j == 0 ? 0.0f : mQuantizer.weights[j - 1];
        const float hi = mQuantizer.weights[j];
        const float target = OwnValue(kPitchDev1 + s) * amount + (hi - lo) / 2.0f + lo;
        std::uint32_t k = count - 1;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            if (!(mQuantizer.weights[i] < target))
            {
                k = i;
                break;
            }
        }
        mGenerated[s] = Quantise(static_cast<float>(mQuantizer.degrees[k]));
        RecomputePitch(s);
        WriteOwn(kPitchDev1 + s, mQuantisedDev[s]);
        WriteOwn(kPitchGen1 + s, mQuantisedGenerated[s]);
    }
    mPostLoadPitch = false;
}

void ArpSeq::UpdateStepValues(const dsp::ProcessContext& context)
{
    const bool resetPass = resetPending;
    if (resetPass)
    {
        if (mPostLoadPitch)
            ApplyPostLoadPitches();
        WriteOwn(kRandomAmount1, 0.0f);
    }

    const bool live = context.IsInputLive(0);
    const bool refresh = IsOwnChanged(kPitchScaleTranspose) || IsOwnChanged(kScaleLock) || live || mTransposeModulated;
    mTransposeModulated = live;
    if (refresh)
        mTranspose = std::trunc(GetOwnParam(kPitchScaleTranspose).GetModulatedValue(context, 0));

    if (!resetPass && !refresh && !IsAnyOwnChanged())
    {
        // Nothing moved: only the pitch lane follows the final pitches.
        if (mWeightsChanged)
            mEffective[0] = mFinal;
        return;
    }

    for (std::uint32_t s = 0; s < kStepCount; ++s)
    {
        bool recompute = refresh;
        if (!mPostLoadPitch && !mScaleLockedPitches && IsOwnChanged(kPitch1 + s) && !mLoading)
        {
            // Editing a pitch clears its deviation. A reset pass counts every
            // pitch as changed: one whose value did not move keeps its
            // generated pitch.
            const float pitch = OwnValue(kPitch1 + s);
            if (!resetPass || pitch != mBase[s])
                mGenerated[s] = pitch;
            mBase[s] = pitch;
            recompute = true;
        }
        if (IsOwnChanged(kPitchGen1 + s) && !resetPass)
        {
            mGenerated[s] = OwnValue(kPitchGen1 + s);
            recompute = true;
        }
        if (recompute)
            RecomputePitch(s);
        if (IsOwnChanged(kPitchScale) || IsOwnChanged(kPitch1 + s) || IsOwnChanged(kPitchDev1 + s) || refresh ||
            mWeightsChanged)
            mEffective[0][s] = mFinal[s];
    }

    for (std::uint32_t lane = kOctaveLane; lane <= kLaneCount; ++lane)
    {
        const std::uint32_t amountIndex = kRandomAmount1 + lane - 1;
        const bool amountChanged = IsOwnChanged(amountIndex);
        const float amount = OwnPosition(amountIndex);
        for (std::uint32_t step = 1; step <= kStepCount; ++step)
        {
            const std::uint32_t base = LaneStepIndex(lane, step);
            const std::uint32_t deviation = base + kDeviationOffset;
            if (!amountChanged && !IsOwnChanged(base) && !IsOwnChanged(deviation))
                continue;
            dsp::ModuleParam& param = GetOwnParam(base);
            const float position = std::clamp(param.GetNormalized() + OwnValue(deviation) * amount, 0.0f, 1.0f);
            mEffective[lane - 1][step - 1] = param.ValueOf(position);
        }
    }

    for (std::uint32_t s = 0; s < kStepCount; ++s)
    {
        if (!IsOwnChanged(kOnOff1 + s))
            continue;
        const std::uint8_t on = OwnValue(kOnOff1 + s) >= 0.5f ? 1 : 0;
        mStoredOn[s] = on;
        mCoin[s] = on;
    }
}

void ArpSeq::ApplyColumnLocks()
{
    if (mLoading || !IsAnyOwnChanged())
        return;
    for (std::uint32_t s = 0; s < kStepCount; ++s)
    {
        if (!IsOwnChanged(kColumnLocked1 + s))
            continue;
        const bool wanted = Locked(s) ? mStoredOn[s] != 0 : WantedOnOff(s);
        if (wanted != (OwnValue(kOnOff1 + s) >= 0.5f))
        {
            GetOwnParam(kOnOff1 + s).StorePosition(wanted ? 1.0f : 0.0f);
            mLaneChanged[kTriggerLane - 1] = true;
        }
    }
}

bool ArpSeq::DrawTrigger()
{
    const std::uint32_t s = mLanes[kTriggerLane - 1].step % kStepCount;
    const bool locked = Locked(s);
    const float probability = locked ? OwnValue(kTrigProba1 + s) : mEffective[kTriggerLane - 1][s];
    const bool on = locked ? mStoredOn[s] != 0 : OwnValue(kOnOff1 + s) >= 0.5f;
    const float u = mRandom.NextUnipolar();
    const bool fires = probability != 0.0f && on && u <= probability;
    WriteOwn(kCurrentStepIsOn, fires ? 1.0f : 0.0f);
    return fires;
}

void ArpSeq::AdvanceRandomize(std::uint32_t ticks, const dsp::ProcessContext& context)
{
    if (mRandomizePeriod == 0)
        return;
    const std::uint32_t sum = mRandomizeCount + ticks;
    mRandomizeCount = sum % mRandomizePeriod;
    if (sum < mRandomizePeriod)
        return;
    for (std::uint32_t lane = 1; lane <= kLaneCount; ++lane)
        GenerateLane(lane);
    UpdateStepValues(context);
}
} // namespace Quilvane::engine
