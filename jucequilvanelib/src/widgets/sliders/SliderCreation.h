#pragma once
// The creation table of the composed sliders: per view, one entry per tag
// that is built, each with the functions that construct that composition and
// let its features read their XML attributes. The tables are filled where the
// compositions are instantiated (one source file per view), so creating
// a slider needs no template at all.

#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class ISlider;
struct ISliderAttribute;

namespace DeclarativeUI
{
class IParameterControllerGenerator;
class SShared;
struct ParametersAttributes;
} // namespace DeclarativeUI

/** The constructor arguments every slider takes. */
using SliderConstructor = std::unique_ptr<ISlider> (*)(const std::string& name, const ISliderAttribute& settings,
                                                       DeclarativeUI::IParameterControllerGenerator* generator,
                                                       const std::vector<unsigned>& paramIds);
/** Lets every feature of a composition read its attributes, in list order. */
using SliderFeatureReader = void (*)(ISlider& slider, const rapidxml::xml_node<>* element, const std::string& name,
                                     DeclarativeUI::SShared& shared, const DeclarativeUI::ParametersAttributes& params);

/** One composition of a view. */
struct SliderCreator
{
    std::string_view mTypeName;
    SliderConstructor mConstruct;
    SliderFeatureReader mReadFeatures;
};

/** The compositions of one view: the plain one first, then the featured
    tags in the factory's order. */
struct SliderViewTable
{
    std::string_view mViewName;
    /** The view class alone, not composed. */
    SliderConstructor mConstructView;
    const SliderCreator* mCreators;
    std::size_t mCount;

    /** The composition of that type name, or null. */
    const SliderCreator* Find(std::string_view typeName) const;
};

#define QV_SLIDER_DECLARE_TABLE(View, viewName) const SliderViewTable& GetSliderTable##View();
QV_SLIDER_DECLARE_TABLE(ISlider, "slider")
QV_SLIDER_DECLARE_TABLE(SoftBar, "softbar")
QV_SLIDER_DECLARE_TABLE(SoftKnob, "softknob")
QV_SLIDER_DECLARE_TABLE(SoftImageKnob, "softimageknob")
QV_SLIDER_DECLARE_TABLE(SlidingKnob, "slidingknob")
QV_SLIDER_DECLARE_TABLE(ImageSlider, "imageslider")
QV_SLIDER_DECLARE_TABLE(TextSlider, "textslider")
QV_SLIDER_DECLARE_TABLE(ImageTextSlider, "imagetextslider")
QV_SLIDER_DECLARE_TABLE(CurveSlopeSlider, "curveslopeslider")
#undef QV_SLIDER_DECLARE_TABLE

/** The tables of the nine views, in the order in which names are compared. */
const SliderViewTable* const* GetSliderViewTables();
} // namespace Quilvane::JuceQuilvaneLib
