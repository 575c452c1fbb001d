#pragma once
// The logger's internal state, shared by CLog.cpp (lines) and CLogConf.cpp
// (configuration file and log file). Not part of the public interface.

#include "CLog.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <istream>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace Quilvane::logdetail
{
using CategoryTable = std::map<std::string, int, std::less<>>;

/** Writes the text to standard output in one write and flushes it. Safe from
    any thread: it never touches the stream's formatting state. */
void WriteStdout(std::string_view text);

/** Microseconds since the epoch on the system clock. */
int64_t NowMicros();

/** The settings a configuration file gives; a load replaces the logger's whole
    configuration with one of these. */
struct Settings
{
    CategoryTable mCategories;
    std::string mOutputFileName;
    int mRotation = 0;
    bool mExtendedFileName = true;
    bool mConsole = false;
    bool mColours = true;
    bool mCsv = false;
};

/** Reads configuration lines into `settings`, echoing recognised keys (and, when
    verbose, categories) on standard output. */
void ParseConf(std::istream& in, bool verbose, Settings& settings);

/** The integer at the start of a value (optional sign, decimal digits); 0 when
    there is none or when it does not fit an int. */
int LeadingInt(std::string_view value);

/** The start time as "2026_Dec_15_21-16-43" (local time). */
std::string FileNameTimeStamp(std::time_t time);

/** Where "_<number>" goes in a log file name: before the extension of its last
    component, else at the end. */
std::size_t RotationInsertPosition(const std::string& name);

/** The next rotated name of `name` among `count` files, stepping the counter file
    ("<base>_N<ext>") that remembers the number last used. */
std::string RotateFileName(const std::string& name, int count);

/** The full log file name: bare names go to the desktop folder, then rotation
    or the time stamp is applied. Empty for an empty name. */
std::string FinalLogFileName(const std::string& name, int rotation, bool extended, std::time_t startTime);

/** A log file that standard output (file descriptor 1) is redirected into, so
    every write to standard output of the process lands in it. */
class LogFileRedirect
{
public:
    ~LogFileRedirect();
    bool IsOpen() const { return mFd >= 0; }
    const std::string& Path() const { return mPath; }
    /** Creates or empties the file; false when it cannot. */
    bool Open(const std::string& path);
    /** Points standard output at the open file (remembering its previous target). */
    void RedirectStdout();
    /** Gives standard output its previous target back and closes the file. */
    void Close();

private:
    int mFd = -1;
    int mSavedStdout = -1;
    std::string mPath;
};
} // namespace Quilvane::logdetail

struct CLog::Impl
{
    explicit Impl(CLog& owner) : mOwner(owner) {}

    /** Replaces the whole configuration and closes the log file; caller holds mMutex. */
    void ApplySettings(Quilvane::logdetail::Settings&& settings);
    /** Closes the log file and turns the file output off; caller holds mMutex. */
    void CloseLogFile();
    /** Keeps the owner's fast "any output on" flag in step with both outputs. */
    void UpdateOutputOn();

    CLog& mOwner;

    /** The logger mutex: configuration changes. */
    std::mutex mMutex;

    /** The category table: read under a shared lock, grown by IsEnabled and
        replaced by a load under an exclusive one. */
    mutable std::shared_mutex mTableMutex;
    Quilvane::logdetail::CategoryTable mCategories;

    // Flags read by every line, without the logger mutex.
    std::atomic<bool> mConsole{false};
    std::atomic<bool> mColours{true};
    std::atomic<bool> mFileOutput{false};
    std::atomic<bool> mCsv{false};
    std::atomic<int64_t> mStartMicros{Quilvane::logdetail::NowMicros()};

    // Under mMutex.
    std::string mOutputFileName;
    int mRotation = 0;
    bool mExtendedFileName = true;
    Quilvane::logdetail::LogFileRedirect mLogFile;

    /** Held while a line is handed to the attached output, and while the output
        is changed, so detaching waits for a write in progress. */
    std::recursive_mutex mOutputMutex;
    std::atomic<CLog::Output*> mOutput{nullptr};
};
