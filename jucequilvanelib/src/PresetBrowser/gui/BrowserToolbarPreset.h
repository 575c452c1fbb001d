#pragma once
// The editor's preset toolbar ("browser_toolbar_preset"): shows the current
// preset's name with its modified mark, steps to the previous or next preset
// of the browser (the step's preset loads once no further step arrives within
// the load delay), likes the preset, opens the preset list, saves and offers
// the GUI XML named signals and slots around presets. A toolbar serves the
// whole preset (part 0, the main toolbar) or one part of a multi preset; only
// the main toolbar looks up its buttons, popups and the browser controller.
// Message thread only.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetData.h"
#include "Preset/PresetPopupMenu.h"
#include "PresetBrowser/BrowserInterfaces.h"
#include "PresetBrowser/gui/PresetFileTransfers.h"
#include "PresetBrowser/gui/PresetSavePopup.h"
#include "dialogs/PopupsHelper.h"

#include "CException.h"
#include <memory>

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
class UIBuilder;
} // namespace DeclarativeUI
class IMessagePopup;
class ATopLevelComponent;
class Button;
class IBrowserCore;

/** What a save asks for: a plain save or a save as, of the whole preset (0) or of a part. */
struct SaveRequest
{
    bool saveAs = false;
    int partIndex = 0;
};

class BrowserToolbarPreset : public DeclarativeUI::SmartComponent,
                             public DeclarativeUI::ISmartComponentListener,
                             public IPresetManager::IListener,
                             public PopupsHelper,
                             public juce::MultiTimer,
                             public IBrowserToolbar,
                             public SavePopupListener,
                             private IPresetFileTransfersHost
{
public:
    /** The host kinds the toolbar is told at construction (0: any other host). */
    using Host = int;
    /** The timer that loads the stepped-to preset after the load delay. */
    static constexpr int kPreviousNextReloadTimer = 0;
    static constexpr int kDefaultLoadDelayMs = 10;
    /** The text after the name of a modified preset. */
    static constexpr const char* kModifiedMark = "*";
    static constexpr const char* kNoBrowserController = kNoBrowserControllerText;

    /** Registers the signals and slots and joins the preset manager's listeners. The third
        argument is not read. */
    BrowserToolbarPreset(const std::string& name, IPresetManager& presetManager, const std::string& text,
                         bool isStandalone, Host host, unsigned int partIndex);
    ~BrowserToolbarPreset() override;

    using DeclarativeUI::SmartComponent::GetName;

    /** Emits "TutoClicked", as the settings menu's "Tutorials" does. */
    void EmitTutoClicked() { mTutoClicked(); }

    /** The widget factory's creator: sets the browser controller's preset extensions, builds
        the toolbar and applies its attributes. Throws std::runtime_error without a browser
        controller, CException for an attribute it cannot read. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name, IPresetManager& presetManager,
                                                                 DeclarativeUI::SShared& shared,
                                                                 DeclarativeUI::UIBuilder& builder);
    /** The creation's sequence on a toolbar the caller constructed: the extensions first, then
        `construct`, then the attributes. `check` runs right after construction (a product
        toolbar refuses a foreign browser controller there); what it throws destroys the
        toolbar before it leaves. */
    template <class Toolbar, class Construct, class Check>
    static std::unique_ptr<Toolbar> CreateWith(const rapidxml::xml_node<>* element, IPresetManager& presetManager,
                                               DeclarativeUI::SShared& shared, DeclarativeUI::UIBuilder& builder,
                                               Construct&& construct, Check&& check)
    {
        PresetFileTransfers::ConfigureBrowserExtensions(element, presetManager, shared);
        std::unique_ptr<Toolbar> toolbar = construct();
        check(*toolbar);
        toolbar->ApplyCreationAttributes(element, shared, builder);
        return toolbar;
    }

    // ---------------------------------------------------------------- building
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    /** All five mandatory buttons were found. */
    bool IsMandatoryButtonsDefined() const;
    /** The named shared component as T; CException when it is missing or of another type. */
    template <class T>
    static T* GetRequiredComponentAs(DeclarativeUI::SShared& shared, const std::string& name,
                                     const std::string& context, const std::string& extra);

    // ---------------------------------------------------------------- display and the preset manager
    virtual void OnPresetManagerRefresh();
    virtual void OnPresetLoaded();
    virtual void OnPresetModified(const PresetDataId& id, int partIndex, int childIndex);
    /** The load's outcome: 0 applied, 1 file missing, 2 unusable (the error popup). */
    virtual void OnPresetLoadStatus(int status);
    virtual void UpdateLikeButton();
    virtual void EmitCurrentPresetName();
    virtual bool IsPlaylistPreset();
    virtual void UpdateBanner();
    /** The preset information view's background for the identity's type. */
    void UpdatePresetBackground(const PresetDataId& id);
    /** The identity the toolbar shows: the current preset's, or its part's. */
    PresetDataId GetToolbarIdentity() const;
    /** The identity's name with the modified mark while the preset is modified. */
    std::string GetShownName(const PresetDataId& id) const;

    // The preset manager's notices; what they throw is logged here.
    void OnPresetManagerChanged() override;
    void OnCurrentPresetChanged() override;
    void OnPresetLoadedAllDone() override;
    void OnPresetPartModified(const PresetDataId& id, std::int32_t slot, std::int32_t voice) override;

    // ---------------------------------------------------------------- navigation and actions
    virtual void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent* event);
    void OnClick(DeclarativeUI::SmartComponent* component) override { onSmartComponentClicked(component, nullptr); }
    /** A watched button goes: the toolbar forgets it. */
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void LoadNextPreset(double amount);
    void LoadPreviousPreset(double amount);
    /** Shows the selected preset's name and (re)starts the load delay. */
    void ScheduleCurrentPresetLoad() override;
    void timerCallback(int timerId) override;
    virtual void OpenPresetList(DeclarativeUI::SmartComponent* component);
    /** What a choice of the preset list does (its item number): the filters follow the
        chosen preset when needed, and it loads after the load delay like a step. */
    void TakePresetListChoice(std::int32_t result);
    virtual void HidePopupContainer();
    virtual void Save(SaveRequest& request);
    virtual void RequestSave();
    /** The save popup's confirmation; also the end of a plain save. */
    virtual void PopupSaveOk(PresetDataId& id);
    virtual void PopupSaveClosed();
    /** The save popup's answers: its confirmation saves the identity, its closing ends the
        save as (both logged, never thrown). */
    void OnSavePreset(const PresetDataId& id, bool save) override;
    void OnSavePopupClosed() override;
    virtual void ShowBankInBrowser(const std::string& bank, bool flag);
    virtual void FocusLibraryButton();

    // ---------------------------------------------------------------- hooks of subclasses
    /** An imported file of the second extension (nothing here). */
    void ToolbarHook(const std::string& /*path*/) override {}
    virtual void AfterPresetLoaded() {}
    virtual void BeforeNewPreset() {}
    virtual void SetInstrumentsImagePath(const std::string& /*path*/) {}
    /** A subclass's own step: (handled, value); not handled here. */
    virtual std::pair<bool, int> StepToNextPreset() { return {false, 0}; }
    virtual std::pair<bool, int> StepToPreviousPreset() { return {false, 0}; }

    // ---------------------------------------------------------------- export and import
    /** The export of the current preset or a bank, and the import of files. */
    PresetFileTransfers& Transfers() { return mTransfers; }

    // ---------------------------------------------------------------- menus
    /** The settings menu from its section builders; nothing opens while no section adds an
        entry. */
    void ShowSettingsMenu();
    /** The preset information menu; nothing opens while it has no entry. */
    void ShowPresetInfoMenu();
    /** The settings menu as it would open now (rebuilt at every call). */
    juce::PopupMenu BuildSettingsMenu();
    /** The preset information menu as it would open now: save entries, delete, tags and
        playlists. */
    juce::PopupMenu BuildPresetInfoMenu();
    /** Whether the current preset may be overwritten (the browser controller's save rule). */
    bool CanSaveCurrentPreset() const;
    /** Save as needs one preset: not while two or more result rows are selected. */
    bool CanSaveAs() const;
    /** The factory "Default" preset of the instrument; the new preset entry loads it. */
    std::string GetDefaultPresetTemplatePath() const;
    /** The text of the product information's key (for this product); empty when the
        information has no such key or its value is no text. */
    std::string GetProductInfoUrl(const std::string& key) const;
    virtual bool BuildSettingsMenuNewPreset(juce::PopupMenu& menu);
    virtual bool BuildSettingsMenuSave(juce::PopupMenu& menu);
    virtual bool BuildSettingsMenuDeletePreset(juce::PopupMenu& menu);
    virtual bool BuildSettingsMenuSaveAsOpeningPreset(juce::PopupMenu& menu);
    virtual bool BuildSettingsMenuImportExport(juce::PopupMenu& menu);
    /** "Resize Window": zoom out and in, then the builder's resolutions (current ticked). */
    virtual bool BuildSettingsMenuResolution(juce::PopupMenu& menu);
    /** "Theme" with the builder's skins, when it has two or more. */
    virtual bool BuildSettingsMenuSkins(juce::PopupMenu& menu);
    virtual bool BuildSettingsMenuMIDI(juce::PopupMenu& menu);
    virtual bool BuildSettingsMenuTutos(juce::PopupMenu& menu);
    virtual bool BuildSettingsMenuHelp(juce::PopupMenu& menu);
    virtual bool BuildSettingsMenuAbout(juce::PopupMenu& menu);
    /** The authoring entries: the sound-designer mode switch (when its marker file is
        present), the sound-designer window (in the sound-design or the validator mode) and
        the debug window (with its mode file). */
    virtual bool BuildSettingsMenuModes(juce::PopupMenu& menu);
    /** Opens the sound-designer window centred on the main display, three eighths of its
        width and seven eighths of its height; an open one is replaced. Nothing without a
        main display. (With the window, in sounddesign/.) */
    void OpenSoundDesignWindow();
    /** The sound-designer window on the toolbar's manager, for a display of that size, its
        parts not built yet (sounddesign/). */
    virtual std::unique_ptr<juce::DocumentWindow> CreateSoundDesignerWindow(float width, float height);
    /** The open sound-designer window, or null. */
    juce::DocumentWindow* GetSoundDesignerWindow() const { return mSoundDesignerWindow.get(); }
    /** The tutorial editor window beside the editor: one at a time, 6/8 of the main
        display's width and 4/5 of its height; its controller listens to every built
        component until it closes. */
    void OpenTutoEditorWindow();
    juce::Component* GetTutoEditorWindow() const { return mTutoEditorWindow.get(); }
    virtual bool BuildSettingsMenuExtra(juce::PopupMenu& /*menu*/) { return false; }
    virtual bool BuildSettingsMenuRecommendation(juce::PopupMenu& menu);
    /** One entry per tag (hidden ones too), ticked with a filled colour square when the
        target presets carry it; its action toggles the tag on every target. Nothing for a
        playlist's copy or an effect product. */
    virtual bool BuildSettingsMenuTags(juce::PopupMenu& menu, const PresetDataId& preset);
    /** "Add To Playlist" with this product's playlists and "+ New Playlist". Nothing
        without playlists ("IS_USING_PLAYLISTS") or for a playlist's copy. */
    virtual bool BuildSettingsMenuPlaylists(juce::PopupMenu& menu, const PresetDataId& preset);
    /** The files an entry acts on: every selected result row when two or more are
        selected, else the identity's file. std::runtime_error without a browser. */
    static std::vector<std::string> GetTargetPresetPaths(IBrowserCore* browser, const PresetDataId& preset);

    // ---------------------------------------------------------------- the browser controller's face
    void SetLikeButton(bool liked) override;

    /** The browser controller of the preset manager; std::runtime_error without one. */
    IBrowserCore& RequireBrowserController() const override;
    IMessagePopup* GetMessagePopup() const override { return mMessagePopup; }

    // ---------------------------------------------------------------- state (others reach it)
    IPresetManager* mPresetManager;
    /** The browser controller whose view the main toolbar follows, set once the GUI is built
        (its view comes and goes with the page that holds it). */
    IBrowserCore* mBoundBrowser = nullptr;
    /** The controller's bound view (null before the GUI is built, on a part toolbar, or while
        the page that holds the view waits for its first showing). */
    IPresetBrowserView* GetBoundBrowserView() const;
    /** The name of the browser panel ("browser"): while the page that holds it waits for its
        first showing, the controller builds it through this toolbar when it needs its view.
        Empty: the view is the one the controller holds when the GUI is built. */
    std::string mBrowserViewName;
    Button* mPresetNameButton = nullptr;
    Button* mSettingsButton = nullptr;
    Button* mNextButton = nullptr;
    Button* mPreviousButton = nullptr;
    Button* mLikeButton = nullptr;
    Button* mLibraryButton = nullptr;
    DeclarativeUI::SmartComponent* mBanner = nullptr;
    DeclarativeUI::SmartComponent* mPresetBackground = nullptr;
    ATopLevelComponent* mPopupContainer = nullptr;
    std::string mVersionErrorMessage;
    std::string mSelectedPresetPath;
    int mSavePartIndex = 0;
    unsigned int mPartIndex;
    bool mInlineDelete = false;
    bool mUsesPlaylists = true;
    bool mIsStandalone;
    bool mAudioSettingsEnabled = false;
    /** The shared save popup ("PresetSavePopup"), required by the main toolbar: taken once
        the page that declares it is built when that page waits for its first showing. */
    DeclarativeUI::SmartComponent* mSavePopup = nullptr;
    /** The save popup, its page built first when it still waits; null on a part toolbar. */
    DeclarativeUI::SmartComponent* RequireSavePopup();
    bool mEnableSave = true;
    bool mNameAnnounced = false;
    std::unordered_map<std::string, int> mBackgroundVariantCounts;
    /** The images folder, relative to the resource folders ("images/qz8_images/bmp/"). */
    std::string mImagesFolder;
    std::string mPresetBackgroundFolder;
    PresetPopupMenu mPresetPopupMenu;
    DeclarativeUI::UIBuilder* mBuilder = nullptr;
    std::unique_ptr<juce::Component> mTutoEditorWindow;
    int mLoadDelayMs = kDefaultLoadDelayMs;
    Host mHost;
    /** The editor's message popup ("MessagePopup"); null on a part toolbar or without one. */
    IMessagePopup* mMessagePopup = nullptr;
    PresetFileTransfers mTransfers{*mPresetManager, *this};
    /** The file dialog while one is open. */
    std::unique_ptr<juce::DocumentWindow> mSoundDesignerWindow;

protected:
    /** Opens the save popup for a save as (shows it; the popup's own content is its own). */
    virtual void OpenSavePopup(const PresetDataId& id, int partIndex);
    /** Writes the current preset under the identity; false when it could not. */
    virtual bool SaveCurrentPreset(const PresetDataId& id, int partIndex);
    /** Whether the save popup or its inner panel shows. */
    bool IsSavePopupShowing() const;

private:
    void ApplyCreationAttributes(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared,
                                 DeclarativeUI::UIBuilder& builder);
    /** The look-ups of what a page waiting for its first showing declares: taken once it is
        built (the shared table builds it when asked for one of its names). */
    void TakeBrowserPageComponents(DeclarativeUI::SShared& shared);
    /** The build's shared table, kept by the main toolbar for the look-ups that build a
        waiting page. The builder that owns it may be destroyed before the component tree
        (the editor's close): it is read only while its life token lives (`LiveShared`). */
    DeclarativeUI::SShared* mShared = nullptr;
    std::weak_ptr<const bool> mSharedLife;
    /** The shared table while it lives; null before the build, on any toolbar but the main one,
        or once its builder has gone. */
    DeclarativeUI::SShared* LiveShared() const;
    /** Looks the save popup up in the table (its waiting page is built first); throws
        CException when the GUI declares none. */
    void LookUpSavePopup(DeclarativeUI::SShared& shared);

    void RegisterSignalsAndSlots();
    /** One step to the next (or previous) preset of the browser. */
    void StepPreset(bool next, double amount);
    void ScanBackgroundFolder();
    /** The component whose accessibility title carries the name (the toolbar while the
        name button takes no clicks). */
    juce::Component& NameTitleComponent();
    /** Runs an operation of a slot, a click, a key, a timer or a notice: what it throws is
        logged, never passed on to the toolkit's event loop. */
    template <class Operation>
    void Guarded(const char* what, Operation&& operation)
    {
        try
        {
            operation();
        }
        catch (const std::exception& error)
        {
            LogFailure(what, error.what());
        }
    }
    static void LogFailure(const char* what, const char* message);
    void ShowErrorPopup(int kind, const std::string& title, const std::string& message) override;
    /** The import's result popup with its "Ok" (which announces the import), then the
        browser's query runs again. */
    void ShowImportResult(int kind, const std::string& message) override;

    DeclarativeUI::SignalOf<void(int)> mCustomItemClicked;
    DeclarativeUI::SignalOf<void()> mLoadAnyPreset;
    DeclarativeUI::SignalOf<void()> mLoadPresetSignal;
    DeclarativeUI::SignalOf<void()> mLoadPresetMulti;
    DeclarativeUI::SignalOf<void(int)> mIsPlaylistPresetSignal;
    DeclarativeUI::SignalOf<void(const std::string&)> mChangeCurrentPresetName;
    DeclarativeUI::SignalOf<void(const std::string&)> mChangeCurrentPresetMultiName;
    DeclarativeUI::SignalOf<void()> mStartLoadPresetMulti;
    DeclarativeUI::SignalOf<void()> mStopLoadPresetMulti;
    DeclarativeUI::SignalOf<void()> mStartLoadPreset;
    DeclarativeUI::SignalOf<void()> mStopLoadPreset;
    DeclarativeUI::SignalOf<void()> mOpenAudioSettings;
    DeclarativeUI::SignalOf<void()> mOpenAbout;
    DeclarativeUI::SignalOf<void()> mImportSuccessful;
    DeclarativeUI::SignalOf<void(int)> mSaveSignal;
    DeclarativeUI::SignalOf<void()> mSaveDone;
    DeclarativeUI::SignalOf<void()> mTutoClicked;
    DeclarativeUI::SignalOf<void()> mZoomIn;
    DeclarativeUI::SignalOf<void()> mZoomOut;
    DeclarativeUI::SignalOf<void()> mPresetLoadedAllDone;
    DeclarativeUI::SignalOf<void()> mDeletePreset;
    DeclarativeUI::SignalOf<void()> mDeletePlaylistPreset;
    DeclarativeUI::SignalOf<void(int)> mIsStandaloneSignal;
    DeclarativeUI::SignalOf<void()> mCreateNewPlaylist;
    DeclarativeUI::SignalOf<void()> mPresetSelectedInToolbar;
    DeclarativeUI::SignalOf<void()> mDiscoverSimilarPresets;
};

/** The text of "[context] Mandatory component <name> has wrong type. <extra>". */
std::string WrongComponentTypeMessage(const std::string& name, const std::string& context, const std::string& extra);
/** The shared component of that name (its "not found" CException when missing). */
DeclarativeUI::SmartComponent* RequiredSharedComponent(DeclarativeUI::SShared& shared, const std::string& name,
                                                       const std::string& context, const std::string& extra);

template <class T>
T* BrowserToolbarPreset::GetRequiredComponentAs(DeclarativeUI::SShared& shared, const std::string& name,
                                                const std::string& context, const std::string& extra)
{
    auto* typed = dynamic_cast<T*>(RequiredSharedComponent(shared, name, context, extra));
    if (typed == nullptr)
        throw CException(WrongComponentTypeMessage(name, context, extra), "GetRequiredComponentAs", 167);
    return typed;
}
} // namespace Quilvane::JuceQuilvaneLib
