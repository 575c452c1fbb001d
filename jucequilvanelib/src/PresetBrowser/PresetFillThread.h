#pragma once
// The preset browser's background thread: the fill that brings the database in
// line with the preset folders (the folder walk, reconciliation with the files on
// disk, featured presets, descriptions and the built-in tags), the preset rows'
// writes that join a running fill's transaction, and, for a database opened on its own thread,
// the job that opens it, waits for its turn to write while another process holds
// the write lock, decides from the status rows whether to fill, and fills. The
// message thread takes the opened database and the finished fill over from here;
// what waits for the database runs once it has arrived. A process that exits with
// a fill running stops it before the static objects the fill reads go.

#include "PresetBrowser/PresetBrowserModel.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IBrowserCore;
class IPlaylistController;
class PresetFillStatus;
class PresetLookups;
class ScopedTransaction;
class TagsController;
struct InstrumentCondition;
struct PresetDataId;

/** File path (as stored) to (time_last_save text, key_id text). */
using PresetStampMap = PresetBrowserModel::PathStamps;

/** The preset rows' writes other parts make (the banks, the edits, the playlists): each
    is a transaction of its own unless it is not wanted or the calling thread's fill runs one. */
class IPresetRowWrites
{
public:
    virtual ~IPresetRowWrites() = default;
    /** Adds or updates the row of a preset; its key. */
    virtual std::int32_t AddPresetData(const PresetDataId& id, const std::string& path, std::int64_t stamp,
                                       bool useTransaction) = 0;
    virtual void LinkCharacteristics(const PresetBrowserModel::Characteristics& characteristics, const std::string& key,
                                     PresetBrowserModel::NamePairKeys& lookup, bool useTransaction) = 0;
    /** Deletes the rows nothing refers to any more. */
    virtual void RemoveOrphanRows(bool useOwnTransaction) = 0;
};

/** What the background thread, the fill and its take-over ask of the browser. */
class IPresetFillThreadHost
{
public:
    virtual ~IPresetFillThreadHost() = default;
    /** The playlists (their legacy import and the check for missing ones); null before
        the browser is initialised. */
    virtual IPlaylistController* GetPlaylistController() const = 0;
    /** Called after the fill changed presets (a product hook). */
    virtual void OnPresetsChanged() = 0;
    /** The condition selecting the rows of the instruments of the keys. */
    virtual InstrumentCondition GetInstrumentCondition(const std::vector<std::string>& keys, bool skipSubstituted) = 0;
    /** The core the tag and playlist files the fill writes are opened with. */
    virtual IBrowserCore& FilesCore() = 0;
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

class PresetFillThread : public IPresetRowWrites
{
public:
    /** Presets written per commit while a scan writes its rows. */
    static constexpr std::int32_t kPresetsPerCommit = 33;
    /** How long one try of the database's thread waits for another process's write lock. */
    static constexpr std::int32_t kWriteTurnTryMs = 10;
    /** While the wait for the write lock goes on, it is logged again at most this often. */
    static constexpr int kRefusalLogPeriodSeconds = 30;
    static constexpr int kSqliteBusy = 5;
    static constexpr int kSqliteLocked = 6;

    /** With `opensOnItsOwnThread` the database at the path is opened by this part's job
        (StartDatabaseJob); until then the browser reads an empty database. */
    PresetFillThread(IPresetFillThreadHost& host, PresetBrowserModel& model, PresetLookups& lookups,
                     PresetFillStatus& status, std::string databaseFile, bool opensOnItsOwnThread,
                     const std::string& presetsFolder, const std::int32_t& instrumentKey);
    /** Leaves the exit list; the browser stops the fill (StopFill) before its parts go. */
    ~PresetFillThread() override;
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
    /** The fill's status rows as this instance reads and writes them. */
    PresetFillStatus& Status() { return mStatus; }
    /** How often the database's thread found another process holding the write lock. */
    std::uint64_t GetWriteTurnRefusals() const { return mWriteTurnRefusals.load(); }

    // ---- The fill (on the fill's thread, or on the calling one when not in the background)
    /** Brings the database in line with the preset folders; catches everything. */
    void populateDatabase();
    /** Scans <root>/<folder>/<bank>/<preset> (and the playlists below "Playlists"); true when
        a preset was queued for adding or updating. */
    bool processPresetsFiles(const std::string& root, PresetStampMap& stamps, const std::string& bankFilter,
                             bool hideAll);
    /** Rewrites the row of a changed preset; logs and never throws. */
    void updatePresetFromFile(const PresetDataId& id, const std::string& key, PresetBrowserModel::LookupTables& tables,
                              std::int64_t stamp, bool hidden);
    /** Adds the row of a preset read from a file; its key, -1 on failure (logged). */
    std::int32_t addPresetFromFile(const PresetDataId& id, const std::string& path,
                                   PresetBrowserModel::LookupTables& tables, std::int64_t stamp, bool useTransaction,
                                   bool hidden);
    /** Deletes the rows of the presets whose files are gone, and the orphans. */
    void RemoveMissingPresets();
    /** The stamps of one instrument's rows (IBrowserCore::kAllInstruments: every row). */
    void GetPresetFileStamps(PresetStampMap& stamps, std::int32_t instrumentKey);
    void FixVariationsAndModes();
    void ReadFeaturedPresets();
    void ReadDescriptions();
    /** Writes the variations' rows. */
    void UpdateVariations();

    // ---- The rows' writes other parts make
    std::int32_t AddPresetData(const PresetDataId& id, const std::string& path, std::int64_t stamp,
                               bool useTransaction) override;
    void LinkCharacteristics(const PresetBrowserModel::Characteristics& characteristics, const std::string& key,
                             PresetBrowserModel::NamePairKeys& lookup, bool useTransaction) override;
    void RemoveOrphanRows(bool useOwnTransaction) override;

    /** A fill runs (or is about to): set when the browser starts one in the background;
        the message thread clears it when another instance's ends. */
    void SetFillRunning(bool running) { mFillRunning.exchange(running); }
    /** The fill changed presets: the next tick recounts the lists and runs the query again. */
    bool IsRefreshRequested() const { return mRefreshRequested.load(std::memory_order_acquire); }
    void RequestRefresh() { mRefreshRequested.store(true); }
    /** The tick has taken the refresh over. */
    void ClearRefreshRequest() { mRefreshRequested.exchange(false); }
    /** Asks a running fill to stop at the next preset, without waiting for it (StopFill waits). */
    void RequestStop() { mAbortFill.store(true); }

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
    /** A transaction of the operation's own unless it is not wanted or a fill runs. */
    std::unique_ptr<ScopedTransaction> OwnTransaction(bool wanted);
    void MarkRenamedInstruments();
    void RereadUntypedPresets();
    /** The built-in tags' files and rows. */
    void FinishTags();

    IPresetFillThreadHost& mHost;
    PresetBrowserModel& mModel;
    PresetLookups& mLookups;
    PresetFillStatus& mStatus;
    const std::string mDatabaseFile;
    const bool mOpensOnItsOwnThread;
    const std::string& mPresetsFolder;
    const std::int32_t& mInstrumentKey;
    std::future<void> mFillFuture;
    /** The fills stopped at the process's exit, linked through themselves (under the list's mutex). */
    PresetFillThread* mPreviousFilling = nullptr;
    PresetFillThread* mNextFilling = nullptr;
    bool mListedForExit = false;
    friend struct FillsAtExit;
    /** A fill runs (or is about to). */
    std::atomic<bool> mFillRunning{false};
    /** The fill changed presets (RequestRefresh). */
    std::atomic<bool> mRefreshRequested{false};
    /** Asked of a running fill: stop at the next preset. */
    std::atomic<bool> mAbortFill{false};
    /** Set by the database's own thread once the opened database is the model's. */
    std::atomic<bool> mDatabaseArrived{false};
    /** The message thread has taken the opened database over (TakeArrivedDatabase). */
    std::atomic<bool> mArrivalTaken;
    std::atomic<std::uint64_t> mWriteTurnRefusals{0};
    /** What waits for the database to arrive (RunWhenDatabaseArrives), in order. */
    std::vector<std::function<void()>> mWaitingForDatabase;
};
} // namespace Quilvane::JuceQuilvaneLib
