#pragma once
// The status rows through which every instance sharing one preset database
// agrees on its fill: "DBUpdate" says whether a fill runs ("1") and since when,
// "DBUpdateOwner" who claimed it, "UpdateCounter" advances whenever a fill changed
// presets, so that the other instances refresh their lists.

#include <atomic>
#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class PresetBrowserModel;

class PresetFillStatus
{
public:
    /** A fill younger than this is left to the instance that runs it. */
    static constexpr std::uint64_t kAbandonedFillSeconds = 121;
    /** A fill finished less than this ago is not repeated. */
    static constexpr std::uint64_t kRecentFillSeconds = 10;
    static constexpr const char* kFillStatus = "DBUpdate";
    /** Who claimed the fill: "<host name>:<process id>" of the instance that set "DBUpdate" to
        "1". A claim of a process of this host that no longer runs is taken over at once. */
    static constexpr const char* kFillOwnerStatus = "DBUpdateOwner";
    static constexpr const char* kUpdateCounterStatus = "UpdateCounter";

    /** What the rows tell an instance that does not fill. */
    enum class Change
    {
        kNone,
        /** Another instance's fill changed presets. */
        kCounterChanged,
        /** The fill this instance waited for has ended (the wait ends with it). */
        kFillFinished,
    };

    /** The model outlives the status. */
    explicit PresetFillStatus(PresetBrowserModel& model);

    /** Decides, in one transaction over the rows, whether this instance fills: true when it
        does (the claim is written). Otherwise another instance fills, or none is due and
        `idle` is set (the row stays "0"). The instance waits for an update either way. */
    bool Claim(bool inBackground, bool writeFavorites, bool& idle);
    /** Reads the rows again (the message thread's heartbeat). */
    Change Poll();
    /** Advances "UpdateCounter"; a failure is logged. */
    void AdvanceUpdateCounter();
    /** The end of every fill: "DBUpdate" and "UpdateCounter" back to "0", no owner. A fill cut
        short (`aborted`) leaves "DBUpdate" without a time, so the next instance fills again.
        A failure is logged. */
    void Finish(bool aborted);

    bool IsWaitingForUpdate() const { return mWaitingForUpdate.load(); }
    void SetWaitingForUpdate(bool waiting) { mWaitingForUpdate = waiting; }
    /** With a database that existed before, the fill advances "UpdateCounter" once at its end
        instead of once per changed folder. */
    bool DefersUpdateCounter() const { return mDeferUpdateCounter.load(); }
    void SetDefersUpdateCounter(bool defer) { mDeferUpdateCounter = defer; }

private:
    PresetBrowserModel& mModel;
    std::atomic<bool> mWaitingForUpdate{false};
    /** False on a first start: every folder the fill changes advances "UpdateCounter" at once. */
    std::atomic<bool> mDeferUpdateCounter{true};
    std::string mLastUpdateCounter = "0";
};
} // namespace Quilvane::JuceQuilvaneLib
