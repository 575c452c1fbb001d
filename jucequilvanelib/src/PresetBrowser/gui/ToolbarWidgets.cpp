#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/gui/BrowserToolbarPreset.h"

#include "CException.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** The preset toolbar of a build. The whole preset's toolbar (slot 0) is first offered to
    the builder's product hook, which may make a product toolbar of its own; a part's
    toolbar, or slot 0 of a builder without one, is the generic toolbar. */
std::unique_ptr<DeclarativeUI::SmartComponent> CreatePresetToolbar(const DeclarativeUI::WidgetRequest& request)
{
    DeclarativeUI::UIBuilder& builder = request.mBuilder;
    if (builder.GetSlot() == 0)
        if (DeclarativeUI::SmartComponent* product =
                builder.CreateProductWidget(request.mElement, request.mName, request.mBuildChildren))
            return std::unique_ptr<DeclarativeUI::SmartComponent>(product);
    auto* presetManager = dynamic_cast<IPresetManager*>(builder.GetPresetManager());
    if (presetManager == nullptr)
        QUILVANE_THROW("browser_toolbar_preset " + request.mName + " needs the shared preset manager");
    request.mBuildChildren = true;
    return BrowserToolbarPreset::Create(request.mElement, request.mName, *presetManager, builder.GetShared(), builder);
}
} // namespace

void RegisterPresetToolbarWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("browser_toolbar_preset", {CreatePresetToolbar});
}
} // namespace Quilvane::JuceQuilvaneLib
