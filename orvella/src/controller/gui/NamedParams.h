#pragma once
// The parameter lists of the product's widgets: the element's declared
// parameters matched by title to the widget's fixed list of expected names.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/ParameterNodes.h"

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class DrawnSmartComponent;
}

namespace Quilvane::JuceQuilvaneLib::Vornak
{
/** One id per expected name, in that order; the invalid id where a name is
    not declared. A declared title that is not expected throws CException
    "<component> : unsupported parameter <title>"; more declarations than
    expected names throw "<component> : param count and param name
    incompatible". */
std::vector<unsigned> MatchParamsByName(const DeclarativeUI::ParametersAttributes& declared,
                                        const std::vector<std::string>& expected, const std::string& componentName);

/** The element's "param" declarations matched to the expected names. */
std::vector<unsigned> ReadNamedParams(const rapidxml::xml_node<>* element, const std::string& componentName,
                                      DeclarativeUI::SShared& shared, const std::vector<std::string>& expected);

/** Throws CException "<context>: Missing required parameter <position>."
    when the entry has no parameter id. */
void RequireParameter(const DeclarativeUI::IViewControlled& binding, const std::string& context, std::size_t position,
                      bool withPosition);

/** The border thickness a drawn widget strokes with: its drawable's border
    thickness at the render scale, at least 0.1 when positive, 0 when the
    border is not drawn. */
float DrawnBorderThickness(const DrawnSmartComponent& widget);

/** The base name of a path or qualified name: what follows the last
    character of `separators`; the whole text when there is none. */
std::string BaseNameOf(const std::string& text, const std::string& separators);
} // namespace Quilvane::JuceQuilvaneLib::Vornak
