// The visualisers' tags: the level meters with their clip light and peak
// readout, the CPU meter and the oscilloscopes.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/meters/CpuMeter.h"
#include "widgets/meters/Oscilloscope.h"
#include "widgets/meters/VuMeter.h"
#include "widgets/meters/VuMeterClip.h"
#include "widgets/meters/VuMeterViews.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterVisualiserWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    RegisterVuMeterViews(registry);
    RegisterVuMeterClip(registry);
    registry.Register("vumeter", {DeclarativeUI::WidgetRegistry::Adapt(&VuMeter::Create)});
    registry.Register("cpumeter", {DeclarativeUI::WidgetRegistry::Adapt(&CpuMeter::Create)});
    RegisterOscilloscopes(registry);
}
} // namespace Quilvane::JuceQuilvaneLib
