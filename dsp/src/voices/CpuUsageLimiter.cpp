#include "voices/CpuUsageLimiter.h"

#include "TickCounter.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::engine
{
void CpuUsageLimiter::History::Push(std::int64_t value)
{
    if (count >= kHistoryLength)
    {
        values[0] = values[1];
        values[1] = values[2];
        count = kHistoryLength - 1;
    }
    values[count++] = value;
}

std::int64_t CpuUsageLimiter::History::Largest() const
{
    std::int64_t largest = 0;
    for (int i = 0; i < count; ++i)
        largest = i == 0 ? values[0] : std::max(largest, values[i]);
    return largest;
}

CpuUsageLimiter::CpuUsageLimiter(Target* target)
    : mTarget(target),
      mMeasureSet(PerfLogger::AddMeasureSet({"FullProcess", "VoicesProcess", "StartVoice"}, PerfLogger::kMicroseconds))
{
}

CpuUsageLimiter::~CpuUsageLimiter()
{
    delete mMeasureSet;
}

void CpuUsageLimiter::SetBudget(float percent)
{
    mEnabled = percent > 0.0f;
    mBudget = mEnabled ? percent : 0.0f;
}

void CpuUsageLimiter::SetScale(float sampleRate, std::uint32_t maxFrames)
{
    mScale = maxFrames > 0 ? static_cast<float>(static_cast<double>(sampleRate) / (maxFrames * 1e9)) : 0.0f;
}

void CpuUsageLimiter::BeginBlock()
{
    if (!mEnabled)
        return;
    StartMeasure(kFullProcess);
    mBlockFlag = true;
    mVoiceStarts = 0;
}

void CpuUsageLimiter::BeginVoiceStart()
{
    if (!mEnabled)
        return;
    StartMeasure(kStartVoice);
    if (mBlockFlag)
        ++mVoiceStarts;
}

void CpuUsageLimiter::StartMeasure(int column)
{
    if (column < 0 || column >= kColumnCount)
        return;
    // A tick of exactly 0 would read as "not running".
    mStartTicks[column] = std::max<std::int64_t>(ReadTick(), 1);
}

std::int64_t CpuUsageLimiter::TicksToNs(std::int64_t ticks) const
{
    const double microsPerTick = mMeasureSet != nullptr ? mMeasureSet->MicrosecondsPerTick() : 0.0;
    return static_cast<std::int64_t>(static_cast<double>(ticks) * 1000.0 * microsPerTick);
}

void CpuUsageLimiter::EndMeasure(int column)
{
    if (!mEnabled || column < 0 || column >= kColumnCount)
        return;
    const std::int64_t start = mStartTicks[column];
    const std::int64_t elapsed = start != 0 ? TicksToNs(ReadTick() - start) : 0;
    mStartTicks[column] = 0;
    if (start != 0 || elapsed != 0)
        PerfLogger::AddMeasure(mMeasureSet, column, elapsed);
    RecordMeasure(column, elapsed);
}

void CpuUsageLimiter::RecordMeasure(int column, std::int64_t elapsedNs)
{
    if (column < 0 || column >= kColumnCount)
        return;
    mHistories[column].Push(elapsedNs);
    if (column == kVoicesProcess)
    {
        const std::uint32_t active = mTarget != nullptr ? mTarget->ActiveCount() : 0;
        if (active > 0)
            mHistories[kPerVoiceHistory].Push(elapsedNs / static_cast<std::int64_t>(active));
    }
    else if (column == kFullProcess)
    {
        mBlockFlag = false;
        const std::int64_t voices = mHistories[kVoicesHistory].Last();
        const std::int64_t starts = static_cast<std::int64_t>(mVoiceStarts) * mHistories[kStartHistory].Largest();
        mHistories[kOverheadHistory].Push(elapsedNs - voices - starts);
    }
}

int CpuUsageLimiter::Evaluate(bool continuing) const
{
    if (!mEnabled || (continuing && mVoiceStarts == 0))
        return kStartNow;
    const float start = static_cast<float>(mHistories[kStartHistory].Largest());
    const float perVoice = static_cast<float>(mHistories[kPerVoiceHistory].Largest());
    const float overhead = static_cast<float>(mHistories[kOverheadHistory].Largest());

    const std::uint32_t sounding = mTarget != nullptr ? mTarget->ActiveAndStartedCount() : 0;
    if (sounding == 0)
        return kStartNow;
    if (perVoice == 0.0f)
        return kDefer;

    std::int64_t voices = sounding;
    if (!continuing)
        voices += static_cast<std::int64_t>(mTarget->WaitingNoteCount()) - mTarget->CountFadingVoices();

    const float t = mScale * 100.0f;
    const float load = (static_cast<float>(voices) * perVoice + overhead) * t;
    const float withVoice = load + perVoice * t;
    const float withStart = withVoice + start * t;
    const float startsMade = static_cast<float>(mVoiceStarts);

    if (withStart + start * startsMade * t < mBudget)
        return kStartNow;
    if (withStart < mBudget)
        return kDefer;
    if (withVoice >= mBudget || load + start * t >= mBudget)
        return kSteal;
    return kStartCounted;
}

std::optional<std::uint32_t> CpuUsageLimiter::EstimateVoices() const
{
    if (!mEnabled)
        return std::nullopt;
    const float perVoice = static_cast<float>(mHistories[kPerVoiceHistory].Largest()) * 100.0f * mScale;
    if (!(perVoice > 0.0f))
        return std::nullopt;
    const float overhead = static_cast<float>(mHistories[kOverheadHistory].Largest()) * 100.0f * mScale;
    const float start = static_cast<float>(mHistories[kStartHistory].Largest()) * 100.0f * mScale;
    const float room = mBudget - (overhead + std::max(start, perVoice));
    if (room < 0.0f)
        return 0u;
    return static_cast<std::uint32_t>(std::floor(room / perVoice)) + 1u;
}

std::uint32_t CpuUsageLimiter::VoicesToShed(std::uint32_t active, std::uint32_t killing) const
{
    if (!mEnabled)
        return 0;
    const float overhead = static_cast<float>(mHistories[kOverheadHistory].Last()) * 100.0f * mScale;
    const float perVoice = static_cast<float>(mHistories[kPerVoiceHistory].Last()) * 100.0f * mScale;
    const float predicted =
        overhead +
        static_cast<float>(static_cast<std::int64_t>(active) - static_cast<std::int64_t>(killing)) * perVoice;
    if (!(predicted > std::min(1.05f * mBudget, 100.0f)) || !(perVoice > 0.0001f))
        return 0;
    const float shed = std::ceil((predicted - mBudget) / perVoice);
    return static_cast<std::uint32_t>(std::clamp(shed, 0.0f, static_cast<float>(active)));
}

void CpuUsageLimiter::ClearStatistics()
{
    for (History& history : mHistories)
        history.count = 0;
    mVoiceStarts = 0;
}
} // namespace Quilvane::engine
