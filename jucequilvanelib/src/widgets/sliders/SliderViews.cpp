// The nine slider elements, which the slider factory builds with their
// "type", and the joystick's widget entry.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/Joystick.h"
#include "widgets/sliders/Sliders.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterSliderViews(std::unordered_map<std::string, DeclarativeUI::WidgetEntry::Creator>& views)
{
    for (const char* view : {"slider", "softbar", "softknob", "softimageknob", "slidingknob", "imageslider",
                             "textslider", "imagetextslider", "curveslopeslider"})
        views[view] = DeclarativeUI::WidgetRegistry::Adapt(&CreateSliderFromXML);
}

void RegisterSliderViewWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("joystick", {DeclarativeUI::WidgetRegistry::Adapt(&Joystick::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
