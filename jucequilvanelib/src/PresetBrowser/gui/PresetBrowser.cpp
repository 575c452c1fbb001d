#include "PresetBrowser/gui/PresetBrowser.h"
#include "PresetBrowser/BrowserFilterLists.h"
#include "NumberText.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/FilterControllers.h"
#include "PresetBrowser/TagsAndPlaylists.h"
#include "PresetBrowser/ActiveFiltersModel.h"

#include "CException.h"
#include "CLog.h"
#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/gui/SmartSearchBarPresetBrowser.h"
#include "PresetBrowser/BrowserViewState.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "actions/TabbedGroup.h"
#include "widgets/buttons/Button.h"

#include <algorithm>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** Where the instruments' pictures are: the product's resources, the shared folder. */
constexpr const char* kInstrumentPictures = "images/qz8_images/bmp/__SIZE__/instruments/";
constexpr const char* kSharedInstrumentPictures = "__SHARED__/images/qz8_images/bmp/__SIZE__/instruments/";

/** The six filter lists that have filter panels. */
std::vector<SmartFilledController*> PanelLists(IBrowserCore& browser)
{
    return {&browser.Filters().GetPacksFilter(),           &browser.Filters().GetTypesFilter(),
            &browser.Filters().GetCharacteristicsFilter(), &browser.Filters().GetVariationsFilter(),
            &browser.Filters().GetArtistsFilter(),         &browser.Filters().GetDesignersFilter()};
}

} // namespace

PresetBrowser::PresetBrowser(const std::string& name, IPresetManager& presetManager)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mPresetManager(presetManager),
      mBrowserController(&RequireBrowserCore(presetManager))
{
    using namespace DeclarativeUI;
    RegisterSignal("NewPresetToDisplay", e_void_string_int, &mNewPresetToDisplay);
    RegisterSignal("ResultListSelectionChanged", e_void_void, &mResultListSelectionChanged);
    RegisterSignal("ShowHideBanksPanel", e_void_int, &mShowHideBanksPanel);
    RegisterSignal("ShowHideSearchAndFiltersPanel", e_void_int, &mShowHideSearchAndFiltersPanel);
    RegisterSignal("SetBankName", e_void_string, &mSetBankName);
    RegisterSignal("SetBankImage", e_void_string, &mSetBankImage);
    RegisterSignal("CloseFilterPanels", e_void_void, &mCloseFilterPanels);
    RegisterSignal("OpenGuiPageLibrary", e_void_void, &mOpenGuiPageLibrary);
    RegisterSignal("OpenGuiPageExplore", e_void_void, &mOpenGuiPageExplore);
    RegisterSignal("OpenGuiPageInstrument", e_void_void, &mOpenGuiPageInstrument);
    RegisterSignal("OpenGuiPageLiked", e_void_void, &mOpenGuiPageLiked);
    RegisterSignal("ShowBrowserPanel", e_void_void, &mShowBrowserPanel);
    RegisterSignal("ShowHideResultButton", e_void_int, &mShowHideResultButton);
    RegisterSignal("OpenSidePanelSettings", e_void_void, &mOpenSidePanelSettings);
    RegisterSignal("CloseSidePanelSettings", e_void_void, &mCloseSidePanelSettings);
    RegisterSignal("HideShowMidiAssignPanel", e_void_int, &mHideShowMidiAssignPanel);
    RegisterSignal("ChangeMidiFocusBtnState", e_void_int, &mChangeMidiFocusBtnState);
    RegisterSignal("ChangeMidiController", e_void_string, &mChangeMidiController);
    RegisterSignal("ShowLinkMidiControllerBtn", e_void_int, &mShowLinkMidiControllerBtn);
    RegisterSignal("FlashMidiLed", e_void_void, &mFlashMidiLed);
    RegisterSlots();
    for (SmartFilledController* list : PanelLists(*mBrowserController))
        list->mTrackMatching = false;
    mBrowserController->UpdateSmartFilledMatchingNames();
}

PresetBrowser::~PresetBrowser()
{
    for (DeclarativeUI::SmartComponent* component :
         {static_cast<DeclarativeUI::SmartComponent*>(mClearSearchButton),
          static_cast<DeclarativeUI::SmartComponent*>(mMessageButton), mGridFilterPanel, mAnimatedFilterPanel})
        if (component != nullptr && mComponents.count(component) != 0)
        {
            component->RemoveListener(static_cast<ISmartComponentListener*>(this));
            mComponents.erase(component);
        }
    if (mResultList != nullptr)
        mResultList->RemoveListener(static_cast<ResultList::IListener*>(this));
    if (mResultHeader != nullptr)
        mResultHeader->RemoveListener(static_cast<ResultListHeader::IListener*>(this));
    if (mRegistered)
    {
        if (mBrowserController->View().GetBrowserView() == this)
            mBrowserController->View().ClearBrowserView();
        if (mBrowserController->View().GetPresetBrowser() == this)
            mBrowserController->View().SetPresetBrowser(nullptr);
        // The views go with the editor: the next editor's panel binds its own.
        mBrowserController->SetBrowserShown(false);
    }
    const auto watched = mComponents;
    for (DeclarativeUI::SmartComponent* component : watched)
        component->RemoveListener(static_cast<ISmartComponentListener*>(this));
}

std::unique_ptr<DeclarativeUI::SmartComponent> PresetBrowser::Create(const std::string& name,
                                                                     DeclarativeUI::IUIPresetManager* presets)
{
    auto* manager = dynamic_cast<IPresetManager*>(presets);
    if (manager == nullptr)
        throw std::runtime_error(kNoBrowserControllerText);
    return std::make_unique<PresetBrowser>(name, *manager);
}

bool PresetBrowser::IsOn(const Button* button)
{
    return button != nullptr && button->GetToggleState();
}

void PresetBrowser::Guarded(const char* what, const std::function<void()>& work)
{
    PresetsResultList::RunReported(mMessagePopup, what, work);
}

// ---------------------------------------------------------------- building

void PresetBrowser::UpdateAfterChildrenLoading()
{
    const auto watch = [this](DeclarativeUI::SmartComponent* component) {
        if (component == nullptr)
            return;
        component->AddListener(static_cast<ISmartComponentListener*>(this));
        mComponents.insert(component);
    };
    const auto find = [this](const std::string& name) { return FindChildQuietly(name, true); };
    const auto findButton = [&find](const std::string& name) { return dynamic_cast<Button*>(find(name)); };
    const auto findSmart = [&find](const std::string& name) {
        return dynamic_cast<DeclarativeUI::SmartComponent*>(find(name));
    };
    watch(findSmart("filter_button"));
    watch(findSmart("sort_button"));
    if (mBrowserController->IsBrowserShown())
        return; // another panel is the controller's view

    mClearSearchButton = findButton("clear_searchbar_button");
    watch(mClearSearchButton);
    mResultList = dynamic_cast<PresetBrowserResultList*>(find("PRL Body"));
    if (mResultList == nullptr)
        throw std::runtime_error("Failed to load mandatory component PRL Body");
    mResultList->AddListener(static_cast<ResultList::IListener*>(this));
    mResultHeader = dynamic_cast<PresetBrowserResultListHeader*>(find("PRL Header"));
    if (mResultHeader != nullptr)
        mResultHeader->AddListener(static_cast<ResultListHeader::IListener*>(this));
    mMessageButton = findButton("PRL Message");
    watch(mMessageButton);
    mSearchBar = dynamic_cast<SmartSearchBarPresetBrowser*>(find("searchbar"));
    mLikedButton = findButton("Liked Sounds Button");
    if (mLikedButton != nullptr)
    {
        mLikedButton->setTitle("Liked presets");
        mLikedButton->setDescription("Opens the liked presets tab");
    }
    mAllSoundsButton = findButton("All Sounds Button");
    mSoundBanksButton = findButton("Browser Sound Banks Button");
    mHomePageButton = findButton("Home Page Button");
    mHomePanel = findSmart("Home Panel");
    mUserFilterButton = findButton("User Filter Button");
    mCurrentTagTitle = findSmart("Browse Panel Title Current Tag");
    mTagsList = findSmart("Tags List");
    mGridFilterPanel = findSmart("Grid Filter Panel");
    mAnimatedFilterPanel = findSmart("Animated Filter Panel");
    watch(mGridFilterPanel);
    watch(mAnimatedFilterPanel);
    mVariationsButton = findButton("Variations Filter Button");
    mTypesButton = findButton("Types Filter Button");
    mCharacteristicsButton = findButton("Characteristics Filter Button");
    mPacksButton = findButton("Packs Filter Button");
    mArtistsButton = findButton("Artists Filter Button");
    mFilterButtons = {mTypesButton, mVariationsButton, mCharacteristicsButton, mPacksButton};
    if (mPresetManager.IsSoundDesignMode())
        mFilterButtons.insert(mArtistsButton);

    try
    {
        mBrowserController->setBrowserComponent(this);
    }
    catch (const CException& error)
    {
        // The filter grids come with their own panels; the results work without them.
        CLog::LogParts("preset", CLog::kWarning, "[PresetBrowser] ", error.what());
        mBrowserController->View().SetBrowserView(this);
    }
    mBrowserController->View().SetPresetBrowser(this);
    mRegistered = true;
    mBrowserController->RestoreResultListPreferences();
    mBrowserController->SetBrowserShown(true);
    // The controller's rows stand from its last query, which may have run before this editor.
    RefreshResultList(false);
    SelectCurrentPreset();
    if (mResultHeader != nullptr)
    {
        auto& columns = mResultHeader->GetColumns();
        for (std::size_t i = 0; i < columns.size() && i < 2; ++i)
        {
            columns[i].mOptionIndex = 0;
            if (!columns[i].mOptions.empty())
                columns[i].mTitle = columns[i].mOptions.front();
        }
    }
}

void PresetBrowser::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    SmartComponent::InitAfterAllGUILoaded(shared);
    mMessagePopup = dynamic_cast<IMessagePopup*>(DeclarativeUI::GetRequiredComponent(shared, "MessagePopup", "", ""));
    if (mMessagePopup == nullptr)
        throw CException("[] Mandatory component MessagePopup has wrong type.", "InitAfterAllGUILoaded", __LINE__);
    // The product's picture, when the GUI has its place: the product's own
    // copy first, then the one the instruments share.
    if (const auto found = shared.mComponents.find("Info Beauty Shot");
        found != shared.mComponents.end() && found->second != nullptr)
    {
        const std::string file = InstrumentCatalog::GetDisplayName(InstrumentCatalog::kProductIndex, false) + ".png";
        bool shown = false;
        for (const char* folder : {kInstrumentPictures, kSharedInstrumentPictures})
            if ((shown = found->second->GetImages().SetImageAttribute("bg-image", folder + file)))
                break;
        if (!shown)
            CLog::LogParts("preset", CLog::kWarning, "[PresetBrowser] ", "No picture of the product: ", file);
        found->second->repaint();
    }
    if (!mSelectorName.empty())
    {
        const auto found = shared.mActions.find(mSelectorName);
        mSelector = found != shared.mActions.end() ? dynamic_cast<TabbedGroup*>(found->second) : nullptr;
        if (mSelector == nullptr)
            CLog::LogParts("gui", CLog::kError, "[PresetBrowser] ", SmartComponent::GetName(), ": the selector ",
                           mSelectorName, " is not a tabbed group of the GUI");
    }
    // The browser opens on its filtered results. A panel whose page waited at the opening had
    // the mode set then by the toolbar that makes it: what was chosen since stays.
    if (!mFilterModeSetAtOpening)
        mPresetManager.SetFilterModeParameter(1.0f);
    mBrowserController->UpdateSmartFilledControllers(false);
    if (mResetFiltersOnInit)
    {
        for (SmartFilledController* list : PanelLists(*mBrowserController))
            list->mTrackMatching = false;
        mBrowserController->UpdateSmartFilledMatchingNames();
    }
    // The count went out while the children were built, before the GUI's
    // connections: those that show it hear it again.
    if (mRegistered && mResultHeader != nullptr)
        mResultHeader->SetCounts(GetSelectedRows().size(), mBrowserController->GetModel().mRows.size());
    mChangeMidiController(mBrowserController->View().GetControllerName());
    mShowLinkMidiControllerBtn(mBrowserController->View().HasMidiLinkButton() ? 1 : 0);
    mChangeMidiFocusBtnState(mBrowserController->View().GetMidiFocusState());
}

// ---------------------------------------------------------------- the controller's view

std::vector<std::int32_t> PresetBrowser::GetSelectedRows() const
{
    return mResultList != nullptr ? mResultList->GetSelectedRows() : std::vector<std::int32_t>();
}

void PresetBrowser::UpdateLikeMark(std::int32_t row, bool liked)
{
    if (mResultList != nullptr)
        mResultList->MarkRowLiked(row, liked);
}

void PresetBrowser::ClearSearchAndActiveFilters()
{
    if (mSearchBar != nullptr)
        mSearchBar->SetText(std::string());
    mBrowserController->GetActiveFilters().Update();
    ShowBanksPanel(false);
}

void PresetBrowser::RefreshHeaderCount(std::size_t selected, std::size_t total)
{
    if (mResultHeader != nullptr)
        mResultHeader->SetCounts(selected, total);
}

void PresetBrowser::ScrollResultsToTop()
{
    if (mResultList == nullptr)
        return;
    if (auto* viewport = mResultList->findParentComponentOfClass<juce::Viewport>())
        viewport->setViewPosition(0, 0);
}

FilterView* PresetBrowser::FindFilterView(const std::string& name) const
{
    return dynamic_cast<FilterView*>(FindChildQuietly(name, true));
}

void PresetBrowser::StorePreference(const char* key, float value)
{
    if (auto* preferences = dynamic_cast<DeclarativeUI::IUIPresetManager*>(&mPresetManager))
        preferences->SetSlotPreference(0, key, Quilvane::FormatFixed(value), false);
}

void PresetBrowser::RestoreResultListPreferences()
{
    auto* preferences = dynamic_cast<DeclarativeUI::IUIPresetManager*>(&mPresetManager);
    if (preferences == nullptr || mResultHeader == nullptr)
        return;
    const auto read = [preferences](const char* key, float& value) {
        std::string text;
        if (!preferences->GetSlotPreference(0, key, text))
            return false;
        try
        {
            value = Quilvane::StringToFloat(text);
            return true;
        }
        catch (const std::exception&)
        {
            return false; // a broken value keeps the default
        }
    };
    PresetBrowserModel& model = mBrowserController->GetModel();
    float value = 0.0f;
    if (read(kFavoritesPreference, value))
    {
        model.mLikedFirst = value != 0.0f;
        if (Button* favorites = mResultHeader->GetFavoritesButton())
            favorites->SetToggleState(model.mLikedFirst);
    }
    if (read(kFeaturedPreference, value))
    {
        model.mFeaturedFirst = value != 0.0f;
        if (Button* featured = mResultHeader->GetFeaturedButton())
            featured->SetToggleState(model.mFeaturedFirst);
    }
    if (read(kColumnPreference, value))
        mResultHeader->ResetColumns(static_cast<int>(value));
}

void PresetBrowser::DisplayMissingFilePopup(const std::string& /*text*/)
{
    if (mMessagePopup == nullptr)
        return;
    const std::string message = "Some files are missing\nSoftware can be used but you might miss some content.";
    mMessagePopup->Reset(IMessagePopup::kError);
    mMessagePopup->SetMessage(message);
    std::string url;
    std::string json;
    if (mPresetManager.GetProductInfo(json, IBrowserCore::kProductKey))
        url = juce::JSON::parse(juce::String(json)).getProperty("ResourcesUrl", juce::var()).toString().toStdString();
    mMessagePopup->SetButton(
        1, "Reinstall",
        [url] {
            if (!url.empty())
                juce::URL(juce::String(url)).launchInDefaultBrowser();
            return true;
        },
        true);
    mMessagePopup->SetButton(
        0, "Ok", [] { return true; }, true);
    mMessagePopup->Show();
}

// ---------------------------------------------------------------- panels and modes

void PresetBrowser::CloseFilterPanels()
{
    ShowBanksPanel(false);
    mCloseFilterPanels();
    mShowHideResultButton(0);
}

void PresetBrowser::CloseFilterOverlay()
{
    const std::vector<SmartFilledController*> lists = PanelLists(*mBrowserController);
    if (std::none_of(lists.begin(), lists.end(),
                     [](const SmartFilledController* list) { return list->mTrackMatching; }))
        return;
    for (SmartFilledController* list : lists)
        list->mTrackMatching = false;
    CloseFilterPanels();
}

void PresetBrowser::ShowHideResultButton(std::int32_t staysOpen)
{
    mShowHideResultButton(staysOpen != 0 ? 1 : 0);
}

void PresetBrowser::FocusResultList()
{
    if (mResultList != nullptr)
        mResultList->ShowAndFocus();
}

bool PresetBrowser::FocusSearchBar(bool startEditing)
{
    if (mSearchBar == nullptr || !mSearchBar->isShowing())
        return false;
    mSearchBar->grabKeyboardFocus();
    if (startEditing)
        mSearchBar->StartEditing();
    return true;
}

void PresetBrowser::ShowPanel()
{
    mShowBrowserPanel();
}

bool PresetBrowser::SelectSelectorEntry(std::int32_t index)
{
    if (mSelector == nullptr || index < 0 || static_cast<std::size_t>(index) >= mSelector->GetPages().size())
        return false;
    mSelector->SetActivePage(index, true);
    return true;
}

void PresetBrowser::LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                           DeclarativeUI::SShared& shared)
{
    SmartComponent::LoadSpecificAttributes(element, style, shared);
    mSelectorName = XMLUtils::GetExpandedAttribute(element, "selector", shared, std::string(), style);
}

juce::Component* PresetBrowser::GetTagPanelButton() const
{
    return mTagsList != nullptr ? mLikedButton : nullptr;
}

TagsController* PresetBrowser::GetTagPanelTags() const
{
    return mTagsList != nullptr ? mBrowserController->GetTags() : nullptr;
}

void PresetBrowser::ShowBanksPanel(bool on)
{
    mShowHideBanksPanel(on ? 1 : 0);
    mShowHideSearchAndFiltersPanel(on ? 0 : 1);
}

bool PresetBrowser::IsHomePageShown() const
{
    return mHomePageButton != nullptr && mHomePanel != nullptr && mHomePanel->isShowing() && IsOn(mHomePageButton);
}

void PresetBrowser::OpenExplorePage()
{
    mExploreOpenedFromHome = IsHomePageShown();
    mOpenGuiPageExplore();
}

void PresetBrowser::SwitchToFilterMode(bool refreshPanel)
{
    mBrowserController->SwitchToFilterMode(refreshPanel);
}

bool PresetBrowser::ShowsBanksOrLikedPresets() const
{
    const auto shownAndOn = [](const Button* button) {
        return button != nullptr && button->isShowing() && IsOn(button);
    };
    return shownAndOn(mSoundBanksButton) || shownAndOn(mLikedButton);
}

void PresetBrowser::OnMessageThread(std::function<void()> work)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        work();
        return;
    }
    juce::Component::SafePointer<PresetBrowser> self(this);
    juce::MessageManager::callAsync([self, work = std::move(work)] {
        if (self != nullptr)
            self->Guarded("MIDI controller", work);
    });
}

void PresetBrowser::OnMidiControllerChanged()
{
    OnMessageThread([this] {
        mChangeMidiController(mBrowserController->View().GetControllerName());
        mShowLinkMidiControllerBtn(mBrowserController->View().HasMidiLinkButton() ? 1 : 0);
    });
}

void PresetBrowser::OnMidiFocusChanged()
{
    OnMessageThread([this] { mChangeMidiFocusBtnState(mBrowserController->View().GetMidiFocusState()); });
}

void PresetBrowser::FlashMidiLed()
{
    OnMessageThread([this] { mFlashMidiLed(); });
}

void PresetBrowser::SelectPack(const std::string& pack, bool fromBrowser)
{
    SwitchToFilterMode(true);
    SmartFilledController& banks = mBrowserController->Filters().GetPacksFilter();
    if (banks.mViews.empty())
        return;
    mBrowserController->SetListMode(PresetBrowserModel::kListAll, false);
    mBrowserController->ResetFilters(false);
    if (fromBrowser)
        CloseFilterPanels();
    banks.ToggleValue(pack, false, true, true);
    ShowBanksPanel(fromBrowser && !pack.empty());
    if (!pack.empty())
    {
        mSetBankName(pack);
        mSetBankImage(banks.GetValueImage(pack));
    }
    if (mResultList != nullptr)
    {
        mResultList->UpdateAccessibilityTitle(pack, false);
        mResultList->ShowAndFocus();
    }
}

void PresetBrowser::SetFilterPanelVisible(SmartFilledController& list, Button* focusOnClose, bool open)
{
    if (!open)
    {
        if (focusOnClose != nullptr)
            focusOnClose->grabKeyboardFocus();
        list.mTrackMatching = false;
        return;
    }
    for (SmartFilledController* other : PanelLists(*mBrowserController))
        other->mTrackMatching = false;
    mBrowserController->UpdateSmartFilledMatchingNames();
    list.mTrackMatching = true;
    mBrowserController->UpdateSmartFilledMatchingNames();
}

void PresetBrowser::OnClick(DeclarativeUI::SmartComponent* component)
{
    Guarded("click", [&] {
        if (component == nullptr)
            return;
        if (component == FindChildQuietly("filter_button", true))
        {
            mBrowserController->RunFilterQuery(true, true);
            return;
        }
        if (component == mClearSearchButton)
        {
            if (mSearchBar != nullptr)
                mSearchBar->ClearSearchBar();
            if (mResultList != nullptr)
                mResultList->grabKeyboardFocus();
        }
    });
}

bool PresetBrowser::OnEscapeKeyPressed(DeclarativeUI::SmartComponent* component)
{
    if (component == nullptr || (component != mGridFilterPanel && component != mAnimatedFilterPanel))
        return false;
    for (Button* button : {mTypesButton, mVariationsButton, mCharacteristicsButton, mPacksButton, mArtistsButton})
        if (IsOn(button))
        {
            button->grabKeyboardFocus();
            break;
        }
    CloseFilterPanels();
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib
