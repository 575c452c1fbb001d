#include "debug/PerformanceManagerImpl.h"

#include "CLog.h"
#include "Resources.h"
#include "ThreadName.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <ctime>
#include <fstream>
#include <limits>
#include <locale>
#include <sstream>
#include <thread>

#include <semaphore.h>

namespace Quilvane::JuceQuilvaneLib::Performance
{
namespace
{
constexpr const char* kLogCategory = "performance";
const auto sLoadTime = std::chrono::steady_clock::now();

/** The one thread that drains every manager of the process: every millisecond
    while one of them records or summarises, otherwise only when woken (a
    recording or the summaries starting, a ring filling up, the end). Readers
    of a history take what waits in the rings themselves, so a resting
    instance's records need no pass of their own. */
class PerformanceManagersThread
{
public:
    static PerformanceManagersThread& Get()
    {
        static PerformanceManagersThread thread;
        return thread;
    }
    PerformanceManagersThread() { sem_init(&mWake, 0, 0); }
    ~PerformanceManagersThread()
    {
        Stop();
        sem_destroy(&mWake);
    }

    void AddManager(PerformanceManagerImpl* manager)
    {
        std::lock_guard<std::mutex> lock(mListMutex);
        mManagers.push_back(manager);
        if (mManagers.size() == 1)
        {
            mExit = false;
            mThread = std::thread([this] { Run(); });
        }
    }
    void RemoveManager(PerformanceManagerImpl* manager)
    {
        std::lock_guard<std::mutex> lock(mListMutex);
        mManagers.erase(std::remove(mManagers.begin(), mManagers.end(), manager), mManagers.end());
        // The thread only try-locks the list, so it sees the request while this holds it.
        if (mManagers.empty())
            Stop();
    }
    bool IsRunning() const { return mRunning.load(std::memory_order_relaxed); }

    /** Any thread, the audio thread included: a post never blocks. */
    void Wake() { sem_post(&mWake); }

    std::uint64_t Passes() const { return mPasses.load(); }
    bool Resting() const { return mResting.load(); }

private:
    void Stop()
    {
        mExit = true;
        Wake();
        if (mThread.joinable())
            mThread.join();
    }
    void Run()
    {
        SetCurrentThreadName(std::string_view("PerformanceManagers"));
        mRunning = true;
        while (!mExit.load())
        {
            // A list held by someone else (a manager coming or going) is tried again a millisecond later.
            bool watched = true;
            if (mListMutex.try_lock())
            {
                watched = false;
                for (PerformanceManagerImpl* manager : mManagers)
                {
                    manager->ProcessPendingStatistics();
                    manager->UpdateSummaries();
                    watched = manager->IsWatched() || watched;
                }
                mListMutex.unlock();
            }
            ++mPasses;
            if (watched)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            else
            {
                mResting = true;
                while (sem_wait(&mWake) != 0 && errno == EINTR)
                {
                }
                mResting = false;
            }
        }
        mRunning = false;
    }

    std::atomic<bool> mRunning{false};
    std::atomic<bool> mExit{false};
    std::atomic<bool> mResting{false};
    std::atomic<std::uint64_t> mPasses{0};
    sem_t mWake;
    std::mutex mListMutex;
    std::vector<PerformanceManagerImpl*> mManagers;
    std::thread mThread;
};

/** A name or unit as a JSON string's content. */
std::string Escaped(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text)
    {
        switch (c)
        {
        case '"':
            escaped += "\\\"";
            break;
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\t':
            escaped += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
            {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                escaped += code;
            }
            else
                escaped += c;
        }
    }
    return escaped;
}

/** One data point of the report, preceded by a comma unless it is the first. */
class ReportWriter
{
public:
    ReportWriter() { mText.imbue(std::locale::classic()); }

    template <class Values>
    void DataPoint(const std::string& name, const std::string& unit, const Values& values)
    {
        if (!mFirst)
            mText << ',';
        mFirst = false;
        mText << "            {\n"
              << "              \"name\": \"" << Escaped(name) << "\",\n"
              << "              \"unit\": \"" << Escaped(unit) << "\",\n"
              << "              \"values\":[";
        bool firstValue = true;
        for (const auto& value : values)
        {
            if (!firstValue)
                mText << ',';
            firstValue = false;
            mText << value;
        }
        mText << "]\n            }\n";
    }
    std::ostringstream& Text() { return mText; }

private:
    std::ostringstream mText;
    bool mFirst = true;
};

template <class Record, class Column>
std::vector<float> ColumnOf(const std::vector<Record>& records, Column column)
{
    std::vector<float> values;
    values.reserve(records.size());
    for (const Record& record : records)
        values.push_back(static_cast<float>(record.*column));
    return values;
}

/** The timing columns a summary covers. */
constexpr float AudioProcessingStatistics::*kAudioTimings[] = {
    &AudioProcessingStatistics::mTotalMilliseconds, &AudioProcessingStatistics::mMainSlot,
    &AudioProcessingStatistics::mSlotA, &AudioProcessingStatistics::mSlotB, &AudioProcessingStatistics::mFourthSlot};
constexpr float OpenGLStatistics::*kRenderTimings[] = {&OpenGLStatistics::mFrameInterval,
                                                       &OpenGLStatistics::mFrameTime,
                                                       &OpenGLStatistics::mMessageLockWait,
                                                       &OpenGLStatistics::mRepaint,
                                                       &OpenGLStatistics::mRenderOpenGL,
                                                       &OpenGLStatistics::mSwapBuffers,
                                                       &OpenGLStatistics::mGpu};

/** The minimum, maximum and running mean of each column over a history, oldest record first. */
template <class Record, std::size_t Count>
void Summarise(const boost::circular_buffer<Record>& history, float Record::*const (&columns)[Count],
               StatisticsSummary<Record>& summary)
{
    if (history.empty())
        return;
    for (float Record::*column : columns)
    {
        float minimum = std::numeric_limits<float>::max();
        float maximum = -std::numeric_limits<float>::max();
        float mean = 0.0f;
        float n = 0.0f;
        for (const Record& record : history)
        {
            const float value = record.*column;
            n += 1.0f;
            minimum = std::min(minimum, value);
            maximum = std::max(maximum, value);
            mean = (mean * (n - 1.0f) + value) / n;
        }
        summary.minimum.*column = minimum;
        summary.maximum.*column = maximum;
        summary.mean.*column = mean;
    }
}

/** The newest min(size, maxCount) records of a history into `out`, oldest first; the number copied. */
template <class Record>
std::size_t CopyNewest(const boost::circular_buffer<Record>& history, Record* out, std::size_t maxCount)
{
    const std::size_t count = out != nullptr ? std::min(history.size(), maxCount) : 0;
    std::copy(history.end() - static_cast<std::ptrdiff_t>(count), history.end(), out);
    return count;
}

std::string UnitText(const char unit[2])
{
    return std::string(unit, unit[1] == '\0' ? (unit[0] == '\0' ? 0 : 1) : 2);
}
} // namespace

PerformanceManagerImpl::PerformanceManagerImpl()
{
    // The audio thread must never be the first to write a page of its ring: every
    // slot is written once here, before the manager thread can take from it, and
    // the indices come back to where they started. The render ring is left as
    // allocated, so its pages cost nothing until an editor draws.
    const AudioProcessingStatistics blank;
    while (mAudio.mQueue.push(blank))
    {
    }
    // The ring has one slot more than it holds: one taken, the last slot is written too.
    AudioProcessingStatistics taken;
    mAudio.mQueue.pop(taken);
    mAudio.mQueue.push(blank);
    mAudio.mQueue.reset();
    PerformanceManagersThread::Get().AddManager(this);
}

PerformanceManagerImpl::~PerformanceManagerImpl()
{
    PerformanceManagersThread::Get().RemoveManager(this);
}

bool PerformanceManagerImpl::IsAudioStatisticsActive() const
{
    return PerformanceManagersThread::Get().IsRunning();
}

bool PerformanceManagerImpl::IsRunning() const
{
    return PerformanceManagersThread::Get().IsRunning();
}

template <class Record, std::size_t Capacity>
bool PerformanceManagerImpl::Push(Block<Record, Capacity>& block, const Record& record)
{
    const bool pushed = block.mQueue.push(record);
    // A refused record is counted, not logged (the pusher may be the audio thread).
    if (!pushed)
        block.mDropped.fetch_add(1, std::memory_order_relaxed);
    // A ring half full wakes the resting thread, once until it has been drained.
    if (block.mQueue.write_available() <= Capacity - Capacity / 2 && !block.mWakePosted.exchange(true))
        PerformanceManagersThread::Get().Wake();
    return pushed;
}

std::uint64_t PerformanceManagerImpl::DroppedAudioRecords() const
{
    return mAudio.mDropped.load(std::memory_order_relaxed);
}

std::uint64_t PerformanceManagerImpl::DroppedRenderFrames() const
{
    return mRender.mDropped.load(std::memory_order_relaxed);
}

bool PerformanceManagerImpl::PushAudioStatistics(const AudioProcessingStatistics& statistics)
{
    return Push(mAudio, statistics);
}

bool PerformanceManagerImpl::PushRenderStatistics(const OpenGLStatistics& statistics)
{
    // The first frame whose GPU time is known has reached the screen.
    if (mFirstPaintPending && statistics.mGpu != 0.0f && !std::isnan(statistics.mGpu))
    {
        mFirstPaintPending = false;
        const std::chrono::duration<double> sinceLoad = std::chrono::steady_clock::now() - sLoadTime;
        SetNamedDataPoint("First onscreen paint", "s", static_cast<float>(sinceLoad.count()));
    }
    return Push(mRender, statistics);
}

void PerformanceManagerImpl::RecordValue(const std::string& name, const std::string& unit, float value)
{
    SetNamedDataPoint(name.c_str(), unit.c_str(), value);
}

void PerformanceManagerImpl::SetNamedDataPoint(const char* name, const char* unit, float value)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    NamedDataPoint& point = mNamedDataPoints[name];
    point.mUnit[0] = unit[0];
    point.mUnit[1] = unit[0] != '\0' ? unit[1] : '\0';
    point.mValue = value;
    if (point.mUpdateCount < 65535)
        ++point.mUpdateCount;
}

bool PerformanceManagerImpl::GetNamedDataPoint(const char* name, const char** unit, float* value) const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const auto found = name != nullptr ? mNamedDataPoints.find(name) : mNamedDataPoints.end();
    if (found == mNamedDataPoints.end())
        return false;
    if (unit != nullptr)
        *unit = found->second.mUnit;
    if (value != nullptr)
        *value = found->second.mValue;
    return found->second.mUpdateCount != 0;
}

std::optional<std::pair<std::string, float>> PerformanceManagerImpl::FindValue(const std::string& name) const
{
    const char* unit = nullptr;
    float value = 0.0f;
    if (!GetNamedDataPoint(name.c_str(), &unit, &value))
        return std::nullopt;
    return std::make_pair(UnitText(unit), value);
}

bool PerformanceManagerImpl::GetOptionalStatistics(OptionalStatistics* result) const
{
    if (result != nullptr)
        *result = OptionalStatistics{};
    return false;
}

void PerformanceManagerImpl::ClearNamedDataPoints()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mNamedDataPoints.clear();
}

void PerformanceManagerImpl::StartRecording(const char* name)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (!mRecordingName.empty())
        CLog::LogParts(
            kLogCategory, CLog::kWarning,
            "Starting a new recording while another was active. Discarding previous with name:", mRecordingName);
    // What waits in the rings was pushed before the start: the history's, not the new recording's.
    TakePending();
    ClearRecordings();
    mTestName.clear();
    mRecordingName = name != nullptr ? name : "";
    mRecordingRuns = !mRecordingName.empty();
    if (mRecordingRuns)
        PerformanceManagersThread::Get().Wake();
}

void PerformanceManagerImpl::StopRecording()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mRecordingName.empty())
        CLog::LogParts(kLogCategory, CLog::kWarning, "Stopped recording, but no recording was started.");
    else
    {
        // The recording takes what was pushed before the stop, and its drop counts end here.
        TakePending();
        mAudio.mDroppedEnd = mAudio.mDropped.load(std::memory_order_relaxed);
        mRender.mDroppedEnd = mRender.mDropped.load(std::memory_order_relaxed);
    }
    mTestName = mRecordingName;
    mRecordingName.clear();
    mRecordingRuns = false;
}

void PerformanceManagerImpl::SetStatisticsEnabled(bool enabled)
{
    mStatisticsEnabled.store(enabled);
    if (enabled)
        PerformanceManagersThread::Get().Wake();
}

bool PerformanceManagerImpl::IsWatched() const
{
    return mRecordingRuns.load() || mStatisticsEnabled.load();
}

std::uint64_t PerformanceManagerImpl::ManagerThreadPasses()
{
    return PerformanceManagersThread::Get().Passes();
}

bool PerformanceManagerImpl::ManagerThreadRests()
{
    return PerformanceManagersThread::Get().Resting();
}

std::size_t PerformanceManagerImpl::GetAudioHistoryCapacity() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    TakePending();
    return mAudio.mHistory.capacity();
}

template <class Record, std::size_t Capacity>
std::size_t PerformanceManagerImpl::Drain(Block<Record, Capacity>& block, bool recording)
{
    block.mWakePosted.store(false);
    if (recording && block.mRecording.capacity() == 0)
        block.mRecording.reserve(kRecordingReserve);
    std::size_t taken = 0;
    Record record;
    while (block.mQueue.pop(record))
    {
        if (recording)
            block.mRecording.push_back(record);
        block.mHistory.push_back(record);
        ++taken;
    }
    if (recording && taken > 0 && block.mRecording.size() >= kRecordingReserve)
        CLog::LogParts(kLogCategory, CLog::kWarning,
                       "Reserve size was reached for recording. Recording is too long and will cause a reallocation.");
    return taken;
}

void PerformanceManagerImpl::ProcessPendingStatistics()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    TakePending();
}

void PerformanceManagerImpl::TakePending() const
{
    const bool recording = !mRecordingName.empty();
    if (Drain(mAudio, recording) > 0)
    {
        // About one second of blocks.
        const AudioProcessingStatistics& newest = mAudio.mHistory.back();
        if (newest.mSampleCount > 0)
        {
            const std::size_t capacity = static_cast<std::uint32_t>(newest.mSampleRate) / newest.mSampleCount;
            if (capacity > 0 && capacity != mAudio.mHistory.capacity())
                mAudio.mHistory.rset_capacity(capacity);
        }
    }
    Drain(mRender, recording);
}

void PerformanceManagerImpl::UpdateSummaries()
{
    if (!mStatisticsEnabled.load())
        return;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    Summarise(mAudio.mHistory, kAudioTimings, mAudio.mSummary);
    Summarise(mRender.mHistory, kRenderTimings, mRender.mSummary);
}

StatisticsSummary<AudioProcessingStatistics> PerformanceManagerImpl::GetAudioStatisticsSummary() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mAudio.mSummary;
}

StatisticsSummary<OpenGLStatistics> PerformanceManagerImpl::GetRenderStatisticsSummary() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mRender.mSummary;
}

std::size_t PerformanceManagerImpl::CopyAudioHistory(AudioProcessingStatistics* out, std::size_t maxCount) const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    TakePending();
    CopyNewest(mAudio.mHistory, out, maxCount);
    return mAudio.mHistory.size();
}

std::size_t PerformanceManagerImpl::CopyRenderHistory(OpenGLStatistics* out, std::size_t maxCount) const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    TakePending();
    return CopyNewest(mRender.mHistory, out, maxCount);
}

std::string PerformanceManagerImpl::BuildReport(std::uint64_t flags)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    TakePending();
    const bool fromHistory =
        (flags & DumpFromHistory) != 0 || (mAudio.mRecording.empty() && mRender.mRecording.empty());
    const std::vector<AudioProcessingStatistics> audio =
        fromHistory ? std::vector<AudioProcessingStatistics>(mAudio.mHistory.begin(), mAudio.mHistory.end())
                    : mAudio.mRecording;
    const std::vector<OpenGLStatistics> render =
        fromHistory ? std::vector<OpenGLStatistics>(mRender.mHistory.begin(), mRender.mHistory.end())
                    : mRender.mRecording;

    char date[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y%m%d-%H%M%S", &local);

    ReportWriter writer;
    writer.Text() << "{\n  \"testSuites\": [\n    {\n      \"name\": \"Orvella\",\n      \"date\": \"" << date
                  << "\",\n      \"tests\": [\n        {\n          \"name\": \""
                  << Escaped(mTestName.empty() ? std::string("Unnamed") : mTestName)
                  << "\",\n          \"dataPoints\": [\n";
    if ((flags & DumpNamedDataPoints) != 0)
    {
        for (const auto& [name, point] : mNamedDataPoints)
            writer.DataPoint(name, UnitText(point.mUnit), std::vector<float>{point.mValue});
    }
    if ((flags & DumpAudioProcessing) != 0 && !audio.empty())
    {
        writer.DataPoint("AudioProcessing:total time", "ms",
                         ColumnOf(audio, &AudioProcessingStatistics::mTotalMilliseconds));
        std::vector<unsigned> counts;
        for (const AudioProcessingStatistics& record : audio)
            counts.push_back(record.mSampleCount);
        if (std::all_of(counts.begin(), counts.end(), [&](unsigned count) { return count == counts.front(); }))
            counts.resize(1);
        writer.DataPoint("AudioProcessing:NumSamples", "count", counts);
        writer.DataPoint("AudioProcessing:MainSlot", "us/sample",
                         ColumnOf(audio, &AudioProcessingStatistics::mMainSlot));
        writer.DataPoint("AudioProcessing:SlotA", "us/sample", ColumnOf(audio, &AudioProcessingStatistics::mSlotA));
        writer.DataPoint("AudioProcessing:SlotB", "us/sample", ColumnOf(audio, &AudioProcessingStatistics::mSlotB));
    }
    if ((flags & DumpRenderFrames) != 0)
    {
        const std::pair<const char*, float OpenGLStatistics::*> frameColumns[] = {
            {"RenderFrame", &OpenGLStatistics::mFrameTime},
            {"RenderFrame::MessageManagerLock", &OpenGLStatistics::mMessageLockWait},
            {"RenderFrame::Repaint", &OpenGLStatistics::mRepaint},
            {"RenderFrame::RenderOpenGL", &OpenGLStatistics::mRenderOpenGL},
            {"RenderFrame::SwapBuffers", &OpenGLStatistics::mSwapBuffers},
            {"GPU", &OpenGLStatistics::mGpu}};
        for (const auto& [name, column] : frameColumns)
            writer.DataPoint(name, "ms", ColumnOf(render, column));
    }
    // Records a full ring refused. A recording's report counts those since the recording
    // started or was reset, up to its stop; the history keeps no such mark, so its report
    // counts since load.
    const bool stopped = mRecordingName.empty();
    const auto droppedIn = [&](std::uint64_t sinceLoad, std::uint64_t mark, std::uint64_t end) {
        return fromHistory ? sinceLoad : (stopped ? end : sinceLoad) - mark;
    };
    const std::pair<std::uint64_t, const char*> dropped[] = {
        {(flags & DumpAudioProcessing) != 0 ? droppedIn(DroppedAudioRecords(), mAudio.mDroppedMark, mAudio.mDroppedEnd)
                                            : 0,
         fromHistory ? "AudioProcessing:dropped since load" : "AudioProcessing:dropped"},
        {(flags & DumpRenderFrames) != 0 ? droppedIn(DroppedRenderFrames(), mRender.mDroppedMark, mRender.mDroppedEnd)
                                         : 0,
         fromHistory ? "RenderFrame:dropped since load" : "RenderFrame:dropped"}};
    for (const auto& [count, name] : dropped)
        if (count != 0)
            writer.DataPoint(name, "count", std::vector<std::uint64_t>{count});
    writer.Text() << "          ]\n        }\n      ]\n    }\n  ]\n}\n";
    return writer.Text().str();
}

bool PerformanceManagerImpl::DumpStatistics(const char* path, std::uint64_t flags)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const std::string report = BuildReport(flags);
    bool written = true;
    if (path == nullptr || path[0] == '\0')
        CLog::LogParts(kLogCategory, CLog::kNotice, "Stats dump:\n", report);
    else
    {
        std::ofstream file(path, std::ios::out | std::ios::trunc);
        if (file)
            file.write(report.data(), static_cast<std::streamsize>(report.size()));
        written = file.good();
        if (!written)
            CLog::LogParts(kLogCategory, CLog::kError, "Failed to open file for write:", path);
    }
    if ((flags & DumpResetRecording) != 0)
    {
        ClearRecordings();
        mTestName.clear();
    }
    return written;
}

void PerformanceManagerImpl::ClearRecordings()
{
    mAudio.mRecording.clear();
    mRender.mRecording.clear();
    mAudio.mDroppedMark = mAudio.mDropped.load(std::memory_order_relaxed);
    mRender.mDroppedMark = mRender.mDropped.load(std::memory_order_relaxed);
    mAudio.mDroppedEnd = mAudio.mDroppedMark;
    mRender.mDroppedEnd = mRender.mDroppedMark;
}

std::string PerformanceManagerImpl::DefaultReportPath()
{
    return Resources::GetInstance()->GetProgramDataFolder() + "/perflog.json";
}
} // namespace Quilvane::JuceQuilvaneLib::Performance
