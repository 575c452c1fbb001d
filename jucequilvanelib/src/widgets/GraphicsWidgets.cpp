// The widget factory's entries of the graphics foundation's widgets.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/BlurableComponent.h"
#include "widgets/CustomShapedComponent.h"
#include "widgets/Glower.h"
#include "widgets/OpenGLRenderedSmartComponent.h"
#include "widgets/OpenGLSlider.h"
#include "widgets/Shadower.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterGraphicsWidgets(DeclarativeUI::WidgetRegistry& registry)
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
    registry.Register("opengl_knob", {WidgetRegistry::Adapt(&Quilvane::OpenGLSlider::Create), true});
    registry.Register("shadower", {WidgetRegistry::Adapt(&Shadower::Create)});
    registry.Register("glower", {WidgetRegistry::Adapt(&Glower::Create)});
    // The shape's "point" children are its outline, not components.
    DeclarativeUI::WidgetEntry shape{WidgetRegistry::Adapt(&CustomShapedComponent::Create)};
    shape.mClearsBuildChildren = true;
    registry.Register("custom-shaped-component", shape);
}
} // namespace Quilvane::JuceQuilvaneLib
