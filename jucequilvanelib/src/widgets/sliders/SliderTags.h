#pragma once
// The slider types of the GUI XML: every tag names one ordered list of
// feature mix-ins and carries the text of the "type" attribute that selects
// it. The table below is the one place where the tags are declared; the tag
// types, the type list, the explicit instantiations of every view and the
// creation tables are all generated from it.
//
// A row is X(Tag, "type name", features in template order...). Rows whose
// features are not part of the library yet are written N(...): their tags
// exist and are known by name, but no composition is built for them.

#include <cstddef>
#include <string_view>

namespace Quilvane::JuceQuilvaneLib
{
class WithNoFeature;
class WithFader;
class WithFaderRandom;
class WithFaderRandomAndTooltip;
class WithAutoFoldFader;
class WithFeedback;
class WithModulationDisplay;
class WithHighlightedRegion;
class WithMagnetism;
class WithSecondaryParam;
class WithHideOnDefaultValue;
class WithVaryingColor;
class WithMappedSensitivity;
class WithCustomResetValue;
class WithSwitch;
class WithDiscretization;
class WithGhost;
class WithParamConstrainer;
class WithMouseDownParam;
class WithNotifyOnMouseUp;
class WithParamSum;
class WithAutoFade;

// The featured tags, in the order in which the factory compares the names.
// The irregular orders are kept on purpose: the XML relies on magnetism
// coming last in MagneticModulationHighlightDiscretized, on the secondary
// parameter coming before magnetism in DoubleMagnetic, and on the spelling
// "radomfaderandtooltip".
#define QV_SLIDER_FEATURED_TAGS(X, N)                                                                                  \
    X(Fader, "fader", WithFader)                                                                                       \
    X(Double, "double", WithSecondaryParam)                                                                            \
    X(Modulation, "modulation", WithModulationDisplay)                                                                 \
    X(Feedback, "feedback", WithFeedback)                                                                              \
    X(FaderFeedback, "faderfeedback", WithFeedback, WithFader)                                                         \
    X(Ghost, "ghost", WithGhost)                                                                                       \
    X(GhostFader, "ghostfader", WithGhost, WithFader, WithDiscretization)                                              \
    X(Magnetic, "magnetic", WithMagnetism)                                                                             \
    X(DoubleMagnetic, "doublemagnetic", WithSecondaryParam, WithMagnetism)                                             \
    X(MagneticFader, "magneticfader", WithMagnetism, WithFader)                                                        \
    X(MagneticModulation, "magneticmodulation", WithMagnetism, WithModulationDisplay)                                  \
    X(MagneticModFader, "magneticmodfader", WithMagnetism, WithModulationDisplay, WithFader)                           \
    X(HiddenAndVarying, "hiddenandvarying", WithHideOnDefaultValue, WithVaryingColor)                                  \
    X(MagneticHiddenAndVarying, "magnetichiddenandvarying", WithMagnetism, WithHideOnDefaultValue, WithVaryingColor)   \
    X(MappedSensitivity, "mapped_sensitivity", WithMappedSensitivity)                                                  \
    X(DoubleAndModulation, "doubleandmod", WithModulationDisplay, WithSecondaryParam)                                  \
    X(ModulationFader, "modfader", WithModulationDisplay, WithFader)                                                   \
    X(DoubleModulationFader, "doublemodfader", WithModulationDisplay, WithFader, WithSecondaryParam)                   \
    X(Constrained, "constrained", WithParamConstrainer)                                                                \
    X(CustomReset, "customreset", WithCustomResetValue)                                                                \
    X(CustomResetFader, "customresetfader", WithCustomResetValue, WithFader)                                           \
    X(Switch, "switch", WithSwitch)                                                                                    \
    X(Discretized, "discretized", WithDiscretization)                                                                  \
    X(DiscretizedMappedSensitivity, "discretizedmappedsensitivity", WithDiscretization, WithMappedSensitivity)         \
    X(Highlight, "highlight", WithHighlightedRegion)                                                                   \
    X(ModulationHighlight, "modulationhighlight", WithModulationDisplay, WithHighlightedRegion)                        \
    X(ModulationHighlightDiscretized, "modulationhighlightdiscretized", WithModulationDisplay, WithHighlightedRegion,  \
      WithDiscretization)                                                                                              \
    X(MagneticModulationHighlightDiscretized, "magneticmodulationhighlightdiscretized", WithModulationDisplay,         \
      WithHighlightedRegion, WithDiscretization, WithMagnetism)                                                        \
    X(MagneticModulationHighlight, "magneticmodulationhighlight", WithMagnetism, WithModulationDisplay,                \
      WithHighlightedRegion)                                                                                           \
    X(MouseUpNotifier, "mouseupnotifier", WithNotifyOnMouseUp)                                                         \
    X(MagneticSwitch, "magneticswitch", WithMagnetism, WithSwitch)                                                     \
    X(MagneticFaderSwitch, "magneticfaderswitch", WithMagnetism, WithFader, WithSwitch)                                \
    X(ModulationDiscretized, "modulationdiscretized", WithModulationDisplay, WithDiscretization)                       \
    X(MouseDownParam, "mousedownparam", WithMouseDownParam)                                                            \
    X(RandomFader, "randomfader", WithFaderRandom)                                                                     \
    X(MagneticRandomFader, "magneticrandomfader", WithMagnetism, WithFaderRandom)                                      \
    X(RandomFaderAndTooltip, "radomfaderandtooltip", WithFaderRandomAndTooltip)                                        \
    X(ParameterSum, "parametersum", WithParamSum)                                                                      \
    X(MagneticDiscretized, "magneticdiscretized", WithMagnetism, WithDiscretization)                                   \
    X(MagneticFeedback, "magneticfeedback", WithMagnetism, WithFeedback)                                               \
    X(MagneticHiddenAndVaryingFeedback, "magnetichiddenandvaryingfeedback", WithMagnetism, WithHideOnDefaultValue,     \
      WithVaryingColor, WithFeedback)                                                                                  \
    X(ConstrainedFader, "constrainedfader", WithParamConstrainer, WithFader)                                           \
    X(MagneticConstrainedFader, "magneticconstrainedfader", WithMagnetism, WithParamConstrainer, WithFader)            \
    X(AutoFade, "autofade", WithAutoFade)                                                                              \
    X(AutoFold, "autofold", WithAutoFoldFader)

// The plain tag and then every featured one.
#define QV_SLIDER_TAGS(X, N) X(NoFeature, "", WithNoFeature) QV_SLIDER_FEATURED_TAGS(X, N)

// The nine views: X(view class, view name).
#define QV_SLIDER_VIEWS(X)                                                                                             \
    X(ISlider, "slider")                                                                                               \
    X(SoftBar, "softbar")                                                                                              \
    X(SoftKnob, "softknob")                                                                                            \
    X(SoftImageKnob, "softimageknob")                                                                                  \
    X(SlidingKnob, "slidingknob")                                                                                      \
    X(ImageSlider, "imageslider")                                                                                      \
    X(TextSlider, "textslider")                                                                                        \
    X(ImageTextSlider, "imagetextslider")                                                                              \
    X(CurveSlopeSlider, "curveslopeslider")

/** An ordered list of types. */
template <class... Types>
struct TypeList
{
    static constexpr std::size_t kSize = sizeof...(Types);
};

// The tag types. A tag is never instantiated: it names a feature list and
// owns the type name, one text shared by the compositions of all views.
#define QV_SLIDER_TAG_TYPE(built, Tag, typeName, ...)                                                                  \
    struct Tag                                                                                                         \
    {                                                                                                                  \
        static constexpr std::string_view kTypeName = typeName;                                                        \
        using Features = TypeList<__VA_ARGS__>;                                                                        \
        static constexpr bool kBuilt = built;                                                                          \
    };
#define QV_SLIDER_DECLARE_TAG(...) QV_SLIDER_TAG_TYPE(true, __VA_ARGS__)
#define QV_SLIDER_DECLARE_PENDING_TAG(...) QV_SLIDER_TAG_TYPE(false, __VA_ARGS__)
QV_SLIDER_TAGS(QV_SLIDER_DECLARE_TAG, QV_SLIDER_DECLARE_PENDING_TAG)
#undef QV_SLIDER_DECLARE_TAG
#undef QV_SLIDER_DECLARE_PENDING_TAG
#undef QV_SLIDER_TAG_TYPE

#define QV_SLIDER_TAG_NAME(Tag, ...) , Tag
/** Every tag, the plain one first, then in the factory's order. */
using AllSliderTags = TypeList<NoFeature QV_SLIDER_FEATURED_TAGS(QV_SLIDER_TAG_NAME, QV_SLIDER_TAG_NAME)>;
#undef QV_SLIDER_TAG_NAME

/** The number of tags, the plain one included. */
inline constexpr std::size_t kSliderTagCount = AllSliderTags::kSize;
/** The number of views. */
inline constexpr std::size_t kSliderViewCount = 9;

/** The type names of every tag, in the order of AllSliderTags. */
const std::string_view* GetSliderTypeNames();
/** The view names, in the order of the views table. */
const std::string_view* GetSliderViewNames();
} // namespace Quilvane::JuceQuilvaneLib
