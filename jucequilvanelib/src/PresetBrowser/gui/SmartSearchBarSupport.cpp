#include "PresetBrowser/gui/SmartSearchBarSupport.h"

#include "DeclarativeUI/BuilderServices.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/gui/PresetBrowser.h"
#include "PresetBrowser/BrowserViewState.h"
#include "widgets/lists/ResultList.h"

#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
IBrowserCore& RequireBrowserCore(DeclarativeUI::IUIPresetManager* presets)
{
    return *CoreOf(&RequireBrowserController(dynamic_cast<IPresetManager*>(presets)));
}

ResultList* FindPresetResultList(const IBrowserCore* controller)
{
    if (controller == nullptr)
        return nullptr;
    if (auto* panel = dynamic_cast<PresetBrowser*>(controller->View().GetBrowserView()))
        return panel->GetResultList();
    auto* view = dynamic_cast<DeclarativeUI::SmartComponent*>(controller->View().GetBrowserView());
    if (view == nullptr)
        return nullptr;
    return dynamic_cast<ResultList*>(view->FindChild("PRL Body", true));
}

void FocusFirstRow(IBrowserCore& controller, ResultList& list)
{
    if (controller.GetModel().mRows.empty())
        return;
    list.grabKeyboardFocus();
    list.SetSelection({0}, true);
}
} // namespace Quilvane::JuceQuilvaneLib
