// The export archive read by the real zip tools (unzip, zipinfo) and by our
// own reader, the files attached to an exported preset, and exports that
// fail: the file at the target must stay as it was.

#include "Preset/FileToImport.h"
#include "Preset/IPresetManager.h"
#include "Preset/IPresetParamWrapper.h"
#include "Preset/PresetExport.h"
#include "Preset/PresetTextArchive.h"

#include "Resources.h"
#include "ZipFile.h"

#include "ExternalTool.h"
#include "FileSizeLimit.h"
#include "LogLinesCapture.h"
#include "ScratchFolder.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Quilvane::JuceQuilvaneLib;
using Quilvane::Resources;
using Quilvane::ZipFile;
using testsupport::FileSizeLimit;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::WriteFileBytes;
namespace stdfs = std::filesystem;

namespace
{
/** The standard output of a shell command. */
std::string CommandOutput(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    ::pclose(pipe);
    return output;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

PresetData ExportPreset(const std::string& pack, const std::string& name, std::int32_t instrument = 101)
{
    PresetData preset;
    preset.id = PresetDataId(pack, name, "Keys", "Mira Solberg", 0);
    preset.id.instrumentIndex = instrument;
    preset.values["Volume"] = 0.5f;
    preset.values["Cutoff"] = 0.25f;
    preset.textValues["Wave"] = "saw";
    return preset;
}

ZipFile ReadZip(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    ZipFile zip;
    zip.Read(in);
    return zip;
}

/** The preset of an entry, and the files behind it. */
PresetData ReadEntry(const ZipFile& zip, const std::string& name, std::vector<FileToImport>* files = nullptr)
{
    std::istringstream in(zip.GetDatas().at(name));
    PresetData record;
    PresetData::ReadFromArchiveStream(record, in);
    if (files != nullptr)
        PresetData::ReadFilesToImport(in, *files);
    return record;
}

/** A program-data folder of the test's own, so that the pack pictures folder lies in it. */
class PresetExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mRoot = testsupport::FreshScratchFolder("export-" + std::to_string(::getpid()));
        ::setenv("XDG_DATA_HOME", (mRoot + "/data").c_str(), 1);
        Resources::DestroyInstance();
        mPictures = mRoot + "/data/Quilvane/Shared/images/qz8_images/packs";
        stdfs::create_directories(mPictures);
        mZip = mRoot + "/out.zip";
    }

    void TearDown() override { Resources::DestroyInstance(); }

    std::string mRoot;
    std::string mPictures;
    std::string mZip;
    testsupport::LogLinesCapture mLog{{"preset", "common"}};
};

TEST_F(PresetExport, ThreePresetsAndThePackPictureReadByTheZipTools)
{
    SKIP_WITHOUT_TOOL("unzip");
    SKIP_WITHOUT_TOOL("zipinfo");
    const std::string picture = "\x89PNG\r\n\x1a\n-a small picture-";
    WriteFileBytes(mPictures + "/P.png", picture);
    std::vector<PresetData> presets{ExportPreset("P", "A"), ExportPreset("P", "B"), ExportPreset("P", "C")};
    presets[0].id.isFactory = true;

    const ExportResult result = PresetData::Export(mZip, presets, {});
    ASSERT_TRUE(result.succeeded) << result.message;
    EXPECT_EQ(result.message, "");

    EXPECT_EQ(Lines(CommandOutput("zipinfo -1 " + ShellQuote(mZip))),
              (std::vector<std::string>{"Orvella/User/P/A", "Orvella/User/P/B", "Orvella/User/P/C", "P.png"}));
    const std::vector<std::string> details = Lines(CommandOutput("zipinfo " + ShellQuote(mZip)));
    int stored = 0;
    for (const std::string& line : details)
        stored += line.find(" stor ") != std::string::npos ? 1 : 0;
    EXPECT_EQ(stored, 4) << CommandOutput("zipinfo " + ShellQuote(mZip));
    EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(mZip)), 0);
    EXPECT_EQ(CommandOutput("unzip -p " + ShellQuote(mZip) + " Orvella/User/P/A | head -c 28"),
              "22 serialization::archive 10");

    const ZipFile zip = ReadZip(mZip);
    const PresetData a = ReadEntry(zip, "Orvella/User/P/A");
    EXPECT_FALSE(a.id.isFactory);
    EXPECT_TRUE(a.id.originalFactory);
    EXPECT_EQ(a.id.metadata.at("OriginalPackName"), "P");
    EXPECT_EQ(a.id.metadata.at("OriginalPresetName"), "A");
    EXPECT_EQ(a.values, presets[0].values);
    EXPECT_EQ(a.textValues, presets[0].textValues);
    const PresetData b = ReadEntry(zip, "Orvella/User/P/B");
    EXPECT_EQ(b.id.name, "B");
    EXPECT_FALSE(b.id.originalFactory);
    EXPECT_EQ(b.id.metadata.count("OriginalPackName"), 0u);

    std::vector<FileToImport> pictures;
    std::istringstream pictureEntry(zip.GetDatas().at("P.png"));
    ASSERT_TRUE(PresetData::ReadFilesToImport(pictureEntry, pictures));
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].path.string(), "P.png");
    EXPECT_EQ(pictures[0].content, picture);
    // The list keeps what the export made of the factory preset.
    EXPECT_TRUE(presets[0].id.originalFactory);
    EXPECT_FALSE(presets[0].id.isFactory);
}

TEST_F(PresetExport, EntryNamesFollowInstrumentPackAndName)
{
    // Two presets of one name (the first stays), an instrument outside the catalog, a second
    // pack whose picture is not taken, and no picture of the first pack at all.
    WriteFileBytes(mPictures + "/Other.png", "other picture");
    std::vector<PresetData> presets{ExportPreset("P", "A"), ExportPreset("P", "A"), ExportPreset("P", "Z", 105),
                                    ExportPreset("Other", "D")};
    presets[1].values["Volume"] = 0.75f;
    ASSERT_TRUE(PresetData::Export(mZip, presets, {}).succeeded);
    const ZipFile zip = ReadZip(mZip);
    std::vector<std::string> names;
    for (const ZipFile::DirectoryEntry& entry : zip.GetDirectoryEntries())
        names.push_back(entry.mFileName);
    EXPECT_EQ(names, (std::vector<std::string>{"Orvella/User/P/A", "User/P/Z", "Orvella/User/Other/D"}));
    EXPECT_EQ(ReadEntry(zip, "Orvella/User/P/A").values.at("Volume"), 0.5f);
    EXPECT_FALSE(mLog.LinesWith("This file Orvella/User/P/A is already in the ZipFile").empty());
    EXPECT_TRUE(mLog.LinesWith("No bank image").empty());
}

TEST_F(PresetExport, PlayerPresetOfSingleModeIsExportedAsItsFirstSlot)
{
    PresetData player = ExportPreset("Player Pack", "Player Preset", 60);
    PresetDataId slot("Slot Pack", "Slot Preset", "Bass", "Teo Vantini", 0);
    slot.instrumentIndex = 101;
    player.parts.push_back(slot);
    player.subParts.push_back({});
    player.values["_Slot1_Volume"] = 0.9f;
    player.values["_Slot2_Volume"] = 0.1f;
    std::vector<PresetData> presets{player};
    ASSERT_TRUE(PresetData::Export(mZip, presets, {}).succeeded);
    const PresetData read = ReadEntry(ReadZip(mZip), "Orvella/User/Slot Pack/Slot Preset");
    EXPECT_EQ(read.id.instrumentIndex, 101);
    EXPECT_EQ(read.values.at("Volume"), 0.9f);
    EXPECT_EQ(read.values.count("_Slot2_Volume"), 0u);
}

TEST_F(PresetExport, AttachedFilesReadBackInOrderWithTheirBytes)
{
    const std::string first = mRoot + "/first.bin";
    const std::string empty = mRoot + "/empty.bin";
    const std::string binary = std::string("bytes\0with\nzeros\r\n", 18) + std::string(20000, '\xfe');
    WriteFileBytes(first, binary);
    WriteFileBytes(empty, "");
    std::vector<PresetData> presets{ExportPreset("P", "A")};
    int calls = 0;
    const ExportResult result =
        PresetData::Export(mZip, presets, [&](PresetData& preset, std::vector<FileToExport>& files) {
            ++calls;
            EXPECT_EQ(preset.id.name, "A");
            EXPECT_TRUE(files.empty());
            files.push_back({mRoot + "/missing.bin", "Samples/missing.bin", {}});
            files.push_back({first, "Samples/first.bin", {}});
            files.push_back({empty, "Samples/empty.bin", {}});
        });
    ASSERT_TRUE(result.succeeded);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(mLog.LinesWith("[AddFilesToStream] Couldn't find file to export: " + mRoot + "/missing.bin").size(), 1u);

    std::vector<FileToImport> files;
    const PresetData read = ReadEntry(ReadZip(mZip), "Orvella/User/P/A", &files);
    EXPECT_EQ(read.id.name, "A");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path.string(), "Samples/first.bin");
    EXPECT_EQ(files[0].content, binary);
    EXPECT_EQ(files[1].path.string(), "Samples/empty.bin");
    EXPECT_EQ(files[1].content, "");
}

TEST_F(PresetExport, APresetWithoutAttachedFilesHasNoSecondArchive)
{
    std::stringstream stream;
    AddFilesToStream(stream, {{mRoot + "/missing.bin", "x", {}}});
    EXPECT_EQ(stream.str(), "");
    std::vector<PresetData> presets{ExportPreset("P", "A")};
    ASSERT_TRUE(PresetData::Export(mZip, presets, {}).succeeded);
    std::vector<FileToImport> files;
    ReadEntry(ReadZip(mZip), "Orvella/User/P/A", &files);
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(mLog.LinesWith("Failed to read bank image in imported archive. With error : ").size(), 1u);
}

TEST_F(PresetExport, ACorruptFileListIsRefusedWithoutReadingPastItsEnd)
{
    WriteFileBytes(mZip, "0123456789");
    std::stringstream written;
    AddFilesToStream(written, {{mZip, "x", {}}});
    std::string text = written.str();
    // The list claims a billion entries.
    const std::size_t count = text.find(" 1 ", kPresetArchiveHeader.size());
    ASSERT_NE(count, std::string::npos);
    text.replace(count, 3, " 1000000000 ");
    std::istringstream in(text);
    std::vector<FileToImport> files;
    EXPECT_FALSE(PresetData::ReadFilesToImport(in, files));
}

TEST_F(PresetExport, AFailedExportLeavesTheEarlierFileAsItWas)
{
    SKIP_WITHOUT_TOOL("cmp");
    const std::string earlier = mRoot + "/earlier.zip";
    std::vector<PresetData> some{ExportPreset("P", "Earlier")};
    ASSERT_TRUE(PresetData::Export(mZip, some, {}).succeeded);
    stdfs::copy_file(mZip, earlier);

    std::vector<PresetData> none;
    const ExportResult empty = PresetData::Export(mZip, none, {});
    EXPECT_FALSE(empty.succeeded);
    EXPECT_EQ(empty.message, "Cannot export an empty preset list");
    EXPECT_EQ(mLog.LinesWith("[Export] Cannot export an empty preset list" + mZip).size(), 1u);
    EXPECT_EQ(RunCommand("cmp " + ShellQuote(earlier) + " " + ShellQuote(mZip)), 0);

    std::vector<PresetData> big{ExportPreset("P", "Big")};
    for (int i = 0; i < 2000; ++i)
        big[0].values["Param" + std::to_string(i)] = 0.125f;
    {
        const FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Active());
        const ExportResult full = PresetData::Export(mZip, big, {});
        EXPECT_FALSE(full.succeeded);
        EXPECT_NE(full.message, "");
    }
    EXPECT_EQ(RunCommand("cmp " + ShellQuote(earlier) + " " + ShellQuote(mZip)), 0);
    for (const auto& entry : stdfs::directory_iterator(mRoot))
        EXPECT_EQ(entry.path().extension(), entry.path().filename() == "data" ? "" : ".zip") << entry.path();
}

TEST_F(PresetExport, AReadOnlyFolderFailsTheExport)
{
    RUN_UNPRIVILEGED_UNDER_ROOT();
    const std::string folder = mRoot + "/locked";
    stdfs::create_directories(folder);
    const std::string target = folder + "/x.zip";
    WriteFileBytes(target, "earlier bytes");
    stdfs::permissions(folder, stdfs::perms::owner_read | stdfs::perms::owner_exec);
    std::vector<PresetData> presets{ExportPreset("P", "A")};
    const ExportResult result = PresetData::Export(target, presets, {});
    stdfs::permissions(folder, stdfs::perms::owner_all);
    EXPECT_FALSE(result.succeeded);
    EXPECT_NE(result.message, "");
    EXPECT_EQ(ReadFileBytes(target), "earlier bytes");
}

TEST_F(PresetExport, AFolderAtTheTargetIsRefusedNotRemoved)
{
    stdfs::create_directories(mZip + "/inside");
    std::vector<PresetData> presets{ExportPreset("P", "A")};
    const ExportResult result = PresetData::Export(mZip, presets, {});
    EXPECT_FALSE(result.succeeded);
    EXPECT_NE(result.message, "");
    EXPECT_TRUE(stdfs::is_directory(mZip + "/inside"));
}

TEST_F(PresetExport, AnExistingFileIsReplacedAndReported)
{
    WriteFileBytes(mZip, "earlier bytes");
    std::vector<PresetData> presets{ExportPreset("P", "A")};
    ASSERT_TRUE(PresetData::Export(mZip, presets, {}).succeeded);
    EXPECT_EQ(ReadZip(mZip).GetDatas().count("Orvella/User/P/A"), 1u);
    EXPECT_EQ(mLog.LinesWith("This file is already existing, delete it before exporting: " + mZip).size(), 1u);
}

/** A manager with the two hooks the callbacks call. */
struct RecordingManager
{
    int exports = 0;
    int imports = 0;
    void GetAdditionalFilesToExport(PresetData& /*preset*/, std::vector<FileToExport>& files, bool flag)
    {
        EXPECT_FALSE(flag);
        ++exports;
        files.push_back({"a", "b", {}});
    }
    void ImportAdditionalFiles(PresetData& /*preset*/, std::vector<FileToImport>& /*files*/, bool flag)
    {
        EXPECT_FALSE(flag);
        ++imports;
    }
};

TEST(PresetExportCallbacks, CallTheManagerWithTheFlagOff)
{
    RecordingManager manager;
    const ExportFilesCallback exportCallback = MakeExportFilesCallback(manager);
    const ImportFilesCallback importCallback = MakeImportFilesCallback(manager);
    PresetData preset;
    std::vector<FileToExport> toExport;
    std::vector<FileToImport> toImport;
    const ExportFilesCallback copy = exportCallback;
    copy(preset, toExport);
    importCallback(preset, toImport);
    EXPECT_EQ(manager.exports, 1);
    EXPECT_EQ(manager.imports, 1);
    EXPECT_EQ(toExport.size(), 1u);
}
} // namespace

namespace
{
/** A manager whose current state differs from the stored preset and that attaches one file. */
class ExportingManager : public BasicPresetManager
{
public:
    explicit ExportingManager(std::string attached) : BasicPresetManager(nullptr), mAttached(std::move(attached)) {}
    PresetData GetCurrentPresetData() const override
    {
        PresetData current = ExportPreset("P", "B");
        current.values["Cutoff"] = 0.875f;
        return current;
    }
    void GetAdditionalFilesToExport(PresetData& preset, std::vector<FileToExport>& files, bool flag) override
    {
        EXPECT_FALSE(flag);
        mAskedFor.push_back(preset.id.name);
        files.push_back({mAttached, "Samples/" + preset.id.name + ".bin", {}});
    }
    std::string mAttached;
    std::vector<std::string> mAskedFor;
};
} // namespace

TEST_F(PresetExport, TheManagerExportsTheCurrentStateAndItsAttachedFiles)
{
    const std::string attached = mRoot + "/attached.bin";
    WriteFileBytes(attached, "sample bytes");
    ExportingManager manager(attached);
    ASSERT_NE(manager.FindPresetParamWrapper(), nullptr);

    const ExportResult result = manager.Export(mZip, {ExportPreset("P", "A"), ExportPreset("P", "B")});
    ASSERT_TRUE(result.succeeded) << result.message;
    EXPECT_EQ(manager.mAskedFor, (std::vector<std::string>{"A", "B"}));

    const ZipFile zip = ReadZip(mZip);
    std::vector<FileToImport> files;
    const PresetData a = ReadEntry(zip, "Orvella/User/P/A", &files);
    EXPECT_FLOAT_EQ(a.values.at("Cutoff"), 0.25f);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path.string(), "Samples/A.bin");
    EXPECT_EQ(files[0].content, "sample bytes");
    // The current preset's entry holds what plays now.
    const PresetData b = ReadEntry(zip, "Orvella/User/P/B");
    EXPECT_FLOAT_EQ(b.values.at("Cutoff"), 0.875f);
    EXPECT_EQ(b.id.name, "B");
}
