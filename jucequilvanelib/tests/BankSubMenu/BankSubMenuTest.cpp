// The "Copy To Bank" sub-menu over a real presets folder and database, with the
// popups built from GUI XML: the banks listed, "+ New Bank" asking for the
// name, refusals shown as "Cannot create bank", and copies on disk and in the
// database.

#include "../Dialogs/DialogsTestSupport.h"
#include "../PresetBrowser/BrowserControllerTestSupport.h"

#include "PresetBrowser/gui/SubMenuDescription.h"
#include "dialogs/MessagePopup.h"
#include "dialogs/TextInputPopup.h"
#include "widgets/TextBox.h"

#include "ExternalTool.h"
#include "ScratchFolder.h"

namespace
{
using namespace dialogstest;
using browsertest::ManagerWithBrowser;
using browsertest::PresetBrowserController;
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
        mController = std::make_unique<PresetBrowserController>((mPresets / "db.db3").string(), &mManager,
                                                                std::vector<std::string>{"Orvella"});
        mManager.mBrowser = mController.get();
        mController->Initialize(true, false, false);
    }

    void TearDown() override { mController.reset(); }

    std::string Database() const { return (mPresets / "db.db3").string(); }
    long Rows(const std::string& sql) const { return QueryNumber(Database(), sql); }

    /** The "Copy To Bank" items for the given presets. */
    std::vector<std::pair<std::string, std::function<void()>>> Menu(const std::vector<std::string>& paths)
    {
        const jql::SubMenuDescription description = mController->GetBanksSubMenu(paths, mMessage, mInput);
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
    std::unique_ptr<PresetBrowserController> mController;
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
        EXPECT_FALSE(mController->ConfirmNewBank(name, {mAlpha}, mMessage));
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
} // namespace
