// Saving as, exporting and importing from the preset toolbar: the real save
// popup hands its identity back to the toolbar, which writes the user preset
// and its database row; the export proposes one safe file name and writes an
// archive the unzip tool lists; importing that archive stores and loads it.

#include "PresetToolbarTestSupport.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "PresetBrowser/gui/PresetSavePopup.h"
#include "widgets/TextBox.h"
#include "widgets/PopupControls.h"

#include "ExternalTool.h"
#include "PresetDbTestSupport.h"

using namespace toolbartest;

namespace
{
class PresetToolbarExport : public ToolbarFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Build("toolbar-real-save-popup.xml")) << mBuilder->GetBuildError();
        mExportFolder = fs::path(mFolder) / "exports";
        fs::create_directories(mExportFolder);
        Toolbar().mExportFolder = juce::File(mExportFolder.string());
    }
    void CallSlot(const std::string& name)
    {
        ui::SignalInfo slot;
        ASSERT_TRUE(Toolbar().GetSlot(name, slot)) << name;
        boost::any_cast<ui::SlotFunction<void()>>(slot.mObject)();
    }
    qj::IMessagePopup& Popup() { return *Toolbar().mMessagePopup; }
    long RowsNamed(const std::string& name)
    {
        return QueryNumber(mDatabase, "SELECT COUNT(*) FROM Preset_Id WHERE name = '" + name + "';");
    }

    fs::path mExportFolder;
};

TEST_F(PresetToolbarExport, SaveAsThroughTheRealPopupWritesTheUserPresetAndItsRow)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    auto* popup = dynamic_cast<qj::PresetSavePopup*>(toolbar.mSavePopup);
    ASSERT_NE(popup, nullptr);
    SignalLog<void()> saved(toolbar, "SaveDone");
    LoadRow(0);
    qj::PresetData edited = mManager.GetCurrentPresetData();
    ASSERT_EQ(edited.id.name, "Alpha");
    edited.values["Master Volume"] = 0.75f;
    mManager.SetCurrentPresetData(edited);
    mManager.SetPresetModified(0, -1);

    CallSlot("SaveAs");
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->GetListener(), &toolbar);
    EXPECT_EQ(popup->GetSlot(), 0);
    EXPECT_EQ(popup->GetNameBox()->GetText(), "Alpha");

    popup->GetNameBox()->SetText("Alpha Copy");
    popup->GetPackSelector()->SetText("My Bank");
    popup->TrySave();

    EXPECT_EQ(saved.mCount, 1);
    const fs::path written = fs::path(mFolder) / "Orvella" / "User" / "My Bank" / "Alpha Copy";
    qj::PresetData reread;
    ASSERT_TRUE(qj::ReadPresetFile(reread, written.string(), 0)) << written;
    EXPECT_EQ(reread.id.name, "Alpha Copy");
    EXPECT_EQ(reread.id.packName, "My Bank");
    EXPECT_FALSE(reread.id.isFactory);
    EXPECT_FLOAT_EQ(reread.values.at("Master Volume"), 0.75f);
    EXPECT_EQ(RowsNamed("Alpha Copy"), 1);
    EXPECT_EQ(mManager.GetCurrentPresetData().id.name, "Alpha Copy");
    EXPECT_FALSE(mManager.mModified);
    // The factory original is untouched.
    qj::PresetData original;
    ASSERT_TRUE(qj::ReadPresetFile(original, (fs::path(mFolder) / "Orvella/Factory/Factory/Alpha").string(), 0));
    EXPECT_FLOAT_EQ(original.values.at("Master Volume"), 0.5f);
}

TEST_F(PresetToolbarExport, ASaveTheManagerRefusesIsLoggedAndNotReportedDone)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    SignalLog<void()> saved(toolbar, "SaveDone");
    LoadRow(3);
    qj::PresetDataId id = mManager.GetCurrentPresetData().id;
    for (const std::string& name : {std::string("../Escape"), std::string("a/b"), std::string()})
    {
        id.name = name;
        toolbar.OnSavePreset(id, true);
        EXPECT_EQ(saved.mCount, 0) << name;
    }
    EXPECT_FALSE(fs::exists(fs::path(mFolder) / "Orvella" / "User" / "Escape"));
    EXPECT_FALSE(fs::exists(fs::path(mFolder) / "Orvella" / "User" / "a"));
}

TEST_F(PresetToolbarExport, TheProposedExportFileIsOneSafeNameInTheExportFolder)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    LoadRow(3);
    const juce::Time when(2024, 0, 31, 9, 5, 0, 0, true);
    struct Case
    {
        std::string name;
        std::string expected;
    };
    for (const Case& c : {Case{"Omega", "Orvella_Preset_Omega_20240131_09h05"},
                          Case{"../../etc/passwd", "Orvella_Preset_....etcpasswd_20240131_09h05"},
                          Case{"a\\b/c", "Orvella_Preset_abc_20240131_09h05"}})
    {
        qj::PresetData current = mManager.GetCurrentPresetData();
        current.id.name = c.name;
        mManager.SetCurrentPresetData(current);
        const juce::File proposed = toolbar.GetPresetExportFile(when);
        EXPECT_EQ(proposed.getParentDirectory(), toolbar.mExportFolder) << c.name;
        EXPECT_EQ(proposed.getFileName().toStdString(), c.expected) << c.name;
    }
    const juce::File bank = toolbar.GetPackExportFile("My/Bank", when);
    EXPECT_EQ(bank.getParentDirectory(), toolbar.mExportFolder);
    EXPECT_EQ(bank.getFileName().toStdString().find('/'), std::string::npos);
}

TEST_F(PresetToolbarExport, AnExportedPresetIsListedByUnzipAndItsImportLoadsIt)
{
    SKIP_WITHOUT_TOOL("unzip");
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    SignalLog<void()> imported(toolbar, "ImportSuccessful");
    LoadRow(3);
    const juce::File archive(toolbar.mExportFolder.getChildFile("out").getChildFile("omega.orvpreset"));
    ASSERT_TRUE(archive.getParentDirectory().createDirectory());
    ASSERT_TRUE(toolbar.ExportPresetTo(archive));
    EXPECT_EQ(toolbar.mExportFolder, archive.getParentDirectory()) << "the folder follows the chosen file";
    const std::string listing =
        testsupport::CommandOutput("unzip -l " + testsupport::ShellQuote(archive.getFullPathName().toStdString()));
    EXPECT_NE(listing.find("Omega"), std::string::npos) << listing;

    mManager.mRequests.clear();
    ASSERT_TRUE(toolbar.ImportFiles({archive}));
    EXPECT_EQ(Popup().GetMessageText(), "Presets imported successfully.");
    EXPECT_EQ(Popup().GetButtonLabel(0), "Ok");
    ASSERT_TRUE(Popup().OnButtonClicked(0));
    EXPECT_EQ(imported.mCount, 1);
    ASSERT_EQ(mManager.mRequests.size(), 1u);
    EXPECT_EQ(mManager.mRequests.front().mSlot, 0);
    EXPECT_TRUE(fs::exists(mManager.mRequests.front().mPath)) << mManager.mRequests.front().mPath;
    EXPECT_NE(mManager.mRequests.front().mPath.find("/Orvella/User/"), std::string::npos);
}

TEST_F(PresetToolbarExport, ABankExportOfAUserHoldsOnlyTheBanksUserPresets)
{
    SKIP_WITHOUT_TOOL("unzip");
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    LoadRow(3);
    const juce::File archive(toolbar.mExportFolder.getChildFile("bank.orvpreset"));
    ASSERT_TRUE(toolbar.ExportPackTo("My Bank", archive));
    const std::string listing =
        testsupport::CommandOutput("unzip -l " + testsupport::ShellQuote(archive.getFullPathName().toStdString()));
    EXPECT_NE(listing.find("Omega"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("Alpha"), std::string::npos) << listing;
}

TEST_F(PresetToolbarExport, FilesThatCannotBeImportedNeverShowTheSuccessPopup)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    LoadRow(3);
    const juce::File backup(toolbar.mExportFolder.getChildFile("old.bak"));
    ASSERT_TRUE(backup.replaceWithText("backup"));
    const juce::File garbage(toolbar.mExportFolder.getChildFile("garbage.orvpreset"));
    ASSERT_TRUE(garbage.replaceWithText("not an archive"));
    const juce::File sysex(toolbar.mExportFolder.getChildFile("missing.syx"));
    for (const juce::File& file : {backup, garbage, sysex})
    {
        Popup().Reset(qj::IMessagePopup::kInfo);
        EXPECT_FALSE(toolbar.ImportFiles({file})) << file.getFileName();
        EXPECT_NE(Popup().GetMessageText(), "Presets imported successfully.") << file.getFileName();
    }
    EXPECT_EQ(Popup().GetTitleText(), "Error");
    EXPECT_EQ(Popup().GetMessageText(), "The Sysex file could not be converted.");
}
} // namespace
