#pragma once
// The composed sliders of every view, declared as explicitly instantiated
// elsewhere (compositions/Slider*.cpp): code that names a composition
// (ComposedSlider<SoftBar, Fader>) uses those instances and compiles none of
// its own.

#include "widgets/sliders/SliderComposer.h"

namespace Quilvane::JuceQuilvaneLib
{
#define QV_SLIDER_EXTERN(Tag, typeName, ...)                                                                           \
    extern template class SliderComposer<QV_SLIDER_EXTERN_VIEW, Tag, __VA_ARGS__>;
#define QV_SLIDER_EXTERN_NONE(...)

// One expansion per view (a macro cannot hand the view to the rows itself).
#define QV_SLIDER_EXTERN_VIEW ISlider
QV_SLIDER_TAGS(QV_SLIDER_EXTERN, QV_SLIDER_EXTERN_NONE)
#undef QV_SLIDER_EXTERN_VIEW
#define QV_SLIDER_EXTERN_VIEW SoftBar
QV_SLIDER_TAGS(QV_SLIDER_EXTERN, QV_SLIDER_EXTERN_NONE)
#undef QV_SLIDER_EXTERN_VIEW
#define QV_SLIDER_EXTERN_VIEW SoftKnob
QV_SLIDER_TAGS(QV_SLIDER_EXTERN, QV_SLIDER_EXTERN_NONE)
#undef QV_SLIDER_EXTERN_VIEW
#define QV_SLIDER_EXTERN_VIEW SoftImageKnob
QV_SLIDER_TAGS(QV_SLIDER_EXTERN, QV_SLIDER_EXTERN_NONE)
#undef QV_SLIDER_EXTERN_VIEW
#define QV_SLIDER_EXTERN_VIEW SlidingKnob
QV_SLIDER_TAGS(QV_SLIDER_EXTERN, QV_SLIDER_EXTERN_NONE)
#undef QV_SLIDER_EXTERN_VIEW
#define QV_SLIDER_EXTERN_VIEW ImageSlider
QV_SLIDER_TAGS(QV_SLIDER_EXTERN, QV_SLIDER_EXTERN_NONE)
#undef QV_SLIDER_EXTERN_VIEW
#define QV_SLIDER_EXTERN_VIEW TextSlider
QV_SLIDER_TAGS(QV_SLIDER_EXTERN, QV_SLIDER_EXTERN_NONE)
#undef QV_SLIDER_EXTERN_VIEW
#define QV_SLIDER_EXTERN_VIEW ImageTextSlider
QV_SLIDER_TAGS(QV_SLIDER_EXTERN, QV_SLIDER_EXTERN_NONE)
#undef QV_SLIDER_EXTERN_VIEW
#define QV_SLIDER_EXTERN_VIEW CurveSlopeSlider
QV_SLIDER_TAGS(QV_SLIDER_EXTERN, QV_SLIDER_EXTERN_NONE)
#undef QV_SLIDER_EXTERN_VIEW

#undef QV_SLIDER_EXTERN_NONE
#undef QV_SLIDER_EXTERN
} // namespace Quilvane::JuceQuilvaneLib
