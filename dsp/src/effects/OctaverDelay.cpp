#include "effects/OctaverDelay.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace Quilvane::dsp
{
template class ModuleContainer<PitchShiftDelay, PitchShiftDelay>;

namespace
{
constexpr std::uint32_t kSecond = PitchShiftDelay::kParamCount;

/** Rows of the work buffer. */
enum OctaverRow : std::uint32_t
{
    kOctaverWetRow = 0,
    kDryRow,
    kCrossRow,
    kFirstIn,
    kFirstOut = kFirstIn + 2,
    kSecondIn = kFirstOut + 2,
    kSecondOut = kSecondIn + 2,
    kOctaverRowCount = kSecondOut + 2
};
} // namespace

OctaverDelay::OctaverDelay(std::string moduleName)
    : ModuleContainer<PitchShiftDelay, PitchShiftDelay>(std::move(moduleName), 11, 2,
                                                        std::forward_as_tuple("PitchShiftDelay1"),
                                                        std::forward_as_tuple("PitchShiftDelay2")),
      mSyncNotes(std::begin(fx::kEchoSyncNotes), std::end(fx::kEchoSyncNotes))
{
    AddOwnParameters({"Mode", "Stereo", "DryWet", "DelayTimeMs", "DelayTimeSynced", "Feedback", "PitchShift", "Window",
                      "Spray", "HPFreq", "LPFreq", "MidiSync", "RateSyncedType", "DelayOffset", "Detune"});
    SetParamStepped(kMode, 3, 0.0f, 1.0f);
    SetParamMapping(kPitchShift, fx::kLinearMapping, false, -24.0f, 24.0f, 1.0f, 0.5f);
    SetParamMapping(kSpray, fx::kExponentialMapping, false, 0.0f, 500.0f, 3.0f, 0.5f);
    SetParamStepped(kDelayTimeSynced, std::uint32_t(mSyncNotes.size()), 0.0f, 1.0f);
    SetParamStepped(kRateSyncedType, 3, 0.0f, 1.0f);
    SetParamStepped(kWindow, 3, 0.0f, 1.0f);
    SetParamMapping(kDelayTimeMs, fx::kLinearMapping, false, 1.0f, 2000.0f, 1.0f, 0.5f);
    SetParamMapping(kHPFreq, fx::kExponentialMapping, false, 20.0f, 10000.0f, 6.0f, 0.5f);
    SetParamMapping(kLPFreq, fx::kExponentialMapping, false, 250.0f, 20000.0f, 6.0f, 0.5f);
    SetParamMapping(kDelayOffset, fx::kLinearMapping, false, -20.0f, 20.0f, 1.0f, 0.5f);
    SetParamMapping(kDetune, fx::kLinearMapping, false, -100.0f, 100.0f, 1.0f, 0.5f);

    const auto link = [&](std::uint32_t own, std::uint32_t childParam) {
        AddConnection(own - kMode, childParam);
        AddConnection(own - kMode, kSecond + childParam);
    };
    link(kRateSyncedType, PitchShiftDelay::kRateSyncedType);
    link(kMidiSync, PitchShiftDelay::kMidiSync);
    link(kStereo, PitchShiftDelay::kStereo);

    SetParameter(kStereo, 1.0f);
    Second().SetParameterValue(PitchShiftDelay::kFeedback, 0.0f);
    Second().SetParamMapping(PitchShiftDelay::kPitchShift, fx::kLinearMapping, false, -36.0f, 36.0f, 1.0f, 0.5f);
    First().SetParameterValue(PitchShiftDelay::kWindow, 1.0f);
    Second().SetParameterValue(PitchShiftDelay::kWindow, 1.0f);
}

void OctaverDelay::SetSyncNotes(const std::vector<float>& notes)
{
    mSyncNotes = notes;
    First().SetSyncNotes(notes);
    Second().SetSyncNotes(notes);
    SetParamStepped(kDelayTimeSynced, std::uint32_t(std::max<std::size_t>(notes.size(), 1)), 0.0f, 1.0f);
}

void OctaverDelay::SetBoth(std::uint32_t childParam, float value)
{
    First().SetParameterValue(childParam, value);
    Second().SetParameterValue(childParam, value);
}

void OctaverDelay::PrepareImpl(std::uint32_t maxFrames, float sampleRate)
{
    mMaxBlock = maxFrames;
    fx::SetUpSmoother(mWetSmoother, 0.01, sampleRate, maxFrames);
    fx::SetUpSmoother(mCrossSmoother, 0.05, sampleRate, maxFrames);
    mRowSize = static_cast<std::uint32_t>(RoundUpToFour(maxFrames));
    ResizeZeroed(mWork, std::size_t(kOctaverRowCount) * mRowSize);
}

void OctaverDelay::ResetImpl(bool)
{
    if (!mWork.empty())
        std::fill(mWork.begin() + std::ptrdiff_t(kFirstIn) * mRowSize, mWork.end(), 0.0f);
}

bool OctaverDelay::ControlPass(const ProcessContext& context)
{
    if (IsOwnChanged(kMode - kMode))
    {
        mMode = static_cast<std::int32_t>(Own(kMode).GetValue());
        // A new routing starts from silence.
        Reset(false);
    }
    if (IsOwnChanged(kWindow - kMode))
        SetBoth(PitchShiftDelay::kWindow, std::trunc(Own(kWindow).GetValue()));

    const float detune = Modulated(kDetune, context, 10);
    First().SetParameterValue(PitchShiftDelay::kDetune, detune);
    Second().SetParameterValue(PitchShiftDelay::kDetune, -detune);
    const float shift = Modulated(kPitchShift, context, 7);
    First().SetParameterValue(PitchShiftDelay::kPitchShift, shift);
    Second().SetParameterValue(PitchShiftDelay::kPitchShift,
                               mMode == 0 ? shift : (mMode == 1 ? 12.0f - shift : -12.0f - shift));
    SetBoth(PitchShiftDelay::kSpray, Modulated(kSpray, context, 8));
    SetBoth(PitchShiftDelay::kDelayTimeSynced, Modulated(kDelayTimeSynced, context, 3));
    SetBoth(PitchShiftDelay::kDelayTimeMs, Modulated(kDelayTimeMs, context, 3));
    SetBoth(PitchShiftDelay::kDelayOffset, Modulated(kDelayOffset, context, 9));
    const auto flag = [&](std::uint32_t input) {
        return context.inputCount > input && context.IsInputLive(input) ? 1.0f : 0.0f;
    };
    for (PitchShiftDelay* child : {&First(), &Second()})
    {
        child->SetParameter(PitchShiftDelay::kModDelayConnected, flag(3));
        child->SetParameter(PitchShiftDelay::kModOffsetConnected, flag(9));
        child->SetParameter(PitchShiftDelay::kModPitchShiftConnected, flag(7));
    }

    const std::uint32_t n = context.frameCount;
    float* wetRow = mWork.data() + std::size_t(kOctaverWetRow) * mRowSize;
    float* dryRow = mWork.data() + std::size_t(kDryRow) * mRowSize;
    float* crossRow = mWork.data() + std::size_t(kCrossRow) * mRowSize;
    const float feedback = Modulated(kFeedback, context, 4);
    fx::Retarget(mCrossSmoother, mMode == 0 ? 0.0f : feedback);
    mCrossSmoother.Process(crossRow, n);
    First().SetParameterValue(PitchShiftDelay::kFeedback, mMode == 0 ? feedback : 0.0f);
    SetBoth(PitchShiftDelay::kHPFreq, Modulated(kHPFreq, context, 5));
    SetBoth(PitchShiftDelay::kLPFreq, Modulated(kLPFreq, context, 6));

    const float wet = 2.0f * Modulated(kDryWet, context, 2);
    if (resetPending)
    {
        mWetSmoother.Reset(wet);
        mCrossSmoother.Reset(feedback);
        First().SnapToParameters(context.tempo);
        Second().SnapToParameters(context.tempo);
    }
    fx::Retarget(mWetSmoother, wet);
    mWetSmoother.Process(wetRow, n);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        dryRow[i] = std::clamp(2.0f - wetRow[i], 0.0f, 1.0f);
        wetRow[i] = std::clamp(wetRow[i], 0.0f, 1.0f);
    }
    return true;
}

bool OctaverDelay::AudioPass(const ProcessContext& context)
{
    const std::uint32_t n = context.frameCount;
    const auto row = [&](std::uint32_t r) { return mWork.data() + std::size_t(r) * mRowSize; };
    const float* inputs[2] = {context.Input(0), context.Input(1)};
    if (inputs[1] == nullptr)
        inputs[1] = inputs[0];
    const float* cross = row(kCrossRow);

    for (std::uint32_t c = 0; c < 2; ++c)
    {
        float* firstIn = row(kFirstIn + c);
        const float* secondOut = row(kSecondOut + c);
        for (std::uint32_t i = 0; i < n; ++i)
            firstIn[i] = (inputs[c] != nullptr ? inputs[c][i] : 0.0f) + cross[i] * secondOut[i];
    }
    float* firstIns[2] = {row(kFirstIn), row(kFirstIn + 1)};
    float* firstOuts[2] = {row(kFirstOut), row(kFirstOut + 1)};
    RunModule(First(), context.WithChannels(firstIns, 2, firstOuts, 2));

    float* secondIns[2] = {row(kSecondIn), row(kSecondIn + 1)};
    float* secondOuts[2] = {row(kSecondOut), row(kSecondOut + 1)};
    if (mMode != 0)
    {
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t i = 0; i < n; ++i)
                secondIns[c][i] = cross[i] * firstOuts[c][i];
        RunModule(Second(), context.WithChannels(secondIns, 2, secondOuts, 2));
    }
    else
    {
        std::fill(secondOuts[0], secondOuts[0] + n, 0.0f);
        std::fill(secondOuts[1], secondOuts[1] + n, 0.0f);
    }

    const float* wet = row(kOctaverWetRow);
    const float* dry = row(kDryRow);
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        float* out = context.Output(c);
        if (out == nullptr)
            continue;
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const float in = inputs[c] != nullptr ? inputs[c][i] : 0.0f;
            out[i] = in * dry[i] + (secondOuts[c][i] + firstOuts[c][i]) * wet[i];
        }
    }
    return true;
}
} // namespace Quilvane::dsp
