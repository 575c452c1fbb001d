// The composed sliders of the view "imageslider": every built tag over ImageSlider, and the
// view's creation table.

#include "widgets/sliders/views/ImageSlider.h"
#include "widgets/sliders/compositions/SliderInstances.h"

namespace Quilvane::JuceQuilvaneLib
{
#define QV_SLIDER_VIEW ImageSlider
#define QV_SLIDER_TABLE_FUNCTION GetSliderTableImageSlider
QV_SLIDER_DEFINE_VIEW("imageslider")
} // namespace Quilvane::JuceQuilvaneLib
#undef QV_SLIDER_VIEW
#undef QV_SLIDER_TABLE_FUNCTION
