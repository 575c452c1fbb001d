// The slider views by element name, created without features when the
// builder's slider hook asks for them, and the joystick's widget entry.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/Joystick.h"
#include "widgets/sliders/ISlider.h"
#include "widgets/sliders/views/CurveSlopeSlider.h"
#include "widgets/sliders/views/ImageSlider.h"
#include "widgets/sliders/views/ImageTextSlider.h"
#include "widgets/sliders/views/SlidingKnob.h"
#include "widgets/sliders/views/SoftBar.h"
#include "widgets/sliders/views/SoftImageKnob.h"
#include "widgets/sliders/views/SoftKnob.h"
#include "widgets/sliders/views/TextSlider.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterSliderViews(std::unordered_map<std::string, DeclarativeUI::WidgetEntry::Creator>& views)
{
    using DeclarativeUI::WidgetRegistry;
    views["slider"] = WidgetRegistry::Adapt(&ISlider::Create);
    views["softknob"] = WidgetRegistry::Adapt(&SoftKnob::Create);
    views["softbar"] = WidgetRegistry::Adapt(&SoftBar::Create);
    views["textslider"] = WidgetRegistry::Adapt(&TextSlider::Create);
    views["imageslider"] = WidgetRegistry::Adapt(&ImageSlider::Create);
    views["imagetextslider"] = WidgetRegistry::Adapt(&ImageTextSlider::Create);
    views["softimageknob"] = WidgetRegistry::Adapt(&SoftImageKnob::Create);
    views["slidingknob"] = WidgetRegistry::Adapt(&SlidingKnob::Create);
    views["curveslopeslider"] = WidgetRegistry::Adapt(&CurveSlopeSlider::Create);
}

void RegisterSliderViewWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("joystick", {DeclarativeUI::WidgetRegistry::Adapt(&Joystick::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
