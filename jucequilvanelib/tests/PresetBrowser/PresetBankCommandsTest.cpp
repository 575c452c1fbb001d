// The bank commands on real folders and a real database: a new bank, copies,
// renaming and deleting a bank, and names that would leave the presets folder.

#include "BrowserControllerTestSupport.h"

#include "Preset/IPresetManager.h"

#include "ExternalTool.h"
#include "LogLinesCapture.h"
#include "ScratchFolder.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

using namespace browsertest;
using Quilvane::JuceQuilvaneLib::PresetBrowserModel;
using Quilvane::JuceQuilvaneLib::PresetDataId;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace
{
/** Every file below the folder but the database's, relative path to bytes. */
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
    {
        const std::string name = fs::relative(entry.path(), folder).generic_string();
        if (entry.is_regular_file() && name.find("db.db3") == std::string::npos)
            files[name] = ReadFileBytes(entry.path().string());
    }
    return files;
}

/** Two factory presets, a user bank with one preset, all below <scratch>/presets; a
    sibling folder that no command may touch. */
struct BankFixture
{
    std::string folder;
    fs::path presets;
    fs::path factory;
    fs::path user;
    ManagerWithBrowser manager;
    std::unique_ptr<PresetBrowserController> controller;

    explicit BankFixture(const std::string& name) : folder(testsupport::FreshScratchFolder(name))
    {
        presets = fs::path(folder) / "presets";
        factory = WritePreset(presets, "Orvella/Factory", "Factory", "Alpha");
        WritePreset(presets, "Orvella/Factory", "Factory", "Beta");
        user = WritePreset(presets, "Orvella/User", "My Bank", "Omega", {"Someone", "Pad", "Evolving Pad", false, {}});
        WriteFileBytes(folder + "/x", "outside");
        fs::create_directories(fs::path(folder) / "elsewhere");
        WriteFileBytes(folder + "/elsewhere/keep", "keep");
        manager.mPresetsFolder = presets.string();
        manager.mPackImagesFolder = folder + "/pictures";
        controller = std::make_unique<PresetBrowserController>((presets / "db.db3").string(), &manager,
                                                               std::vector<std::string>{"Orvella"});
        manager.mBrowser = controller.get();
        controller->Initialize(true, false, false);
    }
    std::string Database() const { return (presets / "db.db3").string(); }
    long PackRows(const std::string& pack, int factoryFlag) const
    {
        return QueryNumber(Database(), "SELECT COUNT(*) FROM Packs WHERE name = '" + pack +
                                           "' AND factory = " + std::to_string(factoryFlag) + ";");
    }
    long PresetRows(const std::string& pack) const { return PresetRowsOfPack(Database(), pack); }
};
} // namespace

TEST(PresetBankCommands, ANewBankHoldsUserCopiesOnDiskAndInTheDatabase)
{
    BankFixture fixture("bank-new");
    EXPECT_EQ(fixture.controller->Banks().CreateBankAndCopy("X", {fixture.factory.string(), fixture.user.string()}),
              "");
    const fs::path bank = fixture.presets / "Orvella/User/X";
    EXPECT_TRUE(fs::is_regular_file(bank / "Alpha"));
    EXPECT_TRUE(fs::is_regular_file(bank / "Omega"));
    EXPECT_EQ(fixture.PackRows("X", 0), 1);
    EXPECT_EQ(fixture.PresetRows("X"), 2);
    PresetData copy;
    ASSERT_TRUE(Quilvane::JuceQuilvaneLib::ReadPresetFile(copy, (bank / "Alpha").string(), 0));
    EXPECT_EQ(copy.id.packName, "X");
    EXPECT_FALSE(copy.id.isFactory);
    // Copying again into the same bank skips what it holds.
    EXPECT_EQ(fixture.controller->Banks().CopyPresetsToBank("X", {fixture.factory.string()}), "");
    EXPECT_EQ(fixture.PresetRows("X"), 2);
    // An empty new bank has its folder and its row.
    EXPECT_EQ(fixture.controller->Banks().CreateBankAndCopy("Empty", {}), "");
    EXPECT_TRUE(fs::is_directory(fixture.presets / "Orvella/User/Empty"));
    EXPECT_EQ(fixture.PackRows("Empty", 0), 1);
}

TEST(PresetBankCommands, UnsafeBankNamesAreRefusedAndChangeNothing)
{
    BankFixture fixture("bank-unsafe");
    const auto before = Snapshot(fixture.folder);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a/../../x", "This bank name is not allowed."}, {"..", "This bank name is not allowed."},
        {"a/b", "This bank name is not allowed."},       {"a\\b", "This bank name is not allowed."},
        {"", "This bank name cannot be empty."},         {" X", "This bank name cannot start or end with a space."},
    };
    for (const auto& [name, message] : cases)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(fixture.controller->Banks().CreateBankAndCopy(name, {fixture.factory.string()}), message);
        EXPECT_EQ(fixture.controller->Banks().CopyPresetsToBank(name, {fixture.factory.string()}), message);
        std::string why;
        EXPECT_FALSE(fixture.controller->Banks().RenamePack("My Bank", name, &why));
        EXPECT_EQ(why, message);
        EXPECT_FALSE(fixture.controller->Banks().DeletePack(name));
    }
    EXPECT_EQ(Snapshot(fixture.folder), before);
    EXPECT_EQ(fixture.PresetRows("My Bank"), 1);
}

TEST(PresetBankCommands, RenameMovesTheBankAndRefusesATakenName)
{
    BankFixture fixture("bank-rename");
    WritePreset(fixture.presets, "Orvella/User", "Other", "Sigma", {"Someone", "Pad", "Evolving Pad", false, {}});
    fixture.controller->Fill().populateDatabase();
    fs::create_directories(fixture.folder + "/pictures");
    WriteFileBytes(fixture.folder + "/pictures/My Bank.png", "picture");
    const auto before = Snapshot(fixture.folder);
    std::string why;
    EXPECT_FALSE(fixture.controller->Banks().RenamePack("My Bank", "Other", &why));
    EXPECT_EQ(why, "This bank already exists.");
    EXPECT_FALSE(fixture.controller->Banks().RenamePack("Factory", "Mine", &why));
    EXPECT_EQ(Snapshot(fixture.folder), before);

    ASSERT_TRUE(fixture.controller->Banks().RenamePack("My Bank", "Renamed", &why));
    const fs::path user = fixture.presets / "Orvella/User";
    EXPECT_FALSE(fs::exists(user / "My Bank"));
    EXPECT_TRUE(fs::is_regular_file(user / "Renamed/Omega"));
    EXPECT_EQ(ReadFileBytes(fixture.folder + "/pictures/Renamed.png"), "picture");
    EXPECT_EQ(fixture.PackRows("My Bank", 0), 0);
    EXPECT_EQ(fixture.PresetRows("Renamed"), 1);
    EXPECT_EQ(QueryNumber(fixture.Database(), "SELECT COUNT(*) FROM Preset_Id WHERE file_path LIKE '%/Renamed/Omega';"),
              1);
    PresetData moved;
    ASSERT_TRUE(Quilvane::JuceQuilvaneLib::ReadPresetFile(moved, (user / "Renamed/Omega").string(), 0));
    EXPECT_EQ(moved.id.packName, "Renamed");
    EXPECT_EQ(ReadFileBytes(fixture.folder + "/x"), "outside");
    EXPECT_EQ(ReadFileBytes(fixture.folder + "/elsewhere/keep"), "keep");
}

TEST(PresetBankCommands, DeleteRemovesOnlyTheBanksOwnFoldersAndKeepsForeignFiles)
{
    BankFixture fixture("bank-delete");
    WritePreset(fixture.presets, "Orvella/User", "Gone", "Tau", {"Someone", "Pad", "Evolving Pad", false, {}});
    fixture.controller->Fill().populateDatabase();
    WriteFileBytes((fixture.presets / "Orvella/User/My Bank/notes.txt").string(), "mine");
    fs::create_directories(fixture.presets.parent_path() / "Shared/Gone/sub");
    WriteFileBytes((fixture.presets.parent_path() / "Shared/Gone/sub/f").string(), "shared");

    testsupport::LogLinesCapture log({"preset"});
    ASSERT_TRUE(fixture.controller->Banks().DeletePack("My Bank"));
    EXPECT_FALSE(fs::exists(fixture.presets / "Orvella/User/My Bank/Omega"));
    EXPECT_EQ(ReadFileBytes((fixture.presets / "Orvella/User/My Bank/notes.txt").string()), "mine");
    if (log.Active())
    {
        EXPECT_FALSE(log.LinesWith("still holds files and is kept").empty());
    }
    EXPECT_EQ(fixture.PackRows("My Bank", 0), 0);

    ASSERT_TRUE(fixture.controller->Banks().DeletePack("Gone"));
    EXPECT_FALSE(fs::exists(fixture.presets / "Orvella/User/Gone"));
    EXPECT_FALSE(fs::exists(fixture.presets.parent_path() / "Shared/Gone"));
    EXPECT_EQ(fixture.PresetRows("Gone"), 0);
    EXPECT_FALSE(fixture.controller->Banks().DeletePack("Factory"));
    EXPECT_FALSE(fixture.controller->Banks().DeletePack("Nope"));
    EXPECT_TRUE(fs::is_regular_file(fixture.factory));
    EXPECT_EQ(ReadFileBytes(fixture.folder + "/x"), "outside");
    EXPECT_EQ(ReadFileBytes(fixture.folder + "/elsewhere/keep"), "keep");
}

TEST(PresetBankCommands, DeleteRemovesLinksNeverWhatTheyPointTo)
{
    BankFixture fixture("bank-delete-links");
    const fs::path user = fixture.presets / "Orvella/User";
    const fs::path rho = WritePreset(fs::path(fixture.folder) / "target", "", "My Bank", "Rho",
                                     {"Someone", "Pad", "Evolving Pad", false, {}});
    const fs::path lambda = WritePreset(fs::path(fixture.folder) / "out", "", "Linked", "Lambda",
                                        {"Someone", "Pad", "Evolving Pad", false, {}});
    const fs::path mu = WritePreset(fs::path(fixture.folder) / "out", "", "Linked", "Mu",
                                    {"Someone", "Pad", "Evolving Pad", false, {}});
    fs::create_symlink(rho, user / "My Bank/Rho");
    fs::create_directory_symlink(lambda.parent_path(), user / "Linked");
    fixture.controller->Fill().populateDatabase();
    ASSERT_EQ(fixture.PresetRows("My Bank"), 2);
    ASSERT_EQ(fixture.PresetRows("Linked"), 2);
    const auto pathOf = [&](const std::string& pack, const std::string& name) {
        PresetDataId id(pack, name, "Pad", "Someone", 0);
        id.instrumentIndex = PresetBrowserController::kProductKey;
        return fixture.controller->GetPresetPathByIdentity(id, true);
    };

    // A preset that is a link: the link goes, its target stays.
    const std::string linked = pathOf("My Bank", "Rho");
    EXPECT_EQ(linked, (user / "My Bank/Rho").string());
    EXPECT_TRUE(fixture.controller->DeletePreset(fixture.controller->GetModel().GetPresetKeyFromPath(linked), linked));
    EXPECT_FALSE(fs::exists(fs::symlink_status(user / "My Bank/Rho")));
    EXPECT_TRUE(fs::is_regular_file(rho));
    EXPECT_EQ(fixture.PresetRows("My Bank"), 1);

    // A preset that lies outside through its bank's link is not deleted.
    const std::string inLinkedBank = pathOf("Linked", "Mu");
    EXPECT_FALSE(fixture.controller->DeletePreset(fixture.controller->GetModel().GetPresetKeyFromPath(inLinkedBank),
                                                  inLinkedBank));
    EXPECT_TRUE(fs::is_regular_file(mu));

    // A bank that is a link: the link goes with the bank's rows, the folder it points to stays whole.
    ASSERT_TRUE(fixture.controller->Banks().DeletePack("Linked"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(user / "Linked")));
    EXPECT_TRUE(fs::is_regular_file(lambda));
    EXPECT_TRUE(fs::is_regular_file(mu));
    EXPECT_EQ(fixture.PresetRows("Linked"), 0);
}

TEST(PresetBankCommands, EditingAPresetRefusesAnotherFileAndMovesWithItsBank)
{
    BankFixture fixture("bank-edit");
    const fs::path user = fixture.presets / "Orvella/User";
    const fs::path other =
        WritePreset(fixture.presets, "Orvella/User", "My Bank", "Other", {"Someone", "Pad", "Evolving Pad", false, {}});
    fixture.controller->Fill().populateDatabase();
    const auto keyOf = [&](const fs::path& path) {
        return fixture.controller->GetModel().GetPresetKeyFromPath(PresetBrowserModel::NormalizePath(path.string()));
    };
    const std::string key = keyOf(fixture.user);
    ASSERT_FALSE(key.empty());
    const std::string otherBytes = ReadFileBytes(other.string());
    const std::string otherCopy = fixture.folder + "/other.before";
    fs::copy_file(other, otherCopy);
    const auto before = Snapshot(fixture.folder);
    // What the panel hands over: name, bank, type and comment; empty is unchanged.
    const auto edit = [](const std::string& name, const std::string& pack, const std::string& type,
                         const std::string& comment) {
        Quilvane::JuceQuilvaneLib::PresetInfoRecord record;
        record.name = name;
        record.packName = pack;
        record.typeName = type;
        record.comment = comment;
        return record;
    };
    const std::vector<std::pair<Quilvane::JuceQuilvaneLib::PresetInfoRecord, std::string>> refused = {
        {edit("Other", "", "", ""), "This preset already exists."},
        {edit("a/../../x", "", "", ""), "This preset name is not allowed."},
        {edit("", "a/../../x", "", ""), "This bank name is not allowed."},
        {edit("..", "", "", ""), "This preset name is not allowed."},
    };
    for (const auto& [record, message] : refused)
    {
        SCOPED_TRACE(record.name + " / " + record.packName);
        std::string refusal;
        EXPECT_FALSE(fixture.controller->InfoEdits().EditPresetInfo(record, key, false, &refusal));
        EXPECT_EQ(refusal, message);
    }
    EXPECT_EQ(Snapshot(fixture.folder), before);
    EXPECT_EQ(testsupport::RunCommand("cmp -s " + testsupport::ShellQuote(otherCopy) + " " +
                                      testsupport::ShellQuote(other.string())),
              0);

    // A new name in the same bank, then a bank change: the file moves, the row follows.
    EXPECT_TRUE(fixture.controller->InfoEdits().EditPresetInfo(edit("Renamed", "", "Lead", "new words"), key, false));
    EXPECT_FALSE(fs::exists(fixture.user));
    PresetData renamed;
    ASSERT_TRUE(Quilvane::JuceQuilvaneLib::ReadPresetFile(renamed, (user / "My Bank/Renamed").string(), 0));
    EXPECT_EQ(renamed.id.type, "Lead");
    EXPECT_EQ(renamed.id.comment, "new words");
    EXPECT_EQ(QueryNumber(fixture.Database(), "SELECT COUNT(*) FROM Preset_Id WHERE name = 'Renamed' AND "
                                              "file_path LIKE '%/My Bank/Renamed';"),
              1);
    EXPECT_TRUE(fixture.controller->InfoEdits().EditPresetInfo(edit("", "Moved", "", ""), key, false));
    EXPECT_FALSE(fs::exists(user / "My Bank/Renamed"));
    EXPECT_TRUE(fs::is_regular_file(user / "Moved/Renamed"));
    EXPECT_EQ(fixture.PresetRows("Moved"), 1);
    EXPECT_EQ(fixture.PresetRows("My Bank"), 1);
    EXPECT_EQ(ReadFileBytes(other.string()), otherBytes);
}
