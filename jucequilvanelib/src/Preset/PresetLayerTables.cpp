#include "Preset/PresetLayerTables.h"

namespace Quilvane::JuceQuilvaneLib
{
const std::array<std::string, static_cast<std::size_t>(PresetIdOptionalKey::Count)>& PresetIdOptionalKeys()
{
    // In the order of PresetIdOptionalKey.
    static const std::array<std::string, static_cast<std::size_t>(PresetIdOptionalKey::Count)> keys{
        "SampleDuration",
        "Tags",
        "PlaylistPreset",
        "OriginalPackName",
        "OriginalPresetName",
        "OriginalFactory",
        "InstrumentPart1",
        "InstrumentPart2",
        "InstrumentPart1VariationIdx",
        "InstrumentPart2VariationIdx",
        "InstVersionPart1",
        "InstVersionPart2",
        "PwVersionFirst",
        "PwVersionLast",
        "Artist",
        "Type",
        "Subtype",
        "Characteristics",
        "HardwareVersion",
        "IsInitPreset"};
    return keys;
}

const std::string& OptionalKey(PresetIdOptionalKey key)
{
    return PresetIdOptionalKeys()[static_cast<std::size_t>(key)];
}

const PresetIdListSeparators& PresetIdListSeparatorTexts()
{
    static const PresetIdListSeparators separators{";", ",", "|"};
    return separators;
}

const std::set<std::string>& AcceptedSoundDesigners()
{
    // data/sound_designers.txt
    static const std::set<std::string> names{
#include "AcceptedSoundDesigners.inc"
    };
    return names;
}

const std::set<std::string>& AcceptedTributeArtists()
{
    // data/tribute_artists.txt
    static const std::set<std::string> names{
#include "AcceptedTributeArtists.inc"
    };
    return names;
}

const std::set<std::string>& AcceptedPackNames26()
{
    static const std::set<std::string> names{
        "ANALOG",   "BELLS",     "CYMBALS1", "DRUMS2",   "EFFECTS3",  "GUITARS2", "HUMANS2",  "LOSTRING",
        "MODE1",    "PIANO",     "STRINGS3", "ANIMALS",  "BRASS1",    "CYMBALS2", "EFFECTS1", "EFFECTS4",
        "HISTRING", "KEYBOARD1", "MACHINES", "PERCUSN1", "REEDS1",    "WIND",     "BASS",     "BRASS2",
        "DRUMS1",   "EFFECTS2",  "GUITARS1", "HUMANS1",  "KEYBOARD2", "MALLETS",  "PERCUSN2", "REEDS2"};
    return names;
}

const std::set<std::string>& AcceptedPackNames22()
{
    static const std::set<std::string> names{"Chromaly 2.0", "Chromaly 3.0", "Chromaly 3.5", "Chromaly 4.0",
                                             "Chromaly 5.0"};
    return names;
}

const std::set<std::string>& AcceptedPackNames66()
{
    static const std::set<std::string> names{"Mirafon 2.0"};
    return names;
}

const std::map<std::string, int>& PresetLoaderModes()
{
    static const std::map<std::string, int> modes{{"single", 0}, {"multi", 1}, {"all", 2}};
    return modes;
}

int PresetLoaderModeOf(const std::string* attribute)
{
    constexpr int kAll = 2;
    if (attribute == nullptr)
        return kAll;
    const auto found = PresetLoaderModes().find(*attribute);
    return found == PresetLoaderModes().end() ? kAll : found->second;
}
} // namespace Quilvane::JuceQuilvaneLib
