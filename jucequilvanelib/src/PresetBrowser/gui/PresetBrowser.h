#pragma once
// The editor's preset browser panel ("presetbrowser"): it finds its children
// (the mandatory result list "PRL Body", the optional header, search bar,
// mode and filter buttons and panels), registers with the browser controller
// as its view, turns the controller's result rows into the list's rows, keeps
// the list's selection and the controller's current preset in step, turns the
// list's and the header's events into query changes (sorting, likes, the
// third column, Favorites and Featured, stored as slot preferences) and
// offers the named slots the GUI XML connects. It owns no data. Message
// thread only; no slot lets an exception out (it is logged and shown in the
// message popup).

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "PresetBrowser/BrowserInterfaces.h"
#include "PresetBrowser/gui/PresetBrowserResultList.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class Button;
class IMessagePopup;
class TabbedGroup;
class SmartSearchBarPresetBrowser;
class IPresetManager;
class IBrowserCore;

class PresetBrowser : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::ISmartComponentListener,
                      public PresetsResultListHeader::IListener,
                      public PresetsResultList::IListener,
                      public IPresetBrowserView,
                      public IPresetBrowserPanel
{
public:
    static constexpr const char* kColumnPreference = "Pref_presetbrowserresultlist_column2_type";
    static constexpr const char* kFavoritesPreference = "Pref_presetbrowserresultlist_favorites";
    static constexpr const char* kFeaturedPreference = "Pref_presetbrowserresultlist_featured";

    /** Throws std::runtime_error when the manager has no browser controller. */
    PresetBrowser(const std::string& name, IPresetManager& presetManager);
    ~PresetBrowser() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;

    // ---- The result coupling
    std::vector<SBrowserRow> BuildRows() const;
    void RefreshResultList(bool selectCurrent);
    void SelectCurrentPreset();
    void SelectResultRow(int index, bool reveal);
    /** The list's selection changed (also called by the controller). */
    void OnSelectionChanged() override;

    // ---- The controller's view
    void RefreshResults(bool revealCurrent) override { RefreshResultList(revealCurrent); }
    void SelectRow(std::int32_t row, bool keepVisible) override { SelectResultRow(row, keepVisible); }
    void ShowCurrentPreset() override { SelectCurrentPreset(); }
    std::vector<std::int32_t> GetSelectedRows() const override;
    void UpdateLikeMark(std::int32_t row, bool liked) override;
    void ClearSearchAndActiveFilters() override;
    void RefreshHeaderCount(std::size_t selected, std::size_t total) override;
    void ScrollResultsToTop() override;
    FilterView* FindFilterView(const std::string& name) const override;
    void RestoreResultListPreferences() override;
    void DisplayMissingFilePopup(const std::string& text) override;
    bool IsPanelShowing() const override { return isShowing(); }
    /** The hardware browsed while the panel was hidden: "ShowBrowserPanel" brings its page forward. */
    void SignalHardwareBrowsing() override { ShowPanel(); }
    void CloseFilterPanels() override;
    /** The open filter panel (the list that tracks its matching values), when there is one,
        is closed with the others. */
    void CloseFilterOverlay() override;
    void ShowHideResultButton(std::int32_t staysOpen) override;
    void FocusResultList() override;
    bool FocusSearchBar(bool startEditing) override;
    /** Emits "ShowBrowserPanel", which the GUI connects to the page that holds the panel. */
    void ShowPanel() override;
    /** The page of the tabbed group named by the "selector" attribute (the browser's modes). */
    bool SelectSelectorEntry(std::int32_t index) override;
    /** The tag panel is the "Tags List": its button is the liked button, its tags the controller's. */
    juce::Component* GetTagPanelButton() const override;
    TagsController* GetTagPanelTags() const override;

    // ---- The list's and the header's listener faces
    void OnListRowClicked(int row, int kind) override;
    void OnListSelectionChanged(const std::vector<int>& selection) override;
    void OnRowsLikedChanged(const std::map<int, SBrowserRow>& changed) override;
    void OnColumnOptionSelected(std::size_t column, std::size_t option, bool selectCurrent) override;
    void OnSortChanged(std::size_t column, std::size_t option, bool ascending) override;
    void OnFavoritesToggled(bool on, bool selectCurrent) override;
    void OnFeaturedToggled(bool on, bool selectCurrent) override;
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    bool OnEscapeKeyPressed(DeclarativeUI::SmartComponent* component) override;

    // ---- Panels and modes
    virtual void ShowBanksPanel(bool on);
    bool IsHomePageShown() const;
    void OpenExplorePage() override;
    bool ShowsBanksOrLikedPresets() const override;
    void OnMidiControllerChanged() override;
    void OnMidiFocusChanged() override;
    void FlashMidiLed() override;
    void SelectPack(const std::string& pack, bool fromBrowser);
    /** Opens (or closes) one filter panel: only the opened list tracks its matching values. */
    void SetFilterPanelVisible(SmartFilledController& list, Button* focusOnClose, bool open);
    /** Told by the toolbar that builds this panel's page when it is first shown: the toolbar
        set the filter mode at the opening, while the page waited, and the panel's own set-up
        keeps the mode chosen since. */
    void TakeFilterModeOfTheOpening() { mFilterModeSetAtOpening = true; }

    PresetBrowserResultList* GetResultList() const { return mResultList; }
    PresetBrowserResultListHeader* GetResultHeader() const { return mResultHeader; }
    SmartSearchBarPresetBrowser* GetSearchBar() const { return mSearchBar; }
    IBrowserCore& GetBrowserController() const { return *mBrowserController; }

protected:
    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;

private:
    /** Runs a slot's work; what it throws is logged and shown in the message popup. */
    void Guarded(const char* what, const std::function<void()>& work);
    void StorePreference(const char* key, float value);
    /** Back to the filtered results (the controller's filter mode). */
    void SwitchToFilterMode(bool refreshPanel);
    /** Runs the work now on the message thread, else posts it there while the panel lives. */
    void OnMessageThread(std::function<void()> work);
    void RegisterSlots();
    static bool IsOn(const Button* button);

    IPresetManager& mPresetManager;
    IBrowserCore* mBrowserController;
    IMessagePopup* mMessagePopup = nullptr;
    Button* mMessageButton = nullptr;
    bool mResetFiltersOnInit = true;
    /** The filter mode was set at the opening for this panel (TakeFilterModeOfTheOpening). */
    bool mFilterModeSetAtOpening = false;
    PresetBrowserResultList* mResultList = nullptr;
    PresetBrowserResultListHeader* mResultHeader = nullptr;
    Button* mClearSearchButton = nullptr;
    SmartSearchBarPresetBrowser* mSearchBar = nullptr;
    DeclarativeUI::SmartComponent* mTagsList = nullptr;
    DeclarativeUI::SmartComponent* mCurrentTagTitle = nullptr;
    DeclarativeUI::SmartComponent* mGridFilterPanel = nullptr;
    DeclarativeUI::SmartComponent* mAnimatedFilterPanel = nullptr;
    Button* mVariationsButton = nullptr;
    Button* mTypesButton = nullptr;
    Button* mCharacteristicsButton = nullptr;
    Button* mPacksButton = nullptr;
    Button* mArtistsButton = nullptr;
    Button* mLikedButton = nullptr;
    Button* mAllSoundsButton = nullptr;
    Button* mSoundBanksButton = nullptr;
    Button* mHomePageButton = nullptr;
    Button* mUserFilterButton = nullptr;
    std::unordered_set<Button*> mFilterButtons;
    DeclarativeUI::SmartComponent* mHomePanel = nullptr;
    bool mInSelectionNotification = false;
    bool mExploreOpenedFromHome = false;
    bool mRegistered = false;
    /** The tabbed group the "selector" attribute names (none: no selector). */
    std::string mSelectorName;
    TabbedGroup* mSelector = nullptr;

    DeclarativeUI::SignalOf<void(const std::string&, int)> mNewPresetToDisplay;
    DeclarativeUI::SignalOf<void()> mResultListSelectionChanged;
    DeclarativeUI::SignalOf<void(int)> mShowHideBanksPanel;
    DeclarativeUI::SignalOf<void(int)> mShowHideSearchAndFiltersPanel;
    DeclarativeUI::SignalOf<void(const std::string&)> mSetBankName;
    DeclarativeUI::SignalOf<void(const std::string&)> mSetBankImage;
    DeclarativeUI::SignalOf<void()> mCloseFilterPanels;
    DeclarativeUI::SignalOf<void()> mOpenGuiPageLibrary;
    DeclarativeUI::SignalOf<void()> mOpenGuiPageExplore;
    DeclarativeUI::SignalOf<void()> mOpenGuiPageInstrument;
    DeclarativeUI::SignalOf<void()> mOpenGuiPageLiked;
    DeclarativeUI::SignalOf<void()> mShowBrowserPanel;
    DeclarativeUI::SignalOf<void(int)> mShowHideResultButton;
    DeclarativeUI::SignalOf<void()> mOpenSidePanelSettings;
    DeclarativeUI::SignalOf<void()> mCloseSidePanelSettings;
    DeclarativeUI::SignalOf<void(int)> mHideShowMidiAssignPanel;
    DeclarativeUI::SignalOf<void(int)> mChangeMidiFocusBtnState;
    DeclarativeUI::SignalOf<void(const std::string&)> mChangeMidiController;
    DeclarativeUI::SignalOf<void(int)> mShowLinkMidiControllerBtn;
    DeclarativeUI::SignalOf<void()> mFlashMidiLed;
};
} // namespace Quilvane::JuceQuilvaneLib
