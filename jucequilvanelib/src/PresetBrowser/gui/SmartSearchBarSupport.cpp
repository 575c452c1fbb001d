#include "PresetBrowser/gui/SmartSearchBarSupport.h"

#include "DeclarativeUI/BuilderServices.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/gui/PresetBrowser.h"
#include "widgets/lists/ResultList.h"

#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
IBrowserCore& RequireBrowserController(DeclarativeUI::IUIPresetManager* presets)
{
    auto* manager = dynamic_cast<IPresetManager*>(presets);
    if (manager == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return RequireBrowserCore(*manager);
}

ResultList* FindPresetResultList(const IBrowserCore* controller)
{
    if (controller == nullptr)
        return nullptr;
    if (auto* panel = dynamic_cast<PresetBrowser*>(controller->GetBrowserView()))
        return panel->GetResultList();
    auto* view = dynamic_cast<DeclarativeUI::SmartComponent*>(controller->GetBrowserView());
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
