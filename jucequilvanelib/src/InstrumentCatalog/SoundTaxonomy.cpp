#include "InstrumentCatalog/SoundTaxonomy.h"

#include "InstrumentCatalog/InstrumentCatalog.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib::SoundTaxonomy
{
namespace
{
bool Contains(const std::vector<std::string>& words, const std::string& word)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}
} // namespace

const WordTable& InstrumentTypes()
{
    static const WordTable types{
        {"Bass", {"Bass Line", "Hard Bass", "Plucked Bass", "Soft Bass", "Sub Bass"}},
        {"Brass & Winds",
         {"Brass Acoustic", "Brass Hybrid", "Brass Synth", "Winds Acoustic", "Winds Hybrid", "Winds Synth"}},
        {"Custom", {}},
        {"Drums",
         {"Clap", "Cowbell", "Cymbal", "High Hat", "Kick", "Drum Kit", "Snare", "Tom", "Percussion", "Creative Drums",
          "Drum Loop"}},
        {"Electric Piano", {"Clavinet", "Classic EP", "Creative EP", "Digital Piano"}},
        {"Keys",
         {"Classic Synth Keys", "Lofi Keys", "Evolving Keys", "Percussive Keys", "Plucked Keys", "Bells", "Mallets"}},
        {"Lead",
         {"Solo Lead", "Poly Lead", "Big Lead", "Hard Lead", "Soft Lead", "Percussive Lead", "Plucked Lead",
          "Dirty Lead", "Synced Lead"}},
        {"Organ", {"Combo Organ", "Synth Organ", "Tonewheel Organ", "Pipe Organ"}},
        {"Pad", {"Choir", "Atmosphere", "Classic Synth Pad", "Evolving Pad", "Bright Pad", "Strings Pad"}},
        {"Piano", {"Acoustic Grand", "Acoustic Upright", "Hybrid", "Percussive"}},
        {"Sequence", {"Arpeggio", "Rhythmic Sequence", "Noise Sequence", "Melodic Sequence"}},
        {"Sound Effects",
         {"Ambient SFX", "Nature Sounds", "Soundtrack", "Noise", "Creative SFX", "Machines", "Hit", "Sweeps", "Drone"}},
        {"Strings", {"Bowed Strings", "Plucked Strings", "String Ensemble", "Guitar"}},
        {"Template", {}},
        {"Vocal", {"Real Choir", "Synth Choir", "Vocoder"}},
    };
    return types;
}

const WordTable& EffectTypes()
{
    static const WordTable types{
        {"Custom", {}},
        {"Delay",
         {"Analog Delay", "Creative Delay", "Digital Delay", "Doubler", "Looper", "M/S Delay", "Modulated Delay",
          "Multi-tap Delay", "Ping-Pong Delay", "Slap Delay", "Tape Delay"}},
        {"Distortion",
         {"Bass Amp", "Bitcrusher", "Cabinet & Speaker", "Feedback", "Fuzz", "Guitar Amp", "Multiband Distortion",
          "Overdrive", "Preamp", "Saturation", "Tube Distortion", "Waveshaper"}},
        {"Dynamics",
         {"Clipper", "Compressor", "De-Esser", "Ducker", "Expander", "Gate", "Glue Comp", "Limiter", "Multiband Comp",
          "Levelling", "Transient Shaper", "Wobble"}},
        {"EQ",
         {"Classic EQ", "Dynamic EQ", "Graphical EQ", "Loudness Curve", "M/S EQ", "Resonant EQ", "Telephone FX", "Tilt",
          "Vocal Presence"}},
        {"Experimental", {"Glitches", "Sci-Fi"}},
        {"FX Chain", {"Bus Processing", "Channel Strip", "Mastering", "Mixing", "Multi FX"}},
        {"Filter",
         {"Bandpass", "Comb Filter", "Envelope Filter", "Formant", "High pass", "Low pass", "Modulated Filter",
          "Multimode Filter", "Notch Filter", "Sequenced Filter", "Static Filter", "Wah FX"}},
        {"Modulation",
         {"Chorus", "Flanger", "Rotator", "Panner", "Phaser", "Ring Mod", "Sequenced Modulation", "Tremolo", "Vibrato",
          "Frequency Shifter"}},
        {"Other",
         {"Enhancer", "Exciter", "Imaging", "Mechanical", "Phase Shifter", "Spectral FX", "Sub Bass", "Surround",
          "Tape", "Template", "Time Stretch", "Vinyl"}},
        {"Pitch",
         {"Arpeggiator", "Pitch Shifter", "Doubler", "Granular", "Harmonizer", "MicroShift", "Pitch Correction",
          "Octaver", "Unison/Spread", "Vocoder", "Tape Stop"}},
        {"Reverb",
         {"Ambience Reverb", "Chamber", "Church Reverb", "Early Reflections", "FX Reverb", "Gated Reverb", "Hall",
          "IR Reverb", "Non Linear", "Plate", "Reverse Reverb", "Room", "Spring", "Studio Reverb"}},
        {"Rhythmic", {"Gated Rhythm", "Stutter", "Beat Repeat", "Groove & Swing", "Sequenced"}},
        {"Stereo", {"Enhancer", "Modulated Stereo"}},
        {"Template", {}},
        {"Texture", {"Crackles", "Ambiance", "Slow Movement", "Reverse"}},
        {"Transition", {"Sweeps", "Risers"}},
        {"Utilities",
         {"Audio Repair", "Dithering", "Gain", "Metering", "Noise Reduction", "Signal Generator", "Tuner", "Modulator",
          "Phase Correction"}},
    };
    return types;
}

const std::vector<std::string>& InstrumentTypeOrder()
{
    static const std::vector<std::string> order{
        "Bass",          "Keys",  "Lead",     "Pad",   "Piano",         "Electric Piano", "Organ",   "Strings",
        "Brass & Winds", "Drums", "Sequence", "Vocal", "Sound Effects", "Custom",         "Template"};
    return order;
}

const WordTable& InstrumentDescriptors()
{
    // " Ad Libs" begins with a blank: stored presets carry it so.
    static const WordTable descriptors{
        {"Characteristics",
         {"Acoustic",    "Additive",  " Ad Libs",     "Amp",           "Analog",    "Arpeggiated", "Chord",  "Delay",
          "Digital",     "Distorted", "Dry",          "Ensemble",      "Evolving",  "Filtered",    "FM",     "Gated",
          "Glide",       "Glitch",    "Granular",     "Hoover",        "Hybrid",    "Layered",     "Leslie", "Long",
          "Multi/Split", "Natural",   "Noise",        "Phrases",       "Processed", "Random",      "Reese",  "Reverb",
          "Reversed",    "Rise",      "Sample-based", "Sequence/Loop", "Short",     "Slow Attack", "Solo",   "Stab",
          "Synced",      "Synth",     "Transient",    "Tribute",       "Vibrato",   "Wah"}},
        {"Genres",
         {"60s",         "70s",         "80s",        "90s",         "Ambient",      "Bass Music",  "Berlin",
          "Breakbeat",   "Chiptune",    "Cinematic",  "Classical",   "Disco",        "Detroit",     "Downtempo",
          "Drum & Bass", "Dub/Reggae",  "Dubstep",    "Electro",     "Experimental", "Footwork",    "Funk",
          "Fusion",      "Future Bass", "Game Audio", "Grime",       "Hard Techno",  "Heavy Metal", "Hip Hop/Trap",
          "House",       "IDM",         "Industrial", "Indie Dance", "Jazz/Blues",   "Jungle",      "Latin",
          "Lofi",        "Minimal",     "Modern",     "Pop",         "Psytrance",    "Reggaeton",   "Rock",
          "Soundtrack",  "Soul/R&B",    "Synthwave",  "Techno",      "Trance",       "Trip Hop",    "Tropical House",
          "UK Garage",   "World"}},
        {"Styles", {"Acid", "Airy",  "Atmospheric", "Bizarre", "Bright",     "Classic", "Clean",  "Complex", "Dark",
                    "Deep", "Dirty", "Funky",       "Hard",    "Harsh",      "Huge",    "Mellow", "Melodic", "Punchy",
                    "Sad",  "Sharp", "Simple",      "Soft",    "Soundscape", "Thin",    "Warm"}},
    };
    return descriptors;
}

const WordTable& EffectDescriptors()
{
    static const WordTable descriptors{
        {"Characteristics",
         {"Acoustic",      "Bass",         "Digital",      "Distorted",  "Drums",       "Envelope Follower",
          "Evolving",      "Feedback",     "Filtered",     "Gated",      "Guitar",      "Keys",
          "LFO",           "Long Release", "Mechanical",   "Mono",       "Noise",       "Orchestral",
          "Parallel",      "Piano",        "Plucks",       "Random",     "Resonant",    "Reverse",
          "Rhythmic",      "Rotating",     "Sequenced",    "Short Tail", "Side Chain",  "Solid State",
          "Sound Effects", "Synth",        "Tempo-Synced", "Threshold",  "Transformer", "Transient",
          "Triggered",     "Tube",         "Vocals"}},
        {"Genres",
         {"60s",         "70s",          "80s",           "90s",        "Ambient",      "Bass Music",  "Berlin",
          "Breakbeat",   "Chiptune",     "Cinematic",     "Classical",  "Detroit",      "Disco",       "Downtempo",
          "Drum & Bass", "Dub / Reggae", "Dubstep",       "Electro",    "Experimental", "Footwork",    "Funk",
          "Fusion",      "Future Bass",  "Game Audio",    "Grime",      "Hard Techno",  "Heavy Metal", "Hip Hop / Trap",
          "House",       "IDM",          "Indie Dance",   "Industrial", "Jazz / Blues", "Jungle",      "Lofi",
          "Minimal",     "Modern",       "Neo-Classical", "Pop",        "Psytrance",    "Reggaeton",   "Rock",
          "Soul / R&B",  "Soundtrack",   "Synthwave",     "Techno",     "Trance",       "Trip Hop",    "Tropical House",
          "UK Garage",   "World"}},
        {"Styles",
         {"Airy",   "Atmospheric", "Bizarre",  "Bright", "Chaotic", "Dark",   "Dusty",    "Fast",     "Glitchy",
          "Harsh",  "Hissy",       "Hypnotic", "Loud",   "Lush",    "Mellow", "Metallic", "Piercing", "Pulsating",
          "Sci-Fi", "Shimmer",     "Slammed",  "Slow",   "Subtle",  "Thick",  "Thin",     "Warm",     "Wide"}},
    };
    return descriptors;
}

SoundFamily FamilyOf(std::uint32_t catalogIndex)
{
    return InstrumentCatalog::IsEffect(catalogIndex) ? SoundFamily::Effect : SoundFamily::Instrument;
}

SoundFamily ProductFamily()
{
    return FamilyOf(InstrumentCatalog::kProductIndex);
}

const WordTable& GetTypeTable(SoundFamily family)
{
    return family == SoundFamily::Effect ? EffectTypes() : InstrumentTypes();
}

const WordTable& GetDescriptorTable(SoundFamily family)
{
    return family == SoundFamily::Effect ? EffectDescriptors() : InstrumentDescriptors();
}

std::vector<std::string> GetTypeNames(SoundFamily family)
{
    std::vector<std::string> names;
    for (const auto& entry : GetTypeTable(family))
        names.push_back(entry.first);
    return names;
}

std::vector<std::string> GetSubtypes(SoundFamily family, const std::string& type)
{
    const WordTable& table = GetTypeTable(family);
    const auto found = table.find(type);
    return found != table.end() ? found->second : std::vector<std::string>();
}

std::optional<std::string> FindTypeOfSubtype(std::uint32_t catalogIndex, const std::string& subtype)
{
    for (const auto& [type, subtypes] : GetTypeTable(FamilyOf(catalogIndex)))
        if (Contains(subtypes, subtype))
            return type;
    return std::nullopt;
}

std::vector<std::string> SortTypesForDisplay(const std::vector<std::string>& types)
{
    std::vector<std::string> sorted;
    for (const std::string& type : InstrumentTypeOrder())
        if (Contains(types, type))
            sorted.push_back(type);
    return sorted;
}

std::string GetDescriptorGroup(SoundFamily family, const std::string& value)
{
    for (const auto& [group, values] : GetDescriptorTable(family))
        if (Contains(values, value))
            return group;
    return "Characteristics";
}

WordTable KeepAllowedDescriptors(SoundFamily family, WordTable descriptors)
{
    const WordTable& allowed = GetDescriptorTable(family);
    for (auto& [group, values] : descriptors)
    {
        const auto known = allowed.find(group);
        if (known == allowed.end())
            continue;
        values.erase(std::remove_if(values.begin(), values.end(),
                                    [&](const std::string& value) { return !Contains(known->second, value); }),
                     values.end());
    }
    return descriptors;
}
} // namespace Quilvane::JuceQuilvaneLib::SoundTaxonomy
