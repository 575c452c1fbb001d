#pragma once
// What the source files of the compositions share: every feature, the
// creation functions of one composition, and the rows that instantiate the
// compositions of the view named by QV_SLIDER_VIEW and fill its creation
// table. Included only by compositions/Slider*.cpp.

#include "widgets/sliders/SliderComposer.h"
#include "widgets/sliders/SliderCreation.h"

#include "widgets/sliders/features/SliderFeature.h"
#if __has_include("widgets/sliders/features/WithFader.h")
#include "widgets/sliders/features/WithFader.h"
#endif
#if __has_include("widgets/sliders/features/WithGhost.h")
#include "widgets/sliders/features/WithGhost.h"
#endif
#if __has_include("widgets/sliders/features/WithSecondaryParam.h")
#include "widgets/sliders/features/WithSecondaryParam.h"
#endif
#if __has_include("widgets/sliders/features/WithFeedback.h")
#include "widgets/sliders/features/WithFeedback.h"
#endif
#if __has_include("widgets/sliders/features/WithModulationDisplay.h")
#include "widgets/sliders/features/WithModulationDisplay.h"
#endif
#if __has_include("widgets/sliders/features/WithMagnetism.h")
#include "widgets/sliders/features/WithMagnetism.h"
#endif
#if __has_include("widgets/sliders/features/WithHideOnDefaultValue.h")
#include "widgets/sliders/features/WithHideOnDefaultValue.h"
#endif
#if __has_include("widgets/sliders/features/WithVaryingColor.h")
#include "widgets/sliders/features/WithVaryingColor.h"
#endif
#if __has_include("widgets/sliders/features/WithMappedSensitivity.h")
#include "widgets/sliders/features/WithMappedSensitivity.h"
#endif
#if __has_include("widgets/sliders/features/WithParamConstrainer.h")
#include "widgets/sliders/features/WithParamConstrainer.h"
#endif
#if __has_include("widgets/sliders/features/WithCustomResetValue.h")
#include "widgets/sliders/features/WithCustomResetValue.h"
#endif
#if __has_include("widgets/sliders/features/WithSwitch.h")
#include "widgets/sliders/features/WithSwitch.h"
#endif
#if __has_include("widgets/sliders/features/WithDiscretization.h")
#include "widgets/sliders/features/WithDiscretization.h"
#endif
#if __has_include("widgets/sliders/features/WithHighlightedRegion.h")
#include "widgets/sliders/features/WithHighlightedRegion.h"
#endif
#if __has_include("widgets/sliders/features/WithNotifyOnMouseUp.h")
#include "widgets/sliders/features/WithNotifyOnMouseUp.h"
#endif
#if __has_include("widgets/sliders/features/WithMouseDownParam.h")
#include "widgets/sliders/features/WithMouseDownParam.h"
#endif
#if __has_include("widgets/sliders/features/WithFaderRandom.h")
#include "widgets/sliders/features/WithFaderRandom.h"
#endif
#if __has_include("widgets/sliders/features/WithFaderRandomAndTooltip.h")
#include "widgets/sliders/features/WithFaderRandomAndTooltip.h"
#endif
#if __has_include("widgets/sliders/features/WithParamSum.h")
#include "widgets/sliders/features/WithParamSum.h"
#endif
#if __has_include("widgets/sliders/features/WithAutoFade.h")
#include "widgets/sliders/features/WithAutoFade.h"
#endif
#if __has_include("widgets/sliders/features/WithAutoFoldFader.h")
#include "widgets/sliders/features/WithAutoFoldFader.h"
#endif

#include <iterator>
#include <memory>

namespace Quilvane::JuceQuilvaneLib::SliderComposition
{
template <class Slider>
std::unique_ptr<ISlider> Construct(const std::string& name, const ISliderAttribute& settings,
                                   DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<unsigned>& paramIds)
{
    // Owned as the interface at once: a unique_ptr of each composition's own
    // type would be one more class template instantiated per composition.
    return std::unique_ptr<ISlider>(new Slider(name, settings, generator, paramIds));
}

template <class Composition>
void ReadFeatures(ISlider& slider, const rapidxml::xml_node<>* element, const std::string& name,
                  DeclarativeUI::SShared& shared, const DeclarativeUI::ParametersAttributes& params)
{
    static_cast<Composition&>(slider).SetFeatureAttributes(element, name, shared, params);
}
} // namespace Quilvane::JuceQuilvaneLib::SliderComposition

#define QV_SLIDER_INSTANTIATE(Tag, typeName, ...) template class SliderComposer<QV_SLIDER_VIEW, Tag, __VA_ARGS__>;
#define QV_SLIDER_CREATOR(Tag, typeName, ...)                                                                          \
    SliderCreator{Tag::kTypeName, &SliderComposition::Construct<SliderComposer<QV_SLIDER_VIEW, Tag, __VA_ARGS__>>,     \
                  &SliderComposition::ReadFeatures<SliderComposer<QV_SLIDER_VIEW, Tag, __VA_ARGS__>>},
#define QV_SLIDER_PENDING(...)

/** Instantiates every built composition of QV_SLIDER_VIEW (which must name
    the view class) and defines the view's creation table. */
#define QV_SLIDER_DEFINE_VIEW(viewName)                                                                                \
    QV_SLIDER_TAGS(QV_SLIDER_INSTANTIATE, QV_SLIDER_PENDING)                                                           \
    const SliderViewTable& QV_SLIDER_TABLE_FUNCTION()                                                                  \
    {                                                                                                                  \
        static const SliderCreator creators[] = {QV_SLIDER_TAGS(QV_SLIDER_CREATOR, QV_SLIDER_PENDING)};                \
        static const SliderViewTable table{viewName, &SliderComposition::Construct<QV_SLIDER_VIEW>, creators,          \
                                           std::size(creators)};                                                       \
        return table;                                                                                                  \
    }
