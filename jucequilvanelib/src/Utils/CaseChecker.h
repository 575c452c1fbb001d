#pragma once
// Checks that every component of a resource file's path is spelled on disk
// exactly as written, letter case included, so that content built on a
// case-insensitive file system is caught before it ships. A mix-in of the
// image manager and the font registry; each checks the files it locates.

#include <string>
#include <unordered_set>

namespace Quilvane::JuceQuilvaneLib
{
class CaseChecker
{
public:
    CaseChecker();
    virtual ~CaseChecker();

    /** When the check is on and the path was not checked yet: walks it and
        remembers it. Raises CException when a component is missing or spelled
        with another case (a failed path is walked again at its next use). */
    void CheckPath(const std::string& path);

    /** Forgets the paths already checked. */
    virtual void Reset();

    /** Switches the check on or off; off does not forget the checked paths. */
    void SetCaseCheckEnabled(bool enabled) { mEnabled = enabled; }
    bool IsCaseCheckEnabled() const { return mEnabled; }
    /** True when some path passed the check since the last Reset. */
    bool HasCheckedPaths() const { return !mCheckedPaths.empty(); }

private:
    bool mEnabled = false;
    std::unordered_set<std::string> mCheckedPaths;
};
} // namespace Quilvane::JuceQuilvaneLib
