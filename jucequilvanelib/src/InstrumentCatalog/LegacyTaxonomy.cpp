#include "InstrumentCatalog/LegacyTaxonomy.h"

namespace Quilvane::JuceQuilvaneLib::LegacyTaxonomy
{
namespace
{
/** The value of a key, or the key itself when the map does not hold it. */
std::string Renamed(const WordMap& renames, const std::string& word)
{
    const auto found = renames.find(word);
    return found != renames.end() ? found->second : word;
}
} // namespace

const WordMap& TypeRenames()
{
    static const WordMap renames{
        {"Brass", "Brass & Winds"}, {"Guitar", "Keys"},       {"Percussion", "Drums"},
        {"Percussive", "Drums"},    {"SFX", "Sound Effects"}, {"Synth Lead", "Lead"},
    };
    return renames;
}

const WordMapByKey& SubtypeRenames()
{
    static const WordMapByKey renames{
        {"Brass & Winds",
         {{"Creative Brass", "Brass Hybrid"},
          {"Orchestral Brass", "Brass Acoustic"},
          {"Synth Brass", "Brass Synth"},
          {"Wind Ensemble", "Winds Hybrid"},
          {"Woodwind", "Winds Acoustic"}}},
        {"Piano",
         {{"Cinematic Piano", "Hybrid"},
          {"Creative Piano", "Hybrid"},
          {"Grand Piano", "Acoustic Grand"},
          {"Upright Piano", "Acoustic Upright"}}},
    };
    return renames;
}

const WordMap& DescriptorRenames()
{
    static const WordMap renames{
        {"Aggressive", ""},  {"Arpeggio", ""}, {"Hip Hop / Trap", "Hip Hop/Trap"}, {"Initial", ""},
        {"Kick", ""},        {"Long", ""},     {"Overdrive", "Distorted"},         {"Phase", ""},
        {"Pop/Rock", "Pop"}, {"Quiet", ""},    {"Sequence", "Sequence/Loop"},      {"Soundscapes", "Soundscape"},
        {"Synth Choir", ""}, {"Woodwind", ""},
    };
    return renames;
}

const WordMapByKey& SubtypeFromCharacteristic()
{
    // "Digital Bass" and "Ambient Pad" are no current subtypes: the conversion replaces
    // "Ambient Pad" in factory presets and validation reports what stays.
    static const WordMapByKey subtypes{
        {"Bass",
         {{"Aggressive", "Hard Bass"},
          {"Dark", "Sub Bass"},
          {"Digital", "Digital Bass"},
          {"Hard", "Hard Bass"},
          {"Quiet", "Sub Bass"},
          {"Short", "Plucked Bass"}}},
        {"Lead",
         {{"Aggressive", "Hard Lead"},
          {"Ambient", "Soft Lead"},
          {"Dark", "Soft Lead"},
          {"Ensemble", "Poly Lead"},
          {"Funky", "Solo Lead"},
          {"Hard", "Hard Lead"},
          {"Quiet", "Soft Lead"},
          {"Short", "Plucked Lead"},
          {"Simple", "Solo Lead"},
          {"Soft", "Soft Lead"}}},
        {"Pad",
         {{"Acid", "Bright Pad"},
          {"Aggressive", "Bright Pad"},
          {"Ambient", "Ambient Pad"},
          {"Bizarre", "Evolving Pad"},
          {"Bright", "Bright Pad"},
          {"Complex", "Evolving Pad"},
          {"Dark", "Ambient Pad"},
          {"Digital", "Bright Pad"},
          {"Hard", "Bright Pad"},
          {"Long", "Ambient Pad"},
          {"Quiet", "Ambient Pad"},
          {"Simple", "Ambient Pad"},
          {"Soft", "Ambient Pad"},
          {"Soundtrack", "Evolving Pad"}}},
        {"SFX", {{"Ambient", "Ambient SFX"}, {"Noise", "Noise"}, {"Soundtrack", "Soundtrack"}}},
        {"Strings", {{"Ensemble", "String Ensemble"}, {"Long", "Bowed Strings"}, {"Short", "Plucked Strings"}}},
    };
    return subtypes;
}

std::string RenameType(const std::string& type)
{
    return Renamed(TypeRenames(), type);
}

std::string RenameSubtype(const std::string& type, const std::string& subtype)
{
    const auto table = SubtypeRenames().find(type);
    return table != SubtypeRenames().end() ? Renamed(table->second, subtype) : subtype;
}

std::optional<std::string> RenameDescriptor(const std::string& descriptor)
{
    const auto found = DescriptorRenames().find(descriptor);
    if (found == DescriptorRenames().end())
        return descriptor;
    if (found->second.empty())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> FindSubtypeFromCharacteristics(const std::string& oldType,
                                                          const std::vector<std::string>& characteristics)
{
    const auto table = SubtypeFromCharacteristic().find(oldType);
    if (table == SubtypeFromCharacteristic().end())
        return std::nullopt;
    for (const std::string& characteristic : characteristics)
    {
        const auto found = table->second.find(characteristic);
        if (found != table->second.end())
            return found->second;
    }
    return std::nullopt;
}
} // namespace Quilvane::JuceQuilvaneLib::LegacyTaxonomy
