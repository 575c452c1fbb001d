#pragma once
// The user's colour tags as files: one JSON file per built-in tag in
// "<presets>/Shared/Tags/<name>.json", mirrored into Tags_V2 and
// Preset_Tags_V2. Only the seven built-in tags exist.

#include "PresetBrowser/JsonFile.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace JsonData
{
/** A preset carrying a tag: its file name, its path below the presets folder (starting
    with the separator) and when it was added (seconds since 1970). */
struct TaggedPreset
{
    std::string name;
    std::string path;
    std::uint64_t date_added = 0;
};

struct Tag
{
    std::int32_t version = 0;
    std::int32_t idx = 0;
    std::string name;
    std::string display_name;
    std::string color;
    bool show_in_menu = false;
    std::vector<TaggedPreset> presets;
};

void ReadRecord(const nlohmann::json& document, Tag& tag);
nlohmann::json WriteRecord(const Tag& tag);
} // namespace JsonData

/** The key texts of the tag and playlist files. */
namespace JsonKeys
{
inline constexpr const char* kVersion = "version";
inline constexpr const char* kIdx = "idx";
inline constexpr const char* kName = "name";
inline constexpr const char* kDisplayName = "display_name";
inline constexpr const char* kColor = "color";
inline constexpr const char* kShowInMenu = "show_in_menu";
inline constexpr const char* kPresets = "presets";
inline constexpr const char* kPath = "path";
inline constexpr const char* kDateAdded = "date_added";
inline constexpr const char* kUuid = "uuid";
inline constexpr const char* kInstrument = "instrument";
inline constexpr const char* kSongs = "songs";
} // namespace JsonKeys

/** The seven built-in tags in their menu order. */
const std::array<JsonData::Tag, 7>& DefaultTags();

/** One tag's file, opened for one change. */
class TagFile : public JsonFile<JsonData::Tag>
{
public:
    /** Reads the tag's file and brings its Tags_V2 row in line; CException for a name that is
        not a built-in tag. */
    TagFile(const std::string& tagName, IBrowserCore* controller);

    /** "<presets>/Shared/Tags/<name>.json". */
    static std::string PathOf(const std::string& presetsFolder, const std::string& tagName);

    /** Mirrors the presets into the database, then writes the file. */
    void Save(bool syncDatabase) override;
    /** Drops the entries whose file is gone and rewrites the tag's Preset_Tags_V2 rows in one
        transaction; false (rolled back) when the rows cannot be written. */
    bool SyncDatabase() override;

    /** Adds a preset by its full path (once); the first preset shows a hidden tag. */
    void AddPreset(const std::string& presetPath);
    void RemovePreset(const std::string& presetPath);
    /** Entries stored under the old full path take the new one. */
    void MovePreset(const std::string& oldPath, const std::string& newPath);
    bool HasStoredPath(const std::string& storedPath) const;

    const std::string& GetKey() const { return mKey; }

private:
    void Init();
    void CheckPresets(std::vector<std::string>& presetKeys);
    std::string RelativePath(const std::string& presetPath) const;

    std::string mKey;
};
} // namespace Quilvane::JuceQuilvaneLib
