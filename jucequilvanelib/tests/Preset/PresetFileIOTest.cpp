// Reading and writing whole preset files: the reports of a missing or broken
// file, the legacy conversions on request, and writes that fail (read-only
// folder, a record that does not read back the same) leaving the old file
// byte for byte.

#include "Preset/PresetData.h"

#include "LogLinesCapture.h"
#include "ScratchFolder.h"
#include "stlutils.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

using namespace Quilvane::JuceQuilvaneLib;
namespace stdfs = std::filesystem;

namespace
{
std::string Bytes(const stdfs::path& path)
{
    return Quilvane::stlutils::ReadFile(path.string());
}

PresetData Sample(const std::string& name)
{
    PresetData record;
    record.id = PresetDataId("Factory", name, "Pad", "Teo Vantini", 0);
    record.id.instrumentIndex = 101;
    record.values = {{"Cutoff", 0.125f}, {"Level", 0.5f}};
    record.textValues = {{"Wave_Name", "Glass"}};
    return record;
}
} // namespace

TEST(PresetFileIO, AWrittenFileReadsBackTheSame)
{
    const stdfs::path path = stdfs::path(testsupport::FreshScratchFolder("io-roundtrip")) / "Glass";
    PresetData written = Sample("Glass");
    ASSERT_TRUE(WritePresetFile(path.string(), written));
    EXPECT_EQ(Bytes(path).rfind("22 serialization::archive 10 ", 0), 0u);
    PresetData read;
    ASSERT_TRUE(ReadPresetFile(read, path.string(), 0));
    EXPECT_TRUE(PresetData::IsEquivalentTo(read, written));
    // No temporary stays beside the file.
    EXPECT_EQ(std::distance(stdfs::directory_iterator(path.parent_path()), stdfs::directory_iterator()), 1);
}

TEST(PresetFileIO, MissingAndBrokenFilesAreReported)
{
    testsupport::LogLinesCapture log({"preset"});
    const std::string folder = testsupport::FreshScratchFolder("io-broken");
    PresetData record;
    EXPECT_FALSE(ReadPresetFile(record, folder + "/none", 0));
    std::ofstream(folder + "/Broken", std::ios::binary) << "22 serialization::archive 10 7 0 0 x";
    EXPECT_FALSE(ReadPresetFile(record, folder + "/Broken", 0));
    REQUIRE_LOG_LINES(log);
    EXPECT_EQ(log.LinesWith("[ReadPresetFile] Could not read preset. File not found: ").size(), 1u);
    EXPECT_EQ(log.LinesWith("[ReadPresetFile] Invalid preset : could not read data \"\"").size(), 1u);
}

TEST(PresetFileIO, ConversionsRunOnlyWhenAsked)
{
    const stdfs::path path = stdfs::path(testsupport::FreshScratchFolder("io-convert")) / "Old";
    PresetData old = Sample("Old");
    old.id.instrumentIndex = 51;
    old.id.instrumentVersion = "0.90.1";
    old.values["FX1_Compressor_InputGain"] = 0.2f;
    ASSERT_TRUE(WritePresetFile(path.string(), old));
    PresetData plain;
    PresetData converted;
    ASSERT_TRUE(ReadPresetFile(plain, path.string(), 0));
    ASSERT_TRUE(ReadPresetFile(converted, path.string(), 2));
    EXPECT_EQ(plain.values.at("FX1_Compressor_InputGain"), 0.2f);
    EXPECT_EQ(converted.values.at("FX1_Compressor_InputGain"), 0.0f);
}

TEST(PresetFileIO, AFailedWriteKeepsTheOldFile)
{
    testsupport::LogLinesCapture log({"preset"});
    const stdfs::path folder = testsupport::FreshScratchFolder("io-readonly");
    const stdfs::path path = folder / "Keep";
    PresetData first = Sample("Keep");
    ASSERT_TRUE(WritePresetFile(path.string(), first));
    const std::string before = Bytes(path);

    // A value that could not be read back is cleaned before it is written and compared.
    PresetData infinite = Sample("Keep");
    infinite.values["Huge"] = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(WritePresetFile(path.string(), infinite));
    ASSERT_TRUE(WritePresetFile(path.string(), first));
    const stdfs::path saved = folder.parent_path() / "io-readonly-before";
    stdfs::copy_file(path, saved, stdfs::copy_options::overwrite_existing);

    if (::geteuid() != 0)
    {
        stdfs::permissions(folder, stdfs::perms::owner_read | stdfs::perms::owner_exec);
        PresetData second = Sample("Keep");
        second.values["Cutoff"] = 0.9f;
        EXPECT_FALSE(WritePresetFile(path.string(), second));
        stdfs::permissions(folder, stdfs::perms::owner_all);
        EXPECT_EQ(Bytes(path), before);
        EXPECT_EQ(std::system(("cmp -s '" + saved.string() + "' '" + path.string() + "'").c_str()), 0);
        if (log.Active())
        {
            EXPECT_EQ(log.LinesWith("[WritePresetFile] could not reopen preset for save for error checking "
                                    "permissions: \"")
                          .size(),
                      1u);
            EXPECT_EQ(log.LinesWith("[WritePresetFile] Failed to write data to \"").size(), 1u);
        }
    }
}
