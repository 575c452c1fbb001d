// The slider family's tags: the nine slider elements, which the slider factory
// builds with their "type", the first-generation sliders, the OpenGL knob and
// the joystick.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/sliders/DoubleSlider.h"
#include "widgets/sliders/HoverableSlider.h"
#include "widgets/sliders/Joystick.h"
#include "widgets/sliders/OpenGLSlider.h"
#include "widgets/sliders/Slider.h"
#include "widgets/sliders/Sliders.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterSliderViews(std::unordered_map<std::string, DeclarativeUI::WidgetEntry::Creator>& views)
{
    for (const char* view : {"slider", "softbar", "softknob", "softimageknob", "slidingknob", "imageslider",
                             "textslider", "imagetextslider", "curveslopeslider"})
        views[view] = DeclarativeUI::WidgetRegistry::Adapt(&CreateSliderFromXML);
}

void RegisterSliderWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    for (const char* tag : {"fader", "knob"})
        registry.Register(tag, {WidgetRegistry::Adapt(&Slider::Create), true});
    for (const char* tag : {"double_knob", "double_fader"})
        registry.Register(tag, {WidgetRegistry::Adapt(&DoubleSlider::Create), true});
    registry.Register("hoverable_knob", {WidgetRegistry::Adapt(&HoverableSlider::Create), true});
    registry.Register("opengl_knob", {WidgetRegistry::Adapt(&Quilvane::OpenGLSlider::Create), true});
    registry.Register("joystick", {WidgetRegistry::Adapt(&Joystick::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
