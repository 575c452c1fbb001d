// The information panel and the bank menu over real preset files and a
// database filled from them, built from the information panel tests' GUI XML
// on a virtual X server: a characteristic toggled on several presets changes
// only that one on each, and a copy into a bank row that is no folder name is
// refused in the message popup with nothing written.

#include "BrowserInfoTestSupport.h"

#include "ExternalTool.h"
#include "PresetBrowser/gui/BankSubMenu.h"
#include "PresetBrowser/gui/PresetInfoViewer.h"
#include "PresetBrowser/gui/SubMenuDescription.h"
#include "dialogs/MessagePopup.h"

#include <filesystem>

namespace browserinfotest
{
namespace
{
class PresetOpsPanelTest : public BrowserInfoFixture
{
protected:
    void SetUp() override
    {
        MakeCurrent("Orvella/User/My Bank/Night Pad");
        ASSERT_TRUE(Build("browser-info.xml")) << mBuilder->GetBuildError();
        mViewer = &Find<qj::PresetInfoViewer>("Preset Viewer");
    }

    void Select(const std::vector<std::string>& names)
    {
        SelectRows(names);
        mViewer->UpdateInfo();
    }

    PlainFilterView& Set(const std::string& name) { return Find<PlainFilterView>("Characteristics Set " + name); }

    qj::PresetInfoViewer* mViewer = nullptr;
};
} // namespace

TEST_F(PresetOpsPanelTest, ACharacteristicToggledOnSeveralPresetsChangesOnlyThatOneOnEach)
{
    Select({"Night Pad", "Warm Lead"});
    Set("Styles").TypeNewItem("Wet");
    mViewer->AddOrRemoveCharacteristicsView("Wet", 1);
    PresetData night = ReadBack("Orvella/User/My Bank/Night Pad");
    PresetData warm = ReadBack("Orvella/User/My Bank/Warm Lead");
    // Night Pad keeps the style the other preset does not share.
    EXPECT_EQ(night.id.characteristics.at("Styles"), (std::vector<std::string>{"Dark", "Wet"}));
    EXPECT_EQ(night.id.characteristics.at("Moods"), std::vector<std::string>{"Calm"});
    EXPECT_EQ(warm.id.characteristics.at("Styles"), std::vector<std::string>{"Wet"});
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM Preset_Characteristics pc JOIN Characteristics c ON c.key_id = "
                  "pc.characteristic_key WHERE c.name = 'Wet';"),
              "2");

    Set("Styles").SetValueSelected("Wet", false);
    mViewer->AddOrRemoveCharacteristicsView("Wet", 0);
    night = ReadBack("Orvella/User/My Bank/Night Pad");
    warm = ReadBack("Orvella/User/My Bank/Warm Lead");
    EXPECT_EQ(night.id.characteristics.at("Styles"), std::vector<std::string>{"Dark"});
    EXPECT_EQ(warm.id.characteristics.count("Styles"), 0u);
}

TEST_F(PresetOpsPanelTest, ACopyIntoABankRowThatIsNoFolderNameIsRefusedAndShown)
{
    // A bank row written by hand: its name would leave the presets folder.
    presetdbtest::Sqlite3(mFolder + "/db.db3", "INSERT INTO Packs (name, factory) VALUES ('../../outside', 0);");
    auto& popup = Find<qj::MessagePopup>("MessagePopup");
    const std::string night = mFolder + "/Orvella/User/My Bank/Night Pad";
    const qj::SubMenuDescription description = qj::BankSubMenu(*mBrowser, &popup, nullptr).Build({night});
    const auto menu = description.subMenus.find("Copy To Bank");
    ASSERT_NE(menu, description.subMenus.end());
    std::function<void()> copy;
    for (juce::PopupMenu::MenuItemIterator it(menu->second); it.next();)
        if (it.getItem().text == "../../outside")
            copy = it.getItem().action;
    ASSERT_TRUE(copy);
    copy();
    EXPECT_TRUE(popup.IsShowing());
    EXPECT_EQ(popup.GetTitleText(), "Action canceled");
    EXPECT_EQ(popup.GetMessageText(), "This bank name is not allowed.");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(mFolder).parent_path() / "outside"));
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/outside"));
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/Orvella/outside"));
}
} // namespace browserinfotest
