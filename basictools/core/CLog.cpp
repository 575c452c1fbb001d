#include "CLog.h"

#include "CLogDetail.h"

#include <unistd.h>

#include <chrono>
#include <iomanip>
#include <iostream>
#include <stdexcept>

using namespace Quilvane::logdetail;

namespace
{
constexpr unsigned kCategoryWidth = 11;
constexpr const char* kRed = "\x1B[1;31m";
constexpr const char* kYellow = "\x1B[1;33m";
constexpr const char* kReset = "\x1B[0m";

/** The system-wide id of the calling thread (asked once per thread). */
int64_t CurrentThreadId()
{
    thread_local const int64_t id = static_cast<int64_t>(::gettid());
    return id;
}

std::string TextLine(int64_t millis, int64_t threadId, std::string_view category, int level, const std::string& message)
{
    std::ostringstream line;
    line << std::left << std::setfill(' ');
    line << "| " << std::setw(9) << millis << " | T" << std::setw(5) << threadId << " | " << std::setw(kCategoryWidth)
         << category << " | " << std::setw(7) << CLog::LevelName(level) << " | " << message << "\n";
    return line.str();
}

std::string CsvLine(int64_t millis, int64_t threadId, std::string_view category, int level, const std::string& message)
{
    std::string line = std::to_string(millis) + "," + std::to_string(threadId) + ",";
    line.append(category).append(",").append(CLog::LevelName(level)).append(",\"");
    for (const char c : message)
    {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += "\"\n";
    return line;
}

// The user count of AddUser/RemoveUser, under its own mutex.
std::mutex sUserMutex;
int sUserCount = 0;
} // namespace

namespace Quilvane::logdetail
{
void WriteStdout(std::string_view text)
{
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout.flush();
}

int64_t NowMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}
} // namespace Quilvane::logdetail

void CLog::Impl::UpdateOutputOn()
{
    mOwner.mOutputOn.store(mConsole.load() || mFileOutput.load());
}

void CLog::Impl::CloseLogFile()
{
    // Lines stop going to the file before standard output gets its old target back.
    mFileOutput.store(false);
    UpdateOutputOn();
    mLogFile.Close();
}

void CLog::Impl::ApplySettings(Settings&& settings)
{
    CloseLogFile();
    {
        std::unique_lock<std::shared_mutex> lock(mTableMutex);
        mCategories.swap(settings.mCategories);
    }
    mOutputFileName = std::move(settings.mOutputFileName);
    mRotation = settings.mRotation;
    mExtendedFileName = settings.mExtendedFileName;
    mColours.store(settings.mColours);
    mCsv.store(settings.mCsv);
    mConsole.store(settings.mConsole);
    UpdateOutputOn();
}

CLog::CLog() : mImpl(new Impl(*this))
{
    std::cout.clear();
}

CLog::~CLog()
{
    {
        std::lock_guard<std::mutex> lock(mImpl->mMutex);
        mImpl->CloseLogFile();
    }
    delete mImpl;
}

bool CLog::IsEnabled(std::string_view category, int level)
{
    if (!mImpl->mConsole.load(std::memory_order_relaxed) && !mImpl->mFileOutput.load(std::memory_order_relaxed))
        return false;
    {
        std::shared_lock<std::shared_mutex> lock(mImpl->mTableMutex);
        const auto found = mImpl->mCategories.find(category);
        if (found != mImpl->mCategories.end())
            return level >= found->second;
    }
    std::unique_lock<std::shared_mutex> lock(mImpl->mTableMutex);
    // Another thread may have added it meanwhile; its level then holds.
    const auto added = mImpl->mCategories.try_emplace(std::string(category), kWarning).first;
    return level >= added->second;
}

void CLog::Write(std::string_view category, int level, const std::ostringstream& message)
{
    const int64_t millis = (NowMicros() - mImpl->mStartMicros.load(std::memory_order_relaxed)) / 1000;
    const std::string text = message.str();
    const std::string line = mImpl->mCsv.load(std::memory_order_relaxed)
                                 ? CsvLine(millis, CurrentThreadId(), category, level, text)
                                 : TextLine(millis, CurrentThreadId(), category, level, text);

    if (mImpl->mFileOutput.load(std::memory_order_relaxed))
    {
        // Standard output is redirected into the log file: no colours there.
        WriteStdout(line);
    }
    else if (mImpl->mConsole.load(std::memory_order_relaxed))
    {
        const bool colours = mImpl->mColours.load(std::memory_order_relaxed);
        if (colours && level == kError)
            std::cout.write(kRed, 7);
        else if (colours && level == kWarning)
            std::cout.write(kYellow, 7);
        std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
        if (colours)
            std::cout.write(kReset, 4);
        std::cout.flush();
    }

    if (mImpl->mOutput.load(std::memory_order_acquire) != nullptr)
    {
        std::lock_guard<std::recursive_mutex> lock(mImpl->mOutputMutex);
        if (Output* output = mImpl->mOutput.load(std::memory_order_relaxed))
            output->Write(line);
    }
}

int CLog::LevelFromName(std::string_view name)
{
    for (int level = kDebug; level <= kAssert; ++level)
        if (name == LevelName(level))
            return level;
    WriteStdout("Log level " + std::string(name) + " not existing.\n");
    return kError;
}

const char* CLog::LevelName(int level)
{
    static const char* const kNames[] = {"debug", "info", "notice", "warning", "error", "except", "assert"};
    return level >= kDebug && level <= kAssert ? kNames[level] : "";
}

void CLog::SetCategoryLevel(std::string_view category, int level)
{
    std::lock_guard<std::mutex> lock(mImpl->mMutex);
    WriteStdout("[LOG] Setting category " + std::string(category) + " to level " + LevelName(level) + "\n");
    std::unique_lock<std::shared_mutex> tableLock(mImpl->mTableMutex);
    mImpl->mCategories.insert_or_assign(std::string(category), level);
}

bool CLog::FindCategoryLevel(std::string_view category, int& level) const
{
    std::shared_lock<std::shared_mutex> lock(mImpl->mTableMutex);
    const auto found = mImpl->mCategories.find(category);
    if (found == mImpl->mCategories.end())
        return false;
    level = found->second;
    return true;
}

bool CLog::LogAndThrow(std::string_view category, std::string_view text)
{
    if (IsEnabled(category, kExcept))
        throw std::logic_error(std::string(text));
    return IsEnabled(category, kAssert);
}

void CLog::LogInfo(const std::string& category, const std::string& message)
{
    LogParts(category, kInfo, message);
}

void CLog::LogWarning(const std::string& category, const std::string& message)
{
    LogParts(category, kWarning, message);
}

void CLog::LogError(const std::string& category, const std::string& message)
{
    LogParts(category, kError, message);
}

void CLog::AddUser(ConfFinder findConf)
{
    std::lock_guard<std::mutex> lock(sUserMutex);
    if (sUserCount == 0 && findConf != nullptr)
    {
        std::string confPath;
        if (findConf(confPath))
            GetInstance()->LoadConfLocked(confPath, false, true);
    }
    ++sUserCount;
}

bool CLog::RemoveUser()
{
    std::lock_guard<std::mutex> lock(sUserMutex);
    // An unbalanced call must not leave the count below 0, or the next first
    // user would not load the configuration.
    const bool last = sUserCount <= 1;
    sUserCount = last ? 0 : sUserCount - 1;
    if (last && Exists())
    {
        // Other threads may still hold the logger (a worker logging while the
        // last controller goes), so it is put back to a fresh state in place
        // instead of being freed under them.
        CLog* log = GetInstance();
        std::lock_guard<std::mutex> logLock(log->mImpl->mMutex);
        log->mImpl->ApplySettings(Settings{});
        log->mImpl->mStartMicros.store(NowMicros());
    }
    return last;
}

void CLog::LoadConfLocked(const std::string& confPath, bool verbose, bool reportMissing)
{
    std::lock_guard<std::mutex> lock(mImpl->mMutex);
    LoadConf(confPath, "", verbose, reportMissing);
}

void CLog::SetOutput(Output* output)
{
    std::lock_guard<std::recursive_mutex> lock(mImpl->mOutputMutex);
    mImpl->mOutput.store(output, std::memory_order_release);
}

std::mutex& CLog::Mutex()
{
    return mImpl->mMutex;
}
