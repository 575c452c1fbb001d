#pragma once
// The "index" of an arpeggiator view: which of the four arpeggiators is the
// view's own. An index past them is refused, naming the widget.

#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <cstdint>
#include <rapidxml/rapidxml.hpp>
#include <string>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
inline void ReadArpIndex(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                         DeclarativeUI::SShared& shared, const std::string& widget, std::uint64_t& index,
                         const char* source)
{
    if (XMLUtils::FindAttributeWithFallback("index", element, style) == nullptr)
        return;
    const int read = XMLUtils::GetIntAttributeMax("index", element, style, shared, 0, 2147483647);
    if (read < 0 || read > 3)
        throw CException(widget + " : index " + std::to_string(read) + " is not an arpeggiator (0 to 3)", source,
                         __LINE__);
    index = static_cast<std::uint64_t>(read);
}
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
