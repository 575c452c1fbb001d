#pragma once
// The information of one or several selected presets as the information panel
// shows and edits it: a field shared by all of them holds its value, a field
// on which they differ is empty with its "mixed" bit set.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IPresetRowWrites;
class PresetBrowserModel;

/** The field numbers of PresetBrowserModel::MergeInfoField. */
enum PresetInfoField : std::int32_t
{
    kInfoName = 0,
    kInfoTypeKey = 1,
    kInfoTypeName = 2,
    kInfoSubtypeKey = 3,
    kInfoSubtypeName = 4,
    kInfoPackKey = 5,
    kInfoPackName = 6,
    kInfoSoundDesigner = 7,
    kInfoArtist = 8,
    kInfoInstrumentKey = 9,
    kInfoFavourite = 10,
    kInfoFilePath = 11,
    kInfoComment = 12,
};

struct PresetInfoRecord
{
    std::string name;
    /** The Preset_Id keys of the presets described, in decimal. */
    std::vector<std::string> keys;
    /** Characteristic-type name to characteristic names. */
    std::map<std::string, std::vector<std::string>> characteristics;
    std::string comment;
    std::string packName;
    std::string packKey;
    /** The variation chosen in the panel; empty when unchanged. */
    std::string variationKey;
    /** The instrument catalog index. */
    std::string instrumentKey;
    std::string soundDesigner;
    std::string artist;
    std::string typeKey;
    std::string typeName;
    std::string subtypeKey;
    std::string subtypeName;
    /** "1" liked, "0" not. */
    std::string favourite;
    std::string filePath;
    bool factory = false;
    bool hidden = false;
    /** The user removed the artist in the panel. */
    bool artistCleared = false;
    /** Bit n: the described presets differ in field n. */
    std::uint64_t mixed = 0;
    /** Receives merges of field numbers beyond the known ones. */
    std::string spare;

    bool IsMixed(std::int32_t field) const { return field >= 0 && field < 64 && ((mixed >> field) & 1u) != 0; }
};

/** The selection of the information panel: the model whose result rows and database it
    reads, the row writes its characteristics' links go through, and the record of the
    selected presets. */
struct PresetInfoSelection
{
    PresetBrowserModel* model = nullptr;
    IPresetRowWrites* rows = nullptr;
    PresetInfoRecord record;
};
} // namespace Quilvane::JuceQuilvaneLib
