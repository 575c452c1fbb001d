#pragma once
// The preset browser's background thread: the fill that brings the database in
// line with the preset folders, and, for a database opened on its own thread,
// the job that opens it, waits for its turn to write while another process holds
// the write lock, decides from the status rows whether to fill, and fills. The
// message thread takes the opened database and the finished fill over from here;
// what waits for the database runs once it has arrived. A process that exits with
// a fill running stops it before the static objects the fill reads go.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class PresetBrowserModel;
class PresetFillStatus;
class PresetLookups;
class TagsController;

/** What the background thread and its take-over ask of the browser. */
class IPresetFillThreadHost
{
public:
    virtual ~IPresetFillThreadHost() = default;
    /** Brings the database in line with the preset folders (on the fill's thread); catches
        everything. */
    virtual void populateDatabase() = 0;
    /** Writes the variations' rows (on the database's thread, before the database is shared). */
    virtual void UpdateVariations() = 0;
    /** Once per presets folder: the product's likes of the database go into its preset files. */
    virtual void WriteFavoritesBack() = 0;
    /** On the message thread, once the opened database has been taken over: the filter
        lists, the browse tree and the tags read it, and the manager hears of it. */
    virtual void OnDatabaseTaken() = 0;
    /** Tells the preset manager that the database changed. */
    virtual void NotifyDatabaseChanged() = 0;
    /** The tags; null until the browser is initialised. */
    virtual TagsController* GetTags() const = 0;
};

class PresetFillThread
{
public:
    /** How long one try of the database's thread waits for another process's write lock. */
    static constexpr std::int32_t kWriteTurnTryMs = 10;
    /** While the wait for the write lock goes on, it is logged again at most this often. */
    static constexpr int kRefusalLogPeriodSeconds = 30;
    static constexpr int kSqliteBusy = 5;
    static constexpr int kSqliteLocked = 6;

    /** With `opensOnItsOwnThread` the database at the path is opened by this part's job
        (StartDatabaseJob); until then the browser reads an empty database. */
    PresetFillThread(IPresetFillThreadHost& host, PresetBrowserModel& model, PresetLookups& lookups,
                     PresetFillStatus& status, std::string databaseFile, bool opensOnItsOwnThread);
    /** Leaves the exit list; the browser stops the fill (StopFill) before its parts go. */
    ~PresetFillThread();
    PresetFillThread(const PresetFillThread&) = delete;
    PresetFillThread& operator=(const PresetFillThread&) = delete;

    // ---- Starting and stopping (the message thread)
    /** The database is still to be opened by the job of its own thread. */
    bool AwaitsItsOwnOpening() const { return mOpensOnItsOwnThread && !mArrivalTaken.load(); }
    /** Starts the job that opens the database, decides and fills. */
    void StartDatabaseJob(bool writeFavorites);
    /** The database was opened on the calling thread instead: it has arrived and is taken. */
    void MarkOpenedHere();
    /** The status decision; true when this instance fills. */
    bool DecideToFill(bool inBackground, bool writeFavorites);
    /** Starts the fill on its own thread. */
    void StartFillJob();
    /** Asks a running fill to stop and waits for its thread. The fill calls virtual
        functions of the browser: an owner of a derived browser calls this before destroying
        it. A process that exits with a fill running (a browser nobody destroyed) stops it so
        before the static objects made until the fill began go. */
    void StopFill();
    /** Leaves the list of the fills stopped at the process's exit. */
    void Unlist();

    // ---- Taking over (the message thread)
    /** Takes the opened database over once (the first caller: a tick of the timer, or the
        lists made ready), then runs what waited for it, in order. */
    void TakeArrivedDatabase();
    /** Takes a finished fill's result and tells the manager and the tags. */
    void TakeFinishedFill();
    /** A fill job's future is held and its job has ended (within `wait`). */
    bool HasFinishedFill(std::chrono::nanoseconds wait) const;
    /** Runs what needs the database's rows: at once when it is open, else once it has
        arrived, in the order asked. */
    void RunWhenDatabaseArrives(std::function<void()> work);

    // ---- State
    /** The database's own thread has opened it (or given up). */
    bool IsDatabaseOpened() const { return mDatabaseArrived.load(); }
    /** The database opened on its own thread has been taken over by the message thread's
        lists (always true for a database opened at construction). */
    bool HasDatabaseArrived() const { return mArrivalTaken.load(); }
    /** Whether a fill job's future is still held (with the database opened on its own
        thread: the job that opens it, decides and fills). */
    bool HasFillJob() const { return mFillFuture.valid(); }
    bool IsFillRunning() const { return mFillRunning.load(); }
    /** The result rows are those of the whole database: it arrived, no fill runs or waits to
        be taken, and no refresh is pending (at start-up the rows come only after all of that). */
    bool AreResultsSettled() const
    {
        return mArrivalTaken.load() && !mFillFuture.valid() && !mFillRunning.load() && !mRefreshRequested.load();
    }
    /** How often the database's thread found another process holding the write lock. */
    std::uint64_t GetWriteTurnRefusals() const { return mWriteTurnRefusals.load(); }

    /** A fill runs (or is about to); the message thread clears it when another instance's ends. */
    std::atomic<bool> mFillRunning{false};
    /** The fill changed presets: the next tick recounts the lists and runs the query again. */
    std::atomic<bool> mRefreshRequested{false};
    /** Asked of a running fill: stop at the next preset. */
    std::atomic<bool> mAbortFill{false};

private:
    enum class WriteTurn
    {
        kTaken,
        /** The browser goes first. */
        kStopped,
        /** The database cannot be written (an error other than another process's lock). */
        kFailed,
    };
    /** The fill job's body on its own thread. */
    void RunFillJob();
    /** The database's own thread: opens it, waits for its turn to write, writes the
        instruments' rows, decides from the status rows whether to fill, and fills. */
    void RunDatabaseJob(bool writeFavorites);
    /** Waits on the database's thread until a write transaction can begin: tries again only
        while another process holds the lock, logged once and then at most every
        kRefusalLogPeriodSeconds; any other error ends the wait, logged once. */
    WriteTurn WaitForWriteTurn();

    IPresetFillThreadHost& mHost;
    PresetBrowserModel& mModel;
    PresetLookups& mLookups;
    PresetFillStatus& mStatus;
    const std::string mDatabaseFile;
    const bool mOpensOnItsOwnThread;
    std::future<void> mFillFuture;
    /** The fills stopped at the process's exit, linked through themselves (under the list's mutex). */
    PresetFillThread* mPreviousFilling = nullptr;
    PresetFillThread* mNextFilling = nullptr;
    bool mListedForExit = false;
    friend struct FillsAtExit;
    /** Set by the database's own thread once the opened database is the model's. */
    std::atomic<bool> mDatabaseArrived{false};
    /** The message thread has taken the opened database over (TakeArrivedDatabase). */
    std::atomic<bool> mArrivalTaken;
    std::atomic<std::uint64_t> mWriteTurnRefusals{0};
    /** What waits for the database to arrive (RunWhenDatabaseArrives), in order. */
    std::vector<std::function<void()>> mWaitingForDatabase;
};
} // namespace Quilvane::JuceQuilvaneLib
