#include "PresetBrowser/Database.h"

#include "CLog.h"
#include "DynamicLibrary.h"
#include "LibraryBinding.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <thread>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kCategory = "database";
// The private copy that may sit in the Shared folder ("<name>.so").
constexpr const char* kSharedLibraryName = "libsqlite";
// Debian's SQLite, found by the dynamic loader's own search.
constexpr const char* kSystemLibraryName = "libsqlite3.so.0";

constexpr int kRow = 100;
constexpr int kDone = 101;
constexpr int kAbort = 4;
constexpr int kError = 1;
/** A busy wait with a stop flag sleeps in steps this long (SQLite's own waits are not stoppable). */
constexpr int kBusyStepMs = 5;
/** VM steps between two looks at the stop flag. */
constexpr int kProgressSteps = 1000;

using ExecCallback = int (*)(void*, int, char**, char**);
using ExecBlobCallback = int (*)(void*, int, char**, char**, int*);
using Destructor = void (*)(void*);

/** SQLite's "make your own copy" destructor marker. */
Destructor Transient()
{
    return reinterpret_cast<Destructor>(static_cast<std::intptr_t>(-1));
}

/** A reader called from inside sqlite3_exec: what it throws is kept here and
    raised again once the library has returned, never through its C frames. */
struct ReaderCall
{
    RowReader reader;
    void* data;
    std::exception_ptr error;
};

int CallReader(void* context, int columnCount, char** values, char** names)
{
    auto* call = static_cast<ReaderCall*>(context);
    try
    {
        return call->reader(call->data, columnCount, values, names);
    }
    catch (...)
    {
        call->error = std::current_exception();
        return 1;
    }
}

std::string QuoteIdentifier(const std::string& name)
{
    std::string quoted = "\"";
    for (const char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string TextOf(const char* value)
{
    return value != nullptr ? std::string(value) : std::string();
}
} // namespace

DatabaseError::~DatabaseError() = default;

/** The bound entry points, in binding order, with SQLite's C signatures. */
struct Database::Api
{
    std::function<int(sqlite3*)> sqlite3_close;
    std::function<int(const char*, sqlite3**)> sqlite3_open;
    std::function<int(sqlite3*, int)> sqlite3_busy_timeout;
    std::function<int(sqlite3*, const char*, ExecCallback, void*, char**)> sqlite3_exec;
    std::function<int(sqlite3*, const char*, ExecBlobCallback, void*, char**)> sqlite3_exec_blob;
    std::function<void(void*)> sqlite3_free;
    std::function<int(sqlite3*, const char*, int, int*, int*)> sqlite3_wal_checkpoint_v2;
    std::function<const char*(sqlite3*)> sqlite3_errmsg;
    std::function<int(sqlite3*, const char*, int, sqlite3_stmt**, const char**)> sqlite3_prepare;
    std::function<int(sqlite3*, const char*, int, sqlite3_stmt**, const char**)> sqlite3_prepare_v2;
    std::function<int(sqlite3_stmt*, int, const void*, int, Destructor)> sqlite3_bind_blob;
    std::function<int(sqlite3_stmt*)> sqlite3_step;
    std::function<int(sqlite3_stmt*)> sqlite3_finalize;
    std::function<int(sqlite3_stmt*, int)> sqlite3_column_bytes;
    std::function<const void*(sqlite3_stmt*, int)> sqlite3_column_blob;
    std::function<int(sqlite3_stmt*, int, const char*, int, Destructor)> sqlite3_bind_text;
    std::function<int(sqlite3_stmt*, int, long long)> sqlite3_bind_int64;
    std::function<int(sqlite3_stmt*, int, double)> sqlite3_bind_double;
    std::function<int(sqlite3_stmt*, int)> sqlite3_bind_null;
    std::function<int(sqlite3_stmt*)> sqlite3_column_count;
    std::function<const char*(sqlite3_stmt*, int)> sqlite3_column_name;
    std::function<const unsigned char*(sqlite3_stmt*, int)> sqlite3_column_text;
    // Not required: without the first two a stop flag has no effect and SQLite's own busy
    // timeout waits; without the third the connections keep their cached pages.
    std::function<int(sqlite3*, int (*)(void*, int), void*)> sqlite3_busy_handler;
    std::function<void(sqlite3*, int, int (*)(void*), void*)> sqlite3_progress_handler;
    std::function<int(sqlite3*)> sqlite3_db_release_memory;

    void BindAll(DynamicLibrary& library)
    {
        BindLibraryFunction(library, sqlite3_close, "sqlite3_close");
        BindLibraryFunction(library, sqlite3_open, "sqlite3_open");
        BindLibraryFunction(library, sqlite3_busy_timeout, "sqlite3_busy_timeout");
        BindLibraryFunction(library, sqlite3_exec, "sqlite3_exec");
        BindLibraryFunction(library, sqlite3_exec_blob, "sqlite3_exec_blob");
        BindLibraryFunction(library, sqlite3_free, "sqlite3_free");
        BindLibraryFunction(library, sqlite3_wal_checkpoint_v2, "sqlite3_wal_checkpoint_v2");
        BindLibraryFunction(library, sqlite3_errmsg, "sqlite3_errmsg");
        BindLibraryFunction(library, sqlite3_prepare, "sqlite3_prepare");
        BindLibraryFunction(library, sqlite3_prepare_v2, "sqlite3_prepare_v2");
        BindLibraryFunction(library, sqlite3_bind_blob, "sqlite3_bind_blob");
        BindLibraryFunction(library, sqlite3_step, "sqlite3_step");
        BindLibraryFunction(library, sqlite3_finalize, "sqlite3_finalize");
        BindLibraryFunction(library, sqlite3_column_bytes, "sqlite3_column_bytes");
        BindLibraryFunction(library, sqlite3_column_blob, "sqlite3_column_blob");
        BindLibraryFunction(library, sqlite3_bind_text, "sqlite3_bind_text");
        BindLibraryFunction(library, sqlite3_bind_int64, "sqlite3_bind_int64");
        BindLibraryFunction(library, sqlite3_bind_double, "sqlite3_bind_double");
        BindLibraryFunction(library, sqlite3_bind_null, "sqlite3_bind_null");
        BindLibraryFunction(library, sqlite3_column_count, "sqlite3_column_count");
        BindLibraryFunction(library, sqlite3_column_name, "sqlite3_column_name");
        BindLibraryFunction(library, sqlite3_column_text, "sqlite3_column_text");
        BindLibraryFunction(library, sqlite3_busy_handler, "sqlite3_busy_handler");
        BindLibraryFunction(library, sqlite3_progress_handler, "sqlite3_progress_handler");
        BindLibraryFunction(library, sqlite3_db_release_memory, "sqlite3_db_release_memory");
    }

    /** Every standard entry point is bound (sqlite3_exec_blob is not one: Debian's library lacks it). */
    bool Complete() const
    {
        return sqlite3_close && sqlite3_open && sqlite3_busy_timeout && sqlite3_exec && sqlite3_free &&
               sqlite3_wal_checkpoint_v2 && sqlite3_errmsg && sqlite3_prepare && sqlite3_prepare_v2 &&
               sqlite3_bind_blob && sqlite3_step && sqlite3_finalize && sqlite3_column_bytes && sqlite3_column_blob &&
               sqlite3_bind_text && sqlite3_bind_int64 && sqlite3_bind_double && sqlite3_bind_null &&
               sqlite3_column_count && sqlite3_column_name && sqlite3_column_text;
    }
};

Database::Database() : mApi(std::make_unique<Api>()), mSharedSQLite(std::make_unique<DynamicLibrary>())
{
}

Database::Database(const std::string& path, std::int32_t busyTimeoutMs)
    : Database(path, busyTimeoutMs, LibraryCandidates())
{
}

Database::Database(const std::string& path, std::int32_t busyTimeoutMs,
                   const std::vector<std::string>& libraryCandidates, const std::atomic<bool>* stop)
    : Database()
{
    mStop = stop;
    mPath = path;
    mBusyTimeoutMs = busyTimeoutMs;
    Load(libraryCandidates);
    if (mLoaded)
        openDatabase(mPath, mBusyTimeoutMs);
}

Database::~Database()
{
    if (!mLoaded)
        return;
    if (mMainConnection != nullptr)
        mApi->sqlite3_close(mMainConnection);
    for (const auto& entry : mThreadConnections)
        if (entry.second != nullptr)
            mApi->sqlite3_close(entry.second);
}

std::vector<std::string> Database::LibraryCandidates()
{
    return RunTimeLibraryCandidates(kSharedLibraryName, kSystemLibraryName);
}

void Database::Load(const std::vector<std::string>& libraryCandidates)
{
    for (const std::string& sqliteLibPath : libraryCandidates)
    {
        if (sqliteLibPath.find('/') != std::string::npos)
        {
            std::error_code error;
            if (!std::filesystem::exists(sqliteLibPath, error))
            {
                CLog::LogParts(kCategory, CLog::kError, "Failed to find sqlite dynamic library ", sqliteLibPath);
                continue;
            }
        }
        if (!mSharedSQLite->Load(sqliteLibPath.c_str(), false))
        {
            CLog::LogParts(kCategory, CLog::kError, "Condition failed  => ",
                           "loadLibrarySuccess = mSharedSQLite.LoadLib(sqlite_lib_path.c_str(), false)", "\n",
                           "in file : ", __FILE__, ":", __LINE__, "\n", "Failed to load sqlite dynamic library from ",
                           sqliteLibPath);
            continue;
        }
        mApi->BindAll(*mSharedSQLite);
        if (mApi->Complete())
            mLoaded = true;
        else
            CLog::LogParts(kCategory, CLog::kError, "Failed to load sqlite functions");
        return;
    }
}

void Database::openDatabase(const std::string& path, std::int32_t busyTimeoutMs)
{
    CLog::LogParts(kCategory, CLog::kNotice, "openDatabase");
    OpenConnection(path, &mMainConnection, busyTimeoutMs);
    std::string journalMode;
    if (Execute("PRAGMA journal_mode", ReadSingleText, &journalMode) == 0 && journalMode != "wal" &&
        journalMode != "WAL")
        Execute("PRAGMA journal_mode=WAL");
    Execute("PRAGMA cache_size=-20000");
}

void Database::OpenConnection(const std::string& path, sqlite3** connection, std::int32_t busyTimeoutMs)
{
    const int result = mApi->sqlite3_open(path.c_str(), connection);
    if (result != 0)
    {
        const std::string message = *connection != nullptr ? TextOf(mApi->sqlite3_errmsg(*connection)) : "";
        if (*connection != nullptr)
            mApi->sqlite3_close(*connection);
        *connection = nullptr;
        throw DatabaseError(result, "Failed to open/create database : " + path + " : " + message);
    }
    mBusyTimeoutMs = busyTimeoutMs;
    if (mStop != nullptr && mApi->sqlite3_busy_handler && mApi->sqlite3_progress_handler)
    {
        mApi->sqlite3_busy_handler(*connection, &Database::WaitWhileBusy, this);
        mApi->sqlite3_progress_handler(*connection, kProgressSteps, &Database::InterruptWhenStopping, this);
    }
    else
        mApi->sqlite3_busy_timeout(*connection, busyTimeoutMs);
}

int Database::WaitWhileBusy(void* database, int tries)
{
    const auto& self = *static_cast<const Database*>(database);
    if (self.Stopping() || static_cast<std::int64_t>(tries) * kBusyStepMs >= self.mBusyTimeoutMs)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(kBusyStepMs));
    return 1;
}

int Database::InterruptWhenStopping(void* database)
{
    return static_cast<const Database*>(database)->Stopping() ? 1 : 0;
}

Database& Database::ForWriting()
{
    if (mLoaded || !mArrival)
        return *this;
    Database* arrived = mArrival();
    return arrived != nullptr && arrived != this ? *arrived : *this;
}

sqlite3* Database::ChooseConnection()
{
    const pthread_t self = ::pthread_self();
    std::lock_guard<std::mutex> lock(mConnectionMutex);
    const auto found = mThreadConnections.find(self);
    return found != mThreadConnections.end() && found->second != nullptr ? found->second : mMainConnection;
}

int Database::RunWithRetries(const std::string& sql, const std::function<int(sqlite3*, std::string&)>& run)
{
    std::string error;
    int result = kError;
    int retries = 0;
    sqlite3* connection = nullptr;
    try
    {
        connection = ChooseConnection();
        result = run(connection, error);
        while (result == kBusy && retries < kBusyRetries && !Stopping())
        {
            ++retries;
            std::this_thread::sleep_for(std::chrono::milliseconds(kBusyRetryDelayMs));
            error.clear();
            // A thread may have changed its own connection meanwhile.
            connection = ChooseConnection();
            result = run(connection, error);
        }
    }
    catch (...)
    {
        CLog::LogParts(kCategory, CLog::kNotice, "[execute] PREVIOUS CMD THROW");
        result = retries == 0 ? kError : kBusy;
    }
    if (result == kInterrupted)
    {
        std::lock_guard<std::mutex> lock(mTransactionMutex);
        mInterrupted.insert(connection);
    }
    if (result == 0)
        return 0;
    CLog::LogParts(kCategory, CLog::kError, "[execute] query failed with error code ", result, " (",
                   error.empty() ? std::string("Unknown sqlite error") : error, "): ", sql);
    return result;
}

int Database::ExecOnce(sqlite3* connection, const std::string& sql, RowReader reader, void* data, std::string& error)
{
    ReaderCall call{reader, data, nullptr};
    char* message = nullptr;
    const int result =
        mApi->sqlite3_exec(connection, sql.c_str(), reader != nullptr ? CallReader : nullptr, &call, &message);
    if (message != nullptr)
    {
        error = message;
        mApi->sqlite3_free(message);
    }
    if (call.error)
        std::rethrow_exception(call.error);
    return result;
}

int Database::BoundOnce(sqlite3* connection, const std::string& sql, const SqlValues& values, RowReader reader,
                        void* data, std::string& error)
{
    sqlite3_stmt* statement = nullptr;
    int result = mApi->sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr);
    // Finalized however the run ends, a reader's exception included.
    struct Finalizer
    {
        Api& api;
        sqlite3_stmt*& statement;
        ~Finalizer()
        {
            if (statement != nullptr)
                api.sqlite3_finalize(statement);
        }
    } finalizer{*mApi, statement};
    if (result == 0)
    {
        for (std::size_t i = 0; i < values.size() && result == 0; ++i)
        {
            const int index = static_cast<int>(i + 1);
            const SqlValue& value = values[i];
            if (std::holds_alternative<std::nullptr_t>(value))
                result = mApi->sqlite3_bind_null(statement, index);
            else if (const auto* integer = std::get_if<std::int64_t>(&value))
                result = mApi->sqlite3_bind_int64(statement, index, static_cast<long long>(*integer));
            else if (const auto* real = std::get_if<double>(&value))
                result = mApi->sqlite3_bind_double(statement, index, *real);
            else if (const auto* text = std::get_if<std::string>(&value))
                result = mApi->sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()),
                                                 Transient());
            else if (const auto* bytes = std::get_if<SqlBytes>(&value))
                result = mApi->sqlite3_bind_blob(statement, index, bytes->bytes.data(),
                                                 static_cast<int>(bytes->bytes.size()), Transient());
        }
    }
    std::vector<char*> texts;
    std::vector<char*> names;
    while (result == 0)
    {
        const int step = mApi->sqlite3_step(statement);
        if (step == kRow)
        {
            if (reader == nullptr)
                continue;
            const int columns = mApi->sqlite3_column_count(statement);
            texts.assign(static_cast<std::size_t>(columns), nullptr);
            names.assign(static_cast<std::size_t>(columns), nullptr);
            for (int c = 0; c < columns; ++c)
            {
                const auto index = static_cast<std::size_t>(c);
                texts[index] =
                    const_cast<char*>(reinterpret_cast<const char*>(mApi->sqlite3_column_text(statement, c)));
                names[index] = const_cast<char*>(mApi->sqlite3_column_name(statement, c));
            }
            if (reader(data, columns, texts.data(), names.data()) != 0)
                result = kAbort;
            continue;
        }
        result = step == kDone ? 0 : step;
        break;
    }
    if (result != 0)
        error = TextOf(mApi->sqlite3_errmsg(connection));
    return result;
}

int Database::Execute(const std::string& sql, RowReader reader, void* data)
{
    if (!mLoaded)
    {
        Database& target = reader == nullptr ? ForWriting() : *this;
        return &target != this ? target.Execute(sql) : kNotLoaded;
    }
    CLog::LogParts(kCategory, CLog::kNotice, "[execute] ", sql);
    return RunWithRetries(
        sql, [&](sqlite3* connection, std::string& error) { return ExecOnce(connection, sql, reader, data, error); });
}

int Database::ExecuteBound(const std::string& sql, const SqlValues& values, RowReader reader, void* data)
{
    if (!mLoaded)
    {
        Database& target = reader == nullptr ? ForWriting() : *this;
        return &target != this ? target.ExecuteBound(sql, values) : kNotLoaded;
    }
    CLog::LogParts(kCategory, CLog::kNotice, "[execute] ", sql);
    return RunWithRetries(sql, [&](sqlite3* connection, std::string& error) {
        return BoundOnce(connection, sql, values, reader, data, error);
    });
}

int Database::TryOnce(const std::string& sql)
{
    if (!mLoaded)
        return kNotLoaded;
    std::string error;
    try
    {
        return ExecOnce(ChooseConnection(), sql, nullptr, nullptr, error);
    }
    catch (...)
    {
        return kError;
    }
}

int Database::GetUserVersion()
{
    std::string text;
    Execute("PRAGMA user_version", ReadSingleText, &text);
    return std::atoi(text.c_str());
}

int Database::SetUserVersion(int version)
{
    return Execute("PRAGMA user_version = " + std::to_string(version));
}

void Database::WalCheckpoint(std::uint8_t mode)
{
    if (!mLoaded)
        return;
    mApi->sqlite3_wal_checkpoint_v2(ChooseConnection(), nullptr, mode, nullptr, nullptr);
}

void Database::OpenThreadConnection()
{
    if (!mLoaded)
        return;
    std::lock_guard<std::mutex> lock(mConnectionMutex);
    sqlite3*& connection = mThreadConnections[::pthread_self()];
    if (connection == nullptr)
        OpenConnection(mPath, &connection, mBusyTimeoutMs);
}

void Database::ReleaseCachedPages()
{
    // Only clean pages no statement holds go. A statement running on the main
    // connection on another thread is safe only in SQLite's serialized mode (its
    // default), which serialises the connection's calls.
    if (mLoaded && mApi->sqlite3_db_release_memory && mMainConnection != nullptr)
        mApi->sqlite3_db_release_memory(mMainConnection);
}

void Database::CloseThreadConnection()
{
    if (!mLoaded)
        return;
    std::lock_guard<std::mutex> lock(mConnectionMutex);
    const auto found = mThreadConnections.find(::pthread_self());
    if (found == mThreadConnections.end())
        return;
    if (found->second != nullptr)
        mApi->sqlite3_close(found->second);
    mThreadConnections.erase(found);
}

bool Database::EmptyDatabase()
{
    if (!mLoaded)
        return false;
    CLog::LogParts(kCategory, CLog::kNotice, "EmptyDatabase");
    ScopedTransaction transaction(*this);
    const auto dropAll = [this](const char* type, const char* statement) {
        std::vector<std::string> names;
        Execute(std::string("SELECT name FROM sqlite_master WHERE type = '") + type +
                    "' AND name NOT LIKE 'sqlite_%' ORDER BY rootpage DESC",
                ReadFirstColumnTexts, &names);
        for (const std::string& name : names)
        {
            CLog::LogParts(kCategory, CLog::kDebug, statement, name);
            Execute(statement + QuoteIdentifier(name));
        }
    };
    dropAll("index", "DROP INDEX ");
    dropAll("table", "DROP TABLE ");
    bool cleaned = transaction.Began() && transaction.Commit();
    if (!cleaned)
        CLog::LogParts(kCategory, CLog::kWarning, "Database was not cleaned correctly.");
    Execute("VACUUM");
    return cleaned;
}

std::string Database::EscapeQuotes(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text)
    {
        escaped += c;
        if (c == '\'')
            escaped += '\'';
    }
    return escaped;
}

int Database::ReadFirstColumnTexts(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount > 0)
        static_cast<std::vector<std::string>*>(data)->push_back(TextOf(values[0]));
    return 0;
}

int Database::ReadSingleText(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount == 1)
        *static_cast<std::string*>(data) = TextOf(values[0]);
    return 0;
}

int Database::ReadAllTexts(void* data, int columnCount, char** values, char** /*names*/)
{
    auto* target = static_cast<TextsWithCount*>(data);
    if (columnCount <= 0)
        return 0;
    if (target->columnCount < 0)
        target->columnCount = columnCount;
    const int count = std::min(target->columnCount, columnCount);
    for (int c = 0; c < count; ++c)
        if (values[c] != nullptr)
            target->texts.emplace_back(values[c]);
    return 0;
}

int Database::ReadSingleUnsigned(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount != 1)
        return 0;
    if (values[0] == nullptr)
        throw std::invalid_argument("NULL is not a number");
    *static_cast<std::uint64_t*>(data) = std::stoull(values[0], nullptr, 10);
    return 0;
}

bool Database::InTransactionOnThisThread()
{
    if (!mLoaded)
        return false;
    // Any connection of the thread counts: waiting for its own turn would never end.
    std::lock_guard<std::mutex> lock(mTransactionMutex);
    return std::any_of(mTransactions.begin(), mTransactions.end(),
                       [](const auto& entry) { return ::pthread_equal(entry.second, ::pthread_self()) != 0; });
}

ScopedTransaction::ScopedTransaction(Database& database) : mDatabase(database.ForWriting())
{
    if (!mDatabase.mLoaded)
        return;
    if (mDatabase.InTransactionOnThisThread())
    {
        CLog::LogParts(kCategory, CLog::kError, "ScopedTransaction: could not begin a transaction on this connection.");
        return;
    }
    mWriter = std::unique_lock<std::mutex>(mDatabase.mWriterMutex);
    mBegan = Begin();
}

bool ScopedTransaction::Begin()
{
    {
        std::lock_guard<std::mutex> lock(mDatabase.mTransactionMutex);
        sqlite3* connection = mDatabase.ChooseConnection();
        mDatabase.mTransactions[connection] = ::pthread_self();
        mDatabase.mInterrupted.erase(connection);
    }
    // The write lock is taken at once: a transaction that read first could not write
    // after another connection's commit (SQLite answers busy at once, whatever the timeout).
    if (mDatabase.Execute("BEGIN IMMEDIATE") == 0)
        return true;
    Release();
    return false;
}

ScopedTransaction::~ScopedTransaction()
{
    if (mBegan && !mCommitted)
        Rollback();
}

void ScopedTransaction::Release()
{
    // A guard that joined another's transaction leaves the registration to it.
    if (!mWriter.owns_lock())
        return;
    {
        std::lock_guard<std::mutex> lock(mDatabase.mTransactionMutex);
        mDatabase.mTransactions.erase(mDatabase.ChooseConnection());
    }
    mWriter.unlock();
}

bool ScopedTransaction::RolledBackForStop()
{
    // A stop interrupts long statements, and SQLite keeps the transaction open after an
    // interrupted read: what ran around it would be committed without it. A transaction
    // none of whose statements was interrupted commits, stop or not.
    {
        std::lock_guard<std::mutex> lock(mDatabase.mTransactionMutex);
        if (mDatabase.mInterrupted.count(mDatabase.ChooseConnection()) == 0)
            return false;
    }
    CLog::LogParts(kCategory, CLog::kNotice,
                   "ScopedTransaction: a stop interrupted a statement, rolled back instead of committed.");
    Rollback();
    return true;
}

bool ScopedTransaction::Commit()
{
    if (!mBegan)
        return mCommitted;
    if (RolledBackForStop())
        return false;
    const int result = mDatabase.Execute("COMMIT");
    mCommitted = result == 0;
    // A failed commit keeps the transaction open, and the writer's turn with it, for its rollback.
    if (mCommitted)
        Release();
    return mCommitted;
}

void ScopedTransaction::CommitAndRestart()
{
    if (!mBegan)
        return;
    if (!RolledBackForStop())
    {
        mDatabase.Execute("COMMIT");
        // Between two parts another thread's waiting transaction takes its turn.
        Release();
    }
    mWriter.lock();
    mBegan = Begin();
    mCommitted = false;
}

void ScopedTransaction::Rollback()
{
    mDatabase.Execute("ROLLBACK");
    Release();
    // The registration has ended: the destructor has nothing left to undo.
    mBegan = false;
}
} // namespace Quilvane::JuceQuilvaneLib
