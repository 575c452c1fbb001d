// The widget factory's entries of the slider views, created from their
// element names without features.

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
void RegisterSliderViewWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("slider", {WidgetRegistry::Adapt(&ISlider::Create)});
    registry.Register("softknob", {WidgetRegistry::Adapt(&SoftKnob::Create)});
    registry.Register("softbar", {WidgetRegistry::Adapt(&SoftBar::Create)});
    registry.Register("textslider", {WidgetRegistry::Adapt(&TextSlider::Create)});
    registry.Register("imageslider", {WidgetRegistry::Adapt(&ImageSlider::Create)});
    registry.Register("imagetextslider", {WidgetRegistry::Adapt(&ImageTextSlider::Create)});
    registry.Register("softimageknob", {WidgetRegistry::Adapt(&SoftImageKnob::Create)});
    registry.Register("slidingknob", {WidgetRegistry::Adapt(&SlidingKnob::Create)});
    registry.Register("curveslopeslider", {WidgetRegistry::Adapt(&CurveSlopeSlider::Create)});
    registry.Register("joystick", {WidgetRegistry::Adapt(&Joystick::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
