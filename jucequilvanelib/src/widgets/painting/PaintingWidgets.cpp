// The painting family's tags: the OpenGL-drawn, blurred, shadowed, glowing and
// custom-shaped containers.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/painting/BlurableComponent.h"
#include "widgets/painting/CustomShapedComponent.h"
#include "widgets/painting/Glower.h"
#include "widgets/painting/OpenGLRenderedSmartComponent.h"
#include "widgets/painting/Shadower.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterPaintingWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register(
        "opengl-smartcomponent",
        {WidgetRegistry::Adapt(+[](const std::string& name) -> std::unique_ptr<DeclarativeUI::SmartComponent> {
            return std::make_unique<OpenGLRenderedSmartComponent>(name);
        })});
    registry.Register(
        "blurable-component",
        {WidgetRegistry::Adapt(+[](const std::string& name) -> std::unique_ptr<DeclarativeUI::SmartComponent> {
            return std::make_unique<BlurableComponent>(name);
        })});
    registry.Register("shadower", {WidgetRegistry::Adapt(&Shadower::Create)});
    registry.Register("glower", {WidgetRegistry::Adapt(&Glower::Create)});
    // The shape's "point" children are its outline, not components.
    DeclarativeUI::WidgetEntry shape{WidgetRegistry::Adapt(&CustomShapedComponent::Create)};
    shape.mClearsBuildChildren = true;
    registry.Register("custom-shaped-component", shape);
}
} // namespace Quilvane::JuceQuilvaneLib
