// The composed sliders of the view "slider": every built tag over ISlider, and the
// view's creation table.

#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/compositions/SliderInstances.h"

namespace Quilvane::JuceQuilvaneLib
{
#define QV_SLIDER_VIEW ISlider
#define QV_SLIDER_TABLE_FUNCTION GetSliderTableISlider
QV_SLIDER_DEFINE_VIEW("slider")
} // namespace Quilvane::JuceQuilvaneLib
#undef QV_SLIDER_VIEW
#undef QV_SLIDER_TABLE_FUNCTION
