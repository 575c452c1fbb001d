// The information panel built from GUI XML over a real preset database: what
// it shows of the current preset and of a multiple selection, edits saved at
// once into the preset files (read back) and rows (read with sqlite3), the
// refusals that leave files, rows and banks as they were, characteristic
// names the preset archive cannot carry, and deleting the selected presets.

#include "BrowserInfoTestSupport.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "InstrumentCatalog/SoundTaxonomy.h"
#include "PresetBrowser/gui/PresetInfoViewer.h"
#include "widgets/text/PopupControls.h"

#include <filesystem>

namespace browserinfotest
{
namespace
{
class InfoViewerTest : public BrowserInfoFixture
{
protected:
    void SetUp() override
    {
        MakeCurrent("Orvella/User/My Bank/Night Pad");
        ASSERT_TRUE(Build("browser-info.xml")) << mBuilder->GetBuildError();
        mViewer = &Find<qj::PresetInfoViewer>("Preset Viewer");
        mMessage = &Find<qj::IMessagePopup>("MessagePopup");
        Select({"Night Pad"});
    }

    /** Selects the rows of these presets and refreshes the panel, as the result list does. */
    void Select(const std::vector<std::string>& names)
    {
        SelectRows(names);
        mViewer->UpdateInfo();
    }

    /** What the user types into a box and how the box ends the edit (Return). */
    void TypeAndLeave(qj::TextBox* box, const std::string& text)
    {
        box->SetText(text);
        mViewer->OnTextEditingEnded(box, true);
    }

    PlainFilterView& Set(const std::string& name) { return Find<PlainFilterView>("Characteristics Set " + name); }

    qj::PresetInfoViewer* mViewer = nullptr;
    qj::IMessagePopup* mMessage = nullptr;
};
} // namespace

TEST_F(InfoViewerTest, TheCurrentPresetIsShownAndEditable)
{
    EXPECT_EQ(mViewer->GetNameBox()->GetText(), "Night Pad");
    EXPECT_EQ(mViewer->GetSoundDesignerBox()->GetText(), "Someone");
    EXPECT_EQ(mViewer->GetCommentBox()->GetText(), "a comment");
    EXPECT_EQ(mViewer->GetPackSelector()->GetText(), "My Bank");
    EXPECT_EQ(mViewer->GetTypeSelector()->GetText(), "Evolving Pad");
    EXPECT_EQ(mViewer->GetTypeSelector()->GetCurrentType(), "Pad");
    EXPECT_EQ(mViewer->GetInfo().keys.size(), 1u);
    EXPECT_TRUE(mViewer->GetNameBox()->isEnabled());
    EXPECT_TRUE(mViewer->GetPackSelector()->isEnabled());
    EXPECT_EQ(Set("Styles").GetSelectedValues(), std::vector<std::string>{"Dark"});
    EXPECT_EQ(Set("Styles").mItems.back(), " + ");
    auto* summary = dynamic_cast<PlainFilterView*>(mViewer->GetCharacteristicsView());
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->mItems, (std::vector<std::string>{"Calm", "Dark"}));
}

TEST_F(InfoViewerTest, EditingNameAndCommentRewritesTheFileAndTheRow)
{
    TypeAndLeave(mViewer->GetCommentBox(), "rewritten; with: extras!");
    TypeAndLeave(mViewer->GetNameBox(), "  Moon Pad*");

    EXPECT_FALSE(std::filesystem::exists(mFolder + "/Orvella/User/My Bank/Night Pad"));
    const PresetData back = ReadBack("Orvella/User/My Bank/Moon Pad");
    EXPECT_EQ(back.id.name, "Moon Pad");
    EXPECT_EQ(back.id.comment, "rewritten; with: extras!");
    EXPECT_EQ(back.id.soundDesigner, "Someone");
    EXPECT_EQ(back.values.at("Master Volume"), 0.5f);
    EXPECT_EQ(Sql("SELECT name, comment FROM Preset_Id WHERE file_path LIKE '%Moon Pad';"),
              "Moon Pad|rewritten; with: extras!");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM Preset_Id WHERE name = 'Night Pad';"), "0");
    EXPECT_EQ(mManager.GetCurrentPresetData().id.name, "Moon Pad");
    EXPECT_EQ(mViewer->GetNameBox()->GetText(), "Moon Pad");
}

TEST_F(InfoViewerTest, TwoSelectedPresetsShowMultipleSelectionWithTheNameBoxDisabled)
{
    Select({"Night Pad", "Warm Lead"});
    EXPECT_EQ(mViewer->GetInfo().keys.size(), 2u);
    EXPECT_EQ(mViewer->GetNameBox()->GetText(), "");
    EXPECT_EQ(mViewer->GetNameBox()->GetEditor().getTextToShowWhenEmpty().toStdString(), "Multiple Selection (2)");
    EXPECT_EQ(mViewer->GetCommentBox()->GetEditor().getTextToShowWhenEmpty().toStdString(), "Multiple Selection");
    EXPECT_FALSE(mViewer->GetNameBox()->isEnabled());
    EXPECT_TRUE(mViewer->GetCommentBox()->isEnabled());
    EXPECT_EQ(mViewer->GetSoundDesignerBox()->GetText(), "Someone");
    EXPECT_EQ(mViewer->GetPackSelector()->GetText(), "My Bank");
    EXPECT_EQ(mViewer->GetTypeSelector()->GetText(), "");
    EXPECT_TRUE(mViewer->GetInfo().IsMixed(qj::kInfoName));
    EXPECT_TRUE(mViewer->GetInfo().IsMixed(qj::kInfoComment));
}

TEST_F(InfoViewerTest, AMultipleEditKeepsEachPresetsOwnNameCommentAndCharacteristics)
{
    Select({"Night Pad", "Warm Lead"});
    TypeAndLeave(mViewer->GetSoundDesignerBox(), "Both Of Us");
    const PresetData night = ReadBack("Orvella/User/My Bank/Night Pad");
    const PresetData warm = ReadBack("Orvella/User/My Bank/Warm Lead");
    EXPECT_EQ(night.id.soundDesigner, "Both Of Us");
    EXPECT_EQ(warm.id.soundDesigner, "Both Of Us");
    EXPECT_EQ(night.id.comment, "a comment");
    EXPECT_EQ(night.id.subtype, "Evolving Pad");
    EXPECT_EQ(warm.id.subtype, "Soft Lead");
    EXPECT_EQ(night.id.characteristics.at("Styles"), std::vector<std::string>{"Dark"});
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM Preset_Id pi JOIN Sound_Designers sd ON sd.key_id = pi.sound_designer "
                  "WHERE sd.name = 'Both Of Us';"),
              "2");
}

TEST_F(InfoViewerTest, ARefusedEditLeavesFilesRowsAndBanksAsTheyWere)
{
    // A new bank typed with a name the system reserves: the bank is not made.
    mViewer->GetPackSelector()->SetText("Brand New Bank");
    TypeAndLeave(mViewer->GetNameBox(), "CON");
    EXPECT_TRUE(mMessage->IsShowing());
    EXPECT_EQ(mMessage->GetTitleText(), "Operation canceled");
    EXPECT_EQ(mMessage->GetMessageText(), "This preset name cannot be used because it's reserved by the system.");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM Packs WHERE name = 'Brand New Bank';"), "0");
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/Orvella/User/Brand New Bank"));
    EXPECT_EQ(mViewer->GetNameBox()->GetText(), "Night Pad");
    EXPECT_EQ(mViewer->GetPackSelector()->GetText(), "My Bank");

    // Onto an existing preset of the same bank.
    mViewer->GetPackSelector()->SetText("My Bank");
    TypeAndLeave(mViewer->GetNameBox(), "Warm Lead");
    EXPECT_EQ(mMessage->GetMessageText(), "You are trying to update to an existing preset.\nOperation not permitted.");
    EXPECT_EQ(ReadBack("Orvella/User/My Bank/Night Pad").id.name, "Night Pad");
    EXPECT_EQ(ReadBack("Orvella/User/My Bank/Warm Lead").id.subtype, "Soft Lead");

    // Into the factory bank, outside the sound-design mode.
    mViewer->GetPackSelector()->SetText("Factory");
    TypeAndLeave(mViewer->GetCommentBox(), "moved");
    EXPECT_EQ(mMessage->GetMessageText(), "This bank name is not allowed.");
    EXPECT_EQ(ReadBack("Orvella/User/My Bank/Night Pad").id.comment, "a comment");
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/Orvella/User/Factory"));
}

TEST_F(InfoViewerTest, ANewBankIsCreatedWhenTheEditIsAccepted)
{
    mViewer->GetPackSelector()->SetText("Brand New Bank");
    TypeAndLeave(mViewer->GetNameBox(), "Night Pad");
    EXPECT_EQ(ReadBack("Orvella/User/Brand New Bank/Night Pad").id.packName, "Brand New Bank");
    EXPECT_EQ(Sql("SELECT factory FROM Packs WHERE name = 'Brand New Bank';"), "0");
}

TEST_F(InfoViewerTest, ACharacteristicNameTheArchiveCannotCarryIsRefused)
{
    for (const char* name : {"Wet;Dry", "Wet,Dry", "Wet|Dry"})
    {
        Set("Styles").TypeNewItem(name);
        mViewer->AddOrRemoveCharacteristicsView(name, 1);
        EXPECT_EQ(mMessage->GetMessageText(), "This characteristic name is not allowed.") << name;
        EXPECT_FALSE(Set("Styles").IsValueSelected(name)) << name;
        EXPECT_EQ(ReadBack("Orvella/User/My Bank/Night Pad").id.characteristics.at("Styles"),
                  std::vector<std::string>{"Dark"})
            << name;
    }
    Set("Styles").TypeNewItem("Wet");
    mViewer->AddOrRemoveCharacteristicsView("Wet", 1);
    PresetData back = ReadBack("Orvella/User/My Bank/Night Pad");
    EXPECT_EQ(back.id.characteristics.at("Styles"), (std::vector<std::string>{"Dark", "Wet"}));
    // A set the panel does not show stays as it was.
    EXPECT_EQ(back.id.characteristics.at("Moods"), std::vector<std::string>{"Calm"});

    Set("Styles").SetValueSelected("Dark", false);
    Set("Styles").SetValueSelected("Wet", false);
    mViewer->AddOrRemoveCharacteristicsView("Wet", 0);
    back = ReadBack("Orvella/User/My Bank/Night Pad");
    EXPECT_EQ(back.id.characteristics.count("Styles"), 0u);
    EXPECT_EQ(back.id.characteristics.at("Moods"), std::vector<std::string>{"Calm"});
}

TEST_F(InfoViewerTest, DeletingAUserPresetAsksThenRemovesFileAndRow)
{
    mViewer->DeletePreset();
    EXPECT_EQ(mMessage->GetMessageText(), "Are you sure you want to delete 1 preset?");
    EXPECT_EQ(mMessage->GetButtonLabel(1), "Cancel");
    mMessage->OnButtonClicked(1);
    EXPECT_TRUE(std::filesystem::exists(mFolder + "/Orvella/User/My Bank/Night Pad"));

    mViewer->DeletePreset();
    mMessage->OnButtonClicked(0);
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/Orvella/User/My Bank/Night Pad"));
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM Preset_Id WHERE name = 'Night Pad';"), "0");
}

TEST_F(InfoViewerTest, SeveralPresetsWithAFactoryOneAreNeitherEditableNorDeletable)
{
    Select({"Night Pad", "Deep Sub", "Warm Lead"});
    EXPECT_FALSE(mViewer->CanEditSelection());
    EXPECT_FALSE(mViewer->GetCommentBox()->isEnabled());
    mViewer->DeletePreset();
    EXPECT_EQ(mMessage->GetMessageText(), "You are not allowed to delete the selected presets");
    mMessage->OnButtonClicked(0);
    EXPECT_TRUE(std::filesystem::exists(mFolder + "/Orvella/Factory/Factory/Deep Sub"));

    mManager.mSoundDesign = true;
    Select({"Night Pad", "Deep Sub", "Warm Lead"});
    EXPECT_TRUE(mViewer->CanEditSelection());
    mViewer->DeletePreset();
    EXPECT_EQ(mMessage->GetMessageText(), "Are you sure you want to delete 3 presets?");
}

TEST_F(InfoViewerTest, WithoutTheCharacteristicsSummaryTheBuildFails)
{
    EXPECT_FALSE(Build("viewer-without-summary.xml"));
    EXPECT_NE(mBuilder->GetBuildError().find(
                  "Mandatory component preset_viewer_characteristics for the characteristics not found"),
              std::string::npos)
        << mBuilder->GetBuildError();
}
} // namespace browserinfotest

namespace browserinfotest
{
TEST_F(InfoViewerTest, ASlotWhoseControllerIsGoneShowsTheErrorInsteadOfThrowing)
{
    ui::SignalInfo slot;
    ASSERT_TRUE(mViewer->GetSlot("UpdateInfo", slot));
    mManager.mBrowser = nullptr;
    EXPECT_NO_THROW(boost::any_cast<ui::SlotFunction<void()>>(slot.mObject)());
    mManager.mBrowser = mBrowser.get();
    EXPECT_TRUE(mMessage->IsShowing());
    EXPECT_EQ(mMessage->GetMessageText(), "The preset Browser Controller hasn't been created yet");
}
} // namespace browserinfotest

namespace browserinfotest
{
TEST_F(InfoViewerTest, ASubtypeTypedWithoutTypeTakesItsTypeFromTheTaxonomy)
{
    const auto lead = qj::SoundTaxonomy::FindTypeOfSubtype(101, "Soft Lead");
    ASSERT_TRUE(lead.has_value());
    mViewer->GetTypeSelector()->SetCurrentType("");
    mViewer->GetTypeSelector()->SetText("Soft Lead");
    TypeAndLeave(mViewer->GetCommentBox(), "a comment");
    const PresetData back = ReadBack("Orvella/User/My Bank/Night Pad");
    EXPECT_EQ(back.id.type, *lead);
    EXPECT_EQ(back.id.subtype, "Soft Lead");
    EXPECT_EQ(mViewer->GetTypeSelector()->GetCurrentType(), *lead);
}

TEST_F(InfoViewerTest, EachSetShowsTheSelectionsWordsFirstThenTheRestInItsOrder)
{
    // The grids show their first rows: the chosen words stand there, lit.
    const std::vector<std::string> styles = Set("Styles").mItems;
    ASSERT_GE(styles.size(), 3u);
    EXPECT_EQ(styles.front(), "Dark");
    EXPECT_EQ(styles.back(), " + ");
    EXPECT_EQ(std::count(styles.begin(), styles.end(), "Dark"), 1);
    // The others keep the set's own order.
    std::vector<std::string> rest(styles.begin() + 1, styles.end() - 1);
    ASSERT_EQ(mViewer->GetOfferedValues().count("Styles"), 1u);
    std::vector<std::string> offered = mViewer->GetOfferedValues().at("Styles");
    offered.erase(std::remove(offered.begin(), offered.end(), "Dark"), offered.end());
    offered.erase(std::remove(offered.begin(), offered.end(), " + "), offered.end());
    EXPECT_EQ(rest, offered);

    // A word toggled off stays where it was while the same preset stays selected (the
    // next chip does not slide under the pointer); another selection orders anew.
    mViewer->AddOrRemoveCharacteristicsSet("Dark", 0);
    const auto words = ReadBack("Orvella/User/My Bank/Night Pad").id.characteristics;
    EXPECT_TRUE(words.count("Styles") == 0 || words.at("Styles").empty());
    mViewer->UpdateInfo();
    EXPECT_EQ(Set("Styles").mItems, styles);
    EXPECT_TRUE(Set("Styles").GetSelectedValues().empty());
    Select({"Night Pad", "Warm Lead"});
    Select({"Night Pad"});
    EXPECT_EQ(Set("Styles").mItems, mViewer->GetOfferedValues().at("Styles")) << "the set's own order";
}

TEST_F(InfoViewerTest, WithFixedCharacteristicsTheSetsOfferNoAddItem)
{
    ASSERT_TRUE(Build("viewer-fixed-characteristics.xml")) << mBuilder->GetBuildError();
    mViewer = &Find<qj::PresetInfoViewer>("Preset Viewer");
    mViewer->UpdateInfo();
    EXPECT_FALSE(mViewer->HasEditableCharacteristics());
    const std::vector<std::string>& items = Set("Styles").mItems;
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(std::find(items.begin(), items.end(), " + "), items.end());
    EXPECT_EQ(Set("Styles").GetSelectedValues(), std::vector<std::string>{"Dark"});
}
} // namespace browserinfotest
