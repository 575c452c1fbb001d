// The composed sliders of the view "imagetextslider": every built tag over ImageTextSlider, and the
// view's creation table.

#include "widgets/sliders/views/ImageTextSlider.h"
#include "widgets/sliders/compositions/SliderInstances.h"

namespace Quilvane::JuceQuilvaneLib
{
#define QV_SLIDER_VIEW ImageTextSlider
#define QV_SLIDER_TABLE_FUNCTION GetSliderTableImageTextSlider
QV_SLIDER_DEFINE_VIEW("imagetextslider")
} // namespace Quilvane::JuceQuilvaneLib
#undef QV_SLIDER_VIEW
#undef QV_SLIDER_TABLE_FUNCTION
