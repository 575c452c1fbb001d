// The composed sliders of the view "textslider": every built tag over TextSlider, and the
// view's creation table.

#include "widgets/sliders/views/TextSlider.h"
#include "widgets/sliders/compositions/SliderInstances.h"

namespace Quilvane::JuceQuilvaneLib
{
#define QV_SLIDER_VIEW TextSlider
#define QV_SLIDER_TABLE_FUNCTION GetSliderTableTextSlider
QV_SLIDER_DEFINE_VIEW("textslider")
} // namespace Quilvane::JuceQuilvaneLib
#undef QV_SLIDER_VIEW
#undef QV_SLIDER_TABLE_FUNCTION
