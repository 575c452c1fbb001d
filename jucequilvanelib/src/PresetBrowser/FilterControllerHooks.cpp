// What the filter list models ask of their views and of the browser panel:
// the keyboard focus, a click that may close the filter panel, the
// information on a hovered value, and the views' state when a list is
// enabled or disabled.

#include "PresetBrowser/FilterControllers.h"

#include "PresetBrowser/BrowserInterfaces.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/BrowserViewState.h"

#include "InstrumentCatalog/InstrumentCatalog.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** The registered views, then the home view, without null entries. */
std::vector<FilterView*> ViewsAndHome(const SmartFilledController& list)
{
    std::vector<FilterView*> views;
    for (FilterView* view : list.mViews)
        if (view != nullptr)
            views.push_back(view);
    if (list.mHomeView != nullptr)
        views.push_back(list.mHomeView);
    return views;
}

IPresetBrowserView* BrowserPanel(const SmartFilledController& list)
{
    return list.mBrowserController != nullptr ? list.mBrowserController->View().GetBrowserView() : nullptr;
}
} // namespace

void SmartFilledController::OnValueClicked(bool mayClosePanel)
{
    IPresetBrowserView* panel = BrowserPanel(*this);
    if (panel == nullptr)
        return;
    const bool staysOpen = mSettings.mMultipleSelection || (mToolkit != nullptr && mToolkit->IsCommandKeyDown());
    if (!staysOpen && mayClosePanel)
        panel->CloseFilterPanels();
    panel->ShowHideResultButton(staysOpen ? 1 : 0);
}

void SmartFilledController::ShowValueInfo(juce::Component* item, bool first, bool second, float scale)
{
    IPresetBrowserView* panel = BrowserPanel(*this);
    if (item == nullptr || panel == nullptr)
        return;
    const auto [centreX, centreY] =
        mToolkit != nullptr ? mToolkit->GetCentreInWindow(*item) : std::pair<std::int32_t, std::int32_t>{0, 0};
    std::string shown;
    for (FilterView* view : ViewsAndHome(*this))
        if (shown = view->GetItemText(item); !shown.empty())
            break;
    const std::string text = InstrumentCatalog::FindByAlias(shown);
    const auto description = mDescriptions.find(text);
    panel->ShowFilterValueInfo(this, centreX, centreY, text, item, scale,
                               description != mDescriptions.end() ? description->second : "", GetValueImage(text),
                               first, second);
}

void SmartFilledController::SetFocusedIndex(std::int32_t index, float scale)
{
    mFocusedIndex = index;
    for (FilterView* view : mViews)
        if (view != nullptr)
            view->ShowFocusedValue(index, scale);
    if (!mViews.empty() && mViews.front() != nullptr)
        mViews.front()->RevealValue(index);
}

void SmartFilledController::ToggleFocusedValue()
{
    if (mFocusedIndex < 0 || mFocusedIndex >= static_cast<std::int32_t>(mValues.size()))
        return;
    const std::int32_t focused = mFocusedIndex;
    ToggleValue(mValues[static_cast<std::size_t>(focused)], false, false, true);
    for (FilterView* view : ViewsAndHome(*this))
        view->RefreshValue(focused);
}

void SmartFilledController::SetEnabled(bool enabled)
{
    mEnabled = enabled;
    const bool selected = !mSelection.empty();
    for (FilterView* view : ViewsAndHome(*this))
        if (view->ReactsToInput())
            view->ShowListState(enabled, enabled || selected, !enabled && selected);
}

void FilterSubtypesController::SetFocusedIndex(std::int32_t index, float scale)
{
    SmartFilledController::SetFocusedIndex(index, scale);
    const std::string type = SelectedType();
    for (const auto& [name, view] : mTypeViews)
        if (name == type && view != nullptr)
        {
            view->ShowFocusedValue(index, scale);
            break;
        }
}

std::vector<std::string> PacksController::GetHomeSelection() const
{
    if (mSelection.size() == 1 && *mSelection.begin() == "Factory")
        return {};
    return {mSelection.begin(), mSelection.end()};
}
} // namespace Quilvane::JuceQuilvaneLib
