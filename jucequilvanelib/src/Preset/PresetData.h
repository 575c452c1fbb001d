#pragma once
// The preset record: a preset's parameter values and data texts, its identity
// and, for multi presets, the identities of its parts. Preset files, the
// host's state chunk, exported presets and the favourite side files of
// factory presets are boost text archives of these records
// (PresetTextArchive.h); the archive functions live in PresetDataArchive.cpp
// and the file operations in PresetFiles.cpp. The functions taking a file's
// path name boost's path class only: their callers include its header.

#include <boost/serialization/split_member.hpp>
#include <boost/serialization/version.hpp>

#include "stlutils.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace boost::archive
{
class text_oarchive;
} // namespace boost::archive

namespace boost::filesystem
{
class path;
} // namespace boost::filesystem

/** The archive faces of a record class: save and load (PresetDataArchive.cpp), reached by boost. */
#define QUILVANE_ARCHIVED_RECORD()                                                                                     \
private:                                                                                                               \
    friend class boost::serialization::access;                                                                         \
    template <class Archive>                                                                                           \
    void save(Archive& ar, unsigned int version) const;                                                                \
    template <class Archive>                                                                                           \
    void load(Archive& ar, unsigned int version);                                                                      \
    BOOST_SERIALIZATION_SPLIT_MEMBER()

namespace Quilvane::JuceQuilvaneLib
{
class IPresetManager;
class IPresetParamWrapper;
class PresetTextIArchive;
class PresetCheckResultContainer;
struct ExportResult;
struct FileToExport;
struct FileToImport;

/** The metadata key of a factory preset's signature: it covers that preset's archive only,
    so no preset made from it carries it on. */
inline constexpr const char* kPresetSignatureKey = "Signature";

/** The identity of a preset or of one part of a multi preset. */
struct PresetDataId
{
    PresetDataId() = default;
    /** An identity with pack, name, type, sound designer and mode set, all else at its default. */
    PresetDataId(std::string pack, std::string presetName, std::string presetType, std::string designer,
                 std::int32_t presetMode);

    // ---- Archived, in archive order (legacyCategory excepted, see there).
    std::string name;
    std::string packName;
    /** Instrument catalog index. */
    std::int32_t instrumentIndex = 0;
    std::string soundDesigner;
    /** The free type text of presets older than the sound taxonomy. */
    std::string legacyType = "Unknown";
    /** Never archived: the type the category renames fall back on for a type the taxonomy does
        not know. Declared here, right after legacyType, where the panels expect the second
        placeholder text of a blank identity. */
    std::string legacyCategory = "Custom";
    std::vector<std::string> legacyCharacteristics;
    bool isFactory = false;
    /** The liked mark. */
    bool isFavorite = false;
    std::string comment;
    /** Seconds since 1970 of the last save. */
    std::uint64_t lastSaveTime = 0;
    /** "major.minor" of the instrument that saved the preset. */
    std::string instrumentVersion;
    /** Carried, copied and compared; their meaning belongs to their users. */
    std::uint8_t flagA = 0;
    std::uint8_t flagB = 0;
    std::uint8_t flagC = 0;
    /** 0 single preset, otherwise multi preset. */
    std::int32_t mode = 0;
    /** Instrument variation, -1 none. */
    std::int32_t variationIndex = -1;
    std::vector<std::int32_t> productIds;
    /** Carried, copied and compared. */
    std::string auxiliaryText;
    /** Optional fields by key; the members below travel in it. */
    std::map<std::string, std::string> metadata;

    // ---- Mirrored in metadata (key in the comment); written from these members.
    /** "PlaylistPreset": not 0 for the copy of a preset kept inside a playlist. This one member
        is also what the browser calls the hidden-in-browser value (not 0: hidden), what the
        toolbar calls the playlist marker, and the integer a save-as resets to 0. */
    std::int32_t playlistPreset = 0;
    /** "InstrumentPart1", "InstrumentPart2": catalog indexes of the two parts, 0 none. */
    std::uint32_t instrumentPart1 = 0;
    std::uint32_t instrumentPart2 = 0;
    /** "InstVersionPart1", "InstVersionPart2". */
    std::string instVersionPart1;
    std::string instVersionPart2;
    /** "InstrumentPart1VariationIdx", "InstrumentPart2VariationIdx". */
    std::int32_t instrumentPart1VariationIdx = -1;
    std::int32_t instrumentPart2VariationIdx = -1;
    /** "PwVersionFirst", "PwVersionLast": versions of the preset player that saved it. */
    std::string pwVersionFirst;
    std::string pwVersionLast;
    /** "OriginalPackName", "OriginalPresetName", "OriginalFactory": the preset this one was
        made from; originalFactory is the modified-factory-preset mark of the save popup. */
    std::string originalPackName;
    std::string originalPresetName;
    bool originalFactory = false;
    /** "Artist", "Subtype", "Type". */
    std::string artist;
    std::string subtype;
    std::string type;
    /** "Characteristics": characteristic key to its values. */
    std::map<std::string, std::vector<std::string>> characteristics;
    /** "HardwareVersion", "IsInitPreset". */
    std::int32_t hardwareVersion = -1;
    std::int32_t isInitPreset = -1;

    // ---- In memory only, never archived.
    /** Set by the preset manager on the multi preset it has just made of the current single
        preset, which exists only in memory; the panels' converted-to-multi flag and their
        transient edit flag are this member. */
    bool isConvertedToMulti = false;
    /** The record was read from a host state chunk. */
    bool fromState = false;
    /** The version of the state the record was read over. */
    std::string sourceVersion;
    /** Load progress marker of the preset loader. */
    std::uint16_t loadMarker = 0;

    /** Equal in every archived and mirrored member (the in-memory members do not count). */
    bool operator==(const PresetDataId& other) const;
    bool operator!=(const PresetDataId& other) const { return !(*this == other); }

    /** `metadata` as it is archived: "Tags" dropped, every mirrored key set from its member
        when the member has a value to write, removed otherwise. */
    std::map<std::string, std::string> SyncedMetadata() const;
    /** Sets `metadata` to SyncedMetadata(). */
    void SyncMetadata();
    /** Sets every mirrored member from its key of `metadata` (absent: the member's default);
        a non-numeric integer text throws std::invalid_argument or std::out_of_range. */
    void ReadMirroredMembers();

    /** Brings an identity saved before the current sound taxonomy up to date: type and
        subtype derived where missing, old types, subtypes and characteristics replaced, the
        old characteristics filed under the taxonomy's keys. */
    void ApplyCategoryRenames();
    /** Drops the characteristic values the sound taxonomy does not allow under their key (keys
        it does not know stay whole). Always true. */
    bool FilterCharacteristics();
    /** Sets the type to the first type, in ascending order and other than the current one, that
        lists the subtype; true when the type changed (PresetMacroEdits.cpp). */
    bool FixTypeFromSubtype();

    /** The "Characteristics" text: per key "key,value|value;". */
    static std::string EncodeCharacteristics(const std::map<std::string, std::vector<std::string>>& map);
    /** Fills `map` from a "Characteristics" text (entries replace those of the same key). */
    static void DecodeCharacteristics(const std::string& text, std::map<std::string, std::vector<std::string>>& map);

    QUILVANE_ARCHIVED_RECORD()
};

/** A preset: parameter values, data texts, identity and parts. */
struct PresetData
{
    /** Parameter name to its stored (normalised) value. */
    std::map<std::string, float> values;
    /** Parameter name to a value that is not a number (data parameters, macro mappings). */
    std::map<std::string, std::string> textValues;
    PresetDataId id;
    /** One identity per part of a multi preset. */
    std::vector<PresetDataId> parts;
    /** For each part, the identities of that part's own parts. */
    std::vector<std::vector<PresetDataId>> subParts;

    bool operator==(const PresetData& other) const;
    bool operator!=(const PresetData& other) const { return !(*this == other); }

    /** Sets every value that is infinite or not a number to 0 (it could not be read back). */
    void CleanValues();
    /** CleanValues and SyncMetadata of every identity: the record as it will be archived. */
    void PrepareForArchive();

    /** Values by name in name order, each name once (the names held elsewhere). */
    using NamedValues = std::vector<std::pair<const std::string*, float>>;

    /** Writes the record as the archive's next object; the record is prepared first. */
    static void SaveToArchive(boost::archive::text_oarchive& ar, PresetData& record);
    /** The same with `values` in place of the record's own values (which are not written):
        the text of the record holding just those values, without a map of them. */
    static void SaveToArchive(boost::archive::text_oarchive& ar, PresetData& record, const NamedValues& values);
    /** Reads the archive's next object into the record. */
    static void LoadFromArchive(PresetTextIArchive& ar, PresetData& record);
    /** Reads one whole archive (signature and library version checked) from the stream into
        `record`; errors pass to the caller, what was read before them stays in the record. */
    static PresetData& ReadFromArchiveStream(PresetData& record, std::istream& in);

    // ---- Slots (PresetSlots.cpp): slot 0 is the preset itself, slot n entry n - 1 of `parts`.
    /** The catalog index of the slot; 0 (logged) when the slot does not exist. */
    static std::int32_t GetInstrumentIndexOnSlot(const PresetData& record, unsigned slot);
    /** The `instrumentVersion` of the slot; empty (logged) when the slot does not exist. */
    static std::string GetVersionTextOnSlot(const PresetData& record, unsigned slot);
    /** The slot's version, at most three numbers; 0.0.0 for an empty text. */
    static stlutils::Version GetVersionOnSlot(const PresetData& record, unsigned slot);
    /** Writes "FX1_SELECTOR" and "FX2_SELECTOR" from the first part's instrument (its effect
        types / 12) into a preset-player multi that has parts; false, unchanged, otherwise. */
    static bool SetFxSelectorsFromSlots(PresetData& record);
    /** The wrapper's parameter ids of (part, selector) whose group is `group`, in order. */
    static std::vector<std::uint32_t> GetParamIndexesForPart(IPresetParamWrapper& wrapper, std::int32_t group,
                                                             std::int32_t part, std::int32_t selector);
    /** Applies the listed parameters of a part through the wrapper, then the part index, then
        refreshes the preset's display names through `manager` (the library's default manager
        when null). Nothing happens for an existing part n >= 1 without name or pack. */
    static void ApplyPartParameters(IPresetParamWrapper& wrapper, const std::vector<std::uint32_t>& ids,
                                    PresetData& record, std::int32_t part, std::int32_t selector,
                                    IPresetManager* manager = nullptr);

    /** Renames the values and text values of voice `from` to those of voice `to` (by the
        voice prefixes of the record's instrument); logs and changes nothing when both are
        equal. */
    static void RenumberPart(PresetData& record, std::int32_t from, std::int32_t to);

    // ---- Edits of whole records (PresetDataEdits.cpp).
    /** The catalog indexes a preset uses: its own, then one per entry of `parts`, in order. */
    static std::vector<std::int32_t> GetInstrumentIndexes(const PresetData& record);
    /** Erases the named entries of `values` and of `textValues`; absent names are skipped.
        True when at least one entry was erased. */
    static bool RemoveParameters(PresetData& record, const std::vector<std::string>& valueNames,
                                 const std::vector<std::string>& textValueNames);
    /** Erases every entry of `textValues` whose key holds "__STATE__RESERVED__"; true when
        one was erased. */
    static bool RemoveReservedStateValues(PresetData& record);
    /** Gives macro index + 1 (with `singleMacro`) or every macro its default name, under the
        preset's macro slot (PresetMacroEdits.cpp). Always true. */
    static bool SetDefaultMacroNames(PresetData& record, std::int32_t macroIndex, bool singleMacro);
    /** Lower-cases the macro names but for their first letter ("FX" for any case of fx). Always true. */
    static bool NormalizeMacroNames(PresetData& record);
    /** Brings a freshly read preset up to date: category renames, the version migration of
        the preset and of each part, and the nested part lists an instrument does not keep.
        Always true; an error of the migration passes to the caller. */
    static bool ApplyLegacyConversions(PresetData& record);
    /** The user's default preset file: "defaultpreset", the suffix (only for effect products,
        catalog category 9) and ".pref" in the "tmp" folder the resources folder has in the
        user's data (Resources::GetUserTemporaryFolder). */
    static std::string GetDefaultPresetPath(const std::string& suffix);

    // ---- Identity utilities, version migration and comparison (PresetIdentity.cpp,
    // PresetMigration.cpp).
    /** (major, minor) of a "major.minor" text; (0, 0) without a "." (warned when both are 0). */
    static std::pair<std::int32_t, std::int32_t> ParseVersionString(const std::string& text);
    /** Stamps the product's version into the preset-player version fields (index 60 only). */
    static void StampPwVersion(std::int32_t catalogIndex, PresetDataId& id, bool alsoLast);
    /** The variation of target 0 (the preset), 1 or 2 (a part) from its stored parameter. */
    static bool SetVariationIndexFromParameter(PresetData& record, std::int32_t target);
    /** The identity summary of the preset, then one "\n Single - " line per part. */
    static std::string GetSummaryText(const PresetData& record);
    /** root / "Factory" or "User" (by the flag) / pack / name. */
    static boost::filesystem::path GetPresetFilePath(const boost::filesystem::path& root, const PresetDataId& id,
                                                     bool factory);
    /** Instrument display name with version / "Factory" or "User" / pack / name. */
    static boost::filesystem::path GetPresetRelativePath(const PresetDataId& id);
    /** Whether anything lies at the manager's presets folder joined with the preset's
        relative path. */
    static bool PresetFileExists(const IPresetManager& manager, const PresetDataId& id);
    /** Rewrites the values of an older preset in place so that it plays as it was saved
        (pass 0: the preset, pass n: part n). A pass beyond the parts throws std::out_of_range. */
    static void MigrateParametersByVersion(PresetData& record, unsigned pass);
    /** The preset that loading `id` into `current` gives (slot 0: the whole preset). A slot
        beyond the parts throws std::out_of_range. */
    static PresetData ForSlotLoad(const PresetDataId& id, const PresetData& current, unsigned slot,
                                  unsigned catalogIndex);
    /** Same identities, same value names with values closer than 1e-5, same texts and parts. */
    static bool IsEquivalentTo(const PresetData& a, const PresetData& b);

    /** Option bits of ReadPresetId. */
    static constexpr unsigned kCheckAgainstFileSystem = 1u;
    static constexpr unsigned kApplyCategoryRenames = 2u;
    /** The identity takes the name and pack the file's place gives, as kCheckAgainstFileSystem
        repairs them, while the file is left as it is. */
    static constexpr unsigned kNameFromPlace = 4u;
    /** Reads only the identity of a preset file; with kCheckAgainstFileSystem the file's name
        and pack are repaired first (with kNameFromPlace only the identity read), with
        kApplyCategoryRenames the identity is brought to the current taxonomy. False (reported)
        when anything fails. */
    static bool ReadPresetId(const boost::filesystem::path& path, PresetDataId& id, unsigned options);
    /** Sets `isFavorite` from the favourite side file of a factory preset, when it opens. */
    static void ReadFactoryFavorite(const boost::filesystem::path& path, PresetDataId& id);
    /** Writes `isFavorite` into the favourite side file, creating its folders; always true. */
    static bool WriteFactoryFavorite(const boost::filesystem::path& path, const PresetDataId& id);

    // ---- Export archives (PresetExport.cpp) and the archive version probe (PresetArchiveProbe.cpp).
    /** Writes the presets, their additional files (asked of `collectFiles` when set) and the
        first preset's pack picture into a zip at `zipPath`, replacing a file there only once
        the new one is complete. A preset-player single becomes the single of its first slot
        through `manager` (the library's default manager when null). The presets keep the
        changes made for the export. */
    static ExportResult Export(const std::string& zipPath, std::vector<PresetData>& presets,
                               const std::function<void(PresetData&, std::vector<FileToExport>&)>& collectFiles,
                               IPresetManager* manager = nullptr);
    /** Reads the list of attached files that follows a preset's archive in the stream; false
        (reported) when there is none or it cannot be read. */
    static bool ReadFilesToImport(std::istream& in, std::vector<FileToImport>& files);
    /** The record version written in a preset file's first line, 0 to 9; -1 when the line
        carries no version digit. A file that cannot be opened files code 34, a first line
        that does not begin like a preset archive code 38, both into `results`. */
    static std::int32_t ProbeArchiveVersion(PresetCheckResultContainer& results, const std::string& path);

    QUILVANE_ARCHIVED_RECORD()
};

/** A PresetData whose reading stops after the identity: the head of a preset file. It is
    read where a PresetData was written and is never written itself. */
struct PresetDataParseHelper
{
    PresetData record;

    QUILVANE_ARCHIVED_RECORD()
};

/** The favourite mark of a factory preset, kept in a side file of its own. */
struct PresetDataFactoryModified
{
    bool isFavorite = false;

    QUILVANE_ARCHIVED_RECORD()
};

/** The one-line summary of an identity that preset log lines carry. */
std::string GetIdentitySummary(const PresetDataId& id);
/** Whether two identities name the same preset: name, designer, pack, artist, type, subtype,
    instrument, favourite flag, characteristics, comment, factory flag, save time, version,
    the three flags and the mode are equal. */
bool SameIdentity(const PresetDataId& a, const PresetDataId& b);
/** Puts the single preset `single` into slot 1 or 2 of the preset-player multi `multi`: the
    slot's identity, parts and prefixed values become those of the single. False (logged, the
    multi unchanged) for slot 0 or beyond 2, a multi that is no preset-player multi preset or
    a single that is one. */
bool ReplacePatchwellSlotWithPluginSingle(PresetData& multi, const PresetData& single, unsigned slot);
/** The description of a preset, its entries in order: "path" (GetPresetRelativePath), for a
    user preset "preset_name", "type_name" and "instrument_name" (the catalog name, empty
    beyond the catalog), and "preset_modified" = "1" when `modified`. */
std::vector<std::pair<std::string, std::string>> GetPresetInfoMap(const PresetDataId& id, bool modified);
/** The text without a final "_" followed by digits. */
std::string StripNumericSuffix(const std::string& text);
/** Reads a preset file into `record` (options: 1 reconcile the name and pack with the file's
    place, 2 apply the legacy conversions); false, reported, when it cannot be read. */
bool ReadPresetFile(PresetData& record, const boost::filesystem::path& path, std::int32_t options);
/** Writes the preset file through a temporary file in its folder, read back and compared
    before it replaces the old file; false, reported, on any failure (the old file is kept). */
bool WritePresetFile(const boost::filesystem::path& path, PresetData& record);

/** Appends the value to the key's list, creating the entry when absent; duplicates are kept. */
void AddCharacteristicToMap(std::map<std::string, std::vector<std::string>>& map, const std::string& key,
                            const std::string& value);

/** Makes the stored name and pack of a preset file agree with its file name and folder,
    rewriting the file when they differ (the new file replaces the old one only once it is
    completely written). Throws the read or write error; `id` then stays as it was. */
void CheckPresetDataAgainstFileSystem(const boost::filesystem::path& path, PresetDataId& id);
} // namespace Quilvane::JuceQuilvaneLib

// The class versions written; older stored versions are read with their conversions.
BOOST_CLASS_VERSION(Quilvane::JuceQuilvaneLib::PresetData, 7)
BOOST_CLASS_VERSION(Quilvane::JuceQuilvaneLib::PresetDataId, 7)
BOOST_CLASS_VERSION(Quilvane::JuceQuilvaneLib::PresetDataParseHelper, 7)
BOOST_CLASS_VERSION(Quilvane::JuceQuilvaneLib::PresetDataFactoryModified, 7)
BOOST_CLASS_VERSION(Quilvane::JuceQuilvaneLib::FileToImport, 1)
