#pragma once
// The preset layer's fixed vocabulary: the characters accepted in names, the
// keys of an identity's optional fields and the separators of its list value,
// the names pack validation accepts, the popup menu's and the loader widgets'
// names, and the preset-folder names the whole program shares. Every table is
// fixed at build time, built on first use and never changed: any thread may
// read it without a lock. Texts compare byte by byte.

#include <array>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace Quilvane::JuceQuilvaneLib
{
// ---- Characters of preset names.
/** The letters, digits and signs a name may always hold. */
inline constexpr std::string_view PresetNameAllowedCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
/** Further signs the lenient name check accepts. */
inline constexpr std::string_view PresetNameExtraCharacters = "+,;:!?=<>#/\\\"";

// ---- Optional fields of a preset identity (PresetDataId::metadata).
enum class PresetIdOptionalKey : std::size_t
{
    SampleDuration,
    Tags,
    PlaylistPreset,
    OriginalPackName,
    OriginalPresetName,
    OriginalFactory,
    InstrumentPart1,
    InstrumentPart2,
    InstrumentPart1VariationIdx,
    InstrumentPart2VariationIdx,
    InstVersionPart1,
    InstVersionPart2,
    PwVersionFirst,
    PwVersionLast,
    Artist,
    Type,
    Subtype,
    Characteristics,
    HardwareVersion,
    IsInitPreset,
    Count
};
/** The keys, indexed by PresetIdOptionalKey. */
const std::array<std::string, static_cast<std::size_t>(PresetIdOptionalKey::Count)>& PresetIdOptionalKeys();
/** The key text of one optional field. */
const std::string& OptionalKey(PresetIdOptionalKey key);

/** The separators of the "Characteristics" text. */
struct PresetIdListSeparators
{
    /** Ends each characteristic entry. */
    std::string entry;
    /** Separates an entry's key from its values. */
    std::string name;
    /** Separates the values of one entry. */
    std::string value;
};
const PresetIdListSeparators& PresetIdListSeparatorTexts();

// ---- Names pack validation accepts.
const std::set<std::string>& AcceptedSoundDesigners();
const std::set<std::string>& AcceptedTributeArtists();
/** Pack names of the single presets of catalog index 26. */
const std::set<std::string>& AcceptedPackNames26();
/** Pack names of the presets of catalog index 22. */
const std::set<std::string>& AcceptedPackNames22();
/** Pack names of the presets of catalog index 66. */
const std::set<std::string>& AcceptedPackNames66();

// ---- Preset popup menu.
struct PresetPopupMenuLabelTexts
{
    std::string_view allPacks = "All Packs";
    std::string_view allPresets = "All Presets";
    std::string_view filter = "Filter";
};
inline constexpr PresetPopupMenuLabelTexts PresetPopupMenuLabels{};

// ---- Preset loader widget.
struct PresetLoaderNameTexts
{
    std::string_view openPopupSignal = "PresetLoader_OpenPopup";
    std::string_view presetNameHoveredSignal = "CurrentPresetNameHovered";
    std::string_view modeAttribute = "mode";
    std::string_view displayPresetNameAttribute = "display-preset-name";
    std::string_view displayMultiChildAttribute = "display-multi-child";
};
inline constexpr PresetLoaderNameTexts PresetLoaderNames{};
/** The loader's "mode" attribute text to its mode number. */
const std::map<std::string, int>& PresetLoaderModes();
/** The loader mode of a "mode" attribute (nullptr: absent); 2 (all) for anything unknown. */
int PresetLoaderModeOf(const std::string* attribute);

// ---- Preset multi loader widget.
struct PresetMultiLoaderNameTexts
{
    std::string_view childrenStateChangedSignal = "Children_State_Changed";
    std::string_view currentGroupPresetNameSignal = "CurrentGroupChanged_PresetName";
    std::string_view currentGroupIdSignal = "CurrentGroupChanged_Id";
    std::string_view singleWasResetSignal = "SingleWasReset";
    std::string_view presetChangedSlot = "presetchanged";
    std::string_view presetModifiedSlot = "presetmodified";
    std::string_view editPreviousGroupSlot = "EditPreviousGroup";
    std::string_view editNextGroupSlot = "EditNextGroup";
    std::string_view setSingleNameSlot = "SetSingleName";
    std::string_view childCountAttribute = "nb-child";
    std::string_view singleTypeAttribute = "single-type";
    std::string_view resetPresetNameAttribute = "reset-preset-name";
};
inline constexpr PresetMultiLoaderNameTexts PresetMultiLoaderNames{};

// ---- Preset-folder names, one definition for the whole program.
inline constexpr std::string_view FactoryFolderName = "Factory";
inline constexpr std::string_view UserFolderName = "User";
inline constexpr std::string_view FactoryEditFolderName = "FactoryEdit";
inline constexpr std::string_view SharedFolderName = "Shared";
inline constexpr std::string_view TagsFolderName = "Tags";
inline constexpr std::string_view PlaylistsFolderName = "Playlists";
inline constexpr std::string_view TmpFolderName = "tmp";
/** Appended to a shown preset name while the preset is modified. */
inline constexpr std::string_view ModifiedPresetMarker = "*";
/** The two preset roots, factory first. */
inline constexpr std::array<std::string_view, 2> FactoryAndUserFolderNames{FactoryFolderName, UserFolderName};
} // namespace Quilvane::JuceQuilvaneLib
