// The factory bank the bundle carries: every preset file's header, identity
// and signature, its completeness (every preset parameter of the contents,
// so that one preset loaded over another leaves nothing of the other), a
// render of each through the command-line host with a held chord (each
// sounds, and no two share a band-energy profile; a new instance sounds like
// the first featured preset and like no other), and the placement in the
// user's presets folder that keeps a user's own file.

#include "SharedRuns.h"
#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/Fft.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "../../tools/vst3host/tests/HostOutput.h"

#include "Content/ContentsDescriptors.h"
#include "InstrumentCatalog/SoundTaxonomy.h"
#include "Params/ParameterDescriptors.h"
#include "Preset/FactoryBankSource.h"
#include "Preset/PresetData.h"
#include "Preset/PresetManager.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using namespace Quilvane;
using testsupport::ShellQuote;
namespace stdfs = std::filesystem;

const std::string kBank = std::string(ORVELLA_BUNDLE) + "/Contents/Resources/presets/Factory";

std::vector<stdfs::path> BankFiles()
{
    std::vector<stdfs::path> files;
    if (stdfs::is_directory(kBank))
        for (const auto& entry : stdfs::recursive_directory_iterator(kBank))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

/** The bank's sources in the source tree (the fixture folder is <root>/orvella/tests/data). */
const std::string kBankSources =
    (stdfs::path(ORVELLA_TEST_DATA_DIR).parent_path().parent_path().parent_path() / "tools/presetbank/bank").string();

/** The bundle's contents as the bank's writer reads them, in a descriptor set of
    their own: the product's instrument (kFactoryBankInstrument) keeps, for the
    rest of the process, whatever contents the first controller of this program
    read into it (the product suite's controllers read a made-up file), and a
    set is filled only once. */
const WrapperLib::ParameterDescriptors& ContentsDescriptors()
{
    constexpr std::uint32_t kOwnInstrument = 960;
    static_assert(kOwnInstrument != WrapperLib::kFactoryBankInstrument);
    static const WrapperLib::ParameterDescriptors& set = WrapperLib::LoadContentsDescriptors(
        std::string(ORVELLA_BUNDLE) + "/Contents/Resources/Orvella.xml", kOwnInstrument);
    return set;
}

template <class Map>
std::set<std::string> Names(const Map& map)
{
    std::set<std::string> names;
    for (const auto& entry : map)
        names.insert(entry.first);
    return names;
}

/** A preset or a state the host saved, read as archive text. */
JuceQuilvaneLib::PresetData ReadArchive(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    JuceQuilvaneLib::PresetData record;
    JuceQuilvaneLib::PresetData::ReadFromArchiveStream(record, in);
    return record;
}

/** The end of the held part of a render of a held chord (RenderHeldChords), in seconds. */
constexpr double kHeldEnd = 2.3;

/** The power spectrum (bins of rate / 4096) of the held part from 1 s to 2.3 s:
    windows of 4096 samples, summed, so that a slowly moving sound (a reverb's
    modulated tank) gives one spectrum whatever its phase at the first note. */
std::vector<double> HeldSpectrum(const std::vector<float>& samples, double rate)
{
    const std::size_t size = 4096;
    // The first window at 1 s (or the last one of a shorter render), then
    // the following ones that end in the held part.
    const std::size_t end = std::min(samples.size(), static_cast<std::size_t>(kHeldEnd * rate));
    std::size_t start = std::min(samples.size() > size ? samples.size() - size : 0, static_cast<std::size_t>(rate));
    std::vector<double> power(size / 2, 0.0);
    std::vector<std::complex<double>> windowed(size);
    do
    {
        for (std::size_t n = 0; n < size; ++n)
        {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(n) / static_cast<double>(size));
            windowed[n] = start + n < samples.size() ? hann * samples[start + n] : 0.0;
        }
        testsupport::Fft(windowed);
        for (std::size_t bin = 1; bin < size / 2; ++bin)
            power[bin] += std::norm(windowed[bin]);
        start += size;
    } while (start + size <= end);
    return power;
}

double BinFrequency(std::size_t bin, std::size_t bins, double rate)
{
    return static_cast<double>(bin) * rate / static_cast<double>(2 * bins);
}

/** The energy in eight octave bands from 55 Hz, as shares of their sum, of
    the held part (HeldSpectrum). */
std::array<double, 8> BandProfile(const std::vector<float>& samples, double rate)
{
    const std::vector<double> power = HeldSpectrum(samples, rate);
    std::array<double, 8> bands{};
    for (std::size_t bin = 1; bin < power.size(); ++bin)
    {
        const int band = static_cast<int>(std::floor(std::log2(BinFrequency(bin, power.size(), rate) / 55.0)));
        if (band >= 0 && band < 8)
            bands[static_cast<std::size_t>(band)] += power[bin];
    }
    double total = 0.0;
    for (const double energy : bands)
        total += energy;
    for (double& energy : bands)
        energy = total > 0.0 ? energy / total : 0.0;
    return bands;
}

/** The spectral centroid of the held part (HeldSpectrum), in Hz. */
double HeldCentroid(const std::vector<float>& samples, double rate)
{
    const std::vector<double> power = HeldSpectrum(samples, rate);
    double weighted = 0.0;
    double total = 0.0;
    for (std::size_t bin = 1; bin < power.size(); ++bin)
    {
        weighted += BinFrequency(bin, power.size(), rate) * power[bin];
        total += power[bin];
    }
    return total > 0.0 ? weighted / total : 0.0;
}

/** One render of a held chord: `state` (a preset file, or none for a new
    instance), host parameter changes at its start ("--param id=value"
    options) and the file it writes. */
struct HeldChord
{
    std::string state;
    std::string params;
    std::string wav;
};

/** The mono mixes of renders of held chords, each of a fresh instance, all in
    one run of the host (it loads the toolkit and the module once). */
std::vector<std::vector<float>> RenderHeldChords(const std::vector<HeldChord>& chords)
{
    std::string arguments = "render " + ShellQuote(ORVELLA_BUNDLE);
    for (std::size_t i = 0; i < chords.size(); ++i)
    {
        const HeldChord& chord = chords[i];
        // Offline, as an export: the same input renders the same however loaded the machine is.
        // As long as the held part the spectra read (to 2.3 s) and no longer.
        arguments += std::string(i == 0 ? "" : " --then") + " --offline --rate 48000 --block 512 --seconds " +
                     std::to_string(kHeldEnd) +
                     (chord.state.empty() ? std::string() : " --state-in-raw " + ShellQuote(chord.state)) +
                     " --preroll 0.2" + chord.params;
        for (const int key : {48, 55, 60, 64})
            arguments += " --note 0.05:" + std::to_string(key) + ":100:2.3";
        arguments += " --out " + ShellQuote(chord.wav);
    }
    const testsupport::HostRun run =
        testsupport::RunHostInFreshHome(ORVELLA_VST3HOST, arguments, "factory-render-home");
    EXPECT_EQ(run.result.status, 0) << run.replay << "\n" << run.errors;
    EXPECT_EQ(testsupport::HostRecords(run.result.out, "render").size(), chords.size()) << run.result.out;
    std::vector<std::vector<float>> monos;
    for (const HeldChord& chord : chords)
    {
        const testsupport::HostWav rendering = testsupport::ReadHostWav(chord.wav);
        EXPECT_FALSE(rendering.left.empty()) << chord.wav;
        std::vector<float>& mono = monos.emplace_back(rendering.left.size());
        for (std::size_t i = 0; i < mono.size(); ++i)
            mono[i] = 0.5f * (rendering.left[i] + rendering.right[i]);
    }
    return monos;
}

/** A macro's row ("Macro<d>_Mapped<digits>..."), its name ("__Macro<d>_Name") or a hardware
    knob's row ("__HW_Mapped__<digits>"), told apart by hand: a regular expression costs seconds over the bank's names
   in a test build without optimisation. */
bool IsDescribedRowName(const std::string& name)
{
    const auto digitAt = [&name](std::size_t at) { return at < name.size() && name[at] >= '0' && name[at] <= '9'; };
    if (name.compare(0, 5, "Macro") == 0 && digitAt(5) && name.compare(6, 7, "_Mapped") == 0 && digitAt(13))
        return true;
    // The hardware knobs' rows, which every load lays out for the chosen controller.
    if (name.compare(0, 13, "__HW_Mapped__") == 0 && digitAt(13))
        return true;
    return name.size() == 13 && name.compare(0, 7, "__Macro") == 0 && digitAt(7) && name.compare(8, 5, "_Name") == 0;
}

double Rms(const std::vector<float>& samples)
{
    double energy = 0.0;
    for (const float sample : samples)
        energy += static_cast<double>(sample) * sample;
    return samples.empty() ? 0.0 : std::sqrt(energy / static_cast<double>(samples.size()));
}
} // namespace

TEST(OrvellaFactoryBank, EveryFileIsASignedPresetOfTheTaxonomy)
{
    const std::vector<stdfs::path> files = BankFiles();
    ASSERT_GE(files.size(), 24u);
    ASSERT_LE(files.size(), 32u);
    const std::string publicKey = testsupport::ReadFileBytes(std::string(ORVELLA_BUNDLE) + "/Contents/Resources/" +
                                                             WrapperLib::kPresetPublicKeyFile);
    std::map<std::string, int> packs;
    std::map<std::string, int> types;
    for (const stdfs::path& file : files)
    {
        SCOPED_TRACE(file.string());
        const std::string bytes = testsupport::ReadFileBytes(file.string());
        EXPECT_EQ(bytes.substr(0, 36), "22 serialization::archive 10 0 7 0 7");
        JuceQuilvaneLib::PresetData preset;
        ASSERT_TRUE(JuceQuilvaneLib::ReadPresetFile(preset, file.string(), 0));
        const auto subtypes =
            JuceQuilvaneLib::SoundTaxonomy::GetSubtypes(JuceQuilvaneLib::SoundFamily::Instrument, preset.id.type);
        EXPECT_NE(std::find(subtypes.begin(), subtypes.end(), preset.id.subtype), subtypes.end());
        EXPECT_TRUE(preset.id.isFactory);
        EXPECT_EQ(preset.id.packName, file.parent_path().filename().string());
        EXPECT_EQ(preset.id.name, file.filename().string());
        EXPECT_FALSE(preset.id.soundDesigner.empty());
        EXPECT_FALSE(preset.id.comment.empty());
        EXPECT_EQ(WrapperLib::CheckPresetSignature(preset, publicKey), 1);
        ++packs[preset.id.packName];
        ++types[preset.id.type];
    }
    EXPECT_EQ(packs.size(), 2u);
    EXPECT_EQ(packs.count("Factory"), 1u);
    EXPECT_EQ(packs.count("Tidal Glass"), 1u);
    EXPECT_GE(types.size(), 8u);
}

TEST(OrvellaFactoryBank, EveryFileHoldsEveryPresetParameterOfTheContents)
{
    const JuceQuilvaneLib::PresetData every = WrapperLib::DefaultPresetValues(ContentsDescriptors());
    ASSERT_GT(every.values.size(), 1000u);
    // All of them but the few the engine sets itself from others.
    const JuceQuilvaneLib::PresetData base = WrapperLib::FactoryBankBase(kBankSources, ContentsDescriptors());
    EXPECT_GT(base.values.size() + 20, every.values.size());
    for (const stdfs::path& file : BankFiles())
    {
        SCOPED_TRACE(file.string());
        JuceQuilvaneLib::PresetData preset;
        ASSERT_TRUE(JuceQuilvaneLib::ReadPresetFile(preset, file.string(), 0));
        const std::set<std::string> values = Names(preset.values);
        const std::set<std::string> all = Names(every.values);
        const std::set<std::string> needed = Names(base.values);
        EXPECT_TRUE(std::includes(values.begin(), values.end(), needed.begin(), needed.end()));
        EXPECT_TRUE(std::includes(all.begin(), all.end(), values.begin(), values.end()));
        EXPECT_EQ(Names(preset.textValues), Names(every.textValues));
    }
}

TEST(OrvellaFactoryBank, OnePresetLoadedOverAnotherLeavesNothingOfTheOther)
{
    const std::vector<stdfs::path> files = BankFiles();
    ASSERT_GE(files.size(), 2u);
    const std::string folder = testsupport::FreshScratchFolder("factory-pairs");
    // Each preset over the one before it (and the first over the last): every preset is
    // loaded once over another and once as the one below. One instance plays them all,
    // the last preset first: each preset is restored over the one before it while the
    // instance plays, and its state is saved half way to the next restore (blocks of
    // audio between each two). The state below each preset is the one saved and checked
    // as the one before it, so a pair that passes is the two presets alone, as in a
    // fresh instance restoring the two.
    const auto pair = [&files](std::size_t b) {
        return std::make_pair(files[(b + files.size() - 1) % files.size()], files[b]);
    };
    const auto stateOf = [&folder](std::size_t b) { return folder + "/" + std::to_string(b) + ".state"; };
    constexpr double kPairSeconds = 0.05;
    const auto at = [](std::size_t b, double offset) {
        return std::to_string(static_cast<double>(b) * kPairSeconds + offset) + ":";
    };
    std::string arguments = "render " + ShellQuote(ORVELLA_BUNDLE) + " --rate 48000 --block 512 --seconds " +
                            std::to_string(static_cast<double>(files.size()) * kPairSeconds) + " --state-in-raw " +
                            ShellQuote(files.back().string()) + " --out " + ShellQuote(folder + "/pairs.wav");
    for (std::size_t b = 0; b < files.size(); ++b)
        arguments += " --state-at-raw " + ShellQuote(at(b, 0.0) + pair(b).second.string()) + " --state-out-at-raw " +
                     ShellQuote(at(b, 0.5 * kPairSeconds) + stateOf(b));
    const testsupport::HostRun run = testsupport::RunHostInFreshHome(ORVELLA_VST3HOST, arguments, "factory-pair-home");
    ASSERT_EQ(run.result.status, 0) << run.replay << "\n" << run.errors;
    for (std::size_t b = 0; b < files.size(); ++b)
    {
        const auto& [first, second] = pair(b);
        SCOPED_TRACE(first.filename().string() + " then " + second.filename().string());
        const std::string state = stateOf(b);
        JuceQuilvaneLib::PresetData expected;
        ASSERT_TRUE(JuceQuilvaneLib::ReadPresetFile(expected, second.string(), 0));
        const JuceQuilvaneLib::PresetData reached = ReadArchive(state);
        EXPECT_EQ(reached.id.name, expected.id.name);
        std::size_t differing = 0;
        // A preset that gives its macros no rows gets the installed default rows, the
        // same whichever preset came before: they are checked apart.
        const auto defaultRow = IsDescribedRowName;
        const auto timeRow = reached.textValues.find("Macro3_Mapped1");
        ASSERT_NE(timeRow, reached.textValues.end());
        EXPECT_NE(timeRow->second, std::string("\xff\xff\xff\xff", 4)) << "the macro \"Time\" drives nothing";
        for (int knob = 0; knob < 9; ++knob)
        {
            const auto knobRow = reached.textValues.find("__HW_Mapped__" + std::to_string(knob));
            ASSERT_NE(knobRow, reached.textValues.end()) << knob;
            EXPECT_NE(knobRow->second, std::string("\xff\xff\xff\xff", 4)) << "hardware knob " << knob + 1;
        }
        for (const auto& [name, value] : expected.values)
        {
            if (defaultRow(name))
                continue;
            const auto found = reached.values.find(name);
            if (found == reached.values.end() || found->second != value)
            {
                if (++differing <= 5)
                    ADD_FAILURE() << name << ": " << (found == reached.values.end() ? -1.0f : found->second)
                                  << " != " << value;
            }
        }
        for (const auto& [name, text] : expected.textValues)
        {
            if (defaultRow(name))
                continue;
            const auto found = reached.textValues.find(name);
            EXPECT_TRUE(found != reached.textValues.end() && found->second == text) << name;
        }
        EXPECT_EQ(differing, 0u);
    }
}

TEST(OrvellaFactoryBank, ASourceIsCompletedWithTheDefaultsOfWhatTheEngineDoesNotSetItself)
{
    using WrapperLib::ParameterDescriptor;
    WrapperLib::ParameterDescriptors set;
    std::uint32_t next = 0;
    const auto add = [&](const std::string& name, float value, std::uint64_t flags) {
        ParameterDescriptor descriptor;
        descriptor.mName = name;
        descriptor.mFlags = flags;
        descriptor.mDefaultValue.SetFloat(value);
        set.AddDescriptor(WrapperLib::ParameterDescriptors::TargetList::kVst, descriptor, next++);
    };
    add("Cutoff", 1.0f, ParameterDescriptor::kDefaultFlags);
    add("Resonance", 0.0f, ParameterDescriptor::kDefaultFlags);
    add("ModelResonance", 0.0f, ParameterDescriptor::kDefaultFlags);
    add("Meter", 0.0f, ParameterDescriptor::kSavedInState);
    add("Panic", 0.0f, ParameterDescriptor::kDefaultFlags | ParameterDescriptor::kIgnoreOnLoad);
    ParameterDescriptor path;
    path.mName = "SamplePath";
    const std::string none(4, '\0');
    path.mDefaultValue.SetData(none.data(), none.size());
    set.AddDescriptor(WrapperLib::ParameterDescriptors::TargetList::kVst, path, next++);

    const std::string bank = testsupport::FreshScratchFolder("factory-base");
    const auto base = [&](const std::string& driven) {
        testsupport::WriteFileBytes(bank + "/engine-driven.names", driven);
        return WrapperLib::FactoryBankBase(bank, set);
    };
    const JuceQuilvaneLib::PresetData rest = base("# set by the engine\n\nModelResonance\n");
    EXPECT_EQ(rest.values, (std::map<std::string, float>{{"Cutoff", 1.0f}, {"Resonance", 0.0f}}));
    EXPECT_EQ(rest.textValues, (std::map<std::string, std::string>{{"SamplePath", none}}));

    const struct
    {
        std::map<std::string, float> given;
        std::map<std::string, float> written;
    } completions[] = {
        {{{"Resonance", 0.5f}}, {{"Cutoff", 1.0f}, {"Resonance", 0.5f}}},
        // A source may still give a value the engine otherwise sets.
        {{{"ModelResonance", 0.25f}}, {{"Cutoff", 1.0f}, {"ModelResonance", 0.25f}, {"Resonance", 0.0f}}},
    };
    for (const auto& each : completions)
    {
        JuceQuilvaneLib::PresetData preset;
        preset.id.name = "Glass Keys";
        preset.values = each.given;
        WrapperLib::CompleteFactoryPreset(preset, rest, set);
        EXPECT_EQ(preset.values, each.written);
        EXPECT_EQ(preset.textValues.at("SamplePath"), none);
    }

    // Names that are no preset parameter of the contents are refused, with the place of the fault.
    for (const char* driven : {"ModelResonance\nModelResonanse\n", "Meter\n", "Panic\n"})
    {
        SCOPED_TRACE(driven);
        EXPECT_THROW(base(driven), std::runtime_error);
    }
    try
    {
        base("ModelResonance\nModelResonanse\n");
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_NE(std::string(error.what()).find("engine-driven.names:2: \"ModelResonanse\" is no preset parameter"),
                  std::string::npos)
            << error.what();
    }
    for (const char* unknown : {"Atack", "Meter"})
    {
        JuceQuilvaneLib::PresetData typo;
        typo.id.name = "Typo";
        typo.values = {{unknown, 0.5f}};
        EXPECT_THROW(WrapperLib::CompleteFactoryPreset(typo, rest, set), std::runtime_error) << unknown;
    }
}

TEST(OrvellaFactoryBank, EveryPresetSoundsAndNoTwoSoundAlike)
{
    const std::vector<stdfs::path> files = BankFiles();
    ASSERT_FALSE(files.empty());
    const std::string folder = testsupport::FreshScratchFolder("factory-renders");
    std::vector<std::pair<std::string, std::array<double, 8>>> profiles;
    // Beside the presets: a new instance with no state, which starts with the first
    // featured preset.
    const std::string kNewInstance = "(new instance)";
    std::vector<std::pair<std::string, std::string>> renders = {{kNewInstance, ""}};
    for (const stdfs::path& file : files)
        renders.emplace_back(file.filename().string(), file.string());
    std::vector<HeldChord> chords;
    for (const auto& [name, state] : renders)
        chords.push_back({state, "", folder + "/" + name + ".wav"});
    const std::vector<std::vector<float>> monos = RenderHeldChords(chords);
    for (std::size_t i = 0; i < renders.size(); ++i)
    {
        const std::string& name = renders[i].first;
        SCOPED_TRACE(name);
        EXPECT_GT(Rms(monos[i]), 1e-3) << "silent";
        profiles.emplace_back(name, BandProfile(monos[i], 48000.0));
    }
    const std::string list =
        testsupport::ReadFileBytes((stdfs::path(kBank).parent_path() / "presets.featured.xml").string());
    const std::size_t path = list.find("path=\"");
    ASSERT_NE(path, std::string::npos);
    const std::size_t begin = list.find('"', path) + 1;
    const std::string firstFeatured =
        stdfs::path(list.substr(begin, list.find('"', begin) - begin)).filename().string();

    std::size_t alike = 0;
    std::vector<std::string> likeNewInstance;
    for (std::size_t a = 0; a < profiles.size(); ++a)
        for (std::size_t b = a + 1; b < profiles.size(); ++b)
        {
            double distance = 0.0;
            for (std::size_t band = 0; band < 8; ++band)
                distance += std::fabs(profiles[a].second[band] - profiles[b].second[band]);
            if (distance >= 0.02)
                continue;
            if (profiles[a].first == kNewInstance)
            {
                likeNewInstance.push_back(profiles[b].first);
                continue;
            }
            ++alike;
            ADD_FAILURE() << profiles[a].first << " and " << profiles[b].first
                          << " share a band-energy profile (distance " << distance << ")";
        }
    // A new instance plays its first featured preset, and no other preset sounds like it.
    EXPECT_EQ(likeNewInstance, std::vector<std::string>{firstFeatured});
    std::printf("band-energy profiles: %zu renders, %zu pairs alike\n", profiles.size(), alike);
}

// A musician turns a preset's filter cutoff and hears it: every preset plays
// through a layer filter that is on, and for each such filter a render with
// the cutoff a quarter of its range lower and one with it a quarter higher
// than the preset's own differ clearly in brightness (spectral centroid).
TEST(OrvellaFactoryBank, EveryPresetsFilterIsOnAndItsCutoffMovesWhatIsHeard)
{
    const std::vector<stdfs::path> files = BankFiles();
    ASSERT_FALSE(files.empty());
    const testsupport::HostRun listed = sharedruns::SharedParameterListing("factory-cutoff-params");
    ASSERT_EQ(listed.result.status, 0) << listed.replay << "\n" << listed.errors;
    std::map<std::string, std::string> ids;
    for (testsupport::HostFields& fields : testsupport::HostRecords(listed.result.out, "param"))
        ids[fields["name"]] = fields["id"];
    const std::string folder = testsupport::FreshScratchFolder("factory-cutoff-renders");
    // Each filter that is on, with its renders a quarter lower and a quarter higher,
    // made in one run of the host.
    struct Filter
    {
        std::string preset;
        std::string layer;
        std::array<double, 2> positions{};
    };
    std::vector<Filter> filters;
    std::vector<HeldChord> chords;
    for (const stdfs::path& file : files)
    {
        const std::string preset = file.filename().string();
        SCOPED_TRACE(preset);
        JuceQuilvaneLib::PresetData record;
        ASSERT_TRUE(JuceQuilvaneLib::ReadPresetFile(record, file.string(), 0));
        const auto value = [&](const std::string& name) {
            const auto found = record.values.find(name);
            return found == record.values.end() ? -1.0f : found->second;
        };
        std::size_t filtersOn = 0;
        for (const std::string layer : {"A", "B"})
        {
            if (!(value("Layer" + layer + "_FilterOn1") > 0.5f || value("Layer" + layer + "_FilterOn2") > 0.5f))
                continue;
            ++filtersOn;
            const float cutoff = value("Layer" + layer + "_Filter_Cutoff");
            ASSERT_GE(cutoff, 0.0f);
            const std::string id = ids["Layer " + layer + " Filter Cutoff"];
            ASSERT_FALSE(id.empty());
            Filter& filter = filters.emplace_back(Filter{preset, layer, {}});
            for (std::size_t side = 0; side < 2; ++side)
            {
                const double position = std::clamp(static_cast<double>(cutoff) + (side == 0 ? -0.25 : 0.25), 0.0, 1.0);
                filter.positions[side] = position;
                chords.push_back({file.string(), " --param " + id + "=" + std::to_string(position) + "@0",
                                  folder + "/" + preset + "-" + layer + std::to_string(side) + ".wav"});
            }
        }
        EXPECT_GE(filtersOn, 1u) << "no layer filter is on: turning a cutoff changes nothing";
    }
    const std::vector<std::vector<float>> monos = RenderHeldChords(chords);
    ASSERT_EQ(monos.size(), 2 * filters.size());
    for (std::size_t f = 0; f < filters.size(); ++f)
    {
        const Filter& filter = filters[f];
        SCOPED_TRACE(filter.preset);
        std::array<double, 2> centroids{};
        for (std::size_t side = 0; side < 2; ++side)
        {
            const std::vector<float>& mono = monos[2 * f + side];
            EXPECT_GT(Rms(mono), 1e-4) << "silent at cutoff " << filter.positions[side];
            centroids[side] = HeldCentroid(mono, 48000.0);
        }
        EXPECT_GT(centroids[1], 1.25 * centroids[0]) << "layer " << filter.layer << ": the centroid moves from "
                                                     << centroids[0] << " Hz to " << centroids[1] << " Hz";
    }
}

TEST(OrvellaFactoryBank, PlacingTheBankKeepsAUsersFile)
{
    const std::string presets = testsupport::FreshScratchFolder("factory-install");
    const std::vector<stdfs::path> files = BankFiles();
    ASSERT_FALSE(files.empty());
    const stdfs::path relative = stdfs::relative(files.front(), kBank);
    const stdfs::path mine = stdfs::path(presets) / "Orvella" / "Factory" / relative;
    stdfs::create_directories(mine.parent_path());
    testsupport::WriteFileBytes(mine.string(), "my own edit");
    EXPECT_EQ(WrapperLib::InstallFactoryBank(kBank, presets), files.size() - 1);
    EXPECT_EQ(testsupport::ReadFileBytes(mine.string()), "my own edit");
    EXPECT_EQ(WrapperLib::InstallFactoryBank(kBank, presets), 0u);
    for (const stdfs::path& file : files)
        EXPECT_TRUE(stdfs::exists(stdfs::path(presets) / "Orvella" / "Factory" / stdfs::relative(file, kBank)));
    // The featured list comes along, and a user's own list stays.
    const stdfs::path featured = stdfs::path(presets) / "Orvella" / "presets.featured.xml";
    EXPECT_EQ(testsupport::ReadFileBytes(featured.string()),
              testsupport::ReadFileBytes((stdfs::path(kBank).parent_path() / "presets.featured.xml").string()));
    testsupport::WriteFileBytes(featured.string(), "<rootnode/>");
    WrapperLib::InstallFactoryBank(kBank, presets);
    EXPECT_EQ(testsupport::ReadFileBytes(featured.string()), "<rootnode/>");
}

TEST(OrvellaFactoryBank, TheFeaturedListNamesPresetsOfTheBank)
{
    const std::string list =
        testsupport::ReadFileBytes((stdfs::path(kBank).parent_path() / "presets.featured.xml").string());
    std::size_t items = 0;
    for (std::size_t at = list.find("path=\""); at != std::string::npos; at = list.find("path=\"", at + 1))
    {
        const std::size_t begin = at + 6;
        const std::string path = list.substr(begin, list.find('"', begin) - begin);
        const std::string prefix = "/Orvella/Factory/";
        ASSERT_EQ(path.rfind(prefix, 0), 0u) << path;
        EXPECT_TRUE(stdfs::is_regular_file(stdfs::path(kBank) / path.substr(prefix.size()))) << path;
        ++items;
    }
    EXPECT_GE(items, 6u);
    EXPECT_LE(items, 8u);
}
