#pragma once
// The preset browser's door to its SQLite database file. SQLite is never
// linked: the library is opened at run time and its entry points are bound by
// name. Each thread that asks for one gets a connection of its own; every other
// thread uses the main connection. Statements return SQLite result codes and
// log their failures ("database" category); nothing here throws a failed
// statement. Values from outside the program's code travel as bound
// parameters (ExecuteBound), never inside statement text.

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Quilvane
{
class DynamicLibrary;
}

namespace Quilvane::JuceQuilvaneLib
{
/** The database file could not be opened or created. */
class DatabaseError : public std::runtime_error
{
public:
    DatabaseError(std::int32_t resultCode, const std::string& text) : std::runtime_error(text), mResultCode(resultCode)
    {
    }
    ~DatabaseError() override;
    std::int32_t GetResultCode() const { return mResultCode; }

private:
    std::int32_t mResultCode;
};

/** A byte block bound as a BLOB. */
struct SqlBytes
{
    std::vector<std::uint8_t> bytes;
};

/** One bound parameter: NULL, integer, real, text or bytes. Flags are 1 and 0. */
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string, SqlBytes>;
using SqlValues = std::vector<SqlValue>;

/** The row callback of both statement runners: the caller's data, the column
    count, the column texts (null for SQL NULL) and the column names; 0 goes on,
    anything else stops the statement. The texts live only during the call. */
using RowReader = int (*)(void* data, int columnCount, char** values, char** names);

/** A list of texts with the column count of the first row (-1 before it). */
struct TextsWithCount
{
    std::vector<std::string> texts;
    std::int32_t columnCount = -1;
};

class Database
{
public:
    /** Result of every statement while the library is not loaded. */
    static constexpr int kNotLoaded = 57005;
    static constexpr int kBusy = 5;
    static constexpr int kInterrupted = 9;
    static constexpr int kBusyRetries = 3;
    static constexpr int kBusyRetryDelayMs = 50;

    /** An unloaded database: every statement returns kNotLoaded. */
    Database();
    /** Loads SQLite from the first of LibraryCandidates() that opens and opens
        the file (WAL journal, 20000 KiB cache). DatabaseError leaves when the
        file cannot be opened; any other failure is logged and leaves the
        database unloaded. */
    Database(const std::string& path, std::int32_t busyTimeoutMs);
    /** The same with the libraries to try given. While `stop` (when given) is set, a running
        statement is interrupted (SQLite rolls back the transaction it wrote in), a busy wait
        ends and no statement is tried again. */
    Database(const std::string& path, std::int32_t busyTimeoutMs, const std::vector<std::string>& libraryCandidates,
             const std::atomic<bool>* stop = nullptr);
    ~Database();

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /** Where SQLite is looked for: the private copy in the Shared folder when
        one is installed there (absolute paths only), then Debian's library by name. */
    static std::vector<std::string> LibraryCandidates();

    bool IsLoaded() const { return mLoaded; }
    const std::string& GetPath() const { return mPath; }

    /** Runs SQL text as it stands (program constants and integers only; several
        statements may be separated by semicolons). */
    int Execute(const std::string& sql, RowReader reader = nullptr, void* data = nullptr);
    /** Runs the first statement of the text with value i bound to the i-th "?". */
    int ExecuteBound(const std::string& sql, const SqlValues& values, RowReader reader = nullptr, void* data = nullptr);
    /** Runs SQL text once on the calling thread's connection: no retry and nothing logged
        (a caller that asks again and again logs for itself). */
    int TryOnce(const std::string& sql);

    /** Where an unloaded stand-in sends its writes: `arrival` waits for the database that
        replaces it and answers it (null when none comes). A statement without a row reader
        and every transaction begun on the stand-in go there; reads stay on the stand-in. */
    void ForwardWritesTo(std::function<Database*()> arrival) { mArrival = std::move(arrival); }
    /** The database a write goes to: this one, or the one a stand-in forwards it to. */
    Database& ForWriting();

    int GetUserVersion();
    int SetUserVersion(int version);
    /** sqlite3_wal_checkpoint_v2 on the calling thread's connection (0 passive, 1 full, 2 restart, 3 truncate). */
    void WalCheckpoint(std::uint8_t mode);

    /** Gives the calling thread a connection of its own (DatabaseError may leave). */
    void OpenThreadConnection();
    /** Closes the calling thread's own connection, if it has one. */
    void CloseThreadConnection();
    /** Gives back the pages the main connection keeps cached (a statement
        reads them from the file again; a thread's own connection gives back
        its own when closed). While another thread uses the main connection,
        this relies on SQLite's serialized mode (the library's default); nothing
        without the library's sqlite3_db_release_memory. */
    void ReleaseCachedPages();

    /** The calling thread holds a guarded transaction (its writes join it). */
    bool InTransactionOnThisThread();

    /** Drops every index and table in one transaction, then vacuums; true when committed. */
    bool EmptyDatabase();

    /** The text with each single quote doubled, for the program's own constants. */
    static std::string EscapeQuotes(const std::string& text);

    // ---- General row readers.
    /** Appends the first column (data: std::vector<std::string>). */
    static int ReadFirstColumnTexts(void* data, int columnCount, char** values, char** names);
    /** One-column rows set the text; a later row overwrites (data: std::string). */
    static int ReadSingleText(void* data, int columnCount, char** values, char** names);
    /** Appends the non-NULL texts of the first `columnCount` columns (data: TextsWithCount). */
    static int ReadAllTexts(void* data, int columnCount, char** values, char** names);
    /** One-column rows set the number read as unsigned decimal; fails on other
        text (data: std::uint64_t). */
    static int ReadSingleUnsigned(void* data, int columnCount, char** values, char** names);

private:
    friend class ScopedTransaction;
    struct Api;

    void Load(const std::vector<std::string>& libraryCandidates);
    void openDatabase(const std::string& path, std::int32_t busyTimeoutMs);
    void OpenConnection(const std::string& path, sqlite3** connection, std::int32_t busyTimeoutMs);
    bool Stopping() const { return mStop != nullptr && mStop->load(std::memory_order_relaxed); }
    static int WaitWhileBusy(void* database, int tries);
    static int InterruptWhenStopping(void* database);
    sqlite3* ChooseConnection();
    int RunWithRetries(const std::string& sql, const std::function<int(sqlite3*, std::string&)>& run);
    int ExecOnce(sqlite3* connection, const std::string& sql, RowReader reader, void* data, std::string& error);
    int BoundOnce(sqlite3* connection, const std::string& sql, const SqlValues& values, RowReader reader, void* data,
                  std::string& error);

    std::unique_ptr<Api> mApi;
    std::unique_ptr<DynamicLibrary> mSharedSQLite;
    sqlite3* mMainConnection = nullptr;
    std::mutex mConnectionMutex;
    std::unordered_map<pthread_t, sqlite3*> mThreadConnections;
    std::string mPath;
    std::int32_t mBusyTimeoutMs = 0;
    bool mLoaded = false;
    const std::atomic<bool>* mStop = nullptr;
    std::function<Database*()> mArrival;
    std::mutex mTransactionMutex;
    /** The connections inside a guarded transaction, each with the thread that began it. */
    std::unordered_map<sqlite3*, pthread_t> mTransactions;
    /** The connections a statement of which was interrupted (by a stop) since their guarded
        transaction began: that transaction is rolled back instead of committed. */
    std::unordered_set<sqlite3*> mInterrupted;
    /** Held by a guarded transaction from its BEGIN to its end: one writer at a time, so a
        thread's transaction waits for another's instead of racing it for SQLite's lock or
        slipping into it on a shared connection. */
    std::mutex mWriterMutex;
};

/** One transaction on the calling thread's connection; rolls back unless
    committed. A second guard of the same thread on a connection already inside
    one does not begin: its statements join the first guard's transaction. A
    guard of another thread waits until the running transaction ends. */
class ScopedTransaction
{
public:
    explicit ScopedTransaction(Database& database);
    ~ScopedTransaction();

    ScopedTransaction(const ScopedTransaction&) = delete;
    ScopedTransaction& operator=(const ScopedTransaction&) = delete;

    /** Commits when this guard began; answers whether the commit succeeded. When a stop
        interrupted one of its statements it rolls back instead and answers false. */
    bool Commit();
    /** Commits what was written so far (rolls it back when a stop interrupted one of its
        statements) and begins anew, keeping the guard open. */
    void CommitAndRestart();
    /** Rolls back and ends the guard's registration. */
    void Rollback();

    bool Began() const { return mBegan; }
    bool Committed() const { return mCommitted; }

private:
    /** Registers the transaction and begins it; on failure lets the next writer in. */
    bool Begin();
    /** Ends the registration and lets the next writer in. */
    void Release();
    /** When a stop interrupted one of the transaction's statements, rolls back instead of
        committing; answers whether it did. */
    bool RolledBackForStop();

    Database& mDatabase;
    std::unique_lock<std::mutex> mWriter;
    bool mCommitted = false;
    bool mBegan = false;
};
} // namespace Quilvane::JuceQuilvaneLib
