#pragma once
// The slider factory: turns a slider element of the GUI XML (one of the nine
// view elements, with its "type") into a composed slider, or builds one from
// a view name and a type name given by code.

#include <rapidxml/rapidxml.hpp>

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
class IMidiAssignmentLayout;
class IParameterControllerGenerator;
class SmartComponent;
class SShared;
} // namespace DeclarativeUI

/** Builds the slider of an element: the view is the element name (or, on a
    "slider" element, its "view"), the type its "type" (none, empty or
    "slider": the plain composition). Never null: throws CException for an
    unknown view or type, and passes on what the readers throw. */
std::unique_ptr<DeclarativeUI::SmartComponent> CreateSliderFromXML(const rapidxml::xml_node<>* element,
                                                                   const std::string& name,
                                                                   DeclarativeUI::IMidiAssignmentLayout* midi,
                                                                   DeclarativeUI::SShared& shared);

/** The composition of a view and a non-empty type name built from the
    element; null when the pair is unknown. */
std::unique_ptr<DeclarativeUI::SmartComponent>
CreateTypedSlider(std::string_view viewName, std::string_view typeName, const rapidxml::xml_node<>* element,
                  const std::string& name, DeclarativeUI::IMidiAssignmentLayout* midi, DeclarativeUI::SShared& shared);
/** The plain composition of a view built from the element (the type name
    must be empty); null for an unknown view. */
std::unique_ptr<DeclarativeUI::SmartComponent>
CreateNoFeatureSlider(std::string_view viewName, std::string_view typeName, const rapidxml::xml_node<>* element,
                      const std::string& name, DeclarativeUI::IMidiAssignmentLayout* midi,
                      DeclarativeUI::SShared& shared);

/** A slider made by code: an empty type gives the view class alone, another
    type the composition of the view and that type, with every setting at its
    default (nothing is read, registered or updated). Null for a view or type
    name that is unknown (exact comparison). */
std::unique_ptr<ISlider> CreateSliderFromNames(std::string_view viewName, std::string_view typeName,
                                               const ISliderAttribute& settings, const std::string& name,
                                               DeclarativeUI::IParameterControllerGenerator* generator,
                                               const std::vector<unsigned>& paramIds);

/** Whether the name is one of the nine slider view names. */
bool IsSliderViewName(std::string_view name);
} // namespace Quilvane::JuceQuilvaneLib
