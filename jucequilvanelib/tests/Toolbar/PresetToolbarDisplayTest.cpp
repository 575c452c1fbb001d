// The preset toolbar built from GUI XML: its mandatory buttons, its place in
// the preset manager and the browser controller, the name it shows with the
// modified mark (fitted while an edit goes on), the order of its loading
// signals and the popups of failed loads.

#include "PresetToolbarTestSupport.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "dialogs/MessagePopup.h"

#include "LogLinesCapture.h"
#include "PresetBrowser/BrowserViewState.h"

using namespace toolbartest;

namespace
{
class PresetToolbarDisplay : public ToolbarFixture
{
protected:
    qj::IMessagePopup& Popup() { return *Toolbar().mMessagePopup; }
};
} // namespace

TEST_F(PresetToolbarDisplay, TheMainToolbarFindsItsButtonsAndJoinsTheManagerAndTheBrowser)
{
    ASSERT_TRUE(Build("toolbar.xml")) << mBuilder->GetBuildError();
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    EXPECT_TRUE(toolbar.IsMandatoryButtonsDefined());
    EXPECT_NE(toolbar.mLibraryButton, nullptr);
    EXPECT_NE(toolbar.mBanner, nullptr);
    EXPECT_EQ(toolbar.mBanner->GetText(), "Orvella");
    EXPECT_NE(toolbar.mSavePopup, nullptr);
    EXPECT_NE(toolbar.mMessagePopup, nullptr);
    EXPECT_FALSE(Popup().IsShowing()) << "a working database opens no popup";
    EXPECT_EQ(mBrowser->View().GetToolbar(), static_cast<qj::IBrowserToolbar*>(&toolbar));
    EXPECT_EQ(mManager.mListeners.count(&toolbar), 1u);
    EXPECT_TRUE(toolbar.mPresetNameButton->GetDrawable().GetTextPart().GetEllipsize());
    EXPECT_EQ(mBrowser->View().GetPresetFileWildcards(), "*.orvpreset;*.bak");

    // Destroyed with the editor: neither the manager nor the controller keeps it.
    mBuilder.reset();
    mRoot.reset();
    EXPECT_TRUE(mManager.mListeners.empty() ||
                std::none_of(mManager.mListeners.begin(), mManager.mListeners.end(), [](auto* listener) {
                    return dynamic_cast<qj::BrowserToolbarPreset*>(listener) != nullptr;
                }));
    EXPECT_EQ(mBrowser->View().GetToolbar(), nullptr);
    LoadRow(0); // a load after the editor went reaches no toolbar
}

TEST_F(PresetToolbarDisplay, MissingOrMistypedButtonsAndPopupsFailTheBuild)
{
    const struct
    {
        const char* file;
        const char* error;
    } cases[] = {
        {"toolbar-no-like.xml", "Missing at least one mandatory button"},
        {"toolbar-like-not-button.xml", "Missing at least one mandatory button"},
        {"toolbar-no-save-popup.xml", "[(in BrowserToolbarPreset)] Mandatory component PresetSavePopup not found."},
    };
    for (const auto& entry : cases)
    {
        EXPECT_FALSE(Build(entry.file)) << entry.file;
        EXPECT_NE(mBuilder->GetBuildError().find(entry.error), std::string::npos)
            << entry.file << ": " << mBuilder->GetBuildError();
    }
}

TEST_F(PresetToolbarDisplay, APartToolbarNeedsNoChildrenAndNoSavePopup)
{
    ASSERT_TRUE(Build("part-toolbar.xml", 1)) << mBuilder->GetBuildError();
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    EXPECT_EQ(toolbar.mPartIndex, 1u);
    EXPECT_EQ(toolbar.mSavePopup, nullptr);
    EXPECT_EQ(toolbar.mMessagePopup, nullptr);
    EXPECT_EQ(mBrowser->View().GetToolbar(), nullptr) << "only the whole preset's toolbar is the browser's";
}

TEST_F(PresetToolbarDisplay, TheNameFollowsTheLoadedPresetAndItsModifiedMark)
{
    ASSERT_TRUE(Build("toolbar.xml")) << mBuilder->GetBuildError();
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    SignalLog<void(const std::string&)> names(toolbar, "ChangeCurrentPresetName");
    LoadRow(1);
    EXPECT_EQ(NameShown(), "Beta");
    ASSERT_FALSE(names.mValues.empty());
    EXPECT_EQ(names.mValues.back(), "Beta");

    // A parameter edit marks the preset modified; the name shows the mark once.
    mManager.SetPresetModified(0, -1);
    EXPECT_EQ(NameShown(), "Beta*");
    EXPECT_EQ(names.mValues.back(), "Beta*");
    const std::size_t sent = names.mValues.size();
    mManager.SetPresetModified(0, -1);
    EXPECT_EQ(names.mValues.size(), sent) << "the same text again sends nothing";

    // A new load clears the mark.
    LoadRow(3);
    EXPECT_EQ(NameShown(), "Omega");
}

TEST_F(PresetToolbarDisplay, ANameTooWideForTheButtonIsCutBeforeItsTail)
{
    ASSERT_TRUE(Build("toolbar.xml")) << mBuilder->GetBuildError();
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    qj::Button& button = *toolbar.mPresetNameButton;
    const juce::Font font = button.GetFont();
    const auto width = [&font](const std::string& text) {
        return static_cast<int>(std::ceil(font.getStringWidthFloat(juce::String(text))));
    };
    qj::PresetDataId id;
    id.name = "Atmospheric Evolving Texture";
    const struct
    {
        int buttonWidth;
        bool modified;
    } cases[] = {{width("Atmosph...") + 1, false}, {width("Atmosph...*") + 1, true}};
    for (const auto& entry : cases)
    {
        button.setSize(entry.buttonWidth, button.getHeight());
        mManager.mModified = entry.modified;
        button.SetText("");
        toolbar.OnPresetModified(id, 0, -1);
        const std::string shown = button.GetText();
        const std::string tail = entry.modified ? "...*" : "...";
        ASSERT_GT(shown.size(), tail.size()) << shown;
        EXPECT_EQ(shown.substr(shown.size() - tail.size()), tail) << shown;
        EXPECT_LE(width(shown), entry.buttonWidth) << shown;
        const std::string prefix = shown.substr(0, shown.size() - tail.size());
        EXPECT_EQ(id.name.compare(0, prefix.size(), prefix), 0) << shown;
        // The longest prefix that fits: one more byte would not.
        EXPECT_GT(width(id.name.substr(0, prefix.size() + 1) + tail), entry.buttonWidth) << shown;
    }
    // A button too narrow for any prefix shows the tail alone.
    for (const bool modified : {false, true})
    {
        button.setSize(2, button.getHeight());
        mManager.mModified = modified;
        toolbar.OnPresetModified(id, 0, -1);
        EXPECT_EQ(button.GetText(), modified ? "...*" : "...");
    }
    // A one-byte name that does not fit is shown bare.
    qj::PresetDataId shortId;
    shortId.name = "W";
    toolbar.OnPresetModified(shortId, 0, -1);
    EXPECT_EQ(button.GetText(), "W");
    // A name that fits is whole, with its mark.
    button.setSize(300, button.getHeight());
    mManager.mModified = true;
    toolbar.OnPresetModified(id, 0, -1);
    EXPECT_EQ(button.GetText(), id.name + "*");
}

TEST_F(PresetToolbarDisplay, NothingChangesWhileALoadIsInProgress)
{
    ASSERT_TRUE(Build("toolbar.xml")) << mBuilder->GetBuildError();
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    LoadRow(0);
    SignalLog<void(const std::string&)> names(toolbar, "ChangeCurrentPresetName");
    // A loader whose request is in progress.
    auto loader = std::make_unique<BusyLoader>(&mManager);
    loader->SetBusy(true);
    mManager.InstallLoader(std::move(loader));
    mManager.SetPresetModified(0, -1);
    EXPECT_EQ(NameShown(), "Alpha");
    EXPECT_TRUE(names.mValues.empty());
}

TEST_F(PresetToolbarDisplay, TheLoadingSignalsOfAMultiPresetComeInOrder)
{
    ASSERT_TRUE(Build("toolbar.xml")) << mBuilder->GetBuildError();
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    std::vector<std::string> order;
    for (const char* name : {"StopLoadPreset", "LoadPreset", "LoadPresetMulti", "LoadAnyPreset"})
    {
        ui::SignalInfo info;
        ASSERT_TRUE(toolbar.GetSignal(name, info));
        boost::any_cast<ui::SignalOf<void()>*>(info.mObject)->connect([&order, name] { order.push_back(name); });
    }
    for (const char* name : {"ChangeCurrentPresetName", "ChangeCurrentPresetMultiName"})
    {
        ui::SignalInfo info;
        ASSERT_TRUE(toolbar.GetSignal(name, info));
        boost::any_cast<ui::SignalOf<void(const std::string&)>*>(info.mObject)
            ->connect([&order, name](const std::string&) { order.push_back(name); });
    }
    SignalLog<void(int)> playlist(toolbar, "IsPlaylistPreset");
    qj::PresetData multi = mManager.GetCurrentPresetData();
    multi.id.name = "Layers";
    multi.id.mode = 1;
    multi.id.playlistPreset = 1;
    mManager.SetCurrentPresetData(multi);
    mManager.DeliverMessage(1);
    EXPECT_EQ(order, (std::vector<std::string>{"StopLoadPreset", "LoadPresetMulti", "LoadAnyPreset",
                                               "ChangeCurrentPresetMultiName"}));
    ASSERT_EQ(playlist.mValues.size(), 1u);
    EXPECT_EQ(playlist.mValues.front(), 1);
}

TEST_F(PresetToolbarDisplay, FailedLoadsShowTheirMessageOnlyOnAVisibleToolbar)
{
    ASSERT_TRUE(Build("toolbar.xml")) << mBuilder->GetBuildError();
    qj::BrowserToolbarPreset& toolbar = Toolbar();
    SignalLog<void()> started(toolbar, "StartLoadPreset");
    const struct
    {
        int status;
        const char* message;
    } cases[] = {{1, "The preset can't be found."},
                 {2, "This preset can't be opened in this version of Orvella.\nPlease update to the latest version."}};
    for (const auto& entry : cases)
    {
        Popup().Hide();
        toolbar.OnPresetLoadStatus(entry.status);
        EXPECT_TRUE(Popup().IsShowing()) << entry.status;
        EXPECT_EQ(Popup().GetMessageText(), entry.message);
        EXPECT_EQ(Popup().GetKind(), qj::IMessagePopup::kError);
    }
    EXPECT_EQ(started.mCount, 0);

    Popup().Hide();
    toolbar.mNextButton->SetToggleState(true);
    toolbar.OnPresetLoadStatus(0);
    EXPECT_FALSE(Popup().IsShowing());
    EXPECT_EQ(started.mCount, 1);
    EXPECT_FALSE(toolbar.mNextButton->GetToggleState());

    toolbar.setVisible(false);
    toolbar.OnPresetLoadStatus(1);
    EXPECT_FALSE(Popup().IsShowing()) << "a hidden toolbar shows nothing";
}

namespace
{
/** A toolbar whose settings sections add entries: two sections, one that says it added
    something but added nothing, and one with a separator of its own at its end. */
class SectionedToolbar : public qj::BrowserToolbarPreset
{
public:
    using BrowserToolbarPreset::BrowserToolbarPreset;
    bool BuildSettingsMenuSave(juce::PopupMenu& menu) override
    {
        menu.addItem(1, "Save Preset");
        return true;
    }
    bool BuildSettingsMenuDeletePreset(juce::PopupMenu& /*menu*/) override { return true; }
    bool BuildSettingsMenuImportExport(juce::PopupMenu& menu) override
    {
        menu.addItem(2, "Import...");
        menu.addItem(3, "Export...");
        return true;
    }
    bool BuildSettingsMenuHelp(juce::PopupMenu& menu) override
    {
        menu.addItem(4, "Help");
        menu.addSeparator();
        return true;
    }
};
} // namespace

TEST_F(PresetToolbarDisplay, TheSettingsMenuPutsOneSeparatorBetweenItsSections)
{
    SectionedToolbar toolbar("Toolbar", mManager, "", false, 0, 0);
    std::vector<std::string> lines;
    const juce::PopupMenu menu = toolbar.BuildSettingsMenu();
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        lines.push_back(it.getItem().isSeparator ? "---" : it.getItem().text.toStdString());
    // Save, opening preset and import/export form one group, the window size the next; help
    // starts the one after.
    EXPECT_EQ(lines, (std::vector<std::string>{"Save Preset", "Save as Opening Preset", "Import...", "Export...", "---",
                                               "Resize Window", "---", "Tutorials", "Help", "---", "About"}));
}
