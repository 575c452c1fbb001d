// The composed sliders of the view "softbar": every built tag over SoftBar, and the
// view's creation table.

#include "widgets/sliders/views/SoftBar.h"
#include "widgets/sliders/compositions/SliderInstances.h"

namespace Quilvane::JuceQuilvaneLib
{
#define QV_SLIDER_VIEW SoftBar
#define QV_SLIDER_TABLE_FUNCTION GetSliderTableSoftBar
QV_SLIDER_DEFINE_VIEW("softbar")
} // namespace Quilvane::JuceQuilvaneLib
#undef QV_SLIDER_VIEW
#undef QV_SLIDER_TABLE_FUNCTION
