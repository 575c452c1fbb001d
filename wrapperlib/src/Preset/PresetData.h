#pragma once
// A preset as the wrapper keeps it: its parameter values by name, its data
// and text entries, its identity and, for multi presets, the identities of
// its parts. Presets and the host's state chunk are stored as boost text
// archives of this record (PresetArchive.h).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** A preset's identity (also the identity of a part of a multi preset). */
struct PresetDataId
{
    PresetDataId() = default;
    PresetDataId(std::string name, std::string bank, std::string type, std::string other, std::int32_t number);

    std::string mName;
    std::string mBank;
    std::string mType;
    std::string mOther;
    std::int32_t mNumber = 0;
    /** Placeholder texts of a blank identity. */
    std::string mAuthor = "Unknown";
    std::string mCategory = "Custom";
    std::int32_t mInstrumentIndex = 0;
    /** Version text of the instrument that saved the preset. */
    std::string mVersion;
    std::int32_t mVariationIndex = -1;
    bool mLiked = false;

    // Kept in memory only, never archived.
    /** The record was read from a host state chunk. */
    bool mFromState = false;
    /** The version of the state the record was read over. */
    std::string mSourceVersion;
    /** Load progress marker of the preset loader. */
    std::uint16_t mLoadMarker = 0;

    bool operator==(const PresetDataId& other) const;
    bool operator!=(const PresetDataId& other) const { return !(*this == other); }
};

/** A preset's content: values by name, data by name, texts, its identity and its parts. */
struct PresetData
{
    PresetDataId mId;
    std::map<std::string, float> mValues;
    std::map<std::string, std::string> mData;
    /** Key-ordered texts; the host state keeps its reserved entries here. */
    std::map<std::string, std::string> mTexts;
    /** One identity per part of a multi preset. */
    std::vector<PresetDataId> mParts;
    /** The parts of each part. */
    std::vector<std::vector<PresetDataId>> mSubParts;

    bool operator==(const PresetData& other) const;
    bool operator!=(const PresetData& other) const { return !(*this == other); }

    /** Erases the names from the value, data and text maps; true when one was there. */
    static bool RemoveParameters(PresetData& record, const std::vector<std::string>& names);
    /** The catalog indexes of the record: its own, then one per part. */
    static std::vector<std::int32_t> GetInstrumentIndexes(const PresetData& record);
    /** Brings a freshly read record up to date (category renames, the version-keyed parameter
        migration, nested part lists); always true. The preset layer's conversion tables come
        with that layer: until then a record is left as it was read. */
    static bool ApplyLegacyConversions(PresetData& record);
    /** The user's default preset file: "tmp/defaultpreset" beside the resources folder, the
        suffix (only for effect products, catalog category 9) and ".pref". */
    static std::string GetDefaultPresetPath(const std::string& suffix);
};
} // namespace Quilvane::JuceQuilvaneLib
