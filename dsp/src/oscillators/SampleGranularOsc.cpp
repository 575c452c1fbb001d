// Construction, sample slots, slot choice and the prepare, reset and control
// passes of the sample/granular oscillator. The audio pass, the sample
// playback and the grain engine are in SampleGranularRender.cpp.

#include "oscillators/SampleGranularOsc.h"

#include "DspMath.h"
#include "framework/UnitModule.h"
#include "framework/ModuleModel.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <type_traits>

namespace Quilvane::dsp
{
template class ModuleContainer<Unison, GranularPhaseHelper>;

namespace
{
constexpr std::uint32_t kGranularLinearMapping = 1;
constexpr std::uint32_t kPolynomialMapping = 2;
constexpr std::uint32_t kGranularExponentialMapping = 4;
constexpr std::uint32_t kGranularReverseMapping = 13;

constexpr float kMinVolumeDb = -70.0f;

/** Durations in whole notes indexed by "GrainSizeSynced". */
constexpr float kSyncedGrainSizes[7] = {1.0f / 64, 1.0f / 32, 1.0f / 16, 1.0f / 8, 0.25f, 0.5f, 1.0f};
/** Factors indexed by "GrainSizeRatio". */
constexpr float kGrainSizeRatios[7] = {1.0f / 16, 1.0f / 8, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f};
/** Grains per voice indexed by "MaxGrains". */
constexpr std::uint32_t kGrainLimits[10] = {3, 4, 6, 8, 12, 16, 32, 64, 128, 256};

const char* const kHeadNames[8] = {"Start", "Speed", "Freq", "Coarse", "Quantize", "Scale", "Fine", "Filter"};
const char* const kSlotSuffixes[13] = {"Transpose", "Fine",     "RootNote", "TrimStart", "TrimStop",
                                       "LoopStart", "LoopStop", "LoopOn",   "LoopType",  "Reverse",
                                       "Gain",      "Pan",      "CrossFade"};
const char* const kTailNames[] = {"SampleMode",
                                  "RoundRobinRandomPerKey",
                                  "SinglePick",
                                  "KeyMap",
                                  "KVKeyMap",
                                  "KVVeloMap",
                                  "SamplePick",
                                  "RoundRobinCounter",
                                  "GranularOn",
                                  "DensityType",
                                  "RandomDensity",
                                  "RandomDensityArrow",
                                  "RandomStart",
                                  "RandomStartArrow",
                                  "RandomPitch",
                                  "RandomPitchArrow",
                                  "RandomDirection",
                                  "SizeMode",
                                  "GrainSizeAbsolute",
                                  "GrainSizeSynced",
                                  "GrainSizeRatio",
                                  "GrainSizeRatioContinuous",
                                  "RandomSize",
                                  "RandomSizeArrow",
                                  "RandomPan",
                                  "PanMode",
                                  "RandomVolume",
                                  "Envelope",
                                  "EnvelopeParam",
                                  "MasterTuneFactor",
                                  "MidiNote",
                                  "Velocity",
                                  "MaxGrains",
                                  "IsStereo",
                                  "MainVolume",
                                  "ModOscVolume",
                                  "ModOscWf",
                                  "ModOscTuningMode",
                                  "ModOscCoarse",
                                  "ModOscFreq",
                                  "ModOscFine",
                                  "ModOscRatio",
                                  "FXOn",
                                  "FXType",
                                  "RingModAmount",
                                  "ResonatorDryWet",
                                  "ResonatorFcCoarse",
                                  "ResonatorQ",
                                  "ResonatorInharmonicity",
                                  "BitCrushDecimate",
                                  "BitCrushMode",
                                  "BitCrushBitDepth",
                                  "BitCrushPitchFollow",
                                  "FMAmount",
                                  "GateOut",
                                  "Width",
                                  "KeyTrack",
                                  "BehaviorOnNewSample",
                                  "CrossModConnected",
                                  "DoubleCrossModConnected"};
static_assert(sizeof(kTailNames) / sizeof(kTailNames[0]) ==
                  SampleGranularOsc::kNamedCount - SampleGranularOsc::kSampleMode,
              "one name per parameter from SampleMode on");

/** The own parameter names: the head, the six slot families, the tail;
    made once per process (every voice's oscillator reads them). */
const std::vector<std::string>& OwnNames()
{
    static const std::vector<std::string> list = [] {
        std::vector<std::string> names(kHeadNames, kHeadNames + 8);
        for (const char* suffix : kSlotSuffixes)
            for (std::uint32_t s = 0; s < SampleGranularOsc::kSlotCount; ++s)
                names.push_back("Slot" + std::to_string(s + 1) + "_" + suffix);
        for (const char* name : kTailNames)
            names.emplace_back(name);
        static_assert(SampleGranularOsc::kOwnCount == SampleGranularOsc::kNamedCount, "every own parameter is named");
        names.resize(SampleGranularOsc::kOwnCount);
        return names;
    }();
    return list;
}

/** The own parameters' records, made once per process from the names. */
const std::vector<ModuleParam>& GranularOwnRecords()
{
    static const std::vector<ModuleParam> records = SharedContinuousRecords(OwnNames());
    return records;
}

/** The resonator's inharmonicity exponent of a control value. */
float InharmonicityExponent(float x)
{
    return x > 0.0f ? 2.0f * x + 1.0f : x + 1.0f;
}

void SortedInsert(std::vector<std::uint32_t>& list, std::uint32_t value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.insert(std::upper_bound(list.begin(), list.end(), value), value);
}

void Remove(std::vector<std::uint32_t>& list, std::uint32_t value)
{
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}
} // namespace

SampleGranularOsc::SampleGranularOsc()
    : ModuleContainer<Unison, GranularPhaseHelper>("SampleGranularOsc", kInputCount, 3,
                                                   std::make_tuple(Unison::kMaxVoices), std::make_tuple())
{
    AddOwnRecords(GranularOwnRecords());
    mUnitRatios.fill(1.0f);
    mGrainSlots.resize(std::size_t(kMaxVoices) * GrainPool::kCapacity);
    mGrainReleased.resize(std::size_t(kMaxVoices) * GrainPool::kCapacity);
    mBankStorage.resize(sizeof(BankArray));
    for (std::uint32_t v = 0; v < kMaxVoices; ++v)
        mPools[v] = std::make_unique<GrainPool>(mGrainSlots.data() + std::size_t(v) * GrainPool::kCapacity,
                                                mGrainReleased.data() + std::size_t(v) * GrainPool::kCapacity);
    const ModOsc& modOscModel = ProcessModel([] {
        ModOsc osc("ModOsc");
        osc.SetParamMapping(ModOsc::kFinetune, kGranularLinearMapping, false, -1.0f, 1.0f, 1.0f, 0.5f);
        osc.SetParameterValue(ModOsc::kFinetune, 0.0f);
        osc.SetParamStepped(ModOsc::kSemitone, 73, -36.0f, 1.0f);
        osc.SetParameterValue(ModOsc::kSemitone, 0.0f);
        osc.FreezeRecordsForCopiesThatWrite();
        return osc;
    });
    for (auto& osc : mModOscs)
        osc = std::make_unique<ModOsc>(ModOsc::CopyWithOwnNoise(modOscModel));
    for (SmootherInterpLPF* s : {&mGainSmoother, &mPanSmoother, &mRingSmoother, &mInharmonicitySmoother})
        s->mTime = 0.1;
    mMainVolumeSmoother.mTime = 0.01;
    mModOscVolumeSmoother.mTime = 0.01;
    mDryWetSmoother.mTime = 0.2;

    const auto linear = [this](std::uint32_t own, float lo, float hi) {
        SetParamMapping(Position(own), kGranularLinearMapping, false, lo, hi, 1.0f, 0.5f);
    };
    const auto exponential = [this](std::uint32_t own, float lo, float hi, float curve) {
        SetParamMapping(Position(own), kGranularExponentialMapping, false, lo, hi, curve, 0.5f);
    };
    const auto polynomial = [this](std::uint32_t own, float lo, float hi, float order) {
        SetParamMapping(Position(own), kPolynomialMapping, false, lo, hi, order, 0.5f);
    };
    const auto stepped = [this](std::uint32_t own, std::uint32_t n) { SetParamStepped(Position(own), n, 0.0f, 1.0f); };
    const auto value = [this](std::uint32_t own, float v) { SetParameterValue(Position(own), v); };
    const auto position = [this](std::uint32_t own, float p) { SetParameter(Position(own), p); };

    linear(kSpeed, -2.0f, 2.0f);
    value(kSpeed, 0.0f);
    linear(kFreq, 0.01f, 40000.0f);
    exponential(kCoarse, -36.0f, 36.0f, 1.0f);
    value(kCoarse, 0.0f);
    stepped(kScale, 4096);
    value(kScale, 4095.0f);
    linear(kFine, -1.0f, 1.0f);
    value(kFine, 0.0f);
    linear(kFilter, -1.0f, 1.0f);
    value(kFilter, 0.0f);
    for (std::uint32_t s = 0; s < kSlotCount; ++s)
    {
        linear(kSlotTranspose + s, -36.0f, 36.0f);
        value(kSlotTranspose + s, 0.0f);
        linear(kSlotFine + s, -1.0f, 1.0f);
        value(kSlotFine + s, 0.0f);
        linear(kSlotRootNote + s, 0.01f, 40000.0f);
        value(kSlotRootNote + s, 261.62558f);
        position(kSlotTrimStop + s, 1.0f);
        position(kSlotLoopStop + s, 1.0f);
        stepped(kSlotLoopType + s, 2);
        linear(kSlotGain + s, -20.0f, 20.0f);
        value(kSlotGain + s, 0.0f);
        position(kSlotPan + s, 0.5f);
    }
    stepped(kSampleMode, 6);
    stepped(kRoundRobinRandomPerKey, 2);
    stepped(kSinglePick, 6);
    stepped(kKeyMap, 5);
    stepped(kKVKeyMap, 8);
    stepped(kKVVeloMap, 128);
    stepped(kRoundRobinCounter, 6);
    stepped(kDensityType, 4);
    polynomial(kRandomDensity, 0.0f, 1.0f, 1.5f);
    stepped(kRandomDensityArrow, 2);
    polynomial(kRandomStart, 0.0f, 1.0f, 2.0f);
    value(kRandomStart, 0.1f);
    stepped(kRandomStartArrow, 3);
    value(kRandomStartArrow, 1.0f);
    polynomial(kRandomPitch, 0.0f, 1.0f, 2.6f);
    value(kRandomPitch, 0.1f);
    stepped(kRandomPitchArrow, 3);
    value(kRandomPitchArrow, 2.0f);
    position(kRandomDirection, 1.0f);
    stepped(kSizeMode, 6);
    exponential(kGrainSizeAbsolute, 1.0f, 1000.0f, 4.4145f);
    value(kGrainSizeAbsolute, 200.0f);
    stepped(kGrainSizeSynced, 7);
    value(kGrainSizeSynced, 3.0f);
    stepped(kGrainSizeRatio, 7);
    value(kGrainSizeRatio, 2.0f);
    exponential(kGrainSizeRatioContinuous, 0.0625f, 4.0f, 4.15f);
    value(kGrainSizeRatioContinuous, 1.5f);
    exponential(kRandomSize, 0.0f, 1.0f, 1.5f);
    stepped(kRandomSizeArrow, 3);
    value(kRandomSizeArrow, 2.0f);
    stepped(kPanMode, 2);
    value(kPanMode, 1.0f);
    stepped(kEnvelope, 8);
    position(kEnvelopeParam, 0.5f);
    linear(kMasterTuneFactor, 0.0f, 2.0f);
    value(kMasterTuneFactor, 1.0f);
    stepped(kMidiNote, 128);
    stepped(kVelocity, 128);
    stepped(kMaxGrains, 10);
    position(kMaxGrains, 1.0f);
    exponential(kMainVolume, -70.0f, 0.0f, -1.5f);
    value(kMainVolume, 0.0f);
    exponential(kModOscVolume, -70.0f, 0.0f, -1.5f);
    value(kModOscVolume, -70.0f);
    stepped(kModOscWf, 10);
    stepped(kModOscTuningMode, 4);
    exponential(kModOscFreq, 0.1f, 20000.0f, 8.0f);
    value(kModOscFreq, 1.0f);
    linear(kModOscFine, -1.0f, 1.0f);
    value(kModOscFine, 0.0f);
    stepped(kModOscRatio, static_cast<std::uint32_t>(ModOsc::kRatioCount));
    value(kModOscRatio, 2.0f);
    stepped(kFXType, 5);
    linear(kResonatorFcCoarse, -36.0f, 36.0f);
    value(kResonatorFcCoarse, 0.0f);
    exponential(kResonatorQ, 1.0f, 1000.0f, 5.0f);
    position(kResonatorQ, 0.3f);
    linear(kResonatorInharmonicity, -1.0f, 1.0f);
    value(kResonatorInharmonicity, 0.0f);
    exponential(kBitCrushDecimate, 1.0f, 80.0f, 3.0f);
    value(kBitCrushDecimate, 1.0f);
    stepped(kBitCrushMode, 2);
    SetParamMapping(Position(kBitCrushBitDepth), kGranularReverseMapping, false, 1.5f, 16.0f, 1.0f, 0.5f);
    value(kBitCrushBitDepth, 16.0f);
    exponential(kFMAmount, 0.0f, 1.0f, 4.0f);
    stepped(kGateOut, 2);
    polynomial(kWidth, 0.0f, 1.0f, 3.0f);
    position(kWidth, 0.5f);
    stepped(kBehaviorOnNewSample, 3);
    value(kBehaviorOnNewSample, 1.0f);

    // The unison starts off, one voice, no centre mix, full stereo, chord 1.
    SetParameter(Unison::kOn, 0.0f);
    SetParameter(Unison::kVoices, 0.0f);
    SetParameterValue(Unison::kMix, 0.0f);
    SetParameterValue(Unison::kStereo, 1.0f);
    SetParameterValue(Unison::kChord, 1.0f);

    mKeyBounds.fill(-1);
    mKVBounds.fill(-1);
    mLoaded.reserve(kSlotCount);
    mRow1.reserve(kSlotCount);
    mRow2.reserve(kSlotCount);
}

SampleGranularOsc::~SampleGranularOsc() = default;

void SampleGranularOsc::UpdateKeyMap()
{
    const std::int32_t m = 12 * static_cast<std::int32_t>(OwnValue(kKeyMap));
    mKeyBounds.fill(-1);
    for (std::size_t i = 0; i < mLoaded.size(); ++i)
        mKeyBounds[mLoaded[i]] = i + 1 < mLoaded.size() ? m + 12 * static_cast<std::int32_t>(mLoaded[i + 1]) : 128;
}

void SampleGranularOsc::UpdateKeyVelocityMap()
{
    const std::int32_t m = 12 * static_cast<std::int32_t>(OwnValue(kKVKeyMap));
    mKVBounds.fill(-1);
    for (const auto* row : {&mRow1, &mRow2})
    {
        const std::int32_t column0 = row == &mRow1 ? 0 : 3;
        for (std::size_t i = 0; i < row->size(); ++i)
            mKVBounds[(*row)[i]] =
                i + 1 < row->size() ? m + 12 * (static_cast<std::int32_t>((*row)[i + 1]) - column0) : 128;
    }
}

void SampleGranularOsc::ChooseSlot(const ProcessContext& context)
{
    mCurrentSlot = -1;
    std::int32_t mode = static_cast<std::int32_t>(OwnValue(kSampleMode));
    if (mode < 0 || mode > 5)
        mode = 0;
    const std::uint32_t k = static_cast<std::uint32_t>(mLoaded.size());
    const auto lowestBelow = [](const std::array<std::int32_t, kSlotCount>& bounds, std::uint32_t first,
                                std::uint32_t last, std::int32_t note) {
        for (std::uint32_t s = first; s < last; ++s)
            if (bounds[s] > note)
                return static_cast<std::int32_t>(s);
        return -1;
    };
    switch (mode)
    {
    case 0:
        mCurrentSlot = std::clamp(static_cast<std::int32_t>(OwnValue(kSinglePick)), 0, 5);
        break;
    case 1:
        mCurrentSlot = lowestBelow(mKeyBounds, 0, kSlotCount, static_cast<std::int32_t>(OwnValue(kMidiNote)));
        break;
    case 2:
    {
        const std::int32_t note = static_cast<std::int32_t>(OwnValue(kMidiNote));
        const bool secondRow = OwnValue(kVelocity) >= OwnValue(kKVVeloMap);
        mCurrentSlot = secondRow ? lowestBelow(mKVBounds, 3, 6, note) : lowestBelow(mKVBounds, 0, 3, note);
        break;
    }
    case 3:
        if (k != 0)
        {
            const float p = std::clamp(OwnModulated(context, kSamplePick, kSamplePickIn), 0.0f, 1.0f);
            mCurrentSlot = static_cast<std::int32_t>(mLoaded[std::min<std::uint32_t>(
                static_cast<std::uint32_t>(p * 0.99999f * static_cast<float>(k)), k - 1)]);
        }
        break;
    case 4:
        if (k != 0)
            mCurrentSlot = static_cast<std::int32_t>(
                mLoaded[(static_cast<std::uint32_t>(OwnValue(kRoundRobinCounter)) + mRoundRobin) % k]);
        break;
    default:
        if (k != 0)
        {
            const std::uint64_t d = mRandom.Next();
            mCurrentSlot = static_cast<std::int32_t>(mLoaded[std::min<std::uint64_t>((k * d) >> 32, k - 1)]);
        }
        break;
    }
    if (mCurrentSlot >= 0 && mSlots[static_cast<std::uint32_t>(mCurrentSlot)] == nullptr)
        mCurrentSlot = -1;
}

void SampleGranularOsc::SetSlotSample(const SmartSampleData* sample, std::uint32_t slot)
{
    if (slot >= kSlotCount)
        return;
    const bool wasLoaded = mSlots[slot] != nullptr;
    if (sample == nullptr || wasLoaded)
    {
        if (!wasLoaded || (sample != nullptr && sample->channels != 0))
            mSlots[slot] = sample;
        else
        {
            mSlots[slot] = nullptr;
            if (mCurrentSlot == static_cast<std::int32_t>(slot))
                mCurrentSlot = -1;
            Remove(mLoaded, slot);
            Remove(slot <= 2 ? mRow1 : mRow2, slot);
            if (!mLoaded.empty())
            {
                UpdateKeyMap();
                UpdateKeyVelocityMap();
            }
        }
    }
    else
    {
        SortedInsert(mLoaded, slot);
        SortedInsert(slot <= 2 ? mRow1 : mRow2, slot);
        UpdateKeyMap();
        UpdateKeyVelocityMap();
        mSlots[slot] = sample;
    }

    if (!mGranular && mCurrentSlot != static_cast<std::int32_t>(slot))
        return;
    std::int32_t behaviour = static_cast<std::int32_t>(OwnValue(kBehaviorOnNewSample));
    const ProcessContext none;
    StartPlayback(none, &SampleGranularOsc::ClampPositions, true);
    ResetPools();
    if (behaviour == 0 && mFinished[0][0])
        behaviour = 2;
    if (behaviour == 1)
        Reset(false);
    else if (behaviour == 2)
        for (std::uint32_t c = 0; c < std::min<std::uint32_t>(mChannels, 2); ++c)
            for (std::uint32_t v = 0; v < kMaxVoices; ++v)
            {
                mPos[v][c] = mTrimStop;
                mFinished[v][c] = true;
            }
}

void SampleGranularOsc::ClampPositions(const ProcessContext&)
{
    for (std::uint32_t v = 0; v < kMaxVoices; ++v)
        for (std::uint32_t c = 0; c < std::min<std::uint32_t>(mChannels, 2); ++c)
            mPos[v][c] = std::clamp(mPos[v][c], double(mTrimStart), double(mTrimStop));
}

void SampleGranularOsc::ResetPositions(const ProcessContext& context)
{
    const double v = OwnModulated(context, kStart, kStartIn);
    const double p = double(mStartPos) + (double(mEndPos) - double(mStartPos)) * v;
    for (std::uint32_t voice = 0; voice < kMaxVoices; ++voice)
        for (std::uint32_t c = 0; c < std::min<std::uint32_t>(mChannels, 2); ++c)
            mPos[voice][c] = p;
}

void SampleGranularOsc::ResetPools()
{
    for (auto& pool : mPools)
        pool->Reset();
}

void SampleGranularOsc::KillOldest(std::uint32_t voice, std::uint32_t count)
{
    GrainPool& pool = *mPools[voice];
    for (std::uint16_t g = pool.Oldest(); g != GrainPool::kNone && count > 0; g = pool[g].next, --count)
        pool[g].killed = true;
}

void SampleGranularOsc::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mCurrentSlot = -1;
    mSampleRate = sampleRate;
    mInverseSampleRate = 1.0f / sampleRate;
    mMaxFrames = maxFrames;
    mRowLength = (maxFrames + 3u) & ~3u;
    // At least two pages, so that the rows sit on mapped pages of their own
    // even for short blocks.
    ResizeFresh(mArena,
                std::max(std::size_t(45) * mRowLength, ZeroPageAllocator<float>::kPageBlockBytes / sizeof(float)));
    mArenaWritten = false;
    mUnitGains.assign(mRowLength, 1.0f);
    for (auto& active : mBankActive)
        active.assign(mRowLength, 0);
    mReadPositions.assign(mRowLength, 0.0);

    for (auto& osc : mModOscs)
        osc->Prepare(maxFrames, sampleRate);

    mFilterSmoother.mSampleRate = sampleRate;
    mFilterSmoother.mStepCount = std::max<std::uint32_t>(maxFrames, 1);
    mFilterSmoother.UpdateCoefficients();
    for (SmootherInterpLPF* s : {&mGainSmoother, &mPanSmoother, &mMainVolumeSmoother, &mModOscVolumeSmoother,
                                 &mRingSmoother, &mDryWetSmoother, &mInharmonicitySmoother})
    {
        s->mSampleRate = sampleRate;
        s->mStepCount = 1;
        s->SetInterpolationLength(std::max<std::uint32_t>(maxFrames, 1));
        s->UpdateCoefficients();
    }

    mKillStep = 249.99998f / sampleRate;
    mAttackFrames = 0.0005f * sampleRate;
    mGateLength = static_cast<std::uint32_t>(std::floor(0.02f * sampleRate));
    mCrush.SetSampleRate(sampleRate);
    mMainVolumeFloor = DecibelsToGain(kMinVolumeDb);
    mModOscVolumeFloor = DecibelsToGain(kMinVolumeDb);
}

void SampleGranularOsc::ResetImpl(bool hard)
{
    for (auto& row : mDirection)
        row[0] = row[1] = 0;
    for (auto& row : mFinished)
        row[0] = row[1] = false;
    for (auto& row : mCrossed)
        row[0] = row[1] = false;
    mReleaseAtLoopEnd = false;
    mTilt.Clear();
    if (mArenaWritten)
        std::fill(mArena.begin(), mArena.end(), 0.0f);
    mArenaWritten = false;
    mGate = false;
    mGateCounter = 0;
    mDensityOffset = 0.0f;
    mRoundRobin = 0;
    mBankCounter = 0;
    if (mBanks != nullptr)
        for (auto& voiceBanks : *mBanks)
            for (auto& bank : voiceBanks)
                bank.Clear();
    mCrushState[0] = mCrushState[1] = BitCrushChannel{};
    mForceFirst = true;
    ResetPools();

    bool first = true;
    for (auto& osc : mModOscs)
    {
        osc->Reset(hard);
        if (!first)
            osc->SetStartPhase(mRandom.NextUnipolar());
        first = false;
    }
}

SampleGranularOsc::BankArray& SampleGranularOsc::Banks()
{
    static_assert(std::is_trivially_destructible_v<BankArray>, "the storage is released without destroying");
    static_assert(alignof(BankArray) <= 16, "zero-page blocks are aligned to 16 bytes at least");
    if (mBanks == nullptr)
        mBanks = ::new (static_cast<void*>(mBankStorage.data())) BankArray();
    return *mBanks;
}

const ResonatorBank& SampleGranularOsc::GrainBank(std::uint32_t voice, std::uint32_t bank) const
{
    static const ResonatorBank fresh;
    return mBanks != nullptr ? (*mBanks)[voice][bank] : fresh;
}

void SampleGranularOsc::UpdateFilterCoefficients(float x)
{
    mTilt.Update(x, mSampleRate);
    if (!mFxResonator)
        return;
    double lp = 0.0;
    double hp = 0.0;
    TiltFilter::Cutoffs(x, lp, hp);
    for (auto& voiceBanks : Banks())
        for (auto& bank : voiceBanks)
        {
            bank.pairLow.Set(lp, mSampleRate, ResonatorBank::kPairDamping, false);
            bank.pairHigh.Set(hp, mSampleRate, ResonatorBank::kPairDamping, true);
        }
}

bool SampleGranularOsc::ControlPass(const ProcessContext& c)
{
    if (IsAnyOwnChanged())
    {
        if (OwnChanged(kKeyMap))
            UpdateKeyMap();
        if (OwnChanged(kKVKeyMap))
            UpdateKeyVelocityMap();
    }

    if (resetPending)
    {
        ChooseSlot(c);
        mGranular = OwnValue(kGranularOn) > 0.5f;
        StartPlayback(c, &SampleGranularOsc::ResetPositions, false);
        if (mCurrentSlot >= 0)
        {
            const auto s = static_cast<std::uint32_t>(mCurrentSlot);
            mGainSmoother.Reset(DecibelsToGain(SlotValue(kSlotGain, s)));
            mPanSmoother.Reset(SlotValue(kSlotPan, s));
        }
        const float filter = OwnModulated(c, kFilter, kFilterIn);
        mFilterSmoother.Reset(filter);
        mMainVolumeSmoother.Reset(DecibelsToGain(OwnModulated(c, kMainVolume, kMainVolumeIn)));
        mModOscVolumeSmoother.Reset(DecibelsToGain(OwnModulated(c, kModOscVolume, kModOscVolumeIn)));
        mRingSmoother.Reset(OwnModulated(c, kRingModAmount, kRingModIn));
        mDryWetSmoother.Reset(OwnModulated(c, kResonatorDryWet, kResonatorDryWetIn));
        mInharmonicitySmoother.Reset(
            InharmonicityExponent(OwnModulated(c, kResonatorInharmonicity, kResonatorInharmonicityIn)));
        mScanOffset = 0.0;

        const std::int32_t type = OwnValue(kFXOn) > 0.5f ? static_cast<std::int32_t>(OwnValue(kFXType)) : 0;
        mFxUnison = type == 1;
        mFxResonator = type == 2;
        mFxCrusher = type == 3;
        mFxRing = type == 4;
        mFxFM = type == 4;
        UpdateFilterCoefficients(filter);
        SetParameter(Unison::kOn, mFxUnison ? 1.0f : 0.0f);
        mPhaseControl = GetParameter(Unison::kPhaseControl);
    }
    else if (mCurrentSlot >= 0 && OwnChanged(kSlotLoopOn + static_cast<std::uint32_t>(mCurrentSlot)))
    {
        if (mLoopActive)
        {
            if (mLoopType == 1)
                mReleaseAtLoopEnd = true;
            else
                mLoopActive = false;
        }
        else
        {
            const double p = mPos[0][0];
            mLoopActive = mReverse ? p >= mLoopStart : p <= mLoopEnd;
        }
    }

    if (IsAnyOwnChanged())
    {
        if (OwnChanged(kMaxGrains))
        {
            const auto index = std::min<std::uint32_t>(static_cast<std::uint32_t>(OwnValue(kMaxGrains)), 9);
            mCapacity = kGrainLimits[index] + 1;
            for (std::uint32_t v = 0; v < kMaxVoices; ++v)
                if (mPools[v]->Count() > mCapacity)
                    KillOldest(v, mPools[v]->Count() - mCapacity);
        }
        if (OwnChanged(kQuantize))
            mQuantize = OwnValue(kQuantize) > 0.5f;
        if (OwnChanged(kScale))
            BuildScaleTable(static_cast<std::int32_t>(OwnValue(kScale)), mScaleTable);
        if (OwnChanged(kKeyTrack))
            mKeyTrack = OwnValue(kKeyTrack) > 0.5f;
        if (OwnChanged(kRoundRobinRandomPerKey))
            mRoundRobinPerKey = OwnValue(kRoundRobinRandomPerKey) > 0.5f;
    }

    if (mFilterSmoother.mTarget != double(OwnModulated(c, kFilter, kFilterIn)))
        mFilterSmoother.SetTarget(OwnModulated(c, kFilter, kFilterIn));

    mRandomDirection = OwnModulated(c, kRandomDirection, kRandomDirectionIn);
    mRandomDensity = OwnModulated(c, kRandomDensity, kRandomDensityIn);
    mRandomPitch = OwnModulated(c, kRandomPitch, kRandomPitchIn);
    mRandomStart = OwnModulated(c, kRandomStart, kRandomStartIn);
    mRandomSize = OwnModulated(c, kRandomSize, kRandomSizeIn);
    mRandomPan = OwnModulated(c, kRandomPan, kPanWidthIn);
    mWidth = OwnModulated(c, kWidth, kPanWidthIn);
    mRandomVolume = OwnModulated(c, kRandomVolume, kRandomVolumeIn);
    mResonatorCoarse = OwnModulated(c, kResonatorFcCoarse, kResonatorFcCoarseIn);
    mResonatorQ = OwnModulated(c, kResonatorQ, kResonatorQIn);
    mFMAmount = OwnModulated(c, kFMAmount, kFMAmountIn);
    mSpeed = OwnModulated(c, kSpeed, kSpeedIn);
    mRingSmoother.SetTarget(mFxRing ? OwnModulated(c, kRingModAmount, kRingModIn) : 0.0f);
    mDryWetSmoother.SetTarget(OwnModulated(c, kResonatorDryWet, kResonatorDryWetIn));
    mInharmonicitySmoother.SetTarget(
        InharmonicityExponent(OwnModulated(c, kResonatorInharmonicity, kResonatorInharmonicityIn)));

    if (mFxCrusher)
    {
        mCrush.SetDepth(OwnModulated(c, kBitCrushBitDepth, kBitCrushBitDepthIn), OwnValue(kBitCrushBitDepth));
    }

    if (IsAnyOwnChanged())
    {
        if (OwnChanged(kBitCrushPitchFollow))
            mCrushPitchFollow = OwnValue(kBitCrushPitchFollow) > 0.5f;
        if (OwnChanged(kBitCrushMode))
            mCrush.mode = static_cast<std::int32_t>(OwnValue(kBitCrushMode));
        if (mCurrentSlot >= 0)
        {
            const auto s = static_cast<std::uint32_t>(mCurrentSlot);
            if (OwnChanged(kSlotGain + s))
                mGainSmoother.SetTarget(DecibelsToGain(SlotValue(kSlotGain, s)));
            if (OwnChanged(kSlotPan + s))
                mPanSmoother.SetTarget(SlotValue(kSlotPan, s));
        }
        if (OwnChanged(kModOscWf))
            for (auto& osc : mModOscs)
                osc->SetParameter(ModOsc::kWaveform, Own(kModOscWf).GetNormalized());
        if (OwnChanged(kModOscTuningMode))
        {
            mModOscTuningMode = static_cast<std::int32_t>(OwnValue(kModOscTuningMode));
            const bool fixed = mModOscTuningMode == 2 || mModOscTuningMode == 3;
            for (auto& osc : mModOscs)
                osc->SetParameter(ModOsc::kSemitone, fixed ? 0.5f : Own(kModOscCoarse).GetNormalized());
        }
        if (OwnChanged(kModOscCoarse) && mModOscTuningMode != 2 && mModOscTuningMode != 3)
            for (auto& osc : mModOscs)
                osc->SetParameter(ModOsc::kSemitone, Own(kModOscCoarse).GetNormalized());
        if (OwnChanged(kModOscFine))
            for (auto& osc : mModOscs)
                osc->SetParameter(ModOsc::kFinetune, Own(kModOscFine).GetNormalized());
        if (OwnChanged(kMasterTuneFactor))
            mMasterTune = OwnValue(kMasterTuneFactor);
        if (OwnChanged(kRandomDensityArrow))
            mDensityArrow = static_cast<std::int32_t>(OwnValue(kRandomDensityArrow));
        if (OwnChanged(kRandomStartArrow))
            mStartArrow = static_cast<std::int32_t>(OwnValue(kRandomStartArrow));
        if (OwnChanged(kRandomPitchArrow))
            mPitchArrow = static_cast<std::int32_t>(OwnValue(kRandomPitchArrow));
        if (OwnChanged(kRandomSizeArrow))
            mSizeArrow = static_cast<std::int32_t>(OwnValue(kRandomSizeArrow));
        if (OwnChanged(kDensityType))
        {
            const std::int32_t type = static_cast<std::int32_t>(OwnValue(kDensityType));
            GranularPhaseHelper& helper = Child<1>();
            if (type == 0)
                helper.SetParameter(IGenerator::kMidiSync, 0.0f);
            else
            {
                helper.SetParameter(IGenerator::kMidiSync, 1.0f);
                helper.SetParameterValue(IGenerator::kRateSyncedType, float(type - 1));
            }
        }
        if (OwnChanged(kPanMode))
            mPanMode = static_cast<std::int32_t>(OwnValue(kPanMode));
        if (OwnChanged(kCrossModConnected))
            mCrossMod = OwnValue(kCrossModConnected) > 0.5f;
        if (OwnChanged(kDoubleCrossModConnected))
            mDoubleCrossMod = OwnValue(kDoubleCrossModConnected) > 0.5f;
        if (OwnChanged(kSizeMode))
            mSizeMode = static_cast<std::int32_t>(OwnValue(kSizeMode));
    }

    switch (mSizeMode)
    {
    case 0:
        mAbsoluteSizeMs = OwnModulated(c, kGrainSizeAbsolute, kGrainSizeIn);
        break;
    case 1:
    case 2:
    case 3:
    {
        const auto index = std::clamp(static_cast<std::int32_t>(OwnModulated(c, kGrainSizeSynced, kGrainSizeIn)), 0, 6);
        const float factor = mSizeMode == 2 ? 0.6666667f : (mSizeMode == 3 ? 1.5f : 1.0f);
        mSyncedSizeSeconds = kSyncedGrainSizes[index] * 240.0f / std::max(mTempo, 1e-3f) * factor;
        break;
    }
    case 4:
        mSizeRatio = kGrainSizeRatios[std::clamp(
            static_cast<std::int32_t>(OwnModulated(c, kGrainSizeRatio, kGrainSizeIn)), 0, 6)];
        break;
    default:
        mSizeRatio = OwnModulated(c, kGrainSizeRatioContinuous, kGrainSizeIn);
        break;
    }
    return true;
}
} // namespace Quilvane::dsp
