// The composed sliders of the view "slidingknob": every built tag over SlidingKnob, and the
// view's creation table.

#include "widgets/sliders/views/SlidingKnob.h"
#include "widgets/sliders/compositions/SliderInstances.h"

namespace Quilvane::JuceQuilvaneLib
{
#define QV_SLIDER_VIEW SlidingKnob
#define QV_SLIDER_TABLE_FUNCTION GetSliderTableSlidingKnob
QV_SLIDER_DEFINE_VIEW("slidingknob")
} // namespace Quilvane::JuceQuilvaneLib
#undef QV_SLIDER_VIEW
#undef QV_SLIDER_TABLE_FUNCTION
