// Importing exported archives into the user library and the database: our own
// archives with their samples, the same entries rebuilt with the zip tool, and
// hostile archives whose files or names would leave the user preset, picture
// and sample folders.

#include "BrowserControllerTestSupport.h"

#include "Preset/IPresetManager.h"
#include "Preset/PresetExport.h"
#include "Preset/PresetTextArchive.h"
#include "ZipFile.h"

#include "ExternalTool.h"
#include "LogLinesCapture.h"
#include "ScratchFolder.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

using namespace browsertest;
using Quilvane::ZipFile;
using Quilvane::JuceQuilvaneLib::FileToExport;
using Quilvane::JuceQuilvaneLib::PresetDataId;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::WriteFileBytes;

namespace
{
/** The library's manager with its browser; attaches one sample file to each export, named
    relative to the samples folder as presets store sample paths. */
class ImportManager : public ManagerWithBrowser
{
public:
    void GetAdditionalFilesToExport(PresetData& preset, std::vector<FileToExport>& files, bool) override
    {
        if (!mSample.empty())
            files.push_back({mSample, "kit/" + preset.id.name + ".wav", {}});
    }
    std::string mSample;
};

/** A samples manager that only knows its folder. */
class SamplesFolder : public Quilvane::JuceQuilvaneLib::ISamplesManager
{
public:
    std::vector<std::int32_t> GetSampleIds() const override { return {}; }
    std::vector<std::string> GetFileExtensions() const override { return {".wav"}; }
    std::string GetSamplesFolder() const override { return mFolder; }
    std::int32_t SetSamplePath(const std::string&, std::int32_t, bool) override { return kUnknownId; }
    std::string mFolder;
};

PresetData Preset(const std::string& pack, const std::string& name)
{
    PresetData preset;
    preset.id = PresetDataId(pack, name, "Keys", "Mira Solberg", 0);
    preset.id.instrumentIndex = PresetBrowserController::kProductKey;
    preset.id.instrumentVersion = "1.0";
    preset.values["Master Volume"] = 0.25f;
    return preset;
}

/** An archive entry: a preset and the files (archive name, bytes) that travel with it. */
std::string PresetEntry(PresetData preset, const std::vector<std::pair<std::string, std::string>>& files,
                        const std::string& scratch)
{
    std::stringstream stream;
    {
        Quilvane::JuceQuilvaneLib::PresetTextOArchive ar(stream);
        PresetData::SaveToArchive(ar, preset);
    }
    std::vector<FileToExport> list;
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        const std::string source = scratch + "/attached" + std::to_string(i);
        WriteFileBytes(source, files[i].second);
        list.push_back({source, files[i].first, {}});
    }
    Quilvane::JuceQuilvaneLib::AddFilesToStream(stream, list);
    return stream.str();
}

void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    ZipFile zip;
    for (const auto& [name, bytes] : entries)
    {
        std::istringstream in(bytes);
        ASSERT_TRUE(zip.AddFile(name, in)) << name;
    }
    std::ofstream out(path, std::ios::binary);
    zip.Write(out);
}

/** Every file below the folder, as paths relative to it. */
std::vector<std::string> FilesBelow(const fs::path& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), folder).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

struct ImportFixture
{
    std::string folder;
    std::string presets;
    std::string pictures;
    std::string samples;
    SamplesFolder samplesManager;
    ImportManager manager;
    std::unique_ptr<PresetBrowserController> controller;

    explicit ImportFixture(const std::string& name) : folder(testsupport::FreshScratchFolder(name))
    {
        presets = folder + "/presets";
        pictures = folder + "/shared/images/qz8_images/packs";
        fs::create_directories(presets);
        fs::create_directories(pictures);
        samples = folder + "/samples/";
        fs::create_directories(samples);
        samplesManager.mFolder = samples;
        manager.mSamplesManager = &samplesManager;
        manager.mPresetsFolder = presets;
        manager.mPackImagesFolder = pictures;
        controller = std::make_unique<PresetBrowserController>(presets + "/db.db3", &manager,
                                                               std::vector<std::string>{"Orvella"});
        manager.mBrowser = controller.get();
        controller->Initialize(true, false, false);
    }
    std::string Database() const { return presets + "/db.db3"; }
    long Rows(const std::string& pack) const { return PresetRowsOfPack(Database(), pack); }
};
} // namespace

TEST(PresetImport, AnExportedBankImportsAndAgainUnderTheNextFreeName)
{
    ImportFixture fixture("import-own");
    WriteFileBytes(fixture.pictures + "/P.png", "picture of P");
    WriteFileBytes(fixture.folder + "/sample.wav", "RIFF sample");
    fixture.manager.mSample = fixture.folder + "/sample.wav";
    const std::string zip = fixture.folder + "/P.zip";
    ASSERT_TRUE(fixture.manager.Export(zip, {Preset("P", "Alpha"), Preset("P", "Beta")}).succeeded);
    fs::remove(fixture.pictures + "/P.png");

    for (const std::string pack : {"P", "P_1", "P_2"})
    {
        std::vector<PresetData> imported;
        std::vector<PresetDataId> refused;
        ASSERT_TRUE(fixture.manager.Import(zip, imported, refused)) << pack;
        EXPECT_TRUE(refused.empty());
        ASSERT_EQ(imported.size(), 2u);
        EXPECT_EQ(imported.front().id.packName, pack);
        const fs::path bank = fs::path(fixture.presets) / "Orvella/User" / pack;
        EXPECT_TRUE(fs::is_regular_file(bank / "Alpha")) << bank;
        EXPECT_TRUE(fs::is_regular_file(bank / "Beta")) << bank;
        EXPECT_EQ(fixture.Rows(pack), 2) << pack;
        EXPECT_EQ(ReadFileBytes(fixture.pictures + "/" + pack + ".png"), "picture of P");
        EXPECT_FALSE(fs::exists(fixture.pictures + "/__Bank_Image"));
        PresetData back;
        ASSERT_TRUE(Quilvane::JuceQuilvaneLib::ReadPresetFile(back, (bank / "Alpha").string(), 0));
        EXPECT_EQ(back.id.packName, pack);
        EXPECT_FALSE(back.id.isFactory);
        EXPECT_FLOAT_EQ(back.values["Master Volume"], 0.25f);
    }
    // The samples land in the samples folder, never among the presets.
    EXPECT_EQ(ReadFileBytes(fixture.samples + "kit/Alpha.wav"), "RIFF sample");
    EXPECT_EQ(ReadFileBytes(fixture.samples + "kit/Beta.wav"), "RIFF sample");
    EXPECT_FALSE(fs::exists(fs::path(fixture.presets) / "kit"));
}

TEST(PresetImport, TheSameEntriesRebuiltWithZipImport)
{
    SKIP_WITHOUT_TOOL("zip");
    SKIP_WITHOUT_TOOL("unzip");
    ImportFixture fixture("import-zip");
    WriteFileBytes(fixture.pictures + "/P.png", "picture of P");
    const std::string ours = fixture.folder + "/ours.zip";
    ASSERT_TRUE(fixture.manager.Export(ours, {Preset("P", "Alpha"), Preset("P", "Beta")}).succeeded);
    fs::remove(fixture.pictures + "/P.png");
    const std::string unpacked = fixture.folder + "/unpacked";
    const std::string rebuilt = fixture.folder + "/rebuilt.zip";
    ASSERT_EQ(RunCommand("unzip -q " + ShellQuote(ours) + " -d " + ShellQuote(unpacked)), 0);
    ASSERT_EQ(RunCommand("cd " + ShellQuote(unpacked) + " && zip -q -9 -r " + ShellQuote(rebuilt) + " ."), 0);

    std::vector<PresetData> imported;
    std::vector<PresetDataId> refused;
    ASSERT_TRUE(fixture.manager.Import(rebuilt, imported, refused));
    EXPECT_EQ(imported.size(), 2u);
    EXPECT_TRUE(fs::is_regular_file(fs::path(fixture.presets) / "Orvella/User/P/Beta"));
    EXPECT_EQ(fixture.Rows("P"), 2);
    EXPECT_EQ(ReadFileBytes(fixture.pictures + "/P.png"), "picture of P");
}

TEST(PresetImport, HostileArchivesAreRefusedAndWriteNothingElsewhere)
{
    struct Case
    {
        const char* what;
        std::string pack;
        std::string name;
        std::string attached;
    };
    ImportFixture fixture("import-hostile");
    const std::string outside = fixture.folder + "/outside";
    const std::vector<Case> cases = {
        {"relative path leaving the folder", "H1", "Up", "../../outside/x"},
        {"hidden climb", "H2", "Climb", "Samples/../../../outside/y"},
        {"absolute path elsewhere", "H3", "Abs", outside + "/abs"},
        {"over the database", "H6", "Db", fixture.presets + "/db.db3"},
        {"into the factory bank", "H7", "Fac", fixture.presets + "/Orvella/Factory/Keys/Planted"},
        {"pack of two components", "a/b", "Slash", ""},
        {"pack that climbs", "..", "Dots", ""},
        {"pack with a backslash", "a\\b", "Back", ""},
        {"preset name that climbs", "H4", "../../outside/p", ""},
        {"pack the name check refuses", "H5 ", "Space", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string zip = fixture.folder + "/hostile.zip";
        std::vector<std::pair<std::string, std::string>> files;
        if (!c.attached.empty())
            files.emplace_back(c.attached, "payload");
        fs::remove(zip);
        WriteZip(zip, {{"Orvella/User/Good/Fine", PresetEntry(Preset("Good", "Fine"), {}, fixture.folder)},
                       {"Orvella/User/x/entry", PresetEntry(Preset(c.pack, c.name), files, fixture.folder)}});
        testsupport::LogLinesCapture log({"preset"});
        std::vector<PresetData> imported;
        std::vector<PresetDataId> refused;
        EXPECT_FALSE(fixture.manager.Import(zip, imported, refused));
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused.front().name, c.name);
        ASSERT_EQ(imported.size(), 1u);
        EXPECT_EQ(imported.front().id.name, "Fine");
        if (log.Active())
        {
            EXPECT_FALSE(log.LinesWith("preset \"" + c.name + "\"").empty());
        }
        EXPECT_FALSE(fs::exists(outside));
    }
    // Only the good presets (one bank per run, the next free name each time), the database
    // and nothing else below the presets folder; nothing beside it.
    std::vector<std::string> expected = {"Orvella/User/Good/Fine"};
    for (std::size_t n = 1; n < cases.size(); ++n)
        expected.push_back("Orvella/User/Good_" + std::to_string(n) + "/Fine");
    expected.push_back("db.db3");
    // The fill's tag files were there before the imports.
    for (const char* tag : {"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"})
        expected.push_back(std::string("Shared/Tags/") + tag + ".json");
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> found = FilesBelow(fixture.presets);
    found.erase(std::remove_if(found.begin(), found.end(),
                               [](const std::string& f) { return f.rfind("db.db3", 0) == 0 && f != "db.db3"; }),
                found.end());
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(FilesBelow(fixture.pictures).empty());
    EXPECT_TRUE(FilesBelow(fixture.samples).empty());
    std::vector<std::string> beside;
    for (const std::string& file : FilesBelow(fixture.folder))
        if (file.rfind("presets/", 0) != 0)
            beside.push_back(file);
    EXPECT_EQ(beside, (std::vector<std::string>{"attached0", "hostile.zip"}));
}

TEST(PresetImport, AnAbsolutePathInsideAnAcceptedFolderIsWrittenThere)
{
    ImportFixture fixture("import-inside");
    const std::string zip = fixture.folder + "/inside.zip";
    const std::string inOwnBank = fixture.presets + "/Orvella/User/In/read me";
    WriteZip(zip,
             {{"e", PresetEntry(Preset("In", "Side"), {{fixture.samples + "drums/in.wav", "in"}, {inOwnBank, "user"}},
                                fixture.folder)}});
    std::vector<PresetData> imported;
    std::vector<PresetDataId> refused;
    EXPECT_TRUE(fixture.manager.Import(zip, imported, refused));
    EXPECT_EQ(ReadFileBytes(fixture.samples + "drums/in.wav"), "in");
    EXPECT_EQ(ReadFileBytes(inOwnBank), "user");
}

TEST(PresetImport, AttachedFilesNeverGoThroughALinkOutOfTheirFolder)
{
    struct Case
    {
        const char* what;
        std::string attached;
        bool imported;
    };
    ImportFixture fixture("import-links");
    const std::string outside = fixture.folder + "/outside";
    fs::create_directories(outside);
    WriteFileBytes(outside + "/existing.wav", "mine");
    fs::create_directories(fixture.samples + "real");
    fs::create_directories(fixture.samples + "kit");
    fs::create_directory_symlink(outside, fixture.samples + "away");
    fs::create_directory_symlink(fixture.samples + "real", fixture.samples + "inside");
    fs::create_symlink(outside + "/existing.wav", fixture.samples + "kit/linked.wav");
    const std::vector<Case> cases = {
        {"a new file through a folder link", "away/new.wav", false},
        {"an existing file through a folder link", "away/existing.wav", false},
        {"a deeper folder through a folder link", "away/deeper/new.wav", false},
        {"an absolute path through a folder link", fixture.samples + "away/abs.wav", false},
        {"a link that stays inside the folder", "inside/x.wav", true},
        {"a file that is a link out", "kit/linked.wav", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string zip = fixture.folder + "/links.zip";
        fs::remove(zip);
        WriteZip(zip, {{"e", PresetEntry(Preset("L", "Linked"), {{c.attached, "payload"}}, fixture.folder)}});
        std::vector<PresetData> imported;
        std::vector<PresetDataId> refused;
        EXPECT_EQ(fixture.manager.Import(zip, imported, refused), c.imported);
        EXPECT_EQ(refused.size(), c.imported ? 0u : 1u);
        EXPECT_EQ(FilesBelow(outside), std::vector<std::string>{"existing.wav"});
        EXPECT_EQ(ReadFileBytes(outside + "/existing.wav"), "mine");
    }
    EXPECT_EQ(ReadFileBytes(fixture.samples + "real/x.wav"), "payload");
    // The link itself is left as it is; the imported file takes the next free name beside it.
    EXPECT_TRUE(fs::is_symlink(fixture.samples + "kit/linked.wav"));
    EXPECT_EQ(ReadFileBytes(fixture.samples + "kit/linked_1.wav"), "payload");
}

TEST(PresetImport, ExistingFilesAreKeptAndTheImportedOnesTakeFreeNames)
{
    ImportFixture fixture("import-keep");
    const fs::path user = fs::path(fixture.presets) / "Orvella/User";
    fs::create_directories(user / "Mine");
    WriteFileBytes((user / "Mine/Keep").string(), "kept preset");
    fs::create_directories(fixture.samples + "kit");
    WriteFileBytes(fixture.samples + "kit/s.wav", "old sample");
    WriteFileBytes(fixture.samples + "kit/same.wav", "same sample");
    WriteFileBytes(fixture.pictures + "/Other.png", "other picture");
    // The picture of a bank that has no user folder (a factory bank's).
    WriteFileBytes(fixture.pictures + "/Tidal.png", "factory picture");

    PresetData sampled = Preset("Tidal", "Sampled");
    sampled.textValues["Sample A"] = "kit/s.wav";
    sampled.textValues["Sample B"] = "kit/same.wav";
    PresetData mine = Preset("Mine", "Over");
    const std::string zip = fixture.folder + "/keep.zip";
    std::stringstream pictureEntry;
    {
        std::vector<FileToExport> list{{fixture.folder + "/picture", "Tidal.png", {}}};
        WriteFileBytes(fixture.folder + "/picture", "imported picture");
        Quilvane::JuceQuilvaneLib::AddFilesToStream(pictureEntry, list);
    }
    WriteZip(zip, {{"Tidal.png", pictureEntry.str()},
                   {"a", PresetEntry(sampled,
                                     {{"kit/s.wav", "new sample"},
                                      {"kit/same.wav", "same sample"},
                                      {fixture.pictures + "/Other.png", "evil picture"}},
                                     fixture.folder)},
                   {"b", PresetEntry(mine, {{(user / "Mine/Keep").string(), "evil preset"}}, fixture.folder)},
                   {"c", PresetEntry(Preset("Imp", "Drop"), {{(user / "Mine/Drop").string(), "x"}}, fixture.folder)},
                   {"d", PresetEntry(Preset("mine", "Low"), {}, fixture.folder)}});
    std::vector<PresetData> imported;
    std::vector<PresetDataId> refused;
    EXPECT_FALSE(fixture.manager.Import(zip, imported, refused));
    // Dropping a file into another bank refuses that preset.
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused.front().name, "Drop");
    EXPECT_FALSE(fs::exists(user / "Mine/Drop"));
    ASSERT_EQ(imported.size(), 3u);
    // A bank name that differs from a bank's only in case is taken too, the names this
    // import gives included.
    EXPECT_TRUE(fs::is_regular_file(user / "mine_2/Low"));
    EXPECT_FALSE(fs::exists(user / "mine"));
    EXPECT_FALSE(fs::exists(user / "mine_1"));

    EXPECT_EQ(ReadFileBytes((user / "Mine/Keep").string()), "kept preset");
    EXPECT_EQ(ReadFileBytes((user / "Mine_1/Keep").string()), "evil preset");
    EXPECT_EQ(ReadFileBytes(fixture.samples + "kit/s.wav"), "old sample");
    EXPECT_EQ(ReadFileBytes(fixture.samples + "kit/s_1.wav"), "new sample");
    EXPECT_FALSE(fs::exists(fixture.samples + "kit/same_1.wav"));
    EXPECT_EQ(ReadFileBytes(fixture.pictures + "/Other.png"), "other picture");
    EXPECT_EQ(ReadFileBytes(fixture.pictures + "/Other_1.png"), "evil picture");
    // A bank whose picture name is taken gets the next free name, and its picture with it.
    EXPECT_EQ(ReadFileBytes(fixture.pictures + "/Tidal.png"), "factory picture");
    EXPECT_EQ(ReadFileBytes(fixture.pictures + "/Tidal_1.png"), "imported picture");
    PresetData back;
    ASSERT_TRUE(Quilvane::JuceQuilvaneLib::ReadPresetFile(back, (user / "Tidal_1/Sampled").string(), 0));
    EXPECT_EQ(back.textValues["Sample A"], "kit/s_1.wav");
    EXPECT_EQ(back.textValues["Sample B"], "kit/same.wav");
}

TEST(PresetImport, PresetsThatCannotBeStoredAreReportedByName)
{
    ImportFixture fixture("import-unstored");
    const std::string longName(300, 'n');
    const std::string zip = fixture.folder + "/unstored.zip";
    WriteZip(zip, {{"1", PresetEntry(Preset("U", "Pad"), {}, fixture.folder)},
                   {"2", PresetEntry(Preset("U", "Pad"), {}, fixture.folder)},
                   {"3", PresetEntry(Preset("U", "pad"), {}, fixture.folder)},
                   {"4", PresetEntry(Preset("U", longName), {}, fixture.folder)}});
    testsupport::LogLinesCapture log({"preset"});
    std::vector<PresetData> imported;
    std::vector<PresetDataId> refused;
    EXPECT_FALSE(fixture.manager.Import(zip, imported, refused));
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(imported.front().id.name, "Pad");
    std::vector<std::string> names;
    for (const PresetDataId& id : refused)
        names.push_back(id.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Pad", "pad", longName}));
    EXPECT_EQ(FilesBelow(fs::path(fixture.presets) / "Orvella/User"), std::vector<std::string>{"U/Pad"});
    EXPECT_EQ(fixture.Rows("U"), 1);
    if (log.Active())
    {
        EXPECT_FALSE(log.LinesWith("differs only in case").empty());
        EXPECT_FALSE(log.LinesWith(longName).empty());
    }
}

TEST(PresetImport, WithoutASamplesFolderAPresetWithSamplesIsRefusedAndTheOthersImport)
{
    ImportFixture fixture("import-no-samples");
    fixture.manager.mSamplesManager = nullptr;
    const std::string zip = fixture.folder + "/nosamples.zip";
    WriteZip(zip, {{"a", PresetEntry(Preset("N", "Plain"), {}, fixture.folder)},
                   {"b", PresetEntry(Preset("N", "Sampled"), {{"kit/s.wav", "s"}}, fixture.folder)}});
    testsupport::LogLinesCapture log({"preset"});
    std::vector<PresetData> imported;
    std::vector<PresetDataId> refused;
    EXPECT_FALSE(fixture.manager.Import(zip, imported, refused));
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(imported.front().id.name, "Plain");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused.front().name, "Sampled");
    if (log.Active())
    {
        EXPECT_FALSE(log.LinesWith("no place to go").empty());
    }
    EXPECT_FALSE(fs::exists(fs::path(fixture.presets) / "kit"));
    EXPECT_FALSE(fs::exists(fs::path(fixture.presets) / "Orvella/User/N/Sampled"));
    EXPECT_TRUE(fs::is_regular_file(fs::path(fixture.presets) / "Orvella/User/N/Plain"));
}

TEST(PresetImport, WhatIsNoArchiveImportsNothing)
{
    ImportFixture fixture("import-none");
    testsupport::LogLinesCapture log({"preset"});
    std::vector<PresetData> imported;
    std::vector<PresetDataId> refused;
    EXPECT_FALSE(fixture.manager.Import(fixture.folder, imported, refused));
    if (log.Active())
    {
        EXPECT_FALSE(log.LinesWith("can only import regular files :").empty());
    }
    WriteFileBytes(fixture.folder + "/junk.zip", std::string("PK\x03\x04", 4) + "garbage");
    EXPECT_FALSE(fixture.manager.Import(fixture.folder + "/junk.zip", imported, refused));
    EXPECT_TRUE(imported.empty());
}
