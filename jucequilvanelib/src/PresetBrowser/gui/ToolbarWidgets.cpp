#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/gui/BrowserToolbarPreset.h"
#include "PresetBrowser/gui/SimpleBrowserToolbarPreset.h"

#include "CException.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** The builder's preset manager, which every toolbar needs. */
IPresetManager& SharedPresetManager(const DeclarativeUI::WidgetRequest& request, const std::string& tag)
{
    auto* presetManager = dynamic_cast<IPresetManager*>(request.mBuilder.GetPresetManager());
    if (presetManager == nullptr)
        QUILVANE_THROW(tag + " " + request.mName + " needs the shared preset manager");
    return *presetManager;
}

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
    request.mBuildChildren = true;
    return BrowserToolbarPreset::Create(request.mElement, request.mName,
                                        SharedPresetManager(request, "browser_toolbar_preset"), builder.GetShared(),
                                        builder);
}

/** The simple toolbar of a build: never a product's own toolbar. */
std::unique_ptr<DeclarativeUI::SmartComponent> CreateSimplePresetToolbar(const DeclarativeUI::WidgetRequest& request)
{
    DeclarativeUI::UIBuilder& builder = request.mBuilder;
    request.mBuildChildren = true;
    return SimpleBrowserToolbarPreset::Create(request.mElement, request.mName,
                                              SharedPresetManager(request, "simple_browser_toolbar_preset"),
                                              builder.GetShared(), builder);
}
} // namespace

void RegisterPresetToolbarWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("browser_toolbar_preset", {CreatePresetToolbar});
    registry.Register("simple_browser_toolbar_preset", {CreateSimplePresetToolbar});
}
} // namespace Quilvane::JuceQuilvaneLib
