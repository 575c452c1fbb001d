// The factory bank the bundle carries: every preset file's header, identity
// and signature, a render of each through the command-line host with a held
// chord (each sounds, and no two share a band-energy profile), and the
// placement in the user's presets folder that keeps a user's own file.

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "../../tools/vst3host/tests/HostOutput.h"

#include "InstrumentCatalog/SoundTaxonomy.h"
#include "Preset/FactoryBankSource.h"
#include "Preset/PresetData.h"
#include "Preset/PresetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <map>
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

/** The energy in eight octave bands from 55 Hz, as shares of their sum. */
std::array<double, 8> BandProfile(const std::vector<float>& samples, double rate)
{
    // A direct transform of a window in the held part, enough for a profile.
    const std::size_t size = 4096;
    const std::size_t start =
        std::min(samples.size() > size ? samples.size() - size : 0, static_cast<std::size_t>(rate));
    std::array<double, 8> bands{};
    for (std::size_t bin = 1; bin < size / 2; ++bin)
    {
        const double frequency = static_cast<double>(bin) * rate / static_cast<double>(size);
        const int band = static_cast<int>(std::floor(std::log2(frequency / 55.0)));
        if (band < 0 || band >= 8)
            continue;
        std::complex<double> sum = 0.0;
        for (std::size_t n = 0; n < size && start + n < samples.size(); n += 1)
        {
            const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(n) / static_cast<double>(size));
            sum += window * samples[start + n] *
                   std::polar(1.0, -2.0 * M_PI * static_cast<double>(bin * n) / static_cast<double>(size));
        }
        bands[static_cast<std::size_t>(band)] += std::norm(sum);
    }
    double total = 0.0;
    for (const double energy : bands)
        total += energy;
    for (double& energy : bands)
        energy = total > 0.0 ? energy / total : 0.0;
    return bands;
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

TEST(OrvellaFactoryBank, EveryPresetSoundsAndNoTwoSoundAlike)
{
    const std::vector<stdfs::path> files = BankFiles();
    ASSERT_FALSE(files.empty());
    const std::string folder = testsupport::FreshScratchFolder("factory-renders");
    std::vector<std::pair<std::string, std::array<double, 8>>> profiles;
    for (const stdfs::path& file : files)
    {
        SCOPED_TRACE(file.string());
        const std::string wav = folder + "/" + file.filename().string() + ".wav";
        std::string arguments = "render " + ShellQuote(ORVELLA_BUNDLE) + " --rate 48000 --block 512 --seconds 2.5" +
                                " --state-in-raw " + ShellQuote(file.string()) + " --preroll 0.2";
        for (const int key : {48, 55, 60, 64})
            arguments += " --note 0.05:" + std::to_string(key) + ":100:2.3";
        arguments += " --out " + ShellQuote(wav);
        const testsupport::HostRun run =
            testsupport::RunHostInFreshHome(ORVELLA_VST3HOST, arguments, "factory-render-home");
        ASSERT_EQ(run.result.status, 0) << run.replay << "\n" << run.errors;
        const testsupport::HostWav rendering = testsupport::ReadHostWav(wav);
        ASSERT_FALSE(rendering.left.empty());
        double energy = 0.0;
        for (std::size_t i = 0; i < rendering.left.size(); ++i)
            energy += rendering.left[i] * rendering.left[i] + rendering.right[i] * rendering.right[i];
        const double rms = std::sqrt(energy / (2.0 * static_cast<double>(rendering.left.size())));
        EXPECT_GT(rms, 1e-3) << "silent: " << run.replay;
        std::vector<float> mono(rendering.left.size());
        for (std::size_t i = 0; i < mono.size(); ++i)
            mono[i] = 0.5f * (rendering.left[i] + rendering.right[i]);
        profiles.emplace_back(file.filename().string(), BandProfile(mono, 48000.0));
    }
    std::size_t alike = 0;
    for (std::size_t a = 0; a < profiles.size(); ++a)
        for (std::size_t b = a + 1; b < profiles.size(); ++b)
        {
            double distance = 0.0;
            for (std::size_t band = 0; band < 8; ++band)
                distance += std::fabs(profiles[a].second[band] - profiles[b].second[band]);
            if (distance < 0.02)
            {
                ++alike;
                ADD_FAILURE() << profiles[a].first << " and " << profiles[b].first << " share a band-energy profile";
            }
        }
    std::printf("band-energy profiles: %zu renders, %zu pairs alike\n", profiles.size(), alike);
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
