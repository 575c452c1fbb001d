// The mode marker files and the load-time version test of the preset manager.

#include "Preset/IPresetManager.h"
#include "Preset/IPresetParamWrapper.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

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
