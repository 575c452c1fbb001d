// Copying presets into a bank never writes over a file the database does not
// know yet, and a preset file that names itself with a path leaving its folder
// is not copied anywhere; the other presets of the copy still arrive. Renaming a
// bank whose database row names a preset with such a path touches no file
// outside the bank.

#include "BrowserControllerTestSupport.h"

#include "ExternalTool.h"
#include "ScratchFolder.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace browsertest;

namespace
{
/** A browser over the presets folder, filled, working with `manager`. */
std::unique_ptr<PresetBrowserController> FilledBrowser(const fs::path& presets, ManagerWithBrowser& manager)
{
    manager.mPresetsFolder = presets.string();
    auto controller = std::make_unique<PresetBrowserController>((presets / "db.db3").string(), &manager,
                                                                std::vector<std::string>{"Orvella"});
    manager.mBrowser = controller.get();
    controller->Initialize(true, false, false);
    return controller;
}
} // namespace

TEST(PresetCopySafety, ACopyKeepsAnUnlistedFileAndSkipsAFileWhoseNameLeavesItsFolder)
{
    const std::string folder = testsupport::FreshScratchFolder("copy-safety");
    const fs::path presets = fs::path(folder) / "presets";
    const fs::path alpha = WritePreset(presets, "Orvella/Factory", "Factory", "Alpha");
    const fs::path beta = WritePreset(presets, "Orvella/Factory", "Factory", "Beta");
    const fs::path hostile = WritePreset(presets, "Orvella/Factory", "Factory", "Gamma");

    ManagerWithBrowser manager;
    const auto controller = FilledBrowser(presets, manager);
    // After the fill (which repairs a name that does not match the file's place): the file
    // says of itself that it is called "../../escape".
    PresetData record;
    ASSERT_TRUE(Quilvane::JuceQuilvaneLib::ReadPresetFile(record, hostile.string(), 0));
    record.id.name = "../../escape";
    ASSERT_TRUE(Quilvane::JuceQuilvaneLib::WritePresetFile(hostile.string(), record));

    // A user's file put into the bank after the fill: the database does not list it.
    const fs::path mine = presets / "Orvella/User/Mine";
    fs::create_directories(mine);
    testsupport::WriteFileBytes((mine / "Alpha").string(), "the user's own bytes");

    EXPECT_EQ(controller->Banks().CopyPresetsToBank("Mine", {alpha.string(), hostile.string(), beta.string()}), "");
    EXPECT_EQ(testsupport::ReadFileBytes((mine / "Alpha").string()), "the user's own bytes");
    EXPECT_TRUE(fs::is_regular_file(mine / "Beta"));
    EXPECT_FALSE(fs::exists(presets / "Orvella/escape"));
    EXPECT_FALSE(fs::exists(presets / "Orvella/User/escape"));
    EXPECT_EQ(PresetRowsOfPack((presets / "db.db3").string(), "Mine"), 1);
}

TEST(PresetCopySafety, RenamingABankLeavesAFileOutsideItAloneWhateverARowSays)
{
    const std::string folder = testsupport::FreshScratchFolder("rename-safety");
    const fs::path presets = fs::path(folder) / "presets";
    const PresetTraits user{"Someone", "Pad", "Evolving Pad", false, {}};
    WritePreset(presets, "Orvella/User", "Mine", "Omega", user);
    WritePreset(presets, "Orvella/User", "Mine", "Psi", user);
    // A valid preset file outside the bank that a doctored row points at.
    const fs::path victim = WritePreset(presets, "Orvella", "Elsewhere", "victim", user);
    ManagerWithBrowser manager;
    const auto controller = FilledBrowser(presets, manager);
    presetdbtest::Sqlite3((presets / "db.db3").string(),
                          "UPDATE Preset_Id SET name = '../../Elsewhere/victim' WHERE name = 'Omega';");
    const std::string before = testsupport::ReadFileBytes(victim.string());

    std::string message;
    EXPECT_TRUE(controller->Banks().RenamePack("Mine", "Yours", &message)) << message;
    EXPECT_EQ(testsupport::ReadFileBytes(victim.string()), before);
    PresetData moved;
    ASSERT_TRUE(Quilvane::JuceQuilvaneLib::ReadPresetFile(moved, (presets / "Orvella/User/Yours/Psi").string(), 0));
    EXPECT_EQ(moved.id.packName, "Yours");
}
