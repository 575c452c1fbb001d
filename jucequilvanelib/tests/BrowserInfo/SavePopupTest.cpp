// The save popup built from GUI XML over a real preset database: how it opens
// for a preset (bank shown, subtype, title), what it builds and hands to its
// listener, which saves it with the preset manager's file save (the file read
// back, its row read with sqlite3), and the rules that refuse or ask first.
// The save-as identity itself (sound-design mode, origin fields, the order of
// the checks) is tested on a helper of its own.

#include "BrowserInfoTestSupport.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "InstrumentCatalog/SoundTaxonomy.h"
#include "PresetBrowser/gui/PresetSaveAsHelper.h"
#include "PresetBrowser/gui/PresetSavePopup.h"
#include "widgets/buttons/Button.h"
#include "widgets/text/PopupControls.h"

#include <fstream>

namespace browserinfotest
{
namespace
{
/** Saves what the popup hands back, as the toolbar does. */
class SavingListener : public qj::SavePopupListener
{
public:
    explicit SavingListener(qj::IPresetManager& manager) : mManager(manager) {}
    void OnSavePreset(const qj::PresetDataId& id, bool save) override
    {
        if (mThrow)
            throw std::runtime_error("the disk is full");
        mSaved.push_back(id);
        if (!save)
            return;
        PresetData record = mManager.GetCurrentPresetData();
        record.id = id;
        mWritten = mManager.SaveToFileFromFullPath(record, 0, true, 1);
    }
    void OnSavePopupClosed() override { ++mClosed; }
    qj::IPresetManager& mManager;
    std::vector<qj::PresetDataId> mSaved;
    bool mWritten = false;
    bool mThrow = false;
    int mClosed = 0;
};

/** The first bytes of a file, as head -c prints them. */
std::string Head(const std::string& path, int bytes)
{
    const std::string command = "head -c " + std::to_string(bytes) + " " + testsupport::ShellQuote(path);
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[256];
        std::size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, read);
        ::pclose(pipe);
    }
    return out;
}

class SavePopupTest : public BrowserInfoFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Build("browser-info.xml")) << mBuilder->GetBuildError();
        mPopup = &Find<qj::PresetSavePopup>("PresetSavePopup");
        mMessage = &Find<qj::IMessagePopup>("MessagePopup");
        MakeCurrent("Orvella/User/My Bank/Night Pad");
    }

    void Open(const qj::PresetDataId& id, int slot = 0) { mPopup->SetPresetToSave(id, &mListener, slot); }
    void Type(qj::TextBox* box, const std::string& text) { box->SetText(text); }

    qj::PresetSavePopup* mPopup = nullptr;
    qj::IMessagePopup* mMessage = nullptr;
    SavingListener mListener{mManager};
};
} // namespace

TEST_F(SavePopupTest, TheBankShownIsUserForTheFactoryBankOutsideTheSoundDesignMode)
{
    struct Case
    {
        const char* mBank;
        bool mSoundDesign;
        const char* mShown;
    };
    const Case cases[] = {{"Factory", false, "User"},           {"Factory", true, "Factory"},
                          {"My Bank", false, "My Bank"},        {"Tidal Glass", false, "User"},
                          {"Tidal Glass", true, "Tidal Glass"}, {"Nowhere", false, "User"}};
    for (const Case& c : cases)
    {
        mManager.mSoundDesign = c.mSoundDesign;
        qj::PresetDataId id = mManager.GetCurrentPresetData().id;
        id.packName = c.mBank;
        Open(id);
        EXPECT_EQ(mPopup->GetPackSelector()->GetText(), c.mShown) << c.mBank << " " << c.mSoundDesign;
    }
}

TEST_F(SavePopupTest, OpeningFillsTheFieldsTitleAndCharacteristics)
{
    qj::PresetDataId id = mManager.GetCurrentPresetData().id;
    id.artist = "An Artist";
    Open(id);
    EXPECT_EQ(mPopup->GetNameBox()->GetText(), "Night Pad");
    EXPECT_EQ(mPopup->GetAuthorBox()->GetText(), "Someone");
    EXPECT_EQ(mPopup->GetArtistBox()->GetText(), "An Artist");
    EXPECT_EQ(mPopup->GetCommentBox()->GetText(), "a comment");
    EXPECT_EQ(mPopup->GetTypeSelector()->GetText(), "Evolving Pad");
    EXPECT_EQ(mPopup->GetTypeSelector()->GetCurrentType(), "");
    EXPECT_EQ(mPopup->GetTitle()->GetText(), "Save As");
    ASSERT_EQ(mPopup->GetViewers().size(), 2u);
    auto* styles = dynamic_cast<PlainFilterView*>(mPopup->GetViewers()[0].second);
    ASSERT_NE(styles, nullptr);
    EXPECT_EQ(styles->mItems.back(), " + ");
    EXPECT_EQ(styles->GetSelectedValues(), std::vector<std::string>{"Dark"});

    id.subtype.clear();
    Open(id, 0);
    EXPECT_EQ(mPopup->GetTypeSelector()->GetText(), "Default");
    EXPECT_EQ(mPopup->GetTypeSelector()->GetPreviousType(), "Template");
}

TEST_F(SavePopupTest, TheTitleNamesThePartOrThePlayersMultiPreset)
{
    struct Case
    {
        std::int32_t mInstrument;
        std::int32_t mMode;
        int mSlot;
        const char* mTitle;
    };
    const Case cases[] = {{101, 0, 0, "Save As"},         {60, 1, 0, "Save As Patchwell Preset"},
                          {7, 0, 1, "Save As (Upper)"},   {7, 0, 2, "Save As (Lower)"},
                          {4, 0, 1, "Save As (Patch 1)"}, {60, 1, 1, "Save As"}};
    for (const Case& c : cases)
    {
        qj::PresetDataId id = mManager.GetCurrentPresetData().id;
        id.instrumentIndex = c.mInstrument;
        id.mode = c.mMode;
        Open(id, c.mSlot);
        EXPECT_EQ(mPopup->GetTitle()->GetText(), c.mTitle) << c.mInstrument << " " << c.mSlot;
    }
}

TEST_F(SavePopupTest, SaveAsWritesTheUserPresetFileAndItsRow)
{
    Open(mManager.GetCurrentPresetData().id);
    Type(mPopup->GetNameBox(), "  Dusk Pad  ");
    mPopup->GetPackSelector()->SetText("Evening");
    Type(mPopup->GetCommentBox(), "  spaced  ");
    Click(Find<qj::Button>("PresetSavePopup Save Buttons Ok"));

    ASSERT_EQ(mListener.mSaved.size(), 1u);
    const qj::PresetDataId& saved = mListener.mSaved[0];
    EXPECT_EQ(saved.name, "Dusk Pad");
    EXPECT_EQ(saved.packName, "Evening");
    EXPECT_EQ(saved.comment, "  spaced  ");
    EXPECT_EQ(saved.type, "Pad");
    EXPECT_EQ(saved.playlistPreset, 0);
    EXPECT_FALSE(saved.isFactory);
    EXPECT_TRUE(mListener.mWritten);
    EXPECT_EQ(mListener.mClosed, 1);

    const std::string path = mFolder + "/Orvella/User/Evening/Dusk Pad";
    EXPECT_EQ(Head(path, 36).rfind("22 serialization::archive", 0), 0u) << Head(path, 36);
    PresetData back;
    ASSERT_TRUE(qj::ReadPresetFile(back, path, 0));
    EXPECT_EQ(back.id.name, "Dusk Pad");
    EXPECT_EQ(back.id.comment, "  spaced  ");
    EXPECT_EQ(Sql("SELECT p.name, p.factory FROM Preset_Id pi JOIN Packs p ON p.key_id = pi.pack "
                  "WHERE pi.name = 'Dusk Pad';"),
              "Evening|0");
}

TEST_F(SavePopupTest, TheShownCategoriesTakeTheirViewersChoiceAndTheOthersStayThePresets)
{
    qj::PresetDataId id = mManager.GetCurrentPresetData().id;
    id.characteristics = {{"Styles", {"Dark"}}, {"Characteristics", {"Synth"}}};
    Open(id);
    ASSERT_EQ(mPopup->GetViewers().size(), 2u);
    ASSERT_EQ(mPopup->GetViewers()[0].first, "Styles");
    mPopup->GetViewers()[0].second->SetValueSelected("Dark", false);
    Type(mPopup->GetNameBox(), "Other Pad");
    mPopup->TrySave();
    ASSERT_EQ(mListener.mSaved.size(), 1u);
    const std::map<std::string, std::vector<std::string>> expected = {
        {"Styles", {}}, {"Genres", {}}, {"Characteristics", {"Synth"}}};
    EXPECT_EQ(mListener.mSaved[0].characteristics, expected);
}

TEST_F(SavePopupTest, ANameDifferingFromAFileOnlyInCaseIsRefused)
{
    Open(mManager.GetCurrentPresetData().id);
    Type(mPopup->GetNameBox(), "NIGHT PAD");
    mPopup->GetPackSelector()->SetText("My Bank");
    mPopup->TrySave();
    EXPECT_TRUE(mListener.mSaved.empty());
    EXPECT_EQ(mMessage->GetTitleText(), "Overwriting (Case-Sensitive)");
    EXPECT_EQ(mMessage->GetMessageText(), "You are trying to update to an existing preset.\nOperation not permitted.");
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/Orvella/User/My Bank/NIGHT PAD"));
}

TEST_F(SavePopupTest, AnExistingPresetAsksFirstAndCancelReopensWithTheSameTexts)
{
    Open(mManager.GetCurrentPresetData().id);
    mPopup->Show();
    mPopup->TrySave();
    EXPECT_TRUE(mListener.mSaved.empty());
    EXPECT_FALSE(mPopup->isVisible());
    EXPECT_EQ(mMessage->GetTitleText(), "Save");
    EXPECT_EQ(mMessage->GetMessageText(), "The preset you chose already exists. Are you sure you want to overwrite it "
                                          "? This operation cannot be reverted.");
    EXPECT_EQ(mMessage->GetButtonLabel(1), "Cancel");

    mMessage->OnButtonClicked(1);
    EXPECT_TRUE(mPopup->isVisible());
    EXPECT_EQ(mPopup->GetNameBox()->GetText(), "Night Pad");
    EXPECT_TRUE(mListener.mSaved.empty());

    mPopup->TrySave();
    mMessage->OnButtonClicked(0);
    ASSERT_EQ(mListener.mSaved.size(), 1u);
    EXPECT_TRUE(mListener.mWritten);
}

TEST_F(SavePopupTest, OnlyReturnInItsOwnShownFieldsSaves)
{
    // The popup hears its parent too: Return in another of the parent's
    // fields (the browser's search bar) neither saves nor refuses.
    Open(mManager.GetCurrentPresetData().id);
    Type(mPopup->GetNameBox(), "");
    auto* parent = dynamic_cast<qj::DeclarativeUI::SmartComponent*>(mPopup->getParentComponent());
    ASSERT_NE(parent, nullptr);
    parent->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    mPopup->OnReturnKeyPressed(mPopup->GetNameBox());
    EXPECT_TRUE(mListener.mSaved.empty());
    EXPECT_FALSE(mMessage->IsShowing()) << mMessage->GetMessageText();

    mPopup->Show();
    parent->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_FALSE(mMessage->IsShowing()) << mMessage->GetMessageText();
    mPopup->OnReturnKeyPressed(mPopup->GetNameBox());
    EXPECT_TRUE(mMessage->IsShowing());
    EXPECT_EQ(mMessage->GetMessageText(), "Preset's name is mandatory");
    EXPECT_TRUE(mListener.mSaved.empty());
}

TEST_F(SavePopupTest, TheSaveRulesRefuseWithTheirMessages)
{
    struct Case
    {
        const char* mName;
        const char* mBank;
        const char* mCharacteristic;
        const char* mTitle;
        const char* mMessage;
    };
    const Case cases[] = {
        {"", "My Bank", "", "Missing information", "Preset's name is mandatory"},
        {"New One", "", "", "Missing information", "Bank's name is mandatory"},
        {"New One", "FACTORY", "", "Reserved bank name", "FACTORY is a reserved bank name"},
        {"New One", "CON", "", "Action canceled", "This bank name cannot be used because it's reserved by the system."},
        {"New One", "My Bank", "Wet;Dry", "Action canceled", "This characteristic name is not allowed."},
        {"New One", "My Bank", "Wet,Dry", "Action canceled", "This characteristic name is not allowed."},
        {"New One", "My Bank", "Wet|Dry", "Action canceled", "This characteristic name is not allowed."}};
    for (const Case& c : cases)
    {
        Open(mManager.GetCurrentPresetData().id);
        Type(mPopup->GetNameBox(), c.mName);
        mPopup->GetPackSelector()->SetText(c.mBank);
        if (*c.mCharacteristic != '\0')
            dynamic_cast<PlainFilterView*>(mPopup->GetViewers()[0].second)->TypeNewItem(c.mCharacteristic);
        mPopup->TrySave();
        EXPECT_TRUE(mListener.mSaved.empty()) << c.mName << "/" << c.mBank;
        EXPECT_EQ(mMessage->GetTitleText(), c.mTitle) << c.mName << "/" << c.mBank;
        EXPECT_EQ(mMessage->GetMessageText(), c.mMessage) << c.mName << "/" << c.mBank;
    }
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/Orvella/User/My Bank/New One"));
}

TEST_F(SavePopupTest, CommittedNamesAreTrimmedAndAPresetWithoutSubtypeGetsTheTypeOfDefault)
{
    qj::PresetDataId id = mManager.GetCurrentPresetData().id;
    id.subtype.clear();
    Open(id);
    Type(mPopup->GetNameBox(), "  Calm Pad ");
    mPopup->OnTextEditingEnded(mPopup->GetNameBox(), true);
    EXPECT_EQ(mPopup->GetNameBox()->GetText(), "Calm Pad");
    Type(mPopup->GetCommentBox(), " kept ");
    mPopup->OnTextEditingEnded(mPopup->GetCommentBox(), true);
    EXPECT_EQ(mPopup->GetCommentBox()->GetText(), " kept ");
    mPopup->TrySave();
    ASSERT_EQ(mListener.mSaved.size(), 1u);
    const auto type = qj::SoundTaxonomy::FindTypeOfSubtype(101, "Default");
    EXPECT_EQ(mListener.mSaved[0].subtype, "Default");
    EXPECT_EQ(mListener.mSaved[0].type, type ? *type : std::string("Custom"));
}

TEST_F(SavePopupTest, AListenerThatThrowsLeavesTheErrorInTheMessagePopup)
{
    Open(mManager.GetCurrentPresetData().id);
    Type(mPopup->GetNameBox(), "Another");
    mListener.mThrow = true;
    EXPECT_NO_THROW(Click(Find<qj::Button>("PresetSavePopup Save Buttons Ok")));
    EXPECT_TRUE(mMessage->IsShowing());
    EXPECT_EQ(mMessage->GetMessageText(), "the disk is full");
}

TEST_F(SavePopupTest, CancelHidesAndTellsTheListener)
{
    Open(mManager.GetCurrentPresetData().id);
    mPopup->Show();
    Click(Find<qj::Button>("PresetSavePopup Save Buttons Cancel"));
    EXPECT_FALSE(mPopup->isVisible());
    EXPECT_EQ(mListener.mClosed, 1);
    EXPECT_TRUE(mListener.mSaved.empty());
}

TEST_F(SavePopupTest, AFileSaveRefusesNamesThatAreNoOneFolderName)
{
    PresetData record = mManager.GetCurrentPresetData();
    for (const char* pack : {"../Escape", "a/b", ""})
    {
        record.id.packName = pack;
        EXPECT_FALSE(mManager.SaveToFileFromFullPath(record, 0, true, 1)) << pack;
    }
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/Orvella/Escape"));
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/Orvella/User/a"));
}

TEST_F(SavePopupTest, MissingMandatoryChildrenFailTheBuild)
{
    EXPECT_FALSE(Build("popup-without-author.xml"));
    EXPECT_NE(mBuilder->GetBuildError().find("Missing mandatory components in PresetSavePopup"), std::string::npos)
        << mBuilder->GetBuildError();
}

// ---------------------------------------------------------------- the save-as identity

namespace
{
class RecordingHelper : public qj::PresetSaveAsHelper
{
public:
    using PresetSaveAsHelper::PresetSaveAsHelper;
    bool CheckPresetData(const qj::PresetDataId&) override { return Called(1); }
    bool RefuseCaseOnlyOverwrite(const qj::PresetDataId&) override { return Called(2); }
    bool ConfirmUserOverFactory(const qj::PresetDataId&) override { return Called(3); }
    bool ConfirmOverwrite(const qj::PresetDataId&) override { return Called(4); }
    bool Called(int check)
    {
        mCalled.push_back(check);
        return check == mStopAt;
    }
    std::vector<int> mCalled;
    int mStopAt = 0;
};
} // namespace

TEST(PresetSaveAsHelperTest, TheSoundDesignModeSavesIntoFactoryOtherwiseAFactorySourceIsRemembered)
{
    EditorPresetManager manager;
    RecordingHelper helper(manager);
    qj::PresetDataId source;
    source.name = "Glass Keys";
    source.packName = "Tidal Glass";
    source.isFactory = true;
    source.originalPackName = "Old Pack";
    helper.SetSourceIdentity(source);
    const auto before = static_cast<std::uint64_t>(std::time(nullptr));

    manager.mSoundDesign = true;
    qj::PresetDataId id = helper.CreatePresetDataId();
    EXPECT_TRUE(id.isFactory);
    EXPECT_FALSE(id.originalFactory);
    EXPECT_EQ(id.originalPackName, "Old Pack");
    EXPECT_GE(id.lastSaveTime, before);

    manager.mSoundDesign = false;
    id = helper.CreatePresetDataId();
    EXPECT_FALSE(id.isFactory);
    EXPECT_TRUE(id.originalFactory);
    EXPECT_EQ(id.originalPackName, "Tidal Glass");
    EXPECT_EQ(id.originalPresetName, "Glass Keys");

    source.isFactory = false;
    helper.SetSourceIdentity(source);
    id = helper.CreatePresetDataId();
    EXPECT_FALSE(id.originalFactory);
    EXPECT_EQ(id.originalPackName, "Old Pack");
}

TEST(PresetSaveAsHelperTest, TheChecksRunInOrderUntilOneStopsTheSave)
{
    EditorPresetManager manager;
    RecordingHelper helper(manager);
    EXPECT_TRUE(helper.TryCreatePresetDataId().has_value());
    EXPECT_EQ(helper.mCalled, (std::vector<int>{1, 2, 3, 4}));
    helper.mCalled.clear();
    helper.mStopAt = 2;
    EXPECT_FALSE(helper.TryCreatePresetDataId().has_value());
    EXPECT_EQ(helper.mCalled, (std::vector<int>{1, 2}));
}
} // namespace browserinfotest
