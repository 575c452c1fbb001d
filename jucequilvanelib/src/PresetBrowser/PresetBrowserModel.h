#pragma once
// The preset browser's model: it owns the preset database, keeps its schema at
// the current version and runs the browser's reads and writes of presets,
// their vocabulary, likes, tags, playlists and status rows. Every name, path,
// comment and metadata value is a bound parameter; keys and numbers are
// written into statement text in decimal. Headless.

#include "PresetBrowser/Database.h"
#include "PresetBrowser/PresetInfoRecord.h"
#include "PresetBrowser/TagAndPlaylistRows.h"
#include "Preset/PresetData.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class PresetBrowserModel
{
public:
    static constexpr int kSchemaVersion = 50;
    static constexpr std::int32_t kBusyTimeoutMs = 1000;

    /** Result-list sort columns. */
    enum SortColumn : std::int32_t
    {
        kSortNone = 0,
        kSortName = 1,
        kSortTypeAndSubtype = 2,
        kSortSoundDesigner = 3,
        kSortInstrument = 4,
        kSortPack = 5,
        kSortFeaturedThenName = 6
    };

    /** What the result list shows. */
    enum ListMode : std::int32_t
    {
        kListAll = 0,
        kListLiked = 1,
        kListTag = 2,
        kListUser = 3
    };

    /** One row of the result list. */
    struct ResultRow
    {
        PresetDataId mId;
        std::int32_t mKey = 0;
        std::string mFilePath;
        bool mFeatured = false;
        bool mPlayerFactory = false;
    };

    /** One row of the tag list. */
    using TagRow = PresetTagRow;

    /** Reader targets. */
    struct TextAndFlag
    {
        std::string text;
        bool flag = false;
    };
    struct IntAndText
    {
        std::int32_t number = 0;
        std::string text;
    };
    struct StatusRow
    {
        std::string value;
        std::uint64_t timestamp = 0;
    };
    using TextTriples = std::vector<std::tuple<std::string, std::string, std::string>>;
    using NameFlagKeys = std::map<std::pair<std::string, bool>, std::int32_t>;
    using NameKeys = std::map<std::string, std::int32_t>;
    using NameNumberKeys = std::map<std::pair<std::string, std::int32_t>, std::int32_t>;
    using NamePairKeys = std::map<std::pair<std::string, std::string>, std::int32_t>;
    using TextPairs = std::vector<std::pair<std::string, std::string>>;
    using PathStamps = std::unordered_map<std::string, std::pair<std::string, std::string>>;

    /** The vocabulary tables by name, loaded in one go for a folder scan. */
    struct LookupTables
    {
        explicit LookupTables(PresetBrowserModel& model);
        NameFlagKeys mPacks;
        NameKeys mSoundDesigners;
        NameKeys mArtists;
        NameKeys mTypesV2;
        NameKeys mTypes;
        NameNumberKeys mSubtypesV2;
        NamePairKeys mCharacteristics;
    };

    PresetBrowserModel();
    ~PresetBrowserModel();

    PresetBrowserModel(const PresetBrowserModel&) = delete;
    PresetBrowserModel& operator=(const PresetBrowserModel&) = delete;

    /** Opens the database file (creating its folder) and brings its schema to the
        current version. A database that cannot be loaded or opened is logged and
        leaves the model with an unloaded database (every statement fails, nothing
        throws); answers whether the database is usable. A file that fails its
        checks afterwards (no database, damaged pages, a table or column of the
        schema missing, a version below the current one) is logged, moved aside
        with its journal to "<path>.broken-<UTC time>" and created again, empty:
        the fill then enters the presets, likes and tags from their files. */
    bool OpenDatabase(const std::string& path, std::int32_t busyTimeoutMs = kBusyTimeoutMs);
    bool OpenDatabase(const std::string& path, std::int32_t busyTimeoutMs,
                      const std::vector<std::string>& libraryCandidates);
    bool HasDatabase() const { return mDatabase != nullptr; }
    /** The database statements run on: until a database opened elsewhere is taken over
        (TakeOpenedDatabase), the one this model opened, or its unloaded stand-in. Any
        thread may ask: the answer stays valid as long as the model lives. */
    Database& GetDatabase() { return *CurrentDatabase(); }
    const Database& GetDatabase() const { return *CurrentDatabase(); }
    /** Takes the database that `opened` opened (OpenDatabase on its own thread) over for
        the calling thread alone; every other thread keeps the stand-in until
        ShareOpenedDatabase. The model's own database stays as it was, so that a statement
        another thread runs on it meanwhile ends as it began. Called once. */
    void TakeOpenedDatabase(PresetBrowserModel& opened);
    /** Makes the database taken over this model's for every thread at once (its rows that
        every write needs, the instruments' and variations', are written). */
    void ShareOpenedDatabase();
    /** The path of a database that another model opens for this one, before it is shared. */
    void NameDatabase(const std::string& path) { mDatabasePath = path; }
    /** A database is being opened for this model elsewhere (TakeOpenedDatabase and
        ShareOpenedDatabase follow, or AbandonOpenedDatabase): a write made on the stand-in
        meanwhile waits for it (once it is taken over, at most kSharingWaitMs, as long as a
        write waits for another process's lock, after which it is shared at once) and goes to
        it, so that no write is lost or made twice; reads answer from the stand-in until it is
        shared. */
    void ExpectOpenedDatabase();
    /** The opening has ended: what was taken over is shared (ShareOpenedDatabase), and with
        nothing taken over, writes waiting for it end unwritten. */
    void AbandonOpenedDatabase();
    static constexpr int kSharingWaitMs = kBusyTimeoutMs * 4 + 150;
    /** While set, this model's statements, and those of a model that shares its stop
        (ShareStopOf), are interrupted and busy waits end; cleared again by the owner. */
    void SetStopping(bool stopping) { mStopping.store(stopping); }
    /** Databases this model opens stop with `other`'s statements (a model that opens a
        database for another shares its stop: the database outlives the opener). */
    void ShareStopOf(const PresetBrowserModel& other) { mStop = other.mStop; }
    const std::string& GetDatabasePath() const { return mDatabasePath; }

    // ---- Schema.
    /** Older files (version 49 or lower, or version 0 holding tables) are emptied
        and created again; newer ones are used as they are; a file without tables
        gets them. */
    void CheckSchema();
    /** Creates the 27 tables and 6 indexes and sets version 50, in one transaction. */
    void CreateTables();

    // ---- Status rows, orphans, lookups, paths.
    int SetStatus(const std::string& name, const std::string& value);
    /** The same with the given time (seconds since 1970) in place of now. */
    int SetStatus(const std::string& name, const std::string& value, std::uint64_t timestamp);
    int GetStatus(const std::string& name, std::string& value, std::uint64_t& timestamp);
    /** Deletes the rows of `table` whose `column` ("key_id" when empty) no row of
        `referencedTable` names; all five are program constants. */
    int DeleteOrphans(const std::string& table, const std::string& referencedColumn, const std::string& referencedTable,
                      const std::string& condition, const std::string& column);
    NamePairKeys GetCharacteristicKeys();
    std::string GetRelativePath(const std::string& path, bool keepSeparator) const;
    /** The absolute path with "." and ".." taken out as written, links not resolved: a preset
        or bank that is a link keeps the link's path, so that what is done to the file (delete,
        move) is done to the link. The input on error. */
    static std::string NormalizePath(const std::string& path);

    // ---- Result-list SQL builders.
    static std::string GetSortExpression(std::int32_t column, bool descending);
    static std::string BuildOrderBy(bool likedFirst, bool featuredFirst, std::int32_t primary, bool primaryDescending,
                                    std::int32_t secondary, bool secondaryDescending, bool searching);
    /** The search rank column for a search text; its two patterns are appended to `values`. */
    static std::string BuildSearchRankColumn(const std::string& searchText, SqlValues& values);
    static std::string BuildResultSelect(const std::string& searchText, SqlValues& values);
    static std::string JoinTransformed(const std::string& separator, const std::vector<std::string>& list,
                                       const std::function<std::string(const std::string&)>& transform);
    static void AppendCondition(std::ostringstream& where, const std::string& condition);

    // ---- Row readers (RowReader contract).
    static int ReadTextAndFlag(void* data, int columnCount, char** values, char** names);
    static int ReadIntAndText(void* data, int columnCount, char** values, char** names);
    static int ReadTextTriples(void* data, int columnCount, char** values, char** names);
    static int ReadTextSet(void* data, int columnCount, char** values, char** names);
    static int ReadNameFlagToKey(void* data, int columnCount, char** values, char** names);
    static int ReadNameToKey(void* data, int columnCount, char** values, char** names);
    static int ReadNameNumberToKey(void* data, int columnCount, char** values, char** names);
    static int ReadNamePairToKey(void* data, int columnCount, char** values, char** names);
    static int ReadStatusRow(void* data, int columnCount, char** values, char** names);
    static int ReadTextPairs(void* data, int columnCount, char** values, char** names);
    static int ReadPathStamps(void* data, int columnCount, char** values, char** names);
    /** Fills an identity from the 18 preset information columns. */
    static void ReadPresetIdRow(PresetDataId& id, char** row);
    /** Appends one identity per row (data: std::vector<PresetDataId>, may be null). */
    static int AppendPresetIdRow(void* data, int columnCount, char** values, char** names);

    /** Appends one result row per row of 26 to 29 columns (data: std::vector<ResultRow>). */
    static int ReadResultRow(void* data, int columnCount, char** values, char** names);
    /** The row with the identity's preset name and pack name, the hint first; -1 when none. */
    std::int32_t FindRowIndex(const PresetDataId& id, std::int32_t hint) const;

    // ---- Value rows of multi-row inserts.
    static std::string PackValuesRow(const std::string& name, bool factory, SqlValues& values);
    static std::string KeyNumberValuesRow(const std::string& key, std::int64_t number);
    static std::string KeyTextPairValuesRow(const std::string& key, const std::pair<std::string, std::string>& entry,
                                            SqlValues& values);

    // ---- Writing presets and their links.
    std::int32_t GetOrInsertPack(const std::string& name, bool factory);
    std::int32_t GetOrInsertSoundDesigner(const std::string& name);
    std::int32_t GetOrInsertArtist(const std::string& name);
    std::int32_t GetOrInsertTypeV2(const std::string& name);
    std::int32_t GetOrInsertSubtypeV2(const std::string& subtype, const std::string& type);
    std::int32_t InsertOrUpdateVariation(std::int32_t variationIndex, std::int32_t instrumentIndex, bool write);
    void InsertInstrument(std::int32_t index);
    std::string GetTypeKey(const std::string& type);
    std::string GetCharacteristicTypeKey(const std::string& type);

    std::int32_t AddOrUpdatePreset(const PresetDataId& id, const std::string& path, std::uint64_t timeLastSave);
    /** The Preset_Id columns that both an insert and an update write. */
    struct PresetColumns
    {
        std::string name;
        std::string path;
        std::uint64_t timeLastSave = 0;
        std::string comment;
        std::string mode;
        bool favorite = false;
        bool hidden = false;
        std::int32_t instrumentIndex = 0;
        std::string version;
        std::int32_t part1Index = 0;
        std::int32_t part2Index = 0;
        std::int32_t part1VariationKey = 0;
        std::int32_t part2VariationKey = 0;
        std::string part1Version;
        std::string part2Version;
        std::map<std::string, std::string> metadata;
    };
    /** The columns of one new Preset_Id row. */
    struct PresetRow : PresetColumns
    {
        std::int32_t legacyType = 0;
        std::int32_t typeKey = 0;
        std::int32_t subtypeKey = 0;
        std::int32_t soundDesignerKey = 0;
        std::int32_t artistKey = 0;
        std::int32_t packKey = 0;
        std::int32_t variationKey = 0;
    };
    std::int32_t InsertPresetRow(const PresetRow& row);
    /** The columns an update may set: empty key texts and an empty name, path,
        mode or version leave their columns unchanged. */
    struct PresetUpdate : PresetColumns
    {
        std::string key;
        std::string soundDesignerKey;
        std::string typeKey;
        std::string subtypeKey;
        std::string packKey;
        std::string artistKey;
        std::string variationKey;
        bool writeComment = false;
        bool writeFavorite = false;
        bool writeMetadata = false;
    };
    void UpdatePresetRow(const PresetUpdate& update);
    void DeletePreset(const std::string& key, bool ownTransaction);
    void WritePresetMetadata(const std::string& key, const std::map<std::string, std::string>& metadata);

    using Characteristics = std::map<std::string, std::vector<std::string>>;
    void InsertPresetCharacteristics(const Characteristics& characteristics);

    // ---- Preset information (the information panel and its edits)
    /** Loads the record for the presets of the model's result rows at the indexes
        (indexes out of range skipped); nothing at all without rows or indexes. */
    static void LoadInfoForRows(PresetInfoSelection& selection, const std::vector<std::int32_t>& indexes);
    /** Clears the record (all but the variation key, the artist-cleared flag, the spare
        text and mixed bits past 12) and merges the rows of the presets. */
    static void LoadInfoForKeys(PresetInfoRecord& record, const std::vector<std::int32_t>& keys, Database& database);
    /** A fresh record of one preset. */
    static void LoadInfoForKey(PresetInfoRecord& record, std::int32_t key, Database& database);
    /** Merges one value: kept when equal or the field is empty, else the field is emptied
        and marked mixed; a mixed field stays so. Numbers past 12 go to the spare text. */
    static void MergeInfoField(PresetInfoRecord& record, std::int32_t field, const std::string& value);
    /** Copies the record into the selection and appends the key of the preset it
        describes, when there is one (by file path and name, else by identity). True. */
    static bool FindInfoPresetKey(PresetInfoSelection& destination, const PresetInfoRecord& source);
    /** The characteristics of the selection's presets, or of its index-th preset only. */
    static void GetCharacteristicsList(PresetInfoSelection& selection, Characteristics& characteristics,
                                       std::int32_t index);
    /** Writes a characteristics edit: one preset gets the edited map; several keep what
        the choices do not list, lose the unchecked and gain the checked ones. True. */
    static bool
    ApplyCharacteristicsToSelection(PresetInfoSelection& selection, const Characteristics& edited,
                                    const std::map<std::string, std::vector<std::pair<std::string, bool>>>& choices);
    void InsertCharacteristics(const std::map<std::string, std::set<std::string>>& characteristics);
    void LinkPresetToCharacteristics(const Characteristics& characteristics, const std::string& key,
                                     NamePairKeys& lookup);

    void InsertInstruments(const std::set<std::int32_t>& indexes);
    void InsertTypesV2(const std::set<std::string>& names);
    void InsertTypes(const std::set<std::string>& names);
    void InsertSubtypes(const std::set<std::pair<std::string, std::string>>& subtypes);
    void InsertSoundDesigners(const std::set<std::string>& names);
    void InsertArtists(std::set<std::string>& names);
    void InsertPacks(const std::set<std::pair<std::string, bool>>& packs);

    // ---- Likes and lookups; the tags' and the playlists' rows are a part of their own.
    TagAndPlaylistRows& TagRows() { return mTagRows; }
    std::string GetPresetKeyFromPath(const std::string& path);
    /** The stored file path of the preset of the key (decimal text, read up to its first
        non-digit); empty when there is no such row. */
    std::string GetPresetFilePath(const std::string& key);
    std::string GetPackKey(const std::string& name, bool factory);
    std::string GetPresetPathByIdentity(const PresetDataId& id, bool matchFactory);
    std::string GetSubtypeKey(const std::string& subtype, const std::string& type);
    std::vector<std::string> GetSubtypesOfType(const std::string& type, std::int32_t instrumentIndex);

    /** The single text of a bound query; empty when no row. */
    std::string QueryText(const std::string& sql, const SqlValues& values);
    void SetFavorites(const std::vector<std::string>& keys, bool liked);
    void UpdatePresetPath(const std::string& oldPath, const std::string& newPath);
    int UpdatePresetNameAndPath(const std::string& oldPath, const std::string& name, const std::string& newPath);

    // ---- The result list and what selects it (message thread).
    std::string mSearchText;
    std::int32_t mListMode = kListAll;
    bool mLikedFirst = false;
    bool mFeaturedFirst = false;
    std::int32_t mSortColumn = kSortName;
    bool mSortDescending = false;
    std::int32_t mSecondSortColumn = kSortName;
    bool mSecondSortDescending = false;
    /** Only the first row is wanted (no grouping, no follow-up). */
    bool mFirstRowOnly = false;
    std::vector<ResultRow> mRows;
    /** The row that browse steps reached and that is not loaded yet; -1 none. */
    std::int32_t mPendingRow = -1;
    /** The current preset: its identity, file and row (-1 none or not in the rows). */
    PresetDataId mCurrentId;
    std::string mCurrentPath;
    std::int32_t mCurrentRow = -1;
    /** (name, path) entries of presets known by name; the loaded one's index, -1 none. */
    std::vector<std::pair<std::string, std::string>> mNamedPresetPaths;
    std::int32_t mLoadedEntryIndex = -1;

private:
    /** Which file a path names (device and inode; zeros when none). */
    struct FileIdentity
    {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };
    static FileIdentity IdentityOf(const std::string& path);
    /** CheckSchema, its failure logged. */
    void BringSchemaUp();
    /** Why the open file cannot serve (tables and columns, version, then every page once per
        state of the file and process), or empty. */
    std::string FindDamage(const std::vector<std::string>& libraryCandidates);
    /** Moves the damaged file aside (unless another instance already replaced the one this
        model opened) and opens a new one at the path. */
    void SetAsideAndCreateAgain(const std::string& damage, const FileIdentity& opened, std::int32_t busyTimeoutMs,
                                const std::vector<std::string>& libraryCandidates);

    std::int32_t GetOrInsertName(const std::string& table, const std::string& name);
    /** One INSERT OR IGNORE of (name) rows into a one-name table. */
    void InsertNames(const std::string& table, const std::set<std::string>& names);
    /** One multi-row statement: head, then the rows joined by "), (" and ")". */
    void InsertRows(const std::string& head, const std::vector<std::string>& rows, const SqlValues& values);

    /** The model's own database, replaced only while the model is not shared (OpenDatabase). */
    void SetDatabase(std::unique_ptr<Database> database);

    std::string mDatabasePath;
    std::unique_ptr<Database> mDatabase;
    /** A database opened on another thread and taken over (TakeOpenedDatabase). */
    std::unique_ptr<Database> mTakenOver;
    TagAndPlaylistRows mTagRows{*this};
    std::atomic<Database*> mCurrent;
    /** Waits for the hand-over (ExpectOpenedDatabase); null when none came. */
    Database* WaitForOpenedDatabase();
    /** The database the calling thread reads and writes. */
    Database* CurrentDatabase() const
    {
        Database* taken = mTakenOverForOpener.load(std::memory_order_acquire);
        if (taken != nullptr && std::this_thread::get_id() == mOpener.load(std::memory_order_acquire))
            return taken;
        return mCurrent.load(std::memory_order_acquire);
    }
    std::mutex mHandOverMutex;
    std::condition_variable mHandedOver;
    bool mHandOverPending = false;
    bool mShared = false;
    std::atomic<Database*> mTakenOverForOpener{nullptr};
    std::atomic<std::thread::id> mOpener{};
    std::atomic<bool> mStopping{false};
    const std::atomic<bool>* mStop = &mStopping;
};
} // namespace Quilvane::JuceQuilvaneLib
