// The logging configuration file ("log.conf", "sdk.log.conf") and the log file
// it names: reading the keys, naming the file (desktop folder, rotation, time
// stamp) and redirecting standard output into it.

#include "CLog.h"
#include "CLogDetail.h"
#include "stlutils.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

namespace Quilvane::logdetail
{
namespace
{
// A line of the file fits a 256-byte buffer: 255 characters at most.
constexpr std::size_t kMaxLineLength = 255;
constexpr std::string_view kBlanks = " \t";
constexpr const char* kBanner = "###################### \n";

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

void WarnIgnored(std::string_view line)
{
    WriteStdout("## WARNING : this line is ignored as not well-formed " + std::string(line) + "\n");
}

/** Folder and name joined by one "/". */
std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}
} // namespace

int LeadingInt(std::string_view value)
{
    const std::string text(value);
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE || number < INT_MIN || number > INT_MAX)
        return 0;
    return static_cast<int>(number);
}

void ParseConf(std::istream& in, bool verbose, Settings& settings)
{
    bool debugAll = false;
    std::string raw;
    std::vector<std::string> fields;
    while (std::getline(in, raw))
    {
        if (raw.size() > kMaxLineLength)
        {
            // Too long for a configuration line: ignored whole rather than cut
            // into a value nobody wrote.
            WarnIgnored(std::string_view(raw).substr(0, kMaxLineLength));
            continue;
        }
        std::string line;
        for (const char c : raw)
            if (c != '\n' && c != '\r')
                line += c;
        if (line.find_first_not_of(kBlanks) == std::string::npos || StartsWith(line, "//") || line[0] == '#')
            continue;

        fields.clear();
        stlutils::Split(line, fields, kBlanks, false);
        if (fields.size() != 2)
        {
            if (fields.empty() || !StartsWith(fields[0], "PERF_"))
                WarnIgnored(line);
            continue;
        }
        const std::string& key = fields[0];
        const std::string& value = fields[1];
        if (StartsWith(key, "PERF_"))
            continue; // the performance logger's settings

        const auto echo = [&] { WriteStdout("## " + key + " : " + value + "\n"); };
        if (key == "OutputFile")
        {
            echo();
            settings.mOutputFileName = value;
        }
        else if (key == "LogInRelease")
        {
            echo();
            settings.mConsole = LeadingInt(value) > 0;
        }
        else if (key == "LogOutputColors")
        {
            echo();
            settings.mColours = LeadingInt(value) > 0;
        }
        else if (key == "CsvFormat")
        {
            echo();
            settings.mCsv = LeadingInt(value) > 0;
        }
        else if (key == "LogRotate")
        {
            echo();
            settings.mRotation = LeadingInt(value);
            if (settings.mRotation > 0)
                settings.mExtendedFileName = false;
        }
        else if (key == "ExtendedFilename")
        {
            echo();
            if (settings.mRotation == 0)
                settings.mExtendedFileName = LeadingInt(value) > 0;
        }
        else if (key == "DebugAllFlag")
        {
            echo();
            debugAll = LeadingInt(value) > 0;
        }
        else
        {
            if (verbose)
            {
                std::string padded = key;
                if (padded.size() < 12)
                    padded.resize(12, ' ');
                WriteStdout("## Category : " + padded + " level : " + value + "\n");
            }
            const int level = debugAll ? CLog::kDebug : CLog::LevelFromName(value);
            settings.mCategories.try_emplace(key, level); // the first line of a category wins
        }
    }
}

std::string FileNameTimeStamp(std::time_t time)
{
    std::tm local{};
    char buffer[64] = {};
    if (localtime_r(&time, &local) == nullptr || asctime_r(&local, buffer) == nullptr)
        return {};
    std::string text(buffer); // "Tue Dec 15 21:16:43 2026\n"
    std::string cleaned;
    for (const char c : text)
    {
        if (c == '\n')
            continue;
        cleaned += c == ' ' ? '_' : c == ':' ? '-' : c;
    }
    const std::size_t first = cleaned.find('_');
    const std::size_t last = cleaned.rfind('_');
    if (first == std::string::npos || cleaned.size() < first + 5)
        return cleaned;
    const std::string year = cleaned.substr(last + 1);
    return year + cleaned.substr(first, cleaned.size() - 5 - first);
}

std::size_t RotationInsertPosition(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find_first_of("/\\", dot) != std::string::npos)
        return name.size();
    return dot;
}

std::string RotateFileName(const std::string& name, int count)
{
    const std::size_t at = RotationInsertPosition(name);
    std::string counterName = name;
    counterName.insert(at, "_N");

    long long number = 0;
    {
        std::ifstream counter(counterName);
        long long last = 0;
        if (counter >> last)
            // Kept within 0..count-1 whatever the file holds.
            number = ((last + 1) % count + count) % count;
    }
    {
        std::ofstream counter(counterName, std::ios::out | std::ios::trunc);
        counter << number;
    }
    std::string rotated = name;
    rotated.insert(at, "_" + std::to_string(number));
    return rotated;
}

std::string FinalLogFileName(const std::string& name, int rotation, bool extended, std::time_t startTime)
{
    if (name.empty())
        return {};
    std::string path = name;
    if (path.find_first_of("/\\") == std::string::npos)
    {
        // A bare name goes to the user's desktop folder.
        std::string desktop;
        stlutils::GetKnownFolder(3, desktop);
        path = JoinPath(desktop, path);
    }
    if (rotation > 0)
        return RotateFileName(path, rotation);
    if (extended)
        path += "_" + FileNameTimeStamp(startTime);
    return path;
}

LogFileRedirect::~LogFileRedirect()
{
    Close();
}

bool LogFileRedirect::Open(const std::string& path)
{
    Close();
    if (path.empty())
        return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    mFd = fd;
    mPath = path;
    return true;
}

void LogFileRedirect::RedirectStdout()
{
    if (mFd < 0)
        return;
    std::cout.flush();
    std::fflush(stdout);
    if (mSavedStdout < 0)
        mSavedStdout = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    ::dup2(mFd, STDOUT_FILENO);
}

void LogFileRedirect::Close()
{
    if (mSavedStdout >= 0)
    {
        // Whatever is still buffered belongs to the file.
        std::cout.flush();
        std::fflush(stdout);
        ::dup2(mSavedStdout, STDOUT_FILENO);
        ::close(mSavedStdout);
        mSavedStdout = -1;
    }
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
    mPath.clear();
}
} // namespace Quilvane::logdetail

using namespace Quilvane::logdetail;

void CLog::LoadConf(const std::string& confPath, const std::string& outputFileName, bool verbose, bool reportMissing)
{
    // Standard output's formatting state is left alone: other threads write to
    // it meanwhile, and every text here is formatted before it is written.
    Impl& state = *mImpl;
    if (confPath.empty())
    {
        WriteStdout("#### Log conf file empty.\n");
    }
    else
    {
        if (verbose)
            WriteStdout("## Config File : " + confPath + "\n");
        std::ifstream file(confPath);
        if (!file.is_open())
        {
            if (reportMissing)
                WriteStdout("Conf file " + confPath + " not found.\n");
        }
        else
        {
            if (verbose)
                WriteStdout(std::string(kBanner) + "## Log Conf parsing ## \n" + kBanner);
            Settings settings;
            ParseConf(file, verbose, settings);
            state.ApplySettings(std::move(settings));
            if (verbose)
                WriteStdout(kBanner);
        }
    }

    if (!outputFileName.empty())
        state.mOutputFileName = outputFileName;

    // A log file still open stays in use; naming it again would step the
    // rotation counter or stamp a file that is never opened.
    const std::string name = state.mLogFile.IsOpen()
                                 ? state.mLogFile.Path()
                                 : FinalLogFileName(state.mOutputFileName, state.mRotation, state.mExtendedFileName,
                                                    static_cast<std::time_t>(state.mStartMicros.load() / 1000000));
    if (verbose)
        WriteStdout("## Final Output File : " + name + "\n");

    if (!state.mLogFile.IsOpen())
        state.mLogFile.Open(name);
    if (state.mLogFile.IsOpen())
    {
        WriteStdout("#### Redirect stdout to file " + name + "\n");
        state.mLogFile.RedirectStdout();
        state.mFileOutput.store(true);
        state.UpdateOutputOn();
        WriteStdout("#### Stdout redirected to file " + name + "\n");
    }
    else if (verbose)
    {
        WriteStdout("#### Output file not open (" + name + ")\n");
    }
}
