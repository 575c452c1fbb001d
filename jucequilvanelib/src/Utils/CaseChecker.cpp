#include "Utils/CaseChecker.h"

#include "CException.h"
#include "CLog.h"

#include <boost/filesystem.hpp>

#include <locale>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
namespace fs = boost::filesystem;

/** Byte by byte through the global locale's upper case, equal lengths required. */
bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    const std::locale locale;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(a[i], locale) != std::toupper(b[i], locale))
            return false;
    return true;
}

/** Walks the absolute form of the path from its root, one listed folder per component. */
void WalkPath(const std::string& path)
{
    const fs::path absolute = fs::absolute(fs::path(path), fs::current_path());
    fs::path current = absolute.root_path();
    for (const fs::path& component : absolute.relative_path())
    {
        const std::string written = component.string();
        // "." and ".." (folder names such as "resources/../Shared") and the "."
        // of a trailing separator name no entry of their own: they are kept
        // as written, never looked up in a listing.
        if (written.empty() || written == "." || written == "..")
        {
            current /= component;
            continue;
        }
        std::string onDisk;
        bool found = false;
        for (fs::directory_iterator entry(current), end; entry != end; ++entry)
        {
            const std::string name = entry->path().filename().string();
            if (EqualIgnoringCase(name, written))
            {
                onDisk = name;
                found = true;
                break;
            }
        }
        current /= component;
        if (!found)
            QUILVANE_THROW("Internal error: path doesn't exist: " + current.string());
        if (onDisk != written)
        {
            const std::string message = "Path " + current.string() + " doesn't have the right case: expected " + onDisk;
            CLog::LogParts("gui", CLog::kError, message);
            QUILVANE_THROW(message);
        }
    }
}
} // namespace

CaseChecker::CaseChecker() = default;

CaseChecker::~CaseChecker() = default;

void CaseChecker::CheckPath(const std::string& path)
{
    if (!mEnabled || mCheckedPaths.count(path) != 0)
        return;
    WalkPath(path);
    mCheckedPaths.insert(path);
}

void CaseChecker::Reset()
{
    mCheckedPaths.clear();
}
} // namespace Quilvane::JuceQuilvaneLib
