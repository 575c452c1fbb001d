#pragma once
// Reading an element's parameter declarations: the named attribute (the
// widget's main parameter), "multiple_params" children (a parameter and a
// title each) and the index range form ("multi-param" with "param-idx-min"
// and "param-idx-max"), with constants applied and names resolved to ids.

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;
class IParameterControllerGenerator;

/** A declared id that names no parameter. Only -1: the internal parameters'
    ids have bit 31 set and read as negative numbers. Cast to unsigned it is
    IViewControlled::kInvalidParamId. */
inline constexpr int kNoParamId = -1;

/** What an element declares of parameters. */
struct ParametersAttributes
{
    /** The named attribute's text, constants applied (empty when absent). */
    std::string mParamName;
    /** The named attribute's id; else the first listed id; else kNoParamId. */
    int mMainParamId = kNoParamId;
    /** The element's "internal" flag, handed along with the main parameter. */
    bool mInternal = false;
    /** The listed parameters in declaration order, with their titles. */
    std::vector<int> mParamIds;
    std::vector<std::string> mParamTitles;
    /** "param-tooltip": on unless its number is 0 or less (on when absent). */
    bool mTooltip = true;
    /** "param-tooltip-popup": 0 off, 1 on, 2 not given. */
    int mTooltipPopup = 2;
    /** "param-tooltip-desc" (true when absent). */
    bool mTooltipDescription = true;
    IParameterControllerGenerator* mGenerator = nullptr;
};

/** Reads the element's parameter declarations; the tooltip options fall back
    to the style element. Throws CException for a malformed range declaration. */
ParametersAttributes AddMultipleParameterNodes(const rapidxml::xml_node<>* element, const std::string& componentName,
                                               SShared& shared, const std::string& attributeName,
                                               const rapidxml::xml_node<>* style = nullptr);

/** The listed parameters that name a known parameter, each with its title
    ("" when it has none), in declaration order. */
struct TitledParameters
{
    std::vector<unsigned> mIds;
    std::vector<std::string> mTitles;
};
TitledParameters ReadTitledParameters(const rapidxml::xml_node<>* element, const std::string& componentName,
                                      SShared& shared, const rapidxml::xml_node<>* style = nullptr);

/** The id of a parameter name as the declarations resolve it: the builder's
    answer when it knows the name, else the name read as a decimal id, else -1. */
int ResolveParamName(SShared& shared, const std::string& componentName, const std::string& name);

/** The id of the one parameter a widget binds: the element's "param"
    declaration, which must be there and name a known parameter (else
    CException "<component>: parameter <name> not found"). */
unsigned RequireMainParamId(const rapidxml::xml_node<>* element, const std::string& componentName, SShared& shared);

/** The parameter ids the element declares under the attribute name: the named
    attribute's id first, then the listed ones (ids that resolve to nothing are
    left out). */
std::vector<unsigned> AddMultipleParameterNodes(const rapidxml::xml_node<>* element, const std::string& attributeName,
                                                SShared& shared);
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
