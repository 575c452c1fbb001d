// The fill's status rows: the claim of the fill, the heartbeat's reading of
// the rows, the update counter and the end of a fill.

#include "PresetBrowser/PresetFillStatus.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBrowserModel.h"

#include "CLog.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kDatabaseCategory = "database";

/** This process as the fill's owner row names it: "<host name>:<process id>". */
std::string ThisFillOwner()
{
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    return std::string(host) + ":" + std::to_string(::getpid());
}

/** True when the owner row names a process of this host that no longer runs (a fill cut
    short by a crash or a kill). A process of another host, or one that may still run, is
    not taken for gone. */
bool FillOwnerIsGone(const std::string& owner)
{
    const std::string self = ThisFillOwner();
    const std::size_t colon = owner.rfind(':');
    if (colon == std::string::npos || owner.compare(0, colon, self, 0, self.rfind(':')) != 0 ||
        owner.size() - colon < 2 || owner.size() - colon > 10 ||
        owner.find_first_not_of("0123456789", colon + 1) != std::string::npos)
        return false;
    const long pid = std::strtol(owner.c_str() + colon + 1, nullptr, 10);
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}
} // namespace

PresetFillStatus::PresetFillStatus(PresetBrowserModel& model) : mModel(model)
{
}

bool PresetFillStatus::Claim(bool inBackground, bool writeFavorites, bool& idle)
{
    Database& database = mModel.GetDatabase();
    std::string previous;
    std::uint64_t timestamp = 0;
    bool fill = false;
    bool released = false;
    std::string owner;
    const auto fillIsDue = [&] {
        const auto now = static_cast<std::uint64_t>(IBrowserCore::NowSeconds());
        const std::uint64_t age = now > timestamp ? now - timestamp : timestamp - now;
        if (previous.empty())
            return true;
        if (previous == "0")
            return !(timestamp != 0 && !writeFavorites && inBackground && age < kRecentFillSeconds);
        return age >= kAbandonedFillSeconds || FillOwnerIsGone(owner);
    };
    database.WalCheckpoint(1);
    {
        ScopedTransaction transaction(database);
        const bool read = mModel.GetStatus(kFillStatus, previous, timestamp) == 0;
        std::uint64_t ownerStamp = 0;
        if (read && previous != "0")
            mModel.GetStatus(kFillOwnerStatus, owner, ownerStamp);
        if (!read)
        {
            transaction.Commit();
            previous = "1";
        }
        else if (previous == "0" && !fillIsDue())
        {
            // Nothing to fill: the row goes straight back to "0" with the time of
            // this check, in the same transaction, which is what claiming it ("1")
            // and releasing it again would leave, with one commit instead of two
            // commits and a checkpoint.
            mModel.SetStatus(kFillStatus, "0");
            transaction.Commit();
            released = true;
        }
        else
        {
            const bool due = fillIsDue();
            const bool written = mModel.SetStatus(kFillStatus, "1") == 0 &&
                                 (!due || mModel.SetStatus(kFillOwnerStatus, ThisFillOwner()) == 0);
            transaction.Commit();
            database.WalCheckpoint(1);
            fill = written && due;
        }
        if (transaction.Began() && !transaction.Committed())
            transaction.Rollback();
    }
    mWaitingForUpdate = true;
    idle = false;
    if (fill)
        return true;
    if (previous == "0")
    {
        if (!released)
            mModel.SetStatus(kFillStatus, "0");
        idle = true;
    }
    return false;
}

PresetFillStatus::Change PresetFillStatus::Poll()
{
    std::string counter;
    std::uint64_t stamp = 0;
    const bool counterRead = mModel.GetStatus(kUpdateCounterStatus, counter, stamp) == 0;
    const bool changed = counterRead && counter != mLastUpdateCounter;
    bool finished = false;
    if (mWaitingForUpdate)
    {
        std::string update;
        finished = mModel.GetStatus(kFillStatus, update, stamp) == 0 && update == "0";
    }
    if (!changed && !finished)
        return Change::kNone;
    mLastUpdateCounter = counterRead ? counter : std::string();
    if (!finished)
        return Change::kCounterChanged;
    mWaitingForUpdate = false;
    return Change::kFillFinished;
}

void PresetFillStatus::AdvanceUpdateCounter()
{
    try
    {
        std::string value;
        std::uint64_t stamp = 0;
        if (mModel.GetStatus(kUpdateCounterStatus, value, stamp) == 0)
        {
            std::string next = "0";
            if (!value.empty() && value.front() >= '0' && value.front() <= '9')
            {
                errno = 0;
                const unsigned long long number = std::strtoull(value.c_str(), nullptr, 10);
                if (errno != ERANGE && number != ~0ull)
                    next = std::to_string(number + 1);
            }
            mModel.SetStatus(kUpdateCounterStatus, next);
        }
    }
    catch (const std::exception& error)
    {
        CLog::LogParts(kDatabaseCategory, CLog::kError, "The update counter was not advanced: ", error.what());
    }
    mModel.GetDatabase().WalCheckpoint(0);
}

void PresetFillStatus::Finish(bool aborted)
{
    try
    {
        // A fill cut short (its controller went away: a host that scans the
        // plug-in and closes it at once) leaves the database behind the preset
        // folders. Its end says that no fill runs, as any end does, but carries
        // no time: the next instance to start then fills again instead of
        // taking it for a fill that has just finished.
        if (aborted)
            mModel.SetStatus(kFillStatus, "0", 0);
        else
            mModel.SetStatus(kFillStatus, "0");
        mModel.SetStatus(kUpdateCounterStatus, "0");
        mModel.SetStatus(kFillOwnerStatus, "");
        mModel.GetDatabase().WalCheckpoint(0);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts(kDatabaseCategory, CLog::kError,
                       "The end of the preset database fill was not recorded: ", error.what());
    }
    mWaitingForUpdate = false;
}
} // namespace Quilvane::JuceQuilvaneLib
