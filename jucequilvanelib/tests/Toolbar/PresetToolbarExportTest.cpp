// Saving as, exporting and importing from the preset toolbar: the real save
// popup hands its identity back to the toolbar, which writes the user preset
// and its database row; the export proposes one safe file name and writes an
// archive the unzip tool lists; importing that archive stores and loads it.

#include "PresetToolbarTestSupport.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "Preset/PresetTextArchive.h"
#include "PresetBrowser/gui/PresetSavePopup.h"
#include "PresetBrowser/BrowserViewState.h"
#include "widgets/text/TextBox.h"
#include "widgets/text/PopupControls.h"

#include "ExternalTool.h"
#include "PresetDbTestSupport.h"
#include "ZipFile.h"

#include <boost/filesystem/path.hpp>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <functional>
#include <optional>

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
        Toolbar().Transfers().SetExportFolder(juce::File(mExportFolder.string()));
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

// A signed factory preset with characteristics of three kinds, saved as a user preset
// through the popup (which shows no characteristics here): the toolbar names the new
// preset, and its file keeps every field the popup shows and the characteristics it does
// not, but not the signature, which vouched for the factory preset alone.
TEST_F(PresetToolbarExport, SaveAsOfASignedFactoryPresetKeepsItsIdentityWithoutTheSignature)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    auto* popup = dynamic_cast<qj::PresetSavePopup*>(toolbar.mSavePopup);
    ASSERT_NE(popup, nullptr);
    LoadRow(0);
    qj::PresetData loaded = mManager.GetCurrentPresetData();
    ASSERT_EQ(loaded.id.name, "Alpha");
    const std::map<std::string, std::vector<std::string>> characteristics = {
        {"Styles", {"Dark"}}, {"Genres", {"80s"}}, {"Characteristics", {"Synth", "Stab"}}};
    loaded.id.characteristics = characteristics;
    loaded.id.artist = "An Artist";
    loaded.id.comment = "factory words";
    loaded.id.metadata[qj::kPresetSignatureKey] = "c2lnbmVkIGJ5IHRoZSBmYWN0b3J5";
    mManager.SetCurrentPresetData(loaded);
    mManager.SetPresetModified(0, -1);
    EXPECT_EQ(NameShown(), "Alpha*");

    CallSlot("SaveAs");
    ASSERT_TRUE(popup->isVisible());
    popup->GetNameBox()->SetText("Alpha Copy");
    popup->GetPackSelector()->SetText("My Bank");
    popup->GetCommentBox()->SetText("my words");
    const std::string author = popup->GetAuthorBox()->GetText();
    const std::string subtype = popup->GetTypeSelector()->GetText();
    popup->TrySave();

    EXPECT_EQ(NameShown(), "Alpha Copy");
    EXPECT_EQ(mManager.GetCurrentPresetData().id.name, "Alpha Copy");
    qj::PresetData written;
    ASSERT_TRUE(qj::ReadPresetFile(written, (fs::path(mFolder) / "Orvella/User/My Bank/Alpha Copy").string(), 0));
    const qj::PresetDataId& id = written.id;
    EXPECT_EQ(id.name, "Alpha Copy");
    EXPECT_EQ(id.packName, "My Bank");
    EXPECT_EQ(id.soundDesigner, author);
    EXPECT_EQ(id.artist, "An Artist");
    EXPECT_EQ(id.subtype, subtype);
    EXPECT_EQ(id.type, loaded.id.type);
    EXPECT_EQ(id.comment, "my words");
    EXPECT_EQ(id.characteristics, characteristics);
    EXPECT_FALSE(id.isFactory);
    EXPECT_TRUE(id.originalFactory);
    EXPECT_EQ(id.originalPresetName, "Alpha");
    EXPECT_EQ(id.metadata.count(qj::kPresetSignatureKey), 0u);
    // The factory preset keeps its own.
    qj::PresetData original;
    ASSERT_TRUE(qj::ReadPresetFile(original, (fs::path(mFolder) / "Orvella/Factory/Factory/Alpha").string(), 0));
    EXPECT_EQ(original.id.name, "Alpha");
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
    // The archive's extension is the toolbar's preset extension here.
    for (const Case& c : {Case{"Omega", "Orvella_Preset_Omega_20240131_09h05.orvpreset"},
                          Case{"../../etc/passwd", "Orvella_Preset_....etcpasswd_20240131_09h05.orvpreset"},
                          Case{"a\\b/c", "Orvella_Preset_abc_20240131_09h05.orvpreset"}})
    {
        qj::PresetData current = mManager.GetCurrentPresetData();
        current.id.name = c.name;
        mManager.SetCurrentPresetData(current);
        const juce::File proposed = toolbar.Transfers().GetPresetExportFile(when);
        EXPECT_EQ(proposed.getParentDirectory(), toolbar.Transfers().ExportFolder()) << c.name;
        EXPECT_EQ(proposed.getFileName().toStdString(), c.expected) << c.name;
    }
    const juce::File bank = toolbar.Transfers().GetPackExportFile("My/Bank", when);
    EXPECT_EQ(bank.getParentDirectory(), toolbar.Transfers().ExportFolder());
    EXPECT_EQ(bank.getFileName().toStdString().find('/'), std::string::npos);
}

TEST_F(PresetToolbarExport, AnExportedPresetIsListedByUnzipAndItsImportLoadsIt)
{
    SKIP_WITHOUT_TOOL("unzip");
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    SignalLog<void()> imported(toolbar, "ImportSuccessful");
    LoadRow(3);
    const juce::File archive(toolbar.Transfers().ExportFolder().getChildFile("out").getChildFile("omega.orvpreset"));
    ASSERT_TRUE(archive.getParentDirectory().createDirectory());
    ASSERT_TRUE(toolbar.Transfers().ExportPresetTo(archive));
    EXPECT_EQ(toolbar.Transfers().ExportFolder(), archive.getParentDirectory()) << "the folder follows the chosen file";
    const std::string listing =
        testsupport::CommandOutput("unzip -l " + testsupport::ShellQuote(archive.getFullPathName().toStdString()));
    EXPECT_NE(listing.find("Omega"), std::string::npos) << listing;

    mManager.mRequests.clear();
    ASSERT_TRUE(toolbar.Transfers().ImportFiles({archive}));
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
    const juce::File archive(toolbar.Transfers().ExportFolder().getChildFile("bank.orvpreset"));
    ASSERT_TRUE(toolbar.Transfers().ExportPackTo("My Bank", archive));
    const std::string listing =
        testsupport::CommandOutput("unzip -l " + testsupport::ShellQuote(archive.getFullPathName().toStdString()));
    EXPECT_NE(listing.find("Omega"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("Alpha"), std::string::npos) << listing;
}

namespace
{
/** HOME points at a folder of the test's own while it lives. */
class HomeAt
{
public:
    explicit HomeAt(const fs::path& home)
    {
        if (const char* before = std::getenv("HOME"))
            mBefore = before;
        fs::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
    }
    ~HomeAt()
    {
        if (mBefore)
            ::setenv("HOME", mBefore->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    HomeAt(const HomeAt&) = delete;
    HomeAt& operator=(const HomeAt&) = delete;

private:
    std::optional<std::string> mBefore;
};
} // namespace

// The exports as the product's toolbar runs them (no preset extension of its own) for a user
// without a documents folder: the dialog opens in that folder, made for it, or in the home
// when it cannot be made; nothing says "please wait" while the dialog is open; a name typed
// without the extension gets ".zip", and the archive unzip lists is announced.
TEST_F(PresetToolbarExport, AnExportWithoutADocumentsFolderWritesAZipAndSaysSo)
{
    SKIP_WITHOUT_TOOL("unzip");
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    mBrowser->View().SetPresetExtensions("", "");
    LoadRow(3);
    struct Case
    {
        const char* what;
        bool documentsIsAFile;
        bool bank;
        const char* done;
    };
    for (const Case& c : {Case{"preset, documents folder made", false, false, "Preset exported successfully."},
                          Case{"bank, documents folder made", false, true, "Bank exported successfully."},
                          Case{"bank, no documents folder possible", true, true, "Bank exported successfully."}})
    {
        SCOPED_TRACE(c.what);
        const fs::path home = fs::path(mFolder) / "homes" / c.what;
        const HomeAt homeAt(home);
        if (c.documentsIsAFile)
            std::ofstream(home / "Documents") << "not a folder";
        const juce::File documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
        ASSERT_EQ(documents.getFullPathName().toStdString(), (home / "Documents").string());
        toolbar.Transfers().SetExportFolder(documents);
        Popup().Hide();

        int dialogs = 0;
        bool waitingShown = false;
        juce::File initial;
        std::string patterns;
        std::function<void(const juce::File&)> choose;
        toolbar.Transfers().SetExportDialog([&](const std::string&, const juce::File& file, const std::string& offered,
                                                std::function<void(const juce::File&)> onChosen) {
            ++dialogs;
            waitingShown = Popup().IsShowing();
            initial = file;
            patterns = offered;
            choose = std::move(onChosen);
        });
        if (c.bank)
            toolbar.Transfers().onExportPack("My Bank");
        else
            toolbar.Transfers().onExportPreset();
        ASSERT_EQ(dialogs, 1);
        EXPECT_FALSE(waitingShown);
        const fs::path folder = c.documentsIsAFile ? home : home / "Documents";
        EXPECT_EQ(initial.getParentDirectory().getFullPathName().toStdString(), folder.string());
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_EQ(initial.getFileExtension().toStdString(), ".zip");
        EXPECT_EQ(patterns, "*.zip");

        choose(initial.getSiblingFile("typed name"));
        const fs::path written = folder / "typed name.zip";
        ASSERT_TRUE(fs::is_regular_file(written));
        EXPECT_FALSE(fs::exists(folder / "typed name"));
        const std::string listing = testsupport::CommandOutput("unzip -l " + testsupport::ShellQuote(written.string()));
        EXPECT_NE(listing.find("Omega"), std::string::npos) << listing;
        EXPECT_TRUE(Popup().IsShowing());
        EXPECT_EQ(Popup().GetMessageText(), c.done);
        EXPECT_EQ(Popup().GetButtonLabel(0), "Ok");
    }
    toolbar.Transfers().SetExportDialog(nullptr);
}

TEST_F(PresetToolbarExport, FilesThatCannotBeImportedNeverShowTheSuccessPopup)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    LoadRow(3);
    const juce::File backup(toolbar.Transfers().ExportFolder().getChildFile("old.bak"));
    ASSERT_TRUE(backup.replaceWithText("backup"));
    const juce::File garbage(toolbar.Transfers().ExportFolder().getChildFile("garbage.orvpreset"));
    ASSERT_TRUE(garbage.replaceWithText("not an archive"));
    const juce::File sysex(toolbar.Transfers().ExportFolder().getChildFile("missing.syx"));
    for (const juce::File& file : {backup, garbage, sysex})
    {
        Popup().Reset(qj::IMessagePopup::kInfo);
        EXPECT_FALSE(toolbar.Transfers().ImportFiles({file})) << file.getFileName();
        EXPECT_NE(Popup().GetMessageText(), "Presets imported successfully.") << file.getFileName();
    }
    EXPECT_EQ(Popup().GetTitleText(), "Error");
    EXPECT_EQ(Popup().GetMessageText(), "The Sysex file could not be converted.");
}

TEST_F(PresetToolbarExport, AFileThatImportsNothingIsNamedInAnError)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    LoadRow(3);
    const juce::File garbage(toolbar.Transfers().ExportFolder().getChildFile("garbage.orvpreset"));
    ASSERT_TRUE(garbage.replaceWithText("not an archive"));
    const juce::File empty(toolbar.Transfers().ExportFolder().getChildFile("empty.orvpreset"));
    {
        Quilvane::ZipFile zip;
        std::ofstream out(empty.getFullPathName().toStdString(), std::ios::binary);
        zip.Write(out);
    }
    const long rows = QueryNumber(mDatabase, "SELECT COUNT(*) FROM Preset_Id;");
    for (const juce::File& file : {garbage, empty})
    {
        SCOPED_TRACE(file.getFileName().toStdString());
        Popup().Reset(qj::IMessagePopup::kInfo);
        Popup().Hide();
        EXPECT_FALSE(toolbar.Transfers().ImportFiles({file}));
        EXPECT_TRUE(Popup().IsShowing());
        EXPECT_EQ(Popup().GetTitleText(), "Error");
        EXPECT_NE(Popup().GetMessageText().find(file.getFullPathName().toStdString()), std::string::npos)
            << Popup().GetMessageText();
    }
    EXPECT_EQ(QueryNumber(mDatabase, "SELECT COUNT(*) FROM Preset_Id;"), rows);
}

// Twice the same preset and one whose 300-character name no file can carry: one is stored,
// and the error names the archive and the two it could not store.
TEST_F(PresetToolbarExport, AnImportThatStoresOnlySomeNamesTheFileAndTheOthers)
{
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    LoadRow(3);
    const std::string longName(300, 'n');
    const auto entry = [](const std::string& name) {
        qj::PresetData preset;
        preset.id = qj::PresetDataId("Imported", name, "Keys", "Mira Solberg", 0);
        preset.id.instrumentIndex = browsertest::IBrowserCore::kProductKey;
        preset.id.instrumentVersion = "1.0";
        preset.values["Master Volume"] = 0.25f;
        std::ostringstream text;
        {
            qj::PresetTextOArchive ar(text);
            qj::PresetData::SaveToArchive(ar, preset);
        }
        return text.str();
    };
    const juce::File archive(toolbar.Transfers().ExportFolder().getChildFile("some.orvpreset"));
    {
        Quilvane::ZipFile zip;
        std::istringstream first(entry("Pad"));
        std::istringstream second(entry("Pad"));
        std::istringstream third(entry(longName));
        ASSERT_TRUE(zip.AddFile("1", first) && zip.AddFile("2", second) && zip.AddFile("3", third));
        std::ofstream out(archive.getFullPathName().toStdString(), std::ios::binary);
        zip.Write(out);
    }
    const long rows = QueryNumber(mDatabase, "SELECT COUNT(*) FROM Preset_Id;");
    Popup().Hide();
    EXPECT_FALSE(toolbar.Transfers().ImportFiles({archive}));
    EXPECT_TRUE(Popup().IsShowing());
    const std::string text = Popup().GetMessageText();
    EXPECT_NE(text.find(archive.getFullPathName().toStdString()), std::string::npos) << text;
    EXPECT_NE(text.find("\nPad"), std::string::npos) << text;
    EXPECT_NE(text.find(longName), std::string::npos) << text;
    EXPECT_EQ(QueryNumber(mDatabase, "SELECT COUNT(*) FROM Preset_Id;"), rows + 1);
}
} // namespace
