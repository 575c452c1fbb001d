// The "Copy To Bank" sub-menu over a real presets folder and database, with the
// popups built from GUI XML: the banks listed, "+ New Bank" asking for the
// name, refusals shown as "Cannot create bank", and copies on disk and in the
// database. Also the bank filter grids' bank menu: which banks have one, and
// deleting, renaming and the bank pictures on disk and in the database.

#include "../Dialogs/DialogsTestSupport.h"
#include "../PresetBrowser/BrowserCoreTestSupport.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "PresetBrowser/BrowserFilterLists.h"
#include "PresetBrowser/gui/BankSubMenu.h"
#include "PresetBrowser/gui/EditableButton.h"
#include "PresetBrowser/gui/SmartFilledBank.h"
#include "PresetBrowser/gui/SubMenuDescription.h"
#include "dialogs/MessagePopup.h"
#include "dialogs/TextInputPopup.h"
#include "widgets/text/TextBox.h"

#include "ExternalTool.h"
#include "ScratchFolder.h"

namespace
{
using namespace dialogstest;
using browsertest::IBrowserCore;
using browsertest::ManagerWithBrowser;
using browsertest::QueryNumber;
using browsertest::WritePreset;
using testsupport::WriteFileBytes;
namespace fs = std::filesystem;

/** The items of a menu: text to action. */
std::vector<std::pair<std::string, std::function<void()>>> Items(const juce::PopupMenu& menu)
{
    std::vector<std::pair<std::string, std::function<void()>>> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        items.emplace_back(it.getItem().text.toStdString(), it.getItem().action);
    return items;
}

class BankSubMenuTest : public DialogsFixture
{
protected:
    void SetUp() override
    {
        // The popups of the dialogs' own fixture.
        const std::string dialogs = std::string(ORVELLA_SOURCE_DIR) + "/jucequilvanelib/tests/Dialogs/data/";
        Quilvane::Resources::GetInstance()->SetResourcesFolder(dialogs);
        ASSERT_TRUE(mBuilder->BuildUI(dialogs + "popups.xml", "", "", true, nullptr)) << mBuilder->GetBuildError();
        mInput = &Find<jql::TextInputPopup>("TextInputPopup");
        mMessage = &Find<jql::MessagePopup>("Confirm MessagePopup");
        mFolder = testsupport::FreshScratchFolder(std::string("bank-menu-") +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        mPresets = fs::path(mFolder) / "presets";
        mAlpha = WritePreset(mPresets, "Orvella/Factory", "Factory", "Alpha").string();
        WritePreset(mPresets, "Orvella/User", "Mine", "Omega", {"Someone", "Pad", "Evolving Pad", false, {}});
        mManager.mPresetsFolder = mPresets.string();
        mController = browsertest::MakeController((mPresets / "db.db3").string(), &mManager);
        mManager.mBrowser = mController.get();
        mController->Initialize(true, false, false);
    }

    void TearDown() override { mController.reset(); }

    std::string Database() const { return (mPresets / "db.db3").string(); }
    long Rows(const std::string& sql) const { return QueryNumber(Database(), sql); }

    /** The "Copy To Bank" items for the given presets. */
    std::vector<std::pair<std::string, std::function<void()>>> Menu(const std::vector<std::string>& paths)
    {
        const jql::SubMenuDescription description = jql::BankSubMenu(*mController, mMessage, mInput).Build(paths);
        EXPECT_EQ(description.subMenus.size(), 1u);
        const auto found = description.subMenus.find("Copy To Bank");
        return found == description.subMenus.end() ? decltype(Items(juce::PopupMenu())){} : Items(found->second);
    }

    /** Chooses "+ New Bank" and confirms `name` with Return. */
    void NewBank(const std::string& name)
    {
        auto items = Menu({mAlpha});
        ASSERT_FALSE(items.empty());
        ASSERT_EQ(items.back().first, "+ New Bank");
        items.back().second();
        ASSERT_TRUE(mInput->IsShowing());
        jql::TextBox* box = mInput->GetTextBox();
        EXPECT_EQ(box->GetText(), "New bank");
        box->SetText(name);
        mInput->OnReturnKeyPressed(box);
    }

    jql::TextInputPopup* mInput = nullptr;
    jql::MessagePopup* mMessage = nullptr;
    std::string mFolder;
    fs::path mPresets;
    std::string mAlpha;
    ManagerWithBrowser mManager;
    std::unique_ptr<browsertest::IBrowserCore> mController;
};

TEST_F(BankSubMenuTest, TheUserBanksAreListedAndCopyThePresetsChosenWhenTheMenuWasBuilt)
{
    auto items = Menu({mAlpha});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].first, "Mine");
    EXPECT_EQ(items[1].first, "+ New Bank");
    items[0].second();
    EXPECT_TRUE(fs::is_regular_file(mPresets / "Orvella/User/Mine/Alpha"));
    EXPECT_EQ(browsertest::PresetRowsOfPack(Database(), "Mine"), 2);
    EXPECT_FALSE(mMessage->IsShowing());
}

TEST_F(BankSubMenuTest, ANewBankIsCreatedOnDiskAndInTheDatabaseAndThePopupCloses)
{
    NewBank("X");
    EXPECT_FALSE(mInput->IsShowing());
    EXPECT_FALSE(mMessage->IsShowing());
    EXPECT_TRUE(fs::is_regular_file(mPresets / "Orvella/User/X/Alpha"));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Packs WHERE name = 'X' AND factory = 0;"), 1);
    EXPECT_EQ(browsertest::PresetRowsOfPack(Database(), "X"), 1);
    // The next menu lists it.
    const auto items = Menu({mAlpha});
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].first, "X");
}

TEST_F(BankSubMenuTest, RefusedNamesShowCannotCreateBankAndKeepTheQuestionOpen)
{
    WriteFileBytes((mPresets / "Orvella/User/Plain").string(), "a file, not a bank");
    const auto before = Rows("SELECT COUNT(*) FROM Packs;");
    const auto expectRefusal = [this](const std::string& message) {
        ASSERT_TRUE(mMessage->IsShowing());
        EXPECT_EQ(mMessage->GetKind(), jql::IMessagePopup::kError);
        EXPECT_EQ(mMessage->GetTitleText(), "Cannot create bank");
        EXPECT_EQ(mMessage->GetMessageText(), message);
        mMessage->Hide();
    };

    // Through the popup: the question stays open with the name to correct.
    NewBank("");
    EXPECT_TRUE(mInput->IsShowing());
    expectRefusal("This bank name cannot be empty.");
    mInput->Hide();

    // Names the text box would not let through reach the confirmation from elsewhere too.
    const std::pair<std::string, std::string> cases[] = {
        {"a/../../x", "This bank name is not allowed."},
        {"..", "This bank name is not allowed."},
        {" X", "This bank name cannot start or end with a space."},
        {"Plain", "Cannot create pack: Path already exists and is not a directory"},
    };
    for (const auto& [name, message] : cases)
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(jql::BankSubMenu(*mController, mMessage, nullptr).ConfirmNewBank(name, {mAlpha}));
        expectRefusal(message);
    }
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Packs;"), before);
    EXPECT_FALSE(fs::exists(fs::path(mFolder) / "x"));
    EXPECT_FALSE(fs::exists(mPresets / "Orvella" / "x"));
    EXPECT_EQ(testsupport::ReadFileBytes((mPresets / "Orvella/User/Plain").string()), "a file, not a bank");
}

TEST_F(BankSubMenuTest, AFailureWhileCreatingIsShownAsTheRefusal)
{
    // The user folder cannot hold a new folder: a file stands where "Orvella/User" goes.
    fs::remove_all(mPresets / "Orvella/User");
    WriteFileBytes((mPresets / "Orvella/User").string(), "blocks the folder");
    NewBank("Y");
    EXPECT_TRUE(mInput->IsShowing());
    ASSERT_TRUE(mMessage->IsShowing());
    EXPECT_EQ(mMessage->GetTitleText(), "Cannot create bank");
    EXPECT_FALSE(mMessage->GetMessageText().empty());
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Packs WHERE name = 'Y';"), 0);
}

/** The bank list bound to the browser's packs list, asking through the fixture's popups. */
class BankList : public jql::SmartFilledBankList
{
public:
    BankList() : SmartFilledBankList("List Packs Filter", SFilledComponentData()) {}
    void UsePopups(jql::IMessagePopup* message, juce::Component* input)
    {
        mMessagePopup = message;
        mTextInputPopup = input;
    }
    /** The menu's entries as "text" or "text (disabled)". */
    std::vector<std::string> Entries(const std::string& bank)
    {
        juce::PopupMenu menu;
        std::vector<std::string> entries;
        if (!BuildBankMenu(bank, menu))
            return entries;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            const juce::PopupMenu::Item& item = it.getItem();
            EXPECT_NE(item.image, nullptr) << item.text;
            entries.push_back(item.text.toStdString() + (item.isEnabled ? "" : " (disabled)") + " = " +
                              std::to_string(item.itemID));
        }
        return entries;
    }
};

class BankMenuTest : public BankSubMenuTest
{
protected:
    void SetUp() override
    {
        BankSubMenuTest::SetUp();
        WritePreset(mPresets, "Orvella/Factory", "Keys Factory", "Ivory");
        mPictures = mFolder + "/packs";
        fs::create_directories(mPictures);
        mManager.mPackImagesFolder = mPictures;
        mController->Initialize(true, false, false);
        mController->UpdateSmartFilledControllers(false);
        mList = std::make_unique<BankList>();
        mList->UsePopups(mMessage, mInput);
        mController->Filters().GetPacksFilter().AddView(mList.get());
    }
    void TearDown() override
    {
        mController->Filters().GetPacksFilter().RemoveView(mList.get());
        mList.reset();
        BankSubMenuTest::TearDown();
    }

    static void WritePng(const std::string& path, int width, int height)
    {
        juce::Image image(juce::Image::ARGB, width, height, true);
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                image.setPixelAt(x, y, juce::Colour(static_cast<juce::uint8>(x), static_cast<juce::uint8>(y), 7));
        juce::File file(path);
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }

    std::string mPictures;
    std::unique_ptr<BankList> mList;
};

TEST_F(BankMenuTest, FactoryBanksHaveNoMenuOrOnlyDeleteAndUserBanksOfferTheirPictureEntries)
{
    using Entries = std::vector<std::string>;
    EXPECT_EQ(mList->Entries("Factory"), Entries{});
    EXPECT_EQ(mList->Entries("Patchwell Factory"), Entries{});
    EXPECT_EQ(mList->Entries(jql::InstrumentCatalog::GetDisplayName(60, false) + " Factory"), Entries{});
    EXPECT_EQ(mList->Entries("Keys Factory"), Entries{"Delete bank Keys Factory = 1"});
    const Entries user = {"Delete bank Mine = 1", "Rename bank Mine = 2", "Export bank Mine = 3", "Import image = 4"};
    EXPECT_EQ(mList->Entries("Mine"), user);
    WriteFileBytes(mPictures + "/Mine.png", "any file counts");
    Entries withPicture = user;
    withPicture.push_back("Delete image = 5");
    EXPECT_EQ(mList->Entries("Mine"), withPicture);

    // Without a bound packs list a right-click does nothing.
    BankList unbound;
    EXPECT_EQ(unbound.Entries("Mine"), Entries{});
}

TEST_F(BankMenuTest, ARightClickOnAProtectedBankNeitherOpensAMenuNorSelectsIt)
{
    // The items the packs list would give the grid.
    mList->SetItems({"Factory", "Keys Factory", "Mine"}, false, true);
    jql::EditableButton* factory = nullptr;
    for (std::size_t i = 0; i < mList->GetShownCount(); ++i)
        if (jql::EditableButton* item = mList->GetItem(i); item != nullptr && item->GetFullText() == "Factory")
            factory = item;
    ASSERT_NE(factory, nullptr);
    const auto selected = mController->Filters().GetPacksFilter().mSelection;
    for (const juce::ModifierKeys mods : {juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier),
                                          juce::ModifierKeys(juce::ModifierKeys::ctrlModifier)})
    {
        const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {}, mods, 0.0f, 0.0f, 0.0f,
                                     0.0f, 0.0f, factory, factory, juce::Time::getCurrentTime(), {},
                                     juce::Time::getCurrentTime(), 1, false);
        mList->onSmartComponentClicked(factory, event);
        EXPECT_EQ(mController->Filters().GetPacksFilter().mSelection, selected);
        EXPECT_FALSE(mMessage->IsShowing());
    }
}

TEST_F(BankMenuTest, DeletingABankAsksFirstThenRemovesItsFilesAndRows)
{
    mList->TakeBankMenuResult(jql::SmartFilledBankList::kDeleteBank, "Mine", nullptr);
    ASSERT_TRUE(mMessage->IsShowing());
    EXPECT_EQ(mMessage->GetTitleText(), "Delete");
    EXPECT_EQ(mMessage->GetMessageText(), "Are you sure you want to delete bank Mine ? This will delete any presets it "
                                          "contains. This process cannot be undone.");
    EXPECT_EQ(mList->GetPendingBank(), "Mine");
    EXPECT_TRUE(fs::exists(mPresets / "Orvella/User/Mine/Omega")) << "nothing before the confirmation";
    mMessage->OnButtonClicked(0);
    EXPECT_FALSE(mMessage->IsShowing());
    EXPECT_FALSE(fs::exists(mPresets / "Orvella/User/Mine"));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Packs WHERE name = 'Mine';"), 0);
    EXPECT_EQ(browsertest::PresetRowsOfPack(Database(), "Mine"), 0);
    EXPECT_TRUE(fs::exists(mAlpha)) << "other banks stay";
}

TEST_F(BankMenuTest, RenamingABankMovesItOrShowsWhyNot)
{
    mList->TakeBankMenuResult(jql::SmartFilledBankList::kRenameBank, "Mine", nullptr);
    ASSERT_TRUE(mInput->IsShowing());
    jql::TextBox* box = mInput->GetTextBox();
    EXPECT_EQ(box->GetText(), "Mine");
    box->SetText("Renamed");
    mInput->OnReturnKeyPressed(box);
    EXPECT_FALSE(mInput->IsShowing());
    EXPECT_FALSE(mMessage->IsShowing());
    EXPECT_TRUE(fs::is_regular_file(mPresets / "Orvella/User/Renamed/Omega"));
    EXPECT_FALSE(fs::exists(mPresets / "Orvella/User/Mine"));
    EXPECT_EQ(browsertest::PresetRowsOfPack(Database(), "Renamed"), 1);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Packs WHERE name = 'Mine';"), 0);

    // Refused names keep the bank and say why in the "Operation canceled" popup; a factory
    // bank's name is taken too (its picture stays its own).
    WriteFileBytes(mPictures + "/Keys Factory.png", "factory picture");
    WriteFileBytes(mPictures + "/Renamed.png", "user picture");
    for (const char* refused : {"a/../../x", "..", "Factory", "Keys Factory"})
    {
        SCOPED_TRACE(refused);
        mMessage->Hide();
        EXPECT_TRUE(mList->RenameBank("Renamed", refused));
        ASSERT_TRUE(mMessage->IsShowing());
        EXPECT_EQ(mMessage->GetTitleText(), "Operation canceled");
        EXPECT_FALSE(mMessage->GetMessageText().empty());
        EXPECT_TRUE(fs::is_regular_file(mPresets / "Orvella/User/Renamed/Omega"));
    }
    EXPECT_FALSE(fs::exists(fs::path(mFolder) / "x"));
    EXPECT_FALSE(fs::exists(mPresets / "Orvella" / "x"));
    EXPECT_EQ(testsupport::ReadFileBytes(mPictures + "/Keys Factory.png"), "factory picture");
    EXPECT_EQ(browsertest::PresetRowsOfPack(Database(), "Keys Factory"), 1);
}

TEST_F(BankMenuTest, AnImportedPictureIsItsCentredSquareAndDeletingItRemovesTheFile)
{
    const std::string source = mFolder + "/chosen.png";
    const std::string picture = mPictures + "/Mine.png";
    for (const int width : {300, 301})
    {
        SCOPED_TRACE(width);
        WritePng(source, width, 200);
        ASSERT_TRUE(mList->ImportBankImageFile("Mine", juce::File(source)));
        const juce::Image stored = juce::ImageFileFormat::loadFrom(juce::File(picture));
        ASSERT_TRUE(stored.isValid());
        EXPECT_EQ(stored.getWidth(), 200);
        EXPECT_EQ(stored.getHeight(), 200);
        // Column 0 of the square is column 50 of the chosen picture (red holds the column).
        EXPECT_EQ(stored.getPixelAt(0, 10).getRed(), 50);
        EXPECT_EQ(stored.getPixelAt(199, 10).getRed(), 249);
    }
    // What is no picture changes nothing.
    WriteFileBytes(source, "not a picture");
    const std::string before = testsupport::ReadFileBytes(picture);
    EXPECT_FALSE(mList->ImportBankImageFile("Mine", juce::File(source)));
    EXPECT_EQ(testsupport::ReadFileBytes(picture), before);

    mList->TakeBankMenuResult(jql::SmartFilledBankList::kDeleteImage, "Mine", nullptr);
    EXPECT_FALSE(fs::exists(picture));
    EXPECT_FALSE(mMessage->IsShowing()) << "no confirmation";
}
} // namespace
