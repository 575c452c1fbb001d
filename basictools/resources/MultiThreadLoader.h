#pragma once
// Loads a description file once per process, however many plug-in instances and
// threads ask for it: the first request parses, concurrent requests for the same
// file wait for that parse, later requests get its outcome at once.

#include <cstdint>
#include <string>

namespace Quilvane
{
class MultiThreadLoader
{
public:
    /** Outcomes by convention: 0 not loaded (a later request parses again), 1 loaded,
        2 failed; any non-zero outcome is final for the process. */
    enum Outcome : std::int32_t
    {
        kNotLoaded = 0,
        kLoaded = 1,
        kFailed = 2
    };

    virtual ~MultiThreadLoader();

    /** The outcome for the file, running Run(argument) when no final outcome is
        stored yet. A Run that throws is logged and recorded as failed; nothing
        propagates to the caller. */
    std::int32_t Load(const std::string& fileName, const std::string& argument);

    /** Drops a failed outcome of the file (waiting for a parse in progress), so
        that the next Load parses it again. Loaded outcomes stay. */
    static void Forget(const std::string& fileName);

protected:
    /** Reads the file named by mFileName, stores what it parses where other
        instances find it, and returns the outcome. Must not Load the same file
        name again (it would wait on itself). */
    virtual std::int32_t Run(const std::string& argument) = 0;

    /** The file of the current load, set by Load before it calls Run. */
    std::string mFileName;
};
} // namespace Quilvane
