// The preset browser's background thread: the fill's and the database's own job,
// their stop (at the browser's end or the process's exit) and the message thread's
// take-over of what they did.

#include "PresetBrowser/PresetFillThread.h"

#include "PresetBrowser/Database.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/PresetFillStatus.h"
#include "PresetBrowser/PresetLookups.h"
#include "PresetBrowser/TagsAndPlaylists.h"

#include "CLog.h"
#include "InstrumentCatalog/CatalogExclusions.h"
#include "InstrumentCatalog/CatalogVariations.h"
#include "InstrumentCatalog/FactoryPacks.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "InstrumentCatalog/LegacyTaxonomy.h"
#include "InstrumentCatalog/PresetValidationTexts.h"
#include "InstrumentCatalog/SoundTaxonomy.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kFillThreadCategory = "database";

/** The calling thread's own connection to the database while it lives. */
struct ThreadConnection
{
    Database& mDatabase;
    explicit ThreadConnection(Database& database) : mDatabase(database) { mDatabase.OpenThreadConnection(); }
    ~ThreadConnection() { mDatabase.CloseThreadConnection(); }
};

} // namespace

/** The parts whose fill or database job ran, linked through themselves. Constant-
    initialised and trivially destroyed: the exit stop may run after other static objects went. */
struct FillsAtExit
{
    static inline std::mutex sMutex;
    static inline PresetFillThread* sFirst = nullptr;

    /** Lists the fill (once) and registers a stop with the process's exit handlers, to
        run before the static objects made so far go, which the fill's thread may use. The
        catalog's tables, which a fill reads, are made first, so that they are among them. */
    static void Add(PresetFillThread* fill)
    {
        MakeTheTablesAFillReads();
        {
            const std::lock_guard<std::mutex> lock(sMutex);
            if (!fill->mListedForExit)
            {
                fill->mListedForExit = true;
                fill->mNextFilling = sFirst;
                if (sFirst != nullptr)
                    sFirst->mPreviousFilling = fill;
                sFirst = fill;
            }
        }
        std::atexit(&StopAtExit);
    }

    static void MakeTheTablesAFillReads()
    {
        (void)InstrumentCatalog::Entries();
        (void)InstrumentCatalog::ShortNames();
        (void)InstrumentCatalog::Successors();
        (void)InstrumentCatalog::FormerDisplayNames();
        (void)InstrumentCatalog::Variations();
        (void)InstrumentCatalog::ExcludedIndexes();
        for (std::uint32_t index = 0; index < InstrumentCatalog::kRowCount; ++index)
            (void)FactoryPacks::ForCatalogIndex(index);
        (void)FactoryPacks::InstrumentDefault();
        (void)FactoryPacks::EffectDefault();
        (void)SoundTaxonomy::InstrumentTypes();
        (void)SoundTaxonomy::EffectTypes();
        (void)SoundTaxonomy::InstrumentTypeOrder();
        (void)SoundTaxonomy::InstrumentDescriptors();
        (void)SoundTaxonomy::EffectDescriptors();
        (void)LegacyTaxonomy::TypeRenames();
        (void)LegacyTaxonomy::SubtypeRenames();
        (void)LegacyTaxonomy::DescriptorRenames();
        (void)PresetValidationTexts::IssueTexts();
        (void)PresetValidationTexts::FixTexts();
    }

    static void Remove(PresetFillThread* fill)
    {
        const std::lock_guard<std::mutex> lock(sMutex);
        if (!fill->mListedForExit)
            return;
        if (fill->mPreviousFilling != nullptr)
            fill->mPreviousFilling->mNextFilling = fill->mNextFilling;
        else
            sFirst = fill->mNextFilling;
        if (fill->mNextFilling != nullptr)
            fill->mNextFilling->mPreviousFilling = fill->mPreviousFilling;
        fill->mPreviousFilling = fill->mNextFilling = nullptr;
        fill->mListedForExit = false;
    }

    /** The list's lock held, no fill is destroyed meanwhile (a stop destroys none). */
    static void StopAtExit()
    {
        const std::lock_guard<std::mutex> lock(sMutex);
        for (PresetFillThread* fill = sFirst; fill != nullptr; fill = fill->mNextFilling)
            fill->StopFill();
    }
};

PresetFillThread::PresetFillThread(IPresetFillThreadHost& host, PresetBrowserModel& model, PresetLookups& lookups,
                                   PresetFillStatus& status, std::string databaseFile, bool opensOnItsOwnThread,
                                   const std::string& presetsFolder, const std::int32_t& instrumentKey)
    : mHost(host), mModel(model), mLookups(lookups), mStatus(status), mDatabaseFile(std::move(databaseFile)),
      mOpensOnItsOwnThread(opensOnItsOwnThread), mPresetsFolder(presetsFolder), mInstrumentKey(instrumentKey),
      mArrivalTaken(!opensOnItsOwnThread)
{
}

PresetFillThread::~PresetFillThread()
{
    Unlist();
}

void PresetFillThread::Unlist()
{
    FillsAtExit::Remove(this);
}

void PresetFillThread::StartDatabaseJob(bool writeFavorites)
{
    FillsAtExit::Add(this);
    mFillFuture = std::async(std::launch::async, [this, writeFavorites] { RunDatabaseJob(writeFavorites); });
}

void PresetFillThread::StartFillJob()
{
    FillsAtExit::Add(this);
    mFillFuture = std::async(std::launch::async, [this] { RunFillJob(); });
}

void PresetFillThread::MarkOpenedHere()
{
    mDatabaseArrived = true;
    mArrivalTaken = true;
}

bool PresetFillThread::HasFinishedFill(std::chrono::nanoseconds wait) const
{
    return mFillFuture.valid() &&
           mFillFuture.wait_until(std::chrono::steady_clock::now() + wait) == std::future_status::ready;
}

void PresetFillThread::StopFill()
{
    if (mFillFuture.valid())
    {
        mAbortFill = true;
        // A statement of the fill (or of the opening) blocked by another process's lock or
        // running long ends now; SQLite rolls back the transaction it wrote in.
        mModel.SetStopping(true);
        try
        {
            mFillFuture.get();
        }
        catch (const std::exception& error)
        {
            CLog::LogParts(kFillThreadCategory, CLog::kError, "The preset database fill ended with: ", error.what());
        }
        mModel.SetStopping(false);
    }
}

bool PresetFillThread::DecideToFill(bool inBackground, bool writeFavorites)
{
    bool idle = false;
    const bool fill = mStatus.Claim(inBackground, writeFavorites, idle);
    if (idle)
        mFillRunning.exchange(false);
    return fill;
}

void PresetFillThread::RunFillJob()
{
    ThreadConnection connection(mModel.GetDatabase());
    populateDatabase();
    mFillRunning.exchange(false);
}

void PresetFillThread::RunDatabaseJob(bool writeFavorites)
{
    // However the job ends, the message thread takes what arrived (at worst the empty
    // stand-in) and a write waiting for the database stops waiting.
    struct Arrival
    {
        PresetFillThread& mThread;
        ~Arrival()
        {
            mThread.mModel.AbandonOpenedDatabase();
            mThread.mDatabaseArrived.store(true);
            mThread.mFillRunning.exchange(false);
        }
    } arrival{*this};
    try
    {
        {
            PresetBrowserModel opener;
            opener.ShareStopOf(mModel);
            opener.OpenDatabase(mDatabaseFile, PresetBrowserModel::kBusyTimeoutMs);
            mModel.TakeOpenedDatabase(opener);
        }
        // The pages the opening's checks read wait in no cache of an instance at rest,
        // however the job ends: the browser reads what it shows when it shows it, from the
        // system's file cache at worst. The database is still this thread's alone, and
        // everything the job reads from here on goes through its own connection.
        mModel.GetDatabase().ReleaseCachedPages();
        if (!mModel.GetDatabase().IsLoaded())
            return;
        ThreadConnection connection(mModel.GetDatabase());
        if (WaitForWriteTurn() != WriteTurn::kTaken)
            return;
        mLookups.WriteInstrumentRows();
        // A preset's row needs its variation's row: a first fill writes them later, and a
        // write the message thread makes once the database is shared must find them.
        std::uint64_t variations = 0;
        mModel.GetDatabase().Execute("SELECT COUNT(*) FROM Variations", Database::ReadSingleUnsigned, &variations);
        if (variations == 0)
            UpdateVariations();
        mModel.ShareOpenedDatabase();
        mDatabaseArrived.store(true);
        if (writeFavorites)
            mHost.WriteFavoritesBack();
        if (DecideToFill(true, writeFavorites))
            populateDatabase();
    }
    catch (const std::exception& error)
    {
        CLog::LogParts(kFillThreadCategory, CLog::kError,
                       "The preset database's own thread ended with: ", error.what());
    }
    catch (...)
    {
        CLog::LogParts(kFillThreadCategory, CLog::kError, "The preset database's own thread ended with an exception");
    }
}

PresetFillThread::WriteTurn PresetFillThread::WaitForWriteTurn()
{
    // Another process's fill may hold the write lock for long: this thread waits it out,
    // the host's never does. The waiting is done on a connection of its own that gives up
    // soon and tries again, so that a browser going away is heard between the tries.
    std::unique_ptr<Database> probe;
    try
    {
        probe = std::make_unique<Database>(mDatabaseFile, kWriteTurnTryMs, Database::LibraryCandidates(), &mAbortFill);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts(
            kFillThreadCategory, CLog::kError,
            "The preset database cannot be opened for writing, nothing of this instance is written: ", error.what());
        return WriteTurn::kFailed;
    }
    auto lastLogged = std::chrono::steady_clock::now();
    std::uint64_t refused = 0;
    while (!mAbortFill.load())
    {
        const int result = probe->TryOnce("BEGIN IMMEDIATE");
        if (result == 0)
        {
            probe->TryOnce("ROLLBACK");
            if (refused > 0)
                CLog::LogParts(kFillThreadCategory, CLog::kNotice,
                               "The preset database's write lock is free again after ", refused, " tries");
            return WriteTurn::kTaken;
        }
        const int primary = result & 0xff;
        if (primary != kSqliteBusy && primary != kSqliteLocked)
        {
            if (mAbortFill.load())
                break;
            CLog::LogParts(kFillThreadCategory, CLog::kError, "The preset database cannot be written (SQLite code ",
                           result,
                           "): this instance neither writes its rows nor fills; the browser shows what the "
                           "database holds");
            return WriteTurn::kFailed;
        }
        mWriteTurnRefusals.fetch_add(1);
        const auto now = std::chrono::steady_clock::now();
        if (refused++ == 0 || now - lastLogged >= std::chrono::seconds(kRefusalLogPeriodSeconds))
        {
            CLog::LogParts(kFillThreadCategory, CLog::kNotice,
                           "Another process holds the preset database's write lock: ", "this instance waits for it (",
                           refused, " tries refused)");
            lastLogged = now;
        }
        // A refusal SQLite answers without waiting (a recovery, a snapshot) must not spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(kWriteTurnTryMs));
    }
    return WriteTurn::kStopped;
}

void PresetFillThread::TakeArrivedDatabase()
{
    // Taken once, by the first caller (the timer's tick, or the lists made ready).
    if (mArrivalTaken.exchange(true))
        return;
    // Each step guarded: nothing of it reaches the host's loop, and what waits still runs.
    const auto guarded = [](const char* what, const std::function<void()>& step) {
        try
        {
            step();
        }
        catch (const std::exception& error)
        {
            CLog::LogParts(kFillThreadCategory, CLog::kError, what, ": ", error.what());
        }
        catch (...)
        {
            CLog::LogParts(kFillThreadCategory, CLog::kError, what, ": an exception");
        }
    };
    guarded("The arrived preset database's lists", [this] { mHost.OnDatabaseTaken(); });
    std::vector<std::function<void()>> waiting;
    waiting.swap(mWaitingForDatabase);
    for (std::function<void()>& work : waiting)
        guarded("What waited for the preset database", work);
}

void PresetFillThread::RunWhenDatabaseArrives(std::function<void()> work)
{
    if (mArrivalTaken)
        work();
    else
        mWaitingForDatabase.push_back(std::move(work));
}

void PresetFillThread::TakeFinishedFill()
{
    std::future<void> finished = std::move(mFillFuture);
    finished.get();
    mHost.NotifyDatabaseChanged();
    mHost.GetTags()->Reload();
    mRefreshRequested.exchange(false);
}
} // namespace Quilvane::JuceQuilvaneLib
