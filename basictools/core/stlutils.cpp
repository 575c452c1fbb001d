#include "stlutils.h"

#include "CLog.h"
#include "RegularFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace Quilvane::stlutils
{
namespace
{
constexpr std::string_view kPathSeparators = "/\\";

/** Calls `emit` with each field of `text`, in the two modes of Split. */
template <class Emit>
void ForEachField(std::string_view text, std::string_view delimiter, bool keepEmpty, std::size_t maxFields, Emit&& emit)
{
    if (maxFields == 0)
        return;
    if (delimiter.empty())
    {
        if (keepEmpty || !text.empty())
            emit(text);
        return;
    }
    std::size_t count = 0;
    if (keepEmpty)
    {
        std::size_t pos = (text.substr(0, delimiter.size()) == delimiter) ? delimiter.size() : 0;
        while (count < maxFields)
        {
            const std::size_t found = text.find(delimiter, pos);
            emit(text.substr(pos, found == std::string_view::npos ? std::string_view::npos : found - pos));
            ++count;
            if (found == std::string_view::npos)
                return;
            pos = found + delimiter.size();
        }
        return;
    }
    std::size_t pos = text.find_first_not_of(delimiter);
    while (pos != std::string_view::npos && count < maxFields)
    {
        const std::size_t end = text.find_first_of(delimiter, pos);
        emit(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        ++count;
        if (end == std::string_view::npos)
            return;
        pos = text.find_first_not_of(delimiter, end);
    }
}

/** Replaces a leading "~" by $HOME when it is set. */
std::string ExpandHome(std::string text)
{
    if (text.empty() || text[0] != '~')
        return text;
    const char* home = std::getenv("HOME");
    if (home == nullptr)
        return text;
    return std::string(home) + text.substr(1);
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

/** The value of `key` in an XDG "user-dirs.dirs" file ("$HOME" expanded); "" when absent. */
std::string ReadUserDir(const std::string& configFile, std::string_view key)
{
    std::vector<std::string> lines;
    Split(ReadFile(configFile), lines, "\n", false);
    for (const std::string& line : lines)
    {
        const std::string trimmed = Trim(line, " \t\r");
        if (trimmed.size() <= key.size() || trimmed.compare(0, key.size(), key) != 0 || trimmed[key.size()] != '=')
            continue;
        std::string value = Trim(std::string_view(trimmed).substr(key.size() + 1), "\"");
        if (value.compare(0, 5, "$HOME") == 0)
            value = "~" + value.substr(5);
        return ExpandHome(value);
    }
    return {};
}

/** The user's desktop folder: the XDG desktop folder when it exists, else the home folder. */
std::string DesktopFolder()
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const std::string configRoot =
        (configHome != nullptr && configHome[0] == '/') ? std::string(configHome) : ExpandHome("~/.config");
    std::string desktop = ReadUserDir(configRoot + "/user-dirs.dirs", "XDG_DESKTOP_DIR");
    if (desktop.empty())
        desktop = ExpandHome("~/Desktop");
    if (IsFolder(desktop))
        return desktop.back() == '/' ? desktop : desktop + "/";
    return ExpandHome("~/");
}

/** The folder holding the maker's program data: $XDG_DATA_HOME, by default ~/.local/share. */
std::string ProgramDataFolder()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
    {
        std::string folder(dataHome);
        return folder.back() == '/' ? folder : folder + "/";
    }
    return ExpandHome("~/.local/share/");
}

/** The value of a run of decimal digits; the largest value (after a log line) when too long. */
long long DigitRunValue(std::string_view text, std::size_t from)
{
    std::size_t end = from;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    const std::string run(text.substr(from, end - from));
    errno = 0;
    const long long value = std::strtoll(run.c_str(), nullptr, 10);
    if (errno == ERANGE)
    {
        CLog::LogParts("common", CLog::kError, "Conversion from string to Long Long Int reached out of range.");
        return std::numeric_limits<long long>::max();
    }
    return value;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::int32_t LeadingNumber(const std::string& part)
{
    const long value = std::strtol(part.c_str(), nullptr, 10);
    return static_cast<std::int32_t>(
        std::clamp<long>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}
} // namespace

bool ReplaceAll(std::string& text, std::string_view search, std::string_view replacement)
{
    if (search.empty())
        return false;
    bool replaced = false;
    std::size_t pos = 0;
    while ((pos = text.find(search, pos)) != std::string::npos)
    {
        text.replace(pos, search.size(), replacement);
        pos += replacement.size();
        replaced = true;
    }
    return replaced;
}

std::string ReplaceAllCopy(std::string text, std::string_view search, std::string_view replacement, bool& replaced)
{
    replaced = ReplaceAll(text, search, replacement);
    return text;
}

void Split(std::string_view text, std::vector<std::string>& out, std::string_view delimiter, bool keepEmpty,
           std::size_t maxFields)
{
    ForEachField(text, delimiter, keepEmpty, maxFields, [&out](std::string_view field) { out.emplace_back(field); });
}

void SplitView(std::string_view text, std::vector<std::string_view>& out, std::string_view delimiter, bool keepEmpty,
               std::size_t maxFields)
{
    ForEachField(text, delimiter, keepEmpty, maxFields, [&out](std::string_view field) { out.push_back(field); });
}

std::string Trim(std::string_view text, std::string_view set)
{
    const std::size_t first = text.find_first_not_of(set);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(set);
    return std::string(text.substr(first, last - first + 1));
}

std::string GetParentPath(std::string_view path)
{
    const std::size_t lastKept = path.find_last_not_of(kPathSeparators);
    if (lastKept == std::string_view::npos)
        return {};
    path = path.substr(0, lastKept + 1);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    return std::string(path.substr(0, slash));
}

std::string GetFileName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string RemoveExtension(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot))
        return std::string(path);
    return std::string(path.substr(0, dot));
}

std::string GetExtension(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot))
        return std::string(path);
    return std::string(path.substr(dot));
}

std::string StripLibPrefix(std::string_view fileName)
{
    constexpr std::string_view kPrefix = "lib";
    if (fileName.substr(0, kPrefix.size()) == kPrefix)
        fileName.remove_prefix(kPrefix.size());
    return std::string(fileName);
}

bool GetKnownFolder(KnownFolder index, std::string& folder)
{
    switch (index)
    {
    case 0:
        folder = ProgramDataFolder();
        return true;
    case 1:
    case 2:
        folder.clear();
        return true;
    case 3:
        folder = DesktopFolder();
        return true;
    case 4:
        folder = ExpandHome("~/Downloads/");
        return true;
    case 5:
        folder = ExpandHome("~/");
        return true;
    case 6:
        folder = "/";
        return true;
    case 7:
        folder = ExpandHome("~/Documents/");
        return true;
    default:
        return false;
    }
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    for (std::size_t done = 0; done < size;)
    {
        const ssize_t step = ::write(fd, data + done, size - done);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return false;
        done += static_cast<std::size_t>(step);
    }
    return true;
}

std::string ReadFile(const std::string& path)
{
    std::string content;
    ReadRegularFile(path, content);
    return content;
}

bool IsFloat(const std::string& text)
{
    std::istringstream stream(text);
    float value = 0.0f;
    stream >> std::noskipws >> value;
    return !stream.fail() && stream.eof();
}

bool ContainsEither(std::string_view first, std::string_view second)
{
    return first.find(second) != std::string_view::npos || second.find(first) != std::string_view::npos;
}

bool NaturalLess(std::string_view first, std::string_view second)
{
    if (first.empty() || second.empty())
        return first.size() < second.size();
    const std::size_t common = std::min(first.size(), second.size());
    for (std::size_t i = 0; i < common; ++i)
    {
        const auto a = static_cast<unsigned char>(first[i]);
        const auto b = static_cast<unsigned char>(second[i]);
        const int lowerA = std::tolower(a);
        const int lowerB = std::tolower(b);
        if (lowerA == lowerB)
            continue;
        if (std::isdigit(a) && std::isdigit(b))
        {
            const long long numberA = DigitRunValue(first, i);
            const long long numberB = DigitRunValue(second, i);
            if (numberA != numberB)
                return numberA < numberB;
            return a < b;
        }
        return lowerA < lowerB;
    }
    return first.size() < second.size();
}

std::string HexToBytes(std::string_view hex)
{
    if (hex.size() % 2 != 0)
        return {};
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2)
    {
        int value = 0;
        for (std::size_t j = i; j < i + 2; ++j)
        {
            const int digit = HexDigitValue(hex[j]);
            if (digit < 0)
                break;
            value = value * 16 + digit;
        }
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

std::string FormatByteSize(std::uint64_t bytes)
{
    static const char* const kUnits[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
    int step = 0;
    while (step < 6 && bytes >= (std::uint64_t{1} << (10 * (step + 1))))
        ++step;
    return std::to_string(bytes >> (10 * step)) + " " + kUnits[step];
}

std::string RandomHexId(std::string pattern)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device device("/dev/urandom");
    std::mt19937 generator(device());
    std::uniform_int_distribution<int> pick(0, 15);
    for (char& c : pattern)
    {
        if (c == '%')
            c = kDigits[pick(generator)];
    }
    return pattern;
}

std::string ReplaceConstants(const std::string& text, const std::unordered_map<std::string, double>& constants,
                             const std::vector<std::string>& excluded)
{
    std::string result = text;
    for (const auto& [name, value] : constants)
    {
        if (std::find(excluded.begin(), excluded.end(), name) != excluded.end())
            continue;
        std::ostringstream number;
        number << value;
        ReplaceAll(result, name, number.str());
    }
    return result;
}

Version::Version(const char* text, std::size_t length)
{
    if (text == nullptr || length == 0)
    {
        CLog::LogParts("common", CLog::kNotice, "Empty version");
        return;
    }
    std::vector<std::string> parts;
    Split(std::string_view(text, length), parts, ".", false);
    if (parts.size() > 3)
        CLog::LogParts("common", CLog::kNotice,
                       "Version provided with more than 3 numbers. Be careful, comparison is only "
                       "performed on the 3 first numbers");
    std::int32_t* const fields[] = {&mMajor, &mMinor, &mPatch};
    for (std::size_t i = 0; i < parts.size() && i < 3; ++i)
        *fields[i] = LeadingNumber(parts[i]);
}

bool Version::operator==(const Version& other) const
{
    return mMajor == other.mMajor && mMinor == other.mMinor && mPatch == other.mPatch;
}

bool Version::operator<(const Version& other) const
{
    if (mMajor != other.mMajor)
        return mMajor < other.mMajor;
    if (mMinor != other.mMinor)
        return mMinor < other.mMinor;
    return mPatch < other.mPatch;
}
} // namespace Quilvane::stlutils
