// The composed sliders of the view "softimageknob": every built tag over SoftImageKnob, and the
// view's creation table.

#include "widgets/sliders/views/SoftImageKnob.h"
#include "widgets/sliders/compositions/SliderInstances.h"

namespace Quilvane::JuceQuilvaneLib
{
#define QV_SLIDER_VIEW SoftImageKnob
#define QV_SLIDER_TABLE_FUNCTION GetSliderTableSoftImageKnob
QV_SLIDER_DEFINE_VIEW("softimageknob")
} // namespace Quilvane::JuceQuilvaneLib
#undef QV_SLIDER_VIEW
#undef QV_SLIDER_TABLE_FUNCTION
