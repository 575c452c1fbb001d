// The mode marker files and the load-time version test of the preset manager.

#include "Preset/IPresetManager.h"
#include "Preset/IPresetParamWrapper.h"

#include "LogLinesCapture.h"
#include "ScratchFolder.h"
#include "SpecialFilePlaces.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Quilvane::JuceQuilvaneLib;

TEST(PresetModeMarkers, FlagsFollowTheMarkerFiles)
{
    const std::string data = testsupport::FreshScratchFolder("markers");
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    const std::string folder = data + "/Quilvane/";
    std::filesystem::create_directories(folder);
    const auto flags = [] {
        const ModeFlags read = ModeMarkerFiles::Read();
        return std::tuple(read.soundDesignFilePresent, read.soundDesignModeOn, read.validatorModeOn);
    };
    EXPECT_EQ(flags(), std::tuple(false, false, false));
    std::ofstream(folder + "validatormode.txt") << "";
    EXPECT_EQ(flags(), std::tuple(false, false, true));
    const struct
    {
        const char* text;
        bool on;
    } cases[] = {{"1", true}, {"0", false}, {"0 but more", false}, {"", true}, {" 0", true}, {"\n0", true}};
    for (const auto& each : cases)
    {
        std::ofstream(folder + "sounddesignmode.txt", std::ios::trunc) << each.text;
        EXPECT_EQ(flags(), std::tuple(true, each.on, false)) << each.text;
    }
}

TEST(PresetModeMarkers, ASpecialEntryAsTheMarkerIsNotWaitedOnAndReadsAsAMarkerThatSaysNothing)
{
    const std::string data = testsupport::FreshScratchFolder("markers-special");
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    const std::string marker = data + "/Quilvane/sounddesignmode.txt";
    testsupport::LogLinesCapture log({"file"});
    for (const testsupport::SpecialEntry entry : testsupport::kSpecialEntries)
    {
        testsupport::PlaceSpecialEntry(marker, entry);
        log.Clear();
        ModeFlags read;
        ASSERT_TRUE(testsupport::EndsWithin(std::chrono::seconds(3), [&] { read = ModeMarkerFiles::Read(); }, {marker}))
            << NameOf(entry);
        // A link to nothing is no marker; anything else is one that reads nothing, which is not "0".
        const bool present = entry != testsupport::SpecialEntry::kDanglingLink;
        EXPECT_EQ(read.soundDesignFilePresent, present) << NameOf(entry);
        EXPECT_EQ(read.soundDesignModeOn, present) << NameOf(entry);
        if (log.Active())
        {
            EXPECT_EQ(log.LinesWith("Skipped " + marker + ": ").size(), present ? 1u : 0u) << NameOf(entry);
        }
    }
}

TEST(PresetVersionTest, InstalledVersionsDecide)
{
    BasicPresetParamWrapper wrapper;
    BasicPresetManager manager(&wrapper);
    PresetData preset;
    preset.id.instrumentIndex = 12;
    preset.id.instrumentVersion = "2.5";
    EXPECT_TRUE(manager.IsPresetVersionSupported(preset, 12)); // nothing installed
    for (const auto& [installed, supported] :
         std::vector<std::pair<std::string, bool>>{{"2.4", false}, {"2.5", true}, {"3.0", true}})
    {
        wrapper.SetInstrumentVersion(12, installed);
        EXPECT_EQ(manager.IsPresetVersionSupported(preset, 12), supported) << installed;
    }
    EXPECT_TRUE(manager.IsPresetVersionSupported(preset, 0));

    PresetData multi;
    multi.id.instrumentIndex = 60;
    multi.parts.resize(2);
    multi.parts[0].instrumentIndex = 7;
    multi.parts[1].instrumentIndex = 12;
    multi.parts[1].instrumentVersion = "9.0";
    EXPECT_TRUE(manager.IsPresetVersionSupported(multi, 60)); // the first part's instrument is unknown
    wrapper.SetInstrumentVersion(7, "1.0");
    EXPECT_FALSE(manager.IsPresetVersionSupported(multi, 60));
}
