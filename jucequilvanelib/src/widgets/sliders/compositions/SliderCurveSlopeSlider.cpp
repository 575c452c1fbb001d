// The composed sliders of the view "curveslopeslider": every built tag over CurveSlopeSlider, and the
// view's creation table.

#include "widgets/sliders/views/CurveSlopeSlider.h"
#include "widgets/sliders/compositions/SliderInstances.h"

namespace Quilvane::JuceQuilvaneLib
{
#define QV_SLIDER_VIEW CurveSlopeSlider
#define QV_SLIDER_TABLE_FUNCTION GetSliderTableCurveSlopeSlider
QV_SLIDER_DEFINE_VIEW("curveslopeslider")
} // namespace Quilvane::JuceQuilvaneLib
#undef QV_SLIDER_VIEW
#undef QV_SLIDER_TABLE_FUNCTION
