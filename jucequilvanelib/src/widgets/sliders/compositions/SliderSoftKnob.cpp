// The composed sliders of the view "softknob": every built tag over SoftKnob, and the
// view's creation table.

#include "widgets/sliders/views/SoftKnob.h"
#include "widgets/sliders/compositions/SliderInstances.h"

namespace Quilvane::JuceQuilvaneLib
{
#define QV_SLIDER_VIEW SoftKnob
#define QV_SLIDER_TABLE_FUNCTION GetSliderTableSoftKnob
QV_SLIDER_DEFINE_VIEW("softknob")
} // namespace Quilvane::JuceQuilvaneLib
#undef QV_SLIDER_VIEW
#undef QV_SLIDER_TABLE_FUNCTION
