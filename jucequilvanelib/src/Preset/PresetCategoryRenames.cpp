// Bringing an identity saved before the current sound taxonomy up to date:
// type and subtype derived from the instrument or from the old type and
// characteristics, old words replaced by current ones, and the flat list of
// old characteristics filed under the taxonomy's characteristic keys.

#include "Preset/PresetData.h"

#include "InstrumentCatalog/CatalogVariations.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "InstrumentCatalog/LegacyTaxonomy.h"
#include "InstrumentCatalog/SoundTaxonomy.h"

#include "LogLocation.h"

#include <algorithm>
#include <cctype>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kTag = "ApplyCategoryRenames";
/** The key under which a characteristic no taxonomy key allows is filed. */
constexpr const char* kCharacteristicsKey = "Characteristics";

struct TypeAndSubtype
{
    const char* type;
    const char* subtype;
};

template <class T>
bool Contains(const std::vector<T>& list, const T& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

bool IsEffect(std::int32_t instrumentIndex)
{
    return instrumentIndex >= 0 && InstrumentCatalog::IsEffect(static_cast<std::uint32_t>(instrumentIndex));
}

SoundFamily FamilyOf(std::int32_t instrumentIndex)
{
    return IsEffect(instrumentIndex) ? SoundFamily::Effect : SoundFamily::Instrument;
}

/** The piano subtype of a variation: from the variation's name, when the instrument has
    variations and the identity names one inside them. */
std::string PianoSubtype(const PresetDataId& id)
{
    const auto& table = InstrumentVariationTable();
    const auto variations = table.find(static_cast<std::uint32_t>(id.instrumentIndex));
    if (variations == table.end() || id.variationIndex == -1)
        return {};
    const std::vector<std::string>& names = variations->second.names;
    if (id.variationIndex < 0 || static_cast<std::size_t>(id.variationIndex) >= names.size())
    {
        // A stored index the instrument does not have (a preset of a later version, or a
        // damaged one) counts as no variation.
        QUILVANE_LOG_AT("preset", CLog::kWarning, kTag, "Variation index ", id.variationIndex,
                        " is outside the variations of instrument ", id.instrumentIndex, " for preset ", id.name);
        return {};
    }
    const std::string& variation = names[static_cast<std::size_t>(id.variationIndex)];
    if (variation == "Piano Upright")
        return "Acoustic Upright";
    if (variation == "Piano Grand")
        return "Acoustic Grand";
    return {};
}

/** The instruments whose type and subtype they fix themselves. */
const std::map<std::int32_t, TypeAndSubtype>& InstrumentTypes()
{
    static const std::map<std::int32_t, TypeAndSubtype> instruments{
        {9, {"Electric Piano", "Classic EP"}}, {17, {"Electric Piano", "Classic EP"}},
        {11, {"Organ", "Combo Organ"}},        {14, {"Organ", "Combo Organ"}},
        {18, {"Organ", "Tonewheel Organ"}},    {38, {"Organ", "Tonewheel Organ"}},
        {23, {"Electric Piano", "Clavinet"}},
    };
    return instruments;
}

/** The effects whose type and subtype they fix themselves. */
const std::map<std::int32_t, TypeAndSubtype>& EffectTypes()
{
    static const std::map<std::int32_t, TypeAndSubtype> effects{
        {24, {"Filter", "Sequenced Filter"}},
        {31, {"Filter", "Sequenced Filter"}},
        {32, {"Filter", "Sequenced Filter"}},
        {29, {"EQ", "Classic EQ"}},
        {30, {"EQ", "Classic EQ"}},
        {33, {"EQ", "Classic EQ"}},
        {40, {"Dynamics", "Compressor"}},
        {41, {"Dynamics", "Compressor"}},
        {42, {"Dynamics", "Compressor"}},
        {43, {"Reverb", "Room"}},
        {44, {"Delay", "Tape Delay"}},
        {45, {"Delay", "Digital Delay"}},
        {46, {"Delay", "Analog Delay"}},
        {47, {"Reverb", "Spring"}},
        {49, {"Reverb", "Plate"}},
        {54, {"Modulation", "Chorus"}},
        {61, {"Modulation", "Chorus"}},
        {55, {"Modulation", "Flanger"}},
        {56, {"Modulation", "Phaser"}},
    };
    return effects;
}

const std::vector<std::int32_t>& KeptBrassSubtypes()
{
    static const std::vector<std::int32_t> kept{22, 26, 35, 53, 69, 71, 77, 78, 82, 84};
    return kept;
}

// The tables are made as the library loads: a preset loader's thread reads them, and a process
// that exits while it loads stops it (an exit handler registered when it starts) before they
// are destroyed.
[[maybe_unused]] const bool kRenameTablesMadeAtLoad = (InstrumentTypes(), EffectTypes(), KeptBrassSubtypes(), true);

/** Type and subtype fixed by the instrument itself; true when the instrument has them. */
bool DeriveFromInstrument(PresetDataId& id)
{
    const std::map<std::int32_t, TypeAndSubtype>& instruments = InstrumentTypes();
    const std::map<std::int32_t, TypeAndSubtype>& effects = EffectTypes();
    if (id.instrumentIndex == 16 || id.instrumentIndex == 28)
    {
        id.type = "Piano";
        id.subtype = PianoSubtype(id);
        return true;
    }
    // The instrument rows first, whatever their category; the effect rows only for effects.
    auto found = instruments.find(id.instrumentIndex);
    if (found == instruments.end())
    {
        if (!IsEffect(id.instrumentIndex))
            return false;
        found = effects.find(id.instrumentIndex);
        if (found == effects.end())
            return false;
    }
    id.type = found->second.type;
    id.subtype = found->second.subtype;
    return true;
}

/** Type and subtype from the old type and characteristics of an instrument preset. */
void DeriveFromLegacyType(PresetDataId& id)
{
    const std::string& old = id.legacyType;
    const std::vector<std::string>& characteristics = id.legacyCharacteristics;
    const auto fromTable = [&]() {
        return LegacyTaxonomy::FindSubtypeFromCharacteristics(old, characteristics).value_or(std::string());
    };
    if (old == "Bass" || old == "Lead" || old == "Pad" || old == "Strings")
    {
        id.subtype = fromTable();
    }
    else if (old == "Brass")
    {
        id.type = "Brass & Winds";
        id.subtype = "Synth Brass";
    }
    else if (old == "Keys")
    {
        id.subtype = Contains(characteristics, std::string("Funky")) ? "Plucked Keys" : "Classic Synth Keys";
    }
    else if (old == "Organ")
    {
        id.subtype = "Synth Organ";
    }
    else if (old == "Sequence")
    {
        std::string lower = id.name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower.find("arp") != std::string::npos)
            id.subtype = "Arpeggio";
        else if (Contains(characteristics, std::string("Noise")))
            id.subtype = "Noise Sequence";
    }
    else if (old == "SFX")
    {
        id.type = "Sound Effects";
        id.subtype = fromTable();
    }
}

void DeriveTypeAndSubtype(PresetDataId& id)
{
    if (!DeriveFromInstrument(id) && !IsEffect(id.instrumentIndex) && !id.legacyCharacteristics.empty())
        DeriveFromLegacyType(id);
    // A type the taxonomy does not know (nor as an old type) is really a subtype.
    const SoundTaxonomy::WordTable& types = SoundTaxonomy::GetTypeTable(FamilyOf(id.instrumentIndex));
    if (id.type != id.legacyType && types.count(id.type) == 0 && LegacyTaxonomy::TypeRenames().count(id.type) == 0)
    {
        id.subtype = id.type;
        id.type = id.legacyCategory;
    }
}

bool KeepsItsBrassSubtype(std::int32_t instrumentIndex)
{
    return instrumentIndex >= 86 || Contains(KeptBrassSubtypes(), instrumentIndex);
}

void RenameFactoryWords(PresetDataId& id)
{
    const auto& subtypeRenames = LegacyTaxonomy::SubtypeRenames();
    if (const auto ofType = subtypeRenames.find(id.type); ofType != subtypeRenames.end())
    {
        if (const auto renamed = ofType->second.find(id.subtype); renamed != ofType->second.end())
        {
            const std::string& current = renamed->second;
            if (id.type != "Brass & Winds" || KeepsItsBrassSubtype(id.instrumentIndex))
                id.subtype = current;
            else
                id.subtype = current.find("Brass") != std::string::npos ? "Brass Synth" : "Winds Synth";
        }
    }
    std::vector<std::string> characteristics;
    for (const std::string& old : id.legacyCharacteristics)
        if (std::optional<std::string> current = LegacyTaxonomy::RenameDescriptor(old))
            characteristics.push_back(std::move(*current));
    std::sort(characteristics.begin(), characteristics.end());
    characteristics.erase(std::unique(characteristics.begin(), characteristics.end()), characteristics.end());
    id.legacyCharacteristics = std::move(characteristics);
    if (id.subtype == "Ambient Pad")
        id.subtype = Contains(id.legacyCharacteristics, std::string("Soundtrack")) ? "Atmosphere" : "Classic Synth Pad";
}
} // namespace

void AddCharacteristicToMap(std::map<std::string, std::vector<std::string>>& map, const std::string& key,
                            const std::string& value)
{
    map[key].push_back(value);
}

void PresetDataId::ApplyCategoryRenames()
{
    if (type.empty())
        type = legacyType;
    if (subtype.empty() && name != "Default")
        DeriveTypeAndSubtype(*this);
    type = LegacyTaxonomy::RenameType(type);
    if (isFactory)
        RenameFactoryWords(*this);
    if (characteristics.empty())
    {
        const SoundFamily family = FamilyOf(instrumentIndex);
        for (const std::string& characteristic : legacyCharacteristics)
            AddCharacteristicToMap(characteristics, SoundTaxonomy::GetDescriptorGroup(family, characteristic),
                                   characteristic);
    }
    if (isFactory && !IsEffect(instrumentIndex))
    {
        const auto filed = characteristics.find(kCharacteristicsKey);
        if (filed == characteristics.end())
            return;
        std::vector<std::string>& list = filed->second;
        if (const auto pack = std::find(list.begin(), list.end(), "Rivavar Ivurevi"); pack != list.end())
            list.erase(pack);
        if (const auto release = std::find(list.begin(), list.end(), "Long Release"); release != list.end())
            *release = "Long";
    }
}
} // namespace Quilvane::JuceQuilvaneLib
