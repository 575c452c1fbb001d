#include "PresetBrowser/PresetBrowserModel.h"

#include "PresetBrowser/PresetBrowserModelQueries.h"
#include "PresetBrowser/PresetSqlText.h"

#include "CLog.h"
#include "InstrumentCatalog/CatalogVariations.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "InstrumentCatalog/SoundTaxonomy.h"
#include "Preset/PresetData.h"
#include "stlutils.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <tuple>

namespace Quilvane::JuceQuilvaneLib
{
using PresetSql::Flag;
using PresetSql::NowSeconds;
using PresetSql::Placeholders;
using PresetSql::SqlKey;

namespace
{
constexpr const char* kCategory = "database";
// Column defaults of Preset_Id written into its creation statement.
const std::string kVariationKeyDefault = "1";
const std::string kFeaturedIndexDefault = "10000";
// Rows per multi-row statement: at most three bound values a row stays far
// below the library's limit on host parameters.
constexpr std::size_t kRowsPerStatement = 250;
// The pack name under which the preset player's factory presets sort.
const std::string kPlayerFactoryPack = "Patchwell Factory";

/** (creation log line, statement) of every table, in creation order. */
const std::vector<std::pair<std::string, std::string>>& TableStatements()
{
    static const std::vector<std::pair<std::string, std::string>> statements = {
        {"Creating table Status : ", "CREATE TABLE IF NOT EXISTS `Status` (`name` TEXT NOT NULL, `value` TEXT NOT "
                                     "NULL, `timestamp` TEXT NOT NULL, PRIMARY KEY(name)); "},
        {"Creating table Characteristics_Types : ", "CREATE TABLE IF NOT EXISTS `Characteristics_Types` (`key_id` "
                                                    "INTEGER, `name` TEXT UNIQUE NOT NULL, PRIMARY KEY(key_id));"},
        {"Creating table Characteristics : ",
         "CREATE TABLE IF NOT EXISTS `Characteristics` (`key_id` INTEGER, `name` TEXT UNIQUE NOT NULL, `type_key` "
         "INTEGER, FOREIGN KEY(`type_key`) REFERENCES Characteristics_Types(key_id), PRIMARY KEY(key_id));"},
        {"Creating table Instruments : ",
         "CREATE TABLE IF NOT EXISTS `Instruments` (`key_id` INTEGER, `name` TEXT NOT NULL, `display_name` TEXT NOT "
         "NULL DEFAULT '', `version` TEXT NOT NULL, `category_id` INTEGER, PRIMARY KEY(key_id));"},
        {"Creating table Types : ",
         "CREATE TABLE IF NOT EXISTS `Types` (`key_id` INTEGER, `name` TEXT UNIQUE NOT NULL, PRIMARY KEY(key_id)); "},
        {"Creating table Types_V2 : ", "CREATE TABLE IF NOT EXISTS `Types_V2` (`key_id` INTEGER, `name` TEXT UNIQUE "
                                       "NOT NULL, PRIMARY KEY(key_id)); "},
        {"Creating table Subtypes_V2 : ",
         "CREATE TABLE IF NOT EXISTS `Subtypes_V2` (`key_id` INTEGER NOT NULL, `name`  TEXT NOT NULL DEFAULT '', "
         "`type_key` INTEGER NOT NULL, PRIMARY KEY(key_id), FOREIGN KEY(`type_key`) REFERENCES Types_V2(key_id), "
         "CONSTRAINT uc_Subtypes UNIQUE (name, type_key)); "},
        {"Creating table Packs : ",
         "CREATE TABLE IF NOT EXISTS `Packs` ( `key_id` INTEGER, `name` TEXT NOT NULL, `factory` INTEGER DEFAULT 0, "
         "PRIMARY KEY(key_id),CONSTRAINT uc_Pack UNIQUE (name, factory));"},
        {"Creating table Sound_Designers : ", "CREATE TABLE IF NOT EXISTS `Sound_Designers` ( `key_id` INTEGER, `name` "
                                              "TEXT UNIQUE NOT NULL, PRIMARY KEY(key_id)); "},
        {"Creating table Artists : ", "CREATE TABLE IF NOT EXISTS `Artists` ( `key_id` INTEGER, `name` TEXT UNIQUE NOT "
                                      "NULL, PRIMARY KEY(key_id)); "},
        {"Creating table Preset_Id : ",
         "CREATE TABLE IF NOT EXISTS `Preset_Id` ( `key_id` INTEGER, `name`\tTEXT NOT NULL, `type`\tINTEGER NOT NULL "
         "DEFAULT 0, `type_v2`\tINTEGER NOT NULL DEFAULT 0, `subtype_v2` INTEGER NOT NULL DEFAULT 0, `instrument_key` "
         "INTEGER NOT NULL, `sound_designer` INTEGER NOT NULL, `rating` REAL NOT NULL DEFAULT 0.0, `pack`\tINTEGER NOT "
         "NULL, `comment` TEXT NOT NULL DEFAULT '', `file_path` TEXT UNIQUE NOT NULL, `time_last_save` TEXT NOT NULL, "
         "`time_last_open` TEXT NOT NULL DEFAULT 0, `favorite`\tINTEGER DEFAULT 0, "
         "`instrument_variation_key_id`\tINTEGER DEFAULT " +
             kVariationKeyDefault + ", `featured_idx` INTEGER DEFAULT " + kFeaturedIndexDefault +
             ", `mode`\tINTEGER DEFAULT 0, `instrument_key_part1` INTEGER DEFAULT 0, `instrument_key_part2` INTEGER "
             "DEFAULT 0, `instrument_variation_part1_key_id`\tINTEGER DEFAULT " +
             kVariationKeyDefault + ", `instrument_variation_part2_key_id`\tINTEGER DEFAULT " + kVariationKeyDefault +
             ", `instrument_version` TEXT NOT NULL DEFAULT '', `instrument_version_part1` TEXT NOT NULL DEFAULT '', "
             "`instrument_version_part2` TEXT NOT NULL DEFAULT '', `hide_in_browser` INTEGER DEFAULT 0, "
             "`instrument_renamed` INTEGER DEFAULT 0, `patchwell_factory` INTEGER DEFAULT 0, `sample_duration` INTEGER "
             "DEFAULT 0, `artist` INTEGER DEFAULT 0, PRIMARY KEY(key_id), FOREIGN KEY(`instrument_key`) REFERENCES "
             "Instruments ( key_id ), FOREIGN KEY(`pack`) REFERENCES Packs (key_id), FOREIGN KEY(`type_v2`) REFERENCES "
             "Types_V2 (key_id), FOREIGN KEY(`subtype_v2`) REFERENCES Subtypes_V2 (key_id), FOREIGN "
             "KEY(`sound_designer`) REFERENCES Sound_Designers (key_id), FOREIGN KEY(`artist`) REFERENCES Artists "
             "(key_id)); "},
        {"Creating table Preset_Characteristics : ",
         "CREATE TABLE IF NOT EXISTS `Preset_Characteristics` ( `key_id` INTEGER NOT NULL, `preset_key` INTEGER, "
         "`characteristic_key` INTEGER, PRIMARY KEY(key_id), FOREIGN KEY(`preset_key`) REFERENCES Preset_Id(key_id), "
         "FOREIGN KEY(`characteristic_key`) REFERENCES Characteristics(key_id), CONSTRAINT uc_Preset_Char UNIQUE "
         "(preset_key,characteristic_key)); "},
        {"Creating table Variations : ",
         "CREATE TABLE IF NOT EXISTS `Variations` (`key_id` INTEGER, `name` TEXT NOT NULL DEFAULT '', `display_name` "
         "TEXT NOT NULL DEFAULT '', `variation_idx` INTEGER DEFAULT 0, `instrument_id` INTEGER DEFAULT 0, PRIMARY "
         "KEY(key_id), FOREIGN KEY(`instrument_id`) REFERENCES Instruments(key_id), CONSTRAINT uc_Variation UNIQUE "
         "(variation_idx,name,instrument_id)); "},
        {"Creating table Playlists : ",
         "CREATE TABLE IF NOT EXISTS `Playlists` (`key_id` INTEGER, `name` TEXT NOT NULL DEFAULT '', `idx` INTEGER "
         "DEFAULT 0, `instrument_id` INTEGER DEFAULT 0, `factory` INTEGER DEFAULT 0, `notes` TEXT NOT NULL DEFAULT '', "
         " PRIMARY KEY(key_id));"},
        {"Creating table Preset_Playlists : ",
         "CREATE TABLE IF NOT EXISTS `Preset_Playlists` ( `key_id` INTEGER NOT NULL, `preset_key` INTEGER DEFAULT -1, "
         "`playlist_key` INTEGER, `idx` INTEGER DEFAULT 0, PRIMARY KEY(key_id), FOREIGN KEY(`preset_key`) REFERENCES "
         "Preset_Id(key_id), FOREIGN KEY(`playlist_key`) REFERENCES Playlists(key_id) ); "},
        {"Creating table Preset_Metadata : ",
         "CREATE TABLE IF NOT EXISTS `Preset_Metadata`(`key_id` INTEGER NOT NULL, `preset_key` INTEGER NOT NULL, "
         "`name`  TEXT NOT NULL,`value`  TEXT NOT NULL,PRIMARY KEY(`key_id`), FOREIGN KEY(`preset_key`) REFERENCES "
         "Preset_Id(key_id), CONSTRAINT uc_Metadata UNIQUE (preset_key,name)); "},
        {"Creating table Tags : ",
         "CREATE TABLE IF NOT EXISTS `Tags` (`key_id` INTEGER, `name` TEXT UNIQUE NOT NULL, PRIMARY KEY(key_id))"},
        {"Creating table Preset_Tags : ",
         "CREATE TABLE `Preset_Tags` ( `key_id` INTEGER NOT NULL, `preset_key` INTEGER, `tag_key` INTEGER, PRIMARY "
         "KEY(key_id), FOREIGN KEY(`preset_key`) REFERENCES Preset_Id(key_id), FOREIGN KEY(`tag_key`) REFERENCES "
         "Tags(key_id), CONSTRAINT uc_Preset_tags UNIQUE (preset_key,tag_key))"},
        {"Creating table Tags_V2 : ",
         "CREATE TABLE IF NOT EXISTS `Tags_V2` (`key_id` INTEGER NOT NULL, `idx` INTEGER NOT NULL DEFAULT 0,`name` "
         "TEXT UNIQUE NOT NULL DEFAULT '', `display_name` TEXT UNIQUE NOT NULL DEFAULT '', `show_in_menu` INTEGER NOT "
         "NULL DEFAULT 1, `color` TEXT NOT NULL DEFAULT 'FFFFFF', PRIMARY KEY(key_id))"},
        {"Creating table Preset_Tags_V2 : ",
         "CREATE TABLE IF NOT EXISTS `Preset_Tags_V2` (`preset_key` INTEGER NOT NULL, `tag_key` INTEGER NOT NULL, "
         "`date_added` TEXT NOT NULL, PRIMARY KEY(preset_key, tag_key), FOREIGN KEY(`preset_key`) REFERENCES "
         "Preset_Id(key_id), FOREIGN KEY(`tag_key`) REFERENCES Tags_V2(key_id))"},
        {"Creating table Playlists_V2 : ",
         "CREATE TABLE IF NOT EXISTS `Playlists_V2` (`key_id` INTEGER, `name` TEXT NOT NULL DEFAULT '', "
         "`instrument_key` INTEGER NOT NULL, `idx` INTEGER DEFAULT 0,`last_change` TEXT NOT NULL, PRIMARY "
         "KEY(key_id),UNIQUE(`name`, `instrument_key`), FOREIGN KEY(instrument_key) REFERENCES Instruments(key_id))"},
        {"Creating table Playlist_Presets : ",
         "CREATE TABLE IF NOT EXISTS `Playlist_Presets` ( `preset_key` INTEGER NOT NULL, `playlist_key` INTEGER NOT "
         "NULL, `song_key` INTEGER NOT NULL, `idx` INTEGER DEFAULT 0, `uuid` TEXT NOT NULL, PRIMARY KEY(`preset_key`), "
         "FOREIGN KEY(`preset_key`) REFERENCES `Preset_Id`(`key_id`), FOREIGN KEY(`playlist_key`) REFERENCES "
         "`Playlists_V2`(`key_id`), FOREIGN KEY(`song_key`) REFERENCES `Playlist_Songs`(`key_id`))"},
        {"Creating table Songs : ",
         "CREATE TABLE IF NOT EXISTS `Playlist_Songs` (`key_id` INTEGER, `playlist_key` INTEGER NOT NULL, `name` TEXT "
         "NOT NULL, `idx` INTEGER DEFAULT 0, PRIMARY KEY(`key_id`), UNIQUE(`playlist_key`, `name`), FOREIGN "
         "KEY(`playlist_key`) REFERENCES Playlists_V2(`key_id`))"},
        {"Creating table Featured : ",
         "CREATE TABLE IF NOT EXISTS `Featured` (`key_id` INTEGER NOT NULL, `featured_idx` INTEGER NOT NULL, "
         "`instrument_key` INTEGER NOT NULL, `preset_key` INTEGER NOT NULL, PRIMARY KEY(key_id), FOREIGN "
         "KEY(`instrument_key`) REFERENCES Instruments(key_id), FOREIGN KEY(`preset_key`) REFERENCES "
         "Preset_Id(key_id), CONSTRAINT uc_Featured UNIQUE(preset_key, instrument_key, featured_idx)); "},
        {"Creating table Descriptions : ",
         "CREATE TABLE IF NOT EXISTS `Descriptions` (`key_id` INTEGER NOT NULL, `table_display_name` TEXT NOT NULL, "
         "`name` TEXT NOT NULL, `description` TEXT, PRIMARY KEY(key_id), CONSTRAINT uc_Descriptions "
         "UNIQUE(table_display_name, name) ); "},
        {"Creating table Preset_Recommendation_Coords : ",
         "CREATE TABLE IF NOT EXISTS `Preset_Recommendation_Coords` ( `key_id` INTEGER, `note_value` INTEGER NOT NULL, "
         "`coordinates` BLOB NOT NULL, `file_path` TEXT UNIQUE NOT NULL, PRIMARY KEY(key_id) ); "},
        {"Creating table Preset_Recommendation_Names : ",
         "CREATE TABLE IF NOT EXISTS `Preset_Recommendation_Names` ( `key_id` INTEGER, `file_path` TEXT UNIQUE NOT "
         "NULL, PRIMARY KEY(key_id)); "},

    };
    return statements;
}

const std::vector<std::string>& IndexStatements()
{
    static const std::vector<std::string> statements = {
        "CREATE INDEX pid_instkey ON Preset_Id(instrument_key)",
        "CREATE INDEX pack_name ON Packs(name)",
        "CREATE INDEX charac_name ON Characteristics(name)",
        "CREATE INDEX pid_instkey1 ON Preset_Id(instrument_key_part1)",
        "CREATE INDEX pid_instkey2 ON Preset_Id(instrument_key_part2)",
        "CREATE INDEX charac_type_name ON Characteristics_Types(name)",
    };
    return statements;
}

// The tables above and the sets below are made as the library loads: the database's own thread
// reads them, and a process that exits while it runs stops it (an exit handler registered when
// it starts) before they are destroyed.
[[maybe_unused]] const bool kStatementsMadeAtLoad = (TableStatements(), IndexStatements(), true);
std::mutex gExpectedColumnsMutex;
std::set<std::string> gExpectedColumns;
std::mutex gWalkedFilesMutex;
std::set<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, std::int64_t, std::int64_t>> gWalkedFiles;

std::string TextOf(const char* value)
{
    return value != nullptr ? std::string(value) : std::string();
}

/** What the Instruments table holds of a catalog index. */
struct InstrumentRow
{
    std::string name;
    std::string displayName;
    std::string version;
    std::int32_t category = 0;
};

InstrumentRow InstrumentRowOf(std::int32_t index)
{
    InstrumentRow row;
    if (index < 0 || static_cast<std::uint32_t>(index) >= InstrumentCatalog::kRowCount)
    {
        row.version = "0";
        return row;
    }
    const auto catalogIndex = static_cast<std::uint32_t>(index);
    const InstrumentCatalogEntry& entry = InstrumentCatalog::Entries()[catalogIndex];
    row.name = InstrumentCatalog::GetDisplayName(catalogIndex, false);
    const auto& overrides = InstrumentCatalog::ShortNames();
    const auto found = overrides.find(catalogIndex);
    row.displayName = found != overrides.end() ? found->second : row.name;
    row.version = std::to_string(entry.majorVersion);
    row.category = entry.category;
    return row;
}

std::int32_t Decimal(const char* text)
{
    if (text == nullptr)
        throw std::invalid_argument("NULL is not a number");
    return std::stoi(text, nullptr, 10);
}

std::int32_t Lenient(const char* text)
{
    return text != nullptr ? std::atoi(text) : 0;
}

std::int64_t Long(const char* text)
{
    return text != nullptr ? std::strtoll(text, nullptr, 10) : 0;
}

bool IsOne(const char* text)
{
    return text != nullptr && std::string_view(text) == "1";
}

/** The reader of a map from a key made of the row's first columns to the key
    number in its last column (`width` columns); a later row overwrites. */
template <class Map, class KeyOf>
int ReadIntoKeyMap(void* data, int columnCount, char** values, int width, KeyOf keyOf)
{
    if (columnCount >= width)
        (*static_cast<Map*>(data))[keyOf(values)] = Decimal(values[width - 1]);
    return 0;
}

bool LessIgnoringCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}
} // namespace

PresetBrowserModel::PresetBrowserModel() : mDatabase(std::make_unique<Database>()), mCurrent(mDatabase.get())
{
}

PresetBrowserModel::~PresetBrowserModel() = default;

void PresetBrowserModel::SetDatabase(std::unique_ptr<Database> database)
{
    mDatabase = std::move(database);
    mCurrent.store(mDatabase.get(), std::memory_order_release);
}

void PresetBrowserModel::TakeOpenedDatabase(PresetBrowserModel& opened)
{
    std::lock_guard<std::mutex> lock(mHandOverMutex);
    mTakenOver = std::move(opened.mDatabase);
    opened.SetDatabase(std::make_unique<Database>());
    mOpener.store(std::this_thread::get_id(), std::memory_order_release);
    mTakenOverForOpener.store(mTakenOver.get(), std::memory_order_release);
    mHandedOver.notify_all();
}

void PresetBrowserModel::ShareOpenedDatabase()
{
    std::lock_guard<std::mutex> lock(mHandOverMutex);
    if (mTakenOver != nullptr)
        mCurrent.store(mTakenOver.get(), std::memory_order_release);
    mShared = true;
    mHandOverPending = false;
    mHandedOver.notify_all();
}

void PresetBrowserModel::ExpectOpenedDatabase()
{
    {
        std::lock_guard<std::mutex> lock(mHandOverMutex);
        mHandOverPending = true;
    }
    mDatabase->ForwardWritesTo([this] { return WaitForOpenedDatabase(); });
}

void PresetBrowserModel::AbandonOpenedDatabase()
{
    ShareOpenedDatabase();
}

Database* PresetBrowserModel::WaitForOpenedDatabase()
{
    std::unique_lock<std::mutex> lock(mHandOverMutex);
    // The opening itself is waited for; once the database is open, its sharing only as long
    // as a write would wait for another process's lock.
    mHandedOver.wait(lock, [this] { return !mHandOverPending || mTakenOver != nullptr; });
    if (!mHandedOver.wait_for(lock, std::chrono::milliseconds(kSharingWaitMs), [this] { return !mHandOverPending; }) &&
        mTakenOver != nullptr)
    {
        // Another process still holds the write lock the opening thread waits for: the opened
        // database is shared now, so that what this write is followed by (the key it reads
        // back, the next statements) meets the same file, not the stand-in, and no further
        // write waits here again. A preset row written before its variation's row shows once
        // the opening thread has written those rows and the database has arrived.
        mCurrent.store(mTakenOver.get(), std::memory_order_release);
        mShared = true;
        mHandOverPending = false;
        mHandedOver.notify_all();
    }
    return mTakenOver.get();
}

bool PresetBrowserModel::OpenDatabase(const std::string& path, std::int32_t busyTimeoutMs)
{
    return OpenDatabase(path, busyTimeoutMs, Database::LibraryCandidates());
}

namespace
{
/** "<path>.broken-<UTC time>", with "-<n>" added when that name is taken. */
std::string AsideName(const std::string& path)
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
    const std::string base = path + ".broken-" + stamp;
    std::string name = base;
    std::error_code error;
    for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(name, error)); ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

/** What makes the entry at the database's path no database file: a folder, a link
    that leads nowhere or to no regular file, a FIFO, a device; empty for a regular
    file (a link to one included) and for nothing at all. */
std::string OddEntry(const std::string& path)
{
    struct stat entry
    {
    };
    if (::lstat(path.c_str(), &entry) != 0)
        return {};
    struct stat target
    {
    };
    const bool isLink = S_ISLNK(entry.st_mode);
    if (isLink && ::stat(path.c_str(), &target) != 0)
        return std::string("it is a link that leads nowhere (") + std::strerror(errno) + ")";
    const mode_t mode = isLink ? target.st_mode : entry.st_mode;
    if (S_ISREG(mode))
        return {};
    const char* kind = S_ISDIR(mode)                    ? "a folder"
                       : S_ISFIFO(mode)                 ? "a FIFO"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                        : "no regular file";
    return isLink ? std::string("it is a link to ") + kind : std::string("it is ") + kind;
}

/** Moves an odd entry at the database's path aside (the entry itself, never what a
    link points to), so that a new database can be made there; logged either way. */
void SetOddEntryAside(const std::string& path)
{
    const std::string odd = OddEntry(path);
    if (odd.empty())
        return;
    const std::string aside = AsideName(path);
    if (std::rename(path.c_str(), aside.c_str()) != 0)
        CLog::LogParts(kCategory, CLog::kError, "The preset database \"", path, "\" is no file (", odd,
                       ") and cannot be moved aside to \"", aside, "\": ", std::strerror(errno));
    else
        CLog::LogParts(kCategory, CLog::kError, "The preset database \"", path, "\" is no file (", odd,
                       "): it is kept as \"", aside, "\" and built again from the preset files");
}
} // namespace

bool PresetBrowserModel::OpenDatabase(const std::string& path, std::int32_t busyTimeoutMs,
                                      const std::vector<std::string>& libraryCandidates)
{
    mDatabasePath = path;
    FileIdentity identity;
    try
    {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        SetOddEntryAside(path);
        SetDatabase(std::make_unique<Database>(path, busyTimeoutMs, libraryCandidates, mStop));
        identity = IdentityOf(path);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts(kCategory, CLog::kError,
                       "The preset database cannot be opened, the browser stays empty: ", error.what());
        SetDatabase(std::make_unique<Database>());
        return false;
    }
    if (!GetDatabase().IsLoaded())
    {
        CLog::LogParts(kCategory, CLog::kError,
                       "The preset database cannot be loaded, the browser stays empty: ", path);
        return false;
    }
    BringSchemaUp();
    // A file that is no database, damaged pages, a table or column gone, a
    // version that was never written: nothing of it can be read, and each start
    // would find it so again. The file is kept aside and a new one made, which
    // the fill builds again from the preset, tag and playlist files.
    const std::string damage = FindDamage(libraryCandidates);
    if (!damage.empty())
        SetAsideAndCreateAgain(damage, identity, busyTimeoutMs, libraryCandidates);
    return GetDatabase().IsLoaded();
}

void PresetBrowserModel::BringSchemaUp()
{
    try
    {
        CheckSchema();
    }
    catch (const std::exception& error)
    {
        CLog::LogParts(kCategory, CLog::kError, "The preset database's tables cannot be created: ", error.what());
    }
}

// ---------------------------------------------------------------------------
// Schema

void PresetBrowserModel::CheckSchema()
{
    if (!GetDatabase().IsLoaded())
        return;
    const auto countTables = [this] {
        std::uint64_t count = 0;
        GetDatabase().Execute("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'", Database::ReadSingleUnsigned,
                              &count);
        return count;
    };
    const int version = GetDatabase().GetUserVersion();
    if (version < kSchemaVersion)
    {
        // A file without a version that already holds tables was written by
        // someone else: its columns are not the ones our queries know.
        if (version == 0 && countTables() == 0)
            CreateTables();
        else if (GetDatabase().EmptyDatabase())
            CreateTables();
    }
    if (countTables() == 0)
        CreateTables();
}

// ---------------------------------------------------------------------------
// Damage

namespace
{
/** SQLite's answers for a file that is no database and for damaged pages. */
constexpr int kCorruptCode = 11;
constexpr int kNotADatabaseCode = 26;

bool IsDamageCode(int code)
{
    return code == kCorruptCode || code == kNotADatabaseCode;
}

/** "<table>.<column>" of every column of every table the database holds. */
std::set<std::string> ColumnsOf(Database& database, int& result)
{
    std::vector<std::string> texts;
    result = database.Execute("SELECT m.name || '.' || p.name FROM sqlite_master m JOIN pragma_table_info(m.name) p "
                              "WHERE m.type = 'table'",
                              Database::ReadFirstColumnTexts, &texts);
    return std::set<std::string>(texts.begin(), texts.end());
}

/** The columns the creation statements make, read once from a database in memory; empty
    when SQLite cannot be loaded. */
std::set<std::string> ExpectedColumns(const std::vector<std::string>& libraryCandidates)
{
    std::set<std::string>& columns = gExpectedColumns;
    const std::lock_guard<std::mutex> lock(gExpectedColumnsMutex);
    if (columns.empty())
        try
        {
            Database reference(":memory:", 0, libraryCandidates);
            if (reference.IsLoaded())
            {
                for (const auto& entry : TableStatements())
                    reference.Execute(entry.second);
                int result = 0;
                columns = ColumnsOf(reference, result);
            }
        }
        catch (const std::exception& error)
        {
            CLog::LogParts(kCategory, CLog::kError, "The preset database's columns cannot be listed: ", error.what());
        }
    return columns;
}

} // namespace

PresetBrowserModel::FileIdentity PresetBrowserModel::IdentityOf(const std::string& path)
{
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) != 0)
        return {};
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::string PresetBrowserModel::FindDamage(const std::vector<std::string>& libraryCandidates)
{
    if (!GetDatabase().IsLoaded())
        return {};
    // Busy, locked or out of memory says nothing about the file: only SQLite's
    // own verdicts count. The schema's pages are read first: a file cut short
    // or no database at all fails there already.
    int listed = 0;
    const std::set<std::string> columns = ColumnsOf(GetDatabase(), listed);
    if (IsDamageCode(listed))
        return "its tables cannot be read (SQLite code " + std::to_string(listed) + ")";
    if (listed != 0)
        return {};
    // Tables and columns of its own that a newer version adds are no damage.
    const std::set<std::string> expected = ExpectedColumns(libraryCandidates);
    for (const std::string& column : expected)
        if (columns.count(column) == 0)
        {
            const std::string table = column.substr(0, column.find('.'));
            const auto first = columns.lower_bound(table + ".");
            const bool tableThere = first != columns.end() && first->compare(0, table.size() + 1, table + ".") == 0;
            return tableThere ? "its table " + table + " has no column " + column.substr(table.size() + 1)
                              : "it has no table " + table;
        }
    const int version = GetDatabase().GetUserVersion();
    if (version < kSchemaVersion)
        return "its schema version stays " + std::to_string(version);

    // Every page, once per state of the file and process: the instances that
    // follow the first in a host do not pay for it again while the file stays
    // as it was (the same file, size and time of change).
    std::mutex& walkedMutex = gWalkedFilesMutex;
    auto& walked = gWalkedFiles;
    struct stat status
    {
    };
    if (::stat(mDatabasePath.c_str(), &status) != 0)
        return {};
    const auto key =
        std::make_tuple(static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                        static_cast<std::uint64_t>(status.st_size), static_cast<std::int64_t>(status.st_mtim.tv_sec),
                        static_cast<std::int64_t>(status.st_mtim.tv_nsec));
    {
        const std::lock_guard<std::mutex> lock(walkedMutex);
        if (walked.count(key) != 0)
            return {};
    }
    std::vector<std::string> problems;
    const int checked = GetDatabase().Execute("PRAGMA quick_check", Database::ReadFirstColumnTexts, &problems);
    if (IsDamageCode(checked))
        return "its pages cannot be read (SQLite code " + std::to_string(checked) + ")";
    if (checked != 0)
        return {};
    if (problems.size() != 1 || problems.front() != "ok")
        return "its pages cannot be read: " + (problems.empty() ? std::string("no answer") : problems.front());
    const std::lock_guard<std::mutex> lock(walkedMutex);
    walked.insert(key);
    return {};
}

void PresetBrowserModel::SetAsideAndCreateAgain(const std::string& damage, const FileIdentity& opened,
                                                std::int32_t busyTimeoutMs,
                                                const std::vector<std::string>& libraryCandidates)
{
    const std::string& path = mDatabasePath;
    // Closes this model's connections to the damaged file.
    SetDatabase(std::make_unique<Database>());
    const FileIdentity now = IdentityOf(path);
    if (now.device == opened.device && now.inode == opened.inode)
    {
        const std::string aside = AsideName(path);
        if (std::rename(path.c_str(), aside.c_str()) != 0)
        {
            CLog::LogParts(kCategory, CLog::kError, "The preset database \"", path, "\" fails its checks (", damage,
                           ") and cannot be moved aside to \"", aside, "\": ", std::strerror(errno));
            try
            {
                SetDatabase(std::make_unique<Database>(path, busyTimeoutMs, libraryCandidates, mStop));
            }
            catch (const std::exception&)
            {
                SetDatabase(std::make_unique<Database>());
            }
            return;
        }
        // Its journal goes with it: a new file must never take up the old one's pages.
        for (const std::string side : {"-wal", "-shm"})
            if (std::rename((path + side).c_str(), (aside + side).c_str()) != 0 && errno != ENOENT)
            {
                std::error_code ignored;
                std::filesystem::remove(path + side, ignored);
            }
        CLog::LogParts(kCategory, CLog::kError, "The preset database \"", path, "\" fails its checks (", damage,
                       "): it is kept as \"", aside, "\" and built again from the preset files");
    }
    else
        CLog::LogParts(kCategory, CLog::kNotice, "The damaged preset database \"", path,
                       "\" was replaced meanwhile: the new file is opened");
    try
    {
        SetDatabase(std::make_unique<Database>(path, busyTimeoutMs, libraryCandidates, mStop));
    }
    catch (const std::exception& error)
    {
        CLog::LogParts(kCategory, CLog::kError,
                       "The preset database cannot be opened, the browser stays empty: ", error.what());
        SetDatabase(std::make_unique<Database>());
        return;
    }
    BringSchemaUp();
    const std::string still = FindDamage(libraryCandidates);
    if (!still.empty())
        CLog::LogParts(kCategory, CLog::kError, "The preset database \"", path,
                       "\" made again still fails its checks: ", still);
}

void PresetBrowserModel::CreateTables()
{
    ScopedTransaction transaction(GetDatabase());
    try
    {
        for (const auto& [line, statement] : TableStatements())
        {
            CLog::LogParts(kCategory, CLog::kNotice, line);
            if (GetDatabase().Execute(statement) == 0)
                CLog::LogParts(kCategory, CLog::kNotice, "-> success");
        }
        for (const std::string& statement : IndexStatements())
            GetDatabase().Execute(statement);
        GetDatabase().SetUserVersion(kSchemaVersion);
    }
    catch (const std::exception&)
    {
        if (transaction.Began())
            transaction.Rollback();
        CLog::LogParts(kCategory, CLog::kNotice, "-> fail");
        throw;
    }
    if (transaction.Began() && transaction.Commit())
        return;
    CLog::LogParts(kCategory, CLog::kError, "Tables not created correctly :(");
    if (transaction.Began() && !transaction.Committed())
        transaction.Rollback();
}

// ---------------------------------------------------------------------------
// Status rows, orphans, lookup tables, paths

int PresetBrowserModel::SetStatus(const std::string& name, const std::string& value)
{
    return SetStatus(name, value, NowSeconds());
}

int PresetBrowserModel::SetStatus(const std::string& name, const std::string& value, std::uint64_t timestamp)
{
    try
    {
        return GetDatabase().ExecuteBound("INSERT OR REPLACE INTO Status (name, value, timestamp) VALUES (?, ?, ?)",
                                          {name, value, std::to_string(timestamp)});
    }
    catch (const DatabaseError& error)
    {
        return error.GetResultCode();
    }
}

int PresetBrowserModel::GetStatus(const std::string& name, std::string& value, std::uint64_t& timestamp)
{
    StatusRow row;
    value.clear();
    timestamp = 0;
    int result = 0;
    try
    {
        result = GetDatabase().ExecuteBound("SELECT value,timestamp FROM Status WHERE name = ?", {name}, ReadStatusRow,
                                            &row);
    }
    catch (const DatabaseError& error)
    {
        result = error.GetResultCode();
    }
    value = row.value;
    timestamp = row.timestamp;
    return result;
}

int PresetBrowserModel::DeleteOrphans(const std::string& table, const std::string& referencedColumn,
                                      const std::string& referencedTable, const std::string& condition,
                                      const std::string& column)
{
    std::string sql = "DELETE FROM " + table + " WHERE " + (column.empty() ? std::string("key_id") : column) +
                      " NOT IN (SELECT DISTINCT " + referencedColumn + " FROM " + referencedTable + ")";
    if (!condition.empty())
        sql += " AND " + condition;
    return GetDatabase().Execute(sql);
}

PresetBrowserModel::NamePairKeys PresetBrowserModel::GetCharacteristicKeys()
{
    NamePairKeys keys;
    GetDatabase().Execute("SELECT c.name, ct.name, c.key_id FROM Characteristics c INNER JOIN Characteristics_Types ct "
                          "ON ct.key_id = c.type_key",
                          ReadNamePairToKey, &keys);
    return keys;
}

PresetBrowserModel::LookupTables::LookupTables(PresetBrowserModel& model)
{
    Database& database = model.GetDatabase();
    const auto load = [&database](const char* sql, RowReader reader, auto& member) {
        std::remove_reference_t<decltype(member)> fresh;
        database.Execute(sql, reader, &fresh);
        member = std::move(fresh);
    };
    load("SELECT name, factory, key_id FROM Packs", ReadNameFlagToKey, mPacks);
    load("SELECT name, key_id FROM Sound_Designers", ReadNameToKey, mSoundDesigners);
    load("SELECT name, key_id FROM Artists", ReadNameToKey, mArtists);
    load("SELECT name, key_id FROM Types_V2", ReadNameToKey, mTypesV2);
    load("SELECT name, key_id FROM Types", ReadNameToKey, mTypes);
    load("SELECT name, type_key, key_id FROM Subtypes_V2", ReadNameNumberToKey, mSubtypesV2);
    mCharacteristics = model.GetCharacteristicKeys();
}

std::string PresetBrowserModel::GetRelativePath(const std::string& path, bool keepSeparator) const
{
    const std::string normalized = NormalizePath(path);
    const std::string folder = NormalizePath(stlutils::GetParentPath(mDatabasePath));
    const std::size_t cut = folder.size() + (keepSeparator ? 0 : 1);
    return cut < normalized.size() ? normalized.substr(cut) : std::string();
}

std::string PresetBrowserModel::NormalizePath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path result = std::filesystem::absolute(path, error);
    return error ? path : result.lexically_normal().string();
}

// ---------------------------------------------------------------------------
// Result-list SQL builders

std::string PresetBrowserModel::GetSortExpression(std::int32_t column, bool descending)
{
    const std::string direction = descending ? " DESC " : " ASC ";
    switch (column)
    {
    case kSortName:
        return "LOWER(pi.name)" + direction;
    case kSortTypeAndSubtype:
        return "LOWER(t.name)" + direction + ", LOWER(st.name)" + direction;
    case kSortSoundDesigner:
        return "LOWER(sd.name)" + direction;
    case kSortInstrument:
        return "(CASE WHEN pi.instrument_key_part1 != 0 THEN LOWER(v1.name) ELSE (CASE WHEN pi.instrument_key_part2 "
               "!= 0 THEN LOWER(v2.name) ELSE LOWER(i.name) END) END)" +
               direction;
    case kSortPack:
        return "(CASE WHEN pi.patchwell_factory > 0 THEN LOWER('" + Database::EscapeQuotes(kPlayerFactoryPack) +
               "') ELSE LOWER(p.name) END)" + direction;
    case kSortFeaturedThenName:
        return "f.featured_idx DESC, LOWER(pi.name)" + direction;
    default:
        return std::string();
    }
}

std::string PresetBrowserModel::BuildOrderBy(bool likedFirst, bool featuredFirst, std::int32_t primary,
                                             bool primaryDescending, std::int32_t secondary, bool secondaryDescending,
                                             bool searching)
{
    const auto effective = [featuredFirst](std::int32_t code) {
        return code == kSortName && featuredFirst ? kSortFeaturedThenName : code;
    };
    const std::string first = GetSortExpression(effective(primary), primaryDescending);
    if (first.empty())
        return std::string();
    const std::string second = GetSortExpression(effective(secondary), secondaryDescending);
    if (second.empty())
        return " ORDER BY " + first;
    std::string clause = " ORDER BY ";
    if (searching)
        clause += " cast(search_found as text) ASC, ";
    if (likedFirst)
        clause += " favorite DESC, ";
    return clause + first + ", " + second;
}

std::string PresetBrowserModel::BuildSearchRankColumn(const std::string& searchText, SqlValues& values)
{
    if (searchText.empty())
        return std::string();
    std::string pattern = "%";
    for (const char c : searchText)
        pattern += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    pattern += "%";
    values.emplace_back(pattern);
    values.emplace_back(pattern);
    return ", (CASE WHEN LOWER(pi.name) LIKE ? THEN 1 WHEN LOWER(pi.comment) LIKE ? THEN 2 ELSE NULL END) AS "
           "search_found";
}

std::string PresetBrowserModel::BuildResultSelect(const std::string& searchText, SqlValues& values)
{
    return PresetQueries::kDistinctResultHead + BuildSearchRankColumn(searchText, values) + PresetQueries::kFromPreset;
}

std::string PresetBrowserModel::JoinTransformed(const std::string& separator, const std::vector<std::string>& list,
                                                const std::function<std::string(const std::string&)>& transform)
{
    std::string joined;
    for (std::size_t i = 0; i < list.size(); ++i)
        joined += (i == 0 ? std::string() : separator) + transform(list[i]);
    return joined;
}

void PresetBrowserModel::AppendCondition(std::ostringstream& where, const std::string& condition)
{
    if (condition.empty())
        return;
    where << (where.tellp() == std::streampos(0) ? " WHERE " : " AND ") << condition;
}

// ---------------------------------------------------------------------------
// Row readers

int PresetBrowserModel::ReadTextAndFlag(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount != 2)
        return 0;
    auto* target = static_cast<TextAndFlag*>(data);
    target->text = TextOf(values[0]);
    target->flag = TextOf(values[1]) != "0";
    return 0;
}

int PresetBrowserModel::ReadIntAndText(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount != 2)
        return 0;
    auto* target = static_cast<IntAndText*>(data);
    target->number = Lenient(values[0]);
    target->text = TextOf(values[1]);
    return 0;
}

int PresetBrowserModel::ReadTextTriples(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount >= 3)
        static_cast<TextTriples*>(data)->emplace_back(TextOf(values[0]), TextOf(values[1]), TextOf(values[2]));
    return 0;
}

int PresetBrowserModel::ReadTextSet(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount >= 1)
        static_cast<std::set<std::string>*>(data)->insert(TextOf(values[0]));
    return 0;
}

int PresetBrowserModel::ReadNameFlagToKey(void* data, int columnCount, char** values, char** /*names*/)
{
    return ReadIntoKeyMap<NameFlagKeys>(data, columnCount, values, 3, [](char** row) {
        return NameFlagKeys::key_type{TextOf(row[0]), IsOne(row[1])};
    });
}

int PresetBrowserModel::ReadNameToKey(void* data, int columnCount, char** values, char** /*names*/)
{
    return ReadIntoKeyMap<NameKeys>(data, columnCount, values, 2, [](char** row) { return TextOf(row[0]); });
}

int PresetBrowserModel::ReadNameNumberToKey(void* data, int columnCount, char** values, char** /*names*/)
{
    return ReadIntoKeyMap<NameNumberKeys>(data, columnCount, values, 3, [](char** row) {
        return NameNumberKeys::key_type{TextOf(row[0]), Decimal(row[1])};
    });
}

int PresetBrowserModel::ReadNamePairToKey(void* data, int columnCount, char** values, char** /*names*/)
{
    return ReadIntoKeyMap<NamePairKeys>(data, columnCount, values, 3, [](char** row) {
        return NamePairKeys::key_type{TextOf(row[0]), TextOf(row[1])};
    });
}

int PresetBrowserModel::ReadStatusRow(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount != 2)
        return 0;
    auto* target = static_cast<StatusRow*>(data);
    const std::string stamp = TextOf(values[1]);
    if (stamp.empty() || !std::all_of(stamp.begin(), stamp.end(), [](char c) { return c >= '0' && c <= '9'; }))
    {
        // Said, not swallowed: the caller sees no row, the log says which one.
        CLog::LogParts(kCategory, CLog::kError,
                       "[ReadStatusRow] Row dropped, its time is no number: ", TextOf(values[0]), " at ", stamp);
        return 0;
    }
    target->value = TextOf(values[0]);
    target->timestamp = std::stoull(stamp, nullptr, 10);
    return 0;
}

int PresetBrowserModel::ReadTextPairs(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount == 2)
        static_cast<TextPairs*>(data)->emplace_back(TextOf(values[0]), TextOf(values[1]));
    return 0;
}

int PresetBrowserModel::ReadPathStamps(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount == 3)
        static_cast<PathStamps*>(data)->try_emplace(TextOf(values[0]), TextOf(values[1]), TextOf(values[2]));
    return 0;
}

void PresetBrowserModel::ReadPresetIdRow(PresetDataId& id, char** row)
{
    id.name = TextOf(row[1]);
    id.instrumentIndex = Lenient(row[2]);
    id.instrumentVersion = TextOf(row[3]);
    id.soundDesigner = TextOf(row[4]);
    id.type = TextOf(row[5]);
    id.packName = TextOf(row[6]);
    id.isFavorite = IsOne(row[7]);
    id.isFactory = IsOne(row[8]);
    id.comment = TextOf(row[9]);
    id.mode = static_cast<std::int32_t>(Long(row[10]));
    id.lastSaveTime = static_cast<std::uint64_t>(Long(row[11]));
    id.variationIndex = static_cast<std::int32_t>(Long(row[12]));
    id.playlistPreset = static_cast<std::int32_t>(Long(row[13]));
    id.subtype = TextOf(row[14]);
    id.artist = TextOf(row[15]);
    id.instrumentPart1 = static_cast<std::uint32_t>(Lenient(row[16]));
    id.instrumentPart2 = static_cast<std::uint32_t>(Lenient(row[17]));
}

int PresetBrowserModel::AppendPresetIdRow(void* data, int /*columnCount*/, char** values, char** /*names*/)
{
    if (data == nullptr)
        return 0;
    auto* list = static_cast<std::vector<PresetDataId>*>(data);
    list->emplace_back();
    ReadPresetIdRow(list->back(), values);
    return 0;
}

int PresetBrowserModel::ReadResultRow(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount < 26 || columnCount > 29 || data == nullptr)
        return 0;
    auto* rows = static_cast<std::vector<ResultRow>*>(data);
    ResultRow row;
    PresetDataId& id = row.mId;
    id.name = TextOf(values[1]);
    id.type = TextOf(values[2]);
    id.packName = TextOf(values[3]);
    row.mKey = Lenient(values[4]);
    row.mFilePath = TextOf(values[5]);
    id.soundDesigner = TextOf(values[6]);
    id.subtype = TextOf(values[8]);
    id.instrumentIndex = Lenient(values[11]);
    id.isFavorite = IsOne(values[12]);
    id.isFactory = IsOne(values[13]);
    id.mode = Lenient(values[14]);
    row.mFeatured = values[15] != nullptr;
    id.variationIndex = Lenient(values[16]);
    id.instrumentPart1 = static_cast<std::uint32_t>(Lenient(values[17]));
    id.instrumentPart2 = static_cast<std::uint32_t>(Lenient(values[18]));
    id.instrumentPart1VariationIdx = Lenient(values[19]);
    id.instrumentPart2VariationIdx = Lenient(values[20]);
    id.instrumentVersion = TextOf(values[21]);
    id.instVersionPart1 = TextOf(values[22]);
    id.instVersionPart2 = TextOf(values[23]);
    row.mPlayerFactory = IsOne(values[24]);
    id.artist = TextOf(values[25]);
    rows->push_back(std::move(row));
    return 0;
}

std::int32_t PresetBrowserModel::FindRowIndex(const PresetDataId& id, std::int32_t hint) const
{
    const auto matches = [&id](const ResultRow& row) {
        return row.mId.packName == id.packName && row.mId.name == id.name;
    };
    if (hint >= 0 && static_cast<std::size_t>(hint) < mRows.size() && matches(mRows[static_cast<std::size_t>(hint)]))
        return hint;
    const auto found = std::find_if(mRows.begin(), mRows.end(), matches);
    return found == mRows.end() ? -1 : static_cast<std::int32_t>(found - mRows.begin());
}

// ---------------------------------------------------------------------------
// Value rows

std::string PresetBrowserModel::PackValuesRow(const std::string& name, bool factory, SqlValues& values)
{
    values.emplace_back(name);
    return "?," + Flag(factory);
}

std::string PresetBrowserModel::KeyNumberValuesRow(const std::string& key, std::int64_t number)
{
    return key + "," + std::to_string(number);
}

std::string PresetBrowserModel::KeyTextPairValuesRow(const std::string& key,
                                                     const std::pair<std::string, std::string>& entry,
                                                     SqlValues& values)
{
    values.emplace_back(entry.first);
    values.emplace_back(entry.second);
    return key + ",?,?";
}

void PresetBrowserModel::InsertRows(const std::string& head, const std::vector<std::string>& rows,
                                    const SqlValues& values)
{
    if (rows.empty())
        return;
    const std::size_t perRow = values.size() / rows.size();
    for (std::size_t first = 0; first < rows.size(); first += kRowsPerStatement)
    {
        const std::size_t last = std::min(rows.size(), first + kRowsPerStatement);
        std::string sql = head + "(";
        for (std::size_t r = first; r < last; ++r)
            sql += (r == first ? "" : "), (") + rows[r];
        sql += ")";
        const SqlValues chunk(values.begin() + static_cast<std::ptrdiff_t>(first * perRow),
                              values.begin() + static_cast<std::ptrdiff_t>(last * perRow));
        GetDatabase().ExecuteBound(sql, chunk);
    }
}

// ---------------------------------------------------------------------------
// Writing presets and their links

std::string PresetBrowserModel::QueryText(const std::string& sql, const SqlValues& values)
{
    std::string text;
    GetDatabase().ExecuteBound(sql, values, Database::ReadSingleText, &text);
    return text;
}

std::int32_t PresetBrowserModel::GetOrInsertName(const std::string& table, const std::string& name)
{
    if (name.empty())
        return 0;
    GetDatabase().ExecuteBound("INSERT OR IGNORE INTO " + table + " (name) VALUES (?)", {name});
    return std::atoi(QueryText("SELECT key_id FROM " + table + " WHERE name = ?", {name}).c_str());
}

std::int32_t PresetBrowserModel::GetOrInsertPack(const std::string& name, bool factory)
{
    if (name.empty())
        return 0;
    GetDatabase().ExecuteBound("INSERT OR IGNORE INTO Packs (name, factory) VALUES (?, " + Flag(factory) + ")", {name});
    return std::atoi(GetPackKey(name, factory).c_str());
}

std::int32_t PresetBrowserModel::GetOrInsertSoundDesigner(const std::string& name)
{
    return GetOrInsertName("Sound_Designers", name);
}

std::int32_t PresetBrowserModel::GetOrInsertArtist(const std::string& name)
{
    return GetOrInsertName("Artists", name);
}

std::int32_t PresetBrowserModel::GetOrInsertTypeV2(const std::string& name)
{
    return GetOrInsertName("Types_V2", name);
}

std::int32_t PresetBrowserModel::GetOrInsertSubtypeV2(const std::string& subtype, const std::string& type)
{
    if (type.empty())
        return 0;
    const std::string typeKey = GetTypeKey(type);
    // The caller registers the type first; without it there is nothing to file the subtype under.
    if (typeKey.empty())
        return 0;
    GetDatabase().ExecuteBound("INSERT OR IGNORE INTO Subtypes_V2 (name, type_key) VALUES (?, " + SqlKey(typeKey) + ")",
                               {subtype});
    return std::atoi(
        QueryText("SELECT key_id FROM Subtypes_V2 WHERE name = ? AND type_key = " + SqlKey(typeKey), {subtype})
            .c_str());
}

std::int32_t PresetBrowserModel::InsertOrUpdateVariation(std::int32_t variationIndex, std::int32_t instrumentIndex,
                                                         bool write)
{
    const InstrumentRow instrument = InstrumentRowOf(instrumentIndex);
    std::string name = instrument.name;
    std::string displayName = instrument.displayName;
    std::int32_t used = 0;
    const auto& table = InstrumentVariationTable();
    const auto entry = instrumentIndex >= 0 ? table.find(static_cast<std::uint32_t>(instrumentIndex)) : table.end();
    if (entry != table.end())
    {
        const std::vector<std::string>& names = entry->second.names;
        if (variationIndex < 0 || static_cast<std::size_t>(variationIndex) >= names.size())
            return 1;
        name = displayName = names[static_cast<std::size_t>(variationIndex)];
        used = variationIndex;
    }
    IntAndText stored;
    GetDatabase().Execute("SELECT key_id, name FROM Variations WHERE variation_idx = " + std::to_string(used) +
                              " AND instrument_id = " + std::to_string(instrumentIndex),
                          ReadIntAndText, &stored);
    if (!write)
        return stored.number;
    if (stored.number != 0)
    {
        if (stored.text != name)
            GetDatabase().ExecuteBound("UPDATE Variations SET name = ?, display_name = ? WHERE key_id = " +
                                           std::to_string(stored.number),
                                       {name, displayName});
        return stored.number;
    }
    GetDatabase().ExecuteBound("INSERT OR IGNORE INTO Variations (name, display_name, variation_idx, instrument_id) "
                               "VALUES (?, ?, " +
                                   std::to_string(used) + ", " + std::to_string(instrumentIndex) + ")",
                               {name, displayName});
    return 0;
}

void PresetBrowserModel::InsertInstrument(std::int32_t index)
{
    if (index == 0)
        return;
    const InstrumentRow row = InstrumentRowOf(index);
    GetDatabase().ExecuteBound("INSERT OR REPLACE INTO Instruments (key_id, name, display_name, version, category_id) "
                               "VALUES (" +
                                   std::to_string(index) + ", ?, ?, ?, " + std::to_string(row.category) + ")",
                               {row.name, row.displayName, row.version});
}

std::string PresetBrowserModel::GetTypeKey(const std::string& type)
{
    if (type.empty())
        return std::string();
    return QueryText("SELECT key_id FROM Types_V2 WHERE name = ?", {type});
}

std::string PresetBrowserModel::GetCharacteristicTypeKey(const std::string& type)
{
    return QueryText("SELECT key_id FROM Characteristics_Types WHERE name = ?", {type});
}

std::int32_t PresetBrowserModel::AddOrUpdatePreset(const PresetDataId& id, const std::string& path,
                                                   std::uint64_t timeLastSave)
{
    const auto part1 = static_cast<std::int32_t>(id.instrumentPart1);
    const auto part2 = static_cast<std::int32_t>(id.instrumentPart2);
    InsertInstrument(id.instrumentIndex);
    InsertInstrument(part1);
    InsertInstrument(part2);
    const std::int32_t packKey = GetOrInsertPack(id.packName, id.isFactory);
    const std::int32_t designerKey = GetOrInsertSoundDesigner(id.soundDesigner);
    const std::int32_t artistKey = GetOrInsertArtist(id.artist);
    const std::int32_t typeKey = GetOrInsertTypeV2(id.type);
    const std::int32_t subtypeKey = GetOrInsertSubtypeV2(id.subtype, id.type);
    const std::int32_t variationKey = InsertOrUpdateVariation(id.variationIndex, id.instrumentIndex, false);
    const std::int32_t part1VariationKey = InsertOrUpdateVariation(id.instrumentPart1VariationIdx, part1, false);
    const std::int32_t part2VariationKey = InsertOrUpdateVariation(id.instrumentPart2VariationIdx, part2, false);

    TextAndFlag existing;
    GetDatabase().ExecuteBound("SELECT key_id, hide_in_browser FROM Preset_Id WHERE file_path = ?", {path},
                               ReadTextAndFlag, &existing);
    const auto fillColumns = [&](PresetColumns& columns) {
        columns.name = id.name;
        columns.path = path;
        columns.timeLastSave = timeLastSave;
        columns.comment = id.comment;
        columns.mode = std::to_string(id.mode);
        columns.favorite = id.isFavorite;
        columns.instrumentIndex = id.instrumentIndex;
        columns.version = id.instrumentVersion;
        columns.part1Index = part1;
        columns.part2Index = part2;
        columns.part1VariationKey = part1VariationKey;
        columns.part2VariationKey = part2VariationKey;
        columns.part1Version = id.instVersionPart1;
        columns.part2Version = id.instVersionPart2;
        columns.metadata = id.metadata;
    };
    std::int32_t key = 0;
    if (existing.text.empty())
    {
        PresetRow row;
        fillColumns(row);
        row.hidden = id.playlistPreset != 0;
        row.typeKey = typeKey;
        row.subtypeKey = subtypeKey;
        row.soundDesignerKey = designerKey;
        row.artistKey = artistKey;
        row.packKey = packKey;
        row.variationKey = variationKey;
        key = InsertPresetRow(row);
    }
    else
    {
        key = std::atoi(existing.text.c_str());
        PresetUpdate update;
        fillColumns(update);
        // The stored mark is kept: the browser's own hide decisions outlive a rescan.
        update.hidden = existing.flag;
        update.key = existing.text;
        update.soundDesignerKey = std::to_string(designerKey);
        update.typeKey = std::to_string(typeKey);
        update.subtypeKey = std::to_string(subtypeKey);
        update.packKey = std::to_string(packKey);
        update.artistKey = std::to_string(artistKey);
        update.variationKey = std::to_string(variationKey);
        update.writeComment = true;
        update.writeFavorite = true;
        update.writeMetadata = true;
        UpdatePresetRow(update);
    }
    InsertPresetCharacteristics(id.characteristics);
    return key;
}

std::int32_t PresetBrowserModel::InsertPresetRow(const PresetRow& row)
{
    const std::string path = NormalizePath(row.path);
    const auto number = [](std::int64_t value) { return std::to_string(value); };
    GetDatabase().ExecuteBound(
        "INSERT OR REPLACE INTO Preset_Id (name, type, type_v2, subtype_v2, instrument_key, sound_designer, artist, "
        "pack, instrument_variation_key_id, file_path, time_last_save, comment, mode, instrument_key_part1, "
        "instrument_key_part2, instrument_variation_part1_key_id, instrument_variation_part2_key_id, "
        "instrument_version, instrument_version_part1, instrument_version_part2, favorite, hide_in_browser) VALUES "
        "(?, " +
            number(row.legacyType) + ", " + number(row.typeKey) + ", " + number(row.subtypeKey) + ", " +
            number(row.instrumentIndex) + ", " + number(row.soundDesignerKey) + ", " + number(row.artistKey) + ", " +
            number(row.packKey) + ", " + number(row.variationKey) + ", ?, ?, ?, ?, " + number(row.part1Index) + ", " +
            number(row.part2Index) + ", " + number(row.part1VariationKey) + ", " + number(row.part2VariationKey) +
            ", ?, ?, ?, " + Flag(row.favorite) + ", " + Flag(row.hidden) + ")",
        {row.name, path, std::to_string(row.timeLastSave), row.comment, row.mode, row.version, row.part1Version,
         row.part2Version});
    const std::string key = GetPresetKeyFromPath(path);
    WritePresetMetadata(key, row.metadata);
    return std::atoi(key.c_str());
}

void PresetBrowserModel::UpdatePresetRow(const PresetUpdate& update)
{
    std::string sets = "time_last_save = ?";
    SqlValues values{std::to_string(update.timeLastSave)};
    const auto setKey = [&sets](const char* column, const std::string& key) {
        if (!key.empty())
            sets += std::string(", ") + column + " = " + SqlKey(key);
    };
    const auto setText = [&sets, &values](const char* column, const std::string& text) {
        if (text.empty())
            return;
        sets += std::string(", ") + column + " = ?";
        values.emplace_back(text);
    };
    setKey("sound_designer", update.soundDesignerKey);
    setKey("artist", update.artistKey);
    if (update.writeFavorite)
        sets += ", favorite = " + Flag(update.favorite);
    if (update.writeComment)
    {
        sets += ", comment = ?";
        values.emplace_back(update.comment);
    }
    setKey("type_v2", update.typeKey);
    setKey("subtype_v2", update.subtypeKey);
    setKey("pack", update.packKey);
    setKey("instrument_variation_key_id", update.variationKey);
    setText("name", update.name);
    setText("file_path", update.path);
    setText("mode", update.mode);
    sets += ", instrument_key = " + std::to_string(update.instrumentIndex);
    sets += ", instrument_key_part1 = " + std::to_string(update.part1Index);
    sets += ", instrument_key_part2 = " + std::to_string(update.part2Index);
    sets += ", instrument_variation_part1_key_id = " + std::to_string(update.part1VariationKey);
    sets += ", instrument_variation_part2_key_id = " + std::to_string(update.part2VariationKey);
    sets += ", hide_in_browser = " + Flag(update.hidden);
    setText("instrument_version", update.version);
    setText("instrument_version_part1", update.part1Version);
    setText("instrument_version_part2", update.part2Version);
    GetDatabase().ExecuteBound("UPDATE Preset_Id SET " + sets + " WHERE key_id = " + SqlKey(update.key), values);
    if (update.writeMetadata)
        WritePresetMetadata(update.key, update.metadata);
}

void PresetBrowserModel::DeletePreset(const std::string& key, bool ownTransaction)
{
    std::unique_ptr<ScopedTransaction> transaction;
    if (ownTransaction)
        transaction = std::make_unique<ScopedTransaction>(GetDatabase());
    const std::string id = SqlKey(key);
    GetDatabase().Execute("DELETE FROM Preset_Characteristics WHERE preset_key =" + id);
    GetDatabase().Execute("DELETE FROM Preset_Metadata WHERE preset_key =" + id);
    GetDatabase().Execute("DELETE FROM Preset_Tags_V2 WHERE preset_key = " + id);
    GetDatabase().Execute("DELETE FROM Preset_Id WHERE key_id =" + id);
    if (transaction && transaction->Began() && !transaction->Commit())
        transaction->Rollback();
}

void PresetBrowserModel::WritePresetMetadata(const std::string& key, const std::map<std::string, std::string>& metadata)
{
    const std::string id = SqlKey(key);
    GetDatabase().Execute("DELETE FROM Preset_Metadata WHERE preset_key = " + id);
    std::vector<std::string> rows;
    SqlValues values;
    for (const auto& entry : metadata)
        rows.push_back(KeyTextPairValuesRow(id, entry, values));
    InsertRows("INSERT OR REPLACE INTO Preset_Metadata (preset_key, name, value) VALUES ", rows, values);
}

void PresetBrowserModel::InsertPresetCharacteristics(const Characteristics& characteristics)
{
    std::vector<std::string> rows;
    SqlValues values;
    for (const auto& [type, names] : characteristics)
    {
        if (names.empty())
            continue;
        std::string typeKey = GetCharacteristicTypeKey(type);
        if (typeKey.empty())
        {
            GetDatabase().ExecuteBound("INSERT OR IGNORE INTO Characteristics_Types (name) VALUES (?)", {type});
            typeKey = GetCharacteristicTypeKey(type);
        }
        for (const std::string& name : names)
        {
            rows.push_back("?, " + SqlKey(typeKey));
            values.emplace_back(name);
        }
    }
    InsertRows("INSERT OR IGNORE INTO Characteristics (name, type_key) VALUES ", rows, values);
}

void PresetBrowserModel::InsertCharacteristics(const std::map<std::string, std::set<std::string>>& characteristics)
{
    Characteristics lists;
    for (const auto& [type, names] : characteristics)
        lists[type].assign(names.begin(), names.end());
    InsertPresetCharacteristics(lists);
}

void PresetBrowserModel::LinkPresetToCharacteristics(const Characteristics& characteristics, const std::string& key,
                                                     NamePairKeys& lookup)
{
    const std::string id = SqlKey(key);
    GetDatabase().Execute("DELETE FROM Preset_Characteristics WHERE preset_key = " + id);
    for (const auto& [type, names] : characteristics)
    {
        if (names.empty())
            continue;
        std::vector<std::string> rows;
        for (const std::string& name : names)
        {
            const std::int32_t characteristicKey = lookup[{name, type}];
            if (characteristicKey == 0)
            {
                CLog::LogParts(kCategory, CLog::kError, "Condition failed  => ", "characteristicKey != 0", "\n",
                               "in file : ", __FILE__, ":", __LINE__, "\n",
                               "Some characteristics are missing in the database");
                return;
            }
            rows.push_back(KeyNumberValuesRow(id, characteristicKey));
        }
        InsertRows("INSERT OR IGNORE INTO Preset_Characteristics (preset_key, characteristic_key) VALUES ", rows, {});
    }
}

void PresetBrowserModel::InsertInstruments(const std::set<std::int32_t>& indexes)
{
    if (indexes.empty())
        return;
    std::vector<std::string> rows;
    SqlValues values;
    for (const std::int32_t index : indexes)
    {
        const InstrumentRow row = InstrumentRowOf(index);
        rows.push_back(std::to_string(index) + ", ?, ?, ?, " + std::to_string(row.category));
        values.insert(values.end(), {row.name, row.displayName, row.version});
    }
    InsertRows("INSERT OR IGNORE INTO Instruments (key_id, name, display_name, version, category_id) VALUES ", rows,
               values);
    const auto& table = InstrumentVariationTable();
    for (const std::int32_t index : indexes)
    {
        const auto entry = index >= 0 ? table.find(static_cast<std::uint32_t>(index)) : table.end();
        const std::size_t count = entry != table.end() ? entry->second.names.size() : 1;
        for (std::size_t i = 0; i < count; ++i)
            InsertOrUpdateVariation(static_cast<std::int32_t>(i), index, true);
    }
    DeleteOrphans("Variations", "key_id", "Instruments", "", "instrument_id");
}

void PresetBrowserModel::InsertNames(const std::string& table, const std::set<std::string>& names)
{
    std::vector<std::string> rows(names.size(), "?");
    const SqlValues values(names.begin(), names.end());
    InsertRows("INSERT OR IGNORE INTO " + table + " (name) VALUES ", rows, values);
}

void PresetBrowserModel::InsertTypesV2(const std::set<std::string>& names)
{
    InsertNames("Types_V2", names);
}

void PresetBrowserModel::InsertTypes(const std::set<std::string>& names)
{
    InsertNames("Types", names);
}

void PresetBrowserModel::InsertSoundDesigners(const std::set<std::string>& names)
{
    InsertNames("Sound_Designers", names);
}

void PresetBrowserModel::InsertArtists(std::set<std::string>& names)
{
    names.erase(std::string());
    InsertNames("Artists", names);
}

void PresetBrowserModel::InsertPacks(const std::set<std::pair<std::string, bool>>& packs)
{
    std::vector<std::string> rows;
    SqlValues values;
    for (const auto& [name, factory] : packs)
        rows.push_back(PackValuesRow(name, factory, values));
    InsertRows("INSERT OR IGNORE INTO Packs (name, factory) VALUES ", rows, values);
}

void PresetBrowserModel::InsertSubtypes(const std::set<std::pair<std::string, std::string>>& subtypes)
{
    std::vector<std::string> rows;
    SqlValues values;
    for (const auto& [subtype, type] : subtypes)
    {
        const std::string typeKey = GetTypeKey(type);
        // A subtype whose type was not registered has nothing to be filed under.
        if (typeKey.empty())
            continue;
        rows.push_back("?, " + SqlKey(typeKey));
        values.emplace_back(subtype);
    }
    InsertRows("INSERT OR IGNORE INTO Subtypes_V2 (name, type_key) VALUES ", rows, values);
}

// ---------------------------------------------------------------------------
// Likes, lookups, tags and playlists

std::string PresetBrowserModel::GetPresetKeyFromPath(const std::string& path)
{
    return QueryText("SELECT key_id FROM Preset_Id WHERE file_path = ?", {path});
}

std::string PresetBrowserModel::GetPresetFilePath(const std::string& key)
{
    std::string path;
    const std::string id = std::to_string(std::atoll(key.c_str()));
    GetDatabase().Execute("SELECT file_path FROM Preset_Id WHERE key_id = " + id, Database::ReadSingleText, &path);
    return path;
}

std::string PresetBrowserModel::GetPackKey(const std::string& name, bool factory)
{
    if (name.empty())
        return std::string();
    return QueryText("SELECT key_id FROM Packs WHERE name = ? AND factory = " + Flag(factory), {name});
}

std::string PresetBrowserModel::GetPresetPathByIdentity(const PresetDataId& id, bool matchFactory)
{
    if (id.playlistPreset != 0)
        return std::string();
    std::string sql = "SELECT file_path FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE pi.name = ? "
                      "AND pi.instrument_key = " +
                      std::to_string(id.instrumentIndex) + " AND p.name = ? AND pi.hide_in_browser = 0";
    if (matchFactory)
        sql += " AND p.factory = " + Flag(id.isFactory);
    return QueryText(sql, {id.name, id.packName});
}

std::string PresetBrowserModel::GetSubtypeKey(const std::string& subtype, const std::string& type)
{
    const std::string typeKey = GetTypeKey(type);
    if (subtype.empty() || typeKey.empty())
        return std::string();
    return QueryText("SELECT key_id FROM Subtypes_V2 WHERE name = ? AND type_key = " + SqlKey(typeKey), {subtype});
}

std::vector<std::string> PresetBrowserModel::GetSubtypesOfType(const std::string& type, std::int32_t instrumentIndex)
{
    std::vector<std::string> subtypes;
    const std::string typeKey = GetTypeKey(type);
    if (!typeKey.empty())
    {
        TextsWithCount rows;
        GetDatabase().Execute("SELECT DISTINCT st.name FROM Subtypes_V2 st INNER JOIN Preset_Id pi ON pi.subtype_v2 = "
                              "st.key_id INNER JOIN Types_V2 t ON t.key_id = st.type_key WHERE t.key_id = " +
                                  SqlKey(typeKey) + " AND st.name != ''",
                              Database::ReadAllTexts, &rows);
        subtypes = std::move(rows.texts);
    }
    const bool effect =
        instrumentIndex >= 0 && InstrumentCatalog::IsEffect(static_cast<std::uint32_t>(instrumentIndex));
    for (const std::string& subtype :
         SoundTaxonomy::GetSubtypes(effect ? SoundFamily::Effect : SoundFamily::Instrument, type))
        if (std::find(subtypes.begin(), subtypes.end(), subtype) == subtypes.end())
            subtypes.push_back(subtype);
    std::stable_sort(subtypes.begin(), subtypes.end(), LessIgnoringCase);
    return subtypes;
}

void PresetBrowserModel::SetFavorites(const std::vector<std::string>& keys, bool liked)
{
    if (keys.empty())
        return;
    GetDatabase().Execute("UPDATE Preset_Id SET favorite = " + Flag(liked) + " WHERE key_id IN ( " +
                          JoinTransformed(",", keys, SqlKey) + " )");
}

void PresetBrowserModel::UpdatePresetPath(const std::string& oldPath, const std::string& newPath)
{
    GetDatabase().ExecuteBound("UPDATE Preset_Id SET file_path = ? WHERE file_path = ?", {newPath, oldPath});
}

int PresetBrowserModel::UpdatePresetNameAndPath(const std::string& oldPath, const std::string& name,
                                                const std::string& newPath)
{
    return GetDatabase().ExecuteBound("UPDATE Preset_Id SET name = ?, file_path = ? WHERE file_path = ?",
                                      {name, newPath, oldPath});
}

} // namespace Quilvane::JuceQuilvaneLib
