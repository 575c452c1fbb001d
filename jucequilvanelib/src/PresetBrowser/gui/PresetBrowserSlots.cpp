// The panel's named slots, in the order the GUI XML finds them. Each runs
// guarded: what the controller throws is logged and shown, never passed on.

#include "PresetBrowser/gui/PresetBrowser.h"
#include "PresetBrowser/BrowserFilterLists.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetStepping.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/FilterControllers.h"
#include "PresetBrowser/TagsAndPlaylists.h"

#include "DeclarativeUI/SignalType.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/gui/SmartSearchBarPresetBrowser.h"
#include "PresetBrowser/BrowserViewState.h"
#include "PresetBrowser/PresetFilterQuery.h"
#include "widgets/buttons/Button.h"

namespace Quilvane::JuceQuilvaneLib
{
void PresetBrowser::RegisterSlots()
{
    using namespace DeclarativeUI;
    using Void = SlotFunction<void()>;
    using Int = SlotFunction<void(int)>;
    using Text = SlotFunction<void(const std::string&)>;
    using TextInt = SlotFunction<void(const std::string&, int)>;
    IBrowserCore& browser = *mBrowserController;
    PresetBrowserModel& model = browser.GetModel();
    const auto voidSlot = [this](const char* name, std::function<void()> work) {
        RegisterSlot(name, e_void_void, Void([this, name, work] { Guarded(name, work); }));
    };
    const auto intSlot = [this](const char* name, std::function<void(int)> work) {
        RegisterSlot(name, e_void_int, Int([this, name, work](int value) { Guarded(name, [&] { work(value); }); }));
    };
    const auto textSlot = [this](const char* name, std::function<void(const std::string&)> work) {
        RegisterSlot(name, e_void_string,
                     Text([this, name, work](const std::string& text) { Guarded(name, [&] { work(text); }); }));
    };

    RegisterSlot("SetSelectedPreset", e_void_string_int, TextInt([this](const std::string&, int row) {
                     Guarded("SetSelectedPreset", [&] {
                         SwitchToFilterMode(true);
                         mBrowserController->Stepping().LoadPresetAtIndex(row);
                     });
                 }));
    voidSlot("ClearAllFilters", [this, &browser] {
        SwitchToFilterMode(false);
        browser.ResetFilters(true);
        ScrollResultsToTop();
        browser.View().Announce("Clear all filters");
    });
    voidSlot("UpdateSearchBar", [this, &browser] {
        browser.SetSearchText(mSearchBar != nullptr ? mSearchBar->GetText() : std::string());
        browser.RunFilterQuery(true, true);
        if (mResultList != nullptr)
            mResultList->repaint();
    });
    voidSlot("UpdateResultListToCurrentPreset", [this] {
        if (mInSelectionNotification)
            return;
        SelectCurrentPreset();
        mNewPresetToDisplay(std::string(), 0);
    });
    textSlot("SelectPackInBrowser", [this](const std::string& pack) { SelectPack(pack, true); });
    textSlot("SelectVariation", [&browser](const std::string& name) { browser.SelectVariation(name); });
    voidSlot("ScrollToCurrentPresetOnResultList", [this, &model] { SelectResultRow(model.mCurrentRow, true); });
    intSlot("SetRandomPresetMode", [&browser](int on) {
        browser.GetFilterQuery().SetShuffle(on > 0);
        browser.RunFilterQuery(true, true);
    });
    voidSlot("SwitchToFilterModePreset", [this] { SwitchToFilterMode(true); });
    voidSlot("SetHomeMode", [this, &browser] {
        CloseFilterPanels();
        browser.SetListMode(PresetBrowserModel::kListAll, true);
    });
    voidSlot("SetExploreMode", [this, &browser] {
        CloseFilterPanels();
        if (!IsOn(mHomePageButton))
            browser.SetListMode(PresetBrowserModel::kListAll, IsOn(mSoundBanksButton));
    });
    voidSlot("SetLikedMode", [this, &browser] {
        CloseFilterPanels();
        browser.SetListMode(PresetBrowserModel::kListLiked, true);
    });
    voidSlot("SetTagsMode", [this, &browser] {
        CloseFilterPanels();
        browser.SetListMode(PresetBrowserModel::kListTag, true);
    });
    intSlot("ToggleUserMode", [this, &browser](int on) {
        CloseFilterPanels();
        browser.SetListMode(on != 0 ? PresetBrowserModel::kListUser : PresetBrowserModel::kListAll, true);
        if (mUserFilterButton != nullptr)
        {
            mUserFilterButton->setTitle(on != 0 ? "User Filter: On. Currently filters only the user's presets. "
                                                  "Press Enter to filter all presets."
                                                : "User Filter: Off. Currently filters all presets. Press Enter to "
                                                  "filter only the user's presets.");
            mUserFilterButton->setDescription({});
            mUserFilterButton->setHelpText({});
        }
    });
    voidSlot("SelectFirstPreset", [this, &browser] {
        SwitchToFilterMode(true);
        browser.Stepping().LoadPresetAtIndex(0);
    });
    voidSlot("FocusResultList", [this, &browser] {
        browser.RunFilterQuery(true, true);
        if (mResultList != nullptr)
            mResultList->ShowAndFocus();
    });
    intSlot("FocusSearchBar", [this](int edit) {
        if (mExploreOpenedFromHome)
        {
            mExploreOpenedFromHome = false;
            return;
        }
        if (IsOn(mHomePageButton))
            return;
        CloseFilterPanels();
        FocusSearchBar(edit != 0);
    });
    intSlot("HandleTabSwitch", [this](int tab) {
        const bool home = mHomePageButton != nullptr;
        const bool banks = mSoundBanksButton != nullptr && ((home && tab == 2) || (!home && tab == 1));
        const bool showList = !(tab == 0 && home) && !banks;
        const bool showSearch = !banks;
        if (mResultList != nullptr)
            mResultList->setVisible(showList);
        if (mSearchBar != nullptr)
            mSearchBar->setVisible(showSearch);
        for (Button* button : mFilterButtons)
            if (button != nullptr)
                button->setVisible(showList);
    });
    const std::pair<const char*, std::pair<SmartFilledController*, Button**>> panels[] = {
        {"SetVariationsFilterVisible", {&browser.Filters().GetVariationsFilter(), nullptr}},
        {"SetTypesFilterVisible", {&browser.Filters().GetTypesFilter(), &mTypesButton}},
        {"SetCharacteristicsFilterVisible", {&browser.Filters().GetCharacteristicsFilter(), &mCharacteristicsButton}},
        {"SetPacksFilterVisible", {&browser.Filters().GetPacksFilter(), &mPacksButton}},
        {"SetDesignersFilterVisible", {&browser.Filters().GetDesignersFilter(), nullptr}},
        {"SetArtistsFilterVisible", {&browser.Filters().GetArtistsFilter(), &mArtistsButton}}};
    for (const auto& [name, target] : panels)
    {
        SmartFilledController* list = target.first;
        Button** button = target.second;
        intSlot(name, [this, list, button](int open) {
            SetFilterPanelVisible(*list, button != nullptr ? *button : nullptr, open != 0);
        });
    }
    textSlot("SetCurrentTag", [this, &browser, &model](const std::string& tag) {
        if (mCurrentTagTitle == nullptr)
            return;
        mCurrentTagTitle->SetText(tag == "Liked" ? tag + " Presets" : tag);
        mCurrentTagTitle->repaint();
        if (model.mListMode == PresetBrowserModel::kListTag)
            browser.RunFilterQuery(true, true);
        if (browser.GetTags() != nullptr)
            browser.GetTags()->RefreshVisibleTags();
    });
    textSlot("SelectMidiController", [this](const std::string& name) { mPresetManager.SelectMidiController(name); });
}
} // namespace Quilvane::JuceQuilvaneLib
