// The sample-reference check on fixture folders (a working copy with its
// factory samples, an installed samples folder) and the bank imports on real
// archives written by the preset export: what is copied, rewritten, cleared and
// reported, where the imported presets land, and what is refused before
// anything is written.

#include "SoundDesignTestSupport.h"

#include "sounddesign/SampleHelper.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Preset/PresetData.h"
#include "Preset/PresetExport.h"

#include "ExternalTool.h"
#include "LogLinesCapture.h"
#include "Unprivileged.h"
#include "ZipFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

using namespace sounddesigntest;
using Quilvane::JuceQuilvaneLib::ReadPresetFile;
using Quilvane::JuceQuilvaneLib::WritePresetFile;
using testsupport::CommandOutput;
using testsupport::ShellQuote;

namespace
{
namespace catalog = Quilvane::JuceQuilvaneLib::InstrumentCatalog;

const std::string kDisplay = catalog::GetDisplayName(101, true);

void WriteText(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

/** The bytes a preset keeps for a sample path. */
std::string Stored(const std::string& path)
{
    return Quilvane::JuceQuilvaneLib::ISamplesManager::SampleBytesFromPath(path);
}

/** Every regular file below the folder, as paths relative to it. */
std::set<std::string> FilesBelow(const fs::path& folder)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), folder).string());
    return files;
}

/** A working copy whose description is the product's own, or the text given; the installed
    samples lie beside the resources folder. */
class SampleFolders : public PackFixture
{
protected:
    void SetUp() override
    {
        PackFixture::SetUp();
        workingCopy = folder / "wc";
        factorySamples = workingCopy / "orvella/data/sample" / kDisplay;
        installedSamples = folder / "install/sample" / kDisplay;
        fs::create_directories(factorySamples);
        fs::create_directories(installedSamples);
        fs::copy_file(fs::path(ORVELLA_SOURCE_DIR) / "jucequilvanelib/data/resources/samples/SamplesParameters.xml",
                      Description());
    }

    fs::path Description() const
    {
        const fs::path file = workingCopy / "jucequilvanelib/data/resources/samples/SamplesParameters.xml";
        fs::create_directories(file.parent_path());
        return file;
    }

    sdm::SampleCheckFolders Folders() const { return {workingCopy.string(), (folder / "install/Resources/").string()}; }

    /** A product preset holding the paths in the given parameters. */
    static PresetData WithSamples(const std::vector<std::pair<std::string, std::string>>& samples)
    {
        PresetData preset;
        preset.id.name = "Glass Keys";
        preset.id.packName = "Imported";
        preset.id.instrumentIndex = 101;
        preset.values["Master Volume"] = 0.5f;
        preset.textValues["Synth1_Engine_WavetableFilePath"] = Stored("Wavetables/Saw.wav");
        for (const auto& [parameter, path] : samples)
            preset.textValues[parameter] = Stored(path);
        return preset;
    }

    fs::path workingCopy;
    fs::path factorySamples;
    fs::path installedSamples;
};

/** The controller checks samples against the fixture folders; a stop can be asked for while
    the first preset is checked. */
class FolderController : public sdm::SoundDesignerModeController
{
public:
    FolderController(Quilvane::JuceQuilvaneLib::IPresetManager& manager, sdm::SampleCheckFolders folders)
        : sdm::SoundDesignerModeController(manager, 101, nullptr), mFolders(std::move(folders))
    {
    }
    sdm::SampleCheckFolders GetSampleCheckFolders() const override
    {
        if (mStopAtFirstCheck && mChecks++ == 0)
            const_cast<FolderController*>(this)->RequestStop();
        return mFolders;
    }
    bool mStopAtFirstCheck = false;

private:
    sdm::SampleCheckFolders mFolders;
    mutable int mChecks = 0;
};

/** A manager whose import answers the presets of the test (names no archive would carry). */
class GivenImportManager : public DesignerManager
{
public:
    bool Import(const std::string& /*path*/, std::vector<PresetData>& presets,
                std::vector<PresetDataId>& /*refused*/) override
    {
        presets = mPresets;
        return true;
    }
    std::vector<PresetData> mPresets;
};
} // namespace

using SampleReferenceCheck = SampleFolders;

TEST_F(SampleReferenceCheck, TheProductsDescriptionNamesItsSamplePathParameters)
{
    const auto slots = sdm::GetSampleHelper(workingCopy.string(), 101);
    ASSERT_TRUE(slots.has_value());
    std::set<std::string> names;
    for (const sdm::SampleSlot& slot : *slots)
        names.insert(slot.parameter);
    EXPECT_EQ(names.size(), 16u);
    EXPECT_EQ(names.count("Synth1_Engine_SampleFilePath1"), 1u);
    EXPECT_EQ(names.count("Synth2_Engine_SampleFilePath6"), 1u);
    EXPECT_EQ(names.count("MultiSample2_Mic2_FilePath"), 1u);
    EXPECT_EQ(names.count("Synth1_Engine_WavetableFilePath"), 0u);
    // An instrument without samples and without an element: no slots, no error.
    EXPECT_EQ(sdm::GetSampleHelper(workingCopy.string(), 60)->size(), 0u);
    fs::remove(Description());
    EXPECT_FALSE(sdm::GetSampleHelper(workingCopy.string(), 101).has_value());
}

TEST_F(SampleReferenceCheck, FactorySamplesAreCopiedUserSamplesRewrittenAndTheRestReported)
{
    // One preview slot in this description.
    WriteText(Description(), "<rootnode><samplesmanager value=\"Other\"><sample param=\"X\"/></samplesmanager>"
                             "<samplesmanager value=\"Orvella\">"
                             "<sample param=\"Synth1_Engine_SampleFilePath1\"/>"
                             "<sample param=\"Synth1_Engine_SampleFilePath2\" preview=\"0\"/>"
                             "<sample param=\"Synth1_Engine_SampleFilePath3\" preview=\"1\"/>"
                             "<sample param=\"Synth1_Engine_SampleFilePath4\" preview=\"2\"/>"
                             "<sample param=\"Synth2_Engine_SampleFilePath1\"/>"
                             "<sample param=\"Synth2_Engine_SampleFilePath2\"/>"
                             "</samplesmanager></rootnode>");
    WriteText(installedSamples / "Factory/Pads/Air.wav", "RIFF air");
    WriteText(factorySamples / "Drums/Kick.wav", "RIFF kick");
    WriteText(installedSamples / "MyKit/Kick.wav", "RIFF kick");
    WriteText(factorySamples / "Factory/Keys/Present.wav", "present");
    PresetData preset = WithSamples({{"Synth1_Engine_SampleFilePath1", "Factory/Pads/Air.wav"},
                                     {"Synth1_Engine_SampleFilePath2", "MyKit/Kick.wav"},
                                     {"Synth1_Engine_SampleFilePath3", "Factory/Keys/Present.wav"},
                                     {"Synth1_Engine_SampleFilePath4", "Factory/Keys/Present.wav"},
                                     {"Synth2_Engine_SampleFilePath1", "MyKit/Gone.wav"},
                                     {"Synth2_Engine_SampleFilePath2", ""}});
    const PresetData before = preset;
    testsupport::LogLinesCapture log({"sample"});
    bool changed = false;
    const std::string report = sdm::CheckPresetSamples(preset, changed, Folders());

    EXPECT_TRUE(changed);
    EXPECT_EQ(report, "User Sample in preset : Glass Keys not found in Factory : MyKit/Gone.wav\n");
    EXPECT_EQ(testsupport::ReadFileBytes((factorySamples / "Factory/Pads/Air.wav").string()), "RIFF air");
    EXPECT_EQ(preset.textValues["Synth1_Engine_SampleFilePath1"], Stored("Factory/Pads/Air.wav"));
    EXPECT_EQ(preset.textValues["Synth1_Engine_SampleFilePath2"], Stored("Drums/Kick.wav"));
    EXPECT_EQ(preset.textValues["Synth1_Engine_SampleFilePath3"], std::string(256, '\0'));
    EXPECT_EQ(preset.textValues["Synth1_Engine_SampleFilePath4"], Stored("Factory/Keys/Present.wav"));
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("Preview slot not empty for preset Glass Keys : removing Factory/Keys/Present.wav "
                                "from slot.")
                      .size(),
                  1u);
        EXPECT_EQ(log.LinesWith("Copy Factory Sample : Factory/Pads/Air.wav from preset Glass Keys").size(), 1u);
    }

    // Everything else of the preset is as it was: the files differ only where the two
    // rewritten references are.
    PresetData expected = before;
    expected.textValues["Synth1_Engine_SampleFilePath2"] = Stored("Drums/Kick.wav");
    expected.textValues["Synth1_Engine_SampleFilePath3"] = std::string(256, '\0');
    ASSERT_TRUE(WritePresetFile((folder / "checked").string(), preset));
    ASSERT_TRUE(WritePresetFile((folder / "expected").string(), expected));
    EXPECT_EQ(testsupport::RunCommand("cmp -s " + ShellQuote((folder / "checked").string()) + " " +
                                      ShellQuote((folder / "expected").string())),
              0);
}

TEST_F(SampleReferenceCheck, SamplesThatWouldLeaveTheirFoldersAreNeitherCopiedNorRewritten)
{
    WriteText(folder / "secret.wav", "secret");
    WriteText(folder / "install/outside.wav", "outside");
    // A link inside the installed samples that leads out of them.
    fs::create_directories(installedSamples / "Factory");
    fs::create_symlink(folder / "secret.wav", installedSamples / "Factory/Linked.wav");
    PresetData preset = WithSamples({{"Synth1_Engine_SampleFilePath1", "Factory/../../../../../secret.wav"},
                                     {"Synth1_Engine_SampleFilePath2", "Factory/Linked.wav"}});
    bool changed = false;
    const std::string report = sdm::CheckPresetSamples(preset, changed, Folders());
    EXPECT_FALSE(changed);
    EXPECT_NE(report.find("Sample Factory/../../../../../secret.wav lies outside"), std::string::npos) << report;
    EXPECT_NE(report.find("Linked.wav lies outside the installed samples"), std::string::npos) << report;
    EXPECT_EQ(FilesBelow(factorySamples), std::set<std::string>{});
}

TEST_F(SampleReferenceCheck, ADifferentFileOfTheSameNameIsReportedAndKept)
{
    WriteText(factorySamples / "Drums/Kick.wav", "RIFF kick");
    WriteText(installedSamples / "MyKit/Kick.wav", "RIFF other kick");
    PresetData preset = WithSamples(
        {{"Synth1_Engine_SampleFilePath1", "MyKit/Kick.wav"}, {"MultiSample1_Mic1_FilePath", "Factory/Missing.sfz"}});
    bool changed = false;
    const std::string report = sdm::CheckPresetSamples(preset, changed, Folders());
    EXPECT_FALSE(changed);
    EXPECT_EQ(report, "Sample MyKit/Kick.wav found but file not corresponding to the one in Factory for preset "
                      "Glass Keys\n"
                      "Missing Factory Sample : " +
                          (installedSamples / "Factory/Missing.sfz").string() +
                          " not existing for preset Glass Keys\n");
    EXPECT_EQ(preset.textValues["Synth1_Engine_SampleFilePath1"], Stored("MyKit/Kick.wav"));
}

class BankImport : public SampleFolders
{
protected:
    void OpenWith(DesignerManager& designer)
    {
        browser = std::make_unique<PresetBrowserController>(Database(), &designer, std::vector<std::string>{"Orvella"});
        designer.mBrowser = browser.get();
        designer.mPresetsFolder = presets.string();
        browser->Initialize(true, false, false);
        auto own = std::make_unique<FolderController>(designer, Folders());
        folderController = own.get();
        controller = std::move(own);
    }

    /** An archive of the presets, written by the preset export. */
    fs::path Archive(std::vector<PresetData> records)
    {
        const fs::path zip = folder / "bank.zip";
        EXPECT_TRUE(manager.Export(zip.string(), std::move(records)).succeeded);
        return zip;
    }

    void RunImport(bool factory, const fs::path& file, const std::string& bank = "Factory")
    {
        controller->mImportFilePath = file.string();
        controller->mImportBankName = bank;
        sdm::SoundDesignerModeController* c = controller.get();
        RunThreaded([c, factory] { factory ? c->ImportAsFactoryBank() : c->ImportAsDefaultBank(); });
    }

    fs::path FactoryBank(const std::string& bank) const { return presets / "Orvella/Factory" / bank; }

    FolderController* folderController = nullptr;
};

TEST_F(BankImport, AFactoryImportWritesEachPresetUnderTheBankWithItsSamplesChecked)
{
    WriteText(installedSamples / "Factory/Pads/Air.wav", "RIFF air");
    PresetData first = WithSamples({{"Synth1_Engine_SampleFilePath1", "Factory/Pads/Air.wav"}});
    first.id.name = "Air Keys";
    PresetData second = WithSamples({});
    second.id.name = "Dry Keys";
    const fs::path zip = Archive({first, second});
    OpenWith(manager);
    RunImport(true, zip, "Rivavar Ivurevi");
    EXPECT_EQ(controller->GetStatus().first, "Successfully imported as Factory");
    EXPECT_EQ(FilesBelow(FactoryBank("Rivavar Ivurevi")), (std::set<std::string>{"Air Keys", "Dry Keys"}));
    PresetData written;
    ASSERT_TRUE(ReadPresetFile(written, (FactoryBank("Rivavar Ivurevi") / "Air Keys").string(), 0));
    EXPECT_EQ(written.id.packName, "Rivavar Ivurevi");
    EXPECT_TRUE(written.id.isFactory);
    EXPECT_EQ(written.textValues["Synth1_Engine_SampleFilePath1"], Stored("Factory/Pads/Air.wav"));
    EXPECT_EQ(testsupport::ReadFileBytes((factorySamples / "Factory/Pads/Air.wav").string()), "RIFF air");
}

TEST_F(BankImport, APresetTheImportRefusesIsReportedWithItsFileAndTheOthersLand)
{
    SKIP_WITHOUT(testsupport::HaveTool("sqlite3"), "sqlite3");
    PresetData first = WithSamples({});
    first.id.name = "Air Keys";
    PresetData odd = WithSamples({});
    odd.id.name = "Oddx";
    PresetData last = WithSamples({});
    last.id.name = "Dry Keys";
    const fs::path exported = Archive({first, odd, last});
    // The middle preset's name becomes one that would leave its bank: "../x".
    Quilvane::ZipFile read;
    {
        std::ifstream in(exported.string(), std::ios::binary);
        read.Read(in);
    }
    Quilvane::ZipFile edited;
    std::string oddEntry;
    for (const auto& [name, data] : read.GetDatas())
    {
        std::string content = data;
        if (const std::size_t at = content.find(" 4 Oddx"); at != std::string::npos)
        {
            content.replace(at, 7, " 4 ../x");
            oddEntry = name;
        }
        std::istringstream in(content);
        ASSERT_TRUE(edited.AddFile(name, in)) << name;
    }
    ASSERT_FALSE(oddEntry.empty());
    fs::remove(exported);
    {
        std::ofstream out(exported.string(), std::ios::binary);
        edited.Write(out);
    }
    OpenWith(manager);
    const testsupport::LogLinesCapture log({"preset"});
    RunImport(true, exported, "Rivavar Ivurevi");
    EXPECT_EQ(controller->GetStatus().first, "Presets refused in bank.zip: ../x (see the logs)");
    EXPECT_EQ(controller->GetStatus().second, sdm::StatusKind::Error);
    EXPECT_EQ(FilesBelow(FactoryBank("Rivavar Ivurevi")), (std::set<std::string>{"Air Keys", "Dry Keys"}));
    if (log.Active())
    {
        const std::vector<std::string> lines = log.LinesWith("refused");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(oddEntry), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("\"../x\""), std::string::npos) << lines[0];
    }
    // The database holds the two presets the import accepted, nothing of the refused one.
    EXPECT_EQ(presetdbtest::Sqlite3(Database(), "SELECT name FROM Preset_Id ORDER BY name;"), "Air Keys\nDry Keys\n");
    // Nothing outside the presets folder and the working copy.
    const std::string found = CommandOutput(
        "find " + ShellQuote(folder.string()) + " -newer " + ShellQuote(exported.string()) + " -not -path " +
        ShellQuote(presets.string() + "*") + " -not -path " + ShellQuote(workingCopy.string() + "*"));
    EXPECT_EQ(found, "") << found;
    EXPECT_FALSE(fs::exists(presets / "Orvella/Factory/x"));
    EXPECT_FALSE(fs::exists(presets / "Orvella/User/x"));
}

TEST_F(BankImport, MissingSamplesEndTheImportWithAWarning)
{
    const fs::path zip = Archive({WithSamples({{"Synth1_Engine_SampleFilePath1", "MyKit/Gone.wav"}})});
    OpenWith(manager);
    RunImport(true, zip);
    EXPECT_EQ(controller->GetStatus().first, "Samples not found in imported presets, please check the logs");
    EXPECT_EQ(controller->GetStatus().second, sdm::StatusKind::Warning);
    EXPECT_TRUE(fs::exists(FactoryBank("Factory") / "Glass Keys"));
}

TEST_F(BankImport, AFactoryImportStoppedAfterItsFirstPresetKeepsThatOne)
{
    PresetData first = WithSamples({});
    first.id.name = "Air Keys";
    PresetData second = WithSamples({});
    second.id.name = "Dry Keys";
    const fs::path zip = Archive({first, second});
    OpenWith(manager);
    folderController->mStopAtFirstCheck = true;
    RunImport(true, zip);
    EXPECT_EQ(controller->GetStatus().first, "Import cancelled");
    EXPECT_EQ(controller->GetStatus().second, sdm::StatusKind::Warning);
    EXPECT_EQ(FilesBelow(FactoryBank("Factory")), std::set<std::string>{"Air Keys"});
}

TEST_F(BankImport, ADefaultImportWritesTheTemplateAndOnlyAOnePresetFile)
{
    PresetData one = WithSamples({});
    one.id.type = "Keys";
    one.id.subtype = "Piano";
    one.id.characteristics = {{"Characteristics", {"Analog"}}};
    fs::path zip = Archive({one});
    OpenWith(manager);
    RunImport(false, zip);
    EXPECT_EQ(controller->GetStatus().first, "Successfully imported as Default preset");
    PresetData written;
    ASSERT_TRUE(ReadPresetFile(written, (presets / "Orvella/Factory/Factory/Default").string(), 0));
    EXPECT_EQ(written.id.name, "Default");
    EXPECT_EQ(written.id.packName, "Factory");
    EXPECT_EQ(written.id.type, "Template");
    EXPECT_EQ(written.id.subtype, "");
    EXPECT_TRUE(written.id.characteristics.empty());
    EXPECT_EQ(written.values, one.values);

    PresetData other = one;
    other.id.name = "Other";
    zip = Archive({one, other});
    RunImport(false, zip);
    EXPECT_EQ(controller->GetStatus().first, "Should have only one preset");
    RunImport(false, folder / "missing.zip");
    EXPECT_EQ(controller->GetStatus().first, "Error when trying to open file");
}

TEST_F(BankImport, AnArchiveWithoutPresetsEndsInAnErrorAndWritesNothing)
{
    PresetData earlier = WithSamples({});
    earlier.id.name = "Earlier";
    const fs::path bank = Archive({earlier});
    OpenWith(manager);
    RunImport(true, bank);
    const fs::path kept = FactoryBank("Factory") / "Earlier";
    ASSERT_TRUE(fs::exists(kept));
    fs::copy_file(kept, folder / "earlier");
    const fs::path empty = folder / "empty.zip";
    {
        std::ofstream out(empty.string(), std::ios::binary);
        Quilvane::ZipFile().Write(out);
    }
    for (const bool factory : {true, false})
    {
        RunImport(factory, empty);
        EXPECT_EQ(controller->GetStatus().first, "No preset found in empty.zip") << factory;
        EXPECT_EQ(controller->GetStatus().second, sdm::StatusKind::Error) << factory;
    }
    EXPECT_EQ(FilesBelow(FactoryBank("Factory")), std::set<std::string>{"Earlier"});
    EXPECT_EQ(testsupport::RunCommand("cmp -s " + ShellQuote(kept.string()) + " " +
                                      ShellQuote((folder / "earlier").string())),
              0);
}

TEST_F(BankImport, AFailedDefaultWriteKeepsTheEarlierDefaultWhole)
{
    RUN_UNPRIVILEGED_UNDER_ROOT();
    const fs::path zip = Archive({WithSamples({})});
    OpenWith(manager);
    RunImport(false, zip);
    const fs::path target = presets / "Orvella/Factory/Factory/Default";
    ASSERT_TRUE(fs::exists(target));
    fs::copy_file(target, folder / "earlier");
    fs::permissions(target.parent_path(), fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    RunImport(false, zip);
    fs::permissions(target.parent_path(), fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_EQ(controller->GetStatus().first, "Cannot write Default preset");
    EXPECT_EQ(controller->GetStatus().second, sdm::StatusKind::Error);
    EXPECT_EQ(testsupport::RunCommand("cmp -s " + ShellQuote(target.string()) + " " +
                                      ShellQuote((folder / "earlier").string())),
              0);
}

TEST_F(BankImport, APresetNamedOutOfItsFolderIsRefusedAndNothingLandsOutside)
{
    GivenImportManager given;
    PresetData escaping = WithSamples({});
    escaping.id.name = "../x";
    PresetData fine = WithSamples({});
    fine.id.name = "Fine";
    given.mPresets = {escaping, fine};
    OpenWith(given);
    WriteText(folder / "bank.zip", "not read");
    RunImport(true, folder / "bank.zip", "Factory");
    EXPECT_EQ(controller->GetStatus().first, "Cannot write imported presets: ../x");
    EXPECT_EQ(controller->GetStatus().second, sdm::StatusKind::Error);
    // Only the database, the fine preset and the fixture's own files.
    const std::string found = CommandOutput("find " + ShellQuote(folder.string()) + " -type f -newer " +
                                            ShellQuote((folder / "bank.zip").string()) + " -not -path " +
                                            ShellQuote(presets.string() + "/*"));
    EXPECT_EQ(found, "") << found;
    EXPECT_EQ(FilesBelow(FactoryBank("Factory")), std::set<std::string>{"Fine"});
    EXPECT_FALSE(fs::exists(presets / "Orvella/Factory/x"));
    given.mBrowser = nullptr;
    controller.reset();
    browser.reset();
}

TEST_F(BankImport, AMultiPresetWhoseSecondPartCannotBeConvertedEndsTheImportUnwritten)
{
    GivenImportManager given;
    PresetData single = WithSamples({});
    single.id.name = "Before";
    PresetData multi = WithSamples({});
    multi.id.name = "Layered";
    multi.id.instrumentIndex = 60;
    multi.id.mode = 1;
    PresetDataId part = multi.id;
    part.instrumentIndex = 101;
    part.name = "Part One";
    multi.parts = {part};
    given.mPresets = {single, multi};
    OpenWith(given);
    WriteText(folder / "bank.zip", "not read");
    RunImport(true, folder / "bank.zip");
    EXPECT_EQ(controller->GetStatus().first, "Invalid Slot 2  for preset Layered");
    EXPECT_EQ(controller->GetStatus().second, sdm::StatusKind::Error);
    // The preset before it stays written.
    EXPECT_EQ(FilesBelow(FactoryBank("Factory")), std::set<std::string>{"Before"});
    given.mBrowser = nullptr;
    controller.reset();
    browser.reset();
}
