#pragma once
// The process-wide logger: lines by category and level, to standard output,
// a log file and one optional attached receiver. Nothing is written until a
// configuration switches an output on.

#include "CSingleton.h"

#include <atomic>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>

class CLog : public CSingleton<CLog>
{
public:
    enum Level
    {
        kDebug = 0,
        kInfo = 1,
        kNotice = 2,
        kWarning = 3,
        kError = 4,
        kExcept = 5,
        kAssert = 6
    };

    /** A receiver of finished log lines (the GUI's log view). */
    class Output
    {
    public:
        /** Receives one finished line, newline included. */
        virtual void Write(const std::string& line) = 0;
        virtual ~Output() = default;
    };

    CLog();
    ~CLog() override;

    /** True when a line of this category and level would be written. */
    bool IsEnabled(std::string_view category, int level);
    /** Formats and emits one line. */
    void Write(std::string_view category, int level, const std::ostringstream& message);

    /** The level number of a level name; unknown names give 4 after a message. */
    static int LevelFromName(std::string_view name);
    /** The name of a level ("debug" to "assert"); "" outside 0..6. */
    static const char* LevelName(int level);
    /** Sets (adds or replaces) the minimum level of a category. */
    void SetCategoryLevel(std::string_view category, int level);
    /** Throws std::logic_error(text) when the category admits "except"; else
        answers whether it admits "assert". */
    bool LogAndThrow(std::string_view category, std::string_view text);

    static void LogInfo(const std::string& category, const std::string& message);
    static void LogWarning(const std::string& category, const std::string& message);
    static void LogError(const std::string& category, const std::string& message);

    /** Writes one line made of the parts, formatted only when enabled. */
    template <class... Parts>
    static void LogParts(std::string_view category, int level, const Parts&... parts)
    {
        CLog* log = GetInstance();
        // The common case (no output on) costs one relaxed load, no call: this
        // part is small enough to be inlined at every call site.
        if (__builtin_expect(!log->mOutputOn.load(std::memory_order_relaxed), 1))
            return;
        if (log->IsEnabled(category, level))
            log->WriteParts(category, level, parts...);
    }

    static void LogString(std::string_view category, int level, const std::string& message)
    {
        LogParts(category, level, message);
    }

    /** Finds the logger's configuration file: true with its path set, false
        when there is none. */
    using ConfFinder = bool (*)(std::string& confPath);

    /** Counts the logger's users; the first one loads the configuration file
        `findConf` finds. With nullptr the logger stays unconfigured: the
        processor library's copy of the logger never reads a file. */
    static void AddUser(ConfFinder findConf);
    /** The last user puts the logger back to a fresh state (defaults, log file
        closed, standard output restored); answers true then. */
    static bool RemoveUser();

    /** Reads a configuration and opens the log file; caller holds Mutex(). */
    void LoadConf(const std::string& confPath, const std::string& outputFileName, bool verbose, bool reportMissing);
    /** LoadConf under the logger mutex, with the configuration's own file name. */
    void LoadConfLocked(const std::string& confPath, bool verbose, bool reportMissing);

    /** Attaches (or with nullptr detaches) the receiver of finished lines. When it
        returns, no thread is still inside the previous receiver's Write. */
    void SetOutput(Output* output);

    /** Guards configuration changes. */
    std::mutex& Mutex();

    /** The minimum level stored for a category; false when the category is not
        in the table (it then gets "warning" at its first check). */
    bool FindCategoryLevel(std::string_view category, int& level) const;

private:
    /** Formats the parts and writes the line (kept out of line, away from the check). */
    template <class... Parts>
    [[gnu::noinline, gnu::cold]] void WriteParts(std::string_view category, int level, const Parts&... parts)
    {
        std::ostringstream stream;
        (stream << ... << parts);
        Write(category, level, stream);
    }

    struct Impl;
    /** True while the console or the file output is on. */
    std::atomic<bool> mOutputOn{false};
    Impl* mImpl;
};

/** A condition that should hold: logs "Condition failed  => ..." and goes on. */
#define QUILVANE_CHECK(cond, category, ...)                                                                            \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(cond))                                                                                                   \
            CLog::LogParts((category), CLog::kError, "Condition failed  => ", #cond, "\n", "in file : ", __FILE__,     \
                           ":", __LINE__, "\n", ##__VA_ARGS__);                                                        \
    } while (0)

/** An assertion: logs "assert fail  => ..." and throws when logging admits "except". */
#define QUILVANE_ASSERT(cond, category, ...)                                                                           \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(cond))                                                                                                   \
        {                                                                                                              \
            CLog::LogParts((category), CLog::kError, "assert fail  => ", #cond, "\n", "at file : ", __FILE__, ":",     \
                           __LINE__, "\n", ##__VA_ARGS__);                                                             \
            CLog::GetInstance()->LogAndThrow((category), #cond);                                                       \
        }                                                                                                              \
    } while (0)
