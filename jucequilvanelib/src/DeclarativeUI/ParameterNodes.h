#pragma once
// Reading an element's parameter declarations: the attribute (or the
// parameter children) naming parameters, with index ranges and constants
// applied, resolved to parameter ids.

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;

/** The parameter ids the element declares under the attribute name. */
std::vector<unsigned> AddMultipleParameterNodes(const rapidxml::xml_node<>* element, const std::string& attributeName,
                                                SShared& shared);
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
